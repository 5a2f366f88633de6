// tallowmere-cli: picture keeping what OUT was, merge carrying the notes of an input that
// loaded, and atoms --json written as the stream is walked.
#include "cli_runner.h"

#include "tests/support/fixture.h"
#include "tests/support/gif.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>


namespace tallow {
namespace {

using namespace fixture;
using clitest::cli;
using clitest::RunResult;
namespace fs = std::filesystem;

// Runs the command line on small databases built in a temporary folder, then judges each run by
// its exit code, its two output streams and the files left on disk. The picture tests compare the
// database with a copy of its bytes taken before the run. The merge tests give every notes file
// its own wording, so the text found shows where it came from. The atoms tests run the same record
// with and without --json and match the two outputs item by item. Fixture files must be complete
// before the command starts.
const std::string kNoConverter = "AOLDB_LIMNCONV=/nonexistent/limnconv";

// The size test comes first, so std::equal cannot read past the end of a short file. A file
// holding nothing but the eight signature bytes is refused too, because the size must be greater
// than 8.
bool isPng(const Bytes& bytes) {
    const Bytes signature = bytesOf({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
    return bytes.size() > signature.size() && std::equal(signature.begin(), signature.end(), bytes.begin());
}

// A directory iterator gives its entries in no fixed order, so the names are sorted to make two
// listings comparable. Subfolders would be listed by name but not entered.
std::vector<std::string> filesIn(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Uses EXPECT because a function that returns a value cannot use ASSERT. After text that does not
// parse, the caller gets an empty object and goes on, so its own lookups then find nothing.
QJsonObject parseObject(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text;
    EXPECT_TRUE(doc.isObject()) << text;
    return doc.object();
}

// --- picture: OUT that is the database, OUT that exists ---

class CliPictureOut : public ::testing::Test {
protected:
    // Record 0 is text and record 1 is the GIF, which is why the tests pass "1" to picture. The
    // six pixels fill the 3 by 2 image.
    void SetUp() override {
        db = FileBuilder()
                 .record(rec(0x1, 't', "text"))
                 .record(rec(0x2, 'b', makeGif(3, 2, std::vector<std::uint32_t>(6, 0x112233))))
                 .writeTo(dir.file("main.idx"));
        // Read back from disk after writing, so later comparisons are against the exact file the
        // command was given.
        original = readFileBytes(db);
    }

    TempDir dir;
    std::string db;
    Bytes original;
};

struct SameFileCase {
    // Becomes part of the test's name through the generator below, so it must be unique in the
    // suite and hold only letters, digits or underscores.
    const char* name;
    // Makes the OUT argument: a name for the database file.
    std::string (*out)(const TempDir& dir, const std::string& db);
    // Set for the one row that creates a symbolic link, which is skipped where the platform may
    // refuse to make one.
    bool symbolicLink = false;
};

// Takes its parameter through WithParamInterface because the same fixture also serves plain TEST_F
// tests that have none.
class CliPictureSameFile : public CliPictureOut, public ::testing::WithParamInterface<SameFileCase> {};

TEST_P(CliPictureSameFile, IsRefusedAndTheDatabaseStays) {
    // Has to come before out() is called, since that call is what creates the link.
    if (GetParam().symbolicLink) TALLOW_SKIP_WITHOUT_POSIX_FILES("symbolic links need a privilege on Windows");
    const std::string out = GetParam().out(dir, db);
    // Listed after out() has run, so a link made for the case counts as already there and only
    // what the command adds would show.
    const std::vector<std::string> before = filesIn(dir.path());

    // Both rounds use the same folder, so the second also depends on the first having left the
    // database and the listing as they were.
    for (const bool json : {false, true}) {
        std::vector<std::string> args{"picture", db, "1", out};
        if (json) args.push_back("--json");
        const RunResult r = cli(args, {kNoConverter});
        EXPECT_EQ(r.exitCode, 1) << r.out;
        // Holds with --json as well: a refusal prints its message on standard error and no
        // document.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("is the database the picture comes from"), std::string::npos) << r.err;
        EXPECT_EQ(readFileBytes(db), original);
        EXPECT_EQ(filesIn(dir.path()), before) << "no backup or temporary file is left";
    }
}

// All four rows lead to one file by different names, so a plain comparison of the argument strings
// would catch just the first.
INSTANTIATE_TEST_SUITE_P(
    Names, CliPictureSameFile,
    ::testing::Values(
        SameFileCase{"SamePath", [](const TempDir&, const std::string& db) { return db; }},
        SameFileCase{"OtherSpelling",
                     [](const TempDir& dir, const std::string&) { return (dir.path() / "." / "main.idx").string(); }},
        SameFileCase{"SymbolicLink",
                     [](const TempDir& dir, const std::string& db) {
                         // The link ends in .png, so nothing in the name itself gives the database
                         // away; the link has to be followed.
                         fs::create_symlink(db, dir.path() / "link.png");
                         return dir.file("link.png");
                     },
                     true},
        SameFileCase{"HardLink",
                     [](const TempDir& dir, const std::string& db) {
                         // A hard link is a full name of its own with nothing to follow. Resolving
                         // both paths still gives two different strings, so the refusal has to
                         // rest on the identity of the file.
                         fs::create_hard_link(db, dir.path() / "hard.png");
                         return dir.file("hard.png");
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliPictureOut, AnExistingOutIsKeptAsABackup) {
    const std::string out = dir.file("picture.png");
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "text");
        // Each round has its own old contents. The first round's backup may still be in the
        // folder, and reporting that one in the second round would fail the comparison of bytes
        // below.
        const Bytes old = bytesOf(json ? "second old picture" : "first old picture");
        writeFileBytes(out, old);
        std::vector<std::string> args{"picture", db, "1", out};
        if (json) args.push_back("--json");
        const RunResult r = cli(args, {kNoConverter});
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_TRUE(isPng(readFileBytes(out)));

        std::string backup;
        if (json) {
            const QJsonObject object = parseObject(r.out);
            // Must stop here if there is no backup object, or an empty path would be read further
            // down.
            ASSERT_TRUE(object.value("backup").isObject()) << r.out;
            backup = object.value("backup").toObject().value("path").toString().toStdString();
            EXPECT_EQ(object.value("output").toObject().value("path").toString().toStdString(), out);
        } else {
            const std::string head = "kind GIF via payload+native\nbackup: ";
            // rfind with position 0 is a test for a prefix: it gives 0 when the output starts with
            // head and npos otherwise.
            ASSERT_EQ(r.out.rfind(head, 0), 0u) << r.out;
            ASSERT_EQ(r.out.back(), '\n');
            // Head is 36 characters long, so output of 36 + n + 1 characters leaves a path of n,
            // without the final line end. Any further line would end up in the path and fail the
            // checks below, which makes this a check that nothing else was printed.
            backup = r.out.substr(head.size(), r.out.size() - head.size() - 1);
        }
        // The backup lies beside OUT and keeps its full name, as picture.png followed by a dot.
        // What else surrounds .bak is left open.
        EXPECT_EQ(backup.rfind(out + ".", 0), 0u) << backup;
        EXPECT_NE(backup.find(".bak"), std::string::npos) << backup;
        EXPECT_EQ(readFileBytes(backup), old);
    }
    EXPECT_EQ(readFileBytes(db), original);
}

TEST_F(CliPictureOut, ANewOutHasNoBackup) {
    const std::string out = dir.file("picture.png");
    const RunResult r = cli({"picture", db, "1", out, "--json"}, {kNoConverter});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A missing key gives an undefined value, for which isNull is false, so the field must be
    // present and hold null.
    EXPECT_TRUE(parseObject(r.out).value("backup").isNull()) << r.out;
    // The exact listing also rules out a temporary file left beside the picture.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"main.idx", "picture.png"}));
}

// --- merge: the notes of the first input that loaded ---

struct MergeNotesCase {
    const char* name;
    std::vector<std::string> inputs;  // names in the fixture folder, in order
    // Empty means that the sidecar must not exist at all; an empty file would fail.
    std::string notes;                // the merged file's sidecar; empty for none
};

class CliMergeNotes : public ::testing::TestWithParam<MergeNotesCase> {
protected:
    void SetUp() override {
        // Does not load, yet has a notes file beside it. Taking the notes of the first argument,
        // loaded or not, would carry this text into the result.
        writeFileBytes(dir.file("broken.idx"), bytesOf("not a database at all, not even close"));
        writeFileBytes(dir.file("broken.idx.notes"), bytesOf("00000001\tfrom the broken file\n"));
        FileBuilder().record(rec(0x1, 't', "one")).writeTo(dir.file("noted.idx"));
        writeFileBytes(dir.file("noted.idx.notes"), bytesOf("00000001\tfrom the noted file\n"));
        // Has no notes file on purpose: it is the first input to load in the case that expects
        // none to be carried.
        FileBuilder().record(rec(0x2, 't', "two")).writeTo(dir.file("plain.idx"));
        FileBuilder().record(rec(0x3, 't', "three")).writeTo(dir.file("later.idx"));
        writeFileBytes(dir.file("later.idx.notes"), bytesOf("00000003\tfrom the later file\n"));
        // OUT exists with notes of its own, which no longer describe it after the merge.
        FileBuilder().record(rec(0x9, 't', "old out")).writeTo(dir.file("out.idx"));
        writeFileBytes(dir.file("out.idx.notes"), bytesOf("00000009\tout's own\n"));
    }

    TempDir dir;
};

TEST_P(CliMergeNotes, ComeFromTheFirstInputThatLoaded) {
    const MergeNotesCase& c = GetParam();
    const std::string out = dir.file("out.idx");
    // Needed for the rows that begin with broken.idx, and harmless for the row whose inputs all
    // load.
    std::vector<std::string> args{"merge", "-o", out, "--skip-invalid", "--json"};
    for (const std::string& input : c.inputs) args.push_back(dir.file(input));
    const RunResult r = cli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;

    // The same path held OUT's old notes before the run, so a merge that left them alone would
    // fail in every row, with or without notes to carry.
    const fs::path sidecar = out + ".notes";
    if (c.notes.empty()) {
        EXPECT_FALSE(fs::exists(sidecar));
    } else {
        const Bytes notes = readFileBytes(sidecar);
        EXPECT_EQ(std::string(notes.begin(), notes.end()), c.notes);
    }
    // OUT's own notes are kept beside its backup in every case.
    const QJsonObject object = parseObject(r.out);
    // Expected even when no notes are carried, so the old sidecar is moved aside and not just
    // deleted.
    ASSERT_TRUE(object.value("notesBackup").isObject()) << r.out;
    const Bytes kept = readFileBytes(object.value("notesBackup").toObject().value("path").toString().toStdString());
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "00000009\tout's own\n");
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, CliMergeNotes,
    ::testing::Values(MergeNotesCase{"FirstLoads", {"noted.idx", "later.idx"}, "00000001\tfrom the noted file\n"},
                      MergeNotesCase{"FirstSkipped", {"broken.idx", "noted.idx", "later.idx"},
                                     "00000001\tfrom the noted file\n"},
                      // The first input that loaded has none: none are carried, not a later file's.
                      MergeNotesCase{"FirstSkippedNextWithout", {"broken.idx", "plain.idx", "later.idx"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// --- atoms --json ---

struct AtomsJsonCase {
    const char* name;
    Bytes stream;
    char type;
    // Counts comments as well as atoms: the prefix in kPrefixedCut is one of its 3 items.
    std::size_t items;
    bool truncated;
};

// A prefix (protocol offset 32, sticky), an atom of protocol 37 with two data bytes, then an
// atom of the current protocol whose five data bytes are cut after one.
const Bytes kPrefixedCut = bytesOf({0xE9, 0x21, 0x45, 0xAA, 0xBB, 0x83, 0x05, 0xCC});

// One byte makes one item, so 70000 bytes give the 70000 items its row expects.
Bytes manyValueAtoms(std::size_t count) { return Bytes(count, 0xA1); }

class CliAtomsJson : public ::testing::TestWithParam<AtomsJsonCase> {};

// The document holds the fields of an object printed whole, each item agrees with its line,
// and the lines are those of the text listing.
TEST_P(CliAtomsJson, IsOneDocumentAgreeingWithTheListing) {
    const AtomsJsonCase& c = GetParam();
    TempDir dir;
    // The record under test comes second, so its index 1 and gid 0x42 differ from each other and
    // from those of the record before it.
    const std::string db =
        FileBuilder().record(rec(0x7, 't', "first")).record(rec(0x42, c.type, c.stream)).writeTo(dir.file("a.idx"));

    const RunResult json = cli({"atoms", db, "1", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.err, "");
    const QJsonObject object = parseObject(json.out);
    // keys() returns the names in sorted order, so the expected list must be sorted too. Comparing
    // the whole list catches an extra field as well as a missing one.
    EXPECT_EQ(object.keys(), (QStringList{"atomRecord", "formatVersion", "gid", "gidHex", "index", "items", "namesLoaded",
                                          "truncated", "type", "typeLetter"}));
    EXPECT_EQ(object.value("index").toInteger(), 1);
    EXPECT_EQ(object.value("gid").toInteger(), 0x42);
    EXPECT_EQ(object.value("gidHex").toString(), "0x00000042");
    EXPECT_EQ(object.value("typeLetter").toString(), QString(QChar(c.type)));
    // A record of another type is no error: the 't' row still exits with 0 and gives a document
    // without items.
    EXPECT_EQ(object.value("atomRecord").toBool(), c.type == 'a');
    EXPECT_EQ(object.value("truncated").toBool(), c.truncated);
    const QJsonArray items = object.value("items").toArray();
    ASSERT_EQ(static_cast<std::size_t>(items.size()), c.items);

    const RunResult text = cli({"atoms", db, "1"});
    ASSERT_EQ(text.exitCode, 0) << text.err;
    const QStringList lines = QString::fromStdString(text.out).split('\n');
    // Splitting leaves an empty string after the last line end, so three printed lines give four
    // entries. That is why the count may be larger, and at least this many keeps lines.at(i) in
    // range.
    ASSERT_GE(static_cast<std::size_t>(lines.size()), c.items);
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        const QString line = item.value("line").toString();
        // Stops at the first difference; with 70000 items, going on could bury the useful message.
        ASSERT_EQ(line.toStdString(), lines.at(i).toStdString()) << "item " << i;
        if (item.value("kind").toString() == "comment") {
            EXPECT_EQ(item.keys(), (QStringList{"kind", "line", "text"}));
            EXPECT_EQ(("/* " + item.value("text").toString() + " */").toStdString(), line.toStdString());
            // A comment has none of the atom fields checked below.
            continue;
        }
        EXPECT_EQ(item.keys(), (QStringList{"atom", "data", "kind", "line", "name", "protocol", "protocolName"}));
        const QString data = item.value("data").toString();
        // Rebuilds the line from its fields. The name proto37_1 with data aabb gives
        // "atom$proto37_1 <aabb>", and an atom without data has no angle brackets.
        EXPECT_EQ(("atom$" + item.value("name").toString() + (data.isEmpty() ? QString() : " <" + data + ">")).toStdString(),
                  line.toStdString());
    }
}

// A cut stream still yields what could be read: 3 items with truncated set. An empty stream is
// complete, with 0 items and truncated false.
INSTANTIATE_TEST_SUITE_P(
    Streams, CliAtomsJson,
    ::testing::Values(AtomsJsonCase{"PrefixedAndCut", kPrefixedCut, 'a', 3, true},
                      AtomsJsonCase{"Named", bytesOf({0x00, 0x01, 0x00, 0x64}), 'a', 2, false},
                      AtomsJsonCase{"EmptyStream", Bytes{}, 'a', 0, false},
                      AtomsJsonCase{"NotAnAtomRecord", bytesOf("plain text"), 't', 0, false},
                      // More items than one written batch holds.
                      AtomsJsonCase{"ManyItems", manyValueAtoms(70000), 'a', 70000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliAtomsJsonItems, CarryTheDecodedFields) {
    TempDir dir;
    const std::string db = FileBuilder().record(rec(0x42, 'a', kPrefixedCut)).writeTo(dir.file("a.idx"));
    // An atom-name file without names: every name is generated from the numbers.
    writeFileBytes(dir.file("none.tsv"), Bytes{});
    const RunResult r = cli({"atoms", db, "0", "--json", "--atoms", dir.file("none.tsv")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject object = parseObject(r.out);
    // Naming a file with --atoms is not enough: one that holds no names counts as none loaded.
    EXPECT_FALSE(object.value("namesLoaded").toBool());
    EXPECT_TRUE(object.value("truncated").toBool());
    const QJsonArray items = object.value("items").toArray();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items.at(0).toObject(), (QJsonObject{{"kind", "comment"},
                                                   {"text", "prefix PO=32 AO=0 sticky=1"},
                                                   {"line", "/* prefix PO=32 AO=0 sticky=1 */"}}));
    // Protocol 37 is the offset 32 from the prefix plus 5. The generated name joins protocol and
    // atom number, the missing protocol name is null, and data is lower-case hex, two digits a
    // byte.
    EXPECT_EQ(items.at(1).toObject(), (QJsonObject{{"kind", "atom"},
                                                   {"protocol", 37},
                                                   {"protocolName", QJsonValue()},
                                                   {"atom", 1},
                                                   {"name", "proto37_1"},
                                                   {"data", "aabb"},
                                                   {"line", "atom$proto37_1 <aabb>"}}));
    // The sticky prefix still applies, and the cut atom keeps the byte that is there.
    EXPECT_EQ(items.at(2).toObject(), (QJsonObject{{"kind", "atom"},
                                                   {"protocol", 37},
                                                   {"protocolName", QJsonValue()},
                                                   {"atom", 3},
                                                   {"name", "proto37_3"},
                                                   {"data", "cc"},
                                                   {"line", "atom$proto37_3 <cc>"}}));
}

}  // namespace
}  // namespace tallow
