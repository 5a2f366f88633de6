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
                                                     // (a dangling one: its target is created)
    std::function<bool(ByteSink&)> produce;          // emits the whole new content
    bool backup = false;                             // keep the old file as a timestamped backup
    std::vector<std::string> sideSuffixes;           // side files (path + suffix) backed up too
    // False for a file whose name the program derives (a sidecar): a link standing there is
    // replaced itself, by a new file of the caller's own, so that nothing outside that name is
    // written. A link to something that is not a regular file is still refused.
    bool followLink = true;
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
// Targets that are not regular files are refused before anything is created. The backup made
// by a write in place carries the target's group, or where that cannot be set, no access for
// the group and others.
bool replaceFileSafely(const ReplaceRequest& request, ReplaceResult& result);

// A name for a new file beside `path` that fits the folder's name limit: the file name is
// shortened (never inside a UTF-8 sequence) so that name + `suffix` fits.
std::string fittingName(const std::string& path, std::size_t suffixLength);

// Makes SIGINT, SIGTERM and SIGHUP remove a temporary file being written (and whatever a
// RemoveOnInterrupt holds) before the program ends, and makes a write in place finish before
// they take effect. For programs that keep the default action of those signals (the
// command-line program).
void installSaveInterruptCleanup();

// A file or folder of the caller's own making, to be removed should SIGINT, SIGTERM or SIGHUP
// end the program while this lives (where installSaveInterruptCleanup() is in effect). Files
// go before folders, so that a folder whose files are registered too is empty by its turn.
// Registering and forgetting may happen on any thread. The places are few (128 in all): a
// path that finds none, or is longer than the system's path limit, is simply not removed.
class RemoveOnInterrupt {
public:
    enum class Kind { File, Folder };

    RemoveOnInterrupt() = default;
    explicit RemoveOnInterrupt(const std::string& path, Kind kind = Kind::File) { remember(path, kind); }
    ~RemoveOnInterrupt() { forget(); }
    RemoveOnInterrupt(const RemoveOnInterrupt&) = delete;
    RemoveOnInterrupt& operator=(const RemoveOnInterrupt&) = delete;

    // Registers `path` in place of what was registered before; false when it could not be.
    bool remember(const std::string& path, Kind kind = Kind::File);
    // Nothing to remove any more: the path was renamed away, removed, or is to stay.
    void forget();
    bool remembered() const { return slot_ != nullptr; }

private:
    void* slot_ = nullptr;
};

// Flushes the file at `path` to disk; false with errno set.
bool syncFile(const std::string& path);

// Flushes the folder that holds `path`, so that a name just made, renamed or removed there
// lasts; false with errno set.
bool syncFolderOf(const std::string& path);

#ifndef _WIN32
// Writes all `size` bytes to `fd`, going on after interruptions and short writes; false with
// errno set when the write failed.
bool writeAll(int fd, const void* data, std::size_t size);

// Renames `from` (relative to the folder `fromDir`, or AT_FDCWD) to `to` (relative to
// `toDir`). With `replace` false, whatever stands at `to` stays and the rename fails with
// EEXIST, even a file that appeared a moment before: the check is part of the rename. False
// with errno set on failure.
bool moveIntoPlace(int fromDir, const std::string& from, int toDir, const std::string& to, bool replace);
#endif

}  // namespace tallow

// ---- Whether a file is still the one that was read ----

namespace tallow {

// What identifies one version of a file: where it lives (device and inode), its size and its
// modification time to the nanosecond. A file replaced by a rename, rewritten, grown, cut or
// touched gets another stamp.
struct FileStamp {
    bool exists = false;  // false: nothing (or no file that could be looked at) is there
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedSeconds = 0;
    std::int64_t modifiedNanoseconds = 0;

    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The stamp of what `path` names now, a link followed as saves follow it.
FileStamp fileStamp(const std::string& path);

// True when `path` no longer holds the version `known` describes: another stamp, or gone.
bool fileChangedSince(const std::string& path, const FileStamp& known);

}  // namespace tallow
