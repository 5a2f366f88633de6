// The file-system calls on Windows: the wide-character interfaces, so that every name opens
// whatever the ANSI code page is.
#include "core/platformfs.h"

#include "core/winpath.h"

#include <cerrno>
#include <cstdint>
#include <random>

namespace tallow {

// Converts in two passes, one to measure and one to fill. Empty or malformed input gives an empty
// string, which pathKind and probeReadable report as EINVAL.
std::wstring widePath(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()),
                                           nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    // Windows does not translate slashes in a prefixed path, so they are turned round before any
    // prefix is added.
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    // Short paths as they are; long ones absolute and prefixed, where the limit does not apply.
    if (wide.size() < 240 || wide.rfind(L"\\\\?\\", 0) == 0) return wide;
    // Asked with no buffer, the call returns the length including the terminating null; the second
    // call returns it without, so the resize below drops that extra character.
    const DWORD full = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (full == 0) return wide;
    std::wstring absolute(full, L'\0');
    const DWORD got = GetFullPathNameW(wide.c_str(), full, absolute.data(), nullptr);
    absolute.resize(got);
    // A network path needs its own prefix form: \\server\share\f loses its two leading backslashes
    // and becomes \\?\UNC\server\share\f.
    if (absolute.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

// A negative length means that `wide` ends in a null, which the conversion then counts and writes
// too; with an explicit length there is no null to remove.
std::string utf8FromWide(const wchar_t* wide, int length) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string out(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, length, out.data(), size, nullptr, nullptr);
    if (length < 0 && !out.empty()) out.pop_back();  // the terminating null
    return out;
}

// Folds Windows codes into the errno values that callers already word. Several codes share one
// value, so a caller that must tell them apart, as pathKind does, looks at the Windows code first.
// Codes without a case become EIO.
int errnoFromWindows(DWORD error) {
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
        return ENOENT;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
        return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    default:
        return EIO;
    }
}

// Returns false so that it can end a `call || failedWithLastError()` expression. It must directly
// follow the failed call, because another system call may overwrite the last error.
bool failedWithLastError() {
    errno = errnoFromWindows(GetLastError());
    return false;
}

namespace {

// Attributes of what stands at the path, links followed (the open follows them).
bool queryAttributes(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
    // Asking for attributes only, with all sharing allowed, lets this work on files that others
    // hold open. FILE_FLAG_BACKUP_SEMANTICS is required to open a folder at all.
    const HANDLE h = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    return ok;
}

// The last part of a path, without the folders.
std::string baseName(const std::string& path) {
    // The colon counts as a cut as well, so a drive-relative "C:NUL" still yields "NUL".
    const std::size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

}  // namespace

PathKind pathKind(const std::string& path) {
    const std::wstring wide = widePath(path);
    if (wide.empty()) {
        errno = EINVAL;
        return PathKind::Missing;
    }
    // Decided by name alone, before an open could reach the device itself.
    if (isReservedDeviceName(path)) return PathKind::Other;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!queryAttributes(wide, info)) {
        const DWORD error = GetLastError();
        // Not found becomes errno 0, meaning that nothing is there; any other failure, such as
        // access denied (EACCES), means that the system could not tell.
        errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : errnoFromWindows(error);
        return PathKind::Missing;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return PathKind::Folder;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) return PathKind::Other;
    return PathKind::File;
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return false;
    BY_HANDLE_FILE_INFORMATION ia{}, ib{};
    // File indexes are unique only within one volume, so the volume serial number must match as
    // well. A path that cannot be opened makes the answer false.
    return queryAttributes(widePath(a), ia) && queryAttributes(widePath(b), ib) &&
           ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
           ia.nFileIndexLow == ib.nFileIndexLow;
}

int probeReadable(const std::string& path, PathKind& kind) {
    kind = PathKind::Missing;
    // Reported as opened without touching the device; the caller learns from `kind` that it is not
    // a file.
    if (isReservedDeviceName(path)) {
        kind = PathKind::Other;
        return 0;
    }
    const std::wstring wide = widePath(path);
    if (wide.empty()) return EINVAL;
    // Unlike queryAttributes this asks for GENERIC_READ, so missing read permission or another
    // program's exclusive hold shows up here as an error.
    const HANDLE h = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return errnoFromWindows(GetLastError());
    BY_HANDLE_FILE_INFORMATION info{};
    int err = 0;
    // The handle type comes first because the file information query is meant for disk files;
    // pipes and devices are settled without it.
    if (GetFileType(h) != FILE_TYPE_DISK) kind = PathKind::Other;
    else if (!GetFileInformationByHandle(h, &info)) err = errnoFromWindows(GetLastError());
    else kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? PathKind::Folder : PathKind::File;
    CloseHandle(h);
    return err;
}

// Ctrl+C is handled on a thread of its own, which removes what is registered: the window in
// which it could find the folder made but not yet registered is a few instructions long.
bool makeUniqueFolder(std::string& path, const std::function<void()>& made) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Index of the first mark: "ab-XXXXXX" has 9 characters, so marks is 3 and positions 3 to 8
    // are replaced. A shorter path or another ending is refused with EINVAL.
    const std::size_t marks = path.size() >= 6 ? path.size() - 6 : std::string::npos;
    if (marks == std::string::npos || path.compare(marks, 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return false;
    }
    std::random_device device;
    // The clock and process id are mixed in so that names still differ between runs if the random
    // device repeats itself.
    std::mt19937_64 random((static_cast<std::uint64_t>(device()) << 32) ^ device() ^ GetTickCount64() ^
                           GetCurrentProcessId());
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Each attempt overwrites the same six positions, so `path` needs no reset between tries.
        // The minus one leaves out the array's terminating null.
        for (std::size_t i = marks; i < path.size(); ++i) path[i] = letters[random() % (sizeof letters - 1)];
        if (CreateDirectoryW(widePath(path).c_str(), nullptr)) {
            if (made) made();
            return true;
        }
        // Only a taken name is worth another try; a missing parent folder or denied access would
        // fail the same way each time.
        if (GetLastError() != ERROR_ALREADY_EXISTS) return failedWithLastError();
    }
    errno = EEXIST;
    return false;
}

bool createNewFile(const std::string& path) {
    if (isReservedDeviceName(path)) {
        errno = EINVAL;
        return false;
    }
    // CREATE_NEW refuses an existing name in the same step that creates the file.
    // FILE_FLAG_OPEN_REPARSE_POINT makes a link at `path` count as taken instead of being followed
    // to its target.
    const HANDLE h = CreateFileW(widePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failedWithLastError();
    CloseHandle(h);
    return true;
}

bool removeFile(const std::string& path) { return DeleteFileW(widePath(path).c_str()) || failedWithLastError(); }

bool removeFolder(const std::string& path) {
    return RemoveDirectoryW(widePath(path).c_str()) || failedWithLastError();
}

bool movePathIntoPlace(const std::string& from, const std::string& to, bool replace) {
    if (isReservedDeviceName(to)) {
        errno = EINVAL;
        return false;
    }
    // Without MOVEFILE_REPLACE_EXISTING the move itself refuses a name that is taken.
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    // Copying is not allowed in the flags, so a file moved to another volume fails with EXDEV
    // rather than being copied. Write-through delays the return until the move has reached the
    // disk.
    return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), flags) || failedWithLastError();
}

// A drive colon is not a separator here, unlike in baseName: "C:file" gives npos.
std::size_t lastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// Reduces the path to a bare upper-case name and compares that: "C:/tmp/com1 .txt" goes through
// "com1 .txt", "com1 " and "com1" to "COM1", which is reserved.
bool isReservedDeviceName(const std::string& path) {
    std::string name = baseName(path);
    // The device answers to its name before any extension, and trailing spaces do not count.
    name = name.substr(0, name.find('.'));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    // Maps ASCII letters only, so the result does not depend on the locale.
    for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (name == "CON" || name == "PRN" || name == "AUX" || name == "NUL" || name == "CONIN$" || name == "CONOUT$")
        return true;
    // Exactly one digit from 1 to 9 may follow, so "COM0" and "LPT10" are ordinary names.
    return name.size() == 4 && (name.compare(0, 3, "COM") == 0 || name.compare(0, 3, "LPT") == 0) &&
           name[3] >= '1' && name[3] <= '9';
}

}  // namespace tallow
