#pragma once
// Fault injection for save and input tests: run a program or a function in a forked child
// with a file-size limit or as an unprivileged user, and inspect what a save left behind.
//
// CI runs as root, which ignores file permissions, so permission faults drop to nobody in
// the child. A file-size limit with SIGXFSZ ignored makes write() fail with EFBIG part-way,
// exactly as a full disk would.

#include "tests/cli/cli_runner.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallow::reliability {

namespace fs = std::filesystem;
using clitest::RunResult;

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;

struct ChildFaults {
    std::optional<rlim_t> fileSizeLimit;  // bytes any one file may grow to
    bool unprivileged = false;            // nobody:nogroup, no supplementary groups
};

// Applies the faults to the calling (child) process; false when one could not be set.
inline bool applyFaults(const ChildFaults& faults) {
    if (faults.fileSizeLimit) {
        ::signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
        rlimit limit{*faults.fileSizeLimit, *faults.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
    }
    if (faults.unprivileged) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0) return false;
    }
    return true;
}

inline constexpr int kFaultSetupFailed = clitest::kChildSetupFailed;

inline std::string readAllFd(int fd) {
    std::string data;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) data.append(buf, static_cast<std::size_t>(n));
    return data;
}

// A copy of `program` (and the data folder beside it) that an unprivileged user can run:
// the build folder may lie inside a folder only its owner can enter (a checkout made under
// a private temporary folder). Made once per program and removed when the tests end.
inline std::string reachableCopy(const std::string& program) {
    struct Copies {
        fs::path folder;
        std::map<std::string, std::string> made;
        ~Copies() {
            std::error_code ec;
            if (!folder.empty()) fs::remove_all(folder, ec);
        }
    };
    static Copies copies;
    if (const auto it = copies.made.find(program); it != copies.made.end()) return it->second;
    std::error_code ec;
    if (copies.folder.empty()) {
        copies.folder = fs::temp_directory_path() / ("tallowmere-rel-bin-" + std::to_string(::getpid()));
        fs::create_directories(copies.folder, ec);
        fs::permissions(copies.folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                           fs::perms::others_read | fs::perms::others_exec, ec);
    }
    const fs::path source(program);
    const fs::path copy = copies.folder / source.filename();
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing, ec);
    if (fs::exists(source.parent_path() / "data") && !fs::exists(copies.folder / "data"))
        fs::copy(source.parent_path() / "data", copies.folder / "data", fs::copy_options::recursive, ec);
    copies.made[program] = copy.string();
    return copy.string();
}

// Runs a built program with the faults set in the child before exec. exitCode is -1 when
// the program was ended by a signal (a crash).
inline RunResult runWithFaults(const std::string& program, const std::vector<std::string>& args,
                               const ChildFaults& faults = {}, const std::vector<std::string>& env = {}) {
    const std::string runnable = faults.unprivileged ? reachableCopy(program) : program;
    return clitest::run(runnable, args, env, [&] { return applyFaults(faults); });
}

inline RunResult cliWithFaults(const std::vector<std::string>& args, const ChildFaults& faults = {},
                               const std::vector<std::string>& env = {}) {
    return runWithFaults(clitest::binPath("tallowmere-cli"), args, faults, env);
}

// Runs `body` in a forked child with the faults set and returns its result as the child's
// exit code (0..125), or -1 when the child died from a signal. `message` (optional)
// receives up to 4 KiB the body wrote to `out`.
inline int forkWithFaults(const ChildFaults& faults, const std::function<int(std::string& out)>& body,
                          std::string* message = nullptr) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return -2;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (!applyFaults(faults)) ::_exit(kFaultSetupFailed);
        std::string out;
        const int code = body(out);
        if (!out.empty()) {
            const ssize_t written = ::write(pipeFds[1], out.data(), std::min<std::size_t>(out.size(), 4096));
            (void)written;
        }
        ::_exit(code);
    }
    ::close(pipeFds[1]);
    std::string text = readAllFd(pipeFds[0]);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (message) *message = text;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Hands a folder and everything in it to nobody, so that an unprivileged child may use it.
inline void giveToNobody(const fs::path& root) {
    ASSERT_EQ(::chown(root.c_str(), kNobody, kNogroup), 0);
    for (const auto& entry : fs::recursive_directory_iterator(root))
        ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNogroup), 0);
}

inline void setMode(const fs::path& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0); }

inline mode_t modeOf(const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The names in `dir` that look like a save's temporary file ("x.tmp-AbC123", "x.tmp").
inline std::vector<std::string> leftoverTemporaries(const fs::path& dir) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.find(".tmp-") != std::string::npos || name.ends_with(".tmp")) found.push_back(name);
    }
    return found;
}

// The timestamped backups made of `target`: NAME.YYYYMMDD-HHMMSS.bak and NAME....bak.N.
inline std::vector<fs::path> backupsOf(const fs::path& target) {
    std::vector<fs::path> found;
    std::error_code ec;
    const std::string prefix = target.filename().string() + ".";
    for (const auto& entry : fs::directory_iterator(target.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.find(".bak") != std::string::npos) found.push_back(entry.path());
    }
    std::sort(found.begin(), found.end());
    return found;
}

// The names in a folder, sorted.
inline std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline Bytes bytesIn(const fs::path& path) { return fixture::readFileBytes(path); }

// A short description for failure messages instead of a dump of two large byte vectors.
inline std::string describe(const fs::path& path, const Bytes& oldBytes, const Bytes& newBytes) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return "absent";
    if (fs::is_directory(path, ec)) return "a folder";
    const Bytes now = bytesIn(path);
    if (now == oldBytes) return "the old bytes";
    if (now == newBytes) return "the new image";
    return "other bytes (" + std::to_string(now.size()) + " bytes; old " + std::to_string(oldBytes.size()) +
           ", new " + std::to_string(newBytes.size()) + ")";
}

}  // namespace tallow::reliability
