// Rewriting a file in place, for a target whose identity a new file cannot carry (several
// hard links, another owner, attributes that cannot be set): the old bytes stay at hand and
// come back should the write fail, and the interrupting signals wait until it is done.

#ifndef _WIN32

#include "core/safefile_parts.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace tallow::safefile_detail {

namespace {

// Rewrites the open target from its start: room first (so that a full disk stops the save
// before anything is overwritten), then the content, then the length. On failure the old
// content is put back from `restore` (a descriptor on the old bytes).
bool writeInPlace(int fd, off_t oldSize, const ReplaceRequest& request, int restore, int& err) {
    InterruptsDeferred deferred;
    std::uint64_t newSize = 0;
    {
        class Counter final : public ByteSink {
        public:
            std::uint64_t n = 0;
            bool put(const std::uint8_t*, std::size_t size) override {
                n += size;
                return true;
            }
        } counter;
        request.produce(counter);
        newSize = counter.n;
    }
    if (newSize > static_cast<std::uint64_t>(oldSize)) {
        const int r = ::posix_fallocate(fd, 0, static_cast<off_t>(newSize));
        if (r != 0 && r != EOPNOTSUPP && r != EINVAL) {
            err = r;
            if (::ftruncate(fd, oldSize) != 0) {
                // The old bytes are still in place; only the length may be off.
            }
            return false;
        }
    }
    BufferedFile out(fd);
    bool ok = ::lseek(fd, 0, SEEK_SET) == 0;
    if (!ok) err = errno;
    ok = ok && request.produce(out) && out.flush();
    if (!ok && err == 0) err = out.error() ? out.error() : EIO;
    if (ok && ::ftruncate(fd, static_cast<off_t>(newSize)) != 0) {
        ok = false;
        err = errno;
    }
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        err = errno;
    }
    if (ok) return true;
    // Put the old bytes back; the backup holds them whatever happens here.
    if (restore >= 0 && ::lseek(restore, 0, SEEK_SET) == 0 && ::lseek(fd, 0, SEEK_SET) == 0 &&
        copyDescriptor(restore, fd)) {
        if (::ftruncate(fd, oldSize) == 0) ::fsync(fd);
    }
    return false;
}

}  // namespace

nlink_t ownLinks(const std::string& path, const struct stat& st) {
    if (st.st_nlink <= 1) return st.st_nlink;
    const std::size_t slash = path.find_last_of('/');
    const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    nlink_t links = st.st_nlink;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folderOf(path), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0 || name.find(".bak") == std::string::npos) continue;
        struct stat other {};
        if (::lstat(entry.path().c_str(), &other) == 0 && other.st_ino == st.st_ino && other.st_dev == st.st_dev) --links;
    }
    return links;
}

bool rewriteInPlace(const std::string& target, const struct stat& st, const std::string& backupPath,
                    const ReplaceRequest& request, std::string& error) {
    const auto fail = [&](int err) {
        error = reason(err);
        return false;
    };
    int err = 0;
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat now {};
    if (::fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        ::close(fd);
        error = "the file changed during the save";
        return false;
    }
    // The old bytes to put back should the write fail: the backup, or else a private copy.
    int restore = -1;
    if (!backupPath.empty()) {
        restore = ::open(backupPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } else {
        const int old = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        FILE* scratch = old >= 0 ? std::tmpfile() : nullptr;
        if (scratch && copyDescriptor(old, ::fileno(scratch))) restore = ::dup(::fileno(scratch));
        if (scratch) std::fclose(scratch);
        if (old >= 0) ::close(old);
    }
    const bool ok = writeInPlace(fd, st.st_size, request, restore, err);
    if (restore >= 0) ::close(restore);
    const int closed = ::close(fd);
    if (!ok) return fail(err);
    if (closed != 0) return fail(errno);
    return true;
}

}  // namespace tallow::safefile_detail

#endif
