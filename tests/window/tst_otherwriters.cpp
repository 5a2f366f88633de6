// Other writers of the open file: another window, another program, a sync client. The window
// asks before a save overwrites a version it has not seen, reads the file again when it
// changes and nothing is unsaved, shows a bar when something is, and leaves a note that
// another window wrote when undoing its own. After its own saves it shows the file as
// written; a notes sidecar it cannot write is reported.

#include "app/window/readerissuesdialog.h"
#include "app/window/recordtablemodel.h"
#include "core/reader.h"
#include "core/vocabulary.h"
#include "support_fakeprompter.h"
#include "support_window.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

#include <algorithm>
#include <filesystem>

#ifndef Q_OS_WIN
#include <csignal>
#include <sys/resource.h>
#endif

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;
namespace fs = std::filesystem;

namespace {

// Waits are bounded: a watcher that never reports fails the test instead of hanging it.
constexpr int kWaitMs = 10000;

// The tests address these records by index, 0 to 3 for gids 0x2a to 0x2d. The file also has to
// stay under 1 KiB, or the file-size limit in aSidecarThatCannotBeWrittenIsReported() would stop
// the database as well as the notes.
FileBuilder documentFile() {
    return FileBuilder()
        .record(rec(0x2a, 't', "hello"))
        .record(rec(0x2b, 'b', Bytes(200, 0x42)))
        .record(rec(0x2c, 'a', bytesOf({0x00, 0x4D, 0x00})))
        .record(rec(0x2d, 't', "last"));
}

// What another program leaves: two new records in front, 0x2b gone, 0x2c still there.
FileBuilder theirFile() {
    // 0x2d is missing here too, so this version can be told by its gids from the document and from
    // the document with one record deleted.
    return FileBuilder()
        .record(rec(0x10, 't', "theirs"))
        .record(rec(0x11, 't', "theirs too"))
        .record(rec(0x2a, 't', "hello"))
        .record(rec(0x2c, 'a', bytesOf({0x00, 0x4D, 0x00})));
}

// The four differ in what becomes of the file at the name. RenameOver and MoveProcess put another
// file there, which a watch tied to the old file would miss; InPlace and CopyProcess rewrite the
// contents of the file that is there. The last two do it from a separate process.
enum class Writer { RenameOver, InPlace, CopyProcess, MoveProcess };

// Puts `file` at `path` the way one kind of other writer does.
void writeAsAnotherProgram(const QString& path, const FileBuilder& file, Writer writer) {
    const fs::path target = path.toStdString();
    // The prepared file lies beside the target because fs::rename() cannot move a file from one
    // file system to another.
    const fs::path prepared = target.string() + ".incoming";
    switch (writer) {
    case Writer::RenameOver:
        file.writeTo(prepared);
        // The rename swaps the finished file in with one step, so a window reading at this moment
        // does not meet half a file.
        fs::rename(prepared, target);
        return;
    case Writer::InPlace: {
        // Here the file is empty for a moment between the truncation and the write, so a window
        // may be told of a change before the contents are complete.
        const Bytes bytes = file.bytes();
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
                 static_cast<qint64>(bytes.size()));
        // Leaving the block destroys `out`, which flushes and closes it; until then bytes may
        // still sit in its buffer.
        return;
    }
    case Writer::CopyProcess:
    case Writer::MoveProcess: {
        file.writeTo(prepared);
#ifdef Q_OS_WIN
        // copy and move are built into cmd and are no programs of their own, hence "cmd /c". /y
        // keeps them from asking before they overwrite, and the paths need backslashes because cmd
        // takes a slash for the start of a switch.
        const QString command = writer == Writer::CopyProcess ? QStringLiteral("copy") : QStringLiteral("move");
        QCOMPARE(QProcess::execute(QStringLiteral("cmd"), {QStringLiteral("/c"), command, QStringLiteral("/y"),
                                                          QDir::toNativeSeparators(path + QStringLiteral(".incoming")),
                                                          QDir::toNativeSeparators(path)}),
                 0);
#else
        const QString program = writer == Writer::CopyProcess ? QStringLiteral("cp") : QStringLiteral("mv");
        // execute() returns once the process has ended, so the new contents are in place when the
        // test goes on. cp leaves the prepared file behind, and the next call for the same path
        // writes over it.
        QCOMPARE(QProcess::execute(program, {QString::fromStdString(prepared.string()), path}), 0);
#endif
        return;
    }
    }
}

// The gids come in record order, so comparing two lists checks the order of the records as well as
// which ones are there.
std::vector<std::uint32_t> gidsOf(const Database& db) {
    std::vector<std::uint32_t> gids;
    for (const Record& r : db.records) gids.push_back(r.gid);
    return gids;
}

// 0 stands for "nothing selected", so a record with gid 0 could not be told from that; the test
// files here have none.
std::uint32_t currentGid(MainWindow& window) {
    const int index = currentRecord(window);
    return index < 0 ? 0 : window.database().records.at(static_cast<std::size_t>(index)).gid;
}

// isHidden() asks whether the bar itself is hidden. isVisible() would also be false while the
// window around it is not shown.
bool barShown(const MainWindow& window) { return !window.changedOnDiskBar()->isHidden(); }

// Finds the button by its object name; the result is null when the bar has no button of that name.
QPushButton* barButton(const MainWindow& window, const char* name) {
    return window.changedOnDiskBar()->findChild<QPushButton*>(QString::fromLatin1(name));
}

#ifndef Q_OS_WIN
// A soft file-size limit for this process (SIGXFSZ ignored, so a write past it fails with
// "File too large"), as a full disk would stop a write.
class FileSizeLimit {
public:
    // Construction lowers the limit, and lift() or the destructor puts it back. The limit belongs
    // to the whole process, so while an object lives it also holds for files the test itself
    // writes.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // This comes before the limit is lowered: the default action of SIGXFSZ ends the process,
        // and the test run with it.
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit goes down. A process without privileges may raise that again up to
        // the hard limit, but could not raise a lowered hard limit.
        const rlimit lowered{bytes, saved_.rlim_max};
        active_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // A failed check returns from the test at once, and the destructor then lifts the limit before
    // the next test runs.
    ~FileSizeLimit() { lift(); }
    // A copy would put the limit back a second time, at a moment when the other object still
    // counts on it.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool active() const { return active_; }
    // May be called more than once: the test lifts the limit itself, and the destructor's call
    // then finds active_ false and does nothing.
    void lift() {
        if (!active_) return;
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previous_);
        active_ = false;
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
    // True from a successful setrlimit() until lift(); the test checks it before it relies on a
    // write failing.
    bool active_ = false;
};
#endif

}  // namespace

// Needed for Writer to be a column type of the test data and to be fetched with QFETCH. The macro
// has to stand at global scope, after the enum and before its first use.
Q_DECLARE_METATYPE(Writer)

class OtherWritersTest : public ScriptedWindowTest {
    Q_OBJECT

private:
    QString openDocument(const QString& name = QStringLiteral("doc.idx")) { return open(documentFile(), name); }

    // Deletes record `index` through the Delete command, an undoable unsaved edit.
    static void deleteThroughCommand(MainWindow& window, FakePrompter& prompter, int index) {
        // The window and its prompter are parameters because twoWindowsSaveOneFile() runs this on
        // its second window as well. The answer is queued before the command, since the question
        // comes up while trigger() runs.
        selectRecord(window, index);
        prompter.button("question", QMessageBox::Yes);
        trigger(&window, "&Delete record");
        QVERIFY(window.isModified());
    }

private slots:
    void init() {
        setUpWindow();
        prompter_->acceptMessages();
    }
    void cleanup() { tearDownWindow(); }

    // --- Another program changes the file while nothing is unsaved ---

    void anUnchangedDocumentIsReadAgain_data() {
        QTest::addColumn<Writer>("writer");
        QTest::newRow("renamed over it") << Writer::RenameOver;
        QTest::newRow("written in place") << Writer::InPlace;
        QTest::newRow("copied over by another process") << Writer::CopyProcess;
        QTest::newRow("moved over by another process") << Writer::MoveProcess;
    }
    void anUnchangedDocumentIsReadAgain() {
        QFETCH(Writer, writer);
        const QString path = openDocument();
        selectRecord(w(), 2);
        QCOMPARE(currentGid(w()), 0x2cu);

        writeAsAnotherProgram(path, theirFile(), writer);

        // The records are theirs, the selection stays on gid 0x2c (now at index 3).
        QTRY_VERIFY_WITH_TIMEOUT(gidsOf(w().database()) == (std::vector<std::uint32_t>{0x10, 0x11, 0x2a, 0x2c}), kWaitMs);
        // Index 2 of the new file is 0x2a, so a selection kept by its number and not by its gid
        // would fail here.
        QCOMPARE(currentRecord(w()), 3);
        QCOMPARE(currentGid(w()), 0x2cu);
        QVERIFY(!w().isModified());
        QVERIFY(!barShown(w()));
        QCOMPARE(statusMessage(w()), QStringLiteral("doc.idx was changed by another program and has been read again."));

        // The watch goes on with the file now at the name; a record gone leaves the first selected.
        writeAsAnotherProgram(path, FileBuilder().record(rec(0x77, 't', "only")).record(rec(0x78, 't', "two")), writer);
        QTRY_VERIFY_WITH_TIMEOUT(gidsOf(w().database()) == (std::vector<std::uint32_t>{0x77, 0x78}), kWaitMs);
        QCOMPARE(currentRecord(w()), 0);
    }

    void aRemovedFileIsToldAndTheDocumentKept() {
        const QString path = openDocument();
        QVERIFY(QFile::remove(path));
        QTRY_COMPARE_WITH_TIMEOUT(statusMessage(w()), QStringLiteral("doc.idx was removed or renamed by another program."),
                                  kWaitMs);
        // The four records now exist in this window alone; emptying it because the file went would
        // lose them.
        QCOMPARE(w().database().records.size(), std::size_t{4});
        // It comes back: the window reads it.
        writeAsAnotherProgram(path, theirFile(), Writer::RenameOver);
        // Nothing prods the window here, so it has to go on looking out for the name while no file
        // is there. A watch on the file alone would have ended with the removal.
        QTRY_VERIFY_WITH_TIMEOUT(gidsOf(w().database()) == (std::vector<std::uint32_t>{0x10, 0x11, 0x2a, 0x2c}), kWaitMs);
    }

    // --- ... and while edits are unsaved ---

    void unsavedEditsGetTheBar_data() {
        QTest::addColumn<QString>("choice");
        QTest::newRow("Keep mine, then Save asks") << "keep";
        QTest::newRow("Reload, confirmed") << "reload";
        QTest::newRow("Reload, not confirmed") << "reload-no";
    }
    void unsavedEditsGetTheBar() {
        QFETCH(QString, choice);
        const QString path = openDocument();
        // Deleting 0x2d leaves 0x2a, 0x2b and 0x2c, which differs from the version written next,
        // so the checks can tell which one the window shows.
        deleteThroughCommand(w(), *prompter_, 3);
        writeAsAnotherProgram(path, theirFile(), Writer::RenameOver);
        const Bytes theirs = theirFile().bytes();

        QTRY_VERIFY_WITH_TIMEOUT(barShown(w()), kWaitMs);
        QVERIFY(w().changedOnDiskBar()->isVisible());
        const QList<QLabel*> labels = w().changedOnDiskBar()->findChildren<QLabel*>();
        // The bar may hold several labels, so the message is looked for among them and not at a
        // fixed place.
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](const QLabel* l) {
            return l->text() == QStringLiteral("The file was changed by another program.");
        }));
        // Nothing of the edits went: the window still shows its own version.
        QCOMPARE(gidsOf(w().database()), (std::vector<std::uint32_t>{0x2a, 0x2b, 0x2c}));
        QVERIFY(w().isModified());

        // "Keep mine" puts the bar away but does not count as agreeing to overwrite: the next Save
        // still asks. Cancelled there, it leaves their bytes in the file and the edits unsaved.
        if (choice == QLatin1String("keep")) {
            QTest::mouseClick(barButton(w(), "keepMine"), Qt::LeftButton);
            QVERIFY(!barShown(w()));
            QVERIFY(w().isModified());
            prompter_->button("choice", QMessageBox::Cancel);
            trigger(&w(), "&Save");
            QCOMPARE(prompter_->ofKind(QStringLiteral("choice")).size(), 1);
            QVERIFY(readFileBytes(path.toStdString()) == theirs);
            QVERIFY(w().isModified());
            return;
        }
        const bool confirm = choice == QLatin1String("reload");
        // Queued before the click, because the question is asked and answered while mouseClick()
        // runs.
        prompter_->button("question", confirm ? QMessageBox::Yes : QMessageBox::No);
        QTest::mouseClick(barButton(w(), "reloadChangedFile"), Qt::LeftButton);
        const Prompt question = prompter_->ofKind(QStringLiteral("question")).last();
        // No is the default, so pressing Enter without reading does not throw the edits away.
        QCOMPARE(question.defaultButton, QMessageBox::No);
        QVERIFY(question.text.contains(QStringLiteral("Discard your unsaved edits")));
        // Refusing changes nothing: the bar stays for another choice, and the window keeps its
        // three records.
        if (!confirm) {
            QVERIFY(barShown(w()));
            QVERIFY(w().isModified());
            QCOMPARE(w().database().records.size(), std::size_t{3});
            return;
        }
        QCOMPARE(gidsOf(w().database()), (std::vector<std::uint32_t>{0x10, 0x11, 0x2a, 0x2c}));
        QVERIFY(!w().isModified());
        QVERIFY(!barShown(w()));
        // Reloading reads the file and must not write to it.
        QVERIFY(readFileBytes(path.toStdString()) == theirs);
    }

    // --- Two windows on one file ---

    void twoWindowsSaveOneFile_data() {
        QTest::addColumn<int>("button");
        QTest::newRow("Cancel") << int(QMessageBox::Cancel);
        QTest::newRow("Overwrite") << int(QMessageBox::Yes);
        QTest::newRow("Save As") << int(QMessageBox::Save);
    }
    void twoWindowsSaveOneFile() {
        QFETCH(int, button);
        const auto answer = static_cast<QMessageBox::StandardButton>(button);
        const QString path = openDocument();
        // Declared before the window that holds a pointer to it, so it is destroyed after that
        // window.
        FakePrompter otherPrompter;
        otherPrompter.acceptMessages();
        MainWindow other(nullptr, &otherPrompter);
        other.show();
        // Both windows start from the same version of the file. A's save below is what makes B's
        // idea of it out of date.
        other.openDatabase(path);

        // B deletes a record and keeps it unsaved; A deletes another and saves.
        deleteThroughCommand(other, otherPrompter, 1);
        deleteThroughCommand(w(), *prompter_, 3);
        trigger(&w(), "&Save");
        // Nobody has written since A opened the file, so A's save goes through without a question.
        QVERIFY(prompter_->ofKind(QStringLiteral("choice")).isEmpty());
        QVERIFY(!w().isModified());
        const Bytes savedByA = readFileBytes(path.toStdString());
        QCOMPARE(gidsOf(loadDatabase(path.toStdString())), (std::vector<std::uint32_t>{0x2a, 0x2b, 0x2c}));
        // A's own save is no other program's change: nothing is read again, no bar.
        w().checkOpenFileOnDisk();
        QVERIFY(!barShown(w()));
        // The delete is still on the undo stack after the save.
        QCOMPARE(w().undoStack()->count(), 1);

        // B's Ctrl+S asks first.
        otherPrompter.button("choice", answer);
        const QString elsewhere = pathOf(QStringLiteral("mine.idx"));
        // A file name is asked for in the Save As case only, so a path is queued for no other.
        if (answer == QMessageBox::Save) otherPrompter.path("saveFileName", elsewhere);
        trigger(&other, "&Save");

        const QList<Prompt> asked = otherPrompter.ofKind(QStringLiteral("choice"));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().text, path + QStringLiteral(" was changed by another program after it was opened here."));
        QCOMPARE(asked.first().items, (QStringList{"Overwrite", QStringLiteral("Save As\u2026"), "Cancel"}));
        // Cancel is the default, so Enter pressed by habit does not replace the other window's
        // work.
        QCOMPARE(asked.first().defaultButton, QMessageBox::Cancel);
        QCOMPARE(otherPrompter.unanswered(), 0);
        QCOMPARE(otherPrompter.unexpected, 0);

        // B's version lacks 0x2b, A's lacks 0x2d. The gids in a file therefore tell who wrote it,
        // and a mixture of the two would match neither.
        const std::vector<std::uint32_t> versionB{0x2a, 0x2c, 0x2d};
        switch (answer) {
        case QMessageBox::Cancel:
            QVERIFY(readFileBytes(path.toStdString()) == savedByA);
            QVERIFY(other.isModified());
            break;
        case QMessageBox::Yes:
            // Overwrite is taken literally: 0x2d, which A had deleted and saved, is back in the
            // file because B still had it.
            QCOMPARE(gidsOf(loadDatabase(path.toStdString())), versionB);
            QVERIFY(!other.isModified());
            // A, with nothing unsaved, now shows what B wrote.
            QTRY_VERIFY_WITH_TIMEOUT(gidsOf(w().database()) == versionB, kWaitMs);
            QVERIFY(!w().isModified());
            break;
        default:
            // Save As leaves A's version alone and moves B to the new file, which from then on is
            // the one B has open and saved.
            QVERIFY(readFileBytes(path.toStdString()) == savedByA);
            QCOMPARE(gidsOf(loadDatabase(elsewhere.toStdString())), versionB);
            QCOMPARE(other.filePath(), elsewhere);
            QVERIFY(!other.isModified());
            break;
        }
    }

    void noteUndoLeavesAnotherWindowsNote_data() {
        QTest::addColumn<bool>("otherWindowWrote");
        QTest::newRow("the sidecar holds this window's note: undone") << false;
        QTest::newRow("another window wrote since: left as it is") << true;
    }
    void noteUndoLeavesAnotherWindowsNote() {
        QFETCH(bool, otherWindowWrote);
        const QString path = openDocument();
        const std::string sidecar = (path + ".notes").toStdString();
        FakePrompter otherPrompter;
        MainWindow other(nullptr, &otherPrompter);
        // Opened before A writes its note, so both windows start without one.
        other.openDatabase(path);

        selectRecord(w(), 0);
        prompter_->input("multiLineText", "from A");
        trigger(&w(), "Record &note...");
        // One line of the sidecar is the gid as eight hex digits, a tab, the text and a line end.
        QCOMPARE(readFileBytes(sidecar), bytesOf("0000002a\tfrom A\n"));
        if (otherWindowWrote) {
            selectRecord(other, 0);
            otherPrompter.input("multiLineText", "from B");
            trigger(&other, "Record &note...");
        }
        const Bytes before = readFileBytes(sidecar);

        // The outcome depends on what the sidecar holds now. If it is still "from A", the undo
        // takes the note out; if it is "from B", the undo must leave it alone.
        w().undoStack()->undo();

        if (!otherWindowWrote) {
            QCOMPARE(readFileBytes(sidecar), Bytes{});
            // The entry itself is gone, not just its text.
            QVERIFY(w().notes().find(0x2a) == w().notes().end());
            return;
        }
        QVERIFY(readFileBytes(sidecar) == before);
        // Besides leaving the file alone, the window takes over the note it found there, so the
        // map and the table show "from B" and not A's own text.
        QCOMPARE(w().notes().at(0x2a), QStringLiteral("from B"));
        QCOMPARE(statusMessage(w()), QStringLiteral("Undo left the note of idx 0 (gid 0x0000002a) as it is: it was "
                                                    "changed in doc.idx.notes after this window wrote it."));
        QCOMPARE(w().sortProxy()->index(0, RecordTableModel::ColNote).data().toString(), QStringLiteral("from B"));
        // Redo is held to the same rule.
        w().undoStack()->redo();
        // Redo would write "from A" over "from B", so it too leaves the file byte for byte as it
        // was.
        QVERIFY(readFileBytes(sidecar) == before);
        QVERIFY(statusMessage(w()).startsWith(QStringLiteral("Redo left the note")));
        QCOMPARE(otherPrompter.unexpected, 0);
    }

    // --- A sidecar that cannot be written ---

    void aSidecarThatCannotBeWrittenIsReported_data() {
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("note edit") << false;
        QTest::newRow("Save As") << true;
    }
    void aSidecarThatCannotBeWrittenIsReported() {
#ifdef Q_OS_WIN
        QSKIP("the write is stopped part-way by a process file-size limit, which only POSIX has");
#else
        QFETCH(bool, saveAs);
        // 3000 characters are well over the 1024 bytes allowed below, so the write of the sidecar
        // breaks off part-way.
        const QString longNote(3000, QLatin1Char('n'));
        const QString path = pathOf(QStringLiteral("doc.idx"));
        // For Save As the note has to be in the sidecar before the document is opened, so that the
        // window loads it, and before the limit is lowered, which would stop this write too.
        if (saveAs) writeFileBytes((path + ".notes").toStdString(), bytesOf("0000002b\t" + longNote.toStdString() + "\n"));
        openDocument();
        const QString target = saveAs ? pathOf(QStringLiteral("copy.idx")) : path;
        const QString sidecar = target + QStringLiteral(".notes");

        // The database (under 1 KiB) fits; the sidecar with the long note does not.
        FileSizeLimit limit(1024);
        QVERIFY(limit.active());
        if (saveAs) {
            prompter_->path("saveFileName", target);
            trigger(&w(), "Save &As...");
        } else {
            selectRecord(w(), 1);
            prompter_->input("multiLineText", longNote);
            trigger(&w(), "Record &note...");
        }
        // Lifted before the checks, since it would also cut short a test log written to a file,
        // and before the last note is written, which has to succeed.
        limit.lift();

        const QList<Prompt> warnings = prompter_->ofKind(QStringLiteral("warning"));
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings.first().title, QStringLiteral("Notes not saved"));
        // Only the start is compared; the path must be the sidecar's and the reason the system's
        // own wording.
        QVERIFY2(warnings.first().text.startsWith(QStringLiteral("Could not write ") + sidecar + QStringLiteral("\nFile too large")),
                 qPrintable(warnings.first().text));
        // A critical message would mean that the database was not written, and it was.
        QVERIFY(prompter_->ofKind(QStringLiteral("critical")).isEmpty());
        // The note stays in the window, and shows.
        QCOMPARE(w().notes().at(0x2b), longNote);
        QCOMPARE(w().sortProxy()->index(1, RecordTableModel::ColNote).data().toString(), longNote);
        if (saveAs) {
            QCOMPARE(statusMessage(w()), QStringLiteral("Saved copy.idx"));
            QVERIFY(loadDatabase(target.toStdString()).valid);
        }

        // The next note that can be written takes the one left behind with it.
        selectRecord(w(), 0);
        prompter_->input("multiLineText", "short");
        trigger(&w(), "Record &note...");
        // The whole sidecar is written, not just the new note. The lines stand in gid order, 0x2a
        // before 0x2b, though the note of 0x2b came first.
        QCOMPARE(readFileBytes(sidecar.toStdString()),
                 bytesOf("0000002a\tshort\n0000002b\t" + longNote.toStdString() + "\n"));
#endif
    }

    // --- After a save the window shows the file as written ---

    void afterASaveTheWindowShowsTheFileAsWritten_data() {
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("Save") << false;
        QTest::newRow("Save As") << true;
    }
    void afterASaveTheWindowShowsTheFileAsWritten() {
        QFETCH(bool, saveAs);
        const QString path = open(FileBuilder(sampleFile()).garbage("junk between"), QStringLiteral("damaged.idx"));
        QVERIFY(!w().database().issues.empty());
        const QModelIndex moved = w().recordModel()->index(5, RecordTableModel::ColOffset);
        // Checked before the save, so that the missing colour afterwards is known to be the work
        // of the save.
        QVERIFY(moved.data(Qt::ForegroundRole).isValid());
        // The list is opened before the save because the test is about a dialog that is already
        // open being refreshed.
        trigger(&w(), "Reader &issues...");
        QVERIFY(w().readerIssuesDialog() != nullptr);
        QVERIFY(w().readerIssuesDialog()->issueView()->model()->rowCount() > 0);
        selectRecord(w(), 5);

        const QString target = saveAs ? pathOf(QStringLiteral("repaired.idx")) : path;
        if (saveAs) {
            prompter_->path("saveFileName", target);
            trigger(&w(), "Save &As...");
        } else {
            trigger(&w(), "&Save");
        }
        QVERIFY(prompter_->ofKind(QStringLiteral("critical")).isEmpty());

        // The file is read afresh, apart from the window, and serves as the measure for what the
        // window shows.
        const Database onDisk = loadDatabase(target.toStdString());
        QVERIFY(onDisk.issues.empty());
        // Compared first, so that the loop does not index past the window's records.
        QCOMPARE(w().database().records.size(), onDisk.records.size());
        for (std::size_t i = 0; i < onDisk.records.size(); ++i) {
            // These three fields say where a record lies in the file. Had the window kept the
            // values from before the save, they would describe the damaged file.
            QCOMPARE(w().database().records[i].offset, onDisk.records[i].offset);
            QCOMPARE(w().database().records[i].filePos, onDisk.records[i].filePos);
            QCOMPARE(w().database().records[i].length, onDisk.records[i].length);
        }
        // Record 5 was only moved: no colour now. Record 6 is deleted: still red.
        QVERIFY(!w().recordModel()->index(5, RecordTableModel::ColOffset).data(Qt::ForegroundRole).isValid());
        QVERIFY(w().recordModel()->index(6, RecordTableModel::ColOffset).data(Qt::ForegroundRole).isValid());
        // The selection made before the save is still there, so showing the new version does not
        // send the user back to the first record.
        QCOMPARE(currentRecord(w()), 5);
        const QString name = QFileInfo(target).fileName();
        QVERIFY2(w().statusLabel()->text().startsWith(name + QStringLiteral("  |  7 records")),
                 qPrintable(w().statusLabel()->text()));
        QVERIFY(w().statusLabel()->text().endsWith(QStringLiteral("0 issue(s)")));
        QCOMPARE(w().readerIssuesDialog()->issueView()->model()->rowCount(), 0);
        QStringList recent;
        // The menu entries carry the full path in their data, and the file just saved has to come
        // first, after Save As the new one.
        for (QAction* action : w().recentMenu()->actions()) recent << action->data().toString();
        QCOMPARE(recent.first(), target);
        // Saved over again, nothing is asked: the window knows the file it wrote.
        trigger(&w(), "&Save");
        QVERIFY(prompter_->ofKind(QStringLiteral("choice")).isEmpty());
    }
};

// Supplies main() with an application object and runs the private slots. The moc file is included
// below because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(OtherWritersTest)
#include "tst_otherwriters.moc"
