// tallowmere-cli export-sqlite FILE OUT: a real SQLite database with one row per record whose
// payloads, notes and issues equal what payload, list and issues print; refusals.
#include "tests/cli/extract_support.h"

#include "core/reader.h"
#include "core/vocabulary.h"

#include <sqlite3.h>

#include <fstream>

namespace tallow {
namespace {

using namespace clitest;
using fixture::TempDir;
namespace fs = std::filesystem;

using Rows = std::vector<std::vector<std::string>>;

// Every row of a query on a SQLite file, each column as text (NULL as "<null>").
Rows query(const std::string& path, const char* sql) {
    // Both failure branches record a test failure and still return what was gathered, so a caller
    // sees no rows rather than an exception. Callers that index into the result therefore check
    // its size first or compare it whole.
    Rows out;
    sqlite3* db = nullptr;
    // Opening read-only means a file that is not there is an error here; SQLite would otherwise
    // create an empty database at that path. A failed open can still hand back a handle, which is
    // why that branch closes it too.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << path;
        sqlite3_close(db);
        return out;
    }
    sqlite3_stmt* stmt = nullptr;
    // The -1 lets SQLite read the statement up to its terminating zero. When preparing fails, stmt
    // stays null, and finalizing a null statement does nothing, so both branches share the
    // clean-up below.
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                // Reading the column as a blob together with its byte count keeps zero bytes
                // inside a payload, which a C string would cut short. Numbers come back as their
                // decimal text, so an idx of 44 reads "44". An empty blob yields a null pointer,
                // hence the fallback to "".
                const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, c));
                row.push_back(sqlite3_column_type(stmt, c) == SQLITE_NULL
                                  ? "<null>"
                                  : std::string(data ? data : "", static_cast<std::size_t>(sqlite3_column_bytes(stmt, c))));
            }
            out.push_back(row);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

// The sample with a damaged tail (so that it has issues) and two notes beside it.
std::string damagedSampleWithNotes(const TempDir& tmp) {
    const std::string db = tmp.file("main.idx");
    writeSample(db);
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // loadDatabase reads the file again. Append mode leaves the records already there as they
    // were.
    std::ofstream(db, std::ios::binary | std::ios::app) << "R2D2 and then nothing that makes a record";
    // Eight hex digits and the terminating zero: a gid of 0x2a becomes "0000002a", the form that
    // begins a line of the notes file.
    char gid[9];
    std::snprintf(gid, sizeof gid, "%08x", loadDatabase(db).records.at(5).gid);
    std::ofstream(db + ".notes", std::ios::binary) << gid << "\tfirst note, caf\xC3\xA9\n"
                                                   << "ffffffff\tno such record\n";
    return db;
}

TEST(CliExportSqlite, OneRowPerRecordEqualToWhatPayloadListAndIssuesPrint) {
    TempDir tmp;
    const std::string db = damagedSampleWithNotes(tmp);
    const Database loaded = loadDatabase(db);
    ASSERT_TRUE(loaded.valid);
    // With no issues, the comparison with the issues command further down would match two empty
    // texts and prove nothing.
    ASSERT_FALSE(loaded.issues.empty());
    const std::string out = tmp.file("out.sqlite");

    const RunResult r = cli({"export-sqlite", db, out});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "wrote " + out + " (" + std::to_string(loaded.records.size()) + " records, " +
                         std::to_string(loaded.issues.size()) + " issues)\n");
    // The whole set of names is compared, so a temporary or journal file left beside the database
    // fails the test as well.
    EXPECT_EQ(namesIn(tmp.path()), (std::set<std::string>{"main.idx", "main.idx.notes", "out.sqlite"}));

    // Payloads: every record against the reader, and some against the payload command itself.
    const Rows payloads = query(out, "SELECT idx, payload, enc FROM records ORDER BY idx");
    // Stops the test on a mismatch, because the loop below uses one index for both lists.
    ASSERT_EQ(payloads.size(), loaded.records.size());
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        EXPECT_EQ(payloads[i][0], std::to_string(i));
        EXPECT_EQ(payloads[i][1], textOf(decodedPayload(loaded.records[i]))) << i;
        EXPECT_EQ(payloads[i][2], (loaded.records[i].flags & kFlagEnc) ? "1" : "0") << i;
    }
    // Each of these starts the program once more, so only a few indexes are tried, the last record
    // among them. The explicit size_t values give the list one element type.
    for (const std::size_t i : {std::size_t{0}, std::size_t{3}, std::size_t{44}, loaded.records.size() - 1}) {
        const RunResult printed = cli({"payload", db, std::to_string(i)});
        EXPECT_EQ(printed.out, payloads[i][1]) << i;
    }

    // Every row's columns against the list command's line for it.
    const RunResult listed = cli({"list", db});
    const Rows records = query(out, "SELECT idx, gid_hex, type, flags, flag_names, length, offset, file_pos, "
                                    "length(payload), ifnull(note, '') FROM records ORDER BY idx");
    std::string expected = "index\tgid\ttype\tflags\tlength\toffset\tfilepos\tsize\tnote\n";
    for (const auto& row : records) {
        char flags[8];
        // The query returns flags as decimal text while list prints four hex digits: "120" becomes
        // "0x0078". Two characters of prefix, four digits and the zero fit the buffer of eight.
        std::snprintf(flags, sizeof flags, "0x%04x", std::stoi(row[3]));
        expected += row[0] + '\t' + row[1] + '\t' + row[2] + '\t' + flags + " [" + row[4] + "]\t" + row[5] + '\t' +
                    row[6] + '\t' + row[7] + '\t' + row[8] + '\t' + row[9] + '\n';
    }
    EXPECT_EQ(listed.out, expected);
    // Two note lines were written, but the one for ffffffff names no record, so a single row may
    // carry a note.
    EXPECT_EQ(query(out, "SELECT count(*) FROM records WHERE note IS NOT NULL"), (Rows{{"1"}}));

    // Issues against the issues command.
    std::string issues;
    // Ordering by rowid keeps the rows in table order, so this checks the sequence of the issues
    // as well as their texts.
    for (const auto& row : query(out, "SELECT file_pos, text FROM issues ORDER BY rowid")) issues += row[0] + '\t' + row[1] + '\n';
    EXPECT_EQ(cli({"issues", db}).out, issues);

    // Texts and listings where they belong, nowhere else.
    EXPECT_EQ(query(out, "SELECT count(*) FROM records WHERE (text IS NOT NULL) != (type_letter = 't')"), (Rows{{"0"}}));
    // Each side of != is 0 or 1, so a row is counted when just one of the two holds: a listing on
    // another type, or an atom record without one. Zero rules out both.
    EXPECT_EQ(query(out, "SELECT count(*) FROM records WHERE (atoms IS NOT NULL) != (type_letter = 'a')"), (Rows{{"0"}}));
    EXPECT_EQ(query(out, "SELECT count(*) FROM records WHERE type_letter = 't' AND text != CAST(payload AS TEXT)"),
              (Rows{{"0"}}));  // the sample's texts are ASCII
}

TEST(CliExportSqlite, TheSqliteShellReadsIt) {
    if (!buildMachineProgramsReachable()) GTEST_SKIP() << "the sqlite3 shell of the build machine cannot be run from here";
    if (!fs::exists("/usr/bin/sqlite3")) GTEST_SKIP() << "the sqlite3 shell is not installed";
    TempDir tmp;
    const std::string db = tmp.file("main.idx");
    writeSample(db);
    const std::string out = tmp.file("out.sqlite");
    ASSERT_EQ(cli({"export-sqlite", db, out}).exitCode, 0);
    // The shell's default output has no heading and puts '|' between columns, which is the form
    // rebuilt below from the same query run through the library.
    const RunResult shell = runBuildMachineProgram(
        "/usr/bin/sqlite3", {buildMachinePath(out), "select type, count(*) from records group by type"}, {});
    ASSERT_EQ(shell.exitCode, 0) << shell.err;
    const Rows counts = query(out, "SELECT type, count(*) FROM records GROUP BY type");
    std::string expected;
    for (const auto& row : counts) expected += row[0] + '|' + row[1] + '\n';
    EXPECT_EQ(shell.out, expected);
    // Two empty results would also be equal, so one type the sample must contain is looked for by
    // name.
    EXPECT_NE(shell.out.find("picture|"), std::string::npos) << shell.out;
}

TEST(CliExportSqlite, RefusalsLeaveNothingBehind) {
    TempDir tmp;
    const std::string db = tmp.file("main.idx");
    writeSample(db);
    const Bytes original = fixture::readFileBytes(db);
    fixture::writeFileBytes(tmp.file("taken.sqlite"), fixture::bytesOf("keep me"));

    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string error;
    };
    const std::string missing = tmp.file("missing/out.sqlite");
    // The last two cases pass --force, which shows that it permits replacing a file but overrides
    // neither the check for the database itself nor the one for a folder.
    const Case cases[] = {
        {"missing folder", {"export-sqlite", db, missing}, "could not write " + missing + ": No such file or directory"},
        {"existing file", {"export-sqlite", db, tmp.file("taken.sqlite")},
         tmp.file("taken.sqlite") + " exists (use --force to replace it)"},
        {"the database itself", {"export-sqlite", db, db, "--force"}, db + " is the database being exported"},
        {"a folder", {"export-sqlite", db, tmp.path().string(), "--force"}, tmp.path().string() + " is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = cli(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "tallowmere-cli: " + c.error + "\n");
        // Checked after each case, so a leftover is reported under the case that made it.
        EXPECT_EQ(namesIn(tmp.path()), (std::set<std::string>{"main.idx", "taken.sqlite"}));
    }
    EXPECT_EQ(fixture::readFileBytes(db), original);
    EXPECT_EQ(textOf(fixture::readFileBytes(tmp.file("taken.sqlite"))), "keep me");

    // The same output path that was refused above now succeeds, so --force alone makes the
    // difference.
    const RunResult forced = cli({"export-sqlite", db, tmp.file("taken.sqlite"), "--force", "--json"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_NE(forced.out.find("\"recordCount\": " + std::to_string(loadDatabase(db).records.size())), std::string::npos)
        << forced.out;
    EXPECT_EQ(query(tmp.file("taken.sqlite"), "SELECT count(*) FROM header"), (Rows{{"4"}}));
}

}  // namespace
}  // namespace tallow
