#include "transform/diff.h"

#include "core/vocabulary.h"
#include "records.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace tallow {
namespace {

using testing_records::dbOf;
using testing_records::rec;

// The whole text report: header lines, one line per difference, the summary.
std::string report(const Database& a, const Database& b, const DiffOptions& options = {}) {
    const DatabaseDiff diff = diffDatabases(a, b, options);
    std::string out;
    for (const std::string& line : formatDiffHeader(diff, a, b)) out += line + "\n";
    for (const DiffEntry& e : diff.entries) out += formatDiffEntry(e, a, b) + "\n";
    return out + formatDiffSummary(diff, options.reportMoved) + "\n";
}

// A record as read from a file: its offset field and the place it was found.
Record placed(Record r, std::uint32_t offset, std::uint32_t filePos) {
    r.offset = offset;
    r.filePos = filePos;
    return r;
}

struct DiffCase {
    const char* name;
    std::vector<Record> a;
    std::vector<Record> b;
    std::string expected;
};

class DiffTable : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DiffTable, ReportsEveryDifference) {
    const DiffCase& c = GetParam();
    EXPECT_EQ(report(dbOf(c.a), dbOf(c.b)), c.expected);
}

const std::vector<DiffCase> kCases = {
    {"Identical", {rec(1, 't', "one"), rec(2, 'a', "two")}, {rec(1, 't', "one"), rec(2, 'a', "two")},
     "A: 2 records, B: 2 records; 2 same, 0 changed, 0 removed, 0 added\n"},
    {"BothEmpty", {}, {}, "A: 0 records, B: 0 records; 0 same, 0 changed, 0 removed, 0 added\n"},
    {"AEmpty", {}, {rec(7, 'p', "x"), rec(8, 'b', "y")},
     "+ idx 0 gid 0x00000007 picture\n"
     "+ idx 1 gid 0x00000008 binary\n"
     "A: 0 records, B: 2 records; 0 same, 0 changed, 0 removed, 2 added\n"},
    {"BEmpty", {rec(7, 'p', "x")}, {},
     "- idx 0 gid 0x00000007 picture\n"
     "A: 1 records, B: 0 records; 0 same, 0 changed, 1 removed, 0 added\n"},
    {"FlagsOnly", {rec(0x2a, 't', "same")}, {rec(0x2a, 't', "same", kFlagDel)},
     "~ idx 0 -> 0 gid 0x0000002a text flags flags 0x0074 -> 0x0474\n"
     "A: 1 records, B: 1 records; 0 same, 1 changed, 0 removed, 0 added\n"},
    {"TypeLetterIsPartOfTheFlags", {rec(0x2a, 'b', "same")}, {rec(0x2a, 'p', "same")},
     "~ idx 0 -> 0 gid 0x0000002a picture flags flags 0x0062 -> 0x0070\n"
     "A: 1 records, B: 1 records; 0 same, 1 changed, 0 removed, 0 added\n"},
    {"PayloadOnlySameLength", {rec(0x2a, 't', "abcd")}, {rec(0x2a, 't', "abce")},
     "~ idx 0 -> 0 gid 0x0000002a text payload\n"
     "A: 1 records, B: 1 records; 0 same, 1 changed, 0 removed, 0 added\n"},
    {"PayloadOnlyLonger", {rec(0x2a, 't', "hello world!")}, {rec(0x2a, 't', "hello world!!!!")},
     "~ idx 0 -> 0 gid 0x0000002a text payload length 12 -> 15\n"
     "A: 1 records, B: 1 records; 0 same, 1 changed, 0 removed, 0 added\n"},
    {"PayloadAndFlags", {rec(0x2a, 't', "hello world!")}, {rec(0x2a, 't', "hello world!!!", kFlagDel)},
     "~ idx 0 -> 0 gid 0x0000002a text payload,flags flags 0x0074 -> 0x0474 length 12 -> 14\n"
     "A: 1 records, B: 1 records; 0 same, 1 changed, 0 removed, 0 added\n"},
    // The decoded bytes are compared: the same text stored coded in B differs only in its flags.
    {"EncodedSameTextIsFlagsOnly", {rec(5, 't', "plain")},
     {testing_records::recBytes(5, 't', fixture::encoded(fixture::bytesOf("plain")), kFlagEnc)},
     "~ idx 0 -> 0 gid 0x00000005 text flags flags 0x0074 -> 0x0274\n"
     "A: 1 records, B: 1 records; 0 same, 1 changed, 0 removed, 0 added\n"},
    {"EncodedOtherText", {rec(5, 't', "plain")},
     {testing_records::recBytes(5, 't', fixture::encoded(fixture::bytesOf("plaiN")), kFlagEnc)},
     "~ idx 0 -> 0 gid 0x00000005 text payload,flags flags 0x0074 -> 0x0274\n"
     "A: 1 records, B: 1 records; 0 same, 1 changed, 0 removed, 0 added\n"},
    // An offset field that no longer names the record's place; records that merely moved
    // (every field consistent) are the same.
    {"OffsetOnly", {placed(rec(1, 't', "x"), 25, 25), placed(rec(2, 't', "y"), 52, 52)},
     {placed(rec(1, 't', "x"), 25, 25), placed(rec(2, 't', "y"), 0, 52)},
     "~ idx 1 -> 1 gid 0x00000002 text offset\n"
     "A: 2 records, B: 2 records; 1 same, 1 changed, 0 removed, 0 added\n"},
    {"ShiftedButConsistentIsSame", {placed(rec(2, 't', "y"), 52, 52)},
     {placed(rec(9, 't', "new"), 25, 25), placed(rec(2, 't', "y"), 55, 55)},
     "+ idx 0 gid 0x00000009 text\n"
     "A: 1 records, B: 2 records; 1 same, 0 changed, 0 removed, 1 added\n"},
    // The n-th occurrence of a gid in A meets the n-th in B; the rest are removed or added.
    {"DuplicatesByOccurrence", {rec(5, 't', "first"), rec(6, 't', "six"), rec(5, 't', "second")},
     {rec(5, 't', "first"), rec(5, 't', "SECOND"), rec(5, 't', "third"), rec(6, 't', "six")},
     "~ idx 2 -> 1 gid 0x00000005 text payload\n"
     "+ idx 2 gid 0x00000005 text\n"
     "A: 3 records, B: 4 records; 2 same, 1 changed, 0 removed, 1 added\n"},
    {"DuplicateLeftOverInA", {rec(5, 't', "a"), rec(5, 't', "b"), rec(5, 't', "c")}, {rec(5, 't', "a")},
     "- idx 1 gid 0x00000005 text\n"
     "- idx 2 gid 0x00000005 text\n"
     "A: 3 records, B: 1 records; 1 same, 0 changed, 2 removed, 0 added\n"},
    // B's order; a removed record stands where it stood in A: right after the record before it,
    // ahead of what B adds there.
    {"RemovedAtItsPlaceInA",
     {rec(1, 't', "1"), rec(2, 't', "2"), rec(3, 't', "3"), rec(4, 't', "4")},
     {rec(1, 't', "1"), rec(10, 't', "new"), rec(3, 't', "three"), rec(4, 't', "4"), rec(11, 'a', "")},
     "- idx 1 gid 0x00000002 text\n"
     "+ idx 1 gid 0x0000000a text\n"
     "~ idx 2 -> 2 gid 0x00000003 text payload length 1 -> 5\n"
     "+ idx 4 gid 0x0000000b atoms\n"
     "A: 4 records, B: 5 records; 2 same, 1 changed, 1 removed, 2 added\n"},
    // Without --order a record that changed places is the same.
    {"MovedIsSameByDefault", {rec(1, 't', "1"), rec(2, 't', "2"), rec(3, 't', "3")},
     {rec(3, 't', "3"), rec(1, 't', "1"), rec(2, 't', "2")},
     "A: 3 records, B: 3 records; 3 same, 0 changed, 0 removed, 0 added\n"},
};

INSTANTIATE_TEST_SUITE_P(Diff, DiffTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DiffCase>& info) { return std::string(info.param.name); });

TEST(Diff, HeaderWordsAndReaderIssuesComeFirst) {
    Database a = dbOf({rec(1, 't', "x")}, {1, 2, 3, 4});
    Database b = dbOf({rec(1, 't', "x")}, {1, 9, 3, 0xdeadbeef});
    EXPECT_EQ(report(a, b),
              "! header word 1 0x00000002 -> 0x00000009\n"
              "! header word 3 0x00000004 -> 0xdeadbeef\n"
              "A: 1 records, B: 1 records; 1 same, 0 changed, 0 removed, 0 added\n");
    EXPECT_FALSE(diffDatabases(a, b).identical());

    b.header = a.header;
    a.issues.push_back({40, "garbage"});
    b.issues.push_back({41, "garbage"});  // as many issues, at another place
    EXPECT_EQ(report(a, b),
              "! issues 1 -> 1\n"
              "A: 1 records, B: 1 records; 1 same, 0 changed, 0 removed, 0 added\n");
    b.issues = a.issues;
    EXPECT_TRUE(diffDatabases(a, b).identical());
}

// Only the pairs that left the order of the others are moved: one record taken to the front
// does not make every other one moved, and a changed pair stays changed.
TEST(Diff, OrderReportsOnlyWhatLeftTheCommonOrder) {
    const Database a = dbOf({rec(1, 't', "1"), rec(2, 't', "2"), rec(3, 't', "3"), rec(4, 't', "4"), rec(5, 't', "5")});
    const Database b = dbOf({rec(5, 't', "5"), rec(9, 't', "9"), rec(1, 't', "1"), rec(2, 't', "2"), rec(4, 't', "four"),
                             rec(3, 't', "3")});
    EXPECT_EQ(diffDatabases(a, b).moved, 0u);  // not looked for unless asked
    DiffOptions options;
    options.reportMoved = true;
    const std::string out = report(a, b, options);
    // 1, 2 and 3 keep their order and 5 left it. Of 3 and 4, which swapped places, one has to
    // count as moved: here 4, which changed and is reported as changed only.
    EXPECT_EQ(out,
              "> idx 4 -> 0 gid 0x00000005 text\n"
              "+ idx 1 gid 0x00000009 text\n"
              "~ idx 3 -> 4 gid 0x00000004 text payload length 1 -> 4\n"
              "A: 5 records, B: 6 records; 3 same, 1 changed, 0 removed, 1 added, 1 moved\n");
}

// A filter keeps a pair when either side passes, so a record whose text changed away from the
// filter still shows as changed, not as removed; the counts are those of what is kept.
TEST(Diff, RestrictedToListedRecords) {
    const Database a = dbOf({rec(1, 't', "keep"), rec(2, 't', "keep"), rec(3, 't', "other"), rec(4, 't', "keep")});
    const Database b = dbOf({rec(1, 't', "keep"), rec(2, 't', "gone"), rec(3, 't', "OTHER"), rec(5, 't', "keep"),
                             rec(6, 't', "nope")});
    const std::vector<int> onlyA = {0, 1, 3};
    const std::vector<int> onlyB = {0, 3};
    DiffOptions options;
    options.onlyA = &onlyA;
    options.onlyB = &onlyB;
    EXPECT_EQ(report(a, b, options),
              "~ idx 1 -> 1 gid 0x00000002 text payload\n"
              "- idx 3 gid 0x00000004 text\n"
              "+ idx 3 gid 0x00000005 text\n"
              "A: 3 records, B: 3 records; 1 same, 1 changed, 1 removed, 1 added\n");
}

TEST(Diff, ProgressCanStopIt) {
    std::vector<Record> many;
    for (std::uint32_t i = 0; i < 200'000; ++i) many.push_back(rec(i, 'b', ""));
    const Database a = dbOf(many);
    std::size_t calls = 0;
    DiffOptions options;
    options.progress = [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, 400'000u);
        EXPECT_LE(done, total);
        return ++calls < 3;
    };
    const DatabaseDiff diff = diffDatabases(a, a, options);
    EXPECT_TRUE(diff.cancelled);
    EXPECT_EQ(calls, 3u);
}

// Gids picked so that a golden-ratio multiplicative hash sends them all to the first few slots
// of a table, each a Fibonacci number after the one before: every one is still matched with its
// own partner, whichever order B holds them in.
TEST(Diff, HostileGidsAreMatchedExactly) {
    std::vector<std::uint32_t> gids;
    const std::uint64_t fibonacci[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597, 2584,
                                       4181, 6765, 10946, 17711, 28657, 46368, 75025, 121393, 196418};
    for (std::uint64_t gid = 0; gids.size() < 4000;) {
        bool found = false;
        for (std::uint64_t step : fibonacci) {
            if (((gid + step) * 0x9E3779B97F4A7C15ull) >> 51 == 0) {
                gid += step;
                found = true;
                break;
            }
        }
        ASSERT_TRUE(found);
        gids.push_back(static_cast<std::uint32_t>(gid));
    }
    std::vector<Record> aRecords, bRecords;
    for (std::size_t i = 0; i < gids.size(); ++i) aRecords.push_back(rec(gids[i], 't', std::to_string(i)));
    bRecords = aRecords;
    std::shuffle(bRecords.begin(), bRecords.end(), std::mt19937(7));
    bRecords[10] = rec(bRecords[10].gid, 't', "changed");
    const std::uint32_t removedGid = bRecords[20].gid;
    bRecords.erase(bRecords.begin() + 20);
    std::uint32_t extraGid = 1;
    while (std::find(gids.begin(), gids.end(), extraGid) != gids.end()) ++extraGid;
    bRecords.push_back(rec(extraGid, 't', "extra"));
    const DatabaseDiff diff = diffDatabases(dbOf(aRecords), dbOf(bRecords));
    EXPECT_EQ(diff.same, gids.size() - 2);
    EXPECT_EQ(diff.changed, 1u);
    EXPECT_EQ(diff.removed, 1u);
    EXPECT_EQ(diff.added, 1u);
    for (const DiffEntry& e : diff.entries) {
        if (e.kind == DiffKind::Removed) {
            EXPECT_EQ(aRecords[e.aIndex].gid, removedGid);
        }
        if (e.kind == DiffKind::Changed) {
            EXPECT_EQ(aRecords[e.aIndex].gid, bRecords[e.bIndex].gid);
        }
    }
}

TEST(Diff, WhatText) {
    EXPECT_EQ(diffWhatText(0), "");
    EXPECT_EQ(diffWhatText(kDiffOffset | kDiffPayload), "payload,offset");
    EXPECT_EQ(diffWhatText(kDiffPayload | kDiffFlags | kDiffOffset), "payload,flags,offset");
}

}  // namespace
}  // namespace tallow
