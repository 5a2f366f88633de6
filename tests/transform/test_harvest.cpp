/*
 * Checks the conversion of a database into one meant for AOL 4.0, together with the report it
 * fills and the text printed from that report. The tests go through a small wrapper and compare
 * result records, counters and skip messages with exact values. Single-record cases cover the
 * rules for keeping, skipping and lifting, while mixed sources check order and totals. The report
 * belongs to the caller and gathers results over several runs, so a test that expects counts from
 * zero starts with a fresh one.
 */
#include "transform/harvest.h"

#include "core/vocabulary.h"
#include "records.h"

#include <gtest/gtest.h>

namespace tallow {
namespace {

using fixture::bytesOf;
using fixture::encoded;
using testing_records::dbOf;
using testing_records::rec;
using testing_records::recBytes;
using testing_records::sameDatabase;

// Ten bytes, a length that shows up in the messages of the cases that leave it unrecognised: 10 as
// it stands and 11 behind a leading zero byte.
const Bytes kGif = bytesOf("GIF89a\x01\x02\x03\x04");
const Bytes kPng = bytesOf({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A});
const Bytes kJpeg = bytesOf({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10});
const Bytes kBmp = bytesOf({'B', 'M', 0x46, 0, 0, 0, 0, 0});
const Bytes kArt = bytesOf({'J', 'G', 0x04, 0x0E, 0, 0});

HarvestReport freshReport(std::uint64_t sampleLimit = 20) {
    HarvestReport r;
    r.sampleLimit = sampleLimit;
    return r;
}

Database harvest(const Database& source, HarvestReport& report, bool keepBinary = false,
                 HarvestMode mode = HarvestMode::ContentHarvest) {
    return harvestTo40(source, HarvestOptions{mode, keepBinary}, report);
}

TEST(Harvest, StrictModeIsRefusedWhateverTheSource) {
    const std::string refusal =
        "strict-whole-db mode not implemented (content-harvest mode only); this seam is reserved for a future "
        "full 9.x->4.0 port";
    // The source that did not parse gets the same refusal as the valid ones, so the mode has to be
    // checked before the source is.
    for (const Database& source : {dbOf({rec(1, 't', "a"), rec(2, 'b', "b")}), dbOf({}),
                                   testing_records::invalidDb("bad magic")}) {
        HarvestReport report = freshReport();
        const Database result = harvest(source, report, false, HarvestMode::StrictWholeDb);
        EXPECT_FALSE(result.valid);
        EXPECT_EQ(result.error, refusal);
        EXPECT_TRUE(result.records.empty());
        EXPECT_EQ(report.sourceRecords, 0u);
        EXPECT_EQ(report.kept + report.skipped, 0u);
        EXPECT_TRUE(report.samples.empty());
        EXPECT_EQ(report.sampleLimit, 20u);
    }
}

TEST(Harvest, SourceThatDidNotParseIsRefusedWithItsError) {
    HarvestReport report = freshReport();
    const Database result = harvest(testing_records::invalidDb("not an AOLDB-25 file"), report);
    EXPECT_FALSE(result.valid);
    // The source's own error follows a fixed prefix, so the caller still learns why the file was
    // not readable.
    EXPECT_EQ(result.error, "source database did not parse: not an AOLDB-25 file");
    EXPECT_TRUE(result.records.empty());
    EXPECT_EQ(report.sourceRecords, 0u);
}

TEST(Harvest, EmptySourceGivesValidEmptyResultWithItsHeader) {
    // Header, path and issue list are all filled so the test can tell what is carried over: the
    // header is, while the path and the issues describe the source file and come back empty.
    Database source = dbOf({}, {0xdead, 7, 0, 0xffffffff});
    source.path = "/somewhere/main.idx";
    source.issues.push_back({30, "trailing garbage"});
    HarvestReport report = freshReport();
    const Database result = harvest(source, report);
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(result.header, source.header);
    EXPECT_TRUE(result.records.empty());
    EXPECT_TRUE(result.issues.empty());
    EXPECT_TRUE(result.path.empty());
    EXPECT_TRUE(result.error.empty());
    // The skipped lines print even at zero, while the type, lifted and sample sections are left
    // out when they have nothing to list.
    EXPECT_EQ(formatHarvestReport(report),
              "Harvest -> AOL 4.0 report\n"
              "  source records      : 0\n"
              "  kept (harvested)    : 0\n"
              "  skipped             : 0\n"
              "        opaque binary : 0\n"
              "        deleted       : 0\n");
}

// What happens to one record on its own.
struct RecordCase {
    const char* name;
    Record input;
    bool keepBinary;
    // Chooses which of the fields below apply: flags and lifted kind when true, the sample message
    // when false.
    bool written;
    // Letter and flag bits together; a lifted record has 'p' in the low byte here although its
    // input has 'b'.
    std::uint16_t writtenFlags;  // when written
    const char* liftedKind;      // "" when not lifted
    const char* sample;          // "" when written
    // This counter and the next both stay 0 for a record skipped because of its letter, which adds
    // to the skipped total alone.
    std::uint64_t deleted;
    std::uint64_t opaque;
};

// Four different non-zero values, so a field that is dropped or swapped with another shows up.
Record withPositions(Record r) {
    r.aux1 = 0x11;
    r.aux2 = 0x22;
    r.offset = 0x333;
    r.filePos = 0x444;
    return r;
}

Record truncated(Record r, std::uint32_t declared) {
    r.length = declared;
    return r;
}

class HarvestRecordTest : public ::testing::TestWithParam<RecordCase> {};

TEST_P(HarvestRecordTest, IsWrittenOrSkippedAsExpected) {
    const RecordCase& c = GetParam();
    const Database source = dbOf({c.input});
    const Database before = source;
    HarvestReport report = freshReport();
    const Database result = harvest(source, report, c.keepBinary);

    ASSERT_TRUE(result.valid);
    EXPECT_TRUE(sameDatabase(source, before)) << "the source must stay unchanged";
    EXPECT_EQ(report.sourceRecords, 1u);
    EXPECT_EQ(report.deleted, c.deleted);
    EXPECT_EQ(report.opaqueBinary, c.opaque);
    // Compares the characters; comparing the bare pointer with a literal would not tell whether
    // the text is empty.
    const bool lifted = std::string_view(c.liftedKind) != "";
    EXPECT_EQ(report.lifted, lifted ? 1u : 0u);

    if (c.written) {
        ASSERT_EQ(result.records.size(), 1u);
        const Record& out = result.records[0];
        EXPECT_EQ(out.flags, c.writtenFlags);
        EXPECT_EQ(out.gid, c.input.gid);
        EXPECT_EQ(out.aux1, c.input.aux1);
        EXPECT_EQ(out.aux2, c.input.aux2);
        EXPECT_EQ(out.offset, c.input.offset);
        EXPECT_EQ(out.filePos, c.input.filePos);
        EXPECT_EQ(out.payload.toBytes(), c.input.payload.toBytes()) << "the stored bytes, never the decoded ones";
        // The length is taken from the bytes held: the text record that declares 900 but has 3 is
        // written with 3.
        EXPECT_EQ(out.length, out.payload.size());
        EXPECT_EQ(report.kept, 1u);
        EXPECT_EQ(report.skipped, 0u);
        EXPECT_TRUE(report.samples.empty());
        using Counts = std::vector<std::pair<char, std::uint64_t>>;
        // Counted under the letter that was written, so a lifted picture adds to 'p' and not to
        // 'b'.
        EXPECT_EQ(report.typeCounts, (Counts{{static_cast<char>(c.writtenFlags & 0xFF), 1}}));
        using Kinds = std::vector<std::pair<std::string, std::uint64_t>>;
        const Kinds expectedKinds = lifted ? Kinds{{c.liftedKind, 1}} : Kinds{};
        EXPECT_EQ(report.liftedKinds, expectedKinds);
    } else {
        EXPECT_TRUE(result.records.empty());
        EXPECT_EQ(report.kept, 0u);
        EXPECT_EQ(report.skipped, 1u);
        EXPECT_TRUE(report.typeCounts.empty());
        EXPECT_EQ(report.samples, std::vector<std::string>{c.sample});
    }
}

const std::uint16_t P = 'p';
const std::uint16_t B = 'b';

// Several cases show which rule goes first. A deleted record is skipped even if it holds a picture
// or binary is to be kept. With keepBinary a GIF stays 'b' and is not lifted. Otherwise a binary
// record is lifted when a picture starts at its first byte, after decoding if the encoded bit is
// set; that is why plain GIF bytes with that bit count as opaque. The opaque message gives the
// declared length, 5000 for a record holding 4 bytes. Unprintable letters appear as an unsigned
// byte, such as 0xc8.
INSTANTIATE_TEST_SUITE_P(
    Rules, HarvestRecordTest,
    ::testing::Values(
        RecordCase{"AtomsKept", withPositions(rec(1, 'a', "\x01\x02")), false, true, 'a', "", "", 0, 0},
        RecordCase{"ListKept", rec(1, 'l', "l"), false, true, 'l', "", "", 0, 0},
        RecordCase{"PictureKeptWithItsFlags", rec(1, 'p', "opaque", kFlagEnc | kFlagRes15), false, true,
                   'p' | kFlagEnc | kFlagRes15, "", "", 0, 0},
        RecordCase{"TextKept", rec(1, 't', "hello"), false, true, 't', "", "", 0, 0},
        RecordCase{"TruncatedTextGetsItsRealLength", truncated(rec(1, 't', "hel"), 900), false, true, 't', "", "",
                   0, 0},
        RecordCase{"TextTombstone", rec(0x2a, 't', "hello", kFlagDel), false, false, 0, "",
                   "gid 0x2a type text skipped: deleted (tombstone)", 1, 0},
        RecordCase{"AtomsTombstone", rec(0xabc, 'a', "", kFlagDel), false, false, 0, "",
                   "gid 0xabc type atoms skipped: deleted (tombstone)", 1, 0},
        RecordCase{"PictureTombstone", recBytes(0x10, 'p', kGif, kFlagDel), false, false, 0, "",
                   "gid 0x10 type picture skipped: deleted (tombstone)", 1, 0},
        RecordCase{"ListTombstone", rec(0x10, 'l', "", kFlagDel), false, false, 0, "",
                   "gid 0x10 type list skipped: deleted (tombstone)", 1, 0},
        RecordCase{"BinaryPictureTombstone", recBytes(0xffffffff, 'b', kGif, kFlagDel), false, false, 0, "",
                   "gid 0xffffffff type binary skipped: deleted (tombstone)", 1, 0},
        RecordCase{"TombstoneEvenWhenKeepingBinary", recBytes(0x5, 'b', kGif, kFlagDel), true, false, 0, "",
                   "gid 0x5 type binary skipped: deleted (tombstone)", 1, 0},
        RecordCase{"OtherLetter", rec(0x2a, 'x', "?"), false, false, 0, "",
                   "gid 0x2a type 'x' skipped: not a 4.0 content type", 0, 0},
        RecordCase{"OtherLetterEvenWhenKeepingBinary", rec(0x2a, 'Q', "?"), true, false, 0, "",
                   "gid 0x2a type 'Q' skipped: not a 4.0 content type", 0, 0},
        RecordCase{"NonPrintableLetter", rec(0x0, '\x01', "?"), false, false, 0, "",
                   "gid 0x0 type 0x1 skipped: not a 4.0 content type", 0, 0},
        RecordCase{"HighLetter", rec(0x7, '\xc8', "?"), false, false, 0, "",
                   "gid 0x7 type 0xc8 skipped: not a 4.0 content type", 0, 0},
        RecordCase{"GifLifted", withPositions(recBytes(3, 'b', kGif)), false, true, P, "GIF", "", 0, 0},
        RecordCase{"PngLifted", recBytes(3, 'b', kPng), false, true, P, "PNG", "", 0, 0},
        RecordCase{"JpegLifted", recBytes(3, 'b', kJpeg), false, true, P, "JPEG", "", 0, 0},
        RecordCase{"BmpLifted", recBytes(3, 'b', kBmp), false, true, P, "BMP", "", 0, 0},
        RecordCase{"ArtLifted", recBytes(3, 'b', kArt), false, true, P, "JG-art", "", 0, 0},
        RecordCase{"EncodedGifLiftedStillEncoded", recBytes(3, 'b', encoded(kGif), kFlagEnc), false, true,
                   P | kFlagEnc, "GIF", "", 0, 0},
        RecordCase{"LiftKeepsEveryFlagBit", recBytes(3, 'b', kPng, kFlagComp | kFlagPerm | kFlagRes14), false, true,
                   P | kFlagComp | kFlagPerm | kFlagRes14, "PNG", "", 0, 0},
        RecordCase{"PlainGifBytesWithEncBitAreNotAPicture", recBytes(0x3, 'b', kGif, kFlagEnc), false, false, 0, "",
                   "gid 0x3 type binary skipped: opaque 8/9.x binary (10 bytes)", 0, 1},
        RecordCase{"PictureNotAtFirstByteIsOpaque", recBytes(0x3, 'b', fixture::concat({bytesOf({0}), kGif})),
                   false, false, 0, "", "gid 0x3 type binary skipped: opaque 8/9.x binary (11 bytes)", 0, 1},
        RecordCase{"EmptyBinaryIsOpaque", rec(0x3, 'b', ""), false, false, 0, "",
                   "gid 0x3 type binary skipped: opaque 8/9.x binary (0 bytes)", 0, 1},
        RecordCase{"OpaqueShowsDeclaredLengthOfCutRecord", truncated(rec(0x3, 'b', "abcd"), 5000), false, false, 0,
                   "", "gid 0x3 type binary skipped: opaque 8/9.x binary (5000 bytes)", 0, 1},
        RecordCase{"KeepBinaryCarriesPictureThrough", recBytes(3, 'b', kGif), true, true, B, "", "", 0, 0},
        RecordCase{"KeepBinaryCarriesOpaqueThrough", withPositions(rec(3, 'b', "zz", kFlagEnc)), true, true,
                   B | kFlagEnc, "", "", 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(HarvestReportText, MixedSourceWithCombinedPictureLineAndSamples) {
    // Ten records split into seven kept and three skipped. The lifted ones, 0x11, 0x15 and 0x17,
    // join the real picture 0x13 to give four under 'p'. Record 0x18 is part of the skipped total
    // of 3 but of neither line below it, since those cover opaque and deleted records only.
    const Database source = dbOf({
        rec(0x10, 't', "hello"),
        recBytes(0x11, 'b', kPng),
        rec(0x12, 'a', "\x01"),
        rec(0x13, 'p', "pic"),
        rec(0x14, 'b', "opaque!"),
        recBytes(0x15, 'b', encoded(kGif), kFlagEnc),
        rec(0x16, 't', "gone", kFlagDel),
        recBytes(0x17, 'b', kPng),
        rec(0x18, 'x', "?"),
        rec(0x19, 'l', "list"),
    });
    HarvestReport report = freshReport();
    const Database result = harvest(source, report);

    std::vector<std::uint32_t> gids;
    for (const Record& r : result.records) gids.push_back(r.gid);
    EXPECT_EQ(gids, (std::vector<std::uint32_t>{0x10, 0x11, 0x12, 0x13, 0x15, 0x17, 0x19}));
    // Types are listed in the order they first appear in the result, not by count: 't' with 1
    // stands before 'p' with 4.
    EXPECT_EQ(formatHarvestReport(report),
              "Harvest -> AOL 4.0 report\n"
              "  source records      : 10\n"
              "  kept (harvested)    : 7\n"
              "        type 't'    : 1\n"
              "        type 'p'    : 4\n"
              "        type 'a'    : 1\n"
              "        type 'l'    : 1\n"
              "  images lifted b->p  : 3\n"
              "        PNG : 2\n"
              "        GIF : 1\n"
              "  skipped             : 3\n"
              "        opaque binary : 1\n"
              "        deleted       : 1\n"
              "  skipped sample:\n"
              "        - gid 0x14 type binary skipped: opaque 8/9.x binary (7 bytes)\n"
              "        - gid 0x16 type text skipped: deleted (tombstone)\n"
              "        - gid 0x18 type 'x' skipped: not a 4.0 content type\n");
}

TEST(HarvestReportText, KeepBinaryListsBinaryAndNoLiftedLines) {
    // The GIF counts as 'b' here, so nothing is lifted and the lifted heading disappears along
    // with its kinds.
    const Database source = dbOf({recBytes(1, 'b', kGif), rec(2, 'b', "raw"), rec(3, 'a', "")});
    HarvestReport report = freshReport();
    harvest(source, report, true);
    EXPECT_EQ(formatHarvestReport(report),
              "Harvest -> AOL 4.0 report\n"
              "  source records      : 3\n"
              "  kept (harvested)    : 3\n"
              "        type 'b'    : 2\n"
              "        type 'a'    : 1\n"
              "  skipped             : 0\n"
              "        opaque binary : 0\n"
              "        deleted       : 0\n");
}

TEST(HarvestReportText, LabelsLineUpTheirColons) {
    HarvestReport report = freshReport();
    // A GIF is used because the line for lifted images is printed only when there is one, and the
    // loop below needs to find it.
    harvest(dbOf({recBytes(1, 'b', kGif)}), report);
    const std::string text = formatHarvestReport(report);
    // The per-type lines are not in this list since they use another column, with their colon at
    // 20.
    for (const char* label : {"  source records", "  kept (harvested)", "  images lifted b->p", "  skipped ",
                              "        opaque binary", "        deleted"}) {
        const auto at = text.find(label);
        ASSERT_NE(at, std::string::npos) << label;
        const auto lineStart = text.rfind('\n', at) + 1;
        EXPECT_EQ(text.find(':', at) - lineStart, 22u) << label;
    }
}

// The sample list stops at the limit; the text says how many more were skipped.
struct SampleCase {
    int skippedRecords;
    std::uint64_t limit;
    std::size_t samples;
    const char* moreLine;  // "" for none
};

class HarvestSampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(HarvestSampleTest, LimitAndMoreLine) {
    const SampleCase& c = GetParam();
    // The kept record shows that only skipped ones use up the limit, and its gid lies clear of the
    // numbers from 0 upward given to the others.
    std::vector<Record> records{rec(0x1000, 't', "kept")};
    for (int i = 0; i < c.skippedRecords; ++i) records.push_back(rec(static_cast<std::uint32_t>(i), 'z', ""));
    HarvestReport report = freshReport(c.limit);
    harvest(dbOf(records), report);
    ASSERT_EQ(report.samples.size(), c.samples);
    // With no samples there is no last one, and c.samples - 1 would wrap around to a huge number.
    if (c.samples > 0) {
        // The earliest skipped records are the ones kept as samples: with 21 skipped and a limit
        // of 20 the last is gid 0x13.
        EXPECT_EQ(report.samples.back(), "gid 0x" + hexNoPad(c.samples - 1) + " type 'z' skipped: not a 4.0 content type");
    }

    const std::string text = formatHarvestReport(report);
    std::size_t sampleLines = 0;
    // Searches for the indent and the dash together, so the arrow in the title is not counted.
    for (std::size_t at = text.find("        - "); at != std::string::npos; at = text.find("        - ", at + 1))
        ++sampleLines;
    EXPECT_EQ(sampleLines, c.samples);
    EXPECT_EQ(text.find("  skipped sample:\n") != std::string::npos, c.samples > 0);
    const auto more = text.find("        ... (");
    if (std::string_view(c.moreLine).empty()) {
        EXPECT_EQ(more, std::string::npos);
    } else {
        ASSERT_NE(more, std::string::npos);
        // The substring runs to the end of the text, so anything printed after this line would
        // make the comparison fail.
        EXPECT_EQ(text.substr(more), c.moreLine) << "the last line of the report";
    }
}

// The extra line gives skipped minus limit, 25 - 20 = 5, and is absent when the two are equal. A
// limit of 0 is a case of its own: three records are skipped, yet neither the sample heading nor
// the extra line is printed.
INSTANTIATE_TEST_SUITE_P(Counts, HarvestSampleTest,
                         ::testing::Values(SampleCase{0, 20, 0, ""}, SampleCase{19, 20, 19, ""},
                                           SampleCase{20, 20, 20, ""},
                                           SampleCase{21, 20, 20, "        ... (1 more)\n"},
                                           SampleCase{25, 20, 20, "        ... (5 more)\n"},
                                           SampleCase{3, 0, 0, ""}));

TEST(Harvest, LeavesTheSourceUnchanged) {
    // The records differ in how they could tempt the harvest to write to its input: a deleted one,
    // an encoded picture that has to be decoded to be recognised, one whose declared length is not
    // its real one, an unknown letter, and a plain picture.
    const Database source = dbOf({rec(1, 't', "a", kFlagDel), recBytes(2, 'b', encoded(kJpeg), kFlagEnc),
                                  truncated(rec(3, 'b', "x"), 99), rec(4, 'q', "q"), rec(5, 'p', "p")});
    const Database before = source;
    // Both settings run because they treat binary records differently: the JPEG is lifted with one
    // and carried through as binary with the other.
    for (bool keepBinary : {false, true}) {
        HarvestReport report = freshReport();
        harvest(source, report, keepBinary);
        EXPECT_TRUE(sameDatabase(source, before));
    }
}

TEST(Harvest, AddsToWhatTheReportAlreadyHolds) {
    const Database source = dbOf({rec(1, 't', "a"), recBytes(2, 'b', kGif), rec(3, 'x', "")});
    // With room for one sample, the unknown letter in the first run fills the list, so the opaque
    // record of the second run is counted but adds no message.
    HarvestReport report = freshReport(1);
    harvest(source, report);
    harvest(dbOf({rec(4, 'b', "opaque"), rec(5, 't', "b")}), report);
    EXPECT_EQ(report.sourceRecords, 2u) << "set, not added";
    // Two from the first run, the text and the lifted GIF, plus the text of the second.
    EXPECT_EQ(report.kept, 3u);
    EXPECT_EQ(report.lifted, 1u);
    EXPECT_EQ(report.skipped, 2u);
    EXPECT_EQ(report.opaqueBinary, 1u);
    using Counts = std::vector<std::pair<char, std::uint64_t>>;
    EXPECT_EQ(report.typeCounts, (Counts{{'t', 2}, {'p', 1}}));
    EXPECT_EQ(report.samples, std::vector<std::string>{"gid 0x3 type 'x' skipped: not a 4.0 content type"});
}

}  // namespace
}  // namespace tallow
