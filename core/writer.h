#pragma once

#include "core/database.h"

#include <string>
#include <vector>

namespace tallow {

// The complete AOLDB-25 image: real payload sizes and real positions, whatever was read.
Bytes serializeDatabase(const Database& db);

// True when the image would fit the format's 32-bit record positions.
bool fitsFileFormat(const Database& db);

// Writes the image safely (see replaceFileSafely): an existing target keeps its owner, group,
// mode, attributes and links. On any failure the target is left as it was, no temporary file
// is left, and false is returned.
bool writeDatabaseFile(const Database& db, const std::string& path);

// path + "." + local time as %Y%m%d-%H%M%S + ".bak"
std::string backupFileName(const std::string& path);

// Backs up an existing target (never overwritten, never deleted; a hard link to the old file
// when the new one replaces it by rename), then writes safely.
// `backupPath` (optional) receives the backup made, also when the write then fails;
// `error` (optional) receives why a failed save failed, in words fit for a message
// ("No space left on device", "not a regular file", "the file would pass 4 GiB").
bool saveDatabase(const Database& db, const std::string& path, std::string* backupPath = nullptr,
                  std::string* error = nullptr);

// The same, and first backs up each side file of the target (path + suffix) that exists,
// beside the database's backup as BACKUP + suffix (also when there is no old database to
// back up). A side file that cannot be backed up fails the save before the target is written.
bool saveDatabaseWithSidecars(const Database& db, const std::string& path, const std::vector<std::string>& sideSuffixes,
                              std::string* backupPath, std::vector<std::string>* sideBackupPaths, std::string* error);

// After `db` was written to `path`: its records' stored fields become what the file now holds
// (each length its payload size, each offset and file position its place in the file), the
// reader's issues go (the file written has none) and `path` names the file, as if the file
// had just been read.
void adoptWrittenLayout(Database& db, const std::string& path);

}  // namespace tallow
