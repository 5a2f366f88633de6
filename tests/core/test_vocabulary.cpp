/*
 * Checks the helpers that turn record flags and payload bytes into names, dumps and pictures,
 * mostly as tables of literal input and expected result. withFlags supplies the records, headed
 * and dibHeader the picture containers, so a case sets a field or two and the rest stays fixed.
 * Payload coding is tested in both directions, because content that is coded for storing must
 * decode to itself.
 */
#include "core/vocabulary.h"

#include "tests/support/fixture.h"

#include <gtest/gtest.h>

namespace tallow {
namespace {

using namespace fixture;

// The low byte of flags doubles as the type letter and the high byte holds the flag bits.
// makeRecord gets the letter alone, so the full 16 bits are stored afterwards; without that step
// kFlagDel or kFlagEnc would be lost.
Record withFlags(std::uint16_t flags, Bytes payload = {}) {
    Record r = makeRecord(1, static_cast<std::uint8_t>(flags & 0xFF), Payload(std::move(payload)));
    r.flags = flags;
    return r;
}

TEST(TypeName, Table) {
    // A byte without a known name is quoted from 0x20 to 0x7e and otherwise shown as hex without
    // padding, so 0x00 gives 0x0. 0x1f and 0x7f sit just outside the quoted range.
    const std::vector<std::pair<std::uint8_t, std::string>> cases = {
        {'a', "atoms"}, {'b', "binary"}, {'l', "list"}, {'p', "picture"}, {'t', "text"},
        {'x', "'x'"},   {' ', "' '"},    {'~', "'~'"},  {0x00, "0x0"},    {0x7f, "0x7f"},
        {0xe9, "0xe9"}, {0x1f, "0x1f"},
    };
    for (const auto& [letter, name] : cases) EXPECT_EQ(typeName(letter), name) << int(letter);
}

TEST(FlagNames, Table) {
    EXPECT_EQ(flagNames(withFlags('t')), "-");
    EXPECT_EQ(flagNames(withFlags('t' | kFlagDel | kFlagEnc)), "enc|del");
    EXPECT_EQ(flagNames(withFlags(0xFF00)), "comp|enc|del|exp|dod|perm|res14|res15");
    // 0x61 is the letter 'a', and its set bits must not be read as flags. In 0x0662 the letter is
    // 0x62 and the high byte 0x06 holds enc (0x0200) and del (0x0400).
    EXPECT_EQ(flagsColumnText(withFlags(0x0061)), "0x0061 [-]");
    EXPECT_EQ(flagsColumnText(withFlags(0x0662)), "0x0662 [enc|del]");
}

TEST(DecodedPayload, EncIsItsOwnInverse) {
    const Bytes plain = {0x00, kEncMask, 0x41, 0xFF};
    EXPECT_EQ(decodedPayload(withFlags('b', plain)), plain);
    const Record coded = withFlags('b' | kFlagEnc, plain);
    const Bytes once = decodedPayload(coded);
    // Coding is an XOR with kEncMask: zero becomes the mask, the mask becomes zero, and a second
    // pass restores both.
    EXPECT_EQ(once, (Bytes{kEncMask, 0x00, static_cast<std::uint8_t>(0x41 ^ kEncMask), static_cast<std::uint8_t>(0xFF ^ kEncMask)}));
    EXPECT_EQ(decodedPayload(withFlags('b' | kFlagEnc, once)), plain);
    EXPECT_TRUE(decodedPayload(withFlags('b' | kFlagEnc)).empty());
    EXPECT_EQ(coded.payload.toBytes(), plain) << "the stored payload is never changed";

    Bytes scratch;
    const ByteView view = decodedView(coded, scratch);
    EXPECT_EQ(Bytes(view.begin(), view.end()), once);
    const Record clear = withFlags('b', plain);
    EXPECT_EQ(decodedView(clear, scratch).data(), clear.payload.data()) << "no copy when enc is clear";
}

// What Export data writes, Replace data takes back: the stored form decodes to the content.
TEST(PayloadFromDecoded, DecodesToTheContentItWasMadeFrom) {
    const Bytes content = {0x00, kEncMask, 0x41, 0xFF};
    // The last value sets all the high bits, which shows that enc alone decides whether the bytes
    // change.
    for (const std::uint16_t flags : {std::uint16_t('b'), std::uint16_t('t' | kFlagEnc), std::uint16_t(0xFF00 | 'p')}) {
        SCOPED_TRACE(flags);
        const Payload stored = payloadFromDecoded(flags, Payload(content));
        EXPECT_EQ(decodedPayload(withFlags(flags, stored.toBytes())), content);
        EXPECT_EQ(stored.toBytes() == content, !(flags & kFlagEnc)) << "coded exactly when enc is set";
    }
}

TEST(PictureKind, Table) {
    const std::vector<std::pair<Bytes, std::string>> cases = {
        {bytesOf({0xFF, 0xD8}), "JPEG"},
        {bytesOf("BM123"), ""},
        {bytesOf("BM1234"), "BMP"},
        {bytesOf("GIF"), "GIF"},
        {bytesOf("GI"), ""},
        {bytesOf("JG"), "JG-art"},
        {bytesOf({0x89, 'P', 'N', 'G'}), "PNG"},
        {bytesOf({0x89, 'P', 'N'}), ""},
        {Bytes{}, ""},
        {bytesOf("hello"), ""},
    };
    for (const auto& [bytes, kind] : cases) EXPECT_EQ(std::string(pictureKind(bytes)), kind);
}

// Builds a container of total bytes with the picture's length at 22, low byte first, and the
// picture at 40. total must be at least 40 plus the picture's size, or the copy runs past the end.
Bytes headed(std::uint16_t declared, const Bytes& picture, std::size_t total) {
    Bytes b(total, 0);
    b[0] = 0x01;
    b[1] = 0x00;
    b[22] = static_cast<std::uint8_t>(declared);
    b[23] = static_cast<std::uint8_t>(declared >> 8);
    std::copy(picture.begin(), picture.end(), b.begin() + 40);
    return b;
}

TEST(FindEmbeddedImage, HeaderAtFortyAndItsLength) {
    const Bytes gif = bytesOf("GIF89a");
    struct Case { std::uint16_t declared; std::size_t from, to; };
    // A length of 30 gives bytes 40 to 70. 80 would end at 120, beyond the 100 bytes there are,
    // and 5 is shorter than GIF89a itself; both times the picture runs to the end of the input.
    for (const Case& c : {Case{30, 40, 70}, Case{80, 40, 100}, Case{5, 40, 100}}) {
        const Bytes input = headed(c.declared, gif, 100);
        EXPECT_EQ(findEmbeddedImage(input), Bytes(input.begin() + c.from, input.begin() + c.to)) << c.declared;
    }
}

TEST(FindEmbeddedImage, ScanLimits) {
    EXPECT_TRUE(findEmbeddedImage(Bytes(47, 'J')).empty()) << "47 bytes hold nothing";
    Bytes startsWithGif = concat({bytesOf("GIF89a"), Bytes(294, 0)});
    EXPECT_TRUE(findEmbeddedImage(startsWithGif).empty()) << "a picture at 0 is not embedded";

    Bytes at127(300, 0);
    const Bytes png = bytesOf({0x89, 'P', 'N', 'G'});
    std::copy(png.begin(), png.end(), at127.begin() + 127);
    // 127 is the last offset where a picture is found. With no length to go by, the result is the
    // remaining 173 bytes.
    EXPECT_EQ(findEmbeddedImage(at127), Bytes(at127.begin() + 127, at127.end()));
    Bytes at128(300, 0);
    std::copy(png.begin(), png.end(), at128.begin() + 128);
    EXPECT_TRUE(findEmbeddedImage(at128).empty());

    Bytes jg(60, 0);
    jg[51] = 'J';
    jg[52] = 'G';
    EXPECT_EQ(findEmbeddedImage(jg), Bytes(jg.begin() + 51, jg.end()));
}

// Lays out a 40-byte BITMAPINFOHEADER, low byte first. A negative height means rows stored
// top-down and keeps its bits through the cast, so -2 is written as FE FF FF FF. Only the low byte
// of bpp is stored.
Bytes dibHeader(std::int32_t width, std::int32_t height, std::uint16_t bpp, std::uint32_t compression,
                std::uint32_t coloursUsed) {
    Bytes h(40, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i) h[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, static_cast<std::uint32_t>(width));
    put32(8, static_cast<std::uint32_t>(height));
    h[12] = 1;
    h[14] = static_cast<std::uint8_t>(bpp);
    put32(16, compression);
    put32(32, coloursUsed);
    return h;
}

std::uint32_t u32At(const Bytes& b, std::size_t at) {
    // The top byte is widened before the shift because it would otherwise move as a signed int,
    // which 0x80 or more overflows.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

TEST(WrapEmbeddedDib, PaletteAndHeaderLengths) {
    EXPECT_TRUE(wrapEmbeddedDib(dibHeader(4, 4, 8, 0, 0)).empty()) << "needs 1024 palette bytes";

    const Bytes eightBit = concat({dibHeader(4, 4, 8, 0, 0), Bytes(1024, 0), Bytes(16, 7)});
    const Bytes file = wrapEmbeddedDib(eightBit);
    ASSERT_EQ(file.size(), eightBit.size() + 14);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(u32At(file, 2), file.size());
    EXPECT_EQ(u32At(file, 6), 0u);
    // 14 bytes of file header, 40 of picture header and 256 palette entries of 4 bytes; a colour
    // count of 0 at 8 bits means the full palette.
    EXPECT_EQ(u32At(file, 10), 1078u);

    const Bytes bitfields = concat({dibHeader(2, -2, 16, 3, 0), Bytes(12, 0), Bytes(8, 1)});
    // Compression 3 puts three 4-byte colour masks before the pixels: 14 + 40 + 12 = 66.
    EXPECT_EQ(u32At(wrapEmbeddedDib(bitfields), 10), 66u);

    const Bytes behindJunk = concat({bytesOf("junk"), dibHeader(1, 1, 24, 0, 0), Bytes(4, 9)});
    const Bytes wrapped = wrapEmbeddedDib(behindJunk);
    EXPECT_EQ(wrapped.size(), behindJunk.size() - 4 + 14) << "the file starts at the header found";
    EXPECT_EQ(u32At(wrapped, 10), 54u);
}

TEST(WrapEmbeddedDib, RejectsImplausibleHeaders) {
    const std::vector<Bytes> bad = {
        dibHeader(0, 1, 24, 0, 0),     dibHeader(16385, 1, 24, 0, 0), dibHeader(1, 0, 24, 0, 0),
        dibHeader(1, -16385, 24, 0, 0), dibHeader(1, 1, 2, 0, 0),     dibHeader(1, 1, 24, 4, 0),
    };
    // Each header breaks one field. The 64 bytes behind it cover palette and pixels of a 1 by 1
    // picture, so those cases are not refused for being short.
    for (const Bytes& h : bad) EXPECT_TRUE(wrapEmbeddedDib(concat({h, Bytes(64, 0)})).empty());
}

TEST(HexDump, RowsAndCut) {
    Bytes letters;
    for (char c = 'A'; c <= 'T'; ++c) letters.push_back(static_cast<std::uint8_t>(c));
    EXPECT_EQ(hexDump(letters, 8192),
              "00000000  41 42 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50  |ABCDEFGHIJKLMNOP|\n"
              "00000010  51 52 53 54                                       |QRST|\n");
    EXPECT_EQ(hexDump({}, 8192), "");
    EXPECT_EQ(hexDump(bytesOf({0x00, 0x7f, 0x20}), 8192),
              "00000000  00 7f 20                                          |.. |\n");

    const std::string exact = hexDump(Bytes(8192, 0x41), 8192);
    EXPECT_EQ(std::count(exact.begin(), exact.end(), '\n'), 512);
    EXPECT_EQ(exact.find("..."), std::string::npos);
    const std::string cut = hexDump(Bytes(8193, 0x41), 8192);
    // 8192 bytes fill 512 rows; the byte beyond the limit adds no row, only the closing line about
    // the cut.
    EXPECT_EQ(std::count(cut.begin(), cut.end(), '\n'), 513);
    EXPECT_TRUE(cut.ends_with("... (8192 of 8193 bytes)\n"));
    const std::string row = hexDump(Bytes(16, 1), 8192);
    // Offset, two hex groups of 23 characters and three double spaces take 8 + 46 + 6 = 60, which
    // is the bar's index. Two bars, 16 characters and the line end make 79.
    EXPECT_EQ(row.size(), 79u);
    EXPECT_EQ(row[60], '|') << "the bar is the 61st character";
}

TEST(Formats, GidTexts) {
    EXPECT_EQ(gidText(42), "0x0000002a");
    EXPECT_EQ(gidHex8(0xFFFFFFFF), "ffffffff");
    EXPECT_EQ(hexNoPad(0x2a), "2a");
    EXPECT_EQ(hexNoPad(0), "0");
}

}  // namespace
}  // namespace tallow
