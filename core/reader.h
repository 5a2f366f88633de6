#pragma once

#include "core/database.h"

#include <memory>
#include <string>

namespace tallow {

inline constexpr std::size_t kFileHeaderSize = 25;
inline constexpr std::size_t kRecordHeaderSize = 26;
inline constexpr std::uint32_t kRecordMagic = 0x32443252;  // "R2D2" little-endian

// Reads the whole file and parses it; loaded payloads share the file image.
Database loadDatabase(const std::string& path);

// Parses a complete file image; `path` is only stored. Payloads are copied out of `bytes`.
Database parseDatabase(ByteView bytes, const std::string& path);

// Parses an image that payloads may share instead of copying.
Database parseDatabase(std::shared_ptr<const SharedBuffer> image, const std::string& path);

}  // namespace tallow
