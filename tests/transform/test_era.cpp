/*
 * Checks how a database is assigned to an era from the type letters of its records, and how that
 * era decides the default harvest mode. Small groups of flags and counts are expanded into an
 * in-memory database, classified, and compared with the exact label and detail text. A second set
 * of cases feeds labels straight to the mode choice, and a last test joins both steps.
 */
#include "transform/era.h"

#include "core/vocabulary.h"
#include "records.h"

#include <gtest/gtest.h>

namespace tallow {
namespace {

using testing_records::dbOf;

struct Group {
    std::uint16_t flags;  // type letter plus flag bits
    int count;
};

struct EraCase {
    const char* name;
    std::vector<Group> groups;
    const char* label;
    const char* detail;
};

// Numbers the records from 1 upward across all groups, so no gid repeats within one database.
Database build(const std::vector<Group>& groups) {
    std::vector<Record> records;
    std::uint32_t gid = 1;
    for (const Group& g : groups) {
        for (int i = 0; i < g.count; ++i) {
            Record r = testing_records::rec(gid++, static_cast<char>(g.flags & 0xFF), "x");
            // The whole flag word is set here because rec was given the letter alone; without this
            // the high bits of a group would be lost.
            r.flags = g.flags;
            records.push_back(r);
        }
    }
    return dbOf(std::move(records));
}

class EraTest : public ::testing::TestWithParam<EraCase> {};

TEST_P(EraTest, LabelAndDetail) {
    const EraCase& c = GetParam();
    const EraVerdict v = classifyEra(build(c.groups));
    EXPECT_EQ(v.label, c.label);
    EXPECT_EQ(v.detail, c.detail);
}

const std::uint16_t kRes15 = kFlagRes15;

// A single picture decides for the older era however few records there are, even when it is
// deleted. Without pictures the total has to reach 50: 49 text records stay unknown and 50 do not.
// The total takes in letters that have no column of their own, so 60 lists give the newer era with
// four zero counts, and 10 + 5 + 2 records show as 17 with 2 bin. A record with both high bits set
// counts once in the note.
INSTANTIATE_TEST_SUITE_P(
    Cases, EraTest,
    ::testing::Values(
        EraCase{"Empty", {}, "empty / unknown", "no records"},
        EraCase{"MixedNewerWithHighBits",
                {{'a', 40}, {'b', 57}, {'b' | kRes15, 3}, {'t', 20}},
                "AOL 8.0/9.x era",
                "120 recs: 0 pic, 40 atom, 60 bin, 20 text; no picture records (art in binary); 3 recs set flag "
                "bits 14/15"},
        EraCase{"FortyNineIsTooFew", {{'t', 49}}, "unknown era",
                "49 recs: 0 pic, 0 atom, 0 bin, 49 text; too few records to classify"},
        EraCase{"FiftyIsEnough", {{'t', 50}}, "AOL 8.0/9.x era",
                "50 recs: 0 pic, 0 atom, 0 bin, 50 text; no picture records (art in binary)"},
        EraCase{"SinglePicture", {{'p', 1}}, "AOL 3.0-7.0 era (or CompuServe)",
                "1 recs: 1 pic, 0 atom, 0 bin, 0 text; picture records present"},
        EraCase{"OnePictureAmongMany", {{'b', 99}, {'p', 1}, {'a', 30}}, "AOL 3.0-7.0 era (or CompuServe)",
                "130 recs: 1 pic, 30 atom, 99 bin, 0 text; picture records present"},
        EraCase{"OnlyLists", {{'l', 60}}, "AOL 8.0/9.x era",
                "60 recs: 0 pic, 0 atom, 0 bin, 0 text; no picture records (art in binary)"},
        EraCase{"OtherLettersCountOnlyInTotal", {{'x', 10}, {0x01, 5}, {'b', 2}}, "unknown era",
                "17 recs: 0 pic, 0 atom, 2 bin, 0 text; too few records to classify"},
        EraCase{"DeletedCountLikeLive", {{'b', 49}, {'b' | kFlagDel, 1}}, "AOL 8.0/9.x era",
                "50 recs: 0 pic, 0 atom, 50 bin, 0 text; no picture records (art in binary)"},
        EraCase{"DeletedPictureStillMakesItOlder", {{'p' | kFlagDel, 1}, {'b', 60}},
                "AOL 3.0-7.0 era (or CompuServe)", "61 recs: 1 pic, 0 atom, 60 bin, 0 text; picture records present"},
        EraCase{"BothHighBitsCountOnce", {{'t' | kFlagRes14 | kFlagRes15, 1}, {'t' | kFlagRes14, 1}, {'p', 1}},
                "AOL 3.0-7.0 era (or CompuServe)",
                "3 recs: 1 pic, 0 atom, 0 bin, 2 text; picture records present; 2 recs set flag bits 14/15"},
        EraCase{"LowerFlagBitsGiveNoNote",
                {{'a' | kFlagComp | kFlagEnc | kFlagExp | kFlagDod | kFlagPerm, 3}},
                "unknown era", "3 recs: 0 pic, 3 atom, 0 bin, 0 text; too few records to classify"}),
    [](const auto& info) { return std::string(info.param.name); });

struct DefaultModeCase {
    const char* label;
    bool harvestOnly;
};

class DefaultModeTest : public ::testing::TestWithParam<DefaultModeCase> {};

TEST_P(DefaultModeTest, HarvestOnlyExactlyForTheNewerEra) {
    // The detail text is arbitrary here, so the answer has to come from the label.
    EXPECT_EQ(prefersHarvestOnly(EraVerdict{GetParam().label, "whatever"}), GetParam().harvestOnly);
}

// Case does not matter to the match but spacing does: aol 8.0/9.X is accepted, while the label
// with spaces around the slash is not.
INSTANTIATE_TEST_SUITE_P(Labels, DefaultModeTest,
                         ::testing::Values(DefaultModeCase{"AOL 8.0/9.x era", true},
                                           DefaultModeCase{"AOL 3.0-7.0 era (or CompuServe)", false},
                                           DefaultModeCase{"unknown era", false},
                                           DefaultModeCase{"empty / unknown", false},
                                           DefaultModeCase{"aol 8.0/9.X", true},
                                           DefaultModeCase{"AOL 8.0 / 9.x", false}));

TEST(EraDefaultMode, FollowsTheClassification) {
    EXPECT_TRUE(prefersHarvestOnly(classifyEra(build({{'b', 50}}))));
    // One record short of 50 leaves the era unknown, and an unknown era does not ask for harvest
    // only.
    EXPECT_FALSE(prefersHarvestOnly(classifyEra(build({{'b', 49}}))));
    EXPECT_FALSE(prefersHarvestOnly(classifyEra(build({{'b', 50}, {'p', 1}}))));
}

}  // namespace
}  // namespace tallow
