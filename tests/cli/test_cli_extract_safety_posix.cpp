// extract and export-sqlite replace files as the saves do and end cleanly: a replaced file keeps
// its owner, group, mode and links, a link at its name is followed; SIGINT, SIGTERM and SIGHUP
// leave whole files and a manifest of exactly those; a second extract into a locked folder is
// refused; a full disk is named as the system names it. Owners, modes, signals, locks and
// mounts: built only where files and processes are POSIX ones.
#include "tests/cli/extract_support.h"

#include <QString>

#include <csignal>
#include <thread>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallow {
namespace {

using namespace clitest;
using namespace fixture;
namespace fs = std::filesystem;

// Any ids other than root's would do. The test runs as root, so a file made anew in place of the
// old one would belong to 0 and be noticed. chown takes bare numbers, so no account of that name
// is needed.
constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

struct Identity {
    uid_t uid;
    gid_t gid;
    mode_t mode;
    nlink_t links;
};

Identity identityOf(const fs::path& path) {
    // stat follows symbolic links, so for a link this describes the file it points to.
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100640
    // becomes 0640.
    return {st.st_uid, st.st_gid, st.st_mode & 07777, st.st_nlink};
}

// A command that replaces an existing file: the file it replaces, and the bytes it begins with after.
struct Replacing {
    const char* name;
    std::vector<std::string> args;  // DB, DIR and OUT stand for the paths
    const char* target;             // the file replaced, inside the test folder
    const char* newStart;
};

// The first two rows run the same command but watch different files, since record files and
// manifests each have to keep the identity of what they replace.
const Replacing kReplacing[] = {
    {"ExtractRecordFile", {"extract", "DB", "DIR", "--force"}, "out/0-0x0000002a.txt", "hello"},
    {"ExtractManifest", {"extract", "DB", "DIR", "--force"}, "out/manifest.csv", "index,gid"},
    {"ExtractRaw", {"extract", "DB", "DIR", "--force", "--raw"}, "out/manifest.json", "{"},
    {"ExportSqlite", {"export-sqlite", "DB", "OUT", "--force"}, "out.sqlite", "SQLite format 3"},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Replacing. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const Replacing& c, std::ostream* os) { *os << c.name; }

class ReplacedFile : public ::testing::TestWithParam<Replacing> {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so no chown is tried without the
        // right to do it.
        if (::geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
        FileBuilder().record(rec(0x2a, 't', "hello")).record(rec(0x2b, 'b', "bytes")).writeTo(tmp_.file("db.idx"));
        // The folder must exist before the command runs, because the tests first put an old file
        // or a link inside it. It is then not empty, hence --force in the table.
        fs::create_directory(tmp_.path() / "out");
        fs::create_directory(tmp_.path() / "elsewhere");
    }
    // The table is built before any temporary folder exists, so its placeholders are turned into
    // real paths here, for each test.
    RunResult runIt() {
        std::vector<std::string> args;
        for (const std::string& a : GetParam().args)
            args.push_back(a == "DB" ? tmp_.file("db.idx") : a == "DIR" ? tmp_.file("out") : a == "OUT" ? tmp_.file("out.sqlite") : a);
        return cli(args, {"AOLDB_LIMNCONV=/nonexistent"});
    }
    bool startsWith(const fs::path& path, const std::string& start) {
        return textOf(readFileBytes(path)).rfind(start, 0) == 0;
    }
    TempDir tmp_;
};

TEST_P(ReplacedFile, KeepsOwnerGroupModeAndLinks) {
    const fs::path target = tmp_.path() / GetParam().target;
    const fs::path other = tmp_.path() / "elsewhere" / "second-link";
    writeFileBytes(target, bytesOf("old"));
    ASSERT_EQ(::chown(target.c_str(), kNobody, kNogroup), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    // With a second name the link count is 2. Renaming a new file over the target would leave a
    // count of 1 and the old bytes under the other name, which the checks at the end would show.
    fs::create_hard_link(target, other);

    const RunResult r = runIt();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Identity after = identityOf(target);
    EXPECT_EQ(after.uid, kNobody);
    EXPECT_EQ(after.gid, kNogroup);
    EXPECT_EQ(after.mode, 0640u);
    EXPECT_EQ(after.links, 2u);
    EXPECT_TRUE(startsWith(target, GetParam().newStart));
    EXPECT_EQ(readFileBytes(other), readFileBytes(target));
}

TEST_P(ReplacedFile, ALinkAtTheNameIsFollowed) {
    const fs::path target = tmp_.path() / GetParam().target;
    const fs::path pointed = tmp_.path() / "elsewhere" / "real-file";
    writeFileBytes(pointed, bytesOf("old"));
    // An uncommon mode, so that a file created afresh with the usual permissions cannot pass for
    // the old one.
    ASSERT_EQ(::chmod(pointed.c_str(), 0604), 0);
    fs::create_symlink(pointed, target);

    const RunResult r = runIt();
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Renaming onto the link's own name would turn it into a regular file and leave the pointed
    // file with its old bytes.
    EXPECT_TRUE(fs::is_symlink(target));
    EXPECT_TRUE(startsWith(pointed, GetParam().newStart));
    EXPECT_EQ(identityOf(pointed).mode, 0604u);
}

INSTANTIATE_TEST_SUITE_P(Commands, ReplacedFile, ::testing::ValuesIn(kReplacing),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CliExtractFolder, ASecondExtractIntoALockedFolderIsRefused) {
    TempDir tmp;
    FileBuilder().record(rec(0x2a, 't', "hello")).writeTo(tmp.file("db.idx"));
    const fs::path dir = tmp.path() / "out";
    fs::create_directory(dir);
    // Held as a running extract holds it.
    const int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    // A flock belongs to the open file description, so the program, opening the folder for itself,
    // conflicts with it. LOCK_NB makes a lock that is already taken an error instead of a wait.
    // Closing the descriptor releases it.
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    const RunResult second = cli({"extract", tmp.file("db.idx"), dir.string(), "--force"});
    ::close(held);
    // The run has --force, so this also shows that force does not override the lock.
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_EQ(second.err, "tallowmere-cli: " + dir.string() + " is being written by another extract\n");
    EXPECT_TRUE(namesIn(dir).empty());

    const RunResult after = cli({"extract", tmp.file("db.idx"), dir.string(), "--force"});
    EXPECT_EQ(after.exitCode, 0) << after.err;
}

std::size_t entryCount(const fs::path& dir) {
    // The error code overloads matter: the folder may not exist yet, and its entries change while
    // they are counted. An error ends the loop with the count so far, 0 for an absent folder,
    // instead of throwing.
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
    return n;
}

class InterruptedExtract : public ::testing::TestWithParam<int> {};

TEST_P(InterruptedExtract, LeavesWholeFilesAndAManifestOfExactlyThose) {
    TempDir tmp;
    FileBuilder file;
    // Some 40 MB in 40000 files, so that the extraction is still running when the signal arrives.
    // Each text repeats a letter set by its index, which lets the content be checked from the file
    // name alone.
    constexpr int kRecords = 40000;
    for (int i = 0; i < kRecords; ++i) file.record(rec(0x1000 + i, 't', std::string(1000, static_cast<char>('a' + i % 26))));
    file.writeTo(tmp.file("db.idx"));
    const fs::path dir = tmp.path() / "out";

    const pid_t pid = startDetached(binPath("tallowmere-cli"), {"extract", tmp.file("db.idx"), dir.string()});
    ASSERT_GT(pid, 0);
    // Once the first files are there the extraction is under way.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (entryCount(dir) < 20 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ::kill(pid, GetParam());
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The process must be ended by the signal itself, as a shell or parent expects. Tidying up and
    // then exiting with a code of its own would fail here.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the extraction ended before the signal, exit " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), GetParam());

    std::set<std::string> files = namesIn(dir);
    ASSERT_EQ(files.count("manifest.csv"), 1u);
    ASSERT_EQ(files.count("manifest.json"), 1u);
    files.erase("manifest.csv");
    files.erase("manifest.json");
    std::set<std::string> listed;
    const auto rows = csvRows(textOf(readFileBytes(dir / "manifest.csv")));
    for (std::size_t i = 1; i < rows.size(); ++i) listed.insert(rows[i].at(6));
    // Equality works both ways: a partial or unlisted file in the folder fails, and so does a row
    // whose file is absent.
    EXPECT_EQ(listed, files);
    // Fewer files than records shows that the signal really cut the work short.
    EXPECT_LT(files.size(), static_cast<std::size_t>(kRecords));
    for (const std::string& name : files) {
        // The name begins with the index: "27-0x0000101b.txt" gives 27, and 27 % 26 is 1, so that
        // file must hold a thousand 'b'.
        const std::size_t index = std::stoul(name.substr(0, name.find('-')));
        EXPECT_EQ(textOf(readFileBytes(dir / name)), std::string(1000, static_cast<char>('a' + index % 26))) << name;
    }
}

// Test names may not contain spaces, so four letters of the signal's description are used and its
// number keeps them distinct, as in "Inte2" for SIGINT.
INSTANTIATE_TEST_SUITE_P(Signals, InterruptedExtract, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(strsignal(info.param)).substr(0, 4) + std::to_string(info.param); });

TEST(CliExportSqlite, AFullDiskIsNamedAsTheSystemNamesIt) {
    TempDir tmp;
    const std::string db = tmp.file("main.idx");
    writeSample(db);
    const fs::path small = tmp.path() / "small";
    fs::create_directory(small);
    // A 256 KiB file system of the program's own, mounted where only it sees it.
    const RunResult r = run(binPath("tallowmere-cli"), {"export-sqlite", db, (small / "out.sqlite").string()}, {}, [&] {
        // The order matters. The new mount namespace comes first, then every mount in it is made
        // private so that nothing spreads back to the system, and only then is the small file
        // system mounted. The first failure stops the chain.
        return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=256k") == 0;
    });
    // Mounting needs privileges the test may lack, so a failed setup skips the test and is not
    // taken for a result of the export.
    if (r.exitCode == kChildSetupFailed) GTEST_SKIP() << "cannot mount a small file system here";
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "tallowmere-cli: could not write " + (small / "out.sqlite").string() + ": No space left on device\n");
    EXPECT_TRUE(namesIn(small).empty());
}

}  // namespace
}  // namespace tallow
