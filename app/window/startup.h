#pragma once

#include <QStringList>

namespace tallow {

// Creates the main window, shows it maximised, opens the database named by the first
// argument or the one found near the program, and runs the event loop.
int runWindow(const QStringList& arguments);

}  // namespace tallow
