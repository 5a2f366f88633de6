// Reading files by name and inside one folder: what opens, what counts as missing, and links
// that would lead out of the folder.
#include "core/inputfile.h"
#include "tests/support/fixture.h"
#include "tests/support/platform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

namespace tallow {
namespace {

// Reads from the file's current position until a read gives 0, so a second call gives the whole
// text again only after rewind(). A negative result fails the expectation and also ends the loop,
// so a read error cannot make it spin.
std::string readAll(InputFile& file) {
    std::string out;
    char buffer[7];  // small, so that the reads go on across calls
    for (;;) {
        const long long n = file.read(buffer, sizeof buffer);
        EXPECT_GE(n, 0);
        if (n <= 0) return out;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

TEST(InputFile, ReadsAFileAgainAfterARewind) {
    fixture::TempDir dir;
    const std::string text = "records and notes, read twice";
    fixture::writeFileBytes(dir.path() / fixture::pathOf("a.idx"), Bytes(text.begin(), text.end()));
    InputFile file;
    ASSERT_TRUE(file.open(dir.file("a.idx")));
    EXPECT_TRUE(file.isRegular());
    EXPECT_FALSE(file.isFolder());
    // The text has 29 bytes, so readAll() needs at least five reads of its 7-byte buffer to
    // collect it.
    EXPECT_EQ(file.size(), text.size());
    EXPECT_EQ(readAll(file), text);
    ASSERT_TRUE(file.rewind());
    EXPECT_EQ(readAll(file), text);
}

TEST(InputFile, AFolderOpensAsAFolderAndNothingAsAnError) {
    fixture::TempDir dir;
    InputFile file;
    ASSERT_TRUE(file.open(fixture::utf8Of(dir.path())));
    EXPECT_TRUE(file.isFolder());
    EXPECT_FALSE(file.isRegular());
    // The same object still holds the folder opened above. A failed open has to leave it closed,
    // not still standing on the earlier folder, which is what isOpen() checks below.
    EXPECT_FALSE(file.open(dir.file("absent.idx")));
    // errno is looked at before any further call on the file, since a later call may overwrite it.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(file.isOpen());
}

struct FolderCase {
    const char* label;
    // Relative to the opened folder, not to the temporary directory around it.
    const char* name;
    InputFolder::Opened expected;
    // Compared only when `expected` is File; in a Missing row it has no effect.
    bool regular;
};

class InputFolderTest : public ::testing::TestWithParam<FolderCase> {};

TEST_P(InputFolderTest, OpensWhatStandsInside) {
    const FolderCase& c = GetParam();
    fixture::TempDir dir;
    std::filesystem::create_directory(dir.path() / "inside");
    fixture::writeFileBytes(dir.path() / fixture::pathOf("inside/file.bin"), Bytes{1, 2, 3});
    std::filesystem::create_directory(dir.path() / "inside" / "sub");
    InputFolder folder;
    ASSERT_TRUE(folder.open(dir.file("inside")));
    InputFile file;
    EXPECT_EQ(folder.openFile(c.name, file), c.expected);
    // A subfolder also comes back as Opened::File, so the outcome alone does not tell the two
    // apart: "sub" gives File with isRegular() false, "file.bin" gives File with isRegular() true.
    if (c.expected == InputFolder::Opened::File) {
        EXPECT_EQ(file.isRegular(), c.regular);
    }
}

const FolderCase kFolderCases[] = {
    {"aFile", "file.bin", InputFolder::Opened::File, true},
    {"aFolderIsNoRegularFile", "sub", InputFolder::Opened::File, false},
    {"nothingThere", "absent.bin", InputFolder::Opened::Missing, false},
};

// The labels become parts of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Names, InputFolderTest, ::testing::ValuesIn(kFolderCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(InputFolder, ALinkIsFollowedOnlyInside) {
    TALLOW_SKIP_WITHOUT_POSIX_FILES("symbolic links need a privilege on Windows");
    fixture::TempDir dir;
    std::filesystem::create_directory(dir.path() / "inside");
    fixture::writeFileBytes(dir.path() / fixture::pathOf("inside/file.bin"), Bytes{1, 2, 3});
    fixture::writeFileBytes(dir.path() / fixture::pathOf("secret.bin"), Bytes{9});
    // A relative link target is resolved from the folder that holds the link: "file.bin" means
    // inside/file.bin, while "../secret.bin" below climbs to the file beside the opened folder.
    std::filesystem::create_symlink("file.bin", dir.path() / "inside" / "near");
    std::filesystem::create_symlink("../secret.bin", dir.path() / "inside" / "far");
    std::filesystem::create_symlink("gone.bin", dir.path() / "inside" / "dangling");
    InputFolder folder;
    ASSERT_TRUE(folder.open(dir.file("inside")));
    InputFile file;
    ASSERT_EQ(folder.openFile("near", file), InputFolder::Opened::File);
    EXPECT_EQ(readAll(file), std::string("\x01\x02\x03", 3));
    // The target exists and could be read by its own path, so this outcome comes from where it
    // lies, not from a failed lookup.
    EXPECT_EQ(folder.openFile("far", file), InputFolder::Opened::LinkOutside);
    // The link itself is there but its target is not, and that counts the same as a name that is
    // absent.
    EXPECT_EQ(folder.openFile("dangling", file), InputFolder::Opened::Missing);
}

TEST(InputFolder, ListsItsNames) {
    fixture::TempDir dir;
    fixture::writeFileBytes(dir.path() / fixture::pathOf("b.bin"), Bytes{1});
    fixture::writeFileBytes(dir.path() / fixture::pathOf("\xd0\xb0.bin"), Bytes{2});  // Cyrillic: UTF-8 in, UTF-8 out
    std::filesystem::create_directory(dir.path() / "sub");
    InputFolder folder;
    ASSERT_TRUE(folder.open(fixture::utf8Of(dir.path())));
    std::vector<std::string> names;
    ASSERT_TRUE(folder.names(names));
    // A folder's listing order is not fixed, so the names are sorted before comparing. std::string
    // compares bytes as unsigned, which puts the name starting with 0xd0 after "sub".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"b.bin", "sub", "\xd0\xb0.bin"}));
}

}  // namespace
}  // namespace tallow
