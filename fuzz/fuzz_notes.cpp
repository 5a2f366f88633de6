// The notes reader on arbitrary bytes: never crashes, and what it reads survives a write
// and a second read. The writer drops carriage returns inside a note, and a backslash and
// an n that only a carriage return kept apart then read back as a line break.
#include "app/headless/notes.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallow;
    NotesMap notes;
    parseNotes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), notes);

    NotesMap expected;
    for (const auto& [gid, text] : notes) {
        QString written = text;
        written.remove(QLatin1Char('\r'));
        if (!written.isEmpty()) expected[gid] = written.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    }
    NotesMap back;
    parseNotes(serializeNotes(notes), back);
    if (back != expected) std::abort();
    return 0;
}
