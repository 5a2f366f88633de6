/*
 * Pins down the notes sidecar, a text file beside a database with one line per note: gid, tab,
 * text. Tables of cases drive parsing and writing in memory, and their expected values amount to
 * the definition of the format. The tests on disk work in a temporary folder of their own and
 * compare the resulting bytes, covering merges, links, and things that are not regular files. The
 * last group saves a database together with its notes, where the order matters: check the
 * sidecar's place, write the database, then deal with the notes. POSIX calls such as fork, mkfifo
 * and waitpid set up the harder cases.
 */
#include "app/headless/notes.h"

#include "core/reader.h"
#include "core/writer.h"
#include "tests/support/fixture.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tallow {
namespace {

namespace fs = std::filesystem;
using fixture::TempDir;

// The string's bytes are taken as UTF-8, which is what fromStdString assumes, so the paths built
// here have to be valid UTF-8.
QString qpath(const std::string& p) { return QString::fromStdString(p); }

// The expected map is the whole result of parsing into an empty map. A line that must be skipped
// therefore shows up as an entry that is absent, not as an error.
struct ParseCase {
    const char* name;
    QByteArray content;
    NotesMap expected;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of the struct. Without it a failing case would be printed as a dump of raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }

class NotesParsing : public ::testing::TestWithParam<ParseCase> {};

// Comparing whole maps catches an entry too many as well as a missing or wrong one.
TEST_P(NotesParsing, ReadsTheLinesThatFit) {
    NotesMap notes;
    parseNotes(GetParam().content, notes);
    EXPECT_EQ(notes, GetParam().expected);
}

// The gid field must be exactly eight characters of hex, in either case. A leading 0x counts
// towards the eight, so 0x00002a is 0x2a, while 000002a and 00000002a are refused. The sign in
// -000002a makes eight characters too, yet it is no hex digit. A blank text still makes an entry,
// which lets a later blank line replace an earlier note. The byte order mark stands in a literal
// of its own because the hex escape would otherwise swallow the digits that follow it.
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

// Parsing merges into the caller's map instead of clearing it first: gid 1 is not in the text and
// stays, gid 2 is and takes the new text.
TEST(Notes, ParsingAddsToWhatIsThere) {
    NotesMap notes{{1, "kept"}, {2, "replaced"}};
    parseNotes("00000002\tnew\n", notes);
    EXPECT_EQ(notes, (NotesMap{{1, "kept"}, {2, "new"}}));
}

// 4 << 20 is 4,194,304 bytes in a single line, so a reader with a line buffer of fixed size would
// cut the note or split it into several lines.
TEST(Notes, VeryLongLineIsReadWhole) {
    const QByteArray text(4 << 20, 'x');
    NotesMap notes;
    parseNotes("00000001\t" + text + "\n", notes);
    // Stops here on a wrong count, because the lookup by index below would quietly add a missing
    // entry.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[1].size(), text.size());
}

// The expected bytes are the complete output, so the order of the lines and the final line feed
// are checked along with the text.
struct WriteCase {
    const char* name;
    NotesMap notes;
    QByteArray expected;
};

void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class NotesWriting : public ::testing::TestWithParam<WriteCase> {};

TEST_P(NotesWriting, WritesOneLinePerNote) { EXPECT_EQ(serializeNotes(GetParam().notes), GetParam().expected); }

// Lines come out in ascending order of gid whatever order the map was given in: abcdef01 is listed
// first here and written second. Carriage returns vanish and line feeds become a backslash and an
// n, so a\r\nb\r fills one line as a\nb. An empty note gets no line, and a map without notes gives
// no bytes.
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

// Notes nobody changed are written back with the bytes they were read with, whatever those
// are; the gid is written as eight lowercase digits and each line ends in a line feed. A
// note changed in the map is written from its text.
TEST(Notes, UnchangedNotesKeepTheirBytesWhenAnotherChanges) {
    // Writing from the text alone would alter these lines: the outer blanks would be trimmed away
    // and the invalid UTF-8 would come back as replacement characters. The carriage return counts
    // as part of the line ending, so it is not among the bytes kept.
    const QByteArray sidecar = QByteArray("0000000A\t  spaced out  \r\n") +
                               "0x00001b\tbad \xff\xfe utf-8\n" +
                               "0000002a\tline\\none \\ \tkept\n" +
                               "00000030\tto change\n" +
                               "00000031\t   \n";  // empty: shows as no note, not written
    NotesMap notes;
    parseNotes(sidecar, notes);
    // Confirms the text as read before it is replaced, so that the assignment below is a real
    // change.
    ASSERT_EQ(notes[0x30], QStringLiteral("to change"));
    // Assigning a text has to discard the bytes kept for gid 0x30, or the old line would be
    // written again. The blank at the end stays in the output, since trimming belongs to reading
    // and not to writing.
    notes[0x30] = QStringLiteral("changed\nnow ");
    notes[0x40] = QStringLiteral("added");
    // Gid 0x31 had only blanks for text, so it counts as empty and its line is gone.
    EXPECT_EQ(serializeNotes(notes), QByteArray("0000000a\t  spaced out  \n") + "0000001b\tbad \xff\xfe utf-8\n" +
                                         "0000002a\tline\\none \\ \tkept\n" + "00000030\tchanged\\nnow \n" +
                                         "00000040\tadded\n");
    // Carried to another sidecar (a copy of the map), the bytes come along.
    const NotesMap carried = notes;
    EXPECT_EQ(serializeNotes(carried), serializeNotes(notes));
}

// The byte e9 followed by a blank is not valid UTF-8, so note 1 survives only if the update
// carries the raw bytes from the file through the merge. The known map is empty here, which means
// that note 1 can come from nowhere but the disk.
TEST(NotesFile, AnUpdateKeepsTheBytesOfTheNotesItDoesNotChange) {
    TempDir dir;
    const std::string sidecar = dir.file("main.idx.notes");
    fixture::writeFileBytes(sidecar, fixture::bytesOf("00000001\t caf\xe9 \r\n00000002\told\n"));
    NotesMap merged;
    ASSERT_TRUE(updateNotesFile(qpath(sidecar), NotesMap{{2, "new"}}, NotesMap{}, merged));
    EXPECT_EQ(fixture::readFileBytes(sidecar), fixture::bytesOf("00000001\t caf\xe9 \n00000002\tnew\n"));
    // The merged map written later (by a Save As, say) still knows those bytes.
    EXPECT_EQ(serializeNotes(merged), QByteArray("00000001\t caf\xe9 \n00000002\tnew\n"));
}

// Covers both ends of the gid range, 0 and ffffffff. A backslash followed by a blank is no escape
// and must come back as it was, as must a tab inside the text.
TEST(Notes, WrittenNotesReadBackTheSame) {
    const NotesMap notes{{0, "zero"},
                         {0x2a, "two\nlines"},
                         {0xffffffffu, QStringLiteral("tab\there \u00e9")},
                         {7, "backslash \\ alone"}};
    NotesMap back;
    parseNotes(serializeNotes(notes), back);
    EXPECT_EQ(back, notes);
}

// An empty database path must give an empty sidecar path. Appending the suffix regardless would
// name a file called .notes in the current folder.
TEST(Notes, SidecarPathIsDatabasePathPlusNotes) {
    EXPECT_EQ(notesPathFor(QStringLiteral("/data/main.idx")), QStringLiteral("/data/main.idx.notes"));
    EXPECT_EQ(notesPathFor(QString()), QString());
}

TEST(NotesFile, SaveThenLoadLeavesNoTemporaryFile) {
    TempDir dir;
    const std::string sidecar = dir.file("main.idx.notes");
    const NotesMap notes{{0x2a, "first\nsecond"}, {3, ""}};
    ASSERT_TRUE(saveNotesFile(qpath(sidecar), notes));
    EXPECT_FALSE(fs::exists(sidecar + ".tmp"));
    EXPECT_EQ(fixture::readFileBytes(sidecar), fixture::bytesOf("0000002a\tfirst\\nsecond\n"));
    NotesMap back;
    ASSERT_TRUE(loadNotesFile(qpath(sidecar), back));
    // Note 3 was empty and so never reached the file, which is why the loaded map has one entry
    // fewer than the saved one.
    EXPECT_EQ(back, (NotesMap{{0x2a, "first\nsecond"}}));
}

// Writing over the old file without cutting it would leave its 1000 bytes behind. A size of zero
// shows that none of them remain.
TEST(NotesFile, ReplacesTheOldSidecarWhole) {
    TempDir dir;
    const std::string sidecar = dir.file("main.idx.notes");
    fixture::writeFileBytes(sidecar, fixture::bytesOf(std::string(1000, 'x')));
    ASSERT_TRUE(saveNotesFile(qpath(sidecar), NotesMap{}));
    EXPECT_TRUE(fs::exists(sidecar));
    EXPECT_EQ(fs::file_size(sidecar), 0u);  // an empty map gives an empty sidecar
}

#ifndef _WIN32
// A sidecar that only its owner can read must not become readable to others through a save. The
// mask with perms::all limits the comparison to the read, write and execute bits.
TEST(NotesFile, ReplacedSidecarKeepsItsPermissions) {
    TempDir dir;
    const std::string sidecar = dir.file("main.idx.notes");
    fixture::writeFileBytes(sidecar, fixture::bytesOf("00000001\told\n"));
    fs::permissions(sidecar, fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(saveNotesFile(qpath(sidecar), NotesMap{{1, "new"}}));
    EXPECT_EQ(fs::status(sidecar).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}
#endif

TEST(NotesFile, APlantedLinkAtATemporaryNameIsNeverFollowed) {
    TempDir dir;
    const std::string sidecar = dir.file("main.idx.notes");
    const Bytes victim = fixture::bytesOf("someone else's file\n");
    fixture::writeFileBytes(dir.file("victim.txt"), victim);
    // Opening any of these names for writing in the ordinary way would go through the link and
    // overwrite victim.txt. The save therefore has to succeed while leaving them alone or
    // replacing the link itself.
    for (const char* planted : {".tmp", ".tmp-000000", ".tmp-XXXXXX"})
        fs::create_symlink(dir.file("victim.txt"), sidecar + planted);
    ASSERT_TRUE(saveNotesFile(qpath(sidecar), NotesMap{{1, "new"}}));
    EXPECT_EQ(fixture::readFileBytes(dir.file("victim.txt")), victim);
    // The new sidecar must be a file of its own. Had a planted link been renamed into place, the
    // sidecar would now lead to victim.txt.
    EXPECT_FALSE(fs::is_symlink(sidecar));
    EXPECT_EQ(fixture::readFileBytes(sidecar), fixture::bytesOf("00000001\tnew\n"));
}

// A sidecar's name is derived, never chosen: a link standing there is replaced itself, and
// whatever it named keeps its bytes (the database it sits beside, another file) or stays
// unmade (a dangling link).
struct SidecarLinkCase {
    const char* name;
    const char* linkTo;   // relative to the folder
    bool exists;          // linkTo holds a file before the save
};
void PrintTo(const SidecarLinkCase& c, std::ostream* os) { *os << c.name; }

class SidecarLink : public ::testing::TestWithParam<SidecarLinkCase> {};

TEST_P(SidecarLink, IsReplacedItselfAndWhatItNamesStaysAsItWas) {
    const SidecarLinkCase& c = GetParam();
    TempDir dir;
    // The folder exists even for the dangling link, so that only the file is missing. A write
    // through the link would then succeed in creating it, and the last check would notice.
    fs::create_directory(dir.path() / "real");
    const fs::path pointed = dir.path() / c.linkTo;
    const Bytes before = fixture::FileBuilder().record(fixture::rec(1, 't', "not notes")).bytes();
    if (c.exists) fixture::writeFileBytes(pointed, before);
    const std::string sidecar = dir.file("main.idx.notes");
    // The target is relative, and the system resolves it from the folder that holds the link,
    // which is the same folder that pointed is built on.
    fs::create_symlink(c.linkTo, sidecar);

    NotesMap merged;
    ASSERT_TRUE(updateNotesFile(qpath(sidecar), NotesMap{{2, "new"}}, NotesMap{}, merged));
    // Checked before the content, because reading the sidecar follows links and would give the
    // right bytes even if they had been written to the linked file.
    EXPECT_FALSE(fs::is_symlink(sidecar));
    EXPECT_EQ(fixture::readFileBytes(sidecar), fixture::bytesOf("00000002\tnew\n"));
    if (c.exists) {
        EXPECT_EQ(fixture::readFileBytes(pointed), before);
    } else {
        EXPECT_FALSE(fs::exists(pointed));
    }
}

INSTANTIATE_TEST_SUITE_P(NotesFile, SidecarLink,
                         ::testing::Values(SidecarLinkCase{"ToTheDatabase", "main.idx", true},
                                           SidecarLinkCase{"ToAnotherFile", "real/notes.txt", true},
                                           SidecarLinkCase{"Dangling", "real/none.txt", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Runs `body` in a forked child that an alarm ends after ten seconds, so that a read that
// blocks fails the test within that time instead of hanging it. Returns the child's exit
// code, or minus the signal that ended it.
int inChildWithAlarm(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    // -1000 is neither an exit code, which lies in 0 to 255, nor a negated signal number, so a
    // failed fork or wait cannot pass for a result of the body.
    if (pid < 0) return -1000;
    // The child inherits how signals are handled and which are blocked. SIGALRM is put back to its
    // default and unblocked, since the alarm would otherwise not end a blocked read. Leaving
    // through _exit skips the destructors and exit handlers copied from the parent, among them
    // those of the test's temporary folder.
    if (pid == 0) {
        ::signal(SIGALRM, SIG_DFL);
        sigset_t alarmOnly;
        ::sigemptyset(&alarmOnly);
        ::sigaddset(&alarmOnly, SIGALRM);
        ::sigprocmask(SIG_UNBLOCK, &alarmOnly, nullptr);
        ::alarm(10);
        ::_exit(body());
    }
    int status = 0;
    // A signal that arrives in the parent can interrupt the wait before the child has ended, so
    // EINTR means trying again. Any other error gives up.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1000;
    }
    // A body that returns 2 gives 2, and a child ended by the alarm gives -SIGALRM. The sign keeps
    // the two kinds of ending apart.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST(NotesFile, SidecarsThatAreNotRegularFilesCountAsMissing) {
    TempDir dir;
    const std::string fifo = dir.file("fifo.idx.notes");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);  // no writer ever comes: opening it to read would wait
    fs::create_symlink("/dev/zero", dir.file("zero.idx.notes"));  // reading it never ends
    fs::create_directory(dir.file("folder.idx.notes"));
    // These values travel as the child's exit code, so they must stay within 0 to 255.
    enum Outcome { Missing = 0, Loaded = 1, NotesChanged = 2 };
    for (const std::string& path : {fifo, dir.file("zero.idx.notes"), dir.file("folder.idx.notes")}) {
        SCOPED_TRACE(path);
        // The child works on its own copy of memory, so the parent would not see a change to the
        // notes. The comparison is made inside the child and only its verdict comes back.
        const int outcome = inChildWithAlarm([&] {
            NotesMap notes{{1, "kept"}};
            if (loadNotesFile(qpath(path), notes)) return int(Loaded);
            return notes == NotesMap{{1, "kept"}} ? int(Missing) : int(NotesChanged);
        });
        EXPECT_EQ(outcome, Missing) << (outcome == -SIGALRM       ? "the read did not end"
                                        : outcome == Loaded       ? "taken for a notes file"
                                        : outcome == NotesChanged ? "the notes known before were changed"
                                                                  : "the child failed otherwise");
    }
}

TEST(NotesFile, UpdatesMergeWithWhatIsOnDiskByGid) {
    TempDir dir;
    const std::string sidecar = dir.file("main.idx.notes");
    // This window read {1} at open; another window has since added 2.
    fixture::writeFileBytes(sidecar, fixture::bytesOf("00000001\tone\n00000002\tfrom the other window\n"));
    const NotesMap known{{1, "one"}};
    NotesMap merged;
    // The change names only gid 3. Note 2 is in neither the change nor the known map and still has
    // to survive, so the merge starts from the file and not from what this window remembers.
    ASSERT_TRUE(updateNotesFile(qpath(sidecar), NotesMap{{3, "three"}}, known, merged));
    EXPECT_EQ(merged, (NotesMap{{1, "one"}, {2, "from the other window"}, {3, "three"}}));
    EXPECT_EQ(fixture::readFileBytes(sidecar),
              fixture::bytesOf("00000001\tone\n00000002\tfrom the other window\n00000003\tthree\n"));
    // Removing one note leaves the others; a sidecar that is gone stands for what was known.
    ASSERT_TRUE(updateNotesFile(qpath(sidecar), NotesMap{{2, QString()}}, merged, merged));
    // A null text in the changes removed note 2. The call got the same map as known notes and as
    // result, so updateNotesFile must cope with the two being one object.
    EXPECT_EQ(merged, (NotesMap{{1, "one"}, {3, "three"}}));
    fs::remove(sidecar);
    // Without a file the merge starts from the known {1, 3} and adds 4. Starting from nothing
    // would lose two notes that the user still has on screen.
    ASSERT_TRUE(updateNotesFile(qpath(sidecar), NotesMap{{4, "four"}}, merged, merged));
    EXPECT_EQ(merged, (NotesMap{{1, "one"}, {3, "three"}, {4, "four"}}));
}

// A failed save must report false and leave the thing that stood at the sidecar's name as it was.
TEST(NotesFile, FailedReplaceRemovesTheTemporaryFile) {
    TempDir dir;
    const std::string sidecar = dir.file("main.idx.notes");
    fs::create_directory(sidecar);
    fixture::writeFileBytes(fs::path(sidecar) / "inside", fixture::bytesOf("x"));  // a folder cannot be replaced
    EXPECT_FALSE(saveNotesFile(qpath(sidecar), NotesMap{{1, "new"}}));
    EXPECT_FALSE(fs::exists(sidecar + ".tmp"));
    EXPECT_TRUE(fs::is_directory(sidecar));
}

// Failing to load returns false and leaves the map alone, so notes already held are not wiped. An
// empty path, which notesPathFor gives for an empty database path, counts as missing too.
TEST(NotesFile, MissingSidecarGivesNoNotes) {
    TempDir dir;
    NotesMap notes{{1, "kept"}};
    EXPECT_FALSE(loadNotesFile(qpath(dir.file("none.notes")), notes));
    EXPECT_FALSE(loadNotesFile(QString(), notes));
    EXPECT_EQ(notes, (NotesMap{{1, "kept"}}));
}

// Saving and loading must turn the same non-ASCII name into the same name on disk, or the load
// would find nothing.
TEST(NotesFile, NonAsciiPath) {
    TempDir dir;
    const QString sidecar = qpath(dir.path().string()) + QStringLiteral("/d\u00e4t\u00e9.idx.notes");
    ASSERT_TRUE(saveNotesFile(sidecar, NotesMap{{1, "x"}}));
    NotesMap back;
    ASSERT_TRUE(loadNotesFile(sidecar, back));
    EXPECT_EQ(back, (NotesMap{{1, "x"}}));
}

// --- Saving a database as a new document: the target's own sidecar ---

struct TargetNotesCase {
    const char* name;
    bool targetExists;      // an old database at OUT
    bool targetSidecar;     // OUT has notes of its own
    bool carry;             // the saved database brings notes along
    const char* sidecarAfter;  // OUT's sidecar afterwards; nullptr: none
};
void PrintTo(const TargetNotesCase& c, std::ostream* os) { *os << c.name; }

// What the sidecar holds afterwards depends on carry alone: the carried note if there is one,
// otherwise no file at all. The other two columns decide which backups must appear.
const TargetNotesCase kTargetNotesCases[] = {
    {"NotesReplaceTheTargetsOwn", true, true, true, "00000005\tcarried\n"},
    {"NoNotesRetireTheTargetsOwn", true, true, false, nullptr},
    {"OrphanSidecarBesideANewFileIsRetired", false, true, false, nullptr},
    {"OrphanSidecarBesideANewFileIsReplaced", false, true, true, "00000005\tcarried\n"},
    {"NoSidecarAnywhere", true, false, false, nullptr},
    {"NotesToANewPlace", false, false, true, "00000005\tcarried\n"},
};

class TargetNotes : public ::testing::TestWithParam<TargetNotesCase> {};

TEST_P(TargetNotes, TheTargetsSidecarIsKeptBesideTheBackupAndNeverLeftStale) {
    const TargetNotesCase& c = GetParam();
    TempDir dir;
    const std::string out = dir.file("out.idx");
    // The target's own note has gid 1 and the saved database holds only gid 5, so old and carried
    // notes cannot be mistaken for each other.
    const Bytes ownNotes = fixture::bytesOf("00000001\tthe target's own note\n");
    if (c.targetExists) fixture::writeFileBytes(out, fixture::FileBuilder().record(fixture::rec(1, 't', "old")).bytes());
    if (c.targetSidecar) fixture::writeFileBytes(out + ".notes", ownNotes);
    Database db = parseDatabase(fixture::FileBuilder().record(fixture::rec(5, 't', "new")).bytes(), "");
    const NotesMap carried{{5, "carried"}};

    // A null pointer stands for a database without notes. The target's sidecar must then go, since
    // its notes would otherwise appear to belong to the new database.
    const DatabaseSave saved = saveDatabaseWithNotes(db, qpath(out), c.carry ? &carried : nullptr);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_TRUE(saved.notesOk);
    // A backup path is reported exactly when there was an old database to keep.
    EXPECT_EQ(saved.backupPath.isEmpty(), !c.targetExists);
    if (c.sidecarAfter) EXPECT_EQ(fixture::readFileBytes(out + ".notes"), fixture::bytesOf(c.sidecarAfter));
    else EXPECT_FALSE(fs::exists(out + ".notes"));
    // The old notes are kept even when no database stood beside them, as in the two orphan cases.
    if (c.targetSidecar) {
        ASSERT_FALSE(saved.notesBackupPath.isEmpty());
        EXPECT_EQ(fixture::readFileBytes(saved.notesBackupPath.toStdString()), ownNotes);
        if (c.targetExists) {
            // This is the name that notesPathFor derives from the backup's path, so opening the
            // backed-up database finds its notes again.
            EXPECT_EQ(saved.notesBackupPath, saved.backupPath + ".notes");
        }
    } else {
        EXPECT_TRUE(saved.notesBackupPath.isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(SaveDatabaseWithNotes, TargetNotes, ::testing::ValuesIn(kTargetNotesCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Something other than a regular file at OUT.notes: refused before anything is written, so
// that neither the database nor that thing changes.
TEST(SaveDatabaseWithNotes, ASidecarThatIsNoRegularFileFailsTheSaveBeforeAnyWrite) {
    // The save is refused without notes as well, because retiring the old sidecar would mean
    // moving the thing that stands there.
    for (const bool carry : {true, false}) {
        for (const char* kind : {"fifo", "folder", "link-to-device", "link-to-folder"}) {
            SCOPED_TRACE(std::string(kind) + (carry ? " with notes" : " without notes"));
            TempDir dir;
            const std::string out = dir.file("out.idx");
            const Bytes old = fixture::FileBuilder().record(fixture::rec(1, 't', "old")).bytes();
            fixture::writeFileBytes(out, old);
            const std::string sidecar = out + ".notes";
            const std::string k = kind;
            // The braces keep the if and else inside the ASSERT_EQ macro from pairing with this
            // if.
            if (k == "fifo") { ASSERT_EQ(::mkfifo(sidecar.c_str(), 0644), 0); }
            if (k == "folder") fs::create_directory(sidecar);
            // Links are judged by what they lead to: this one names a device and the next a
            // folder, and both must be refused like the thing itself.
            if (k == "link-to-device") fs::create_symlink("/dev/null", sidecar);
            if (k == "link-to-folder") fs::create_symlink(dir.path(), sidecar);
            // Counting the names before and after shows a stray backup or temporary file without
            // having to know what it would be called.
            const auto namesBefore = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
            const NotesMap carried{{5, "carried"}};
            const DatabaseSave saved = saveDatabaseWithNotes(parseDatabase(fixture::FileBuilder().bytes(), ""),
                                                             qpath(out), carry ? &carried : nullptr);
            EXPECT_FALSE(saved.ok);
            EXPECT_TRUE(saved.sidecarNotRegular);
            EXPECT_EQ(fixture::readFileBytes(out), old);
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), namesBefore)
                << "no backup, no temporary file";
            if (k == "fifo") { EXPECT_EQ(fs::status(sidecar).type(), fs::file_type::fifo); }
            // symlink_status does not follow links, so this holds only for a real folder.
            if (k == "folder") { EXPECT_TRUE(fs::is_directory(fs::symlink_status(sidecar))); }
            // rfind with position 0 can match only at the start, so this is a test for the prefix
            // link and covers both kinds of link.
            if (k.rfind("link", 0) == 0) { EXPECT_TRUE(fs::is_symlink(sidecar)); }
        }
    }
}

// A sidecar that cannot be written after the database was: the save says so, with the
// system's reason, and the database stays as written.
TEST(SaveDatabaseWithNotes, ASidecarThatCannotBeWrittenSaysWhyAndTheDatabaseStays) {
    // Common file systems allow 255 bytes in a name. The database needs 250 + 4 = 254 and fits,
    // while .notes brings it to 260 and the system answers ENAMETOOLONG.
    TempDir dir;
    // Room for the database's name, none for ".notes" after it.
    const std::string out = dir.file(std::string(250, 'n') + ".idx");
    const Bytes image = fixture::FileBuilder().record(fixture::rec(5, 't', "new")).bytes();
    const NotesMap carried{{5, "carried"}};
    const DatabaseSave saved = saveDatabaseWithNotes(parseDatabase(image, ""), qpath(out), &carried);
    // ok speaks for the database alone and notesOk for the sidecar, so a caller has to look at
    // both.
    EXPECT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_FALSE(saved.notesOk);
    EXPECT_EQ(saved.notesError, QString::fromLocal8Bit(std::strerror(ENAMETOOLONG)));
    EXPECT_EQ(fixture::readFileBytes(out), image);
    for (const auto& e : fs::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().find(".tmp-"), std::string::npos) << e.path();
}

// "wrote OUT" is said only when OUT on disk has the size of the image written.
TEST(SaveDatabaseWithNotes, WhatIsOnDiskIsCheckedAgainstTheImageWritten) {
    TempDir dir;
    const Database db = parseDatabase(fixture::FileBuilder().record(fixture::rec(5, 't', "new")).bytes(), "");
    // The file is made from the same db that writtenAsSaved receives, so both sides of the check
    // come from one serialization.
    const Bytes image = serializeDatabase(db);
    const std::string out = dir.file("out.idx");
    struct Case {
        const char* name;
        std::function<void()> make;
        bool matches;
        const char* errorHas;
    };
    // The cases run in this order and each starts from the files the previous one left. The second
    // renames the file made by the first and puts a link in its place. The third removes that link
    // before writing, since the bytes would otherwise land in real.idx, and the fourth removes
    // what the third wrote.
    const Case cases[] = {
        {"the image itself", [&] { fixture::writeFileBytes(out, image); }, true, ""},
        {"through a link", [&] { fs::rename(out, dir.file("real.idx")); fs::create_symlink("real.idx", out); }, true, ""},
        {"other bytes", [&] { fs::remove(out); fixture::writeFileBytes(out, fixture::bytesOf("notes text\n")); }, false,
         "is not the one written"},
        {"gone", [&] { fs::remove(out); }, false, "gone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        QString error;
        EXPECT_EQ(writtenAsSaved(db, qpath(out), error), c.matches);
        EXPECT_TRUE(error.contains(QLatin1String(c.errorHas))) << error.toStdString();
    }
}

// The sidecar here is an ordinary file that could be replaced without trouble. It stays untouched
// only if the notes are dealt with after the database has been written, so moving that step
// forward would break this test.
TEST(SaveDatabaseWithNotes, AFailedSaveTouchesNoSidecarAndSaysWhy) {
    TempDir dir;
    fs::create_directory(dir.path() / "folder.idx");
    const Bytes own = fixture::bytesOf("00000001\town\n");
    fixture::writeFileBytes(dir.file("folder.idx.notes"), own);
    const NotesMap carried{{5, "carried"}};
    const DatabaseSave saved = saveDatabaseWithNotes(parseDatabase(fixture::FileBuilder().bytes(), ""),
                                                     qpath(dir.file("folder.idx")), &carried);
    EXPECT_FALSE(saved.ok);
    EXPECT_EQ(saved.error, QStringLiteral("not a regular file"));
    // Reading the notes under their old name also shows that they were not moved away to a backup.
    EXPECT_EQ(fixture::readFileBytes(dir.file("folder.idx.notes")), own);
}

}  // namespace
}  // namespace tallow
