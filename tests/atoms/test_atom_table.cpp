// Loading the atom-name file: which rows are kept, under which key, and with what name.
#include "atom_test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>

namespace tallow {
namespace {

using atomtest::tableFromFile;
using fixture::TempDir;

// The loader drops the first line unread, so rows under test have to follow it.
const std::string kHeader = "name\tnumber\tsource\n";

struct RowCase {
    const char* label;
    // A std::string built with an explicit length can hold a zero byte, as the nulInName row does.
    std::string row;          // one line after the header
    // Taken from the name up to its first underscore, or the whole name if it has none:
    // VAR_number_set belongs to VAR. The match is exact, so uni, UNIX and a leading blank all lose
    // the row.
    const char* protocol;     // key looked up afterwards
    // Blanks, one sign and then digits are read, and what follows the digits is ignored: 12abc is
    // 12 and 0x10 is 0. Without a digit, or outside the 32-bit range, the row is skipped; leading
    // zeros do no harm.
    std::int32_t number;
    std::string expected;     // stored name; empty when the row must be skipped
};

class AtomFileRowTest : public ::testing::TestWithParam<RowCase> {};

TEST_P(AtomFileRowTest, KeepsOrSkipsTheRow) {
    const RowCase& c = GetParam();
    bool ok = false;
    const AtomTable table = tableFromFile(kHeader + c.row, &ok);
    // A skipped row does not make the load fail.
    ASSERT_TRUE(ok);
    EXPECT_TRUE(table.isLoaded());
    EXPECT_EQ(table.atomName(c.protocol, c.number), c.expected);
    // The count catches a row kept under some other key, which the lookup above would miss:
    // 2147483648 is looked up as 0 but must not be stored anywhere.
    EXPECT_EQ(table.atomNameCount(), c.expected.empty() ? 0u : 1u);
}

// The marker must be exactly `manual` in the third field; another case or a trailing blank leaves
// the name unmarked. One carriage return is dropped from the line end, so with two the field still
// ends in one and no longer matches. Names are kept byte for byte, zero bytes and invalid UTF-8
// included.
INSTANTIATE_TEST_SUITE_P(
    Rows, AtomFileRowTest,
    ::testing::Values(
        RowCase{"plain", "UNI_start_stream\t1\n", "UNI", 1, "UNI_start_stream"},
        RowCase{"manual", "UNI_wait_on\t4\tmanual\n", "UNI", 4, "UNI_wait_on/*manual*/"},
        RowCase{"manualOtherCase", "UNI_x\t4\tManual\n", "UNI", 4, "UNI_x"},
        RowCase{"manualTrailingBlank", "UNI_x\t4\tmanual \n", "UNI", 4, "UNI_x"},
        RowCase{"otherMarker", "UNI_x\t4\tverified\n", "UNI", 4, "UNI_x"},
        RowCase{"extraFieldsIgnored", "UNI_x\t4\tmanual\tnote\tmore\n", "UNI", 4, "UNI_x/*manual*/"},
        RowCase{"nameOnly", "UNI_x\n", "UNI", 0, ""},
        RowCase{"nameAndTrailingTab", "UNI_x\t\n", "UNI", 0, ""},
        RowCase{"emptyNumberField", "UNI_x\t\t5\n", "UNI", 5, ""},
        RowCase{"emptyName", "\t4\n", "UNI", 4, ""},
        RowCase{"emptyLine", "\n", "UNI", 0, ""},
        RowCase{"blanksBeforeDigits", "UNI_x\t  7\n", "UNI", 7, "UNI_x"},
        RowCase{"plusSign", "UNI_x\t+8\n", "UNI", 8, "UNI_x"},
        RowCase{"minusSign", "UNI_x\t-3\n", "UNI", -3, "UNI_x"},
        RowCase{"digitsThenLetters", "UNI_x\t12abc\n", "UNI", 12, "UNI_x"},
        RowCase{"hexLooksLikeZero", "UNI_x\t0x10\n", "UNI", 0, "UNI_x"},
        RowCase{"lettersOnly", "UNI_x\tabc\n", "UNI", 0, ""},
        RowCase{"signOnly", "UNI_x\t-\n", "UNI", 0, ""},
        RowCase{"twoSigns", "UNI_x\t+-5\n", "UNI", 5, ""},
        RowCase{"blankBetweenSignAndDigits", "UNI_x\t- 5\n", "UNI", 5, ""},
        RowCase{"largestInt32", "UNI_x\t2147483647\n", "UNI", INT32_MAX, "UNI_x"},
        RowCase{"smallestInt32", "UNI_x\t-2147483648\n", "UNI", INT32_MIN, "UNI_x"},
        RowCase{"aboveInt32", "UNI_x\t2147483648\n", "UNI", 0, ""},
        RowCase{"belowInt32", "UNI_x\t-2147483649\n", "UNI", 0, ""},
        RowCase{"farAboveInt64", "UNI_x\t99999999999999999999999\n", "UNI", 0, ""},
        RowCase{"leadingZeros", "UNI_x\t0000000000000000000000042\n", "UNI", 42, "UNI_x"},
        RowCase{"noUnderscore", "UNI\t4\n", "UNI", 4, "UNI"},
        RowCase{"severalUnderscores", "VAR_number_set\t5\n", "VAR", 5, "VAR_number_set"},
        RowCase{"lowerCaseProtocol", "uni_x\t4\n", "uni", 4, ""},
        RowCase{"unknownProtocol", "UNIX_x\t4\n", "UNIX", 4, ""},
        RowCase{"blankBeforeName", " UNI_x\t4\n", " UNI", 4, ""},
        RowCase{"storedUnderMT", "MT_hidden\t3\n", "MT", 3, "MT_hidden"},
        RowCase{"storedUnderART", "ART_hidden\t3\n", "ART", 3, "ART_hidden"},
        RowCase{"crlf", "UNI_x\t5\tmanual\r\n", "UNI", 5, "UNI_x/*manual*/"},
        RowCase{"onlyOneCrDropped", "UNI_x\t5\tmanual\r\r\n", "UNI", 5, "UNI_x"},
        RowCase{"lastRowWithoutLineFeed", "CM_tool\t9", "CM", 9, "CM_tool"},
        RowCase{"nulInName", std::string("UNI_a\0b\t6\n", 10), "UNI", 6, std::string("UNI_a\0b", 7)},
        RowCase{"invalidUtf8Name", "UNI_\xff\xfe\t6\n", "UNI", 6, "UNI_\xff\xfe"}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(AtomFileLoad, TheFirstRowForAKeyWins) {
    // Keys are compared after parsing, so 01 is the same number as 1 and UNI_third is a duplicate.
    // The bare UNI takes key 2, and the later row cannot replace it even though it is marked
    // manual.
    const AtomTable table = tableFromFile(kHeader +
                                          "UNI_first\t1\tmanual\n"
                                          "UNI_second\t1\n"
                                          "UNI_third\t01\n"
                                          "UNI\t2\n"
                                          "UNI_later\t2\tmanual\n");
    EXPECT_EQ(table.atomName("UNI", 1), "UNI_first/*manual*/");
    EXPECT_EQ(table.atomName("UNI", 2), "UNI");
    EXPECT_EQ(table.atomNameCount(), 2u);
}

TEST(AtomFileLoad, TheHeaderLineIsNeverARow) {
    bool ok = false;
    // This line would be a valid row anywhere but in first place.
    const AtomTable table = tableFromFile("UNI_header\t1\n", &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(table.isLoaded());
    EXPECT_EQ(table.atomNameCount(), 0u);
    EXPECT_EQ(table.atomName("UNI", 1), "");
}

TEST(AtomFileLoad, CrLfFileLoadsLikeLfFile) {
    const std::string rows = "UNI_a\t1\nCM_b\t2\tmanual\nVAR_c\t3\tx\n";
    std::string crlf = "hdr\r\n";
    for (char c : rows) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const AtomTable lf = tableFromFile("hdr\n" + rows);
    const AtomTable dos = tableFromFile(crlf);
    // Stops if the plain file did not load its rows, since two empty tables would agree on every
    // name below.
    ASSERT_EQ(lf.atomNameCount(), 3u);
    EXPECT_EQ(dos.atomNameCount(), 3u);
    for (auto [proto, n] : {std::pair{"UNI", 1}, std::pair{"CM", 2}, std::pair{"VAR", 3}})
        EXPECT_EQ(dos.atomName(proto, n), lf.atomName(proto, n)) << proto;
    // The marker is the last field here, so it is recognised only if the carriage return is
    // removed before the comparison.
    EXPECT_EQ(dos.atomName("CM", 2), "CM_b/*manual*/");
}

struct WholeFileCase {
    const char* label;
    std::string content;
    bool loads;
};

class AtomFileHeaderTest : public ::testing::TestWithParam<WholeFileCase> {};

TEST_P(AtomFileHeaderTest, NeedsAtLeastAHeaderLine) {
    // Starts as the opposite of the expected result, so the check below cannot pass on a value
    // that was never written.
    bool ok = !GetParam().loads;
    const AtomTable table = tableFromFile(GetParam().content, &ok);
    EXPECT_EQ(ok, GetParam().loads);
    EXPECT_EQ(table.isLoaded(), GetParam().loads);
    EXPECT_EQ(table.atomNameCount(), 0u);
}

// One byte is enough for a header: a lone line feed is an empty header line, and a zero byte
// counts as content. Just the file of no bytes has no line at all.
INSTANTIATE_TEST_SUITE_P(Files, AtomFileHeaderTest,
                         ::testing::Values(WholeFileCase{"empty", "", false},
                                           WholeFileCase{"headerOnly", "name\tnumber\tsource\n", true},
                                           WholeFileCase{"headerWithoutLineFeed", "name", true},
                                           WholeFileCase{"emptyHeaderLine", "\n", true},
                                           WholeFileCase{"onlyNul", std::string(1, '\0'), true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(AtomFileLoad, MissingFileOrFolderLeavesTheTableUnloaded) {
    TempDir dir;
    AtomTable missing;
    EXPECT_FALSE(missing.loadFile(dir.file("no-such.tsv")));
    EXPECT_FALSE(missing.isLoaded());
    AtomTable folder;
    // Some systems let a folder be opened for reading and fail at the first read, so a successful
    // open is not proof of a file.
    EXPECT_FALSE(folder.loadFile(dir.path().string()));
    EXPECT_FALSE(folder.isLoaded());
}

TEST(AtomFileLoad, OpensAUtf8Path) {
    TempDir dir;
    // The path is given as UTF-8 bytes with characters outside ASCII, and the loader has to find
    // the file under that same name.
    const std::string path = dir.file("n\xc3\xa4me \xe2\x9c\x93.tsv");
    fixture::writeFileBytes(path, fixture::bytesOf(kHeader + "DE_open\t3\n"));
    AtomTable table;
    ASSERT_TRUE(table.loadFile(path));
    EXPECT_EQ(table.atomName("DE", 3), "DE_open");
}

// Lines much longer than any read buffer, and rows that straddle buffer boundaries.
TEST(AtomFileLoad, LongLinesAndManyRowsKeepEveryRow) {
    const std::string longName = "UNI_" + std::string(300000, 'n');
    // The long line of x has no tab, so it is skipped as a row without a number; the long name
    // after it must still be found intact.
    std::string content = kHeader + std::string(200001, 'x') + "\n" + longName + "\t9\n";
    for (int i = 0; i < 20000; ++i) content += "CM_atom_" + std::to_string(i) + "\t" + std::to_string(i) + "\n";
    const AtomTable table = tableFromFile(content);
    EXPECT_EQ(table.atomName("UNI", 9), longName);
    // The 20000 CM rows and the one long UNI name.
    EXPECT_EQ(table.atomNameCount(), 20001u);
    EXPECT_EQ(table.atomName("CM", 0), "CM_atom_0");
    EXPECT_EQ(table.atomName("CM", 12345), "CM_atom_12345");
    EXPECT_EQ(table.atomName("CM", 19999), "CM_atom_19999");
}

TEST(AtomFileLoad, KeysDoNotMixProtocols) {
    const AtomTable table = tableFromFile(kHeader + "UNI_a\t1\nMAN_b\t1\n");
    EXPECT_EQ(table.atomName("UNI", 1), "UNI_a");
    EXPECT_EQ(table.atomName("MAN", 1), "MAN_b");
    // Number 1 exists under two other protocols, but the key is the pair, so ACT finds nothing.
    EXPECT_EQ(table.atomName("ACT", 1), "");
    EXPECT_EQ(table.atomName("UNI", 2), "");
}

}  // namespace
}  // namespace tallow
