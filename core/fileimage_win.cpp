// Reading files on Windows: through the input-file interface, whole, into one vector.

#include "core/fileimage.h"
#include "core/fileimage_detail.h"
#include "core/inputfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>

namespace tallow {

using fileimage_detail::FailureReport;
using fileimage_detail::ReadDone;
using fileimage_detail::VectorBuffer;

namespace {

// Opened through the input-file interface, which shares the file for deletion: another
// program may replace or remove it while it is read, as on POSIX systems.
std::shared_ptr<const SharedBuffer> readWhole(const std::string& path, ReadFailure* failure, std::string* error,
                                              std::uint64_t limit) {
    FailureReport report(failure, error);
    const auto fail = [&report](ReadFailure why, int err) { return report.fail(why, err); };
    InputFile file;
    if (!file.open(path)) return fail(ReadFailure::CannotOpen, errno);
    if (file.isFolder()) return fail(ReadFailure::CannotOpen, EISDIR);
    if (!file.isRegular()) return fail(ReadFailure::NotRegular, 0);
    if (file.size() > limit) return fail(ReadFailure::TooLarge, 0);
    try {
        auto buffer = std::make_shared<VectorBuffer>();
        buffer->bytes.resize(static_cast<std::size_t>(file.size()));
        std::size_t done = 0;
        for (;;) {
            if (done == buffer->bytes.size()) {
                if (buffer->bytes.size() >= limit) break;
                buffer->bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(buffer->bytes.size() + 65536, limit)));
            }
            const long long n = file.read(buffer->bytes.data() + done, buffer->bytes.size() - done);
            if (n < 0) return fail(ReadFailure::ReadError, errno);
            if (n == 0) break;
            done += static_cast<std::size_t>(n);
        }
        // A file that grew to the limit while it was read: one byte more tells.
        std::uint8_t probe = 0;
        if (done >= limit && file.read(&probe, 1) > 0) return fail(ReadFailure::TooLarge, 0);
        buffer->bytes.resize(done);
        return buffer;
    } catch (const std::bad_alloc&) {
        return fail(ReadFailure::OutOfMemory, ENOMEM);
    }
}

}  // namespace

// Read whole first: whoever follows the read starts once it is over.
std::shared_ptr<const SharedBuffer> readFileImageFollowing(const std::string& path, const FollowRead& follow,
                                                           ReadFailure* failure, std::string* error,
                                                           std::uint64_t limit) {
    auto image = readWhole(path, failure, error, limit);
    if (image && follow) {
        ReadDone done(image->size());
        follow(image, image->size(), done);
    }
    return image;
}

std::optional<std::string> readSideFile(const std::string& path, std::uint64_t limit) {
    auto image = readWhole(path, nullptr, nullptr, limit);
    if (!image) return std::nullopt;
    return std::string(reinterpret_cast<const char*>(image->data()), image->size());
}

// Windows has no transparent huge pages to ask for.
void adviseHugePages(void*, std::size_t) {}

}  // namespace tallow
