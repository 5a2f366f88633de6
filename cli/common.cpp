#include "cli/common.h"

#include "app/headless/console.h"
#include "app/headless/filenames.h"
#include "app/headless/notes.h"
#include "core/platformfs.h"
#include "core/reader.h"
#include "core/safefile.h"
#include "core/vocabulary.h"
#include "core/writer.h"

#include <QJsonDocument>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tallow::cli {
namespace {

std::vector<Command>& registry() {
    static std::vector<Command> list;
    return list;
}

// --- Standard output: one buffer, every write checked ---

enum class OutputState { Open, Closed, Failed };

struct Output {
    std::string buffer;
    OutputState state = OutputState::Open;
    int error = 0;  // errno of the failed write
};

Output& output() {
    static Output out;
    return out;
}

constexpr std::size_t kOutputChunk = 1 << 16;

void flushOutput() {
    Output& out = output();
    std::size_t done = 0;
    while (out.state == OutputState::Open && done < out.buffer.size()) {
        const long n = console::write(console::Stream::Out, out.buffer.data() + done, out.buffer.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EPIPE) {
            out.state = OutputState::Closed;  // the reader has had enough: end quietly
        } else {
            out.state = OutputState::Failed;
            out.error = n < 0 ? errno : EIO;
        }
    }
    out.buffer.clear();
}

void writeErr(const QString& text) {
    flushOutput();  // what was printed before the message comes before it
    QByteArray bytes = text.toUtf8();
    if (!bytes.endsWith('\n')) bytes += '\n';
    // Best effort: there is nowhere left to report a failure to write a message.
    std::size_t done = 0;
    while (done < static_cast<std::size_t>(bytes.size())) {
        const long n = console::write(console::Stream::Err, bytes.constData() + done,
                                      static_cast<std::size_t>(bytes.size()) - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

// The reason an existing name could not be opened for reading, or empty when it can be.
QString openReason(const std::string& path) {
    PathKind kind = PathKind::Missing;
    if (const int error = probeReadable(path, kind)) return systemReason(error);
    return kind == PathKind::Folder ? systemReason(EISDIR) : QString();
}

// Qt's parser texts ("Unknown option 'x'.") in the form of this program's messages.
QString asMessage(QString text) {
    if (text.endsWith('.')) text.chop(1);
    if (!text.isEmpty()) text[0] = text.at(0).toLower();
    return text;
}

}  // namespace

Registration::Registration(const Command& command) {
    auto& list = registry();
    list.push_back(command);
    std::sort(list.begin(), list.end(), [](const Command& a, const Command& b) { return a.order < b.order; });
}

const std::vector<Command>& commands() { return registry(); }

void prepareOutput() { console::prepareStandardStreams(); }

void writeOut(std::string_view bytes) {
    Output& out = output();
    if (out.state != OutputState::Open) return;
    out.buffer.append(bytes);
    if (out.buffer.size() >= kOutputChunk) flushOutput();
}

bool outputOpen() { return output().state == OutputState::Open; }

int finishOutput(int code) {
    flushOutput();
    Output& out = output();
    if (out.state != OutputState::Failed) return code;
    fail(QStringLiteral("could not write to standard output: ") + systemReason(out.error));
    return code == kExitOk ? kExitFailed : code;
}

void printText(const QString& text) {
    if (text.isEmpty()) return;
    QByteArray bytes = escapeControls(text, true).toUtf8();
    if (!bytes.endsWith('\n')) bytes += '\n';
    writeOut(bytes);
}

void printOut(const QByteArray& text) {
    if (text.isEmpty()) return;
    writeOut(text);
    if (!text.endsWith('\n')) writeOut(std::string_view("\n"));
}

void printJson(const QJsonObject& object) { writeOut(QJsonDocument(object).toJson(QJsonDocument::Indented)); }
void printJson(const QJsonArray& array) { writeOut(QJsonDocument(array).toJson(QJsonDocument::Indented)); }

int fail(const QString& message, int code) {
    warn(message);
    return code;
}

void warn(const QString& message) { writeErr(QStringLiteral("tallowmere-cli: ") + escapeControls(message, true)); }


QString shown(const QString& path) { return shownFileName(path); }

QString shownCoreText(const std::string& text, const QString& path) {
    const std::string raw = nativePath(path);
    const std::size_t at = raw.empty() ? std::string::npos : text.find(raw);
    const auto part = [](const std::string& s) { return escapeControls(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))); };
    if (at == std::string::npos) return part(text);
    return part(text.substr(0, at)) + shown(path) + part(text.substr(at + raw.size()));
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
        exitCode = usageError(asMessage(parser.errorText()), synopsis);
        return false;
    }
    if (parser.isSet(help)) {
        // Qt's first line names the program by its path and lists no subcommand: ours replaces it.
        QString text = parser.helpText();
        if (text.startsWith(QStringLiteral("Usage:"))) text = text.mid(text.indexOf('\n') + 1);
        printText(text.trimmed() + '\n');
        exitCode = kExitOk;
        return false;
    }
    const int got = static_cast<int>(parser.positionalArguments().size());
    if (atLeast ? got < positional : got != positional) {
        exitCode = usageError(QStringLiteral("wrong number of arguments"), synopsis);
        return false;
    }
    return true;
}

int usageError(const QString& message, const QString& synopsis) {
    return fail(message + QStringLiteral("\nUsage: tallowmere-cli ") + synopsis, kExitUsage);
}

QString loadErrorText(const Database& db, const QString& path) {
    const std::string raw = nativePath(path);
    QString text = shownCoreText(db.error, path);
    // The reader names the file it could not open; the system knows why.
    if (db.error == "cannot open file: " + raw) {
        const QString reason = openReason(raw);
        if (!reason.isEmpty()) text += QStringLiteral(": ") + reason;
    }
    return text;
}

std::optional<Database> loadValid(const QString& path) {
    Database db = loadDatabase(nativePath(path));
    if (!db.valid) {
        fail(loadErrorText(db, path));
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
    fail(QStringLiteral("not a record index or 0x-gid: ") + shown(rec));
    return std::nullopt;
}

QJsonObject savedJson(const Database& db, const QString& out, const SaveOutcome& saved) {
    return QJsonObject{{QStringLiteral("output"), shown(out)},
                       {QStringLiteral("records"), static_cast<qint64>(db.records.size())},
                       {QStringLiteral("backup"), saved.backup.isEmpty() ? QJsonValue() : QJsonValue(saved.backup)},
                       {QStringLiteral("notesBackup"),
                        saved.notesBackup.isEmpty() ? QJsonValue() : QJsonValue(saved.notesBackup)}};
}

bool writeFileReplacing(const std::string& path, const QByteArray& data, QString& error, QString* backup) {
    ReplaceRequest request;
    request.path = path;
    request.produce = [&data](ByteSink& sink) {
        return sink.put(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()));
    };
    request.backup = backup != nullptr;
    ReplaceResult result;
    const bool ok = replaceFileSafely(request, result);
    if (backup) {
        *backup = result.backupPath.empty()
                      ? QString()
                      : shown(fileNameFromBytes(QByteArrayView(result.backupPath.data(),
                                                               static_cast<qsizetype>(result.backupPath.size()))));
    }
    if (ok) return true;
    error = QString::fromStdString(result.error);
    return false;
}

NotesMap readNotesBeside(const QString& databasePath) {
    NotesMap notes;
    loadNotesFile(notesPathFor(databasePath), notes);
    return notes;
}

TerminalProgress::TerminalProgress(const char* verb) : verb_(verb), shown_(console::isTerminal(console::Stream::Err)) {}

TerminalProgress::~TerminalProgress() {
    if (shown_ && drawn_) std::fputc('\n', stderr);
}

bool TerminalProgress::operator()(std::size_t done, std::size_t total) {
    if (!shown_) return true;
    std::fprintf(stderr, "\rtallowmere-cli: %s %zu/%zu", verb_, done, total);
    std::fflush(stderr);
    drawn_ = true;
    return true;
}

bool typeLetterOption(const QCommandLineParser& parser, const QCommandLineOption& option, const QString& synopsis,
                      std::uint8_t& letter) {
    letter = 0;
    if (!parser.isSet(option)) return true;
    const QString type = parser.value(option);
    if (type.size() != 1 || type.at(0).unicode() > 0xFF) {
        usageError(QStringLiteral("--type takes a single type letter, such as a, p, t, b or l"), synopsis);
        return false;
    }
    letter = static_cast<std::uint8_t>(type.at(0).unicode());
    return true;
}

QString typeLetterText(std::uint8_t letter) { return QString(QChar(static_cast<char16_t>(letter))); }

QJsonValue knownTypeName(std::uint8_t letter) {
    switch (letter) {
    case 'a': case 'b': case 'l': case 'p': case 't': return QString::fromStdString(typeName(letter));
    default: return QJsonValue();
    }
}

// --- The safe save of the writing commands ---

bool sameFile(const QString& a, const QString& b) {
    if (a == b) return true;
    return tallow::sameFile(nativePath(a), nativePath(b));
}

SaveOutcome saveAndReport(const Database& db, const QString& out, bool quiet, const QString& notesFrom,
                          bool carryNotes) {
    DatabaseSave saved;
    if (!notesFrom.isEmpty() && sameFile(notesFrom, out)) {
        // Written over the file it came from: its notes still describe it.
        saved = saveDatabaseKeepingNotes(db, out);
    } else {
        NotesMap notes;
        if (carryNotes && !notesFrom.isEmpty()) notes = readNotesBeside(notesFrom);
        saved = saveDatabaseWithNotes(db, out, &notes);
    }
    SaveOutcome outcome;
    outcome.ok = saved.ok;
    if (!saved.backupPath.isEmpty()) outcome.backup = shown(saved.backupPath);
    if (!saved.notesBackupPath.isEmpty()) outcome.notesBackup = shown(saved.notesBackupPath);
    if (!outcome.ok) {
        QString message = QStringLiteral("could not write ") + shown(out);
        if (!saved.error.isEmpty()) message += QStringLiteral(": ") + saved.error;
        if (!outcome.backup.isEmpty()) message += QStringLiteral(" (backup: %1)").arg(outcome.backup);
        fail(message);
        return outcome;
    }
    if (!saved.notesOk) warn(QStringLiteral("warning: could not write %1.notes").arg(shown(out)));
    if (quiet) return outcome;
    // In one pass: a name that holds "%2" must come out as it is.
    QString text = QStringLiteral("wrote %1 (%2 records)\n").arg(shown(out), QString::number(db.records.size()));
    if (!outcome.backup.isEmpty()) text += QStringLiteral("backup: %1\n").arg(outcome.backup);
    if (!outcome.notesBackup.isEmpty()) text += QStringLiteral("notes backup: %1\n").arg(outcome.notesBackup);
    printText(text);
    return outcome;
}

}  // namespace tallow::cli
