// tallowmere-cli list: the records that pass a filter, as tab-separated lines.
#include "tests/cli/cli_runner.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace tallow {
namespace {

using fixture::bytesOf;
using fixture::FileBuilder;
using fixture::rec;

using CliRun = clitest::RunResult;

// Runs tallowmere-cli with these arguments (no shell), capturing both outputs.
CliRun runCli(const std::vector<std::string>& args) { return clitest::cli(args); }

const std::string kHeader = "index\tgid\ttype\tflags\tlength\toffset\tfilepos\tsize\tnote\n";

class CliList : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<fixture::TempDir>();
        FileBuilder()
            .record(rec(0x2a, 't', "Hello World"))                                   // filepos 25
            .record(rec(0x1a000005, 'p', "GIF89a").offset(7))                        // 62
            .record(rec(7, 'b', bytesOf({0x00, 0x8c, 0x16, 0x00})).enc().del())      // 94
            .record(rec(100, 'a', bytesOf({0x00, 0x0c, 0x00})))                      // 124
            .record(rec(0x12, 'l', "xyz").declared(10))                              // 153
            .writeTo(path("main.idx"));
        fixture::writeFileBytes(path("main.idx.notes"), bytesOf("0000002a\tfirst\\nsecond\tthird\n"
                                                                "00000064\troom 12\n"));
        fixture::writeFileBytes(path("junk.idx"), bytesOf("not a database at all"));
    }
    static void TearDownTestSuite() { dir_.reset(); }
    static std::string path(const std::string& name) { return dir_->file(name); }

    // The index column of every listed row.
    static std::vector<int> indexes(const std::string& out) {
        std::vector<int> rows;
        std::istringstream lines(out);
        std::string line;
        std::getline(lines, line);  // header
        while (std::getline(lines, line)) rows.push_back(std::stoi(line.substr(0, line.find('\t'))));
        return rows;
    }

    static inline std::unique_ptr<fixture::TempDir> dir_;
};

TEST_F(CliList, ListsEveryRecordWithItsColumns) {
    const CliRun r = runCli({"list", path("main.idx")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kHeader +
                         "0\t0x0000002a\ttext\t0x0074 [-]\t11\t25\t25\t11\tfirst\\nsecond\\tthird\n"
                         "1\t0x1a000005\tpicture\t0x0070 [-]\t6\t7\t62\t6\t\n"
                         "2\t0x00000007\tbinary\t0x0662 [enc|del]\t4\t94\t94\t4\t\n"
                         "3\t0x00000064\tatoms\t0x0061 [-]\t3\t124\t124\t3\troom 12\n"
                         "4\t0x00000012\tlist\t0x006c [-]\t10\t153\t153\t3\t\n");
}

struct ListCase {
    const char* name;
    std::vector<std::string> options;
    std::vector<int> expected;
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

class CliListFilter : public CliList, public ::testing::WithParamInterface<ListCase> {};

TEST_P(CliListFilter, ListsTheRecordsThatPass) {
    std::vector<std::string> args{"list", path("main.idx")};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const CliRun r = runCli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, kHeader.size()), kHeader);
    EXPECT_EQ(indexes(r.out), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    List, CliListFilter,
    ::testing::Values(ListCase{"payload_text", {"--filter", "WORLD"}, {0}},
                      ListCase{"hex_gid", {"--filter", "0x1a"}, {1}},
                      ListCase{"twelve", {"--filter", "12"}, {3, 4}},  // note and atom 12; hex gid 0x00000012
                      ListCase{"note_text", {"--filter", "second"}, {0}},
                      ListCase{"byte_pattern_in_enc_record", {"--filter", "8c 16"}, {2}},
                      ListCase{"type_only", {"--type", "p"}, {1}},
                      ListCase{"type_and_filter", {"--filter", "12", "--type", "a"}, {3}},
                      ListCase{"unknown_type", {"--type", "z"}, {}},
                      ListCase{"negative_number_text", {"--filter=-5"}, {}},
                      ListCase{"nothing", {"--filter", "no such thing"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct ErrorCase {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class CliListErrors : public CliList, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(CliListErrors, FailsWithoutListing) {
    std::vector<std::string> args = GetParam().args;
    for (auto& a : args)
        if (a.rfind("@", 0) == 0) a = path(a.substr(1));
    const CliRun r = runCli(args);
    EXPECT_EQ(r.exitCode, GetParam().exitCode);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    List, CliListErrors,
    ::testing::Values(ErrorCase{"type_two_letters", {"list", "@main.idx", "--type", "ab"}, 2},
                      ErrorCase{"type_empty", {"list", "@main.idx", "--type", ""}, 2},
                      ErrorCase{"no_file", {"list"}, 2},
                      ErrorCase{"two_files", {"list", "@main.idx", "@main.idx"}, 2},
                      ErrorCase{"missing_file", {"list", "@absent.idx"}, 1},
                      ErrorCase{"not_a_database", {"list", "@junk.idx"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallow
