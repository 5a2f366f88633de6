// Bad input for every tallowmere-cli command and every file it reads: a clear message, the
// documented exit code (0 success, 1 failure, 2 usage), never a crash and never a partial
// output file.
#include "fault_support.h"

#include "core/reader.h"
#include "tests/support/gif.h"

#include <random>

namespace tallow::reliability {
namespace {

using namespace fixture;

// --- Database inputs ---

enum class Input {
    // The split here must match the two tables below. UnloadableInput expects exit code 1 and an
    // error text for the first group, and DamagedInput asserts that the second group loads, so a
    // new value needs a branch in makeInput and a row in the right table.
    Missing, Folder, Unreadable, Empty, Bytes24, BadTerminator, Text,          // do not load
    HugeLength, HugeLengthAtEnd, HeaderOnly, GarbageEverywhere, MagicOnly,     // load, damaged
    RandomAfterHeader, CutInRecordHeader,
};

struct InputCase {
    const char* name;
    Input input;
    const char* error;  // the error for inputs that do not load ("" when they load); "@" is the path
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of its
// type. Without it a failure would show the parameter as raw bytes.
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

// The "@" stands in for a path known only at run time, because each test makes its own temporary
// folder. Messages without "@" are compared as written.
const InputCase kUnloadable[] = {
    {"Missing", Input::Missing, "cannot open file: @: No such file or directory"},
    {"Folder", Input::Folder, "cannot open file: @: Is a directory"},
    {"Unreadable", Input::Unreadable, "cannot open file: @: Permission denied"},
    {"Empty", Input::Empty, "not an AOLDB-25 file (bad magic)"},
    {"Only24Bytes", Input::Bytes24, "not an AOLDB-25 file (bad magic)"},
    {"MagicWithoutTerminator", Input::BadTerminator, "not an AOLDB-25 file (bad magic)"},
    {"PlainText", Input::Text, "not an AOLDB-25 file (bad magic)"},
};

// The error stays "" because DamagedInput never reads it; that test takes its expectations from
// what loadDatabase finds in the same file.
const InputCase kDamaged[] = {
    {"LengthFFFFFFFF", Input::HugeLength, ""},
    {"LengthFFFFFFFFNoPayload", Input::HugeLengthAtEnd, ""},
    {"HeaderOnly", Input::HeaderOnly, ""},
    {"GarbageEverywhere", Input::GarbageEverywhere, ""},
    {"RecordMagicOnly", Input::MagicOnly, ""},
    {"RandomBytesAfterHeader", Input::RandomAfterHeader, ""},
    {"CutInARecordHeader", Input::CutInRecordHeader, ""},
};

// Shared payload for the type 'a' records. BadAtomNameFile needs the `atoms` command to list it
// with exit code 0, so a change here must keep it acceptable to that command.
const Bytes kAtoms = bytesOf({0x00, 0x4D, 0x00, 0x01, 0x02, 0x05, 0x00});

// std::mt19937 yields the same sequence for the same seed on any conforming library, so a failing
// input comes back on each run. Each 32-bit output is cut to its low byte. Callers use different
// seeds to get unrelated data.
Bytes randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    Bytes out(n);
    for (auto& b : out) b = static_cast<std::uint8_t>(gen());
    return out;
}

// Writes the input into `dir` and returns its path (which may not exist).
fs::path makeInput(Input input, const fs::path& dir) {
    // The path is fixed before the switch and returned in all cases, so for Missing the caller
    // gets a name with nothing behind it.
    const fs::path p = dir / "input.idx";
    const Bytes magic = bytesOf({'A', 'O', 'L', 'D', 'B', '-', '2', '5'});
    switch (input) {
    case Input::Missing: break;
    case Input::Folder: fs::create_directories(p); break;
    case Input::Unreadable:
        // The contents are well formed, which leaves the mode of 0 as the only reason to fail.
        // Mode bits do not stop root, so Workspace also runs the command unprivileged for this
        // input.
        FileBuilder().record(rec(1, 't', "secret")).writeTo(p);
        ::chmod(p.c_str(), 0);
        break;
    case Input::Empty: writeFileBytes(p, {}); break;
    // 8 magic bytes and 16 zeros make 24 bytes. The magic text itself is whole, yet the expected
    // error is still the bad-magic one.
    case Input::Bytes24: writeFileBytes(p, concat({magic, Bytes(16, 0)})); break;
    // 8 + 1 + 16 = 25 bytes, one more than Bytes24, with an X directly after the magic text.
    // Length therefore cannot be what sets this case apart; the ninth byte is.
    case Input::BadTerminator: writeFileBytes(p, concat({magic, bytesOf("X"), Bytes(16, 0)})); break;
    case Input::Text: writeFileBytes(p, bytesOf("gid\ttype\n42\tt\n")); break;
    // The payload holds 3 bytes while the record declares 4294967295, the largest 32-bit value, so
    // a reader that trusted the field would run far past the end or overflow when adding it to an
    // offset.
    case Input::HugeLength: FileBuilder().record(rec(1, 't', "abc").declared(0xFFFFFFFF)).writeTo(p); break;
    // A good record comes first, then one with the same huge declared length and an empty payload,
    // so the reader has no payload bytes at all to fall back on for the second.
    case Input::HugeLengthAtEnd:
        FileBuilder().record(rec(1, 'a', kAtoms)).record(rec(2, 'p', Bytes{}).declared(0xFFFFFFFF)).writeTo(p);
        break;
    case Input::HeaderOnly: FileBuilder().writeTo(p); break;
    // Good and altered records alternate with junk that holds pieces of the "R2D" marker, so the
    // search for the next record meets false starts. The last record declares 0x7FFFFFFF, the
    // largest signed 32-bit value, over a payload of 100 bytes.
    case Input::GarbageEverywhere:
        FileBuilder()
            .garbage("\xff\x00junk R2D")
            .record(rec(1, 'a', kAtoms).offset(9))
            .garbage("xxR2D")
            .record(rec(2, 't', "text").enc())
            .garbage(bytesOf({0x52, 0x32, 0x44, 0x32, 1, 2, 3}))
            .record(rec(3, 'p', Bytes(100, 7)).declared(0x7FFFFFFF))
            .garbage(randomBytes(300, 1))
            .cut(10)
            .writeTo(p);
        break;
    // The braces are required: without them the later case labels would jump over the
    // initialisation of `b`, which C++ rejects. The 1000 markers stand back to back, 4000 bytes in
    // all, so what follows each one is another marker or the end of the file.
    case Input::MagicOnly: {
        FileBuilder b;
        for (int i = 0; i < 1000; ++i) b.garbage("R2D2");
        b.writeTo(p);
        break;
    }
    case Input::RandomAfterHeader: FileBuilder().garbage(randomBytes(65536, 7)).writeTo(p); break;
    case Input::CutInRecordHeader:
        FileBuilder().record(rec(1, 'a', kAtoms)).record(rec(2, 't', "cut")).cut(10).writeTo(p);
        break;
    }
    return p;
}

// --- Commands that read a database ---

enum class Role { Report, Reads, NeedsRecord0, NeedsRecords, Writes, Merge };

// One way to run a command. `name` becomes part of the test name, so it must be unique, and it
// need not equal the command word: both harvest rows run "harvest". `role` selects which results
// the two suites expect.
struct FileCommand {
    const char* name;
    Role role;
    // A plain function pointer is enough because the lambdas in the table capture nothing. `file`
    // is the input under test, `good` a well-formed database and `out` the output path; a lambda
    // uses only those its command takes.
    std::vector<std::string> (*args)(const std::string& file, const std::string& good, const std::string& out);
};

void PrintTo(const FileCommand& c, std::ostream* os) { *os << c.name; }

using S = std::string;
// harvest appears twice so that the bad file takes each of its two input positions in turn, with
// the good file in the other. A writing command must put `o` in its arguments, since DamagedInput
// looks for the result at ws.out.
const FileCommand kFileCommands[] = {
    {"info", Role::Report, [](const S& f, const S&, const S&) { return std::vector<S>{"info", f}; }},
    {"issues", Role::Reads, [](const S& f, const S&, const S&) { return std::vector<S>{"issues", f}; }},
    {"list", Role::Reads, [](const S& f, const S&, const S&) { return std::vector<S>{"list", f}; }},
    {"payload", Role::NeedsRecord0, [](const S& f, const S&, const S&) { return std::vector<S>{"payload", f, "0"}; }},
    {"hexdump", Role::NeedsRecord0, [](const S& f, const S&, const S&) { return std::vector<S>{"hexdump", f, "0"}; }},
    {"atoms", Role::NeedsRecord0, [](const S& f, const S&, const S&) { return std::vector<S>{"atoms", f, "0"}; }},
    {"picture", Role::NeedsRecord0,
     [](const S& f, const S&, const S& o) { return std::vector<S>{"picture", f, "0", o}; }},
    {"repair", Role::Writes, [](const S& f, const S&, const S& o) { return std::vector<S>{"repair", f, o}; }},
    {"export", Role::NeedsRecords, [](const S& f, const S&, const S& o) { return std::vector<S>{"export", f, o}; }},
    {"merge", Role::Merge, [](const S& f, const S&, const S& o) { return std::vector<S>{"merge", "-o", o, f}; }},
    {"harvestCurrent", Role::Writes,
     [](const S& f, const S& g, const S& o) { return std::vector<S>{"harvest", f, g, o}; }},
    {"harvestSource", Role::Writes,
     [](const S& f, const S& g, const S& o) { return std::vector<S>{"harvest", g, f, o}; }},
    {"downconvert", Role::Writes,
     [](const S& f, const S&, const S& o) { return std::vector<S>{"downconvert", f, o}; }},
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One temporary folder holds the input, the good file and the output, so a single listing shows
// whatever a command adds or removes.
struct Workspace {
    TempDir dir;
    fs::path input, good, out;
    std::vector<std::string> before;
    // Stays at its defaults except for Input::Unreadable, the one kind that needs an unprivileged
    // child.
    ChildFaults faults;

    explicit Workspace(Input kind) {
        good = dir.path() / "good.idx";
        FileBuilder().record(rec(0x2a, 't', "good")).record(rec(0x2b, 'a', kAtoms)).writeTo(good);
        input = makeInput(kind, dir.path());
        out = dir.path() / "out.file";
        if (kind == Input::Unreadable) {  // root reads everything: read it as nobody
            giveToNobody(dir.path());
            faults.unprivileged = true;
        }
        // Taken last, after both input files exist and the folder has changed hands, so any later
        // difference comes from the command. `out` is not in it, because nothing has created that
        // file yet.
        before = listing(dir.path());
    }
    RunResult run(const FileCommand& c) const {
        return cliWithFaults(c.args(input.string(), good.string(), out.string()), faults);
    }
};

// The suite crosses 13 command rows with 7 inputs, giving 91 tests, each with its own Workspace.
class UnloadableInput : public ::testing::TestWithParam<std::tuple<FileCommand, InputCase>> {};

TEST_P(UnloadableInput, FailsWithTheReadersErrorAndWritesNothing) {
    const auto& [command, input] = GetParam();
    Workspace ws(input.input);
    const RunResult r = ws.run(command);
    // Tells a child that could not be put into the wanted state from a command that really failed.
    // Without this check a setup problem would read as a wrong exit code.
    ASSERT_NE(r.exitCode, kFaultSetupFailed);
    ASSERT_NE(r.exitCode, -1) << "crashed; stderr: " << r.err;

    EXPECT_EQ(r.exitCode, 1) << r.err;
    std::string error = input.error;
    // Turns "cannot open file: @: Is a directory" into the message with the real path of
    // input.idx. Only the first "@" is replaced, and the search runs on the template, so an "@"
    // inside the path does no harm.
    if (const auto at = error.find('@'); at != std::string::npos) error.replace(at, 1, ws.input.string());
    // `info` also says it in its report; every command says it on standard error.
    if (command.role == Role::Report) {
        EXPECT_TRUE(contains(r.out, "valid: no\nerror: " + error + "\n")) << r.out;
    }
    EXPECT_TRUE(contains(r.err, "tallowmere-cli: " + error + "\n")) << r.err;
    // Covers both the output file and any temporary one: the folder must list exactly as it did
    // before the run.
    EXPECT_EQ(listing(ws.dir.path()), ws.before) << "something was written";
}

// Joins the two names, as in "info_Missing" or "harvestSource_PlainText". GoogleTest accepts only
// letters, digits and underscores here and refuses duplicates, so names in the tables must keep to
// that.
std::string pairName(const ::testing::TestParamInfo<std::tuple<FileCommand, InputCase>>& info) {
    return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, UnloadableInput,
                         ::testing::Combine(::testing::ValuesIn(kFileCommands), ::testing::ValuesIn(kUnloadable)),
                         pairName);

class DamagedInput : public ::testing::TestWithParam<std::tuple<FileCommand, InputCase>> {};

// Damaged files load: every command works on the records that could be framed.
TEST_P(DamagedInput, WorksOnWhatCouldBeReadOrSaysWhyNot) {
    const auto& [command, input] = GetParam();
    Workspace ws(input.input);
    // The same file is loaded in this process to learn how many records can be recovered. The
    // expectations below follow from that count, so no table has to state it for each damaged
    // input.
    const Database parsed = loadDatabase(ws.input.string());
    ASSERT_TRUE(parsed.valid);
    const bool noRecords = parsed.records.empty();

    const RunResult r = ws.run(command);
    ASSERT_NE(r.exitCode, -1) << "crashed; stderr: " << r.err;

    // With no records, commands that ask for record 0 must name the count they found. `picture`
    // has this role too and is caught here, before its own branch further down.
    if (noRecords && command.role == Role::NeedsRecord0) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "tallowmere-cli: no record 0 (the database holds 0)\n");
    } else if (noRecords && command.role == Role::NeedsRecords) {
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "tallowmere-cli: the database holds no records\n");
    } else if (std::string(command.name) == "picture") {
        // Whether record 0 shows as a picture depends on its bytes; either way it is said.
        EXPECT_TRUE(r.exitCode == 0 || (r.exitCode == 1 && !r.err.empty())) << r.exitCode << " " << r.err;
    } else {
        // Reached by `info`, `issues`, `list` and the Writes and Merge commands even when no
        // record was found: for those an empty database is still a success.
        EXPECT_EQ(r.exitCode, 0) << r.err;
    }

    // NeedsRecords counts as writing because `export` has that role. `picture` shares its role
    // with commands that only print, so it has to be picked out by name.
    const bool writes = command.role == Role::Writes || command.role == Role::Merge ||
                        command.role == Role::NeedsRecords || std::string(command.name) == "picture";
    if (!writes) return;
    if (r.exitCode != 0) {
        // Applies to `export` without records and to a `picture` that failed, whether for lack of
        // record 0 or because its bytes could not be shown.
        EXPECT_EQ(listing(ws.dir.path()), ws.before) << "a failed command left a file";
    } else if (std::string(command.name) != "picture") {
        // The output is read back with the same loader and must show no issues at all, even though
        // the input was damaged. `picture` is left out because its output is an image, not a
        // database.
        const Database written = loadDatabase(ws.out.string());
        EXPECT_TRUE(written.valid);
        // front() on an empty list would be undefined, but the macro evaluates the streamed
        // message only when the check fails, which is when the list has an entry.
        EXPECT_TRUE(written.issues.empty()) << "the written file is damaged: " << written.issues.front().text;
        // These two keep the records as they are and in order, so payloads can be compared one by
        // one. For merge, harvest and downconvert the test asks only for a clean, loadable result.
        if (std::string(command.name) == "repair" || std::string(command.name) == "export") {
            // Must be an ASSERT: the loop indexes both lists with the same `i`, and a shorter
            // output would be read past its end.
            ASSERT_EQ(written.records.size(), parsed.records.size());
            for (std::size_t i = 0; i < parsed.records.size(); ++i)
                EXPECT_TRUE(written.records[i].payload.toBytes() == parsed.records[i].payload.toBytes());
        }
        EXPECT_EQ(leftoverTemporaries(ws.dir.path()), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, DamagedInput,
                         ::testing::Combine(::testing::ValuesIn(kFileCommands), ::testing::ValuesIn(kDamaged)),
                         pairName);

// --- Record references that do not name a record ---

struct RecordRef {
    const char* name;
    const char* ref;
    const char* message;  // after "tallowmere-cli: "
};

void PrintTo(const RecordRef& c, std::ostream* os) { *os << c.name; }

// The messages separate a well-formed reference that finds nothing from one that cannot be parsed.
// With three records the indexes are 0 to 2, so 3 is the first too large. 18446744073709551615 is
// the largest 64-bit value and still parses, while 99999999999999999999 does not fit. Likewise
// 0xdeadbeef fits 32 bits and is looked up, but 0x1ffffffff needs 33 and is refused.
const RecordRef kBadRefs[] = {
    {"IndexEqualToCount", "3", "no record 3 (the database holds 3)"},
    {"HugeIndex", "18446744073709551615", "no record 18446744073709551615 (the database holds 3)"},
    {"IndexBeyond64Bits", "99999999999999999999", "not a record index or 0x-gid: 99999999999999999999"},
    {"PlusSign", "+1", "not a record index or 0x-gid: +1"},
    {"Word", "abc", "not a record index or 0x-gid: abc"},
    {"Empty", "", "not a record index or 0x-gid: "},
    {"GidNotPresent", "0xdeadbeef", "no record with gid 0xdeadbeef"},
    {"GidBeyond32Bits", "0x1ffffffff", "not a record index or 0x-gid: 0x1ffffffff"},
    {"BareHexPrefix", "0x", "not a record index or 0x-gid: 0x"},
    {"HexWithJunk", "0x2azz", "not a record index or 0x-gid: 0x2azz"},
};

const char* const kRecordCommands[] = {"payload", "hexdump", "atoms", "picture"};

class BadRecordReference : public ::testing::TestWithParam<std::tuple<const char*, RecordRef>> {};

TEST_P(BadRecordReference, FailsWithTheReason) {
    const auto& [command, ref] = GetParam();
    TempDir dir;
    const fs::path db = dir.path() / "db.idx";
    // Record 0 is a real image and the file is well formed, so the reference is the only thing
    // wrong. The count of three is quoted in the messages of kBadRefs and has to change together
    // with them.
    FileBuilder()
        .record(rec(0x2a, 'p', makeGif(2, 2, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff})))
        .record(rec(0x2b, 'a', kAtoms))
        .record(rec(0x2c, 't', "text"))
        .writeTo(db);
    std::vector<std::string> args = {command, db.string(), ref.ref};
    // `picture` takes an output path as well; the others print to standard output. out.png does
    // not exist when the listing is taken, so creating it would show up as a difference.
    if (std::string(command) == "picture") args.push_back((dir.path() / "out.png").string());
    const auto before = listing(dir.path());

    const RunResult r = cliWithFaults(args);
    ASSERT_NE(r.exitCode, -1) << "crashed; stderr: " << r.err;
    EXPECT_EQ(r.exitCode, 1);
    // Compared as a whole rather than searched, so an extra warning beside the message also fails
    // the test.
    EXPECT_EQ(r.err, std::string("tallowmere-cli: ") + ref.message + "\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(listing(dir.path()), before);
}

INSTANTIATE_TEST_SUITE_P(EveryRecordCommand, BadRecordReference,
                         ::testing::Combine(::testing::ValuesIn(kRecordCommands), ::testing::ValuesIn(kBadRefs)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

// The picture's own output, which does not pass through the database save.
TEST(PictureOutput, UnwritablePlacesFailWithoutAFile) {
    TempDir dir;
    const fs::path db = dir.path() / "db.idx";
    FileBuilder().record(rec(0x2a, 'p', makeGif(2, 2, {0xff0000, 0x00ff00, 0x0000ff, 0xffffff}))).writeTo(db);
    fs::create_directories(dir.path() / "folder.png");
    // An existing folder in which no file can be created, unlike "missing", which does not exist.
    // Mode 0555 allows reading and entering but not adding entries.
    fs::create_directories(dir.path() / "locked");
    giveToNobody(dir.path());
    setMode(dir.path() / "locked", 0555);

    // `unprivileged` is set only for the locked folder, because root could write there despite the
    // mode. The other two places fail for any user.
    struct Case {
        std::string out;
        bool unprivileged;
        std::string reason;
    };
    const Case cases[] = {
        {(dir.path() / "missing" / "out.png").string(), false, "No such file or directory"},
        {(dir.path() / "folder.png").string(), false, "not a regular file"},
        {(dir.path() / "locked" / "out.png").string(), true, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        const auto before = listing(dir.path());
        ChildFaults faults;
        faults.unprivileged = c.unprivileged;
        const RunResult r = cliWithFaults({"picture", db.string(), "0", c.out}, faults);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "tallowmere-cli: could not write " + c.out + ": " + c.reason + "\n");
        EXPECT_EQ(listing(dir.path()), before);
        // The locked folder gets its own check, and it must be empty after all three cases, not
        // just the one that aims at it.
        EXPECT_EQ(listing(dir.path() / "locked"), std::vector<std::string>{});
    }
    // The control: the same record writes a PNG.
    const RunResult ok = cliWithFaults({"picture", db.string(), "0", (dir.path() / "ok.png").string()});
    EXPECT_EQ(ok.exitCode, 0) << ok.err;
    // A PNG signature alone takes 8 bytes, so a longer file holds more than that. file_size throws
    // if the file does not exist, which fails the test as well.
    EXPECT_TRUE(fs::file_size(dir.path() / "ok.png") > 8);
}

// --- The atom-name file ---

enum class Tsv { Missing, Folder, Unreadable, Empty, InvalidUtf8, LongLine, Nul, Random, OnlyTabs };

struct TsvCase {
    const char* name;
    Tsv tsv;
    bool loads;  // false: the named file cannot be read (an empty one lists with names unresolved)
    // The default lets the rows that load leave it out; the test reads it only when `loads` is
    // false.
    const char* reason = "";
};

void PrintTo(const TsvCase& c, std::ostream* os) { *os << c.name; }

const TsvCase kTsvCases[] = {
    {"Missing", Tsv::Missing, false, "No such file or directory"},
    {"Folder", Tsv::Folder, false, "Is a directory"},
    {"Unreadable", Tsv::Unreadable, false, "Permission denied"},
    {"Empty", Tsv::Empty, true},
    {"InvalidUtf8", Tsv::InvalidUtf8, true},
    {"EightMegabyteLine", Tsv::LongLine, true},
    {"NulBytes", Tsv::Nul, true},
    {"RandomBytes", Tsv::Random, true},
    {"OnlyTabsAndNewlines", Tsv::OnlyTabs, true},
};

fs::path makeTsv(Tsv kind, const fs::path& dir) {
    const fs::path p = dir / "atoms.tsv";
    switch (kind) {
    case Tsv::Missing: break;
    case Tsv::Folder: fs::create_directories(p); break;
    case Tsv::Unreadable:
        writeFileBytes(p, bytesOf("0\t0\tname\n"));
        ::chmod(p.c_str(), 0);
        break;
    case Tsv::Empty: writeFileBytes(p, {}); break;
    case Tsv::InvalidUtf8:
        // Covers different kinds of broken UTF-8: a lead byte followed by a non-continuation byte,
        // bytes that never occur in UTF-8, and a three-byte sequence cut off by the newline.
        writeFileBytes(p, bytesOf("0\t77\tbad \xc3\x28 name \xff\xfe\n\xe2\x82\n0\t1\t\xf0\x28\x8c\x28\n"));
        break;
    // 8u << 20 is 8388608 bytes in a single field, to catch fixed line buffers and slow growth.
    case Tsv::LongLine: writeFileBytes(p, concat({bytesOf("0\t77\t"), Bytes(8u << 20, 'x'), bytesOf("\n")})); break;
    // The explicit length of 16 is needed because the literal contains NUL bytes; a view built
    // from the pointer alone would end after the first character. Recount it when the text
    // changes.
    case Tsv::Nul: writeFileBytes(p, bytesOf(std::string_view("0\0\t77\tna\0me\n\0\0\0\n", 16))); break;
    case Tsv::Random: writeFileBytes(p, randomBytes(1 << 16, 3)); break;
    // Lines with too many columns, too few and none, one of them ending in CR LF. None holds a
    // value in any column.
    case Tsv::OnlyTabs: writeFileBytes(p, bytesOf("\t\t\t\n\n\t\n\r\n\t\t\t\t\t\t\t\t\n")); break;
    }
    return p;
}

class BadAtomNameFile : public ::testing::TestWithParam<TsvCase> {};

TEST_P(BadAtomNameFile, NamedFileThatCannotBeReadFailsAnyContentLists) {
    const TsvCase& c = GetParam();
    TempDir dir;
    const fs::path db = dir.path() / "db.idx";
    FileBuilder().record(rec(0x2a, 'a', kAtoms)).writeTo(db);
    const fs::path tsv = makeTsv(c.tsv, dir.path());
    ChildFaults faults;
    // Done after both files are in place, so that the whole folder is handed over. The
    // unprivileged child must still be able to open db.idx, since the second run below expects
    // success.
    if (c.tsv == Tsv::Unreadable) {
        giveToNobody(dir.path());
        faults.unprivileged = true;
    }

    const RunResult named = cliWithFaults({"atoms", db.string(), "0", "--atoms", tsv.string()}, faults);
    ASSERT_NE(named.exitCode, -1) << "crashed; stderr: " << named.err;
    // Only a non-empty listing is required, because which names resolve depends on the contents of
    // the file.
    if (c.loads) {
        EXPECT_EQ(named.exitCode, 0) << named.err;
        EXPECT_FALSE(named.out.empty());
    } else {
        EXPECT_EQ(named.exitCode, 1);
        EXPECT_EQ(named.err, "tallowmere-cli: cannot read atom-name file " + tsv.string() + ": " + c.reason + "\n");
        // An unreadable named file must be noticed before anything is listed, so no partial output
        // goes out ahead of the error.
        EXPECT_EQ(named.out, "");
    }

    // Found through the environment, a bad file only leaves names unresolved.
    const RunResult viaEnv = cliWithFaults({"atoms", db.string(), "0"}, faults, {"AOLDB_ATOMS=" + tsv.string()});
    ASSERT_NE(viaEnv.exitCode, -1) << "crashed; stderr: " << viaEnv.err;
    EXPECT_EQ(viaEnv.exitCode, 0) << viaEnv.err;
    EXPECT_FALSE(viaEnv.out.empty());
}

INSTANTIATE_TEST_SUITE_P(Atoms, BadAtomNameFile, ::testing::ValuesIn(kTsvCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The notes sidecar ---

enum class Sidecar { InvalidUtf8, LongLine, Nul, Random, CrOnly, BomOnly, Folder, Unreadable };

struct SidecarCase {
    const char* name;
    Sidecar sidecar;
    bool goodLineRead;  // the one well-formed line among the bad ones is read
};

// The last four rows expect no note for different reasons: the first two files do not contain the
// good line, the folder cannot be read as a file, and the unreadable file does contain it but is
// closed to the child.
const SidecarCase kSidecarCases[] = {
    {"InvalidUtf8", Sidecar::InvalidUtf8, true},
    {"EightMegabyteLine", Sidecar::LongLine, true},
    {"NulBytes", Sidecar::Nul, true},
    {"RandomBytes", Sidecar::Random, true},
    {"CarriageReturnsOnly", Sidecar::CrOnly, false},
    {"ByteOrderMarkOnly", Sidecar::BomOnly, false},
    {"Folder", Sidecar::Folder, false},
    {"Unreadable", Sidecar::Unreadable, false},
};

TEST(BadNotesSidecar, ListShowsEveryRecordAndTheGoodNotes) {
    // Belongs to gid 0x2b, the second record. The bad lines before it that carry a gid use 0x2a,
    // so a note on record 1 can only come from this line.
    const Bytes good = bytesOf("0000002b\tthe good note\n");
    for (const SidecarCase& c : kSidecarCases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const fs::path db = dir.path() / "db.idx";
        FileBuilder().record(rec(0x2a, 't', "one")).record(rec(0x2b, 't', "two")).writeTo(db);
        const fs::path sidecar = dir.path() / "db.idx.notes";
        ChildFaults faults;
        switch (c.sidecar) {
        case Sidecar::InvalidUtf8:
            writeFileBytes(sidecar, concat({bytesOf("0000002a\tbad \xc3\x28\xff\n\xe2\x82\n"), good}));
            break;
        case Sidecar::LongLine:
            writeFileBytes(sidecar, concat({bytesOf("0000002a\t"), Bytes(8u << 20, 'n'), bytesOf("\n"), good}));
            break;
        case Sidecar::Nul:
            // The length of 13 is given for the same reason as in makeTsv: the text has NUL bytes
            // from its fifth character on.
            writeFileBytes(sidecar, concat({bytesOf(std::string_view("0000\0\0\0\0\tx\n\0\n", 13)), good}));
            break;
        // The newline in between matters. Without it the good line would join the tail of the
        // random bytes and could no longer be recognised.
        case Sidecar::Random: writeFileBytes(sidecar, concat({randomBytes(1 << 16, 5), bytesOf("\n"), good})); break;
        case Sidecar::CrOnly: writeFileBytes(sidecar, Bytes(1000, '\r')); break;
        case Sidecar::BomOnly: writeFileBytes(sidecar, bytesOf("\xef\xbb\xbf")); break;
        case Sidecar::Folder: fs::create_directories(sidecar); break;
        case Sidecar::Unreadable:
            writeFileBytes(sidecar, good);
            ::chmod(sidecar.c_str(), 0);
            giveToNobody(dir.path());
            faults.unprivileged = true;
            break;
        }
        const RunResult r = cliWithFaults({"list", db.string()}, faults);
        // An ASSERT leaves the whole test, so after a crash the remaining sidecars are not tried;
        // the trace above names the one that caused it.
        ASSERT_NE(r.exitCode, -1) << "crashed; stderr: " << r.err;
        EXPECT_EQ(r.exitCode, 0) << r.err;
        // A bad sidecar is passed over in silence, even when it cannot be opened.
        EXPECT_EQ(r.err, "");
        // The leading newline ties the match to the start of a row, so the index cannot match
        // inside another field. It also means that some line must come before the first record.
        // The message is cut to 300 characters because a note can be 8 MiB long.
        EXPECT_TRUE(contains(r.out, "\n0\t0x0000002a\t")) << r.out.substr(0, 300);
        EXPECT_TRUE(contains(r.out, "\n1\t0x0000002b\t")) << r.out.substr(0, 300);
        // Comparing with the flag checks both directions: the note must appear where it can be
        // read and must not appear elsewhere. The closing newline requires it to be the last
        // column.
        EXPECT_EQ(contains(r.out, "\tthe good note\n"), c.goodLineRead) << r.out.substr(0, 300);
    }
}

// --- Usage errors ---

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }

// Arguments ending in ".idx" are moved into a temporary folder by the test. A negative index is a
// usage error with exit code 2, whereas "+1" in kBadRefs reaches the record lookup and exits with
// 1.
const UsageCase kUsageCases[] = {
    {"NoCommand", {}},
    {"UnknownCommand", {"frobnicate", "x.idx"}},
    {"InfoWithoutFile", {"info"}},
    {"InfoWithTwoFiles", {"info", "a.idx", "b.idx"}},
    {"PayloadWithoutRecord", {"payload", "a.idx"}},
    {"NegativeRecordIndex", {"payload", "a.idx", "-1"}},
    {"UnknownOption", {"list", "a.idx", "--bogus"}},
    {"ListTypeOfTwoLetters", {"list", "a.idx", "--type", "ab"}},
    {"HexdumpLimitNotANumber", {"hexdump", "a.idx", "0", "--limit", "lots"}},
    {"ExportFirstNotANumber", {"export", "a.idx", "b.idx", "--first", "x"}},
    {"MergeWithoutInputs", {"merge", "-o", "out.idx"}},
    {"MergeWithoutOutput", {"merge", "out.idx", "a.idx"}},
    {"MergeUnknownPolicy", {"merge", "-o", "out.idx", "a.idx", "--policy", "random"}},
    {"DownconvertBothModes", {"downconvert", "a.idx", "b.idx", "--keep-binary", "--harvest-only"}},
    {"HarvestMissingOut", {"harvest", "a.idx", "b.idx"}},
    {"OptionValueMissing", {"atoms", "a.idx", "0", "--atoms"}},
};

class UsageError : public ::testing::TestWithParam<UsageCase> {};

// The folder is empty, so none of the named inputs exist. Getting 2 rather than 1 shows that the
// arguments are judged before any file is opened.
TEST_P(UsageError, ExitsWithTwoAndSaysSo) {
    TempDir dir;
    std::vector<std::string> args;
    // "a.idx" becomes a path inside the folder, while commands, options and values such as "lots"
    // pass unchanged. A command that wrongly went ahead would write its output there, where the
    // last check sees it.
    for (const std::string& a : GetParam().args)  // file names land in the empty folder
        args.push_back(a.ends_with(".idx") ? dir.file(a) : a);
    const RunResult r = cliWithFaults(args);
    ASSERT_NE(r.exitCode, -1) << "crashed; stderr: " << r.err;
    EXPECT_EQ(r.exitCode, 2);
    // Only the prefix is fixed; the wording after it may change without breaking these cases.
    EXPECT_TRUE(r.err.starts_with("tallowmere-cli: ")) << r.err;
    EXPECT_EQ(listing(dir.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cli, UsageError, ::testing::ValuesIn(kUsageCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallow::reliability
