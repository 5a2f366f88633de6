/*
 * Turns a record's type, flags and payload into display text, undoes or applies the payload's byte
 * mask, and digs pictures out of raw bytes. The enc bit in the flags decides whether a payload is
 * masked, and because exclusive-or is its own inverse the same step codes and decodes. The picture
 * functions look at the bytes as given, so a masked payload has to be decoded before it reaches
 * them. Nothing is kept between calls, and a failed search gives an empty result, not an error.
 */
#include "core/vocabulary.h"

#include <algorithm>
#include <utility>
#include <cstdio>

namespace tallow {
namespace {

// Little-endian, with no bounds check: the caller must know that four bytes follow at. The casts
// come before the shifts so that a top byte of 0x80 or more does not land in the sign bit of an
// int.
std::uint32_t readU32(ByteView b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::uint16_t readU16(ByteView b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

void putU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Clamps instead of failing: of 48 bytes, a window of 16 at 40 is the last 8, and one starting at
// or past the end is empty.
ByteView window(ByteView bytes, std::size_t start, std::size_t length) {
    if (start >= bytes.size()) return {};
    return bytes.subspan(start, std::min(length, bytes.size() - start));
}

}  // namespace

std::string typeName(std::uint8_t letter) {
    switch (letter) {
    case 'a': return "atoms";
    case 'b': return "binary";
    case 'l': return "list";
    case 'p': return "picture";
    case 't': return "text";
    default: break;
    }
    if (letter >= 0x20 && letter <= 0x7E) return std::string("'") + static_cast<char>(letter) + "'";
    return "0x" + hexNoPad(letter);
}

std::string flagNames(const Record& r) {
    static const char* const names[8] = {"comp", "enc", "del", "exp", "dod", "perm", "res14", "res15"};
    std::string out;
    for (int bit = 0; bit < 8; ++bit) {
        // The names pair with bits 8 to 15 and the low byte is ignored: 0x0661 gives "enc|del".
        if (r.flags & (0x0100u << bit)) {
            if (!out.empty()) out += '|';
            out += names[bit];
        }
    }
    return out.empty() ? "-" : out;
}

Bytes decodedPayload(const Record& r) {
    Bytes out = r.payload.toBytes();
    if (r.flags & kFlagEnc)
        for (auto& b : out) b ^= kEncMask;
    return out;
}

// When the enc bit is set the view points into scratch, so a second call with the same scratch
// spoils the view from the first.
ByteView decodedView(const Record& r, Bytes& scratch) {
    if (!(r.flags & kFlagEnc)) return r.payload.view();
    scratch.assign(r.payload.begin(), r.payload.end());  // reuses the scratch's capacity
    for (auto& b : scratch) b ^= kEncMask;
    return scratch;
}

Payload payloadFromDecoded(std::uint16_t flags, Payload decoded) {
    if (!(flags & kFlagEnc)) return decoded;
    // Masking twice restores the byte: 0x41 becomes 0xE4, and 0xE4 becomes 0x41 again.
    Bytes coded = decoded.toBytes();
    for (auto& b : coded) b ^= kEncMask;
    return Payload(std::move(coded));
}

std::string_view pictureKind(ByteView b) {
    const std::size_t n = b.size();
    // Each length test comes first so that a short view is never read past its end.
    if (n >= 2 && b[0] == 0x4A && b[1] == 0x47) return "JG-art";
    if (n >= 3 && b[0] == 0x47 && b[1] == 0x49 && b[2] == 0x46) return "GIF";
    if (n >= 2 && b[0] == 0xFF && b[1] == 0xD8) return "JPEG";
    if (n >= 6 && b[0] == 0x42 && b[1] == 0x4D) return "BMP";
    if (n >= 4 && b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return "PNG";
    return {};
}

Bytes findEmbeddedImage(ByteView bytes) {
    const std::size_t size = bytes.size();
    // With at least 48 bytes, size - 8 below cannot wrap and offset 40 still has 8 bytes behind
    // it.
    if (size < 48) return {};
    std::size_t start = 0;
    bool found = false;
    if (bytes[0] == 0x01 && bytes[1] == 0x00 && !pictureKind(window(bytes, 40, 16)).empty()) {
        start = 40;
        found = true;
    } else {
        // Tries offsets 0 to 127 at most, fewer in a short payload: 48 bytes give 0 to 39.
        const std::size_t limit = std::min<std::size_t>(size - 8, 128);
        for (std::size_t i = 0; i < limit; ++i) {
            if (!pictureKind(window(bytes, i, 16)).empty()) {
                start = i;
                found = true;
                break;
            }
        }
        // A signature at offset 0 ends the scan too, and gives empty: such bytes are a picture
        // themselves and do not contain one behind a prefix.
        if (!found || start == 0) return {};
    }
    std::size_t length = size - start;
    if (start == 40) {
        const std::size_t declared = readU16(bytes, 22);
        // The declared length counts only if it is plausible and fits. In 100 bytes, 50 yields
        // bytes 40 to 89, while 70 would end at 110, so the remaining 60 bytes are taken.
        if (declared >= 8 && 40 + declared <= size) length = declared;
    }
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                 bytes.begin() + static_cast<std::ptrdiff_t>(start + length));
}

Bytes wrapEmbeddedDib(ByteView bytes) {
    const std::size_t size = bytes.size();
    // Tries every byte offset, as the header need not be aligned. Writing the test as i + 40 <=
    // size keeps inputs under 40 bytes out of the loop without a subtraction that could wrap.
    for (std::size_t i = 0; i + 40 <= size; ++i) {
        if (readU32(bytes, i) != 40) continue;
        const std::uint32_t width = readU32(bytes, i + 4);
        // Signed because a negative height marks a bitmap stored top row first.
        const std::int32_t height = static_cast<std::int32_t>(readU32(bytes, i + 8));
        const std::uint16_t planes = readU16(bytes, i + 12);
        const std::uint16_t bpp = readU16(bytes, i + 14);
        const std::uint32_t compression = readU32(bytes, i + 16);
        const std::uint32_t coloursUsed = readU32(bytes, i + 32);
        if (width < 1 || width > 16384) continue;
        if (height == 0 || height < -16384 || height > 16384) continue;
        if (planes != 1) continue;
        if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) continue;
        if (compression > 3) continue;
        // Zero colours used means the full table for 8 bits or fewer, so 256 entries at 8 bpp. The
        // 64-bit type keeps 4 * palette from wrapping on a huge count.
        const std::uint64_t palette = coloursUsed != 0 ? coloursUsed : (bpp <= 8 ? (1u << bpp) : 0u);
        // Compression 3 puts three 4-byte colour masks after the 40-byte header, hence 52.
        const std::uint64_t headerLength = (compression == 3 && (bpp == 16 || bpp == 32)) ? 52 : 40;
        if (i + headerLength + 4 * palette > size) continue;

        Bytes out;
        out.reserve(14 + size - i);
        out.push_back('B');
        out.push_back('M');
        putU32(out, static_cast<std::uint32_t>((size - i) + 14));
        putU32(out, 0);
        // Offset of the pixels from the file's start: 14 + 40 + 4 * 256 = 1078 for a full 8 bpp
        // palette.
        putU32(out, static_cast<std::uint32_t>(14 + headerLength + 4 * palette));
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.end());
        return out;
    }
    return {};
}

std::string hexDump(ByteView bytes, std::size_t limit) {
    const std::size_t count = std::min(limit, bytes.size());
    std::string out;
    // A full row takes 79 characters; the two extra rows cover a partial last row and the closing
    // note.
    out.reserve((count / 16 + 2) * 80);
    char cell[24];
    for (std::size_t i = 0; i < count; i += 16) {
        std::snprintf(cell, sizeof cell, "%08zx  ", i);
        out += cell;
        for (std::size_t j = 0; j < 16; ++j) {
            if (i + j < count) {
                std::snprintf(cell, sizeof cell, "%02x ", bytes[i + j]);
                out += cell;
            } else {
                // Blanks as wide as a hex cell keep the text column aligned in a short last row.
                out += "   ";
            }
            if (j == 7) out += ' ';
        }
        out += " |";
        for (std::size_t j = 0; j < 16 && i + j < count; ++j) {
            const std::uint8_t c = bytes[i + j];
            out += (c >= 0x20 && c <= 0x7E) ? static_cast<char>(c) : '.';
        }
        out += "|\n";
    }
    if (count < bytes.size())
        out += "... (" + std::to_string(count) + " of " + std::to_string(bytes.size()) + " bytes)\n";
    return out;
}

std::string gidHex8(std::uint32_t gid) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", gid);
    return text;
}

std::string gidText(std::uint32_t gid) { return "0x" + gidHex8(gid); }

std::string hexNoPad(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

std::string flagsColumnText(const Record& r) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", r.flags);
    return std::string(text) + " [" + flagNames(r) + "]";
}

}  // namespace tallow
