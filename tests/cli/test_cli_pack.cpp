// tallowmere-cli extract --raw and pack: an untouched folder packs to exactly what repair
// writes; edited, missing and added files; manifests that must be refused; the JSON report
// against its schema.
#include "tests/cli/extract_support.h"
#include "tests/cli/schema_support.h"
#include "tests/support/platform.h"

#include "core/reader.h"
#include "core/vocabulary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <fstream>


namespace tallow {
namespace {

using namespace clitest;
using namespace fixture;
namespace fs = std::filesystem;

// What the validator finds wrong with the document in `file` against a schema of the
// source's schema/ folder; empty when it is valid.
std::string rawSchemaErrors(const std::string& schema, const fs::path& file) {
    return schemaErrors(schema, textOf(readFileBytes(file)));
}

QJsonObject jsonOf(const std::string& text) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(text)).object();
}

Bytes pictureBytes(std::initializer_list<int> magic, std::size_t size) {
    Bytes bytes = bytesOf(magic);
    for (std::size_t i = bytes.size(); i < size; ++i) bytes.push_back(static_cast<std::uint8_t>(i * 7));
    return bytes;
}

// A payload with a GIF inside, the way binary records carry pictures.
Bytes embeddedGif() {
    Bytes bytes(100, 0x11);
    bytes[0] = 0x01;
    bytes[1] = 0x00;
    bytes[22] = 30;
    bytes[23] = 0;
    bytes[40] = 'G', bytes[41] = 'I', bytes[42] = 'F';
    return bytes;
}

// A bare bitmap header with its palette: a picture record that is no picture file.
Bytes bareBitmap() {
    Bytes bytes(40 + 8 + 16, 0);
    bytes[0] = 40;
    bytes[4] = 2;  // width
    bytes[8] = 2;  // height
    bytes[12] = 1; // planes
    bytes[14] = 1; // bits per pixel
    return bytes;
}

// Every record kind, coded records, duplicate gids, empty payloads, stored fields the writer
// keeps (aux words, every flag bit), and with `damaged` the damage repair mends.
FileBuilder everyKind(bool damaged) {
    FileBuilder file;
    file.headerWords(0x11111111, 2, 0xFFFFFFFF, 0);
    file.record(rec(0x10, 'a', bytesOf({0, 0, 0, 0x61, 0x62})))
        .record(rec(0x11, 'p', pictureBytes({0x89, 'P', 'N', 'G'}, 64)))
        .record(rec(0x12, 'p', pictureBytes({0xFF, 0xD8}, 30)).enc())
        .record(rec(0x13, 'p', pictureBytes({'G', 'I', 'F'}, 20)))
        .record(rec(0x14, 'p', pictureBytes({'B', 'M'}, 40)))
        .record(rec(0x15, 'p', pictureBytes({'J', 'G'}, 50)).aux(7, 0xdeadbeef))
        .record(rec(0x16, 'p', embeddedGif()))
        .record(rec(0x17, 'p', bareBitmap()))
        .record(rec(0x18, 't', "hello, world\r\n"))
        .record(rec(0x19, 't', bytesOf({0xE9, 't', 0xE9})).enc())  // Latin-1, coded
        .record(rec(0x1a, 't', bytesOf({0xEF, 0xBB, 0xBF, 'b', 'o', 'm'})))
        .record(rec(0x1b, 'b', repeatByte(kEncMask, 33)).enc())    // decodes to zeros
        .record(rec(0x1c, 'l', "list"))
        .record(rec(0x1d, 'x', "other letter"))
        .record(rec(0x1e, 0, "no letter"))
        .record(rec(0x18, 't', "the same gid again"))
        .record(rec(0x18, 't', "the same gid again"))
        .record(rec(0x1f, 'b', Bytes{}))
        .record(rec(0x20, 't', Bytes{}).enc())
        .record(rec(0x21, 'b', "every flag").withFlags(0xFF00))
        .record(rec(0x22, 'b', "deleted").del());
    if (damaged) {
        file.record(rec(0x23, 'b', "offset field wrong").offset(0))
            .garbage("not a record at all")
            .record(rec(0x24, 't', "cut short here").declared(100));
    }
    return file;
}

struct RoundTripCase {
    const char* name;
    bool sample;
    bool damaged;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class RawRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(RawRoundTrip, AnUntouchedFolderPacksToWhatRepairWrites) {
    TempDir tmp;
    const std::string db = tmp.file("in.idx");
    if (GetParam().sample) writeSample(db);
    else everyKind(GetParam().damaged).writeTo(db);
    writeFileBytes(db + ".notes", bytesOf("0x00000018\tfirst note\n0x000000ff\ta gid with no record\n"));
    const fs::path dir = tmp.path() / "raw";

    const RunResult extracted = cli({"extract", db, dir.string(), "--raw"});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    const RunResult packed = cli({"pack", dir.string(), tmp.file("packed.idx")});
    ASSERT_EQ(packed.exitCode, 0) << packed.err;
    const RunResult repaired = cli({"repair", db, tmp.file("repaired.idx")});
    ASSERT_EQ(repaired.exitCode, 0) << repaired.err;

    const Database loaded = loadDatabase(db);
    EXPECT_EQ(packed.out, "wrote " + tmp.file("packed.idx") + " (" + std::to_string(loaded.records.size()) + " records)\n");
    const Bytes packedBytes = readFileBytes(tmp.file("packed.idx"));
    const Bytes repairedBytes = readFileBytes(tmp.file("repaired.idx"));
    ASSERT_GT(repairedBytes.size(), 25u);
    EXPECT_TRUE(packedBytes == repairedBytes) << "packed " << packedBytes.size() << " bytes, repaired "
                                              << repairedBytes.size();
    EXPECT_EQ(readFileBytes(tmp.file("packed.idx.notes")), readFileBytes(tmp.file("repaired.idx.notes")));
    // To standard output: the database's bytes and nothing else.
    const RunResult streamed = cli({"pack", dir.string(), "-"});
    ASSERT_EQ(streamed.exitCode, 0) << streamed.err;
    EXPECT_TRUE(bytesOf(streamed.out) == repairedBytes) << "streamed " << streamed.out.size() << " bytes";
    if (GetParam().damaged) {
        EXPECT_FALSE(loaded.issues.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, RawRoundTrip,
                         ::testing::Values(RoundTripCase{"sample", true, false}, RoundTripCase{"everyKind", false, false},
                                           RoundTripCase{"everyKindDamaged", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliExtractRaw, EachFileIsTheDecodedPayloadNamedByItsContent) {
    TALLOW_SKIP_WITHOUT_VALIDATOR();
    TempDir tmp;
    const std::string db = tmp.file("in.idx");
    everyKind(false).writeTo(db);
    const fs::path dir = tmp.path() / "raw";
    ASSERT_EQ(cli({"extract", db, dir.string(), "--raw"}).exitCode, 0);

    const Database loaded = loadDatabase(db);
    const std::vector<std::string> expected{
        "00-0x00000010.atoms", "01-0x00000011.png", "02-0x00000012.jpg", "03-0x00000013.gif", "04-0x00000014.bmp",
        "05-0x00000015.art",   "06-0x00000016.bin", "07-0x00000017.bin", "08-0x00000018.txt", "09-0x00000019.txt",
        "10-0x0000001a.txt",   "11-0x0000001b.bin", "12-0x0000001c.bin", "13-0x0000001d.bin", "14-0x0000001e.bin",
        "15-0x00000018.txt",   "16-0x00000018.txt", "17-0x0000001f.bin", "18-0x00000020.txt", "19-0x00000021.bin",
        "20-0x00000022.bin"};
    ASSERT_EQ(expected.size(), loaded.records.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(readFileBytes(dir / expected[i]), decodedPayload(loaded.records[i])) << expected[i];

    const QJsonObject manifest = jsonOf(textOf(readFileBytes(dir / "manifest.json")));
    EXPECT_EQ(manifest.value(QStringLiteral("format")).toString(), QStringLiteral("raw"));
    EXPECT_TRUE(manifest.value(QStringLiteral("complete")).toBool());
    EXPECT_EQ(manifest.value(QStringLiteral("header")).toArray(),
              (QJsonArray{0x11111111, 2, static_cast<qint64>(0xFFFFFFFF), 0}));
    const QJsonObject art = manifest.value(QStringLiteral("records")).toArray().at(5).toObject();
    EXPECT_EQ(art.value(QStringLiteral("aux1")).toInteger(), 7);
    EXPECT_EQ(art.value(QStringLiteral("aux2")).toInteger(), 0xdeadbeef);
    EXPECT_EQ(art.value(QStringLiteral("offset")).toInteger(), loaded.records[5].offset);
    EXPECT_EQ(art.value(QStringLiteral("payloadSha256")).toString().toStdString(),
              sha256Hex(decodedPayload(loaded.records[5])));
    const QJsonArray records = manifest.value(QStringLiteral("records")).toArray();
    EXPECT_EQ(records.at(2).toObject().value(QStringLiteral("flagNames")).toArray(), QJsonArray{QStringLiteral("enc")});
    EXPECT_EQ(records.at(19).toObject().value(QStringLiteral("flagNames")).toArray().size(), 8);
    EXPECT_EQ(records.at(0).toObject().value(QStringLiteral("flagNames")).toArray(), QJsonArray{});
    EXPECT_EQ(csvRows(textOf(readFileBytes(dir / "manifest.csv"))).size(), expected.size() + 1);
    EXPECT_EQ(rawSchemaErrors("extract-raw-manifest.schema.json", dir / "manifest.json"), "");

    // A filtered extraction says it cannot be packed back, and pack refuses it.
    const fs::path texts = tmp.path() / "texts";
    ASSERT_EQ(cli({"extract", db, texts.string(), "--raw", "--type", "t"}).exitCode, 0);
    EXPECT_FALSE(jsonOf(textOf(readFileBytes(texts / "manifest.json"))).value(QStringLiteral("complete")).toBool(true));
    const RunResult refused = cli({"pack", texts.string(), tmp.file("out.idx")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("cannot be packed back"), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(tmp.file("out.idx")));
}

// A small database extracted raw into `dir`: a text, a coded text and a picture record.
void extractSmall(const TempDir& tmp, const fs::path& dir) {
    FileBuilder()
        .record(rec(0x2a, 't', "hello"))
        .record(rec(0x2b, 't', "coded").enc())
        .record(rec(0x40, 'p', pictureBytes({'G', 'I', 'F'}, 10)))
        .writeTo(tmp.file("small.idx"));
    const RunResult r = cli({"extract", tmp.file("small.idx"), utf8Of(dir), "--raw"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

TEST(CliPack, EditedFilesReplaceTheirRecordsCodedWhereTheRecordIs) {
    TempDir tmp;
    const fs::path dir = tmp.path() / "raw";
    extractSmall(tmp, dir);
    writeFileBytes(dir / "0-0x0000002a.txt", bytesOf("hello again"));
    writeFileBytes(dir / "1-0x0000002b.txt", bytesOf("recoded!"));
    // Larger than the blocks small files are read into.
    const Bytes large = pictureBytes({'G', 'I', 'F'}, std::size_t(3) << 20);
    writeFileBytes(dir / "2-0x00000040.gif", large);

    const RunResult r = cli({"pack", dir.string(), tmp.file("out.idx")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "replaced idx 0 gid 0x0000002a: 5 -> 11 bytes\n"
                     "replaced idx 1 gid 0x0000002b: 5 -> 8 bytes\n"
                     "replaced idx 2 gid 0x00000040: 10 -> 3145728 bytes\n"
                     "wrote " + tmp.file("out.idx") + " (3 records)\n");
    const Database out = loadDatabase(tmp.file("out.idx"));
    ASSERT_EQ(out.records.size(), 3u);
    EXPECT_TRUE(out.issues.empty());
    EXPECT_EQ(out.records[0].payload.toBytes(), bytesOf("hello again"));
    EXPECT_EQ(out.records[1].flags, 't' | kFlagEnc);
    EXPECT_EQ(out.records[1].payload.toBytes(), encoded(bytesOf("recoded!")));
    EXPECT_EQ(decodedPayload(out.records[1]), bytesOf("recoded!"));
    EXPECT_TRUE(out.records[2].payload.toBytes() == large);
}

TEST(CliPack, MissingFilesFailUnlessDropped) {
    TempDir tmp;
    const fs::path dir = tmp.path() / "raw";
    extractSmall(tmp, dir);
    fs::remove(dir / "1-0x0000002b.txt");

    const RunResult failed = cli({"pack", dir.string(), tmp.file("out.idx")});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_EQ(failed.err, "tallowmere-cli: could not pack " + dir.string() + ": missing: 1-0x0000002b.txt\n");
    EXPECT_FALSE(fs::exists(tmp.file("out.idx")));

    const RunResult dropped = cli({"pack", dir.string(), tmp.file("out.idx"), "--drop-missing"});
    ASSERT_EQ(dropped.exitCode, 0) << dropped.err;
    EXPECT_EQ(dropped.out, "dropped (missing): 1-0x0000002b.txt (idx 1 gid 0x0000002b)\n"
                           "wrote " + tmp.file("out.idx") + " (2 records)\n");
    const Database out = loadDatabase(tmp.file("out.idx"));
    ASSERT_EQ(out.records.size(), 2u);
    EXPECT_EQ(out.records[0].gid, 0x2au);
    EXPECT_EQ(out.records[1].gid, 0x40u);
}

TEST(CliPack, FilesTheManifestDoesNotNameAreListedOrAdded) {
    TempDir tmp;
    const fs::path dir = tmp.path() / "raw";
    extractSmall(tmp, dir);
    writeFileBytes(dir / "new-0x00000099.png", pictureBytes({0x89, 'P', 'N', 'G'}, 20));
    writeFileBytes(dir / "readme.txt", bytesOf("plain"));
    writeFileBytes(dir / "data.atoms", bytesOf({0, 0, 0}));
    writeFileBytes(dir / "blob", bytesOf("blob"));
    writeFileBytes(dir / ".hidden.swp", bytesOf("editor's own"));

    const RunResult listed = cli({"pack", dir.string(), tmp.file("listed.idx")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    EXPECT_EQ(listed.out, "not in the manifest: blob\nnot in the manifest: data.atoms\n"
                          "not in the manifest: new-0x00000099.png\nnot in the manifest: readme.txt\n"
                          "wrote " + tmp.file("listed.idx") + " (3 records)\n");

    const RunResult added = cli({"pack", dir.string(), tmp.file("added.idx"), "--add"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    EXPECT_EQ(added.out, "added blob as idx 3 gid 0x00000041 (binary, 4 bytes)\n"
                         "added data.atoms as idx 4 gid 0x00000042 (atoms, 3 bytes)\n"
                         "added new-0x00000099.png as idx 5 gid 0x00000099 (picture, 20 bytes)\n"
                         "added readme.txt as idx 6 gid 0x0000009a (text, 5 bytes)\n"
                         "wrote " + tmp.file("added.idx") + " (7 records)\n");
    const Database out = loadDatabase(tmp.file("added.idx"));
    ASSERT_EQ(out.records.size(), 7u);
    EXPECT_EQ(out.records[5].flags, 'p');
    EXPECT_EQ(out.records[6].flags, 't');
    EXPECT_EQ(out.records[6].payload.toBytes(), bytesOf("plain"));
}

// How a manifest or the folder is spoiled before packing.
struct Refusal {
    const char* name;
    std::function<void(const fs::path& dir)> spoil;
    const char* reason;  // a part of the message
    bool posixFiles = false;  // spoiled with a symbolic link or a FIFO
};

void rewriteManifest(const fs::path& dir, const std::string& from, const std::string& to) {
    std::string text = textOf(readFileBytes(dir / "manifest.json"));
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    writeFileBytes(dir / "manifest.json", bytesOf(text));
}

void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }

class PackRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(PackRefusal, NothingIsWritten) {
    if (GetParam().posixFiles) TALLOW_SKIP_WITHOUT_POSIX_FILES("symbolic links need a privilege on Windows, and FIFOs do not exist");
    TempDir tmp;
    const fs::path dir = tmp.path() / "raw";
    extractSmall(tmp, dir);
    writeFileBytes(tmp.path() / "outside.txt", bytesOf("not in the folder"));
    GetParam().spoil(dir);
    writeFileBytes(tmp.file("old.idx"), bytesOf("old"));

    for (const std::string& out : {tmp.file("new.idx"), tmp.file("old.idx")}) {
        const RunResult r = cli({"pack", dir.string(), out});
        EXPECT_EQ(r.exitCode, 1) << r.out;
        EXPECT_EQ(r.err.rfind("tallowmere-cli: could not pack " + dir.string() + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(GetParam().reason), std::string::npos) << r.err;
    }
    EXPECT_EQ(namesIn(tmp.path()), (std::set<std::string>{"old.idx", "outside.txt", "raw", "small.idx"}));
    EXPECT_EQ(readFileBytes(tmp.file("old.idx")), bytesOf("old"));
}

const Refusal kRefusals[] = {
    {"NotJson", [](const fs::path& d) { writeFileBytes(d / "manifest.json", bytesOf("{\"format\": \"raw\", ")); },
     "the manifest does not parse"},
    {"NotAnObject", [](const fs::path& d) { writeFileBytes(d / "manifest.json", bytesOf("[1, 2]")); },
     "not a JSON object"},
    {"NoManifest", [](const fs::path& d) { fs::remove(d / "manifest.json"); }, "holds no manifest.json"},
    {"NotRaw", [](const fs::path& d) { rewriteManifest(d, "\"format\": \"raw\"", "\"format\": \"png\""); },
     "not one of a raw extraction"},
    {"AbsolutePath",
     [](const fs::path& d) { rewriteManifest(d, "\"0-0x0000002a.txt\"", "\"" + (d.parent_path() / "outside.txt").generic_string() + "\""); },
     "does not name a file inside the folder"},
    {"DotDot", [](const fs::path& d) { rewriteManifest(d, "\"0-0x0000002a.txt\"", "\"../outside.txt\""); },
     "does not name a file inside the folder: ../outside.txt"},
    {"TheFolderItself", [](const fs::path& d) { rewriteManifest(d, "\"0-0x0000002a.txt\"", "\"..\""); },
     "does not name a file inside the folder: .."},
    {"LinkLeavingTheFolder",
     [](const fs::path& d) {
         fs::remove(d / "0-0x0000002a.txt");
         fs::create_symlink("../outside.txt", d / "0-0x0000002a.txt");
     },
     "0-0x0000002a.txt is a link that leads outside the folder", true},
    {"LinkToTheRoot",
     [](const fs::path& d) {
         fs::remove(d / "0-0x0000002a.txt");
         fs::create_symlink("/", d / "0-0x0000002a.txt");
     },
     "is a link that leads outside the folder", true},
    {"Fifo",
     [](const fs::path& d) {
         fs::remove(d / "0-0x0000002a.txt");
         makeFifo(d / "0-0x0000002a.txt");
     },
     "0-0x0000002a.txt: not a regular file", true},
    {"PayloadOverTheLimit", [](const fs::path& d) { rewriteManifest(d, "\"fileSize\": 5", "\"fileSize\": 4294967296"); },
     "over the format's limit"},
    {"GidOutOfRange", [](const fs::path& d) { rewriteManifest(d, "\"gid\": 42", "\"gid\": 4294967296"); },
     "\"gid\" is missing or not a number"},
    {"FlagsNotWhole", [](const fs::path& d) { rewriteManifest(d, "\"flags\": 116", "\"flags\": 1.5"); },
     "\"flags\" is missing or not a number"},
    {"BadDigest", [](const fs::path& d) { rewriteManifest(d, "\"payloadSha256\": \"", "\"payloadSha256\": \"x"); },
     "payloadSha256"},
    {"ShortHeader", [](const fs::path& d) { rewriteManifest(d, "\"header\": [0, 0, 0, 0]", "\"header\": [0, 0, 0]"); },
     "\"header\""},
};

INSTANTIATE_TEST_SUITE_P(Manifests, PackRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliPack, ALinkThatStaysInsideTheFolderIsRead) {
    TALLOW_SKIP_WITHOUT_POSIX_FILES("symbolic links need a privilege on Windows");
    TempDir tmp;
    const fs::path dir = tmp.path() / "raw";
    extractSmall(tmp, dir);
    writeFileBytes(dir / "edited.txt", bytesOf("edited elsewhere in the folder"));
    fs::remove(dir / "0-0x0000002a.txt");
    fs::create_symlink("edited.txt", dir / "0-0x0000002a.txt");
    const RunResult r = cli({"pack", dir.string(), tmp.file("out.idx")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(loadDatabase(tmp.file("out.idx")).records[0].payload.toBytes(), bytesOf("edited elsewhere in the folder"));
}

TEST(CliPack, TheJsonReportFollowsItsSchema) {
    TALLOW_SKIP_WITHOUT_VALIDATOR();
    TempDir tmp;
    // A folder whose name is not UTF-8 (where names are bytes): its path comes with its bytes.
    const fs::path dir = tmp.path() / pathOf(kByteNames ? "raw-caf\xe9" : "raw-caf\xc3\xa9");
    extractSmall(tmp, dir);
    writeFileBytes(dir / "0-0x0000002a.txt", bytesOf("hello again"));
    fs::remove(dir / "1-0x0000002b.txt");
    writeFileBytes(dir / "extra.txt", bytesOf("new"));
    writeFileBytes(tmp.file("out.idx"), bytesOf("old"));

    std::vector<std::string> reports;
    for (const char* add : {"--add", "--json"}) {
        const RunResult r = cli({"pack", utf8Of(dir), tmp.file("out.idx"), "--json", "--drop-missing", add});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        reports.push_back(r.out);
    }
    const QJsonObject added = jsonOf(reports[0]);
    EXPECT_EQ(added.value(QStringLiteral("formatVersion")).toInt(), 2);
    EXPECT_EQ(added.value(QStringLiteral("recordCount")).toInt(), 3);
    EXPECT_EQ(added.value(QStringLiteral("replacedCount")).toInt(), 1);
    EXPECT_EQ(added.value(QStringLiteral("droppedCount")).toInt(), 1);
    EXPECT_EQ(added.value(QStringLiteral("addedCount")).toInt(), 1);
    EXPECT_FALSE(added.value(QStringLiteral("backup")).isNull());
    EXPECT_EQ(added.value(QStringLiteral("output")).toObject(),
              (QJsonObject{{QStringLiteral("path"), QString::fromStdString(tmp.file("out.idx"))}}));
    if (kByteNames) {
        EXPECT_EQ(added.value(QStringLiteral("dir")).toObject().value(QStringLiteral("pathBytes")).toString(),
                  QByteArray::fromStdString(utf8Of(dir)).toBase64());
    } else {
        EXPECT_EQ(added.value(QStringLiteral("dir")).toObject(),
                  (QJsonObject{{QStringLiteral("path"), QString::fromStdString(utf8Of(dir))}}));
    }
    EXPECT_EQ(jsonOf(reports[1]).value(QStringLiteral("unlisted")).toArray(),
              (QJsonArray{QJsonObject{{QStringLiteral("path"), QStringLiteral("extra.txt")}}}));

    // Validated by the JSON-schema validator against the schema that ships with the source; a
    // report with a field the schema does not know is not.
    QJsonObject stray = added;
    stray.insert(QStringLiteral("stray"), 1);
    reports.push_back(QJsonDocument(stray).toJson().toStdString());
    for (std::size_t i = 0; i < reports.size(); ++i) {
        const std::string report = tmp.file("report" + std::to_string(i) + ".json");
        writeFileBytes(report, bytesOf(reports[i]));
        EXPECT_EQ(rawSchemaErrors("pack.schema.json", report).empty(), i + 1 < reports.size()) << reports[i];
    }
}

}  // namespace
}  // namespace tallow
