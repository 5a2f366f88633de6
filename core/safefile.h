#pragma once
// Replacing a file without ever leaving it half-written, and without losing what the file
// was: its owner, group, mode, extended attributes and hard links.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tallow {

// Where a file's new content goes, in order; put() returns false when the write failed.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual bool put(const std::uint8_t* data, std::size_t size) = 0;
};

struct ReplaceRequest {
    std::string path;                                // the target (UTF-8); a link is followed
    std::function<bool(ByteSink&)> produce;          // emits the whole new content
    bool backup = false;                             // keep the old file as a timestamped backup
    std::vector<std::string> sideSuffixes;           // side files (path + suffix) backed up too
};

struct ReplaceResult {
    std::string backupPath;                          // the backup made, empty for none
    std::vector<std::string> sideBackupPaths;        // side files backed up (BACKUP + suffix)
    std::string error;                               // why it failed, fit for a message
    bool wroteInPlace = false;                       // the target was rewritten, not replaced
};

// Writes the content to `path`. Normally: an exclusively created temporary file beside the
// target, carrying the target's owner, group, mode and extended attributes, synced and then
// renamed over it (the backup is then a hard link to the old file). Where the identity cannot
// be carried (another owner, several hard links, attributes that cannot be set), the target
// is rewritten in place after a complete, synced backup copy, and restored on failure.
// Targets that are not regular files are refused before anything is created.
bool replaceFileSafely(const ReplaceRequest& request, ReplaceResult& result);

// A name for a new file beside `path` that fits the folder's name limit: the file name is
// shortened (never inside a UTF-8 sequence) so that name + `suffix` fits.
std::string fittingName(const std::string& path, std::size_t suffixLength);

// Makes SIGINT, SIGTERM and SIGHUP remove a temporary file being written before the program
// ends, and makes a write in place finish before they take effect. For programs that keep the
// default action of those signals (the command-line program).
void installSaveInterruptCleanup();

}  // namespace tallow
