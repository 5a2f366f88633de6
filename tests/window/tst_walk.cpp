// What a new user trips over: keys that must reach the document, lists that must not move
// the selection, counts and column widths that follow every change, a find highlight that
// sits on its match, a usable layout whatever was remembered, clear answers to failed
// opens and merges, unique access keys in every menu, and readable row colours in every theme.

#include "app/headless/filenames.h"
#include "app/window/appsettings.h"
#include "app/window/busywork.h"
#include "app/window/columnwidths.h"
#include "app/window/panefindbar.h"
#include "app/window/readerissuesdialog.h"
#include "app/window/recordtablemodel.h"
#include "app/window/startup.h"
#include "app/window/theme.h"
#include "core/reader.h"
#include "support_window.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <thread>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

namespace {

// Three records with garbage between the first two and after the last: two reader issues.
FileBuilder damagedFile() {
    // The records get indexes 0 to 3. The first junk run lies between indexes 0 and 1, so the
    // record after it is 1. The second run has no record after it. The Reader issues test needs
    // both cases.
    return FileBuilder()
        .record(rec(10, 't', "first"))
        .garbage("junk between the records")
        .record(rec(11, 'a', bytesOf({0x00, 0x01, 0x00})))
        .record(rec(12, 't', "third"))
        .record(rec(13, 't', "fourth"))
        .garbage("junk at the end");
}

// Gids run upward from firstGid without gaps, so a record's index is its gid minus firstGid: with
// the default, index 3 has gid 1003. The export test counts on this to turn gids back into
// indexes.
FileBuilder numberedFile(std::uint32_t count, std::uint32_t firstGid = 1000) {
    FileBuilder file;
    for (std::uint32_t i = 0; i < count; ++i) file.record(rec(firstGid + i, 't', "record text"));
    return file;
}

// The WCAG contrast ratio: each channel is made linear, the three are weighted into a luminance
// from 0 to 1, and the lighter is divided by the darker with 0.05 added to both. Black and white
// give 1.05 / 0.05 = 21, equal colours give 1, and the order of the arguments does not matter.
double contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The access keys of a menu's items ('&' followed by a character other than '&').
QStringList accessKeys(const QStringList& texts) {
    QStringList keys;
    for (const QString& text : texts)
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] != QLatin1Char('&')) continue;
            // A doubled '&' is a literal ampersand. Both characters are skipped, or the second
            // would pair with whatever follows it: "A && &B" must give "b".
            if (text[i + 1] == QLatin1Char('&')) {
                ++i;
                continue;
            }
            // Lower case, because "&Find" and "&file" answer to the same key and have to collide
            // in the uniqueness check.
            keys << text.mid(i + 1, 1).toLower();
            // The first key of a text is the one that counts. A text without a key adds nothing,
            // so the result can be shorter than the input.
            break;
        }
    return keys;
}

// Clicks the issue in `row` of the Reader issues list, as the user would.
void clickIssue(ReaderIssuesDialog* dialog, int row) {
    QTableView* view = dialog->issueView();
    // visualRect() answers in viewport coordinates, which is why the click below goes to the
    // viewport and not to the view. The row has to be scrolled into sight and the dialog shown, or
    // the point would miss the cell.
    const QRect cell = view->visualRect(view->model()->index(row, 1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

// Parts of the status line are split at "  |  " and counted from 0, so this is the second one,
// such as "1 of 7 records".
QString recordsPart(MainWindow& w) { return w.statusLabel()->text().section(QStringLiteral("  |  "), 1, 1); }

}  // namespace

// Qt Test runs init() and cleanup() around each test function and each of its data rows, so every
// row starts from a newly set up window. The _data functions run outside that pair and cannot use
// w(). Dialogs are answered by the prompter: a test queues the answers first, then triggers the
// action that asks, then looks at the recorded prompts.
class WalkTest : public ScriptedWindowTest {
    Q_OBJECT

private:
    void activate() {
        // A widget has keyboard focus only while its window is the active one, so tests that check
        // hasFocus() or send keys call this first. Activation arrives through the event loop,
        // hence the wait.
        QApplication::setActiveWindow(&w());
        QVERIFY(QTest::qWaitForWindowActive(&w(), 5000));
    }
    // The cast lets QCOMPARE, which wants the same type on both sides, take plain int literals.
    int recordCount() { return static_cast<int>(w().database().records.size()); }

private slots:
    void init() { setUpWindow(); }
    void cleanup() {
        tearDownWindow();
        // The theme belongs to the application, not to the window, so it would outlive
        // tearDownWindow() and colour the next test.
        applyTheme(Theme::System);
    }

    // ---- Keys that belong to the document ----

    void undoKeysReachTheDocumentFromTheFilterBox() {
        open(sampleFile());
        activate();
        selectRecord(w(), 1);
        // Queued before the trigger, because the question is asked while the action runs.
        prompter().button(QStringLiteral("question"), QMessageBox::Yes);
        trigger(&w(), QStringLiteral("&Delete record"));
        QCOMPARE(recordCount(), 6);

        QLineEdit* filter = w().filterEdit();
        filter->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(filter->hasFocus(), 5000);
        // The filter box is empty and has no edits of its own, so the key has to pass through to
        // the document: undo brings 6 records back to 7, and redo with Shift takes them to 6
        // again.
        QTest::keyClick(filter, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(recordCount(), 7);
        QTest::keyClick(filter, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(recordCount(), 6);

        // Text of its own to undo: the filter box takes the key, the document stays.
        QTest::keyClicks(filter, "hello");
        // One undo takes back all five typed letters, since the line edit joins consecutive typing
        // into one step.
        QTest::keyClick(filter, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(filter->text(), QString());
        QCOMPARE(recordCount(), 6);
        // ... and with nothing left to undo the next one is the document's again.
        QTest::keyClick(filter, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(recordCount(), 7);
        QCOMPARE(filter->text(), QString());
    }

    // Delete deletes records from the table only; in the filter box it edits the text.
    void deleteKeyActsOnTheTableOnly() {
        open(sampleFile());
        activate();
        QLineEdit* filter = w().filterEdit();
        filter->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(filter->hasFocus(), 5000);
        QTest::keyClicks(filter, "hel");
        // Home puts the cursor before the "h", so that Delete has a character to remove. At the
        // end of the text it would do nothing and the test would prove nothing.
        QTest::keyClick(filter, Qt::Key_Home);
        QTest::keyClick(filter, Qt::Key_Delete);
        QCOMPARE(filter->text(), QStringLiteral("el"));
        QCOMPARE(recordCount(), 7);
        // No prompt at all means the key never reached the record deletion, not merely that the
        // deletion was declined.
        QVERIFY(prompter().prompts.isEmpty());

        // Left in place, "el" would still filter the table while a record is being selected.
        filter->clear();
        w().tableView()->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(w().tableView()->hasFocus(), 5000);
        selectRecord(w(), 2);
        prompter().button(QStringLiteral("question"), QMessageBox::Yes);
        QTest::keyClick(w().tableView(), Qt::Key_Delete);
        // Exactly one question: the key must not be handled twice, once by the table and once by
        // the menu action.
        QCOMPARE(prompter().ofKind(QStringLiteral("question")).size(), 1);
        QCOMPARE(recordCount(), 6);
    }

    // ---- The Reader issues list ----

    void readerIssuesMoveTheSelectionOnlyWhenChosen() {
        open(damagedFile(), QStringLiteral("damaged.idx"));
        QCOMPARE(w().database().issues.size(), 2u);
        selectRecord(w(), 3);
        trigger(&w(), QStringLiteral("Reader &issues..."));
        ReaderIssuesDialog* dialog = w().readerIssuesDialog();
        QVERIFY(QTest::qWaitForWindowExposed(dialog, 5000));
        dialog->issueView()->setFocus();
        // Giving an item view the focus can make its first row current without anyone choosing it.
        // Running the pending events lets any selection change caused by that show up before the
        // check.
        QApplication::processEvents();
        QCOMPARE(w().selectedRecordIndexes(), std::vector<int>{3});

        // The first issue lies before record 1.
        clickIssue(dialog, 0);
        QCOMPARE(w().selectedRecordIndexes(), std::vector<int>{1});
        // Choosing the highlighted issue again goes to it again.
        selectRecord(w(), 3);
        // The row is already current, so the click changes no current index. This passes only if
        // the click itself is acted on, not just a change of the current row.
        clickIssue(dialog, 0);
        QCOMPARE(w().selectedRecordIndexes(), std::vector<int>{1});
        // The keyboard chooses too: the next issue has no record after it.
        selectRecord(w(), 3);
        // Down moves from issue 0 to issue 1, the junk after the last record. There is nothing to
        // go to, so the status line gives the position and the selection stays on record 3.
        QTest::keyClick(dialog->issueView(), Qt::Key_Down);
        QCOMPARE(statusMessage(w()), QStringLiteral("No record starts at or after position %1.")
                                         .arg(w().database().issues[1].filePos));
        QCOMPARE(w().selectedRecordIndexes(), std::vector<int>{3});

        // Opened again over another selection: still nothing moves.
        dialog->close();
        // The dialog pointer fetched earlier is used again after close(). That works only as long
        // as the window keeps one dialog and closing it does not delete it.
        selectRecord(w(), 2);
        trigger(&w(), QStringLiteral("Reader &issues..."));
        QVERIFY(QTest::qWaitForWindowExposed(dialog, 5000));
        QApplication::processEvents();
        QCOMPARE(w().selectedRecordIndexes(), std::vector<int>{2});
    }

    // ---- The status line's count ----

    void countFollowsNoteEditsUnderAFilter() {
        open(sampleFile());
        selectRecord(w(), 0);
        prompter().input(QStringLiteral("multiLineText"), QStringLiteral("marked"));
        trigger(&w(), QStringLiteral("Record &note..."));
        // Only record 0 carries the note, so the filter leaves one row of seven.
        QTest::keyClicks(w().filterEdit(), "marked");
        QCOMPARE(w().sortProxy()->rowCount(), 1);
        QCOMPARE(recordsPart(w()), QStringLiteral("1 of 7 records"));

        // Removing the note empties the table; its undo shows the row again.
        selectRecord(w(), 0);
        // Accepting an empty text removes the note. The record then no longer matches the filter,
        // so the row must leave the table and the count must drop, although the filter text itself
        // has not changed.
        prompter().input(QStringLiteral("multiLineText"), QString());
        trigger(&w(), QStringLiteral("Record &note..."));
        QCOMPARE(w().sortProxy()->rowCount(), 0);
        QCOMPARE(recordsPart(w()), QStringLiteral("0 of 7 records"));
        // Undo and redo change the note without going through the dialog, so the filter and the
        // count have to follow the data and not the menu action.
        w().undoStack()->undo();
        QCOMPARE(w().sortProxy()->rowCount(), 1);
        QCOMPARE(recordsPart(w()), QStringLiteral("1 of 7 records"));
        w().undoStack()->redo();
        QCOMPARE(recordsPart(w()), QStringLiteral("0 of 7 records"));
    }

    // ---- The find bar ----

    void escapeClosesTheFindBar_data() {
        QTest::addColumn<QString>("from");
        QTest::newRow("its text box") << "bar";
        QTest::newRow("the shown pane") << "pane";
        QTest::newRow("the table") << "table";
    }
    void escapeClosesTheFindBar() {
        QFETCH(QString, from);
        open(sampleFile());
        activate();
        selectRecord(w(), 0);
        // The text pane must be the current tab: a hidden pane could not take the focus, and the
        // find bar works on the pane being shown.
        w().tabWidget()->setCurrentWidget(w().textPane());
        trigger(&w(), QStringLiteral("Find in &Pane..."));
        auto* bar = w().findChild<PaneFindBar*>();
        QVERIFY(bar != nullptr);
        QVERIFY(bar->isVisible());
        // The casts give all three branches one common type, which the conditional expression
        // needs.
        QWidget* target = from == "bar" ? static_cast<QWidget*>(bar->edit())
                          : from == "pane" ? static_cast<QWidget*>(w().textPane())
                                           : static_cast<QWidget*>(w().tableView());
        target->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(target->hasFocus(), 5000);
        QTest::keyClick(target, Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
        // From its text box the focus goes to the pane it searched; elsewhere it stays.
        QCOMPARE(QApplication::focusWidget(), from == "bar" ? w().textPane() : target);
    }

    // The highlight of a match and the match's glyphs come from one measurement, in a font
    // whose advance is not a whole number of pixels.
    void findHighlightSitsOnItsMatch_data() {
        // An advance rounded per character drifts further with each column. An error of 0.4 pixels
        // is 8.8 pixels at column 22 and 28 pixels at column 70, far beyond the one pixel allowed
        // below.
        QTest::addColumn<int>("column");
        QTest::newRow("column 22") << 22;
        QTest::newRow("column 70") << 70;
    }
    void findHighlightSitsOnItsMatch() {
        QFETCH(int, column);
        LineView view;
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        bool fractional = false;
        // Takes the first pixel size at which the advance of '0' is more than 0.2 away from a
        // whole number. An advance of 8.4 is 0.4 away and is taken; 9.1 is only 0.1 away and the
        // search goes on. With a whole advance, rounding errors could not show.
        for (int pixels = 9; pixels <= 30 && !fractional; ++pixels) {
            font.setPixelSize(pixels);
            const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('0'));
            fractional = std::abs(advance - std::round(advance)) > 0.2;
        }
        if (!fractional) QSKIP("no fixed-pitch font with a fractional advance here");
        view.setFont(font);
        view.resize(1200, 120);
        // replace() swaps one character for a space and keeps the length, so "news" starts exactly
        // at index `column`. The "!" after it keeps the end of the match apart from the end of the
        // line.
        const QString line = QString(column, QLatin1Char('x')).replace(3, 1, QLatin1Char(' ')) + QStringLiteral("news!");
        view.setPlainText(line + QStringLiteral("\nsecond line"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view, 5000));
        QVERIFY(view.find(QStringLiteral("news"), true));

        // Grabbing the viewport leaves out the frame, so a pixel's x can be compared directly with
        // text widths measured from 0.
        const QImage shot = view.viewport()->grab().toImage();
        const QRgb highlight = view.palette().color(QPalette::Highlight).rgb();
        // The top row of the line: above the letters, so that no glyph covers the band's ends.
        const int y = 1;
        // -1 means that no highlighted pixel has been found yet; the scan keeps the first and the
        // last x that match.
        int left = -1, right = -1;
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixel(x, y) != highlight) continue;
            if (left < 0) left = x;
            right = x;
        }
        QVERIFY2(left >= 0, "no highlight drawn");
        const QFontMetricsF metrics(font);
        const qreal textLeft = metrics.horizontalAdvance(line.left(column));
        const qreal textRight = metrics.horizontalAdvance(line.left(column + 4));
        QVERIFY2(std::abs(left - textLeft) <= 1.0,
                 qPrintable(QStringLiteral("highlight starts at %1, the match at %2").arg(left).arg(textLeft)));
        // `right` is the last coloured pixel, so the band ends one further on: pixels 10 to 19 end
        // at 20.
        QVERIFY2(std::abs(right + 1 - textRight) <= 1.0,
                 qPrintable(QStringLiteral("highlight ends at %1, the match at %2").arg(right + 1).arg(textRight)));
    }

    // ---- Column widths ----

    // The widest flags text is the widest as drawn, not the one with the most characters or
    // a stand-in low byte.
    void flagsWidthComesFromTheActualTexts_data() {
        QTest::addColumn<QList<int>>("flags");
        QTest::addColumn<QString>("widest");
        // With digits counted as 2 and everything else as 1, "0x0362" measures 11, while the same
        // text ending in "ff" would measure 9. Measuring with "ff" would make the column too
        // narrow.
        QTest::newRow("digits wider than ff") << QList<int>{0x0362} << "0x0362 [comp|enc]";
        QTest::newRow("the wider of two words") << QList<int>{0x0174, 0x0162} << "0x0162 [comp]";
        // Both numbers measure 11 here, so the names decide: " [comp|enc|del]" adds 15, which
        // makes 26.
        QTest::newRow("names decide") << QList<int>{0x0774, 0x0462} << "0x0774 [comp|enc|del]";
    }
    void flagsWidthComesFromTheActualTexts() {
        QFETCH(QList<int>, flags);
        QFETCH(QString, widest);
        Database db;
        for (int word : flags) {
            db.records.push_back(makeRecord(1, 'b', Payload()));
            // Set after makeRecord(), so the flags hold exactly the word from the data row,
            // whatever makeRecord() put there.
            db.records.back().flags = static_cast<std::uint16_t>(word);
        }
        // A font where digits are twice as wide as anything else.
        const auto width = [](const QString& text) {
            qreal w = 0;
            for (QChar c : text) w += c.isDigit() ? 2 : 1;
            return w;
        };
        QCOMPARE(widestColumnTexts(db, nullptr, QLocale::c(), 60, width)[RecordTableModel::ColFlags], widest);
    }

    // In the real window every cell of the Flags column fits without being cut.
    void flagsCellsFitTheirColumn() {
        FileBuilder file;
        // Only the high byte is passed on as flags: 0x3f62 gives 0x3f00. The whole word serves as
        // the gid, which keeps the gids distinct.
        for (std::uint16_t word : {0x0362, 0x0174, 0x3f62, 0x0161})
            file.record(rec(word, 'b', "x").withFlags(static_cast<std::uint16_t>(word & 0xff00)));
        open(file);
        QTableView* view = w().tableView();
        QStyleOptionViewItem option;
        option.initFrom(view);
        // The delegate measures with the option's font, so it has to be the table's own. Otherwise
        // the width needed would belong to a different font from the one drawn.
        option.font = view->font();
        option.fontMetrics = view->fontMetrics();
        for (int row = 0; row < w().sortProxy()->rowCount(); ++row) {
            const QModelIndex index = w().sortProxy()->index(row, RecordTableModel::ColFlags);
            const int needed = view->itemDelegate()->sizeHint(option, index).width();
            QVERIFY2(needed <= view->columnWidth(RecordTableModel::ColFlags),
                     qPrintable(index.data().toString() + QStringLiteral(": %1 > %2").arg(needed).arg(
                                                                  view->columnWidth(RecordTableModel::ColFlags))));
        }
    }

    // A long note widens the Note column; its undo narrows it again. A width set by hand stays.
    void columnWidthsFollowTheDataBothWays() {
        open(numberedFile(5));
        QTableView* view = w().tableView();
        // Taken before any note exists. The undo below must return to exactly this width.
        const int noteBefore = view->columnWidth(RecordTableModel::ColNote);
        view->horizontalHeader()->resizeSection(RecordTableModel::ColLength, 97);  // as a drag does

        selectRecord(w(), 2);
        prompter().input(QStringLiteral("multiLineText"), QString(200, QLatin1Char('w')));
        trigger(&w(), QStringLiteral("Record &note..."));
        // The margin of 100 pixels makes sure the column really grew with the 200 letters and did
        // not just shift by a few pixels.
        QVERIFY(view->columnWidth(RecordTableModel::ColNote) > noteBefore + 100);
        // The note makes the columns fit themselves again, and that must pass over the one resized
        // by hand.
        QCOMPARE(view->columnWidth(RecordTableModel::ColLength), 97);

        w().undoStack()->undo();
        QCOMPARE(view->columnWidth(RecordTableModel::ColNote), noteBefore);
        QCOMPARE(view->columnWidth(RecordTableModel::ColLength), 97);
    }

    // ---- The remembered layout ----

    void rememberedSplitterIsClamped_data() {
        QTest::addColumn<int>("table");
        QTest::addColumn<int>("inspector");
        QTest::newRow("table at width 0") << 0 << 1000;
        QTest::newRow("table a sliver") << 40 << 960;
        QTest::newRow("inspector at width 0") << 1000 << 0;
        QTest::newRow("a usable split") << 450 << 550;
    }
    void rememberedSplitterIsClamped() {
        QFETCH(int, table);
        QFETCH(int, inspector);
        {
            // A throwaway splitter produces a genuine saved state. The handle's width is added to
            // its size so that the two panes share exactly 1000 pixels, the sum in every data row.
            QSplitter remembered;
            remembered.addWidget(new QWidget);
            remembered.addWidget(new QWidget);
            remembered.resize(1000 + remembered.handleWidth(), 400);
            remembered.setSizes({table, inspector});
            // Stored before the MainWindow below is created, so that the window finds it as its
            // remembered layout.
            rememberBytes(QStringLiteral("window/splitter"), remembered.saveState());
        }
        MainWindow window(nullptr, &prompter());
        window.resize(760, 500);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, 5000));
        // The splitter gets its real size only once the shown window has been laid out; sizes read
        // earlier would mean nothing.
        QTRY_VERIFY_WITH_TIMEOUT(window.splitter()->width() > 600, 5000);
        auto usable = [&window] {
            const QList<int> sizes = window.splitter()->sizes();
            const int total = sizes[0] + sizes[1];
            // The table needs at least a third and the inspector at least a fifth, with a pixel of
            // slack for integer rounding. For a total of 750, the table needs 249 and the
            // inspector 149.
            return sizes[0] * 3 >= total - 3 && sizes[1] * 5 >= total - 5;
        };
        QTRY_VERIFY_WITH_TIMEOUT(usable(), 5000);
        const QList<int> sizes = window.splitter()->sizes();
        // Of the data rows only 450 and 550 passes the condition below, as 1350 and 2750 both
        // reach 1000. At 750 pixels a kept share of 45 percent is about 337, and 337 * 3 = 1011 is
        // above 780. A table cut back to a third gives 750 and fails.
        const int total = sizes[0] + sizes[1];
        // A usable split is left alone: the table keeps more than the least it may have.
        if (table * 3 >= table + inspector && inspector * 5 >= table + inspector)
            QVERIFY(sizes[0] * 3 > total + 30);
    }

    void rememberedGeometryIsClamped_data() {
        QTest::addColumn<QRect>("remembered");
        QTest::newRow("far off the screen") << QRect(-9000, -9000, 700, 500);
        QTest::newRow("shrunk to nothing") << QRect(10, 10, 20, 10);
        QTest::newRow("larger than the screen") << QRect(0, 0, 9000, 7000);
    }
    void rememberedGeometryIsClamped() {
        QFETCH(QRect, remembered);
        {
            QWidget shaped;
            shaped.setMinimumSize(1, 1);
            shaped.setGeometry(remembered);
            // The shape is saved from a plain widget that is never shown, so no window manager can
            // correct the odd rectangle first.
            rememberBytes(QStringLiteral("window/geometry"), shaped.saveGeometry());
        }
        MainWindow window(nullptr, &prompter());
        // The window is not shown either: the geometry checked below comes from the restoring
        // itself, not from the window system.
        QVERIFY(window.restoreRememberedGeometry());
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect shown = window.geometry();
        QVERIFY2(available.contains(shown), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(shown.x())
                                                           .arg(shown.y())
                                                           .arg(shown.width())
                                                           .arg(shown.height())));
        // On a screen smaller than the minimum, filling the available area is enough: 600
        // available pixels require 600, and 1920 require 640.
        QVERIFY(shown.width() >= std::min(640, available.width()));
        QVERIFY(shown.height() >= std::min(400, available.height()));
    }

    // ---- Export records with a selection that has gaps ----

    void exportRecordsAsksAboutGaps_data() {
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<QString>("choice");  // empty: no question expected
        QTest::addColumn<QList<int>>("written");
        QTest::newRow("gaps, the selected records") << QList<int>{3, 11} << "The 2 selected records" << QList<int>{3, 11};
        // Selected in the order 11, 3 on purpose: the range must still be named and written from
        // the lower to the higher.
        QTest::newRow("gaps, the range") << QList<int>{11, 3} << "The range 3\u201311"
                                         << QList<int>{3, 4, 5, 6, 7, 8, 9, 10, 11};
        QTest::newRow("contiguous") << QList<int>{4, 5, 6} << "" << QList<int>{4, 5, 6};
    }
    void exportRecordsAsksAboutGaps() {
        QFETCH(QList<int>, selected);
        QFETCH(QString, choice);
        QFETCH(QList<int>, written);
        open(numberedFile(14));
        for (int i = 0; i < selected.size(); ++i) {
            const QModelIndex index = w().sortProxy()->index(selected[i], 0);
            // The first row replaces whatever was selected and the later ones are added, which is
            // how the selection gets its gaps.
            w().tableView()->selectionModel()->select(
                index, (i == 0 ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                           QItemSelectionModel::Rows);
        }
        if (!choice.isEmpty()) prompter().input(QStringLiteral("item"), choice);
        const bool range = choice.isEmpty() || choice.startsWith(QLatin1String("The range"));
        // A range is confirmed by two numbers, the first and then the last record. Exporting just
        // the selected records asks for none, so none are queued.
        if (range) prompter().integer(written.first()).integer(written.last());
        const QString out = pathOf(QStringLiteral("out.idx"));
        prompter().path(QStringLiteral("saveFileName"), out);
        trigger(&w(), QStringLiteral("Export re&cords to .idx..."));

        const QList<Prompt> items = prompter().ofKind(QStringLiteral("item"));
        if (choice.isEmpty()) {
            QVERIFY(items.isEmpty());
        } else {
            QCOMPARE(items.size(), 1);
            QCOMPARE(items[0].text, QStringLiteral("Export the 2 selected records, or the range 3\u201311?"));
            QCOMPARE(items[0].items, (QStringList{"The 2 selected records", "The range 3\u201311"}));
        }
        // The first number box must already hold the start of the range: 3 for the selection with
        // gaps, 4 for the contiguous one.
        if (range) QCOMPARE(prompter().ofKind(QStringLiteral("integer")).first().current, written.first());
        const Database db = loadDatabase(out.toStdString());
        QVERIFY(db.valid);
        QList<int> gids;
        // Gids start at 1000, so gid 1003 is record 3. Reading the written file back shows which
        // records really went out, and in which order.
        for (const Record& r : db.records) gids << static_cast<int>(r.gid) - 1000;
        QCOMPARE(gids, written);
    }

    // ---- Merge and harvest ----

    // Undoing a merge gives back the selection and the scroll position from before it.
    void undoOfAMergeRestoresTheView() {
        open(numberedFile(300));
        // Gids from 5000 do not meet those from 1000 to 1299, so the merge drops no duplicates and
        // gives 300 + 20 = 320 records.
        const QString other = writeDatabase(*dir_, "other.idx", numberedFile(20, 5000));
        QTableView* view = w().tableView();
        const std::vector<int> chosen{150, 152};
        QItemSelectionModel* selection = view->selectionModel();
        selection->select(w().sortProxy()->index(152, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        // Select without Clear keeps row 152 while 150 becomes current. With two selected rows and
        // a separate current one, restoring just one of these would be noticed.
        selection->setCurrentIndex(w().sortProxy()->index(150, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // The top row is not a selected one, so merely scrolling the selection back into sight
        // would not satisfy the check after the undo.
        view->scrollTo(w().sortProxy()->index(140, 0), QAbstractItemView::PositionAtTop);
        QCOMPARE(view->rowAt(0), 140);

        prompter().acceptMessages();
        prompter().paths({other});
        prompter().input(QStringLiteral("item"), QStringLiteral("first  (current + earlier files win)"));
        trigger(&w(), QStringLiteral("&Merge files into current..."));
        QCOMPARE(recordCount(), 320);
        view->scrollToTop();
        // Record 310 exists only after the merge. The undo removes it, and the old selection has
        // to come back from what was saved, not from what is selected now.
        selectRecord(w(), 310);

        w().undoStack()->undo();
        QCOMPARE(recordCount(), 300);
        QCOMPARE(w().selectedRecordIndexes(), chosen);
        QCOMPARE(currentRecord(w()), 150);
        QCOMPARE(view->rowAt(0), 140);
        // Redo comes back to the view after the step.
        w().undoStack()->redo();
        // Record 310 was selected when the undo was made, so that is the view the redo must return
        // to.
        QCOMPARE(w().selectedRecordIndexes(), std::vector<int>{310});
    }

    // ---- Failed opens ----

    void openFailedSaysWhy_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("error");
        QTest::newRow("a file that has gone") << "gone.idx" << ENOENT;
        QTest::newRow("a folder") << "folder.idx" << EISDIR;
    }
    void openFailedSaysWhy() {
        QFETCH(QString, name);
        QFETCH(int, error);
        const QString path = pathOf(name);
        // The folder is really created, so that opening fails because of what it is. The other
        // name is never created at all.
        if (error == EISDIR) QVERIFY(QDir().mkpath(path));
        prompter().acceptMessages();
        w().openDatabase(path);
        const QList<Prompt> warnings = prompter().ofKind(QStringLiteral("warning"));
        QCOMPARE(warnings.size(), 1);
        QCOMPARE(warnings[0].title, QStringLiteral("Open failed"));
        // The reason is built from the same error number through systemReason(), so the expected
        // wording follows the platform.
        QCOMPARE(warnings[0].text, QStringLiteral("cannot open file: ") + path + QLatin1Char('\n') + systemReason(error));
    }

    // A name that begins with '-' is most likely a mistyped switch: the box says so.
    void unknownSwitchIsNamed_data() {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<bool>("hint");
        QTest::newRow("--bogus") << "--bogus" << true;
        QTest::newRow("-x") << "-x" << true;
        QTest::newRow("a plain name") << "no-such-database.idx" << false;
    }
    void unknownSwitchIsNamed() {
        QFETCH(QString, argument);
        QFETCH(bool, hint);
        const QString before = QDir::currentPath();
        // The arguments are relative names. From the test's own directory they name no existing
        // file, so every row fails to open.
        QVERIFY(QDir::setCurrent(QString::fromStdString(dir_->path().string())));
        prompter().acceptMessages();
        openAtStartup(w(), {argument}, QString());
        // Restored before the checks, because a failing check returns at once and would leave
        // later tests in the wrong directory.
        QDir::setCurrent(before);
        const QList<Prompt> warnings = prompter().ofKind(QStringLiteral("warning"));
        QCOMPARE(warnings.size(), 1);
        const QString line = QStringLiteral("Not a known option. To open a file of this name, use ./%1.").arg(argument);
        // The last line holds either the hint or the system's reason, never both. The first line,
        // checked next, repeats the argument as it was typed and not as a full path.
        QCOMPARE(warnings[0].text.section(QLatin1Char('\n'), -1), hint ? line : systemReason(ENOENT));
        QVERIFY(warnings[0].text.startsWith(QStringLiteral("cannot open file: ") + argument + QLatin1Char('\n')));
    }

    // ---- Access keys ----

    // Every menu of the window, with the texts of its items.
    void accessKeysAreUniqueInEveryMenu_data() {
        QTest::addColumn<QStringList>("texts");
        // Added before the window is built, so that its menus can include an entry for a recent
        // file.
        addRecentFile(QStringLiteral("/tmp/one.idx"));
        // A window of its own, because this runs before init() has set one up. No action is
        // triggered, so it needs no prompter.
        MainWindow window(nullptr, nullptr);
        QStringList titles;
        for (QAction* action : window.menuBar()->actions()) titles << action->text();
        QTest::newRow("menu bar") << titles;
        // findChildren() searches the whole tree, so submenus are checked as well, each as a data
        // row of its own.
        for (const QMenu* menu : window.findChildren<QMenu*>()) {
            QStringList texts;
            for (const QAction* action : menu->actions())
                if (!action->isSeparator()) texts << action->text();
            const QString name = menu->title().isEmpty() ? menu->objectName() : menu->title();
            QTest::newRow(qPrintable(name.isEmpty() ? QStringLiteral("(untitled menu)") : name)) << texts;
        }
        // Removes the recent file again, so that the remembered settings do not leak into the
        // tests that follow.
        clearSettings();
    }
    void accessKeysAreUniqueInEveryMenu() {
        QFETCH(QStringList, texts);
        // A key must occur once among the items of the same menu: "&Save" beside "&Select" gives
        // "s" twice and fails. The same key in two different menus is fine, as each menu is a
        // separate row.
        const QStringList keys = accessKeys(texts);
        for (const QString& key : keys)
            QVERIFY2(keys.count(key) == 1,
                     qPrintable(QStringLiteral("'%1' is the access key of more than one of: ").arg(key) +
                                texts.join(QStringLiteral(" | "))));
    }

    // ---- Themes ----

    void rowColoursReadInEveryTheme_data() {
        QTest::addColumn<int>("theme");
        QTest::newRow("System") << int(Theme::System);
        QTest::newRow("Light") << int(Theme::Light);
        QTest::newRow("Dark") << int(Theme::Dark);
    }
    void rowColoursReadInEveryTheme() {
        QFETCH(int, theme);
        applyTheme(static_cast<Theme>(theme));
        open(sampleFile());
        QApplication::processEvents();
        const QPalette palette = w().tableView()->palette();
        auto colourOf = [this](int record) {
            const QList<int> rows = shownRecords(w());
            // Looks the record up among the shown ones to find its row, so the colour belongs to
            // the right record however the table is sorted.
            return w().sortProxy()->index(static_cast<int>(rows.indexOf(record)), 1).data(Qt::ForegroundRole).value<QColor>();
        };
        const QColor deleted = colourOf(4);
        const QColor moved = colourOf(5);
        for (const QColor& colour : {deleted, moved})
            for (const auto role : {QPalette::Base, QPalette::AlternateBase}) {
                // Rows alternate between two backgrounds and a record can land on either, so each
                // colour has to be readable on both.
                const QColor behind = palette.color(QPalette::Active, role);
                // 4.5 is the least contrast WCAG level AA asks for in text of normal size.
                QVERIFY2(contrast(colour, behind) >= 4.5,
                         qPrintable(colour.name() + " on " + behind.name() +
                                    QStringLiteral(": %1").arg(contrast(colour, behind))));
            }
        // The table's ordinary text reads as well.
        QVERIFY(contrast(palette.color(QPalette::Text), palette.color(QPalette::Base)) >= 4.5);
    }

    void themeMenuAppliesAndKeepsTheChoice() {
        trigger(&w(), QStringLiteral("&Dark"));
        QCOMPARE(currentTheme(), Theme::Dark);
        QCOMPARE(rememberedTheme(), Theme::Dark);
        QCOMPARE(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
        QCOMPARE(QApplication::palette().color(QPalette::Base), darkPalette().color(QPalette::Base));
        // Widgets take over the application's palette through events, hence the wait. Lightness
        // runs from 0 to 255, so below 128 is the dark half.
        QTRY_VERIFY_WITH_TIMEOUT(w().tableView()->palette().color(QPalette::Base).lightness() < 128, 5000);

        trigger(&w(), QStringLiteral("&Light"));
        QCOMPARE(rememberedTheme(), Theme::Light);
        QVERIFY(QApplication::palette().color(QPalette::Base).lightness() >= 128);

        trigger(&w(), QStringLiteral("&System"));
        QCOMPARE(rememberedTheme(), Theme::System);
        QCOMPARE(currentTheme(), Theme::System);
    }

    // ---- Cancelling whole-database work ----

    // After Cancel the dialog stays up, saying so, until the work has stopped.
    void cancelKeepsTheDialogUntilTheWorkStops() {
        // These two are shared between the work and the timer. The work's second loop waits
        // without calling progress(), so it can be released only if it runs off the GUI thread
        // while that thread goes on handling events.
        std::atomic<bool> noticed{false};
        std::atomic<bool> release{false};
        bool sawCancelling = false;
        QProgressDialog* seen = nullptr;
        QTimer poke;
        poke.setInterval(20);
        connect(&poke, &QTimer::timeout, this, [&] {
            // First phase: look for the dialog on each tick until it is visible, then press its
            // button once.
            if (seen == nullptr) {
                seen = w().findChild<QProgressDialog*>();
                if (seen != nullptr && seen->isVisible())
                    if (auto* button = seen->findChild<QPushButton*>()) button->click();
                // A dialog that exists but is not visible yet is forgotten, so the next tick tries
                // again.
                if (seen != nullptr && !seen->isVisible()) seen = nullptr;
                return;
            }
            // Second phase: the work knows it was cancelled but has not returned. This is exactly
            // the time in which the dialog must stay up. It is looked up afresh, since `seen`
            // would dangle if the dialog had already been deleted.
            if (noticed && !release) {
                QProgressDialog* dialog = w().findChild<QProgressDialog*>();
                sawCancelling = dialog != nullptr && dialog->isVisible() &&
                                dialog->labelText() == QStringLiteral("Cancelling\u2026");
                // Set whatever was seen, so that a failed check lets the work end at once instead
                // of running to its deadline.
                release = true;
            }
        });
        poke.start();
        runCancellableBusyWork(&w(), QStringLiteral("Extract records"), QStringLiteral("Extracting 9 records..."),
                               [&](const BusyProgressFn& progress) {
                                   // One deadline bounds both loops. If the cancel never arrives,
                                   // the work still ends, sawCancelling stays false and the test
                                   // fails instead of hanging.
                                   const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
                                   // progress() returning false is how the work learns of the
                                   // cancel.
                                   while (progress(1, 9) && std::chrono::steady_clock::now() < deadline)
                                       std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                   noticed = true;
                                   // Winding down takes a while.
                                   while (!release && std::chrono::steady_clock::now() < deadline)
                                       std::this_thread::sleep_for(std::chrono::milliseconds(5));
                               });
        poke.stop();
        QVERIFY(noticed);
        QVERIFY(sawCancelling);
        // By the time the call returns, the dialog must be gone and not merely hidden.
        QVERIFY(w().findChild<QProgressDialog*>() == nullptr);
    }
};

// Supplies main() with the application object the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this .cpp and not in a header.
QTEST_MAIN(WalkTest)
#include "tst_walk.moc"
