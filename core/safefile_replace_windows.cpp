// Replacing a file on Windows: a copy as the backup, then the new content written beside the
// target and renamed over it.

#ifdef _WIN32

#include "core/safefile.h"
#include "core/writer.h"

#include <cstdio>
#include <filesystem>
#include <windows.h>

namespace fs = std::filesystem;

namespace tallow {

// The target keeps its old content until the rename, so a failed write leaves it as it was; a
// target that does not exist yet gets no backup. A backupPath already set in result stays set when
// a later step fails, since that copy has been made.
bool replaceFileSafely(const ReplaceRequest& request, ReplaceResult& result) {
    result = {};
    const fs::path target = fs::u8path(request.path);
    std::error_code ec;
    const fs::file_status status = fs::status(target, ec);
    const bool exists = fs::exists(status);
    if (exists && !fs::is_regular_file(status)) {
        result.error = "not a regular file";
        return false;
    }
    if (exists && request.backup) {
        std::string name = backupFileName(request.path);
        // A taken name gets .1, then .2 and so on, as when two saves fall in the same second.
        for (int n = 1; fs::exists(fs::u8path(name), ec); ++n) name = backupFileName(request.path) + "." + std::to_string(n);
        if (!fs::copy_file(target, fs::u8path(name), fs::copy_options::overwrite_existing, ec)) {
            result.error = ec.message();
            return false;
        }
        result.backupPath = name;
    }
    const fs::path temp = fs::u8path(request.path + ".tmp");
    std::FILE* f = _wfopen(temp.c_str(), L"wb");
    if (!f) {
        result.error = "the temporary file could not be created";
        return false;
    }
    class FileSink final : public ByteSink {
    public:
        explicit FileSink(std::FILE* f) : f_(f) {}
        bool put(const std::uint8_t* d, std::size_t n) override { return std::fwrite(d, 1, n, f_) == n; }
    private:
        std::FILE* f_;
    } sink(f);
    bool ok = request.produce(sink);
    // The call stands before && ok so that the flush and the close run even after produce has
    // failed; with the handle still open, Windows would refuse the remove below.
    ok = (std::fflush(f) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    // The rename sets ec afresh, so when ok holds the test below sees its outcome and nothing left
    // over from the status query.
    if (ok) fs::rename(temp, target, ec);
    if (!ok || ec) {
        fs::remove(temp, ec);
        result.error = "the file could not be written";
        return false;
    }
    return true;
}

void installSaveInterruptCleanup() {}

bool RemoveOnInterrupt::remember(const std::string&, Kind) { return false; }
void RemoveOnInterrupt::forget() {}

}  // namespace tallow

#endif
