/*
 * Gives the subcommands their common ground: the command list, checked output, argument parsing,
 * loading, record lookup, JSON pieces and the reporting save. Commands enter the list through
 * static Registration objects. Ordinary output collects in one shared buffer, and messages to
 * standard error flush it first, so the two streams keep their order. The buffer is emptied for
 * good only by finishOutput, which must therefore run last and may turn a successful exit code
 * into a failure. Helpers that can fail print their own message, and the caller just returns an
 * exit code.
 */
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
#include <functional>

namespace tallow::cli {
namespace {

// A static inside a function is built on first use. Registration objects in other source files run
// before main in no fixed order, so a plain global list might not exist yet when the first of them
// arrives.
std::vector<Command>& registry() {
    static std::vector<Command> list;
    return list;
}

// --- Standard output: one buffer, every write checked ---

enum class OutputState { Open, Closed, Failed };

// state starts at Open and leaves it at most once; nothing sets it back. Closed means the reader
// went away, which is no error, while Failed keeps its cause in error for finishOutput.
struct Output {
    std::string buffer;
    OutputState state = OutputState::Open;
    int error = 0;  // errno of the failed write
};

Output& output() {
    static Output out;
    return out;
}

// The fill level at which writeOut flushes, not a limit on the buffer: a payload of 200000 bytes
// is appended whole and then flushed whole.
constexpr std::size_t kOutputChunk = 1 << 16;

// Repeats until all is written, because one write may take only part: of 70000 bytes a first write
// may take 65536, and the next starts there with 4464 left. The buffer is cleared even after an
// error, so what could not be written is dropped.
void flushOutput() {
    Output& out = output();
    std::size_t done = 0;
    while (out.state == OutputState::Open && done < out.buffer.size()) {
        const long n = console::write(console::Stream::Out, out.buffer.data() + done, out.buffer.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            // Interrupted by a signal before anything was written: done is unchanged and the same
            // bytes are tried again.
            continue;
        } else if (n < 0 && errno == EPIPE) {
            out.state = OutputState::Closed;  // the reader has had enough: end quietly
        } else {
            out.state = OutputState::Failed;
            // A write that returns 0 sets no errno, so EIO stands for it; otherwise a stale value
            // would be reported.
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
        // Ends on an error or on a write that takes nothing, so a dead standard error cannot hold
        // the program in this loop.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
}

// Qt's parser texts ("Unknown option 'x'.") in the form of this program's messages.
QString asMessage(QString text) {
    if (text.endsWith('.')) text.chop(1);
    // The test for empty follows the chop, since a text of just "." has nothing left to index.
    if (!text.isEmpty()) text[0] = text.at(0).toLower();
    return text;
}

// The argument, as given, that holds the first of the parser's unknown option names: Qt
// names "--bogus" as "bogus" and "-weird.idx" letter by letter. Empty when none is found.
QString unknownOptionArgument(const QStringList& args, const QStringList& unknown) {
    for (const QString& arg : args) {
        if (arg == QLatin1String("--")) break;  // the rest are arguments, whatever they look like
        if (arg.startsWith(QLatin1String("--"))) {
            // Cuts off an attached value: "--bogus=3" gives "bogus", and "--bogus" is what the
            // message shows.
            const QString name = arg.mid(2).section('=', 0, 0);
            if (unknown.contains(name)) return QStringLiteral("--") + name;
        } else if (arg.startsWith('-') && arg.size() > 1) {
            // A short argument is tried letter by letter and returned whole, so "-weird.idx" is
            // shown as the user typed it. A lone "-" is skipped above, as it stands for a standard
            // stream.
            for (qsizetype i = 1; i < arg.size(); ++i)
                if (unknown.contains(QString(arg.at(i)))) return arg;
        }
    }
    return QString();
}

}  // namespace

// Sorts after each insertion, so the list is in order whenever it is read. std::sort is not
// stable: two commands with the same order number have no defined sequence between them.
Registration::Registration(const Command& command) {
    auto& list = registry();
    list.push_back(command);
    std::sort(list.begin(), list.end(), [](const Command& a, const Command& b) { return a.order < b.order; });
}

const std::vector<Command>& commands() { return registry(); }

void prepareOutput() { console::prepareStandardStreams(); }

// Only queues the bytes; success here does not mean they were written. Once the output is Closed
// or Failed, further bytes are dropped without a message.
void writeOut(std::string_view bytes) {
    Output& out = output();
    if (out.state != OutputState::Open) return;
    out.buffer.append(bytes);
    if (out.buffer.size() >= kOutputChunk) flushOutput();
}

// Lets a command with much to print stop early once nobody can receive it. It changes only after a
// flush, so it may lag behind by up to a buffer.
bool outputOpen() { return output().state == OutputState::Open; }

// The last call of a run, without which buffered output would be lost. A Closed output leaves the
// exit code alone. A Failed one prints the reason and turns kExitOk into kExitFailed, but a
// command's own failure code is kept.
int finishOutput(int code) {
    flushOutput();
    Output& out = output();
    if (out.state != OutputState::Failed) return code;
    fail(QStringLiteral("could not write to standard output: ") + systemReason(out.error));
    return code == kExitOk ? kExitFailed : code;
}

// For text meant to be read: control characters are escaped before the bytes are queued, and a
// missing final line feed is added. Binary data must go through writeOut instead, which changes
// nothing.
void printText(const QString& text) {
    if (text.isEmpty()) return;
    QByteArray bytes = escapeControls(text, true).toUtf8();
    if (!bytes.endsWith('\n')) bytes += '\n';
    writeOut(bytes);
}

// Like printText but without the escaping, so the bytes go out as given.
void printOut(const QByteArray& text) {
    if (text.isEmpty()) return;
    writeOut(text);
    if (!text.endsWith('\n')) writeOut(std::string_view("\n"));
}

// Takes the object by value because it adds formatVersion, which each object printed this way thus
// carries.
void printJson(QJsonObject object) {
    object.insert(QStringLiteral("formatVersion"), kJsonFormatVersion);
    writeOut(QJsonDocument(object).toJson(QJsonDocument::Indented));
}

// Returns the code it was given, so a caller can report and leave in one statement: return
// fail(...).
int fail(const QString& message, int code) {
    warn(message);
    return code;
}

void warn(const QString& message) { writeErr(QStringLiteral("tallowmere-cli: ") + escapeControls(message, true)); }


QString shown(const QString& path) { return shownFileName(path); }

// The path is cut out of the message and shown from the QString, because its raw bytes need not be
// valid UTF-8 and would be damaged by fromUtf8. Only the first occurrence is treated this way. An
// empty path counts as not found, since find would otherwise match it at position 0.
QString shownCoreText(const std::string& text, const QString& path) {
    const std::string raw = nativePath(path);
    const std::size_t at = raw.empty() ? std::string::npos : text.find(raw);
    const auto part = [](const std::string& s) { return escapeControls(QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()))); };
    if (at == std::string::npos) return part(text);
    return part(text.substr(0, at)) + shown(path) + part(text.substr(at + raw.size()));
}

// False means the command is over and exitCode is set: kExitOk after printing help, a usage error
// otherwise. The caller adds its own options first; help is added here for all commands alike.
bool parseArgs(QCommandLineParser& parser, const QString& synopsis, const QStringList& args,
               int positional, int& exitCode, bool atLeast) {
    parser.setApplicationDescription(QStringLiteral("Usage: tallowmere-cli ") + synopsis);
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    parser.addOption(help);
    QStringList argv = args;
    // QCommandLineParser takes the first entry for the program name and skips it. Without this the
    // first real argument would vanish.
    argv.prepend(QStringLiteral("tallowmere-cli"));
    if (!parser.parse(argv)) {
        const QString unknown = unknownOptionArgument(args, parser.unknownOptionNames());
        const QString message =
            unknown.isEmpty()
                ? asMessage(parser.errorText())
                : QStringLiteral("unknown option '%1' (put -- before a file name that begins with a dash)").arg(shown(unknown));
        exitCode = usageError(message, synopsis);
        return false;
    }
    // Tested before the arguments are counted, so --help works without the required ones.
    if (parser.isSet(help)) {
        // Qt's first line names the program by its path and lists no subcommand: ours replaces it.
        QString text = parser.helpText();
        // Without a line feed indexOf gives -1, and mid(0) then keeps the whole text.
        if (text.startsWith(QStringLiteral("Usage:"))) text = text.mid(text.indexOf('\n') + 1);
        printText(text.trimmed() + '\n');
        exitCode = kExitOk;
        return false;
    }
    const int got = static_cast<int>(parser.positionalArguments().size());
    // With positional at 2, three arguments pass only when atLeast is set, and one argument fails
    // either way.
    if (atLeast ? got < positional : got != positional) {
        exitCode = usageError(QStringLiteral("wrong number of arguments"), synopsis);
        return false;
    }
    return true;
}

int usageError(const QString& message, const QString& synopsis) {
    return fail(message + QStringLiteral("\nUsage: tallowmere-cli ") + synopsis, kExitUsage);
}

// Only the exact text "-" counts, so a file of that name can still be reached as "./-".
bool isStdStream(const QString& path) { return path == QLatin1String("-"); }

std::string readPath(const QString& path) { return isStdStream(path) ? console::standardInputPath() : nativePath(path); }

// Guards commands that write a file to OUT. "-" is refused with --json, as two outputs would mix
// in one stream, and when standard output is a terminal. Callers run it before loading anything.
bool checkStdoutTarget(const QString& out, bool json, const QString& synopsis, int& code) {
    if (!isStdStream(out)) return true;
    if (json) {
        code = usageError(QStringLiteral("--json and OUT - exclude each other: standard output holds the file"), synopsis);
        return false;
    }
    if (console::isTerminal(console::Stream::Out)) {
        code = usageError(QStringLiteral("standard output is a terminal: send it to a file or a pipe, or name OUT"),
                          synopsis);
        return false;
    }
    return true;
}

// The stream is used up by the first read, so a second "-" among the inputs would find nothing
// left.
bool checkStdinOnce(const QStringList& files, const QString& synopsis, int& code) {
    if (files.count(QStringLiteral("-")) <= 1) return true;
    code = usageError(QStringLiteral("standard input (-) can be read only once"), synopsis);
    return false;
}

Database loadInput(const QString& path) { return loadDatabase(readPath(path)); }

// Turns the reader's error into a message for the user, with the path in its shown form and, when
// opening failed, the system's reason added.
QString loadErrorText(const Database& db, const QString& path) {
    const std::string raw = readPath(path);
    QString text;
    if (isStdStream(path)) {
        // The reader names what it opened: here that is standard input, shown as "-".
        std::string error;
        std::size_t from = 0;
        // An empty raw has to be kept out: find would match it at once and from would never
        // advance, so the loop would not end. Otherwise every occurrence is replaced, and the
        // search resumes behind the one just handled.
        if (!raw.empty()) {
            for (std::size_t at = db.error.find(raw); at != std::string::npos; at = db.error.find(raw, from)) {
                error.append(db.error, from, at - from).append("-");
                from = at + raw.size();
            }
        }
        error.append(db.error, from, std::string::npos);
        text = shownCoreText(error, QString());
    } else {
        text = shownCoreText(db.error, path);
    }
    // The reader names the file it could not open; the system knows why.
    if (db.error == "cannot open file: " + raw) {
        // Asked only when the unaltered error is exactly the reader's open failure for this path;
        // a file that opened but did not parse gets no such addition.
        const QString reason = openFailureReason(raw);
        if (!reason.isEmpty()) text += QStringLiteral(": ") + reason;
    }
    return text;
}

// Prints the reason itself when the load fails, so callers add no message of their own.
std::optional<Database> loadValid(const QString& path) {
    Database db = loadInput(path);
    if (!db.valid) {
        fail(loadErrorText(db, path));
        return std::nullopt;
    }
    return db;
}

// Accepts a decimal index or a gid with 0x in front, and reports its own failure. Well-formed
// input that matches nothing gets a "no record" message; malformed input falls through to the one
// at the end.
std::optional<std::size_t> resolveRecord(const Database& db, const QString& rec) {
    bool ok = false;
    if (rec.startsWith(QStringLiteral("0x"), Qt::CaseInsensitive)) {
        const qulonglong gid = rec.mid(2).toULongLong(&ok, 16);
        // A gid has 32 bits. "0x1FFFFFFFF" would lose its top bit in the cast and could hit a
        // wrong record, so it is refused here.
        if (ok && !rec.mid(2).isEmpty() && gid <= 0xFFFFFFFFull) {
            const std::int64_t index = findRecordByGid(db, static_cast<std::uint32_t>(gid));
            if (index >= 0) return static_cast<std::size_t>(index);
            fail(QStringLiteral("no record with gid ") + rec);
            return std::nullopt;
        }
    } else {
        const qulonglong index = rec.toULongLong(&ok, 10);
        // toULongLong would take "+5" as 5, which is not an accepted way to write an index. With
        // three records, "3" is well formed but one too far.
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
    return QJsonObject{{QStringLiteral("output"), pathJson(out)},
                       {QStringLiteral("recordCount"), static_cast<qint64>(db.records.size())},
                       {QStringLiteral("backup"), pathJsonOrNull(saved.backup)},
                       {QStringLiteral("notesBackup"), pathJsonOrNull(saved.notesBackup)}};
}

// A non-null backup both asks for a backup and receives its path. It is filled in on failure as
// well, so the caller can still tell where the old file is; error is set only on failure.
bool writeFileReplacing(const std::string& path, const QByteArray& data, QString& error, QString* backup) {
    ReplaceRequest request;
    request.path = path;
    // data is captured by reference, which holds because the request is used up before this
    // function returns.
    request.produce = [&data](ByteSink& sink) {
        return sink.put(reinterpret_cast<const std::uint8_t*>(data.constData()), static_cast<std::size_t>(data.size()));
    };
    request.backup = backup != nullptr;
    ReplaceResult result;
    const bool ok = replaceFileSafely(request, result);
    if (backup) {
        *backup = fileNameFromBytes(
            QByteArrayView(result.backupPath.data(), static_cast<qsizetype>(result.backupPath.size())));
    }
    if (ok) return true;
    error = QString::fromStdString(result.error);
    return false;
}

// A standard stream has no place on disk, so there is no notes file beside it and the map stays
// empty.
NotesMap readNotesBeside(const QString& databasePath) {
    NotesMap notes;
    if (isStdStream(databasePath)) return notes;
    loadNotesFile(notesPathFor(databasePath), notes);
    return notes;
}

// Only the pointer to verb is kept, so the text must outlive the object, as a string literal does.
// Whether standard error is a terminal is asked once, here; if not, nothing is ever drawn.
TerminalProgress::TerminalProgress(const char* verb) : verb_(verb), shown_(console::isTerminal(console::Stream::Err)) {}

TerminalProgress::~TerminalProgress() {
    if (shown_ && drawn_) std::fputc('\n', stderr);
}

bool TerminalProgress::operator()(std::size_t done, std::size_t total) {
    if (!shown_) return true;
    // The carriage return puts each new count over the last one on the same line, which is why the
    // destructor has to end that line.
    std::fprintf(stderr, "\rtallowmere-cli: %s %zu/%zu", verb_, done, total);
    std::fflush(stderr);
    drawn_ = true;
    return true;
}

// Leaves letter at 0 when the option is absent. On false the usage error is already printed, but
// no exit code is handed back, so the caller has to choose it.
bool typeLetterOption(const QCommandLineParser& parser, const QCommandLineOption& option, const QString& synopsis,
                      std::uint8_t& letter) {
    letter = 0;
    if (!parser.isSet(option)) return true;
    const QString type = parser.value(option);
    // The letter must fit one byte, so a character above 0xFF is refused rather than cut down to
    // some other letter.
    if (type.size() != 1 || type.at(0).unicode() > 0xFF) {
        usageError(QStringLiteral("--type takes a single type letter, such as a, p, t, b or l"), synopsis);
        return false;
    }
    letter = static_cast<std::uint8_t>(type.at(0).unicode());
    return true;
}

QString typeLetterText(std::uint8_t letter) { return QString(QChar(static_cast<char16_t>(letter))); }

// Null tells a JSON consumer that the letter has no known name, instead of passing off a fallback
// text as one.
QJsonValue knownTypeName(std::uint8_t letter) {
    switch (letter) {
    case 'a': case 'b': case 'l': case 'p': case 't': return QString::fromStdString(typeName(letter));
    default: return QJsonValue();
    }
}

// Makes a name fit for JSON, where a lone surrogate has no valid UTF-8 form. A lone U+DCE9 becomes
// U+FFFD, while the same unit after a high surrogate is half of a real character and stays.
QString jsonNameText(const QString& name) {
    if (!hasKeptBytes(name)) return name;
    // Kept bytes are lone low surrogates (filenames.h); a pair's second half is not one.
    QString text = name;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        const bool paired = i > 0 && text.at(i - 1).isHighSurrogate();
        if (c >= 0xDC80 && c <= 0xDCFF && !paired) text[i] = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

// "path" alone is lossy for a name with kept bytes, so the exact bytes are added in base64 under
// "pathBytes". A consumer should prefer that key when it is present.
void addPathFields(QJsonObject& object, const QString& path) {
    object.insert(QStringLiteral("path"), jsonNameText(path));
    if (hasKeptBytes(path))
        object.insert(QStringLiteral("pathBytes"), QString::fromLatin1(fileNameBytes(path).toBase64()));
}

QJsonObject pathJson(const QString& path) {
    QJsonObject object;
    addPathFields(object, path);
    return object;
}

QJsonValue pathJsonOrNull(const QString& path) { return path.isEmpty() ? QJsonValue() : QJsonValue(pathJson(path)); }

// --- The safe save of the writing commands ---

bool sameFile(const QString& a, const QString& b) {
    if (isStdStream(a) || isStdStream(b)) return false;  // a stream, not the file named "-"
    // Equal texts are settled without asking the file system, so this also holds for a file that
    // does not exist yet.
    if (a == b) return true;
    // The qualification is needed: inside this namespace the plain name finds only the function
    // being defined here, not the one that compares native paths.
    return tallow::sameFile(nativePath(a), nativePath(b));
}

namespace {

// saveAndReport() with `save` doing the safe save of a file.
SaveOutcome reportedSave(const Database& db, const QString& out, bool quiet, const std::function<DatabaseSave()>& save) {
    SaveOutcome outcome;
    if (isStdStream(out)) {
        // The file itself is the output: nothing to back up, no sidecar, nothing else printed.
        if (!fitsFileFormat(db)) {
            fail(QStringLiteral("could not write -: the file would pass 4 GiB"));
            return outcome;
        }
        const Bytes image = serializeDatabase(db);
        // ok means only that the image was handed to the output buffer. A write error after that
        // surfaces in finishOutput, which corrects the exit code.
        writeOut(std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
        outcome.ok = true;
        return outcome;
    }
    const DatabaseSave saved = save();
    outcome.ok = saved.ok;
    outcome.backup = saved.backupPath;
    outcome.notesBackup = saved.notesBackupPath;
    // Handled before the general failure so that the message names the notes file as the obstacle
    // and not OUT.
    if (saved.sidecarNotRegular) {
        fail(shown(out + QStringLiteral(".notes")) + QStringLiteral(": not a regular file"));
        return outcome;
    }
    if (!outcome.ok) {
        QString message = QStringLiteral("could not write ") + shown(out);
        if (!saved.error.isEmpty()) message += QStringLiteral(": ") + saved.error;
        if (!outcome.backup.isEmpty()) message += QStringLiteral(" (backup: %1)").arg(shown(outcome.backup));
        fail(message);
        return outcome;
    }
    if (!saved.notesOk) {
        // In one pass: a name that holds "%2" must come out as it is.
        QString message = QStringLiteral("could not write %1: %2; %3 itself was written and is complete")
                              .arg(shown(out + QStringLiteral(".notes")), saved.notesError, shown(out));
        if (!outcome.backup.isEmpty()) message += QStringLiteral(" (backup: %1)").arg(shown(outcome.backup));
        fail(message);
        // The database is in place, but the command did not do all it was asked, so the caller
        // must see a failure.
        outcome.ok = false;
        return outcome;
    }
    if (quiet) return outcome;
    // In one pass: a name that holds "%2" must come out as it is.
    QString text = QStringLiteral("wrote %1 (%2 records)\n").arg(shown(out), QString::number(db.records.size()));
    if (!outcome.backup.isEmpty()) text += QStringLiteral("backup: %1\n").arg(shown(outcome.backup));
    if (!outcome.notesBackup.isEmpty()) text += QStringLiteral("notes backup: %1\n").arg(shown(outcome.notesBackup));
    printText(text);
    return outcome;
}

}  // namespace

// Chooses what becomes of the notes. Saved over its own source, the database keeps them; with
// carryNotes they are read from beside notesFrom; otherwise an empty map is saved. The choice is
// made inside the callback, so nothing on disk is consulted when OUT is a stream.
SaveOutcome saveAndReport(const Database& db, const QString& out, bool quiet, const QString& notesFrom,
                          bool carryNotes) {
    return reportedSave(db, out, quiet, [&] {
        // Written over the file it came from: its notes still describe it.
        if (!notesFrom.isEmpty() && sameFile(notesFrom, out)) return saveDatabaseKeepingNotes(db, out);
        NotesMap notes;
        if (carryNotes && !notesFrom.isEmpty()) notes = readNotesBeside(notesFrom);
        return saveDatabaseWithNotes(db, out, &notes);
    });
}

// For a caller that already holds the notes in memory, as pack does with those from its result; no
// other file is looked at for them.
SaveOutcome saveAndReport(const Database& db, const QString& out, bool quiet, const NotesMap& notes) {
    return reportedSave(db, out, quiet, [&] { return saveDatabaseWithNotes(db, out, &notes); });
}

}  // namespace tallow::cli
