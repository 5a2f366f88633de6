#pragma once
// The program's standard streams, as each system has them. One implementation per system:
// console_posix.cpp, console_win.cpp.

#include <cstddef>
#include <string>

namespace tallow::console {

enum class Stream { Out, Err };

// Makes standard output carry bytes as they are (no line-end translation) and a reader that
// goes away a quiet end of the writing (EPIPE) instead of the end of the program.
void prepareStandardStreams();

// Writes up to `size` bytes; how many were written, or -1 with errno set.
long write(Stream stream, const char* data, std::size_t size);

// True when the stream is a terminal (a console window) that shows progress lines.
bool isTerminal(Stream stream);

// A path that reads what standard input carries, for the calls that read files by name
// (on Windows a temporary copy of it, removed when the program ends). Empty with errno set
// when it cannot be had.
std::string standardInputPath();

// For a window program started from a console: makes standard output and error reach that
// console, unless they already go somewhere (a file, a pipe). Nothing to do where the
// streams are always inherited.
void useParentConsole();

}  // namespace tallow::console
