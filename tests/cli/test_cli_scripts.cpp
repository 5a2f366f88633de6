// What a script relies on beyond the shapes of the documents: failures that always say so on
// standard error and print no document, option errors that name the argument, exact file
// names in JSON, "-" for standard input and output, and a file named "-" reached as "./-".
#include "tests/cli/cli_runner.h"

#include "core/reader.h"
#include "tests/support/fixture.h"
#include "tests/support/gif.h"
#include "tests/support/platform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tallow {
namespace {

using namespace fixture;
using clitest::cli;
using clitest::RunResult;
namespace fs = std::filesystem;

// Checks what a calling script sees: exit codes, the exact text on each output stream, the fields
// of JSON documents and the files left behind. One fixture builds a good database with notes, one
// that overlaps it, a damaged one that still loads and one that does not. Tests either pass full
// paths through cli() or run inside the folder through cliIn(), which also feeds standard input
// and lets names such as "-" be given bare. Expected counts and indices depend on the records the
// fixture writes and on their order.
const std::string kNoConverter = "AOLDB_LIMNCONV=/nonexistent/limnconv";

// Does not check that the top level is an object. An array would come back as an empty object, and
// the callers' lookups would then find nothing.
QJsonObject parseObject(const std::string& text) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text;
    return doc.object();
}

// Built from a range, so zero bytes are kept and binary files can be compared with captured
// output.
std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Runs tallowmere-cli in `dir`, with standard input from `input` when given.
RunResult cliIn(const fs::path& dir, const std::vector<std::string>& args, const std::string& input = {}) {
    // The input argument is the path of a file to feed in, not the text itself. Running inside dir
    // lets tests pass relative names, and a file wrongly created as "-" would land where they look
    // for it.
    return clitest::launch({clitest::binPath("tallowmere-cli"), args, {kNoConverter}, input, utf8Of(dir)});
}

class CliScripts : public ::testing::Test {
protected:
    // Record indices follow the order here: text 0, encoded 1, GIF 2. The gid 0x2a is also in
    // other.idx with another type and contents, which gives merge exactly one conflict, while 0x30
    // is new there.
    void SetUp() override {
        FileBuilder()
            .headerWords(4, 0, 0, 0)
            .record(rec(0x2a, 't', "hello"))
            .record(rec(0x2b, 'b', "opaque").enc())
            .record(rec(0x2c, 'p', makeGif(2, 2, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff})))
            .writeTo(dir.path() / "db.idx");
        // These notes belong to db.idx by name, so they must not appear when the same bytes arrive
        // on standard input.
        writeFileBytes(dir.path() / "db.idx.notes", bytesOf("0000002a\tnoted\n"));
        FileBuilder().record(rec(0x2a, 'b', "newer")).record(rec(0x30, 'b', "more")).writeTo(dir.path() / "other.idx");
        // Both faults leave the file loadable, so it serves where issues are expected together
        // with exit code 0.
        FileBuilder().record(rec(7, 't', "x").offset(0)).garbage("junk").writeTo(dir.path() / "damaged.idx");
        writeFileBytes(dir.path() / "broken.idx", bytesOf("not a database"));
    }
    std::string file(const std::string& name) const { return dir.file(name); }

    TempDir dir;
};

// --- Failures: the message on standard error, no document ---

TEST_F(CliScripts, InfoOfAFileThatDoesNotLoadSaysWhyOnStandardError) {
    fs::create_directory(dir.path() / "folder");
    struct Case {
        const char* name;
        // Empty when the wording is left to the reader. The test then checks just that both
        // streams carry the same message.
        std::string error;
    };
    const Case cases[] = {
        {"missing.idx", "cannot open file: " + file("missing.idx") + ": No such file or directory"},
        {"folder", "cannot open file: " + file("folder") + ": Is a directory"},
        {"broken.idx", ""},  // the reader's own words
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult text = cli({"info", file(c.name)});
        EXPECT_EQ(text.exitCode, 1);
        // The report on standard output stays as it was; the message comes on standard error.
        const std::string prefix = "path: " + file(c.name) + "\nvalid: no\nerror: ";
        // Must hold before the next step, because substr throws when its start lies past the end
        // of the string.
        ASSERT_EQ(text.out.substr(0, prefix.size()), prefix) << text.out;
        // Cuts out the rest of the error line, from the end of the prefix up to the next line end.
        const std::string error = text.out.substr(prefix.size(), text.out.find('\n', prefix.size()) - prefix.size());
        if (!c.error.empty()) {
            EXPECT_EQ(error, c.error);
        }
        // Compared whole, so the message comes exactly once, behind the program's name.
        EXPECT_EQ(text.err, "tallowmere-cli: " + error + "\n");

        const RunResult json = cli({"info", file(c.name), "--json"});
        EXPECT_EQ(json.exitCode, 1);
        EXPECT_EQ(json.out, "") << "no document for a failure";
        // The message does not depend on the output format, so a script can treat both modes
        // alike.
        EXPECT_EQ(json.err, text.err);
    }
    // A damaged file that loads still succeeds and counts its issues.
    const RunResult damaged = cli({"info", file("damaged.idx"), "--json"});
    EXPECT_EQ(damaged.exitCode, 0) << damaged.err;
    // Damage that can be read around is reported as data in the document and not through the exit
    // code.
    EXPECT_GT(parseObject(damaged.out).value("issueCount").toInt(), 0);
}

TEST_F(CliScripts, SkipInvalidSaysSoOnOneLine) {
    const RunResult r = cli({"merge", "-o", file("out.idx"), file("db.idx"), file("missing.idx"), "--skip-invalid"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The file name appears twice by design of the expected line: once for what is skipped and
    // once inside the reader's own message.
    EXPECT_EQ(r.err, "tallowmere-cli: skipping " + file("missing.idx") + ": cannot open file: " + file("missing.idx") +
                         ": No such file or directory\n");
}

// --- Option errors: named as given, usage errors exit with 2 and touch nothing ---

struct UsageCase {
    const char* name;
    std::vector<std::string> args;  // "@NAME" a file in the folder
    std::string message;            // the first line of standard error
};

// GoogleTest finds this by argument lookup and prints the case's name in place of a dump of the
// struct's bytes.
void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// Has to stay above the table: both are initialised at program start in the order they are
// written, and the table's messages are built from this string.
const std::string kDashHint = " (put -- before a file name that begins with a dash)";

// An option given with a value is named without it, so --bogus=3 is reported as '--bogus'. The
// folder in the pack row is not created by the fixture, so the clash of --json and "-" must be
// found before the input is looked at.
const UsageCase kUsageCases[] = {
    {"DashWord", {"info", "-weird.idx"}, "unknown option '-weird.idx'" + kDashHint},
    {"LongOption", {"info", "@db.idx", "--bogus"}, "unknown option '--bogus'" + kDashHint},
    {"LongOptionWithValue", {"list", "@db.idx", "--bogus=3"}, "unknown option '--bogus'" + kDashHint},
    {"AfterAValue", {"list", "@db.idx", "--type", "t", "-xyz"}, "unknown option '-xyz'" + kDashHint},
    {"VersionWithArgument", {"--version", "extra"}, "--version takes no arguments"},
    {"ShortVersionWithArgument", {"-v", "extra"}, "-v takes no arguments"},
    {"EmptyRange", {"export", "@db.idx", "@out.idx", "--first", "5", "--last", "2"}, "--first 5 comes after --last 2"},
    {"StdinTwiceMerge", {"merge", "-o", "@out.idx", "-", "-"}, "standard input (-) can be read only once"},
    {"StdinTwiceHarvest", {"harvest", "-", "-", "@out.idx"}, "standard input (-) can be read only once"},
    {"JsonToStdout", {"picture", "@db.idx", "2", "-", "--json"},
     "--json and OUT - exclude each other: standard output holds the file"},
    {"JsonToStdoutMerge", {"merge", "-o", "-", "@db.idx", "--json"},
     "--json and OUT - exclude each other: standard output holds the file"},
    {"JsonToStdoutPack", {"pack", "@folder", "-", "--json"},
     "--json and OUT - exclude each other: standard output holds the file"},
    {"SqliteToStdout", {"export-sqlite", "@db.idx", "-"},
     "a SQLite database cannot be written to standard output: name OUT (./- for a file named -)"},
    {"ExtractToStdout", {"extract", "@db.idx", "-"},
     "extract writes into a folder, not to standard output: name DIR (./- for a folder named -)"},
};

// Gets a fresh folder from the shared fixture for each row, so an output found there afterwards
// came from that row's run.
class CliUsage : public CliScripts, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(CliUsage, IsExitTwoWithTheMessage) {
    const UsageCase& c = GetParam();
    std::vector<std::string> args;
    // Only arguments marked with @ become full paths. A bare "-" must reach the program unchanged
    // to mean standard input or output.
    for (const std::string& a : c.args) args.push_back(a[0] == '@' ? file(a.substr(1)) : a);
    const RunResult r = cliIn(dir.path(), args);
    EXPECT_EQ(r.exitCode, 2) << r.err;
    // Compares the first line alone, so more text may follow the message.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "tallowmere-cli: " + c.message);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fs::exists(dir.path() / "out.idx"));
    // Taking "-" for an ordinary file name would leave such a file in the working folder.
    EXPECT_FALSE(fs::exists(dir.path() / "-"));
}

INSTANTIATE_TEST_SUITE_P(Errors, CliUsage, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliScripts, DoubleDashMakesADashNameAFile) {
    fs::copy_file(dir.path() / "db.idx", dir.path() / "-weird.idx");
    const RunResult r = cliIn(dir.path(), {"info", "--", "-weird.idx"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The 24 characters are 16 for the path line, 1 for its line end and 7 for "valid: ". The exit
    // code above has already shown that the file loaded.
    EXPECT_EQ(r.out.substr(0, 24), "path: -weird.idx\nvalid: ");
}

// --- File names exactly in JSON, shown in text ---

TEST_F(CliScripts, JsonHoldsNamesExactly) {
    struct Case {
        std::string name;
        // Each byte that is not valid UTF-8 is expected as U+FFFD, so two bad bytes give two of
        // them and the original name can no longer be told from this field.
        QString path;            // "path" in JSON
        // Keeps the exact bytes where the path field had to replace some. It is base64 in the
        // document, since JSON strings cannot hold arbitrary bytes.
        QByteArray pathBytes;    // "pathBytes" decoded, or empty when there is none
        std::string textShown;   // as text output shows the name
        bool byteName = true;    // a name only where names are bytes
    };
    // The first two names look the same in text output, caf\xe9.idx, though one holds the byte and
    // the other a backslash and letters. JSON must tell them apart: just the first has pathBytes.
    const Case cases[] = {
        {"caf\xe9.idx", QStringLiteral("caf\uFFFD.idx"), QByteArray("caf\xe9.idx"), "caf\\xe9.idx"},
        {"caf\\xe9.idx", QStringLiteral("caf\\xe9.idx"), {}, "caf\\xe9.idx"},
        {"new\nline.idx", QStringLiteral("new\nline.idx"), {}, "new\\nline.idx"},
        {"caf\xc3\xa9.idx", QStringLiteral("caf\u00e9.idx"), {}, "caf\xc3\xa9.idx", false},
        {"\xff\xfe.idx", QStringLiteral("\uFFFD\uFFFD.idx"), QByteArray("\xff\xfe.idx"), "\\xff\\xfe.idx"},
    };
    // Counted and reported after the loop, because skipping at once would also drop the names that
    // can be made here.
    int notTried = 0;
    for (const Case& c : cases) {
        if (c.byteName && !kByteNames) {
            ++notTried;
            continue;
        }
        SCOPED_TRACE(c.textShown);
        fs::copy_file(dir.path() / "db.idx", dir.path() / pathOf(c.name), fs::copy_options::overwrite_existing);
        const RunResult info = cliIn(dir.path(), {"info", c.name, "--json"});
        ASSERT_EQ(info.exitCode, 0) << info.err;
        const QJsonObject object = parseObject(info.out);
        EXPECT_EQ(object.value("path").toString(), c.path);
        // The field must be absent, not empty, when the path is already exact.
        EXPECT_EQ(object.contains("pathBytes"), !c.pathBytes.isEmpty());
        EXPECT_EQ(QByteArray::fromBase64(object.value("pathBytes").toString().toLatin1()), c.pathBytes);

        // A written file and a skipped input carry the same path object.
        const RunResult repair = cliIn(dir.path(), {"repair", "db.idx", c.name, "--json"});
        // The target exists from the info step, so this run also makes the backup checked below.
        ASSERT_EQ(repair.exitCode, 0) << repair.err;
        const QJsonObject output = parseObject(repair.out).value("output").toObject();
        EXPECT_EQ(output.value("path").toString(), c.path);
        EXPECT_EQ(QByteArray::fromBase64(output.value("pathBytes").toString().toLatin1()), c.pathBytes);
        // Compares the start alone, because the backup's name goes on after the original one.
        EXPECT_EQ(parseObject(repair.out).value("backup").toObject().value("path").toString().left(c.path.size()),
                  c.path);
        // Removed so that the merge finds no such file and has to list it as skipped.
        fs::remove(dir.path() / pathOf(c.name));
        const RunResult merge = cliIn(dir.path(), {"merge", "-o", "m.idx", "db.idx", c.name, "--skip-invalid", "--json"});
        ASSERT_EQ(merge.exitCode, 0) << merge.err;
        const QJsonObject skipped = parseObject(merge.out).value("skipped").toArray().at(0).toObject();
        EXPECT_EQ(skipped.value("path").toString(), c.path);
        EXPECT_EQ(QByteArray::fromBase64(skipped.value("pathBytes").toString().toLatin1()), c.pathBytes);

        // Text keeps its display form.
        fs::copy_file(dir.path() / "db.idx", dir.path() / pathOf(c.name));
        const RunResult text = cliIn(dir.path(), {"info", c.name});
        // Taking the text up to the first line end works even for the name with a line break,
        // because the display form writes it as \n.
        EXPECT_EQ(text.out.substr(0, text.out.find('\n')), "path: " + c.textShown);
        fs::remove(dir.path() / pathOf(c.name));
    }
    if (notTried > 0) GTEST_SKIP() << "names are not bytes here: " << notTried << " of the names cannot be made";
}

// --- One shape per idea ---

TEST_F(CliScripts, MergeCountsAndListsTheInputsItRead) {
    const RunResult r = cli({"merge", "-o", file("out.idx"), file("db.idx"), file("broken.idx"), file("other.idx"),
                             "--skip-invalid", "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject object = parseObject(r.out);
    EXPECT_EQ(object.value("formatVersion").toInt(), 2);
    // Three records come from db.idx and two from other.idx, of which 0x2a is a duplicate: 3 + 2 -
    // 1 = 4.
    EXPECT_EQ(object.value("recordCount").toInt(), 4);
    const QJsonObject merge = object.value("merge").toObject();
    // Counts what was read, so the skipped broken.idx is left out of the three arguments.
    EXPECT_EQ(merge.value("inputs").toInt(), 2);
    // The counts add up to the 4 records written. Labels are bare file names even though full
    // paths were passed.
    EXPECT_EQ(merge.value("newRecords").toArray(),
              (QJsonArray{QJsonObject{{"label", "db.idx"}, {"count", 3}}, QJsonObject{{"label", "other.idx"}, {"count", 1}}}));
    // Gid 42 is 0x2a. Without a --policy the first input wins, so the text record from db.idx is
    // kept over the binary one.
    EXPECT_EQ(merge.value("conflicts").toArray().at(0).toObject(),
              (QJsonObject{{"gid", 42}, {"gidHex", "0x0000002a"}, {"keptFrom", "db.idx"}, {"keptType", "text"},
                           {"keptTypeLetter", "t"}, {"otherFrom", "other.idx"}, {"otherType", "binary"},
                           {"otherTypeLetter", "b"}}));
}

TEST_F(CliScripts, ManifestUsesNullFlagNamesAndFileSize) {
    const fs::path out = dir.path() / "x";
    const RunResult r = cli({"extract", file("db.idx"), out.string()}, {kNoConverter});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const QJsonObject manifest = parseObject(textOf(readFileBytes(out / "manifest.json")));
    EXPECT_EQ(manifest.value("formatVersion").toInt(), 2);
    const QJsonArray records = manifest.value("records").toArray();
    ASSERT_EQ(records.size(), 3);
    const QJsonObject text = records.at(0).toObject();
    // isNull is false for a missing key, so a record that is no picture must still carry these
    // fields as null.
    EXPECT_TRUE(text.value("via").isNull());
    EXPECT_TRUE(text.value("kind").isNull());
    EXPECT_EQ(text.value("flagNames").toArray(), QJsonArray());
    // Both are 5 for "hello", because the text is written out unchanged.
    EXPECT_EQ(text.value("fileSize").toInteger(), 5);
    EXPECT_EQ(text.value("length").toInteger(), 5);
    const QJsonObject coded = records.at(1).toObject();
    EXPECT_EQ(coded.value("flagNames").toArray(), QJsonArray{"enc"});
    const QJsonObject picture = records.at(2).toObject();
    EXPECT_EQ(picture.value("kind").toString(), "GIF");
    EXPECT_EQ(picture.value("via").toString(), "payload+native");
    // Measured on the file itself, found through the path that the manifest gives relative to the
    // output folder.
    EXPECT_EQ(picture.value("fileSize").toInteger(),
              static_cast<qint64>(fs::file_size(out / picture.value("file").toString().toStdString())));
}

// --- Standard input and output ---

TEST_F(CliScripts, DashReadsStandardInputWithoutNotes) {
    // A sidecar of the name "-" would be the notes of a file named "-", not of standard input.
    writeFileBytes(dir.path() / "-.notes", bytesOf("0000002a\tnot these\n"));
    const RunResult info = cliIn(dir.path(), {"info", "-"}, file("db.idx"));
    EXPECT_EQ(info.exitCode, 0) << info.err;
    // The first line end is at index 7, so searching from 16 finds the one after "valid: yes" at
    // 18, and the first two lines are compared together.
    EXPECT_EQ(info.out.substr(0, info.out.find('\n', 16)), "path: -\nvalid: yes");
    const RunResult list = cliIn(dir.path(), {"list", "-", "--jsonl"}, file("db.idx"));
    ASSERT_EQ(list.exitCode, 0) << list.err;
    // Standard input is db.idx itself here, and "-.notes" names a gid it contains, so a sidecar
    // picked up either way would show in the listing.
    EXPECT_EQ(list.out.find("noted"), std::string::npos);
    EXPECT_EQ(list.out.find("not these"), std::string::npos);
    EXPECT_NE(list.out.find("\"note\":null"), std::string::npos) << list.out;

    // What does not load is named "-".
    const RunResult broken = cliIn(dir.path(), {"issues", "-"}, file("broken.idx"));
    EXPECT_EQ(broken.exitCode, 1);
    EXPECT_EQ(broken.err.rfind("tallowmere-cli: ", 0), 0u) << broken.err;
    // The user gave "-", so the message must not name the system's device.
    EXPECT_EQ(broken.err.find("/dev/stdin"), std::string::npos) << broken.err;

    // From a pipe that another process fills, as `zcat main.idx.gz | tallowmere-cli info -`.
    TALLOW_SKIP_WITHOUT_POSIX_FILES("the pipe is filled by a forked child");
    // A pipe cannot be rewound and does not tell its size, unlike the redirected file above, so
    // the input has to be read as a stream.
    const RunResult piped = clitest::run(clitest::binPath("tallowmere-cli"), {"info", "-", "--json"}, {},
                                         clitest::inputThroughPipe(file("db.idx")));
    ASSERT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(parseObject(piped.out).value("path").toString(), "-");
    EXPECT_EQ(parseObject(piped.out).value("recordCount").toInt(), 3);
}

TEST_F(CliScripts, DashWritesTheOneFileToStandardOutput) {
    struct Case {
        const char* name;
        std::vector<std::string> args;  // "OUT" is replaced by "-" or a file
    };
    const Case cases[] = {
        {"export", {"export", "db.idx", "OUT", "--first", "1"}},
        {"repair", {"repair", "damaged.idx", "OUT"}},
        {"downconvert", {"downconvert", "db.idx", "OUT"}},
        {"merge", {"merge", "-o", "OUT", "db.idx", "other.idx"}},
        {"mergeFromStdin", {"merge", "-o", "OUT", "-", "other.idx"}},
        {"harvest", {"harvest", "db.idx", "other.idx", "OUT"}},
        {"picture", {"picture", "db.idx", "2", "OUT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the argument that is exactly OUT in a copy, so that one row gives both command
        // lines and they differ in nothing else.
        const auto with = [&c](const std::string& out) {
            std::vector<std::string> args = c.args;
            std::replace(args.begin(), args.end(), std::string("OUT"), out);
            return args;
        };
        // Standard input is supplied for every row, though just mergeFromStdin names it. Both runs
        // get the same input, so their results can be compared.
        const RunResult toFile = cliIn(dir.path(), with("file.out"), file("db.idx"));
        ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
        const RunResult toStdout = cliIn(dir.path(), with("-"), file("db.idx"));
        ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err;
        EXPECT_EQ(toStdout.err, "");
        // Equal bytes also mean that no report text is mixed into the output and that two runs
        // give the same result.
        EXPECT_EQ(toStdout.out, textOf(readFileBytes(dir.path() / "file.out"))) << "the same bytes, nothing else";
        // No file of that name, no backup, no sidecar.
        EXPECT_FALSE(fs::exists(dir.path() / "-"));
        EXPECT_FALSE(fs::exists(dir.path() / "-.notes"));
        // Catches a backup or sidecar derived from the name "-", whatever its ending.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string().rfind("-.", 0), std::string::npos) << entry.path();
        // Clears OUT so that the next row starts without an old file to back up. Removing notes
        // that were not written is no error.
        fs::remove(dir.path() / "file.out");
        fs::remove(dir.path() / "file.out.notes");
    }
}

TEST_F(CliScripts, DashRefusesATerminalAsStandardOutput) {
    TALLOW_SKIP_WITHOUT_POSIX_FILES("a pseudo-terminal as standard output");
    const std::string program = clitest::binPath("tallowmere-cli");
    // Tries both a database and a picture as the output. Full paths are used because this way of
    // running sets no working folder.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"export", file("db.idx"), "-"},
                                                 std::vector<std::string>{"picture", file("db.idx"), "2", "-"}}) {
        SCOPED_TRACE(args[0]);
        const RunResult r = clitest::run(program, args, {}, clitest::outputToTerminal());
        // Counts as a usage error like those in the table above, not as a failed write with exit
        // code 1.
        EXPECT_EQ(r.exitCode, 2) << r.err;
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
                  "tallowmere-cli: standard output is a terminal: send it to a file or a pipe, or name OUT");
    }
}

TEST_F(CliScripts, AFileNamedDashIsReachedAsDotSlashDash) {
    fs::copy_file(dir.path() / "db.idx", dir.path() / "-");
    const RunResult info = cliIn(dir.path(), {"info", "./-", "--json"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    // The path is reported as it was typed, not shortened to "-", which would mean standard input.
    EXPECT_EQ(parseObject(info.out).value("path").toString(), "./-");
    EXPECT_EQ(parseObject(info.out).value("recordCount").toInt(), 3);

    // Written as a file, with a backup of the old one like any other OUT.
    const RunResult written = cliIn(dir.path(), {"export", "db.idx", "./-", "--last", "0", "--json"});
    ASSERT_EQ(written.exitCode, 0) << written.err;
    // The document must hold a backup, since "-" already exists in the folder.
    EXPECT_EQ(written.out.find("\"backup\": null"), std::string::npos) << written.out;
    // Read through the library, not the program. With --last 0 just record 0 is exported, so one
    // record shows that the new contents replaced the three copied at the start.
    EXPECT_EQ(loadDatabase((dir.path() / "-").string()).records.size(), 1u);
}

}  // namespace
}  // namespace tallow
