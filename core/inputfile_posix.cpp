// Reading files on POSIX systems: names in the folder are taken relative to the open folder.
#include "core/inputfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallow {

// Last step of both InputFile::open and InputFolder::openFile: it takes the kind and size from the
// descriptor already held, so they describe the very file that later reads use. On failure the
// descriptor is closed here and callers have nothing to release.
bool InputFile::describe() {
    struct stat st {};
    if (::fstat(static_cast<int>(handle_), &st) != 0) {
        // close() can overwrite errno, which callers read for the reason.
        const int saved = errno;
        close();
        errno = saved;
        return false;
    }
    regular_ = S_ISREG(st.st_mode);
    folder_ = S_ISDIR(st.st_mode);
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool InputFile::open(const std::string& path) {
    close();
    // O_NOCTTY keeps a terminal opened by name from becoming the controlling terminal of the
    // process.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    handle_ = fd;
    return describe();
}

// Resetting the handle to -1 makes a second call harmless; open, openFile and the destructor all
// rely on that.
void InputFile::close() {
    if (handle_ != -1) ::close(static_cast<int>(handle_));
    handle_ = -1;
    regular_ = folder_ = false;
    size_ = 0;
}

long long InputFile::read(void* data, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), data, size);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

bool InputFile::rewind() { return ::lseek(static_cast<int>(handle_), 0, SEEK_SET) == 0; }

InputFolder::~InputFolder() {
    if (handle_ != -1) ::close(static_cast<int>(handle_));
}

bool InputFolder::open(const std::string& path) {
    path_ = path;
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    handle_ = fd;
    char* real = ::realpath(path.c_str(), nullptr);
    // The folder descriptor is already in handle_, so the destructor closes it after this failure.
    if (real == nullptr) return false;
    realPath_ = real;
    std::free(real);
    return true;
}

InputFolder::Opened InputFolder::openFile(const std::string& name, InputFile& file) const {
    file.close();
    const int dirFd = static_cast<int>(handle_);
    // Opened as it is; only a link there (ELOOP with O_NOFOLLOW) needs a closer look.
    int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW);
    struct stat st {};
    // ELOOP can also come from other link trouble on the way, so the entry itself must prove to be
    // a link before it is resolved.
    if (fd < 0 && errno == ELOOP && ::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
        const std::string linkPath = realPath_ + '/' + name;
        char* resolved = ::realpath(linkPath.c_str(), nullptr);
        // A link whose target does not exist counts as Missing, like a name that is not there.
        if (resolved == nullptr) return errno == ENOENT ? Opened::Missing : Opened::Failed;
        const std::string target(resolved);
        std::free(resolved);
        // The closing slash makes the prefix end at a whole folder name: with "/srv/a", the target
        // "/srv/ab/x" fails against "/srv/a/". The root already ends in one, and "//" would match
        // nothing.
        const std::string inside = realPath_ == "/" ? "/" : realPath_ + '/';
        if (target.compare(0, inside.size(), inside) != 0) return Opened::LinkOutside;
        fd = ::open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    }
    if (fd < 0) return errno == ENOENT ? Opened::Missing : Opened::Failed;
    file.handle_ = fd;
    return file.describe() ? Opened::File : Opened::Failed;
}

bool InputFolder::names(std::vector<std::string>& out) const {
    // closedir closes the descriptor it was given, so it gets a copy and handle_ stays open. The
    // copy shares its read position with handle_, so without the rewind a second listing would
    // start where the first ended.
    const int copy = ::dup(static_cast<int>(handle_));
    DIR* dir = copy >= 0 ? ::fdopendir(copy) : nullptr;
    if (dir == nullptr) {
        const int saved = errno;
        if (copy >= 0) ::close(copy);
        errno = saved;
        return false;
    }
    ::rewinddir(dir);
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            out.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return true;
}

}  // namespace tallow
