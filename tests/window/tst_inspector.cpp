// The inspector's text panes as the user sees them while moving through the table: what the
// Atoms, Text and Hex panes hold for each kind of record, which tab comes forward, and the
// Ctrl+wheel font size of the panes.

#include "support_fakeprompter.h"
#include "support_inspector.h"
#include "support_window.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTest>

#include <optional>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

namespace {

enum Tab { AtomsTab = 0, ImageTab = 1, TextTab = 2, HexTab = 3 };

const QString kNote = QStringLiteral("\n(note: atoms-verified.tsv not loaded; names unresolved)");
const QString kNotAtoms = QStringLiteral("(not an atom record)");
const QString kNotText = QStringLiteral("(not a text record)");

// Records by index in the file below.
enum Rec { Latin1Text, CodedText, NamedAtoms, CutAtoms, EmptyAtoms, List, PlainBinary, OtherLetter, CutText };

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

class InspectorTest : public QObject {
    Q_OBJECT

private:
    TempDir dir_;
    FakePrompter prompter_;
    std::unique_ptr<ScopedEnv> atomsEnv_;
    std::unique_ptr<MainWindow> window_;

    // A window whose atom-name file holds `content`; an empty file does not load.
    void openWindow(const std::string& atomFileContent, const FileBuilder& file = inspectorFile()) {
        window_.reset();
        const std::string atomFile = dir_.file("atoms.tsv");
        writeFileBytes(atomFile, bytesOf(atomFileContent));
        atomsEnv_ = std::make_unique<ScopedEnv>("AOLDB_ATOMS", QString::fromStdString(atomFile));
        window_ = std::make_unique<MainWindow>(nullptr, &prompter_);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        window_->openDatabase(writeDatabase(dir_, "inspector.idx", file));
        QVERIFY(window_->database().valid);
    }

    // Shows `record` coming from another record while `startTab` is the current tab.
    void showRecord(int record, int startTab) {
        selectRecord(*window_, record == OtherLetter ? List : OtherLetter);
        window_->tabWidget()->setCurrentIndex(startTab);
        selectRecord(*window_, record);
        QCOMPARE(currentRecord(*window_), record);
    }

private slots:
    void cleanup() {
        QCOMPARE(prompter_.unexpected, 0);
        window_.reset();
        atomsEnv_.reset();
    }

    void panes_data() {
        QTest::addColumn<int>("record");
        QTest::addColumn<int>("startTab");
        QTest::addColumn<QString>("atoms");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tab");

        QTest::newRow("text, every byte one Latin-1 character")
            << int(Latin1Text) << int(HexTab) << kNotAtoms
            << QString::fromUtf8("first line\nsecond\tline caf\u00e9 \u00fc\u0001") << int(TextTab);
        QTest::newRow("coded text is shown decoded") << int(CodedText) << int(AtomsTab) << kNotAtoms
                                                     << QStringLiteral("coded text") << int(TextTab);
        QTest::newRow("text cut short by the end of the file")
            << int(CutText) << int(ImageTab) << kNotAtoms << QStringLiteral("hello wo") << int(TextTab);
        QTest::newRow("atoms named by the table")
            << int(NamedAtoms) << int(TextTab)
            << QStringLiteral("atom$CM_tool_open/*manual*/\natom$CM_tool_open/*manual*/\n") << kNotText
            << int(AtomsTab);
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
        const Bytes payload = decodedPayload(window_->database().records[static_cast<std::size_t>(record)]);
        QCOMPARE(window_->hexPane()->toPlainText(), QString::fromLatin1(hexDump(payload, 8192)));
    }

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
        showRecord(record, TextTab);
        QCOMPARE(window_->atomsPane()->toPlainText(), atoms);
        QCOMPARE(window_->tabWidget()->currentIndex(), int(AtomsTab));
    }

    // A record that is no longer listed is not shown either.
    void noRowLeftClearsThePanes() {
        openWindow("name\tnumber\tsource\n");
        selectRecord(*window_, CodedText);
        window_->filterEdit()->setText(QStringLiteral("zzzz"));
        QCOMPARE(window_->sortProxy()->rowCount(), 0);
        for (QPlainTextEdit* pane : {window_->atomsPane(), window_->textPane(), window_->hexPane()}) {
            QCOMPARE(pane->toPlainText(), QString());
            QCOMPARE(pane->placeholderText(), QStringLiteral("No record selected."));
        }
    }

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
        selectRecord(*window_, 1);

        const QString hex = window_->hexPane()->toPlainText();
        QStringList rows = hex.split(QLatin1Char('\n'));
        QCOMPARE(rows.takeLast(), QString());  // every line ends with a line feed
        QCOMPARE(rows.size(), lines);
        if (lines == 0) return;
        QVERIFY2(rows.last().startsWith(lastLine), qPrintable(rows.last()));
        QCOMPARE(rows.first(),
                 QStringLiteral("00000000  5a 5a 5a 5a 5a 5a 5a 5a  5a 5a 5a 5a 5a 5a 5a 5a  |ZZZZZZZZZZZZZZZZ|"));
    }

    void hexDumpOfShortRows() {
        Bytes letters;
        for (char c = 'A'; c <= 'T'; ++c) letters.push_back(static_cast<std::uint8_t>(c));
        openWindow("name\tnumber\tsource\n", FileBuilder().record(rec(1, 'l', "first")).record(rec(2, 'p', letters)));
        selectRecord(*window_, 1);
        QCOMPARE(window_->hexPane()->toPlainText(),
                 QStringLiteral("00000000  41 42 43 44 45 46 47 48  49 4a 4b 4c 4d 4e 4f 50  |ABCDEFGHIJKLMNOP|\n"
                                "00000010  51 52 53 54                                       |QRST|\n"));
    }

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
        auto* target = qobject_cast<QPlainTextEdit*>(window_->tabWidget()->widget(pane));
        QVERIFY(target != nullptr);
        const int untouched = window_->atomsPane()->font().pointSize();
        QFont font = target->font();
        font.setPointSize(startSize);
        target->setFont(font);

        sendWheel(target->viewport(), delta, Qt::ControlModifier);
        QCOMPARE(target->font().pointSize(), expected);
        QCOMPARE(target->font().family(), font.family());
        for (QPlainTextEdit* other : {window_->atomsPane(), window_->textPane(), window_->hexPane()})
            if (other != target) QCOMPARE(other->font().pointSize(), untouched);
    }

    void ctrlWheelDoesNotScrollThePane() {
        Bytes lines;
        for (int i = 0; i < 400; ++i) lines.insert(lines.end(), {'l', 'i', 'n', 'e', '\n'});
        openWindow("name\tnumber\tsource\n", FileBuilder().record(rec(1, 't', lines)));
        QCOMPARE(window_->tabWidget()->currentIndex(), int(TextTab));
        QScrollBar* bar = window_->textPane()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), 0);
        const int size = window_->textPane()->font().pointSize();

        sendWheel(window_->textPane()->viewport(), -120, Qt::ControlModifier);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(window_->textPane()->font().pointSize(), size - 1);

        sendWheel(window_->textPane()->viewport(), -120, Qt::NoModifier);
        QVERIFY(bar->value() > 0);
        QCOMPARE(window_->textPane()->font().pointSize(), size - 1);
    }
};

QTEST_MAIN(InspectorTest)
#include "tst_inspector.moc"
