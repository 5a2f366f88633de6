// Saving keeps what the file was (owner, group, mode, links, attributes), refuses what is not
// a regular file, fits long names and says why it failed. Unprivileged cases run in a forked
// child that drops to nobody.
#include "core/fileimage.h"
#include "core/reader.h"
#include "core/safefile.h"
#include "core/writer.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tallow {
namespace {

using namespace fixture;
namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;
constexpr uid_t kOtherUser = 4321;  // owns files nobody else may take over
constexpr gid_t kSharedGroup = 4322;

Database newDatabase() {
    return parseDatabase(FileBuilder().record(rec(0x2a, 't', "the new content")).record(rec(7, 'b', Bytes(300, 9))).bytes(), "");
}
Bytes newImage() { return serializeDatabase(newDatabase()); }
const Bytes kOld = bytesOf("the old bytes of the file");

struct stat statOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st;
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<fs::path> backupsIn(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(".bak") != std::string::npos) out.push_back(e.path());
    return out;
}

constexpr unsigned kChildAlarmSeconds = 10;

// Runs `body` as nobody (or as the current user with `asRoot`) in a child; its exit code, -1
// after a signal. An alarm ends a child that hangs, so a save or read that blocks fails fast.
// The child reports what went wrong on stderr: gtest's checks do not reach the parent.
int inChild(bool asRoot, const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::alarm(kChildAlarmSeconds);
        if (!asRoot && (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)) ::_exit(99);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool runningAsRoot() { return ::geteuid() == 0; }

// A character device standing for `real` ("/dev/null" with major 1 minor 3, say). Root gets a
// node of its own at `own`, so that a save that wrongly replaced it would harm nothing but
// the test's folder; others get the real device, which they cannot replace. Empty when root
// cannot make device nodes here.
std::string deviceLike(const char* real, unsigned major, unsigned minor, const fs::path& own) {
    if (!runningAsRoot()) return real;
    if (::mknod(own.c_str(), S_IFCHR | 0666, ::makedev(major, minor)) != 0) return {};
    return own.string();
}

// --- Identity ----------------------------------------------------------------------------------

struct IdentityCase {
    const char* name;
    bool saverIsRoot;      // else nobody
    uid_t owner;
    gid_t group;
    mode_t mode;
    bool secondLink;
    bool expectInPlace;    // the file keeps its inode
    gid_t backupGroup;     // a copy made for a write in place: the target's group where it
    mode_t backupMode;     // can be set, else the saver's with no access for group and others
};
void PrintTo(const IdentityCase& c, std::ostream* os) { *os << c.name; }

const IdentityCase kIdentityCases[] = {
    {"RootSavesAUsersFile", true, kOtherUser, kSharedGroup, 0640, false, false, kSharedGroup, 0640},
    {"RootSavesAFileWithTwoLinks", true, kOtherUser, kSharedGroup, 0640, true, true, kSharedGroup, 0640},
    {"UserSavesOwnFile", false, kNobody, kNogroup, 0640, false, false, kNogroup, 0640},
    {"UserSavesFileOfAGroupTheyAreNotIn", false, kNobody, kSharedGroup, 0664, false, true, kNogroup, 0600},
    {"UserSavesAnotherUsersSharedFile", false, kOtherUser, kSharedGroup, 0666, false, true, kNogroup, 0600},
    {"UserSavesOwnFileWithTwoLinks", false, kNobody, kNogroup, 0640, true, true, kNogroup, 0640},
};

class KeepsIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(KeepsIdentity, OwnerGroupModeAndLinks) {
    if (!runningAsRoot()) GTEST_SKIP() << "needs root to set owners";
    const IdentityCase& c = GetParam();
    TempDir dir;
    const fs::path folder = dir.path() / "shared";
    fs::create_directory(folder);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNogroup), 0);  // the saver may write the folder
    ASSERT_EQ(::chmod(folder.c_str(), 01777), 0);
    const fs::path target = folder / "main.idx";
    writeFileBytes(target, kOld);
    ASSERT_EQ(::chown(target.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(target.c_str(), c.mode), 0);
    const fs::path other = dir.path() / "other-link.idx";
    if (c.secondLink) fs::create_hard_link(target, other);
    const ino_t oldInode = statOf(target).st_ino;

    const int code = inChild(c.saverIsRoot, [&] {
        std::string backup, error;
        return saveDatabase(newDatabase(), target.string(), &backup, &error) ? 0 : 1;
    });
    ASSERT_EQ(code, 0);

    const struct stat after = statOf(target);
    EXPECT_EQ(readFileBytes(target), newImage());
    EXPECT_EQ(after.st_uid, c.owner);
    EXPECT_EQ(after.st_gid, c.group);
    EXPECT_EQ(after.st_mode & 07777, c.mode);
    EXPECT_EQ(after.st_ino == oldInode, c.expectInPlace);
    if (c.secondLink) {
        EXPECT_EQ(readFileBytes(other), newImage()) << "the other link keeps the old bytes";
    }
    const auto backups = backupsIn(folder);
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(readFileBytes(backups[0]), kOld);
    // Replaced by rename, the backup is the old file itself, not a copy.
    EXPECT_EQ(statOf(backups[0]).st_ino == oldInode, !c.expectInPlace);
    EXPECT_EQ(statOf(backups[0]).st_gid, c.backupGroup);
    EXPECT_EQ(statOf(backups[0]).st_mode & 07777, c.backupMode);
    for (const std::string& name : namesIn(folder)) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Save, KeepsIdentity, ::testing::ValuesIn(kIdentityCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A minimal POSIX access ACL: owner rw, user 1000 r, group r, mask r, other none.
std::string aclValue() {
    std::string v;
    const auto u32 = [&](std::uint32_t x) { for (int i = 0; i < 4; ++i) v += static_cast<char>((x >> (8 * i)) & 0xFF); };
    const auto u16 = [&](std::uint16_t x) { v += static_cast<char>(x & 0xFF); v += static_cast<char>(x >> 8); };
    const auto entry = [&](std::uint16_t tag, std::uint16_t perm, std::uint32_t id) { u16(tag); u16(perm); u32(id); };
    u32(2);
    entry(0x01, 6, 0xFFFFFFFF);
    entry(0x02, 4, 1000);
    entry(0x04, 4, 0xFFFFFFFF);
    entry(0x10, 4, 0xFFFFFFFF);
    entry(0x20, 0, 0xFFFFFFFF);
    return v;
}

TEST(SaveKeepsAttributes, UserAttributesAndAccessAclSurviveTheReplace) {
    TempDir dir;
    const fs::path target = dir.path() / "main.idx";
    writeFileBytes(target, kOld);
    if (::setxattr(target.c_str(), "user.origin", "floppy 3", 8, 0) != 0)
        GTEST_SKIP() << "this file system keeps no user attributes";
    const std::string acl = aclValue();
    const bool aclSet = ::setxattr(target.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) == 0;

    ASSERT_TRUE(saveDatabase(newDatabase(), target.string()));
    char value[64] = {};
    const ssize_t n = ::getxattr(target.c_str(), "user.origin", value, sizeof value);
    EXPECT_EQ(std::string(value, n > 0 ? static_cast<std::size_t>(n) : 0), "floppy 3");
    if (aclSet) {
        std::string back(256, '\0');
        const ssize_t m = ::getxattr(target.c_str(), "system.posix_acl_access", back.data(), back.size());
        ASSERT_GT(m, 0);
        back.resize(static_cast<std::size_t>(m));
        EXPECT_EQ(back, acl);
    }
}

TEST(SaveKeepsAttributes, NotesAndOtherFilesSavedSafelyFollowTheSameRule) {
    if (!runningAsRoot()) GTEST_SKIP();
    TempDir dir;
    const fs::path target = dir.path() / "x.notes";
    writeFileBytes(target, bytesOf("old"));
    ASSERT_EQ(::chown(target.c_str(), kOtherUser, kSharedGroup), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0604), 0);
    ReplaceRequest request;
    request.path = target.string();
    request.produce = [](ByteSink& sink) { return sink.put(reinterpret_cast<const std::uint8_t*>("new"), 3); };
    ReplaceResult result;
    ASSERT_TRUE(replaceFileSafely(request, result)) << result.error;
    EXPECT_EQ(readFileBytes(target), bytesOf("new"));
    EXPECT_EQ(statOf(target).st_uid, kOtherUser);
    EXPECT_EQ(statOf(target).st_gid, kSharedGroup);
    EXPECT_EQ(statOf(target).st_mode & 07777, 0604u);
}

// --- Targets that are not regular files ------------------------------------------------------

TEST(SaveRefuses, TargetsThatAreNotRegularFiles) {
    TempDir dir;
    ASSERT_EQ(::mkfifo((dir.path() / "fifo.idx").c_str(), 0644), 0);
    fs::create_symlink(dir.path() / "fifo.idx", dir.path() / "link-to-fifo.idx");
    fs::create_directory(dir.path() / "folder.idx");
    fs::create_symlink("/dev/null", dir.path() / "link-to-null.idx");
    std::vector<std::string> targets = {dir.file("fifo.idx"), dir.file("link-to-fifo.idx"), dir.file("folder.idx"),
                                        dir.file("link-to-null.idx")};
    std::vector<std::string> devices;
    for (const auto& [real, minor, own] : {std::tuple{"/dev/null", 3u, "null"}, std::tuple{"/dev/zero", 5u, "zero"}}) {
        const std::string device = deviceLike(real, 1, minor, dir.path() / own);
        if (device.empty()) {
            std::cerr << "cannot make a device node here: " << real << " is left out\n";
            continue;
        }
        targets.push_back(device);
        devices.push_back(device);
    }
    std::vector<dev_t> devicesBefore;
    for (const std::string& device : devices) devicesBefore.push_back(statOf(device).st_rdev);
    const std::vector<std::string> before = namesIn(dir.path());

    // In a child: a save that opened a FIFO to write would wait for a reader for ever.
    const int code = inChild(true, [&] {
        int failures = 0;
        for (const std::string& target : targets) {
            std::string backup = "stale", error;
            const bool saved = saveDatabase(newDatabase(), target, &backup, &error);
            if (saved || error != "not a regular file" || !backup.empty()) {
                std::fprintf(stderr, "%s: saved %d, error \"%s\", backup \"%s\"\n", target.c_str(), saved, error.c_str(),
                             backup.c_str());
                ++failures;
            }
        }
        return failures;
    });
    EXPECT_EQ(code, 0) << (code < 0 ? "the child hung or crashed" : "targets not refused (see above)");
    EXPECT_EQ(namesIn(dir.path()), before) << "no backup and no temporary file";
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const struct stat st = statOf(devices[i]);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << devices[i] << " was replaced";
        EXPECT_EQ(st.st_rdev, devicesBefore[i]) << devices[i];
    }
    struct stat st {};
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null was replaced";
    for (const auto& e : fs::directory_iterator("/dev"))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// --- Links at the target -----------------------------------------------------------------------

// What a save with or without following links does to a link at the target: follow it (a
// dangling one creates what it names), replace the link itself, or refuse.
struct LinkCase {
    const char* name;
    bool followLink;
    const char* linkTo;      // relative to the test's folder; "/dev/null" as it is
    bool pointsAtFile;       // linkTo holds the old bytes before the save
    const char* expect;      // "through": the content lands at linkTo, the link stays;
                             // "replaced": the link is now a regular file with the content;
                             // "refused": nothing changes
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.name; }

const LinkCase kLinkCases[] = {
    {"FollowedToAFile", true, "real.idx", true, "through"},
    {"FollowedDanglingCreatesItsTarget", true, "made.idx", false, "through"},
    {"FollowedDanglingIntoAFolder", true, "sub/made.idx", false, "through"},
    {"FollowedDanglingThroughASecondLink", true, "hop", false, "through"},
    {"NotFollowedToAFileReplacesTheLink", false, "real.idx", true, "replaced"},
    {"NotFollowedDanglingReplacesTheLink", false, "made.idx", false, "replaced"},
    {"NotFollowedToAFifoIsRefused", false, "fifo", false, "refused"},
    {"NotFollowedToAFolderIsRefused", false, "sub", false, "refused"},
    {"NotFollowedToADeviceIsRefused", false, "/dev/null", false, "refused"},
};

class SaveAtALink : public ::testing::TestWithParam<LinkCase> {};

TEST_P(SaveAtALink, FollowsReplacesOrRefuses) {
    const LinkCase& c = GetParam();
    TempDir dir;
    fs::create_directory(dir.path() / "sub");
    ASSERT_EQ(::mkfifo((dir.path() / "fifo").c_str(), 0644), 0);
    fs::create_symlink("made.idx", dir.path() / "hop");  // for the second hop
    const fs::path pointed = c.linkTo[0] == '/' ? fs::path(c.linkTo) : dir.path() / c.linkTo;
    if (c.pointsAtFile) writeFileBytes(pointed, kOld);
    const fs::path link = dir.path() / "main.idx.notes";
    fs::create_symlink(c.linkTo, link);
    const std::vector<std::string> before = namesIn(dir.path());

    ReplaceRequest request;
    request.path = link.string();
    request.followLink = c.followLink;
    request.produce = [](ByteSink& sink) { return sink.put(reinterpret_cast<const std::uint8_t*>("new"), 3); };
    ReplaceResult result;
    // In a child: a write that opened the FIFO would wait for a reader for ever.
    const int code = inChild(true, [&] { return replaceFileSafely(request, result) ? 0 : 1; });
    const std::string expect = c.expect;
    ASSERT_EQ(code, expect == "refused" ? 1 : 0);

    const fs::path made = std::string(c.linkTo) == "hop" ? dir.path() / "made.idx" : pointed;
    if (expect == "through") {
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(readFileBytes(made), bytesOf("new"));
    } else if (expect == "replaced") {
        EXPECT_FALSE(fs::is_symlink(link));
        EXPECT_EQ(readFileBytes(link), bytesOf("new"));
        if (c.pointsAtFile) {
            EXPECT_EQ(readFileBytes(pointed), kOld) << "the file the link named is untouched";
        } else {
            EXPECT_FALSE(fs::exists(pointed)) << "nothing is made where the link pointed";
        }
    } else {
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_EQ(namesIn(dir.path()), before);
        EXPECT_TRUE(fs::is_empty(dir.path() / "sub"));
    }
    for (const std::string& n : namesIn(dir.path())) EXPECT_EQ(n.find(".tmp-"), std::string::npos) << n;
}

INSTANTIATE_TEST_SUITE_P(Save, SaveAtALink, ::testing::ValuesIn(kLinkCases),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Long names ------------------------------------------------------------------------------

TEST(SaveFitsNames, LongestNamesSaveNewAndOverAnOldFile) {
    TempDir dir;
    for (const std::size_t length : {200u, 236u, 248u, 255u}) {
        SCOPED_TRACE(length);
        const std::string name = std::string(length - 4, 'n') + ".idx";
        const std::string target = dir.file(name);
        std::string backup, error;
        ASSERT_TRUE(saveDatabase(newDatabase(), target, &backup, &error)) << error;
        EXPECT_EQ(backup, "");
        ASSERT_TRUE(saveDatabase(newDatabase(), target, &backup, &error)) << error;
        EXPECT_FALSE(backup.empty());
        EXPECT_EQ(readFileBytes(target), newImage());
        EXPECT_EQ(readFileBytes(backup), newImage());
        EXPECT_LE(fs::path(backup).filename().string().size(), 255u);
    }
    for (const std::string& n : namesIn(dir.path())) EXPECT_EQ(n.find(".tmp-"), std::string::npos) << n;
}

TEST(SaveFitsNames, ShortenedNamesNeverSplitACharacter) {
    const std::string name = std::string(250, 'a') + "\xc3\xa9\xc3\xa9\xc3\xa9";  // 256 bytes
    const std::string fitted = fittingName("/tmp/" + name, 11);
    const std::string base = fitted.substr(5);
    EXPECT_LE(base.size() + 11, 255u);
    EXPECT_NE(static_cast<unsigned char>(base.back()) & 0xC0, 0xC0u) << "ends inside a character";
    EXPECT_EQ(fittingName("/tmp/short.idx", 11), "/tmp/short.idx");
}

// --- Backups are links where the file is replaced ---------------------------------------------

TEST(SaveBackups, BackupIsTheOldFileWhenReplacedAndACopyWhenWrittenInPlace) {
    TempDir dir;
    const fs::path target = dir.path() / "main.idx";
    writeFileBytes(target, kOld);
    const ino_t oldInode = statOf(target).st_ino;
    std::string backup;
    ASSERT_TRUE(saveDatabase(newDatabase(), target.string(), &backup));
    EXPECT_EQ(statOf(backup).st_ino, oldInode);
    EXPECT_EQ(statOf(backup).st_nlink, 1u);
    EXPECT_EQ(readFileBytes(backup), kOld);

    // A backup link left by a save killed before its rename is not the user's second link:
    // the file is still replaced, and that backup keeps its bytes.
    fs::create_hard_link(target, dir.path() / "main.idx.20200101-000000.bak");
    const Bytes leftover = readFileBytes(target);
    ASSERT_TRUE(saveDatabase(parseDatabase(kOld, ""), target.string()));
    EXPECT_EQ(readFileBytes(dir.path() / "main.idx.20200101-000000.bak"), leftover);

    fs::create_hard_link(target, dir.path() / "second.idx");
    const ino_t linkedInode = statOf(target).st_ino;
    const Bytes beforeSecond = readFileBytes(target);
    std::string second;
    ASSERT_TRUE(saveDatabase(newDatabase(), target.string(), &second));
    EXPECT_NE(statOf(second).st_ino, linkedInode);
    EXPECT_EQ(readFileBytes(second), beforeSecond);
    EXPECT_EQ(readFileBytes(dir.path() / "second.idx"), newImage());
    EXPECT_EQ(statOf(target).st_ino, linkedInode);
}

TEST(SaveInPlace, AWriteThatFailsPutsTheOldBytesBack) {
    // Two links: the file is rewritten in place; a size limit between the old and the new size
    // stops the write (at the room reserved first, or part way where the file system reserves
    // nothing), and the old bytes must be back.
    TempDir dir;
    const fs::path target = dir.path() / "main.idx";
    const Bytes old(4000, 0x6f);
    writeFileBytes(target, old);
    fs::create_hard_link(target, dir.path() / "other.idx");
    Database big = newDatabase();
    addRecord(big, makeRecord(9, 'b', Payload(Bytes(20000, 1))));
    const int code = inChild(true, [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{10000, 10000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string backup, why;
        const bool ok = saveDatabase(big, target.string(), &backup, &why);
        return !ok && why == "File too large" && !backup.empty() ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFileBytes(target), old);
    EXPECT_EQ(readFileBytes(dir.path() / "other.idx"), old);
    const auto backups = backupsIn(dir.path());
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_EQ(readFileBytes(backups[0]), old);
    for (const std::string& name : namesIn(dir.path())) EXPECT_EQ(name.find(".tmp-"), std::string::npos) << name;
}

// --- Why a save failed ------------------------------------------------------------------------

TEST(SaveReasons, TheSystemsReasonOrTheRuleThatRefused) {
    TempDir dir;
    std::string error;
    EXPECT_FALSE(saveDatabase(newDatabase(), dir.file("missing/x.idx"), nullptr, &error));
    EXPECT_EQ(error, "No such file or directory");

    // A file-size limit stops the write: the system's reason, in a child.
    const fs::path target = dir.path() / "limited.idx";
    writeFileBytes(target, kOld);
    const int code = inChild(true, [&] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string why;
        const bool ok = saveDatabase(newDatabase(), target.string(), nullptr, &why);
        return !ok && why == "File too large" ? 0 : 1;
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(readFileBytes(target), kOld);

    if (runningAsRoot()) {
        const fs::path locked = dir.path() / "locked";
        fs::create_directory(locked);
        ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
        ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
        const int denied = inChild(false, [&] {
            std::string why;
            return !saveDatabase(newDatabase(), (locked / "x.idx").string(), nullptr, &why) && why == "Permission denied" ? 0 : 1;
        });
        EXPECT_EQ(denied, 0);
    }
}

// --- Reading: devices, FIFOs, sizes ----------------------------------------------------------

TEST(ReadFileImage, DevicesAreRefusedAndFifosWithoutWriterDoNotHang) {
    TempDir dir;
    const std::string fifo = dir.file("db.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    // In a child: a read that waited for a writer, or read /dev/zero to its end, would never
    // come back. Each failed check is one bit of the exit code.
    const int code = inChild(true, [&] {
        int failed = 0;
        ReadFailure failure = ReadFailure::None;
        if (readFileImage("/dev/zero", &failure) != nullptr || failure != ReadFailure::NotRegular) failed |= 1;
        // A FIFO nobody writes reads as empty at once.
        failure = ReadFailure::CannotOpen;
        const auto image = readFileImage(fifo, &failure);
        if (image == nullptr || image->size() != 0 || failure != ReadFailure::None) failed |= 2;
        if (loadDatabase("/dev/zero").error != "cannot open file: /dev/zero: not a regular file") failed |= 4;
        // Side files: only regular ones.
        if (readSideFile(fifo).has_value()) failed |= 8;
        if (readSideFile("/dev/zero").has_value()) failed |= 16;
        return failed;
    });
    EXPECT_EQ(code, 0) << (code < 0 ? "the child hung or crashed"
                                    : "failed checks (bits): 1 /dev/zero read, 2 FIFO read, 4 /dev/zero load, "
                                      "8 FIFO side file, 16 /dev/zero side file");

    EXPECT_EQ(loadDatabase(dir.file("nothing")).error, "cannot open file: " + dir.file("nothing"));
    writeFileBytes(dir.file("side"), bytesOf("abc"));
    EXPECT_EQ(readSideFile(dir.file("side")).value_or(""), "abc");
    EXPECT_FALSE(readSideFile(dir.file("side"), 2).has_value());
}

TEST(ReadFileImage, ABigFileReadInSlicesOnSeveralThreadsComesBackWholeAndInOrder) {
    // Big enough to be shared out to several threads, with a tail that fills no whole slice
    // or page; every 4-byte word holds its own position, so any slice read to the wrong place,
    // twice or not at all shows.
    TempDir dir;
    const std::string path = dir.file("big.idx");
    constexpr std::size_t kSize = (std::size_t{97} << 20) + 12345;
    std::vector<std::uint32_t> words(kSize / 4 + 1);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = static_cast<std::uint32_t>(i * 2654435761u);
    {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, words.data(), kSize), static_cast<ssize_t>(kSize));
        ::close(fd);
    }
    ReadFailure failure = ReadFailure::CannotOpen;
    const auto image = readFileImage(path, &failure);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(failure, ReadFailure::None);
    ASSERT_EQ(image->size(), kSize);
    EXPECT_EQ(std::memcmp(image->data(), words.data(), kSize), 0);
}

TEST(ReadFileImage, FilesBeyondWhatTheFormatAddressesAreRefusedBeforeReading) {
    TempDir dir;
    const std::string big = dir.file("big.idx");
    {
        const int fd = ::open(big.c_str(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{5} << 30), 0);  // sparse: no disk used
        ::close(fd);
    }
    ReadFailure failure = ReadFailure::None;
    EXPECT_EQ(readFileImage(big, &failure), nullptr);
    EXPECT_EQ(failure, ReadFailure::TooLarge);
    const Database db = loadDatabase(big);
    EXPECT_FALSE(db.valid);
    EXPECT_EQ(db.error, "cannot open file: " + big + ": larger than the 4 GiB the format can address");
}

TEST(ReadFileImage, AReadErrorFailsTheLoadWithTheSystemsReason) {
    // The first page of the process's own memory is never mapped: reading it fails with EIO.
    ReadFailure failure = ReadFailure::None;
    std::string reason;
    EXPECT_EQ(readFileImage("/proc/self/mem", &failure, &reason), nullptr);
    EXPECT_EQ(failure, ReadFailure::ReadError);
    const Database db = loadDatabase("/proc/self/mem");
    EXPECT_FALSE(db.valid);
    EXPECT_EQ(db.error, "cannot read file: /proc/self/mem: Input/output error");
}

TEST(ReadFileImage, PipesAreReadToTheirEnd) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const Bytes file = FileBuilder().record(rec(1, 't', std::string(200000, 'x'))).bytes();
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::close(fds[0]);
        const ssize_t n = ::write(fds[1], file.data(), file.size());
        ::_exit(n == static_cast<ssize_t>(file.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    const Database db = loadDatabase("/dev/fd/" + std::to_string(fds[0]));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(writer, &status, 0);
    ASSERT_TRUE(db.valid) << db.error;
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(db.records[0].payload.size(), 200000u);
}

}  // namespace
}  // namespace tallow
