// Runs a program in a forked child: its own process group, standard error through a pipe
// read while it runs, standard output to a temporary file.

#include "tests/cli/cli_runner.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallow::clitest {

namespace {

std::string readAllFd(int fd) {
    std::string data;
    char buf[65536];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) data.append(buf, static_cast<std::size_t>(n));
    return data;
}

// Whether the child `pid` has ended; it stays unreaped, so its process group id stays taken.
bool hasEnded(pid_t pid) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

}  // namespace

RunResult run(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
              const std::function<bool()>& inChild) {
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

RunResult launch(const Launch& what) {
    return run(what.program, what.args, what.env, [&what] {
        if (!what.workDir.empty() && ::chdir(what.workDir.c_str()) != 0) return false;
        if (what.input.empty()) return true;
        const int in = ::open(what.input.c_str(), O_RDONLY);
        return in >= 0 && ::dup2(in, 0) == 0;
    });
}

bool buildMachineProgramsReachable() { return true; }

RunResult runBuildMachineProgram(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& input) {
    return launch({program, args, {}, input, {}});
}

std::string buildMachinePath(const std::string& path) { return path; }

std::function<bool()> outputToTerminal() {
    return [] {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
        const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
        return terminal >= 0 && ::dup2(terminal, 1) == 1;
    };
}

std::function<bool()> inputThroughPipe(const std::string& source) {
    return [source] {
        int fds[2];
        if (::pipe(fds) != 0) return false;
        const pid_t writer = ::fork();
        if (writer == 0) {
            ::close(fds[0]);
            const int in = ::open(source.c_str(), O_RDONLY);
            if (in < 0) ::_exit(1);
            const std::string bytes = readAllFd(in);
            const bool whole = ::write(fds[1], bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
            ::_exit(whole ? 0 : 1);
        }
        ::close(fds[1]);
        return writer > 0 && ::dup2(fds[0], 0) == 0;
    };
}

RunResult runWithBrokenOutput(bool full, const std::string& program, const std::vector<std::string>& args) {
    char errName[] = "/tmp/tallowmere-cli-err-XXXXXX";
    const int errFd = ::mkstemp(errName);
    int writeEnd = -1;
    if (!full) {
        int fds[2];
        if (::pipe(fds) != 0) {
            ::close(errFd);
            ::unlink(errName);
            return {};
        }
        // Closed before the program starts, so no reader exists at any moment: even the
        // shortest output meets a closed pipe instead of landing in the pipe's buffer.
        ::close(fds[0]);
        writeEnd = fds[1];
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = full ? ::open("/dev/full", O_WRONLY) : writeEnd;
        ::dup2(out, 1);
        ::dup2(errFd, 2);
        if (out != 1) ::close(out);
        // The English system messages, as with run().
        ::putenv(const_cast<char*>("LC_ALL=C.UTF-8"));
        ::putenv(const_cast<char*>("LANGUAGE="));
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (writeEnd >= 0) ::close(writeEnd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    RunResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    ::lseek(errFd, 0, SEEK_SET);
    result.err = readAllFd(errFd);
    ::close(errFd);
    ::unlink(errName);
    return result;
}

int startDetached(const std::string& program, const std::vector<std::string>& args) {
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 0);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    return pid;
}

}  // namespace tallow::clitest
