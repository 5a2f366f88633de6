// Finding one's way in a database: the status line's counts under a filter, Ctrl+F to the
// filter, Ctrl+G to a record by index or gid, and the list of the reader's issues.

#include "app/window/readerissuesdialog.h"
#include "app/window/recordtablemodel.h"
#include "support_window.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

namespace {

// Three records, garbage between the first two and after the last: two reader issues.
FileBuilder damagedFile() {
    // readerIssues() leans on this order: the first junk is followed by record 1, the second by
    // nothing. Of the two text records only "third" matches the filter typed there, and record 1
    // is hidden by it.
    return FileBuilder()
        .record(rec(10, 't', "first"))
        .garbage("junk between the records")
        .record(rec(11, 'a', bytesOf({0x00, 0x01, 0x00})))
        .record(rec(12, 't', "third"))
        .garbage("junk at the end");
}

}  // namespace

// Answers to dialogs are queued on prompter() before the command that opens the dialog runs;
// init() and cleanup() give each test its own window.
class NavigationTest : public ScriptedWindowTest {
    Q_OBJECT

private:
    // The tests count on what sampleFile() holds: seven records, so indexes 0 to 6, two of them
    // text and two with a gid starting 0x1a.
    QString openSample() {
        const QString path = writeDatabase(*dir_, "sample.idx", sampleFile());
        w().openDatabase(path);
        return path;
    }
    // Shortcuts reach only the active window.
    void activate() {
        QApplication::setActiveWindow(&w());
        // Activation is granted by the window system some time after it is asked for, so this
        // waits up to five seconds; a shortcut sent earlier could go nowhere.
        QVERIFY(QTest::qWaitForWindowActive(&w(), 5000));
    }
    // Clicks an issue of the list, as the user does.
    static void chooseIssue(ReaderIssuesDialog* dialog, int row) {
        QTableView* view = dialog->issueView();
        // visualRect() answers in viewport coordinates, so the click has to go to the viewport and
        // not to the view around it.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                          view->visualRect(view->model()->index(row, 1)).center());
    }
    // Takes the second part of the status text: "sample.idx  |  7 records  |  ..." gives "7
    // records".
    QString recordsPart() { return w().statusLabel()->text().section(QStringLiteral("  |  "), 1, 1); }

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void statusCountsFollowTheFilter() {
        openSample();
        QCOMPARE(recordsPart(), QStringLiteral("7 records"));
        QTest::keyClicks(w().filterEdit(), "secret");
        // QCOMPARE does not wait, so the label has to be up to date as soon as the keys are
        // handled.
        QCOMPARE(recordsPart(), QStringLiteral("1 of 7 records"));
        w().typeCombo()->setCurrentIndex(3);  // text (t)
        QCOMPARE(recordsPart(), QStringLiteral("1 of 7 records"));
        // The text and the type narrow the list together: "secret" with type t left one record,
        // and the type alone leaves the two text records.
        w().filterEdit()->clear();
        QCOMPARE(recordsPart(), QStringLiteral("2 of 7 records"));
        w().filterEdit()->setText(QStringLiteral("nothing matches this"));
        QCOMPARE(recordsPart(), QStringLiteral("0 of 7 records"));
        w().filterEdit()->setText(QStringLiteral("   "));  // blank is no filter
        // With the type lifted too, the label goes back to the plain total. "7 of 7 records" here
        // would mean that the three spaces still counted as a filter.
        w().typeCombo()->setCurrentIndex(0);
        QCOMPARE(recordsPart(), QStringLiteral("7 records"));
        // An edit under a filter keeps the counts in step.
        w().filterEdit()->setText(QStringLiteral("0x0"));  // every gid below 0x10000000
        QCOMPARE(recordsPart(), QStringLiteral("5 of 7 records"));
        // The deleted record is one of the five that pass the filter, so both numbers drop by one,
        // 5 of 7 to 4 of 6.
        WindowTestAccess::deleteRecord(w(), 0);
        QCOMPARE(recordsPart(), QStringLiteral("4 of 6 records"));
    }

    void ctrlFFocusesTheFilter() {
        openSample();
        w().filterEdit()->setText(QStringLiteral("old"));
        activate();
        // Focus starts in the table, so finding it in the filter afterwards can be put down to the
        // shortcut.
        w().tableView()->setFocus();
        QTest::keySequence(&w(), QKeySequence::Find);
        QTRY_VERIFY_WITH_TIMEOUT(w().filterEdit()->hasFocus(), 5000);
        // The old text is selected as a whole, so that typing replaces it.
        QCOMPARE(w().filterEdit()->selectedText(), QStringLiteral("old"));
    }

    void goToRecord_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("record");     // -1: nothing changes
        QTest::addColumn<QString>("warning"); // empty: none
        QTest::newRow("index") << "4" << 4 << QString();
        QTest::newRow("index with spaces") << " 6 " << 6 << QString();
        // The 0x prefix makes the answer a gid; without it the answer is read as an index. Either
        // way the expected value is the index of the record reached.
        QTest::newRow("gid") << "0x1a000001" << 2 << QString();
        QTest::newRow("gid, upper case") << "0X1A2B3C4D" << 6 << QString();
        QTest::newRow("index past the end") << "7" << -1 << "No record 7: the database has 7 records.";
        QTest::newRow("negative index") << "-1" << -1 << "No record -1: the database has 7 records.";
        // The message pads the gid to eight digits, 0x99 to 0x00000099, while the two rows below
        // get the answer back as typed.
        QTest::newRow("unknown gid") << "0x99" << -1 << "No record has gid 0x00000099.";
        QTest::newRow("not hex") << "0xzz" << -1 << "Not a gid: 0xzz";
        QTest::newRow("words") << "first" << -1 << "Not a record index or a gid: first";
    }
    void goToRecord() {
        QFETCH(QString, answer);
        QFETCH(int, record);
        QFETCH(QString, warning);
        openSample();
        // No row expects a jump to record 1, so ending there can only mean that the selection
        // stayed.
        selectRecord(w(), 1);
        prompter().input(QStringLiteral("text"), answer);
        if (!warning.isEmpty()) prompter().button(QStringLiteral("warning"), QMessageBox::Ok);
        activate();
        QTest::keySequence(&w(), QKeySequence(Qt::CTRL | Qt::Key_G));
        QVERIFY(!prompter().prompts.isEmpty());
        QCOMPARE(prompter().prompts.first().title, QStringLiteral("Go to record"));
        QCOMPARE(prompter().prompts.first().text,
                 QStringLiteral("Record index (0 to 6), or gid as 0x followed by hex digits:"));
        // A row with -1 expects record 1, the one selected at the start; "4" expects record 4.
        QCOMPARE(currentRecord(w()), record < 0 ? 1 : record);
        if (!warning.isEmpty()) QCOMPARE(prompter().ofKind(QStringLiteral("warning")).first().text, warning);
    }

    void goToRecordHiddenByTheFilter() {
        openSample();
        QTest::keyClicks(w().filterEdit(), "hello");
        // Record 0 is the one left in view, so record 5 is hidden when it is asked for.
        QCOMPARE(shownRecords(w()), QList<int>{0});
        prompter().input(QStringLiteral("text"), QStringLiteral("5"));
        trigger(&w(), QStringLiteral("&Go to record..."));
        QCOMPARE(w().filterEdit()->text(), QString());
        QCOMPARE(shownRecords(w()).size(), 7);
        QCOMPARE(currentRecord(w()), 5);
        QCOMPARE(statusMessage(w()), QStringLiteral("The filter was cleared to show record 5."));

        // "3" would be a good answer, so staying on record 5 shows that the text of a cancelled
        // dialog is dropped.
        prompter().input(QStringLiteral("text"), QStringLiteral("3"), false);  // cancelled
        trigger(&w(), QStringLiteral("&Go to record..."));
        QCOMPARE(currentRecord(w()), 5);
    }

    void commandsNeedADatabase_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("title");
        QTest::newRow("go to") << "&Go to record..." << "Go to record";
        QTest::newRow("issues") << "Reader &issues..." << "Reader issues";
        QTest::newRow("export") << "Export &table (CSV/JSON)..." << "Export table";
    }
    void commandsNeedADatabase() {
        QFETCH(QString, action);
        QFETCH(QString, title);
        prompter().button(QStringLiteral("information"), QMessageBox::Ok);
        trigger(&w(), action);
        // Exactly one prompt: the command ends with the message and does not go on to ask for a
        // record or a file name.
        QCOMPARE(prompter().prompts.size(), 1);
        QCOMPARE(prompter().prompts.first().title, title);
        QCOMPARE(prompter().prompts.first().text, QStringLiteral("Open a database first."));
    }

    void readerIssues() {
        const QString name = nameThatLooksLikeMarkup(QStringLiteral("<i>damaged.idx"));
        const QString path = writeDatabase(*dir_, name, damagedFile());
        w().openDatabase(path);
        const Database& db = w().database();
        QCOMPARE(db.issues.size(), 2u);
        trigger(&w(), QStringLiteral("Reader &issues..."));
        ReaderIssuesDialog* dialog = w().readerIssuesDialog();
        QVERIFY(dialog != nullptr);
        QVERIFY(dialog->isVisible());
        // The main window has to stay usable beside the list: the filter is typed into below while
        // the dialog is open.
        QVERIFY(!dialog->isModal());
        // The file name holds "<i>", which a label showing rich text would swallow as a tag; as
        // plain text the name appears in full.
        QCOMPARE(dialog->summaryLabel()->textFormat(), Qt::PlainText);
        QVERIFY(dialog->summaryLabel()->text().contains(QStringLiteral("2 issue(s) in ") + name));
        QAbstractItemModel* list = dialog->issueView()->model();
        QCOMPARE(list->rowCount(), 2);
        for (int row = 0; row < 2; ++row) {
            // Column 0 holds the position in the file and column 1 the text, in the order of
            // db.issues.
            QCOMPARE(list->index(row, 0).data().toULongLong(), db.issues[row].filePos);
            QCOMPARE(list->index(row, 1).data().toString(), QString::fromStdString(db.issues[row].text));
        }

        // The first issue lies between records 0 and 1: choosing it shows record 1, also
        // when the filter hid it.
        QTest::keyClicks(w().filterEdit(), "third");
        chooseIssue(dialog, 0);
        QCOMPARE(currentRecord(w()), 1);
        QCOMPARE(w().filterEdit()->text(), QString());
        // After the last record there is no record to show: the selection stays.
        chooseIssue(dialog, 1);
        QCOMPARE(currentRecord(w()), 1);
        QCOMPARE(statusMessage(w()),
                 QStringLiteral("No record starts at or after position %1.").arg(db.issues[1].filePos));

        // Another file replaces the list.
        open(FileBuilder().record(rec(1, 't', "clean")), QStringLiteral("clean.idx"));
        // `list` was fetched before the file changed, so the open dialog has to refresh the model
        // it already has; one put in its place would leave this pointer stale.
        QCOMPARE(list->rowCount(), 0);
        QVERIFY(dialog->summaryLabel()->text().contains(QStringLiteral("no issues in clean.idx")));
    }

    void recordAtOrAfterPositions() {
        Database db;
        // Index order and file order differ here: record 0 is at 25, record 1 at 100 and record 2
        // at 60.
        for (std::uint32_t pos : {25u, 100u, 60u}) {  // an added record may sit out of order
            Record r;
            r.filePos = pos;
            db.records.push_back(r);
        }
        QCOMPARE(recordAtOrAfter(db, 0), 0);
        // A record starting exactly at the position counts.
        QCOMPARE(recordAtOrAfter(db, 25), 0);
        // The nearest start from 26 on is 60, which is record 2. A search that stopped at the
        // first fit in index order would give record 1, at 100.
        QCOMPARE(recordAtOrAfter(db, 26), 2);
        QCOMPARE(recordAtOrAfter(db, 61), 1);
        // Nothing starts at 101 or later, and -1 says so.
        QCOMPARE(recordAtOrAfter(db, 101), -1);
    }
};

QTEST_MAIN(NavigationTest)
#include "tst_navigation.moc"
