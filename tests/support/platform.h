#pragma once
// What the system the tests run on offers, for the cases that exist only on some systems.
// The one place the tests ask which system they are on.

#include <filesystem>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace tallow::fixture {

#ifdef _WIN32
// Owners, modes, symbolic links anyone may make, FIFOs, signals and forked children.
inline constexpr bool kPosixFiles = false;
// What the names of programs end in.
inline constexpr const char* kProgramSuffix = ".exe";
#else
inline constexpr bool kPosixFiles = true;
inline constexpr const char* kProgramSuffix = "";
#endif

// Makes a FIFO at `path`; false where there are none.
inline bool makeFifo(const std::filesystem::path& path) {
#ifdef _WIN32
    (void)path;
    return false;
#else
    return ::mkfifo(path.c_str(), 0600) == 0;
#endif
}

}  // namespace tallow::fixture

// Skips the rest of a test that needs POSIX files, saying why.
#define TALLOW_SKIP_WITHOUT_POSIX_FILES(why)                                  \
    do {                                                                      \
        if (!::tallow::fixture::kPosixFiles) GTEST_SKIP() << "POSIX only: " << (why); \
    } while (0)
