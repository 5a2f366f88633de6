# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 compilers (posix threads, so that
# std::thread and std::mutex work). Used for Qt's own build and for the project's.
#   TALLOW_WINDOWS_PREFIXES  the cross-built Qt's and SQLite's prefixes (the project's build)
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TALLOW_MINGW_TRIPLE x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${TALLOW_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TALLOW_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TALLOW_MINGW_TRIPLE}-windres)

# Libraries, headers and packages come from the MinGW sysroot and the cross-built Qt, never
# from the build machine; programs from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${TALLOW_MINGW_TRIPLE})
list(APPEND CMAKE_FIND_ROOT_PATH ${TALLOW_WINDOWS_PREFIXES})
list(APPEND CMAKE_PREFIX_PATH ${TALLOW_WINDOWS_PREFIXES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TALLOW_WINDOWS_PREFIXES)
