#include "app/headless/notes.h"

#include <QFile>
#include <QFileDevice>

#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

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

std::filesystem::path fsPath(const QString& path) {
#ifdef _WIN32
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(QFile::encodeName(path).toStdString());
#endif
}

// Pushes the written bytes to the disk so the rename never exposes an empty file after a
// power cut. (On Windows QFile offers no portable descriptor to sync; flushing suffices there
// against a crash of the program itself.)
bool syncToDisk(QFile& file) {
    if (!file.flush()) return false;
#ifdef _WIN32
    return true;
#else
    return ::fsync(file.handle()) == 0;
#endif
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
    QFile file(sidecarPath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    parseNotes(file.readAll(), into);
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

bool saveNotesFile(const QString& sidecarPath, const NotesMap& notes) {
    if (sidecarPath.isEmpty()) return false;
    const QByteArray content = serializeNotes(notes);
    const QString tmpPath = sidecarPath + QStringLiteral(".tmp");
    QFile tmp(tmpPath);
    if (!tmp.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    const bool written = tmp.write(content) == content.size() && syncToDisk(tmp);
    tmp.close();

    std::error_code ec;
    const auto target = fsPath(sidecarPath);
    const auto temporary = fsPath(tmpPath);
    if (written) {
        // A replaced sidecar keeps the permissions the user gave the old one.
        const auto status = std::filesystem::status(target, ec);
        if (!ec && std::filesystem::exists(status))
            std::filesystem::permissions(temporary, status.permissions(), ec);
        ec.clear();
        // rename replaces the target in one step: there is always a complete sidecar.
        std::filesystem::rename(temporary, target, ec);
        if (!ec) return true;
    }
    std::filesystem::remove(temporary, ec);
    return false;
}

}  // namespace tallow
