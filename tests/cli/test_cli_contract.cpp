// What scripts rely on, tried with the built program: one JSON document from every command
// that reports, merge's named output, messages that say who and why, checked standard
// output, no raw control characters from file contents, and file names kept byte for byte.
#include "cli_runner.h"

#include "core/reader.h"
#include "tests/support/fixture.h"
#include "tests/support/gif.h"
#include "tests/support/platform.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>

namespace tallow {
namespace {

using namespace fixture;
using clitest::cli;
using clitest::RunResult;
namespace fs = std::filesystem;

// Atoms UNI 1 and UNI 4 with no data.
const Bytes kAtoms = bytesOf({0x00, 0x01, 0x00, 0x00, 0x04, 0x00});
// A note and an atom name that would steer a terminal: colour, bell, carriage return.
const std::string kHostile = "red\x1b[31m\x07\rX";
// What kHostile must look like once printed: escape and bell as \x and two hex digits, the
// carriage return as \r, the printable characters unchanged.
const std::string kHostileShown = "red\\x1b[31m\\x07\\rX";

// Directory iteration has no fixed order, so the names are sorted to let two listings be compared
// with ==. Subfolders are named but not entered.
std::vector<std::string> listing(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class CliContract : public ::testing::Test {
protected:
    // Builds the shared inputs once for each suite. The tests treat them as read-only and put
    // their results in a folder of their own, so one case cannot change what the next one sees.
    static void SetUpTestSuite() {
        dir_ = std::make_unique<TempDir>();
        // Four records at positions 0 to 3: text, atoms, a 2 by 2 picture and an encoded binary
        // one. The expectations below rely on these positions, and on the first header word being
        // 4.
        FileBuilder()
            .headerWords(4, 0, 0, 0)
            .record(rec(0x2a, 't', "hello"))
            .record(rec(0x2b, 'a', kAtoms))
            .record(rec(0x2c, 'p', makeGif(2, 2, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff})))
            .record(rec(0x2d, 'b', "opaque").enc())
            .writeTo(dir_->path() / "db.idx");
        // A notes file is named after its database with ".notes" added, and a line is keyed by the
        // gid in hex. This one belongs to record 0.
        writeFileBytes(dir_->path() / "db.idx.notes", bytesOf("0000002a\t" + kHostile + "\n"));
        // Gid 0x2a is also in db.idx with another type and payload, which gives merge a conflict.
        // The binary record 0x30 starts like a GIF, for harvest to find, and type z has a letter
        // but no name.
        FileBuilder()
            .record(rec(0x2a, 'b', "newer"))
            .record(rec(0x30, 'b', bytesOf("GIF89a-picture")))
            .record(rec(0x31, 'z', "other"))
            .writeTo(dir_->path() / "newer.idx");
        // The record sits at file position 25 but its offset field says 0, which gives the issues
        // command one mismatch to report.
        FileBuilder().record(rec(7, 't', "x").offset(0)).writeTo(dir_->path() / "damaged.idx");
        writeFileBytes(dir_->path() / "broken.idx", bytesOf("not a database"));
        writeFileBytes(dir_->path() / "hostile.tsv", bytesOf("name\tnumber\nUNI_" + kHostile + "\t1\n"));
        writeFileBytes(dir_->path() / "empty.tsv", {});
    }
    static void TearDownTestSuite() { dir_.reset(); }

    static std::string file(const std::string& name) { return dir_->file(name); }

    // "@name" stands for a file in the shared folder, "@out" for `out`.
    static std::vector<std::string> expand(const std::vector<std::string>& args, const std::string& out) {
        std::vector<std::string> full;
        // "@out" is tested first, since it would otherwise be read as a shared file called "out".
        // Only a whole argument equal to "@out" is replaced, so "--output=@out" passes through
        // unchanged. An empty argument is fine, as a[0] is then the null character.
        for (const std::string& a : args) full.push_back(a == "@out" ? out : a[0] == '@' ? file(a.substr(1)) : a);
        return full;
    }

    static inline std::unique_ptr<TempDir> dir_;
};

// --- Every command that reports: --json gives one document ---

QJsonValue at(QJsonValue value, const QString& path) {
    // Walks a dotted path such as "records.0.gidHex": a step that reads as a number indexes an
    // array, any other is an object key. A step that leads nowhere gives an undefined value, which
    // differs from JSON null, so a missing key cannot pass for an expected null.
    for (const QString& step : path.split('.')) {
        bool isIndex = false;
        const int index = step.toInt(&isIndex);
        value = isIndex ? value.toArray().at(index) : value.toObject().value(step);
    }
    return value;
}

// Every key, at any depth, is in one style: camelCase.
void expectCamelCaseKeys(const QJsonValue& value, const QString& where = QStringLiteral("$")) {
    static const QRegularExpression camel(QStringLiteral("^[a-z][a-zA-Z0-9]*$"));
    if (value.isArray()) {
        // The path grows with each level, as in $.records[0].type, so a failure names the exact
        // place.
        for (qsizetype i = 0; i < value.toArray().size(); ++i)
            expectCamelCaseKeys(value.toArray().at(i), where + QStringLiteral("[%1]").arg(i));
    } else if (value.isObject()) {
        // Kept in a local because toObject() returns a temporary, and the iterators below need an
        // object that outlives the loop.
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            EXPECT_TRUE(camel.match(it.key()).hasMatch()) << where.toStdString() << "." << it.key().toStdString();
            // A record type: its name (or null) as ...Type, its letter as ...TypeLetter.
            if (it.key().endsWith(QStringLiteral("TypeLetter")) || it.key() == QStringLiteral("typeLetter")) {
                EXPECT_TRUE(it.value().isString() && it.value().toString().size() == 1)
                    << where.toStdString() << "." << it.key().toStdString() << " is not one character";
            } else if (it.key().endsWith(QStringLiteral("Type")) || it.key() == QStringLiteral("type")) {
                // Null is allowed for a type without a name, such as z; the letter beside it then
                // still tells which type it is.
                static const QStringList names{"atoms", "picture", "text", "binary", "list"};
                EXPECT_TRUE(it.value().isNull() || names.contains(it.value().toString()))
                    << where.toStdString() << "." << it.key().toStdString() << " is not a type name";
                // The partner's key is this key with "Letter" added: keptType needs
                // keptTypeLetter, and type needs typeLetter.
                EXPECT_TRUE(object.contains(it.key() + QStringLiteral("Letter")))
                    << where.toStdString() << "." << it.key().toStdString() << " has no letter beside it";
            }
            expectCamelCaseKeys(it.value(), where + '.' + it.key());
        }
    }
}

struct JsonCase {
    const char* name;
    std::vector<std::string> args;                             // "--json" is added
    // Only the listed paths are compared, so a case can pick the values that matter and ignore the
    // rest of the document.
    std::vector<std::pair<const char*, std::string>> expect;  // path -> JSON text ("@out" is the output)
};

// GoogleTest finds this overload by argument type and prints the case's name in its messages
// instead of a dump of the struct's bytes.
void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

// The numbers follow from the fixture. Merging 4 and 3 records that share gid 0x2a leaves 6, and
// the "first" policy keeps the text record from db.idx over the binary one. Harvest reads 3 source
// records, lifts the GIF and skips 2. The range given to export includes both ends, so 1 to 2 is
// two records. Gid 49 is 0x31 in decimal.
const JsonCase kJsonCases[] = {
    {"info", {"info", "@db.idx"},
     {{"formatVersion", "2"}, {"valid", "true"}, {"recordCount", "4"}, {"issueCount", "0"},
      {"headerHex.0", "\"0x00000004\""}}},
    {"list", {"list", "@db.idx"},
     {{"formatVersion", "2"}, {"records.0.gidHex", "\"0x0000002a\""}, {"records.0.type", "\"text\""},
      {"records.0.typeLetter", "\"t\""}, {"records.0.filePos", "25"},
      {"records.0.note", "\"red\\u001b[31m\\u0007\\rX\""}, {"records.1.note", "null"},
      {"records.3.flagNames", "[\"enc\"]"}}},
    {"listByType", {"list", "@newer.idx", "--type", "z"},
     {{"records.0.type", "null"}, {"records.0.typeLetter", "\"z\""}, {"records.0.gid", "49"}}},
    {"issues", {"issues", "@damaged.idx"},
     {{"formatVersion", "2"}, {"issues.0.filePos", "25"},
      {"issues.0.text", "\"record at 25 offset field 0 != file position 25\""}}},
    {"atoms", {"atoms", "@db.idx", "1", "--atoms", "@empty.tsv"},
     {{"atomRecord", "true"}, {"namesLoaded", "false"}, {"items.1.atom", "4"}, {"items.1.line", "\"atom$UNI_4\""},
      {"truncated", "false"}, {"formatVersion", "2"}, {"type", "\"atoms\""}}},
    {"atomsOfText", {"atoms", "@db.idx", "0"},
     {{"atomRecord", "false"}, {"items", "[]"}, {"type", "\"text\""}, {"typeLetter", "\"t\""}}},
    {"repair", {"repair", "@db.idx", "@out"},
     {{"output", "{\"path\": \"@out\"}"}, {"recordCount", "4"}, {"issueCount", "0"}, {"backup", "null"},
      {"notesBackup", "null"}, {"formatVersion", "2"}}},
    {"export", {"export", "@db.idx", "@out", "--first", "1", "--last", "2"},
     {{"recordCount", "2"}, {"first", "1"}, {"last", "2"}}},
    {"merge", {"merge", "-o", "@out", "@db.idx", "@newer.idx"},
     {{"recordCount", "6"}, {"policy", "\"first\""}, {"merge.uniqueRecords", "6"}, {"merge.genuineConflicts", "1"},
      {"merge.conflicts.0.keptType", "\"text\""}, {"merge.conflicts.0.keptTypeLetter", "\"t\""},
      {"merge.conflicts.0.otherType", "\"binary\""}, {"merge.conflicts.0.otherTypeLetter", "\"b\""},
      {"merge.newRecords.1.label", "\"newer.idx\""}, {"skipped", "[]"}}},
    {"harvest", {"harvest", "@db.idx", "@newer.idx", "@out"},
     {{"harvest.sourceRecords", "3"}, {"harvest.lifted", "1"}, {"harvest.liftedKinds.0.kind", "\"GIF\""},
      {"merge.inputs", "2"}, {"output", "{\"path\": \"@out\"}"}, {"harvest.skippedCount", "2"}}},
    {"downconvert", {"downconvert", "@newer.idx", "@out", "--keep-binary"},
     {{"binaryKept", "true"}, {"harvest.keptTypes.0.type", "\"binary\""}, {"harvest.keptTypes.0.typeLetter", "\"b\""},
      {"recordCount", "2"}}},
    {"picture", {"picture", "@db.idx", "2", "@out"},
     {{"kind", "\"GIF\""}, {"width", "2"}, {"height", "2"}, {"output", "{\"path\": \"@out\"}"}, {"formatVersion", "2"}}},
};

class JsonOutput : public CliContract, public ::testing::WithParamInterface<JsonCase> {};

TEST_P(JsonOutput, IsOneDocumentInOneStyle) {
    const JsonCase& c = GetParam();
    // A fresh folder for each case, so the output path does not exist yet and repair has no
    // earlier file to back up.
    TempDir outDir;
    const std::string out = outDir.file("out");
    std::vector<std::string> args = expand(c.args, out);
    args.push_back("--json");
    const RunResult r = cli(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // With --json a successful run must leave standard error empty, so that a script reading both
    // streams still gets one document.
    EXPECT_EQ(r.err, "");

    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &error);
    // Text after the document is a parse error as well, so this also catches a second document or
    // a stray line.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << r.out;
    const QJsonValue root = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
    expectCamelCaseKeys(root);
    for (const auto& [path, text] : c.expect) {
        std::string expectedText = text;
        // The marker may stand inside a larger piece of JSON, as in {"path": "@out"}, so it is
        // searched for rather than compared. The first occurrence is replaced.
        if (const auto pos = expectedText.find("@out"); pos != std::string::npos) {
            // As a JSON string's content: a Windows path holds backslashes.
            std::string escaped;
            for (const char ch : out) {
                if (ch == '\\' || ch == '"') escaped += '\\';
                escaped += ch;
            }
            // 4 is the length of "@out".
            expectedText.replace(pos, 4, escaped);
        }
        // QJsonDocument takes an array or object at the top level, so a bare value such as 2 or
        // null is parsed as [2] or [null] and taken out again.
        const QJsonValue expected =
            QJsonDocument::fromJson(QByteArray::fromStdString("[" + expectedText + "]")).array().at(0);
        // Compares parsed values, so spacing, key order and the choice of escapes in the program's
        // text do not matter.
        EXPECT_EQ(at(root, QString::fromLatin1(path)), expected)
            << path << " in\n" << r.out.substr(0, 2000);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryReportingCommand, JsonOutput, ::testing::ValuesIn(kJsonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliContract, JsonLinesAreTheArrayOneObjectALine) {
    const RunResult array = cli({"list", file("db.idx"), "--json"});
    const RunResult lines = cli({"list", file("db.idx"), "--jsonl"});
    ASSERT_EQ(lines.exitCode, 0) << lines.err;
    const QJsonArray all =
        QJsonDocument::fromJson(QByteArray::fromStdString(array.out)).object().value("records").toArray();
    // Splitting at line breaks gives one part more than there are breaks. Four ended lines make 5
    // parts with an empty last one; without the final break there would be 4.
    const QList<QByteArray> split = QByteArray::fromStdString(lines.out).split('\n');
    ASSERT_EQ(split.size(), 5) << lines.out;  // four lines, each ended
    EXPECT_TRUE(split.back().isEmpty());
    for (int i = 0; i < 4; ++i) {
        QJsonParseError error{};
        const QJsonDocument line = QJsonDocument::fromJson(split[i], &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << split[i].toStdString();
        // Each line must equal the record at the same place in the array, so both forms agree in
        // order as well as in content.
        EXPECT_EQ(line.object(), all.at(i).toObject()) << i;
    }
    // The two forms exclude each other, and asking for both is a usage error.
    EXPECT_EQ(cli({"list", file("db.idx"), "--json", "--jsonl"}).exitCode, 2);
    // A filter that matches nothing still gives a complete document with an empty array, while the
    // line form, with no object to write, prints nothing at all.
    EXPECT_EQ(cli({"list", file("newer.idx"), "--json", "--type", "q"}).out,
              "{\n    \"formatVersion\": 2,\n    \"records\": []\n}\n");
    EXPECT_EQ(cli({"list", file("newer.idx"), "--jsonl", "--type", "q"}).out, "");
}

// --- merge names its output ---

struct MergeCase {
    const char* name;
    std::vector<std::string> args;  // after "merge"; "@out" is the output in a fresh folder
    int exitCode;
    std::string err;                // exact; "@X" is the path of file X, "@out" the output
    // Whether the output must exist afterwards. When false, its folder must also be empty.
    bool writes;
};

void PrintTo(const MergeCase& c, std::ostream* os) { *os << c.name; }

const std::string kMergeUsage =
    "Usage: tallowmere-cli merge -o OUT FILE... [--policy first|last] [--skip-invalid] [--json]\n";

// In OutputTwice the second -o takes db.idx as its value, so carrying on would write over an
// input; the test checks that its bytes are unchanged. With --skip-invalid a bad input turns into
// a message on standard error and the exit status stays 0, unless no input is left to merge.
const MergeCase kMergeCases[] = {
    {"OutputNamed", {"-o", "@out", "@db.idx", "@newer.idx"}, 0, "", true},
    {"LongOptionAfterInputs", {"@db.idx", "@newer.idx", "--output=@out"}, 0, "", true},
    {"NoOutputIsAUsageError", {"@db.idx", "@newer.idx"}, 2,
     "tallowmere-cli: merge needs the output file: -o OUT\n" + kMergeUsage, false},
    {"OutputTwice", {"-o", "@out", "-o", "@db.idx", "@newer.idx"}, 2,
     "tallowmere-cli: merge writes one output file: give -o once\n" + kMergeUsage, false},
    {"MissingInputFails", {"-o", "@out", "@db.idx", "@none.idx"}, 1,
     "tallowmere-cli: cannot open file: @none.idx: No such file or directory\n", false},
    {"BrokenInputFails", {"-o", "@out", "@broken.idx", "@db.idx"}, 1,
     "tallowmere-cli: not an AOLDB-25 file (bad magic)\n", false},
    {"SkipInvalidPassesOver", {"-o", "@out", "@none.idx", "@db.idx", "--skip-invalid"}, 0,
     "tallowmere-cli: skipping @none.idx: cannot open file: @none.idx: No such file or directory\n", true},
    {"SkipInvalidWithNothingValid", {"-o", "@out", "@broken.idx", "--skip-invalid"}, 1,
     "tallowmere-cli: skipping @broken.idx: not an AOLDB-25 file (bad magic)\n"
     "tallowmere-cli: no valid input databases\n",
     false},
};

class MergeOutput : public CliContract, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(MergeOutput, WritesOnlyTheNamedFile) {
    const MergeCase& c = GetParam();
    TempDir outDir;
    const std::string out = outDir.file("merged.idx");
    std::vector<std::string> args = expand(c.args, out);
    // expand() replaces whole arguments only, so the joined --output= form is filled in here.
    for (std::string& a : args)
        if (a == "--output=@out") a = "--output=" + out;
    args.insert(args.begin(), "merge");
    // Taken before the run, to show afterwards that merge added nothing beside its inputs and
    // removed nothing there.
    const auto inputsBefore = listing(dir_->path());
    const Bytes dbBefore = readFileBytes(file("db.idx"));

    const RunResult r = cli(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    std::string err = c.err;
    // Turns each "@name" of the expected message into its full path. A name ends at a colon, space
    // or line break: in "@none.idx: No such file" it is none.idx. Each marker in the table
    // therefore needs one of these characters after it.
    for (std::size_t at; (at = err.find('@')) != std::string::npos;) {
        const std::size_t end = err.find_first_of(": \n", at);
        err.replace(at, end - at, file(err.substr(at + 1, end - at - 1)));
    }
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(listing(dir_->path()), inputsBefore) << "only the output is written";
    EXPECT_EQ(readFileBytes(file("db.idx")), dbBefore);
    EXPECT_EQ(fs::exists(out), c.writes);
    if (c.writes) {
        EXPECT_NE(r.out.find("wrote " + out + " ("), std::string::npos) << r.out;
        // Loads the result with the program's own reader, so a file that merely exists is not
        // enough.
        EXPECT_TRUE(loadDatabase(out).valid);
    } else {
        // A failed merge must leave no partial or temporary file behind either.
        EXPECT_EQ(listing(outDir.path()), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, MergeOutput, ::testing::ValuesIn(kMergeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Messages: who, and why ---

struct MessageCase {
    const char* name;
    std::vector<std::string> args;  // "@X" a file of the shared folder, "@out" a path in a fresh one
    int exitCode;
    std::string err;                // exact; "@X"/"@out" as in the arguments
    // When set, the message is compared through sameSystemMessage() instead of character by
    // character.
    bool systemWords = false;       // the reason at its end is the system's own words
};

void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.name; }

// The "@sub" folder is made by the test itself. "@out/..." paths point below a fresh folder, and
// the two cases with a missing folder in between check that the program reports it instead of
// creating it.
const MessageCase kMessageCases[] = {
    {"MissingDatabase", {"list", "@none.idx"}, 1,
     "tallowmere-cli: cannot open file: @none.idx: No such file or directory\n"},
    {"FolderAsDatabase", {"issues", "@sub"}, 1, "tallowmere-cli: cannot open file: @sub: Is a directory\n"},
    {"WriteIntoMissingFolder", {"repair", "@db.idx", "@out/no/such/folder/out.idx"}, 1,
     "tallowmere-cli: could not write @out/no/such/folder/out.idx: No such file or directory\n", true},
    {"PictureIntoMissingFolder", {"picture", "@db.idx", "2", "@out/none/p.png"}, 1,
     "tallowmere-cli: could not write @out/none/p.png: No such file or directory\n", true},
    {"NotAPicture", {"picture", "@db.idx", "0", "@out/p.png"}, 1, "tallowmere-cli: (not a picture record)\n"},
    {"UnknownOption", {"list", "@db.idx", "--bogus"}, 2,
     "tallowmere-cli: unknown option '--bogus' (put -- before a file name that begins with a dash)\nUsage: tallowmere-cli list FILE [--filter TEXT] [--type L] "
     "[--json | --jsonl]\n"},
    {"MissingOptionValue", {"hexdump", "@db.idx", "0", "--limit"}, 2,
     "tallowmere-cli: missing value after '--limit'\nUsage: tallowmere-cli hexdump FILE REC [--limit N]\n"},
    {"BadOptionValue", {"hexdump", "@db.idx", "0", "--limit", "lots"}, 2,
     "tallowmere-cli: --limit takes a whole number of bytes\nUsage: tallowmere-cli hexdump FILE REC [--limit N]\n"},
    {"AtomNamesMissing", {"atoms", "@db.idx", "1", "--atoms", "@none.tsv"}, 1,
     "tallowmere-cli: cannot read atom-name file @none.tsv: No such file or directory\n"},
    {"UnknownCommand", {"frobnicate"}, 2,
     "tallowmere-cli: unknown command: frobnicate\nRun 'tallowmere-cli --help' for the list.\n"},
};

class Messages : public CliContract, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(Messages, NameTheProgramAndTheReason) {
    const MessageCase& c = GetParam();
    // Runs for every case and is no error when the folder is already there, so cases can run alone
    // or in any order.
    fs::create_directories(dir_->path() / "sub");
    TempDir outDir;
    // Fills in markers inside a longer text, which expand() does not do. A slash also ends a name,
    // so "@out/none/p.png" becomes the fresh folder followed by /none/p.png.
    const auto substitute = [&](std::string text) {
        for (std::size_t at = 0; (at = text.find('@', at)) != std::string::npos;) {
            // find_first_of gives npos when the marker runs to the end of the text, as in the
            // argument "@none.idx"; min() turns that into the text's length.
            const std::size_t end = std::min(text.find_first_of(":/ \n", at), text.size());
            const std::string name = text.substr(at + 1, end - at - 1);
            const std::string path = name == "out" ? outDir.path().string() : file(name);
            text.replace(at, end - at, path);
            // Continues after the inserted path, so an @ within the path is not taken for another
            // marker.
            at += path.size();
        }
        return text;
    };
    std::vector<std::string> args;
    // Arguments and expected message go through the same substitution, so the program has to
    // repeat a path just as it was given.
    for (const std::string& a : c.args) args.push_back(substitute(a));
    const RunResult r = cli(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (c.systemWords) EXPECT_TRUE(clitest::sameSystemMessage(r.err, substitute(c.err))) << r.err;
    else EXPECT_EQ(r.err, substitute(c.err));
    EXPECT_EQ(r.out, "");
    // Nothing may be created below the output folder when the command fails, not even a missing
    // parent folder.
    EXPECT_EQ(listing(outDir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cases, Messages, ::testing::ValuesIn(kMessageCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CliContract, HelpNamesTheVersionOption) {
    const RunResult r = cli({"--help"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.out.find("--version"), std::string::npos) << r.out;
    // rfind with position 0 can match at the start only, so this checks that the version text
    // begins with the program's name.
    EXPECT_EQ(cli({"--version"}).out.rfind("tallowmere-cli ", 0), 0u);
}

// --- Atom names: an empty file is a file without names ---

TEST_F(CliContract, EmptyAtomNameFileListsUnresolvedWithTheNote) {
    // An empty file given with --atoms can be read, so the exit status is 0 and standard error
    // stays empty; a missing one fails with 1. With no names in it the listing looks as if no file
    // had been loaded, note included.
    const RunResult named = cli({"atoms", file("db.idx"), "1", "--atoms", file("empty.tsv")});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(named.out, "atom$UNI_1\natom$UNI_4\n\n\n(note: atoms-verified.tsv not loaded; names unresolved)\n");
    EXPECT_EQ(named.err, "");
}

// --- Standard output that fails or goes away ---

struct OutputCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

// Each command here has something to print, since a write has to happen before it can fail. That
// is why issues runs on damaged.idx, which has an issue to list.
const OutputCase kOutputCases[] = {
    {"list", {"list", "@db.idx"}},
    {"listJsonl", {"list", "@db.idx", "--jsonl"}},
    {"info", {"info", "@db.idx"}},
    {"issues", {"issues", "@damaged.idx"}},
    {"hexdump", {"hexdump", "@db.idx", "0"}},
    {"payload", {"payload", "@db.idx", "0"}},
    {"atoms", {"atoms", "@db.idx", "1"}},
    {"help", {"--help"}},
};

class BrokenOutput : public CliContract, public ::testing::WithParamInterface<OutputCase> {};

TEST_P(BrokenOutput, AFullDiskFailsAClosedPipeEndsQuietly) {
    // None of these cases has an output file, so the replacement for "@out" is empty.
    const std::vector<std::string> args = expand(GetParam().args, "");
    TALLOW_SKIP_WITHOUT_POSIX_FILES("no device that is always full, and no signal for a closed pipe");
    // The flag chooses the kind of broken output: true for a device that is full, false for a pipe
    // whose reader is gone.
    const RunResult full = clitest::runWithBrokenOutput(true, clitest::binPath("tallowmere-cli"), args);
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_EQ(full.err, "tallowmere-cli: could not write to standard output: No space left on device\n");
    const RunResult closed = clitest::runWithBrokenOutput(false, clitest::binPath("tallowmere-cli"), args);
    // A reader that stops early, as head does, is not a failure: the command must end with status
    // 0 and no message, and must not be killed by the broken pipe signal.
    EXPECT_EQ(closed.exitCode, 0) << "killed or failed: " << closed.err;
    EXPECT_EQ(closed.err, "");
}

INSTANTIATE_TEST_SUITE_P(Commands, BrokenOutput, ::testing::ValuesIn(kOutputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Control characters from file contents never reach a terminal raw ---

struct ControlCase {
    const char* name;
    std::vector<std::string> args;
    // Includes what surrounds the text on its line, a tab or the UNI_ prefix before it and the
    // line break after it, so extra or missing characters at either end are noticed.
    std::string shownPart;  // how the hostile text appears
};

void PrintTo(const ControlCase& c, std::ostream* os) { *os << c.name; }

const ControlCase kControlCases[] = {
    {"listNote", {"list", "@db.idx"}, "\t" + kHostileShown + "\n"},
    {"atomName", {"atoms", "@db.idx", "1", "--atoms", "@hostile.tsv"}, "atom$UNI_" + kHostileShown + "\n"},
};

class ControlCharacters : public CliContract, public ::testing::WithParamInterface<ControlCase> {};

TEST_P(ControlCharacters, AreEscaped) {
    const ControlCase& c = GetParam();
    const RunResult r = cli(expand(c.args, ""));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(c.shownPart), std::string::npos) << r.out;
    // Searches the whole output for each raw character of the hostile text, since an escaped copy
    // in one place does not rule out a raw one elsewhere. Tabs and line breaks are left out
    // because the listing uses them itself.
    for (const char control : {'\x1b', '\x07', '\r'}) EXPECT_EQ(r.out.find(control), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Sources, ControlCharacters, ::testing::ValuesIn(kControlCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- File names that are not UTF-8 ---

struct NameCase {
    const char* name;
    // The value for LC_ALL, which overrides the other locale variables.
    const char* locale;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

class ByteNames : public CliContract, public ::testing::WithParamInterface<NameCase> {};

// Uses one name in two forms: the raw bytes, which must reach the file system unchanged, and the
// readable form, in which a byte that is not UTF-8 is printed as \x and two hex digits.
TEST_P(ByteNames, ReachTheSystemAsGivenAndShowReadably) {
    TALLOW_SKIP_WITHOUT_BYTE_NAMES("a name that is not UTF-8 cannot be made");
    const std::vector<std::string> env = {std::string("LC_ALL=") + GetParam().locale};
    TempDir outDir;
    // The bytes ff and fe do not occur in UTF-8, so a conversion to Unicode and back would lose
    // them.
    const std::string raw = outDir.file("out\xff\xfe.idx");
    const std::string shownName = outDir.file("out\\xff\\xfe.idx");

    const RunResult repair = cli({"repair", file("db.idx"), raw}, env);
    ASSERT_EQ(repair.exitCode, 0) << repair.err;
    EXPECT_EQ(repair.out, "wrote " + shownName + " (4 records)\n");
    // The folder must hold these two files and no others. A name altered on the way, for the
    // database or for the notes beside it, would show up here.
    EXPECT_EQ(listing(outDir.path()), (std::vector<std::string>{"out\xff\xfe.idx", "out\xff\xfe.idx.notes"}));

    // Reads the file back under its raw name, which shows that opening for input keeps the bytes
    // as well as writing does.
    const RunResult info = cli({"info", raw}, env);
    EXPECT_EQ(info.exitCode, 0) << info.err;
    // The first line of the report, up to its line break, has the name in readable form.
    EXPECT_EQ(info.out.substr(0, info.out.find('\n')), "path: " + shownName);
    // The note came along with its bytes as read, the carriage return inside it too.
    EXPECT_NE(cli({"list", raw}, env).out.find("\t" + kHostileShown + "\n"), std::string::npos)
        << "the notes beside it are read";

    // A single e9 followed by a dot is not valid UTF-8 either; this tries the value of -o, where
    // repair takes its output as a plain argument.
    const std::string merged = outDir.file("m\xe9.idx");
    EXPECT_EQ(cli({"merge", "-o", merged, raw}, env).exitCode, 0);
    EXPECT_TRUE(fs::exists(merged));
    const std::string png = outDir.file("p\xff.png");
    // Record 2 is the picture, read here from the repaired copy, so input and output names are
    // both raw bytes.
    EXPECT_EQ(cli({"picture", raw, "2", png}, env).exitCode, 0);
    EXPECT_TRUE(fs::exists(png));

    const RunResult missing = cli({"info", outDir.file("gone\xff.idx")}, env);
    EXPECT_EQ(missing.exitCode, 1);
    // For a file it cannot open, info puts the error in its report on standard output, so the text
    // is looked for there and not in standard error. The name must be escaped in this message too.
    EXPECT_NE(missing.out.find("error: cannot open file: " + outDir.file("gone\\xff.idx") +
                               ": No such file or directory\n"),
              std::string::npos)
        << missing.out;
}

// Both locales must give the same results, so neither the names used nor the names shown may
// depend on the character set of the locale.
INSTANTIATE_TEST_SUITE_P(Locales, ByteNames,
                         ::testing::Values(NameCase{"Utf8", "C.UTF-8"}, NameCase{"C", "C"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallow
