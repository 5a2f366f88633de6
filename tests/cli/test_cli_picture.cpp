// tallowmere-cli picture FILE REC OUT: the PNG written, the line printed, the failures.
#include "tests/cli/cli_runner.h"
#include "tests/support/fixture.h"
#include "tests/support/gif.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace tallow {
namespace {

using namespace fixture;
using clitest::cli;

const std::string kStandIn = clitest::binPath("limnconv-standin");
// Leaves only the folders around the program to search, where no converter is installed.
const std::string kNoConverter = "AOLDB_LIMNCONV=/nonexistent/limnconv";
const std::string kWithConverter = "AOLDB_LIMNCONV=" + kStandIn;

// A baseline JPEG of two flat grey 8x8 blocks (16 x 8 pixels): all quantisers 1, and Huffman
// tables holding the single symbol 0, so each block is DC "0" then end-of-block "0".
Bytes greyJpeg() {
    Bytes b = bytesOf({0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00});
    b.insert(b.end(), 64, 1);
    const Bytes frame = bytesOf({0xFF, 0xC0, 0x00, 0x0B, 8, 0x00, 8, 0x00, 16, 1, 1, 0x11, 0});
    b.insert(b.end(), frame.begin(), frame.end());
    for (int tableClass : {0x00, 0x10}) {
        const Bytes dht = concat({bytesOf({0xFF, 0xC4, 0x00, 0x14, tableClass, 1}), Bytes(15, 0), bytesOf({0})});
        b.insert(b.end(), dht.begin(), dht.end());
    }
    const Bytes scan = bytesOf({0xFF, 0xDA, 0x00, 0x08, 1, 1, 0x00, 0, 63, 0, 0x0F, 0xFF, 0xD9});
    b.insert(b.end(), scan.begin(), scan.end());
    return b;
}

Bytes gif(int width, int height) {
    return makeGif(width, height, std::vector<std::uint32_t>(static_cast<std::size_t>(width * height), 0x3366CC));
}

// A 24-bit 2 x 1 bitmap without a file header, behind three bytes of something else.
Bytes bareDib() {
    Bytes b = bytesOf({7, 7, 7, 40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0});
    b.resize(3 + 40, 0);
    const Bytes pixels = bytesOf({0, 0, 255, 255, 0, 0, 0, 0});
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

Bytes behindHeader(const Bytes& picture) {
    Bytes header(40, 0);
    header[0] = 0x01;
    header[22] = static_cast<std::uint8_t>(picture.size() & 0xFF);
    header[23] = static_cast<std::uint8_t>(picture.size() >> 8);
    return concat({header, picture});
}

Bytes rgbArt() { return bytesOf({'J', 'G', 'R', 'G', 'B', 3, 0, 2, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}); }

struct PngSize {
    std::uint32_t width = 0, height = 0;
};

// Width and height from a PNG's IHDR, or zeros when the bytes are not a PNG.
PngSize pngSize(const Bytes& png) {
    const Bytes signature = bytesOf({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    if (png.size() < 24 || !std::equal(signature.begin(), signature.end(), png.begin())) return {};
    if (std::string(png.begin() + 12, png.begin() + 16) != "IHDR") return {};
    auto be32 = [&](std::size_t at) {
        return (std::uint32_t{png[at]} << 24) | (std::uint32_t{png[at + 1]} << 16) |
               (std::uint32_t{png[at + 2]} << 8) | png[at + 3];
    };
    return {be32(16), be32(20)};
}

struct ShownCase {
    const char* name;
    std::function<RecordSpec()> record;
    std::string env;
    std::string out;
    std::uint32_t width, height;
};

class CliPictureShown : public ::testing::TestWithParam<ShownCase> {};

TEST_P(CliPictureShown, WritesPngAndNamesKindAndWay) {
    const ShownCase& c = GetParam();
    TempDir dir;
    const std::string db = FileBuilder().record(rec(1, 't', "first")).record(c.record()).writeTo(dir.file("main.idx"));
    const std::string out = dir.file("picture.png");

    const auto r = cli({"picture", db, "1", out}, {c.env});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out + "\n");
    EXPECT_EQ(r.err, "");
    const PngSize size = pngSize(readFileBytes(out));
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Records, CliPictureShown,
    ::testing::Values(
        ShownCase{"GifInBinaryRecord", [] { return rec(0x10, 'b', gif(5, 4)); }, kNoConverter,
                  "kind GIF via payload+native", 5, 4},
        ShownCase{"JpegPicture", [] { return rec(0x11, 'p', greyJpeg()); }, kNoConverter,
                  "kind JPEG via payload+native", 16, 8},
        ShownCase{"CodedGif", [] { return rec(0x12, 'b', gif(2, 9)).enc(); }, kNoConverter,
                  "kind GIF via payload+native", 2, 9},
        ShownCase{"GifBehindRecordHeader", [] { return rec(0x13, 'p', behindHeader(gif(3, 3))); }, kNoConverter,
                  "kind GIF via embedded+native", 3, 3},
        ShownCase{"BareBitmap", [] { return rec(0x14, 'p', bareDib()); }, kNoConverter, "kind DIB via payload+dib",
                  2, 1},
        ShownCase{"ArtThroughConverter", [] { return rec(0x15, 'p', rgbArt()); }, kWithConverter,
                  "kind JG-art via payload+limnconv", 3, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliPicture, RecordByGid) {
    TempDir dir;
    const std::string db = FileBuilder().record(rec(0x2a, 't', "x")).record(rec(0xbeef, 'b', gif(1, 1))).writeTo(dir.file("main.idx"));
    const auto r = cli({"picture", db, "0xbeef", dir.file("p.png")}, {kNoConverter});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(pngSize(readFileBytes(dir.file("p.png"))).width, 1u);
}

struct FailCase {
    const char* name;
    std::function<RecordSpec()> record;
    std::string env;
    std::string err;
};

class CliPictureFails : public ::testing::TestWithParam<FailCase> {};

TEST_P(CliPictureFails, PrintsThePaneMessageAndKeepsOut) {
    const FailCase& c = GetParam();
    TempDir dir;
    const std::string db = FileBuilder().record(c.record()).writeTo(dir.file("main.idx"));
    const std::string out = dir.file("picture.png");
    writeFileBytes(out, bytesOf("previous"));

    const auto r = cli({"picture", db, "0", out}, {c.env});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tallowmere-cli: " + c.err + "\n");
    EXPECT_EQ(readFileBytes(out), bytesOf("previous"));
}

INSTANTIATE_TEST_SUITE_P(
    Records, CliPictureFails,
    ::testing::Values(
        FailCase{"TextRecord", [] { return rec(1, 't', "hello"); }, kNoConverter, "(not a picture record)"},
        FailCase{"BinaryWithoutSignature", [] { return rec(1, 'b', "opaque bytes"); }, kNoConverter,
                 "(not a picture record)"},
        FailCase{"ArtWithoutConverter", [] { return rec(1, 'p', rgbArt()); }, kNoConverter,
                 "No art decoder found.\nSet AOLDB_LIMNCONV or place Limnkit beside the exe.\n"
                 "(payload looks like Johnson-Grace .art)"},
        FailCase{"ConverterFails", [] { return rec(1, 'p', "JGFAIL:bad art"); }, kWithConverter,
                 "Could not decode this picture record.\n(decoder: bad art)\n(payload looks like Johnson-Grace .art)"},
        FailCase{"ConverterWritesNothing", [] { return rec(1, 'p', "JGEMPTY"); }, kWithConverter,
                 "Could not decode this picture record.\n(payload looks like Johnson-Grace .art)"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliPicture, UnwritableOutputLeavesNoFile) {
    TempDir dir;
    const std::string db = FileBuilder().record(rec(1, 'b', gif(2, 2))).writeTo(dir.file("main.idx"));
    const std::string out = dir.file("no-such-folder/picture.png");
    const auto r = cli({"picture", db, "0", out}, {kNoConverter});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("could not write"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "no-such-folder"));
}

struct BadArgsCase {
    const char* name;
    std::vector<std::string> args;  // "DB" stands for the database, "OUT" for the output path
    int exitCode;
};

class CliPictureBadArgs : public ::testing::TestWithParam<BadArgsCase> {};

TEST_P(CliPictureBadArgs, FailsWithoutOutput) {
    TempDir dir;
    const std::string db = FileBuilder().record(rec(1, 'b', gif(2, 2))).writeTo(dir.file("main.idx"));
    writeFileBytes(dir.file("junk.idx"), bytesOf("not a database at all"));
    std::vector<std::string> args = {"picture"};
    for (const std::string& a : GetParam().args)
        args.push_back(a == "DB" ? db : a == "OUT" ? dir.file("out.png") : a == "JUNK" ? dir.file("junk.idx") : a);
    const auto r = cli(args, {kNoConverter});
    EXPECT_EQ(r.exitCode, GetParam().exitCode) << r.err;
    EXPECT_NE(r.err, "");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.png"));
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CliPictureBadArgs,
    ::testing::Values(BadArgsCase{"TooFew", {"DB", "0"}, 2}, BadArgsCase{"TooMany", {"DB", "0", "OUT", "x"}, 2},
                      BadArgsCase{"NoSuchIndex", {"DB", "5", "OUT"}, 1},
                      BadArgsCase{"NoSuchGid", {"DB", "0x99", "OUT"}, 1},
                      BadArgsCase{"NotADatabase", {"JUNK", "0", "OUT"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallow
