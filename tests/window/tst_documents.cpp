// Opening, saving, the unsaved-edits prompt, the title, notes, dropping files and the
// automatic opening at start-up, driven through the real window with scripted dialogs.

#include "app/headless/filenames.h"
#include "app/window/recordtablemodel.h"
#include "app/window/startup.h"
#include "core/reader.h"
#include "support_fakeprompter.h"
#include "support_window.h"

#include <cerrno>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <filesystem>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

namespace {

const QString kOpenFilter = QStringLiteral("AOL databases (*.idx *.ind main.* MAIN.*);;All files (*)");
const QString kSaveFilter = QStringLiteral("AOL databases (*.idx);;All files (*)");
const QString kUnsavedText = QStringLiteral("This database has unsaved edits. Save before continuing?");

// A file that cannot be opened also gives empty bytes, so an empty result alone does not prove
// that the file exists.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opened without text mode, so "\n" and "\r\n" reach the disk as written on every system.
void writeText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Finds names such as doc.idx.<something>.bak beside the file; the middle part is left open.
QStringList backupsOf(const QString& path) {
    const QFileInfo info(path);
    return QDir(info.absolutePath()).entryList({info.fileName() + ".*.bak"}, QDir::Files);
}

// The gids run on from firstGid. With the default they are 42, 43 and 44, which the notes files
// spell 0000002a, 0000002b and 0000002c; another start value makes a second file easy to tell
// apart.
FileBuilder smallFile(std::uint32_t firstGid = 42) {
    return FileBuilder()
        .record(rec(firstGid, 't', "first"))
        .record(rec(firstGid + 1, 'b', bytesOf({1, 2, 3})))
        .record(rec(firstGid + 2, 't', "third"));
}

}  // namespace

class DocumentsTest : public ScriptedWindowTest {
    Q_OBJECT

private:
    QString openSmall(const QString& name = QStringLiteral("doc.idx")) {
        return open(smallFile(), name);
    }
    void makeModified() {
        // Needs an open document with at least three records. It removes the third without going
        // through the Delete command's prompt, leaving indexes 0 and 1 with record 1 current, as
        // the refresh goes to index - 1.
        WindowTestAccess::deleteRecord(w(), 2);
        QVERIFY(w().isModified());
    }
    // Makes every write to `path` fail: a folder stands where the file was.
    void blockWrites(const QString& path) {
        // The file has to exist, because remove() fails on a missing one.
        QVERIFY(QFile::remove(path));
        QVERIFY(QDir().mkdir(path));
    }
    // Sends the enter event before the drop, the order a real drag has. sendEvent() delivers at
    // once, so the mime data may live on the stack; callers wait with QTRY_ for what the drop sets
    // off.
    void dropFile(const QString& path) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path)});
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&w(), &drop);
        QVERIFY(drop.isAccepted());
    }

private slots:
    void init() {
        setUpWindow();
    }
    void cleanup() { tearDownWindow(); }

    void startsEmpty() {
        QCOMPARE(w().windowTitle(), QStringLiteral("Tallowmere"));
        QCOMPARE(w().statusLabel()->text(), QStringLiteral("No file loaded."));
        QCOMPARE(w().recordModel()->rowCount(), 0);
        QCOMPARE(w().imageLabel()->text(), QStringLiteral("(no image)"));
        // Nothing to save: Save and Save As ask nothing.
        trigger(&w(), "&Save");
        trigger(&w(), "Save &As...");
        trigger(&w(), "Record &note...");
        // No answer was scripted either, so the three commands must return without reaching the
        // prompter.
        QVERIFY(prompter_->prompts.isEmpty());
    }

    void openValid() {
        const QString path = openSmall();
        QCOMPARE(w().windowTitle(), QStringLiteral("doc.idx - Tallowmere"));
        QCOMPARE(w().filePath(), path);
        QVERIFY(!w().isModified());
        QCOMPARE(shownRecords(w()), (QList<int>{0, 1, 2}));
        // Opening makes the first row current.
        QCOMPARE(currentRecord(w()), 0);
        QVERIFY(w().statusLabel()->text().startsWith(QStringLiteral("doc.idx  |  3 records  |  ")));
    }

    void openFailures_data() {
        QTest::addColumn<QByteArray>("content");  // empty: no file at all
        QTest::addColumn<QString>("reason");      // %1 = the path
        // %1 is filled in with the path later, since the test's folder is not known when the rows
        // are built.
        QTest::newRow("not a database") << QByteArray("this is not a database file at all")
                                        << "%1:\nnot an AOLDB-25 file (bad magic)";
        // The system's own wording is asked for, as the text for ENOENT differs between platforms.
        QTest::newRow("missing file") << QByteArray() << "cannot open file: %1\n" + systemReason(ENOENT);
    }
    // A file that does not open leaves the open document as it was, modified or not, and
    // the box names the file and the reason.
    void openFailures() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        const QString good = openSmall();
        writeText(good + ".notes", "0000002a\tkept\n");
        // Opened a second time because notes are read on opening, and the sidecar was written
        // after the first one.
        w().openDatabase(good);
        makeModified();
        selectRecord(w(), 1);
        // Kept to show later that the panes were not reloaded or emptied by the failed opening.
        const QString hexBefore = w().hexPane()->toPlainText();
        const QString statusBefore = w().statusLabel()->text();

        const QString path = pathOf("bad.idx");
        // The "missing file" row has empty content, so no file is written and the path leads
        // nowhere.
        if (!content.isEmpty()) writeText(path, content);
        // The file that fails gets a sidecar too. If its notes were loaded before the database was
        // checked, gid 7 would show up in the notes compared below.
        writeText(path + ".notes", "00000007\tfrom the bad file\n");
        // Answers are queued before the command, because the prompt is met while openDatabase() is
        // still running.
        prompter_->button("warning", QMessageBox::Ok);
        w().openDatabase(path);
        const QList<Prompt> warnings = prompter_->ofKind("warning");
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings[0].title, QStringLiteral("Open failed"));
        QCOMPARE(warnings[0].text, reason.arg(path));

        QVERIFY(w().database().valid);
        // Two records, not three: makeModified() removed one, and that edit has to survive.
        QCOMPARE(w().database().records.size(), 2u);
        QVERIFY(w().isModified());
        QCOMPARE(w().windowTitle(), QStringLiteral("*doc.idx - Tallowmere"));
        QCOMPARE(w().filePath(), good);
        QCOMPARE(w().notes().size(), 1u);
        QCOMPARE(w().notes().at(42), QStringLiteral("kept"));
        QCOMPARE(w().statusLabel()->text(), statusBefore);
        QCOMPARE(shownRecords(w()), (QList<int>{0, 1}));
        QCOMPARE(currentRecord(w()), 1);
        QCOMPARE(w().hexPane()->toPlainText(), hexBefore);

        // The document can still be saved where it came from.
        trigger(&w(), "&Save");
        QVERIFY(!w().isModified());
        // Read back from the disk, so the check does not depend on what the window holds in
        // memory.
        QCOMPARE(loadDatabase(good.toStdString()).records.size(), 2u);
    }

    void openFailureWithNothingOpen() {
        const QString path = pathOf("bad.idx");
        writeText(path, "junk");
        prompter_->button("warning", QMessageBox::Ok);
        w().openDatabase(path);
        QCOMPARE(prompter_->prompts.last().text, path + ":\nnot an AOLDB-25 file (bad magic)");
        QCOMPARE(w().windowTitle(), QStringLiteral("Tallowmere"));
        QCOMPARE(w().filePath(), QString());
        QCOMPARE(w().statusLabel()->text(), QStringLiteral("No file loaded."));
        QCOMPARE(w().recordModel()->rowCount(), 0);
        trigger(&w(), "&Save");  // nothing to save: no prompt
    }

    void openThroughMenu() {
        const QString path = writeDatabase(*dir_, "menu.idx", smallFile());
        prompter_->path("openFileName", path);
        trigger(&w(), "&Open...");
        const Prompt asked = prompter_->prompts.first();
        QCOMPARE(asked.title, QStringLiteral("Open AOL database"));
        // With nothing open the dialog gets no starting folder; Save As, by contrast, starts from
        // the document's path.
        QCOMPARE(asked.dir, QString());
        QCOMPARE(asked.filter, kOpenFilter);
        QCOMPARE(w().filePath(), path);

        // The empty path is how a cancelled file dialog is scripted.
        prompter_->path("openFileName", QString());  // cancelled: the document stays
        trigger(&w(), "&Open...");
        QCOMPARE(w().filePath(), path);
    }

    void filterTypedBeforeOpenApplies() {
        // Typed while the table is still empty. The filter must outlive the opening and then leave
        // only record 2, which also has to become current instead of the first record of the file.
        QTest::keyClicks(w().filterEdit(), "third");
        openSmall();
        QCOMPARE(shownRecords(w()), (QList<int>{2}));
        QCOMPARE(currentRecord(w()), 2);
    }

    void titleFollowsEdits() {
        openSmall();
        makeModified();
        QCOMPARE(w().windowTitle(), QStringLiteral("*doc.idx - Tallowmere"));
        // The deleted record was index 2, so the selection moves to the one before it.
        QCOMPARE(currentRecord(w()), 1);
        QVERIFY(w().statusLabel()->text().startsWith(QStringLiteral("doc.idx  |  2 records  |  ")));
    }

    void saveMakesBackup() {
        const QString path = openSmall();
        makeModified();
        trigger(&w(), "&Save");
        QCOMPARE(w().windowTitle(), QStringLiteral("doc.idx - Tallowmere"));
        QVERIFY(!w().isModified());
        QCOMPARE(loadDatabase(path.toStdString()).records.size(), 2u);
        const QStringList backups = backupsOf(path);
        QCOMPARE(backups.size(), 1);
        // The backup is the file as it was before the save, with all three records, while the file
        // itself now has two.
        QCOMPARE(loadDatabase(pathOf(backups[0]).toStdString()).records.size(), 3u);
        QCOMPARE(statusMessage(w()), QStringLiteral("Saved doc.idx  (backup: %1)").arg(backups[0]));
    }

    void saveAsMovesTitleAndNotes() {
        const QString path = openSmall();
        writeText(path + ".notes", "0000002a\tkeep me\n");
        // Opened again so that the notes just written are loaded; only loaded notes can go along
        // to the new name.
        w().openDatabase(path);
        makeModified();
        const QString target = pathOf("copy.idx");
        prompter_->path("saveFileName", target);
        trigger(&w(), "Save &As...");
        const Prompt asked = prompter_->prompts.first();
        QCOMPARE(asked.title, QStringLiteral("Save AOL database as"));
        // The dialog is offered the document's present path.
        QCOMPARE(asked.dir, path);
        QCOMPARE(asked.filter, kSaveFilter);
        QCOMPARE(w().windowTitle(), QStringLiteral("copy.idx - Tallowmere"));
        QCOMPARE(w().filePath(), target);
        QCOMPARE(statusMessage(w()), QStringLiteral("Saved copy.idx"));  // nothing to back up
        // The status line names the file as it now is on disk.
        QVERIFY(w().statusLabel()->text().startsWith(QStringLiteral("copy.idx  |  ")));
        // The notes are copied, not moved: the new sidecar has them and the old one keeps them.
        QCOMPARE(readAll(target + ".notes"), QByteArray("0000002a\tkeep me\n"));
        QCOMPARE(readAll(path + ".notes"), QByteArray("0000002a\tkeep me\n"));
        QCOMPARE(loadDatabase(target.toStdString()).records.size(), 2u);
    }

    void saveAsWithoutNotesWritesNoSidecar() {
        openSmall();
        const QString target = pathOf("plain.idx");
        prompter_->path("saveFileName", target);
        trigger(&w(), "Save &As...");
        QVERIFY(QFileInfo::exists(target));
        // No empty notes file may appear beside a copy of a document that has no notes.
        QVERIFY(!QFileInfo::exists(target + ".notes"));
    }

    void saveToSamePathLeavesSidecar() {
        const QString path = openSmall();
        writeText(path + ".notes", "0000002a\tnote\n");
        w().openDatabase(path);
        // Changed after loading, so the disk and the window's notes now differ. If a plain Save
        // wrote the notes as well, this text would be lost.
        writeText(path + ".notes", "changed behind the window's back\n");
        makeModified();
        trigger(&w(), "&Save");
        QCOMPARE(readAll(path + ".notes"), QByteArray("changed behind the window's back\n"));
    }

    void failedSaveKeepsDocument_data() {
        QTest::addColumn<bool>("saveAs");
        QTest::newRow("save over a folder") << false;
        QTest::newRow("save as through a file") << true;
    }
    void failedSaveKeepsDocument() {
        QFETCH(bool, saveAs);
        const QString path = openSmall();
        makeModified();
        QString target = path;
        if (saveAs) {
            // The path leads through doc.idx, which is a file and not a folder, so nothing can be
            // created below it.
            target = path + "/x.idx";
            prompter_->path("saveFileName", target);
        } else {
            // The folder in the file's place is a change on disk: the window asks first.
            blockWrites(path);
            // Yes goes on with the save in spite of the change on disk; the write then fails and
            // leads to the critical box.
            prompter_->button("choice", QMessageBox::Yes);
        }
        prompter_->button("critical", QMessageBox::Ok);
        trigger(&w(), saveAs ? "Save &As..." : "&Save");
        const Prompt failed = prompter_->prompts.last();
        QCOMPARE(failed.title, QStringLiteral("Save failed"));
        // The reason follows on a second line.
        QVERIFY(failed.text.startsWith(QStringLiteral("Could not write ") + target + QLatin1Char('\n')));
        // After a failed Save As, too, the title and the path stay with the old document and the
        // edit stays unsaved.
        QCOMPARE(w().windowTitle(), QStringLiteral("*doc.idx - Tallowmere"));
        QCOMPARE(w().filePath(), path);
        QVERIFY(w().isModified());
    }

    // Where "opens" is true the file dialog is reached and the other file replaces the document;
    // "savedFirst" tells whether the edit has to be on disk by then. A failed save acts like
    // Cancel: the opening stops.
    void promptBeforeOpen_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("savedFirst");
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << false << false;
        QTest::newRow("discard") << int(QMessageBox::Discard) << false << true << false;
        QTest::newRow("save") << int(QMessageBox::Save) << false << true << true;
        QTest::newRow("save fails") << int(QMessageBox::Save) << true << false << false;
    }
    void promptBeforeOpen() {
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(bool, opens);
        QFETCH(bool, savedFirst);
        const QString path = openSmall();
        makeModified();
        // Starts at gid 100, so its records cannot be mistaken for those of the open document.
        const QString other = writeDatabase(*dir_, "other.idx", smallFile(100));
        if (saveFails) blockWrites(path);

        prompter_->button("question", QMessageBox::StandardButton(answer));
        // The first answer lets the save go on over the folder, the second closes the error box.
        if (saveFails) prompter_->button("choice", QMessageBox::Yes).button("critical", QMessageBox::Ok);
        // Scripted only where the dialog should come up; an answer left over would fail the test
        // at tear-down.
        if (opens) prompter_->path("openFileName", other);
        trigger(&w(), "&Open...");

        const Prompt question = prompter_->prompts.first();
        QCOMPARE(question.title, QStringLiteral("Unsaved changes"));
        QCOMPARE(question.text, kUnsavedText);
        QCOMPARE(question.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QCOMPARE(prompter_->ofKind("openFileName").size(), opens ? 1 : 0);
        QCOMPARE(w().filePath(), opens ? other : path);
        // A newly opened file is unmodified, whereas cancelling or a failed save leaves the edited
        // document in place.
        QCOMPARE(w().isModified(), !opens);
        // After Save the file has two records, after Cancel or Discard still three. When the save
        // is blocked a folder stands at the path, so there is nothing to load.
        if (!saveFails) QCOMPARE(loadDatabase(path.toStdString()).records.size(), savedFirst ? 2u : 3u);
    }

    void promptBeforeClose_data() {
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveFails");
        QTest::addColumn<bool>("closes");
        // The answer 0 is a filler: an unmodified document raises no question, and none is
        // scripted.
        QTest::newRow("unchanged: no prompt") << false << 0 << false << true;
        QTest::newRow("cancel") << true << int(QMessageBox::Cancel) << false << false;
        QTest::newRow("discard") << true << int(QMessageBox::Discard) << false << true;
        QTest::newRow("save") << true << int(QMessageBox::Save) << false << true;
        QTest::newRow("save fails") << true << int(QMessageBox::Save) << true << false;
    }
    void promptBeforeClose() {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, saveFails);
        QFETCH(bool, closes);
        const QString path = openSmall();
        if (modified) makeModified();
        if (saveFails) blockWrites(path);
        if (modified) prompter_->button("question", QMessageBox::StandardButton(answer));
        if (saveFails) prompter_->button("choice", QMessageBox::Yes).button("critical", QMessageBox::Ok);
        trigger(&w(), "&Quit");
        // Quitting hides the window but the test still owns it, so it can be asked afterwards.
        QCOMPARE(w().isVisible(), !closes);
        QCOMPARE(prompter_->ofKind("question").size(), modified ? 1 : 0);
    }

    void notesFromSidecar() {
        const QString path = writeDatabase(*dir_, "noted.idx", smallFile());
        // A line is eight hex digits, a tab and the note, with a line break written as
        // backslash-n. The first two lines are taken, in spite of the carriage return and the
        // capital B; the last two have seven and nine digits and are dropped, which leaves two
        // notes.
        writeText(path + ".notes",
                  "0000002a\tfirst\\nsecond\r\n"
                  "0000002B\tupper case gid\n"
                  "000002c\tseven digits\n"
                  "0000002cc\tnine digits\n");
        w().openDatabase(path);
        QCOMPARE(w().notes().size(), 2u);
        QCOMPARE(w().notes().at(42), QStringLiteral("first\nsecond"));
        QCOMPARE(w().notes().at(43), QStringLiteral("upper case gid"));
        const QModelIndex note = w().sortProxy()->index(0, RecordTableModel::ColNote);
        QCOMPARE(note.data().toString(), QStringLiteral("first\nsecond"));
        // HTML would fold the line break into a space; the pre-wrap style keeps it.
        QCOMPARE(note.data(Qt::ToolTipRole).toString(),
                 QStringLiteral("<p style='white-space:pre-wrap'>first\nsecond</p>"));

        // The words occur only in a note, so this match shows that the filter searches notes.
        QTest::keyClicks(w().filterEdit(), "upper case");
        QCOMPARE(shownRecords(w()), (QList<int>{1}));
        // Record 2 is filtered out at this point, and selectRecord() fails for a record that is
        // not listed.
        w().filterEdit()->clear();

        // Any note edit writes the whole sidecar back, normalised.
        selectRecord(w(), 2);
        // The spaces and the line break around the text are there to be trimmed, as the bytes
        // below show.
        prompter_->input("multiLineText", "  third's note \n");
        trigger(&w(), "Record &note...");
        // Normalised means here that the carriage return is gone, 2B has become 2b and the two
        // malformed lines have vanished.
        QCOMPARE(readAll(path + ".notes"),
                 QByteArray("0000002a\tfirst\\nsecond\n0000002b\tupper case gid\n0000002c\tthird's note\n"));
    }

    void noteCommand() {
        const QString path = openSmall("notes.idx");
        selectRecord(w(), 1);
        // A typed backslash-n is warned about before it is saved; No goes back to the text.
        prompter_->input("multiLineText", "line one\\nline two");
        // No leads back to the text dialog, so a second text and a second question have to be
        // queued: four prompts in all.
        prompter_->button("question", QMessageBox::No);
        prompter_->input("multiLineText", "line one\\nline two");
        prompter_->button("question", QMessageBox::Yes);
        trigger(&w(), "Record &note...");
        QCOMPARE(prompter_->prompts.size(), 4);
        const Prompt asked = prompter_->prompts.first();
        QCOMPARE(asked.title, QStringLiteral("Record note"));
        QCOMPARE(asked.text, QStringLiteral("&Note for record idx 1 (gid 0x0000002b) (kept in notes.idx.notes, searchable from the "
                                            "Filter box; empty removes the note):"));
        QCOMPARE(asked.initial, QString());
        const Prompt warned = prompter_->prompts.at(1);
        QCOMPARE(warned.kind, QStringLiteral("question"));
        QVERIFY2(warned.text.contains(QStringLiteral("line break")), qPrintable(warned.text));
        QCOMPARE(warned.defaultButton, QMessageBox::No);
        // The second dialog starts from what was just typed, not from the stored note, which is
        // still empty.
        QCOMPARE(prompter_->prompts.at(2).initial, QStringLiteral("line one\\nline two"));
        // The typed backslash-n is written unchanged, so in the file it looks just like the mark
        // for a line break.
        QCOMPARE(readAll(path + ".notes"), QByteArray("0000002b\tline one\\nline two\n"));
        // Notes live in the sidecar, so editing one does not make the database modified.
        QVERIFY(!w().isModified());
        QCOMPARE(w().windowTitle(), QStringLiteral("notes.idx - Tallowmere"));
        QCOMPARE(currentRecord(w()), 1);
        QCOMPARE(w().sortProxy()->index(1, RecordTableModel::ColNote).data().toString(),
                 QStringLiteral("line one\\nline two"));

        // The typed backslash-n comes back as a line break after reopening.
        w().openDatabase(path);
        QCOMPARE(w().notes().at(43), QStringLiteral("line one\nline two"));

        // Cancel changes nothing; the dialog starts from the current note.
        selectRecord(w(), 1);
        // The last argument, false, scripts a cancelled dialog; its text must not be used.
        prompter_->input("multiLineText", "ignored", false);
        trigger(&w(), "Record &note...");
        QCOMPARE(prompter_->prompts.last().initial, QStringLiteral("line one\nline two"));
        QCOMPARE(w().notes().at(43), QStringLiteral("line one\nline two"));

        // White space alone removes the note; the last one removed leaves an empty sidecar.
        prompter_->input("multiLineText", " \n\t ");
        trigger(&w(), "Record &note...");
        QVERIFY(w().notes().find(43) == w().notes().end());
        // Checked before the contents, because readAll() gives empty bytes for a missing file as
        // well.
        QVERIFY(QFileInfo::exists(path + ".notes"));
        QCOMPARE(readAll(path + ".notes"), QByteArray());
    }

    void noteFollowsFilterAtOnce() {
        openSmall();
        QTest::keyClicks(w().filterEdit(), "zebra");
        // No record matches before the note exists, so the match at the end can come only from the
        // note.
        QCOMPARE(shownRecords(w()), QList<int>{});
        // The filter hides all rows, and record 2 must be listed before it can be selected.
        w().filterEdit()->clear();
        selectRecord(w(), 2);
        prompter_->input("multiLineText", "Zebra crossing");
        trigger(&w(), "Record &note...");
        // Lower case against the note's "Zebra": the match ignores case. The note is found without
        // reopening the file.
        QTest::keyClicks(w().filterEdit(), "zebra");
        QCOMPARE(shownRecords(w()), (QList<int>{2}));
    }

    void openingClearsNotes() {
        const QString first = openSmall("a.idx");
        writeText(first + ".notes", "0000002a\tfrom a\n");
        w().openDatabase(first);
        QCOMPARE(w().notes().size(), 1u);

        const QString second = writeDatabase(*dir_, "b.idx", smallFile(7));
        writeText(second + ".notes", "00000007\tfrom b\n");
        w().openDatabase(second);
        // Still one, not two: the notes of a.idx were dropped when b.idx was opened.
        QCOMPARE(w().notes().size(), 1u);
        QCOMPARE(w().notes().at(7), QStringLiteral("from b"));
    }

    void dropOpensFile() {
        openSmall();
        const QString other = writeDatabase(*dir_, "dropped.idx", smallFile(100));
        dropFile(other);
        // Polled, because the file need not be open yet when dropFile() returns.
        QTRY_COMPARE(w().filePath(), other);
        QCOMPARE(w().windowTitle(), QStringLiteral("dropped.idx - Tallowmere"));
    }

    void dropAsksAboutUnsavedEdits() {
        const QString path = openSmall();
        makeModified();
        const QString other = writeDatabase(*dir_, "dropped.idx", smallFile(100));
        // Cancel must keep the edited document, so the dropped file is not opened.
        prompter_->button("question", QMessageBox::Cancel);
        dropFile(other);
        QTRY_COMPARE(prompter_->ofKind("question").size(), 1);
        QCOMPARE(w().filePath(), path);
        QVERIFY(w().isModified());
    }

    void dropIgnoresNonFiles() {
        QMimeData mime;
        mime.setText("not a file");
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Cleared first, so that only the window itself could turn it into an accepted event.
        enter.setAccepted(false);
        QApplication::sendEvent(&w(), &enter);
        QVERIFY(!enter.isAccepted());
    }

    void autoOpen_data() {
        QTest::addColumn<QString>("where");    // "" = nothing nearby
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("message");  // expected status message; %1 = path
        QTest::newRow("nothing nearby") << QString() << false
                                        << QStringLiteral("No AOL main.idx found nearby \u2014 use File \u25b8 Open.");
        QTest::newRow("beside the program") << "main.idx" << true << "Auto-opened the AOL database at %1";
        QTest::newRow("in idb two folders up") << "idb/main.idx" << true << "Auto-opened the AOL database at %1";
        // A main.idx is found but does not load: a warning comes up, the call gives false and no
        // message is left.
        QTest::newRow("not a database") << "main.idx" << false << QString();
    }
    void autoOpen() {
        QFETCH(QString, where);
        QFETCH(bool, valid);
        QFETCH(QString, message);
        // The search starts two folders below the test's own, so that "idb/main.idx" can lie above
        // the start and "main.idx" in it.
        const QString start = pathOf("a/b");
        QVERIFY(QDir().mkpath(start));
        QString path;
        if (!where.isEmpty()) {
            const QString folder = where.startsWith("idb/") ? pathOf("") : start + "/";
            // The idb folder does not exist yet, and writing the file would not create it.
            QVERIFY(QDir().mkpath(QFileInfo(folder + where).absolutePath()));
            path = QFileInfo(folder + where).absoluteFilePath();
            if (valid) smallFile().writeTo(path.toStdString());
            else writeText(path, "not a database");
        }
        if (!where.isEmpty() && !valid) prompter_->button("warning", QMessageBox::Ok);
        // True only when a database was really opened, not when a file was merely found.
        QCOMPARE(autoOpenDatabase(w(), start), valid);
        // The hint that nothing was found stays in the status line (menu tips clear passing
        // messages); the message about a file opened is a passing one.
        const QString expected = message.contains("%1") ? message.arg(path) : message;
        if (where.isEmpty()) QCOMPARE(w().statusLabel()->text(), expected);
        else QCOMPARE(statusMessage(w()), expected);
        QCOMPARE(w().filePath(), valid ? path : QString());
    }

    // Names are bytes: every byte string survives the trip through the window's text.
    void namesAsBytes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ascii") << QByteArray("main.idx") << "main.idx";
        QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9.idx") << QString::fromUtf8("caf\xc3\xa9.idx");
        // The bytes stand for U+10080, which a QString holds as two units. A proper pair like this
        // is ordinary text and must not be shown as escapes.
        QTest::newRow("beyond U+FFFF") << QByteArray("\xf0\x90\x82\x80.idx") << QString::fromUtf8("\xf0\x90\x82\x80.idx");
        // The byte 0xff occurs nowhere in valid UTF-8, so it is shown as a backslash, x and its
        // two hex digits.
        QTest::newRow("latin-1 byte") << QByteArray("out\xff.idx") << "out\\xff.idx";
        // 0xc3 opens a two-byte sequence, but the name ends there.
        QTest::newRow("cut-short sequence") << QByteArray("a\xc3") << "a\\xc3";
        // Decoded loosely the two bytes would give '/', a path separator; UTF-8 forbids this
        // longer form, so they stay two separate bytes.
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "\\xc0\\xaf";
        // The three bytes would decode to U+DC80, half of a surrogate pair, which UTF-8 does not
        // allow.
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xb2\x80") << "\\xed\\xb2\\x80";
        // This would be 0x110000, one past the last code point.
        QTest::newRow("beyond U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << "\\xf4\\x90\\x80\\x80";
    }
    void namesAsBytes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, shown);
        const QString name = fileNameFromBytes(bytes);
        // The round trip must give back the exact bytes, or a save could go to another file than
        // the one opened.
        QCOMPARE(tallow::fileNameBytes(name), bytes);
        QCOMPARE(shownFileName(name), shown);
        // For valid UTF-8 the shown name equals the plain decoding. For the rest, fromUtf8() puts
        // in replacement characters where the shown name has escapes, so the two differ just when
        // bytes were kept.
        QCOMPARE(hasKeptBytes(name), shown != QString::fromUtf8(bytes));
    }

    // A database whose name is not UTF-8 opens, shows its name readably, and saves back to
    // itself, not to a look-alike name.
    void nameThatIsNotUtf8() {
#ifdef Q_OS_WIN
        QSKIP("Windows keeps names in UTF-16: no name there is bytes that are not UTF-8");
#endif
        // 0xe9 would open a three-byte sequence, but a full stop follows, so the name is not
        // UTF-8. The raw string is kept for reaching the file without a trip through QString.
        const std::string raw = dir_->file("old\xe9.idx");
        smallFile().writeTo(raw);
        const QString path = fileNameFromBytes(raw);
        openAtStartup(w(), {path});
        QVERIFY(w().database().valid);
        QCOMPARE(w().windowTitle(), QStringLiteral("old\\xe9.idx - Tallowmere"));
        QVERIFY(w().statusLabel()->text().startsWith(QStringLiteral("old\\xe9.idx  |  3 records")));

        makeModified();
        trigger(&w(), "&Save");
        QVERIFY(!w().isModified());
        QCOMPARE(loadDatabase(raw).records.size(), 2u);
        // Beside it only the database and its backup: nothing under a replaced name.
        const auto entries = [this] {
            QList<std::string> names;
            // Names are gathered as plain bytes, since a conversion could hide the very change
            // looked for. The folder is read afresh on each call, first with two entries and later
            // with three.
            for (const auto& entry : std::filesystem::directory_iterator(dir_->path()))
                names.append(entry.path().filename().string());
            // The iterator gives no fixed order. Sorted, the database comes before its backup,
            // whose name is the same with more behind it.
            std::sort(names.begin(), names.end());
            return names;
        };
        QCOMPARE(entries().size(), 2);
        QCOMPARE(entries().at(0), std::string("old\xe9.idx"));
        QVERIFY(entries().at(1).starts_with("old\xe9.idx.") && entries().at(1).ends_with(".bak"));
        // The sidecar is named by the same bytes.
        selectRecord(w(), 0);
        prompter_->input("multiLineText", "kept beside it");
        trigger(&w(), "Record &note...");
        QCOMPARE(w().notes().at(42), QStringLiteral("kept beside it"));
        QCOMPARE(entries().size(), 3);
        // The third entry is the sidecar, found here under the untouched bytes plus ".notes".
        QVERIFY(std::filesystem::exists(raw + ".notes"));
    }

    void startupWithArgumentOpensIt() {
        const QString path = writeDatabase(*dir_, "arg.idx", smallFile());
        QVERIFY(QDir().mkpath(pathOf("start")));
        smallFile().writeTo(dir_->file("main.idx"));  // would be found; the argument wins
        // The option is passed along with the path; the path still decides which file is opened.
        openAtStartup(w(), {path, QStringLiteral("--detect")}, pathOf("start"));
        QCOMPARE(w().filePath(), path);
        // An automatic opening would have left its "Auto-opened" message here.
        QCOMPARE(statusMessage(w()), QString());
    }
};

QTEST_MAIN(DocumentsTest)
#include "tst_documents.moc"
