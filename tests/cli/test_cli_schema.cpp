// Every JSON document the program writes, validated against its schema in schema/ with a
// real validator: the --json document of each command, the lines of list --jsonl and
// extract's manifest.json, on the sample database, a damaged file and records with hostile
// notes and names. The schemas close every object, so an undocumented field fails here.
//
// A new command adds its schema/NAME.schema.json and rows to kSchemaCases.
#include "tests/cli/cli_runner.h"
#include "tests/cli/extract_support.h"
#include "tests/cli/schema_support.h"
#include "tests/support/fixture.h"
#include "tests/support/gif.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace tallow {
namespace {

using namespace fixture;
using clitest::cli;
using clitest::RunResult;
using clitest::schemaErrors;
namespace fs = std::filesystem;

// Where the document to validate is.
enum class Output {
    Document,  // standard output, one document
    Lines,     // standard output, one document a line
    Manifest,  // manifest.json in the folder "@out"
};

struct SchemaCase {
    const char* name;
    const char* schema;             // a file in schema/
    // "@NAME" a file of the fixture, "@out" a new path, "@taken" an existing file, "@rawdir" a
    // raw extraction of the sample database
    std::vector<std::string> args;
    Output output = Output::Document;
    int exitCode = 0;  // diff says "differ" with 1
};

void PrintTo(const SchemaCase& c, std::ostream* os) { *os << c.name; }

// A name that is not UTF-8, with a line break in it, for a database and its notes.
// Where names are bytes, one that is not UTF-8 and holds a line end; elsewhere the strangest
// name the system allows.
const std::string kHostileName =
    fixture::kByteNames ? "hostile-caf\xe9\nname.idx" : "hostile-caf\xc3\xa9 \xe2\x80\xae\xf0\x9f\x98\x80 name.idx";
const std::string kHostileNote = "red\x1b[31m\x07\rX \xff\xfe \"quoted\" \\ end";

const SchemaCase kSchemaCases[] = {
    {"InfoSample", "info.schema.json", {"info", "@sample.idx", "--json"}},
    {"InfoDamaged", "info.schema.json", {"info", "@damaged.idx", "--json"}},
    {"InfoHostileName", "info.schema.json", {"info", "@" + kHostileName, "--json"}},
    {"InfoEmpty", "info.schema.json", {"info", "@empty.idx", "--json"}},
    {"IssuesDamaged", "issues.schema.json", {"issues", "@damaged.idx", "--json"}},
    {"IssuesNone", "issues.schema.json", {"issues", "@sample.idx", "--json"}},
    {"ListSample", "list.schema.json", {"list", "@sample.idx", "--json"}},
    {"ListHostile", "list.schema.json", {"list", "@" + kHostileName, "--json"}},
    {"ListNothing", "list.schema.json", {"list", "@sample.idx", "--type", "q", "--json"}},
    {"ListLinesSample", "list-jsonl.schema.json", {"list", "@sample.idx", "--jsonl"}, Output::Lines},
    {"ListLinesHostile", "list-jsonl.schema.json", {"list", "@" + kHostileName, "--jsonl"}, Output::Lines},
    {"AtomsRecord", "atoms.schema.json", {"atoms", "@" + kHostileName, "1", "--json"}},
    {"AtomsCut", "atoms.schema.json", {"atoms", "@" + kHostileName, "5", "--json"}},
    {"AtomsNotAtoms", "atoms.schema.json", {"atoms", "@" + kHostileName, "4", "--json"}},
    {"AtomsSample", "atoms.schema.json", {"atoms", "@sample.idx", "0", "--json"}},
    {"PictureNew", "picture.schema.json", {"picture", "@" + kHostileName, "2", "@out", "--json"}},
    {"PictureOverOld", "picture.schema.json", {"picture", "@" + kHostileName, "2", "@taken", "--json"}},
    {"RepairDamaged", "repair.schema.json", {"repair", "@damaged.idx", "@out", "--json"}},
    {"RepairOverOld", "repair.schema.json", {"repair", "@" + kHostileName, "@taken", "--json"}},
    {"ExportRange", "export.schema.json", {"export", "@sample.idx", "@out", "--first", "1", "--last", "3", "--json"}},
    {"MergeSkipping", "merge.schema.json",
     {"merge", "-o", "@out", "@" + kHostileName, "@newer.idx", "@broken.idx", "--skip-invalid", "--policy", "last",
      "--json"}},
    {"MergeOverOld", "merge.schema.json", {"merge", "-o", "@taken", "@sample.idx", "@" + kHostileName, "--json"}},
    {"HarvestOverwrite", "harvest.schema.json",
     {"harvest", "@" + kHostileName, "@newer.idx", "@out", "--overwrite", "--json"}},
    {"HarvestSample", "harvest.schema.json", {"harvest", "@sample.idx", "@newer.idx", "@taken", "--json"}},
    {"DownconvertSample", "downconvert.schema.json", {"downconvert", "@sample.idx", "@out", "--json"}},
    {"DownconvertNewer", "downconvert.schema.json", {"downconvert", "@newer.idx", "@out", "--harvest-only", "--json"}},
    {"ExtractSample", "extract.schema.json", {"extract", "@sample.idx", "@out", "--json"}},
    {"ExtractHostile", "extract.schema.json", {"extract", "@" + kHostileName, "@out", "--json"}},
    {"ManifestSample", "extract-manifest.schema.json", {"extract", "@sample.idx", "@out"}, Output::Manifest},
    {"ManifestHostile", "extract-manifest.schema.json", {"extract", "@" + kHostileName, "@out"}, Output::Manifest},
    {"ManifestNothing", "extract-manifest.schema.json", {"extract", "@sample.idx", "@out", "--type", "q"},
     Output::Manifest},
    {"ExportSqliteSample", "export-sqlite.schema.json", {"export-sqlite", "@sample.idx", "@out", "--json"}},
    {"ExportSqliteDamaged", "export-sqlite.schema.json", {"export-sqlite", "@damaged.idx", "@out", "--json"}},
    {"DiffSame", "diff.schema.json", {"diff", "@sample.idx", "@sample.idx", "--json"}},
    {"DiffHostile", "diff.schema.json", {"diff", "@" + kHostileName, "@newer.idx", "--json", "--order"},
     Output::Document, 1},
    {"DiffDamaged", "diff.schema.json", {"diff", "@damaged.idx", "@empty.idx", "--json"}, Output::Document, 1},
    {"ManifestRaw", "extract-raw-manifest.schema.json", {"extract", "@sample.idx", "@out", "--raw"},
     Output::Manifest},
    {"ManifestRawHostile", "extract-raw-manifest.schema.json", {"extract", "@" + kHostileName, "@out", "--raw"},
     Output::Manifest},
    {"PackRaw", "pack.schema.json", {"pack", "@rawdir", "@out", "--json"}},
};

class CliSchema : public ::testing::TestWithParam<SchemaCase> {
protected:
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        clitest::writeSample(dir_->file("sample.idx"));
        FileBuilder()
            .headerWords(4, 0, 0, 0)
            .record(rec(0x2a, 't', "hello \xff text"))
            .record(rec(0x2b, 'a', bytesOf({0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x02, 0x22, 0x05, 0x0b, 0x1b, 0x07})))
            .record(rec(0x2c, 'p', makeGif(2, 2, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff})))
            .record(rec(0x2d, 'b', "opaque").enc())
            .record(rec(0x2e, 'z', "other letter"))
            .record(rec(0x2f, 'a', bytesOf({0x00, 0x01, 0x00, 0x20, 0x0f})))  // cut inside an atom
            .writeTo(dir_->path() / pathOf(kHostileName));
        writeFileBytes(dir_->path() / pathOf(kHostileName + ".notes"),
                       bytesOf("0000002a\t" + kHostileNote + "\n0000002e\t\xc3\xa9t\xc3\xa9\n"));
        FileBuilder()
            .record(rec(0x2a, 'b', "newer"))
            .record(rec(0x30, 'b', bytesOf("GIF89a-picture")))
            .record(rec(0x31, 'z', "other"))
            .writeTo(dir_->path() / "newer.idx");
        FileBuilder()
            .record(rec(7, 't', "x").offset(0))
            .garbage("junk between records")
            .record(rec(8, 'b', "y"))
            .garbage("tail")
            .writeTo(dir_->path() / "damaged.idx");
        FileBuilder().writeTo(dir_->path() / "empty.idx");
        writeFileBytes(dir_->path() / "broken.idx", bytesOf("not a database"));
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static inline std::unique_ptr<TempDir> dir_;
};

TEST_P(CliSchema, OutputMatchesItsSchema) {
    TALLOW_SKIP_WITHOUT_VALIDATOR();
    const SchemaCase& c = GetParam();
    const TempDir own;
    const fs::path out = own.path() / "out";
    const fs::path taken = own.path() / "taken";
    writeFileBytes(taken, bytesOf("old contents"));
    std::vector<std::string> args;
    for (const std::string& a : c.args) {
        if (a == "@rawdir") {
            const fs::path raw = own.path() / "raw";
            const RunResult extracted = cli({"extract", dir_->file("sample.idx"), raw.string(), "--raw"});
            ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
            args.push_back(raw.string());
        } else if (a == "@out") args.push_back(out.string());
        else if (a == "@taken") args.push_back(taken.string());
        else if (a[0] == '@') args.push_back(dir_->file(a.substr(1)));
        else args.push_back(a);
    }
    const RunResult r = cli(args, {"AOLDB_LIMNCONV=/nonexistent/limnconv"});
    ASSERT_EQ(r.exitCode, c.exitCode) << r.err;
    std::string document = r.out;
    if (c.output == Output::Manifest) {
        const Bytes bytes = readFileBytes(out / "manifest.json");
        document.assign(bytes.begin(), bytes.end());
    }
    ASSERT_FALSE(document.empty());
    EXPECT_EQ(schemaErrors(c.schema, document, c.output == Output::Lines), "") << document.substr(0, 4000);
}

INSTANTIATE_TEST_SUITE_P(Commands, CliSchema, ::testing::ValuesIn(kSchemaCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every schema in the folder is tried by at least one case above, and every case names one.
TEST(CliSchemaFolder, EverySchemaHasACase) {
    std::set<std::string> used;
    for (const SchemaCase& c : kSchemaCases) used.insert(c.schema);
    std::set<std::string> present;
    for (const auto& entry : fs::directory_iterator(clitest::schemaDir())) {
        const std::string name = entry.path().filename().string();
        if (name.ends_with(".schema.json") && name != "common.schema.json") present.insert(name);
    }
    EXPECT_EQ(used, present);
}

// The validator itself: a field that no schema names, a wrong type and a missing field fail.
TEST(CliSchemaValidator, RejectsWhatTheSchemaDoesNotAllow) {
    TALLOW_SKIP_WITHOUT_VALIDATOR();
    const std::string valid = R"({"formatVersion": 2, "issues": [{"filePos": 25, "text": "garbage"}]})";
    EXPECT_EQ(schemaErrors("issues.schema.json", valid), "");
    for (const std::string bad : {
             R"({"formatVersion": 2, "issues": [{"filePos": 25, "text": "garbage", "extra": 1}]})",
             R"({"formatVersion": 1, "issues": []})",
             R"({"issues": []})",
             R"({"formatVersion": 2, "issues": [{"filePos": "25", "text": "garbage"}]})",
             R"({"formatVersion": 2, "formatVersion": 2, "issues": []})",
             R"([{"filePos": 25, "text": "garbage"}])",
         }) {
        EXPECT_NE(schemaErrors("issues.schema.json", bad), "") << bad;
    }
    EXPECT_NE(schemaErrors("list-jsonl.schema.json", "{\"index\": 0}\n", true), "");
}

}  // namespace
}  // namespace tallow
