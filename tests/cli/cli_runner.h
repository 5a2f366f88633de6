#pragma once
// Runs a built program as a user would: arguments as a list (no shell), standard input
// closed, standard output and error captured, the exit code returned. Standard error comes
// through a pipe, so a file-size limit set for the program never cuts its messages.
// The program runs in the C.UTF-8 locale unless a test asks for another, as the tests
// compare English system messages.
// One implementation per system: cli_runner_posix.cpp and cli_runner_win.cpp.

#include "tests/support/platform.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace tallow::clitest {

struct RunResult {
    int exitCode = -1;   // -1 when the program did not exit normally (a crash)
    std::string out;
    std::string err;
};

// The built program `program` (without the system's suffix for programs) in the build's
// program folder.
inline std::string binPath(const std::string& program) {
    return std::string(TALLOW_BIN_DIR) + "/" + program + fixture::kProgramSuffix;
}

// Exit code of a child whose `inChild` step failed before the program started.
inline constexpr int kChildSetupFailed = 126;

// How long standard error may stay open once the program has ended and everything it left
// running has been ended.
inline constexpr std::chrono::seconds kStderrDrainLimit{10};

// `program` and `args` are UTF-8. `env` entries ("NAME=value") are added to the inherited
// environment. `inChild`, when given, runs in the child just before the program starts
// (limits, another user); when it returns false the child ends with kChildSetupFailed. It
// exists only where programs start by forking (fixture::kPosixFiles): a test that needs it
// skips elsewhere. Whatever the program leaves running when it ends is ended too, so nothing
// it started can hold standard error open and keep the test waiting.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env = {}, const std::function<bool()>& inChild = {});

// A start with more said about it than run() takes, for every system.
struct Launch {
    std::string program;             // UTF-8
    std::vector<std::string> args;   // UTF-8
    std::vector<std::string> env;    // "NAME=value", added to the inherited environment
    std::string input;               // standard input read from this file; empty: none
    std::string workDir;             // the program's working folder; empty: the test's
};
RunResult launch(const Launch& what);

// Runs `program`, a program of the machine the tests were built on (a validator), with
// standard input from the file `input` (none when empty). Where the tests run on that machine this is launch();
// a test program built for Windows reaches it only under Wine, through Wine's mapping of
// file names. False from buildMachineProgramsReachable() where it cannot.
bool buildMachineProgramsReachable();
RunResult runBuildMachineProgram(const std::string& program, const std::vector<std::string>& args,
                                 const std::string& input);
// The build machine's name for the file `path` (UTF-8), as an argument of such a program.
std::string buildMachinePath(const std::string& path);

// Steps for `inChild`, where it exists (fixture::kPosixFiles): standard output on a new
// pseudo-terminal; standard input from a pipe that another process fills with the file
// `source`.
std::function<bool()> outputToTerminal();
std::function<bool()> inputThroughPipe(const std::string& source);

// Runs `program` with standard output on a device that is always full (`full`), or on a pipe
// whose reading end is closed before the program starts; standard error is captured. Where
// programs start by forking (fixture::kPosixFiles) only.
RunResult runWithBrokenOutput(bool full, const std::string& program, const std::vector<std::string>& args);

// Starts `program` with every standard stream on the null device and returns its process id
// at once, for a test that signals it or waits for it itself; -1 when it could not start.
// Where programs start by forking (fixture::kPosixFiles) only.
int startDetached(const std::string& program, const std::vector<std::string>& args);

// Whether the message `actual` is `expected`, whose last ": reason" is the system's words for
// an error. Where those words vary (fixture::kFixedSystemWords false) a reason must be there,
// but only what comes before it is compared.
inline bool sameSystemMessage(const std::string& actual, const std::string& expected) {
    if (fixture::kFixedSystemWords) return actual == expected;
    const std::size_t at = expected.rfind(": ");
    return at != std::string::npos && actual.size() > at + 3 && actual.compare(0, at + 2, expected, 0, at + 2) == 0 &&
           actual.back() == '\n';
}

// Runs tallowmere-cli.
inline RunResult cli(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    return run(binPath("tallowmere-cli"), args, env);
}

}  // namespace tallow::clitest
