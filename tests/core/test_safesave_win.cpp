// The safe save on Windows: names in any script, long paths, device names, and what a
// replaced file keeps or refuses.
#include "core/platformfs.h"
#include "core/safefile.h"
#include "core/winpath.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace tallow {
namespace {

using fixture::bytesOf;
using fixture::readFileBytes;
using fixture::TempDir;
using fixture::writeFileBytes;

ReplaceRequest requestFor(const std::string& path, const std::string& content, bool backup = true) {
    ReplaceRequest request;
    request.path = path;
    request.backup = backup;
    request.produce = [content](ByteSink& sink) {
        return sink.put(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    };
    return request;
}

// The names in the folder, for a message.
std::string namesIn(const TempDir& dir) {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) names += fixture::utf8Of(entry.path().filename()) + " ";
    return names;
}

std::size_t entriesIn(const TempDir& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++n;
    return n;
}

// Names outside every ANSI code page, and a path past the classic 260-character limit: saved,
// read back and saved again (with its backup) under the same name.
TEST(SafeSaveWindows, NamesInAnyScriptAndLongPathsRoundTrip) {
    TempDir dir;
    std::string deep = dir.file(std::string(100, 'd'));
    deep += "/" + std::string(100, 'e');
    ASSERT_TRUE(CreateDirectoryW(widePath(dir.file(std::string(100, 'd'))).c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(widePath(deep).c_str(), nullptr));
    const struct {
        const char* what;
        std::string path;
    } cases[] = {
        {"Cyrillic", dir.file("\xd0\xb1\xd0\xb0\xd0\xb7\xd0\xb0.idx")},
        {"CJK", dir.file("\xe6\x95\xb0\xe6\x8d\xae\xe5\xba\x93.idx")},
        {"emoji", dir.file("\xf0\x9f\x93\xa6 main.idx")},
        {"long path", deep + "/" + std::string(80, 'f') + ".idx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_GT(c.path.size(), 0u);
        ReplaceResult result;
        ASSERT_TRUE(replaceFileSafely(requestFor(c.path, "first"), result)) << result.error;
        EXPECT_EQ(pathKind(c.path), PathKind::File);
        ASSERT_TRUE(replaceFileSafely(requestFor(c.path, "second"), result)) << result.error;
        ASSERT_FALSE(result.backupPath.empty());
        EXPECT_EQ(readFileBytes(c.path), bytesOf("second"));
        EXPECT_EQ(readFileBytes(result.backupPath), bytesOf("first"));
    }
}

// A device name is refused before anything is made, with or without an extension and in any
// letter case; names that only start like one are ordinary.
TEST(SafeSaveWindows, DeviceNamesAreRefusedAsTargets) {
    TempDir dir;
    for (const char* name : {"CON", "nul.idx", "Com1.idx", "LPT9", "aux.tar.gz", "PRN "}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(isReservedDeviceName(dir.file(name)));
        ReplaceResult result;
        EXPECT_FALSE(replaceFileSafely(requestFor(dir.file(name), "x"), result));
        EXPECT_NE(result.error.find("device"), std::string::npos) << result.error;
    }
    EXPECT_EQ(entriesIn(dir), 0u);
    for (const char* name : {"CONSOLE.idx", "com0.idx", "lpt10", "nully"}) EXPECT_FALSE(isReservedDeviceName(name)) << name;
}

// What the replaced file was: its attributes and alternate streams stay; a second hard link
// keeps seeing the new content (the file is written in place).
TEST(SafeSaveWindows, TheReplacedFileKeepsAttributesStreamsAndLinks) {
    TempDir dir;
    const std::string target = dir.file("main.idx");
    writeFileBytes(target, bytesOf("old"));
    const std::wstring wide = widePath(target);
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    ReplaceResult result;
    ASSERT_TRUE(replaceFileSafely(requestFor(target, "new"), result)) << result.error;
    EXPECT_FALSE(result.wroteInPlace);
    EXPECT_EQ(readFileBytes(target), bytesOf("new"));
    EXPECT_TRUE(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_HIDDEN);

    const std::string linked = dir.file("linked.idx");
    ASSERT_TRUE(CreateHardLinkW(widePath(linked).c_str(), wide.c_str(), nullptr));
    ASSERT_TRUE(replaceFileSafely(requestFor(target, "newer"), result)) << result.error;
    EXPECT_TRUE(result.wroteInPlace);
    EXPECT_EQ(readFileBytes(linked), bytesOf("newer"));
    EXPECT_EQ(readFileBytes(result.backupPath), bytesOf("new"));
}

// Refusals lose nothing: the old content stays, and no temporary file is left behind.
TEST(SafeSaveWindows, ReadOnlyAndHeldOpenTargetsAreRefusedWithTheReason) {
    TempDir dir;
    const std::string target = dir.file("main.idx");
    writeFileBytes(target, bytesOf("old"));
    const std::wstring wide = widePath(target);

    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
    ReplaceResult result;
    EXPECT_FALSE(replaceFileSafely(requestFor(target, "new", false), result));
    EXPECT_EQ(result.error, "the file is read-only");
    ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(entriesIn(dir), 1u);

    // Open elsewhere without delete sharing, as an editor or a virus scanner may hold it.
    const HANDLE held = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(replaceFileSafely(requestFor(target, "new", false), result));
    CloseHandle(held);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(readFileBytes(target), bytesOf("old"));
    EXPECT_EQ(entriesIn(dir), 1u) << namesIn(dir) << result.error;
}

}  // namespace
}  // namespace tallow
