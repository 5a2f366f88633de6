// File > Extract records... and File > Export as SQLite... through the real window: the
// listed records become files, a folder that is not empty is asked about, Cancel in the
// progress dialog leaves complete files and a manifest of them, the SQLite file is written.

#include "support_editing.h"
#include "support_fakeprompter.h"
#include "support_window.h"
#include "app/window/busywork.h"
#include "tests/support/scoped_env.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMimeData>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

#include <cerrno>
#include <cstring>

#include "core/reader.h"
#include "core/vocabulary.h"
#include "core/writer.h"

#include <sqlite3.h>

#include <atomic>
#include <thread>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

namespace {

// Drives a real main window through its File menu while a scripted prompter gives the answers a
// user would. A typical test opens a database in the test directory, queues its answers on
// prompter_, triggers the menu entry, and then compares the recorded prompts, the files on disk
// and the status message. Answers have to be queued before the trigger, since the command asks its
// questions and finishes its work inside that call. The busy-work hook is state outside the
// window, so it is cleared around teardown as well.
const QString kExtract = QStringLiteral("E&xtract records...");
const QString kExportSqlite = QStringLiteral("Export as SQ&Lite...");
const QString kPackFolder = QStringLiteral("&Pack folder...");
const QString kConverted = QStringLiteral("Files other programs open (pictures as PNG, texts as UTF-8)");
const QString kOriginalBytes = QStringLiteral("Original bytes (for editing and packing back)");
// Adjacent literals are joined at compile time, so both macros have to be defined by the build as
// string literals.
const QString kStandIn = QStringLiteral(TALLOW_BIN_DIR "/limnconv-standin" TALLOW_EXE_SUFFIX);

// Hidden and system entries are included so that a leftover temporary file makes a comparison
// fail. Sorting makes the result independent of the order in which the file system lists the
// names.
QStringList entriesOf(const QString& dir) {
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    names.sort();
    return names;
}

// The file names the manifest lists, in its order.
QStringList manifestFiles(const QString& dir) {
    QStringList files;
    const QList<QByteArray> lines = editing::fileContent(dir + QStringLiteral("/manifest.csv")).split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines[i].trimmed().isEmpty()) continue;
        // The file name is the seventh column. The line is split at every comma, so the six fields
        // before it must hold none.
        files << QString::fromUtf8(lines[i].split(',').at(6));
    }
    return files;
}

// Returns -1 when the file cannot be opened or the query fails, so a comparison with an expected
// count fails with a readable value. Opening read-only also means a missing file is not created by
// the check itself.
qint64 countRecords(const QString& path) {
    sqlite3* db = nullptr;
    qint64 count = -1;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM records", -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            count = sqlite3_column_int64(stmt, 0);
        // Finalizing a null statement does nothing, so this also covers a failed prepare. The
        // close below is needed even after a failed open, because SQLite usually hands back a
        // handle then too.
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return count;
}

}  // namespace

// Qt Test runs each private slot as a test, with init before it and cleanup after it, so no test
// depends on the window of another. A slot whose name ends in _data supplies the rows for the test
// of the same name.
class ExtractTest : public ScriptedWindowTest {
    Q_OBJECT

private slots:
    void init() { setUpWindow(); }
    void cleanup() {
        // A hook may refer to local variables of the test that set it, so it is removed before the
        // window goes, even when a test returned early on a failed check.
        setBusyWorkHook(nullptr);
        tearDownWindow();
    }

    void extractsTheRecordsTheTableLists() {
        open(sampleFile());
        // Narrows the table to the text records, two of the seven in the sample, so the test can
        // tell listed records from all records.
        window_->typeCombo()->setCurrentIndex(window_->typeCombo()->findText(QStringLiteral("text (t)")));
        const QString out = pathOf(QStringLiteral("out"));
        QVERIFY(QDir().mkdir(out));
        prompter_->path(QStringLiteral("existingDirectory"), out);
        prompter_->input(QStringLiteral("item"), kConverted);
        trigger(window_.get(), kExtract);

        const Prompt ask = prompter_->prompts.first();
        QCOMPARE(ask.title, QStringLiteral("Extract records into folder"));
        QCOMPARE(ask.dir, QDir(QString::fromStdString(utf8Of(dir_->path()))).absolutePath());
        // A name is the record's index and its id in eight hex digits. The index is the place in
        // the database, not in the filtered table: the second listed record is still number 5.
        QCOMPARE(entriesOf(out), (QStringList{"0-0x0000002a.txt", "5-0x00000009.txt", "manifest.csv", "manifest.json"}));
        QCOMPARE(editing::fileContent(out + QStringLiteral("/5-0x00000009.txt")), QByteArray("Secret Phrase"));
        QCOMPARE(manifestFiles(out), (QStringList{"0-0x0000002a.txt", "5-0x00000009.txt"}));
        QCOMPARE(statusMessage(*window_), QStringLiteral("Extracted 2 records to %1").arg(QDir::toNativeSeparators(out)));
        QVERIFY(!window_->isModified());
    }

    // Each row's answer is pasted into the script below, giving "question=No" or "question=Yes".
    void asksBeforeWritingIntoAFolderThatIsNotEmpty_data() {
        QTest::addColumn<QString>("answer");
        QTest::newRow("No") << "No";
        QTest::newRow("Yes") << "Yes";
    }
    void asksBeforeWritingIntoAFolderThatIsNotEmpty() {
        QFETCH(QString, answer);
        open(sampleFile());
        // The filter leaves one record, so Yes adds exactly one text file and the two manifests.
        window_->filterEdit()->setText(QStringLiteral("hello"));
        const QString out = pathOf(QStringLiteral("busy"));
        QVERIFY(QDir().mkdir(out));
        // This file makes the folder non-empty, and its name matches none of the files to be
        // written, so it must survive either answer.
        writeFileBytes(dir_->file("busy/mine.txt"), bytesOf("mine"));
        prompter_->path(QStringLiteral("existingDirectory"), out);
        prompter_->input(QStringLiteral("item"), kConverted);
        editing::script(*prompter_, {"question=" + answer});
        trigger(window_.get(), kExtract);

        const Prompt question = prompter_->ofKind(QStringLiteral("question")).first();
        QCOMPARE(question.title, QStringLiteral("Extract records"));
        QCOMPARE(question.text, QStringLiteral("The folder %1 is not empty.\nWrite the files into it anyway? Files of "
                                               "the same names are replaced.")
                                    .arg(out));
        if (answer == QLatin1String("No")) {
            QCOMPARE(entriesOf(out), QStringList{"mine.txt"});
        } else {
            QCOMPARE(entriesOf(out), (QStringList{"0-0x0000002a.txt", "manifest.csv", "manifest.json", "mine.txt"}));
        }
        QCOMPARE(editing::fileContent(out + QStringLiteral("/mine.txt")), QByteArray("mine"));
    }

    void cancelledDialogAndFailures() {
        open(sampleFile());
        // An empty path stands for a cancelled folder dialog. No answer for the form is queued,
        // because the command should end before asking for it.
        prompter_->path(QStringLiteral("existingDirectory"), QString());
        trigger(window_.get(), kExtract);
        QCOMPARE(entriesOf(pathOf(QString())), QStringList{"main.idx"});

        // A folder that cannot be made: the reason in a critical box, nothing written.
        const QString blocked = pathOf(QStringLiteral("plain"));
        // A plain file now stands where a parent folder would have to be, so creating "sub" below
        // it fails.
        writeFileBytes(blocked.toStdString(), bytesOf("x"));
        prompter_->path(QStringLiteral("existingDirectory"), blocked + QStringLiteral("/sub"));
        prompter_->input(QStringLiteral("item"), kConverted);
        editing::script(*prompter_, {"critical"});
        trigger(window_.get(), kExtract);
        const Prompt critical = prompter_->ofKind(QStringLiteral("critical")).first();
        QCOMPARE(critical.title, QStringLiteral("Extract records"));
#ifdef Q_OS_WIN
        const int reason = ENOENT;  // Windows says a path through a file is not there
#else
        const int reason = ENOTDIR;
#endif
        // The wording of the reason varies by platform, so it is taken from strerror. The
        // two-argument arg fills both places in one pass, so a percent sign in the path cannot be
        // mistaken for a placeholder.
        QCOMPARE(critical.text, QStringLiteral("Could not create %1/sub: %2").arg(blocked, QString::fromLocal8Bit(std::strerror(reason))));
        QCOMPARE(entriesOf(pathOf(QString())), (QStringList{"main.idx", "plain"}));
    }

    void cancelInTheProgressDialogKeepsCompleteFilesAndTheirManifest() {
        ScopedEnv converter("AOLDB_LIMNCONV", kStandIn);
        // Set before the extraction starts, so that a hanging converter is given up after 1.5
        // seconds.
        window_->converterRunner().timeLimitMs = 1500;
        // Pictures the converter never finishes: each takes the time limit, so the dialog shows.
        const unsigned workers = std::max(1u, std::min(64u, std::thread::hardware_concurrency()));
        FileBuilder file;
        // Rounds enough that Cancel lands before the last, on a busy machine (or under an
        // emulator, where each converter is slow to start) too.
        const unsigned records = workers * 6;
        // The worker figure is held between 1 and 64 because hardware_concurrency may return 0.
        // With 8 threads this makes 48 records, ids 0x500 to 0x52f; if 8 are converted at a time,
        // that is six rounds of 1.5 seconds.
        for (unsigned i = 0; i < records; ++i) file.record(rec(0x500 + i, 'p', bytesOf("JGHANG")));
        open(file);
        const QString out = pathOf(QStringLiteral("out"));
        prompter_->path(QStringLiteral("existingDirectory"), out);
        prompter_->input(QStringLiteral("item"), kConverted);

        bool sawDialog = false;
        QTimer poll;
        poll.setInterval(20);
        // The trigger call below blocks until the extraction ends, so the dialog can only be
        // reached from a timer that fires in the event loop running meanwhile. The lambda refers
        // to locals, which outlive it because the timer is stopped and destroyed in this function.
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<QProgressDialog*>(w);
                if (dialog != nullptr && dialog->isVisible() && !sawDialog) {
                    // Set before the checks so that Cancel is clicked once and a failed check is
                    // not repeated every 20 ms. A failing QCOMPARE here returns from the lambda
                    // only; the test function itself carries on.
                    sawDialog = true;
                    QCOMPARE(dialog->windowTitle(), QStringLiteral("Extract records"));
                    QCOMPARE(dialog->labelText(), QStringLiteral("Extracting %1 records...").arg(records));
                    QPushButton* cancel = dialog->findChild<QPushButton*>();
                    QVERIFY(cancel != nullptr);
                    QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
                    QTest::mouseClick(cancel, Qt::LeftButton);
                }
            }
        });
        poll.start();
        QElapsedTimer clock;
        clock.start();
        trigger(window_.get(), kExtract);
        poll.stop();

        QVERIFY(sawDialog);
        // A limit for a hang, far above the roughly nine seconds of six full rounds. That Cancel
        // took effect is shown by the shorter manifest below.
        QVERIFY2(clock.elapsed() < 60000, "the extraction did not stop after Cancel");
        const QStringList listed = manifestFiles(out);
        QVERIFY(listed.size() < static_cast<qsizetype>(records));
        QStringList expected = listed;
        expected << QStringLiteral("manifest.csv") << QStringLiteral("manifest.json");
        // The manifest's order need not be the sorted one: as text, "10-" comes before "2-". The
        // exact comparison then rules out both unlisted leftovers and listed files that are
        // absent.
        expected.sort();
        QCOMPARE(entriesOf(out), expected);
        // A picture whose conversion ran out of time is written with its original bytes, so each
        // listed file must hold the whole payload.
        for (const QString& name : listed) QCOMPARE(editing::fileContent(out + '/' + name), QByteArray("JGHANG"));
        QCOMPARE(statusMessage(*window_), QStringLiteral("Extraction cancelled: %1 of %2 records written to %3")
                                              .arg(listed.size())
                                              .arg(records)
                                              .arg(QDir::toNativeSeparators(out)));
    }

    // While the records are being written the window takes no input, so nothing can change
    // the document the work reads: keys for Undo and Delete and a dropped database do nothing,
    // and a close or a drop that reaches the window sees the work as running. The work waits
    // until the checks are done (at most ten seconds, then the checks fail).
    void theWindowTakesNoInputWhileTheRecordsAreWritten() {
        open(sampleFile());
        // A real database, so that a drop which did get through would have something valid to
        // open.
        const QString other = writeDatabase(*dir_, QStringLiteral("other.idx"),
                                            FileBuilder().record(rec(1, 't', "other")));
        // One step to undo, and a record selected for Delete.
        editing::touchDocument(*window_, *prompter_);
        selectRecord(*window_, 0);
        const editing::DocumentState before = editing::stateOf(*window_);
        const qsizetype listed = shownRecords(*window_).size();
        // Preparing the document may itself have used prompts, so the later check counts from
        // here.
        const int promptsBefore = static_cast<int>(prompter_->prompts.size());
        const int undoIndex = window_->findChild<QUndoStack*>()->index();
        const QString out = pathOf(QStringLiteral("out"));
        prompter_->path(QStringLiteral("existingDirectory"), out);
        prompter_->input(QStringLiteral("item"), kConverted);

        // Atomic because the hook reads it on a different thread from the one that sets it.
        std::atomic<bool> checked{false};
        bool busyDuringWork = false;
        // Holds the work back until the checks have run. It must not run on the window's thread:
        // sleeping there would keep the timer below from firing, and the wait would last the full
        // ten seconds.
        setBusyWorkHook([&checked] {
            QElapsedTimer waited;
            waited.start();
            while (!checked && waited.elapsed() < 10000) QThread::msleep(5);
        });
        // Queued before the trigger, so it fires once an event loop runs inside that call.
        // Recording busyWorkRunning first proves that the input really arrived during the work.
        QTimer::singleShot(0, this, [&] {
            busyDuringWork = busyWorkRunning();
            QTest::keyClick(window_->tableView(), Qt::Key_Z, Qt::ControlModifier);
            QTest::keyClick(window_->tableView(), Qt::Key_Delete);
            QMimeData mime;
            mime.setUrls({QUrl::fromLocalFile(other)});
            const QPoint at = window_->rect().center();
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            // sendEvent hands the event straight to the window, past any blocking of user input,
            // so this tests the window's own refusal. The enter event goes first, as in a real
            // drag.
            QApplication::sendEvent(window_.get(), &enter);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window_.get(), &drop);
            // Must stay the last step: it releases the work, and input sent after it could arrive
            // when the window is no longer busy.
            checked = true;
        });
        trigger(window_.get(), kExtract);
        // The hook refers to the local flag, so it is removed as soon as the work is over.
        setBusyWorkHook(nullptr);
        // Whatever the window took in would act now at the latest.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();

        QVERIFY(checked);
        QVERIFY(busyDuringWork);
        QVERIFY(!busyWorkRunning());
        QCOMPARE(static_cast<int>(prompter_->prompts.size()), promptsBefore + 2);  // the folder and the form only
        QVERIFY(editing::stateOf(*window_) == before);
        // An undo that got through would have moved the index down by one, and a deletion would
        // have pushed a new step.
        QCOMPARE(window_->findChild<QUndoStack*>()->index(), undoIndex);
        QCOMPARE(manifestFiles(out).size(), listed);
        QCOMPARE(statusMessage(*window_),
                 QStringLiteral("Extracted %1 records to %2").arg(listed).arg(QDir::toNativeSeparators(out)));
    }

    void exportsAsSqlite() {
        const QString db = open(sampleFile());
        const QString out = pathOf(QStringLiteral("records.sqlite"));
        editing::script(*prompter_, {"saveFileName=" + out});
        trigger(window_.get(), kExportSqlite);

        const Prompt ask = prompter_->prompts.first();
        QCOMPARE(ask.title, QStringLiteral("Export as SQLite"));
        // The suggested name is the open file's own with the extension changed, main.idx to
        // main.sqlite, in the same folder.
        QCOMPARE(ask.dir, pathOf(QStringLiteral("main.sqlite")));
        QCOMPARE(ask.filter, QStringLiteral("SQLite databases (*.sqlite *.db);;All files (*)"));
        QCOMPARE(countRecords(out), 7);
        QCOMPARE(statusMessage(*window_), QStringLiteral("Exported 7 records to records.sqlite"));
        QCOMPARE(entriesOf(pathOf(QString())), (QStringList{"main.idx", "records.sqlite"}));

        // Exporting over the open database's own file is refused and leaves it alone.
        const QByteArray before = editing::fileContent(db);
        // The chosen target is the open database itself, so the command must answer with a
        // critical box before it writes a byte.
        editing::script(*prompter_, {"saveFileName=" + db, "critical"});
        trigger(window_.get(), kExportSqlite);
        QCOMPARE(prompter_->ofKind(QStringLiteral("critical")).first().text,
                 db + QStringLiteral(" is the database being exported"));
        QCOMPARE(editing::fileContent(db), before);
    }

    // Original bytes into a folder, one file edited there, File > Pack folder... back into a
    // database: the report names the edited record, the file holds its new bytes, and an
    // untouched folder gives the open file as the writer writes it, byte for byte.
    void originalBytesPackBackThroughPackFolder() {
        const QString db = open(sampleFile());
        // The folder is not created here; the extraction makes it, and so has no reason to ask
        // about existing files.
        const QString out = pathOf(QStringLiteral("raw"));
        prompter_->path(QStringLiteral("existingDirectory"), out);
        prompter_->input(QStringLiteral("item"), kOriginalBytes);
        trigger(window_.get(), kExtract);
        const Prompt form = prompter_->ofKind(QStringLiteral("item")).first();
        // The converted form is offered first and preselected, so original bytes have to be chosen
        // on purpose.
        QCOMPARE(form.items, (QStringList{kConverted, kOriginalBytes}));
        QCOMPARE(form.current, 0);
        QVERIFY(editing::fileContent(out + QStringLiteral("/manifest.json")).contains("\"complete\": true"));

        const QString same = pathOf(QStringLiteral("same.idx"));
        prompter_->path(QStringLiteral("existingDirectory"), out);
        editing::script(*prompter_, {"saveFileName=" + same, "report"});
        trigger(window_.get(), kPackFolder);
        // What the writer makes of the open file (one of its records has a stored offset that is not its place).
        const Bytes repaired = serializeDatabase(loadDatabase(db.toStdString()));
        // Compared with the writer's output, not with the opened file, because writing corrects
        // the stored offset.
        QCOMPARE(editing::fileContent(same), QByteArray(reinterpret_cast<const char*>(repaired.data()),
                                                        static_cast<qsizetype>(repaired.size())));
        // Prompts pile up over the test, so last() picks the report of the latest packing.
        const Prompt untouched = prompter_->ofKind(QStringLiteral("report")).last();
        QCOMPARE(untouched.title, QStringLiteral("Pack folder"));
        QCOMPARE(untouched.text, QStringLiteral("Wrote 7 records to same.idx"));
        QCOMPARE(untouched.detail, QStringLiteral("Every file is as it was extracted."));

        QFile edited(out + QStringLiteral("/5-0x00000009.txt"));
        // WriteOnly truncates the file, so the 12 new bytes replace all 13 old ones. Closing
        // flushes them to disk before the folder is packed.
        QVERIFY(edited.open(QIODevice::WriteOnly));
        edited.write("A new phrase");
        edited.close();
        const QString packed = pathOf(QStringLiteral("packed.idx"));
        prompter_->path(QStringLiteral("existingDirectory"), out);
        editing::script(*prompter_, {"saveFileName=" + packed, "report"});
        trigger(window_.get(), kPackFolder);
        const Prompt report = prompter_->ofKind(QStringLiteral("report")).last();
        QCOMPARE(report.detail, QStringLiteral("replaced idx 5 gid 0x00000009: 13 -> 12 bytes"));
        const Database result = loadDatabase(packed.toStdString());
        QCOMPARE(result.records.size(), std::size_t(7));
        // Compares the decoded payload, so the check is on the text and not on how the record
        // stores it.
        QCOMPARE(decodedPayload(result.records[5]), bytesOf("A new phrase"));
        // Packing writes a separate file, so the open document must stay unmodified.
        QVERIFY(!window_->isModified());

        // A folder without a manifest: the reason in a critical box, nothing written.
        prompter_->path(QStringLiteral("existingDirectory"), pathOf(QString()));
        editing::script(*prompter_, {"saveFileName=" + pathOf(QStringLiteral("none.idx")), "critical"});
        trigger(window_.get(), kPackFolder);
        QVERIFY(prompter_->ofKind(QStringLiteral("critical")).last().text.endsWith(QStringLiteral("holds no manifest.json")));
        QVERIFY(!QFileInfo::exists(pathOf(QStringLiteral("none.idx"))));
    }

    // Pack folder... has an access key of its own in the File menu.
    void packFolderHasItsOwnAccessKey() {
        QMenu* file = nullptr;
        for (QAction* a : window_->menuBar()->actions())
            if (a->text() == QLatin1String("&File")) file = a->menu();
        QVERIFY(file != nullptr);
        int withP = 0;
        for (QAction* a : file->actions()) {
            // Qt underlines the letter after the ampersand: "&Pack folder..." counts as p,
            // "E&xtract records..." as x. Entries without an ampersand, such as separators, give
            // -1 and are skipped.
            const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
            if (amp >= 0 && a->text().mid(amp + 1, 1).toLower() == QLatin1String("p")) ++withP;
        }
        QCOMPARE(withP, 1);
    }
};

// Supplies main with the application object the widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(ExtractTest)
#include "tst_extract.moc"
