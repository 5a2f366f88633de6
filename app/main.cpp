// Program entry: answers the switches without a display, otherwise starts the window.
#include "app/headless/detect.h"
#include "app/headless/filenames.h"
#include "app/window/startup.h"
#include "app/window/translations.h"
#include "core/memorytuning.h"

#include <QApplication>
#include <QCoreApplication>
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
    std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
    std::fflush(stdout);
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
        writeOut((path.isEmpty() ? QByteArray("(no AOL main.idx detected near the exe)") : QFile::encodeName(path)) +
                 '\n');
        return path.isEmpty() ? 1 : 0;
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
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
#ifdef Q_OS_WIN
    for (int i = 1; i < argc; ++i) arguments << QFile::decodeName(argv[i]);
#else
    for (int i = 1; i < argc; ++i) arguments << tallow::fileNameFromBytes(argv[i]);
#endif
    return tallow::runWindow(arguments);
}

#ifdef Q_OS_WIN
#include <windows.h>
#include <shellapi.h>

#include <vector>

// The GUI entry point: hands main the start-up code's argument vector when there is one,
// otherwise splits the wide command line and converts each argument to the ANSI code page.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    if (__argv != nullptr) return main(__argc, __argv);
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr) return -1;
    std::vector<char*> argv;
    for (int i = 0; i < count; ++i) {
        const int size = WideCharToMultiByte(CP_ACP, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
        char* arg = new char[size > 0 ? size : 1]();
        if (size > 0) WideCharToMultiByte(CP_ACP, 0, wide[i], -1, arg, size, nullptr, nullptr);
        argv.push_back(arg);
    }
    argv.push_back(nullptr);
    LocalFree(wide);
    const int code = main(count, argv.data());
    for (char* arg : argv) delete[] arg;
    return code;
}
#endif
