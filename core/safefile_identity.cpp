// Carrying a file's identity to the file that replaces it: owner, group, mode and extended
// attributes (ACLs included), exactly as the old file had them.

#ifndef _WIN32

#include "core/safefile_parts.h"

#include <cerrno>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tallow::safefile_detail {

namespace {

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

}  // namespace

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

}  // namespace tallow::safefile_detail

#endif
