#pragma once
// What every subcommand of tallowmere-cli shares: registration, output, exit codes,
// loading a database and finding a record in it.

#include "core/database.h"

#include <QByteArray>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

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

// Writes text to stdout / stderr, adding a final line feed when the text is not empty and lacks it.
void printOut(const QByteArray& text);
void printOut(const QString& text);
void printErr(const QString& text);

// "tallowmere-cli: MESSAGE" on stderr; returns `code`.
int fail(const QString& message, int code = kExitFailed);

// Sets up a parser for a subcommand (with --help) and parses `args`. On a usage error it
// prints the error and sets `exitCode` to kExitUsage; on --help it prints the help and sets 0.
// Returns true when the caller should go on. `positional` is the number of arguments needed
// exactly, or at least when `atLeast` is set.
bool parseArgs(QCommandLineParser& parser, const QString& synopsis, const QStringList& args,
               int positional, int& exitCode, bool atLeast = false);

// Loads a database; on failure prints the error and returns nullopt (exit 1 follows).
std::optional<Database> loadValid(const QString& path);

// REC: a decimal record index, or 0x... for the first record with that gid. Nullopt when
// the text is not a record reference or no such record exists (a message is printed).
std::optional<std::size_t> resolveRecord(const Database& db, const QString& rec);

// Saves through the safe save and prints "wrote OUT (N records)" and "backup: PATH" when one
// was made; on failure prints "could not write OUT: REASON" and returns false. `notesFrom`
// names the database the result continues: over that same file its sidecar stays as it is;
// elsewhere OUT's own sidecar is backed up beside the backup and replaced by notesFrom's
// notes (`carryNotes`) or removed.
bool saveAndReport(const Database& db, const QString& out, const QString& notesFrom = QString(),
                   bool carryNotes = false);

// UTF-8 path for the core.
std::string toPath(const QString& path);

}  // namespace tallow::cli
