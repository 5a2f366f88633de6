// The picture sniffers on arbitrary bytes: no crash, no read out of bounds, and results that
// keep their promises about where they come from in the input.
#include "core/vocabulary.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace tallow;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

std::uint32_t u32At(ByteView b, std::size_t at) {
    return std::uint32_t{b[at]} | (std::uint32_t{b[at + 1]} << 8) | (std::uint32_t{b[at + 2]} << 16) |
           (std::uint32_t{b[at + 3]} << 24);
}

void checkKind(ByteView in) {
    const std::string_view kind = pictureKind(in);
    if (kind.empty()) return;
    const auto startsWith = [&](std::initializer_list<int> magic) {
        if (in.size() < magic.size()) return false;
        std::size_t i = 0;
        for (int m : magic)
            if (in[i++] != m) return false;
        return true;
    };
    if (kind == "JG-art") require(startsWith({'J', 'G'}));
    else if (kind == "GIF") require(startsWith({'G', 'I', 'F'}));
    else if (kind == "JPEG") require(startsWith({0xFF, 0xD8}));
    else if (kind == "BMP") require(startsWith({'B', 'M'}) && in.size() >= 6);
    else if (kind == "PNG") require(startsWith({0x89, 'P', 'N', 'G'}));
    else require(false);
}

void checkEmbedded(ByteView in) {
    const Bytes found = findEmbeddedImage(in);
    if (found.empty()) return;
    const std::size_t size = in.size();
    require(size >= 48 && found.size() <= size);
    require(!pictureKind(found).empty());

    // Either it runs to the end from a scanned position (or 40), or it is the declared length at 40.
    const auto matchesAt = [&](std::size_t start) {
        return std::equal(found.begin(), found.end(), in.begin() + static_cast<std::ptrdiff_t>(start));
    };
    const std::size_t toEnd = size - found.size();
    const bool runsToEnd = toEnd > 0 && (toEnd < std::min<std::size_t>(size - 8, 128) || toEnd == 40);
    const std::size_t declared = std::size_t{in[22]} | (std::size_t{in[23]} << 8);
    const bool declaredAt40 = found.size() == declared && declared >= 8 && 40 + declared <= size;
    require((runsToEnd && matchesAt(toEnd)) || (declaredAt40 && matchesAt(40)));
}

void checkDib(ByteView in) {
    const Bytes file = wrapEmbeddedDib(in);
    if (file.empty()) return;
    require(file.size() >= 14 + 40 && file.size() - 14 <= in.size());
    require(file[0] == 'B' && file[1] == 'M');
    require(u32At(file, 2) == file.size());
    require(u32At(file, 6) == 0);
    const std::uint32_t pixelOffset = u32At(file, 10);
    require(pixelOffset >= 14 + 40 && pixelOffset <= file.size());
    require(u32At(file, 14) == 40);
    // Everything after the file header is the input's tail.
    require(std::equal(file.begin() + 14, file.end(), in.end() - static_cast<std::ptrdiff_t>(file.size() - 14)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ByteView in(data, size);
    checkKind(in);
    checkEmbedded(in);
    checkDib(in);
    return 0;
}
