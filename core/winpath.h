#pragma once
// Windows only: UTF-8 paths widened for the system's wide-character calls, and the system's
// error codes as errno values. Included by the *_win.cpp files alone.

#include <string>

#include <windows.h>

namespace tallow {

// `utf8` as UTF-16 with '\' separators; paths too long for the classic limit get the "\\?\"
// prefix (made absolute first), so that they still work. Empty for text that is not UTF-8.
std::wstring widePath(const std::string& utf8);

// UTF-16 text as UTF-8.
std::string utf8FromWide(const wchar_t* wide, int length = -1);

// The errno value closest to a Windows error code.
int errnoFromWindows(DWORD error);

// Sets errno from GetLastError() and returns false, for the `return failed();` of a call.
bool failedWithLastError();

}  // namespace tallow
