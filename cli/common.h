#pragma once
// What every subcommand of tallowmere-cli shares: registration, output, exit codes,
// loading a database and finding a record in it.
//
// Paths: the arguments reach the commands as QStrings that keep every byte the user gave
// (app/headless/filenames.h); nativePath() gives those bytes back for the system, shown() makes
// a name fit for a message.
//
// Output: everything for standard output goes through writeOut()/printOut(), which buffer
// and check every write. A reader that closes the pipe early (`| head`) ends the output
// quietly (outputOpen() turns false, later output is dropped); any other failed write is
// reported by finishOutput() as a failure. Text output never carries raw control
// characters from file contents: printText() escapes them, keeping line feeds and tabs.

#include "app/headless/filenames.h"
#include "app/headless/notes.h"
#include "core/database.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tallow::cli {

enum ExitCode { kExitOk = 0, kExitFailed = 1, kExitUsage = 2 };

// A subcommand: `run` gets the arguments after the subcommand's name and returns the exit code.
struct Command {
    const char* name;
    const char* synopsis;   // e.g. "info FILE"
    const char* summary;    // one line for the program's --help
    int order;              // position in the program's --help
    int (*run)(const QStringList& args);
};

// Declared at namespace scope in each subcommand's file:
//   static const tallow::cli::Registration reg{{"info", "info FILE", "...", 10, &runInfo}};
struct Registration {
    explicit Registration(const Command& command);
};
const std::vector<Command>& commands();

// --- Standard output ---

// Makes a closed pipe a failed write (EPIPE) instead of a killing signal, without passing
// that choice on to the programs this one starts.
void prepareOutput();

// Raw bytes to standard output, buffered and checked.
void writeOut(std::string_view bytes);
inline void writeOut(const QByteArray& bytes) { writeOut(std::string_view(bytes.constData(), bytes.size())); }

// False once standard output is gone or failed: streaming commands stop producing.
bool outputOpen();

// Flushes standard output. Returns `code`, or kExitFailed with "could not write to standard
// output: REASON" when a write failed for any reason but a closed pipe.
int finishOutput(int code);

// Text to standard output with a final line feed added when missing; control characters
// escaped (line feeds and tabs kept). printOut() of bytes writes them as they are.
void printText(const QString& text);
void printOut(const QByteArray& text);

// The version of the JSON documents' shapes: every top-level document carries it as
// "formatVersion", so that a script can tell them from those of earlier versions.
inline constexpr int kJsonFormatVersion = 2;

// One JSON document (indented) to standard output, with "formatVersion" added.
void printJson(QJsonObject object);

// --- Standard error ---

// "tallowmere-cli: MESSAGE" on stderr, control characters escaped; returns `code`.
int fail(const QString& message, int code = kExitFailed);
// The same, for messages that do not end the command ("Skipping ...", warnings).
void warn(const QString& message);


// --- Names ---

// A path as shown in messages and reports: bytes that are not UTF-8 as \xHH, controls escaped.
QString shown(const QString& path);
// A core text that may quote a path in its bytes, with that path shown readably.
QString shownCoreText(const std::string& text, const QString& path);

// --- Standard streams ---

// "-" as FILE is standard input, "-" as OUT standard output; a file of that name is "./-".
bool isStdStream(const QString& path);
// The name to open for reading FILE: standard input for "-", the path's bytes otherwise.
std::string readPath(const QString& path);

// For a command whose OUT is "-": refuses (usage error, exit 2, `code` set) a terminal as
// standard output, and --json, which would share standard output with the file. True when
// the command may go on.
bool checkStdoutTarget(const QString& out, bool json, const QString& synopsis, int& code);

// For commands that read several FILEs: standard input can be read only once. A usage error
// (exit 2, `code` set) when "-" appears more than once; true otherwise.
bool checkStdinOnce(const QStringList& files, const QString& synopsis, int& code);

// --- Commands ---

// Sets up a parser for a subcommand (with --help) and parses `args`. On a usage error it
// prints the error and sets `exitCode` to kExitUsage; on --help it prints the help and sets 0.
// Returns true when the caller should go on. `positional` is the number of arguments needed
// exactly, or at least when `atLeast` is set.
bool parseArgs(QCommandLineParser& parser, const QString& synopsis, const QStringList& args,
               int positional, int& exitCode, bool atLeast = false);

// A usage error: the message, the synopsis, exit code 2.
int usageError(const QString& message, const QString& synopsis);

// Why a database did not load, with the system's reason for a file that could not be opened.
QString loadErrorText(const Database& db, const QString& path);

// Loads a database; on failure prints the error and returns nullopt (exit 1 follows).
std::optional<Database> loadValid(const QString& path);

// REC: a decimal record index, or 0x... for the first record with that gid. Nullopt when
// the text is not a record reference or no such record exists (a message is printed).
std::optional<std::size_t> resolveRecord(const Database& db, const QString& rec);

// Loads a database from FILE ("-": standard input), whatever its state.
Database loadInput(const QString& path);

// What a writing command saved, for its JSON document: output, records, backup (or null).
struct SaveOutcome {
    bool ok = false;
    QString backup;       // as a file name (filenames.h); empty for none
    QString notesBackup;  // OUT's own old sidecar, kept beside the backup; empty for none
};

// Saves through the safe save. Unless `quiet`, prints "wrote OUT (N records)" and "backup:
// PATH" when one was made; on failure prints "could not write OUT: REASON" (with the backup
// when one was made) and returns ok false. `notesFrom` names the database the result
// continues: over that same file its sidecar stays as it is; elsewhere OUT's own sidecar is
// backed up beside the backup and replaced by notesFrom's notes (`carryNotes`) or removed.
// OUT "-" writes the image to standard output, with no backup, no sidecar and no message.
// A sidecar name holding a FIFO, device or folder fails with "OUT.notes: not a regular file"
// before anything is written; a sidecar that cannot be written fails after the database was
// (which the message says is complete); "wrote OUT" only follows when OUT, as it is on disk
// at the end, has the size written.
SaveOutcome saveAndReport(const Database& db, const QString& out, bool quiet = false,
                          const QString& notesFrom = QString(), bool carryNotes = false);
// The same for a database whose notes come with it (not from a file): they become OUT's
// sidecar, and OUT's old sidecar is backed up beside the backup.
SaveOutcome saveAndReport(const Database& db, const QString& out, bool quiet, const NotesMap& notes);

// {"output": OUT, "recordCount": N, "backup": PATH or null, "notesBackup": PATH or null}
QJsonObject savedJson(const Database& db, const QString& out, const SaveOutcome& saved);

// Replaces `path` with the bytes through the safe replacement the database saves use (the
// file keeps its owner, mode and links; a target that is not a regular file is refused);
// false with the reason in `error`, with no file left behind. With `backup` given, an
// existing file is first kept as a timestamped backup, whose name is set there (empty when
// there was nothing to keep).
bool writeFileReplacing(const std::string& path, const QByteArray& data, QString& error,
                        QString* backup = nullptr);

// True when the two names are one file: equal as given, or the same device and inode.
bool sameFile(const QString& a, const QString& b);

// The notes beside a database (PATH.notes), read and written by the bytes of its name. A
// sidecar that is missing, unreadable or not a regular file counts as none; standard input
// ("-") has none.
NotesMap readNotesBeside(const QString& databasePath);

// The letter given to --type (0 when the option is not set); false, with a usage error
// printed, when it is not a single type letter.
bool typeLetterOption(const QCommandLineParser& parser, const QCommandLineOption& option, const QString& synopsis,
                      std::uint8_t& letter);

// Progress of a long command on standard error ("\rtallowmere-cli: VERB 120/906") when it is
// a terminal, nothing otherwise; the line is ended when the progress goes away.
class TerminalProgress {
public:
    explicit TerminalProgress(const char* verb);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;
    // Always true: the command goes on.
    bool operator()(std::size_t done, std::size_t total);

private:
    const char* verb_;
    bool shown_;
    bool drawn_ = false;
};

// --- JSON values shared by the commands ---

// A type letter as the one-character string it is.
QString typeLetterText(std::uint8_t letter);
// The name of one of the known record types, or null for other letters.
QJsonValue knownTypeName(std::uint8_t letter);

// A file name as JSON: {"path": TEXT} where it is valid UTF-8; where it is not, `path` has
// U+FFFD for each byte that is not, and "pathBytes" the exact bytes in base64.
QJsonObject pathJson(const QString& path);
// The same, or null for an empty name (none).
QJsonValue pathJsonOrNull(const QString& path);
// Adds "path" (and "pathBytes") to an object that describes one file.
void addPathFields(QJsonObject& object, const QString& path);
// A name as JSON text, exactly where it is valid UTF-8 and with U+FFFD for other bytes.
QString jsonNameText(const QString& name);

}  // namespace tallow::cli
