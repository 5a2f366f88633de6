#pragma once

#include "core/payload.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tallow {

// The largest file the format can address: every record position is 32 bits.
inline constexpr std::uint64_t kLargestImage = 0xFFFFFFFFull;

// Why a file could not be read.
enum class ReadFailure { None, CannotOpen, NotRegular, TooLarge, ReadError, OutOfMemory };

// Reads a whole file into one immutable buffer (large ones backed by huge pages where the
// system offers them), never blocking on the open. Regular files and pipes are read; devices
// and folders are refused, and so is anything larger than `limit`. Null on failure, with
// `failure` and `error` (the system's reason, where there is one) saying why.
std::shared_ptr<const SharedBuffer> readFileImage(const std::string& path, ReadFailure* failure = nullptr,
                                                  std::string* error = nullptr,
                                                  std::uint64_t limit = kLargestImage);

// How far the reading of a file has come, for work that follows the read on another thread.
class ReadProgress {
public:
    virtual ~ReadProgress() = default;
    // Blocks until the first `end` bytes are in or the read has ended; the count of leading
    // bytes in (at least `end` unless the read ended short or failed).
    virtual std::size_t waitFor(std::size_t end) = 0;
};

// What runs on the calling thread while a file is read: the image (sized as the file was
// when opened, its bytes valid only as far as `progress` says) and that size.
using FollowRead = std::function<void(const std::shared_ptr<const SharedBuffer>& image, std::size_t size,
                                      ReadProgress& progress)>;

// readFileImage, calling `follow` once on this thread while a large regular file is still
// being read front to back by helper threads, so that work on its first bytes overlaps the
// reading of the rest (after the read for small files and pipes; never when the read fails).
// The image returned is the one `follow` saw; when the file was cut shorter meanwhile it is
// smaller than the size `follow` was given, and work done on the bytes past it is void.
std::shared_ptr<const SharedBuffer> readFileImageFollowing(const std::string& path, const FollowRead& follow,
                                                           ReadFailure* failure = nullptr,
                                                           std::string* error = nullptr,
                                                           std::uint64_t limit = kLargestImage);

// A side file (notes, atom names): read only when it is a regular file of at most `limit`
// bytes, opened without blocking; nullopt otherwise, as if it were missing.
std::optional<std::string> readSideFile(const std::string& path, std::uint64_t limit = std::uint64_t{1} << 30);

// Asks for transparent huge pages over the whole 2 MiB pages inside [p, p + bytes): a large
// array that will be filled at once then costs a few faults instead of one per 4 KiB.
void adviseHugePages(void* p, std::size_t bytes);

}  // namespace tallow
