/*
 * Checks that a database written out reads back as the same records, and that a save either
 * replaces its target completely or leaves it alone. serializeDatabase is judged through
 * parseDatabase, which reports damage as issues, so a repaired image has to parse without them.
 * The saving tests work in a TempDir of their own, and most list its names afterwards to catch
 * stray temporary files or wrong backups. Expected positions follow from a 25-byte file header and
 * 26 bytes before a record's payload.
 */
#include "core/writer.h"

#include "core/reader.h"
#include "tests/support/fixture.h"
#include "tests/support/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include <sys/stat.h>

namespace tallow {
namespace {

using namespace fixture;
namespace fs = std::filesystem;

// Holds what a round trip could lose: the id 0x2a used twice, a coded payload, an empty one with
// aux values, and a reserved flag. The records start at 25, 56, 86 and 112, and the file ends at
// 438.
Bytes cleanFile() {
    return FileBuilder()
        .headerWords(0xdeadbeef, 1, 2, 3)
        .record(rec(0x2a, 't', "hello"))
        .record(rec(0x2b, 'b', bytesOf({0x47, 0x49, 0x46, 0x38})).enc())
        .record(rec(0x2c, 'a', Bytes{}).aux(5, 6))
        .record(rec(0x2a, 'p', Bytes(300, 0x89)).withFlags(kFlagDel | kFlagRes15))
        .bytes();
}

std::vector<fs::path> filesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    // Directory order is unspecified, so the names are sorted before tests compare them as lists.
    std::sort(out.begin(), out.end());
    return out;
}

TEST(Serialize, EmptyDatabaseIsTheHeaderAlone) {
    Database db;
    db.header = {1, 2, 3, 4};
    const Bytes image = serializeDatabase(db);
    EXPECT_EQ(image, FileBuilder().headerWords(1, 2, 3, 4).bytes());
    EXPECT_EQ(image.size(), 25u);
}

TEST(Serialize, CleanFileComesBackByteForByte) {
    const Bytes file = cleanFile();
    EXPECT_EQ(serializeDatabase(parseDatabase(file, "")), file);
}

TEST(Serialize, DamagedFileIsRepairedAndReadsBackClean) {
    const Bytes damaged = FileBuilder()
                              .record(rec(1, 't', "first").offset(0))
                              .garbage("garbage!!")
                              .record(rec(2, 'b', Bytes(100, 3)).declared(100))
                              .cut(60)
                              .bytes();
    const Database db = parseDatabase(damaged, "");
    // Three faults were built in: a stored offset of 0 instead of 25, nine stray bytes between the
    // records, and a payload of which 40 of the declared 100 bytes are left.
    ASSERT_EQ(db.issues.size(), 3u);
    const Bytes repaired = serializeDatabase(db);
    const Database again = parseDatabase(repaired, "");
    EXPECT_TRUE(again.issues.empty());
    ASSERT_EQ(again.records.size(), 2u);
    EXPECT_EQ(again.records[0].offset, 25u);
    EXPECT_EQ(again.records[1].length, 40u) << "a cut-short record is written with the bytes kept";
    // The stray bytes are dropped, so the second record follows the first directly, at 56.
    EXPECT_EQ(again.records[1].offset, 25u + 26 + 5);
}

TEST(Serialize, RecordsMadeInMemoryGetRealPositions) {
    Database db;
    db.valid = true;
    addRecord(db, makeRecord(1, 't', Payload(bytesOf("abc"))));
    addRecord(db, makeRecord(2, 't', Payload(bytesOf("de"))));
    const Database back = parseDatabase(serializeDatabase(db), "");
    EXPECT_TRUE(back.issues.empty());
    ASSERT_EQ(back.records.size(), 2u);
    EXPECT_EQ(back.records[1].offset, 25u + 26 + 3);
}

// After a save the window shows the file as written: the records' stored fields must be what
// reading that file gives, whatever the file read before held.
TEST(AdoptWrittenLayout, RecordsReadAsTheWrittenFileReads) {
    Database db = parseDatabase(FileBuilder()
                                    .record(rec(1, 't', "first").offset(0))
                                    .garbage("garbage!!")
                                    .record(rec(2, 'b', Bytes(100, 3)).declared(100))
                                    .cut(60)
                                    .bytes(),
                                "/old/main.idx");
    ASSERT_FALSE(db.issues.empty());
    addRecord(db, makeRecord(3, 't', Payload(bytesOf("added"))));
    removeRecord(db, 0);
    // Taken before the layout is adopted, as the reference for it. With the first record removed,
    // the cut one moves to 25 and the added one lands at 25 + 26 + 40 = 91.
    const Database written = parseDatabase(serializeDatabase(db), "");

    adoptWrittenLayout(db, "/new/copy.idx");

    EXPECT_TRUE(db.issues.empty());
    EXPECT_EQ(db.path, "/new/copy.idx");
    ASSERT_EQ(db.records.size(), written.records.size());
    for (std::size_t i = 0; i < db.records.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(db.records[i].length, written.records[i].length);
        EXPECT_EQ(db.records[i].offset, written.records[i].offset);
        EXPECT_EQ(db.records[i].filePos, written.records[i].filePos);
        EXPECT_EQ(db.records[i].offset, db.records[i].filePos) << "no record shows as moved";
    }
    EXPECT_EQ(serializeDatabase(db), serializeDatabase(written)) << "the image itself is unchanged";
}

TEST(BackupFileName, TimestampPattern) {
    const std::string name = backupFileName("/x/main.idx");
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(/x/main\.idx\.\d{8}-\d{6}\.bak)"))) << name;
}

TEST(SaveDatabase, NewTargetIsCreatedWithoutBackup) {
    TempDir dir;
    const Database db = parseDatabase(cleanFile(), "somewhere-else.idx");
    // Starts non-empty, so the check below proves that saveDatabase clears it when no backup is
    // made.
    std::string backup = "stale";
    ASSERT_TRUE(saveDatabase(db, dir.file("new.idx"), &backup));
    EXPECT_TRUE(backup.empty());
    EXPECT_EQ(readFileBytes(dir.file("new.idx")), cleanFile());
    // Saving leaves the database's path alone; adoptWrittenLayout is the step that points it at
    // the new file.
    EXPECT_EQ(db.path, "somewhere-else.idx");
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{"new.idx"}) << "no temporary file is left";
}

TEST(SaveDatabase, BackupsNeverOverwriteEachOther) {
    TempDir dir;
    const std::string target = dir.file("main.idx");
    writeFileBytes(target, bytesOf("old content 0"));
    const Database db = parseDatabase(cleanFile(), "");
    std::vector<std::string> backups;
    for (int i = 0; i < 3; ++i) {
        std::string backup;
        ASSERT_TRUE(saveDatabase(db, target, &backup));
        ASSERT_FALSE(backup.empty());
        backups.push_back(backup);
    }
    EXPECT_EQ(readFileBytes(backups[0]), bytesOf("old content 0"));
    // A backup holds what its save replaced, so the second one has the image that the first save
    // wrote.
    EXPECT_EQ(readFileBytes(backups[1]), cleanFile());
    EXPECT_NE(backups[0], backups[1]);
    EXPECT_NE(backups[1], backups[2]);
    // Within one second the names go on with .1, .2; across a second a new stamp starts.
    for (const auto& b : backups)
        EXPECT_TRUE(std::regex_match(b, std::regex(R"(.*[/\\]main\.idx\.\d{8}-\d{6}\.bak(\.[12])?)"))) << b;
    // The target and three distinct backups; this also settles the first against the third, which
    // are not compared above.
    EXPECT_EQ(filesIn(dir.path()).size(), 4u);
}

TEST(SaveDatabase, KeepsTheTargetsPermissions) {
    TALLOW_SKIP_WITHOUT_POSIX_FILES("Windows files have no mode bits (their attributes: test_safesave_win)");
    TempDir dir;
    const std::string target = dir.file("main.idx");
    writeFileBytes(target, bytesOf("old"));
    ::chmod(target.c_str(), 0640);
    ASSERT_TRUE(saveDatabase(parseDatabase(cleanFile(), ""), target));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // st_mode also carries the file type, which the mask removes before the permissions are
    // compared.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(SaveDatabase, WritesThroughASymlinkToItsTarget) {
    TALLOW_SKIP_WITHOUT_POSIX_FILES("symbolic links need a privilege on Windows");
    TempDir dir;
    const std::string real = dir.file("real.idx");
    writeFileBytes(real, bytesOf("old"));
    fs::create_symlink(real, dir.path() / "link.idx");
    ASSERT_TRUE(saveDatabase(parseDatabase(cleanFile(), ""), dir.file("link.idx")));
    // A rename onto the link's own name would turn it into a regular file and leave real.idx with
    // the old bytes, so both are checked.
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.idx"));
    EXPECT_EQ(readFileBytes(real), cleanFile());
}

TEST(SaveDatabase, FailuresLeaveTheTargetAndNoTemporaryFile) {
    TempDir dir;
    const Database db = parseDatabase(cleanFile(), "");
    // A target that is a directory: the backup copy fails, nothing is written.
    fs::create_directory(dir.path() / "folder.idx");
    std::string backup = "stale";
    EXPECT_FALSE(saveDatabase(db, dir.file("folder.idx"), &backup));
    EXPECT_TRUE(backup.empty());
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder.idx"));
    // A path through a regular file cannot be created.
    writeFileBytes(dir.path() / "plain", bytesOf("keep"));
    EXPECT_FALSE(saveDatabase(db, (dir.path() / "plain" / "x.idx").string()));
    EXPECT_EQ(readFileBytes(dir.path() / "plain"), bytesOf("keep"));
    // The exact list rules out a leftover backup as well as a temporary file.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<fs::path>{"folder.idx", "plain"}));
}

TEST(WriteDatabaseFile, RefusesImagesBeyondThe32BitPositions) {
    // One shared 1 GiB buffer referenced five times: no real 5 GiB of memory is needed.
    class Big final : public SharedBuffer {
    public:
        // Reports n bytes but holds none: data() points at the object itself, so only size() means
        // anything and the payload must not be read.
        explicit Big(std::size_t n) : n_(n) {}
        const std::uint8_t* data() const override { return reinterpret_cast<const std::uint8_t*>(this); }
        std::size_t size() const override { return n_; }
    private:
        std::size_t n_;
    };
    auto big = std::make_shared<const Big>(std::size_t{1} << 30);
    Database db;
    db.valid = true;
    for (int i = 0; i < 4; ++i) {
        Record r;
        r.payload = Payload(big, 0, big->size());
        db.records.push_back(r);
    }
    // Four times 2^30 is 2^32, already one more than the largest 32-bit value before any header is
    // counted.
    EXPECT_FALSE(fitsFileFormat(db));
    TempDir dir;
    EXPECT_FALSE(writeDatabaseFile(db, dir.file("huge.idx")));
    EXPECT_FALSE(saveDatabase(db, dir.file("huge.idx")));
    EXPECT_TRUE(filesIn(dir.path()).empty());
    db.records.pop_back();
    // Three buffers come to 3 GiB and a few headers, which fits. Only the size is asked about
    // here, since writing would read bytes that do not exist.
    EXPECT_TRUE(fitsFileFormat(db));
}

}  // namespace
}  // namespace tallow
