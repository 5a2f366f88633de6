// tallowmere-cli atoms: the Atoms pane text of one record, with the atom-name file found
// beside the program, named on the command line, or named by AOLDB_ATOMS.
#include "cli_runner.h"
#include "tests/support/fixture.h"

#include <QtGlobal>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>

#include <stdlib.h>

namespace tallow {
namespace {

using CliResult = clitest::RunResult;
using fixture::bytesOf;
using fixture::FileBuilder;
using fixture::rec;

// The text opens with its own line break, so an empty listing without names prints one blank line
// and then the note. After a non-empty listing the tests expect a further line break in front of
// it, which makes two blank lines.
const std::string kNote = "\n(note: atoms-verified.tsv not loaded; names unresolved)";

// Atoms named in data/atoms-verified.tsv: UNI 1 and 4 (manual), CM 1; protocol 6 has no name.
const Bytes kNamedStream = bytesOf({0x00, 0x01, 0x00, 0x64, 0x0A, 0x01, 0x01, 0x07, 0x26, 0x66, 0x01, 0x02, 0x03});

// Base of all three suites here. GoogleTest runs the suite setup once for each suite, so the two
// parameterized suites derived from this class build their own copy of the folder through the same
// static pointer.
class CliAtomsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Only the runs that set it see an atom-name file named in the environment.
        qunsetenv("AOLDB_ATOMS");
        // Must come before the first path() call, which dereferences dir_.
        dir_ = std::make_unique<fixture::TempDir>();
        // Tests name a record by position, 0 to 3, or by gid, 0x100 to 0x103, so the order of
        // these calls matters. Record 1 is text, record 2 is stored encoded and its stream ends
        // early, and record 3 is an atom record with an empty payload.
        FileBuilder()
            .record(rec(0x100, 'a', kNamedStream))
            .record(rec(0x101, 't', "hello"))
            .record(rec(0x102, 'a', bytesOf({0x00, 0x01, 0x00, 0x00, 0x04, 0x7F})).enc())
            .record(rec(0x103, 'a', Bytes{}))
            .writeTo(path("main.idx"));
        // These names differ from those in the bundled file, so the output shows which file was
        // read. CM has no row here and prints as CM_1. The row for 6 must not give protocol 6 a
        // name: the expected line stays proto6_6.
        fixture::writeFileBytes(path("own.tsv"), bytesOf("name\tnumber\n"
                                                         "UNI_first\t1\n"
                                                         "UNI_\xff\t4\n"
                                                         "proto_junk\t6\n"));
        // A folder exists as a path but cannot be read as a name file, which separates "found but
        // not loaded" from "not there".
        std::filesystem::create_directory(path("folder.tsv"));
    }
    // Releases the folder at the end of each suite, so the next one starts from a null pointer.
    static void TearDownTestSuite() { dir_.reset(); }

    static std::string path(const std::string& name) { return dir_->file(name); }

    // Runs "tallowmere-cli atoms ARGS", with AOLDB_ATOMS set only when a value is given.
    static CliResult atoms(std::vector<std::string> args, std::optional<std::string> envAtoms = std::nullopt) {
        // The arguments are taken by value, so putting the command name in front leaves the
        // caller's list alone.
        args.insert(args.begin(), "atoms");
        std::vector<std::string> env;
        // Tests whether a value was given, not whether it is empty: an empty string would still
        // set the variable.
        if (envAtoms) env.push_back("AOLDB_ATOMS=" + *envAtoms);
        return clitest::cli(args, env);
    }

    static inline std::unique_ptr<fixture::TempDir> dir_;
};

TEST_F(CliAtomsTest, NamesFromTheFileBesideTheProgram) {
    const CliResult r = atoms({path("main.idx"), "0"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "atom$UNI_start_stream\n"
              "atom$UNI_wait_on/*manual*/\n"
              "atom$CM_tool_open <07>\n"
              "atom$proto6_6 <010203>\n");
    EXPECT_EQ(r.err, "");
}

// Picks the record by gid, where the test above uses its position; both mean the first record.
TEST_F(CliAtomsTest, NamesFromTheFileGivenWithAtoms) {
    const CliResult r = atoms({path("main.idx"), "0x100", "--atoms", path("own.tsv")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The name that is not UTF-8 reads as the pane shows it, with a replacement character.
    EXPECT_EQ(r.out,
              "atom$UNI_first\n"
              "atom$UNI_\xef\xbf\xbd\n"
              "atom$CM_1 <07>\n"
              "atom$proto6_6 <010203>\n");
}

// The environment names the folder that cannot load. Had it won over --atoms, the first line would
// be atom$UNI_1.
TEST_F(CliAtomsTest, TheOptionBeatsTheEnvironment) {
    const CliResult r = atoms({path("main.idx"), "0", "--atoms", path("own.tsv")}, path("folder.tsv"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Compares the first line with its line break: 5 characters of "atom$", 9 of the name and 1
    // for the break make 15.
    EXPECT_EQ(r.out.substr(0, 15), "atom$UNI_first\n");
}

TEST_F(CliAtomsTest, NamesFromTheFileInTheEnvironment) {
    const CliResult r = atoms({path("main.idx"), "0"}, path("own.tsv"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 15), "atom$UNI_first\n");
}

// A path that exists is settled on even if it fails to load: there is no second try with the file
// beside the program, and the exit status stays 0. The same folder given with --atoms is an error,
// as the failure cases below show.
TEST_F(CliAtomsTest, AFoundFileThatDoesNotLoadLeavesNamesUnresolved) {
    const CliResult r = atoms({path("main.idx"), "0"}, path("folder.tsv"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "atom$UNI_1\natom$UNI_4\natom$CM_1 <07>\natom$proto6_6 <010203>\n\n" + kNote + "\n");
}

TEST_F(CliAtomsTest, AMissingEnvironmentFileFallsBackToTheOneBesideTheProgram) {
    const CliResult r = atoms({path("main.idx"), "0"}, path("nothing-here.tsv"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 22), "atom$UNI_start_stream\n");
}

// A long listing is written in batches; a batch whose names hold control characters is
// escaped like any printed text, while the plain batches before it are written unchanged.
TEST_F(CliAtomsTest, ControlCharactersInNamesAreEscapedAfterPlainBatches) {
    // Each plain line is 15 bytes, so this part of the output comes to 600000 bytes.
    constexpr int kPlainLines = 40000;  // more than two batches
    // The first atom, number 0, has no row in names.tsv and so prints as UNI_0.
    Bytes stream = bytesOf({0x00, 0x00, 0x00});
    stream.insert(stream.end(), kPlainLines, 0x61);  // UNI atom 1, again and again
    stream.push_back(0x62);                          // then UNI atom 2 once
    fixture::TempDir dir;
    FileBuilder().record(rec(0x200, 'a', stream)).writeTo(dir.file("long.idx"));
    fixture::writeFileBytes(dir.file("names.tsv"), bytesOf("name\tnumber\n"
                                                           "UNI_plain\t1\n"
                                                           "UNI_c\x01t\x7fl\xc2\x85x\t2\n"));
    const CliResult r = atoms({dir.file("long.idx"), "0", "--atoms", dir.file("names.tsv")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    std::string expected = "atom$UNI_0\n";
    for (int i = 0; i < kPlainLines; ++i) expected += "atom$UNI_plain\n";
    expected += "atom$UNI_c\\x01t\\x7fl\\u0085x\n";
    // Compares the whole text, so a line lost, doubled or changed where two batches meet fails the
    // test.
    EXPECT_EQ(r.out, expected);
}

struct RecordCase {
    const char* label;
    // A position such as "1" or a gid such as "0x101", passed on as typed.
    const char* rec;
    bool namesLoaded;   // AOLDB_ATOMS points at a folder otherwise, so nothing loads
    std::string out;
};

class CliAtomsRecordTest : public CliAtomsTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(CliAtomsRecordTest, PrintsThePaneText) {
    const RecordCase& c = GetParam();
    // With names wanted, no environment value is passed and the file beside the program is used.
    const CliResult r = c.namesLoaded ? atoms({path("main.idx"), c.rec})
                                      : atoms({path("main.idx"), c.rec}, path("folder.tsv"));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
}

// Each of records 1 to 3 runs with and without names. The note follows an atom record even if its
// stream is empty, but not a text record, which has no names to resolve.
INSTANTIATE_TEST_SUITE_P(
    Records, CliAtomsRecordTest,
    ::testing::Values(RecordCase{"textRecord", "1", true, "(not an atom record)\n"},
                      RecordCase{"textRecordUnloaded", "0x101", false, "(not an atom record)\n"},
                      RecordCase{"encodedCutStream", "2", true,
                                 "atom$UNI_start_stream\natom$UNI_wait_on/*manual*/\n/* stream truncated */\n"},
                      RecordCase{"encodedCutStreamUnloaded", "2", false,
                                 "atom$UNI_1\natom$UNI_4\n/* stream truncated */\n\n" + kNote + "\n"},
                      RecordCase{"emptyStream", "3", true, ""},
                      RecordCase{"emptyStreamUnloaded", "0x103", false, kNote + "\n"}),
    [](const auto& info) { return std::string(info.param.label); });

struct FailureCase {
    const char* label;
    std::vector<std::string> args;   // after "atoms"; "@" stands for the fixture folder
    int exitCode;
    // Looked for anywhere in standard error, so the cases need not spell out the full message.
    const char* errPart;
};

class CliAtomsFailureTest : public CliAtomsTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(CliAtomsFailureTest, ReportsAndPrintsNothing) {
    std::vector<std::string> args = GetParam().args;
    // The paths are filled in here because the case list is built before the suite setup has made
    // the folder.
    for (auto& a : args)
        if (!a.empty() && a[0] == '@') a = path(a.substr(1));
    const CliResult r = atoms(args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(GetParam().errPart), std::string::npos) << r.err;
}

// Wrong usage exits with 2, a request that cannot be met with 1. The fixture has four records, so
// 4 is the first position out of range.
INSTANTIATE_TEST_SUITE_P(
    Failures, CliAtomsFailureTest,
    ::testing::Values(FailureCase{"noArguments", {}, 2, "Usage: tallowmere-cli atoms FILE REC"},
                      FailureCase{"oneArgument", {"@main.idx"}, 2, "wrong number of arguments"},
                      FailureCase{"missingDatabase", {"@none.idx", "0"}, 1, "tallowmere-cli: "},
                      FailureCase{"recordOutOfRange", {"@main.idx", "4"}, 1, "no record 4"},
                      FailureCase{"unknownGid", {"@main.idx", "0x999"}, 1, "no record with gid"},
                      FailureCase{"atomsFileMissing", {"@main.idx", "0", "--atoms", "@none.tsv"}, 1,
                                  "cannot read atom-name file"},
                      FailureCase{"atomsFileIsAFolder", {"@main.idx", "0", "--atoms", "@folder.tsv"}, 1,
                                  "cannot read atom-name file"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tallow
