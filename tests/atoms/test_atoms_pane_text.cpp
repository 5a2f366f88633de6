// The Atoms pane text: listing lines, the closing line of a cut stream, and the note.
#include "atom_test_support.h"
#include "atoms/panetext.h"

#include <gtest/gtest.h>

namespace tallow {
namespace {

using fixture::bytesOf;

const std::string kNote = "\n(note: atoms-verified.tsv not loaded; names unresolved)";

struct PaneCase {
    const char* label;
    Bytes payload;
    bool tableLoaded;
    std::string text;
};

class AtomsPaneTextTest : public ::testing::TestWithParam<PaneCase> {};

TEST_P(AtomsPaneTextTest, ComposesThePane) {
    const AtomTable table = GetParam().tableLoaded ? atomtest::loadedEmptyTable() : AtomTable();
    ASSERT_EQ(table.isLoaded(), GetParam().tableLoaded);
    EXPECT_EQ(atomsPaneText(GetParam().payload, table), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, AtomsPaneTextTest,
    ::testing::Values(
        PaneCase{"emptyLoaded", {}, true, ""},
        PaneCase{"emptyUnloadedIsTheNoteAlone", {}, false, kNote},
        PaneCase{"oneAtomLoaded", bytesOf({0x60}), true, "atom$proto-1_0\n"},
        PaneCase{"oneAtomUnloaded", bytesOf({0x60}), false, "atom$proto-1_0\n\n" + kNote},
        PaneCase{"listingLoaded", bytesOf({0x00, 0x00, 0x01, 0x07, 0xE2, 0x62}), true,
                 "atom$UNI_0 <07>\n/* prefix PO=0 AO=32 sticky=0 */\natom$UNI_34\n"},
        PaneCase{"cutHeaderOnlyLoaded", bytesOf({0x00, 0x01}), true, "/* stream truncated */\n"},
        PaneCase{"cutHeaderOnlyUnloaded", bytesOf({0x00, 0x01}), false, "/* stream truncated */\n\n" + kNote},
        PaneCase{"cutDataLoaded", bytesOf({0x61, 0x00, 0x01, 0x7F}), true,
                 "atom$proto-1_1\natom$UNI_1\n/* stream truncated */\n"},
        PaneCase{"cutDataUnloaded", bytesOf({0x61, 0x00, 0x01, 0x03, 0xAA}), false,
                 "atom$proto-1_1\natom$UNI_1 <aa>\n/* stream truncated */\n\n" + kNote}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AtomsPaneText, TwoBlankLinesBeforeTheNote) {
    const std::string text = atomsPaneText(bytesOf({0x61, 0x62}), AtomTable());
    EXPECT_EQ(text, "atom$proto-1_1\natom$proto-1_2\n\n\n(note: atoms-verified.tsv not loaded; names unresolved)");
}

TEST(AtomsPaneText, UsesTheTablesNames) {
    const AtomTable table = atomtest::tableFromFile("h\nCM_tool_open\t1\tmanual\n");
    EXPECT_EQ(atomsPaneText(bytesOf({0x0A, 0x01, 0x00, 0x61}), table),
              "atom$CM_tool_open/*manual*/\natom$CM_tool_open/*manual*/\n");
}

}  // namespace
}  // namespace tallow
