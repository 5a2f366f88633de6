#pragma once

#include "core/payload.h"

#include <cstdint>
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

// A side file (notes, atom names): read only when it is a regular file of at most `limit`
// bytes, opened without blocking; nullopt otherwise, as if it were missing.
std::optional<std::string> readSideFile(const std::string& path, std::uint64_t limit = std::uint64_t{1} << 30);

// Asks for transparent huge pages over the whole 2 MiB pages inside [p, p + bytes): a large
// array that will be filled at once then costs a few faults instead of one per 4 KiB.
void adviseHugePages(void* p, std::size_t bytes);

}  // namespace tallow
