/*
 * Checks the merging of several named databases into one, the report that describes it, and the
 * gid table that merging rests on. Inputs are taken in the order given; the first record with a
 * gid fixes its place in the result, and the policy decides which record ends up there. The tests
 * compare merged records, counters and the printed text with exact values. One test goes through
 * files, saving a loaded database and merging it with its own copy. The last test drives the table
 * directly with gids chosen to crowd the same slots.
 */
#include "transform/merge.h"
#include "transform/gidtable.h"

#include "core/reader.h"
#include "core/vocabulary.h"
#include "core/writer.h"
#include "records.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tallow {
namespace {

using fixture::bytesOf;
using fixture::FileBuilder;
using fixture::TempDir;
using testing_records::dbOf;
using testing_records::rec;
using testing_records::sameDatabase;
using testing_records::sameRecord;

const std::string kHeaderLines0 =
    "merged 0 input(s), 0 records -> 0 unique records\n"
    "collisions (gid in >1 input): 0   of which genuine conflicts (payload differs): 0\n";

std::vector<std::uint32_t> gidsOf(const Database& db) {
    std::vector<std::uint32_t> out;
    for (const Record& r : db.records) out.push_back(r.gid);
    return out;
}

TEST(Merge, NoInputsIsAnError) {
    MergeReport report;
    report.collisions = 9;  // the engine resets what the caller left
    report.tallies.push_back({"stale", 3});
    const Database result = mergeDatabases({}, MergePolicy::FirstWins, report);
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(result.error, "no valid input databases");
    EXPECT_TRUE(result.records.empty());
    EXPECT_EQ(report.inputs, 0u);
    EXPECT_EQ(formatMergeReport(report), kHeaderLines0);
}

TEST(Merge, OnlyInvalidOrMissingInputsIsAnErrorThatStillTalliesThem) {
    const Database bad = testing_records::invalidDb("truncated header");
    MergeReport report;
    // Inputs that cannot be used still count as inputs and keep their line in the text. A null
    // database pointer is allowed and is treated like a database that did not parse.
    const Database result = mergeDatabases({{"a.idx", &bad}, {"(current)", nullptr}}, MergePolicy::LastWins, report);
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(result.error, "no valid input databases");
    EXPECT_TRUE(result.records.empty());
    EXPECT_EQ(formatMergeReport(report),
              "merged 2 input(s), 0 records -> 0 unique records\n"
              "collisions (gid in >1 input): 0   of which genuine conflicts (payload differs): 0\n"
              "  + 0 new record(s) from a.idx\n"
              "  + 0 new record(s) from (current)\n");
}

TEST(Merge, InvalidInputIsPassedOverAndHeaderComesFromFirstValid) {
    const Database bad = testing_records::invalidDb("bad magic");
    Database first = dbOf({rec(1, 't', "one"), rec(2, 't', "two")}, {9, 9, 9, 9});
    first.path = "/x/first.idx";
    first.issues.push_back({40, "garbage"});
    // Gid 1 repeats with the same type and payload, so it is a collision but not a conflict, and
    // only gid 3 is new: 2 + 2 records give 3 unique ones.
    const Database second = dbOf({rec(3, 'a', "three"), rec(1, 't', "one")}, {5, 5, 5, 5});
    MergeReport report;
    const Database result =
        mergeDatabases({{"bad.idx", &bad}, {"first.idx", &first}, {"second.idx", &second}}, MergePolicy::FirstWins,
                       report);
    ASSERT_TRUE(result.valid);
    EXPECT_TRUE(result.error.empty());
    // The result is a new database with no file behind it, so the path and the issues of the first
    // valid input are not copied even though its header is.
    EXPECT_TRUE(result.path.empty());
    EXPECT_TRUE(result.issues.empty());
    EXPECT_EQ(result.header, first.header);
    EXPECT_EQ(gidsOf(result), (std::vector<std::uint32_t>{1, 2, 3}));
    EXPECT_EQ(formatMergeReport(report),
              "merged 3 input(s), 4 records -> 3 unique records\n"
              "collisions (gid in >1 input): 1   of which genuine conflicts (payload differs): 0\n"
              "  + 0 new record(s) from bad.idx\n"
              "  + 2 new record(s) from first.idx\n"
              "  + 1 new record(s) from second.idx\n");
}

// Whether two records with one gid count as a genuine conflict.
struct DifferenceCase {
    const char* name;
    Record held;
    Record incoming;
    bool genuine;
};

// Sets the fields that play no part in deciding whether a conflict is genuine.
Record withFields(Record r, std::uint32_t length, std::uint32_t aux1, std::uint32_t aux2, std::uint32_t offset,
                  std::uint32_t filePos) {
    r.length = length;
    r.aux1 = aux1;
    r.aux2 = aux2;
    r.offset = offset;
    r.filePos = filePos;
    return r;
}

class MergeDifferenceTest : public ::testing::TestWithParam<DifferenceCase> {};

TEST_P(MergeDifferenceTest, GenuineOnlyWhenPayloadOrFlagsDiffer) {
    const DifferenceCase& c = GetParam();
    const Database a = dbOf({c.held});
    const Database b = dbOf({c.incoming});
    MergeReport report;
    const Database result = mergeDatabases({{"a", &a}, {"b", &b}}, MergePolicy::FirstWins, report);
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_TRUE(sameRecord(result.records[0], c.held));
    EXPECT_EQ(report.collisions, 1u);
    EXPECT_EQ(report.genuineConflicts, c.genuine ? 1u : 0u);
    ASSERT_EQ(report.conflicts.size(), c.genuine ? 1u : 0u);
    const std::string text = formatMergeReport(report);
    // The colon and line break matter to this search: the summary line also has the word
    // conflicts, followed by a bracket, even in reports that list none.
    EXPECT_EQ(text.find("conflicts:\n") != std::string::npos, c.genuine);
}

// The type letter is part of the flags, so 'b' against 'p' is a conflict even with equal payloads,
// and so is a single differing flag bit such as the deleted one. Two empty payloads count as
// equal.
INSTANTIATE_TEST_SUITE_P(
    Pairs, MergeDifferenceTest,
    ::testing::Values(
        DifferenceCase{"Identical", rec(7, 't', "same"), rec(7, 't', "same"), false},
        DifferenceCase{"BothEmpty", rec(7, 'b', ""), rec(7, 'b', ""), false},
        DifferenceCase{"OnlyPositionsAndLengthDiffer", withFields(rec(7, 't', "same"), 4, 1, 2, 3, 4),
                       withFields(rec(7, 't', "same"), 400, 10, 20, 30, 40), false},
        DifferenceCase{"DelBitDiffers", rec(7, 't', "same"), rec(7, 't', "same", kFlagDel), true},
        DifferenceCase{"Res15Differs", rec(7, 't', "same", kFlagRes15), rec(7, 't', "same"), true},
        DifferenceCase{"TypeLetterDiffers", rec(7, 'b', "same"), rec(7, 'p', "same"), true},
        DifferenceCase{"OneByteDiffers", rec(7, 't', "same"), rec(7, 't', "sane"), true},
        DifferenceCase{"LongerPayload", rec(7, 't', "same"), rec(7, 't', "same!"), true},
        DifferenceCase{"EmptyAgainstBytes", rec(7, 't', ""), rec(7, 't', "x"), true}),
    [](const auto& info) { return std::string(info.param.name); });

// Three inputs, all holding gid 0x1f with different payloads, and each a record of its own.
struct PolicyCase {
    const char* name;
    MergePolicy policy;
    const char* heldPayload;
    const char* text;
};

class MergePolicyTest : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(MergePolicyTest, DecidesWhichRecordStaysWhereTheGidFirstAppeared) {
    const PolicyCase& c = GetParam();
    // Gid 0x1f comes second in this input, so it has to be record 1 of the result under both
    // policies; LastWins puts the payload from c.idx there without moving it behind 0xc.
    const Database a = dbOf({rec(0xa, 't', "a only"), rec(0x1f, 'a', "from a")});
    const Database b = dbOf({rec(0x1f, 'b', "from b"), rec(0xb, 't', "b only")});
    const Database cc = dbOf({rec(0xc, 't', "c only"), rec(0x1f, 'p', "from c")});
    const Database beforeA = a, beforeB = b, beforeC = cc;
    MergeReport report;
    const Database result = mergeDatabases({{"a.idx", &a}, {"b.idx", &b}, {"c.idx", &cc}}, c.policy, report);

    ASSERT_TRUE(result.valid);
    EXPECT_EQ(gidsOf(result), (std::vector<std::uint32_t>{0xa, 0x1f, 0xb, 0xc}));
    EXPECT_EQ(result.records[1].payload.toBytes(), bytesOf(c.heldPayload));
    EXPECT_EQ(formatMergeReport(report), c.text);
    EXPECT_TRUE(sameDatabase(a, beforeA));
    EXPECT_TRUE(sameDatabase(b, beforeB));
    EXPECT_TRUE(sameDatabase(cc, beforeC));
}

// Both conflicts name a.idx as the holder because nothing replaces its record. Gid 0x1f occurs
// three times and gives two collisions, which leaves 6 - 2 = 4 unique records.
const char* const kFirstWinsText =
    "merged 3 input(s), 6 records -> 4 unique records\n"
    "collisions (gid in >1 input): 2   of which genuine conflicts (payload differs): 2\n"
    "  + 2 new record(s) from a.idx\n"
    "  + 1 new record(s) from b.idx\n"
    "  + 1 new record(s) from c.idx\n"
    "conflicts:\n"
    "  gid 0x1f  kept 'a' from a.idx  vs 'b' from b.idx\n"
    "  gid 0x1f  kept 'a' from a.idx  vs 'p' from c.idx\n";

// Under LastWins a conflict names the record that has just taken the place and the one it pushed
// out, so c.idx is set against b.idx and not against a.idx. The counts are the same as for
// FirstWins. The policy values 2 and -1 are not refused but behave as FirstWins.
INSTANTIATE_TEST_SUITE_P(
    Policies, MergePolicyTest,
    ::testing::Values(PolicyCase{"FirstWins", MergePolicy::FirstWins, "from a", kFirstWinsText},
                      PolicyCase{"UnknownValueActsAsFirstWins", static_cast<MergePolicy>(2), "from a", kFirstWinsText},
                      PolicyCase{"NegativeValueActsAsFirstWins", static_cast<MergePolicy>(-1), "from a",
                                 kFirstWinsText},
                      PolicyCase{"LastWins", MergePolicy::LastWins, "from c",
                                 "merged 3 input(s), 6 records -> 4 unique records\n"
                                 "collisions (gid in >1 input): 2   of which genuine conflicts (payload differs): 2\n"
                                 "  + 2 new record(s) from a.idx\n"
                                 "  + 1 new record(s) from b.idx\n"
                                 "  + 1 new record(s) from c.idx\n"
                                 "conflicts:\n"
                                 "  gid 0x1f  kept 'b' from b.idx  vs 'a' from a.idx\n"
                                 "  gid 0x1f  kept 'p' from c.idx  vs 'b' from b.idx\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Merge, LastWinsReplacesEveryFieldEvenWithoutGenuineConflict) {
    // Flags and payload are the same but the other fields all differ, so sameRecord can tell which
    // of the two was kept even though no conflict is reported.
    const Record early = withFields(rec(5, 't', "same"), 4, 1, 2, 100, 200);
    const Record late = withFields(rec(5, 't', "same"), 4000, 11, 22, 300, 400);
    const Database a = dbOf({early, rec(6, 't', "x")});
    const Database b = dbOf({late});
    MergeReport report;
    const Database result = mergeDatabases({{"a", &a}, {"b", &b}}, MergePolicy::LastWins, report);
    ASSERT_EQ(result.records.size(), 2u);
    EXPECT_TRUE(sameRecord(result.records[0], late));
    EXPECT_EQ(report.collisions, 1u);
    EXPECT_EQ(report.genuineConflicts, 0u);

    // The report is used again without clearing it, which works because a merge resets what the
    // caller left there.
    const Database first = mergeDatabases({{"a", &a}, {"b", &b}}, MergePolicy::FirstWins, report);
    EXPECT_TRUE(sameRecord(first.records[0], early));
}

TEST(Merge, CopiesRecordsWithoutRecomputingLength) {
    // Harvesting writes the real payload size, but merging keeps the declared length, here 9000 on
    // a record that holds 3 bytes.
    const Record cut = withFields(rec(5, 'b', "abc"), 9000, 1, 2, 3, 4);
    const Database a = dbOf({cut});
    MergeReport report;
    const Database result = mergeDatabases({{"a", &a}}, MergePolicy::FirstWins, report);
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_TRUE(sameRecord(result.records[0], cut));
}

struct RepeatCase {
    const char* name;
    MergePolicy policy;
    const char* held;
    const char* conflictLine;
};

class MergeRepeatTest : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(MergeRepeatTest, GidTwiceInOneInputIsACollision) {
    const RepeatCase& c = GetParam();
    // The repeat lies within one input, yet it is treated like a clash between two: 3 records give
    // 2 unique ones and one collision, and both sides of the conflict carry the same name. Under
    // LastWins the second record takes over the first place, so 0x42 still stands ahead of 0x43.
    const Database a = dbOf({rec(0x42, 't', "first"), rec(0x43, 't', "other"), rec(0x42, 'b', "second")});
    MergeReport report;
    const Database result = mergeDatabases({{"only.idx", &a}}, c.policy, report);
    EXPECT_EQ(report.totalRecords, 3u);
    EXPECT_EQ(report.uniqueRecords, 2u);
    EXPECT_EQ(report.collisions, 1u);
    ASSERT_EQ(gidsOf(result), (std::vector<std::uint32_t>{0x42, 0x43}));
    EXPECT_EQ(result.records[0].payload.toBytes(), bytesOf(c.held));
    EXPECT_EQ(formatMergeReport(report),
              std::string("merged 1 input(s), 3 records -> 2 unique records\n"
                          "collisions (gid in >1 input): 1   of which genuine conflicts (payload differs): 1\n"
                          "  + 2 new record(s) from only.idx\n"
                          "conflicts:\n") +
                  c.conflictLine);
}

INSTANTIATE_TEST_SUITE_P(Policies, MergeRepeatTest,
                         ::testing::Values(RepeatCase{"FirstWins", MergePolicy::FirstWins, "first",
                                                      "  gid 0x42  kept 't' from only.idx  vs 'b' from only.idx\n"},
                                           RepeatCase{"LastWins", MergePolicy::LastWins, "second",
                                                      "  gid 0x42  kept 'b' from only.idx  vs 't' from only.idx\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// How many genuine conflicts are kept in the report and listed in its text.
struct CapCase {
    std::uint32_t genuine;
    std::size_t listed;
    std::size_t lines;
    bool more;
};

class MergeCapTest : public ::testing::TestWithParam<CapCase> {};

TEST_P(MergeCapTest, ListAndTextAreCapped) {
    const CapCase& c = GetParam();
    std::vector<Record> left, right;
    // The five extra gids are equal on both sides: they raise the collision count but must not
    // reach the conflict list. With 39 genuine conflicts there are 44 collisions.
    for (std::uint32_t gid = 0; gid < c.genuine + 5; ++gid) {
        left.push_back(rec(gid, 't', "left"));
        right.push_back(rec(gid, 't', gid < c.genuine ? "right" : "left"));
    }
    const Database a = dbOf(left), b = dbOf(right);
    MergeReport report;
    mergeDatabases({{"l", &a}, {"r", &b}}, MergePolicy::FirstWins, report);
    EXPECT_EQ(report.collisions, c.genuine + 5);
    EXPECT_EQ(report.genuineConflicts, c.genuine);
    ASSERT_EQ(report.conflicts.size(), c.listed);
    if (c.listed > 0) {
        // Gids rise from 0, so with 250 conflicts and 200 stored the last one stored is gid 199.
        EXPECT_EQ(report.conflicts.back().gid, c.listed - 1) << "the first ones found";
    }

    const std::string text = formatMergeReport(report);
    std::size_t lines = 0;
    for (auto at = text.find("  gid 0x"); at != std::string::npos; at = text.find("  gid 0x", at + 1)) ++lines;
    EXPECT_EQ(lines, c.lines);
    const std::string tail = "  ... (more)\n";
    // The size test has to come first: with a shorter text the subtraction would wrap around and
    // compare would throw.
    const bool endsWithMore = text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    EXPECT_EQ(endsWithMore, c.more);
    if (c.lines == 40) {
        // Gid 0x27 is 39, the last of forty lines counted from 0.
        EXPECT_NE(text.find("  gid 0x27  kept 't' from l  vs 't' from r\n"), std::string::npos);
    }
}

// Two separate limits meet here: the report stores at most 200 conflicts and the text prints at
// most 40. Forty fit exactly and need no closing line, 41 bring it in, and with 250 only 200 are
// stored while the counter still reads 250.
INSTANTIATE_TEST_SUITE_P(Counts, MergeCapTest,
                         ::testing::Values(CapCase{0, 0, 0, false}, CapCase{39, 39, 39, false},
                                           CapCase{40, 40, 40, false}, CapCase{41, 41, 40, true},
                                           CapCase{200, 200, 40, true}, CapCase{250, 200, 40, true}));

TEST(MergeReportText, SkipsEntriesNotMarkedGenuine) {
    MergeReport report;
    report.inputs = 1;
    report.conflicts.push_back({0x1, "a", "b", 't', 't', false});
    report.conflicts.push_back({0xABCDEF, "a", "b", 'p', 'b', true});
    // The text prints the counters as they stand and does not work them out from the list, so one
    // conflict is shown under a summary of zero. With no tallies there are no lines for new
    // records, and the gid comes out in lower case.
    EXPECT_EQ(formatMergeReport(report),
              "merged 1 input(s), 0 records -> 0 unique records\n"
              "collisions (gid in >1 input): 0   of which genuine conflicts (payload differs): 0\n"
              "conflicts:\n"
              "  gid 0xabcdef  kept 'p' from a  vs 'b' from b\n");
}

TEST(Merge, DatabaseWithItsOwnSavedCopyCollidesEverywhereWithoutConflict) {
    TempDir dir;
    // The file mixes things that could make a reloaded copy differ: an encoded payload, a deleted
    // record with aux values, junk between records, and a last record that declares 400 bytes
    // though the file ends inside it.
    const std::string original = FileBuilder()
                                     .headerWords(1, 2, 3, 4)
                                     .record(fixture::rec(0x10, 't', "hello"))
                                     .record(fixture::rec(0x11, 'b', "GIF89a data").enc())
                                     .record(fixture::rec(0x12, 'a', "\x01\x02").del().aux(7, 8))
                                     .garbage("junk between records")
                                     .record(fixture::rec(0x13, 'p', "later"))
                                     .record(fixture::rec(0x14, 'l', "cut short").declared(400))
                                     .writeTo(dir.path() / "main.idx");
    const Database loaded = loadDatabase(original);
    ASSERT_TRUE(loaded.valid) << loaded.error;
    ASSERT_EQ(loaded.records.size(), 5u);
    const std::string copyPath = dir.file("copy.idx");
    ASSERT_TRUE(saveDatabase(loaded, copyPath));
    const Database copy = loadDatabase(copyPath);
    ASSERT_TRUE(copy.valid) << copy.error;
    const Database loadedBefore = loaded, copyBefore = copy;

    // The copy brings the same five gids with equal flags and payloads, so 10 records give 5
    // collisions, no conflicts, and nothing new from the copy under either policy.
    for (MergePolicy policy : {MergePolicy::FirstWins, MergePolicy::LastWins}) {
        MergeReport report;
        const Database result = mergeDatabases({{"main.idx", &loaded}, {"copy.idx", &copy}}, policy, report);
        ASSERT_TRUE(result.valid);
        EXPECT_EQ(report.totalRecords, 10u);
        EXPECT_EQ(report.uniqueRecords, 5u);
        EXPECT_EQ(report.collisions, 5u);
        EXPECT_EQ(report.genuineConflicts, 0u);
        EXPECT_EQ(gidsOf(result), (std::vector<std::uint32_t>{0x10, 0x11, 0x12, 0x13, 0x14}));
        EXPECT_EQ(formatMergeReport(report),
                  "merged 2 input(s), 10 records -> 5 unique records\n"
                  "collisions (gid in >1 input): 5   of which genuine conflicts (payload differs): 0\n"
                  "  + 5 new record(s) from main.idx\n"
                  "  + 0 new record(s) from copy.idx\n");
    }
    EXPECT_TRUE(sameDatabase(loaded, loadedBefore));
    EXPECT_TRUE(sameDatabase(copy, copyBefore));
}

}  // namespace
}  // namespace tallow

using tallow::GidTable;

// The gid table behind merging holds every gid apart whatever its seed and whatever the
// gids have in common: the extremes, runs, gids that agree in their low or high bits,
// and gids a golden-ratio multiplicative hash sends to the same few slots.
TEST(GidTable, KeepsEveryGidApart) {
    // Both 0 and the largest 32-bit value are ordinary gids here, so the table cannot tell an
    // empty slot by a reserved gid of either value.
    std::vector<std::uint32_t> gids = {0, 1, 0xFFFFFFFEu, 0xFFFFFFFFu, 0x80000000u};
    for (std::uint32_t i = 0; i < 300; ++i) {
        gids.push_back(0x100000 + i);
        gids.push_back(i << 20);
        // Shifting a 32-bit i by 24 drops its upper bits from i = 256 on, so this line then
        // repeats earlier gids; the repeats are removed below.
        gids.push_back((i << 24) | 0x5a5a5a);
    }
    // Gids whose golden-ratio products agree in their top twelve bits: each lies a
    // Fibonacci number after the one before.
    const std::uint64_t fibonacci[] = {1, 2, 3, 5, 8, 13, 21, 34, 55, 89, 144, 233, 377, 610, 987, 1597, 2584,
                                       4181, 6765, 10946, 17711};
    // Starts at 0 and walks upward, taking the smallest Fibonacci step that lands on a gid whose
    // 64-bit product has its top twelve bits clear. A table indexed by those bits would send these
    // gids to one slot. A step is at most 17711, so 600 of them stay below 10.7 million and the
    // cast to 32 bits loses nothing.
    for (std::uint64_t gid = 0, found = 0; found < 600; ++found) {
        for (std::uint64_t step : fibonacci) {
            if (((gid + step) * 0x9E3779B97F4A7C15ull) >> 52 == 0) {
                gid += step;
                break;
            }
        }
        gids.push_back(static_cast<std::uint32_t>(gid));
    }
    std::sort(gids.begin(), gids.end());
    // Repeats have to go, since inserting a gid a second time returns its old index and the check
    // for kNone would fail. Zero, for one, is in the starting list and is also i << 20 for i = 0.
    gids.erase(std::unique(gids.begin(), gids.end()), gids.end());
    for (std::uint64_t seed : {std::uint64_t(0), std::uint64_t(1), GidTable::randomSeed()}) {
        GidTable table(gids.size(), seed);
        // kNone says that the gid was new; its position in the sorted list is stored as its value.
        for (std::size_t i = 0; i < gids.size(); ++i)
            ASSERT_EQ(table.findOrInsert(gids[i], static_cast<std::uint32_t>(i)), GidTable::kNone) << gids[i];
        for (std::size_t i = 0; i < gids.size(); ++i) {
            ASSERT_EQ(table.find(gids[i]), i);
            // A gid already present gives back the stored index and not the 7 offered.
            ASSERT_EQ(table.findOrInsert(gids[i], 7), i);
        }
        // Neither gid was inserted, and a search for a missing one has to end in kNone even when
        // the table holds as many gids as it was sized for.
        EXPECT_EQ(table.find(2), GidTable::kNone);
        EXPECT_EQ(table.find(0x7FFFFFFFu), GidTable::kNone);
    }
}
