// The output folder on POSIX systems: every name is taken relative to the open folder, so
// that a folder renamed or swapped for a link while the files are written changes nothing.
#include "app/headless/outputfolder.h"

#include "app/headless/filenames.h"
#include "core/safefile.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tallow {

namespace {

// The reason the last failure on this thread had: the safe replacement's words, or errno's.
QString& lastFailure() {
    thread_local QString text;
    return text;
}

bool failedWith(int error) {
    lastFailure() = systemReason(error);
    errno = error;
    return false;
}

// The process's file mode mask, read without changing it (other threads may be making files):
// from /proc where it is shown, else the usual 022.
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    return 022;
}

// True when a file made here and renamed over `name` would be what the file there is: a
// regular file of one link, ours, of our group, with the mode a new file gets and no extended
// attributes. Such a file needs no safe replacement (which syncs every file), however many
// there are.
bool aNewFileIsTheSame(const QByteArray& folder, mode_t newFileMode, const std::string& name, const struct stat& st) {
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid() || st.st_gid != ::getegid() ||
        (st.st_mode & 07777) != newFileMode)
        return false;
    const std::string path = folder.toStdString() + '/' + name;
    return ::llistxattr(path.c_str(), nullptr, 0) == 0;
}

// True for the temporary names writeFile() makes: ".NAME.part-PID-N".
bool isPartName(const char* name) {
    if (name[0] != '.') return false;
    const char* part = std::strstr(name, ".part-");
    if (part == nullptr || part == name) return false;
    const char* p = part + 6;
    const char* digitsStart = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (p == digitsStart || *p != '-') return false;
    digitsStart = ++p;
    while (*p >= '0' && *p <= '9') ++p;
    return p != digitsStart && *p == '\0';
}

}  // namespace

OutputFolder::~OutputFolder() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool OutputFolder::create(const QByteArray& path, bool& created) {
    created = ::mkdir(path.constData(), 0777) == 0;
    return created || errno == EEXIST;
}

bool OutputFolder::open(const QByteArray& path) {
    path_ = path;
    newFileMode_ = 0666 & ~currentUmask();
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    handle_ = fd;
    return true;
}

bool OutputFolder::lock(bool& heldElsewhere) {
    heldElsewhere = false;
    // Held until the descriptor is closed with the folder.
    if (::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0) return true;
    heldElsewhere = errno == EWOULDBLOCK;
    return false;
}

void OutputFolder::removeLeftoverParts() const {
    const int dirFd = static_cast<int>(handle_);
    const int copy = ::dup(dirFd);
    if (copy < 0) return;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return;
    }
    std::vector<std::string> parts;
    while (const dirent* entry = ::readdir(dir))
        if (isPartName(entry->d_name)) parts.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : parts) ::unlinkat(dirFd, name.c_str(), 0);
}

int OutputFolder::hasEntries() const {
    const int copy = ::dup(static_cast<int>(handle_));
    if (copy < 0) return -1;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        const int saved = errno;
        ::close(copy);
        errno = saved;
        return -1;
    }
    int result = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            result = 1;
            break;
        }
    }
    ::closedir(dir);
    return result;
}

bool OutputFolder::writeFile(const QByteArray& name, const QByteArray& bytes, bool sync, bool replace) const {
    static std::atomic<unsigned> counter{0};
    const int dirFd = static_cast<int>(handle_);
    const std::string target = name.toStdString();
    struct stat existing {};
    if (replace && ::fstatat(dirFd, target.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        !aNewFileIsTheSame(path_, static_cast<mode_t>(newFileMode_), target, existing)) {
        // A file that stands there keeps what it was (owner, group, mode, links), as a saved
        // database does; a link there is followed.
        ReplaceRequest request;
        request.path = path_.toStdString() + '/' + target;
        request.produce = [&bytes](ByteSink& sink) {
            return sink.put(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
        };
        ReplaceResult result;
        if (replaceFileSafely(request, result)) return true;
        lastFailure() = QString::fromStdString(result.error);
        errno = 0;
        return false;
    }
    std::string temp;
    RemoveOnInterrupt cleanup;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Everything that allocates comes before the file exists.
        temp = ('.' + name + ".part-" + QByteArray::number(static_cast<qlonglong>(::getpid())) + '-' +
                QByteArray::number(counter.fetch_add(1)))
                   .toStdString();
        const std::string tempPath = path_.toStdString() + '/' + temp;
        fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) return failedWith(errno);
        if (fd >= 0) cleanup.remember(tempPath);
    }
    if (fd < 0) return failedWith(errno);
    bool ok = writeAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    ok = ok && (!sync || ::fsync(fd) == 0);
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && !moveIntoPlace(dirFd, temp, dirFd, target, replace)) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlinkat(dirFd, temp.c_str(), 0);
        return failedWith(savedErrno);
    }
    return true;
}

QString OutputFolder::lastFailureReason() { return lastFailure(); }

void OutputFolder::syncWrittenFiles() const {
#ifdef __linux__
    ::syncfs(static_cast<int>(handle_));
#endif
}

void OutputFolder::syncFolder() const { ::fsync(static_cast<int>(handle_)); }

}  // namespace tallow
