// Program entry: names the application, answers --detect, otherwise starts the window.
#include "app/headless/detect.h"
#include "app/window/startup.h"

#include <QApplication>
#include <QStringList>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tallowmere"));
    QApplication::setOrganizationName(QStringLiteral("Kestrelmoor"));
    QApplication::setApplicationVersion(QStringLiteral(TALLOWMERE_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("invalid.kestrelmoor.tallowmere"));

    // Arguments as the process received them, converted from the local 8-bit encoding.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    if (!arguments.isEmpty() && arguments.first() == QLatin1String("--detect")) {
        const QString path = tallow::detectDatabasePath();
        const QByteArray text =
            path.isEmpty() ? QByteArray("(no AOL main.idx detected near the exe)") : path.toLocal8Bit();
        std::fwrite(text.constData(), 1, static_cast<size_t>(text.size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        return path.isEmpty() ? 1 : 0;
    }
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
