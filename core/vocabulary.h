#pragma once

#include "core/database.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace tallow {

inline constexpr std::uint16_t kFlagComp = 0x0100;
inline constexpr std::uint16_t kFlagEnc = 0x0200;
inline constexpr std::uint16_t kFlagDel = 0x0400;
inline constexpr std::uint16_t kFlagExp = 0x0800;
inline constexpr std::uint16_t kFlagDod = 0x1000;
inline constexpr std::uint16_t kFlagPerm = 0x2000;
inline constexpr std::uint16_t kFlagRes14 = 0x4000;
inline constexpr std::uint16_t kFlagRes15 = 0x8000;

// The one byte that every payload with the enc bit is combined with (exclusive-or).
inline constexpr std::uint8_t kEncMask = 0xA5;

// "atoms", "binary", "list", "picture", "text", 'x' for other printable letters, 0x.. otherwise.
std::string typeName(std::uint8_t typeLetter);
inline std::string typeName(const Record& r) { return typeName(r.typeLetter()); }

// Set flag names in bit order joined by "|", or "-".
std::string flagNames(const Record& r);

// The payload with the enc coding undone (a copy).
Bytes decodedPayload(const Record& r);

// The decoded payload without a copy when the enc bit is clear: `scratch` holds the
// decoded bytes otherwise. The view stays valid while the record and `scratch` live.
ByteView decodedView(const Record& r, Bytes& scratch);

// The stored form of a record's decoded content under the flags word `flags`: coded when the
// enc bit is set, so that decodedPayload of the result gives `decoded` back.
Payload payloadFromDecoded(std::uint16_t flags, Payload decoded);

// "JG-art", "GIF", "JPEG", "BMP", "PNG", or an empty view for none.
std::string_view pictureKind(ByteView bytes);

// The picture inside a binary payload, or empty.
Bytes findEmbeddedImage(ByteView bytes);

// A BMP file made from a bare BITMAPINFOHEADER bitmap, or empty.
Bytes wrapEmbeddedDib(ByteView bytes);

// Hex dump rows of the first `limit` bytes, each line ended by "\n".
std::string hexDump(ByteView bytes, std::size_t limit);

// The shared number formats of every text the program shows.
std::string gidHex8(std::uint32_t gid);          // "0000002a"
std::string gidText(std::uint32_t gid);          // "0x0000002a"
std::string hexNoPad(std::uint64_t value);       // "2a"
std::string flagsColumnText(const Record& r);    // "0x0461 [enc|del]"

}  // namespace tallow
