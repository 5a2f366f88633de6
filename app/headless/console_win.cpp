// The standard streams on Windows.
#include "app/headless/console.h"

#include "core/safefile.h"
#include "core/winpath.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>
#include <vector>

namespace tallow::console {

void prepareStandardStreams() {
    // Text mode would turn every LF of a payload or a picture into CR LF. Messages on the
    // error stream keep the console's line ends.
    _setmode(_fileno(stdout), _O_BINARY);
}

long write(Stream stream, const char* data, std::size_t size) {
    const HANDLE h = GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (h == nullptr || h == INVALID_HANDLE_VALUE) {
        errno = EBADF;
        return -1;
    }
    // A console takes UTF-16: the bytes (UTF-8 text) are shown as such.
    DWORD mode = 0;
    if (GetConsoleMode(h, &mode)) {
        const int length = static_cast<int>(std::min<std::size_t>(size, 1 << 20));
        int cut = length;
        // Never split a UTF-8 sequence between two calls.
        while (cut > 0 && cut < static_cast<int>(size) && (static_cast<unsigned char>(data[cut]) & 0xC0) == 0x80) --cut;
        if (cut == 0) cut = length;
        const int wideLength = MultiByteToWideChar(CP_UTF8, 0, data, cut, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(std::max(wideLength, 0)), L'\0');
        MultiByteToWideChar(CP_UTF8, 0, data, cut, wide.data(), wideLength);
        DWORD written = 0;
        if (!WriteConsoleW(h, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) {
            errno = EIO;
            return -1;
        }
        return cut;
    }
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
    if (!WriteFile(h, data, chunk, &written, nullptr)) {
        const DWORD error = GetLastError();
        errno = error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ? EPIPE : errnoFromWindows(error);
        return -1;
    }
    return static_cast<long>(written);
}

bool isTerminal(Stream stream) {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE), &mode) != 0;
}

namespace {

// The copy of standard input, removed when the program ends (or is interrupted).
struct InputCopy {
    std::string path;
    ~InputCopy() {
        if (!path.empty()) DeleteFileW(widePath(path).c_str());
    }
};

}  // namespace

std::string standardInputPath() {
    static InputCopy copy;
    static RemoveOnInterrupt cleanup;
    if (!copy.path.empty()) return copy.path;
    wchar_t folder[MAX_PATH + 1];
    wchar_t name[MAX_PATH + 1];
    if (GetTempPathW(MAX_PATH + 1, folder) == 0 || GetTempFileNameW(folder, L"tlm", 0, name) == 0) {
        failedWithLastError();
        return std::string();
    }
    const std::string path = utf8FromWide(name);
    cleanup.remember(path);
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    const HANDLE out = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        failedWithLastError();
        DeleteFileW(name);
        return std::string();
    }
    std::vector<char> buffer(1 << 20);
    bool ok = true;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr)) {
            // The writer's end closed: all of it has come.
            ok = GetLastError() == ERROR_BROKEN_PIPE || failedWithLastError();
            break;
        }
        if (got == 0) break;
        DWORD wrote = 0;
        if (!WriteFile(out, buffer.data(), got, &wrote, nullptr) || wrote != got) {
            ok = failedWithLastError();
            break;
        }
    }
    CloseHandle(out);
    if (!ok) {
        DeleteFileW(name);
        return std::string();
    }
    copy.path = path;
    return path;
}

void useParentConsole() {
    // A window program has no console of its own; started from one, it writes there. Streams
    // already redirected to a file or a pipe stay where they are.
    const bool outSet = GetFileType(GetStdHandle(STD_OUTPUT_HANDLE)) != FILE_TYPE_UNKNOWN;
    const bool errSet = GetFileType(GetStdHandle(STD_ERROR_HANDLE)) != FILE_TYPE_UNKNOWN;
    if (outSet && errSet) return;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return;
    const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
    if (console == INVALID_HANDLE_VALUE) return;
    if (!outSet) {
        SetStdHandle(STD_OUTPUT_HANDLE, console);
        std::freopen("CONOUT$", "w", stdout);
    }
    if (!errSet) {
        SetStdHandle(STD_ERROR_HANDLE, console);
        std::freopen("CONOUT$", "w", stderr);
    }
}

}  // namespace tallow::console
