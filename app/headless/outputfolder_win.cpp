// The output folder on Windows: names joined to the folder's path and handed to the
// wide-character calls. The folder is held open without delete sharing, so that it cannot be
// renamed or removed while the files are written.
#include "app/headless/outputfolder.h"

#include "core/platformfs.h"
#include "core/safefile.h"
#include "core/winpath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>

namespace tallow {

namespace {

std::string joined(const QByteArray& folder, const QByteArray& name) {
    std::string path = folder.toStdString();
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + name.toStdString();
}

}  // namespace

OutputFolder::~OutputFolder() {
    if (handle_ != -1) CloseHandle(reinterpret_cast<HANDLE>(handle_));
}

bool OutputFolder::create(const QByteArray& path, bool& created) {
    created = false;
    if (isReservedDeviceName(path.toStdString())) return true;  // open() says what it is
    const std::wstring wide = widePath(path.toStdString());
    if (wide.empty()) {
        errno = EINVAL;
        return false;
    }
    created = CreateDirectoryW(wide.c_str(), nullptr) != 0;
    return created || GetLastError() == ERROR_ALREADY_EXISTS || failedWithLastError();
}

bool OutputFolder::open(const QByteArray& path) {
    path_ = path;
    if (isReservedDeviceName(path.toStdString())) {
        errno = ENOTDIR;
        return false;
    }
    const std::wstring wide = widePath(path.toStdString());
    const HANDLE h = CreateFileW(wide.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failedWithLastError();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(h, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(h);
        errno = ENOTDIR;
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(h);
    return true;
}

int OutputFolder::hasEntries() const {
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((widePath(path_.toStdString()) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_NOT_FOUND) return 0;
        failedWithLastError();
        return -1;
    }
    int result = 0;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") {
            result = 1;
            break;
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return result;
}

bool OutputFolder::writeFile(const QByteArray& name, const QByteArray& bytes, bool sync, bool replace) const {
    static std::atomic<unsigned> counter{0};
    const std::string target = joined(path_, name);
    std::string temp;
    RemoveOnInterrupt cleanup;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temp = joined(path_, '.' + name + ".part-" + QByteArray::number(static_cast<qulonglong>(GetCurrentProcessId())) +
                                 '-' + QByteArray::number(counter.fetch_add(1)));
        h = CreateFileW(widePath(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) return failedWithLastError();
        if (h != INVALID_HANDLE_VALUE) cleanup.remember(temp);
    }
    if (h == INVALID_HANDLE_VALUE) {
        errno = EEXIST;
        return false;
    }
    bool ok = true;
    int savedErrno = 0;
    for (qsizetype done = 0; ok && done < bytes.size();) {
        const DWORD chunk = static_cast<DWORD>(std::min<qsizetype>(bytes.size() - done, 1 << 30));
        DWORD wrote = 0;
        ok = WriteFile(h, bytes.constData() + done, chunk, &wrote, nullptr) && wrote > 0;
        done += wrote;
    }
    if (ok && sync) ok = FlushFileBuffers(h) != 0;
    if (!ok) savedErrno = errnoFromWindows(GetLastError());
    CloseHandle(h);
    if (ok && !movePathIntoPlace(temp, target, replace)) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        DeleteFileW(widePath(temp).c_str());
        errno = savedErrno;
    }
    return ok;
}

// Windows has no call that flushes a folder's files at once (only a whole volume, for
// administrators): the files written without `sync` reach the disk in the system's time.
void OutputFolder::syncWrittenFiles() const {}

// NTFS keeps its names in a journal of its own.

void OutputFolder::syncFolder() const {}

}  // namespace tallow
