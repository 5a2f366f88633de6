// tallowmere-cli merge, harvest and downconvert: what they print, what they write, how they fail.
#include "cli_runner.h"

#include "core/reader.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tallow {
namespace {

using namespace fixture;
using clitest::cli;
namespace fs = std::filesystem;

// Starts with the GIF signature, so a 'b' record holding it can be told apart from opaque binary
// and turned into a 'p' record. The record with payload "opaque" is the counterpart that has no
// such signature.
const Bytes kGif = bytesOf("GIF89a-picture");

// Returns gids in stored order, unsorted and with duplicates kept, so comparing the result also
// checks record order.
std::vector<std::uint32_t> gidsOf(const Database& db) {
    std::vector<std::uint32_t> out;
    for (const Record& r : db.records) out.push_back(r.gid);
    return out;
}

// Uses at(), so an index past the end throws and fails the test rather than reading outside the
// vector.
std::string payloadText(const Database& db, std::size_t index) {
    const Bytes b = db.records.at(index).payload.toBytes();
    return std::string(b.begin(), b.end());
}

// Searching backwards from position 0 allows a match at the very start only, so the rest of the
// text is never scanned.
bool startsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Counts direct entries, subfolders included, without descending into them.
std::size_t filesIn(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Gives each test a fresh folder with two readable databases and one unreadable file. Gid 1 is
// identical in both databases, gid 2 differs in type and payload, gid 3 exists only in the older
// one and gids 4 to 6 only in the newer one. The expected counts and orders throughout the tests
// depend on this layout, so a changed record here changes many expected texts.
class CliTransform : public ::testing::Test {
protected:
    void SetUp() override {
        older = FileBuilder()
                    .headerWords(4, 0, 0, 0)
                    .record(rec(0x1, 't', "old one"))
                    .record(rec(0x2, 'p', "old picture"))
                    .record(rec(0x3, 'b', "old blob"))
                    .writeTo(dir.path() / "old.idx");
        // Gid 1 comes last here but first in the older file, which makes it visible in the harvest
        // results which input was laid down first. Gid 6 carries the deleted mark: a plain merge
        // keeps it, a harvest skips it.
        newer = FileBuilder()
                    .headerWords(9, 9, 9, 9)
                    .record(rec(0x2, 't', "new two"))
                    .record(rec(0x4, 'b', kGif))
                    .record(rec(0x5, 'b', "opaque"))
                    .record(rec(0x6, 'a', "atoms").del())
                    .record(rec(0x1, 't', "old one"))
                    .writeTo(dir.path() / "new.idx");
        broken = dir.file("broken.idx");
        writeFileBytes(broken, bytesOf("not a database at all, not even close"));
        // Takes the message from the loader itself, so the tests compare against the real wording
        // without repeating it.
        brokenError = loadDatabase(broken).error;
        // An empty message would be found in any text, and the later searches for it would prove
        // nothing.
        ASSERT_FALSE(brokenError.empty());
    }

    std::string out(const std::string& name) const { return dir.file(name); }

    TempDir dir;
    std::string older, newer, broken, brokenError;
};

// Three plus five records make 8, and gids 1 and 2 occur twice, leaving 6. Both count as
// collisions, but gid 1 has equal payloads, so only gid 2 is a genuine conflict.
TEST_F(CliTransform, MergeKeepsEarlierFilesByDefault) {
    const auto r = cli({"merge", "-o", out("m.idx"), older, newer});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(startsWith(r.out,
                           "merged 2 input(s), 8 records -> 6 unique records\n"
                           "collisions (gid in >1 input): 2   of which genuine conflicts (payload differs): 1\n"
                           "  + 3 new record(s) from old.idx\n"
                           "  + 3 new record(s) from new.idx\n"
                           "conflicts:\n"
                           "  gid 0x2  kept 'p' from old.idx  vs 't' from new.idx\n"))
        << r.out;
    EXPECT_NE(r.out.find("wrote " + out("m.idx") + " (6 records)"), std::string::npos) << r.out;

    const Database merged = loadDatabase(out("m.idx"));
    ASSERT_TRUE(merged.valid);
    EXPECT_EQ(gidsOf(merged), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(payloadText(merged, 1), "old picture");
    // The header words come from the first input, not from the newer file with its 9s.
    EXPECT_EQ(merged.header, (std::array<std::uint32_t, 4>{4, 0, 0, 0}));
}

// Also covers the long output option and an option placed after the input files.
TEST_F(CliTransform, MergeWithLastPolicyLetsLaterFilesWin) {
    const auto r = cli({"merge", "--output", out("m.idx"), older, newer, "--policy", "last"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("  gid 0x2  kept 't' from new.idx  vs 'p' from old.idx\n"), std::string::npos) << r.out;
    const Database merged = loadDatabase(out("m.idx"));
    // The order is the same as under the default policy: the winning gid 2 takes the place of the
    // one it replaces, so its payload is still at index 1.
    EXPECT_EQ(gidsOf(merged), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(payloadText(merged, 1), "new two");
}

// The unreadable file comes first, so the merge has to carry on past it. It is reported on the
// error stream, yet the exit code stays 0 and the summary still lists it with 0 new records.
TEST_F(CliTransform, MergeSkipsAFileThatDoesNotParseWhenAsked) {
    const auto r = cli({"merge", "-o", out("m.idx"), broken, older, "--skip-invalid"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "tallowmere-cli: skipping " + broken + ": " + brokenError + "\n");
    EXPECT_NE(r.out.find("  + 0 new record(s) from broken.idx\n  + 3 new record(s) from old.idx\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(loadDatabase(out("m.idx")).records.size(), 3u);
}

// The target is also the first input, so its records must be read before the file is replaced. The
// 6 records at the end prove that: 3 from the old content plus gids 4, 5 and 6.
TEST_F(CliTransform, MergeOverAnExistingFileReportsTheBackup) {
    const std::string target = out("m.idx");
    fs::copy_file(older, target);
    const auto r = cli({"merge", "-o", target, target, newer});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto at = r.out.find("backup: ");
    ASSERT_NE(at, std::string::npos) << r.out;
    // The 8 is the length of "backup: ". With the label at 20 and the line end at 40, the name
    // starts at 28 and has 40 - 20 - 8 = 12 characters.
    const std::string backup = r.out.substr(at + 8, r.out.find('\n', at) - at - 8);
    // Only the file name is taken from the printed text and looked up in the test folder, so the
    // backup must lie beside the target. Its bytes must equal the older file, of which the target
    // was a copy.
    EXPECT_EQ(readFileBytes(fs::path(dir.path()) / fs::path(backup).filename()), readFileBytes(older));
    EXPECT_EQ(loadDatabase(target).records.size(), 6u);
}

// Failures write nothing at all.
struct FailureCase {
    const char* name;
    std::vector<std::string> args;  // "@out" is the output file, "@old"/"@new"/"@bad" the inputs
    int exitCode;
    // The empty string works as a wildcard because find returns 0 for it, even when nothing was
    // printed.
    const char* errPart;            // "" for any message
};

class CliTransformFailure : public CliTransform, public ::testing::WithParamInterface<FailureCase> {};

// The parameter list is built before any fixture exists, so the cases hold placeholders that are
// swapped for real paths here. Besides the listed ones, "@nodir" names an output in a folder that
// does not exist. Other words pass through unchanged.
TEST_P(CliTransformFailure, ExitsWithoutWriting) {
    const FailureCase& c = GetParam();
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        if (a == "@out") args.push_back(out("result.idx"));
        else if (a == "@nodir") args.push_back(dir.file("missing-folder/result.idx"));
        else if (a == "@old") args.push_back(older);
        else if (a == "@new") args.push_back(newer);
        else if (a == "@bad") args.push_back(broken);
        else args.push_back(a);
    }
    // Counted after the inputs are written, so any extra entry afterwards comes from the command.
    // This matters most for "@nodir", where the check on result.idx cannot notice a folder or
    // temporary file being created.
    const std::size_t before = filesIn(dir.path());
    const auto r = cli(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.out << r.err;
    EXPECT_NE(r.err.find(c.errPart), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out("result.idx")));
    EXPECT_EQ(filesIn(dir.path()), before) << "no temporary or partial file left behind";
}

// Exit code 2 stands for a wrong command line, 1 for input that cannot be used or output that
// cannot be written. The last argument turns the case name into the test name, so names must be
// unique and limited to characters the test framework accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, CliTransformFailure,
    ::testing::Values(
        FailureCase{"MergeNoValidInput", {"merge", "-o", "@out", "@bad", "@bad", "--skip-invalid"}, 1,
                    "no valid input databases"},
        FailureCase{"MergeBadPolicy", {"merge", "-o", "@out", "@old", "--policy", "middle"}, 2, "--policy"},
        FailureCase{"MergeNoInputFile", {"merge", "-o", "@out"}, 2, "Usage: tallowmere-cli merge"},
        FailureCase{"MergeUnwritable", {"merge", "-o", "@nodir", "@old"}, 1, "could not write"},
        FailureCase{"HarvestCurrentBroken", {"harvest", "@bad", "@new", "@out"}, 1, ""},
        FailureCase{"HarvestSourceBroken", {"harvest", "@old", "@bad", "@out"}, 1, ""},
        FailureCase{"HarvestMissingOut", {"harvest", "@old", "@new"}, 2, "Usage:"},
        FailureCase{"HarvestUnwritable", {"harvest", "@old", "@new", "@nodir"}, 1, "could not write"},
        FailureCase{"DownconvertBroken", {"downconvert", "@bad", "@out"}, 1, ""},
        FailureCase{"DownconvertBothModes", {"downconvert", "@new", "@out", "--keep-binary", "--harvest-only"}, 2,
                    "--keep-binary"},
        FailureCase{"DownconvertUnwritable", {"downconvert", "@new", "@nodir"}, 1, "could not write"}),
    [](const auto& info) { return std::string(info.param.name); });

// Complements the failure cases with an empty errPart: the loader's message is known only at run
// time and so cannot stand in their static table. Both input positions of harvest are covered.
TEST_F(CliTransform, BrokenInputsNameTheirError) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"harvest", broken, newer, out("r.idx")},
                                                                  {"harvest", older, broken, out("r.idx")},
                                                                  {"downconvert", broken, out("r.idx")}}) {
        const auto r = cli(args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find(brokenError), std::string::npos) << r.err;
    }
}

// Of the 5 source records, gids 2 and 1 are kept as text and gid 4 is lifted to 'p', giving 3.
// Gids 5 and 6 are skipped. The report covers the source alone, so it is the same with and without
// --overwrite.
const char* const kHarvestText =
    "Harvest -> AOL 4.0 report\n"
    "  source records      : 5\n"
    "  kept (harvested)    : 3\n"
    "        type 't'    : 2\n"
    "        type 'p'    : 1\n"
    "  images lifted b->p  : 1\n"
    "        GIF : 1\n"
    "  skipped             : 2\n"
    "        opaque binary : 1\n"
    "        deleted       : 1\n"
    "  skipped sample:\n"
    "        - gid 0x5 type binary skipped: opaque 8/9.x binary (6 bytes)\n"
    "        - gid 0x6 type atoms skipped: deleted (tombstone)\n";

struct HarvestCase {
    const char* name;
    bool overwrite;
    // Expected gids in file order; the test also derives record positions and the record count
    // from this list.
    std::vector<std::uint32_t> gids;
    const char* gid2Payload;
    std::uint32_t header0;
    const char* mergeText;
};

class CliHarvest : public CliTransform, public ::testing::WithParamInterface<HarvestCase> {};

TEST_P(CliHarvest, MergesHarvestedContentWithTheChosenWinner) {
    const HarvestCase& c = GetParam();
    std::vector<std::string> args{"harvest", older, newer, out("h.idx")};
    if (c.overwrite) args.push_back("--overwrite");
    const auto r = cli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Compares the complete output, so any added, missing or reordered line fails.
    EXPECT_EQ(r.out, std::string(kHarvestText) + "\n" + c.mergeText + "wrote " + out("h.idx") + " (" +
                         std::to_string(c.gids.size()) + " records)\n");

    const Database result = loadDatabase(out("h.idx"));
    ASSERT_TRUE(result.valid);
    EXPECT_EQ(gidsOf(result), c.gids);
    // Finds the position of gid 2 in the expected list: index 1 when the current file wins, 0 with
    // --overwrite. This is right only while the actual order matches that list.
    EXPECT_EQ(payloadText(result, static_cast<std::size_t>(
                                      std::find(c.gids.begin(), c.gids.end(), 2u) - c.gids.begin())),
              c.gid2Payload);
    EXPECT_EQ(result.header[0], c.header0);
    const auto lifted = std::find(c.gids.begin(), c.gids.end(), 4u) - c.gids.begin();
    // Gid 4 was stored as 'b' in the source, so 'p' shows that the lifted type reached the written
    // file.
    EXPECT_EQ(result.records[static_cast<std::size_t>(lifted)].typeLetter(), 'p');
}

// The winner is merged first, which decides order and header as well as payload. With --overwrite
// the harvested gids 2, 4, 1 lead, gid 3 follows from the old file, and the first header word is 9
// instead of 4. Either way 3 + 3 records become 4.
INSTANTIATE_TEST_SUITE_P(
    Winners, CliHarvest,
    ::testing::Values(HarvestCase{"KeepCurrent", false, {1, 2, 3, 4}, "old picture", 4,
                                  "merged 2 input(s), 6 records -> 4 unique records\n"
                                  "collisions (gid in >1 input): 2   of which genuine conflicts (payload differs): 1\n"
                                  "  + 3 new record(s) from old.idx\n"
                                  "  + 1 new record(s) from harvested\n"
                                  "conflicts:\n"
                                  "  gid 0x2  kept 'p' from old.idx  vs 't' from harvested\n"},
                      HarvestCase{"Overwrite", true, {2, 4, 1, 3}, "new two", 9,
                                  "merged 2 input(s), 6 records -> 4 unique records\n"
                                  "collisions (gid in >1 input): 2   of which genuine conflicts (payload differs): 1\n"
                                  "  + 3 new record(s) from harvested\n"
                                  "  + 1 new record(s) from old.idx\n"
                                  "conflicts:\n"
                                  "  gid 0x2  kept 't' from harvested  vs 'p' from old.idx\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Which binary records survive, by the era of the file and the option given.
struct DownconvertCase {
    const char* name;
    bool newerEra;
    const char* option;  // "" for none
    bool binaryKept;
};

class CliDownconvert : public CliTransform, public ::testing::WithParamInterface<DownconvertCase> {};

TEST_P(CliDownconvert, ModeFollowsOptionOrEra) {
    const DownconvertCase& c = GetParam();
    FileBuilder builder;
    // The 'p' record is the only difference between the two sources, so it alone makes the default
    // mode differ. It also raises the base count from 60 to 61.
    if (!c.newerEra) builder.record(rec(0x100, 'p', "picture"));
    for (std::uint32_t gid = 1; gid <= 60; ++gid) builder.record(rec(gid, 't', "text"));
    // The order matters: the 'x' record is dropped in every mode, which leaves the GIF record last
    // in the result, where the test looks for it.
    builder.record(rec(0x200, 'b', "opaque blob")).record(rec(0x300, 'b', kGif)).record(rec(0x400, 'x', "other"));
    const std::string source = builder.writeTo(dir.path() / "source.idx");
    const Bytes sourceBytes = readFileBytes(source);

    std::vector<std::string> args{"downconvert", source, out("d.idx")};
    // Comparing through string_view checks the text rather than the pointer. Without this test an
    // empty argument would be passed to the command.
    if (std::string_view(c.option) != "") args.push_back(c.option);
    const auto r = cli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(readFileBytes(source), sourceBytes) << "the source file stays as it was";

    const Database result = loadDatabase(out("d.idx"));
    ASSERT_TRUE(result.valid);
    const std::size_t base = c.newerEra ? 60 : 61;
    // Keeping binaries leaves both 'b' records, otherwise only the lifted GIF remains. A newer
    // file by default gives 60 + 1 = 61, an older one 61 + 2 = 63.
    ASSERT_EQ(result.records.size(), base + (c.binaryKept ? 2 : 1));
    const Record& gif = result.records.back();
    EXPECT_EQ(gif.gid, 0x300u);
    EXPECT_EQ(gif.typeLetter(), c.binaryKept ? 'b' : 'p');
    EXPECT_TRUE(startsWith(r.out, "Harvest -> AOL 4.0 report\n")) << r.out;
    // The 'x' record is skipped in both modes; the opaque blob adds a second skip only when
    // binaries are not kept.
    const std::string skipped = c.binaryKept ? "  skipped             : 1\n        opaque binary : 0\n"
                                             : "  skipped             : 2\n        opaque binary : 1\n";
    EXPECT_NE(r.out.find(skipped), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("gid 0x400 type 'x' skipped: not a 4.0 content type"), std::string::npos) << r.out;
}

// Two cases pin the default for each era, and the other two set the option that goes against that
// default.
INSTANTIATE_TEST_SUITE_P(Modes, CliDownconvert,
                         ::testing::Values(DownconvertCase{"NewerDefaultsToHarvestOnly", true, "", false},
                                           DownconvertCase{"OlderDefaultsToKeepEverything", false, "", true},
                                           DownconvertCase{"KeepBinaryOnNewer", true, "--keep-binary", true},
                                           DownconvertCase{"HarvestOnlyOnOlder", false, "--harvest-only", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallow
