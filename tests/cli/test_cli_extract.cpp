// tallowmere-cli extract FILE DIR: every record of the generated sample once, pictures as
// valid PNG files, texts as valid UTF-8, a manifest that matches; filters; refusals.
#include "tests/cli/extract_support.h"

#include "core/reader.h"
#include "core/vocabulary.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>

#include <map>

namespace tallow {
namespace {

using namespace clitest;
using fixture::TempDir;
using fixture::FileBuilder;
using fixture::rec;
using fixture::writeFileBytes;
using fixture::bytesOf;
namespace fs = std::filesystem;

// An environment entry for the runs below. Pointing at a path that does not exist keeps the
// results the same on machines with and without the converter.
const std::string kNoConverter = "AOLDB_LIMNCONV=/nonexistent/limnconv";

bool validUtf8(const Bytes& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes an error instead of something
    // kept for a later call. The other flag keeps a leading byte order mark as a character instead
    // of dropping it.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    // The decoder's call operator returns a lazy object, and converting it to QString does the
    // decoding. Declared as auto, nothing would be decoded before hasError is asked, and every
    // input would pass.
    const QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

// The indexes `list` prints for the same arguments.
std::vector<std::size_t> listedIndexes(const std::vector<std::string>& args) {
    const RunResult listed = cli(args);
    // ASSERT_EQ needs a function returning void, so a failed listing is only recorded here and
    // parsing goes on.
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    std::vector<std::size_t> indexes;
    std::size_t start = listed.out.find('\n') + 1;  // after the column names
    while (start < listed.out.size()) {
        // The index is the text before the first tab of the line: "12\t..." gives 12.
        indexes.push_back(std::stoul(listed.out.substr(start, listed.out.find('\t', start) - start)));
        start = listed.out.find('\n', start) + 1;
        // If the last line has no newline, find returns npos, and npos + 1 wraps to 0. Without the
        // break the loop would start again at the column names.
        if (start == 0) break;
    }
    return indexes;
}

TEST(CliExtract, EveryRecordOfTheSampleOnceWithAManifestThatMatches) {
    TempDir tmp;
    const std::string db = tmp.file("main.idx");
    writeSample(db);
    const Database loaded = loadDatabase(db);
    ASSERT_TRUE(loaded.valid);
    const fs::path out = tmp.path() / "out";

    const RunResult r = cli({"extract", db, out.string()}, {kNoConverter});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // rfind with position 0 tests for a prefix only. The text after the opening bracket is left
    // unchecked.
    EXPECT_EQ(r.out.rfind("wrote " + std::to_string(loaded.records.size()) + " files to " + out.string() + " (", 0), 0u)
        << r.out;

    const auto rows = csvRows(textOf(fixture::readFileBytes(out / "manifest.csv")));
    // One heading row comes first, so record i is described by rows[i + 1] throughout this test.
    ASSERT_EQ(rows.size(), loaded.records.size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"index", "gid", "type", "typeLetter", "flags", "length", "file",
                                                 "method", "via", "kind", "size", "payloadSha256"}));
    const QJsonArray json =
        QJsonDocument::fromJson(QByteArray::fromStdString(textOf(fixture::readFileBytes(out / "manifest.json"))))
            .object()
            .value(QStringLiteral("records"))
            .toArray();
    ASSERT_EQ(static_cast<std::size_t>(json.size()), loaded.records.size());

    // Starts with the two manifests and gains the file named in each row, so the final comparison
    // catches a missing file as well as a stray one.
    std::set<std::string> expectedNames = {"manifest.csv", "manifest.json"};
    std::map<std::string, int> methods;
    for (std::size_t i = 0; i < loaded.records.size(); ++i) {
        // Within the loop this name hides the fixture function rec that the using declaration
        // brings in.
        const Record& rec = loaded.records[i];
        const auto& row = rows[i + 1];
        SCOPED_TRACE(row[6]);
        ASSERT_EQ(row.size(), 12u);
        EXPECT_EQ(row[0], std::to_string(i));
        EXPECT_EQ(row[1], gidText(rec.gid));
        EXPECT_EQ(row[2], typeName(rec));
        EXPECT_EQ(row[4], flagsColumnText(rec));
        EXPECT_EQ(row[5], std::to_string(rec.length));
        const Bytes payload = decodedPayload(rec);
        // The digest is of the decoded payload, while the size column is of the file written. For
        // a picture converted to PNG or an atom listing the two describe different bytes.
        EXPECT_EQ(row[11], sha256Hex(payload));
        const Bytes file = fixture::readFileBytes(out / row[6]);
        EXPECT_EQ(row[10], std::to_string(file.size()));
        expectedNames.insert(row[6]);
        ++methods[row[7]];

        const QJsonObject object = json.at(static_cast<qsizetype>(i)).toObject();
        EXPECT_EQ(object.value(QStringLiteral("index")).toInteger(), static_cast<qint64>(i));
        // The JSON manifest holds the gid as a number; the CSV holds the text that gidText makes
        // of it.
        EXPECT_EQ(object.value(QStringLiteral("gid")).toInteger(), static_cast<qint64>(rec.gid));
        EXPECT_EQ(object.value(QStringLiteral("file")).toString().toStdString(), row[6]);
        EXPECT_EQ(object.value(QStringLiteral("method")).toString().toStdString(), row[7]);
        EXPECT_EQ(object.value(QStringLiteral("payloadSha256")).toString().toStdString(), row[11]);
        EXPECT_EQ(object.value(QStringLiteral("fileSize")).toInteger(), static_cast<qint64>(file.size()));

        // Taken from the last dot with the dot included, so "0-0x0000002a.txt" gives ".txt".
        const std::string ext = row[6].substr(row[6].rfind('.'));
        switch (rec.typeLetter()) {
        case 't':
            EXPECT_EQ(row[7], "text");
            EXPECT_EQ(ext, ".txt");
            EXPECT_TRUE(validUtf8(file));
            EXPECT_EQ(file, payload);  // the sample's texts are plain ASCII
            break;
        case 'a':
            EXPECT_EQ(row[7], "listing");
            EXPECT_EQ(ext, ".txt");
            EXPECT_TRUE(validUtf8(file));
            EXPECT_EQ(textOf(file).rfind("atom$", 0), 0u);
            break;
        default:
            // Reached by every letter but 't' and 'a'. The extension, not the letter, tells
            // whether a conversion took place: a PNG must come from one of two methods, and
            // anything else must be the payload byte for byte.
            if (ext == ".png") {
                EXPECT_TRUE(row[7] == "native" || row[7] == "bitmap") << row[7];
                // Naming the format keeps Qt from accepting some other image type under a .png
                // name.
                const QImage image = QImage::fromData(QByteArrayView(file.data(), static_cast<qsizetype>(file.size())), "PNG");
                EXPECT_FALSE(image.isNull());
                EXPECT_EQ(textOf(Bytes(file.begin(), file.begin() + 4)), "\x89PNG");
            } else {
                EXPECT_EQ(ext, ".bin");
                EXPECT_EQ(file, payload);
                EXPECT_EQ(row[7], rec.typeLetter() == 'p' ? "picture-bytes" : "raw");
            }
        }
    }
    EXPECT_EQ(namesIn(out), expectedNames);  // one file per record, nothing half-made

    // The sample's last records are made the same way whatever its random parts hold: their
    // rows written out (all but the gid and file name, which follow from the random gids).
    struct Known {
        std::size_t index;
        std::vector<std::string> columns;  // type, typeLetter, flags, length, method, via, kind, size, payloadSha256
    };
    // The low byte of flags is the type letter: 0x0078 is 'x', shown in quotes because it has no
    // type name, and 0x0074 is 't', shown as text. For 0x0000 the letter is a single zero byte, so
    // the string is built with a length; a literal would end up empty.
    const Known known[] = {
        {900, {"'x'", "x", "0x0078 [-]", "2", "raw", "", "", "2",
               "e270aeb347f2165574c3a5c5bf11d038bcd3acd5abfdb5ae8a1b52d91cb842f0"}},
        {901, {"0x0", std::string(1, '\0'), "0x0000 [-]", "0", "raw", "", "", "0",
               "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}},
        {904, {"text", "t", "0x0074 [-]", "3", "text", "", "", "3",
               "9eb6203435cb3e0033f544e3bf6f1b74b138c765fc489a38a092e8f7adbd9638"}},
    };
    // The heading and 906 records, numbered 0 to 905. The fixed indexes below rely on this count.
    ASSERT_EQ(rows.size(), 907u);
    for (const Known& k : known) {
        SCOPED_TRACE(k.index);
        const auto& row = rows[k.index + 1];
        ASSERT_EQ(row.size(), 12u);
        EXPECT_EQ(row[0], std::to_string(k.index));
        // Columns 2 to 5 here and 7 to 11 on the next line make the nine values of a Known row.
        std::vector<std::string> columns(row.begin() + 2, row.begin() + 6);  // the gid and file name left out
        columns.insert(columns.end(), row.begin() + 7, row.end());
        EXPECT_EQ(columns, k.columns);
    }
    // An unprintable type letter and the two reserved flag bits.
    EXPECT_EQ(std::vector<std::string>(rows[903].begin() + 2, rows[903].begin() + 6),
              (std::vector<std::string>{"0xe9", "\xC3\xA9", "0x40e9 [res14]", "12"}));
    // This is record 903. 0xc062 is 0x4000 and 0x8000, the two reserved bits, plus 0x62, the
    // letter 'b'; the record before it has only 0x4000, with 0xe9 as its letter.
    EXPECT_EQ(std::vector<std::string>(rows[904].begin() + 2, rows[904].begin() + 6),
              (std::vector<std::string>{"binary", "b", "0xc062 [res14|res15]", "30"}));
    // Record 904 repeats record 10's gid; its file is named by it.
    EXPECT_EQ(rows[905][1], rows[11][1]);
    // The index at the front of the name keeps the files of records 10 and 904 apart although they
    // share a gid.
    EXPECT_EQ(rows[905][6], "904-" + rows[11][1] + ".txt");
    // The sample holds every way of storing a picture; only the art needs the absent converter.
    EXPECT_GT(methods["native"], 0);
    EXPECT_GT(methods["bitmap"], 0);
    EXPECT_GT(methods["picture-bytes"], 0);
    EXPECT_GT(methods["raw"], 0);
}

TEST(CliExtract, TheFilterAndTypeChooseTheSameRecordsAsList) {
    TempDir tmp;
    const std::string db = tmp.file("main.idx");
    writeSample(db);
    struct Case {
        const char* name;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"type", {"--type", "p"}},
        {"filter", {"--filter", "welcome"}},
        {"both", {"--filter", "gif", "--type", "b"}},
        {"nothing", {"--filter", "no record holds this text"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a folder of its own, because extract refuses one that already holds files
        // unless forced.
        const std::string out = tmp.file(c.name);
        std::vector<std::string> extractArgs = {"extract", db, out};
        std::vector<std::string> listArgs = {"list", db};
        // Both commands get the same options, so any difference in the indexes comes from how each
        // one selects.
        extractArgs.insert(extractArgs.end(), c.options.begin(), c.options.end());
        listArgs.insert(listArgs.end(), c.options.begin(), c.options.end());
        const RunResult r = cli(extractArgs, {kNoConverter});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        std::vector<std::size_t> extracted;
        const auto rows = csvRows(textOf(fixture::readFileBytes(fs::path(out) / "manifest.csv")));
        for (std::size_t i = 1; i < rows.size(); ++i) extracted.push_back(std::stoul(rows[i][0]));
        // Vectors are compared, so the order has to agree as well as the choice of records.
        EXPECT_EQ(extracted, listedIndexes(listArgs));
        // The 2 are the manifests, which are written even in the case where no record matches.
        EXPECT_EQ(namesIn(out).size(), extracted.size() + 2);
    }
}

TEST(CliExtract, JsonSummaryCountsWhatWasWritten) {
    TempDir tmp;
    const std::string db = tmp.file("main.idx");
    writeSample(db);
    const RunResult r = cli({"extract", db, tmp.file("out"), "--type", "t", "--json"}, {kNoConverter});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject summary = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    // The expected count comes from list, so the test needs no fixed number for the sample's
    // random parts.
    const auto texts = listedIndexes({"list", db, "--type", "t"}).size();
    EXPECT_EQ(summary.value(QStringLiteral("recordCount")).toInteger(), static_cast<qint64>(texts));
    // With only texts selected, a single method may appear, and its count must equal recordCount.
    EXPECT_EQ(summary.value(QStringLiteral("methods")).toArray(),
              (QJsonArray{QJsonObject{{"method", "text"}, {"count", static_cast<qint64>(texts)}}}));
    EXPECT_EQ(summary.value(QStringLiteral("dir")).toObject().value("path").toString().toStdString(), tmp.file("out"));
    EXPECT_EQ(summary.value(QStringLiteral("manifest")).toObject().value("path").toString().toStdString(),
              tmp.file("out") + "/manifest.csv");
}

TEST(CliExtract, RefusalsLeaveNothingBehind) {
    TempDir tmp;
    const std::string db = tmp.file("main.idx");
    writeSample(db);
    const fs::path busy = tmp.path() / "busy";
    fs::create_directory(busy);
    fixture::writeFileBytes(busy / "mine.txt", fixture::bytesOf("mine"));

    const RunResult refused = cli({"extract", db, busy.string(), "--type", "t"}, {kNoConverter});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "tallowmere-cli: " + busy.string() + " is not empty (use --force to write into it)\n");
    // The refusal must come before the first write: the user's file is still there and nothing has
    // joined it.
    EXPECT_EQ(namesIn(busy), std::set<std::string>{"mine.txt"});

    // Two levels are absent. Extract makes the last one itself, as the tests above rely on, but
    // not its parent, and the check that follows shows no half-made path.
    const fs::path deep = tmp.path() / "missing" / "out";
    const RunResult missing = cli({"extract", db, deep.string()}, {kNoConverter});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "tallowmere-cli: could not create " + deep.string() + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(tmp.path() / "missing"));

    // A type is one letter, so "pp" is an error of usage with exit code 2; the refusals above,
    // which concern files, end with 1.
    const RunResult badType = cli({"extract", db, tmp.file("x"), "--type", "pp"});
    EXPECT_EQ(badType.exitCode, 2);
    EXPECT_FALSE(fs::exists(tmp.file("x")));

    // Writing by force adds to the folder and does not empty it, so the user's file must survive.
    const RunResult forced = cli({"extract", db, busy.string(), "--type", "t", "--force"}, {kNoConverter});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_TRUE(namesIn(busy).count("mine.txt"));
    EXPECT_TRUE(namesIn(busy).count("manifest.csv"));
}

TEST(CliExtractFolder, ForceRemovesWhatAKilledExtractLeft) {
    TempDir tmp;
    FileBuilder().record(rec(0x2a, 't', "hello")).writeTo(tmp.file("db.idx"));
    const fs::path dir = tmp.path() / "out";
    fs::create_directory(dir);
    // A leftover is named with a dot, the final file name, ".part-" and two numbers. This one and
    // the next stand for files begun but never renamed.
    writeFileBytes(dir / ".0-0x0000002a.txt.part-4242-0", Bytes{});
    writeFileBytes(dir / ".manifest.json.part-4242-17", bytesOf("{\"rec"));
    // Has ".part-" in its name but no numbers after it, so it must not be taken for a leftover. A
    // looser pattern would delete a file of the user's.
    writeFileBytes(dir / ".mine.part-of-it", bytesOf("the user's own"));

    const RunResult r = cli({"extract", tmp.file("db.idx"), dir.string(), "--force"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The manifest.json expected here is the new one under its final name; the partial file next
    // to it must have gone.
    EXPECT_EQ(namesIn(dir),
              (std::set<std::string>{".mine.part-of-it", "0-0x0000002a.txt", "manifest.csv", "manifest.json"}));
}

}  // namespace
}  // namespace tallow
