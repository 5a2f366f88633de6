#pragma once
// An interrupt (SIGINT, SIGTERM, SIGHUP; Ctrl+C, Ctrl+Break or the console closing on Windows)
// during a long command stops it as Cancel does, and then ends the program as the interrupt
// would have. One implementation per system: stoponinterrupt_posix.cpp, stoponinterrupt_win.cpp.

namespace tallow::cli {

class StopOnInterrupt {
public:
    StopOnInterrupt();
    // Where an interrupt came, ends the program by it.
    ~StopOnInterrupt();
    StopOnInterrupt(const StopOnInterrupt&) = delete;
    StopOnInterrupt& operator=(const StopOnInterrupt&) = delete;

    // True once an interrupt came; safe from any thread.
    static bool received();
};

}  // namespace tallow::cli
