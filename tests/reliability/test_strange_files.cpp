// Files that are not what they seem, given to the real program: FIFOs and devices as databases,
// sidecars and atom-name files; targets that are not regular files; a file larger than the
// format can address under a memory limit; a link planted at a temporary name; a shared file
// saved by another user. Every run is bounded by an alarm, so a hang fails fast.
#include "fault_support.h"

#include "core/reader.h"

#include <cerrno>
#include <cstring>

#include <sys/sysmacros.h>

namespace tallow::reliability {
namespace {

using namespace fixture;

constexpr unsigned kAlarmSeconds = 30;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// Runs the CLI with an alarm (a hang ends by SIGALRM, exit code -1) and optional memory limit.
RunResult cliBounded(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
                     std::optional<rlim_t> addressSpace = std::nullopt) {
    return clitest::run(clitest::binPath("tallowmere-cli"), args, env, [addressSpace] {
        if (addressSpace) {
            const rlimit limit{*addressSpace, *addressSpace};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) return false;
        }
        ::alarm(kAlarmSeconds);
        return true;
    });
}

Bytes goodFile() {
    return FileBuilder().record(rec(0x2a, 'a', bytesOf({0x00, 0x01, 0x02}))).record(rec(0x2b, 't', "text")).bytes();
}

// --- Reading -----------------------------------------------------------------------------------

enum class Kind { Fifo, DevZero, Folder, Sparse5GiB };

struct InputCase {
    const char* name;
    const char* command;   // info, list, atoms
    Kind kind;
    const char* where;     // "db", "notes" (the sidecar), "atoms" (the atom-name file)
    int exitCode;
    const char* errorHas;  // on stderr or in info's report; empty: the side file is passed over
};
void PrintTo(const InputCase& c, std::ostream* os) { *os << c.name; }

const InputCase kInputCases[] = {
    {"InfoOnAFifoWithoutWriter", "info", Kind::Fifo, "db", 1, "not an AOLDB-25 file (bad magic)"},
    {"InfoOnDevZero", "info", Kind::DevZero, "db", 1, ": not a regular file"},
    {"ListOnDevZero", "list", Kind::DevZero, "db", 1, ": not a regular file"},
    {"InfoOnAFolder", "info", Kind::Folder, "db", 1, "cannot open file: "},
    {"InfoOn5GiBUnder2GiBOfMemory", "info", Kind::Sparse5GiB, "db", 1, "larger than the 4 GiB the format can address"},
    {"ListWithAFifoSidecar", "list", Kind::Fifo, "notes", 0, ""},
    {"ListWithDevZeroBehindTheSidecar", "list", Kind::DevZero, "notes", 0, ""},
    {"AtomsWithAFifoAtomFile", "atoms", Kind::Fifo, "atoms", 0, ""},
    {"AtomsWithDevZeroAsAtomFile", "atoms", Kind::DevZero, "atoms", 0, ""},
    {"ListWithAFolderSidecar", "list", Kind::Folder, "notes", 0, ""},
};

class StrangeInputs : public ::testing::TestWithParam<InputCase> {};

TEST_P(StrangeInputs, NeverHangNorFloodAndSayWhy) {
    const InputCase& c = GetParam();
    TempDir dir;
    const fs::path db = dir.path() / "main.idx";
    writeFileBytes(db, goodFile());
    const std::string where = c.where;
    const fs::path strange = where == "db" ? dir.path() / "strange.idx"
                             : where == "notes" ? fs::path(db.string() + ".notes")
                                                : dir.path() / "atoms.tsv";
    switch (c.kind) {
    case Kind::Fifo: ASSERT_EQ(::mkfifo(strange.c_str(), 0644), 0); break;
    case Kind::DevZero: fs::create_symlink("/dev/zero", strange); break;
    case Kind::Folder: fs::create_directory(strange); break;
    case Kind::Sparse5GiB: {
        writeFileBytes(strange, goodFile());
        ASSERT_EQ(::truncate(strange.c_str(), off_t{5} << 30), 0);
        break;
    }
    }
    std::vector<std::string> args = {c.command, where == "db" ? strange.string() : db.string()};
    if (std::string(c.command) == "atoms") args.push_back("0");
    std::vector<std::string> env;
    if (where == "atoms") env.push_back("AOLDB_ATOMS=" + strange.string());
    // Under AddressSanitizer the program reserves terabytes of shadow address space at start, so
    // an address-space limit would end it before it reads anything; the refusal is still checked.
    const std::optional<rlim_t> memory =
        c.kind == Kind::Sparse5GiB && !kAddressSanitizer ? std::optional<rlim_t>(rlim_t{2} << 30) : std::nullopt;

    const RunResult r = cliBounded(args, env, memory);
    ASSERT_NE(r.exitCode, -1) << "ended by a signal (a hang ends by the alarm)\n" << r.err;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    if (*c.errorHas) {
        // A failed load is reported on stderr, or by `info` in its own report.
        EXPECT_NE((r.err + r.out).find(c.errorHas), std::string::npos) << r.err << r.out;
        return;
    }
    // A side file that is no regular file is passed over as one that does not load: a sidecar
    // as if it were not there, an atom-name file as a folder in its place (which ends the
    // search for one all the same). The output is that of the same command then, and nothing
    // is said on stderr.
    ASSERT_NE(where, "db");
    std::error_code removed;
    ASSERT_TRUE(fs::remove(strange, removed)) << removed.message();
    if (where == "atoms") fs::create_directory(strange);
    const RunResult plain = cliBounded(args, env);
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_FALSE(plain.out.empty());
    EXPECT_EQ(r.out, plain.out);
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Cli, StrangeInputs, ::testing::ValuesIn(kInputCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Targets that are not regular files -------------------------------------------------------

enum class TargetKind { Fifo, LinkToDevNull, DevNull, Folder, LinkToFifo };

struct TargetCase {
    const char* name;
    TargetKind kind;
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

const TargetCase kTargetCases[] = {
    {"Fifo", TargetKind::Fifo},
    {"LinkToDevNull", TargetKind::LinkToDevNull},
    {"DevNullItself", TargetKind::DevNull},
    {"Folder", TargetKind::Folder},
    {"LinkToAFifo", TargetKind::LinkToFifo},
};

class StrangeTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(StrangeTargets, AreRefusedBeforeAnythingIsMade) {
    const TargetCase& c = GetParam();
    TempDir dir;
    const fs::path in = dir.path() / "in.idx";
    writeFileBytes(in, goodFile());
    fs::path out = dir.path() / "out.idx";
    switch (c.kind) {
    case TargetKind::Fifo: ASSERT_EQ(::mkfifo(out.c_str(), 0644), 0); break;
    case TargetKind::LinkToDevNull: fs::create_symlink("/dev/null", out); break;
    case TargetKind::DevNull:
        // Root gets a null device of its own: a save that wrongly replaced it would harm only
        // the test's folder. Others cannot replace the real one.
        if (::geteuid() != 0) {
            out = "/dev/null";
        } else {
            out = dir.path() / "null";
            if (::mknod(out.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0)
                GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
        }
        break;
    case TargetKind::Folder: fs::create_directory(out); break;
    case TargetKind::LinkToFifo:
        ASSERT_EQ(::mkfifo((dir.path() / "pipe").c_str(), 0644), 0);
        fs::create_symlink(dir.path() / "pipe", out);
        break;
    }
    struct stat devNullBefore {};
    ASSERT_EQ(::stat("/dev/null", &devNullBefore), 0);
    struct stat targetBefore {};
    const bool targetIsDevice = c.kind == TargetKind::DevNull;
    if (targetIsDevice) {
        ASSERT_EQ(::stat(out.c_str(), &targetBefore), 0);
    }
    const std::vector<std::string> before = listing(dir.path());

    for (const char* command : {"repair", "export"}) {
        SCOPED_TRACE(command);
        const RunResult r = cliBounded({command, in.string(), out.string()});
        ASSERT_NE(r.exitCode, -1) << "ended by a signal (a hang ends by the alarm)";
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "tallowmere-cli: could not write " + out.string() + ": not a regular file\n");
        EXPECT_EQ(listing(dir.path()), before) << "no backup, no temporary file";
    }
    struct stat devNullAfter {};
    ASSERT_EQ(::stat("/dev/null", &devNullAfter), 0);
    EXPECT_TRUE(S_ISCHR(devNullAfter.st_mode));
    EXPECT_EQ(devNullAfter.st_rdev, devNullBefore.st_rdev);
    EXPECT_EQ(leftoverTemporaries("/dev"), std::vector<std::string>{});
    if (targetIsDevice) {
        struct stat targetAfter {};
        ASSERT_EQ(::stat(out.c_str(), &targetAfter), 0);
        EXPECT_TRUE(S_ISCHR(targetAfter.st_mode)) << out << " was replaced";
        EXPECT_EQ(targetAfter.st_ino, targetBefore.st_ino) << out << " was replaced";
        EXPECT_EQ(targetAfter.st_rdev, targetBefore.st_rdev);
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, StrangeTargets, ::testing::ValuesIn(kTargetCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Links planted at temporary names; other users' files --------------------------------------

TEST(PlantedLinks, RepairNeverWritesThroughALinkAtATemporaryName) {
    TempDir dir;
    const fs::path in = dir.path() / "in.idx";
    const fs::path out = dir.path() / "out.idx";
    writeFileBytes(in, goodFile());
    writeFileBytes(in.string() + ".notes", bytesOf("0000002a\tthe note\n"));
    const Bytes victim = bytesOf("someone else's file\n");
    writeFileBytes(dir.path() / "victim.txt", victim);
    for (const char* name : {"out.idx.notes.tmp", "out.idx.tmp", "out.idx.notes.tmp-AAAAAA"})
        fs::create_symlink(dir.path() / "victim.txt", dir.path() / name);

    const RunResult r = cliBounded({"repair", in.string(), out.string()});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(bytesIn(dir.path() / "victim.txt"), victim);
    EXPECT_FALSE(fs::is_symlink(out.string() + ".notes"));
    EXPECT_EQ(bytesIn(out.string() + ".notes"), bytesOf("0000002a\tthe note\n"));
}

// What stands at OUT.notes when repair (which carries the notes) or export (which does not)
// writes OUT: a link is replaced itself and nothing it names is written; anything else that
// is not a regular file fails the command before anything is written; a sidecar that cannot
// be written fails it after the database was, which stays whole.
struct SidecarCase {
    const char* name;
    const char* command;   // repair, export
    const char* plant;     // what stands at OUT.notes: "link-in", "link-out", "link-dangling",
                           // "fifo", "folder", "link-null", or "" for nothing
    bool longName;         // OUT's name leaves no room for ".notes"
    int exitCode;
    const char* errHas;    // on stderr; "%OUT" stands for OUT
};
void PrintTo(const SidecarCase& c, std::ostream* os) { *os << c.name; }

const SidecarCase kSidecarCases[] = {
    {"RepairLinkToTheInput", "repair", "link-in", false, 0, ""},
    {"RepairLinkToTheOutput", "repair", "link-out", false, 0, ""},
    {"RepairDanglingLink", "repair", "link-dangling", false, 0, ""},
    {"ExportLinkToTheInput", "export", "link-in", false, 0, ""},
    {"RepairFifo", "repair", "fifo", false, 1, "%OUT.notes: not a regular file"},
    {"ExportFifo", "export", "fifo", false, 1, "%OUT.notes: not a regular file"},
    {"RepairFolder", "repair", "folder", false, 1, "%OUT.notes: not a regular file"},
    {"ExportLinkToADevice", "export", "link-null", false, 1, "%OUT.notes: not a regular file"},
    {"RepairSidecarCannotBeWritten", "repair", "", true, 1, "File name too long; %OUT itself was written and is complete"},
};

class SidecarAtOut : public ::testing::TestWithParam<SidecarCase> {};

TEST_P(SidecarAtOut, NothingOutsideItsNameIsWrittenAndFailuresSayWhy) {
    const SidecarCase& c = GetParam();
    TempDir dir;
    const fs::path in = dir.path() / "a.idx";
    const fs::path out = dir.path() / (c.longName ? std::string(250, 'b') + ".idx" : std::string("b.idx"));
    const fs::path sidecar = out.string() + ".notes";
    writeFileBytes(in, goodFile());
    const Bytes inNotes = bytesOf("0000002a\tthe note \xff\n");
    writeFileBytes(in.string() + ".notes", inNotes);
    const Bytes oldOut = bytesOf("the old content of b.idx");
    if (!c.longName) writeFileBytes(out, oldOut);
    const std::string plant = c.plant;
    if (plant == "link-in") fs::create_symlink("a.idx", sidecar);
    if (plant == "link-out") fs::create_symlink("b.idx", sidecar);
    if (plant == "link-dangling") fs::create_symlink("elsewhere.txt", sidecar);
    if (plant == "fifo") { ASSERT_EQ(::mkfifo(sidecar.c_str(), 0644), 0); }
    if (plant == "folder") fs::create_directory(sidecar);
    if (plant == "link-null") fs::create_symlink("/dev/null", sidecar);
    std::size_t namesBefore = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++namesBefore;

    const RunResult r = cliBounded({c.command, in.string(), out.string()});
    ASSERT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(bytesIn(in), goodFile()) << "the input database is untouched";
    EXPECT_EQ(bytesIn(in.string() + ".notes"), inNotes);
    std::string errHas = c.errHas;
    if (const auto at = errHas.find("%OUT"); at != std::string::npos) errHas.replace(at, 4, out.string());
    EXPECT_NE(r.err.find(errHas), std::string::npos) << r.err;

    if (c.exitCode == 0) {
        EXPECT_NE(r.out.find("wrote " + out.string()), std::string::npos) << r.out;
        EXPECT_EQ(bytesIn(out), goodFile());
        EXPECT_FALSE(fs::is_symlink(sidecar)) << "the link itself was replaced";
        if (std::string(c.command) == "repair") {
            EXPECT_EQ(bytesIn(sidecar), inNotes) << "the carried note keeps its bytes";
        } else {
            EXPECT_FALSE(fs::exists(fs::symlink_status(sidecar))) << "no stale sidecar beside the export";
        }
        EXPECT_FALSE(fs::exists(dir.path() / "elsewhere.txt"));
    } else if (c.longName) {
        EXPECT_EQ(r.out.find("wrote"), std::string::npos) << r.out;
        EXPECT_EQ(bytesIn(out), goodFile()) << "the database written before the sidecar stays";
    } else {
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(bytesIn(out), oldOut);
        std::size_t namesAfter = 0;
        for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++namesAfter;
        EXPECT_EQ(namesAfter, namesBefore) << "no backup and no temporary file";
        const fs::file_status st = fs::symlink_status(sidecar);
        if (plant == "fifo") { EXPECT_EQ(st.type(), fs::file_type::fifo); }
        if (plant == "folder") { EXPECT_EQ(st.type(), fs::file_type::directory); }
        if (plant == "link-null") { EXPECT_EQ(st.type(), fs::file_type::symlink); }
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, SidecarAtOut, ::testing::ValuesIn(kSidecarCases),
                         [](const auto& info) { return std::string(info.param.name); });

// `repair` over a file it must rewrite in place (a second hard link, another user's file), as
// root and as nobody: the backup copy gets the target's group, or where the saver cannot give
// it that, no access for group and others. And through a dangling link at OUT: the file the
// link names is made, the link stays.
struct InPlaceCase {
    const char* name;
    bool asNobody;
    uid_t owner;            // of the old OUT
    gid_t group;
    mode_t mode;
    bool secondLink;
    bool danglingLink;      // OUT is a link to a file not yet made (no old OUT)
    gid_t backupGroup;
    mode_t backupMode;
};
void PrintTo(const InPlaceCase& c, std::ostream* os) { *os << c.name; }

constexpr uid_t kOtherUser = 4321;
constexpr gid_t kSharedGroup = 4322;

const InPlaceCase kInPlaceCases[] = {
    {"RootOverAFileWithTwoLinks", false, kOtherUser, kSharedGroup, 0640, true, false, kSharedGroup, 0640},
    {"NobodyOverAnotherUsersSharedFile", true, kOtherUser, kSharedGroup, 0666, false, false, kNogroup, 0600},
    {"NobodyOverAFileOfAnotherGroup", true, kNobody, kSharedGroup, 0664, false, false, kNogroup, 0600},
    {"NobodyOverOwnFileWithTwoLinks", true, kNobody, kNogroup, 0640, true, false, kNogroup, 0640},
    {"RootThroughADanglingLink", false, 0, 0, 0, false, true, 0, 0},
    {"NobodyThroughADanglingLink", true, 0, 0, 0, false, true, 0, 0},
};

class RepairInPlace : public ::testing::TestWithParam<InPlaceCase> {};

TEST_P(RepairInPlace, BackupKeepsItsGroupOrShutsOthersOutAndDanglingLinksAreFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to set owners";
    const InPlaceCase& c = GetParam();
    TempDir dir;
    const fs::path in = dir.path() / "in.idx";
    const fs::path out = dir.path() / "out.idx";
    writeFileBytes(in, goodFile());
    const Bytes old = bytesOf("the old content of out.idx");
    if (c.danglingLink) {
        fs::create_directory(dir.path() / "sub");
        fs::create_symlink("sub/made.idx", out);
    } else {
        writeFileBytes(out, old);
        if (c.secondLink) fs::create_hard_link(out, dir.path() / "second.idx");
    }
    ChildFaults faults;
    if (c.asNobody) {
        giveToNobody(dir.path());
        faults.unprivileged = true;
    }
    if (!c.danglingLink) {
        ASSERT_EQ(::chown(out.c_str(), c.owner, c.group), 0);
        setMode(out, c.mode);
    }

    const RunResult r = cliWithFaults({"repair", in.string(), out.string()}, faults);
    ASSERT_NE(r.exitCode, kFaultSetupFailed);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(bytesIn(out), goodFile());
    if (c.danglingLink) {
        EXPECT_TRUE(fs::is_symlink(out)) << "the link stays";
        EXPECT_EQ(bytesIn(dir.path() / "sub" / "made.idx"), goodFile());
        return;
    }
    if (c.secondLink) { EXPECT_EQ(bytesIn(dir.path() / "second.idx"), goodFile()); }
    const auto backups = backupsOf(out);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(bytesIn(backups[0]), old);
    struct stat st {};
    ASSERT_EQ(::stat(backups[0].c_str(), &st), 0);
    EXPECT_EQ(st.st_gid, c.backupGroup);
    EXPECT_EQ(st.st_mode & 07777, c.backupMode);
}

INSTANTIATE_TEST_SUITE_P(Cli, RepairInPlace, ::testing::ValuesIn(kInPlaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(OtherUsersFiles, RootRepairingAUsersDatabaseLeavesItTheirs) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    TempDir dir;
    const fs::path in = dir.path() / "in.idx";
    const fs::path out = dir.path() / "out.idx";
    writeFileBytes(in, goodFile());
    writeFileBytes(out, bytesOf("the user's old database"));
    writeFileBytes(out.string() + ".notes", bytesOf("00000001\tthe user's note\n"));
    for (const fs::path& p : {out, fs::path(out.string() + ".notes")}) {
        ASSERT_EQ(::chown(p.c_str(), kNobody, kNogroup), 0);
        ASSERT_EQ(::chmod(p.c_str(), 0640), 0);
    }
    const RunResult r = cliBounded({"repair", in.string(), out.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    struct stat st {};
    ASSERT_EQ(::stat(out.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kNobody);
    EXPECT_EQ(st.st_gid, kNogroup);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // The target's own notes are kept beside its backup, not left beside the new content.
    const auto backups = backupsOf(out);
    bool notesKept = false;
    for (const fs::path& b : backups)
        notesKept = notesKept || (b.string().ends_with(".notes") && bytesIn(b) == bytesOf("00000001\tthe user's note\n"));
    EXPECT_TRUE(notesKept);
    EXPECT_FALSE(fs::exists(out.string() + ".notes")) << "in.idx has no notes: none may describe the new out.idx";
    EXPECT_NE(r.out.find("notes backup: "), std::string::npos) << r.out;
}

}  // namespace
}  // namespace tallow::reliability
