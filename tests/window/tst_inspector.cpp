// The inspector's text panes as the user sees them while moving through the table: what the
// Atoms, Text and Hex panes hold for each kind of record, which tab comes forward, and the
// Ctrl+wheel font size of the panes.

#include "support_fakeprompter.h"
#include "support_inspector.h"
#include "support_window.h"

#include "app/window/lineview.h"
#include "app/window/panefindbar.h"
#include "app/window/panesources.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMap>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTest>

#include <optional>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

namespace {

// Values are positions in the window's tab widget: tests pass them to setCurrentIndex() and
// widget() and compare them with currentIndex(), so this order must follow the order of the tabs.
enum Tab { AtomsTab = 0, ImageTab = 1, TextTab = 2, HexTab = 3 };

// The leading line feed is part of the pane's text, so for an empty atom record the pane starts
// with a blank line and then the note.
const QString kNote = QStringLiteral("\n(note: atoms-verified.tsv not loaded; names unresolved)");
const QString kNotAtoms = QStringLiteral("(not an atom record)");
const QString kNotText = QStringLiteral("(not a text record)");

// Records by index in the file below.
enum Rec { Latin1Text, CodedText, NamedAtoms, CutAtoms, EmptyAtoms, List, PlainBinary, OtherLetter, CutText };

// The order of the record() calls must match Rec, because tests use those values as record
// indexes. CutText has to stay last, since cut(3) shortens the end of the file: "hello world" is
// 11 bytes, so 8 remain.
FileBuilder inspectorFile() {
    return FileBuilder()
        .record(rec(0x10, 't', bytesOf("first line\nsecond\tline caf\xe9 \xfc\x01")))
        .record(rec(0x11, 't', "coded text").enc())
        .record(rec(0x20, 'a', bytesOf({0x0A, 0x01, 0x00, 0x61})))
        .record(rec(0x21, 'a', bytesOf({0x61, 0x00, 0x01, 0x7F})))
        .record(rec(0x22, 'a', Bytes{}))
        .record(rec(0x30, 'l', "list bytes"))
        .record(rec(0x40, 'b', bytesOf({0x01, 0x02, 0x03})))
        .record(rec(0x50, 'x', "xyz"))
        .record(rec(0x60, 't', "hello world"))
        .cut(3);  // the last record loses its last three bytes
}

}  // namespace

// Each window test calls openWindow(), selects a record, then reads the panes, the current tab or
// the scroll bars. The fixture members are shared by all tests and data rows, with cleanup()
// dropping the window in between; textSlicesMatchTheWholeText() and the long-listing search test
// build a line source directly and need no window.
class InspectorTest : public QObject {
    Q_OBJECT

private:
    TempDir dir_;
    FakePrompter prompter_;
    std::unique_ptr<ScopedEnv> atomsEnv_;
    // Declared last so that it is destroyed first: the window holds a pointer to prompter_ and
    // works with files in dir_, and both must outlive it.
    std::unique_ptr<MainWindow> window_;

    // A window whose atom-name file holds `content`; an empty file does not load.
    void openWindow(const std::string& atomFileContent, const FileBuilder& file = inspectorFile()) {
        // Any earlier window goes first, before its atom-name file is overwritten and the
        // environment variable is set again.
        window_.reset();
        const std::string atomFile = dir_.file("atoms.tsv");
        writeFileBytes(atomFile, bytesOf(atomFileContent));
        // Set before the window is constructed, so that whenever the window looks for its atom
        // names it finds this file. Kept as a member because the setting has to last as long as
        // the window, not just for this call.
        atomsEnv_ = std::make_unique<ScopedEnv>("AOLDB_ATOMS", QString::fromStdString(atomFile));
        window_ = std::make_unique<MainWindow>(nullptr, &prompter_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Opening also shows record 0, which some tests rely on: those with a single record read
        // the Text pane without selecting anything.
        window_->openDatabase(writeDatabase(dir_, "inspector.idx", file));
        QVERIFY(window_->database().valid);
    }

    // Shows `record` coming from another record while `startTab` is the current tab.
    void showRecord(int record, int startTab) {
        // The detour makes the last selection a real change even when `record` is already current,
        // as record 0 is after opening. List and OtherLetter both leave the tab alone, and the
        // second choice covers OtherLetter being the record under test.
        selectRecord(*window_, record == OtherLetter ? List : OtherLetter);
        // Set after the detour, so that only the final selection can move the tab away from
        // startTab.
        window_->tabWidget()->setCurrentIndex(startTab);
        selectRecord(*window_, record);
        QCOMPARE(currentRecord(*window_), record);
    }

private slots:
    // Runs after every data row as well as every plain test. The window is released before the
    // environment setting it was opened under.
    void cleanup() {
        QCOMPARE(prompter_.unexpected, 0);
        window_.reset();
        atomsEnv_.reset();
    }

    // Rows for text and atom records start on a different tab from the one expected, which shows
    // that the selection brought the tab forward. Rows for the other kinds expect the start tab
    // itself, which shows that nothing moved it.
    void panes_data() {
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("startTab");
        QTest::addColumn<QString>("atoms");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tab");

        // The bytes 0xE9 and 0xFC are not valid UTF-8 here, so each becomes one Latin-1 character.
        // The tab and the control byte 0x01 must come through unchanged too.
        QTest::newRow("text, every byte one Latin-1 character")
            << int(Latin1Text) << int(HexTab) << kNotAtoms
            << QString::fromUtf8("first line\nsecond\tline caf\u00e9 \u00fc\u0001") << int(TextTab);
        QTest::newRow("coded text is shown decoded") << int(CodedText) << int(AtomsTab) << kNotAtoms
                                                     << QStringLiteral("coded text") << int(TextTab);
        QTest::newRow("text cut short by the end of the file")
            << int(CutText) << int(ImageTab) << kNotAtoms << QStringLiteral("hello wo") << int(TextTab);
        // The name file written by panes() gives number 1 the name CM_tool_open and the source
        // "manual". Both appear in the line, the source as a trailing comment; without the file
        // the same atoms read atom$CM_1.
        QTest::newRow("atoms named by the table")
            << int(NamedAtoms) << int(TextTab)
            << QStringLiteral("atom$CM_tool_open/*manual*/\natom$CM_tool_open/*manual*/\n") << kNotText
            << int(AtomsTab);
        // The one name loaded does not apply to these atoms, so they keep their numbers and carry
        // no source comment. The byte 0x61 makes a whole atom by itself, while the stream ends
        // inside the last one, which gives the truncation line.
        QTest::newRow("atom stream cut off")
            << int(CutAtoms) << int(HexTab) << QStringLiteral("atom$proto-1_1\natom$UNI_1\n/* stream truncated */\n")
            << kNotText << int(AtomsTab);
        QTest::newRow("atoms, empty payload") << int(EmptyAtoms) << int(ImageTab) << QString() << kNotText
                                              << int(AtomsTab);
        QTest::newRow("list keeps the tab") << int(List) << int(HexTab) << kNotAtoms << kNotText << int(HexTab);
        QTest::newRow("binary without a picture keeps the text tab")
            << int(PlainBinary) << int(TextTab) << kNotAtoms << kNotText << int(TextTab);
        QTest::newRow("other letter keeps the atoms tab")
            << int(OtherLetter) << int(AtomsTab) << kNotAtoms << kNotText << int(AtomsTab);
    }
    void panes() {
        QFETCH(int, record);
        QFETCH(int, startTab);
        QFETCH(QString, atoms);
        QFETCH(QString, text);
        QFETCH(int, tab);
        openWindow("name\tnumber\tsource\nCM_tool_open\t1\tmanual\n");
        QVERIFY(window_->atomTable().isLoaded());

        showRecord(record, startTab);
        QCOMPARE(window_->atomsPane()->toPlainText(), atoms);
        QCOMPARE(window_->textPane()->toPlainText(), text);
        QCOMPARE(window_->tabWidget()->currentIndex(), tab);
        // The Hex pane shows the payload after decoding, so the expected dump is made from the
        // decoded bytes, with the same limit of 8192. The dump's layout itself is checked against
        // literal text in other tests.
        const Bytes payload = decodedPayload(window_->database().records[static_cast<std::size_t>(record)]);
        QCOMPARE(window_->hexPane()->toPlainText(), QString::fromLatin1(hexDump(payload, 8192)));
    }

    // Unlike panes(), which sets the tab by hand, this lets the text record bring its own tab
    // forward and then checks that the binary record leaves it there.
    void binaryAfterTextKeepsTheTextTab() {
        openWindow("name\tnumber\tsource\n");
        selectRecord(*window_, Latin1Text);
        QCOMPARE(window_->tabWidget()->currentIndex(), int(TextTab));
        selectRecord(*window_, PlainBinary);
        QCOMPARE(window_->tabWidget()->currentIndex(), int(TextTab));
        QCOMPARE(window_->textPane()->toPlainText(), kNotText);
        QCOMPARE(window_->hexPane()->toPlainText(),
                 QStringLiteral("00000000  01 02 03                                          |...|\n"));
    }

    void atomsWithoutNameFile_data() {
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("atoms");
        // Three line feeds follow the last atom: its own, one added after the listing, and the one
        // kNote begins with. That makes the two blank lines.
        QTest::newRow("listing, two blank lines, note")
            << int(NamedAtoms) << QStringLiteral("atom$CM_1\natom$CM_1\n\n") + kNote;
        QTest::newRow("cut off, then the note")
            << int(CutAtoms) << QStringLiteral("atom$proto-1_1\natom$UNI_1\n/* stream truncated */\n\n") + kNote;
        QTest::newRow("empty payload: the note alone") << int(EmptyAtoms) << kNote;
    }
    void atomsWithoutNameFile() {
        QFETCH(int, record);
        QFETCH(QString, atoms);
        openWindow("");  // exists, so the search stops here, but does not load
        QVERIFY(!window_->atomTable().isLoaded());
        // Starts on the Text tab, so the Atoms tab must come forward even when the pane has
        // nothing but the note.
        showRecord(record, TextTab);
        QCOMPARE(window_->atomsPane()->toPlainText(), atoms);
        QCOMPARE(window_->tabWidget()->currentIndex(), int(AtomsTab));
    }

    // A record that is no longer listed is not shown either.
    void noRowLeftClearsThePanes() {
        openWindow("name\tnumber\tsource\n");
        selectRecord(*window_, CodedText);
        window_->filterEdit()->setText(QStringLiteral("zzzz"));
        // Confirms that the filter really emptied the table, since otherwise the checks below
        // would be about a record that is still listed.
        QCOMPARE(window_->sortProxy()->rowCount(), 0);
        for (LineView* pane : {window_->atomsPane(), window_->textPane(), window_->hexPane()}) {
            QCOMPARE(pane->toPlainText(), QString());
            QCOMPARE(pane->placeholderText(), QStringLiteral("No record selected."));
        }
    }

    // A row holds 16 bytes, so 8192 bytes fill 512 rows and the last starts at 8192 - 16 = 0x1ff0.
    // With 8193 bytes the 512 rows stay and one "..." line follows, making 513; 100000 bytes give
    // the same count. For the coded record the sizes count decoded bytes.
    void hexDumpOfLargeRecords_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("coded");
        QTest::addColumn<int>("lines");
        QTest::addColumn<QString>("lastLine");
        QTest::newRow("empty") << 0 << false << 0 << QString();
        QTest::newRow("one row") << 16 << false << 1 << QStringLiteral("00000000");
        QTest::newRow("second row of one byte") << 17 << false << 2 << QStringLiteral("00000010  5a ");
        QTest::newRow("exactly at the limit") << 8192 << false << 512 << QStringLiteral("00001ff0");
        QTest::newRow("one past the limit") << 8193 << false << 513 << QStringLiteral("... (8192 of 8193 bytes)");
        QTest::newRow("large coded record") << 100000 << true << 513 << QStringLiteral("... (8192 of 100000 bytes)");
    }
    void hexDumpOfLargeRecords() {
        QFETCH(int, size);
        QFETCH(bool, coded);
        QFETCH(int, lines);
        QFETCH(QString, lastLine);
        RecordSpec big = rec(0x99, 'b', repeatByte('Z', static_cast<std::size_t>(size)));
        if (coded) big.enc();
        openWindow("name\tnumber\tsource\n", FileBuilder().record(rec(1, 'l', "first")).record(big));
        // Record 0 is already shown after opening, so the record under test comes second and
        // selecting it is a change.
        selectRecord(*window_, 1);

        const QString hex = window_->hexPane()->toPlainText();
        QStringList rows = hex.split(QLatin1Char('\n'));
        // The piece after the final line feed is empty and must not count as a row. An empty dump
        // splits into that one empty piece, which leaves no rows.
        QCOMPARE(rows.takeLast(), QString());  // every line ends with a line feed
        QCOMPARE(rows.size(), lines);
        // first() and last() need a non-empty list, so the empty record stops here.
        if (lines == 0) return;
        QVERIFY2(rows.last().startsWith(lastLine), qPrintable(rows.last()));
        // Expects a full first row, so the sizes in the table must be 0 or at least 16.
        QCOMPARE(rows.first(),
                 QStringLiteral("00000000  5a 5a 5a 5a 5a 5a 5a 5a  5a 5a 5a 5a 5a 5a 5a 5a  |ZZZZZZZZZZZZZZZZ|"));
    }

    // Twenty letters, A to T, give one full row and one of four bytes. The short row is padded so
    // that its character column lines up with the one above.
    void hexDumpOfShortRows() {
        Bytes letters;
        for (char c = 'A'; c <= 'T'; ++c) letters.push_back(static_cast<std::uint8_t>(c));
        openWindow("name\tnumber\tsource\n", FileBuilder().record(rec(1, 'l', "first")).record(rec(2, 'p', letters)));
        selectRecord(*window_, 1);
        QCOMPARE(window_->hexPane()->toPlainText(),
                 QStringLiteral("00000000  41 42 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50  |ABCDEFGHIJKLMNOP|\n"
                                "00000010  51 52 53 54                                       |QRST|\n"));
    }

    // One wheel event changes the size by one point whatever its delta: 960 is eight notches of
    // 120, yet 10 becomes 11. The size stays between 6 and 48, and both ends are tested from one
    // step inside and from the limit itself.
    void paneFontWheel_data() {
        QTest::addColumn<int>("pane");
        QTest::addColumn<int>("startSize");
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("expected");
        QTest::newRow("atoms up") << int(AtomsTab) << 10 << 120 << 11;
        QTest::newRow("text down") << int(TextTab) << 10 << -120 << 9;
        QTest::newRow("a large delta is one step") << int(HexTab) << 10 << 960 << 11;
        QTest::newRow("up to the largest") << int(HexTab) << 47 << 120 << 48;
        QTest::newRow("not past the largest") << int(TextTab) << 48 << 120 << 48;
        QTest::newRow("down to the smallest") << int(AtomsTab) << 7 << -120 << 6;
        QTest::newRow("not below the smallest") << int(HexTab) << 6 << -120 << 6;
    }
    void paneFontWheel() {
        QFETCH(int, pane);
        QFETCH(int, startSize);
        QFETCH(int, delta);
        QFETCH(int, expected);
        openWindow("name\tnumber\tsource\n");
        auto* target = qobject_cast<LineView*>(window_->tabWidget()->widget(pane));
        QVERIFY(target != nullptr);
        // Read from the Atoms pane but compared with whichever panes are not the target, so it
        // relies on the three panes starting at the same size.
        const int untouched = window_->atomsPane()->font().pointSize();
        QFont font = target->font();
        font.setPointSize(startSize);
        target->setFont(font);

        // Sent to the viewport, because that is the child widget of a scroll area that receives
        // wheel events.
        sendWheel(target->viewport(), delta, Qt::ControlModifier);
        QCOMPARE(target->font().pointSize(), expected);
        QCOMPARE(target->font().family(), font.family());
        for (LineView* other : {window_->atomsPane(), window_->textPane(), window_->hexPane()})
            if (other != target) QCOMPARE(other->font().pointSize(), untouched);
    }

    void ctrlWheelDoesNotScrollThePane() {
        Bytes lines;
        // 400 lines are enough to overflow the pane; without a scroll range, the checks on the
        // bar's value would prove nothing.
        for (int i = 0; i < 400; ++i) lines.insert(lines.end(), {'l', 'i', 'n', 'e', '\n'});
        openWindow("name\tnumber\tsource\n", FileBuilder().record(rec(1, 't', lines)));
        QCOMPARE(window_->tabWidget()->currentIndex(), int(TextTab));
        QScrollBar* bar = window_->textPane()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        const int size = window_->textPane()->font().pointSize();

        // The wheel turns downwards because the bar is at 0: if the pane also scrolled, the value
        // would rise, whereas an upward turn would be stopped at the top and hide it.
        sendWheel(window_->textPane()->viewport(), -120, Qt::ControlModifier);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(window_->textPane()->font().pointSize(), size - 1);

        // The same event without Ctrl must scroll and leave the font alone, which also shows that
        // the earlier stillness came from the modifier.
        sendWheel(window_->textPane()->viewport(), -120, Qt::NoModifier);
        QVERIFY(bar->value() > 0);
        QCOMPARE(window_->textPane()->font().pointSize(), size - 1);
    }

    // Text the program stores itself is UTF-8; bytes that are not valid UTF-8 stay Latin-1, and
    // lines end where a plain-text editor would end them.
    void textEncodingAndLines_data() {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("lines");
        QTest::newRow("UTF-8") << QByteArray("h\xc3\xa9llo \xe2\x82\xac") << QString::fromUtf8("h\u00e9llo \u20ac") << 1;
        // One bad sequence makes the whole record Latin-1. Here 0xE9 is followed by a plain letter
        // and the final 0xC3 lacks its second byte.
        QTest::newRow("not UTF-8: Latin-1") << QByteArray("h\xe9llo \xc3") << QString::fromUtf8("h\u00e9llo \u00c3") << 1;
        // 0xC0 0xAF would be a two-byte form of "/", which UTF-8 forbids, so it must show as two
        // Latin-1 characters.
        QTest::newRow("overlong form is not UTF-8") << QByteArray("\xc0\xaf") << QString::fromUtf8("\u00c0\u00af") << 1;
        QTest::newRow("CR LF, CR and LF each end a line")
            << QByteArray("a\r\nb\rc\nd") << QStringLiteral("a\nb\nc\nd") << 4;
        QTest::newRow("a final line feed leaves an empty line") << QByteArray("a\n") << QStringLiteral("a\n") << 2;
    }
    void textEncodingAndLines() {
        QFETCH(QByteArray, payload);
        QFETCH(QString, shown);
        QFETCH(int, lines);
        openWindow("name\tnumber\tsource\n",
                   FileBuilder().record(rec(1, 'l', "first")).record(rec(2, 't', Bytes(payload.begin(), payload.end()))));
        selectRecord(*window_, 1);
        QCOMPARE(window_->textPane()->toPlainText(), shown);
        QCOMPARE(window_->textPane()->source().lineCount(), qsizetype(lines));
    }

    // The Text pane decodes only what it shows; any slice of any line must still be exactly
    // that slice of the whole text, for long lines of several-byte characters too.
    void textSlicesMatchTheWholeText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("latin1");
        QString wide;
        // Mixes characters of four, two and one UTF-8 bytes, so byte offsets and string positions
        // drift apart: 30000 characters take 51429 bytes but 34286 UTF-16 units. The first
        // character is a surrogate pair, so a slice from position 1 starts in its middle.
        for (int i = 0; i < 30000; ++i) wide += i % 7 == 0 ? QStringLiteral("\U0001D11E") : i % 3 == 0 ? QStringLiteral("\u00e9") : QStringLiteral("a");
        QTest::newRow("long UTF-8 line with four-byte characters") << wide + QStringLiteral("\nend") << false;
        QTest::newRow("short UTF-8 lines and a paragraph separator")
            << QStringLiteral("caf\u00e9\u2029na\u00efve\r\nok\r\u20ac") << false;
        QString latin;
        // Characters run from 0xA0 to 0xF9, one byte each in Latin-1 and none of them a line
        // break, so the text is a single line.
        for (int i = 0; i < 100000; ++i) latin += QChar(0xA0 + i % 90);
        QTest::newRow("long Latin-1 line") << latin << true;
    }
    void textSlicesMatchTheWholeText() {
        QFETCH(QString, text);
        QFETCH(bool, latin1);
        // 0xFF and 0xFE cannot occur in UTF-8, so adding them makes the source treat the whole
        // record as Latin-1.
        const QByteArray bytes = latin1 ? text.toLatin1() + QByteArray("\xff\xfe") : text.toUtf8();
        const QString whole = latin1 ? QString::fromLatin1(bytes) : text;
        const auto source = textRecordSource(Payload(Bytes(bytes.begin(), bytes.end())));
        // CR LF has to be replaced before the lone CR, or each pair would turn into two line ends
        // and add an empty line.
        const QStringList lines = QString(whole).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                      .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                                      .replace(QChar(0x2029), QLatin1Char('\n'))
                                      .split(QLatin1Char('\n'));
        QCOMPARE(source->lineCount(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QCOMPARE(source->lineLength(i), lines[i].size());
            // The starts include both sides of 4096, the middle and the end of the line. For a
            // two-character line such as "ok", size - 3 is -1, hence the floor of 0. Starts past
            // the end, such as 80000 in a line of 34286, must give an empty slice just as mid()
            // does.
            for (qsizetype from : {qsizetype(0), qsizetype(1), qsizetype(4095), qsizetype(4097), lines[i].size() / 2,
                                   std::max<qsizetype>(0, lines[i].size() - 3), qsizetype(80000)})
                QCOMPARE(source->lineSlice(i, from, 200), lines[i].mid(from, 200));
        }
    }

    // Records far beyond what a laid-out text could hold show at once, whole.
    void hugeRecordsAreShownWhole() {
        // Each 0x61 byte is one atom and so one line. Two million of them and the empty line after
        // the last line feed make 2,000,001, with the last atom at index 1,999,999.
        Bytes atoms(2'000'000, 0x61);
        Bytes line(4'000'000, 'x');
        // Marks the end of the line, so the slice checked below proves that the very last byte is
        // reachable. Ten characters asked for from 3,999,998 come back as the two that exist.
        line.back() = 'E';
        openWindow("name\tnumber\tsource\n",
                   FileBuilder().record(rec(1, 'l', "first")).record(rec(2, 'a', atoms)).record(rec(3, 't', line)));

        selectRecord(*window_, 1);
        const LineSource& listing = window_->atomsPane()->source();
        QCOMPARE(listing.lineCount(), qsizetype(2'000'001));
        QCOMPARE(listing.lineSlice(1'999'999, 0, 100), QStringLiteral("atom$proto-1_1"));
        window_->atomsPane()->verticalScrollBar()->setValue(window_->atomsPane()->verticalScrollBar()->maximum());
        QVERIFY(window_->atomsPane()->firstVisibleLine() > 1'999'000);

        selectRecord(*window_, 2);
        const LineSource& text = window_->textPane()->source();
        QCOMPARE(text.lineCount(), qsizetype(1));
        QCOMPARE(text.lineLength(0), qsizetype(4'000'000));
        QCOMPARE(text.lineSlice(0, 3'999'998, 10), QStringLiteral("xE"));
        QScrollBar* across = window_->textPane()->horizontalScrollBar();
        QVERIFY(across->maximum() > 1'000'000);
        across->setValue(across->maximum());
        window_->textPane()->viewport()->repaint();  // paints only the slice at the end
    }

    // Sixteen bytes a row at any width: a narrow pane scrolls sideways instead of wrapping.
    void hexRowsNeverWrap() {
        openWindow("name\tnumber\tsource\n",
                   FileBuilder().record(rec(1, 'l', "first")).record(rec(2, 'b', repeatByte('Z', 64))));
        // Selecting a binary record keeps the current tab, so the Hex pane is the visible one when
        // the window is resized.
        window_->tabWidget()->setCurrentIndex(HexTab);
        selectRecord(*window_, 1);
        window_->resize(500, 400);
        // Lets the resize events be handled before the scroll bar's range is read.
        QTest::qWait(20);
        QCOMPARE(window_->hexPane()->source().lineCount(), qsizetype(5));  // four rows and the empty last line
        QVERIFY(window_->hexPane()->horizontalScrollBar()->maximum() > 0);
    }

    // A tab reaches to the next multiple of eight columns, as in a text editor: what shows
    // eight columns in is the character after the tab.
    void tabsReachTheNextTabStop() {
        openWindow("name\tnumber\tsource\n", FileBuilder().record(rec(1, 't', "a\tb c")));
        LineView* pane = window_->textPane();
        const int cw = pane->fontMetrics().horizontalAdvance(QLatin1Char('0'));
        // "a" is in column 0 and the tab runs up to column 8, so a click one pixel past eight
        // digit widths lands on "b". The double click selects a word, and the space after "b" ends
        // it. Half a line height keeps the click on the first line.
        QTest::mouseDClick(pane->viewport(), Qt::LeftButton, {}, QPoint(8 * cw + 1, pane->fontMetrics().height() / 2));
        QCOMPARE(pane->selectedText(), QStringLiteral("b"));
    }

    void selectAllCopiesThePane() {
        openWindow("name\tnumber\tsource\n", FileBuilder().record(rec(1, 't', "one\ntwo")));
        LineView* pane = window_->textPane();
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(pane->selectedText(), QStringLiteral("one\ntwo"));
        QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("one\ntwo"));
    }

    // The Atoms pane searches its listing batch by batch; it must find what a line-by-line
    // search finds: the nearest matching line in the search's direction, wrapping round both
    // ends, on a listing several batches long.
    void findInALongAtomListingMatchesALineByLineSearch() {
        Bytes stream(20000, 0x61);
        // The places lie near the start, in the middle and near the end of the stream. The byte is
        // 0x7B at position 3 and 0x7E at the other three, so these lines are rare among the 0x61
        // ones.
        for (std::size_t at : {std::size_t{3}, std::size_t{120}, std::size_t{9000}, std::size_t{19990}})
            stream[at] = static_cast<std::uint8_t>(0x7E - at % 5);
        const AtomTable table;
        const auto source = atomListingSource(Payload(std::move(stream)), table);
        const qsizetype count = source->lineCount();
        // Ensures that the starts at 4095, 4096 and 8191 fall well inside the listing.
        QVERIFY(count > 3 * 4096);

        // Needles from lines that stand out from the rest, and one that matches every line.
        QMap<QString, int> seen;
        for (qsizetype i = 0; i < count; ++i) ++seen[source->lineSlice(i, 0, source->lineLength(i))];
        QStringList needles{QStringLiteral("ATOM$")};
        // A text found on at most four lines stands out, and the empty last line is left out.
        // Needles are in upper case while the listing is not, so the search must ignore case to
        // find them.
        for (auto it = seen.cbegin(); it != seen.cend(); ++it)
            if (it.value() <= 4 && !it.key().isEmpty()) needles << it.key().toUpper();
        QVERIFY2(needles.size() >= 3, "the listing should have lines that stand out");

        const QList<qsizetype> starts{0, 1, 200, 4095, 4096, 8191, count / 2, count - 2, count - 1};
        // The qualified call LineSource::findLine bypasses the override and runs the base class's
        // search on the same source, which gives the expected line for each needle, start and
        // direction.
        for (const QString& needle : needles)
            for (qsizetype from : starts)
                for (bool forward : {true, false})
                    QCOMPARE(source->findLine(needle, from, forward), source->LineSource::findLine(needle, from, forward));
    }

    // Edit > Find in Pane: Enter and F3 go forward, Shift+Enter and Shift+F3 back, both wrap
    // around; case does not matter; Escape closes the bar.
    void findInPanes() {
        openWindow("name\tnumber\tsource\n",
                   FileBuilder().record(rec(1, 't', "alpha\nbeta\nbeta ALPHA\ngamma")).record(rec(2, 'a', bytesOf({0x61, 0x62, 0x61}))));
        auto* bar = window_->findChild<PaneFindBar*>();
        QVERIFY(bar != nullptr);
        QVERIFY(!bar->isVisible());
        trigger(window_.get(), QStringLiteral("Find in &Pane..."));
        QVERIFY(bar->isVisible());
        QTest::keyClicks(bar->edit(), QStringLiteral("alpha"));

        LineView* pane = window_->textPane();
        // The two matches differ in case, so the selected text tells which was hit: "alpha" is on
        // the first line and "ALPHA" on the third.
        auto selectedLine = [pane] { return pane->hasSelection() ? pane->selectedText() : QString(); };
        QTest::keyClick(bar->edit(), Qt::Key_Return);
        QCOMPARE(selectedLine(), QStringLiteral("alpha"));
        trigger(window_.get(), QStringLiteral("Find Ne&xt in Pane"));
        QCOMPARE(selectedLine(), QStringLiteral("ALPHA"));
        trigger(window_.get(), QStringLiteral("Find Ne&xt in Pane"));
        QCOMPARE(selectedLine(), QStringLiteral("alpha"));  // wrapped to the top
        QTest::keyClick(bar->edit(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(selectedLine(), QStringLiteral("ALPHA"));  // and back round the top

        bar->edit()->setText(QStringLiteral("delta"));
        QTest::keyClick(bar->edit(), Qt::Key_Return);
        QCOMPARE(bar->status(), QStringLiteral("Not found"));

        // The Atoms pane, whose lines are made on demand.
        selectRecord(*window_, 1);
        bar->edit()->setText(QStringLiteral("PROTO-1_2"));
        QTest::keyClick(bar->edit(), Qt::Key_Return);
        QCOMPARE(window_->atomsPane()->selectedText(), QStringLiteral("proto-1_2"));

        window_->tabWidget()->setCurrentIndex(ImageTab);
        QTest::keyClick(bar->edit(), Qt::Key_Return);
        QCOMPARE(bar->status(), QStringLiteral("This pane has no text to search"));

        QTest::keyClick(bar->edit(), Qt::Key_Escape);
        QVERIFY(!bar->isVisible());
    }
};

QTEST_MAIN(InspectorTest)
#include "tst_inspector.moc"
