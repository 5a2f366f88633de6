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
// File names are UTF-16 text without \ : * ? " < > | or control characters.
inline constexpr bool kByteNames = false;
// Some reasons in messages are the system's own words, which vary with its version and language.
inline constexpr bool kFixedSystemWords = false;
#else
inline constexpr bool kPosixFiles = true;
// File names are bytes: any but '/' and NUL, UTF-8 or not.
inline constexpr bool kByteNames = true;
inline constexpr const char* kProgramSuffix = "";
// Reasons in messages are the C library's words in the C.UTF-8 locale.
inline constexpr bool kFixedSystemWords = true;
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

// Skips the rest of a test that needs file names of any bytes, saying why.
#define TALLOW_SKIP_WITHOUT_BYTE_NAMES(why)                                                      \
    do {                                                                                         \
        if (!::tallow::fixture::kByteNames) GTEST_SKIP() << "names are not bytes here: " << (why); \
    } while (0)

// Skips the rest of a test that needs POSIX files, saying why.
#define TALLOW_SKIP_WITHOUT_POSIX_FILES(why)                                  \
    do {                                                                      \
        if (!::tallow::fixture::kPosixFiles) GTEST_SKIP() << "POSIX only: " << (why); \
    } while (0)
