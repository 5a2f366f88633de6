// The standard streams on POSIX systems.
#include "app/headless/console.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace tallow::console {

namespace {

void ignoreSignal(int) {}

}  // namespace

void prepareStandardStreams() {
    // A handler, not SIG_IGN: a caught signal is reset for the programs this one starts.
    struct sigaction action {};
    action.sa_handler = &ignoreSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
}

long write(Stream stream, const char* data, std::size_t size) {
    return static_cast<long>(::write(stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO, data, size));
}

bool isTerminal(Stream stream) { return ::isatty(stream == Stream::Out ? STDOUT_FILENO : STDERR_FILENO) == 1; }

std::string standardInputPath() { return "/dev/stdin"; }

void useParentConsole() {}

}  // namespace tallow::console
