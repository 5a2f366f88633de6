// The file-system calls on POSIX systems.
#include "core/platformfs.h"

#include "core/safefile.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <pthread.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallow {

PathKind pathKind(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Only a missing name is reported as errno 0. A link whose target is gone counts too,
        // since stat follows links; other errors, such as ENOTDIR, stay set for the caller.
        if (errno == ENOENT) errno = 0;
        return PathKind::Missing;
    }
    if (S_ISREG(st.st_mode)) return PathKind::File;
    if (S_ISDIR(st.st_mode)) return PathKind::Folder;
    return PathKind::Other;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {}, sb {};
    // An inode number is unique only within its device, so both must match. Empty or unreachable
    // paths compare as different.
    return !a.empty() && !b.empty() && ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int probeReadable(const std::string& path, PathKind& kind) {
    kind = PathKind::Missing;
    // O_NONBLOCK lets a FIFO without a writer open at once, and O_NOCTTY keeps a terminal from
    // becoming the controlling one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0) err = errno;
    else kind = S_ISREG(st.st_mode) ? PathKind::File : S_ISDIR(st.st_mode) ? PathKind::Folder : PathKind::Other;
    ::close(fd);
    return err;
}

bool makeUniqueFolder(std::string& path, const std::function<void()>& made) {
    // The interrupting signals wait on this thread until the folder is made and registered.
    sigset_t interrupts, previous;
    sigemptyset(&interrupts);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&interrupts, signal);
    ::pthread_sigmask(SIG_BLOCK, &interrupts, &previous);
    // mkdtemp overwrites the six marks in place, so the string keeps its length.
    const bool ok = ::mkdtemp(path.data()) != nullptr;
    // Saved because made() may change errno before the caller reads it.
    const int madeErrno = errno;
    if (ok && made) made();
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = madeErrno;
    return ok;
}

std::size_t lastSeparator(const std::string& path) { return path.rfind('/'); }

bool createNewFile(const std::string& path) {
    // O_EXCL makes the check and the creation one step, so two racing callers cannot both succeed.
    // The umask narrows 0666.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

bool removeFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

bool removeFolder(const std::string& path) { return ::rmdir(path.c_str()) == 0; }

bool movePathIntoPlace(const std::string& from, const std::string& to, bool replace) {
    return moveIntoPlace(AT_FDCWD, from, AT_FDCWD, to, replace);
}

bool isReservedDeviceName(const std::string&) { return false; }

}  // namespace tallow
