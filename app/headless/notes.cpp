/*
 * Keeps notes on records in a text sidecar beside the database, one line per gid, and saves
 * databases with or without touching it. parseNotes() fills a NotesMap with the text to show and,
 * in asRead, the bytes it came from; serializeNotes() writes those bytes back as long as they
 * still read as the same text. updateNotesFile() merges changes into what is on disk. Of the two
 * database saves, saveDatabaseKeepingNotes() leaves the sidecar alone and saveDatabaseWithNotes()
 * replaces or removes it; both end with the size check of writtenAsSaved().
 */
#include "app/headless/notes.h"

#include "app/headless/filenames.h"

#include "core/fileimage.h"
#include "core/reader.h"
#include "core/safefile.h"
#include "core/writer.h"

#include <QFile>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace tallow {
namespace {

constexpr int kGidDigits = 8;

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The gid field: eight hex digits in either case, or "0x" and six, as a hex number reads.
bool parseGidField(const char* field, std::uint32_t& gid) {
    // Reads up to kGidDigits characters with no length check, so the caller makes sure they are
    // there. "0x00012A" starts at 2 and gives 0x12A, the same as "0000012a".
    int start = 0;
    if (field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) start = 2;
    std::uint32_t value = 0;
    for (int i = start; i < kGidDigits; ++i) {
        const int digit = hexValue(field[i]);
        if (digit < 0) return false;
        value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    gid = value;
    return true;
}

// A note's text from its bytes in the sidecar: UTF-8, stripped, \n as a line break.
QString noteText(const QByteArray& raw) {
    // Trimming comes before the replacement, so a line break written as \n at either end of a note
    // survives.
    QString text = QString::fromUtf8(raw).trimmed();
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    return text;
}

void parseLine(const char* line, qsizetype length, NotesMap& into) {
    // Lines without a tab right after the eight-character gid field are skipped silently. The
    // length test also keeps the look at the tab inside the line.
    if (length <= kGidDigits || line[kGidDigits] != '\t') return;
    std::uint32_t gid = 0;
    if (!parseGidField(line, gid)) return;
    const qsizetype textStart = kGidDigits + 1;
    qsizetype textLength = length - textStart;
    if (textLength > 0 && line[length - 1] == '\r') --textLength;  // the line end, not the note
    QByteArray raw(line + textStart, textLength);
    // A later line with the same gid replaces the earlier one, in both maps.
    into[gid] = noteText(raw);
    into.asRead[gid] = std::move(raw);
}

}  // namespace

QString notesPathFor(const QString& databasePath) {
    if (databasePath.isEmpty()) return {};
    return databasePath + QStringLiteral(".notes");
}

// Adds to `into` without clearing it first. A last line with no line feed still counts.
void parseNotes(const QByteArray& content, NotesMap& into) {
    const char* data = content.constData();
    qsizetype size = content.size();
    qsizetype pos = 0;
    if (size >= 3 && static_cast<unsigned char>(data[0]) == 0xEF && static_cast<unsigned char>(data[1]) == 0xBB &&
        static_cast<unsigned char>(data[2]) == 0xBF)
        pos = 3;  // a byte-order mark, as text-mode readers skip it
    while (pos < size) {
        qsizetype end = content.indexOf('\n', pos);
        if (end < 0) end = size;
        parseLine(data + pos, end - pos, into);
        pos = end + 1;
    }
}

// On false `into` is left as it was; an empty sidecar is read successfully and adds nothing.
bool loadNotesFile(const QString& sidecarPath, NotesMap& into) {
    if (sidecarPath.isEmpty()) return false;
    // A sidecar that is not a regular file (a FIFO, a device) counts as missing.
    const std::optional<std::string> content = readSideFile(nativePath(sidecarPath));
    if (!content) return false;
    // The byte array borrows the string's memory, which is enough because parseLine() copies what
    // it keeps.
    parseNotes(QByteArray::fromRawData(content->data(), static_cast<qsizetype>(content->size())), into);
    return true;
}

QByteArray serializeNotes(const NotesMap& notes) {
    QByteArray out;
    for (const auto& [gid, text] : notes) {
        if (text.isEmpty()) continue;
        // The gid is written in one form whatever form was read: 0x12A becomes "0000012a".
        out += QByteArray::number(gid, 16).rightJustified(kGidDigits, '0');
        out += '\t';
        // Reading the bytes again shows whether the note was edited since. If not, they go back as
        // they were, so outer spaces and bytes that are not UTF-8 are not lost.
        const auto read = notes.asRead.find(gid);
        if (read != notes.asRead.end() && noteText(read->second) == text) {
            out += read->second;
            out += '\n';
            continue;
        }
        QString escaped = text;
        // A line feed would end the note's line on the next read, so it is escaped. Carriage
        // returns are dropped, which turns \r\n into a single break.
        escaped.remove(QLatin1Char('\r'));
        escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        out += escaped.toUtf8();
        out += '\n';
    }
    return out;
}

bool sidecarIsNotRegular(const QString& sidecarPath) {
    if (sidecarPath.isEmpty()) return false;
    const std::filesystem::path path = fileSystemPath(sidecarPath);
    std::error_code ec;
    // The entry itself is looked at first, since status() would follow a link and could not tell a
    // dangling one from a missing file. An entry that cannot be examined gives false.
    std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    if (ec || !std::filesystem::exists(status)) return false;
    if (std::filesystem::is_symlink(status)) {
        status = std::filesystem::status(path, ec);
        if (ec || !std::filesystem::exists(status)) return false;  // dangling: the link is replaced
    }
    return !std::filesystem::is_regular_file(status);
}

bool saveNotesFile(const QString& sidecarPath, const NotesMap& notes, QString* error) {
    if (sidecarPath.isEmpty()) return false;
    const QByteArray content = serializeNotes(notes);
    ReplaceRequest request;
    request.path = nativePath(sidecarPath);
    request.followLink = false;
    request.produce = [&content](ByteSink& sink) {
        // With no notes the sink gets nothing and that counts as success, leaving an empty sidecar
        // rather than none.
        return content.isEmpty() || sink.put(reinterpret_cast<const std::uint8_t*>(content.constData()),
                                             static_cast<std::size_t>(content.size()));
    };
    ReplaceResult result;
    if (replaceFileSafely(request, result)) return true;
    if (error) *error = QString::fromStdString(result.error);
    return false;
}

bool updateNotesFile(const QString& sidecarPath, const NotesMap& changes, const NotesMap& known, NotesMap& merged,
                     QString* error) {
    if (sidecarPath.isEmpty()) return false;
    NotesMap onDisk;
    // Starting from the file keeps notes written there since `known` was loaded. `known` is used
    // only when the file cannot be read; an empty file counts as read and does not bring old notes
    // back.
    if (!loadNotesFile(sidecarPath, onDisk)) onDisk = known;
    // An empty text deletes the note: with notes 1 and 2 on disk, changes of 1 to empty and 3 to
    // "x" leave 2 and 3.
    for (const auto& [gid, text] : changes) {
        if (text.isEmpty()) onDisk.erase(gid);
        else onDisk[gid] = text;
    }
    for (auto it = onDisk.begin(); it != onDisk.end();) {
        if (it->second.isEmpty()) it = onDisk.erase(it);
        else ++it;
    }
    const bool ok = saveNotesFile(sidecarPath, onDisk, error);
    // Handed over even when the save failed, so the caller must check the result before taking it
    // as what is on disk.
    merged = std::move(onDisk);
    return ok;
}

bool writtenAsSaved(const Database& db, const QString& path, QString& error) {
    // Adds up the headers and the payloads as held in memory. Only the size is compared, not the
    // contents, and `error` is set only on failure.
    std::uint64_t expected = kFileHeaderSize;
    for (const Record& r : db.records) expected += kRecordHeaderSize + r.payload.size();
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(fileSystemPath(path), ec);
    if (ec) {
        error = QStringLiteral("the file is gone after it was written: ") + QString::fromStdString(ec.message());
        return false;
    }
    if (size == expected) return true;
    error = QStringLiteral("the file on disk is not the one written (%1 bytes where %2 were written)")
                .arg(static_cast<qulonglong>(size))
                .arg(static_cast<qulonglong>(expected));
    return false;
}

DatabaseSave saveDatabaseKeepingNotes(const Database& db, const QString& path) {
    DatabaseSave outcome;
    std::string backup;
    std::string error;
    outcome.ok = saveDatabase(db, nativePath(path), &backup, &error);
    outcome.backupPath = fileNameFromBytes(backup);
    outcome.error = QString::fromStdString(error);
    // Checked only after a successful save, so the reason for a failed one is not overwritten.
    if (outcome.ok && !writtenAsSaved(db, path, outcome.error)) outcome.ok = false;
    return outcome;
}

DatabaseSave saveDatabaseWithNotes(const Database& db, const QString& path, const NotesMap* carriedNotes) {
    DatabaseSave outcome;
    const QString sidecar = notesPathFor(path);
    // Checked before anything is written: no sidecar can take the place of such a thing, and it
    // is not ours to remove.
    if (sidecarIsNotRegular(sidecar)) {
        outcome.sidecarNotRegular = true;
        outcome.error = QStringLiteral("not a regular file");
        return outcome;
    }
    std::string backup;
    std::vector<std::string> sideBackups;
    std::string error;
    // The suffix has to match the one notesPathFor() appends.
    outcome.ok = saveDatabaseWithSidecars(db, nativePath(path), {".notes"}, &backup, &sideBackups, &error);
    outcome.backupPath = fileNameFromBytes(backup);
    if (!sideBackups.empty()) outcome.notesBackupPath = fileNameFromBytes(sideBackups.front());
    outcome.error = QString::fromStdString(error);
    // After a failed save the sidecar is left alone here.
    if (!outcome.ok) return outcome;

    // The target's own sidecar (kept above, beside the backup) no longer describes it.
    if (carriedNotes != nullptr && !carriedNotes->empty()) {
        outcome.notesOk = saveNotesFile(sidecar, *carriedNotes, &outcome.notesError);
    }
    // Without new notes, or when writing them failed, the old sidecar must go, or its notes would
    // be read as those of the new database.
    if (carriedNotes == nullptr || carriedNotes->empty() || !outcome.notesOk) {
        // A link is removed itself, never what it names.
        std::error_code ec;
        const std::filesystem::path sidecarFs = fileSystemPath(sidecar);
        if (std::filesystem::exists(std::filesystem::symlink_status(sidecarFs, ec)) &&
            !std::filesystem::remove(sidecarFs, ec)) {
            outcome.notesOk = false;
            // An earlier write error is kept, as it is the first cause. Trouble with the notes
            // shows in notesOk and does not clear ok.
            if (outcome.notesError.isEmpty()) outcome.notesError = QString::fromStdString(ec.message());
        }
    }
    if (!writtenAsSaved(db, path, outcome.error)) outcome.ok = false;
    return outcome;
}

}  // namespace tallow
