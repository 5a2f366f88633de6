/*
 * Starts the window and decides what it opens first. The theme is applied before the window is
 * built, the window is shown before a database is opened, and the event loop comes last. It needs
 * a QApplication that already exists.
 */
#include "app/window/startup.h"

#include "app/headless/detect.h"
#include "app/window/mainwindow.h"
#include "app/window/theme.h"

#include <QCoreApplication>
#include <QApplication>
#include <QStatusBar>

namespace tallow {

bool autoOpenDatabase(MainWindow& window, const QString& startDir) {
    const QString path = startDir.isEmpty() ? detectDatabasePath() : detectDatabasePath(startDir);
    if (path.isEmpty()) {
        // Kept in the status line until a file opens: menu tips clear passing messages.
        window.statusLabel()->setText(QCoreApplication::translate("tallow::MainWindow", "No AOL main.idx found nearby \u2014 use File \u25b8 Open."));
        return false;
    }
    window.openDatabase(path);
    // The outcome is read from the window's database after the call, so the message appears, for
    // eight seconds, only when that database is valid.
    if (window.database().valid)
        window.statusBar()->showMessage(
            //: %1 is a file path
            QCoreApplication::translate("tallow::MainWindow", "Auto-opened the AOL database at %1").arg(path), 8000);
    return window.database().valid;
}

void openAtStartup(MainWindow& window, const QStringList& arguments, const QString& startDir) {
    // Only the first argument counts, and when there is one the search is skipped, even if that
    // file fails to open.
    if (arguments.isEmpty()) autoOpenDatabase(window, startDir);
    else window.openDatabase(arguments.first());
}

int runWindow(const QStringList& arguments) {
    applyTheme(rememberedTheme());
    MainWindow window;
    if (window.restoreRememberedGeometry()) window.show();
    else window.showMaximized();
    openAtStartup(window, arguments);
    return QApplication::exec();
}

}  // namespace tallow
