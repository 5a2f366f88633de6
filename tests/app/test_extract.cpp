// Getting records out: how a record's text is decoded, what file each kind of record becomes,
// the folder rules (refusal, force, cancel, failure) and the SQLite database.
#include "app/headless/extract.h"
#include "app/headless/sqliteexport.h"

#include "atoms/atomtable.h"
#include "core/reader.h"
#include "tests/support/fixture.h"
#include "tests/support/gif.h"
#include "tests/support/scoped_env.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QStringDecoder>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace tallow {
namespace {

using fixture::bytesOf;
using fixture::concat;
using fixture::FileBuilder;
using fixture::rec;
using fixture::TempDir;
namespace fs = std::filesystem;

// A converter program in the build's binary folder, handed to the extraction through
// AOLDB_LIMNCONV. The path is joined to the folder at compile time.
const QString kStandIn = QStringLiteral(TALLOW_BIN_DIR "/limnconv-standin");

// ---- text decoding -------------------------------------------------------------------------

struct Utf8Case {
    const char* name;
    Bytes bytes;
    // The verdict expected from isValidUtf8 and from Qt alike.
    bool valid;
};

TEST(RecordText, ValidUtf8IsTellsWellFormedFromBroken) {
    // The cases sit on the edges of the encoding. F4 8F BF BF is U+10FFFF, the last code point,
    // and F4 90 80 80 would be 0x110000. C0 AF spells 0x2F, a slash, in two bytes where one is
    // enough. ED A0 80 gives 0xD800, a surrogate, which UTF-8 does not allow.
    const Utf8Case cases[] = {
        {"empty", {}, true},
        {"ascii", bytesOf("plain text\r\n"), true},
        {"two-byte e acute", bytesOf({'h', 0xC3, 0xA9}), true},
        {"three-byte euro", bytesOf({0xE2, 0x82, 0xAC}), true},
        {"four-byte emoji", bytesOf({0xF0, 0x9F, 0x98, 0x80}), true},
        {"highest code point", bytesOf({0xF4, 0x8F, 0xBF, 0xBF}), true},
        {"byte order mark", bytesOf({0xEF, 0xBB, 0xBF, 'a'}), true},
        {"latin-1 e acute", bytesOf({'h', 0xE9, 'l'}), false},
        {"lone continuation", bytesOf({0x80}), false},
        {"cut-off sequence", bytesOf({'a', 0xC3}), false},
        {"overlong slash", bytesOf({0xC0, 0xAF}), false},
        {"overlong three-byte", bytesOf({0xE0, 0x80, 0xAF}), false},
        {"surrogate", bytesOf({0xED, 0xA0, 0x80}), false},
        {"above U+10FFFF", bytesOf({0xF4, 0x90, 0x80, 0x80}), false},
        {"F5 lead", bytesOf({0xF5, 0x80, 0x80, 0x80}), false},
        {"bad third byte", bytesOf({0xE2, 0x82, 0x41}), false},
    };
    for (const Utf8Case& c : cases) {
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.name;
        // The same verdict as Qt's own decoder, which the pane used to rely on.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
        // Qt decodes when the result is turned into a QString, so hasError means something only
        // after this line. Stateless makes a sequence cut off at the end an error; otherwise the
        // decoder would hold it back for a next call.
        const QString decoded = decoder(QByteArrayView(c.bytes.data(), static_cast<qsizetype>(c.bytes.size())));
        EXPECT_EQ(!decoder.hasError(), c.valid) << c.name;
    }
}

TEST(RecordText, DecodesUtf8AsUtf8AndEverythingElseAsLatin1) {
    // C3 A9 is one character, (3 << 6) + 0x29 = 0xE9. The next line gets the same text from the
    // single byte E9, which is not valid UTF-8 before an l and so is taken as Latin-1.
    EXPECT_EQ(decodeRecordText(bytesOf({'h', 0xC3, 0xA9, 'l', 'l', 'o'})), QStringLiteral("h\u00e9llo"));
    EXPECT_EQ(decodeRecordText(bytesOf({'h', 0xE9, 'l', 'l', 'o'})), QStringLiteral("h\u00e9llo"));
    // One stray byte makes the whole text Latin-1: the UTF-8 pair shows as two characters.
    EXPECT_EQ(decodeRecordText(bytesOf({0xC3, 0xA9, 0xFF})), QStringLiteral("\u00c3\u00a9\u00ff"));
    // Valid UTF-8 comes back byte for byte, byte order mark, line ends and NULs included.
    const Bytes kept = bytesOf({0xEF, 0xBB, 0xBF, 'a', '\r', '\n', 0, 'b'});
    // A decoder that dropped the byte order mark or stopped at the NUL would come back shorter.
    // The comparison is on sized byte vectors, so bytes after the NUL count as well.
    const QByteArray back = decodeRecordText(kept).toUtf8();
    EXPECT_EQ(Bytes(back.begin(), back.end()), kept);
}

// ---- one record's file ---------------------------------------------------------------------

Bytes encode(const QImage& image, const char* format) {
    // The buffer writes straight into data, so the encoded picture is there once save returns. It
    // is then copied into the byte type that the record builder takes.
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return Bytes(data.begin(), data.end());
}

// Blue with a single red pixel at the top left. The tests look at pixel (0, 0), so a picture that
// comes out flipped or shifted shows blue there instead of 0xFF0000.
QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(40, 90, 200));
    image.setPixel(0, 0, qRgb(255, 0, 0));
    return image;
}

// Puts 40 bytes in front of a picture, with the picture's size in bytes 22 and 23, low byte first.
// A picture of 300 bytes, 0x012C, gives 0x2C and 0x01. Two bytes hold sizes up to 65535, so only
// small pictures may be passed in.
Bytes behindHeader(const Bytes& pictureBytes) {
    Bytes header(40, 0);
    header[0] = 0x01;
    header[22] = static_cast<std::uint8_t>(pictureBytes.size() & 0xFF);
    header[23] = static_cast<std::uint8_t>(pictureBytes.size() >> 8);
    return concat({header, pictureBytes});
}

// A 24-bit 2 x 1 bitmap without a file header.
Bytes bareBitmap() {
    // A plain BITMAPINFOHEADER: its own size 40, width 2, height 1, one plane, 24 bits. The zeros
    // that fill it up to 40 bytes mean, among other things, no compression.
    Bytes b = bytesOf({40, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 24, 0});
    b.resize(40, 0);
    // Pixels are stored blue, green, red, so the first is red and the second blue. Rows are padded
    // to a multiple of four bytes: 2 x 3 = 6 becomes 8.
    const Bytes pixels = bytesOf({0, 0, 255, 255, 0, 0, 0, 0});
    return concat({b, pixels});
}

Bytes standInArt() { return bytesOf({'J', 'G', 'R', 'G', 'B', 2, 0, 1, 0, 255, 0, 0, 0, 0, 255}); }

Database databaseOf(const FileBuilder& file) { return parseDatabase(file.bytes(), "fixture.idx"); }

// One record of each kind the extraction tells apart, by index.
FileBuilder everyKind() {
    // The tests address these records by position, so a new one belongs at the end, and the counts
    // and file names in the tests change with it. Twelve records make the last index 11, which is
    // why the file names have two digits. Records 1 and 4 are coded, so text and picture are both
    // read through the decoding step too.
    return FileBuilder()
        .record(rec(0x10, 't', bytesOf({'h', 0xC3, 0xA9, '\r', '\n'})))                  // 0 UTF-8 text
        .record(rec(0x11, 't', bytesOf({'h', 0xE9})).enc())                              // 1 Latin-1, coded
        .record(rec(0x12, 'a', bytesOf({0x00, 0x00, 0x01, 0x07, 0x61})))                  // 2 atoms
        .record(rec(0x13, 'p', encode(picture(5, 3), "PNG")))                            // 3 PNG
        .record(rec(0x14, 'p', behindHeader(encode(picture(4, 4), "PNG"))).enc())        // 4 behind a header
        .record(rec(0x15, 'p', bareBitmap()))                                            // 5 bare bitmap
        .record(rec(0x16, 'p', bytesOf({'J', 'G', 1, 2, 3, 4})))                         // 6 unreadable art
        .record(rec(0x17, 'b', fixture::makeGif(3, 2, std::vector<std::uint32_t>(6, 0x336699))))  // 7 GIF
        .record(rec(0x18, 'b', bytesOf("opaque binary bytes")))                         // 8 binary
        .record(rec(0x19, 'l', bytesOf({1, 2, 3, 0})))                                   // 9 list
        .record(rec(0x1a, ',', bytesOf("odd type")))                                     // 10 odd letter
        .record(rec(0x1b, 'p', standInArt()));                                           // 11 stand-in art
}

// Bytes that cannot be read leave the image null, which the callers have to rule out before they
// look at pixels.
QImage readPng(const QByteArray& bytes) {
    QImage image;
    image.loadFromData(bytes, "PNG");
    return image;
}

TEST(ExtractRecordFile, EachKindOfRecordBecomesTheRightFile) {
    // Sets the variable to a path that does not exist, so that a converter configured on the
    // machine cannot change the results for records 6 and 11.
    testing::ScopedEnv noConverter("AOLDB_LIMNCONV", "/nonexistent/limnconv");
    const Database db = databaseOf(everyKind());
    ASSERT_EQ(db.records.size(), 12u);
    AtomTable table;
    ConverterRunner runner;
    runner.exeDir = QString::fromStdString(TempDir().path().string());
    runner.fixedDir = runner.exeDir;

    struct Expect {
        std::size_t index;
        const char* name;
        ExtractMethod method;
        const char* via;
        const char* kind;
        QSize size;  // of the picture; invalid for other files
    };
    // The content decides, not only the type letter: record 7 is typed b like record 8 but holds a
    // GIF and becomes a PNG. For pictures, via names where the image was found and what read it,
    // so record 4 is embedded, behind its header. Records 6 and 11 are recognised as art but
    // cannot be read without a converter, so their bytes are kept as .bin.
    const Expect cases[] = {
        {0, "00-0x00000010.txt", ExtractMethod::Text, "", "", {}},
        {1, "01-0x00000011.txt", ExtractMethod::Text, "", "", {}},
        {2, "02-0x00000012.txt", ExtractMethod::AtomListing, "", "", {}},
        {3, "03-0x00000013.png", ExtractMethod::NativePicture, "payload+native", "PNG", {5, 3}},
        {4, "04-0x00000014.png", ExtractMethod::NativePicture, "embedded+native", "PNG", {4, 4}},
        {5, "05-0x00000015.png", ExtractMethod::BitmapPicture, "payload+dib", "DIB", {2, 1}},
        {6, "06-0x00000016.bin", ExtractMethod::PictureBytes, "", "JG-art", {}},
        {7, "07-0x00000017.png", ExtractMethod::NativePicture, "payload+native", "GIF", {3, 2}},
        {8, "08-0x00000018.bin", ExtractMethod::Raw, "", "", {}},
        {9, "09-0x00000019.bin", ExtractMethod::Raw, "", "", {}},
        {10, "10-0x0000001a.bin", ExtractMethod::Raw, "", "", {}},
        {11, "11-0x0000001b.bin", ExtractMethod::PictureBytes, "", "JG-art", {}},
    };
    for (const Expect& e : cases) {
        SCOPED_TRACE(e.name);
        const ExtractedFile file = extractRecordFile(db, e.index, table, runner);
        EXPECT_EQ(file.fileName, QString::fromLatin1(e.name));
        EXPECT_EQ(file.method, e.method);
        EXPECT_EQ(file.via, QString::fromLatin1(e.via));
        EXPECT_EQ(file.kind, QString::fromLatin1(e.kind));
        // A default QSize is -1 x -1 and thus invalid, which leaves the picture checks out for the
        // other kinds.
        if (e.size.isValid()) {
            const QImage image = readPng(file.bytes);
            // Asserted, because the pixel read below needs a real image.
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size(), e.size);
            // The mask drops the alpha byte. The GIF is a single colour, 0x336699; the other
            // pictures have their red pixel at this corner.
            EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, e.index == 7 ? 0x336699u : 0xFF0000u);
        }
    }
    // Texts: UTF-8 as it is, Latin-1 (after the enc coding is undone) made UTF-8.
    EXPECT_EQ(extractRecordFile(db, 0, table, runner).bytes, QByteArray("h\xC3\xA9\r\n"));
    EXPECT_EQ(extractRecordFile(db, 1, table, runner).bytes, QByteArray("h\xC3\xA9"));
    // The table is empty here, so the atoms show up by number and the note about the missing names
    // becomes part of the file.
    EXPECT_EQ(extractRecordFile(db, 2, table, runner).bytes,
              QByteArray("atom$UNI_0 <07>\natom$UNI_1\n\n\n(note: atoms-verified.tsv not loaded; names unresolved)"));
    // Bytes that are not shown as a picture come out decoded and whole.
    EXPECT_EQ(extractRecordFile(db, 6, table, runner).bytes, QByteArray("JG\x01\x02\x03\x04", 6));
    // Of type b, but nothing in it is recognised as a picture, so the payload passes through
    // unchanged.
    EXPECT_EQ(extractRecordFile(db, 8, table, runner).bytes, QByteArray("opaque binary bytes"));
}

TEST(ExtractRecordFile, UsesTheConverterWhenOneIsSetUp) {
    testing::ScopedEnv converter("AOLDB_LIMNCONV", kStandIn);
    const Database db = databaseOf(everyKind());
    AtomTable table;
    ConverterRunner runner;
    // The runner is left at its defaults; the environment variable alone leads it to the
    // converter.
    const ExtractedFile file = extractRecordFile(db, 11, table, runner);
    // The same record that became a .bin in the test above; only the converter makes the
    // difference.
    EXPECT_EQ(file.fileName, QStringLiteral("11-0x0000001b.png"));
    EXPECT_EQ(file.method, ExtractMethod::ConvertedPicture);
    EXPECT_EQ(file.via, QStringLiteral("payload+limnconv"));
    const QImage image = readPng(file.bytes);
    ASSERT_EQ(image.size(), QSize(2, 1));
    // The converter's first pixel is red, so this checks its output and not just the size.
    EXPECT_EQ(image.pixel(0, 0) & 0xFFFFFF, 0xFF0000u);
}

TEST(ExtractFileName, PadsTheIndexToTheDatabasesLastIndex) {
    // The second argument is the number of records, and the padding follows the last index, one
    // less. With 10 records that is 9, one digit; with 11 it is 10, so 7 becomes 07; with 1000000
    // it is 999999, six digits. Names then sort in record order.
    EXPECT_EQ(extractFileName(0, 1, 0x2a, QStringLiteral("png")), QStringLiteral("0-0x0000002a.png"));
    EXPECT_EQ(extractFileName(9, 10, 0x2a, QStringLiteral("txt")), QStringLiteral("9-0x0000002a.txt"));
    // The largest gid still fits the eight hex digits.
    EXPECT_EQ(extractFileName(7, 11, 0xffffffff, QStringLiteral("bin")), QStringLiteral("07-0xffffffff.bin"));
    EXPECT_EQ(extractFileName(42, 1000000, 1, QStringLiteral("bin")), QStringLiteral("000042-0x00000001.bin"));
}

TEST(ExtractManifest, QuotesFieldsThatNeedItAndEscapesJson) {
    ManifestRow row;
    row.index = 3;
    row.gid = 0x2a;
    // A quotation mark is the hardest letter for the CSV. As a field by itself it is doubled and
    // wrapped, giving four marks in a row, and the type name, the mark between apostrophes, needs
    // the same treatment.
    row.typeLetter = '"';
    // The low byte 0x22 is the code of the quotation mark, matching the letter. The rest, 0x0600,
    // is what the manifests show as enc and del.
    row.flags = 0x0622;
    row.length = 5;
    row.fileName = QStringLiteral("3-0x0000002a.bin");
    row.size = 5;
    row.payloadSha256 = "ab";
    // The method is left at its default, which is written as raw, and the empty via and kind
    // become empty fields. Lines end in CR LF, the header's included.
    EXPECT_EQ(manifestCsv({row}),
              QByteArray("index,gid,type,typeLetter,flags,length,file,method,via,kind,size,payloadSha256\r\n"
                         "3,0x0000002a,\"'\"\"'\",\"\"\"\",0x0622 [enc|del],5,3-0x0000002a.bin,raw,,,5,ab\r\n"));
    // A control character may not stand raw in a JSON string, so it has to come out as an escape.
    row.typeLetter = 0x01;
    const QByteArray json = manifestJson({row});
    EXPECT_TRUE(json.contains("\"typeLetter\": \"\\u0001\"")) << json.constData();
    // Only the known types have a name; what does not apply is null, not "".
    EXPECT_TRUE(json.contains("\"type\": null")) << json.constData();
    EXPECT_TRUE(json.contains("\"flagNames\": [\"enc\", \"del\"]")) << json.constData();
    EXPECT_TRUE(json.contains("\"via\": null, \"kind\": null, \"fileSize\": 5")) << json.constData();
    EXPECT_TRUE(json.startsWith("{\n  \"formatVersion\": 2,")) << json.constData();
}

// ---- writing a folder ----------------------------------------------------------------------

std::set<std::string> namesIn(const fs::path& dir) {
    // Bare names of the direct children, hidden ones included, so that a forgotten temporary file
    // is seen. The set makes the order of the folder irrelevant.
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

// Copies the bytes into the type the manifest functions return. The length is passed along, so
// files with NULs in them compare whole.
QByteArray fileBytes(const fs::path& path) {
    const Bytes b = fixture::readFileBytes(path);
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Record indexes in ascending order, in the int form that extractRecords takes. The tests that
// compare a row's index with its position depend on this order.
std::vector<int> allOf(const Database& db) {
    std::vector<int> all;
    for (std::size_t i = 0; i < db.records.size(); ++i) all.push_back(static_cast<int>(i));
    return all;
}

// Leads both converter folders to an empty one. That covers only the folders: a test with picture
// records also sets AOLDB_LIMNCONV, which could otherwise name a converter.
ExtractOptions noConverterOptions(const TempDir& empty) {
    ExtractOptions options;
    options.converter.exeDir = QString::fromStdString(empty.path().string());
    options.converter.fixedDir = options.converter.exeDir;
    return options;
}

TEST(ExtractRecords, WritesEveryRecordOnceAndAManifestThatMatches) {
    testing::ScopedEnv noConverter("AOLDB_LIMNCONV", "/nonexistent/limnconv");
    TempDir tmp, empty;
    const Database db = databaseOf(everyKind());
    AtomTable table;
    const fs::path out = tmp.path() / "out";
    // Each call overwrites these, so after the run they hold the last report, which must say that
    // all records are done.
    std::size_t lastDone = 0, lastTotal = 0;
    const ExtractReport report = extractRecords(db, allOf(db), QString::fromStdString(out.string()), table,
                                                noConverterOptions(empty), [&](std::size_t done, std::size_t total) {
                                                    lastDone = done;
                                                    lastTotal = total;
                                                    return true;
                                                });
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(lastDone, db.records.size());
    EXPECT_EQ(lastTotal, db.records.size());
    ASSERT_EQ(report.rows.size(), db.records.size());

    std::set<std::string> expected = {"manifest.csv", "manifest.json"};
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        const ManifestRow& row = report.rows[i];
        SCOPED_TRACE(row.fileName.toStdString());
        // The rows follow the order of the request, whichever order the work was finished in.
        EXPECT_EQ(row.index, i);
        expected.insert(row.fileName.toStdString());
        const QByteArray written = fileBytes(out / row.fileName.toStdString());
        // The size in the manifest is that of the written file, which may differ from the
        // payload's: the Latin-1 record has 2 bytes of payload and 3 in its file.
        EXPECT_EQ(written.size(), row.size);
        const Bytes payload = decodedPayload(db.records[i]);
        // The digest, by contrast, belongs to the decoded payload. For a text or picture that was
        // converted, it does not match the file's own bytes.
        EXPECT_EQ(row.payloadSha256,
                  QCryptographicHash::hash(QByteArrayView(payload.data(), static_cast<qsizetype>(payload.size())),
                                           QCryptographicHash::Sha256)
                      .toHex());
    }
    EXPECT_EQ(namesIn(out), expected);  // nothing else: no temporary files left
    // Makes both manifests again from the returned rows, so the files on disk and the report
    // cannot drift apart.
    EXPECT_EQ(fileBytes(out / "manifest.csv"), manifestCsv(report.rows));
    EXPECT_EQ(fileBytes(out / "manifest.json"), manifestJson(report.rows));
}

TEST(ExtractRecords, RefusesAFolderThatIsNotEmptyUnlessForced) {
    TempDir tmp, empty;
    const Database db = databaseOf(everyKind());
    AtomTable table;
    fixture::writeFileBytes(tmp.path() / "keep.txt", bytesOf("mine"));
    const QString dir = QString::fromStdString(tmp.path().string());

    // Nothing may be written before the folder has been judged, not even a manifest; the listing
    // below proves it.
    const ExtractReport refused = extractRecords(db, {0, 8}, dir, table, noConverterOptions(empty));
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.refused);
    EXPECT_EQ(refused.error, dir + QStringLiteral(" is not empty"));
    EXPECT_EQ(namesIn(tmp.path()), std::set<std::string>{"keep.txt"});

    ExtractOptions force = noConverterOptions(empty);
    force.force = true;
    // Force writes next to what is there and does not empty the folder. The names are still padded
    // to two digits, as the width comes from the 12 records in the database and not from the two
    // asked for.
    const ExtractReport forced = extractRecords(db, {0, 8}, dir, table, force);
    ASSERT_TRUE(forced.ok) << forced.error.toStdString();
    EXPECT_EQ(namesIn(tmp.path()), (std::set<std::string>{"keep.txt", "00-0x00000010.txt", "08-0x00000018.bin",
                                                          "manifest.csv", "manifest.json"}));
    EXPECT_EQ(fileBytes(tmp.path() / "keep.txt"), QByteArray("mine"));
}

TEST(ExtractRecords, ReportsFoldersItCannotUse) {
    TempDir tmp, empty;
    const Database db = databaseOf(everyKind());
    AtomTable table;
    fixture::writeFileBytes(tmp.path() / "plain", bytesOf("x"));
    // Two levels are missing. The extraction creates the last one if need be, as the tests with a
    // new "out" folder show, but not the parents.
    const QString missingParent = QString::fromStdString((tmp.path() / "no" / "such").string());
    const ExtractReport missing = extractRecords(db, {0}, missingParent, table, noConverterOptions(empty));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.error, QStringLiteral("could not create %1: No such file or directory").arg(missingParent));
    EXPECT_FALSE(fs::exists(tmp.path() / "no"));

    const QString file = QString::fromStdString((tmp.path() / "plain").string());
    // An existing file in the folder's place counts as a refusal, and the file is left as it was.
    const ExtractReport notFolder = extractRecords(db, {0}, file, table, noConverterOptions(empty));
    EXPECT_FALSE(notFolder.ok);
    EXPECT_TRUE(notFolder.refused);
    EXPECT_EQ(notFolder.error, file + QStringLiteral(" is not a folder"));
    EXPECT_EQ(fileBytes(tmp.path() / "plain"), QByteArray("x"));
}

TEST(ExtractRecords, AFailedWriteLeavesNoTemporaryFileAndReportsWhy) {
    TempDir tmp, empty;
    const Database db = databaseOf(everyKind());
    AtomTable table;
    // A folder where the text record's file should go: the rename into place fails.
    fs::create_directory(tmp.path() / "00-0x00000010.txt");
    // With something inside, the folder cannot be mistaken for an empty one and replaced.
    fixture::writeFileBytes(tmp.path() / "00-0x00000010.txt" / "inside", bytesOf("x"));
    ExtractOptions options = noConverterOptions(empty);
    options.force = true;
    // One thread takes the records in order, so the failure at record 0 comes before 8 and 9 are
    // begun. With more threads those might already be written, and the empty row list below could
    // not be expected.
    options.threads = 1;
    const QString dir = QString::fromStdString(tmp.path().string());
    const ExtractReport report = extractRecords(db, {0, 8, 9}, dir, table, options);
    EXPECT_FALSE(report.ok);
    EXPECT_FALSE(report.cancelled);
    // Only the start is compared, because the reason after it is the system's own text.
    EXPECT_TRUE(report.error.startsWith(QStringLiteral("could not write %1/00-0x00000010.txt: ").arg(dir)))
        << report.error.toStdString();
    // The work stopped at the failure; the manifest names only what was written.
    EXPECT_TRUE(report.rows.empty());
    // The blocking folder stays, and both manifests are still written although no record made it.
    EXPECT_EQ(namesIn(tmp.path()), (std::set<std::string>{"00-0x00000010.txt", "manifest.csv", "manifest.json"}));
}

TEST(ExtractRecords, CancelLeavesCompleteFilesAndAManifestOfThem) {
    // Every record is a picture the converter is asked about, and the converter stands still
    // until the first progress call lets it go: that call, which cancels, comes while the
    // first record is still under way, however fast or loaded the machine is.
    TempDir tmp, empty;
    const fs::path release = tmp.path() / "release";
    const fs::path converter = tmp.path() / "slow-converter";
    {
        // The block closes the script before it is used. A file still open for writing can be
        // refused by the system as busy, and part of its text might be in the buffer only.
        std::ofstream script(converter);
        // The script waits for the release file and then fails, so the conversion yields no
        // picture and the record's own bytes are kept.
        script << "#!/bin/sh\n"
               << "while [ ! -e '" << release.string() << "' ]; do sleep 0.01; done\n"
               << "exit 1\n";
    }
    fs::permissions(converter, fs::perms::owner_all);
    testing::ScopedEnv slowConverter("AOLDB_LIMNCONV", QString::fromStdString(converter.string()));

    FileBuilder file;
    // None of these is readable as a picture natively, so each has to wait for the converter.
    for (std::uint32_t i = 0; i < 40; ++i) file.record(rec(0x100 + i, 'p', bytesOf("not a picture")));
    const Database db = databaseOf(file);
    AtomTable table;
    ExtractOptions options = noConverterOptions(empty);
    options.threads = 1;
    options.converter.timeLimitMs = 30000;  // only ends a converter that is never let go
    const fs::path out = tmp.path() / "out";
    int calls = 0;
    const ExtractReport report =
        extractRecords(db, allOf(db), QString::fromStdString(out.string()), table, options, [&](std::size_t, std::size_t) {
            // Releasing and cancelling happen in the same call. Without the release, the record
            // under way would hold up the return until the converter's time limit of 30 seconds.
            if (++calls == 1) fixture::writeFileBytes(release, bytesOf("go"));
            return false;
        });
    // Once a call has returned false, no further progress is reported.
    EXPECT_EQ(calls, 1);
    ASSERT_TRUE(report.cancelled);
    EXPECT_FALSE(report.ok);
    // A cancel is the caller's wish and not a failure, so there is no message.
    EXPECT_EQ(report.error, QString());
    // The record under way when the cancel came is finished and kept.
    ASSERT_FALSE(report.rows.empty());
    EXPECT_LT(report.rows.size(), db.records.size());

    std::set<std::string> expected = {"manifest.csv", "manifest.json"};
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        const ManifestRow& row = report.rows[i];
        SCOPED_TRACE(row.fileName.toStdString());
        // With a single thread the finished records are an unbroken run from the start.
        EXPECT_EQ(row.index, i);
        // The converter exits with 1, so the record falls back to its raw bytes.
        EXPECT_EQ(row.method, ExtractMethod::PictureBytes);
        EXPECT_EQ(fileBytes(out / row.fileName.toStdString()), QByteArray("not a picture"));  // whole
        expected.insert(row.fileName.toStdString());
    }
    EXPECT_EQ(namesIn(out), expected);  // no file of a record cut short, no temporary file
    EXPECT_EQ(fileBytes(out / "manifest.csv"), manifestCsv(report.rows));
    EXPECT_EQ(fileBytes(out / "manifest.json"), manifestJson(report.rows));
}

// ---- SQLite --------------------------------------------------------------------------------

struct SqliteDb {
    // Opened read-only so that looking at a database can neither change it nor create a missing
    // one.
    explicit SqliteDb(const std::string& path) { sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr); }
    // Works because rows() finalizes its statements; an open statement would keep the connection
    // from closing.
    ~SqliteDb() { sqlite3_close(db); }
    // Every row of a query, each column as text (NULL as "<null>").
    std::vector<std::vector<std::string>> rows(const char* sql) const {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
            // Records the failure without ending the test. The empty result then fails the
            // caller's comparison as well.
            ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
            return out;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // Read as a blob, with the length asked for separately, so that NULs and bytes
                // that are not text survive. Numbers arrive as their decimal text. SQLite returns
                // a null pointer for an empty blob, which the next lines turn into an empty
                // string.
                const auto* text = static_cast<const char*>(sqlite3_column_blob(stmt, c));
                row.push_back(sqlite3_column_type(stmt, c) == SQLITE_NULL
                                  ? std::string("<null>")
                                  : std::string(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
            }
            // The values are copied into strings because SQLite's pointers expire with the next
            // step.
            out.push_back(row);
        }
        sqlite3_finalize(stmt);
        return out;
    }
    sqlite3* db = nullptr;
};

TEST(ExportSqlite, OneRowPerRecordWithDecodedPayloadNotesTextsAndListings) {
    TempDir tmp;
    // After everyKind(): 12 an empty record with a high gid and two flags, 13 an unprintable type.
    Database db = parseDatabase(everyKind()
                                    .record(rec(0xfedcba98, 'b', Bytes{}).del().withFlags(kFlagPerm))
                                    .record(rec(0x1d, '\x01', bytesOf("?")))
                                    .garbage("junk!")
                                    .bytes(),
                                (tmp.path() / "main.idx").string());
    // The garbage in the fixture has to produce at least one issue, or the comparison of the
    // issues table below would prove nothing.
    ASSERT_FALSE(db.issues.empty());
    // Notes are looked up by gid: 0x12 belongs to record 2.
    NotesMap notes{{0x12, QStringLiteral("an atom note, caf\u00e9")}};
    AtomTable table;
    const std::string out = (tmp.path() / "out.sqlite").string();
    const SqliteExportReport report = exportSqlite(db, &notes, table, QString::fromStdString(out), {});
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.records, db.records.size());
    EXPECT_EQ(namesIn(tmp.path()), std::set<std::string>{"out.sqlite"});  // no temporary folder left

    const SqliteDb sql(out);
    // The checks below count columns in this order: 10 is the payload, 12 the note, 13 the text
    // and 14 the atom listing. A change here shifts them all.
    const auto rows = sql.rows("SELECT idx, gid, gid_hex, type, type_letter, flags, flag_names, length, offset, file_pos,"
                               " payload, enc, note, text, atoms FROM records ORDER BY idx");
    // Asserted, since the loop and the checks after it index rows by record number.
    ASSERT_EQ(rows.size(), db.records.size());
    // The number and name columns of a few records, written out.
    EXPECT_EQ(sql.rows("SELECT idx, gid, gid_hex, type, type_letter, flags, flag_names, length, enc FROM records"
                       " WHERE idx IN (0, 1, 10, 12, 13) ORDER BY idx"),
              (std::vector<std::vector<std::string>>{
                  {"0", "16", "0x00000010", "text", "t", "116", "-", "5", "0"},
                  {"1", "17", "0x00000011", "text", "t", "628", "enc", "2", "1"},
                  {"10", "26", "0x0000001a", "','", ",", "44", "-", "8", "0"},
                  {"12", "4275878552", "0xfedcba98", "binary", "b", "9314", "del|perm", "0", "0"},
                  {"13", "29", "0x0000001d", "0x1", "\x01", "1", "-", "1", "0"},
              }));
    // Every record against the parsed database.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Record& r = db.records[i];
        SCOPED_TRACE(i);
        const auto& row = rows[i];
        EXPECT_EQ(row[0], std::to_string(i));
        EXPECT_EQ(row[1], std::to_string(r.gid));
        EXPECT_EQ(row[2], gidText(r.gid));
        EXPECT_EQ(row[3], typeName(r));
        // The letter is a Latin-1 byte and the column holds UTF-8, so the expected value takes the
        // same way through QString.
        EXPECT_EQ(row[4], QString(QChar::fromLatin1(static_cast<char>(r.typeLetter()))).toStdString());
        EXPECT_EQ(row[5], std::to_string(r.flags));
        // The flags carry the type letter in their low byte. Record 1 has 628 = 0x274, which is
        // 0x74 for t plus 0x200 for enc; record 12 has 9314 = 0x2462, which is 0x62 for b plus
        // 0x2400 for del and perm.
        EXPECT_EQ(row[6], flagNames(r));
        EXPECT_EQ(row[7], std::to_string(r.length));
        EXPECT_EQ(row[8], std::to_string(r.offset));
        EXPECT_EQ(row[9], std::to_string(r.filePos));
        const Bytes payload = decodedPayload(r);
        // The stored payload is the decoded one, also for coded records; the enc column only tells
        // how it lay in the database file.
        EXPECT_EQ(row[10], std::string(payload.begin(), payload.end()));
        EXPECT_EQ(row[11], (r.flags & kFlagEnc) ? "1" : "0");
    }
    EXPECT_EQ(rows[2][12], "an atom note, caf\xC3\xA9");
    // No note gives NULL, so that it can be told from an empty note.
    EXPECT_EQ(rows[0][12], "<null>");
    EXPECT_EQ(rows[0][13], "h\xC3\xA9\r\n");
    // The text column is UTF-8 even where the record was Latin-1.
    EXPECT_EQ(rows[1][13], "h\xC3\xA9");
    // Text is filled for text records only, and the listing for atoms only; a picture has NULL
    // here.
    EXPECT_EQ(rows[3][13], "<null>");
    EXPECT_EQ(rows[2][14], "atom$UNI_0 <07>\natom$UNI_1\n\n\n(note: atoms-verified.tsv not loaded; names unresolved)");
    EXPECT_EQ(rows[0][14], "<null>");
    // An empty payload is an empty blob, not NULL.
    EXPECT_EQ(sql.rows("SELECT typeof(payload), length(payload) FROM records WHERE idx = 12"),
              (std::vector<std::vector<std::string>>{{"blob", "0"}}));

    std::vector<std::vector<std::string>> issues;
    for (const ParseIssue& issue : db.issues) issues.push_back({std::to_string(issue.filePos), issue.text});
    // Sorted by rowid, the order of insertion, which has to match the order in which the parser
    // found the issues.
    EXPECT_EQ(sql.rows("SELECT file_pos, text FROM issues ORDER BY rowid"), issues);
    std::vector<std::vector<std::string>> header;
    for (std::size_t w = 0; w < 4; ++w) header.push_back({std::to_string(w), std::to_string(db.header[w])});
    EXPECT_EQ(sql.rows("SELECT word, value FROM header ORDER BY word"), header);
    // Looks up the indexes by name, as a missing one would only make queries slower and go
    // unnoticed otherwise.
    EXPECT_EQ(sql.rows("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name"),
              (std::vector<std::vector<std::string>>{{"records_gid"}, {"records_type"}}));
}

TEST(ExportSqlite, RefusesTargetsThatWouldLoseSomethingAndLeavesNothingBehind) {
    TempDir tmp;
    const std::string dbPath = (tmp.path() / "main.idx").string();
    // Written to disk and loaded from there, because the export can only recognise its own source
    // if the database has a real path.
    everyKind().writeTo(dbPath);
    const Database db = loadDatabase(dbPath);
    AtomTable table;
    fixture::writeFileBytes(tmp.path() / "taken.sqlite", bytesOf("keep me"));
    fs::create_directory(tmp.path() / "folder");
    struct Case {
        const char* name;
        std::string out;
        bool force;
        QString error;
    };
    const std::string missing = (tmp.path() / "missing" / "out.sqlite").string();
    const std::string taken = (tmp.path() / "taken.sqlite").string();
    const std::string folder = (tmp.path() / "folder").string();
    // Force is set in three of the four cases: it lifts only the refusal over an existing regular
    // file, not the one for a missing parent, a folder or the source database.
    const Case cases[] = {
        {"missing folder", missing, true,
         QStringLiteral("could not write %1: No such file or directory").arg(QString::fromStdString(missing))},
        {"existing file", taken, false, QString::fromStdString(taken) + QStringLiteral(" exists")},
        {"the database itself", dbPath, true, QString::fromStdString(dbPath) + QStringLiteral(" is the database being exported")},
        {"a folder", folder, true, QString::fromStdString(folder) + QStringLiteral(" is not a regular file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SqliteExportOptions options;
        options.force = c.force;
        const SqliteExportReport report = exportSqlite(db, nullptr, table, QString::fromStdString(c.out), options);
        EXPECT_FALSE(report.ok);
        EXPECT_TRUE(report.refused);
        EXPECT_EQ(report.error, c.error);
    }
    // No target was created and no temporary folder left by any of the four attempts.
    EXPECT_EQ(namesIn(tmp.path()), (std::set<std::string>{"main.idx", "taken.sqlite", "folder"}));
    EXPECT_EQ(fileBytes(tmp.path() / "taken.sqlite"), QByteArray("keep me"));
    // The builder gives the same bytes each time, so a fresh one serves as the original to compare
    // with.
    EXPECT_EQ(fixture::readFileBytes(dbPath), everyKind().bytes());

    SqliteExportOptions force;
    force.force = true;
    // The same target that was refused above, now replaced. Its old content was no database at
    // all, so the 12 rows must come from a new file.
    ASSERT_TRUE(exportSqlite(db, nullptr, table, QString::fromStdString(taken), force).ok);
    EXPECT_EQ(SqliteDb(taken).rows("SELECT count(*) FROM records"), (std::vector<std::vector<std::string>>{{"12"}}));
}

TEST(ExportSqlite, CancelLeavesNothingBehind) {
    TempDir tmp;
    FileBuilder file;
    // Enough records that progress is reported well before the last one is written.
    for (std::uint32_t i = 0; i < 20000; ++i) file.record(rec(i, 't', bytesOf("text")));
    const Database db = databaseOf(file);
    AtomTable table;
    const std::string out = (tmp.path() / "out.sqlite").string();
    std::size_t seen = 0;
    const SqliteExportReport report = exportSqlite(db, nullptr, table, QString::fromStdString(out), {},
                                                   [&](std::size_t done, std::size_t) {
                                                       seen = done;
                                                       // Gives up at the first call, so seen holds how far
                                                       // the export had come by then.
                                                       return false;
                                                   });
    EXPECT_TRUE(report.cancelled);
    EXPECT_FALSE(report.ok);
    EXPECT_LT(seen, db.records.size());
    // Neither the target nor the temporary folder may remain, not even empty.
    EXPECT_TRUE(namesIn(tmp.path()).empty());
}

}  // namespace
}  // namespace tallow
