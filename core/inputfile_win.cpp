// Reading files on Windows, through the wide-character calls. A file in a folder is opened by
// its joined path; a link (a reparse point) is followed only when the file it leads to lies
// inside the folder, as the system names both once every link is resolved.
#include "core/inputfile.h"

#include "core/platformfs.h"
#include "core/winpath.h"

#include <cerrno>

namespace tallow {

namespace {

// FILE_FLAG_BACKUP_SEMANTICS lets CreateFileW open folders too, so that describe can report one
// instead of the open failing. Passing FILE_FLAG_OPEN_REPARSE_POINT in `flags` opens a link
// itself; 0 follows it.
HANDLE openForReading(const std::wstring& path, DWORD flags) {
    return CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | flags, nullptr);
}

// The path the system gives the open file once every link is resolved, upper-cased for a
// comparison that ignores case as the file system does.
std::wstring finalPath(HANDLE h) {
    // With no buffer the call returns the length including the closing null, while a successful
    // second call returns it without: 21, then 20 for a path of 20 characters. A second result
    // that is not smaller means the path no longer fitted, and the answer is then empty, as on
    // failure.
    const DWORD length = GetFinalPathNameByHandleW(h, nullptr, 0, FILE_NAME_NORMALIZED);
    if (length == 0) return std::wstring();
    std::wstring path(length, L'\0');
    const DWORD got = GetFinalPathNameByHandleW(h, path.data(), length, FILE_NAME_NORMALIZED);
    path.resize(got < length ? got : 0);
    CharUpperBuffW(path.data(), static_cast<DWORD>(path.size()));
    return path;
}

// A folder missing along the path counts the same as a missing file.
bool missingError(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

}  // namespace

// Fills in kind and size from the open handle, for open and openFile alike. What is not on a disk
// succeeds with both kinds false and size 0; a failed query closes the handle.
bool InputFile::describe() {
    const HANDLE h = reinterpret_cast<HANDLE>(handle_);
    regular_ = folder_ = false;
    size_ = 0;
    if (GetFileType(h) != FILE_TYPE_DISK) return true;  // a device or a pipe: not regular
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) {
        // Taken before close(), whose CloseHandle call may replace the last error.
        const DWORD error = GetLastError();
        close();
        errno = errnoFromWindows(error);
        return false;
    }
    folder_ = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    regular_ = !folder_ && !(info.dwFileAttributes & FILE_ATTRIBUTE_DEVICE);
    // The size comes in two 32-bit halves: high 1 and low 5 give 4294967301. Without the cast, the
    // shift by 32 would be undefined on a 32-bit value.
    size_ = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return true;
}

// The handle value -2 stands for a reserved device name: nothing is opened in the system, isOpen()
// holds, and the fields cleared by close() leave it neither regular nor a folder. The other
// methods must test for -2 before passing the handle on.
bool InputFile::open(const std::string& path) {
    close();
    if (isReservedDeviceName(path)) {
        // A device answers to its name in every folder; it is never a file to read.
        handle_ = -2;
        return true;
    }
    const std::wstring wide = widePath(path);
    if (wide.empty()) {
        errno = EINVAL;
        return false;
    }
    const HANDLE h = openForReading(wide, 0);
    if (h == INVALID_HANDLE_VALUE) return failedWithLastError();
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return describe();
}

void InputFile::close() {
    if (handle_ != -1 && handle_ != -2) CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
    regular_ = folder_ = false;
    size_ = 0;
}

long long InputFile::read(void* data, std::size_t size) {
    if (handle_ == -2) return 0;
    DWORD got = 0;
    // ReadFile counts in 32 bits: a request for exactly 4 GiB would be cut to 0 and look like the
    // end of the file. Capped at 1 GiB, a large request comes back short and the caller asks
    // again.
    const DWORD want = static_cast<DWORD>(size < (1u << 30) ? size : (1u << 30));
    if (!ReadFile(reinterpret_cast<HANDLE>(handle_), data, want, &got, nullptr)) {
        // A pipe whose writer has closed it reports an error here; to the caller it is simply the
        // end of the data.
        if (GetLastError() == ERROR_BROKEN_PIPE || GetLastError() == ERROR_HANDLE_EOF) return 0;
        failedWithLastError();
        return -1;
    }
    return got;
}

bool InputFile::rewind() {
    if (handle_ == -2) return true;
    LARGE_INTEGER start{};
    return SetFilePointerEx(reinterpret_cast<HANDLE>(handle_), start, nullptr, FILE_BEGIN) || failedWithLastError();
}

InputFolder::~InputFolder() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool InputFolder::open(const std::string& path) {
    path_ = path;
    // openFile and names append straight to path_, so it has to end in a separator: "C:/data"
    // becomes "C:/data/".
    if (!path_.empty() && path_.back() != '/' && path_.back() != '\\') path_ += '/';
    const std::wstring wide = widePath(path);
    if (wide.empty()) {
        errno = EINVAL;
        return false;
    }
    // Held without delete sharing: the folder cannot be renamed away while it is read.
    const HANDLE h = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failedWithLastError();
    handle_ = reinterpret_cast<std::intptr_t>(h);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info)) return failedWithLastError();
    if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = ENOTDIR;
        return false;
    }
    std::wstring real = finalPath(h);
    if (real.empty()) return failedWithLastError();
    // The closing backslash keeps a sibling with a longer name from matching: a path under
    // "C:\DATABASE\" does not begin with "C:\DATA\". finalPath upper-cased it, so the targets
    // compared with it must come from finalPath too.
    if (real.back() != L'\\') real += L'\\';
    realPath_ = utf8FromWide(real.c_str(), static_cast<int>(real.size()));
    return true;
}

// Opens the name without following a link, and opens it a second time only if it proves to be one.
// Each handle is either closed here or handed to `file`, which then owns it.
InputFolder::Opened InputFolder::openFile(const std::string& name, InputFile& file) const {
    file.close();
    const std::string path = path_ + name;
    if (isReservedDeviceName(name)) {
        file.open(path);
        return Opened::File;
    }
    const std::wstring wide = widePath(path);
    if (wide.empty()) {
        errno = EINVAL;
        return Opened::Failed;
    }
    // What stands at the name itself, a link not followed.
    const HANDLE itself = openForReading(wide, FILE_FLAG_OPEN_REPARSE_POINT);
    if (itself == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = errnoFromWindows(error);
        return missingError(error) ? Opened::Missing : Opened::Failed;
    }
    FILE_ATTRIBUTE_TAG_INFO tag{};
    // Only symbolic links and mount points (junctions) lead to another place by name; entries with
    // other reparse tags are taken as the files they stand for.
    const bool isLink = GetFileInformationByHandleEx(itself, FileAttributeTagInfo, &tag, sizeof tag) &&
                        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
                        (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT);
    // The handle that was examined is the one kept, so the name is not looked up again.
    if (!isLink) {
        file.handle_ = reinterpret_cast<std::intptr_t>(itself);
        return file.describe() ? Opened::File : Opened::Failed;
    }
    // This handle refers to the link, not to its target, so a second open without the flag has to
    // follow it.
    CloseHandle(itself);
    const HANDLE followed = openForReading(wide, 0);
    if (followed == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = errnoFromWindows(error);
        return missingError(error) ? Opened::Missing : Opened::Failed;
    }
    // The path is asked of the opened handle rather than worked out from the name, so the test
    // concerns the same file that will be read. If finalPath fails, the empty target does not
    // match realPath_ and the link counts as leading outside.
    const std::string target = [&] {
        const std::wstring w = finalPath(followed);
        return utf8FromWide(w.c_str(), static_cast<int>(w.size()));
    }();
    if (target.compare(0, realPath_.size(), realPath_) != 0) {
        CloseHandle(followed);
        return Opened::LinkOutside;
    }
    file.handle_ = reinterpret_cast<std::intptr_t>(followed);
    return file.describe() ? Opened::File : Opened::Failed;
}

bool InputFolder::names(std::vector<std::string>& out) const {
    // Lists by path_ with a wildcard, not through the held folder handle. FindFirstFileW already
    // delivers the first entry, hence the loop that tests at its end.
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((widePath(path_ + "*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        // No match at all is an empty listing, not a failure.
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return true;
        return failedWithLastError();
    }
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") out.push_back(utf8FromWide(name.c_str(), static_cast<int>(name.size())));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return true;
}

}  // namespace tallow
