/*
 * Feeds the database parser images put together by FileBuilder and compares the records, issues
 * and header it returns, then loads real files to check the path and open errors on top of that.
 * Damage after the file header still gives a valid database: the parser keeps what it can and adds
 * an issue with a file position. A damaged file header gives an invalid one with an error and
 * nothing else. The expected positions follow from two sizes: the file header takes 25 bytes and a
 * record header 26, so a first record starts at 25 and its payload at 51.
 */
#include "core/reader.h"

#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tallow {
namespace {

using namespace fixture;

// The declared length and the bytes really taken are kept apart because they differ when a record
// is truncated.
struct ExpectedRecord {
    std::uint32_t gid;
    std::uint32_t length;     // as declared
    std::size_t payloadSize;  // as taken
    // Where the record's header starts, not its payload.
    std::uint32_t filePos;
};

// `issues` and `issuePositions` run in parallel: the test indexes both with the same counter, so a
// case needs one position for each text, in the order the parser reports them.
struct ReaderCase {
    const char* name;
    Bytes file;
    std::vector<ExpectedRecord> records;
    std::vector<std::string> issues;
    std::vector<std::uint64_t> issuePositions;
};

// Lets a failing test print the case's name instead of a dump of its bytes.
std::ostream& operator<<(std::ostream& os, const ReaderCase& c) { return os << c.name; }

Bytes header25() { return FileBuilder().bytes(); }

std::vector<ReaderCase> readerCases() {
    std::vector<ReaderCase> cases;
    cases.push_back({"header_only", header25(), {}, {}, {}});
    // Five bytes cannot hold a 26-byte record header, so they are reported as trailing and their
    // magic is not judged.
    cases.push_back({"five_trailing_bytes", FileBuilder().garbage("12345").bytes(), {},
                     {"5 trailing byte(s) after last record at 25"}, {25}});
    // Cutting 60 of the 100 payload bytes leaves 40. The record is kept with its declared length
    // of 100 and a payload of 40.
    cases.push_back({"truncated_payload",
                     FileBuilder().record(rec(1, 't', Bytes(100, 'x')).declared(100)).cut(60).bytes(),
                     {{1, 100, 40, 25}},
                     {"record at 25 declares length 100 but only 40 bytes remain (truncated)"},
                     {25}});
    // The empty first record ends at 25 + 26 = 51, where "0123" read as a little-endian word gives
    // 0x33323130. The search then finds the next magic after the ten bytes, at 61.
    cases.push_back({"garbage_between_records",
                     FileBuilder().record(rec(1, 'b', Bytes{})).garbage("0123456789").record(rec(2, 't', "hi")).bytes(),
                     {{1, 0, 0, 25}, {2, 2, 2, 61}},
                     {"bad record magic 0x33323130 at 51; resynced to 61"},
                     {51}});
    {
        // Forty bytes are enough for a record header, so the magic is checked and found bad. The
        // garbage starts at 25 + 26 + 1 = 52.
        Bytes tail(40, 'z');
        cases.push_back({"garbage_tail_no_magic", FileBuilder().record(rec(1, 't', "a")).garbage(tail).bytes(),
                         {{1, 1, 1, 25}},
                         {"bad record magic 0x7a7a7a7a at 52; no further records"},
                         {52}});
    }
    {
        // 30 bytes of garbage, then the record magic and 6 more bytes: too short for a header.
        Bytes tail = concat({Bytes(30, 'z'), bytesOf({0x52, 0x32, 0x44, 0x32}), Bytes(6, 0)});
        // The search stops at the magic at 52 + 30 = 82, but 10 bytes are left there, so a second
        // issue follows the first.
        cases.push_back({"garbage_tail_with_magic", FileBuilder().record(rec(1, 't', "a")).garbage(tail).bytes(),
                         {{1, 1, 1, 25}},
                         {"bad record magic 0x7a7a7a7a at 52; resynced to 82",
                          "10 trailing byte(s) after last record at 82"},
                         {52, 82}});
    }
    // The 30 zero bytes bring the tail to 34, past the size of a record header; with "ABCD" alone
    // it would count as trailing bytes.
    cases.push_back({"ascii_abcd_magic",
                     concat({FileBuilder().garbage("ABCD").bytes(), Bytes(30, 0)}),
                     {},
                     {"bad record magic 0x44434241 at 25; no further records"},
                     {25}});
    // A wrong offset field is reported but costs nothing: the record is kept and its position is
    // taken from where it was found.
    cases.push_back({"offset_field_zero", FileBuilder().record(rec(7, 'a', "x").offset(0)).bytes(), {{7, 1, 1, 25}},
                     {"record at 25 offset field 0 != file position 25"}, {25}});
    // One record can raise two issues at the same position. They are compared by index, so
    // truncation has to be reported before the offset.
    cases.push_back({"truncated_and_wrong_offset",
                     FileBuilder().record(rec(7, 'a', Bytes(10, 1)).declared(50).offset(3)).bytes(),
                     {{7, 50, 10, 25}},
                     {"record at 25 declares length 50 but only 10 bytes remain (truncated)",
                      "record at 25 offset field 3 != file position 25"},
                     {25, 25}});
    // An empty payload is no damage: the next header follows directly at 51.
    cases.push_back({"zero_length_record_then_next",
                     FileBuilder().record(rec(1, 'l', Bytes{})).record(rec(2, 'l', "z")).bytes(),
                     {{1, 0, 0, 25}, {2, 1, 1, 51}}, {}, {}});
    // The largest length a 32-bit field can hold. Added to the payload's start in 32 bits, 51 +
    // 4294967295 would wrap to 50 and seem to fit in the file.
    cases.push_back({"length_field_all_ones",
                     FileBuilder().record(rec(9, 'b', Bytes(3, 7)).declared(0xFFFFFFFFu)).bytes(),
                     {{9, 0xFFFFFFFFu, 3, 25}},
                     {"record at 25 declares length 4294967295 but only 3 bytes remain (truncated)"},
                     {25}});
    return cases;
}

class ReaderTable : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderTable, RecordsAndIssuesAsExpected) {
    const ReaderCase& c = GetParam();
    const Database db = parseDatabase(c.file, "mem.idx");
    ASSERT_TRUE(db.valid);
    EXPECT_TRUE(db.error.empty());
    EXPECT_EQ(db.path, "mem.idx");
    // Fatal on a mismatch, because the loop below indexes both lists by the expected count.
    ASSERT_EQ(db.records.size(), c.records.size());
    for (std::size_t i = 0; i < c.records.size(); ++i) {
        EXPECT_EQ(db.records[i].gid, c.records[i].gid) << i;
        EXPECT_EQ(db.records[i].length, c.records[i].length) << i;
        EXPECT_EQ(db.records[i].payload.size(), c.records[i].payloadSize) << i;
        EXPECT_EQ(db.records[i].filePos, c.records[i].filePos) << i;
    }
    ASSERT_EQ(db.issues.size(), c.issues.size());
    for (std::size_t i = 0; i < c.issues.size(); ++i) {
        EXPECT_EQ(db.issues[i].text, c.issues[i]);
        EXPECT_EQ(db.issues[i].filePos, c.issuePositions[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReaderTable, ::testing::ValuesIn(readerCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Reader, FieldsAreReadLittleEndian) {
    // The bytes within each multi-byte value differ, so a wrong byte order or two swapped fields
    // would change a result.
    const Bytes file = FileBuilder()
                           .headerWords(1, 0x01020304, 0xfffffffe, 9)
                           .record(rec(0xA1B2C3D4, 'p', "pix").withFlags(0x8200).aux(0x11223344, 0x55667788))
                           .bytes();
    const Database db = parseDatabase(file, "");
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(db.header, (std::array<std::uint32_t, 4>{1, 0x01020304, 0xfffffffe, 9}));
    const Record& r = db.records[0];
    EXPECT_EQ(r.gid, 0xA1B2C3D4u);
    // The type letter shares the flags word with the other bits: 0x8200 | 'p' is 0x8270.
    EXPECT_EQ(r.flags, 0x8200 | 'p');
    EXPECT_EQ(r.aux1, 0x11223344u);
    EXPECT_EQ(r.aux2, 0x55667788u);
    EXPECT_EQ(r.offset, 25u);
    EXPECT_EQ(r.payload.toBytes(), bytesOf("pix"));
}

TEST(Reader, BadMagicIsNotValid) {
    // An empty file, a header one byte short, and two whole headers with a single byte changed.
    const std::vector<Bytes> bad = {
        Bytes{},
        [] { Bytes b = FileBuilder().bytes(); b.resize(24); return b; }(),
        [] { Bytes b = FileBuilder().bytes(); b[8] = 1; return b; }(),
        [] { Bytes b = FileBuilder().bytes(); b[0] = 'a'; return b; }(),
    };
    for (const Bytes& file : bad) {
        const Database db = parseDatabase(file, "x");
        EXPECT_FALSE(db.valid);
        EXPECT_EQ(db.error, "not an AOLDB-25 file (bad magic)");
        EXPECT_TRUE(db.records.empty());
        EXPECT_TRUE(db.issues.empty());
        EXPECT_EQ(db.header, (std::array<std::uint32_t, 4>{}));
    }
}

TEST(LoadDatabase, ReadsAFileAndSharesTheImage) {
    TempDir dir;
    const std::string path = FileBuilder().record(rec(1, 't', "one")).record(rec(2, 'b', "two")).writeTo(dir.path() / "a.idx");
    const Database db = loadDatabase(path);
    ASSERT_TRUE(db.valid);
    EXPECT_EQ(db.path, path);
    ASSERT_EQ(db.records.size(), 2u);
    // Read after loadDatabase() has returned, so the payload must not depend on anything that
    // ended with the load.
    EXPECT_EQ(db.records[1].payload.toBytes(), bytesOf("two"));
}

TEST(LoadDatabase, UnopenableGivesCannotOpen) {
    TempDir dir;
    // The second path is the folder itself. Some systems let a folder be opened for reading, yet
    // the load has to report it just like a missing file.
    for (const std::string& path : {dir.file("missing.idx"), dir.path().string()}) {
        const Database db = loadDatabase(path);
        EXPECT_FALSE(db.valid);
        EXPECT_EQ(db.path, path);
        EXPECT_EQ(db.error, "cannot open file: " + path);
    }
}

TEST(LoadDatabase, EmptyFileIsBadMagic) {
    TempDir dir;
    // An empty file does open, so the error is about its content, not about opening it.
    writeFileBytes(dir.path() / "empty.idx", {});
    const Database db = loadDatabase(dir.file("empty.idx"));
    EXPECT_FALSE(db.valid);
    EXPECT_EQ(db.error, "not an AOLDB-25 file (bad magic)");
}

}  // namespace
}  // namespace tallow
