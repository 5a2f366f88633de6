// Decoding atom streams into items and listing lines.
#include "atom_test_support.h"

#include <gtest/gtest.h>

namespace tallow {
namespace {

using atomtest::decode;
using atomtest::listingLines;
using fixture::bytesOf;
using Lines = std::vector<std::string>;

TEST(AtomDecoder, WorkedExampleLineForLine) {
    // Read in order: 00 00 01 07 is a full atom, 61 a bare one, and E2 an offset of 32 that turns
    // 62 into atom 34 and is spent before 63. 41 2A switches to protocol 10 with value 1, which
    // 84, A5 and C6 then reuse. 26 66 carries three data bytes for protocol 6. F9 is sticky, so 23
    // 01 lands on protocol 1 | 96 = 97.
    const Bytes stream = bytesOf({0x00, 0x00, 0x01, 0x07, 0x61, 0xE2, 0x62, 0x63, 0x41, 0x2A, 0x84, 0x02, 0x1A,
                                  0xBC, 0xA5, 0xC6, 0x26, 0x66, 0x01, 0x02, 0x03, 0xF9, 0x23, 0x01, 0x04});
    const AtomDecodeResult result = decode(stream);
    EXPECT_EQ(listingLines(result), (Lines{
                                        "atom$UNI_0 <07>",
                                        "atom$UNI_1",
                                        "/* prefix PO=0 AO=32 sticky=0 */",
                                        "atom$UNI_34",
                                        "atom$UNI_3",
                                        "atom$CM_1 <01>",
                                        "atom$CM_4 <1abc>",
                                        "atom$CM_5 <00>",
                                        "atom$CM_6 <01>",
                                        "atom$proto6_6 <010203>",
                                        "/* prefix PO=96 AO=0 sticky=1 */",
                                        "atom$proto97_3",
                                    }));
    // The closing 0x04 opens a full atom for protocol 4 but its atom byte is absent, so it sets
    // the flag and adds no line.
    EXPECT_TRUE(result.truncated);
}

TEST(AtomDecoder, ItemFieldsOfAtomsAndComments) {
    // The first five bytes are protocol 10, atom 7, length 2 and the data AB CD. F9 is a prefix,
    // and 41 2A is an atom that the prefix changes.
    const AtomDecodeResult result = decode(bytesOf({0x0A, 0x07, 0x02, 0xAB, 0xCD, 0xF9, 0x41, 0x2A}));
    // Stops before the fixed indexes below could run past the end.
    ASSERT_EQ(result.items.size(), 3u);
    const AtomItem& atom = result.items[0];
    EXPECT_EQ(atom.kind, AtomItemKind::Atom);
    EXPECT_EQ(atom.protocol, 10);
    EXPECT_EQ(atom.atom, 7);
    EXPECT_EQ(atom.name, "CM_7");
    EXPECT_EQ(atom.data, bytesOf({0xAB, 0xCD}));
    EXPECT_TRUE(atom.text.empty());

    const AtomItem& comment = result.items[1];
    EXPECT_EQ(comment.kind, AtomItemKind::Comment);
    // An atom met before any protocol also has protocol -1, so this value alone does not mark a
    // comment; `kind` does.
    EXPECT_EQ(comment.protocol, -1);
    EXPECT_EQ(comment.atom, -1);
    EXPECT_TRUE(comment.name.empty());
    EXPECT_TRUE(comment.data.empty());
    EXPECT_EQ(comment.text, "prefix PO=96 AO=0 sticky=1");

    // Form 2 under a sticky prefix: protocol 10 OR 96.
    EXPECT_EQ(result.items[2].protocol, 106);
    EXPECT_EQ(result.items[2].atom, 1);
    // The value sits in the top three bits of the second byte: 0x2A >> 5 is 1.
    EXPECT_EQ(result.items[2].data, bytesOf({0x01}));
    EXPECT_FALSE(result.truncated);
}

// The top three bits of a lead byte pick the form. The low five give the atom number, except in
// form 0, where they are the protocol and the atom has its own byte, and in form 7, the prefix.
// Forms 1 and 2 pack two values into their second byte: 0x66 is protocol 6 in the low five bits
// and 3 in the top three, a data count for form 1 and the data itself for form 2. Forms 3 to 6
// reuse the current protocol, which is -1 until one is set.
struct StreamCase {
    const char* label;
    Bytes bytes;
    Lines lines;
    // Needed beside the lines because a cut can leave no trace in them: 03 02 7F announces 127
    // data bytes, has none, and lists as plain atom$DE_2.
    bool truncated;
};

// In a prefix byte bits 3 and 4 give PO, bits 1 and 2 give AO and bit 0 is sticky, so 0xF9 means
// 96, 0 and 1. Offsets are ORed in, not added: AO=96 leaves atom 0x60 at 96. PO acts on forms 0 to
// 2, which name a protocol themselves, and the result becomes the current protocol. In the later
// forms just AO counts, so 0A 00 00 FA 61 gives CM_33.
class AtomStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(AtomStreamTest, DecodesToListing) {
    const AtomDecodeResult result = decode(GetParam().bytes);
    EXPECT_EQ(listingLines(result), GetParam().lines);
    EXPECT_EQ(result.truncated, GetParam().truncated);
}

// Generic because it serves both StreamCase and FormatCase; it needs nothing but a `label` that is
// valid in a test name.
auto caseName = [](const auto& info) { return std::string(info.param.label); };

// Every form of lead byte, with and without an established protocol.
INSTANTIATE_TEST_SUITE_P(
    Forms, AtomStreamTest,
    ::testing::Values(
        StreamCase{"empty", {}, {}, false},
        StreamCase{"bareBeforeAnyProtocol", bytesOf({0x60}), {"atom$proto-1_0"}, false},
        StreamCase{"full", bytesOf({0x00, 0x00, 0x01, 0x07}), {"atom$UNI_0 <07>"}, false},
        StreamCase{"fullNoData", bytesOf({0x0A, 0x05, 0x00}), {"atom$CM_5"}, false},
        StreamCase{"fullShortLength127", bytesOf({0x03, 0x02, 0x7F}), {"atom$DE_2"}, true},
        StreamCase{"fullLongLength", bytesOf({0x02, 0x05, 0x80, 0x02, 0xAA, 0xBB}), {"atom$ACT_5 <aabb>"}, false},
        StreamCase{"fullLongLengthZero", bytesOf({0x02, 0x05, 0x80, 0x00, 0x61}), {"atom$ACT_5", "atom$ACT_1"}, false},
        StreamCase{"fullAtom255", bytesOf({0x00, 0xFF, 0x00}), {"atom$UNI_255"}, false},
        StreamCase{"fullProtocol31IsDoc", bytesOf({0x1F, 0x02, 0x00}), {"atom$DOC_2"}, false},
        StreamCase{"fullProtocol12IsVar", bytesOf({0x0C, 0x01, 0x00}), {"atom$VAR_1"}, false},
        StreamCase{"fullUnnamedProtocol", bytesOf({0x12, 0x00, 0x00}), {"atom$proto18_0"}, false},
        StreamCase{"shortData", bytesOf({0x26, 0x66, 0x01, 0x02, 0x03}), {"atom$proto6_6 <010203>"}, false},
        StreamCase{"shortDataSeven", bytesOf({0x21, 0xE0, 1, 2, 3, 4, 5, 6, 7}), {"atom$UNI_1 <01020304050607>"},
                   false},
        StreamCase{"shortDataNone", bytesOf({0x23, 0x01}), {"atom$MAN_3"}, false},
        StreamCase{"tinyValue", bytesOf({0x41, 0x2A}), {"atom$CM_1 <01>"}, false},
        StreamCase{"tinyValueSeven", bytesOf({0x5F, 0xE0}), {"atom$UNI_31 <07>"}, false},
        StreamCase{"tinyValueZero", bytesOf({0x40, 0x00}), {"atom$UNI_0 <00>"}, false},
        StreamCase{"bareAfterFull", bytesOf({0x00, 0x00, 0x00, 0x61}), {"atom$UNI_0", "atom$UNI_1"}, false},
        StreamCase{"byteLength", bytesOf({0x0A, 0x00, 0x00, 0x84, 0x02, 0x1A, 0xBC}), {"atom$CM_0", "atom$CM_4 <1abc>"},
                   false},
        StreamCase{"byteLengthZero", bytesOf({0x0A, 0x00, 0x00, 0x80, 0x00}), {"atom$CM_0", "atom$CM_0"}, false},
        StreamCase{"zeroByteBeforeProtocol", bytesOf({0xA5}), {"atom$proto-1_5 <00>"}, false},
        StreamCase{"oneByteBeforeProtocol", bytesOf({0xC6}), {"atom$proto-1_6 <01>"}, false},
        StreamCase{"byteLengthBeforeProtocol", bytesOf({0x9F, 0x01, 0xEE}), {"atom$proto-1_31 <ee>"}, false},
        StreamCase{"laterFormsKeepTheLatestProtocol",
                   bytesOf({0x01, 0x00, 0x00, 0x61, 0x42, 0x02, 0x62, 0x23, 0x0A, 0x63}),
                   {"atom$MAN_0", "atom$MAN_1", "atom$ACT_2 <00>", "atom$ACT_2", "atom$CM_3", "atom$CM_3"},
                   false}),
    caseName);

// Streams that stop inside an atom: a cut header drops the atom, short data keeps it.
INSTANTIATE_TEST_SUITE_P(
    Truncation, AtomStreamTest,
    ::testing::Values(
        StreamCase{"fullMissingLength", bytesOf({0x00, 0x01}), {}, true},
        StreamCase{"fullMissingAtom", bytesOf({0x00}), {}, true},
        StreamCase{"fullMissingLongLengthLowByte", bytesOf({0x00, 0x01, 0x80}), {}, true},
        StreamCase{"shortDataMissingB1", bytesOf({0x20}), {}, true},
        StreamCase{"tinyValueMissingB1", bytesOf({0x41}), {}, true},
        StreamCase{"byteLengthMissingB1", bytesOf({0x84}), {}, true},
        StreamCase{"cutHeaderAfterAtoms", bytesOf({0x61, 0x62, 0x04}), {"atom$proto-1_1", "atom$proto-1_2"}, true},
        StreamCase{"fullNoDataPresent", bytesOf({0x00, 0x01, 0x7F}), {"atom$UNI_1"}, true},
        StreamCase{"fullLongLengthPartialData", bytesOf({0x02, 0x05, 0x82, 0x00, 0x03, 0x61, 0x62, 0x63}),
                   {"atom$ACT_5 <03616263>"}, true},
        StreamCase{"shortDataPartial", bytesOf({0x23, 0x61, 0xAA}), {"atom$MAN_3 <aa>"}, true},
        StreamCase{"shortDataNonePresent", bytesOf({0x3F, 0x61}), {"atom$MAN_31"}, true},
        StreamCase{"byteLengthPartial", bytesOf({0x84, 0x05, 0x01}), {"atom$proto-1_4 <01>"}, true},
        StreamCase{"exactFitIsNotTruncated", bytesOf({0x84, 0x02, 0x01, 0x02}), {"atom$proto-1_4 <0102>"}, false},
        StreamCase{"prefixAsLastByte", bytesOf({0xF9}), {"/* prefix PO=96 AO=0 sticky=1 */"}, false}),
    caseName);

// Prefix bytes: offsets, stickiness and what they leave alone.
INSTANTIATE_TEST_SUITE_P(
    Prefixes, AtomStreamTest,
    ::testing::Values(
        StreamCase{"allPrefixFields", bytesOf({0xFF, 0xE0, 0xF2}),
                   {"/* prefix PO=96 AO=96 sticky=1 */", "/* prefix PO=0 AO=0 sticky=0 */",
                    "/* prefix PO=64 AO=32 sticky=0 */"},
                   false},
        StreamCase{"offsetsLastOneAtom", bytesOf({0xF8, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}),
                   {"/* prefix PO=96 AO=0 sticky=0 */", "atom$proto96_0", "atom$UNI_0"}, false},
        StreamCase{"stickyOffsetsStay",
                   bytesOf({0xF3, 0x02, 0x01, 0x00, 0x02, 0x01, 0x00, 0xE0, 0x02, 0x01, 0x00}),
                   {"/* prefix PO=64 AO=32 sticky=1 */", "atom$ADP_33", "atom$ADP_33",
                    "/* prefix PO=0 AO=0 sticky=0 */", "atom$ACT_1"},
                   false},
        StreamCase{"secondPrefixReplacesFirst", bytesOf({0xE2, 0xF8, 0x00, 0x05, 0x00}),
                   {"/* prefix PO=0 AO=32 sticky=0 */", "/* prefix PO=96 AO=0 sticky=0 */", "atom$proto96_5"},
                   false},
        StreamCase{"atomOffsetOrNotAdd", bytesOf({0xE6, 0x00, 0x60, 0x00, 0xE6, 0x00, 0x01, 0x00}),
                   {"/* prefix PO=0 AO=96 sticky=0 */", "atom$UNI_96", "/* prefix PO=0 AO=96 sticky=0 */",
                    "atom$UNI_97"},
                   false},
        StreamCase{"protocolOffsetOnTinyValue", bytesOf({0xF0, 0x42, 0x02}),
                   {"/* prefix PO=64 AO=0 sticky=0 */", "atom$ADP_2 <00>"}, false},
        StreamCase{"protocolOffsetIgnoredByLaterForms", bytesOf({0xF8, 0x61}),
                   {"/* prefix PO=96 AO=0 sticky=0 */", "atom$proto-1_1"}, false},
        StreamCase{"prefixKeepsCurrentProtocol", bytesOf({0x0A, 0x00, 0x00, 0xFA, 0x61, 0x61}),
                   {"atom$CM_0", "/* prefix PO=96 AO=32 sticky=0 */", "atom$CM_33", "atom$CM_1"}, false},
        StreamCase{"offsetOnShortDataAndTiny", bytesOf({0xF1, 0x22, 0x02, 0x41, 0x22}),
                   {"/* prefix PO=64 AO=0 sticky=1 */", "atom$ADP_2", "atom$ADP_1 <01>"}, false},
        StreamCase{"offsetsRaiseTheRanges", bytesOf({0xFF, 0x1F, 0xFF, 0x00, 0x7F}),
                   {"/* prefix PO=96 AO=96 sticky=1 */", "atom$proto127_255", "atom$proto127_127"}, false}),
    caseName);

TEST(AtomDecoder, StoredNamesUnderTheProtocolsNumberedName) {
    // The MT and ART rows share their numbers with atoms in the stream below. Protocol 12 is
    // looked up as VAR and 31 as DOC, so those two names must not appear and the atoms fall back
    // to VAR_1 and DOC_2.
    const AtomTable table = atomtest::tableFromFile(
        "name\tnumber\tsource\n"
        "MT_hidden\t1\n"
        "ART_hidden\t2\n"
        "VAR_number_set\t3\tmanual\n"
        "DOC_page\t4\n"
        "UNI_start_stream\t1\n");
    // 0x63 is a bare atom 3 and gets the stored VAR name through the current protocol 12. UNI 2
    // and 6 have no row and keep their numbered names, and protocol 18 has no name of its own,
    // which gives proto18_1.
    const Bytes stream = bytesOf({0x0C, 0x01, 0x00, 0x1F, 0x02, 0x00, 0x0C, 0x03, 0x01, 0x09, 0x63,
                                  0x1F, 0x04, 0x00, 0x00, 0x01, 0x00, 0x00, 0x02, 0x00, 0xC6, 0x12, 0x01, 0x00});
    EXPECT_EQ(listingLines(decode(stream, table)), (Lines{
                                                        "atom$VAR_1",
                                                        "atom$DOC_2",
                                                        "atom$VAR_number_set/*manual*/ <09>",
                                                        "atom$VAR_number_set/*manual*/",
                                                        "atom$DOC_page",
                                                        "atom$UNI_start_stream",
                                                        "atom$UNI_2",
                                                        "atom$UNI_6 <01>",
                                                        "atom$proto18_1",
                                                    }));
}

TEST(AtomDecoder, NumbersStayInTheirRanges) {
    // A fixed seed gives the same streams on each run, and the state carries over between rounds,
    // so equal lengths do not mean equal bytes.
    std::uint32_t state = 12345;
    for (int round = 0; round < 2000; ++round) {
        Bytes stream(static_cast<std::size_t>(round % 97));
        // Unsigned arithmetic wraps, which this generator relies on. The byte is taken from bits
        // 16 to 23 because the lowest bits of such a generator repeat after a short period.
        for (auto& b : stream) b = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 16);
        const AtomDecodeResult result = decode(stream);
        for (const AtomItem& item : result.items) {
            // Comments carry atom -1 and would fail the lower bound for atoms.
            if (item.kind == AtomItemKind::Comment) continue;
            EXPECT_GE(item.protocol, -1);
            // The limits follow from ORing the largest offset into the largest field: 31 | 96 is
            // 127 for a protocol, while an atom byte of 255 stays 255.
            EXPECT_LE(item.protocol, 127);
            EXPECT_GE(item.atom, 0);
            EXPECT_LE(item.atom, 255);
        }
    }
}

struct FormatCase {
    const char* label;
    // Built by hand, so the formatter is tested without the decoder.
    AtomItem item;
    const char* line;
};

// Protocol and atom are 0 whatever the name says, so the CM and VAR rows show that the line is
// built from the name. `kind` stays at its default, which the atom$ lines expected below depend
// on.
AtomItem atomItem(std::string name, Bytes data) {
    AtomItem item;
    item.protocol = 0;
    item.atom = 0;
    item.name = std::move(name);
    item.data = std::move(data);
    return item;
}

// Takes the bare text; the comment delimiters around it are the formatter's work.
AtomItem commentItem(std::string text) {
    AtomItem item;
    item.kind = AtomItemKind::Comment;
    item.text = std::move(text);
    return item;
}

class FormatAtomItemTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatAtomItemTest, MakesTheListingLine) { EXPECT_EQ(formatAtomItem(GetParam().item), GetParam().line); }

// Data comes out as two lower-case digits per byte with no separators, so 00 0F AB FF reads
// 000fabff, and without data the angle brackets go too. The manual marker is already part of the
// name.
INSTANTIATE_TEST_SUITE_P(
    Lines, FormatAtomItemTest,
    ::testing::Values(FormatCase{"noData", atomItem("UNI_1", {}), "atom$UNI_1"},
                      FormatCase{"lowerCaseHexPairs", atomItem("CM_4", bytesOf({0x00, 0x0f, 0xAB, 0xff})),
                                 "atom$CM_4 <000fabff>"},
                      FormatCase{"manualName", atomItem("VAR_x/*manual*/", bytesOf({0x07})),
                                 "atom$VAR_x/*manual*/ <07>"},
                      FormatCase{"comment", commentItem("prefix PO=0 AO=32 sticky=0"),
                                 "/* prefix PO=0 AO=32 sticky=0 */"}),
    caseName);

}  // namespace
}  // namespace tallow
