// The output folder on POSIX systems: every name is taken relative to the open folder, so
// that a folder renamed or swapped for a link while the files are written changes nothing.
#include "app/headless/outputfolder.h"

#include "core/safefile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallow {

OutputFolder::~OutputFolder() {
    if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool OutputFolder::create(const QByteArray& path, bool& created) {
    created = ::mkdir(path.constData(), 0777) == 0;
    return created || errno == EEXIST;
}

bool OutputFolder::open(const QByteArray& path) {
    path_ = path;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    handle_ = fd;
    return true;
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
        if (fd < 0 && errno != EEXIST) return false;
        if (fd >= 0) cleanup.remember(tempPath);
    }
    if (fd < 0) return false;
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
        errno = savedErrno;
    }
    return ok;
}

void OutputFolder::syncWrittenFiles() const {
#ifdef __linux__
    ::syncfs(static_cast<int>(handle_));
#endif
}

void OutputFolder::syncFolder() const { ::fsync(static_cast<int>(handle_)); }

}  // namespace tallow
