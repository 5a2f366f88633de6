// Removing temporary files when Ctrl+C, Ctrl+Break or the console closing ends the program on
// Windows. The system runs the handler on a thread of its own; it removes what is registered
// and lets the default handling end the process.
#include "core/safefile.h"

#include "core/winpath.h"

#include <atomic>
#include <cstring>

namespace tallow {

namespace {

// A slot goes Free -> Filling (its owner writes the path) -> File or Folder (the handler may
// remove it) -> Free again when its owner forgets it; the handler takes it to Removing first.
enum SlotState : int { kFree, kFilling, kFile, kFolder, kRemoving };

constexpr std::size_t kPathRoom = 1024;

struct CleanupSlot {
    std::atomic<int> state{kFree};
    wchar_t path[kPathRoom] = {};
};
CleanupSlot g_cleanup[128];

// Set once the handler has started: a second event finds the work under way.
std::atomic<int> g_cleaningUp{0};

BOOL WINAPI removeTemporaries(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    if (g_cleaningUp.exchange(1) != 0) return FALSE;
    for (const int kind : {kFile, kFolder}) {
        for (CleanupSlot& slot : g_cleanup) {
            int expected = kind;
            if (!slot.state.compare_exchange_strong(expected, kRemoving)) continue;
            if (kind == kFile) DeleteFileW(slot.path);
            else RemoveDirectoryW(slot.path);
        }
    }
    return FALSE;  // the default handling ends the program
}

}  // namespace

void installSaveInterruptCleanup() { SetConsoleCtrlHandler(&removeTemporaries, TRUE); }

bool RemoveOnInterrupt::remember(const std::string& path, Kind kind) {
    forget();
    const std::wstring wide = widePath(path);
    if (wide.empty() || wide.size() >= kPathRoom) return false;
    for (CleanupSlot& slot : g_cleanup) {
        int expected = kFree;
        if (!slot.state.compare_exchange_strong(expected, kFilling)) continue;
        std::memcpy(slot.path, wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
        slot.state.store(kind == Kind::Folder ? kFolder : kFile);
        slot_ = &slot;
        return true;
    }
    return false;
}

void RemoveOnInterrupt::forget() {
    auto* slot = static_cast<CleanupSlot*>(slot_);
    slot_ = nullptr;
    if (slot == nullptr) return;
    for (const int held : {kFile, kFolder}) {
        int expected = held;
        if (slot->state.compare_exchange_strong(expected, kFree)) return;
    }
}

}  // namespace tallow
