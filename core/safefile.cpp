#include "core/safefile.h"

#include "core/writer.h"

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <random>

#ifndef _WIN32
#include <csignal>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tallow {

std::string fittingName(const std::string& path, std::size_t suffixLength) {
    const std::size_t slash = path.find_last_of('/');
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

// The Windows forms of what follows: safefile_replace_win.cpp, safefile_signals_win.cpp.
#ifndef _WIN32

namespace {

// --- Files and folders the signal handler removes ---------------------------------------------

// A slot goes Free -> Filling (its owner writes the path) -> File or Folder (the handler may
// remove it) -> Free again when its owner forgets it. The handler takes a slot from File or
// Folder to Removing before it reads the path, so that the path cannot change under it; such
// a slot is never handed out again (the program is ending).
enum SlotState : int { kFree, kFilling, kFile, kFolder, kRemoving };
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free slot states");

struct CleanupSlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX + 1] = {};
};
CleanupSlot g_cleanup[128];
std::atomic<bool> g_cleanupInstalled{false};
std::atomic<bool> g_cleaningUp{false};

CleanupSlot* claimSlot(const std::string& path, RemoveOnInterrupt::Kind kind) {
    if (path.empty() || path.size() > PATH_MAX) return nullptr;
    for (CleanupSlot& slot : g_cleanup) {
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(kind == RemoveOnInterrupt::Kind::Folder ? kFolder : kFile);
        return &slot;
    }
    return nullptr;
}

void releaseSlot(CleanupSlot* slot) {
    if (slot == nullptr) return;
    // Only a slot the handler has not taken goes back; one it has taken stays with it.
    for (const int held : {kFile, kFolder}) {
        int expected = held;
        if (slot->state.compare_exchange_strong(expected, kFree)) return;
    }
}

// Only unlink(), rmdir(), signal(), raise() and pause() here: all safe in a signal handler.
extern "C" void removeTemporariesAndDie(int sig) {
    if (g_cleaningUp.exchange(true)) {
        // Another thread is cleaning up and ends the program when done.
        for (;;) ::pause();
    }
    for (const int kind : {kFile, kFolder}) {
        for (CleanupSlot& slot : g_cleanup) {
            int expected = kind;
            if (!slot.state.compare_exchange_strong(expected, kRemoving)) continue;
            if (kind == kFile) ::unlink(slot.path);
            else ::rmdir(slot.path);
        }
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// Holds off the interrupting signals for its lifetime, where the cleanup is installed: a write
// in place must not stop half way.
class InterruptsDeferred {
public:
    InterruptsDeferred() {
        if (!g_cleanupInstalled.load()) return;
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        sigaddset(&set, SIGTERM);
        sigaddset(&set, SIGHUP);
        active_ = ::pthread_sigmask(SIG_BLOCK, &set, &old_) == 0;
    }
    ~InterruptsDeferred() {
        if (active_) ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    InterruptsDeferred(const InterruptsDeferred&) = delete;
    InterruptsDeferred& operator=(const InterruptsDeferred&) = delete;

private:
    bool active_ = false;
    sigset_t old_{};
};

// --- Small helpers ------------------------------------------------------------------------------

std::string reason(int err) { return err ? std::strerror(err) : std::string("unknown error"); }

// Collects small runs into large writes; large runs go straight to the file. Remembers the
// first failing call's errno.
class BufferedFile final : public ByteSink {
public:
    explicit BufferedFile(int fd) : fd_(fd) { buffer_.reserve(kCapacity); }
    bool put(const std::uint8_t* data, std::size_t size) override {
        if (failed_) return false;
        if (size >= kCapacity / 4) return flush() && writeOut(data, size);
        if (buffer_.size() + size > kCapacity && !flush()) return false;
        buffer_.insert(buffer_.end(), data, data + size);
        return true;
    }
    bool flush() {
        if (failed_) return false;
        const bool ok = writeOut(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok;
    }
    std::uint64_t written() const { return written_; }
    int error() const { return error_; }

private:
    static constexpr std::size_t kCapacity = 1 << 20;
    static constexpr std::uint64_t kWritebackStep = 16 << 20;

    bool writeOut(const std::uint8_t* data, std::size_t size) {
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

    int fd_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t written_ = 0;
    std::uint64_t startedWriteback_ = 0;
    bool failed_ = false;
    int error_ = 0;
};

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool syncOpened(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok;
}

// A new file beside `near`, created exclusively under an unpredictable name (never through a
// link), registered for removal on an interrupt. `mode` is filtered by the umask.
struct Temporary {
    int fd = -1;
    std::string path;
    RemoveOnInterrupt cleanup;

    bool create(const std::string& near, mode_t mode, int& err) {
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
    // After the rename the name belongs to the target: nothing is left to remove.
    void renamed() {
        cleanup.forget();
        path.clear();
    }
    void discard() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        if (!path.empty()) ::unlink(path.c_str());
        renamed();
    }
    ~Temporary() { discard(); }
};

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
    if (::fchown(temp.fd, st.st_uid, st.st_gid) != 0) {
        // Not ours to give away: the copy stays ours.
    }
    bool ok = ::fchmod(temp.fd, st.st_mode & 07777) == 0 && copyDescriptor(in, temp.fd) && ::fsync(temp.fd) == 0;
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

// --- Identity: owner, group, mode, extended attributes --------------------------------------

std::vector<std::string> attributeNames(const std::string& path, int fd) {
    std::vector<std::string> names;
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::listxattr(path.c_str(), nullptr, 0);
        if (size <= 0) return names;
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t got = fd >= 0 ? ::flistxattr(fd, list.data(), list.size()) : ::listxattr(path.c_str(), list.data(), list.size());
        if (got < 0 && errno == ERANGE) continue;
        if (got <= 0) return names;
        for (std::size_t pos = 0; pos < static_cast<std::size_t>(got);) {
            const std::size_t end = list.find('\0', pos);
            if (end == std::string::npos || end == pos) break;
            names.push_back(list.substr(pos, end - pos));
            pos = end + 1;
        }
        return names;
    }
    return names;
}

// Gives the temporary file the target's attributes exactly: the target's are set, and any the
// temporary file got from its folder (a default ACL) and the target lacks are removed.
bool copyAttributes(const std::string& target, int fd) {
    const std::vector<std::string> wanted = attributeNames(target, -1);
    for (const std::string& name : attributeNames(std::string(), fd)) {
        bool keep = false;
        for (const std::string& w : wanted) keep = keep || w == name;
        if (!keep && ::fremovexattr(fd, name.c_str()) != 0) return false;
    }
    for (const std::string& name : wanted) {
        const ssize_t size = ::getxattr(target.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return false;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::getxattr(target.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0) return false;
        if (::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) return false;
    }
    return true;
}

// Makes the temporary file carry the target's identity; false where it cannot (the caller
// then writes the target in place instead).
bool carryIdentity(int fd, const std::string& target, const struct stat& targetStat) {
    struct stat tempStat {};
    if (::fstat(fd, &tempStat) != 0) return false;
    if ((tempStat.st_uid != targetStat.st_uid || tempStat.st_gid != targetStat.st_gid) &&
        ::fchown(fd, targetStat.st_uid, targetStat.st_gid) != 0)
        return false;
    if (!copyAttributes(target, fd)) return false;
    // After the owner (which clears set-id bits) and the ACL (whose mask is the group bits).
    return ::fchmod(fd, targetStat.st_mode & 07777) == 0;
}

// --- Backup names ---------------------------------------------------------------------------

// Backup names tried before the save gives up: far more than a folder holds by accident.
constexpr int kBackupNameTries = 10000;

// 0 when nothing stands at `name`, EEXIST when something does, else the errno that keeps
// from telling (a name too long, a folder that cannot be searched).
int nameState(const std::string& name) {
    struct stat st {};
    if (::lstat(name.c_str(), &st) == 0) return EEXIST;
    return errno == ENOENT ? 0 : errno;
}

// The n-th backup name for `path` (n = 0: the first), shortened where the folder's name limit
// would not hold it with the longest side suffix.
std::string backupName(const std::string& path, int n, std::size_t sideLength) {
    std::string stamped = backupFileName(path);
    const std::size_t stampLength = stamped.size() - path.size();
    std::string name = fittingName(path, stampLength + sideLength + 8) ;
    if (name.size() == path.size()) name = stamped;
    else name += stamped.substr(path.size());
    if (n > 0) name += "." + std::to_string(n);
    return name;
}

// --- The write itself -----------------------------------------------------------------------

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

// Writes the whole content to `temp`, syncs and closes it.
bool writeTemporary(Temporary& temp, const ReplaceRequest& request, int& err) {
    BufferedFile out(temp.fd);
    bool ok = request.produce(out) && out.flush();
    if (!ok) err = out.error() ? out.error() : EIO;
    if (ok && ::fsync(temp.fd) != 0) {
        ok = false;
        err = errno;
    }
    const int closed = ::close(temp.fd);
    temp.fd = -1;
    if (ok && closed != 0) {
        ok = false;
        err = errno;
    }
    return ok;
}

// Puts the written temporary file at the target's name, durably.
bool renameInto(Temporary& temp, const std::string& target, int& err) {
    if (::rename(temp.path.c_str(), target.c_str()) != 0) {
        err = errno;
        return false;
    }
    temp.renamed();
    syncFolderOf(target);
    return true;
}

// The target's hard links that are not backups of it made by a save (a save killed between
// its backup link and its rename leaves one): those are the user's.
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

// The target after following links; a dangling link stands for itself.
std::string resolveTarget(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string resolved(real);
    std::free(real);
    return resolved;
}

bool replaceImpl(const ReplaceRequest& request, ReplaceResult& result) {
    const auto fail = [&](int err) {
        result.error = reason(err);
        return false;
    };
    const std::string target = resolveTarget(request.path);

    // 1. What stands at the target. Nothing is created before this.
    struct stat st {};
    bool exists = ::stat(target.c_str(), &st) == 0;
    if (!exists && errno != ENOENT) return fail(errno);
    if (exists && !S_ISREG(st.st_mode)) {
        result.error = "not a regular file";
        return false;
    }
    // A file the user may not write keeps meaning "do not overwrite", whatever the folder allows.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return fail(errno);

    // 2. Replace by rename where the file's identity can be carried; else write in place. The
    //    new content is complete and synced before any backup is made.
    int err = 0;
    Temporary temp;
    bool inPlace = exists && ownLinks(target, st) > 1;
    if (!inPlace) {
        if (!temp.create(target, exists ? 0600 : 0666, err)) return fail(err);
        if (exists && !carryIdentity(temp.fd, target, st)) {
            inPlace = true;
            temp.discard();
        }
    }
    if (!inPlace && !writeTemporary(temp, request, err)) return fail(err);

    // 3. Backups: a link to the old file when it is about to be replaced, else a synced copy.
    std::size_t sideLength = 0;
    for (const std::string& s : request.sideSuffixes) sideLength = std::max(sideLength, s.size());
    std::vector<std::string> sides;
    for (const std::string& suffix : request.sideSuffixes) {
        struct stat sideStat {};
        if (::stat((request.path + suffix).c_str(), &sideStat) == 0 && S_ISREG(sideStat.st_mode)) sides.push_back(suffix);
    }
    if (request.backup && (exists || !sides.empty())) {
        std::string name;
        int n = 0;
        for (; n < kBackupNameTries; ++n) {
            name = backupName(request.path, n, sideLength);
            int state = nameState(name);
            for (std::size_t s = 0; s < sides.size() && state == 0; ++s) state = nameState(name + sides[s]);
            if (state == EEXIST) continue;
            if (state != 0) return fail(state);
            if (!exists) break;
            if (!inPlace && ::link(target.c_str(), name.c_str()) == 0) break;
            if (!inPlace && errno == EEXIST) continue;
            if (!copyFileDurably(target, name, err)) return fail(err);
            break;
        }
        if (n == kBackupNameTries) {
            result.error = "no free name for the backup (" + std::to_string(kBackupNameTries) + " tried)";
            return false;
        }
        if (exists) {
            // Before the target is overwritten in place its backup's name must be on disk too; a
            // backup link is made durable by the folder sync that follows the rename.
            if (inPlace) syncFolderOf(name);
            result.backupPath = name;
        }
        for (const std::string& s : sides) {
            if (!copyFileDurably(request.path + s, name + s, err)) return fail(err);
            result.sideBackupPaths.push_back(name + s);
        }
    }

    // 4. The new content takes the target's place.
    if (!inPlace) return renameInto(temp, target, err) || fail(err);

    result.wroteInPlace = true;
    const int fd = ::open(target.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(errno);
    struct stat now {};
    if (::fstat(fd, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
        ::close(fd);
        result.error = "the file changed during the save";
        return false;
    }
    // The old bytes to put back should the write fail: the backup, or else a private copy.
    int restore = -1;
    if (!result.backupPath.empty()) {
        restore = ::open(result.backupPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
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

bool RemoveOnInterrupt::remember(const std::string& path, Kind kind) {
    forget();
    slot_ = claimSlot(path, kind);
    return slot_ != nullptr;
}

void RemoveOnInterrupt::forget() {
    releaseSlot(static_cast<CleanupSlot*>(slot_));
    slot_ = nullptr;
}

bool replaceFileSafely(const ReplaceRequest& request, ReplaceResult& result) {
    result = {};
    try {
        return replaceImpl(request, result);
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
        return false;
    }
}

void installSaveInterruptCleanup() {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndDie;
    // One interrupting signal at a time on the thread that cleans up.
    sigemptyset(&action.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A signal the caller's parent set to be ignored stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &action, nullptr);
    }
    g_cleanupInstalled.store(true);
}

#endif

}  // namespace tallow
