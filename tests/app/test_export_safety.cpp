// What the extraction and the SQLite export do when their surroundings turn against them:
// target names at the folder's name limit, a file that appears at the target while they
// work, no threads to be had, memory running out, and an interrupt.
#include "app/headless/extract.h"
#include "app/headless/sqliteexport.h"

#include "atoms/atomtable.h"
#include "core/reader.h"
#include "tests/support/fixture.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallow {
namespace {

using fixture::bytesOf;
using fixture::FileBuilder;
using fixture::rec;
using fixture::TempDir;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Lists the direct children of a folder by bare name. Hidden entries count too, so a leftover
// dot-named temporary shows up in the comparisons. A set is used because directory_iterator gives
// no fixed order. A folder that does not exist makes the iterator throw, which fails the test.
std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
    return names;
}

QString qs(const fs::path& path) { return QString::fromStdString(path.string()); }

// Builds the database through the real parser. The gids run upward from 0x100 and each record
// carries the same 13-byte payload, so only the count and the type letter vary between tests.
Database manyRecords(std::uint32_t count, char type = 'b') {
    FileBuilder file;
    for (std::uint32_t i = 0; i < count; ++i) file.record(rec(0x100 + i, type, bytesOf("payload bytes")));
    return parseDatabase(file.bytes(), "fixture.idx");
}

// Rows in the records table of the SQLite database at `path`; -1 when it cannot be read.
long long sqliteRows(const fs::path& path) {
    // Starts as null because the close below runs whether or not the open worked. SQLite can hand
    // back a handle even for a failed open, and closing null does nothing.
    sqlite3* db = nullptr;
    long long rows = -1;
    // Read-only, without the create flag: a missing database gives -1 here instead of an empty
    // file that would spoil the folder listings.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM records", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            rows = sqlite3_column_int64(stmt, 0);
        // Has to come before the close, since sqlite3_close refuses a connection that still has
        // statements. A null statement after a failed prepare is harmless.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return rows;
}

// Points both converter folders at an empty one, so no converter program can be found in them. The
// caller keeps the TempDir for the length of the run. The AOLDB_LIMNCONV variable is not touched
// here.
ExtractOptions noConverter(const TempDir& empty) {
    ExtractOptions options;
    options.converter.exeDir = qs(empty.path());
    options.converter.fixedDir = options.converter.exeDir;
    return options;
}

// ---- names and targets -------------------------------------------------------------------

TEST(ExportSqliteTarget, NamesUpToTheFolderLimitAreWritten) {
    const Database db = manyRecords(3);
    AtomTable table;
    // Lengths of the whole file name, up to the 255 bytes that common Linux file systems allow.
    // The interrupt test shows a temporary folder named with a dot, the target's name and ".tmp-",
    // which is six characters more than the target: a 255-character target would need at least
    // 261, so its name cannot be carried over whole.
    for (const std::size_t length : {243u, 244u, 255u}) {
        SCOPED_TRACE(length);
        TempDir tmp;
        // The suffix ".sqlite" takes 7 characters: for 243 the stem is 236 times n.
        const fs::path out = tmp.path() / (std::string(length - 7, 'n') + ".sqlite");
        const SqliteExportReport report = exportSqlite(db, nullptr, table, qs(out), {});
        ASSERT_TRUE(report.ok) << report.error.toStdString();
        // The listing must hold the full target name, so a shortened name or a leftover temporary
        // folder fails here.
        EXPECT_EQ(namesIn(tmp.path()), std::set<std::string>{out.filename().string()});
        EXPECT_EQ(sqliteRows(out), 3);
    }
}

TEST(ExportSqliteTarget, AFileThatAppearsDuringTheExportIsReplacedOnlyWithForce) {
    // Enough records that the export reports progress along the way; the test depends on at least
    // one such call to plant the file.
    const Database db = manyRecords(20000, 't');
    AtomTable table;
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        TempDir tmp;
        const fs::path out = tmp.path() / "out.sqlite";
        SqliteExportOptions options;
        options.force = force;
        // The target is free at the start and taken by the time the export is done.
        const SqliteExportReport report = exportSqlite(db, nullptr, table, qs(out), options, [&](std::size_t, std::size_t) {
            // The first call plants the file and later ones leave it alone. The check also relies
            // on the export building elsewhere: were the target itself being filled, it would
            // exist already and nothing would be planted.
            if (!fs::exists(out)) fixture::writeFileBytes(out, bytesOf("made meanwhile"));
            return true;
        });
        if (force) {
            ASSERT_TRUE(report.ok) << report.error.toStdString();
            EXPECT_EQ(sqliteRows(out), 20000);
        } else {
            EXPECT_FALSE(report.ok);
            // A refusal is kept apart from a write that failed, and forceWouldWrite says that
            // force would have got through, which the forced round then proves.
            EXPECT_TRUE(report.refused);
            EXPECT_TRUE(report.forceWouldWrite);
            EXPECT_EQ(report.error, qs(out) + QStringLiteral(" exists"));
            // The file that turned up must keep its bytes, not merely its name.
            EXPECT_EQ(fixture::readFileBytes(out), bytesOf("made meanwhile"));
        }
        EXPECT_EQ(namesIn(tmp.path()), std::set<std::string>{"out.sqlite"});  // no temporary folder left
    }
}

TEST(ExtractTarget, AFileThatAppearsDuringTheExtractionIsReplacedOnlyWithForce) {
    const Database db = manyRecords(5);
    AtomTable table;
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        TempDir tmp, empty;
        const fs::path out = tmp.path() / "out";
        ExtractOptions options = noConverter(empty);
        options.force = force;
        // The manifest goes last, after the progress reports: a file of the user's takes its name.
        const ExtractReport report = extractRecords(db, {0, 1, 2, 3, 4}, qs(out), table, options,
                                                    [&](std::size_t, std::size_t) {
                                                        // Only the first call finds the name free. The file
                                                        // is planted in the output folder itself, which was
                                                        // absent at the start, so the check on an empty
                                                        // folder cannot have caught it.
                                                        if (!fs::exists(out / "manifest.csv"))
                                                            fixture::writeFileBytes(out / "manifest.csv", bytesOf("mine"));
                                                        return true;
                                                    });
        // In both rounds each record has its row, because the manifests are written after the
        // record files: a manifest that fails takes nothing away from them.
        EXPECT_EQ(report.rows.size(), 5u);
        // manifest.json is expected in the unforced round as well, so the failure of manifest.csv
        // must not keep the other manifest from being written.
        std::set<std::string> expected = {"manifest.csv", "manifest.json"};
        for (const ManifestRow& row : report.rows) expected.insert(row.fileName.toStdString());
        EXPECT_EQ(namesIn(out), expected);  // no temporary file left
        if (force) {
            ASSERT_TRUE(report.ok) << report.error.toStdString();
            EXPECT_NE(fixture::readFileBytes(out / "manifest.csv"), bytesOf("mine"));
        } else {
            EXPECT_FALSE(report.ok);
            // EEXIST shows that the refusal comes from the write into place, not from an earlier
            // look at the folder. The message is in the locale's encoding, hence fromLocal8Bit.
            EXPECT_EQ(report.error, QStringLiteral("could not write %1/manifest.csv: %2")
                                        .arg(qs(out), QString::fromLocal8Bit(std::strerror(EEXIST))));
            EXPECT_EQ(fixture::readFileBytes(out / "manifest.csv"), bytesOf("mine"));
        }
    }
}

// ---- no threads, no memory ---------------------------------------------------------------

// Makes every new thread ask for a stack larger than the address space, so that the system
// refuses them all, while it lives.
class NoNewThreads {
public:
    // Changes the process-wide defaults that threads started without attributes of their own take
    // over, std::thread among them. The old defaults are saved first, for the destructor.
    NoNewThreads() {
        ::pthread_getattr_default_np(&old_);
        // Only the stack size differs from a fresh attribute set. 1 << 48 bytes is 256 TiB, while
        // a process on ordinary 64-bit x86 Linux has 128 TiB of address space, so mapping such a
        // stack fails.
        pthread_attr_t attr;
        ::pthread_attr_init(&attr);
        ::pthread_attr_setstacksize(&attr, std::size_t{1} << 48);
        // If the system will not take the new defaults, set_ stays false: holds() then reports it
        // and the destructor leaves the defaults as they are.
        set_ = ::pthread_setattr_default_np(&attr) == 0;
        ::pthread_attr_destroy(&attr);
    }
    ~NoNewThreads() {
        // Tests that run later in this process need threads again. The saved attributes are
        // destroyed only after they have been put back.
        if (set_) ::pthread_setattr_default_np(&old_);
        ::pthread_attr_destroy(&old_);
    }
    // True when a thread really cannot be started now.
    bool holds() const {
        if (!set_) return false;
        // Tries it instead of trusting the setting, since a platform may accept the size and start
        // threads all the same. The thread that does start is joined, because destroying a
        // joinable std::thread ends the program.
        try {
            std::thread t([] {});
            t.join();
            return false;
        } catch (const std::system_error&) {
            return true;
        }
    }

private:
    // The defaults from before, valid for the whole life of the object.
    pthread_attr_t old_{};
    // True only while the oversized default is in force.
    bool set_ = false;
};

TEST(WithoutThreads, ExtractionAndExportFinishOnTheCallingThread) {
    const Database db = manyRecords(3000, 't');
    AtomTable table;
    TempDir tmp, empty;
    std::vector<int> all(db.records.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);

    // Comes after the fixture is built and stays until the test ends. The skip below returns from
    // the test, which runs the destructor, so the defaults come back on that path too.
    NoNewThreads noThreads;
    if (!noThreads.holds()) GTEST_SKIP() << "threads cannot be refused here";
    ExtractOptions options = noConverter(empty);
    // Asks for several threads so that starting them is really attempted and the fallback is what
    // does the work.
    options.threads = 4;
    const ExtractReport extracted = extractRecords(db, all, qs(tmp.path() / "files"), table, options);
    SqliteExportOptions exportOptions;
    exportOptions.threads = 4;
    const SqliteExportReport exported = exportSqlite(db, nullptr, table, qs(tmp.path() / "out.sqlite"), exportOptions);

    ASSERT_TRUE(extracted.ok) << extracted.error.toStdString();
    EXPECT_EQ(extracted.rows.size(), db.records.size());
    // One file for each of the 3000 records and the two manifests, 3002 names. A share of the work
    // lost with a thread that did not start would show as a gap.
    EXPECT_EQ(namesIn(tmp.path() / "files").size(), db.records.size() + 2);
    ASSERT_TRUE(exported.ok) << exported.error.toStdString();
    EXPECT_EQ(sqliteRows(tmp.path() / "out.sqlite"), 3000);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces its sanitizers with these macros, Clang through __has_feature. That test sits in
// an #if of its own because a compiler without __has_feature could not parse the call.
#define TALLOW_LIMITS_ADDRESS_SPACE 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TALLOW_LIMITS_ADDRESS_SPACE 0
#endif
#endif
#ifndef TALLOW_LIMITS_ADDRESS_SPACE
// Also reached by Clang without a sanitizer, which enters the branch above but defines nothing in
// it.
#define TALLOW_LIMITS_ADDRESS_SPACE 1
#endif

// Lets the process map only `room` more bytes than it has now, while it lives.
class AddressSpaceLimit {
public:
    // The first number in statm is the size of the process's address space in pages. With 50000
    // pages of 4096 bytes and a room of 40 MiB the limit is 204800000 + 41943040 = 246743040
    // bytes. Mappings beyond it fail, so allocations throw instead of the system running dry.
    explicit AddressSpaceLimit(std::size_t room) {
        std::ifstream statm("/proc/self/statm");
        std::size_t pages = 0;
        statm >> pages;
        ::getrlimit(RLIMIT_AS, &old_);
        // Only the soft limit is lowered. The hard one stays, so that an unprivileged process may
        // raise the soft limit again in the destructor.
        rlimit limit = old_;
        limit.rlim_cur = pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + room;
        // When statm cannot be read, pages is 0 and the limit would lie below what is already
        // mapped, so none is set.
        set_ = pages > 0 && ::setrlimit(RLIMIT_AS, &limit) == 0;
    }
    ~AddressSpaceLimit() {
        if (set_) ::setrlimit(RLIMIT_AS, &old_);
    }
    bool holds() const { return set_; }

private:
    rlimit old_{};
    bool set_ = false;
};

TEST(OutOfMemory, APayloadTooBigToDecodeIsReportedAndLeavesNothingHalfMade) {
    if (!TALLOW_LIMITS_ADDRESS_SPACE) GTEST_SKIP() << "the sanitizers need the address space";
    // 96 MiB against a room of 40 MiB: the copy inside db is mapped before the limit is taken and
    // counts as present, but a second, decoded one cannot fit.
    constexpr std::size_t kPayload = 96u << 20;
    // Coded, so that both need a decoded copy of it.
    const Database db = parseDatabase(FileBuilder().record(rec(0x2a, 'b', Bytes(kPayload, 0x5a)).enc()).bytes(),
                                      "fixture.idx");
    ASSERT_EQ(db.records.size(), 1u);
    AtomTable table;
    TempDir tmp, empty;
    ExtractOptions options = noConverter(empty);
    // Further threads would take stacks and heaps out of the same room and could fail ahead of the
    // payload.
    options.threads = 1;
    const fs::path files = tmp.path() / "files";
    const fs::path out = tmp.path() / "out.sqlite";
    fs::create_directory(files);

    // Declared outside the block so that the checks run with the limit lifted and can allocate
    // freely for their messages.
    ExtractReport extracted;
    SqliteExportReport exported;
    {
        AddressSpaceLimit limit(40u << 20);
        if (!limit.holds()) GTEST_SKIP() << "the address space cannot be limited here";
        extracted = extractRecords(db, {0}, qs(files), table, options);
        exported = exportSqlite(db, nullptr, table, qs(out), {});
    }
    EXPECT_FALSE(extracted.ok);
    // The message counts by record index, 0, not by the gid 0x2a.
    EXPECT_EQ(extracted.error, QStringLiteral("could not extract record 0: not enough memory"));
    EXPECT_TRUE(extracted.rows.empty());
    // The manifests are written even though the only record failed.
    EXPECT_EQ(namesIn(files), (std::set<std::string>{"manifest.csv", "manifest.json"}));  // no part file
    EXPECT_FALSE(exported.ok);
    EXPECT_EQ(exported.error, QStringLiteral("could not write %1: not enough memory").arg(qs(out)));
    // The folder the test made itself is all that remains; neither the target nor its temporary
    // folder is there.
    EXPECT_EQ(namesIn(tmp.path()), std::set<std::string>{"files"});  // no temporary folder
}

// ---- the payload's digest ----------------------------------------------------------------

TEST(ExtractRecordFile, CarriesTheDigestOfTheDecodedPayload) {
    // The third record tells the payload from the written file: as Latin-1 text it has the two
    // bytes 68 E9, while its file holds three, 68 C3 A9. A digest of the file would therefore not
    // match. The last record covers the empty payload, which still has a digest.
    const Database db = parseDatabase(FileBuilder()
                                          .record(rec(0x10, 'b', bytesOf("plain bytes")))
                                          .record(rec(0x11, 'b', bytesOf("coded bytes")).enc())
                                          .record(rec(0x12, 't', bytesOf({'h', 0xE9})).enc())
                                          .record(rec(0x13, 'b', Bytes{}))
                                          .bytes(),
                                      "fixture.idx");
    ASSERT_EQ(db.records.size(), 4u);
    AtomTable table;
    TempDir empty;
    ConverterRunner runner;
    runner.exeDir = qs(empty.path());
    runner.fixedDir = runner.exeDir;
    for (std::size_t i = 0; i < db.records.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes payload = decodedPayload(db.records[i]);
        const QByteArray expected =
            QCryptographicHash::hash(QByteArrayView(payload.data(), static_cast<qsizetype>(payload.size())),
                                     QCryptographicHash::Sha256)
                .toHex();
        EXPECT_EQ(extractRecordFile(db, i, table, runner).payloadSha256, expected);
    }
}

// ---- interrupts --------------------------------------------------------------------------

// The command-line program interrupted while it writes the SQLite database: the hidden
// temporary folder and the half-made database in it go with it.
TEST(ExportSqliteInterrupt, LeavesNoTemporaryFolderBehind) {
    const std::string program = TALLOW_BIN_DIR "/tallowmere-cli";
    if (::access(program.c_str(), X_OK) != 0) GTEST_SKIP() << "no " << program;
    TempDir tmp;
    FileBuilder file;
    // About 30 MB of payload, to keep the export busy long enough for the signal to arrive in the
    // middle.
    for (std::uint32_t i = 0; i < 150000; ++i) file.record(rec(i, 't', Bytes(200, 'x')));
    const std::string input = file.writeTo(tmp.path() / "big.idx");
    const fs::path out = tmp.path() / "out.sqlite";
    // Looks up the names afresh at each call. rfind with position 0 matches only at the start of
    // the name.
    const auto temporaries = [&] {
        std::vector<std::string> found;
        for (const std::string& name : namesIn(tmp.path()))
            if (name.rfind(".out.sqlite.tmp-", 0) == 0) found.push_back(name);
        return found;
    };

    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // A first round that finished before its signal leaves a database, which the second round
        // would be refused for. Removing a file that is not there is no error.
        fs::remove(out);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child only redirects its output and becomes the program. If exec fails it leaves
            // by _exit, so that it does not run the test process's exit handlers a second time.
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, 1);
            ::dup2(devNull, 2);
            ::execl(program.c_str(), program.c_str(), "export-sqlite", input.c_str(), out.c_str(), nullptr);
            ::_exit(127);
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        bool ended = false;
        const auto giveUp = std::chrono::steady_clock::now() + 60s;
        // The signal is held back until the temporary folder can be seen; sent earlier, it would
        // find nothing to clean up. The deadline keeps a program that makes no folder from hanging
        // the test.
        while (temporaries().empty() && std::chrono::steady_clock::now() < giveUp) {
            // A program that has already ended is reaped here and its status kept. It must not be
            // signalled or waited for again, as its pid may by then belong to another process.
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            std::this_thread::sleep_for(200us);
        }
        if (!ended) {
            ::kill(pid, signal);
            ::waitpid(pid, &status, 0);
        }
        // The program has to die of the signal itself after its cleanup, not turn it into an exit
        // code, so that its caller can see the interrupt.
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), signal);
            EXPECT_FALSE(fs::exists(out));
        } else {
            // Done before the signal came: then it must have succeeded.
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        }
        // Holds for both outcomes, interrupted or finished.
        EXPECT_EQ(temporaries(), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace tallow
