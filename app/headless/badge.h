#pragma once
// The taskbar badge's text for a database, and publishing a count to Linux launchers.

#include "core/database.h"

#include <QString>

#include <cstdint>

namespace tallow {

// The record count, "9k+" from 10000 records on, or empty (no badge) for a database that
// is not valid or holds no records.
QString badgeTextFor(const Database& db);

// The launcher badge of freedesktop desktops (not on Windows, where the taskbar has its own).
// The launcher-entry object path this program signals on.
QString launcherEntryPath();

// Sends the session bus's launcher-entry Update signal for the program's desktop entry:
// `count` shown when `visible`, hidden otherwise. False, silently, without a session bus.
bool publishLauncherCount(std::int64_t count, bool visible);

}  // namespace tallow
