// Interrupts on Windows: a console control handler, called on a thread of its own, notes the
// event and tells the system it was handled; the program then ends as Ctrl+C ends it.
#include "cli/stoponinterrupt.h"

#include <atomic>

#include <windows.h>

namespace tallow::cli {
namespace {

std::atomic<bool> received_{false};

BOOL WINAPI caught(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
        received_.store(true);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

StopOnInterrupt::StopOnInterrupt() { SetConsoleCtrlHandler(&caught, TRUE); }

StopOnInterrupt::~StopOnInterrupt() {
    SetConsoleCtrlHandler(&caught, FALSE);
    if (received_.load()) ExitProcess(STATUS_CONTROL_C_EXIT);
}

bool StopOnInterrupt::received() { return received_.load(); }

}  // namespace tallow::cli
