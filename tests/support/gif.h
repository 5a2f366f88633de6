#pragma once
// Builds small GIF files by hand (nothing we link can write GIF): a global colour table of
// 256 entries and image data made only of literal LZW codes, with a clear code often enough
// that every code stays 9 bits wide.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallow::fixture {

namespace gifdetail {

class BitWriter {
public:
    void put(unsigned code, unsigned width) {
        for (unsigned i = 0; i < width; ++i) {
            if (bit_ == 0) bytes_.push_back(0);
            if (code & (1u << i)) bytes_.back() |= static_cast<std::uint8_t>(1u << bit_);
            bit_ = (bit_ + 1) % 8;
        }
    }
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    unsigned bit_ = 0;
};

inline void put16(std::vector<std::uint8_t>& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

}  // namespace gifdetail

// A GIF of width x height pixels given row by row as 0xRRGGBB; at most 256 distinct colours
// (an empty result otherwise, or when the sizes do not match).
inline std::vector<std::uint8_t> makeGif(int width, int height, const std::vector<std::uint32_t>& pixels) {
    using gifdetail::put16;
    if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return {};

    std::vector<std::uint32_t> palette;
    std::vector<unsigned> indices;
    indices.reserve(pixels.size());
    for (std::uint32_t p : pixels) {
        const std::uint32_t rgb = p & 0xFFFFFF;
        std::size_t i = 0;
        while (i < palette.size() && palette[i] != rgb) ++i;
        if (i == palette.size()) {
            if (palette.size() == 256) return {};
            palette.push_back(rgb);
        }
        indices.push_back(static_cast<unsigned>(i));
    }
    palette.resize(256, 0);

    std::vector<std::uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    put16(out, static_cast<unsigned>(width));
    put16(out, static_cast<unsigned>(height));
    out.push_back(0xF7);  // global colour table of 2^(7+1) entries, 8 bits per primary
    out.push_back(0);     // background colour index
    out.push_back(0);     // no aspect ratio
    for (std::uint32_t rgb : palette) {
        out.push_back(static_cast<std::uint8_t>(rgb >> 16));
        out.push_back(static_cast<std::uint8_t>(rgb >> 8));
        out.push_back(static_cast<std::uint8_t>(rgb));
    }

    out.push_back(0x2C);  // image descriptor
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<unsigned>(width));
    put16(out, static_cast<unsigned>(height));
    out.push_back(0);  // no local table, not interlaced

    constexpr unsigned kMinCodeSize = 8, kClear = 256, kEnd = 257, kWidth = 9;
    // After a clear, each code but the first adds a table entry from 258 on; 200 codes keep
    // the table below 512, where a decoder would widen codes to 10 bits.
    constexpr std::size_t kCodesPerClear = 200;
    gifdetail::BitWriter bits;
    for (std::size_t i = 0; i < indices.size(); ++i) {
        if (i % kCodesPerClear == 0) bits.put(kClear, kWidth);
        bits.put(indices[i], kWidth);
    }
    bits.put(kEnd, kWidth);

    out.push_back(static_cast<std::uint8_t>(kMinCodeSize));
    const auto& data = bits.bytes();
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::size_t n = data.size() - at < 255 ? data.size() - at : 255;
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + n));
    }
    out.push_back(0);     // end of the image data
    out.push_back(0x3B);  // trailer
    return out;
}

}  // namespace tallow::fixture
