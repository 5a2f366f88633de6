// The record table as the user drives it: the filter box, the type combo, the Sort menu,
// header clicks, and what each column shows.

#include "app/window/recordtablemodel.h"
#include "support_editing.h"
#include "support_fakeprompter.h"
#include "support_window.h"
#include "tests/app/recordfilter_reference.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

using RecordList = QList<int>;

// Drives a real main window over a seven-record sample database and compares the record numbers
// shown, top to bottom, with expected lists. Before each test function or data row init() writes
// the file, builds a new window and opens it; cleanup() removes the notes and destroys the window,
// so sort order and filter do not carry over. The tests type, click and trigger actions as a user
// would, then read the result through the sort proxy, so model, filter and proxy are checked
// together.
class RecordTableTest : public QObject {
    Q_OBJECT

private:
    // The directory and the prompter last for the whole run while the window is rebuilt per test.
    // The window holds a pointer to the prompter, so it is declared last and destroyed first.
    TempDir dir_;
    FakePrompter prompter_;
    std::unique_ptr<MainWindow> window_;

    // Replaces the filter one key at a time, so the window sees each prefix of the text as its own
    // filter change, as it does with a user. Clearing first keeps the new text from being appended
    // to the old.
    void typeFilter(const QString& text) {
        window_->filterEdit()->clear();
        QTest::keyClicks(window_->filterEdit(), text);
    }
    // Looks a cell up by record number, not by row: the record's place in the shown list is its
    // proxy row. A record that is filtered out gives row -1, an invalid index and so an empty
    // QVariant.
    QVariant cell(int record, int column, int role) {
        const int row = static_cast<int>(shownRecords(*window_).indexOf(record));
        return window_->sortProxy()->index(row, column).data(role);
    }
    // Clicks the middle of the section, away from the edges where a press would start a column
    // resize. The position is in viewport coordinates, so the click goes to the header's viewport.
    void clickHeader(int column) {
        QHeaderView* header = window_->tableView()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }

private slots:
    // Qt Test runs this before every test function and data row. If the count of seven is wrong
    // the test function is skipped, since the record numbers in the expected lists would mean
    // nothing.
    void init() {
        window_ = std::make_unique<MainWindow>(nullptr, &prompter_);
        window_->show();
        window_->openDatabase(writeDatabase(dir_, "table.idx", sampleFile()));
        QCOMPARE(window_->database().records.size(), 7u);
    }
    // Runs after every test function and data row. The file path is read from the window, so the
    // notes must go before the window is reset.
    void cleanup() {
        // Notes written by a test must not show up in the next one's table.
        QFile::remove(notesPathFor(window_->filePath()));
        // A test whose own checks passed still fails here if the prompter counted something
        // unexpected.
        QCOMPARE(prompter_.unexpected, 0);
        prompter_.prompts.clear();
        window_.reset();
    }

    // The expected lists hold record numbers in shown order, counted from 0 in the file.
    void filterText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<RecordList>("expected");
        QTest::newRow("empty lists all") << "" << RecordList{0, 1, 2, 3, 4, 5, 6};
        QTest::newRow("payload text") << "hello" << RecordList{0};
        QTest::newRow("payload text, other case") << "HELLO" << RecordList{0};
        QTest::newRow("surrounding spaces ignored") << "  hello  " << RecordList{0};
        QTest::newRow("text of a coded payload") << "secret" << RecordList{5};
        QTest::newRow("gid decimal") << "7000" << RecordList{1};
        // Record 6 has GID 0x1a2b3c4d, so the prefix finds it; the next row shows that the case of
        // the x and of the digits does not matter.
        QTest::newRow("gid hex prefix") << "0x1a" << RecordList{2, 6};
        QTest::newRow("gid hex prefix, capitals") << "0X1A" << RecordList{2, 6};
        QTest::newRow("every gid has 0x") << "0x" << RecordList{0, 1, 2, 3, 4, 5, 6};
        QTest::newRow("type name") << "pic" << RecordList{2};
        // The same two bytes must be found with and without the space and in either case.
        QTest::newRow("byte pattern with space, coded record") << "8c 16" << RecordList{3};
        QTest::newRow("byte pattern without space") << "8C16" << RecordList{3};
        QTest::newRow("atom number") << "77" << RecordList{1};
        QTest::newRow("nothing") << "zzz" << RecordList{};
    }
    // Checks the rows and then the selection. For "0x1a" the rows are 2 and 6 and record 2 becomes
    // current; for "zzz" no row is left and the current record is -1.
    void filterText() {
        QFETCH(QString, text);
        QFETCH(RecordList, expected);
        typeFilter(text);
        QCOMPARE(shownRecords(*window_), expected);
        // The first row becomes current, so the inspector follows the filter.
        QCOMPARE(currentRecord(*window_), expected.isEmpty() ? -1 : expected.first());
    }

    // Keystroke after keystroke, with records and notes edited in between, the table shows
    // exactly the rows the plain filter rules give for the database as it is then: a
    // filter that extends the previous one looks among the previous rows, and an edit
    // makes those rows new.
    void keystrokesWithEditsBetween() {
        // The script reads as: "hel" finds the hello record, then record 2 is edited into and out
        // of a match for "help". Deleting record 0 moves the later records down by one, so record
        // 3 from there on is the former record 4. It matches "zeb" first through its note, loses
        // that match when the note becomes "zoo", and regains it through its payload.
        const QStringList steps = {
            "type hel",         "payload 2 help me", "type p",    "payload 2 nothing", "back",
            "add hello again",  "type l",            "delete 0",  "back",              "back",
            "clear",            "select 3",          "note zebra", "type zeb",         "select 3",
            "note zoo",         "type r",            "back",      "back",              "back",
            "payload 3 zebra",  "type e",            "type b",
        };
        QLineEdit* edit = window_->filterEdit();
        for (const QString& step : steps) {
            // The first word is the verb and the rest stays whole, spaces included: "payload 2
            // help me" gives "payload" and "2 help me", which is split again into index 2 and text
            // "help me".
            const QString verb = step.section(' ', 0, 0);
            const QString rest = step.section(' ', 1);
            Database& db = WindowTestAccess::database(*window_);
            if (verb == "type") {
                QTest::keyClicks(edit, rest);
            } else if (verb == "back") {
                QTest::keyClick(edit, Qt::Key_Backspace);
            } else if (verb == "clear") {
                edit->clear();
            } else if (verb == "select") {
                selectRecord(*window_, rest.toInt());
                QCOMPARE(currentRecord(*window_), rest.toInt());
            } else if (verb == "payload") {
                const int index = rest.section(' ', 0, 0).toInt();
                const QByteArray text = rest.section(' ', 1).toLatin1();
                replacePayload(db, static_cast<std::size_t>(index), Payload(Bytes(text.begin(), text.end())));
                // The payload was changed directly in the database, behind the window's back, so
                // the window has to be told before its rows are compared.
                WindowTestAccess::refreshAfterEdit(*window_, index);
            } else if (verb == "add") {
                const QByteArray text = rest.toLatin1();
                addRecord(db, makeRecord(0x99, 't', Payload(Bytes(text.begin(), text.end()))));
                // The new record is appended, so its index is the new size minus one: 7 when the
                // database held seven records.
                WindowTestAccess::refreshAfterEdit(*window_, static_cast<int>(db.records.size()) - 1);
            } else if (verb == "delete") {
                WindowTestAccess::deleteRecord(*window_, rest.toInt());
            } else if (verb == "note") {
                editing::runCommand(*window_, prompter_, "Record &note...", {"multiLineText=" + rest});
            }
            // The reference filters the whole database afresh after each step and keeps nothing
            // between steps, so rows left over in the window's narrowed list show up as a
            // difference.
            const std::vector<int> expected =
                reference::filterRecords(window_->database(), &window_->notes(), edit->text(), 0);
            QVERIFY2(shownRecords(*window_) == RecordList(expected.begin(), expected.end()),
                     qPrintable(QStringLiteral("after '%1', filter '%2'").arg(step, edit->text())));
        }
        // Pins the end state by hand. Without it the loop would also pass if the window and the
        // reference agreed on a wrong result.
        QCOMPARE(edit->text(), QStringLiteral("zeb"));
        QCOMPARE(shownRecords(*window_), RecordList{3});
    }

    // The item strings are the combo's full labels, because findText() looks for an exact match by
    // default.
    void typeCombo_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<RecordList>("expected");
        QTest::newRow("all") << "all" << "" << RecordList{0, 1, 2, 3, 4, 5, 6};
        QTest::newRow("pictures") << "picture (p)" << "" << RecordList{2};
        // "hello" matches record 0, which is a text, so together with the picture type nothing is
        // left: a row must pass both filters.
        QTest::newRow("pictures, text matches none of them") << "picture (p)" << "hello" << RecordList{};
        QTest::newRow("texts") << "text (t)" << "" << RecordList{0, 5};
        QTest::newRow("texts and a filter") << "text (t)" << "phrase" << RecordList{5};
        QTest::newRow("binary") << "binary (b)" << "" << RecordList{3, 6};
        QTest::newRow("lists") << "list (l)" << "" << RecordList{4};
        QTest::newRow("atoms") << "atoms (a)" << "" << RecordList{1};
    }
    // The text is typed before the type is chosen, so changing the combo must keep the typed
    // filter in force.
    void typeCombo() {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(RecordList, expected);
        typeFilter(text);
        const int comboIndex = window_->typeCombo()->findText(item);
        // findText() gives -1 for a missing label, and passing that on would clear the combo
        // instead of choosing a type.
        QVERIFY(comboIndex >= 0);
        window_->typeCombo()->setCurrentIndex(comboIndex);
        QCOMPARE(shownRecords(*window_), expected);
    }

    // Type order is alphabetical by name: atoms 1, binary 3 and 6, list 4, picture 2, text 0 and
    // 5. Records with equal keys stay in file order.
    void sortMenu_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<RecordList>("expected");
        QTest::newRow("natural") << "&Natural (file) order" << RecordList{0, 1, 2, 3, 4, 5, 6};
        QTest::newRow("type") << "By &type" << RecordList{1, 3, 6, 4, 2, 0, 5};
        QTest::newRow("gid") << "By &GID" << RecordList{3, 5, 0, 4, 1, 2, 6};
        QTest::newRow("gid descending") << "By GID &descending" << RecordList{6, 2, 1, 4, 0, 5, 3};
        QTest::newRow("length, equal lengths in file order") << "By &length (largest)"
                                                             << RecordList{5, 0, 2, 3, 4, 1, 6};
        QTest::newRow("note, none set") << "By n&ote" << RecordList{0, 1, 2, 3, 4, 5, 6};
        // The same list as for plain type order, because atoms already comes first in the
        // alphabet. The two rows after it show a type really being pulled to the front.
        QTest::newRow("atoms first") << "By atoms first" << RecordList{1, 3, 6, 4, 2, 0, 5};
        QTest::newRow("text first") << "By text first" << RecordList{0, 5, 1, 3, 6, 4, 2};
        QTest::newRow("list first") << "By list first" << RecordList{4, 1, 3, 6, 2, 0, 5};
    }
    // Every row starts from a new window in file order, so the place of equal keys does not depend
    // on an earlier sort.
    void sortMenu() {
        QFETCH(QString, action);
        QFETCH(RecordList, expected);
        trigger(window_.get(), action);
        QCOMPARE(shownRecords(*window_), expected);
    }

    void sortMenuLeavesHeaderIndicator_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("checked");
        QTest::newRow("gid") << "By &GID" << "By &GID";
        QTest::newRow("gid descending") << "By GID &descending" << "By GID &descending";
        QTest::newRow("length") << "By &length (largest)" << "By &length (largest)";
        QTest::newRow("note") << "By n&ote" << "By n&ote";
        QTest::newRow("type") << "By &type" << "By &type";
        // Choosing a type to put first does not move the check mark; it stays where a new window
        // has it, on the natural order.
        QTest::newRow("type first keeps the check mark") << "By picture first" << "&Natural (file) order";
    }
    // Sorting from the menu must move the check mark but leave the header's arrow on column 0. The
    // first comparison fixes the starting point, so the second proves that nothing moved.
    void sortMenuLeavesHeaderIndicator() {
        QFETCH(QString, action);
        QFETCH(QString, checked);
        QHeaderView* header = window_->tableView()->horizontalHeader();
        QCOMPARE(header->sortIndicatorSection(), 0);
        trigger(window_.get(), action);
        QCOMPARE(header->sortIndicatorSection(), 0);
        QCOMPARE(checkedSortAction(*window_), checked);
    }

    // Natural order undoes two things at once, the header arrow and the chosen first type. The
    // last check would give 0, 5, 1, 3, 6, 4, 2 if the text type were still put first.
    void naturalOrderClearsIndicatorAndTypeFirst() {
        trigger(window_.get(), "By text first");
        trigger(window_.get(), "&Natural (file) order");
        // Section -1 means that no column carries the arrow.
        QCOMPARE(window_->tableView()->horizontalHeader()->sortIndicatorSection(), -1);
        QCOMPARE(window_->recordModel()->typeFirst(), std::uint8_t(0));
        // A later Type header click sorts by plain type name again.
        clickHeader(RecordTableModel::ColType);
        QCOMPARE(shownRecords(*window_), (RecordList{1, 3, 6, 4, 2, 0, 5}));
    }

    void typeFirstWhileSortedByType() {
        // Already sorted by the Type column: only the changed keys can move the rows.
        trigger(window_.get(), "By &type");
        // The sort column and direction stay the same here, so the rows move only if the proxy
        // sorts again after the keys change.
        trigger(window_.get(), "By list first");
        QCOMPARE(shownRecords(*window_), (RecordList{4, 1, 3, 6, 2, 0, 5}));
        trigger(window_.get(), "By picture first");
        QCOMPARE(shownRecords(*window_).first(), 2);
    }

    // The chosen first type outlives a sort by another column. GID order is 3, 5, 0, 4, 1, 2, 6;
    // sorting that by type with text in front gives 5 and 0, then 1, 3 and 6, 4, 2.
    void typeFirstStaysForHeaderClicks() {
        trigger(window_.get(), "By text first");
        clickHeader(RecordTableModel::ColGid);
        clickHeader(RecordTableModel::ColType);
        // Equal keys keep the GID order they had.
        QCOMPARE(shownRecords(*window_), (RecordList{5, 0, 1, 3, 6, 4, 2}));
        clickHeader(RecordTableModel::ColType);  // descending: text last
        QCOMPARE(shownRecords(*window_).mid(5), (RecordList{5, 0}));
    }

    // The new order must apply to the filtered rows without another keystroke, and sorting must
    // neither add nor drop a row.
    void typeFirstWithFilterResortsAtOnce() {
        typeFilter("e");  // "hello world", "Secret Phrase", and "picture" by its type name
        const RecordList before = shownRecords(*window_);
        // Record 4 is a list with no match for "e"; its absence shows that the filter was in force
        // before the sort.
        QVERIFY(!before.contains(4));
        trigger(window_.get(), "By text first");
        const RecordList after = shownRecords(*window_);
        QCOMPARE(after.mid(0, 2), (RecordList{0, 5}));
        QCOMPARE(after.size(), before.size());
    }

    // The clicks are column numbers, clicked in order. Clicking a new column sorts ascending, and
    // clicking the same one again flips the direction.
    void headerClicks_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<int>("firstRecord");
        QTest::newRow("gid") << QList<int>{1} << "By &GID" << 3;
        QTest::newRow("gid twice: descending") << QList<int>{1, 1} << "By GID &descending" << 6;
        // The hex column has the same numeric sort key as the decimal one, so both lead to the
        // same menu item.
        QTest::newRow("gid hex sorts by gid") << QList<int>{2} << "By &GID" << 3;
        QTest::newRow("gid hex descending") << QList<int>{2, 2} << "By GID &descending" << 6;
        QTest::newRow("type") << QList<int>{3} << "By &type" << 1;
        // An order that no item names leaves every item unchecked.
        QTest::newRow("type descending") << QList<int>{3, 3} << "" << 0;
        QTest::newRow("note") << QList<int>{4} << "By n&ote" << 0;
        QTest::newRow("flags: by the whole word") << QList<int>{5} << "" << 1;
        QTest::newRow("length ascending") << QList<int>{6} << "" << 6;
        QTest::newRow("length descending") << QList<int>{6, 6} << "By &length (largest)" << 5;
        // The check mark goes to the natural order, yet record 6 comes first, because the column
        // sorts by the offset stored in the record and not by its position in the list.
        QTest::newRow("offset: the stored field") << QList<int>{7} << "&Natural (file) order" << 6;
        // The arrow already stands on column 0, ascending, when the clicks begin, so one click is
        // enough to get descending order.
        QTest::newRow("index descending") << QList<int>{0} << "" << 6;
        QTest::newRow("note descending") << QList<int>{4, 4} << "" << 0;
    }
    void headerClicks() {
        QFETCH(QList<int>, clicks);
        QFETCH(QString, checked);
        QFETCH(int, firstRecord);
        trigger(window_.get(), "By &GID");  // a check mark that the clicks must move
        trigger(window_.get(), "&Natural (file) order");
        // Natural order has just removed the arrow. Putting it back on column 0 gives every row
        // the same start, and the menu sort that follows leaves it there.
        window_->tableView()->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
        trigger(window_.get(), "By n&ote");
        for (int column : clicks) clickHeader(column);
        QCOMPARE(checkedSortAction(*window_), checked);
        QCOMPARE(shownRecords(*window_).first(), firstRecord);
    }

    // Numbers are right-aligned and text is left-aligned. The hex GID counts as text, padded to
    // eight digits: 0x2a is shown as 0x0000002a.
    void columns_data() {
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("display");
        QTest::addColumn<int>("alignment");
        const int right = Qt::AlignRight | Qt::AlignVCenter;
        const int left = Qt::AlignLeft | Qt::AlignVCenter;
        QTest::newRow("index") << 6 << 0 << QVariant(6) << right;
        QTest::newRow("gid decimal") << 6 << 1 << QVariant(0x1a2b3c4du) << right;
        QTest::newRow("gid hex padded") << 0 << 2 << QVariant("0x0000002a") << left;
        QTest::newRow("type") << 4 << 3 << QVariant("list") << left;
        // A record without a note gives an invalid QVariant, not a blank string.
        QTest::newRow("no note") << 0 << 4 << QVariant() << left;
        QTest::newRow("flags word and names") << 6 << 5 << QVariant("0x0462 [del]") << left;
        QTest::newRow("plain flags") << 0 << 5 << QVariant("0x0074 [-]") << left;
        // The payload "Secret Phrase" has 13 characters, counting the space.
        QTest::newRow("length") << 5 << 6 << QVariant(13u) << right;
        QTest::newRow("stored offset") << 5 << 7 << QVariant(12345u) << right;
    }
    void columns() {
        QFETCH(int, record);
        QFETCH(int, column);
        QFETCH(QVariant, display);
        QFETCH(int, alignment);
        QCOMPARE(cell(record, column, Qt::DisplayRole), display);
        QCOMPARE(cell(record, column, Qt::TextAlignmentRole).toInt(), alignment);
    }

    void headers() {
        const QStringList titles{"#", "GID", "GID (hex)", "Type", "Note", "Flags", "Length", "Offset"};
        for (int c = 0; c < titles.size(); ++c) {
            QCOMPARE(window_->recordModel()->headerData(c, Qt::Horizontal).toString(), titles[c]);
            QVERIFY(!window_->recordModel()->headerData(c, Qt::Horizontal, Qt::ToolTipRole).isValid());
        }
        QVERIFY(!window_->recordModel()->headerData(0, Qt::Vertical).isValid());
        // The eight columns are numbered 0 to 7, so 8 is the first section past the end.
        QVERIFY(!window_->recordModel()->headerData(8, Qt::Horizontal).isValid());
    }

    // Seven records fill rows 0 to 6, so 7 is the first row past the end and -1 lies before the
    // start. Both must give an empty answer, not an access outside the list.
    void outOfRangeRequestsAreEmpty() {
        RecordTableModel* model = window_->recordModel();
        QVERIFY(!model->data(model->index(7, 0)).isValid());
        QVERIFY(!model->data(QModelIndex()).isValid());
        QCOMPARE(model->recordIndexAt(-1), -1);
        QCOMPARE(model->recordIndexAt(7), -1);
        // Cells of a table have no children, so a valid parent index must give zero rows.
        QCOMPARE(model->rowCount(model->index(0, 0)), 0);
        // A model that was given no database still has its columns.
        RecordTableModel empty;
        QCOMPARE(empty.rowCount(), 0);
        QCOMPARE(empty.columnCount(), 8);
    }

    // The index column shows the record's number in the file and not the row: the two rows left by
    // the filter are 0 and 1 but read 2 and 6.
    void indexColumnHasGapsWhenFiltered() {
        typeFilter("0x1a");
        QCOMPARE(cell(2, 0, Qt::DisplayRole), QVariant(2));
        QCOMPARE(cell(6, 0, Qt::DisplayRole), QVariant(6));
    }

    // Deleted wins over moved: record 6 is both and gets the colour of record 4. A plain row gives
    // no colour, which leaves the view's own text colour in place.
    void rowColours_data() {
        QTest::addColumn<int>("record");
        QTest::addColumn<QVariant>("colour");
        QTest::newRow("plain") << 0 << QVariant();
        QTest::newRow("deleted") << 4 << QVariant(QColor(170, 0, 0));
        QTest::newRow("moved") << 5 << QVariant(QColor(135, 95, 0));
        QTest::newRow("deleted and moved") << 6 << QVariant(QColor(170, 0, 0));
    }
    // Goes through all eight columns, because the colour belongs to the whole row.
    void rowColours() {
        QFETCH(int, record);
        QFETCH(QVariant, colour);
        for (int column = 0; column < 8; ++column) QCOMPARE(cell(record, column, Qt::ForegroundRole), colour);
    }

    void typeIconsOnTypeColumnOnly() {
        QVERIFY(!cell(0, 3, Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!cell(0, 2, Qt::DecorationRole).isValid());
    }

    // Sorting uses a role of its own, so the hex GID and the flags sort as numbers although they
    // are shown as text.
    void sortKeys() {
        QCOMPARE(cell(6, 2, RecordTableModel::SortRole), QVariant(0x1a2b3c4du));
        QCOMPARE(cell(6, 5, RecordTableModel::SortRole), QVariant(0x0462));
        QCOMPARE(cell(4, 3, RecordTableModel::SortRole), QVariant("list"));
        // The chosen type gets the prefix "0_" and the others "1_", so plain text comparison puts
        // it in front and keeps the rest alphabetical. The displayed name must not show the
        // prefix.
        trigger(window_.get(), "By list first");
        QCOMPARE(cell(4, 3, RecordTableModel::SortRole), QVariant("0_list"));
        QCOMPARE(cell(0, 3, RecordTableModel::SortRole), QVariant("1_text"));
        QCOMPARE(cell(0, 3, Qt::DisplayRole), QVariant("text"));
    }
};

QTEST_MAIN(RecordTableTest)
#include "tst_recordtable.moc"
