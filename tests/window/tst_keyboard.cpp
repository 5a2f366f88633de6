// The window with the keyboard alone and as assistive technology reads it: Tab and F6 between
// regions, keys that select the record they reach, the inspector's tabs and the panes' caret,
// the panes' accessible text, status announcements, and the texts and folders the walk found
// wrong (recent files, dialog folders, the start-up hint, the selection highlight).

#include "app/window/appsettings.h"
#include "app/window/panefindbar.h"
#include "app/window/recordtablemodel.h"
#include "app/window/startup.h"
#include "support_window.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QBuffer>
#include <QSettings>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <cmath>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

namespace {

// Forty text records of 75 characters each: long enough to scroll and page.
FileBuilder manyRecords() {
    FileBuilder file;
    for (int i = 0; i < 40; ++i) {
        QByteArray line = QByteArray::number(i).rightJustified(3, '0') + ' ';
        while (line.size() < 75) line += "abcdefghij";
        file.record(rec(static_cast<std::uint32_t>(100 + i), 't', line.left(75).toStdString()));
    }
    return file;
}


}  // namespace

class KeyboardTest : public ScriptedWindowTest {
    Q_OBJECT

private:
    void activate() {
        QApplication::setActiveWindow(&w());
        QVERIFY(QTest::qWaitForWindowActive(&w(), 5000));
    }
    void focus(QWidget* widget) {
        widget->setFocus(Qt::OtherFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(widget->hasFocus(), 3000);
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    bool isIn(QWidget* region, QWidget* widget) const {
        return widget != nullptr && (widget == region || region->isAncestorOf(widget));
    }

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    // Tab and Shift+Tab leave the table; F6 cycles the regions; arrows stay inside.
    void tabLeavesTheTable() {
        open(sampleFile());
        activate();
        focus(w().tableView());
        const int before = currentRecord(w());
        QTest::keyClick(focused(), Qt::Key_Tab);
        QVERIFY2(!isIn(w().tableView(), focused()), "Tab stayed in the record table");
        QVERIFY(isIn(w().tabWidget(), focused()));
        QCOMPARE(currentRecord(w()), before);  // the inspected record did not change
        QTest::keyClick(focused(), Qt::Key_Tab);  // from the tabs to the shown pane
        QCOMPARE(focused(), w().tabWidget()->currentWidget());
        focus(w().tableView());
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), static_cast<QWidget*>(w().typeCombo()));
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), static_cast<QWidget*>(w().filterEdit()));

        // F6 visits filter, table, the shown pane; Shift+F6 goes back.
        QTest::keyClick(focused(), Qt::Key_F6);
        QCOMPARE(focused(), static_cast<QWidget*>(w().tableView()));
        QTest::keyClick(focused(), Qt::Key_F6);
        QCOMPARE(focused(), w().tabWidget()->currentWidget());
        QTest::keyClick(focused(), Qt::Key_F6);
        QCOMPARE(focused(), static_cast<QWidget*>(w().filterEdit()));
        QTest::keyClick(focused(), Qt::Key_F6, Qt::ShiftModifier);
        QCOMPARE(focused(), w().tabWidget()->currentWidget());

        // Down moves within the table.
        focus(w().tableView());
        QTest::keyClick(focused(), Qt::Key_Down);
        QCOMPARE(focused(), static_cast<QWidget*>(w().tableView()));
        QCOMPARE(currentRecord(w()), before + 1);
    }

    void readerIssuesTabReachesClose() {
        FileBuilder damaged = FileBuilder().record(rec(1, 't', "a")).garbage("junk").record(rec(2, 't', "b"));
        open(damaged);
        activate();
        trigger(&w(), "Reader &issues...");
        QWidget* dialog = reinterpret_cast<QWidget*>(w().readerIssuesDialog());
        QVERIFY(dialog != nullptr);
        auto* issues = dialog->findChild<QTableView*>();
        QApplication::setActiveWindow(dialog);
        QVERIFY(QTest::qWaitForWindowActive(dialog, 5000));
        focus(issues);
        QCOMPARE(issues->accessibleName(), QStringLiteral("Reader issues"));
        QTest::keyClick(issues, Qt::Key_Tab);
        QVERIFY(focused() != issues);
        dialog->close();
    }

    // Ctrl+Home/End and PgUp/PgDn select the record they reach and keep the table at its left.
    void jumpsSelectWhatTheyReach_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("start");
        QTest::addColumn<bool>("toLast");  // else to the first record, or a page away
        QTest::newRow("Ctrl+End") << int(Qt::Key_End) << int(Qt::ControlModifier) << 2 << true;
        QTest::newRow("End") << int(Qt::Key_End) << int(Qt::NoModifier) << 2 << true;
        QTest::newRow("Ctrl+Home") << int(Qt::Key_Home) << int(Qt::ControlModifier) << 30 << false;
        QTest::newRow("PgDn") << int(Qt::Key_PageDown) << int(Qt::NoModifier) << 2 << false;
        QTest::newRow("PgUp") << int(Qt::Key_PageUp) << int(Qt::NoModifier) << 30 << false;
    }
    void jumpsSelectWhatTheyReach() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, start);
        QFETCH(bool, toLast);
        open(manyRecords());
        w().resize(900, 500);
        activate();
        selectRecord(w(), start);
        QTableView* table = w().tableView();
        focus(table);
        table->horizontalScrollBar()->setValue(0);
        QTest::keyClick(table, static_cast<Qt::Key>(key), Qt::KeyboardModifiers(modifiers));
        const int current = currentRecord(w());
        if (toLast) QCOMPARE(current, 39);
        else if (key == Qt::Key_Home) QCOMPARE(current, 0);
        else QVERIFY(current != start);
        QCOMPARE(w().selectedRecordIndexes(), (std::vector<int>{current}));
        QCOMPARE(table->currentIndex().column(), 0);
        QCOMPARE(table->horizontalScrollBar()->value(), 0);
        // Delete asks about the record the user now looks at.
        prompter().button("question", QMessageBox::No);
        QTest::keyClick(table, Qt::Key_Delete);
        QCOMPARE(prompter().prompts.last().text.section(QLatin1Char(' '), 0, 3),
                 QStringLiteral("Delete record idx %1").arg(current));
    }

    void shiftExtendsTheSelection() {
        open(manyRecords());
        activate();
        selectRecord(w(), 5);
        focus(w().tableView());
        QTest::keyClick(w().tableView(), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(w().selectedRecordIndexes().size(), std::size_t(35));
        QVERIFY(w().statusLabel()->text().endsWith(QStringLiteral("  |  35 selected")));
        QTest::keyClick(w().tableView(), Qt::Key_Home, Qt::ControlModifier);
        QVERIFY(!w().statusLabel()->text().contains(QStringLiteral("selected")));
    }

    // Ctrl+Tab and friends switch the inspector's tabs wherever the focus is.
    void inspectorTabsFromAnywhere_data() {
        QTest::addColumn<QString>("from");
        QTest::newRow("table") << "table";
        QTest::newRow("filter") << "filter";
        QTest::newRow("pane") << "pane";
    }
    void inspectorTabsFromAnywhere() {
        QFETCH(QString, from);
        open(sampleFile());
        activate();
        QWidget* start = from == "table" ? static_cast<QWidget*>(w().tableView())
                         : from == "filter" ? static_cast<QWidget*>(w().filterEdit())
                                            : w().tabWidget()->currentWidget();
        focus(start);
        QTabWidget* tabs = w().tabWidget();
        const int first = tabs->currentIndex();
        const int count = tabs->count();
        QTest::keyClick(start, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), (first + 1) % count);
        QTest::keyClick(focused(), Qt::Key_PageDown, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), (first + 2) % count);
        QTest::keyClick(focused(), Qt::Key_PageUp, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), (first + 1) % count);
        QTest::keyClick(focused(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(tabs->currentIndex(), first);
        if (from == "table") QCOMPARE(focused(), static_cast<QWidget*>(w().tableView()));
    }

    // The caret: arrows, Home/End and PgUp/PgDn move it; Shift selects; Ctrl+C copies that part.
    void paneCaretSelects() {
        open(FileBuilder().record(rec(1, 't', "alpha beta\ngamma delta\nepsilon")));
        activate();
        LineView* pane = w().textPane();
        QCOMPARE(w().tabWidget()->currentWidget(), static_cast<QWidget*>(pane));
        focus(pane);
        QCOMPARE(pane->caretOffset(), 0);
        QTest::keyClick(pane, Qt::Key_Right);
        QTest::keyClick(pane, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(pane, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(pane->selectedText(), QStringLiteral("lp"));
        QTest::keyClick(pane, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(pane->selectedText(), QStringLiteral("lpha beta"));
        QTest::keyClick(pane, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(pane->selectedText(), QStringLiteral("lpha beta\ngamma delt"));
        QTest::keyClick(pane, Qt::Key_Home);
        QCOMPARE(pane->hasSelection(), false);
        QCOMPARE(pane->caretOffset(), 11);  // start of the second line
        QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pane->selectedText(), QStringLiteral("gamma delta\nepsilon"));
        QTest::keyClick(pane, Qt::Key_PageUp);
        QCOMPARE(pane->caretOffset(), 7);  // the first line, at most its length in
        QTest::keyClick(pane, Qt::Key_Left);
        QTest::keyClick(pane, Qt::Key_Home, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pane->selectedText(), QStringLiteral("alpha "));
        QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("alpha "));

        // A focused pane draws a frame in the highlight colour; an unfocused one does not.
        const QImage shown = pane->viewport()->grab().toImage();
        const QColor frame = pane->palette().color(QPalette::Highlight);
        QCOMPARE(shown.pixelColor(shown.width() / 2, 1), frame);
        focus(w().tableView());
        const QImage unfocused = pane->viewport()->grab().toImage();
        QVERIFY(unfocused.pixelColor(unfocused.width() / 2, 1) != frame);
    }

    // A screen reader reads the pane's text, caret and selection through the text interface.
    void paneAccessibleText() {
        open(FileBuilder().record(rec(1, 't', "first line\nsecond")));
        LineView* pane = w().textPane();
        QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(pane);
        QVERIFY(reader != nullptr);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("Text"));
        QAccessibleTextInterface* text = reader->textInterface();
        QVERIFY(text != nullptr);
        QCOMPARE(text->characterCount(), 17);
        QCOMPARE(text->text(0, 17), QStringLiteral("first line\nsecond"));
        int start = -1, end = -1;
        QCOMPARE(text->textAtOffset(13, QAccessible::LineBoundary, &start, &end), QStringLiteral("second"));
        QCOMPARE(start, 11);
        QCOMPARE(end, 17);
        QCOMPARE(text->textAtOffset(2, QAccessible::WordBoundary, &start, &end), QStringLiteral("first"));
        QCOMPARE(text->textAtOffset(2, QAccessible::LineBoundary, &start, &end), QStringLiteral("first line\n"));
        text->setSelection(0, 6, 12);
        QCOMPARE(pane->selectedText(), QStringLiteral("line\ns"));
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(start, 6);
        QCOMPARE(end, 12);
        QCOMPARE(text->cursorPosition(), 12);
        // The picture pane and the other controls are named for their purpose.
        QCOMPARE(w().imageScrollArea()->accessibleName(), QStringLiteral("Picture"));
        QCOMPARE(w().filterEdit()->accessibleName(), QStringLiteral("Filter"));
        QCOMPARE(w().typeCombo()->accessibleName(), QStringLiteral("Record type"));
        QCOMPARE(w().tableView()->accessibleName(), QStringLiteral("Records"));
    }

    // Moved and deleted rows say so to a screen reader, not by colour alone.
    void movedRowsSaySo() {
        open(sampleFile());
        const QAbstractItemModel* model = w().recordModel();
        QCOMPARE(model->index(5, RecordTableModel::ColIndex).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("5, moved"));
        QCOMPARE(model->index(4, RecordTableModel::ColIndex).data(Qt::AccessibleTextRole).toString(),
                 QStringLiteral("4, deleted"));
        QVERIFY(model->index(5, RecordTableModel::ColGid).data(Qt::AccessibleDescriptionRole).toString().startsWith(
            QStringLiteral("Moved:")));
        QVERIFY(!model->index(0, RecordTableModel::ColIndex).data(Qt::AccessibleTextRole).isValid());
    }

    // Status texts are status-bar objects whose name is the text: a change of text is a change
    // of name, which assistive technology announces (the events themselves are checked over
    // AT-SPI by the accessible-tree test).
    void statusTextsAreStatusBars() {
        open(sampleFile());
        QTest::keyClicks(w().filterEdit(), "secret");
        QAccessibleInterface* status = QAccessible::queryAccessibleInterface(w().statusLabel());
        QCOMPARE(status->role(), QAccessible::StatusBar);
        QVERIFY(status->text(QAccessible::Name).contains(QStringLiteral("1 of 7 records")));
        w().tabWidget()->setCurrentWidget(w().hexPane());
        trigger(&w(), "Find in &Pane...");
        auto* bar = w().findChild<PaneFindBar*>();
        bar->edit()->setText(QStringLiteral("nothing like this"));
        bar->findNext();
        bool heard = false;
        for (QObject* child : bar->children()) {
            QAccessibleInterface* part = child->isWidgetType() ? QAccessible::queryAccessibleInterface(child) : nullptr;
            heard = heard || (part != nullptr && part->role() == QAccessible::StatusBar &&
                              part->text(QAccessible::Name) == QStringLiteral("Not found"));
        }
        QVERIFY(heard);
    }

    // The hint stays while menus show their tips; the status line is the permanent text.
    void startUpHintStays() {
        const QString empty = pathOf("nothing-here");
        QVERIFY(QDir().mkpath(empty));
        QVERIFY(!autoOpenDatabase(w(), empty));
        const QString hint = QStringLiteral("No AOL main.idx found nearby \u2014 use File \u25b8 Open.");
        QCOMPARE(w().statusLabel()->text(), hint);
        QStatusTipEvent tip{QString()};
        QApplication::sendEvent(&w(), &tip);  // what a menu sends as the pointer crosses it
        QCOMPARE(w().statusLabel()->text(), hint);
    }

    // Recent files are kept absolute and clean; one entry per file; a dead entry goes.
    void recentFilesAreAbsolute() {
        const QString path = open(sampleFile(), QStringLiteral("main.idx"));
        const QString folder = QFileInfo(path).absolutePath();
        const QString saved = QDir::currentPath();
        QVERIFY(QDir::setCurrent(folder));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/sub")));
        QVERIFY(w().openDatabase(QStringLiteral("main.idx")));
        QVERIFY(w().openDatabase(QStringLiteral("sub/../main.idx")));
        QVERIFY(QDir::setCurrent(saved));
        QCOMPARE(recentFiles(), QStringList{QDir::cleanPath(path)});

#ifdef Q_OS_WIN
        // Without privileges Windows makes no symbolic links (QFile::link makes a shortcut): a
        // copy is the entry whose file goes.
        const QString link = pathOf(QStringLiteral("sub/copy.idx"));
        QVERIFY(QFile::copy(path, link));
        w().openDatabase(link);
        QCOMPARE(recentFiles(), (QStringList{link, QDir::cleanPath(path)}));
        const QStringList left{QDir::cleanPath(path)};
#else
        // A link opens under its own name (its notes are beside it), and is the same file.
        const QString link = pathOf(QStringLiteral("sub/link.idx"));
        QVERIFY(QFile::link(path, link));
        w().openDatabase(link);
        QCOMPARE(recentFiles(), QStringList{link});
        const QStringList left;
#endif

        // An entry whose file is gone is removed once the user is told.
        QVERIFY(QFile::remove(link));
        QAction* entry = w().recentMenu()->actions().first();
        prompter().button("warning", QMessageBox::Ok);
        entry->trigger();
        QCOMPARE(prompter().prompts.last().title, QStringLiteral("Open failed"));
        QCOMPARE(recentFiles(), left);
    }

    // Data dialogs start in the database's folder, then in the one last used for data files.
    void dataDialogsStartInAFolderThatFits() {
        const QString path = open(sampleFile());
        const QString folder = QFileInfo(path).absolutePath();
        selectRecord(w(), 0);
        prompter().path("openFileName", QString());
        trigger(&w(), "Replace da&ta...");
        QCOMPARE(prompter().prompts.last().dir, folder);

        const QString elsewhere = pathOf(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QFile data(elsewhere + QStringLiteral("/data.bin"));
        QVERIFY(data.open(QIODevice::WriteOnly));
        data.write("xyz");
        data.close();
        selectRecord(w(), 0);
        prompter().path("openFileName", data.fileName());
        trigger(&w(), "Replace da&ta...");
        selectRecord(w(), 0);
        prompter().path("saveFileName", QString());
        trigger(&w(), "&Export data...");
        QCOMPARE(QFileInfo(prompter().prompts.last().dir).absolutePath(), elsewhere);
    }

    // View > Zoom In, Zoom Out and Actual Size act on the shown tab from the keyboard.
    void zoomFromTheKeyboard() {
        open(sampleFile());
        activate();
        selectRecord(w(), 0);  // a text record: the Text pane is shown
        LineView* pane = w().textPane();
        QCOMPARE(w().tabWidget()->currentWidget(), static_cast<QWidget*>(pane));
        focus(w().tableView());
        const int base = pane->font().pointSize();
        QTest::keyClick(focused(), Qt::Key_Equal, Qt::ControlModifier);
        QCOMPARE(pane->font().pointSize(), base + 1);
        QTest::keyClick(focused(), Qt::Key_Minus, Qt::ControlModifier);
        QTest::keyClick(focused(), Qt::Key_Minus, Qt::ControlModifier);
        QCOMPARE(pane->font().pointSize(), base - 1);
        QCOMPARE(w().hexPane()->font().pointSize(), base);  // only the shown pane
        QTest::keyClick(focused(), Qt::Key_0, Qt::ControlModifier);
        QCOMPARE(pane->font().pointSize(), w().baseFontSize());
    }

    // View > Fit Pictures to Window: off at first; on, each picture starts shrunk to the pane.
    void fitPicturesToWindow() {
        QImage big(3000, 2000, QImage::Format_RGB32);
        big.fill(Qt::darkGreen);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && big.save(&buffer, "PNG"));
        open(FileBuilder().record(rec(1, 't', "a")).record(rec(2, 'p', png.toStdString())));
        QAction* fit = findAction(&w(), QStringLiteral("Fit &Pictures to Window"));
        QVERIFY(fit != nullptr && fit->isCheckable() && !fit->isChecked());
        selectRecord(w(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!w().currentPicture().isNull(), 5000);
        QCOMPARE(w().zoomFactor(), 1.0);
        QVERIFY(w().imageScrollArea()->accessibleDescription().startsWith(QStringLiteral("PNG \u00b7 3000 \u00d7 2000 \u00b7 100%")));
        fit->setChecked(true);
        selectRecord(w(), 0);
        selectRecord(w(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!w().currentPicture().isNull(), 5000);
        QVERIFY(w().zoomFactor() < 1.0);
        const QSize room = w().imageScrollArea()->viewport()->size();
        QVERIFY(w().imageLabel()->width() <= room.width() && w().imageLabel()->height() <= room.height());
        QVERIFY(openSettings()->value(QStringLiteral("view/fitPictures")).toBool());
    }

    // Highlight and glyphs come from one measurement: a selected line is highlighted to its end.
    void selectionHighlightReachesTheLineEnd() {
        QString line;
        while (line.size() < 75) line += QStringLiteral("0123456789");
        line.truncate(75);
        open(FileBuilder().record(rec(1, 't', line.toStdString())));
        LineView* pane = w().textPane();
        QFont font = pane->font();
        font.setPixelSize(13);  // advances that are not whole pixels in most fixed-pitch fonts
        pane->setFont(font);
        w().resize(1200, 600);
        pane->selectAll();
        const QImage shown = pane->viewport()->grab().toImage();
        const QColor highlight = pane->palette().color(QPalette::Highlight);
        const int y = QFontMetrics(font).lineSpacing() / 2;
        int last = -1;
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixelColor(x, y) == highlight) last = x;
        const double textEnd = QFontMetricsF(font).horizontalAdvance(line);
        // Neither short of the last glyph nor running past it.
        QVERIFY2(std::abs(last + 1 - textEnd) <= 1.5,
                 qPrintable(QStringLiteral("highlight ends at %1, text at %2").arg(last + 1).arg(textEnd)));
    }
};

QTEST_MAIN(KeyboardTest)
#include "tst_keyboard.moc"
