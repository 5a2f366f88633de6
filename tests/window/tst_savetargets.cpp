// Where the window's copies go and what happens around the target: the proposed names of
// Save As AOL 4.0 and Export records, the question before either replaces the open file and
// the reopen after it, the target's own notes on Save As, the reason of a failed write, and
// two windows adding notes to one database.

#include "core/reader.h"
#include "core/writer.h"
#include "support_fakeprompter.h"
#include "support_window.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <filesystem>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;
namespace fs = std::filesystem;

namespace {

// Must match the item in the window's list letter for letter, dash included; runCommand() gives it
// as the answer when Save As AOL 4.0 asks for an item.
const QString kKeepEverything = QStringLiteral("Keep everything \u2014 carry binary through unchanged (lossless)");

// Travels through the test data as an int and is cast back after QFETCH.
enum Command { ExportRange, SaveAs40 };

// Four records of mixed types with consecutive GIDs, 0x2a to 0x2d. Exporting records 1 to 2 must
// leave two of them, which tells an exported file from the original.
FileBuilder documentFile() {
    return FileBuilder()
        .record(rec(0x2a, 't', "hello"))
        .record(rec(0x2b, 'b', Bytes(2000, 0x42)))
        .record(rec(0x2c, 'a', bytesOf({0x00, 0x4D, 0x00})))
        .record(rec(0x2d, 't', "last"));
}

// Sorted, because a directory is listed in no fixed order and the tests compare whole lists.
QStringList namesIn(const fs::path& dir) {
    QStringList names;
    for (const auto& entry : fs::directory_iterator(dir)) names << QString::fromStdString(utf8Of(entry.path().filename()));
    names.sort();
    return names;
}

}  // namespace

// Each test writes a small database into the test directory, opens it in the window, queues the
// answers to the coming dialogs and then triggers a menu command. The answers have to be queued
// first, because the dialogs come up while the command runs. Afterwards the tests look at what was
// asked, at the files on disk and at the window's own state.
class SaveTargetsTest : public ScriptedWindowTest {
    Q_OBJECT

private:
    // The default name matters: the proposed names in the tests are built from "doc".
    QString openDocument(const QString& name = QStringLiteral("doc.idx")) {
        return open(documentFile(), name);
    }

    // Runs the command up to its file dialog, which answers `target` (empty: cancelled).
    // `question`, when not NoButton, answers the question that follows the file dialog.
    void runCommand(Command command, const QString& target,
                    QMessageBox::StandardButton question = QMessageBox::NoButton) {
        // Export asks for the first and last record, both included, so 1 and 2 give two records
        // and the name doc-records-1-2.idx. Save As AOL 4.0 asks for one item instead.
        if (command == ExportRange) prompter_->integer(1).integer(2);
        else prompter_->input("item", kKeepEverything);
        prompter_->path("saveFileName", target);
        if (question != QMessageBox::NoButton) prompter_->button("question", question);
        trigger(&w(), command == ExportRange ? "Export re&cords to .idx..." : "Save As AOL &4.0 (down-convert)...");
    }

private slots:
    void init() {
        setUpWindow();
        prompter_->acceptMessages();
    }
    void cleanup() { tearDownWindow(); }

    void proposesANameBesideTheOpenFile_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("Save As AOL 4.0") << int(SaveAs40) << QStringLiteral("doc-4.0.idx");
        QTest::newRow("Export records") << int(ExportRange) << QStringLiteral("doc-records-1-2.idx");
    }
    void proposesANameBesideTheOpenFile() {
        QFETCH(int, command);
        QFETCH(QString, proposed);
        const QString path = openDocument();
        // Cancelling at the file dialog is enough here, since the proposed name has been recorded
        // by then.
        runCommand(Command(command), QString());
        const QList<Prompt> dialogs = prompter_->ofKind(QStringLiteral("saveFileName"));
        QCOMPARE(dialogs.size(), 1);
        // The prompt's `dir` holds the full proposed path, folder and file name together.
        QCOMPARE(dialogs.first().dir, QFileInfo(path).dir().filePath(proposed));
    }

    void theOpenFileIsReplacedOnlyAfterAskingAndThenReopened_data() {
        QTest::addColumn<int>("command");
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<bool>("sameSpelling");  // else through another spelling of the path
        QTest::newRow("Export records, No") << int(ExportRange) << false << true;
        QTest::newRow("Export records, Yes") << int(ExportRange) << true << true;
        QTest::newRow("Export records, Yes, other spelling") << int(ExportRange) << true << false;
        QTest::newRow("Save As 4.0, No") << int(SaveAs40) << false << true;
        QTest::newRow("Save As 4.0, Yes") << int(SaveAs40) << true << true;
    }
    // With No, the file, the folder and the window must be as before. With Yes, the old file is
    // kept as one backup and the window shows the new content.
    void theOpenFileIsReplacedOnlyAfterAskingAndThenReopened() {
        QFETCH(int, command);
        QFETCH(bool, confirm);
        QFETCH(bool, sameSpelling);
        const QString path = openDocument();
        const QByteArray notes("0000002a\tkept with the file\n");
        {
            // The inner block closes the file, so that the notes are on disk before the window
            // reads them.
            QFile f(path + ".notes");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(notes);
        }
        // Opened a second time because the notes file did not exist at the first opening.
        w().openDatabase(path);
        const Bytes before = readFileBytes(path.toStdString());
        const QStringList namesBefore = namesIn(dir_->path());
        // The "/./" leads to the same file through a different string, so comparing the path text
        // alone would miss that the open file is about to be replaced.
        const QString chosen = sameSpelling ? path : QFileInfo(path).dir().path() + QStringLiteral("/./doc.idx");

        runCommand(Command(command), chosen, confirm ? QMessageBox::Yes : QMessageBox::No);

        const QList<Prompt> questions = prompter_->ofKind(QStringLiteral("question"));
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.first().text.startsWith(chosen + QStringLiteral(" is the database open in this window.")));
        // The window has no edits at this point, so the question must not warn of losing some.
        QVERIFY(!questions.first().text.contains(QStringLiteral("Unsaved edits")));
        QVERIFY(prompter_->ofKind(QStringLiteral("critical")).isEmpty());
        if (!confirm) {
            QVERIFY(readFileBytes(path.toStdString()) == before);
            // The same names in the folder show that no backup or temporary file was left behind.
            QCOMPARE(namesIn(dir_->path()), namesBefore);
            QCOMPARE(w().database().records.size(), std::size_t{4});
            return;
        }
        // The window shows what the file now holds, unmodified, with the file's notes.
        const Database onDisk = loadDatabase(path.toStdString());
        QVERIFY(onDisk.valid);
        int backups = 0;
        for (const QString& name : namesIn(dir_->path())) backups += name.endsWith(QStringLiteral(".bak")) ? 1 : 0;
        // Exactly one backup, so the replaced content can be found again and the command did not
        // save twice.
        QCOMPARE(backups, 1);
        QCOMPARE(w().database().records.size(), onDisk.records.size());
        QVERIFY(!w().isModified());
        QVERIFY(!w().windowTitle().startsWith(QLatin1Char('*')));
        // The notes file must survive the replacement byte for byte.
        QCOMPARE(readFileBytes((path + ".notes").toStdString()), Bytes(notes.begin(), notes.end()));
        if (Command(command) == ExportRange) QCOMPARE(onDisk.records.size(), std::size_t{2});
        if (Command(command) == SaveAs40) {
            const QList<Prompt> summaries = prompter_->ofKind(QStringLiteral("report"));
            QCOMPARE(summaries.size(), 1);
            QVERIFY(!summaries.first().text.contains(QStringLiteral("unchanged")));
        }
    }

    // Deleting record 3 leaves three records and marks the window as modified. The question must
    // now end with the warning, and after No the edit must still be there, unsaved.
    void replacingTheOpenFileWithUnsavedEditsSaysWhatIsLost() {
        const QString path = openDocument();
        WindowTestAccess::deleteRecord(w(), 3);
        QVERIFY(w().isModified());
        runCommand(ExportRange, path, QMessageBox::No);
        const QList<Prompt> questions = prompter_->ofKind(QStringLiteral("question"));
        QCOMPARE(questions.size(), 1);
        QVERIFY(questions.first().text.endsWith(QStringLiteral("Unsaved edits that the new file leaves out will be lost.")));
        QVERIFY(w().isModified());
        QCOMPARE(w().database().records.size(), std::size_t{3});
    }

    void saveAsKeepsTheTargetsOwnNotesBesideItsBackup_data() {
        QTest::addColumn<bool>("windowHasNotes");
        QTest::newRow("the window's notes replace them") << true;
        QTest::newRow("no notes: the stale sidecar goes") << false;
    }
    // Saves over another database that has notes of its own. Those notes must end up beside the
    // backup of the replaced file, whether or not the window brings notes to put in their place.
    void saveAsKeepsTheTargetsOwnNotesBesideItsBackup() {
        QFETCH(bool, windowHasNotes);
        const QString path = openDocument();
        if (windowHasNotes) {
            QFile f(path + ".notes");
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("0000002a\tmine\n");
        }
        // Opened again so that the window picks up the notes written just above.
        w().openDatabase(path);
        const QString target = writeDatabase(*dir_, QStringLiteral("other.idx"), FileBuilder().record(rec(9, 't', "x")));
        const Bytes ownNotes = bytesOf("00000009\tthe other file's note\n");
        writeFileBytes((target + ".notes").toStdString(), ownNotes);

        prompter_->path("saveFileName", target);
        trigger(&w(), "Save &As...");

        QVERIFY(prompter_->ofKind(QStringLiteral("critical")).isEmpty());
        // The old notes belong to records that the new file no longer holds, so they must not stay
        // beside it even when the window has none to write.
        if (windowHasNotes) QCOMPARE(readFileBytes((target + ".notes").toStdString()), bytesOf("0000002a\tmine\n"));
        else QVERIFY(!fs::exists((target + ".notes").toStdString()));
        QStringList kept;
        // The middle part of the backup's name is left open; the test looks at the start and the
        // end.
        for (const QString& name : namesIn(dir_->path()))
            if (name.startsWith(QStringLiteral("other.idx.")) && name.endsWith(QStringLiteral(".bak.notes"))) kept << name;
        QCOMPARE(kept.size(), 1);
        QVERIFY(readFileBytes(dir_->path() / kept.first().toStdString()) == ownNotes);
    }

    // A target that is no regular file: a FIFO where there are FIFOs, else a folder.
    void aFailedWriteSaysWhy() {
        openDocument();
        const QString target = pathOf(QStringLiteral("pipe.idx"));
#ifdef Q_OS_WIN
        QVERIFY(QDir().mkdir(target));
#else
        // Opening a FIFO for writing blocks until something reads from it, so the command has to
        // notice the kind of target before it opens it, or this test would hang.
        QCOMPARE(::mkfifo(target.toUtf8().constData(), 0644), 0);
#endif
        runCommand(ExportRange, target);
        const QList<Prompt> criticals = prompter_->ofKind(QStringLiteral("critical"));
        QCOMPARE(criticals.size(), 1);
        // The message has two lines, the path and then the reason.
        QCOMPARE(criticals.first().text, QStringLiteral("Could not write ") + target + QStringLiteral("\nnot a regular file"));
    }

    // Both windows open the database before either note exists, so window B knows nothing of A's
    // note when it saves its own. Writing out just what B holds would lose the first line of the
    // file.
    void twoWindowsKeepEachOthersNotes() {
        const QString path = openDocument();
        // The second window gets its own prompter, so that the answers of the two cannot mix. It
        // is declared first and so outlives the window that points to it.
        FakePrompter otherPrompter;
        MainWindow other(nullptr, &otherPrompter);
        other.openDatabase(path);

        selectRecord(w(), 0);
        prompter_->input("multiLineText", "from window A");
        trigger(&w(), "Record &note...");
        selectRecord(other, 1);
        otherPrompter.input("multiLineText", "from window B");
        trigger(&other, "Record &note...");

        QCOMPARE(readFileBytes((path + ".notes").toStdString()),
                 bytesOf("0000002a\tfrom window A\n0000002b\tfrom window B\n"));
        // Window B must also have taken over A's note in memory, not just kept it in the file.
        QCOMPARE(other.notes().size(), std::size_t{2});
        QCOMPARE(otherPrompter.unanswered(), 0);
        QCOMPARE(otherPrompter.unexpected, 0);
    }
};

QTEST_MAIN(SaveTargetsTest)
#include "tst_savetargets.moc"
