// Cleanup when SIGINT, SIGTERM or SIGHUP ends the program: the files and folders registered
// with RemoveOnInterrupt are removed, and a write in place holds those signals off until done.

#ifndef _WIN32

#include "core/safefile_parts.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <pthread.h>
#include <unistd.h>

namespace tallow {

namespace {

// A slot goes Free -> Filling (its owner writes the path) -> File or Folder (the handler may
// remove it) -> Free again when its owner forgets it. The handler takes a slot from File or
// Folder to Removing before it reads the path, so that the path cannot change under it; such
// a slot is never handed out again (the program is ending).
enum SlotState : int { kFree, kFilling, kFile, kFolder, kRemoving };
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler needs lock-free slot states");

struct CleanupSlot {
    std::atomic<int> state{kFree};
    char path[PATH_MAX + 1] = {};
};
CleanupSlot g_cleanup[128];
std::atomic<bool> g_cleanupInstalled{false};
std::atomic<bool> g_cleaningUp{false};

CleanupSlot* claimSlot(const std::string& path, RemoveOnInterrupt::Kind kind) {
    if (path.empty() || path.size() > PATH_MAX) return nullptr;
    for (CleanupSlot& slot : g_cleanup) {
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(slot.path, path.c_str(), path.size() + 1);
        slot.state.store(kind == RemoveOnInterrupt::Kind::Folder ? kFolder : kFile);
        return &slot;
    }
    return nullptr;
}

void releaseSlot(CleanupSlot* slot) {
    if (slot == nullptr) return;
    // Only a slot the handler has not taken goes back; one it has taken stays with it.
    for (const int held : {kFile, kFolder}) {
        int expected = held;
        if (slot->state.compare_exchange_strong(expected, kFree)) return;
    }
}

// Only unlink(), rmdir(), signal(), raise() and pause() here: all safe in a signal handler.
extern "C" void removeTemporariesAndDie(int sig) {
    if (g_cleaningUp.exchange(true)) {
        // Another thread is cleaning up and ends the program when done.
        for (;;) ::pause();
    }
    for (const int kind : {kFile, kFolder}) {
        for (CleanupSlot& slot : g_cleanup) {
            int expected = kind;
            if (!slot.state.compare_exchange_strong(expected, kRemoving)) continue;
            if (kind == kFile) ::unlink(slot.path);
            else ::rmdir(slot.path);
        }
    }
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

}  // namespace

namespace safefile_detail {

InterruptsDeferred::InterruptsDeferred() {
    if (!g_cleanupInstalled.load()) return;
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    active_ = ::pthread_sigmask(SIG_BLOCK, &set, &old_) == 0;
}

InterruptsDeferred::~InterruptsDeferred() {
    if (active_) ::pthread_sigmask(SIG_SETMASK, &old_, nullptr);
}

}  // namespace safefile_detail

bool RemoveOnInterrupt::remember(const std::string& path, Kind kind) {
    forget();
    slot_ = claimSlot(path, kind);
    return slot_ != nullptr;
}

void RemoveOnInterrupt::forget() {
    releaseSlot(static_cast<CleanupSlot*>(slot_));
    slot_ = nullptr;
}

void installSaveInterruptCleanup() {
    struct sigaction action {};
    action.sa_handler = removeTemporariesAndDie;
    // One interrupting signal at a time on the thread that cleans up.
    sigemptyset(&action.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&action.sa_mask, sig);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old {};
        // A signal the caller's parent set to be ignored stays ignored.
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        ::sigaction(sig, &action, nullptr);
    }
    g_cleanupInstalled.store(true);
}

}  // namespace tallow

#endif
