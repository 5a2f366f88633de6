#pragma once

#include "core/database.h"

#include <string>

namespace tallow {

// The complete AOLDB-25 image: real payload sizes and real positions, whatever was read.
Bytes serializeDatabase(const Database& db);

// True when the image would fit the format's 32-bit record positions.
bool fitsFileFormat(const Database& db);

// Writes the image to a temporary file beside `path`, flushes it and renames it over
// `path`, keeping an existing target's permissions. On any failure the target is left
// as it was, the temporary file is removed and false is returned.
bool writeDatabaseFile(const Database& db, const std::string& path);

// path + "." + local time as %Y%m%d-%H%M%S + ".bak"
std::string backupFileName(const std::string& path);

// Backs up an existing target (never overwritten, never deleted), then writes safely.
// `backupPath` (optional) receives the backup made, also when the write then fails;
// `error` (optional) receives why a failed save failed, in words fit for a message
// ("No space left on device", "not a regular file", "the file would pass 4 GiB").
bool saveDatabase(const Database& db, const std::string& path, std::string* backupPath = nullptr,
                  std::string* error = nullptr);

}  // namespace tallow
