// Interrupts on POSIX systems: the signals are caught while the command runs, then raised
// again with their default action.
#include "cli/stoponinterrupt.h"

#include <array>
#include <atomic>
#include <csignal>

namespace tallow::cli {
namespace {

constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
std::atomic<int> received_{0};
std::array<struct sigaction, 3> previous_{};

void caught(int signal) { received_.store(signal); }

}  // namespace

StopOnInterrupt::StopOnInterrupt() {
    struct sigaction action {};
    action.sa_handler = &caught;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &action, &previous_[i]);
}

StopOnInterrupt::~StopOnInterrupt() {
    for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &previous_[i], nullptr);
    const int signal = received_.load();
    if (signal != 0) {
        ::signal(signal, SIG_DFL);
        ::raise(signal);
    }
}

bool StopOnInterrupt::received() { return received_.load() != 0; }

}  // namespace tallow::cli
