#pragma once
// The file-system calls whose form differs between systems, by path. Paths are UTF-8 (with
// '/' or the system's own separator); failures return false (or Missing) with errno set, so
// that callers word the reason the same way everywhere. One implementation per system:
// platformfs_posix.cpp, platformfs_win.cpp.

#include <cstddef>
#include <functional>
#include <string>

namespace tallow {

enum class PathKind { Missing, File, Folder, Other };

// What stands at `path`, links followed. Missing with errno 0 when nothing does; Missing with
// errno set when the system cannot tell (no permission to look, say).
PathKind pathKind(const std::string& path);

// True when both paths name the same existing file.
bool sameFile(const std::string& a, const std::string& b);

// Makes a new folder whose name is `path` with its trailing "XXXXXX" replaced by random
// letters, readable by the owner only where the system has such modes; `path` becomes its name.
// `made`, when given, runs once the folder exists and before an interrupt (SIGINT, SIGTERM,
// SIGHUP; Ctrl+C) can end the program, so that it can register the folder for removal.
// False with errno set.
bool makeUniqueFolder(std::string& path, const std::function<void()>& made = {});

// The position of the last folder separator in `path` ('/', and on Windows '\\' too), or
// npos when there is none.
std::size_t lastSeparator(const std::string& path);

// Opens `path` for reading without waiting for anything (a FIFO without a writer, a device)
// and closes it again: 0 when it opens, else the errno value why. `kind` tells what opened.
int probeReadable(const std::string& path, PathKind& kind);

// Creates a new, empty file; fails (EEXIST) when anything stands at `path`, a link included.
bool createNewFile(const std::string& path);

bool removeFile(const std::string& path);
bool removeFolder(const std::string& path);

// Renames `from` to `to`. With `replace` false whatever stands at `to` stays and the rename
// fails with EEXIST, even a file that appeared a moment before.
bool movePathIntoPlace(const std::string& from, const std::string& to, bool replace);

// True for a name the system keeps for a device, whatever folder it is in (on Windows: CON,
// PRN, AUX, NUL, COM1-9, LPT1-9, with or without an extension); such a name is never a file.
bool isReservedDeviceName(const std::string& path);

}  // namespace tallow
