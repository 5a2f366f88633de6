// The contract of tallowmere-cli's basic commands and of the window program's --detect.
#include "cli_runner.h"

#include "core/reader.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

namespace tallow {
namespace {

using namespace fixture;
using clitest::cli;
namespace fs = std::filesystem;

// Runs the command-line program as a child process and compares its exit status, standard output
// and standard error with exact expected values. CliCore writes two databases before each test,
// one that parses without issues and one with planted damage, and the tests pass their paths to
// the commands. Files that repair and export produce are read back through the core reader or byte
// by byte, so the result does not rest on the program's own report. Exit status 0 means done, 1 a
// file or record that could not be served, and 2 a malformed command line. The Detect fixture does
// the same for the window program, started from a copy in a private folder tree.
class CliCore : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests refer to these records by index and position. The file header takes 25 bytes and a
        // record header 26, so the records start at 25, 25+26+5 = 56 and 56+26+3 = 85. Records 0
        // and 2 share gid 0x2a on purpose, so that a lookup by gid has two candidates; record 1 is
        // stored encoded, so its raw and decoded payloads can be told apart.
        clean = FileBuilder()
                    .headerWords(1, 2, 3, 0xabcdef01)
                    .record(rec(0x2a, 't', "hello"))
                    .record(rec(0x2b, 'b', bytesOf({0x01, 0x02, 0xA5})).enc())
                    .record(rec(0x2a, 'p', "second"))
                    .writeTo(dir.path() / "clean.idx");
        // Three faults in file order: an offset field that disagrees with the record's position,
        // four stray bytes between records, and a last record that declares 50 payload bytes but
        // loses 10 of them to the cut. Changing any payload length here shifts the positions that
        // the issues test expects.
        damaged = FileBuilder()
                      .record(rec(7, 'a', "x").offset(0))
                      .garbage("junk")
                      .record(rec(8, 't', Bytes(50, 'y')).declared(50))
                      .cut(10)
                      .writeTo(dir.path() / "damaged.idx");
    }
    TempDir dir;
    std::string clean, damaged;
};

TEST_F(CliCore, InfoOfAValidFile) {
    // Only the text before "era:" is compared, so the wording of the era lines is pinned in one
    // place, the next test.
    const auto r = cli({"info", clean});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out.substr(0, r.out.find("era:")),
              "path: " + clean + "\nvalid: yes\nheader: 0x00000001 0x00000002 0x00000003 0xabcdef01\nrecords: 3\nissues: 0\n");
}

TEST_F(CliCore, InfoNamesTheEra) {
    const auto r = cli({"info", clean});
    EXPECT_NE(r.out.find("\nissues: 0\nera: AOL 3.0-7.0 era (or CompuServe)\n"
                         "era-detail: 3 recs: 1 pic, 0 atom, 1 bin, 1 text; picture records present\n"),
              std::string::npos)
        << r.out;
}

TEST_F(CliCore, JsonCarriesTheSameFields) {
    const auto info = cli({"info", clean, "--json"});
    EXPECT_EQ(info.exitCode, 0);
    for (const char* field : {"\"valid\": true", "\"recordCount\": 3", "\"issueCount\": 0", "\"header\": [",
                              "\"0xabcdef01\"", "\"era\": \"AOL 3.0-7.0 era (or CompuServe)\""})
        EXPECT_NE(info.out.find(field), std::string::npos) << field << "\n" << info.out;
    // With --json a load failure leaves standard output empty and puts the message on standard
    // error, so a consumer never receives half a document.
    const auto bad = cli({"info", dir.file("missing.idx"), "--json"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, "") << "a file that does not load gives no document";
    EXPECT_EQ(bad.err, "tallowmere-cli: cannot open file: " + dir.file("missing.idx") + ": No such file or directory\n");

    // The filter keeps the record's index in the whole file, 2, rather than renumbering the
    // matches from 0. The expected flags value 112 is 0x70, the code of the letter 'p', and gid 42
    // is 0x2a in decimal.
    const auto list = cli({"list", clean, "--json", "--type", "p"});
    EXPECT_EQ(list.exitCode, 0);
    // One compact object a line.
    for (const char* field : {"\"index\":2", "\"gid\":42,", "\"gidHex\":\"0x0000002a\"", "\"type\":\"picture\"",
                              "\"typeLetter\":\"p\"", "\"flags\":112,", "\"flagNames\":[]", "\"size\":6,",
                              "\"filePos\":85,", "\"note\":null"})
        EXPECT_NE(list.out.find(field), std::string::npos) << field << "\n" << list.out;
    EXPECT_EQ(list.out.find("\"index\":0"), std::string::npos) << "the filter applies";
}

TEST_F(CliCore, InfoOfFilesThatDoNotParse) {
    writeFileBytes(dir.path() / "bad.idx", bytesOf("not a database at all, clearly"));
    const auto bad = cli({"info", dir.file("bad.idx")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.out, "path: " + dir.file("bad.idx") +
                           "\nvalid: no\nerror: not an AOLDB-25 file (bad magic)\nheader: 0x00000000 0x00000000 "
                           "0x00000000 0x00000000\nrecords: 0\nissues: 0\n");
    // Without --json the load error is part of the report on standard output, unlike the JSON
    // form, and the exit status is 1 in both.
    const auto missing = cli({"info", dir.file("missing.idx")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.out.find("error: cannot open file: " + dir.file("missing.idx") + ": No such file or directory\n"),
              std::string::npos)
        << missing.out;
}

TEST_F(CliCore, IssuesListPositionAndText) {
    const auto r = cli({"issues", damaged});
    EXPECT_EQ(r.exitCode, 0);
    // The first record spans 25 to 52, which is 26 header bytes plus one of payload. The reader
    // then meets "junk", whose four bytes read as a little-endian number give 0x6b6e756a, and
    // resumes at 56. From there 26 header bytes and 40 of the declared 50 payload bytes are left.
    // Finding issues is still a success, hence exit status 0.
    EXPECT_EQ(r.out,
              "25\trecord at 25 offset field 0 != file position 25\n"
              "52\tbad record magic 0x6b6e756a at 52; resynced to 56\n"
              "56\trecord at 56 declares length 50 but only 40 bytes remain (truncated)\n");
    EXPECT_EQ(cli({"issues", clean}).out, "");
}

TEST_F(CliCore, PayloadDecodedRawAndByGid) {
    EXPECT_EQ(cli({"payload", clean, "0"}).out, "hello");
    EXPECT_EQ(cli({"payload", clean, "1"}).out, std::string("\x01\x02\xA5", 3));
    // The --raw output has to equal the encoded bytes as they lie in the file, while the call
    // without it gives back the three original bytes.
    const Bytes stored = encoded(bytesOf({0x01, 0x02, 0xA5}));
    EXPECT_EQ(cli({"payload", clean, "1", "--raw"}).out, std::string(stored.begin(), stored.end()));
    EXPECT_EQ(cli({"payload", clean, "0x2a"}).out, "hello") << "a gid names the first record with it";
    // The prefix and the digits of a gid are accepted in upper case too.
    EXPECT_EQ(cli({"payload", clean, "0X2B"}).out, std::string("\x01\x02\xA5", 3));
}

TEST_F(CliCore, HexdumpWithLimit) {
    EXPECT_EQ(cli({"hexdump", clean, "0"}).out,
              "00000000  68 65 6c 6c 6f                                    |hello|\n");
    // The closing "..." line appears only when the limit cuts the payload short: "second" has 6
    // bytes and 2 are shown. The dump of "hello" above has no such line.
    EXPECT_EQ(cli({"hexdump", clean, "2", "--limit", "2"}).out,
              "00000000  73 65                                             |se|\n... (2 of 6 bytes)\n");
}

TEST_F(CliCore, RecordReferencesThatDoNotResolve) {
    struct Case { const char* rec; int code; };
    // Plain numbers are indexes, so "3" is one past the last of three records. "0x100000000" needs
    // 33 bits and must fail rather than wrap round to gid 0. "-1" differs from the others in
    // counting as a usage error, status 2.
    for (const Case& c : {Case{"3", 1}, Case{"0x99", 1}, Case{"-1", 2}, Case{"abc", 1}, Case{"0x", 1},
                          Case{"0x100000000", 1}}) {
        const auto r = cli({"payload", clean, c.rec});
        EXPECT_EQ(r.exitCode, c.code) << c.rec;
        EXPECT_EQ(r.out, "") << c.rec;
        EXPECT_EQ(r.err.rfind("tallowmere-cli: ", 0), 0u) << c.rec << ": " << r.err;
    }
}

TEST_F(CliCore, RepairWritesACleanCopyAndABackup) {
    const std::string out = dir.file("out.idx");
    auto first = cli({"repair", damaged, out});
    // The steps below read the written file, so a failure here ends the test at once.
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "wrote " + out + " (2 records)\n");
    const Database repaired = loadDatabase(out);
    EXPECT_TRUE(repaired.valid);
    EXPECT_TRUE(repaired.issues.empty());
    // The stray bytes are dropped, but the truncated record is kept, so both records survive.
    EXPECT_EQ(repaired.records.size(), 2u);

    // Read before the second repair, because that run replaces the same output file and the backup
    // must hold these earlier bytes.
    const Bytes before = readFileBytes(out);
    auto second = cli({"repair", clean, out});
    ASSERT_EQ(second.exitCode, 0) << second.err;
    // The match refers into second.out, so that string has to outlive m. The captured group is the
    // backup's path, up to the end of its line.
    std::smatch m;
    ASSERT_TRUE(std::regex_search(second.out, m, std::regex("backup: (.*\\.bak)\n")));
    EXPECT_EQ(readFileBytes(m[1].str()), before);
    EXPECT_EQ(readFileBytes(out), readFileBytes(clean)) << "a clean file comes back byte for byte";
}

TEST_F(CliCore, RepairCarriesTheNotes) {
    // Notes live beside a database in a file with ".notes" added to its full name, one line per
    // gid: eight hex digits, a tab and the text. A repaired copy gets its own notes file with the
    // same bytes.
    writeFileBytes(clean + ".notes", bytesOf("0000002a\tremember this\n"));
    ASSERT_EQ(cli({"repair", clean, dir.file("copy.idx")}).exitCode, 0);
    EXPECT_EQ(readFileBytes(dir.file("copy.idx") + ".notes"), bytesOf("0000002a\tremember this\n"));
}

TEST_F(CliCore, ExportRange) {
    const std::string out = dir.file("range.idx");
    // Both ends are included, so 1 to 2 gives two records, and the first of them is gid 0x2b,
    // index 1 of the source.
    const auto r = cli({"export", clean, out, "--first", "1", "--last", "2"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "wrote " + out + " (2 records)\n");
    const Database db = loadDatabase(out);
    ASSERT_EQ(db.records.size(), 2u);
    EXPECT_EQ(db.records[0].gid, 0x2bu);
    EXPECT_EQ(db.header[3], 0xabcdef01u) << "the header words travel with the records";
    EXPECT_EQ(cli({"export", clean, dir.file("all.idx")}).out, "wrote " + dir.file("all.idx") + " (3 records)\n");

    // Past the database's end is a failure; a range that contradicts itself a usage error.
    for (const auto& [args, code] : std::vector<std::pair<std::vector<std::string>, int>>{
             {{"--first", "2", "--last", "1"}, 2}, {{"--first", "0", "--last", "3"}, 1}, {{"--first", "5"}, 1}}) {
        // The valid indexes are 0 to 2, so --last 3 and --first 5 reach past the end, while 2 to 1
        // is wrong whatever the file holds. All three must stop before an output file is created.
        std::vector<std::string> full = {"export", clean, dir.file("bad.idx")};
        full.insert(full.end(), args.begin(), args.end());
        EXPECT_EQ(cli(full).exitCode, code) << args[1];
        EXPECT_FALSE(fs::exists(dir.file("bad.idx")));
    }
}

TEST_F(CliCore, WriteFailuresLeaveNoFile) {
    const std::string out = dir.file("no-such-folder/out.idx");
    const auto r = cli({"repair", clean, out});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(clitest::sameSystemMessage(r.err, "tallowmere-cli: could not write " + out + ": No such file or directory\n"))
        << r.err;
    // The missing parent folder is reported, not created on the way.
    EXPECT_FALSE(fs::exists(dir.path() / "no-such-folder"));
    EXPECT_EQ(cli({"export", damaged, dir.path().string()}).exitCode, 1) << "a folder as target";
    EXPECT_TRUE(fs::is_directory(dir.path()));
}

TEST_F(CliCore, UsageErrors) {
    // The cases cover no command, an unknown command, too few or too many arguments, option values
    // that are not numbers, and an unknown option. Names such as "x" need no file behind them,
    // since the status expected is 2 and not the 1 of a failed load.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"frobnicate"}, {"info"}, {"info", "a", "b"}, {"payload", "x"}, {"hexdump", "x", "0", "--limit", "many"},
        {"export", "a", "b", "--first", "one"}, {"info", "--no-such-option", "x"},
    };
    for (const auto& args : cases) {
        const auto r = cli(args);
        // The first case has no arguments, so args[0] may not be read for it.
        EXPECT_EQ(r.exitCode, 2) << (args.empty() ? "" : args[0]);
        EXPECT_EQ(r.err.rfind("tallowmere-cli: ", 0), 0u);
    }
}

TEST_F(CliCore, HelpAndVersion) {
    const auto help = cli({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The newline and indent before the name and the space after it tie the match to an entry in
    // the command list, so a mention of the word elsewhere in the help does not count.
    for (const char* command : {"info", "issues", "list", "payload", "hexdump", "repair", "export"})
        EXPECT_NE(help.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
    const auto sub = cli({"repair", "--help"});
    EXPECT_EQ(sub.exitCode, 0);
    EXPECT_NE(sub.out.find("repair FILE OUT"), std::string::npos);
    const auto version = cli({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(std::regex_match(version.out, std::regex("tallowmere-cli \\d+\\.\\d+\\.\\d+\n")));
}

// --detect looks beside the program and in its four nearest ancestors, so each case runs a
// copy of the program placed five folders deep in a tree of its own.
class Detect : public ::testing::Test {
protected:
    void SetUp() override {
        // Counting up from bin, the ancestors are l4, l3, l2 and l1, and the temporary folder
        // itself is the fifth. The depth matters: with fewer levels the search would leave the
        // temporary folder and could find a real main.idx on the machine.
        exeDir = dir.path() / "l1" / "l2" / "l3" / "l4" / "bin";
        fs::create_directories(exeDir);
        fs::copy_file(clitest::binPath("tallowmere"), exeDir / (std::string("tallowmere") + fixture::kProgramSuffix));
    }
    clitest::RunResult detect(std::vector<std::string> extra = {}) {
        // The option goes first and any extra arguments follow it, which lets a test show that
        // they do not disturb the search.
        extra.insert(extra.begin(), "--detect");
        // The offscreen platform lets the Qt program start on a machine without a display.
        return clitest::run(utf8Of(exeDir / (std::string("tallowmere") + fixture::kProgramSuffix)), extra,
                            {"QT_QPA_PLATFORM=offscreen"});
    }
    void touch(const fs::path& p) {
        fs::create_directories(p.parent_path());
        writeFileBytes(p, bytesOf("x"));
    }
    TempDir dir;
    fs::path exeDir;
};

TEST_F(Detect, IdbWinsBesideTheProgram) {
    touch(exeDir / "main.idx");
    touch(exeDir / "idb" / "main.idx");
    // Both candidates exist beside the program, and the one in the idb subfolder is preferred.
    const auto r = detect({"more", "arguments"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, (exeDir / "idb" / "main.idx").string() + "\n");
}

TEST_F(Detect, FourthAncestorYesFifthNo) {
    touch(dir.path() / "l1" / "main.idx");  // the fourth ancestor of bin/
    EXPECT_EQ(detect().out, (dir.path() / "l1" / "main.idx").string() + "\n");
    // The nearer file has to go first, or the search would stop there and never show whether the
    // fifth ancestor is ignored.
    fs::remove(dir.path() / "l1" / "main.idx");
    touch(dir.path() / "main.idx");  // the fifth
    const auto r = detect();
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "(no AOL main.idx detected near the exe)\n");
}

TEST_F(Detect, AFolderNamedMainIdxDoesNotCount) {
    // A folder with the right name is passed over and the search goes on to the parent, where a
    // regular file is found.
    fs::create_directories(exeDir / "main.idx");
    touch(exeDir.parent_path() / "main.idx");
    EXPECT_EQ(detect().out, (exeDir.parent_path() / "main.idx").string() + "\n");
}

}  // namespace
}  // namespace tallow
