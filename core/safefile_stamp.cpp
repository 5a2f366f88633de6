// Whether a file is still the version that was read: other programs write it too.
#include "core/safefile.h"

#ifdef _WIN32
#include <chrono>
#include <filesystem>
#include <system_error>
#else
#include <sys/stat.h>
#endif

namespace tallow {

#ifdef _WIN32

// No inode here: the size and the write time (in the file system's own ticks) stand for it.
FileStamp fileStamp(const std::string& path) {
    namespace fs = std::filesystem;
    FileStamp stamp;
    std::error_code ec;
    const fs::path target = fs::u8path(path);
    const auto size = fs::file_size(target, ec);
    if (ec) return stamp;
    const auto written = fs::last_write_time(target, ec);
    if (ec) return stamp;
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
    stamp.exists = true;
    stamp.size = size;
    stamp.modifiedSeconds = ticks / 1000000000;
    stamp.modifiedNanoseconds = ticks % 1000000000;
    return stamp;
}

#else

FileStamp fileStamp(const std::string& path) {
    FileStamp stamp;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return stamp;
    stamp.exists = true;
    stamp.device = static_cast<std::uint64_t>(st.st_dev);
    stamp.inode = static_cast<std::uint64_t>(st.st_ino);
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.modifiedSeconds = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    stamp.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return stamp;
}

#endif

bool fileChangedSince(const std::string& path, const FileStamp& known) { return !(fileStamp(path) == known); }

}  // namespace tallow
