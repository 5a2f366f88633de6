// The picture step: which candidate and method shows a record's picture, the kind and
// tooltip it reports, the texts shown when nothing can be shown, and the log line.
#include "tests/support/scoped_env.h"
#include "app/headless/picture.h"

#include "app/headless/converter.h"
#include "tests/support/fixture.h"
#include "tests/support/gif.h"

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <gtest/gtest.h>

#include <string_view>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tallow {
namespace {


using fixture::TempDir;
using fixture::bytesOf;
using fixture::concat;

const QString kStandIn = QStringLiteral(TALLOW_BIN_DIR "/limnconv-standin");
const QString kNoDecoder = QStringLiteral("No art decoder found.\nSet AOLDB_LIMNCONV or place Limnkit beside the exe.");
const QString kCouldNot = QStringLiteral("Could not decode this picture record.");
// Starts with its own line break, so it can be appended to either failure text, after the
// decoder's line if there is one.
const QString kJGLine = QStringLiteral("\n(payload looks like Johnson-Grace .art)");

using tallow::testing::ScopedEnv;

// A picture whose top-left pixel is `corner` and every other pixel grey.
QImage sample(int width, int height, QRgb corner) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(128, 128, 128));
    image.setPixel(0, 0, corner);
    return image;
}

// Writes the image into memory through a QBuffer. PNG and BMP give the pixels back exactly, JPEG
// does not, so JPEG cases must not compare exact colours.
Bytes encode(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return Bytes(data.begin(), data.end());
}

Bytes gif(int width, int height, QRgb corner) {
    // 0x808080 is the same grey as in sample, but without the alpha byte that qRgb adds.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width * height), 0x808080);
    // qRgb sets the top byte to 0xFF. The mask removes it, so kCorner goes in as 0xC81E3C.
    pixels[0] = corner & 0xFFFFFF;
    return fixture::makeGif(width, height, pixels);
}

// Stores the low byte first and overwrites in place, so the vector must already reach past at + 1.
// Bits above the lowest 16 are dropped.
void put16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// A 24-bit bottom-up bitmap: BITMAPINFOHEADER and pixel rows, without a file header.
Bytes bareDib(int width, int height, QRgb corner) {
    // Bitmap rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and gets 12,
    // a width of 2 needs 6 and gets 8.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    // Header fields that are not written below stay zero, which for the compression field means
    // plain uncompressed pixels.
    Bytes b(40 + stride * static_cast<std::size_t>(height), 0);
    put32(b, 0, 40);
    put32(b, 4, static_cast<std::uint32_t>(width));
    // A positive height is what marks the rows as stored bottom-up, and it must agree with the row
    // order used in the loop.
    put32(b, 8, static_cast<std::uint32_t>(height));
    put16(b, 12, 1);
    put16(b, 14, 24);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QRgb c = (x == 0 && y == 0) ? corner : qRgb(128, 128, 128);
            // Row 0 of the picture is written last. In a 3 by 2 bitmap the stride is 12, so the
            // corner pixel lands at 40 + 12 * 1 + 0 = 52 of 64 bytes.
            const std::size_t at = 40 + stride * static_cast<std::size_t>(height - 1 - y) + static_cast<std::size_t>(x) * 3;
            // Bitmap pixels are stored blue, green, red, the reverse of the order in rgbArt.
            b[at] = static_cast<std::uint8_t>(qBlue(c));
            b[at + 1] = static_cast<std::uint8_t>(qGreen(c));
            b[at + 2] = static_cast<std::uint8_t>(qRed(c));
        }
    }
    return b;
}

// The 40-byte record header of our own that starts 01 00 and gives the picture's length.
Bytes behindHeader(const Bytes& picture, const Bytes& tail = {}) {
    Bytes header(40, 0);
    header[0] = 0x01;
    // The length field has 16 bits, so a picture must stay below 65536 bytes to be described
    // correctly. The tail is not counted, which puts it outside the declared picture.
    put16(header, 22, static_cast<unsigned>(picture.size()));
    return concat({header, picture, tail});
}

// The stand-in converter's own picture format.
Bytes rgbArt(int width, int height, QRgb corner) {
    // The leading JG is what the tests expect to be reported as JG-art. Width and height follow as
    // 16-bit values, low byte first, then three bytes per pixel, so a 3 by 2 picture takes 5 + 4 +
    // 18 = 27 bytes.
    Bytes b = bytesOf("JGRGB");
    for (int v : {width, height}) {
        b.push_back(static_cast<std::uint8_t>(v & 0xFF));
        b.push_back(static_cast<std::uint8_t>(v >> 8));
    }
    // Pixels run from the top row down without row padding, so index 0 is the top-left corner.
    for (int i = 0; i < width * height; ++i) {
        const QRgb c = i == 0 ? corner : qRgb(128, 128, 128);
        b.insert(b.end(), {static_cast<std::uint8_t>(qRed(c)), static_cast<std::uint8_t>(qGreen(c)),
                           static_cast<std::uint8_t>(qBlue(c))});
    }
    return b;
}

// The three components differ from each other and from the grey, so swapped colour channels or a
// misplaced corner fail the comparison.
constexpr QRgb kCorner = qRgb(200, 30, 60);

// A runner that finds a converter only through AOLDB_LIMNCONV.
class PictureTest : public ::testing::Test {
protected:
    // Both directories the runner is given point at a temporary directory in which the fixture
    // places no converter. The member nowhere is declared before runner and is therefore ready
    // when this body uses it.
    PictureTest() {
        runner.exeDir = QString::fromStdString(nowhere.path().string());
        runner.fixedDir = runner.exeDir;
    }
    // Must be called before rendering. It returns void because ASSERT_TRUE can only be used in a
    // function without a return value.
    void useStandIn() {
        ASSERT_TRUE(QFileInfo(kStandIn).isExecutable()) << "build limnconv-standin first";
        env.emplace("AOLDB_LIMNCONV", kStandIn.toLocal8Bit());
    }
    // Shorthand for the calls that ask for no preview. Tests that pass a preview bound call
    // renderPicture directly.
    PictureResult render(char type, const Bytes& payload) {
        return renderPicture(static_cast<std::uint8_t>(type), payload, runner);
    }

    TempDir nowhere;
    ScopedEnv noConverter{"AOLDB_LIMNCONV", std::nullopt};
    // Filled by useStandIn and kept for the rest of the test. It is declared after noConverter, so
    // it is destroyed first and the two settings of the same variable end in nested order.
    std::optional<ScopedEnv> env;
    ConverterRunner runner;
};

// --- pictures the image library can show ---------------------------------------------------

struct ShownCase {
    const char* name;
    char type;
    // A function rather than ready bytes, so the picture is encoded when its test runs and not
    // when the cases are listed.
    std::function<Bytes()> payload;
    const char* kind;
    // Names the candidate and the method, joined by a plus sign, as in embedded+native.
    const char* via;
    const char* tooltip;
    QSize size;
    // False for the JPEG cases, whose lossy compression can shift the colours. Their size and
    // texts are still checked.
    bool exactColours;
};

class ShownTest : public PictureTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShownTest, ShowsThePictureWithKindViaAndTooltip) {
    const ShownCase& c = GetParam();
    const Bytes payload = c.payload();
    // An encoder that writes nothing would leave an empty payload. Stopping here blames the test
    // data and not the rendering.
    ASSERT_FALSE(payload.empty());
    const PictureResult r = render(c.type, payload);

    EXPECT_TRUE(r.isPictureRecord);
    // Stops the test when there is no image, because the checks below read its pixels, and prints
    // the message that was given instead.
    ASSERT_TRUE(r.shown()) << r.message.toStdString();
    EXPECT_EQ(r.kind, QString::fromLatin1(c.kind));
    EXPECT_EQ(r.via, QString::fromLatin1(c.via));
    EXPECT_EQ(r.tooltip, QString::fromUtf8(c.tooltip));
    EXPECT_EQ(r.message, QString());
    EXPECT_EQ(r.image.size(), c.size);
    if (c.exactColours) {
        EXPECT_EQ(r.image.pixel(0, 0), kCorner);
        // Checking the opposite corner as well catches a picture that is turned, flipped or filled
        // with a single colour.
        EXPECT_EQ(r.image.pixel(c.size.width() - 1, c.size.height() - 1), qRgb(128, 128, 128));
    }
}

// The three 07 bytes before a bare bitmap show that its header need not be at the start of the
// payload. In the JPEG scan case 14 bytes of text come first and no record header gives a length,
// so the picture has to be found by its content. The last case keeps the kind JG-art although its
// pixels come from the bitmap behind the two letters.
INSTANTIATE_TEST_SUITE_P(
    Candidates, ShownTest,
    ::testing::Values(
        ShownCase{"PngPictureRecord", 'p', [] { return encode(sample(5, 3, kCorner), "PNG"); }, "PNG",
                  "payload+native", "PNG record", {5, 3}, true},
        ShownCase{"JpegPictureRecord", 'p', [] { return encode(sample(16, 8, kCorner), "JPEG"); }, "JPEG",
                  "payload+native", "JPEG record", {16, 8}, false},
        ShownCase{"BmpPictureRecord", 'p', [] { return encode(sample(3, 7, kCorner), "BMP"); }, "BMP",
                  "payload+native", "BMP record", {3, 7}, true},
        ShownCase{"GifPictureRecord", 'p', [] { return gif(4, 4, kCorner); }, "GIF", "payload+native",
                  "GIF record", {4, 4}, true},
        ShownCase{"BinaryRecordThatIsAGif", 'b', [] { return gif(6, 2, kCorner); }, "GIF", "payload+native",
                  "embedded GIF image inside a binary record", {6, 2}, true},
        ShownCase{"LargeGifNeedsManyClearCodes", 'b', [] { return gif(40, 30, kCorner); }, "GIF",
                  "payload+native", "embedded GIF image inside a binary record", {40, 30}, true},
        ShownCase{"PngBehindRecordHeader", 'p',
                  [] { return behindHeader(encode(sample(7, 2, kCorner), "PNG"), bytesOf("trailing junk")); },
                  "PNG", "embedded+native", "PNG record", {7, 2}, true},
        ShownCase{"JpegFoundByScanInPicture", 'p',
                  [] { return concat({bytesOf("hdr:0123456789"), encode(sample(9, 9, kCorner), "JPEG")}); },
                  "JPEG", "embedded+native", "JPEG record", {9, 9}, false},
        ShownCase{"BareBitmap", 'p', [] { return bareDib(3, 2, kCorner); }, "DIB", "payload+dib", "DIB record",
                  {3, 2}, true},
        ShownCase{"BareBitmapAfterOtherBytes", 'p',
                  [] { return concat({bytesOf("\x07\x07\x07"), bareDib(2, 5, kCorner)}); }, "DIB", "payload+dib",
                  "DIB record", {2, 5}, true},
        // The embedded candidate is tried (and wrapped) before the payload, which would wrap too.
        ShownCase{"BareBitmapInsideEmbeddedArt", 'p',
                  [] { return behindHeader(concat({bytesOf("JG"), bareDib(4, 1, kCorner)})); }, "JG-art",
                  "embedded+dib", "JG-art record", {4, 1}, true}),
    [](const auto& info) { return std::string(info.param.name); });

// --- records that are not picture records ---------------------------------------------------

struct NotPictureCase {
    const char* name;
    char type;
    std::function<Bytes()> payload;
};

class NotPictureTest : public PictureTest, public ::testing::WithParamInterface<NotPictureCase> {};

TEST_P(NotPictureTest, SaysSoWithoutTooltipOrConversion) {
    // With a working converter at hand, a missing conversion can only come from the decision that
    // the record is no picture, not from the lack of a tool.
    useStandIn();
    TempDir traceDir;
    // The path lies in a new temporary directory, so a file found there afterwards was written
    // during this test.
    const QString trace = QString::fromStdString(traceDir.file("trace"));
    ScopedEnv traceEnv("LIMNCONV_STANDIN_TRACE", trace.toLocal8Bit());

    const PictureResult r = render(GetParam().type, GetParam().payload());
    EXPECT_FALSE(r.isPictureRecord);
    EXPECT_FALSE(r.shown());
    EXPECT_EQ(r.message, QStringLiteral("(not a picture record)"));
    EXPECT_EQ(r.tooltip, QString());
    EXPECT_EQ(r.via, QString());
    EXPECT_FALSE(QFileInfo::exists(trace)) << "the converter ran";
}

// The same kind of bare bitmap is shown for type p but refused for type b, where it has no
// signature to go by. The last two cases carry a known signature under types a and t, and the type
// alone rules them out.
INSTANTIATE_TEST_SUITE_P(
    Records, NotPictureTest,
    ::testing::Values(NotPictureCase{"BinaryWithoutSignature", 'b', [] { return bytesOf("plain binary bytes"); }},
                      NotPictureCase{"BinaryWithBareBitmap", 'b', [] { return bareDib(2, 2, kCorner); }},
                      NotPictureCase{"EmptyBinary", 'b', [] { return Bytes{}; }},
                      // Binary records count only by the payload's own signature.
                      NotPictureCase{"BinaryWithGifBehindHeader", 'b', [] { return behindHeader(gif(3, 3, kCorner)); }},
                      NotPictureCase{"AtomsHoldingPng", 'a', [] { return encode(sample(2, 2, kCorner), "PNG"); }},
                      NotPictureCase{"TextStartingJG", 't', [] { return bytesOf("JGRGB and more"); }}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the converter and the failure texts -----------------------------------------------------

struct ConvertCase {
    const char* name;
    char type;
    std::function<Bytes()> payload;
    bool converter;
    const char* kind;
    const char* via;          // empty when nothing is shown
    QString message;
    // The converter's own text as expected in decoderMessage, without the line break that may end
    // it. Empty when it said nothing or did not run.
    const char* decoder;
};

class ConvertTest : public PictureTest, public ::testing::WithParamInterface<ConvertCase> {};

TEST_P(ConvertTest, ConvertsOrExplainsWhyNot) {
    const ConvertCase& c = GetParam();
    if (c.converter) useStandIn();
    // Short only for the converter that hangs: a busy machine can take a while to start one.
    runner.timeLimitMs = std::string_view(c.name) == "Hangs" ? 500 : kConverterTimeLimitMs;
    const PictureResult r = render(c.type, c.payload());

    EXPECT_TRUE(r.isPictureRecord);
    EXPECT_EQ(r.kind, QString::fromLatin1(c.kind));
    EXPECT_EQ(r.via, QString::fromLatin1(c.via));
    EXPECT_EQ(r.message, c.message);
    EXPECT_EQ(r.decoderMessage, QString::fromLatin1(c.decoder));
    // The table has no separate flag for success: a non-empty via means that a picture is
    // expected.
    EXPECT_EQ(r.shown(), *c.via != '\0');
    if (r.shown()) {
        // Each case that converts successfully uses a 3 by 2 picture, so the size is fixed here. A
        // new case with another size would need a field of its own.
        EXPECT_EQ(r.image.size(), QSize(3, 2));
        EXPECT_EQ(r.image.pixel(0, 0), kCorner);
    }
}

// The failure text is built in a fixed order: the general sentence, the decoder's text if there is
// one, then the Johnson-Grace line. That last line is expected only where the whole payload starts
// with JG. In the case with two failing candidates the payload starts with 01 00, so the line is
// absent although the kind, taken from the embedded bytes, is still JG-art.
INSTANTIATE_TEST_SUITE_P(
    Art, ConvertTest,
    ::testing::Values(
        ConvertCase{"NoConverter", 'p', [] { return rgbArt(3, 2, kCorner); }, false, "JG-art", "",
                    kNoDecoder + kJGLine, ""},
        ConvertCase{"NoConverterNotArt", 'p', [] { return bytesOf("unknown picture bytes"); }, false, "", "",
                    kNoDecoder, ""},
        ConvertCase{"Converted", 'p', [] { return rgbArt(3, 2, kCorner); }, true, "JG-art", "payload+limnconv",
                    QString(), ""},
        ConvertCase{"ConvertedInBinary", 'b', [] { return rgbArt(3, 2, kCorner); }, true, "JG-art",
                    "payload+limnconv", QString(), ""},
        ConvertCase{"EmbeddedArtConverted", 'p', [] { return behindHeader(rgbArt(3, 2, kCorner)); }, true,
                    "JG-art", "embedded+limnconv", QString(), ""},
        ConvertCase{"ConverterFails", 'p', [] { return bytesOf("JGFAIL:broken art header\n"); }, true, "JG-art",
                    "", kCouldNot + QStringLiteral("\n(decoder: broken art header)") + kJGLine,
                    "broken art header"},
        ConvertCase{"ConverterFailsOnBothCandidates", 'p', [] { return behindHeader(bytesOf("JGFAIL:inner")); },
                    true, "JG-art", "", kCouldNot + QStringLiteral("\n(decoder: not a stand-in picture)"),
                    "not a stand-in picture"},
        ConvertCase{"EmptyOutput", 'p', [] { return bytesOf("JGEMPTY"); }, true, "JG-art", "",
                    kCouldNot + kJGLine, ""},
        ConvertCase{"Hangs", 'p', [] { return bytesOf("JGHANG"); }, true, "JG-art", "", kCouldNot + kJGLine, ""},
        ConvertCase{"NotArtAtAll", 'p', [] { return bytesOf("unknown picture bytes"); }, true, "", "",
                    kCouldNot + QStringLiteral("\n(decoder: not a stand-in picture)"), "not a stand-in picture"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureTest, DecoderTextOfAnEarlierCandidateIsKept) {
    useStandIn();
    const Bytes payload = behindHeader(bytesOf("JGFAIL:embedded said no"));
    // Both candidates fail with a text: the payload's, tried last, is kept.
    EXPECT_EQ(render('p', payload).decoderMessage, QStringLiteral("not a stand-in picture"));
    // The payload fails silently: the embedded candidate's text stays.
    ScopedEnv quiet("LIMNCONV_STANDIN_QUIET", "1");
    // The quiet setting silences the rejection of the whole payload but not the JGFAIL text. An
    // empty text from the later candidate must therefore not overwrite the earlier one.
    const PictureResult r = render('p', payload);
    EXPECT_EQ(r.decoderMessage, QStringLiteral("embedded said no"));
    EXPECT_EQ(r.message, kCouldNot + QStringLiteral("\n(decoder: embedded said no)"));
}

TEST_F(PictureTest, TooltipIsSetWhenNothingIsShown) {
    // No converter is set up here, so neither record can be shown. The tooltip must still follow
    // from the kind and the record type.
    const PictureResult p = render('p', rgbArt(1, 1, kCorner));
    EXPECT_EQ(p.tooltip, QStringLiteral("JG-art record"));
    const PictureResult b = render('b', rgbArt(1, 1, kCorner));
    EXPECT_EQ(b.tooltip, QStringLiteral("embedded JG-art image inside a binary record"));
}

// --- pictures too large to show -------------------------------------------------------------

// Lowers the image library's allocation limit for one test, so that a modest picture counts as
// too large to show.
class SmallAllocationLimit {
public:
    // The limit is a static setting of QImageReader, counted in megabytes and shared by the whole
    // process. The old value is read in the initialiser, before the body replaces it.
    explicit SmallAllocationLimit(int megabytes) : saved_(QImageReader::allocationLimit()) {
        QImageReader::setAllocationLimit(megabytes);
    }
    // Restores the limit even when a failed ASSERT leaves the test early, so later tests do not
    // inherit the small one.
    ~SmallAllocationLimit() { QImageReader::setAllocationLimit(saved_); }
    // A copy would put the saved limit back a second time, possibly while another object still
    // relies on its own.
    SmallAllocationLimit(const SmallAllocationLimit&) = delete;
    SmallAllocationLimit& operator=(const SmallAllocationLimit&) = delete;

private:
    int saved_;
};

struct TooLargeCase {
    const char* name;
    bool embedded;     // behind a header of our own, not the whole payload
    QSize bound;       // the preview asked for; invalid asks for none
    QSize preview;     // expected; invalid when none
};

class TooLargeTest : public PictureTest, public ::testing::WithParamInterface<TooLargeCase> {};

TEST_P(TooLargeTest, SaysItsSizeAndPreviewsOnlyWhenAsked) {
    const TooLargeCase& c = GetParam();
    QImage picture(1500, 1000, QImage::Format_RGB32);
    picture.fill(qRgb(20, 40, 200));
    // The left half takes kCorner and the right half stays blue, so a preview can be checked for
    // real content and not just for its size.
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width() / 2; ++x) picture.setPixel(x, y, kCorner);
    const Bytes jpeg = encode(picture, "JPEG");
    // behindHeader can state a length of at most 65535 bytes. The two flat colour areas keep the
    // JPEG small enough for that.
    ASSERT_LT(jpeg.size(), 65536u);
    const SmallAllocationLimit limit(4);  // the picture needs about 6 MB

    const PictureResult r = renderPicture('p', c.embedded ? behindHeader(jpeg) : jpeg, runner, {}, -1, c.bound);
    EXPECT_FALSE(r.shown());
    EXPECT_EQ(r.kind, QStringLiteral("JPEG"));
    EXPECT_EQ(r.tooLargeSize, QSize(1500, 1000));
    EXPECT_EQ(r.message, QStringLiteral("This JPEG picture is too large to show.\n1500 \u00d7 1000 pixels"));
    // A null QImage reports a size of 0 by 0, which differs from the invalid QSize() in the table,
    // so a missing preview is mapped to QSize() first.
    EXPECT_EQ(r.preview.isNull() ? QSize() : r.preview.size(), c.preview);
    if (!r.preview.isNull()) {
        // Samples the middle of each half, away from the border where scaling mixes the colours.
        // For a 200 by 133 preview these are the points (50, 66) and (150, 66).
        const QColor left = r.preview.pixelColor(r.preview.width() / 4, r.preview.height() / 2);
        const QColor right = r.preview.pixelColor(r.preview.width() * 3 / 4, r.preview.height() / 2);
        // The tolerance allows for JPEG loss and scaling, yet still tells the halves apart: red is
        // 200 on the left and 20 on the right, blue is 60 and 200.
        EXPECT_NEAR(left.red(), qRed(kCorner), 24);
        EXPECT_NEAR(right.blue(), 200, 24);
    }
}

// The preview keeps the proportions and fits inside the bound. With 200 by 200 the width decides,
// and 1000 * 200 / 1500 gives a height of 133. With 300 by 100 the height decides, and 1500 * 100
// / 1000 gives a width of 150.
INSTANTIATE_TEST_SUITE_P(
    Picture, TooLargeTest,
    ::testing::Values(TooLargeCase{"WholePayloadNoPreviewAsked", false, QSize(), QSize()},
                      TooLargeCase{"WholePayloadPreviewed", false, QSize(200, 200), QSize(200, 133)},
                      TooLargeCase{"EmbeddedPreviewedFromTheEmbeddedPicture", true, QSize(300, 100), QSize(150, 100)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureTest, DamagedPictureIsNotCalledTooLarge) {
    const SmallAllocationLimit limit(4);
    // At 40 by 20 pixels the picture needs about 3 KB, far below the limit of 4 MB, so its size
    // cannot be the reason for the failure.
    Bytes png = encode(sample(40, 20, kCorner), "PNG");
    // The first half keeps the PNG signature, so the kind is still recognised while the picture
    // data is incomplete.
    png.resize(png.size() / 2);
    // A valid bound asks for a preview, so the null preview checked below comes from the damage
    // and not from a missing request.
    const PictureResult r = renderPicture('p', png, runner, {}, -1, QSize(200, 200));
    EXPECT_EQ(r.message, QStringLiteral("This PNG picture is damaged or cut short."));
    EXPECT_FALSE(r.tooLargeSize.isValid());
    EXPECT_TRUE(r.preview.isNull());
}

// --- the log ---------------------------------------------------------------------------------

struct LogCase {
    const char* name;
    std::uint32_t gid;
    char type;
    const char* kind;
    bool shown;
    const char* via;
    const char* line;
};

class LogLineTest : public ::testing::TestWithParam<LogCase> {};

TEST_P(LogLineTest, Formats) {
    const LogCase& c = GetParam();
    PictureResult r;
    r.kind = QString::fromLatin1(c.kind);
    r.via = QString::fromLatin1(c.via);
    // The image is the only thing that differs for a shown result. One pixel is enough, since the
    // line reports yes or NO and no size.
    if (c.shown) r.image = QImage(1, 1, QImage::Format_RGB32);
    EXPECT_EQ(pictureLogLine(c.gid, static_cast<std::uint8_t>(c.type), r), QString::fromLatin1(c.line));
}

// The gid is padded to eight lower-case hex digits, so 0x2a becomes 0x0000002a. An empty kind is
// written as a dash and an empty via as (none), which keeps the same fields in each line.
INSTANTIATE_TEST_SUITE_P(
    Lines, LogLineTest,
    ::testing::Values(
        LogCase{"Shown", 0x2a, 'p', "PNG", true, "payload+native", "gid 0x0000002a type p kind PNG shown yes via payload+native"},
        LogCase{"NotShown", 0xdeadbeef, 'p', "JG-art", false, "", "gid 0xdeadbeef type p kind JG-art shown NO via (none)"},
        LogCase{"NoKind", 0, 'b', "", false, "", "gid 0x00000000 type b kind - shown NO via (none)"},
        LogCase{"Dib", 0x1234, 'p', "DIB", true, "embedded+dib", "gid 0x00001234 type p kind DIB shown yes via embedded+dib"}),
    [](const auto& info) { return std::string(info.param.name); });

QString readText(const QString& path) {
    QFile f(path);
    // A file that cannot be opened gives a marker text, so a missing log is not mistaken for an
    // empty one.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

TEST(PictureLog, AppendsOneLinePerCallCreatingTheFile) {
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("pictures.log"));
    appendPictureLog(path, QStringLiteral("first"));
    // The second call must keep the first line, and its umlaut shows that the text is written as
    // UTF-8.
    appendPictureLog(path, QStringLiteral("zweite Zeile \u00e4"));
    EXPECT_EQ(readText(path), QStringLiteral("first\nzweite Zeile \u00e4\n"));
}

TEST(PictureLog, UnopenableFileIsIgnored) {
    TempDir dir;
    // The parent folder is never created, so the file cannot be opened for writing. The call must
    // return quietly and must not create the folder and file itself.
    const QString path = QString::fromStdString(dir.file("missing-folder/pictures.log"));
    appendPictureLog(path, QStringLiteral("lost"));
    // An empty path must be tolerated as well.
    appendPictureLog(QString(), QStringLiteral("lost"));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(PictureLog, OnlyPictureAndBinaryRecordsAreLogged) {
    TempDir dir;
    const QString path = QString::fromStdString(dir.file("pictures.log"));
    PictureResult none;
    none.message = kNotAPictureText;
    // All six types go through with the same result, which is not a picture. Only b and p leave a
    // line, so the record type decides and not the outcome.
    for (char type : {'a', 't', 'l', 'x', 'b', 'p'}) logPicture(path, 7, static_cast<std::uint8_t>(type), none);
    // With an empty path nothing is logged, so gid 8 must not appear in the text below.
    logPicture(QString(), 8, 'p', none);
    EXPECT_EQ(readText(path), QStringLiteral("gid 0x00000007 type b kind - shown NO via (none)\n"
                                             "gid 0x00000007 type p kind - shown NO via (none)\n"));
}

}  // namespace
}  // namespace tallow
