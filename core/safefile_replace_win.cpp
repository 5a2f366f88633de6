// Replacing a file on Windows: the new content complete and flushed in a temporary file beside
// the target, the backup copied first, then ReplaceFileW, which keeps the replaced file's
// security descriptor, attributes and alternate streams. A file with more than one hard link
// is rewritten in place instead, so that every link keeps seeing it.
#include "core/safefile.h"

#include "core/platformfs.h"
#include "core/winpath.h"
#include "core/writer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>
#include <random>

namespace tallow {

namespace {

// The system's own words for an error, without the closing full stop and line end.
std::string systemText(DWORD error) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                            FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = length > 0 ? utf8FromWide(text, static_cast<int>(length)) : std::string();
    if (text != nullptr) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == '.' || out.back() == ' '))
        out.pop_back();
    if (out.empty()) out = "error " + std::to_string(error);
    if (!out.empty() && out[0] >= 'A' && out[0] <= 'Z') out[0] = static_cast<char>(out[0] - 'A' + 'a');
    return out;
}

// `path` made absolute: Wine's ReplaceFileW refuses relative names (as an invalid folder).
std::wstring absolutePath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return path;
    std::wstring full(size, L'\0');
    const DWORD got = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (got == 0 || got >= size) return path;
    full.resize(got);
    return full;
}

// Why a step failed, in words fit for a message; the common cases said plainly.
std::string reasonFor(DWORD error) {
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
        return "another program has the file open";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return "the disk is full";
    default:
        return systemText(error);
    }
}

class Handle {
public:
    explicit Handle(HANDLE h = INVALID_HANDLE_VALUE) : h_(h) {}
    ~Handle() { close(); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return h_; }
    bool valid() const { return h_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE h) {
        close();
        h_ = h;
    }
    bool close() {
        if (!valid()) return true;
        const bool ok = CloseHandle(h_) != 0;
        h_ = INVALID_HANDLE_VALUE;
        return ok;
    }

private:
    HANDLE h_;
};

// Collects small runs into large writes; remembers the first failure's error code.
class BufferedHandle final : public ByteSink {
public:
    explicit BufferedHandle(HANDLE h) : h_(h) { buffer_.reserve(kCapacity); }
    bool put(const std::uint8_t* data, std::size_t size) override {
        if (error_ != 0) return false;
        if (size >= kCapacity / 4) return flush() && writeOut(data, size);
        if (buffer_.size() + size > kCapacity && !flush()) return false;
        buffer_.insert(buffer_.end(), data, data + size);
        return true;
    }
    bool flush() {
        if (error_ != 0) return false;
        const bool ok = writeOut(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok;
    }
    DWORD error() const { return error_; }

private:
    static constexpr std::size_t kCapacity = 1 << 20;
    bool writeOut(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            DWORD wrote = 0;
            const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
            if (!WriteFile(h_, data, chunk, &wrote, nullptr) || wrote == 0) {
                error_ = GetLastError() ? GetLastError() : ERROR_WRITE_FAULT;
                return false;
            }
            data += wrote;
            size -= wrote;
        }
        return true;
    }
    HANDLE h_;
    std::vector<std::uint8_t> buffer_;
    DWORD error_ = 0;
};

// Writes the whole content through `h`, then flushes it to disk. 0, or the error code.
DWORD writeContent(HANDLE h, const ReplaceRequest& request) {
    BufferedHandle out(h);
    if (!request.produce(out) || !out.flush()) return out.error() ? out.error() : ERROR_WRITE_FAULT;
    if (!SetEndOfFile(h) || !FlushFileBuffers(h)) return GetLastError();
    return 0;
}

bool nameFree(const std::string& name) {
    return GetFileAttributesW(widePath(name).c_str()) == INVALID_FILE_ATTRIBUTES &&
           (GetLastError() == ERROR_FILE_NOT_FOUND || GetLastError() == ERROR_PATH_NOT_FOUND);
}

// A copy of `from` at the new name `to`, flushed to disk. 0, or the error code.
DWORD copyDurably(const std::string& from, const std::string& to) {
    const std::wstring target = widePath(to);
    if (!CopyFileW(widePath(from).c_str(), target.c_str(), TRUE)) return GetLastError();
    Handle copy(CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!copy.valid() || !FlushFileBuffers(copy.get())) {
        const DWORD error = GetLastError();
        copy.close();
        DeleteFileW(target.c_str());
        return error;
    }
    return 0;
}

constexpr int kBackupNameTries = 10000;

// A new file beside `near` under an unpredictable name, registered for removal on Ctrl+C.
struct Temporary {
    Handle file;
    std::string path;
    RemoveOnInterrupt cleanup;

    DWORD create(const std::string& beside) {
        static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
        const std::string base = fittingName(beside, 11);
        std::mt19937_64 random(static_cast<std::uint64_t>(GetCurrentProcessId()) ^
                               static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string candidate = base + ".tmp-";
            for (int i = 0; i < 6; ++i) candidate += letters[random() % (sizeof letters - 1)];
            cleanup.remember(candidate);
            HANDLE h = CreateFileW(widePath(candidate).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                file.reset(h);
                path = candidate;
                return 0;
            }
            if (GetLastError() != ERROR_FILE_EXISTS) {
                const DWORD error = GetLastError();
                cleanup.forget();
                return error;
            }
        }
        cleanup.forget();
        return ERROR_FILE_EXISTS;
    }
    void discard() {
        file.close();
        if (!path.empty()) DeleteFileW(widePath(path).c_str());
        path.clear();
        cleanup.forget();
    }
    void placed() {
        path.clear();
        cleanup.forget();
    }
    ~Temporary() { discard(); }
};

bool replaceImpl(const ReplaceRequest& request, ReplaceResult& result) {
    const std::string& target = request.path;
    const auto fail = [&](DWORD error) {
        result.error = reasonFor(error);
        return false;
    };
    if (isReservedDeviceName(target)) {
        result.error = "the name is one Windows keeps for a device";
        return false;
    }
    const std::wstring wideTarget = widePath(target);
    if (wideTarget.empty()) {
        result.error = "the name is not valid UTF-8";
        return false;
    }

    // 1. What stands at the target. Nothing is created before this.
    bool exists = false;
    BY_HANDLE_FILE_INFORMATION info{};
    {
        Handle probe(CreateFileW(wideTarget.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (probe.valid()) {
            exists = true;
            if (GetFileType(probe.get()) != FILE_TYPE_DISK || !GetFileInformationByHandle(probe.get(), &info) ||
                (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
                result.error = "not a regular file";
                return false;
            }
        } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
            return fail(GetLastError());
        }
    }
    // A read-only file keeps meaning "do not overwrite".
    if (exists && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY)) {
        result.error = "the file is read-only";
        return false;
    }
    const bool inPlace = exists && info.nNumberOfLinks > 1;
    // A file another program holds open without delete sharing cannot be replaced: said now,
    // before anything is made.
    if (exists && !inPlace) {
        Handle replaceable(CreateFileW(wideTarget.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
        if (!replaceable.valid()) return fail(GetLastError());
    }

    // 2. The new content, complete and flushed, before any backup is made.
    Temporary temp;
    if (!inPlace) {
        if (const DWORD error = temp.create(target)) return fail(error);
        if (const DWORD error = writeContent(temp.file.get(), request)) return fail(error);
        if (!temp.file.close()) return fail(GetLastError());
    }

    // 3. Backups: copies, flushed, of the old file and of the side files beside it.
    std::vector<std::string> sides;
    for (const std::string& suffix : request.sideSuffixes)
        if (pathKind(target + suffix) == PathKind::File) sides.push_back(suffix);
    if (request.backup && (exists || !sides.empty())) {
        std::string name;
        int n = 0;
        for (; n < kBackupNameTries; ++n) {
            name = backupFileName(target) + (n > 0 ? "." + std::to_string(n) : std::string());
            bool free = nameFree(name);
            for (const std::string& s : sides) free = free && nameFree(name + s);
            if (!free) continue;
            if (!exists) break;
            const DWORD error = copyDurably(target, name);
            if (error == ERROR_FILE_EXISTS) continue;
            if (error != 0) return fail(error);
            break;
        }
        if (n == kBackupNameTries) {
            result.error = "no free name for the backup (" + std::to_string(kBackupNameTries) + " tried)";
            return false;
        }
        if (exists) result.backupPath = name;
        for (const std::string& s : sides) {
            if (const DWORD error = copyDurably(target + s, name + s)) return fail(error);
            result.sideBackupPaths.push_back(name + s);
        }
    }

    // 4. The new content takes the target's place.
    if (!inPlace) {
        const std::wstring wideTemp = widePath(temp.path);
        const bool placed =
            exists ? ReplaceFileW(absolutePath(wideTarget).c_str(), absolutePath(wideTemp).c_str(), nullptr,
                                  REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != 0
                   : MoveFileExW(wideTemp.c_str(), wideTarget.c_str(), MOVEFILE_WRITE_THROUGH) != 0;
        if (!placed) return fail(GetLastError());
        temp.placed();
        // The attributes too (hidden, archive, not indexed), where the replacement did not
        // carry them already.
        constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        const DWORD now = GetFileAttributesW(wideTarget.c_str());
        if (exists && now != INVALID_FILE_ATTRIBUTES && (now & kKept) != (info.dwFileAttributes & kKept))
            SetFileAttributesW(wideTarget.c_str(), (now & ~kKept) | (info.dwFileAttributes & kKept));
        return true;
    }

    // In place: the old bytes come back from the backup (or a private copy) should the write fail.
    result.wroteInPlace = true;
    std::string restoreFrom = result.backupPath;
    Temporary scratch;
    if (restoreFrom.empty()) {
        if (const DWORD error = scratch.create(target)) return fail(error);
        scratch.file.close();
        if (!CopyFileW(wideTarget.c_str(), widePath(scratch.path).c_str(), FALSE)) return fail(GetLastError());
        restoreFrom = scratch.path;
    }
    Handle file(CreateFileW(wideTarget.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file.valid()) return fail(GetLastError());
    const DWORD error = writeContent(file.get(), request);
    if (error == 0) return true;
    file.close();
    CopyFileW(widePath(restoreFrom).c_str(), wideTarget.c_str(), FALSE);
    return fail(error);
}

}  // namespace

bool replaceFileSafely(const ReplaceRequest& request, ReplaceResult& result) {
    result = {};
    try {
        return replaceImpl(request, result);
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
        return false;
    }
}

bool syncFile(const std::string& path) {
    Handle h(CreateFileW(widePath(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr));
    if (!h.valid() || !FlushFileBuffers(h.get())) return failedWithLastError();
    return true;
}

// NTFS keeps its names in a journal of its own: a name made or renamed lasts without more.
bool syncFolderOf(const std::string&) { return true; }

}  // namespace tallow
