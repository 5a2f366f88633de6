// What every way of writing a file shares: names that fit the folder, whole writes, syncs,
// renames that refuse to replace, temporary files and durable copies.

#include "core/safefile.h"
#include "core/safefile_parts.h"

#include "core/platformfs.h"

#include <chrono>
#include <cerrno>
#include <cstring>
#include <random>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tallow {

std::string fittingName(const std::string& path, std::size_t suffixLength) {
    const std::size_t slash = lastSeparator(path);
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    long limit = 255;
#ifndef _WIN32
    const long reported = ::pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
    if (reported > 0) limit = reported;
#endif
    const std::size_t room = static_cast<std::size_t>(limit) > suffixLength ? static_cast<std::size_t>(limit) - suffixLength : 1;
    if (name.size() > room) {
        std::size_t cut = room;
        // Step back over UTF-8 continuation bytes so that no character is split.
        while (cut > 1 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
        name.resize(cut);
    }
    return folder + name;
}

#ifndef _WIN32

namespace safefile_detail {

std::string reason(int err) { return err ? std::strerror(err) : std::string("unknown error"); }

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

BufferedFile::BufferedFile(int fd) : fd_(fd) { buffer_.reserve(kCapacity); }

bool BufferedFile::put(const std::uint8_t* data, std::size_t size) {
    if (failed_) return false;
    if (size >= kCapacity / 4) return flush() && writeOut(data, size);
    if (buffer_.size() + size > kCapacity && !flush()) return false;
    buffer_.insert(buffer_.end(), data, data + size);
    return true;
}

bool BufferedFile::flush() {
    if (failed_) return false;
    const bool ok = writeOut(buffer_.data(), buffer_.size());
    buffer_.clear();
    return ok;
}

bool BufferedFile::writeOut(const std::uint8_t* data, std::size_t size) {
    if (!writeAll(fd_, data, size)) {
        failed_ = true;
        error_ = errno;
        return false;
    }
    written_ += size;
#ifdef __linux__
    // Start writing each finished stretch to disk now, so that the final sync finds
    // little left to wait for; this only starts the writeback and never blocks on it.
    if (written_ - startedWriteback_ >= kWritebackStep) {
        ::sync_file_range(fd_, static_cast<off_t>(startedWriteback_),
                          static_cast<off_t>(written_ - startedWriteback_), SYNC_FILE_RANGE_WRITE);
        startedWriteback_ = written_;
    }
#endif
    return true;
}

bool Temporary::create(const std::string& near, mode_t mode, int& err) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static constexpr const char* kSuffix = ".tmp-";
    constexpr std::size_t kRandom = 6;
    const std::string base = fittingName(near, std::strlen(kSuffix) + kRandom);
    std::uint64_t seed = static_cast<std::uint64_t>(::getpid()) ^
                         static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        seed ^= (static_cast<std::uint64_t>(device()) << 32) ^ device();
    } catch (...) {
        // No entropy source: the clock and the process still make the name hard to guess,
        // and the exclusive creation keeps it safe either way.
    }
    std::mt19937_64 random(seed);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string candidate = base + kSuffix;
        for (std::size_t i = 0; i < kRandom; ++i) candidate += letters[random() % (sizeof letters - 1)];
        cleanup.remember(candidate);
        fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0) {
            path = candidate;
            return true;
        }
        err = errno;
        cleanup.forget();
        if (err != EEXIST) return false;
    }
    return false;
}

void Temporary::renamed() {
    cleanup.forget();
    path.clear();
}

void Temporary::discard() {
    if (fd >= 0) ::close(fd);
    fd = -1;
    if (!path.empty()) ::unlink(path.c_str());
    renamed();
}

// Copies from `in` (read from its start) to `out`; false with errno set on failure.
bool copyDescriptor(int in, int out) {
    std::vector<std::uint8_t> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (!writeAll(out, buffer.data(), static_cast<std::size_t>(n))) return false;
    }
}

// Copies `from` to `to` through a synced temporary file renamed into place, so that the name
// `to` never stands for a half-copied file. The copy keeps the mode, and the owner where the
// caller may give it.
bool copyFileDurably(const std::string& from, const std::string& to, int& err) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (in < 0) {
        err = errno;
        return false;
    }
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        err = errno ? errno : EINVAL;
        ::close(in);
        return false;
    }
    Temporary temp;
    if (!temp.create(to, 0600, err)) {
        ::close(in);
        return false;
    }
    mode_t mode = st.st_mode & 07777;
    if (::fchown(temp.fd, st.st_uid, st.st_gid) != 0 && ::fchown(temp.fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
        // Neither the owner nor the group is ours to give: the copy stays ours and in our
        // group, which must not gain access the original's group had. Only its owner keeps it.
        mode &= ~static_cast<mode_t>(077);
    }
    bool ok = ::fchmod(temp.fd, mode) == 0 && copyDescriptor(in, temp.fd) && ::fsync(temp.fd) == 0;
    if (!ok) err = errno;
    ::close(in);
    const int closed = ::close(temp.fd);
    temp.fd = -1;
    if (ok && closed != 0) {
        ok = false;
        err = errno;
    }
    if (ok && ::rename(temp.path.c_str(), to.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (ok) temp.renamed();
    return ok;
}

}  // namespace safefile_detail

using safefile_detail::folderOf;

namespace {

bool syncOpened(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

}  // namespace

bool writeAll(int fd, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool syncFile(const std::string& path) { return syncOpened(path, O_RDONLY); }

bool syncFolderOf(const std::string& path) { return syncOpened(folderOf(path), O_RDONLY | O_DIRECTORY); }

bool moveIntoPlace(int fromDir, const std::string& from, int toDir, const std::string& to, bool replace) {
    if (replace) return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0;
#ifdef __linux__
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    // EINVAL: a file system that cannot refuse within the rename; the ways below still can.
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A new name for the file fails on an existing one in the same single step.
    if (::linkat(fromDir, from.c_str(), toDir, to.c_str(), 0) == 0) {
        if (::unlinkat(fromDir, from.c_str(), 0) != 0) {
            // Both names stand for the new file; the old name is the caller's to clear away.
        }
        return true;
    }
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != EMLINK) return false;
    // A file system without hard links: look first, then rename.
    struct stat st {};
    if (::fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT) return false;
    return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0;
}

#endif

}  // namespace tallow
