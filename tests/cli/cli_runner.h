#pragma once
// Runs a built program as a user would: arguments as a list (no shell), standard input
// closed, standard output and error captured, the exit code returned. Standard error comes
// through a pipe, so a file-size limit set for the program never cuts its messages.

#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace tallow::clitest {

struct RunResult {
    int exitCode = -1;   // -1 when the program did not exit normally (a crash)
    std::string out;
    std::string err;
};

inline std::string binPath(const std::string& program) { return std::string(TALLOW_BIN_DIR) + "/" + program; }

inline std::string readAllFd(int fd) {
    std::string data;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) data.append(buf, static_cast<std::size_t>(n));
    return data;
}

// Exit code of a child whose `inChild` step failed before the program started.
inline constexpr int kChildSetupFailed = 126;

// `env` entries ("NAME=value") are added to the inherited environment. `inChild`, when
// given, runs in the child just before the program starts (limits, another user); when it
// returns false the child ends with kChildSetupFailed.
inline RunResult run(const std::string& program, const std::vector<std::string>& args,
                     const std::vector<std::string>& env = {},
                     const std::function<bool()>& inChild = {}) {
    char outName[] = "/tmp/tallowmere-cli-out-XXXXXX";
    const int outFd = ::mkstemp(outName);
    int errPipe[2] = {-1, -1};
    if (::pipe2(errPipe, O_CLOEXEC) != 0) std::abort();
    RunResult result;
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ::dup2(outFd, 1);
        ::dup2(errPipe[1], 2);
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        if (inChild && !inChild()) ::_exit(kChildSetupFailed);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(errPipe[1]);
    result.err = readAllFd(errPipe[0]);  // until the program (and whatever kept its stderr) ends
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    ::lseek(outFd, 0, SEEK_SET);
    result.out = readAllFd(outFd);
    ::close(outFd);
    ::unlink(outName);
    return result;
}

// Runs tallowmere-cli.
inline RunResult cli(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return run(binPath("tallowmere-cli"), args, env);
}

}  // namespace tallow::clitest
