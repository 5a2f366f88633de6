#pragma once

#include <QStringList>

namespace tallow {

class MainWindow;

// Creates the main window, shows it maximised, opens the database named by the first
// argument or the one found near the program, and runs the event loop.
int runWindow(const QStringList& arguments);

// Opens the database the program finds near `startDir` (default: the program's folder) and
// says so in the status bar. True when a valid database is open afterwards.
bool autoOpenDatabase(MainWindow& window, const QString& startDir = QString());

// The start-up without the event loop: the first argument is opened, else the automatic
// opening runs from `startDir`.
void openAtStartup(MainWindow& window, const QStringList& arguments, const QString& startDir = QString());

}  // namespace tallow
