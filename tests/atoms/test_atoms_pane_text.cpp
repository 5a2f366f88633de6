// The Atoms pane text: listing lines, the closing line of a cut stream, and the note.
#include "atom_test_support.h"
#include "atoms/panetext.h"

#include <gtest/gtest.h>

#include <random>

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

// The listing makes lines on demand, resuming the walk at a saved point: every line, and any
// run of lines, must be what decoding the whole stream into items gives. Random streams carry
// sticky and plain prefixes, cut data and every form across many saved points.
TEST(AtomListing, LinesOnDemandMatchTheItemDecoder) {
    const AtomTable named = atomtest::tableFromFile("h\nUNI_zero\t0\nCM_tool_open\t1\tmanual\nACT_five\t5\n");
    std::mt19937 rng(7);
    for (int round = 0; round < 40; ++round) {
        Bytes stream(static_cast<std::size_t>(rng() % 6000));
        for (auto& b : stream) b = static_cast<std::uint8_t>(rng());
        for (const AtomTable* table : {&named, static_cast<const AtomTable*>(nullptr)}) {
            const AtomTable unloaded;
            const AtomTable& t = table ? *table : unloaded;
            const AtomDecodeResult items = atomtest::decode(stream, t);
            const AtomListing listing(stream, t);
            ASSERT_GE(listing.lineCount(), items.items.size());
            for (std::size_t i = 0; i < items.items.size(); ++i)
                ASSERT_EQ(listing.line(i), formatAtomItem(items.items[i])) << "round " << round << " line " << i;

            const std::string whole = atomsPaneText(stream, t);
            std::string pieces;
            for (std::size_t from = 0; from < listing.lineCount();) {
                const std::size_t to = from + 1 + rng() % 150;
                listing.appendLines(pieces, from, to);
                from = to;
            }
            ASSERT_EQ(pieces, whole) << "round " << round;
        }
    }
}

TEST(AtomListing, LinesPastTheEndAreEmpty) {
    const Bytes stream = bytesOf({0x61});
    const AtomTable table;
    const AtomListing listing(stream, table);
    ASSERT_EQ(listing.lineCount(), 4u);  // the atom, two blank lines, the note
    EXPECT_EQ(listing.line(3), kNote.substr(1));
    EXPECT_EQ(listing.line(4), "");
    std::string out;
    listing.appendLines(out, 3, 1000);
    EXPECT_EQ(out, kNote.substr(1));
}

// Ten million bare atoms: counted, and the last one listed from the nearest saved point.
TEST(AtomListing, HugeStreamListsItsLastLine) {
    const Bytes stream(10'000'000, 0x61);
    const AtomTable table = atomtest::loadedEmptyTable();
    const AtomListing listing(stream, table);
    ASSERT_EQ(listing.lineCount(), 10'000'001u);
    EXPECT_EQ(listing.line(9'999'999), "atom$proto-1_1");
    EXPECT_EQ(listing.line(10'000'000), "");
}

}  // namespace
}  // namespace tallow
