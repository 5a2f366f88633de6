/*
 * Checks the protocol names and numbers that an atom table answers for without any file loaded.
 * The list is checked first as plain data, then through lookups on default-constructed tables:
 * number to name, name to number, and whether a name is known. Two numbers carry two names each,
 * so going from name to number and back does not always return the same name.
 */
#include "atoms/atomtable.h"
#include "atoms/protocols.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tallow {
namespace {

TEST(ProtocolList, FortyDistinctNamesOverThirtyEightNumbers) {
    const auto list = protocolList();
    // Stops the test on a wrong size, so front() and back() below never run on an empty list.
    ASSERT_EQ(list.size(), 40u);
    std::set<std::string_view> names;
    std::set<std::int32_t> numbers;
    for (const auto& p : list) {
        names.insert(p.name);
        numbers.insert(p.number);
    }
    EXPECT_EQ(names.size(), 40u);
    const std::set<std::int32_t> expected{0,  1,  2,  3,  4,  5,  7,  8,  9,  10, 11, 12, 13,
                                          14, 15, 16, 17, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                          31, 34, 35, 39, 47, 48, 53, 54, 56, 57, 61, 66};
    EXPECT_EQ(numbers, expected);
    EXPECT_EQ(list.front().name, "ACT");
    EXPECT_EQ(list.back().name, "DOC");
}

struct NumberCase {
    std::int32_t number;
    const char* name;
};

class ProtocolNameTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ProtocolNameTest, NamesTheNumber) {
    const AtomTable table;
    EXPECT_EQ(table.protocolName(GetParam().number), GetParam().name);
}

// An empty name means an unassigned number: 6, 18 and 65 are gaps, 67 is one past the highest, and
// -1 is below the range.
INSTANTIATE_TEST_SUITE_P(Numbers, ProtocolNameTest,
                         ::testing::Values(NumberCase{0, "UNI"}, NumberCase{1, "MAN"}, NumberCase{2, "ACT"},
                                           NumberCase{10, "CM"}, NumberCase{12, "VAR"}, NumberCase{31, "DOC"},
                                           NumberCase{48, "WWW"}, NumberCase{66, "ADP"}, NumberCase{6, ""},
                                           NumberCase{18, ""}, NumberCase{65, ""}, NumberCase{67, ""},
                                           NumberCase{127, ""}, NumberCase{-1, ""}));

// MT and VAR share 12, ART and DOC share 31. Number 12 gives VAR, yet MT still maps to 12.
TEST(ProtocolName, TheLaterRowOwnsASharedNumber) {
    const AtomTable table;
    for (std::int32_t n = -1; n <= 200; ++n) {
        EXPECT_NE(table.protocolName(n), "MT") << n;
        EXPECT_NE(table.protocolName(n), "ART") << n;
    }
    EXPECT_TRUE(table.hasProtocol("MT"));
    EXPECT_TRUE(table.hasProtocol("ART"));
    EXPECT_EQ(table.protocolNumber("MT"), 12);
    EXPECT_EQ(table.protocolNumber("ART"), 31);
}

struct NameCase {
    const char* name;
    bool known;
};

class HasProtocolTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(HasProtocolTest, ExactCaseSensitiveMatch) {
    const AtomTable table;
    EXPECT_EQ(table.hasProtocol(GetParam().name), GetParam().known);
}

// The misses around UNI rule out prefix matching both ways (UN, UNIX), case folding and trimming.
INSTANTIATE_TEST_SUITE_P(Names, HasProtocolTest,
                         ::testing::Values(NameCase{"UNI", true}, NameCase{"VAR", true}, NameCase{"IMGXFER", true},
                                           NameCase{"P3", true}, NameCase{"", false}, NameCase{"uni", false},
                                           NameCase{"Uni", false}, NameCase{"UNI_", false}, NameCase{"UNI ", false},
                                           NameCase{"UN", false}, NameCase{"UNIX", false}));

TEST(ProtocolTable, EveryListedNameIsKnownAndEveryNumberNamed) {
    const AtomTable table;
    for (const auto& p : protocolList()) {
        EXPECT_TRUE(table.hasProtocol(p.name)) << p.name;
        EXPECT_EQ(table.protocolNumber(p.name), p.number) << p.name;
        // Only non-empty is required: the MT row's 12 gives VAR, so comparing with p.name would
        // fail.
        EXPECT_FALSE(table.protocolName(p.number).empty()) << p.number;
    }
    EXPECT_FALSE(table.isLoaded());
    EXPECT_EQ(table.atomNameCount(), 0u);
}

}  // namespace
}  // namespace tallow
