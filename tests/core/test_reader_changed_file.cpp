// A database file that another program truncates, rewrites or replaces while it is loaded,
// or after: the load never crashes, and what it gave stays as it was read.
#include "core/fileimage.h"
#include "core/reader.h"
#include "tests/support/fixture.h"
#include "tests/support/platform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

namespace tallow {
namespace {

using fixture::FileBuilder;
using fixture::rec;
using fixture::TempDir;

// Big enough to be read in several chunks on several threads.
constexpr std::uint32_t kRecords = 100000;
constexpr std::size_t kPayload = 500;

// Record i holds kPayload bytes of one letter; `upper` gives the rewritten file's letters.
std::uint8_t letter(std::uint32_t i, bool upper) { return static_cast<std::uint8_t>((upper ? 'A' : 'a') + i % 26); }

Bytes image(bool upper) {
    FileBuilder file;
    for (std::uint32_t i = 0; i < kRecords; ++i) file.record(rec(i, 't', Bytes(kPayload, letter(i, upper))));
    return file.bytes();
}

const Bytes& original() {
    static const Bytes bytes = image(false);
    return bytes;
}

const Bytes& rewritten() {
    static const Bytes bytes = image(true);
    return bytes;
}

// Over the same file (same inode), as another program writing into it does.
void writeInPlace(const std::string& path, const Bytes& bytes) {
    std::fstream file(std::filesystem::u8path(path), std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.is_open());
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good());
}

// The file at `from` takes the name `to` in one step (replacing what stood there on every system).
void replaceByRename(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::rename(std::filesystem::u8path(from), std::filesystem::u8path(to), error);
    ASSERT_FALSE(error) << error.message();
}

void cutTo(const std::string& path, std::uintmax_t size) { std::filesystem::resize_file(std::filesystem::u8path(path), size); }

// Every record as the original file holds it.
void expectOriginal(const Database& db) {
    ASSERT_TRUE(db.valid) << db.error;
    ASSERT_EQ(db.records.size(), kRecords);
    EXPECT_TRUE(db.issues.empty());
    for (std::uint32_t i = 0; i < kRecords; ++i) {
        const Record& r = db.records[i];
        ASSERT_EQ(r.gid, i);
        ASSERT_EQ(r.payload, Payload(Bytes(kPayload, letter(i, false)))) << "record " << i;
    }
}

struct ChangeCase {
    const char* label;
    std::function<void(const std::string& path, const TempDir& dir)> change;
};

const ChangeCase kChanges[] = {
    {"truncatedToNothing", [](const std::string& path, const TempDir&) { cutTo(path, 0); }},
    {"truncatedInsideARecord",
     [](const std::string& path, const TempDir&) {
         cutTo(path, original().size() / 2 + 7);
     }},
    {"rewrittenInPlace", [](const std::string& path, const TempDir&) { writeInPlace(path, rewritten()); }},
    {"truncatedThenRewritten",
     [](const std::string& path, const TempDir&) {
         cutTo(path, 0);
         writeInPlace(path, rewritten());
     }},
    {"replacedByRename",
     [](const std::string& path, const TempDir& dir) {
         fixture::writeFileBytes(dir.file("other.idx"), rewritten());
         replaceByRename(dir.file("other.idx"), path);
     }},
    {"removed", [](const std::string& path, const TempDir&) { ASSERT_EQ(::unlink(path.c_str()), 0); }},
};

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

class ChangedAfterLoad : public ::testing::TestWithParam<ChangeCase> {};

// The loaded records are a copy: nothing done to the file afterwards reaches them (a mapping
// of the file would fault on the truncated part, or show the rewritten bytes).
TEST_P(ChangedAfterLoad, TheLoadedRecordsStayAsRead) {
    TempDir dir;
    const std::string path = dir.file("main.idx");
    fixture::writeFileBytes(path, original());
    const Database db = loadDatabase(path);
    ASSERT_TRUE(db.valid) << db.error;
    GetParam().change(path, dir);
    expectOriginal(db);
}

INSTANTIATE_TEST_SUITE_P(Changes, ChangedAfterLoad, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.label); });

// While the load runs, another thread changes the file. Where the change lands in the read
// varies from run to run; what every outcome must satisfy does not, so each case is run a
// few times and checks only that.
constexpr int kRounds = 4;

template <typename Change, typename Check>
void loadWhileChanging(Change change, Check check) {
    for (int round = 0; round < kRounds; ++round) {
        TempDir dir;
        const std::string path = dir.file("main.idx");
        fixture::writeFileBytes(path, original());
        std::thread other([&] { change(path, dir); });
        const Database db = loadDatabase(path);
        other.join();
        check(db);
    }
}

TEST(ChangedWhileLoading, ACutFileGivesALeadingPartOfItsRecords) {
    loadWhileChanging(
        [](const std::string& path, const TempDir&) {
            cutTo(path, original().size() / 2 + 7);
        },
        [](const Database& db) {
            ASSERT_TRUE(db.valid) << db.error;
            ASSERT_GE(db.records.size(), 1u);
            ASSERT_LE(db.records.size(), kRecords);
            for (std::size_t i = 0; i < db.records.size(); ++i) {
                const Record& r = db.records[i];
                ASSERT_EQ(r.gid, i);
                const std::size_t size = r.payload.size();
                // Only the last record may have been cut short.
                if (i + 1 < db.records.size()) {
                    ASSERT_EQ(size, kPayload) << "record " << i;
                }
                ASSERT_EQ(r.payload, Payload(Bytes(size, letter(static_cast<std::uint32_t>(i), false))))
                    << "record " << i;
            }
            // Cut inside a record: unless the whole file was read first, the last one says so.
            if (db.records.size() < kRecords || db.records.back().payload.size() < kPayload) {
                ASSERT_FALSE(db.issues.empty());
            }
        });
}

TEST(ChangedWhileLoading, TheWorkFollowingTheReadSeesWhatTheImageHolds) {
    // The file is cut while its chunks are being read: the follower is told of a leading part
    // of the file, the very part the image ends up with.
    for (int round = 0; round < kRounds; ++round) {
        TempDir dir;
        const std::string path = dir.file("main.idx");
        fixture::writeFileBytes(path, original());
        const std::size_t cutTo = original().size() / 3 + 5;
        std::size_t toldSize = 0, seen = 0;
        ReadFailure failure = ReadFailure::CannotOpen;
        const auto image = readFileImageFollowing(
            path,
            [&](const std::shared_ptr<const SharedBuffer>&, std::size_t size, ReadProgress& progress) {
                toldSize = size;
                ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(cutTo)), 0);
                seen = progress.waitFor(size);
            },
            &failure);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(failure, ReadFailure::None);
        EXPECT_EQ(toldSize, original().size());
        EXPECT_EQ(seen, image->size());
        ASSERT_GE(image->size(), cutTo);
        ASSERT_LE(image->size(), original().size());
        EXPECT_EQ(std::memcmp(image->data(), original().data(), image->size()), 0);
    }
}

TEST(ChangedWhileLoading, ARewriteInPlaceLeavesEveryRecordWhole) {
    // The rewrite keeps every record's place and length: whichever bytes the read met, each
    // record is there, holding old or new letters of its own.
    loadWhileChanging([](const std::string& path, const TempDir&) { writeInPlace(path, rewritten()); },
                      [](const Database& db) {
                          ASSERT_TRUE(db.valid) << db.error;
                          ASSERT_EQ(db.records.size(), kRecords);
                          EXPECT_TRUE(db.issues.empty());
                          for (std::uint32_t i = 0; i < kRecords; ++i) {
                              const Record& r = db.records[i];
                              ASSERT_EQ(r.payload.size(), kPayload);
                              for (const std::uint8_t byte : r.payload.view())
                                  ASSERT_TRUE(byte == letter(i, false) || byte == letter(i, true)) << "record " << i;
                          }
                      });
}

TEST(ChangedWhileLoading, AFileReplacedByRenameIsReadAsItWasOpened) {
    TALLOW_SKIP_WITHOUT_POSIX_FILES("Windows refuses to rename a file over one that is open, so the case cannot arise");
    // The replacement is a new file: a load that had opened the old one reads all of the old
    // one, else all of the new one, never a mixture.
    loadWhileChanging(
        [](const std::string& path, const TempDir& dir) {
            fixture::writeFileBytes(dir.file("other.idx"), rewritten());
            replaceByRename(dir.file("other.idx"), path);
        },
        [](const Database& db) {
            ASSERT_TRUE(db.valid) << db.error;
            ASSERT_EQ(db.records.size(), kRecords);
            const bool upper = db.records[0].payload.view()[0] == letter(0, true);
            for (std::uint32_t i = 0; i < kRecords; ++i)
                ASSERT_EQ(db.records[i].payload, Payload(Bytes(kPayload, letter(i, upper)))) << "record " << i;
        });
}

}  // namespace
}  // namespace tallow
