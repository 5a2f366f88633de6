#pragma once
// What the system the tests run on offers, for the cases that exist only on some systems.
// The one place the tests ask which system they are on.

namespace tallow::fixture {

#ifdef _WIN32
// Owners, modes, symbolic links anyone may make, FIFOs, signals and forked children.
inline constexpr bool kPosixFiles = false;
#else
inline constexpr bool kPosixFiles = true;
#endif

}  // namespace tallow::fixture

// Skips the rest of a test that needs POSIX files, saying why.
#define TALLOW_SKIP_WITHOUT_POSIX_FILES(why)                                  \
    do {                                                                      \
        if (!::tallow::fixture::kPosixFiles) GTEST_SKIP() << "POSIX only: " << (why); \
    } while (0)
