// The status line, the badge's text rules and the drawn images (badge, type icons, window icon).

#include "app/headless/badge.h"
#include "app/headless/icons.h"
#include "app/window/recordtablemodel.h"
#include "support_fakeprompter.h"
#include "support_window.h"
#include "transform/era.h"

#include <QFile>
#include <QLabel>
#include <QTest>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

namespace {

// Gids count up from 0 and payloads are empty, so the records differ only in gid. `valid` is set
// directly, which allows a database that holds records and still counts as not valid.
Database databaseOf(int records, bool valid = true) {
    Database db;
    db.valid = valid;
    for (int i = 0; i < records; ++i) db.records.push_back(makeRecord(static_cast<std::uint32_t>(i), 't', Payload()));
    return db;
}

// QRect's bottom() and right() name the last row and column inside the rectangle, hence <= in both
// loops. QRect(0, 0, 24, 2) covers rows 0 and 1. The area must lie within the image, as
// pixelColor() has no valid colour to give outside it.
int whitePixels(const QImage& image, const QRect& area) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Above 200 rather than exactly 255, so nearly white pixels on softened glyph edges
            // count too. The disc's blue (45, 95, 184) stays out by its red alone.
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200 && c.alpha() > 200) ++count;
        }
    return count;
}

}  // namespace

// The tests share one folder and one prompter, so each test writes files under names of its own.
// Windows are locals that receive a pointer to prompter_, a member that outlives them.
class StatusTest : public QObject {
    Q_OBJECT

private:
    TempDir dir_;
    FakePrompter prompter_;

private slots:
    // Qt Test runs this after each data row as well as each plain test, so a nonzero count is
    // reported against the row that has just run.
    void cleanup() { QCOMPARE(prompter_.unexpected, 0); }

    void badgeText_data() {
        QTest::addColumn<int>("records");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("text");
        QTest::newRow("no records: no badge") << 0 << true << "";
        // Five records would give "5" if only the count mattered; the valid flag has to be looked
        // at too.
        QTest::newRow("not valid: no badge") << 5 << false << "";
        QTest::newRow("one") << 1 << true << "1";
        QTest::newRow("999") << 999 << true << "999";
        QTest::newRow("9999") << 9999 << true << "9999";
        // 9999 is the last count written out. From 10000 the text stays "9k+" and does not grow
        // with the count, so 123456 gives the same text and not "123k+".
        QTest::newRow("10000") << 10000 << true << "9k+";
        QTest::newRow("123456") << 123456 << true << "9k+";
    }
    void badgeText() {
        QFETCH(int, records);
        QFETCH(bool, valid);
        QFETCH(QString, text);
        QCOMPARE(badgeTextFor(databaseOf(records, valid)), text);
    }

    void badgeTypeSize_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixels");
        QTest::newRow("999") << "999" << 13;
        // The size follows the number of characters: four take 11 pixels, while the three of "9k+"
        // keep 13 like "999".
        QTest::newRow("9999") << "9999" << 11;
        QTest::newRow("9k+") << "9k+" << 13;
        QTest::newRow("7") << "7" << 13;
    }
    void badgeTypeSize() {
        QFETCH(QString, text);
        QFETCH(int, pixels);
        QCOMPARE(badgePixelSize(text), pixels);
    }

    void badgeImageDrawsDiscAndText() {
        // The empty text that badgeTextFor gives for "no badge" leads to a null image, not to an
        // empty disc.
        QVERIFY(badgeImage(QString()).isNull());
        const QImage one = badgeImage("1");
        QCOMPARE(one.size(), QSize(24, 24));
        QCOMPARE(one.format(), QImage::Format_ARGB32);
        QCOMPARE(one.pixelColor(0, 0).alpha(), 0);     // outside the disc
        QCOMPARE(one.pixelColor(23, 23).alpha(), 0);
        QCOMPARE(one.pixelColor(3, 12), QColor(45, 95, 184));  // the disc, left of the text
        QCOMPARE(one.pixelColor(12, 2), QColor(45, 95, 184));
        // A loose bound, because the glyph's exact pixels depend on the font the machine has.
        QVERIFY(whitePixels(one, QRect(0, 0, 24, 24)) > 5);
        // More characters, more white; the text stays inside the disc.
        const QImage many = badgeImage("9999");
        QVERIFY(whitePixels(many, QRect(0, 0, 24, 24)) > whitePixels(one, QRect(0, 0, 24, 24)));
        // This area is the top two rows, where white would mean that the larger text runs off the
        // disc.
        QCOMPARE(whitePixels(many, QRect(0, 0, 24, 2)), 0);
        // Both texts have three characters and the same type size, so the images can differ only
        // by the glyphs drawn.
        QVERIFY(badgeImage("9k+") != badgeImage("999"));
    }

    void typeIcons_data() {
        QTest::addColumn<char>("letter");
        QTest::addColumn<QColor>("tile");
        QTest::addColumn<QPoint>("glyph");  // a pixel the white glyph covers
        QTest::newRow("atoms") << 'a' << QColor(45, 95, 184) << QPoint(16, 16);
        QTest::newRow("picture") << 'p' << QColor(46, 125, 50) << QPoint(24, 9);
        QTest::newRow("text") << 't' << QColor(109, 79, 184) << QPoint(12, 8);
        QTest::newRow("binary") << 'b' << QColor(90, 100, 112) << QPoint(16, 16);
        QTest::newRow("list") << 'l' << QColor(184, 106, 45) << QPoint(20, 16);
        // A letter without an icon of its own gets the grey tile, not a null image.
        QTest::newRow("other") << 'x' << QColor(141, 147, 153) << QPoint(16, 10);
    }
    void typeIcons() {
        QFETCH(char, letter);
        QFETCH(QColor, tile);
        QFETCH(QPoint, glyph);
        const QImage icon = typeIconImage(letter);
        QCOMPARE(icon.size(), QSize(32, 32));
        // 32 pixels at a ratio of 2 make an icon 16 units wide on screen. pixelColor() ignores the
        // ratio and counts real pixels, so the points in the table range from 0 to 31.
        QCOMPARE(icon.devicePixelRatio(), 2.0);
        QCOMPARE(icon.pixelColor(0, 0).alpha(), 0);
        // QColor::rgb() leaves the alpha out, so this compares red, green and blue alone.
        QCOMPARE(icon.pixelColor(2, 16).rgb(), tile.rgb());
        QCOMPARE(icon.pixelColor(glyph).rgb(), QColor(Qt::white).rgb());
    }

    void windowIcon() {
        const QImage icon = windowIconImage();
        QCOMPARE(icon.size(), QSize(256, 256));
        QCOMPARE(icon.pixelColor(2, 2).alpha(), 0);
        QCOMPARE(icon.pixelColor(128, 15).rgb(), QColor(45, 95, 184).rgb());
        QCOMPARE(icon.pixelColor(128, 128).rgb(), QColor(Qt::white).rgb());
        // The image checks say nothing about the window's use of an icon, so a real window is
        // asked whether it has one.
        MainWindow window(nullptr, &prompter_);
        QVERIFY(!window.windowIcon().isNull());
    }

    void statusLine() {
        MainWindow window(nullptr, &prompter_);
        // The helper's result names the file and also starts the expected line, so the two agree
        // whatever form it returns.
        const QString name = nameThatLooksLikeMarkup(QStringLiteral("<b>odd %2 name.idx"));
        // The junk before the last record must yield at least one issue and still leave all three
        // records readable, so the line has a nonzero issue count to show.
        const QString path = writeDatabase(dir_, name,
                                           FileBuilder()
                                               .record(rec(1, 't', "one"))
                                               .record(rec(2, 'a', bytesOf({0x61})))
                                               .garbage("not a record header, just junk in between")
                                               .record(rec(3, 'p', "three")));
        window.openDatabase(path);
        const Database& db = window.database();
        QVERIFY(db.valid);
        QVERIFY(!db.issues.empty());
        // Classifying the same database again gives the expected label and detail, so the
        // classifier's wording can change without touching this test.
        const EraVerdict era = classifyEra(db);
        // The file name is shown as it is, even where it looks like a %2 argument marker or markup.
        QCOMPARE(window.statusLabel()->text(), name + QStringLiteral("  |  3 records  |  ") +
                                                   QString::fromStdString(era.label) + QStringLiteral("  |  ") +
                                                   QString::number(db.issues.size()) + QStringLiteral(" issue(s)"));
        // text() returns the same string whether or not markup is interpreted, so the size is
        // compared with that of a plain-text label. If <b> were taken as a tag it would use no
        // room and the size hints would differ.
        QLabel literal;
        literal.setTextFormat(Qt::PlainText);
        literal.setText(window.statusLabel()->text());
        QCOMPARE(window.statusLabel()->sizeHint(), literal.sizeHint());
        QCOMPARE(window.statusLabel()->toolTip(), QString::fromStdString(era.detail));
        QVERIFY(!window.statusLabel()->toolTip().isEmpty());
        QCOMPARE(window.badgeText(), QStringLiteral("3"));

        // A failed open keeps the open document, and with it the line and the badge.
        const QString line = window.statusLabel()->text();
        const QString detail = window.statusLabel()->toolTip();
        QFile bad(QString::fromStdString(dir_.file("bad.idx")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("nope");
        // Closing flushes the four bytes to disk before the window reads the file.
        bad.close();
        // The answer is queued first, because the warning comes up during openDatabase.
        prompter_.button("warning", QMessageBox::Ok);
        window.openDatabase(bad.fileName());
        QCOMPARE(window.statusLabel()->text(), line);
        QCOMPARE(window.statusLabel()->toolTip(), detail);
        QCOMPARE(window.badgeText(), QStringLiteral("3"));
    }

    void emptyDatabase() {
        MainWindow window(nullptr, &prompter_);
        // A file without records is still a valid database, so the line is filled in with zeros
        // and the badge alone is absent.
        window.openDatabase(writeDatabase(dir_, "empty.idx", FileBuilder()));
        QVERIFY(window.database().valid);
        QCOMPARE(window.statusLabel()->text(),
                 QStringLiteral("empty.idx  |  0 records  |  empty / unknown  |  0 issue(s)"));
        QCOMPARE(window.badgeText(), QString());
    }
};

QTEST_MAIN(StatusTest)
#include "tst_status.moc"
