// Whether a file is still the version that was read: what another writer may do to it, and
// which of those the stamp sees.
#include "core/safefile.h"

#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <cctype>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallow {
namespace {

using namespace fixture;

// A fixed modification time with a nanosecond part, so that a case can put it back.
constexpr timespec kReadTime{1600000000, 123456789};

// Sets the access time as well as the modification time, and follows a link to its file. A failed
// assertion returns from this helper only, and the calling test goes on.
void setModified(const std::string& path, timespec when) {
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

struct StampCase {
    const char* name;
    // Returns nothing, so that a case can use the ASSERT macros, which need a void function.
    std::function<void(const std::string& path)> otherWriter;
    // What fileChangedSince() has to answer after the writer is done.
    bool changed;
};

void PrintTo(const StampCase& c, std::ostream* os) { *os << c.name; }

class FileStampTest : public ::testing::TestWithParam<StampCase> {};

TEST_P(FileStampTest, SeesWhatAnotherWriterDid) {
    const TempDir dir;
    const std::string path = dir.file("main.idx");
    writeFileBytes(path, bytesOf("the version that was read"));
    // Set before the stamp is taken, so that a case can later restore exactly this time and leave
    // some other difference as the one to be noticed.
    setModified(path, kReadTime);
    const FileStamp read = fileStamp(path);
    ASSERT_TRUE(read.exists);
    // The case that moves the time by one nanosecond relies on the stamp keeping this part.
    EXPECT_EQ(read.modifiedNanoseconds, kReadTime.tv_nsec);

    GetParam().otherWriter(path);

    EXPECT_EQ(fileChangedSince(path, read), GetParam().changed);
}

// The cases expected to be unchanged still touch the file's metadata: a new mode or a second link
// moves its status change time. A stamp that compared that time would report them as changes.
const StampCase kCases[] = {
    {"untouched", [](const std::string&) {}, false},
    {"only read", [](const std::string& p) { (void)readFileBytes(p); }, false},
    {"mode changed", [](const std::string& p) { ASSERT_EQ(::chmod(p.c_str(), 0600), 0); }, false},
    // Our own backups are hard links to the file: a second name is no new version.
    {"second hard link made",
     [](const std::string& p) { ASSERT_EQ(::link(p.c_str(), (p + ".bak").c_str()), 0); }, false},
    {"rewritten in place, same size, one nanosecond later",
     [](const std::string& p) {
         // Both texts are 25 bytes long, so the size gives nothing away and the time, one
         // nanosecond later, has to.
         writeFileBytes(p, bytesOf("the version that WAS read"));
         setModified(p, {kReadTime.tv_sec, kReadTime.tv_nsec + 1});
     },
     true},
    {"touched a second later",
     [](const std::string& p) { setModified(p, {kReadTime.tv_sec + 1, kReadTime.tv_nsec}); }, true},
    {"grown, time put back",
     [](const std::string& p) {
         // The size goes from 25 to 35 bytes while the time is put back, so here the size must
         // tell.
         writeFileBytes(p, bytesOf("the version that was read, and more"));
         setModified(p, kReadTime);
     },
     true},
    {"cut short, time put back",
     [](const std::string& p) {
         ASSERT_EQ(::truncate(p.c_str(), 3), 0);
         setModified(p, kReadTime);
     },
     true},
    // A sync client or another save renames a new file over the name: same bytes, same time,
    // another file.
    {"replaced by a rename, same bytes and time",
     [](const std::string& p) {
         // The new file is made while the old one still exists, so the two cannot share an inode
         // number. Size and time are equal, which leaves the file's identity as the difference.
         writeFileBytes(p + ".new", readFileBytes(p));
         setModified(p + ".new", kReadTime);
         ASSERT_EQ(::rename((p + ".new").c_str(), p.c_str()), 0);
     },
     true},
    {"removed", [](const std::string& p) { ASSERT_EQ(::unlink(p.c_str()), 0); }, true},
    {"replaced by a link to a copy",
     [](const std::string& p) {
         // Copied before the original is removed, so the copy is a distinct file. The name must
         // then be freed, because symlink() fails on one that exists.
         writeFileBytes(p + ".copy", readFileBytes(p));
         setModified(p + ".copy", kReadTime);
         ASSERT_EQ(::unlink(p.c_str()), 0);
         ASSERT_EQ(::symlink((p + ".copy").c_str(), p.c_str()), 0);
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(OtherWriters, FileStampTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<StampCase>& info) {
                             // GoogleTest takes letters, digits and underscores in a name, so
                             // other characters become '_': "only read" turns into "only_read".
                             // Two case names that differ only in punctuation would collide.
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

TEST(FileStamp, AFileWhereThereWasNoneIsAChange) {
    const TempDir dir;
    const std::string path = dir.file("new.idx");
    const FileStamp none = fileStamp(path);
    EXPECT_FALSE(none.exists);
    // Absent then and absent now is no change; a stamp of a missing file can be compared like any
    // other.
    EXPECT_FALSE(fileChangedSince(path, none));
    writeFileBytes(path, bytesOf("x"));
    EXPECT_TRUE(fileChangedSince(path, none));
}

TEST(FileStamp, ALinkIsFollowedToItsFile) {
    const TempDir dir;
    const std::string file = dir.file("real.idx");
    const std::string link = dir.file("link.idx");
    writeFileBytes(file, bytesOf("content"));
    ASSERT_EQ(::symlink(file.c_str(), link.c_str()), 0);
    // Equal stamps mean that the link's own size, time and identity do not enter: what is compared
    // belongs to the file it leads to.
    EXPECT_EQ(fileStamp(link), fileStamp(file));
}

}  // namespace
}  // namespace tallow
