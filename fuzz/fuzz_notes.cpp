// The notes reader on arbitrary bytes: never crashes, and what it reads survives a write
// and a second read. Notes written unchanged keep the bytes they were read with, so they read
// back as they were. Notes written from their text (changed ones) lose the carriage returns
// inside them, and a backslash and an n that only a carriage return kept apart then read
// back as a line break.
#include "app/headless/notes.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallow;
    NotesMap notes;
    parseNotes(QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), notes);

    NotesMap unchanged;   // what the read notes are, empty ones left out
    NotesMap fromText;    // the same texts without the bytes they were read with
    NotesMap expected;    // what those texts read back as once written
    for (const auto& [gid, text] : notes) {
        if (text.isEmpty()) continue;
        unchanged[gid] = text;
        fromText[gid] = text;
        QString written = text;
        written.remove(QLatin1Char('\r'));
        if (!written.isEmpty()) expected[gid] = written.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    }
    NotesMap back;
    parseNotes(serializeNotes(notes), back);
    if (back != unchanged) std::abort();
    NotesMap backFromText;
    parseNotes(serializeNotes(fromText), backFromText);
    if (backFromText != expected) std::abort();
    return 0;
}
