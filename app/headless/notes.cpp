#include "app/headless/notes.h"

#include "app/headless/filenames.h"

#include "core/fileimage.h"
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

void parseLine(const char* line, qsizetype length, NotesMap& into) {
    if (length <= kGidDigits || line[kGidDigits] != '\t') return;
    std::uint32_t gid = 0;
    if (!parseGidField(line, gid)) return;
    const qsizetype textStart = kGidDigits + 1;
    QString text = QString::fromUtf8(line + textStart, length - textStart).trimmed();
    text.replace(QLatin1String("\\n"), QLatin1String("\n"));
    into[gid] = text;
}

}  // namespace

QString notesPathFor(const QString& databasePath) {
    if (databasePath.isEmpty()) return {};
    return databasePath + QStringLiteral(".notes");
}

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

bool loadNotesFile(const QString& sidecarPath, NotesMap& into) {
    if (sidecarPath.isEmpty()) return false;
    // A sidecar that is not a regular file (a FIFO, a device) counts as missing.
    const std::optional<std::string> content = readSideFile(nativePath(sidecarPath));
    if (!content) return false;
    parseNotes(QByteArray::fromRawData(content->data(), static_cast<qsizetype>(content->size())), into);
    return true;
}

QByteArray serializeNotes(const NotesMap& notes) {
    QByteArray out;
    for (const auto& [gid, text] : notes) {
        if (text.isEmpty()) continue;
        QString escaped = text;
        escaped.remove(QLatin1Char('\r'));
        escaped.replace(QLatin1Char('\n'), QLatin1String("\\n"));
        out += QByteArray::number(gid, 16).rightJustified(kGidDigits, '0');
        out += '\t';
        out += escaped.toUtf8();
        out += '\n';
    }
    return out;
}

bool saveNotesFile(const QString& sidecarPath, const NotesMap& notes, QString* error) {
    if (sidecarPath.isEmpty()) return false;
    const QByteArray content = serializeNotes(notes);
    ReplaceRequest request;
    request.path = nativePath(sidecarPath);
    request.produce = [&content](ByteSink& sink) {
        return content.isEmpty() || sink.put(reinterpret_cast<const std::uint8_t*>(content.constData()),
                                             static_cast<std::size_t>(content.size()));
    };
    ReplaceResult result;
    const bool ok = replaceFileSafely(request, result);
    if (!ok && error != nullptr) *error = QString::fromLocal8Bit(result.error);
    return ok;
}

bool updateNotesFile(const QString& sidecarPath, const NotesMap& changes, const NotesMap& known, NotesMap& merged,
                     QString* error) {
    if (sidecarPath.isEmpty()) return false;
    NotesMap onDisk;
    if (!loadNotesFile(sidecarPath, onDisk)) onDisk = known;
    for (const auto& [gid, text] : changes) {
        if (text.isEmpty()) onDisk.erase(gid);
        else onDisk[gid] = text;
    }
    for (auto it = onDisk.begin(); it != onDisk.end();) {
        if (it->second.isEmpty()) it = onDisk.erase(it);
        else ++it;
    }
    const bool ok = saveNotesFile(sidecarPath, onDisk, error);
    merged = std::move(onDisk);
    return ok;
}

DatabaseSave saveDatabaseKeepingNotes(const Database& db, const QString& path) {
    DatabaseSave outcome;
    std::string backup;
    std::string error;
    outcome.ok = saveDatabase(db, nativePath(path), &backup, &error);
    outcome.backupPath = fileNameFromBytes(backup);
    outcome.error = QString::fromStdString(error);
    return outcome;
}

DatabaseSave saveDatabaseWithNotes(const Database& db, const QString& path, const NotesMap* carriedNotes) {
    DatabaseSave outcome;
    const QString sidecar = notesPathFor(path);
    std::string backup;
    std::vector<std::string> sideBackups;
    std::string error;
    outcome.ok = saveDatabaseWithSidecars(db, nativePath(path), {".notes"}, &backup, &sideBackups, &error);
    outcome.backupPath = fileNameFromBytes(backup);
    if (!sideBackups.empty()) outcome.notesBackupPath = fileNameFromBytes(sideBackups.front());
    outcome.error = QString::fromStdString(error);
    if (!outcome.ok) return outcome;

    // The target's own sidecar (kept above, beside the backup) no longer describes it.
    if (carriedNotes != nullptr && !carriedNotes->empty()) {
        outcome.notesOk = saveNotesFile(sidecar, *carriedNotes, &outcome.notesError);
        if (outcome.notesOk) return outcome;
    }
    std::error_code ec;
    const std::filesystem::path sidecarFs(nativePath(sidecar));
    if (std::filesystem::exists(std::filesystem::symlink_status(sidecarFs, ec)) &&
        !std::filesystem::remove(sidecarFs, ec)) {
        outcome.notesOk = false;
        if (outcome.notesError.isEmpty()) outcome.notesError = QString::fromLocal8Bit(ec.message());
    }
    return outcome;
}

}  // namespace tallow
