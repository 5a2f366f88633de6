// The record table as it looks: columns as wide as their widest value, every column in view
// at 1280 x 720, row colours readable on light and dark palettes with a tooltip saying what
// they mean, notes shown literally, and the table exported as CSV or JSON.

#include "app/window/columnwidths.h"
#include "app/window/recordtablemodel.h"
#include "app/window/tableexport.h"
#include "support_window.h"

#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPalette>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

namespace {

// A file that can't be opened reads as empty, so a missing export shows up as a mismatch in the
// caller's comparison.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns from the function it stands in, so this helper must return void, and on failure
// the calling test runs on with the failure recorded. The bytes are flushed when f is destroyed,
// so callers can open the file straight away.
void writeText(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Records whose widest values lie far from the first rows: the view would have to look at
// every row to find them.
FileBuilder wideValuesLate() {
    // Gids 1 to 400 fill records 0 to 399, which makes the wide one record 400, the `last` of
    // columnsFitTheirWidestValue. Its gid 0xfffffff0 is 4294967280, ten digits against three at
    // most before it.
    FileBuilder file;
    for (std::uint32_t i = 0; i < 400; ++i) file.record(rec(i + 1, 't', "x"));
    file.record(rec(0xfffffff0u, 'b', "y").withFlags(0xff00));  // every flag bit, late
    return file;
}

// The WCAG contrast ratio, from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 +
// 0.05). The lighter colour is put on top of the fraction, so the order of the arguments doesn't
// matter.
double contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        // Undoes the sRGB curve, since luminance is a weighted sum of linear light and not of
        // stored channel values.
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace

// The tests drive the window w() through its menu actions and widgets, with answers to its dialogs
// queued in prompter() beforehand. They read the table through the sort proxy, so they check what
// the view shows and not the model behind it.
class TableLayoutTest : public ScriptedWindowTest {
    Q_OBJECT

private:
    // Takes a record's index in the database, not a table row, and looks up the row that shows it
    // now, so sorting doesn't disturb the callers. For a record that is filtered out, indexOf
    // gives -1, the proxy returns an invalid index and the result is an invalid QVariant.
    QVariant cell(int record, int column, int role) {
        const QList<int> rows = shownRecords(w());
        return w().sortProxy()->index(static_cast<int>(rows.indexOf(record)), column).data(role);
    }

private slots:
    void init() { setUpWindow(); }
    void cleanup() { tearDownWindow(); }

    void columnsFitTheirWidestValue() {
        open(wideValuesLate(), QStringLiteral("wide.idx"));
        QTableView* view = w().tableView();
        const QFontMetrics metrics(view->font());
        const int last = 400;
        for (int column = 0; column < RecordTableModel::ColumnCount; ++column) {
            const QString text = cell(last, column, Qt::DisplayRole).toString();
            int needed = metrics.horizontalAdvance(text);
            // The type cell needs room for its icon beside the text: 32 pixels at a ratio of 2
            // take up 16.
            if (column == RecordTableModel::ColType) needed += 16;
            QVERIFY2(view->columnWidth(column) >= needed,
                     qPrintable(QStringLiteral("column %1 (%2): %3 < %4")
                                    .arg(column)
                                    .arg(text)
                                    .arg(view->columnWidth(column))
                                    .arg(needed)));
        }
        // Makes sure the loop above measured the long text: if the flags were displayed in a
        // shorter form, the widths would fit without proving anything.
        QVERIFY(cell(last, RecordTableModel::ColFlags, Qt::DisplayRole).toString().endsWith("res14|res15]"));
        // An empty Note column is as narrow as its title.
        QCOMPARE(view->columnWidth(RecordTableModel::ColNote),
                 view->horizontalHeader()->sectionSizeHint(RecordTableModel::ColNote));
    }

    // An edit that makes a value wider widens its column; when it is narrower again, so is the column.
    void editsWidenColumns() {
        open(FileBuilder().record(rec(1, 't', "one")), QStringLiteral("plain.idx"));
        QTableView* view = w().tableView();
        const int before = view->columnWidth(RecordTableModel::ColFlags);
        selectRecord(w(), 0);
        // The low byte of the flags holds the type, and 0x74 is 't'. The edit therefore leaves the
        // type alone and sets the eight bits above it, which lengthens the list of flag names. The
        // answer is queued before the action is triggered, because the action asks for it at once.
        prompter().input(QStringLiteral("text"), QStringLiteral("0xff74"));
        trigger(&w(), QStringLiteral("Edit &flags..."));
        QVERIFY(w().isModified());
        const QString text = cell(0, RecordTableModel::ColFlags, Qt::DisplayRole).toString();
        QVERIFY(text.endsWith(QStringLiteral("res15]")));
        QVERIFY(view->columnWidth(RecordTableModel::ColFlags) >= QFontMetrics(view->font()).horizontalAdvance(text));
        QVERIFY(view->columnWidth(RecordTableModel::ColFlags) > before);
        const int widened = view->columnWidth(RecordTableModel::ColFlags);
        prompter().input(QStringLiteral("text"), QStringLiteral("0x0074"));
        trigger(&w(), QStringLiteral("Edit &flags..."));
        QVERIFY(view->columnWidth(RecordTableModel::ColFlags) < widened);
        // Back to exactly the first width: the column is measured again after an edit, not merely
        // widened when needed.
        QCOMPARE(view->columnWidth(RecordTableModel::ColFlags), before);
    }

    // The widest texts need not come from one record: here Type comes from the first and the other
    // record columns from the second. Gid 9 has a note but no record, and its note still wins, so
    // notes are measured over the whole map.
    void widestTextsComeFromTheData() {
        Database db;
        db.records.push_back(makeRecord(7, 't', Payload()));
        db.records.push_back(makeRecord(123456, 0x01, Payload()));
        // Or-ing keeps the low byte 0x01, the type, so the flags read 0x0501 in full.
        db.records.back().flags |= 0x0500;  // comp|del
        db.records.back().length = 99999;
        db.records.back().offset = 42;
        NotesMap notes{{7, QStringLiteral("short")}, {9, QStringLiteral("a much longer note\nwith two lines")}};
        const QStringList texts = widestColumnTexts(db, &notes, QLocale::c(), 20);
        QCOMPARE(texts.size(), int(RecordTableModel::ColumnCount));
        // Indexes count from 0, so the last of two records shows 1.
        QCOMPARE(texts[RecordTableModel::ColIndex], QStringLiteral("1"));
        QCOMPARE(texts[RecordTableModel::ColGid], QStringLiteral("123456"));
        QCOMPARE(texts[RecordTableModel::ColGidHex], QStringLiteral("0x0001e240"));
        QCOMPARE(texts[RecordTableModel::ColType], QStringLiteral("text"));  // longer than "0x1"
        // Cut to the limit of 20 characters passed above. The first line has 18, the line break
        // counts as one space, and the "w" of "with" is the twentieth.
        QCOMPARE(texts[RecordTableModel::ColNote], QStringLiteral("a much longer note w"));
        QCOMPARE(texts[RecordTableModel::ColFlags], QStringLiteral("0x0501 [comp|del]"));
        QCOMPARE(texts[RecordTableModel::ColLength], QStringLiteral("99999"));
        QCOMPARE(texts[RecordTableModel::ColOffset], QStringLiteral("42"));
        // Numbers as the view shows them in the user's locale.
        QCOMPARE(widestColumnTexts(db, nullptr, QLocale(QLocale::English, QLocale::UnitedStates))[RecordTableModel::ColGid],
                 QStringLiteral("123,456"));
        // With no records and no notes there is nothing to measure, and the text is empty.
        QCOMPARE(widestColumnTexts(Database(), nullptr, QLocale::c())[RecordTableModel::ColNote], QString());
    }

    void everyColumnInViewAt1280x720() {
        w().resize(1280, 720);
        // Lets pending events run, so the new size can reach the layout before the file is opened.
        QTest::qWait(0);
        open(sampleFile(), QStringLiteral("sample.idx"));
        // Notes live beside the database in a file with ".notes" added to its name, one line each:
        // the gid as eight hex digits, a tab, the text. 0000002a is gid 42, record 0 of the
        // sample. The database is opened again because its notes are read on opening.
        writeText(w().filePath() + ".notes", "0000002a\ta note of a fair length for the table\n");
        w().openDatabase(w().filePath());
        QTableView* view = w().tableView();
        const int visible = view->viewport()->width();
        for (int column = 0; column < RecordTableModel::ColumnCount; ++column) {
            const int right = view->columnViewportPosition(column) + view->columnWidth(column);
            QVERIFY2(right <= visible, qPrintable(QStringLiteral("column %1 ends at %2 of %3").arg(column).arg(right).arg(visible)));
        }
        // The inspector keeps room of its own.
        QVERIFY(w().splitter()->sizes().at(1) >= 1280 * 35 / 100);
        // Resizing the window keeps the table as wide as its columns.
        w().resize(1600, 900);
        // The resize reaches the splitter through events, so the columns are checked only after it
        // has grown.
        QTRY_VERIFY_WITH_TIMEOUT(w().splitter()->width() > 1400, 5000);
        for (int column = 0; column < RecordTableModel::ColumnCount; ++column)
            QVERIFY(view->columnViewportPosition(column) + view->columnWidth(column) <= view->viewport()->width());
    }

    void rowColours_data() {
        QTest::addColumn<QColor>("base");
        QTest::newRow("light") << QColor(Qt::white);
        QTest::newRow("dark") << QColor(30, 30, 30);
    }
    void rowColours() {
        QFETCH(QColor, base);
        QPalette palette = w().tableView()->palette();
        palette.setColor(QPalette::Base, base);
        // lighter(110) turns the dark base (30, 30, 30) into (33, 33, 33) and leaves white as it
        // is.
        palette.setColor(QPalette::AlternateBase, base.lighter(110));
        w().tableView()->setPalette(palette);
        w().setPalette(palette);
        open(sampleFile(), QStringLiteral("sample.idx"));
        const QColor deleted = cell(4, 0, Qt::ForegroundRole).value<QColor>();
        const QColor moved = cell(5, 0, Qt::ForegroundRole).value<QColor>();
        QVERIFY(deleted.isValid() && moved.isValid() && deleted != moved);
        // A plain record gives no colour of its own, which leaves the view to use the palette's
        // text colour.
        QVERIFY(!cell(0, 0, Qt::ForegroundRole).isValid());
        // Record 6 is both deleted and moved. Reading column 3 here, after column 0 above, also
        // shows that the colour isn't tied to one column.
        QCOMPARE(cell(6, 3, Qt::ForegroundRole).value<QColor>(), deleted);  // deleted wins over moved
        // The exact colours are fixed for the light palette; on the dark one the contrast checks
        // below decide.
        if (base.lightness() > 128) {
            QCOMPARE(deleted, QColor(170, 0, 0));
            QCOMPARE(moved, QColor(135, 95, 0));
        }
        for (const QColor& colour : {deleted, moved}) {
            QVERIFY2(contrast(colour, base) >= 4.5, qPrintable(colour.name() + " on " + base.name()));
            // Alternate rows have a slightly lighter background, which costs light text some
            // contrast on the dark palette, so the bound is a little lower here.
            QVERIFY2(contrast(colour, base.lighter(110)) >= 4.0, qPrintable(colour.name()));
        }
        QCOMPARE(cell(4, 2, Qt::ToolTipRole).toString(), QStringLiteral("Deleted: the record's del flag is set."));
        // The stored offset 12345 is a fixed value in the sample, while the actual place depends
        // on the records before it and is taken from the opened database.
        QCOMPARE(cell(5, 6, Qt::ToolTipRole).toString(),
                 QStringLiteral("Moved: the record's stored offset (12345) differs from its place in the file (%1).")
                     .arg(w().database().records[5].filePos));
        QVERIFY(!cell(0, 2, Qt::ToolTipRole).isValid());
    }

    // A note is someone else's text: its tooltip shows it literally, never loading what
    // markup in it would name.
    void notesAreShownAsPlainText() {
        const QString path = writeDatabase(*dir_, "noted.idx", sampleFile());
        // The file receives a backslash and an n, not a line break, since a note has to stay on
        // one line. Reading turns the pair into a real line break, as the expected text below
        // shows.
        writeText(path + ".notes", "0000002a\t<img src=\"/dev/zero\" width=300> & <b>bold</b>\\nline two\n");
        w().openDatabase(path);
        const QString tip = cell(0, RecordTableModel::ColNote, Qt::ToolTipRole).toString();
        QVERIFY(!tip.contains(QStringLiteral("<img")));
        // Qt takes a tooltip that looks like markup as rich text, so the tip has to be escaped
        // HTML. Parsing it the same way and reading back the plain text shows what the user would
        // see.
        QTextDocument shown;
        shown.setHtml(tip);
        QCOMPARE(shown.toPlainText(), QStringLiteral("<img src=\"/dev/zero\" width=300> & <b>bold</b>\nline two"));
        QVERIFY(shown.allFormats().size() > 0);
        // A huge note gives a bounded tooltip.
        writeText(path + ".notes", "0000002a\t" + QByteArray(1 << 20, 'n') + "\n");
        w().openDatabase(path);
        // The note has 1 << 20 = 1048576 letters; the bound of 3000 covers the shortened text
        // together with its markup.
        QVERIFY(cell(0, RecordTableModel::ColNote, Qt::ToolTipRole).toString().size() < 3000);
    }

    void exportTable_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("csv") << "table.csv";
        // The file name's extension picks the format, and its case doesn't matter.
        QTest::newRow("json") << "table.JSON";
    }
    // What is exported is what is shown: the filtered rows in the view's order, the visible
    // columns in their visual order.
    void exportTable() {
        QFETCH(QString, name);
        const QString path = writeDatabase(*dir_, "sample.idx", sampleFile());
        writeText(path + ".notes", "0000002a\tsays \"hi\", twice\\nnew line\n00000009\tnine\n");
        w().openDatabase(path);
        w().typeCombo()->setCurrentIndex(3);  // text records: 0 and 5
        w().sortProxy()->sort(RecordTableModel::ColGid, Qt::AscendingOrder);  // 5 (gid 9) first
        QHeaderView* header = w().tableView()->horizontalHeader();
        header->hideSection(RecordTableModel::ColGidHex);
        header->hideSection(RecordTableModel::ColFlags);
        header->hideSection(RecordTableModel::ColOffset);
        header->hideSection(RecordTableModel::ColIndex);
        // moveSection expects visual positions, so the Note column's logical number is converted
        // first. With four columns hidden, the visible order becomes Note, GID, Type, Length,
        // which the CSV header must repeat.
        header->moveSection(header->visualIndex(RecordTableModel::ColNote), 0);

        const QString out = pathOf(name);
        prompter().path(QStringLiteral("saveFileName"), out);
        trigger(&w(), QStringLiteral("Export &table (CSV/JSON)..."));
        const Prompt asked = prompter().prompts.last();
        QCOMPARE(asked.title, QStringLiteral("Export table"));
        QCOMPARE(asked.filter, QStringLiteral("CSV files (*.csv);;JSON files (*.json);;All files (*)"));
        // The suggested name is the database's base name with "-table.csv" added, in the
        // database's own folder.
        QCOMPARE(asked.dir, pathOf("sample-table.csv"));
        QCOMPARE(statusMessage(w()), QStringLiteral("Exported 2 rows to ") + name);

        const QByteArray bytes = readAll(out);
        if (name.endsWith(".csv")) {
            // Rows end in CRLF, while the line break inside the note stays a bare newline within
            // quotes. A quote in a value is doubled, and values without special characters, like
            // nine, stay unquoted.
            QCOMPARE(bytes, QByteArray("Note,GID,Type,Length\r\n"
                                       "nine,9,text,13\r\n"
                                       "\"says \"\"hi\"\", twice\nnew line\",42,text,11\r\n"));
        } else {
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            const QJsonArray rows = doc.array();
            QCOMPARE(rows.size(), 2);
            // GID and Length must be JSON numbers: a QJsonObject holding "9" would not equal one
            // holding 9. The extra parentheses keep the commas inside the braces from splitting
            // the macro's arguments.
            QCOMPARE(rows[0].toObject(), (QJsonObject{{"Note", "nine"}, {"GID", 9}, {"Type", "text"}, {"Length", 13}}));
            QCOMPARE(rows[1].toObject(), (QJsonObject{{"Note", "says \"hi\", twice\nnew line"},
                                                      {"GID", 42},
                                                      {"Type", "text"},
                                                      {"Length", 11}}));
            QCOMPARE(rows[1].toObject().keys().size(), 4);
        }
    }

    void exportTableFailures() {
        open(sampleFile(), QStringLiteral("sample.idx"));
        prompter().path(QStringLiteral("saveFileName"), QString());  // cancelled: nothing written
        trigger(&w(), QStringLiteral("Export &table (CSV/JSON)..."));
        // The save dialog is the one prompt: after a cancel no error box or other question
        // follows.
        QCOMPARE(prompter().prompts.size(), 1);

        // The folder doesn't exist and the export doesn't create it, so writing fails. Two answers
        // are queued, one for the save dialog and one for the error box that follows.
        const QString out = pathOf("no such folder/table.csv");
        prompter().path(QStringLiteral("saveFileName"), out);
        prompter().button(QStringLiteral("critical"), QMessageBox::Ok);
        trigger(&w(), QStringLiteral("Export &table (CSV/JSON)..."));
        QCOMPARE(prompter().prompts.last().title, QStringLiteral("Export failed"));
        QCOMPARE(prompter().prompts.last().text, QStringLiteral("Could not write ") + out);
        QVERIFY(!QFile::exists(out));
    }

    void emptyTableExports() {
        open(sampleFile(), QStringLiteral("sample.idx"));
        // The filter hides every record while the database stays open, so the snapshot has columns
        // but no rows.
        w().filterEdit()->setText(QStringLiteral("matches nothing at all"));
        const TableSnapshot table =
            snapshotTable(*w().recordModel(), *w().sortProxy(), w().tableView()->horizontalHeader());
        QCOMPARE(snapshotAsJson(table), QByteArray("[]\n"));
        // The CSV keeps its header row even without data, whereas the JSON names columns only
        // inside row objects and shrinks to an empty array.
        QCOMPARE(snapshotAsCsv(table), QByteArray("#,GID,GID (hex),Type,Note,Flags,Length,Offset\r\n"));
    }
};

QTEST_MAIN(TableLayoutTest)
#include "tst_tablelayout.moc"
