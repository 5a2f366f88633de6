#include "cli/common.h"

#include "app/headless/notes.h"
#include "core/reader.h"
#include "core/writer.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace tallow::cli {
namespace {

std::vector<Command>& registry() {
    static std::vector<Command> list;
    return list;
}

void writeWithNewline(std::FILE* out, const QByteArray& text) {
    if (text.isEmpty()) return;
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), out);
    if (!text.endsWith('\n')) std::fputc('\n', out);
    std::fflush(out);
}

}  // namespace

Registration::Registration(const Command& command) {
    auto& list = registry();
    list.push_back(command);
    std::sort(list.begin(), list.end(), [](const Command& a, const Command& b) { return a.order < b.order; });
}

const std::vector<Command>& commands() { return registry(); }

void printOut(const QByteArray& text) { writeWithNewline(stdout, text); }
void printOut(const QString& text) { writeWithNewline(stdout, text.toUtf8()); }
void printErr(const QString& text) { writeWithNewline(stderr, text.toUtf8()); }

int fail(const QString& message, int code) {
    printErr(QStringLiteral("tallowmere-cli: ") + message);
    return code;
}

bool parseArgs(QCommandLineParser& parser, const QString& synopsis, const QStringList& args,
               int positional, int& exitCode, bool atLeast) {
    parser.setApplicationDescription(QStringLiteral("Usage: tallowmere-cli ") + synopsis);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOption(help);
    QStringList argv = args;
    argv.prepend(QStringLiteral("tallowmere-cli"));
    if (!parser.parse(argv)) {
        exitCode = fail(parser.errorText() + QStringLiteral("\nUsage: tallowmere-cli ") + synopsis, kExitUsage);
        return false;
    }
    if (parser.isSet(help)) {
        // Qt's first line names the program by its path and lists no subcommand: ours replaces it.
        QString text = parser.helpText();
        if (text.startsWith(QStringLiteral("Usage:"))) text = text.mid(text.indexOf('\n') + 1);
        printOut(text.trimmed() + '\n');
        exitCode = kExitOk;
        return false;
    }
    const int got = static_cast<int>(parser.positionalArguments().size());
    if (atLeast ? got < positional : got != positional) {
        exitCode = fail(QStringLiteral("wrong number of arguments\nUsage: tallowmere-cli ") + synopsis, kExitUsage);
        return false;
    }
    return true;
}

namespace {

bool sameFile(const QString& a, const QString& b) {
    if (a == b) return true;
    std::error_code ec;
    return std::filesystem::equivalent(std::filesystem::path(toPath(a)), std::filesystem::path(toPath(b)), ec) && !ec;
}

}  // namespace

bool saveAndReport(const Database& db, const QString& out, const QString& notesFrom, bool carryNotes) {
    DatabaseSave saved;
    if (!notesFrom.isEmpty() && sameFile(notesFrom, out)) {
        // Written over the file it came from: its notes still describe it.
        saved = saveDatabaseKeepingNotes(db, out);
    } else {
        NotesMap notes;
        if (carryNotes && !notesFrom.isEmpty()) loadNotesFile(notesPathFor(notesFrom), notes);
        saved = saveDatabaseWithNotes(db, out, &notes);
    }
    if (!saved.ok) {
        QString message = QStringLiteral("could not write ") + out;
        if (!saved.error.isEmpty()) message += QStringLiteral(": ") + saved.error;
        if (!saved.backupPath.isEmpty()) message += QStringLiteral(" (backup: %1)").arg(saved.backupPath);
        fail(message);
        return false;
    }
    QString text = QStringLiteral("wrote %1 (%2 records)\n").arg(out).arg(db.records.size());
    if (!saved.backupPath.isEmpty()) text += QStringLiteral("backup: %1\n").arg(saved.backupPath);
    if (!saved.notesBackupPath.isEmpty()) text += QStringLiteral("notes backup: %1\n").arg(saved.notesBackupPath);
    printOut(text);
    if (!saved.notesOk) printErr(QStringLiteral("tallowmere-cli: warning: could not write ") + notesPathFor(out));
    return true;
}

std::string toPath(const QString& path) { return path.toUtf8().toStdString(); }

std::optional<Database> loadValid(const QString& path) {
    Database db = loadDatabase(toPath(path));
    if (!db.valid) {
        fail(QString::fromStdString(db.error));
        return std::nullopt;
    }
    return db;
}

std::optional<std::size_t> resolveRecord(const Database& db, const QString& rec) {
    bool ok = false;
    if (rec.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        const qulonglong gid = rec.mid(2).toULongLong(&ok, 16);
        if (ok && !rec.mid(2).isEmpty() && gid <= 0xFFFFFFFFull) {
            const std::int64_t index = findRecordByGid(db, static_cast<std::uint32_t>(gid));
            if (index >= 0) return static_cast<std::size_t>(index);
            fail(QStringLiteral("no record with gid ") + rec);
            return std::nullopt;
        }
    } else {
        const qulonglong index = rec.toULongLong(&ok, 10);
        if (ok && !rec.startsWith('+')) {
            if (index < db.records.size()) return static_cast<std::size_t>(index);
            fail(QStringLiteral("no record %1 (the database holds %2)").arg(rec).arg(db.records.size()));
            return std::nullopt;
        }
    }
    fail(QStringLiteral("not a record index or 0x-gid: ") + rec);
    return std::nullopt;
}

}  // namespace tallow::cli
