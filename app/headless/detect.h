#pragma once

#include <QString>

namespace tallow {

// Absolute path of "idb/main.idx" or "main.idx" in `startDir` or one of its four nearest
// ancestors (nearest first, idb/ first within a folder), or an empty text.
QString detectDatabasePath(const QString& startDir);

// The same, starting from the running program's folder.
QString detectDatabasePath();

// The folder that holds the running program, absolute, without a trailing separator.
QString executableDir();

}  // namespace tallow
