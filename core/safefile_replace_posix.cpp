// Replacing a file by rename: the new content goes to a temporary file beside the target,
// which takes the target's identity, is synced and renamed over it; the backup is a hard link
// to the old file. Targets whose identity cannot be carried are handed to the write in place.

#ifndef _WIN32

#include "core/safefile.h"
#include "core/safefile_parts.h"
#include "core/writer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace tallow {

using namespace safefile_detail;

namespace {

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
    return rewriteInPlace(target, st, result.backupPath, request, result.error);
}

}  // namespace

bool replaceFileSafely(const ReplaceRequest& request, ReplaceResult& result) {
    result = {};
    try {
        return replaceImpl(request, result);
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
        return false;
    }
}

}  // namespace tallow

#endif
