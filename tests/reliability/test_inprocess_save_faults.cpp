// The core's safe save and the notes sidecar, called in a forked child with the same faults
// the programs meet: a write that stops part-way, read-only places, a folder in the way.
#include "save_faults.h"

#include "app/headless/notes.h"
#include "core/reader.h"
#include "core/writer.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace tallow::reliability {
namespace {

using namespace fixture;

// About 100 KiB of records, every type, some coded: much larger than the old file.
Database newDatabase() {
    Database db;
    db.valid = true;
    db.header = {1, 2, 3, 4};
    const char types[] = {'t', 'p', 'a', 'b', 'l'};
    // Payloads alone come to 200 × 500 = 100,000 bytes. Each is filled with its own index, which
    // stays below 256, so no two payloads are alike.
    for (std::uint32_t i = 0; i < 200; ++i) {
        Record r = makeRecord(0x1000 + i, static_cast<std::uint8_t>(types[i % 5]),
                              Payload(Bytes(500, static_cast<std::uint8_t>(i))));
        // Flags i = 0, 7, ... 196, which is 29 records. As 5 and 7 share no factor, the flag falls
        // on every type: i = 0, 7, 14, 21, 28 give t, a, l, p, b.
        if (i % 7 == 0) r.flags |= kFlagEnc;
        addRecord(db, r);
    }
    return db;
}

Bytes oldFile() {
    return FileBuilder()
        .record(rec(0x2a, 't', std::string(80, 'o')))
        .record(rec(0x2b, 'b', std::string(80, 'l')).enc())
        .bytes();
}

class CoreSaveFaults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CoreSaveFaults, TargetIsOldOrNewAndFailureIsReported) {
    const FaultCase& c = GetParam();
    const Database db = newDatabase();
    // Built in the parent, where no fault is in force, so it can serve as the expected content
    // whatever happens to the save in the child.
    const Bytes newImage = serializeDatabase(db);
    const Bytes oldBytes = oldFile();
    TempDir dir;
    const PreparedSave p = prepareSave(c, dir.path() / "work", oldBytes, newImage.size());

    std::string backup;
    // The lambda runs in the child, whose memory the parent does not share: only its exit code and
    // the text put in `out`, received here as `backup`, come back.
    const int code = forkWithFaults(
        p.faults,
        [&](std::string& out) {
            const bool ok = saveDatabase(db, p.target.string(), &out);
            return ok ? 0 : 1;
        },
        &backup);
    ASSERT_NE(code, kFaultSetupFailed) << "could not set up the fault";
    // The lambda returns only 0 or 1, so another code means the child ended some other way.
    ASSERT_TRUE(code == 0 || code == 1) << "the save crashed (code " << code << ")";
    expectSaveOutcome(c, p, oldBytes, newImage, code == 0, backup);
    if (c.succeeds) {
        // Matching bytes only show that the file equals the serializer's output; loading it shows
        // that the reader accepts that output too.
        const Database back = loadDatabase(p.target.string());
        EXPECT_TRUE(back.valid && back.issues.empty());
        EXPECT_EQ(back.records.size(), db.records.size());
    }
}

INSTANTIATE_TEST_SUITE_P(SaveDatabase, CoreSaveFaults, ::testing::ValuesIn(saveFaultCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// --- The notes sidecar: replaced whole or not at all; there is no backup of it. ---

enum class NotesFault { None, SizeLimit, ReadOnlyFolder, SidecarIsFolder, MissingFolder };

struct NotesCase {
    const char* name;
    NotesFault fault;
    // Read in the default set-up branch and in the final checks. A MissingFolder row must have
    // false here, or the test would expect old bytes in a file that was never made.
    bool sidecarExists;
    bool succeeds;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by name instead of
// dumping its bytes.
void PrintTo(const NotesCase& c, std::ostream* os) { *os << c.name; }

const NotesCase kNotesCases[] = {
    {"NoFault", NotesFault::None, true, true},
    {"NoFaultNewSidecar", NotesFault::None, false, true},
    {"SizeLimit", NotesFault::SizeLimit, true, false},
    {"SizeLimitNewSidecar", NotesFault::SizeLimit, false, false},
    {"ReadOnlyFolder", NotesFault::ReadOnlyFolder, true, false},
    {"SidecarIsAFolder", NotesFault::SidecarIsFolder, true, false},
    {"FolderDoesNotExist", NotesFault::MissingFolder, false, false},
};

class NotesSaveFaults : public ::testing::TestWithParam<NotesCase> {};

TEST_P(NotesSaveFaults, SidecarIsOldOrNew) {
    const NotesCase& c = GetParam();
    NotesMap notes;
    for (std::uint32_t gid = 0; gid < 400; ++gid)
        notes[gid] = QStringLiteral("note %1: %2").arg(gid).arg(QString(100, QChar(u'\u00e9')));
    const QByteArray newContent = serializeNotes(notes);
    const Bytes newBytes(newContent.begin(), newContent.end());
    const Bytes oldBytes = bytesOf("0000002a\tthe old note\n");

    TempDir dir;
    const fs::path folder = dir.path() / "work";
    fs::create_directories(folder);
    fs::path sidecar = folder / "db.idx.notes";
    ChildFaults faults;
    switch (c.fault) {
    case NotesFault::SidecarIsFolder:
        fs::create_directories(sidecar);
        // Gives the folder some content, so that a save which cleared it away would be noticed.
        writeFileBytes(sidecar / "inside", oldBytes);
        break;
    // "gone" is deliberately not created: the save must fail, and the listing check below would
    // show it if the save made the folder.
    case NotesFault::MissingFolder: sidecar = folder / "gone" / "db.idx.notes"; break;
    default:
        if (c.sidecarExists) writeFileBytes(sidecar, oldBytes);
    }
    // Half of the new content, so the limit is reached before the save can finish. It is handed to
    // the child only, so the old sidecar written above is unaffected.
    if (c.fault == NotesFault::SizeLimit) faults.fileSizeLimit = newBytes.size() / 2;
    if (c.fault == NotesFault::ReadOnlyFolder) {
        // Root is not held back by permission bits, so the child has to run without privileges for
        // mode 0555 to refuse new names. The mode is set last, after the old sidecar is in place.
        faults.unprivileged = true;
        giveToNobody(folder);
        setMode(folder, 0555);
    }
    // Taken after the whole set-up and before the fork, so any difference later comes from the
    // save.
    const std::vector<std::string> before = listing(folder);

    const int code = forkWithFaults(faults, [&](std::string&) {
        return saveNotesFile(QString::fromStdString(sidecar.string()), notes) ? 0 : 1;
    });
    ASSERT_NE(code, kFaultSetupFailed);
    ASSERT_TRUE(code == 0 || code == 1) << "the save crashed (code " << code << ")";

    EXPECT_EQ(code == 0, c.succeeds);
    if (c.succeeds) {
        // EXPECT_TRUE on the comparison, not EXPECT_EQ, keeps tens of thousands of bytes out of a
        // failure message.
        EXPECT_TRUE(bytesIn(sidecar) == newBytes) << describe(sidecar, oldBytes, newBytes);
    } else if (c.fault == NotesFault::SidecarIsFolder) {
        EXPECT_TRUE(bytesIn(sidecar / "inside") == oldBytes);
    } else if (c.sidecarExists) {
        EXPECT_TRUE(bytesIn(sidecar) == oldBytes) << describe(sidecar, oldBytes, newBytes);
    } else {
        EXPECT_FALSE(fs::exists(sidecar));
    }
    EXPECT_EQ(leftoverTemporaries(folder), std::vector<std::string>{});
    // Not checked after a success, since NoFaultNewSidecar rightly adds a name to the folder.
    if (!c.succeeds) {
        EXPECT_EQ(listing(folder), before);
    }
}

// The case name ends the test's name, as in
// SaveNotesFile/NotesSaveFaults.SidecarIsOldOrNew/SizeLimit, so names in the table must be unique
// and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(SaveNotesFile, NotesSaveFaults, ::testing::ValuesIn(kNotesCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallow::reliability
