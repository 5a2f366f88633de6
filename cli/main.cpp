// tallowmere-cli: batch access to AOLDB-25 databases through the same libraries as the window.
#include "cli/common.h"

#include "app/headless/filenames.h"
#include "app/headless/programargs.h"
#include "core/memorytuning.h"
#include "core/safefile.h"

#include <QCoreApplication>

#include <cstdio>

using namespace tallow::cli;

namespace {

// The list is read from commands() on each call, so a newly registered subcommand appears here
// without an edit, in the order commands() gives.
QString programHelp() {
    QString text = QStringLiteral(
        "Usage: tallowmere-cli COMMAND [ARGS...]\n"
        "Inspect, repair, merge and convert AOLDB-25 record databases.\n\nCommands:\n");
    for (const Command& c : commands())
        text += QStringLiteral("  %1\n      %2\n").arg(QString::fromUtf8(c.synopsis), QString::fromUtf8(c.summary));
    text += QStringLiteral(
        "\nREC is a decimal record index or a gid written 0x... (the first record with it).\n"
        "Run 'tallowmere-cli COMMAND --help' for the options of one command,\n"
        "'tallowmere-cli --version' for the version.\n"
        "Commands that print a report or a listing take --json for one JSON document.\n"
        "Exit codes: 0 success, 1 failure, 2 usage error.\n");
    return text;
}

// Qt's own warnings (a plug-in, a temporary folder) read like the program's other messages.
void qtMessage(QtMsgType, const QMessageLogContext&, const QString& message) { warn(message); }

// args is a copy because takeFirst() removes the command's name from it: for "info a.db", name
// becomes "info" and run() gets only "a.db". The built-in names are tested before the registered
// ones, so a subcommand registered as "help" would not be reached.
int runCommand(QStringList args) {
    // Here the help is part of an error, so it goes to standard error with exit code 2, while
    // --help prints it to standard output with 0.
    if (args.isEmpty()) return fail(QStringLiteral("no command given\n") + programHelp(), kExitUsage);
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        printText(programHelp());
        return kExitOk;
    }
    if (name == QLatin1String("--version") || name == QLatin1String("-v")) {
        if (!args.isEmpty())
            return fail(QStringLiteral("%1 takes no arguments").arg(name) +
                            QStringLiteral("\nUsage: tallowmere-cli --version"),
                        kExitUsage);
        printText(QStringLiteral("tallowmere-cli " TALLOWMERE_VERSION));
        return kExitOk;
    }
    for (const Command& c : commands()) {
        if (name == QLatin1String(c.name)) return c.run(args);
    }
    return fail(QStringLiteral("unknown command: %1\nRun 'tallowmere-cli --help' for the list.").arg(name), kExitUsage);
}

}  // namespace

int main(int receivedArgc, char** receivedArgv) {
    tallow::ProgramArguments arguments(receivedArgc, receivedArgv);
    if (!arguments.ok()) return -1;
    // A reference, since QCoreApplication takes argc by reference and needs it and argv valid as
    // long as app lives; arguments is declared first and so is destroyed after app.
    int& argc = arguments.argc();
    char** argv = arguments.argv();
    tallow::keepFreedMemoryForReuse();
    prepareOutput();
    // Installed before app is built, so that warnings from its construction also go through
    // warn().
    qInstallMessageHandler(&qtMessage);
    QCoreApplication app(argc, argv);
    tallow::installSaveInterruptCleanup();  // an interrupted save leaves no temporary file
    QCoreApplication::setApplicationName(QStringLiteral("tallowmere-cli"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrelmoor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALLOWMERE_VERSION));

    // From argv itself: QCoreApplication::arguments() loses the bytes of names that are not UTF-8.
    QStringList args;
    for (int i = 1; i < argc; ++i) args.append(tallow::fileNameFromBytes(argv[i]));
    // The command has to end before the flush, whose result can change the exit code: 0 becomes 1
    // when a write failed, but stays 0 when a reader closed the pipe.
    return finishOutput(runCommand(args));
}
