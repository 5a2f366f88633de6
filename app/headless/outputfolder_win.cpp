// The output folder on Windows: names joined to the folder's path and handed to the
// wide-character calls. The folder is held open without delete sharing, so that it cannot be
// renamed or removed while the files are written.
#include "app/headless/outputfolder.h"

#include "app/headless/filenames.h"
#include "core/platformfs.h"
#include "core/safefile.h"
#include "core/winpath.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cwchar>
#include <string>
#include <vector>

namespace tallow {

namespace {

std::string joined(const QByteArray& folder, const QByteArray& name) {
    std::string path = folder.toStdString();
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
    return path + name.toStdString();
}

// The reason the last failure on this thread had: the safe replacement's words, or errno's.
QString& lastFailure() {
    thread_local QString text;
    return text;
}

bool failedWith(int error) {
    lastFailure() = systemReason(error);
    errno = error;
    return false;
}

// True for the temporary names writeFile() makes: ".NAME.part-PID-N".
bool isPartName(const std::wstring& name) {
    if (name.empty() || name[0] != L'.') return false;
    const std::size_t part = name.find(L".part-", 1);
    if (part == std::wstring::npos) return false;
    std::size_t p = part + 6;
    const auto digits = [&] {
        const std::size_t start = p;
        while (p < name.size() && name[p] >= L'0' && name[p] <= L'9') ++p;
        return p != start;
    };
    if (!digits() || p >= name.size() || name[p] != L'-') return false;
    ++p;
    return digits() && p == name.size();
}

}  // namespace

OutputFolder::~OutputFolder() {
    if (lock_ != -1) {
        ReleaseMutex(reinterpret_cast<HANDLE>(lock_));
        CloseHandle(reinterpret_cast<HANDLE>(lock_));
    }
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

// Windows locks no folder for a process: the lock is a named mutex of the session, named after
// the folder's volume and file index, which the system releases should the program die.
bool OutputFolder::lock(bool& heldElsewhere) {
    heldElsewhere = false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(reinterpret_cast<HANDLE>(handle_), &info)) return failedWithLastError();
    wchar_t name[96];
    swprintf(name, sizeof name / sizeof name[0], L"Local\\tallowmere-extract-%08lx-%08lx%08lx",
             static_cast<unsigned long>(info.dwVolumeSerialNumber), static_cast<unsigned long>(info.nFileIndexHigh),
             static_cast<unsigned long>(info.nFileIndexLow));
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name);
    if (mutex == nullptr) return failedWithLastError();
    const DWORD waited = WaitForSingleObject(mutex, 0);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        heldElsewhere = true;
        errno = EWOULDBLOCK;
        return false;
    }
    lock_ = reinterpret_cast<std::intptr_t>(mutex);
    return true;
}

void OutputFolder::removeLeftoverParts() const {
    const std::wstring folder = widePath(path_.toStdString());
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    std::vector<std::wstring> parts;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && isPartName(found.cFileName))
            parts.emplace_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    for (const std::wstring& name : parts) DeleteFileW((folder + L"\\" + name).c_str());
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
    if (isReservedDeviceName(target)) return failedWith(EINVAL);
    if (replace && pathKind(target) != PathKind::Missing) {
        // A file that stands there keeps what it was (attributes, security, streams, links),
        // as a saved database does.
        ReplaceRequest request;
        request.path = target;
        request.produce = [&bytes](ByteSink& sink) {
            return sink.put(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
        };
        ReplaceResult result;
        if (replaceFileSafely(request, result)) return true;
        lastFailure() = QString::fromStdString(result.error);
        errno = 0;
        return false;
    }
    std::string temp;
    RemoveOnInterrupt cleanup;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 100 && h == INVALID_HANDLE_VALUE; ++attempt) {
        temp = joined(path_, '.' + name + ".part-" + QByteArray::number(static_cast<qulonglong>(GetCurrentProcessId())) +
                                 '-' + QByteArray::number(counter.fetch_add(1)));
        h = CreateFileW(widePath(temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return failedWith(errnoFromWindows(GetLastError()));
        if (h != INVALID_HANDLE_VALUE) cleanup.remember(temp);
    }
    if (h == INVALID_HANDLE_VALUE) return failedWith(EEXIST);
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
        return failedWith(savedErrno);
    }
    return true;
}

QString OutputFolder::lastFailureReason() { return lastFailure(); }

// Windows has no call that flushes a folder's files at once (only a whole volume, for
// administrators): the files written without `sync` reach the disk in the system's time.
void OutputFolder::syncWrittenFiles() const {}

// NTFS keeps its names in a journal of its own.

void OutputFolder::syncFolder() const {}

}  // namespace tallow
