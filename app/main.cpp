// Program entry: answers the switches without a display, otherwise starts the window.
#include "app/headless/console.h"
#include "app/headless/detect.h"
#include "app/headless/filenames.h"
#include "app/headless/programargs.h"
#include "app/window/startup.h"
#include "app/window/translations.h"
#include "core/memorytuning.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstring>

namespace {

void nameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("Tallowmere"));
    QCoreApplication::setOrganizationName(QStringLiteral("Kestrelmoor"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALLOWMERE_VERSION));
}

void writeOut(const QByteArray& text) {
    // A window program on Windows has no console of its own: the one it was started from.
    tallow::console::useParentConsole();
    for (qsizetype done = 0; done < text.size();) {
        const long n = tallow::console::write(tallow::console::Stream::Out, text.constData() + done,
                                              static_cast<std::size_t>(text.size() - done));
        if (n <= 0) break;
        done += n;
    }
}

const char kUsage[] =
    "Usage: tallowmere [DATABASE]\n"
    "       tallowmere --detect\n"
    "       tallowmere --help | --version\n"
    "\n"
    "Opens an AOLDB-25 record database (such as main.idx) in the window. Without DATABASE\n"
    "the window opens the main.idx found near the program, if there is one.\n"
    "\n"
    "  --detect   print the path of the main.idx found near the program and exit\n"
    "             (exit status 0 when one was found, 1 when none was)\n"
    "  --help     print this text and exit\n"
    "  --version  print the version and exit\n"
    "\n"
    "Only the first argument is looked at. Batch work: tallowmere-cli --help.\n";

// The switches need no display: they run before (or instead of) the widgets application.
// Returns -1 when the first argument is not one of them.
int runSwitch(int argc, char** argv) {
    if (argc < 2) return -1;
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0) {
        writeOut(QByteArray(kUsage));
        return 0;
    }
    if (std::strcmp(first, "--version") == 0) {
        writeOut(QByteArray("tallowmere " TALLOWMERE_VERSION "\n"));
        return 0;
    }
    if (std::strcmp(first, "--detect") == 0) {
        QCoreApplication app(argc, argv);
        nameApplication();
        const QString path = tallow::detectDatabasePath();
        // In the system's own form: backslashes on Windows.
        writeOut((path.isEmpty() ? QByteArray("(no AOL main.idx detected near the exe)")
                                 : tallow::fileNameBytes(QDir::toNativeSeparators(path))) +
                 '\n');
        return path.isEmpty() ? 1 : 0;
    }
    return -1;
}

}  // namespace

int main(int receivedArgc, char** receivedArgv) {
    // UTF-8 on every system (on Windows from the wide command line), as the file names inside.
    tallow::ProgramArguments programArguments(receivedArgc, receivedArgv);
    if (!programArguments.ok()) return -1;
    int& argc = programArguments.argc();
    char** argv = programArguments.argv();
    tallow::keepFreedMemoryForReuse();
    const int switchCode = runSwitch(argc, argv);
    if (switchCode >= 0) return switchCode;

    QApplication app(argc, argv);
    nameApplication();
    QGuiApplication::setDesktopFileName(QStringLiteral("invalid.kestrelmoor.tallowmere"));
    tallow::installTranslations(app);

    // File names are bytes: take them as the process received them, to hand the same bytes
    // back to the system.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << tallow::fileNameFromBytes(argv[i]);
    return tallow::runWindow(arguments);
}
