// tallowmere-cli diff: the text and JSON reports and the exit status (0 same, 1 differ, 2 trouble).
#include "cli_runner.h"
#include "schema_support.h"

#include "tests/support/fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace tallow {
namespace {

using namespace fixture;
using clitest::cli;

// Compares pairs of small databases with the diff command and checks the text report, the JSON
// document and the exit status. Each test starts from files built anew: a, a variant b that holds
// one example of nearly every kind of difference, and a byte copy of a. Records are paired by gid,
// so the expected counts follow from which gids the two files share and what changed in each pair.
// The JSON tests first put the output through the schema validator, then parse it with Qt and look
// at single fields.
class CliDiff : public ::testing::Test {
protected:
    void SetUp() override {
        // The indexes 0 to 4 of gids 1 to 5 appear in the expected reports, so adding or moving a
        // record here changes several tests.
        a = FileBuilder()
                .headerWords(1, 2, 3, 4)
                .record(rec(1, 't', "one"))
                .record(rec(2, 't', "two"))
                .record(rec(3, 't', "hello world!"))
                .record(rec(4, 'b', "blob"))
                .record(rec(5, 'a', "atoms"))
                .writeTo(dir.path() / "a.idx");
        // Against a, gid 2 is gone, gid 6 is new, gid 3 has a longer payload and another flag, and
        // gid 4 differs in its offset field alone. Gids 1 and 5 are the two unchanged ones. Gid 5
        // starts 6 bytes later here (157 instead of 151) and still counts as the same, so a mere
        // shift in the file is no difference.
        b = FileBuilder()
                .headerWords(1, 2, 3, 9)
                .record(rec(1, 't', "one"))
                .record(rec(3, 't', "hello world!!!").del())
                .record(rec(6, 'p', "new pic"))
                .record(rec(4, 'b', "blob").offset(7))  // an offset field that names no place: a reader issue
                .record(rec(5, 'a', "atoms"))
                .writeTo(dir.path() / "b.idx");
        // Same bytes under another name, so a comparison can succeed without both arguments naming
        // one file.
        copy = dir.file("copy.idx");
        writeFileBytes(copy, readFileBytes(a));
    }

    // What the validator finds wrong with `json` as a diff document; empty when it is valid.
    std::string schemaComplaint(const std::string& json) { return clitest::schemaErrors("diff.schema.json", json); }

    TempDir dir;
    std::string a, b, copy;
};

// The counts add up on each side: A has 2 same + 2 changed + 1 removed = 5 records, and B has 2
// same + 2 changed + 1 added = 5.
const std::string kSummary = "A: 5 records, B: 5 records; 2 same, 2 changed, 1 removed, 1 added\n";

TEST_F(CliDiff, TextListsHeaderThenEveryDifferenceInBsOrder) {
    const auto r = cli({"diff", a, b});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "");
    // The file-wide differences come first, marked "!". The removed gid 2 has no place in B, so it
    // is listed where it stood in A, after gid 1 and before gid 3. The changed flag turns 0x0074
    // into 0x0474, where the low byte 0x74 is the letter 't', and the lengths 12 and 14 count the
    // extra two exclamation marks.
    EXPECT_EQ(r.out,
              "! header word 3 0x00000004 -> 0x00000009\n"
              "! issues 0 -> 1\n"
              "- idx 1 gid 0x00000002 text\n"
              "~ idx 2 -> 1 gid 0x00000003 text payload,flags flags 0x0074 -> 0x0474 length 12 -> 14\n"
              "+ idx 2 gid 0x00000006 picture\n"
              "~ idx 3 -> 3 gid 0x00000004 binary offset\n" +
                  kSummary);
}

TEST_F(CliDiff, BriefOrderFilterAndType) {
    struct Case {
        std::vector<std::string> options;
        int exitCode;
        std::string out;
    };
    // The options narrow the records, but not the comparison of header and issues, which still
    // prints its lines unless --brief is given. The exit status follows the same rule: the filter
    // for gid 5 leaves one pair that is the same, and the status is still 1 because the header
    // word and the issue count differ.
    const std::vector<Case> cases = {
        {{"--brief"}, 1, kSummary},
        // Only pictures: gid 6, in B alone.
        {{"--type", "p"}, 1, "! header word 3 0x00000004 -> 0x00000009\n! issues 0 -> 1\n+ idx 2 gid 0x00000006 picture\n"
                                "A: 0 records, B: 1 records; 0 same, 0 changed, 0 removed, 1 added\n"},
        // A pair is kept when either side matches: "!!!" is only in B's version of gid 3.
        {{"--filter", "!!!", "--brief"}, 1, "A: 1 records, B: 1 records; 0 same, 1 changed, 0 removed, 0 added\n"},
        {{"--filter", "0x00000005", "--brief"}, 1, "A: 1 records, B: 1 records; 1 same, 0 changed, 0 removed, 0 added\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"diff", a, b};
        // The options go after the two file names here, while other tests put them before, so both
        // orders are covered.
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto r = cli(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.options.at(0) << r.err;
        EXPECT_EQ(r.out, c.out) << c.options.at(0);
    }
}

TEST_F(CliDiff, OrderReportsARecordTakenElsewhere) {
    // The same five records as in a, with gid 5 taken from the end to the front and nothing else
    // altered.
    const std::string moved = FileBuilder()
                                  .headerWords(1, 2, 3, 4)
                                  .record(rec(5, 'a', "atoms"))
                                  .record(rec(1, 't', "one"))
                                  .record(rec(2, 't', "two"))
                                  .record(rec(3, 't', "hello world!"))
                                  .record(rec(4, 'b', "blob"))
                                  .writeTo(dir.path() / "moved.idx");
    // Order is not compared unless asked for, so this run reports five equal records and status 0.
    const auto plain = cli({"diff", a, moved});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_EQ(plain.out, "A: 5 records, B: 5 records; 5 same, 0 changed, 0 removed, 0 added\n");
    const auto ordered = cli({"diff", "--order", a, moved});
    EXPECT_EQ(ordered.exitCode, 1) << ordered.err;
    // Bringing gid 5 to the front pushes the other four down by one index, yet only gid 5 is
    // reported as moved. It leaves the count of same records, 5 - 1 = 4, and the summary gains a
    // "moved" part that the plain report does not have. A move alone is enough for status 1.
    EXPECT_EQ(ordered.out,
              "> idx 4 -> 0 gid 0x00000005 atoms\n"
              "A: 5 records, B: 5 records; 4 same, 0 changed, 0 removed, 0 added, 1 moved\n");
}

TEST_F(CliDiff, SameRecordsExitZero) {
    // The first round compares the file with itself, the second with its copy under a different
    // path.
    for (const std::string& other : {a, copy}) {
        const auto r = cli({"diff", a, other});
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "A: 5 records, B: 5 records; 5 same, 0 changed, 0 removed, 0 added\n");
    }
    // Databases without any records are valid input and equal to each other, not a failure to
    // load.
    const std::string emptyA = FileBuilder().writeTo(dir.path() / "empty-a.idx");
    const std::string emptyB = FileBuilder().writeTo(dir.path() / "empty-b.idx");
    const auto empty = cli({"diff", emptyA, emptyB});
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_EQ(empty.out, "A: 0 records, B: 0 records; 0 same, 0 changed, 0 removed, 0 added\n");
}

TEST_F(CliDiff, TroubleIsExitTwo) {
    const std::string text = dir.file("text.idx");
    writeFileBytes(text, bytesOf("just some words, no database"));
    const std::string missing = dir.file("missing.idx");
    struct Case {
        std::vector<std::string> args;
        std::string errPart;
    };
    // An unreadable file gives 2 on either side of the comparison, because 1 already means that
    // the files differ. The rest are usage errors: one file, three files, a type of two letters,
    // two report forms at once, and an unknown option.
    const std::vector<Case> cases = {
        {{"diff", a, missing}, "missing.idx"},
        {{"diff", missing, a}, "missing.idx"},
        {{"diff", text, a}, "not an AOLDB-25 file"},
        {{"diff", a}, "tallowmere-cli: "},
        {{"diff", a, b, copy}, "tallowmere-cli: "},
        {{"diff", a, b, "--type", "pp"}, "--type takes a single type letter"},
        {{"diff", a, b, "--json", "--brief"}, "--json and --brief"},
        {{"diff", a, b, "--no-such-option"}, "tallowmere-cli: "},
    };
    for (const Case& c : cases) {
        const auto r = cli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args.back() << r.err;
        EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
        // Nothing may reach standard output in these cases, so a script cannot mistake a failed
        // run for an empty report.
        EXPECT_EQ(r.out, "") << c.args.back();
    }
}

TEST_F(CliDiff, JsonHoldsEveryDifferenceAndMatchesItsSchema) {
    TALLOW_SKIP_WITHOUT_VALIDATOR();
    const auto r = cli({"diff", "--json", a, b});
    ASSERT_EQ(r.exitCode, 1) << r.err;
    // The validator sees the raw output before Qt parses it, so a document with the wrong shape is
    // reported as such and not as a string of missing fields.
    EXPECT_EQ(schemaComplaint(r.out), "");
    QJsonParseError error;
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error).object();
    // A failed parse would leave an empty object, whose fields read as 0 or as empty strings, so
    // the test stops here instead of going on with those defaults.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out;
    EXPECT_EQ(doc["formatVersion"].toInt(), 2);
    EXPECT_EQ(doc["a"]["path"].toString().toStdString(), a);
    EXPECT_EQ(doc["a"]["recordCount"].toInt(), 5);
    EXPECT_EQ(doc["b"]["issueCount"].toInt(), 1);
    EXPECT_TRUE(doc["issuesDiffer"].toBool());
    EXPECT_TRUE(doc["differ"].toBool());
    // The array holds only the header words that differ, each with its position, so the single
    // entry is word 3 and not four entries.
    EXPECT_EQ(doc["header"].toArray().size(), 1);
    EXPECT_EQ(doc["header"][0]["word"].toInt(), 3);
    EXPECT_EQ(doc["header"][0]["bHex"].toString(), QStringLiteral("0x00000009"));
    EXPECT_EQ(doc["sameCount"].toInt(), 2);
    EXPECT_EQ(doc["changedCount"].toInt(), 2);

    const QJsonArray changed = doc["changed"].toArray();
    ASSERT_EQ(changed.size(), 2);
    const QJsonObject first = changed[0].toObject();
    EXPECT_EQ(first["gid"].toInt(), 3);
    EXPECT_EQ(first["gidHex"].toString(), QStringLiteral("0x00000003"));
    EXPECT_EQ(first["type"].toString(), QStringLiteral("text"));
    EXPECT_EQ(first["typeLetter"].toString(), QStringLiteral("t"));
    EXPECT_EQ(first["aIndex"].toInt(), 2);
    EXPECT_EQ(first["bIndex"].toInt(), 1);
    // QJsonArray compares element by element, so the order, payload before flags, is part of what
    // is checked. It is the order of the text report too.
    EXPECT_EQ(first["what"].toArray(), (QJsonArray{QStringLiteral("payload"), QStringLiteral("flags")}));
    EXPECT_EQ(first["aFlags"].toInt(), 0x0074);
    EXPECT_EQ(first["bFlags"].toInt(), 0x0474);
    EXPECT_EQ(first["aLength"].toInt(), 12);
    EXPECT_EQ(first["bLength"].toInt(), 14);
    EXPECT_EQ(changed[1]["what"].toArray(), (QJsonArray{QStringLiteral("offset")}));
    EXPECT_EQ(changed[1]["bOffset"].toInt(), 7);
    EXPECT_EQ(doc["removed"].toArray().size(), 1);
    EXPECT_EQ(doc["removed"][0]["index"].toInt(), 1);
    // A removed record is given by its index in A, an added one by its index in B: gid 2 was at 1
    // in A, and gid 6 is at 2 in B.
    EXPECT_EQ(doc["removed"][0]["gid"].toInt(), 2);
    EXPECT_EQ(doc["added"][0]["index"].toInt(), 2);
    EXPECT_EQ(doc["added"][0]["type"].toString(), QStringLiteral("picture"));
    EXPECT_TRUE(doc["moved"].toArray().isEmpty());
}

// Same files, --order with a move, an unknown type letter and a name that is not UTF-8: all
// valid documents.
TEST_F(CliDiff, JsonOfOtherShapesMatchesTheSchema) {
    TALLOW_SKIP_WITHOUT_VALIDATOR();
    TALLOW_SKIP_WITHOUT_BYTE_NAMES("a name that is not UTF-8 cannot be made");
    // Gids 1 and 2 are swapped, gid 4 gets a type letter the program has no name for, and gid 5 is
    // left out. The byte 0xff can never occur in UTF-8, so this file name cannot go into a JSON
    // string unchanged.
    const std::string odd = FileBuilder()
                                .headerWords(1, 2, 3, 4)
                                .record(rec(2, 't', "two"))
                                .record(rec(1, 't', "one"))
                                .record(rec(3, 't', "hello world!"))
                                .record(rec(4, 'Z', "blob"))
                                .writeTo(dir.path() / "odd-\xff.idx");
    const auto same = cli({"diff", "--json", a, copy});
    EXPECT_EQ(same.exitCode, 0) << same.err;
    EXPECT_EQ(schemaComplaint(same.out), "");
    EXPECT_NE(same.out.find("\"differ\":false"), std::string::npos);

    const auto r = cli({"diff", "--json", "--order", a, odd});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(schemaComplaint(r.out), "");
    const QJsonObject doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out)).object();
    // The readable path shows the bad byte as the four characters \xff, which cannot be turned
    // back reliably, so pathBytes carries the exact name in base64. File a has a name that is
    // valid UTF-8 and gets no such field.
    EXPECT_EQ(doc["b"]["path"].toString().toStdString(), dir.file("odd-\\xff.idx"));
    EXPECT_EQ(QByteArray::fromBase64(doc["b"]["pathBytes"].toString().toLatin1()).toStdString(), odd);
    EXPECT_FALSE(doc["a"].toObject().contains(QStringLiteral("pathBytes")));
    // Undoing a swap of two neighbours takes one move, so only gid 2 is listed and gid 1 is not.
    EXPECT_EQ(doc["movedCount"].toInt(), 1);
    EXPECT_EQ(doc["moved"][0]["gid"].toInt(), 2);
    // An unknown type has null for its name, while the letter itself is kept.
    EXPECT_TRUE(doc["changed"][0]["type"].isNull());
    EXPECT_EQ(doc["changed"][0]["typeLetter"].toString(), QStringLiteral("Z"));
}

}  // namespace
}  // namespace tallow
