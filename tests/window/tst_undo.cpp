// Undo and redo of every change to the document, the modified state that follows the saved
// state through them, Revert to Saved, and whole-database work off the window's thread.

#include "app/window/busywork.h"
#include "app/window/recordsortproxy.h"
#include "app/window/recordtablemodel.h"
#include "app/window/undocommands.h"
#include "core/reader.h"
#include "support_editing.h"
#include "support_fakeprompter.h"
#include "support_window.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUndoStack>

#include <atomic>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::testing::editing;
using namespace tallow::fixture;

using IndexList = QList<int>;

namespace {


// 0: text, 1: coded binary, 2: picture, 3: a record cut short (declared 1000, holds 5 bytes).
FileBuilder fourRecords() {
    return FileBuilder()
        .headerWords(1, 2, 3, 4)
        .record(rec(10, 't', "ten"))
        .record(rec(11, 'b', bytesOf({1, 2, 3})).enc())
        .record(rec(12, 'p', bytesOf({0x89, 'P', 'N', 'G'})))
        .record(rec(13, 'l', "short").declared(1000));
}

FileBuilder otherFile() {
    return FileBuilder().headerWords(5, 5, 5, 5).record(rec(11, 't', "ELEVEN")).record(rec(20, 'b', bytesOf({4})));
}

FileBuilder newerFile() {
    return FileBuilder()
        .headerWords(9, 8, 7, 6)
        .record(rec(12, 't', "twelve, newer"))
        .record(rec(21, 'b', "GIF89a...").enc())
        .record(rec(22, 'a', bytesOf({0, 0x4d, 0})));
}

// Every field of every record, so that an undo is seen to give back exactly what was there.
// Without `positions`, the offset and the file position are left out: after a save they say
// where the file just written holds each record, which no undo takes back.
QStringList recordFields(const Database& db, bool positions = true) {
    QStringList out;
    for (const Record& r : db.records)
        out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                   .arg(r.gid)
                   .arg(r.length)
                   .arg(r.flags)
                   .arg(r.aux1)
                   .arg(r.aux2)
                   .arg(positions ? r.offset : 0)
                   .arg(positions ? r.filePos : 0)
                   .arg(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(r.payload.data()),
                                                       static_cast<qsizetype>(r.payload.size()))
                                                .toHex()));
    return out;
}

// Payload bytes many records point into, as a loaded file image is.
class Image : public SharedBuffer {
public:
    explicit Image(std::size_t size) : bytes_(size, 0x5a) {}
    const std::uint8_t* data() const override { return bytes_.data(); }
    std::size_t size() const override { return bytes_.size(); }

private:
    Bytes bytes_;
};

// The label of every piece of busy work done while it exists, in turn. Each piece waits
// until its progress dialog has been seen (or ten seconds have passed).
class BusyLabels {
public:
    explicit BusyLabels(MainWindow& window) {
        QObject::connect(&poll_, &QTimer::timeout, &poll_, [this, &window] {
            for (QProgressDialog* dialog : window.findChildren<QProgressDialog*>())
                if (dialog->isVisible() && dialog != lastSeen_) {
                    lastSeen_ = dialog;
                    labels_ << dialog->labelText();
                    ++seen_;
                }
        });
        poll_.start(10);
        setBusyWorkHook([this] {
            const int before = seen_;
            QElapsedTimer waited;
            waited.start();
            while (seen_ == before && waited.elapsed() < 10000) QThread::msleep(5);
        });
    }
    ~BusyLabels() { stop(); }
    BusyLabels(const BusyLabels&) = delete;
    BusyLabels& operator=(const BusyLabels&) = delete;
    QStringList stop() {
        setBusyWorkHook(nullptr);
        poll_.stop();
        return labels_;
    }

private:
    QTimer poll_;
    QStringList labels_;
    std::atomic<int> seen_{0};
    QPointer<QProgressDialog> lastSeen_;
};

}  // namespace

class UndoTest : public ScriptedWindowTest {
    Q_OBJECT

private:
    void run(const QString& action, const QStringList& steps) { runCommand(*window_, *prompter_, action, steps); }
    QAction* undoAction() const { return window_->findChild<QAction*>(QStringLiteral("undoAction")); }
    QAction* redoAction() const { return window_->findChild<QAction*>(QStringLiteral("redoAction")); }
    void selectRecords(const QList<int>& records) { testing::selectRecords(*window_, records); }
    // The records the table has selected, in database order.
    IndexList selectedRecords() const {
        IndexList out;
        const QList<int> rows = shownRecords(*window_);
        for (const QModelIndex& index : window_->tableView()->selectionModel()->selectedRows())
            out.append(rows.at(index.row()));
        std::sort(out.begin(), out.end());
        return out;
    }
    QString title(bool modified) const {
        return QStringLiteral("%1main.idx - Tallowmere").arg(modified ? QStringLiteral("*") : QString());
    }

private slots:
    void init() { setUpWindow(); }
    void cleanup() {
        setBusyWorkHook(nullptr);
        tearDownWindow();
    }

    // Doing a command, undoing it and redoing it saves exactly what doing it, not doing it,
    // and doing it again save; the table shows the record the step touched each time.
    void doUndoRedoSaves_data() {
        QTest::addColumn<IndexList>("selected");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("stepText");
        QTest::addColumn<IndexList>("shownAfterDo");
        QTest::addColumn<IndexList>("shownAfterUndo");
        QTest::addColumn<bool>("changesRecords");

        QTest::newRow("delete one") << IndexList{1} << kDelete << QStringList{"question=Yes"}
                                    << "Delete record idx 1 (gid 0x0000000b)" << IndexList{1} << IndexList{1} << true;
        QTest::newRow("delete the last") << IndexList{3} << kDelete << QStringList{"question=Yes"}
                                         << "Delete record idx 3 (gid 0x0000000d)" << IndexList{2} << IndexList{3}
                                         << true;
        QTest::newRow("delete several") << IndexList{0, 2, 3} << kDelete << QStringList{"question=Yes"}
                                        << "Delete 3 records" << IndexList{0} << IndexList{0, 2, 3} << true;
        QTest::newRow("add") << IndexList{0} << kAdd << QStringList{"text=0x63", "item=text (t)", "multiLineText=new"}
                             << "Add record idx 4 (gid 0x00000063)" << IndexList{4} << IndexList{3} << true;
        QTest::newRow("add over an existing gid")
            << IndexList{0} << kAdd << QStringList{"text=13", "item=text (t)", "multiLineText=longer now", "question=Yes"}
            << "Replace data of idx 3 (gid 0x0000000d)" << IndexList{3} << IndexList{3} << true;
        QTest::newRow("replace data") << IndexList{3} << kReplace << QStringList{"openFileName=@new.bin"}
                                      << "Replace data of idx 3 (gid 0x0000000d)" << IndexList{3} << IndexList{3}
                                      << true;
        QTest::newRow("edit flags") << IndexList{1} << kFlags << QStringList{"text=0x0470"}
                                    << "Edit flags of idx 1 (gid 0x0000000b)" << IndexList{1} << IndexList{1} << true;
        QTest::newRow("merge") << IndexList{2}
                               << kMerge
                               << QStringList{"openFileNames=@b.idx|@newer.idx",
                                              "item=last   (later files override)", "report"}
                               << "Merge 2 files" << IndexList{2} << IndexList{2} << true;
        QTest::newRow("harvest") << IndexList{2} << kHarvest
                                 << QStringList{"openFileName=@newer.idx", "item=overwrite (harvested newer records win)",
                                                "report"}
                                 << "Harvest newer.idx" << IndexList{0} << IndexList{2} << true;
        QTest::newRow("note") << IndexList{1} << kNote << QStringList{"multiLineText=a note"}
                              << "Edit note of idx 1 (gid 0x0000000b)" << IndexList{1} << IndexList{1} << false;
        QTest::newRow("note removed") << IndexList{0} << kNote << QStringList{"multiLineText= "}
                                      << "Edit note of idx 0 (gid 0x0000000a)" << IndexList{0} << IndexList{0} << false;
    }
    void doUndoRedoSaves() {
        QFETCH(IndexList, selected);
        QFETCH(QString, action);
        QFETCH(QStringList, steps);
        QFETCH(QString, stepText);
        QFETCH(IndexList, shownAfterDo);
        QFETCH(IndexList, shownAfterUndo);
        QFETCH(bool, changesRecords);
        writeFileBytes(dir_->file("main.idx.notes"), bytesOf("0000000a\tthe first\n"));
        const QString path = open(fourRecords());
        writeDatabase(*dir_, QStringLiteral("b.idx"), otherFile());
        writeDatabase(*dir_, QStringLiteral("newer.idx"), newerFile());
        writeFileBytes(dir_->file("new.bin"), bytesOf({9, 8, 7}));
        for (QString& step : steps) step.replace(QLatin1Char('@'), pathOf(QString()));
        const QString notesPath = path + QStringLiteral(".notes");

        trigger(window_.get(), "&Save");
        // After each save the records stand where the file now has them.
        const auto savedAsOnDisk = [&] {
            QCOMPARE(recordFields(window_->database()), recordFields(loadDatabase(path.toStdString())));
        };
        savedAsOnDisk();
        const QByteArray notDone = fileContent(path);
        const QByteArray notesNotDone = fileContent(notesPath);
        const QStringList recordsNotDone = recordFields(window_->database(), false);
        QVERIFY(!undoAction()->isEnabled());

        selectRecords(selected);
        run(action, steps);
        QCOMPARE(window_->undoStack()->count(), 1);
        QCOMPARE(undoAction()->text(), "&Undo " + stepText);
        QVERIFY(undoAction()->isEnabled());
        QCOMPARE(window_->isModified(), changesRecords);
        QCOMPARE(selectedRecords(), shownAfterDo);
        trigger(window_.get(), "&Save");
        savedAsOnDisk();
        const QByteArray done = fileContent(path);
        const QByteArray notesDone = fileContent(notesPath);
        const QStringList recordsDone = recordFields(window_->database(), false);
        QCOMPARE(done != notDone, changesRecords);
        QCOMPARE(notesDone != notesNotDone, !changesRecords);

        undoAction()->trigger();
        QCOMPARE(recordFields(window_->database(), false), recordsNotDone);
        QCOMPARE(fileContent(notesPath), notesNotDone);
        QCOMPARE(selectedRecords(), shownAfterUndo);
        QCOMPARE(currentRecord(*window_), shownAfterUndo.first());
        QCOMPARE(redoAction()->text(), "&Redo " + stepText);
        QCOMPARE(window_->isModified(), changesRecords);
        trigger(window_.get(), "&Save");
        QCOMPARE(fileContent(path), notDone);
        savedAsOnDisk();

        redoAction()->trigger();
        QCOMPARE(recordFields(window_->database(), false), recordsDone);
        QCOMPARE(fileContent(notesPath), notesDone);
        QCOMPARE(selectedRecords(), shownAfterDo);
        trigger(window_.get(), "&Save");
        QCOMPARE(fileContent(path), done);
        savedAsOnDisk();
        QVERIFY(!window_->isModified());
    }

    // The "*" and the unsaved-changes prompt follow the saved state through undo and redo.
    void modifiedFollowsTheSavedState() {
        open(fourRecords());
        auto editFlags = [this](const QString& word) {
            selectRecord(*window_, 1);
            run(kFlags, {"text=" + word});
        };
        editFlags(QStringLiteral("0x0162"));
        QCOMPARE(window_->windowTitle(), title(true));

        // Back to what is on disk: nothing to save, no prompt.
        undoAction()->trigger();
        QCOMPARE(window_->windowTitle(), title(false));
        QVERIFY(!window_->isModified());
        QVERIFY(window_->confirmUnsavedChanges());
        QVERIFY(prompter_->ofKind(QStringLiteral("question")).isEmpty());

        redoAction()->trigger();
        QCOMPARE(window_->windowTitle(), title(true));
        trigger(window_.get(), "&Save");
        QCOMPARE(window_->windowTitle(), title(false));

        // Undoing past the save makes the document modified again, and the prompt asks.
        undoAction()->trigger();
        QCOMPARE(window_->windowTitle(), title(true));
        prompter_->button(QStringLiteral("question"), QMessageBox::Cancel);
        QVERIFY(!window_->confirmUnsavedChanges());
        QCOMPARE(prompter_->ofKind(QStringLiteral("question")).size(), 1);
        redoAction()->trigger();
        QCOMPARE(window_->windowTitle(), title(false));

        // A new step after undoing past the save leaves the saved state out of reach.
        undoAction()->trigger();
        editFlags(QStringLiteral("0x0174"));
        undoAction()->trigger();
        QCOMPARE(window_->undoStack()->index(), 0);
        QCOMPARE(window_->windowTitle(), title(true));
        QVERIFY(window_->isModified());
    }

    // Notes are written at once: their steps never mark the document modified.
    void noteStepsLeaveTheDocumentUnmodified() {
        const QString path = open(fourRecords());
        selectRecord(*window_, 2);
        run(kNote, {"multiLineText=kept"});
        QCOMPARE(window_->windowTitle(), title(false));
        QCOMPARE(fileContent(path + ".notes"), QByteArray("0000000c\tkept\n"));

        // A record step and a note step: undoing the record step alone is back to saved.
        selectRecord(*window_, 1);
        run(kFlags, {"text=0x0162"});
        selectRecord(*window_, 0);
        run(kNote, {"multiLineText=second"});
        QVERIFY(window_->isModified());
        undoAction()->trigger();
        QVERIFY(window_->isModified());
        undoAction()->trigger();
        QVERIFY(!window_->isModified());
        QCOMPARE(fileContent(path + ".notes"), QByteArray("0000000c\tkept\n"));
        QCOMPARE(window_->notes().at(12), QStringLiteral("kept"));
        QVERIFY(window_->notes().count(10) == 0);
    }

    void undoAndRedoActions() {
        QAction* undo = undoAction();
        QAction* redo = redoAction();
        QVERIFY(undo && redo);
        QCOMPARE(undo->shortcut(), QKeySequence(QKeySequence::Undo));
        QCOMPARE(redo->shortcut(), QKeySequence(QKeySequence::Redo));
        QVERIFY(!undo->isEnabled());
        QVERIFY(!redo->isEnabled());

        open(fourRecords());
        selectRecord(*window_, 0);
        run(kFlags, {"text=0x0174"});
        QVERIFY(undo->isEnabled());
        QVERIFY(!redo->isEnabled());
        // The standard key runs it, as long as the table (not a text box) has the focus.
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        window_->tableView()->setFocus();
        QTest::keySequence(window_.get(), QKeySequence::Undo);
        QCOMPARE(window_->database().records[0].flags, std::uint16_t('t'));
        QVERIFY(redo->isEnabled());
        QTest::keySequence(window_.get(), QKeySequence::Redo);
        QCOMPARE(window_->database().records[0].flags, std::uint16_t(0x0174));

        // Opening a file starts a new history.
        open(fourRecords());
        QCOMPARE(window_->undoStack()->count(), 0);
        QVERIFY(!undo->isEnabled());
    }

    // A change made without a step clears the history; the document stays modified until saved.
    void changeOutsideTheStackClearsIt() {
        open(fourRecords());
        selectRecord(*window_, 0);
        run(kFlags, {"text=0x0174"});
        WindowTestAccess::deleteRecord(*window_, 3);
        QCOMPARE(window_->undoStack()->count(), 0);
        QVERIFY(window_->isModified());
        trigger(window_.get(), "&Save");
        QVERIFY(!window_->isModified());
    }

    void revertToSaved() {
        const QString path = open(fourRecords());
        QAction* revert = findAction(window_.get(), kRevert);
        QVERIFY(revert);
        QVERIFY(!revert->isEnabled());
        const QStringList saved = recordFields(window_->database());

        selectRecords({0, 1});
        run(kDelete, {"question=Yes"});
        QVERIFY(revert->isEnabled());
        run(kRevert, {"question=No"});
        const Prompt ask = prompter_->prompts.last();
        QCOMPARE(ask.title, QStringLiteral("Revert to Saved"));
        QCOMPARE(ask.text, QStringLiteral("Discard all unsaved changes and reload main.idx from disk?"));
        QCOMPARE(ask.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(ask.defaultButton, QMessageBox::No);
        QCOMPARE(window_->database().records.size(), 2u);

        run(kRevert, {"question=Yes"});
        QCOMPARE(recordFields(window_->database()), saved);
        QCOMPARE(window_->filePath(), path);
        QVERIFY(!window_->isModified());
        QCOMPARE(window_->undoStack()->count(), 0);
        QVERIFY(!revert->isEnabled());
        QCOMPARE(currentRecord(*window_), 0);
    }

    // A delete step keeps the record it took out, sharing its bytes: no copy of the
    // database and no copy of the payload, even at a million records.
    void deleteStepSharesTheBytes() {
        constexpr std::size_t kRecords = 1000000;
        constexpr std::size_t kPayload = 16;
        const auto image = std::make_shared<Image>(kRecords * kPayload);
        Database& db = WindowTestAccess::database(*window_);
        db.valid = true;
        db.records.reserve(kRecords);
        for (std::size_t i = 0; i < kRecords; ++i) {
            Record r = makeRecord(static_cast<std::uint32_t>(i), 'b', Payload(image, i * kPayload, kPayload));
            db.records.push_back(std::move(r));
        }
        window_->recordModel()->setDatabase(&db);
        const int victim = 500000;
        const std::uint8_t* victimBytes = db.records[victim].payload.data();
        const std::uint8_t* nextBytes = db.records[victim + 1].payload.data();
        const long sharersBefore = image.use_count();
        selectRecord(*window_, victim);

        run(kDelete, {"question=Yes"});

        QCOMPARE(db.records.size(), kRecords - 1);
        QCOMPARE(db.records[victim].payload.data(), nextBytes);
        const auto* step = dynamic_cast<const DeleteRecordsCommand*>(window_->undoStack()->command(0));
        QVERIFY(step);
        QCOMPARE(step->removed().size(), 1u);
        QCOMPARE(step->removed().front().first, victim);
        QCOMPARE(step->removed().front().second.payload.data(), victimBytes);
        // Every payload still points into the one image: nothing was copied.
        QCOMPARE(image.use_count(), sharersBefore);

        undoAction()->trigger();
        QCOMPARE(db.records.size(), kRecords);
        QCOMPARE(db.records[victim].payload.data(), victimBytes);
        QCOMPARE(db.records[victim].gid, std::uint32_t(victim));
        QCOMPARE(db.records[kRecords - 1].gid, std::uint32_t(kRecords - 1));
        QCOMPARE(image.use_count(), sharersBefore);
        QCOMPARE(currentRecord(*window_), victim);
    }

    // The table's rows found afresh after an edit, an undo or a note, sorted again, and the
    // passes over every record that follow (column widths, status line) go through busy
    // work at many rows (here from one): each piece shows its progress, and the rows, their
    // order, the selection and the column widths end as they do when the work is done at once.
    void tableResetsAsBusyWork_data() {
        QTest::addColumn<bool>("busy");
        QTest::newRow("at once") << false;
        QTest::newRow("busy work") << true;
    }
    void tableResetsAsBusyWork() {
        QFETCH(bool, busy);
        open(fourRecords());
        window_->sortProxy()->sort(RecordTableModel::ColType, Qt::DescendingOrder);
        auto* proxy = qobject_cast<RecordSortProxy*>(window_->sortProxy());
        QVERIFY(proxy != nullptr);
        if (busy) {
            window_->recordModel()->setLongWorkFrom(1);
            proxy->setLongWorkFrom(1);
        }
        BusyLabels busyWork(*window_);
        QCOMPARE(shownRecords(*window_), (QList<int>{0, 2, 3, 1}));  // text, picture, list, binary
        selectRecords({1});
        run(kFlags, {"text=0x0174"});  // now a text record
        QCOMPARE(shownRecords(*window_), (QList<int>{0, 1, 2, 3}));
        QCOMPARE(selectedRecords(), IndexList{1});
        QCOMPARE(currentRecord(*window_), 1);
        undoAction()->trigger();
        QCOMPARE(shownRecords(*window_), (QList<int>{0, 2, 3, 1}));
        QCOMPARE(selectedRecords(), IndexList{1});
        selectRecords({3});
        run(kNote, {"multiLineText=a note"});
        QCOMPARE(shownRecords(*window_), (QList<int>{0, 2, 3, 1}));
        QCOMPARE(selectedRecords(), IndexList{3});
        QCOMPARE(currentRecord(*window_), 3);
        const QStringList labels = busyWork.stop();
        // The widths measured as busy work are those measured at once.
        const auto widths = [this] {
            QList<int> out;
            for (int column = 0; column < RecordTableModel::ColumnCount; ++column)
                out << window_->tableView()->columnWidth(column);
            return out;
        };
        const QList<int> measured = widths();
        window_->recordModel()->setLongWorkFrom(1500000);
        proxy->setLongWorkFrom(1500000);
        undoAction()->trigger();
        redoAction()->trigger();
        QCOMPARE(widths(), measured);
        QCOMPARE(shownRecords(*window_), (QList<int>{0, 2, 3, 1}));

        // Rows found, rows sorted, then the column widths and (after an edit) the status line.
        const QString filtering = QStringLiteral("Filtering records\u2026");
        const QString sorting = QStringLiteral("Sorting records\u2026");
        const QString updating = QStringLiteral("Updating the table\u2026");
        const QStringList expected = {filtering, sorting, updating, updating, filtering, sorting,
                                      updating,  updating, filtering, sorting, updating};
        QCOMPARE(labels, busy ? expected : QStringList{});
        QVERIFY(window_->findChildren<QProgressDialog*>().isEmpty());
        QVERIFY(QApplication::overrideCursor() == nullptr);
    }

    // A sidecar of many notes is read and written as busy work when a note is set, undone
    // and redone; what it holds afterwards is what writing it at once gives.
    void largeSidecarIsWrittenAsBusyWork() {
        QByteArray sidecar;
        for (std::uint32_t gid = 0x1000; gid < 0x1000 + 20000; ++gid)
            sidecar += QByteArray::number(gid, 16).rightJustified(8, '0') + "\tnoted\n";
        writeFileBytes(dir_->file("main.idx.notes"), Bytes(sidecar.begin(), sidecar.end()));
        const QString path = open(fourRecords());
        const QString notesPath = path + QStringLiteral(".notes");
        QCOMPARE(window_->notes().size(), std::size_t(20000));

        BusyLabels busyWork(*window_);
        selectRecords({1});
        run(kNote, {"multiLineText=a note"});
        const QByteArray set = fileContent(notesPath);
        QVERIFY(set.contains("0000000b\ta note\n"));
        QCOMPARE(set.size(), sidecar.size() + qsizetype(strlen("0000000b\ta note\n")));
        undoAction()->trigger();
        QCOMPARE(fileContent(notesPath), sidecar);
        redoAction()->trigger();
        QCOMPARE(fileContent(notesPath), set);
        QCOMPARE(window_->notes().size(), std::size_t(20001));
        QCOMPARE(selectedRecords(), IndexList{1});
        // Written once when set; read (to keep a note written elsewhere) and written each way back.
        const QString saving = QStringLiteral("Saving main.idx.notes\u2026");
        QCOMPARE(busyWork.stop(), QStringList(5, saving));
    }

    // Slow whole-database work shows a progress dialog while the window keeps running, and
    // ends exactly as quick work does.
    void progressDialogOnSlowWork_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("label");
        QTest::newRow("open") << "open" << "Opening main.idx\u2026";
        QTest::newRow("save") << "save" << "Saving main.idx\u2026";
        QTest::newRow("merge") << "merge" << "Reading b.idx\u2026";
        QTest::newRow("export records") << "export" << "Exporting records\u2026";
        QTest::newRow("harvest") << "harvest" << "Reading newer.idx\u2026";
        QTest::newRow("save as AOL 4.0") << "saveAs40" << "Down-converting\u2026";
    }
    void progressDialogOnSlowWork() {
        QFETCH(QString, command);
        QFETCH(QString, label);
        const QString path = writeDatabase(*dir_, QStringLiteral("main.idx"), fourRecords());
        const QString other = writeDatabase(*dir_, QStringLiteral("b.idx"), otherFile());
        const QString newer = writeDatabase(*dir_, QStringLiteral("newer.idx"), newerFile());
        if (command != QLatin1String("open")) window_->openDatabase(path);
        if (command == QLatin1String("save")) {
            selectRecord(*window_, 0);
            run(kFlags, {"text=0x0174"});
        }

        // The work waits until the dialog has been seen (or ten seconds have passed).
        std::atomic<bool> seen{false};
        QString seenLabel;
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            for (QProgressDialog* dialog : window_->findChildren<QProgressDialog*>())
                if (dialog->isVisible()) {
                    seenLabel = dialog->labelText();
                    seen = true;
                }
        });
        poll.start(10);
        setBusyWorkHook([&seen] {
            QElapsedTimer waited;
            waited.start();
            while (!seen && waited.elapsed() < 10000) QThread::msleep(5);
        });
        if (command == QLatin1String("open")) window_->openDatabase(path);
        else if (command == QLatin1String("save")) trigger(window_.get(), "&Save");
        else if (command == QLatin1String("merge"))
            run(kMerge, {"openFileNames=" + other, "item=first  (current + earlier files win)", "report"});
        else if (command == QLatin1String("harvest"))
            run(kHarvest, {"openFileName=" + newer, "item=keep current (4.0 records win on collision)", "report"});
        else if (command == QLatin1String("saveAs40"))
            run(QStringLiteral("Save As AOL &4.0 (down-convert)..."),
                {QStringLiteral("item=Keep everything \u2014 carry binary through unchanged (lossless)"),
                 "saveFileName=" + pathOf("out.idx"), "report"});
        else
            run(kExportRange, {"integer=1", "integer=2", "saveFileName=" + pathOf("out.idx")});
        setBusyWorkHook(nullptr);
        poll.stop();

        QVERIFY(seen);
        QCOMPARE(seenLabel, label);
        QVERIFY(window_->findChildren<QProgressDialog*>().isEmpty());
        QVERIFY(QApplication::overrideCursor() == nullptr);
        if (command == QLatin1String("open")) {
            QCOMPARE(gidsOf(window_->database()), (QList<std::uint32_t>{10, 11, 12, 13}));
            QCOMPARE(currentRecord(*window_), 0);
        } else if (command == QLatin1String("save")) {
            QCOMPARE(loadDatabase(path.toStdString()).records[0].flags, std::uint16_t(0x0174));
            QVERIFY(!window_->isModified());
        } else if (command == QLatin1String("merge")) {
            QCOMPARE(gidsOf(window_->database()), (QList<std::uint32_t>{10, 11, 12, 13, 20}));
        } else if (command == QLatin1String("harvest")) {
            QCOMPARE(gidsOf(window_->database()), (QList<std::uint32_t>{10, 11, 12, 13, 21, 22}));
        } else if (command == QLatin1String("saveAs40")) {
            QCOMPARE(gidsOf(loadDatabase(pathOf("out.idx").toStdString())), (QList<std::uint32_t>{10, 11, 12, 13}));
            QVERIFY(!window_->isModified());
        } else {
            QCOMPARE(gidsOf(loadDatabase(pathOf("out.idx").toStdString())), (QList<std::uint32_t>{11, 12}));
        }
    }
};

QTEST_MAIN(UndoTest)
#include "tst_undo.moc"
