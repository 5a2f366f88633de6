#include "app/headless/notes.h"

#include "tests/support/fixture.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <filesystem>

namespace tallow {
namespace {

namespace fs = std::filesystem;
using fixture::TempDir;

struct ParseCase {
    const char* name;
    QByteArray content;
    NotesMap expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class NotesParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(NotesParsing, ReadsTheLinesThatFit) {
    NotesMap notes;
    parseNotes(GetParam().content, notes);
    EXPECT_EQ(notes, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Notes, NotesParsing,
    ::testing::Values(
        ParseCase{"escaped_line_break", "0000002a\tfirst\\nsecond\n", {{0x2a, "first\nsecond"}}},
        ParseCase{"crlf", "0000002a\thello\r\n0000002b\tworld\r\n", {{0x2a, "hello"}, {0x2b, "world"}}},
        ParseCase{"no_final_line_feed", "0000002a\thello", {{0x2a, "hello"}}},
        ParseCase{"upper_case_gid", "0000002A\tx\nFFFFFFFF\ty\n", {{0x2a, "x"}, {0xffffffffu, "y"}}},
        ParseCase{"hex_number_with_0x", "0x00002a\tx\n", {{0x2a, "x"}}},
        ParseCase{"seven_character_gid", "000002a\tx\n", {}},
        ParseCase{"nine_character_gid", "00000002a\tx\n", {}},
        ParseCase{"not_hex", "0000002g\tx\n-000002a\tx\n", {}},
        ParseCase{"no_tab", "0000002a x\n0000002a\n", {}},
        ParseCase{"later_line_wins", "0000002a\told\n0000002a\tnew\n", {{0x2a, "new"}}},
        ParseCase{"blank_text_is_empty_entry", "0000002a\t  \r\n", {{0x2a, ""}}},
        ParseCase{"blank_replaces_earlier", "0000002a\tnote\n0000002a\t\n", {{0x2a, ""}}},
        ParseCase{"text_trimmed_inner_tab_kept", "0000002a\t  a\tb  \n", {{0x2a, "a\tb"}}},
        ParseCase{"utf8", "0000002a\tcaf\xc3\xa9 \xe2\x82\xac\n", {{0x2a, QStringLiteral("caf\u00e9 \u20ac")}}},
        ParseCase{"invalid_utf8_replaced", "0000002a\t\xff\xfe\n", {{0x2a, QStringLiteral("\ufffd\ufffd")}}},
        ParseCase{"byte_order_mark", "\xef\xbb\xbf" "0000002a\tx\n", {{0x2a, "x"}}},
        ParseCase{"garbage_between", "junk\n\n\t\n0000002a\tx\n\xff\xff\xff\xff\xff\xff\xff\xff\t\n", {{0x2a, "x"}}},
        ParseCase{"empty_file", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Notes, ParsingAddsToWhatIsThere) {
    NotesMap notes{{1, "kept"}, {2, "replaced"}};
    parseNotes("00000002\tnew\n", notes);
    EXPECT_EQ(notes, (NotesMap{{1, "kept"}, {2, "new"}}));
}

TEST(Notes, VeryLongLineIsReadWhole) {
    const QByteArray text(4 << 20, 'x');
    NotesMap notes;
    parseNotes("00000001\t" + text + "\n", notes);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[1].size(), text.size());
}

struct WriteCase {
    const char* name;
    NotesMap notes;
    QByteArray expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class NotesWriting : public ::testing::TestWithParam<WriteCase> {};

TEST_P(NotesWriting, WritesOneLinePerNote) { EXPECT_EQ(serializeNotes(GetParam().notes), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Notes, NotesWriting,
    ::testing::Values(
        WriteCase{"line_break_escaped", {{0x2a, "first\nsecond"}}, "0000002a\tfirst\\nsecond\n"},
        WriteCase{"carriage_return_dropped", {{0x2a, "a\r\nb\r"}}, "0000002a\ta\\nb\n"},
        WriteCase{"ascending_lowercase_padded", {{0xABCDEF01u, "z"}, {1, "a"}}, "00000001\ta\nabcdef01\tz\n"},
        WriteCase{"empty_left_out", {{1, ""}, {2, "b"}}, "00000002\tb\n"},
        WriteCase{"utf8", {{1, QStringLiteral("\u00e9\u20ac")}}, "00000001\t\xc3\xa9\xe2\x82\xac\n"},
        WriteCase{"nothing", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Notes, WrittenNotesReadBackTheSame) {
    const NotesMap notes{{0, "zero"},
                         {0x2a, "two\nlines"},
                         {0xffffffffu, QStringLiteral("tab\there \u00e9")},
                         {7, "backslash \\ alone"}};
    NotesMap back;
    parseNotes(serializeNotes(notes), back);
    EXPECT_EQ(back, notes);
}

TEST(Notes, SidecarPathIsDatabasePathPlusNotes) {
    EXPECT_EQ(notesPathFor(QStringLiteral("/data/main.idx")), QStringLiteral("/data/main.idx.notes"));
    EXPECT_EQ(notesPathFor(QString()), QString());
}

QString qpath(const std::string& p) { return QString::fromStdString(p); }

TEST(NotesFile, SaveThenLoadLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string sidecar = dir.file("main.idx.notes");
    const NotesMap notes{{0x2a, "first\nsecond"}, {3, ""}};
    ASSERT_TRUE(saveNotesFile(qpath(sidecar), notes));
    EXPECT_FALSE(fs::exists(sidecar + ".tmp"));
    EXPECT_EQ(fixture::readFileBytes(sidecar), fixture::bytesOf("0000002a\tfirst\\nsecond\n"));
    NotesMap back;
    ASSERT_TRUE(loadNotesFile(qpath(sidecar), back));
    EXPECT_EQ(back, (NotesMap{{0x2a, "first\nsecond"}}));
}

TEST(NotesFile, ReplacesTheOldSidecarWhole) {
    TempDir dir;
    const std::string sidecar = dir.file("main.idx.notes");
    fixture::writeFileBytes(sidecar, fixture::bytesOf(std::string(1000, 'x')));
    ASSERT_TRUE(saveNotesFile(qpath(sidecar), NotesMap{}));
    EXPECT_TRUE(fs::exists(sidecar));
    EXPECT_EQ(fs::file_size(sidecar), 0u);  // an empty map gives an empty sidecar
}

#ifndef _WIN32
TEST(NotesFile, ReplacedSidecarKeepsItsPermissions) {
    TempDir dir;
    const std::string sidecar = dir.file("main.idx.notes");
    fixture::writeFileBytes(sidecar, fixture::bytesOf("00000001\told\n"));
    fs::permissions(sidecar, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(saveNotesFile(qpath(sidecar), NotesMap{{1, "new"}}));
    EXPECT_EQ(fs::status(sidecar).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}
#endif

TEST(NotesFile, TemporaryFileThatCannotBeMadeLeavesTheOldSidecar) {
    TempDir dir;
    const std::string sidecar = dir.file("main.idx.notes");
    const Bytes old = fixture::bytesOf("00000001\told\n");
    fixture::writeFileBytes(sidecar, old);
    fs::create_directory(sidecar + ".tmp");  // in the way of the temporary file
    EXPECT_FALSE(saveNotesFile(qpath(sidecar), NotesMap{{1, "new"}}));
    EXPECT_EQ(fixture::readFileBytes(sidecar), old);
}

TEST(NotesFile, FailedReplaceRemovesTheTemporaryFile) {
    TempDir dir;
    const std::string sidecar = dir.file("main.idx.notes");
    fs::create_directory(sidecar);
    fixture::writeFileBytes(fs::path(sidecar) / "inside", fixture::bytesOf("x"));  // a folder cannot be replaced
    EXPECT_FALSE(saveNotesFile(qpath(sidecar), NotesMap{{1, "new"}}));
    EXPECT_FALSE(fs::exists(sidecar + ".tmp"));
    EXPECT_TRUE(fs::is_directory(sidecar));
}

TEST(NotesFile, MissingSidecarGivesNoNotes) {
    TempDir dir;
    NotesMap notes{{1, "kept"}};
    EXPECT_FALSE(loadNotesFile(qpath(dir.file("none.notes")), notes));
    EXPECT_FALSE(loadNotesFile(QString(), notes));
    EXPECT_EQ(notes, (NotesMap{{1, "kept"}}));
}

TEST(NotesFile, NonAsciiPath) {
    TempDir dir;
    const QString sidecar = qpath(dir.path().string()) + QStringLiteral("/d\u00e4t\u00e9.idx.notes");
    ASSERT_TRUE(saveNotesFile(sidecar, NotesMap{{1, "x"}}));
    NotesMap back;
    ASSERT_TRUE(loadNotesFile(sidecar, back));
    EXPECT_EQ(back, (NotesMap{{1, "x"}}));
}

}  // namespace
}  // namespace tallow
