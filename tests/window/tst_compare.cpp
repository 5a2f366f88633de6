// File > Compare with...: the comparison beside the table, the records side by side with what
// differs highlighted, and "Take B's version" as one undoable step.

#include "app/window/comparisonview.h"
#include "core/vocabulary.h"
#include "support_editing.h"
#include "support_fakeprompter.h"
#include "support_window.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QUndoStack>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::testing::editing;
using namespace tallow::fixture;

namespace {

const QString kCompare = QStringLiteral("Compare &with...");
// An upper limit for the QTRY_ checks, which go on as soon as their condition holds; it is not a
// fixed delay.
constexpr int kWaitMs = 5000;

// Side A. Gids 1 to 4 stand at indexes 0 to 3, so gid 2 is "idx 1" in the undo texts below.
FileBuilder currentFile() {
    return FileBuilder()
        .headerWords(1, 2, 3, 4)
        .record(rec(1, 't', "one"))
        .record(rec(2, 't', "hello world"))
        .record(rec(3, 'a', bytesOf({0, 0x4d, 0})))
        .record(rec(4, 'b', bytesOf({1, 2, 3, 4})));
}

// gid 2 and 3 changed, 5 added, 4 removed.
FileBuilder otherFile() {
    // The header words equal those of currentFile(), which leaves the records as the only
    // difference.
    return FileBuilder()
        .headerWords(1, 2, 3, 4)
        .record(rec(1, 't', "one"))
        .record(rec(2, 't', "hello WORLD!"))
        .record(rec(3, 'a', bytesOf({0, 0x4e, 0})))
        .record(rec(5, 'p', "pic"));
}

using Ranges = QList<QPair<int, int>>;

}  // namespace

class CompareTest : public ScriptedWindowTest {
    Q_OBJECT

private:
    const Database& db() const { return window_->database(); }
    ComparisonView* view() const { return window_->comparisonView(); }
    QWidget* inspector() const { return window_->tabWidget(); }

    // Opens the current file and compares it with the other one.
    void compare() {
        open(currentFile(), QStringLiteral("a.idx"));
        const QString other = writeDatabase(*dir_, QStringLiteral("b.idx"), otherFile());
        // The scripted answer has the form kind=value: the command's file dialog is answered with
        // the path of b.idx.
        runCommand(*window_, *prompter_, kCompare, {"openFileName=" + other});
        QVERIFY(view() != nullptr);
        // The view may appear only after events have run, so its visibility is polled.
        QTRY_VERIFY_WITH_TIMEOUT(view()->isVisible(), kWaitMs);
    }

    // The tests below rely on these columns: 0 the sign, 2 the gid, 3 and 4 the record's index in
    // A and in B, 5 what differs.
    QString column(int row, int col) const { return view()->list()->model()->index(row, col).data().toString(); }

    // Chooses the listed difference for this gid.
    void choose(std::uint32_t gid) {
        // Rows are matched by the gid's text form, so 5 is looked up as "0x00000005". This finds
        // the row wherever the list puts it, but only while the kind filter shows it.
        const QString hex = QString::fromStdString(gidText(gid));
        for (int row = 0; row < view()->list()->model()->rowCount(); ++row) {
            if (column(row, 2) == hex) {
                view()->selectRow(row);
                QCOMPARE(view()->currentEntry().has_value(), true);
                return;
            }
        }
        // Reached only when no row matched, as the loop returns on a hit.
        QFAIL(qPrintable("no difference listed for " + hex));
    }

    QString paneText(ComparisonView::Pane pane, ComparisonView::Side side) const {
        return view()->pane(pane, side)->toPlainText();
    }

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void listsTheDifferencesBesideTheTable() {
        compare();
        // isVisibleTo() asks whether the inspector itself was hidden, whatever the state of the
        // window around it.
        QVERIFY(!inspector()->isVisibleTo(window_.get()));
        QCOMPARE(window_->splitter()->widget(1), static_cast<QWidget*>(view()));
        // A holds gids 1, 2, 3, 4 and B holds 1, 2, 3, 5: gid 1 is the same, 2 and 3 changed, 4 is
        // gone and 5 is new.
        QVERIFY(view()->countsLabel()->text().contains(
            QStringLiteral("A: 4 records, B: 4 records; 1 same, 2 changed, 1 removed, 1 added")));
        QVERIFY(view()->countsLabel()->text().contains(QStringLiteral("b.idx")));
        QAbstractItemModel* list = view()->list()->model();
        QCOMPARE(list->rowCount(), 4);
        // B's order, the removed record at its place in A (after gid 3, before what B adds).
        const QStringList signs = {column(0, 0), column(1, 0), column(2, 0), column(3, 0)};
        QCOMPARE(signs, (QStringList{"~", "~", "-", "+"}));
        QCOMPARE(column(0, 2), QStringLiteral("0x00000002"));
        QCOMPARE(column(0, 3), QStringLiteral("1"));
        QCOMPARE(column(0, 4), QStringLiteral("1"));
        // "hello world" is 11 bytes long and "hello WORLD!" is 12.
        QCOMPARE(column(0, 5), QStringLiteral("payload (length 11 -> 12)"));
        // A removed record has no index in B and an added one has none in A, so that cell stays
        // blank.
        QCOMPARE(column(2, 4), QString());
        QCOMPARE(column(3, 3), QString());
        // Each kind in its sign's colour.
        const DiffKind kinds[] = {DiffKind::Changed, DiffKind::Changed, DiffKind::Removed, DiffKind::Added};
        // The expected colour is worked out from the view's own palette, so the check holds under
        // a light or a dark theme.
        for (int row = 0; row < 4; ++row)
            QCOMPARE(list->index(row, 2).data(Qt::ForegroundRole).value<QColor>(),
                     diffKindColour(kinds[row], view()->palette()));

        // The filter by kind.
        QComboBox* kind = view()->kindFilter();
        // Entries are found by their text, so the order of the kinds in the box does not matter
        // here.
        kind->setCurrentIndex(kind->findText(QStringLiteral("Added (only in B)")));
        QCOMPARE(list->rowCount(), 1);
        QCOMPARE(column(0, 2), QStringLiteral("0x00000005"));
        kind->setCurrentIndex(kind->findText(QStringLiteral("Changed")));
        QCOMPARE(list->rowCount(), 2);
        // The first entry lists all kinds again.
        kind->setCurrentIndex(0);
        QCOMPARE(list->rowCount(), 4);

        // The open document was not changed.
        QVERIFY(!w().isModified());
        QCOMPARE(db().records.size(), 4u);
    }

    void showsAChangedPairSideBySide() {
        compare();
        choose(2);
        QCOMPARE(view()->panes()->currentIndex(), int(ComparisonView::TextPane));
        QCOMPARE(paneText(ComparisonView::TextPane, ComparisonView::SideA), QStringLiteral("hello world"));
        QCOMPARE(paneText(ComparisonView::TextPane, ComparisonView::SideB), QStringLiteral("hello WORLD!"));
        // Ranges are pairs of start and length. "hello " takes 6 characters, so the change starts
        // at 6: "world" is 5 long here, "WORLD!" 6 on the other side.
        QCOMPARE(view()->highlights(ComparisonView::TextPane, ComparisonView::SideA), (Ranges{{6, 5}}));
        QCOMPARE(view()->highlights(ComparisonView::TextPane, ComparisonView::SideB), (Ranges{{6, 6}}));
        // Bytes 6 to 10 (and 11, only in B): their hex digits, and their run of characters.
        QCOMPARE(view()->highlights(ComparisonView::HexPane, ComparisonView::SideA),
                 (Ranges{{28, 2}, {31, 2}, {35, 2}, {38, 2}, {41, 2}, {67, 5}}));
        // In these dumps the digits of byte n start at column 10 + 3n for bytes 6 and 7, and at 11
        // + 3n from byte 8 on, because of a wider gap in the middle. That gives 28 for byte 6, 35
        // for byte 8 and 44 for byte 11. Characters start at column 61, so byte 6 is at 67.
        QCOMPARE(view()->highlights(ComparisonView::HexPane, ComparisonView::SideB),
                 (Ranges{{28, 2}, {31, 2}, {35, 2}, {38, 2}, {41, 2}, {44, 2}, {67, 6}}));
        // Reads the text under two of the ranges, which ties the column numbers to what they are
        // meant to cover.
        const QString hexA = paneText(ComparisonView::HexPane, ComparisonView::SideA);
        QCOMPARE(hexA.mid(28, 2), QStringLiteral("77"));  // 'w'
        QCOMPARE(hexA.mid(67, 5), QStringLiteral("world"));

        // Atom records: the listing lines that differ.
        choose(3);
        QCOMPARE(view()->panes()->currentIndex(), int(ComparisonView::AtomsPane));
        for (const auto side : {ComparisonView::SideA, ComparisonView::SideB}) {
            const Ranges lines = view()->highlights(ComparisonView::AtomsPane, side);
            // Without this the loop below would pass when nothing is highlighted.
            QVERIFY(!lines.isEmpty());
            const QString text = paneText(ComparisonView::AtomsPane, side);
            const auto otherSide = side == ComparisonView::SideA ? ComparisonView::SideB : ComparisonView::SideA;
            const QStringList otherLines = paneText(ComparisonView::AtomsPane, otherSide).split(u'\n');
            // Every highlighted line is one the other side does not hold.
            for (const auto& [start, length] : lines) {
                QString line = text.mid(start, length);
                // A range may take in the line's end, while split() drops it from the other side's
                // lines; both must be in the same form to compare.
                if (line.endsWith(u'\n')) line.chop(1);
                QVERIFY2(!otherLines.contains(line), qPrintable(line));
            }
        }

        // A record only one side holds shows alone.
        choose(5);
        QCOMPARE(paneText(ComparisonView::HexPane, ComparisonView::SideA), QString());
        QVERIFY(paneText(ComparisonView::HexPane, ComparisonView::SideB).contains(QStringLiteral("|pic|")));
        // With no record on the other side there is nothing to differ from, so nothing is marked.
        QVERIFY(view()->highlights(ComparisonView::HexPane, ComparisonView::SideB).isEmpty());
    }

    // The index in the step's text is the one in A. Gid 5 stands at index 3 in B but becomes idx 4
    // after A's four records; gid 4 is named by the index 3 it had before it was removed.
    void takeBsVersionIsOneUndoableStep_data() {
        QTest::addColumn<quint32>("gid");
        QTest::addColumn<QList<quint32>>("gidsAfter");
        QTest::addColumn<QString>("step");
        QTest::newRow("changed") << 2u << QList<quint32>{1, 2, 3, 4}
                                 << QStringLiteral("Take B's version of idx 1 (gid 0x00000002)");
        QTest::newRow("added") << 5u << QList<quint32>{1, 2, 3, 4, 5}
                               << QStringLiteral("Take B's version of idx 4 (gid 0x00000005)");
        QTest::newRow("removed") << 4u << QList<quint32>{1, 2, 3}
                                 << QStringLiteral("Take B's version of idx 3 (gid 0x00000004)");
    }

    void takeBsVersionIsOneUndoableStep() {
        QFETCH(quint32, gid);
        QFETCH(QList<quint32>, gidsAfter);
        QFETCH(QString, step);
        compare();
        // A copy, since db() returns a reference to the live document, which the click is about to
        // change.
        const Database before = db();
        choose(gid);
        QVERIFY(view()->takeButton()->isEnabled());
        QTest::mouseClick(view()->takeButton(), Qt::LeftButton);

        QCOMPARE(w().undoStack()->count(), 1);
        QCOMPARE(w().undoStack()->undoText(), step);
        QVERIFY(w().isModified());
        QCOMPARE(gidsOf(db()), gidsAfter);
        const std::int64_t taken = findRecordByGid(db(), gid);
        // Only this row has a new payload to look at. The length field must follow the bytes, from
        // 11 to 12.
        if (gid == 2) {
            QCOMPARE(storedPayload(w(), static_cast<int>(taken)), QByteArray("hello WORLD!"));
            QCOMPARE(db().records[static_cast<std::size_t>(taken)].length, 12u);
        }
        // The comparison follows the document: that difference is gone.
        QTRY_COMPARE_WITH_TIMEOUT(view()->diff().entries.size(), std::size_t(3), kWaitMs);
        // An entry for a removed record has no index in B, so its record is looked up in the open
        // document through aIndex; the others are read from B.
        for (const DiffEntry& e : view()->diff().entries) {
            const Record& r = e.bIndex != kNoRecord ? view()->other()->records[e.bIndex] : db().records[e.aIndex];
            QVERIFY(r.gid != gid);
        }

        w().undoStack()->undo();
        QCOMPARE(gidsOf(db()), gidsOf(before));
        // Holds for the three data rows alike: gid 2 at index 1 is either restored by the undo or
        // was not touched.
        QCOMPARE(storedPayload(w(), 1), QByteArray("hello world"));
        QCOMPARE(db().records[1].length, 11u);
        // Undoing the single step leads back to the state as opened, which counts as unmodified.
        QVERIFY(!w().isModified());
        // The comparison is worked out anew after an undo too: the fourth difference returns, and
        // the redo below removes it again.
        QTRY_COMPARE_WITH_TIMEOUT(view()->diff().entries.size(), std::size_t(4), kWaitMs);

        w().undoStack()->redo();
        QCOMPARE(gidsOf(db()), gidsAfter);
        QTRY_COMPARE_WITH_TIMEOUT(view()->diff().entries.size(), std::size_t(3), kWaitMs);
    }

    void closingReturnsToTheNormalPanes() {
        compare();
        QTest::mouseClick(view()->closeButton(), Qt::LeftButton);
        // The view is gone at once and comparisonView() gives null, so no pointer to it may be
        // kept across the close.
        QCOMPARE(view(), nullptr);
        QVERIFY(inspector()->isVisibleTo(window_.get()));
        // Opening another file also ends a comparison.
        runCommand(*window_, *prompter_, kCompare, {"openFileName=" + pathOf("b.idx")});
        QVERIFY(view() != nullptr);
        open(currentFile(), QStringLiteral("c.idx"));
        QCOMPARE(view(), nullptr);
        QVERIFY(inspector()->isVisibleTo(window_.get()));
    }

    void fileThatDoesNotLoad() {
        open(currentFile(), QStringLiteral("a.idx"));
        const QString bad = pathOf("bad.idx");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("no database here");
        f.close();
        // Two answers are scripted: the file dialog's path, then the error box that the unreadable
        // file leads to.
        runCommand(*window_, *prompter_, kCompare, {"openFileName=" + bad, "critical"});
        QCOMPARE(prompter_->prompts.last().title, QStringLiteral("Compare"));
        QVERIFY(prompter_->prompts.last().text.contains(QStringLiteral("bad.idx")));
        QCOMPARE(view(), nullptr);
        // An empty path stands for a cancelled dialog; neither an error box nor a comparison may
        // follow.
        runCommand(*window_, *prompter_, kCompare, {"openFileName="});  // cancelled
        QCOMPARE(view(), nullptr);
    }

    void nothingOpen() {
        // Only the information box is scripted. A file dialog here would be an unexpected prompt,
        // which tearDownWindow() turns into a failure.
        runCommand(*window_, *prompter_, kCompare, {"information"});
        QCOMPARE(prompter_->prompts.last().text, QStringLiteral("Open a database first."));
        QCOMPARE(view(), nullptr);
    }
};

QTEST_MAIN(CompareTest)
#include "tst_compare.moc"
