// The record commands act only on rows the user selected: several rows at once, the Delete
// key, the table's context menu, copying rows, and panes that never show a record the table
// does not show as selected.

#include "core/vocabulary.h"
#include "support_editing.h"
#include "support_fakeprompter.h"
#include "support_window.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::testing::editing;
using namespace tallow::fixture;

using GidList = QList<std::uint32_t>;

namespace {


// The gids run from 100 to 111, so a record's gid is its index plus 100. Twelve is two more than
// the ten records the delete prompt names.
FileBuilder twelveRecords() {
    FileBuilder file;
    for (int i = 0; i < 12; ++i) file.record(rec(100 + i, 't', "record " + std::to_string(i)));
    return file;
}

}  // namespace

// Drives a real window through clicks, keys and actions, with a scripted prompter answering its
// dialogs. The helpers name records by their index in the database, not by table row, so the tests
// read the same under any sort or filter. Window and prompter are set up afresh around each test
// function, so no selection carries over.
class SelectionTest : public ScriptedWindowTest {
    Q_OBJECT

private:
    // Each step is written kind=answer, in the order the command asks its questions.
    void run(const QString& action, const QStringList& steps) { runCommand(*window_, *prompter_, action, steps); }
    QTableView* table() const { return window_->tableView(); }
    // Finds the record's row as now shown, after sorting and filtering, then the middle of its
    // cell in column 1. The record must be listed: otherwise indexOf gives -1, the index is
    // invalid and the point belongs to no row.
    QPoint centreOfRecord(int record) const {
        const int row = static_cast<int>(shownRecords(*window_).indexOf(record));
        return table()->visualRect(window_->sortProxy()->index(row, 1)).center();
    }
    // The press goes to the viewport because visualRect() gives viewport coordinates; sent to the
    // table itself it would be off by the headers.
    void click(int record, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers, centreOfRecord(record));
    }
    // Turns selected view rows into record indexes. They are sorted because selectedRows()
    // promises no order, so callers can compare with a plain ascending list.
    QList<int> selectedRecords() const {
        QList<int> out;
        const QList<int> rows = shownRecords(*window_);
        for (const QModelIndex& index : table()->selectionModel()->selectedRows()) out.append(rows.at(index.row()));
        std::sort(out.begin(), out.end());
        return out;
    }
    bool enabled(const QString& action) const { return findAction(window_.get(), action)->isEnabled(); }
    // A failed check here returns from this helper only; the calling test is marked failed but
    // runs on.
    void verifyNothingShown() {
        QVERIFY(table()->selectionModel()->selectedRows().isEmpty());
        for (LineView* pane : {window_->atomsPane(), window_->textPane(), window_->hexPane()}) {
            QCOMPARE(pane->toPlainText(), QString());
            QCOMPARE(pane->placeholderText(), QStringLiteral("No record selected."));
        }
        QCOMPARE(window_->imageLabel()->text(), QStringLiteral("(no image)"));
        for (const QString& action : {kDelete, kFlags, kNote, kReplace, kExportData, kCopy})
            QVERIFY2(!enabled(action), qPrintable(action));
    }
    // What the view does when the window gets the focus back: it makes the first row current.
    void focusReturns() {
        QFocusEvent focusIn(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        // Sent directly, so the view has handled it when this returns, whether or not the desktop
        // gives the window the focus.
        QApplication::sendEvent(table(), &focusIn);
    }
    // Every record command, triggered with nothing selected, asks nothing and changes nothing.
    void verifyCommandsDoNothing() {
        // Takes the state of the document and the count of prompts first, since a command could go
        // wrong by asking as well as by editing.
        const DocumentState before = stateOf(*window_);
        const qsizetype prompts = prompter_->prompts.size();
        for (const QString& action : {kDelete, kFlags, kNote, kReplace, kExportData, kCopy})
            trigger(window_.get(), action);
        QCOMPARE(prompter_->prompts.size(), prompts);
        QVERIFY(stateOf(*window_) == before);
    }

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    // Deleting the last listed text record leaves no row selected; a returning focus makes
    // a row current, and no command may act on it.
    void noCommandActsOnAnUnselectedRow() {
        open(sampleFile());
        window_->typeCombo()->setCurrentIndex(3);  // text (t): records 0 and 5
        QCOMPARE(shownRecords(*window_), (QList<int>{0, 5}));
        click(5);
        QCOMPARE(window_->textPane()->toPlainText(), QStringLiteral("Secret Phrase"));
        run(kDelete, {"question=Yes"});
        QCOMPARE(prompter_->prompts.last().text, QStringLiteral("Delete record idx 5 (gid 0x00000009)?"));
        verifyNothingShown();

        focusReturns();
        // Shows that the event did its part: there is a current row now, but current is not
        // selected, and the checks below rest on that difference.
        QVERIFY(table()->currentIndex().isValid());
        verifyNothingShown();
        verifyCommandsDoNothing();

        // Picking a row again shows it and lets the commands act.
        click(0);
        // Record 0 keeps its index, as the deleted record came after it.
        QCOMPARE(window_->textPane()->toPlainText(), QStringLiteral("hello world"));
        QCOMPARE(window_->textPane()->placeholderText(), QString());
        QVERIFY(enabled(kFlags));
    }

    // Edit flags that take the record out of the filter leave nothing selected or shown.
    void editMovingTheRecordOutOfTheFilter() {
        open(sampleFile());
        window_->typeCombo()->setCurrentIndex(3);
        click(0);
        // The low byte of the flags is the type letter: 0x62 is 'b', so the record is no longer a
        // 't' and the filter drops it. Record 5 stays listed, which gives the returning focus a
        // row to make current.
        run(kFlags, {"text=0x0062"});
        QCOMPARE(window_->database().records[0].flags, std::uint16_t('b'));
        verifyNothingShown();
        focusReturns();
        verifyCommandsDoNothing();
    }

    // Two ways to an empty table: the record is still there but hidden, or it is gone.
    void nothingLeftToShow_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("filter matches nothing") << "filter";
        QTest::newRow("last record deleted") << "delete";
    }
    void nothingLeftToShow() {
        QFETCH(QString, how);
        open(FileBuilder().record(rec(5, 't', "alone")));
        // No click is needed: the record is shown on opening, so the empty panes checked later are
        // a real change.
        QCOMPARE(window_->textPane()->toPlainText(), QStringLiteral("alone"));
        if (how == QLatin1String("filter")) QTest::keyClicks(window_->filterEdit(), QStringLiteral("zzzz"));
        else run(kDelete, {"question=Yes"});
        verifyNothingShown();
    }

    void deleteSeveralRecords() {
        open(sampleFile());
        // The plain click replaces whatever was selected on opening; the Ctrl clicks add to it.
        click(1);
        click(3, Qt::ControlModifier);
        click(5, Qt::ControlModifier);
        QCOMPARE(selectedRecords(), (QList<int>{1, 3, 5}));
        QVERIFY(enabled(kDelete));
        // These work on one record at a time, so they are off while several are selected.
        for (const QString& action : {kFlags, kNote, kReplace, kExportData}) QVERIFY(!enabled(action));

        run(kDelete, {"question=Yes"});

        const Prompt ask = prompter_->prompts.last();
        QCOMPARE(ask.title, QStringLiteral("Delete record"));
        QCOMPARE(ask.text, QStringLiteral("Delete 3 records?\nidx 1 (gid 0x00001b58)\nidx 3 (gid 0x00000005)\n"
                                          "idx 5 (gid 0x00000009)"));
        QCOMPARE(ask.defaultButton, QMessageBox::No);
        // Records 0, 2, 4 and 6 of the seven remain, in their old order.
        QCOMPARE(gidsOf(window_->database()), (GidList{42, 0x1a000001, 300, 0x1a2b3c4d}));
        // The selection moves to the record that followed the first deleted one: old index 2, gid
        // 0x1a000001, now index 1.
        QCOMPARE(selectedRecords(), (QList<int>{1}));
        QCOMPARE(window_->undoStack()->undoText(), QStringLiteral("Delete 3 records"));
    }

    // A long selection names its first ten records and counts the rest.
    void deleteManyNamesTheFirstTen() {
        open(twelveRecords());
        table()->selectAll();
        run(kDelete, {"question=No"});
        QString expected = QStringLiteral("Delete 12 records?");
        // Gids are padded to eight hex digits: record 0 has gid 100, shown as 0x00000064, and
        // record 9 has 109, shown as 0x0000006d.
        for (int i = 0; i < 10; ++i) expected += QStringLiteral("\nidx %1 (gid 0x%2)").arg(i).arg(100 + i, 8, 16, QLatin1Char('0'));
        expected += QStringLiteral("\n\u2026 and 2 more");
        QCOMPARE(prompter_->prompts.last().text, expected);
        QCOMPARE(window_->database().records.size(), 12u);
        QVERIFY(!window_->isModified());
    }

    void deleteKey() {
        open(sampleFile());
        QCOMPARE(findAction(window_.get(), kDelete)->shortcut(), QKeySequence(QKeySequence::Delete));
        window_->activateWindow();
        // Shortcuts fire only in the active window, so the key must wait for that.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        click(2);
        QTRY_VERIFY(table()->hasFocus());
        // The answer is set before the key is pressed, because the prompt comes up while the key
        // is being handled.
        script(*prompter_, {"question=No"});
        QTest::keyClick(table(), Qt::Key_Delete);
        QCOMPARE(prompter_->prompts.size(), 1);
        QCOMPARE(prompter_->prompts.last().text, QStringLiteral("Delete record idx 2 (gid 0x1a000001)?"));
        QCOMPARE(prompter_->prompts.last().defaultButton, QMessageBox::No);
        QCOMPARE(window_->database().records.size(), 7u);

        // In the filter box the key edits the text.
        window_->filterEdit()->setFocus();
        window_->filterEdit()->setText(QStringLiteral("hello"));
        window_->filterEdit()->setCursorPosition(0);
        QTest::keyClick(window_->filterEdit(), Qt::Key_Delete);
        QCOMPARE(window_->filterEdit()->text(), QStringLiteral("ello"));
        // Still the one prompt from before: the key took the 'h' and did not reach the delete
        // command.
        QCOMPARE(prompter_->prompts.size(), 1);
    }

    // Ctrl+C copies the selected rows, top to bottom as shown, under a header line; tabs and
    // line breaks inside a cell become spaces.
    void copyRows() {
        open(FileBuilder().record(rec(42, 't', "hi")).record(rec(7, 'b', bytesOf({1}))).record(rec(9, 'p', "x")));
        click(0);
        // The note holds both a line break and a tab, either of which would split the copied row
        // if kept.
        run(kNote, {"multiLineText=two\nlines\tand a tab"});
        table()->sortByColumn(1, Qt::AscendingOrder);  // gid: records 1, 2, 0
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        click(0);
        // Record 0 is clicked first but shown last, so the expected text, with record 1 on top,
        // tells shown order from click order and from file order.
        click(1, Qt::ControlModifier);
        // Emptied first, so that text left from earlier cannot pass for the copy.
        QApplication::clipboard()->clear();
        QTest::keyClick(table(), Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("#\tGID\tGID (hex)\tType\tNote\tFlags\tLength\tOffset\n"
                                "1\t7\t0x00000007\tbinary\t\t0x0062 [-]\t1\t53\n"
                                "0\t42\t0x0000002a\ttext\ttwo lines and a tab\t0x0074 [-]\t2\t25\n"));
    }

    void contextMenu() {
        open(sampleFile());
        QStringList texts;
        // Queued before the event is sent, because the menu holds up sendEvent() until it closes:
        // the timer fires inside the menu's own event loop, reads the entries and closes it. If no
        // menu is up, the list stays empty and the comparison fails.
        QTimer::singleShot(0, this, [&texts] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) return;
            for (QAction* action : menu->actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
            menu->close();
        });
        const QPoint at = centreOfRecord(3);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, table()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table()->viewport(), &event);
        QCOMPARE(texts, (QStringList{kAdd, kDelete, "-", kFlags, kNote, kReplace, kExportData, "-", kCopy}));
    }

    // Export records proposes the selection's first and last records, once the user has
    // chosen the range over the selected records alone.
    void exportRangeFollowsTheSelection() {
        open(twelveRecords());
        // Clicked out of order, so the proposed 2 and 7 must come from the lowest and highest
        // index, not from the first and last click. The range spans six records, of which three
        // are selected.
        click(7);
        click(2, Qt::ControlModifier);
        click(5, Qt::ControlModifier);
        run(kExportRange, {"item=The range 2\u20137", "integer=2", "integer!"});
        QCOMPARE(prompter_->prompts.at(0).text, QStringLiteral("Export the 3 selected records, or the range 2\u20137?"));
        // The prompts come in order: the choice, the first record, then the last; "current" is the
        // value each number prompt proposes.
        QCOMPARE(prompter_->prompts.at(1).current, 2);
        QCOMPARE(prompter_->prompts.at(2).current, 7);
    }
};

// Makes the application object and runs the private slots. The .moc include below is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(SelectionTest)
#include "tst_selection.moc"
