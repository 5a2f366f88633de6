#pragma once
// Runs a built program as a user would: arguments as a list (no shell), standard input
// closed, standard output and error captured, the exit code returned. Standard error comes
// through a pipe, so a file-size limit set for the program never cuts its messages.
// The program runs in the C.UTF-8 locale unless a test asks for another, as the tests
// compare English system messages.

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <poll.h>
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

// How long standard error may stay open once the program has ended and everything it left
// running in its process group has been killed.
inline constexpr std::chrono::seconds kStderrDrainLimit{10};

// Whether the child `pid` has ended; it stays unreaped, so its process group id stays taken.
inline bool hasEnded(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// `env` entries ("NAME=value") are added to the inherited environment. `inChild`, when
// given, runs in the child just before the program starts (limits, another user); when it
// returns false the child ends with kChildSetupFailed. The program runs in a process group
// of its own: whatever it leaves running when it ends is killed, so nothing it started can
// hold standard error open and keep the test waiting.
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
        ::setpgid(0, 0);
        const int devNull = ::open("/dev/null", O_RDONLY);
        ::dup2(devNull, 0);
        ::dup2(outFd, 1);
        ::dup2(errPipe[1], 2);
        // Before the test's own entries, so that a test choosing a locale has its way.
        ::putenv(const_cast<char*>("LC_ALL=C.UTF-8"));
        ::putenv(const_cast<char*>("LANGUAGE="));
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        if (inChild && !inChild()) ::_exit(kChildSetupFailed);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::setpgid(pid, pid);  // (here too: the group must exist before the parent may end it)
    ::close(errPipe[1]);

    // Standard error is read while the program runs (it may write more than a pipe holds),
    // until the pipe reaches its end or the program ends.
    bool errOpen = true;
    auto readSome = [&] {
        char buf[65536];
        const ssize_t n = ::read(errPipe[0], buf, sizeof buf);
        if (n > 0) result.err.append(buf, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR) errOpen = false;
    };
    while (errOpen && !hasEnded(pid)) {
        pollfd ready{errPipe[0], POLLIN, 0};
        if (::poll(&ready, 1, 50) > 0) readSome();
    }
    // Once the program has ended (still unreaped, so its group id cannot be reused), what it
    // left running goes.
    siginfo_t info{};
    while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) {
    }
    ::kill(-pid, SIGKILL);
    // The rest of its messages, for a bounded time: something outside its group may still
    // hold the pipe.
    const auto deadline = std::chrono::steady_clock::now() + kStderrDrainLimit;
    while (errOpen) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            ADD_FAILURE() << program << ": standard error still open " << kStderrDrainLimit.count()
                          << " s after the program ended";
            break;
        }
        pollfd ready{errPipe[0], POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) > 0) readSome();
    }
    ::close(errPipe[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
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
