#include "core/writer.h"

#include "core/reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace tallow {
namespace {

void putU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::array<std::uint8_t, kFileHeaderSize> fileHeader(const Database& db) {
    std::array<std::uint8_t, kFileHeaderSize> h{};
    std::memcpy(h.data(), "AOLDB-25", 8);
    h[8] = 0;
    for (std::size_t i = 0; i < 4; ++i) putU32(h.data() + 9 + 4 * i, db.header[i]);
    return h;
}

std::array<std::uint8_t, kRecordHeaderSize> recordHeader(const Record& r, std::uint32_t position) {
    std::array<std::uint8_t, kRecordHeaderSize> h{};
    putU32(h.data(), kRecordMagic);
    putU32(h.data() + 4, r.gid);
    putU32(h.data() + 8, static_cast<std::uint32_t>(r.payload.size()));
    h[12] = static_cast<std::uint8_t>(r.flags & 0xFF);
    h[13] = static_cast<std::uint8_t>(r.flags >> 8);
    putU32(h.data() + 14, r.aux1);
    putU32(h.data() + 18, r.aux2);
    putU32(h.data() + 22, position);
    return h;
}

std::uint64_t imageSize(const Database& db) {
    std::uint64_t total = kFileHeaderSize;
    for (const Record& r : db.records) total += kRecordHeaderSize + r.payload.size();
    return total;
}

// Emits the image as a sequence of byte runs; `sink(data, size)` returns false to stop.
// The one place that lays out the file, for both the in-memory image and the file writer.
template <typename Sink>
bool emitImage(const Database& db, Sink&& sink) {
    const auto header = fileHeader(db);
    if (!sink(header.data(), header.size())) return false;
    std::uint64_t position = kFileHeaderSize;
    for (const Record& r : db.records) {
        const auto h = recordHeader(r, static_cast<std::uint32_t>(position));
        if (!sink(h.data(), h.size())) return false;
        if (!r.payload.empty() && !sink(r.payload.data(), r.payload.size())) return false;
        position += kRecordHeaderSize + r.payload.size();
    }
    return true;
}

#ifndef _WIN32
bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Collects small runs into large writes; large payloads go straight to the file.
class BufferedFile {
public:
    explicit BufferedFile(int fd) : fd_(fd) { buffer_.reserve(kCapacity); }
    bool put(const std::uint8_t* data, std::size_t size) {
        if (size >= kCapacity / 4) return flush() && writeOut(data, size);
        if (buffer_.size() + size > kCapacity && !flush()) return false;
        buffer_.insert(buffer_.end(), data, data + size);
        return true;
    }
    bool flush() {
        const bool ok = writeOut(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok;
    }

private:
    static constexpr std::size_t kCapacity = 1 << 20;
    static constexpr std::uint64_t kWritebackStep = 16 << 20;

    bool writeOut(const std::uint8_t* data, std::size_t size) {
        if (!writeAll(fd_, data, size)) return false;
        written_ += size;
#ifdef __linux__
        // Start writing each finished stretch to disk now, so that the final sync finds
        // little left to wait for; this only starts the writeback and never blocks on it.
        if (written_ - startedWriteback_ >= kWritebackStep) {
            ::sync_file_range(fd_, static_cast<off_t>(startedWriteback_),
                              static_cast<off_t>(written_ - startedWriteback_), SYNC_FILE_RANGE_WRITE);
            startedWriteback_ = written_;
        }
#endif
        return true;
    }

    int fd_;
    Bytes buffer_;
    std::uint64_t written_ = 0;
    std::uint64_t startedWriteback_ = 0;
};
#endif

#ifndef _WIN32
// Copies `from` to `to` (in the same folder) through a temporary file named like the save's
// own, synced and then renamed, so that a backup name never stands for a half-copied file,
// whatever stops the copy.
bool copyFileDurably(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(in);
        return false;
    }
    std::string tempPath = from + ".tmp-XXXXXX";
    const int out = ::mkstemp(tempPath.data());
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = ::fchmod(out, st.st_mode & 07777) == 0;
    Bytes buffer(1 << 20);
    while (ok) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = writeAll(out, buffer.data(), static_cast<std::size_t>(n));
    }
    ::close(in);
    ok = ok && ::fsync(out) == 0;
    ok = (::close(out) == 0) && ok;
    ok = ok && ::rename(tempPath.c_str(), to.c_str()) == 0;
    if (!ok) ::unlink(tempPath.c_str());
    return ok;
}
#else
bool copyFileDurably(const std::string& from, const std::string& to) {
    std::error_code ec;
    const fs::path temp = fs::u8path(to + ".tmp");
    if (!fs::copy_file(fs::u8path(from), temp, fs::copy_options::overwrite_existing, ec) || ec) {
        fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, fs::u8path(to), ec);
    if (ec) fs::remove(temp, ec);
    return !ec;
}
#endif

}  // namespace

Bytes serializeDatabase(const Database& db) {
    Bytes out;
    out.reserve(90 * db.records.size() + kFileHeaderSize);
    emitImage(db, [&](const std::uint8_t* data, std::size_t size) {
        out.insert(out.end(), data, data + size);
        return true;
    });
    return out;
}

bool fitsFileFormat(const Database& db) { return imageSize(db) <= 0xFFFFFFFFull; }

#ifndef _WIN32
bool writeDatabaseFile(const Database& db, const std::string& path) {
    if (!fitsFileFormat(db)) return false;

    // Write beside the real file, so that a link keeps pointing at the new content.
    fs::path target(path);
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        const fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = resolved;
    }
    struct stat targetStat {};
    const bool targetExists = ::stat(target.c_str(), &targetStat) == 0;
    if (targetExists && S_ISDIR(targetStat.st_mode)) return false;
    // Renaming only needs the folder to be writable; a target the user may not write keeps
    // meaning "do not overwrite", as it would for a write in place.
    if (targetExists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) return false;

    std::string tempPath = target.string() + ".tmp-XXXXXX";
    const int fd = ::mkstemp(tempPath.data());
    if (fd < 0) return false;

    mode_t mode;
    if (targetExists) {
        mode = targetStat.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    BufferedFile out(fd);
    bool ok = ::fchmod(fd, mode) == 0 || !targetExists;
    ok = ok && emitImage(db, [&](const std::uint8_t* data, std::size_t size) { return out.put(data, size); });
    ok = ok && out.flush();
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tempPath.c_str());
        return false;
    }
    // Make the rename itself durable.
    const std::string folder = target.has_parent_path() ? target.parent_path().string() : std::string(".");
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}
#else
bool writeDatabaseFile(const Database& db, const std::string& path) {
    if (!fitsFileFormat(db)) return false;
    const fs::path target = fs::u8path(path);
    std::error_code statusError;
    const fs::file_status status = fs::status(target, statusError);
    if (fs::exists(status) && (fs::is_directory(status) || (status.permissions() & fs::perms::owner_write) == fs::perms::none))
        return false;
    const fs::path temp = fs::u8path(path + ".tmp");
    std::FILE* f = _wfopen(temp.c_str(), L"wb");
    if (!f) return false;
    bool ok = emitImage(db, [&](const std::uint8_t* data, std::size_t size) {
        return std::fwrite(data, 1, size, f) == size;
    });
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    std::error_code ec;
    if (ok) fs::rename(temp, target, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        return false;
    }
    return true;
}
#endif

std::string backupFileName(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return path + "." + stamp + ".bak";
}

bool saveDatabase(const Database& db, const std::string& path, std::string* backupPath, std::string* error) {
    if (backupPath) backupPath->clear();
    if (error) error->clear();
    const auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // Refuse before touching anything: such an image cannot be written correctly.
    if (!fitsFileFormat(db)) return fail("the file would pass 4 GiB");
    std::error_code ec;
    const fs::path target = fs::u8path(path);
    if (fs::exists(target, ec) && !ec) {
        std::string name = backupFileName(path);
        for (int n = 1; fs::exists(fs::symlink_status(fs::u8path(name), ec)) && !ec; ++n)
            name = backupFileName(path) + "." + std::to_string(n);
        errno = 0;
        if (!copyFileDurably(path, name)) return fail(errno ? std::strerror(errno) : "the backup could not be made");
        if (backupPath) *backupPath = name;
    }
    errno = 0;
    if (!writeDatabaseFile(db, path)) return fail(errno ? std::strerror(errno) : "the file could not be written");
    return true;
}

}  // namespace tallow
