#pragma once
// The pieces the safe-file code shares between its files (replacement, identity, write in
// place, signal cleanup). Not for use outside core/safefile*.cpp: the interface is safefile.h.

#ifndef _WIN32

#include "core/safefile.h"

#include <csignal>
#include <cstdint>
#include <string>
#include <sys/stat.h>
#include <sys/types.h>
#include <vector>

namespace tallow::safefile_detail {

// The system's text for `err`, fit for a message.
std::string reason(int err);

// The folder that holds `path` ("." for a bare name).
std::string folderOf(const std::string& path);

// Collects small runs into large writes; large runs go straight to the file. Remembers the
// first failing call's errno.
class BufferedFile final : public ByteSink {
public:
    explicit BufferedFile(int fd);
    bool put(const std::uint8_t* data, std::size_t size) override;
    bool flush();
    std::uint64_t written() const { return written_; }
    int error() const { return error_; }

private:
    static constexpr std::size_t kCapacity = 1 << 20;
    static constexpr std::uint64_t kWritebackStep = 16 << 20;

    bool writeOut(const std::uint8_t* data, std::size_t size);

    int fd_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t written_ = 0;
    std::uint64_t startedWriteback_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

// A new file beside `near`, created exclusively under an unpredictable name (never through a
// link), registered for removal on an interrupt. `mode` is filtered by the umask.
struct Temporary {
    int fd = -1;
    std::string path;
    RemoveOnInterrupt cleanup;

    bool create(const std::string& near, mode_t mode, int& err);
    // After the rename the name belongs to the target: nothing is left to remove.
    void renamed();
    void discard();
    ~Temporary() { discard(); }
};

// Copies from `in` (read from its current position) to `out`; false with errno set on failure.
bool copyDescriptor(int in, int out);

// Copies `from` to `to` through a synced temporary file renamed into place, so that the name
// `to` never stands for a half-copied file. The copy keeps the mode, and the owner where the
// caller may give it.
bool copyFileDurably(const std::string& from, const std::string& to, int& err);

// Makes the temporary file `fd` carry the target's owner, group, mode and extended
// attributes; false where it cannot (the caller then writes the target in place instead).
bool carryIdentity(int fd, const std::string& target, const struct stat& targetStat);

// The target's hard links that are not backups of it made by a save (a save killed between
// its backup link and its rename leaves one): those are the user's. More than one means the
// target is rewritten in place, so that every link keeps seeing the new content.
nlink_t ownLinks(const std::string& path, const struct stat& st);

// Rewrites the regular file `target` (whose state before the save was `st`) in place with the
// request's content. The old bytes come back on failure, from `backupPath` where a backup was
// made, else from a private copy. False with `error` set, fit for a message.
bool rewriteInPlace(const std::string& target, const struct stat& st, const std::string& backupPath,
                    const ReplaceRequest& request, std::string& error);

// Holds off the interrupting signals for its lifetime, where the cleanup is installed: a write
// in place must not stop half way.
class InterruptsDeferred {
public:
    InterruptsDeferred();
    ~InterruptsDeferred();
    InterruptsDeferred(const InterruptsDeferred&) = delete;
    InterruptsDeferred& operator=(const InterruptsDeferred&) = delete;

private:
    bool active_ = false;
    sigset_t old_{};
};

}  // namespace tallow::safefile_detail

#endif
