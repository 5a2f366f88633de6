// The Image tab as the user sees it: which pictures show and how they were obtained, the
// texts when nothing can be shown, the external converter's outcomes, the picture log, and
// zooming with Ctrl+wheel, double-click and Ctrl+0, the line naming kind, size and zoom, and
// the frame around the picture.

#include "app/headless/converter.h"
#include "support_fakeprompter.h"
#include "support_inspector.h"
#include "support_window.h"

#include "app/window/lineview.h"
#include "app/window/pictureview.h"

#include <QAction>
#include <QImageReader>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <optional>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

namespace {

// The values are the tab widget's own indexes, so the order here has to match the order of the
// tabs in the window. currentIndex() returns an int, which is why comparisons cast with
// int(ImageTab): QCOMPARE wants both sides of one type.
enum Tab { AtomsTab = 0, ImageTab = 1, TextTab = 2, HexTab = 3 };
enum Converter { NoConverter, MissingConverter, StandIn };

// The whole label is compared, so the line break belongs to the expected text. Rows for
// Johnson-Grace payloads append kJgLine to it.
const QString kNoDecoder = QStringLiteral("No art decoder found.\nSet AOLDB_LIMNCONV or place Limnkit beside the exe.");
const QString kCouldNot = QStringLiteral("Could not decode this picture record.");
// Starts with its own line break so it can be appended to any message. It is expected where the
// payload begins with "JG", such as "JGEMPTY"; the payload "no picture here" fails in the
// converter too, but its label ends without this line.
const QString kJgLine = QStringLiteral("\n(payload looks like Johnson-Grace .art)");
const QString kNotPicture = QStringLiteral("(not a picture record)");
// logLine() spells this number out as text, so changing it here means changing it there as well.
constexpr std::uint32_t kGid = 0x1a000001;
// A PNG whose header says 30000 x 30000 pixels.
const QByteArray kHugePng("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x75\x30"
                          "\x00\x00\x75\x30\x08\x02\x00\x00\x00\xe9\x45\x6f\xed\x00\x00\x00\x0c\x49\x44\x41"
                          "\x54\x78\x9c\x63\x60\xa0\x0c\x00\x00\x00\x40\x00\x01\xb7\x34\x7c\xef\x00\x00\x00"
                          "\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
                          69);
// What the stand-in's 300 lines of errors leave in the decoder message.
const QString kNoiseLines = [] {
    QStringList lines;
    // Eight numbered lines are kept, then "..." stands on a line of its own. The text runs from
    // "error 1: bad stripe" to "error 8: bad stripe", and errors 9 to 300 are expected to be gone.
    for (int i = 1; i <= 8; ++i) lines << QStringLiteral("error %1: bad stripe").arg(i);
    return lines.join(QLatin1Char('\n')) + QStringLiteral("\n...");
}();

const QImage& sourceImage() {
    // Built once, on first use, and shared by reference. The left half has the first colour and
    // the right half the second; their red parts lie 200 apart, so nearColour() cannot take one
    // for the other even after a lossy JPEG round trip.
    static const QImage image = twoColourImage(40, 20, QColor(220, 20, 30), QColor(20, 40, 200));
    return image;
}

// Copies the bytes with an explicit length, so zero bytes inside a picture survive and the
// argument may be a temporary.
QByteArray qbytes(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())); }
Bytes bytes(const QByteArray& b) { return Bytes(b.begin(), b.end()); }

// Each channel may differ by at most 23. JPEG does not return exact colours, so an equality test
// would fail on pictures that are decoded properly.
bool nearColour(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
}

// An empty `via` means the picture was not shown. logLine('p', "PNG", "payload+native") gives "gid
// 0x1a000001 type p kind PNG shown yes via payload+native"; with an empty via the end reads "shown
// NO via (none)". A kind of "-" is passed where no picture type was recognised.
QString logLine(char type, const QString& kind, const QString& via) {
    return QStringLiteral("gid 0x1a000001 type %1 kind %2 shown %3 via %4")
        .arg(QChar::fromLatin1(type), kind, via.isEmpty() ? QStringLiteral("NO") : QStringLiteral("yes"),
             via.isEmpty() ? QStringLiteral("(none)") : via);
}

}  // namespace

// Each private slot is one test, and a slot ending in _data supplies the rows for the slot it is
// named after. The tests follow one pattern: choose the converter, open a new window on a small
// database built for the test, select a record, wait for the worker, then look at the label, the
// pane and the log.
class PictureTest : public QObject {
    Q_OBJECT

private:
    // Holds the databases, the log and the trace file. As the first member it is destroyed last,
    // after the window that has a database from it open.
    TempDir dir_;
    // The window is given a pointer to this object, so it must stay declared before window_:
    // members are destroyed in reverse order, and the window has to go first.
    FakePrompter prompter_;
    QString logPath_;
    std::unique_ptr<ScopedEnv> logEnv_;
    std::unique_ptr<ScopedEnv> converterEnv_;
    std::unique_ptr<MainWindow> window_;

    // Call it before the record is selected, and once per test. make_unique builds the new
    // ScopedEnv before the assignment releases the one held so far, so the two would overlap;
    // cleanup() empties converterEnv_ after every test so that this does not arise.
    void useConverter(Converter converter) {
        if (converter == StandIn) converterEnv_ = std::make_unique<ScopedEnv>("AOLDB_LIMNCONV", standinConverterPath());
        else if (converter == MissingConverter)
            converterEnv_ = std::make_unique<ScopedEnv>("AOLDB_LIMNCONV", QString::fromStdString(dir_.file("nowhere")));
        else converterEnv_ = std::make_unique<ScopedEnv>("AOLDB_LIMNCONV", std::nullopt);
    }

    // A window on a database whose first record is text and whose later records are `records`.
    void openWindow(std::initializer_list<RecordSpec> records) {
        // The old window goes before the log is deleted and the database is written again under
        // the same name. The log then holds only lines from the new window, and tests can compare
        // the whole file.
        window_.reset();
        QFile::remove(logPath_);
        FileBuilder file;
        // This record takes index 0, so the first entry of `records` is index 1. Being text, it
        // opens on the Text tab and adds no log line, which gives the tests a known start: a later
        // switch to the Image tab must come from the selection under test.
        file.record(rec(1, 't', "start"));
        for (const RecordSpec& r : records) file.record(r);
        window_ = std::make_unique<MainWindow>(nullptr, &prompter_);
        window_->show();
        // Geometry and grabbed pixels are compared later, so the window has to be really on screen
        // and laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        window_->openDatabase(writeDatabase(dir_, "pictures.idx", file));
        QVERIFY(window_->database().valid);
        QCOMPARE(window_->tabWidget()->currentIndex(), int(TextTab));
    }

    // Selects a record and waits for its picture step to finish.
    void showRecord(int index) {
        selectRecord(*window_, index);
        // Decoding runs on a worker thread, so label, zoom and log may be read only after this
        // wait. A test that wants to see the unfinished state calls selectRecord() directly
        // instead.
        QVERIFY2(waitForPicture(*window_), "the picture step did not finish");
    }

    void wheelOverPicture(int delta, int times = 1) {
        // Sends separate events, because one event is one zoom step however large its delta is.
        // With `times` at 0 nothing is sent, which infoLine() relies on for rows without wheel
        // steps.
        for (int i = 0; i < times; ++i) sendWheel(window_->imageScrollArea()->viewport(), delta, Qt::ControlModifier);
    }

private slots:
    void initTestCase() {
        logPath_ = QString::fromStdString(dir_.file("pictures.log"));
        // Held as a member so that the setting lasts for the whole run; a test that needs another
        // log path puts its own ScopedEnv on top for its duration.
        logEnv_ = std::make_unique<ScopedEnv>("AOLDB_LOG", logPath_);
        QVERIFY2(QFileInfo::exists(standinConverterPath()), "the stand-in converter is not built");
        const ScopedEnv noConverter("AOLDB_LIMNCONV", std::nullopt);
        // Several rows expect the "no decoder" text when the variable is not set. A converter
        // found elsewhere on the machine would make them fail for an unrelated reason, so the run
        // stops here and names the one it found.
        QVERIFY2(findConverter().isEmpty(), qPrintable(QStringLiteral("a converter is in reach: ") + findConverter()));
    }
    void cleanup() {
        // Runs after every test function and every data row. A question the test did not expect
        // counts as a failure even when the test's own checks passed.
        QCOMPARE(prompter_.unexpected, 0);
        // The window is taken down while the converter setting it ran with is still in place; only
        // then is the setting released for the next row.
        window_.reset();
        converterEnv_.reset();
    }

    void pictureStep_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("payload");
        // When true, the record is stored through enc(), so the window has to undo that coding
        // before it can recognise the picture.
        QTest::addColumn<bool>("coded");
        QTest::addColumn<int>("converter");
        // Zero leaves the runner's own limit alone. Only the hanging converter row sets one, 400
        // ms, so that it ends quickly.
        QTest::addColumn<int>("timeLimitMs");
        QTest::addColumn<QString>("label");  // empty when the picture is shown
        QTest::addColumn<QString>("tooltip");
        QTest::addColumn<int>("tab");
        // What decoderMessage() must return. It is the bare error text, while the label wraps the
        // same text as "(decoder: ...)".
        QTest::addColumn<QString>("decoder");
        QTest::addColumn<QStringList>("log");

        const QImage& image = sourceImage();
        const QByteArray png = qbytes(encodeImage(image, "PNG"));
        const QByteArray art = qbytes(standinArt(image));
        // Returns a pointer because newRow() gives a reference to an object that cannot be copied,
        // and a lambda with a deduced return type would try to return it by value.
        auto row = [](const char* name) { return &QTest::newRow(name); };
        // Fills the columns that are the same for every picture that shows: not coded, no time
        // limit, empty label, Image tab in front, no decoder message. The record type, payload,
        // converter, kind, tooltip and source are left to the caller.
        auto shown = [&](const char* name, char type, const QByteArray& payload, int converter, const QString& kind,
                         const QString& tooltip, const QString& via) {
            *row(name) << QString(QChar::fromLatin1(type)) << payload << false << converter << 0 << QString()
                       << tooltip << int(ImageTab) << QString() << QStringList{logLine(type, kind, via)};
        };

        // The rows from here to the bare bitmap run without a converter, so their success also
        // proves that these formats do not depend on one.
        shown("PNG picture record", 'p', png, NoConverter, "PNG", "PNG record", "payload+native");
        shown("GIF file in a binary record", 'b', qbytes(gifOf(image)), NoConverter, "GIF",
              "embedded GIF image inside a binary record", "payload+native");
        shown("JPEG picture record", 'p', qbytes(encodeImage(image, "JPEG")), NoConverter, "JPEG", "JPEG record",
              "payload+native");
        shown("BMP picture record", 'p', qbytes(encodeImage(image, "BMP")), NoConverter, "BMP", "BMP record",
              "payload+native");
        // The picture does not begin at the first payload byte here, so it has to be searched for.
        // The log must say "embedded" instead of "payload", while kind and tooltip stay those of a
        // plain PNG.
        shown("PNG behind a 40-byte header", 'p', qbytes(behindHeader(encodeImage(image, "PNG"))), NoConverter, "PNG",
              "PNG record", "embedded+native");
        // A bare DIB lacks the file header that a BMP file begins with, so it is reported under
        // its own kind and its own route, "dib" instead of "native".
        shown("bare bitmap", 'p', qbytes(bareDib(image)), NoConverter, "DIB", "DIB record", "payload+dib");
        shown("JG-art through the converter", 'p', art, StandIn, "JG-art", "JG-art record", "payload+limnconv");
        // The same art bytes as in the row above, in a record of type b. Only the tooltip differs:
        // it says that the picture was found inside a binary record.
        shown("JG-art in a binary record through the converter", 'b', art, StandIn, "JG-art",
              "embedded JG-art image inside a binary record", "payload+limnconv");

        *row("coded PNG is decoded first") << "p" << png << true << int(NoConverter) << 0 << QString()
                                           << "PNG record" << int(ImageTab) << QString()
                                           << QStringList{logLine('p', "PNG", "payload+native")};
        *row("JG-art without a converter") << "p" << art << false << int(NoConverter) << 0 << kNoDecoder + kJgLine
                                           << "JG-art record" << int(ImageTab) << QString()
                                           << QStringList{logLine('p', "JG-art", {})};
        *row("converter variable names a missing file")
            << "p" << art << false << int(MissingConverter) << 0 << kNoDecoder + kJgLine << "JG-art record"
            << int(ImageTab) << QString() << QStringList{logLine('p', "JG-art", {})};
        *row("converter fails with an error text, shown verbatim")
            << "p" << QByteArray("JGFAIL:<b>bad</b> stripe 7\n") << false << int(StandIn) << 0
            << kCouldNot + "\n(decoder: <b>bad</b> stripe 7)" + kJgLine << "JG-art record" << int(ImageTab)
            << "<b>bad</b> stripe 7" << QStringList{logLine('p', "JG-art", {})};
        *row("converter leaves an empty output file")
            << "p" << QByteArray("JGEMPTY") << false << int(StandIn) << 0 << kCouldNot + kJgLine << "JG-art record"
            << int(ImageTab) << QString() << QStringList{logLine('p', "JG-art", {})};
        *row("converter dies by a signal after a partial file")
            << "p" << QByteArray("JGCRASH") << false << int(StandIn) << 0 << kCouldNot + kJgLine << "JG-art record"
            << int(ImageTab) << QString() << QStringList{logLine('p', "JG-art", {})};
        *row("hanging converter is killed without an error text")
            << "p" << QByteArray("JGHANG") << false << int(StandIn) << 400 << kCouldNot + kJgLine << "JG-art record"
            << int(ImageTab) << QString() << QStringList{logLine('p', "JG-art", {})};
        *row("unknown picture bytes, converter refuses")
            << "p" << QByteArray("no picture here") << false << int(StandIn) << 0
            << kCouldNot + "\n(decoder: not a stand-in picture)" << QString() << int(ImageTab)
            << "not a stand-in picture" << QStringList{logLine('p', "-", {})};
        *row("PNG cut short says it is damaged")
            << "p" << png.left(png.size() / 2) << false << int(NoConverter) << 0
            << QStringLiteral("This PNG picture is damaged or cut short.") << "PNG record" << int(ImageTab)
            << QString() << QStringList{logLine('p', "PNG", {})};
        *row("PNG too large to decode says so")
            << "p" << kHugePng << false << int(NoConverter) << 0
            << QStringLiteral("This PNG picture is too large to show.\n30000 \u00d7 30000 pixels") << "PNG record"
            << int(ImageTab) << QString()
            << QStringList{logLine('p', "PNG", {})};
        *row("empty picture record") << "p" << QByteArray() << false << int(StandIn) << 0
                                     << QStringLiteral("This picture record is empty.") << QString() << int(ImageTab)
                                     << QString() << QStringList{logLine('p', "-", {})};
        *row("long converter errors keep their first lines")
            << "p" << QByteArray("JGNOISE") << false << int(StandIn) << 0
            << kCouldNot + "\n(decoder: " + kNoiseLines + ")" + kJgLine << "JG-art record" << int(ImageTab)
            << kNoiseLines << QStringList{logLine('p', "JG-art", {})};
        *row("binary without a signature") << "b" << QByteArray("\x01\x02\x03", 3) << false << int(StandIn) << 0
                                           << kNotPicture << QString() << int(TextTab) << QString()
                                           << QStringList{logLine('b', "-", {})};
        *row("text record: no log line") << "t" << png << false << int(NoConverter) << 0 << kNotPicture << QString()
                                         << int(TextTab) << QString() << QStringList{};
        *row("atom record: no log line") << "a" << png << false << int(NoConverter) << 0 << kNotPicture << QString()
                                         << int(AtomsTab) << QString() << QStringList{};
    }
    void pictureStep() {
        QFETCH(QString, type);
        QFETCH(QByteArray, payload);
        QFETCH(bool, coded);
        QFETCH(int, converter);
        QFETCH(int, timeLimitMs);
        QFETCH(QString, label);
        QFETCH(QString, tooltip);
        QFETCH(int, tab);
        QFETCH(QString, decoder);
        QFETCH(QStringList, log);

        // The variable is set before the window exists, so whatever moment the window chooses to
        // look for a converter, it finds this row's setting.
        useConverter(Converter(converter));
        RecordSpec target = rec(kGid, type.at(0).toLatin1(), bytes(payload));
        if (coded) target.enc();
        openWindow({target});
        // The runner belongs to the window, so the limit can be set only after openWindow(), and
        // it must be set before showRecord(), which starts the conversion.
        if (timeLimitMs > 0) window_->converterRunner().timeLimitMs = timeLimitMs;
        showRecord(1);

        PictureView* imageLabel = window_->imageLabel();
        // Converter errors are foreign text. With plain text, "<b>bad</b> stripe 7" appears
        // exactly as written; as rich text the tags would vanish and the word would turn bold.
        QCOMPARE(imageLabel->textFormat(), Qt::PlainText);
        QCOMPARE(imageLabel->text(), label);
        QCOMPARE(imageLabel->toolTip(), tooltip);
        QCOMPARE(window_->tabWidget()->currentIndex(), tab);
        QCOMPARE(window_->decoderMessage(), decoder);
        QCOMPARE(window_->zoomFactor(), 1.0);
        QCOMPARE(fileLines(logPath_), log);

        // An empty label is how a row says that the picture is shown. The two branches check
        // opposite states, so a leftover picture behind a message fails as surely as a missing
        // one.
        if (label.isEmpty()) {
            QCOMPARE(window_->currentPicture().size(), sourceImage().size());
            QCOMPARE(imageLabel->picture().size(), sourceImage().size());
            QCOMPARE(imageLabel->size(), sourceImage().size());
            const QImage picture = window_->currentPicture();
            // The points (2, 2) and (37, 17) lie near opposite corners of the 40 x 20 picture,
            // well away from the colour border at its middle. Swapped halves, or red and blue
            // exchanged, would fail here.
            QVERIFY(nearColour(picture.pixelColor(2, 2), sourceImage().pixelColor(2, 2)));
            QVERIFY(nearColour(picture.pixelColor(37, 17), sourceImage().pixelColor(37, 17)));
        } else {
            QVERIFY(window_->currentPicture().isNull());
            QVERIFY(!imageLabel->hasPicture());
            // The message is laid out to the pane's width, so it wraps instead of running off.
            QCOMPARE(imageLabel->width(), window_->imageScrollArea()->viewport()->width());
            QVERIFY(imageLabel->wordWrap());
            // A short message still gets a minimum height of 120, so the label does not shrink to
            // a single line of text.
            QVERIFY(imageLabel->height() >= 120);
        }
    }

    // Goes through several records in one window, where pictureStep() opens a new one for each
    // row. State left over from the previous selection can only show up this way: picture, zoom,
    // tooltip and decoder message are each set by one record and must be gone at a later one.
    void eachSelectionStartsAfresh() {
        useConverter(StandIn);
        openWindow({rec(kGid, 'p', standinArt(sourceImage())),
                    rec(kGid, 'p', "JGNOTHING"), rec(kGid, 'p', "JGFAIL:broken"),
                    rec(kGid, 'p', encodeImage(sourceImage(), "PNG"))});

        showRecord(1);
        QVERIFY(!window_->currentPicture().isNull());
        // Three steps give 1.15 x 1.15 x 1.15 = 1.52, so the next selection has a zoom to reset.
        wheelOverPicture(120, 3);
        QVERIFY(window_->zoomFactor() > 1.5);

        // A converter that reports success but writes nothing must not show the previous output.
        showRecord(2);
        QVERIFY(window_->currentPicture().isNull());
        QCOMPARE(window_->zoomFactor(), 1.0);
        QCOMPARE(window_->imageLabel()->text(), kCouldNot + kJgLine);

        showRecord(3);
        // Sets a decoder message on purpose; the PNG selected next needs no converter and must
        // clear it.
        QCOMPARE(window_->decoderMessage(), QStringLiteral("broken"));
        showRecord(4);
        QCOMPARE(window_->decoderMessage(), QString());
        QCOMPARE(window_->imageLabel()->toolTip(), QStringLiteral("PNG record"));

        showRecord(0);
        QVERIFY(window_->currentPicture().isNull());
        QCOMPARE(window_->imageLabel()->text(), kNotPicture);
        QCOMPARE(window_->imageLabel()->toolTip(), QString());
        // Five selections leave four lines: the last one was the text record, which is not logged.
        // The order of the lines is the order of selection.
        QCOMPARE(fileLines(logPath_),
                 (QStringList{logLine('p', "JG-art", "payload+limnconv"), logLine('p', "JG-art", {}),
                              logLine('p', "JG-art", {}), logLine('p', "PNG", "payload+native")}));
    }

    // A converter that cannot run says why, instead of passing for a missing one.
    void converterThatCannotStartSaysWhy() {
        const QString notRunnable = QString::fromStdString(dir_.file("limnconv-not-a-program"));
        // The file exists but is plain text, so the search for a converter succeeds and only
        // starting it fails. That is what separates this case from the missing file in
        // pictureStep().
        writeFileBytes(notRunnable.toStdString(), bytesOf("just text"));
        converterEnv_ = std::make_unique<ScopedEnv>("AOLDB_LIMNCONV", notRunnable);
        openWindow({rec(kGid, 'p', standinArt(sourceImage()))});
        showRecord(1);
        const QString label = window_->imageLabel()->text();
        // The path and the fixed words are compared, but the reason after the last colon is not,
        // since its wording comes from the system.
        QVERIFY2(label.startsWith(kCouldNot + QStringLiteral("\n(decoder: cannot start ") + notRunnable + QStringLiteral(": ")),
                 qPrintable(label));
        QVERIFY(label.endsWith(kJgLine));
    }

    // The picture works on its own thread: the pane says so, the window goes on, and a newer
    // selection drops the older result and ends its converter at once.
    void newerSelectionDropsTheWorkersResult() {
        useConverter(StandIn);
        const QString trace = QString::fromStdString(dir_.file("converter.trace"));
        QFile::remove(trace);
        const ScopedEnv traceEnv("LIMNCONV_STANDIN_TRACE", trace);
        openWindow({rec(kGid, 'p', "JGHANG"), rec(kGid, 'p', encodeImage(sourceImage(), "PNG"))});
        // The limit is far longer than any wait in this test. If the converter ends within the 5
        // seconds allowed below, the new selection ended it and not its own timeout.
        window_->converterRunner().timeLimitMs = 60000;

        selectRecord(*window_, 1);
        // Checked straight after the selection, without waiting: the work must already be under
        // way in the background when the selection returns.
        QVERIFY(window_->pictureBusy());
        QTRY_COMPARE_WITH_TIMEOUT(window_->imageLabel()->text(), QStringLiteral("Decoding the picture..."), 5000);
        QCOMPARE(window_->tabWidget()->currentIndex(), int(ImageTab));
        QTRY_VERIFY_WITH_TIMEOUT(!fileLines(trace).isEmpty(), 10000);  // the converter is running
        // The first trace line carries the converter's process number after a prefix of four
        // characters. It is read while the converter still hangs, because the checks below need a
        // process that was certainly running.
        const qint64 converter = fileLines(trace).first().mid(4).toLongLong();
        QVERIFY(converter > 0);

        showRecord(2);
        QCOMPARE(window_->currentPicture().size(), sourceImage().size());
        QCOMPARE(window_->imageLabel()->text(), QString());
        // Gone, a zombie, or (its number taken again by a busy machine) some other program.
        const auto converterEnded = [converter] {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(converter));
            if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains("limnconv-standin")) return true;
            // A process that has ended but was not yet collected by its parent keeps its /proc
            // entry and shows state Z. It no longer runs, so it counts as ended.
            return fileLines(QStringLiteral("/proc/%1/status").arg(converter)).filter(QStringLiteral("State:\tZ")).size() == 1;
        };
        QTRY_VERIFY_WITH_TIMEOUT(converterEnded(), 5000);
        // Only the picture that was shown is logged; the dropped one never reports back.
        QTest::qWait(50);
        QCOMPARE(fileLines(logPath_), QStringList{logLine('p', "PNG", "payload+native")});
        QCOMPARE(window_->currentPicture().size(), sourceImage().size());
    }

    // At 32x the view paints from the picture itself: it holds no zoomed image, and what it
    // paints is the right part of the picture.
    void zoomHoldsNoZoomedImage() {
        useConverter(NoConverter);
        const QImage picture = twoColourImage(800, 600, Qt::red, Qt::blue);
        openWindow({rec(kGid, 'p', encodeImage(picture, "PNG"))});
        showRecord(1);
        wheelOverPicture(120, 25);
        // 1.15 to the power of 25 is about 32.9, which is held at the limit of 32. The label then
        // measures 800 x 32 = 25600 by 600 x 32 = 19200 pixels, a size at which a real zoomed copy
        // would take well over a gigabyte.
        QCOMPARE(window_->zoomFactor(), 32.0);
        QCOMPARE(window_->imageLabel()->size(), QSize(25600, 19200));
        QCOMPARE(window_->imageLabel()->extraImageBytes(), qsizetype(0));

        QScrollBar* h = window_->imageScrollArea()->horizontalScrollBar();
        QScrollBar* v = window_->imageScrollArea()->verticalScrollBar();
        // A tenth of the way along the scroll range the middle of the view lies in the left, red
        // half, and at nine tenths in the right, blue half. A view that always painted the same
        // part of the picture would fail one of the two.
        for (const auto& [fraction, colour] : {std::pair{0.1, QColor(Qt::red)}, std::pair{0.9, QColor(Qt::blue)}}) {
            h->setValue(static_cast<int>(h->maximum() * fraction));
            v->setValue(v->maximum() / 2);
            const QImage shown = window_->imageScrollArea()->viewport()->grab().toImage();
            QVERIFY(nearColour(shown.pixelColor(shown.width() / 2, shown.height() / 2), colour));
        }

        // Zoomed out, a reduced copy may be kept, never larger than the picture.
        wheelOverPicture(-120, 30);
        QVERIFY(window_->imageLabel()->extraImageBytes() <= picture.sizeInBytes());
    }

    // The line above the picture names its kind, size and zoom, follows every zoom step, and
    // says the same to a screen reader; it is gone when the pane shows a text.
    void infoLine_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QStringList>("zoomActions");
        // The sign gives the direction and the size gives the number of events, so -40 means forty
        // steps out and 0 means no wheel at all.
        QTest::addColumn<int>("wheelSteps");  // Ctrl+wheel over the picture, after the actions
        QTest::addColumn<QString>("info");

        const QImage& image = sourceImage();
        const QByteArray png = qbytes(encodeImage(image, "PNG"));
        // trigger() is given the action's full text, including the & that marks its shortcut
        // letter. Renaming a menu entry or moving its & means changing these strings too.
        const QString zoomIn = QStringLiteral("&Zoom In");
        const QString zoomOut = QStringLiteral("Zoom &Out");
        const QString actual = QStringLiteral("&Actual Size");
        QTest::newRow("PNG at its own size") << "p" << png << QStringList{} << 0
                                             << QStringLiteral("PNG \u00b7 40 \u00d7 20 \u00b7 100%");
        QTest::newRow("JPEG zoomed in from the menu")
            << "p" << qbytes(encodeImage(image, "JPEG")) << QStringList{zoomIn} << 0
            << QStringLiteral("JPEG \u00b7 40 \u00d7 20 \u00b7 115%");
        // Two steps out give 1 / 1.15 / 1.15 = 0.756, which the line rounds to 76%. The size in
        // the line stays the picture's own 40 x 20.
        QTest::newRow("GIF in a binary record, two steps out")
            << "b" << qbytes(gifOf(image)) << QStringList{zoomOut, zoomOut} << 0
            << QStringLiteral("GIF \u00b7 40 \u00d7 20 \u00b7 76%");
        // Three wheel steps reach 1.5209, shown as 152%. Menu and wheel share the same step: one
        // Zoom In in the JPEG row gives 115%.
        QTest::newRow("bare bitmap after the wheel") << "p" << qbytes(bareDib(image)) << QStringList{} << 3
                                                     << QStringLiteral("DIB \u00b7 40 \u00d7 20 \u00b7 152%");
        // Forty steps out would fall far below the limit, so the zoom stops at 0.05 and the line
        // says 5%.
        QTest::newRow("out to the limit") << "p" << png << QStringList{} << -40
                                          << QStringLiteral("PNG \u00b7 40 \u00d7 20 \u00b7 5%");
        QTest::newRow("back to actual size") << "p" << png << QStringList{zoomIn, zoomIn, actual} << 0
                                             << QStringLiteral("PNG \u00b7 40 \u00d7 20 \u00b7 100%");
        QTest::newRow("text record: no line") << "t" << png << QStringList{} << 0 << QString();
        QTest::newRow("damaged picture: no line") << "p" << png.left(png.size() / 2) << QStringList{} << 0 << QString();
    }
    void infoLine() {
        QFETCH(QString, type);
        QFETCH(QByteArray, payload);
        QFETCH(QStringList, zoomActions);
        QFETCH(int, wheelSteps);
        QFETCH(QString, info);
        useConverter(NoConverter);
        openWindow({rec(kGid, type.at(0).toLatin1(), bytes(payload))});
        showRecord(1);
        // A text record leaves the Text tab in front. The Image tab is brought forward in every
        // row so that the pane is laid out before its parts are measured.
        window_->tabWidget()->setCurrentIndex(ImageTab);
        for (const QString& action : zoomActions) trigger(window_.get(), action);
        wheelOverPicture(wheelSteps > 0 ? 120 : -120, std::abs(wheelSteps));

        PicturePane* pane = window_->picturePane();
        QCOMPARE(pane->info(), info);
        // isVisibleTo() asks whether the label would show if the pane did, so the answer depends
        // on the label alone and not on the pane's parents.
        QCOMPARE(pane->infoLabel()->isVisibleTo(pane), !info.isEmpty());
        if (info.isEmpty()) {
            // Without a picture, the screen reader gets the message in the label in place of the
            // information line.
            QCOMPARE(pane->accessibleDescription(), window_->imageLabel()->text());
            return;
        }
        QCOMPARE(pane->infoLabel()->text(), info);
        QCOMPARE(pane->accessibleDescription(), info);
        // The line sits above the picture, across the pane, and takes no room from the picture.
        const QRect line = pane->infoLabel()->geometry();
        const QRect port = pane->viewport()->geometry();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1: the view has to
        // begin on the very next row, with no gap and no overlap.
        QCOMPARE(line.bottom() + 1, port.top());
        QCOMPARE(line.width(), port.width());
        QVERIFY(line.height() > 0);
    }

    // A picture too large to show keeps its message, says its size below it, and is previewed
    // where its decoder makes it small while reading. The image library's allocation limit is
    // lowered so that a modest picture counts as too large.
    void tooLargePicture_data() {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<bool>("preview");
        QTest::newRow("JPEG decodes scaled") << QByteArray("JPEG") << true;
        QTest::newRow("PNG decodes scaled") << QByteArray("PNG") << true;
        QTest::newRow("BMP cannot, so no preview") << QByteArray("BMP") << false;
    }
    void tooLargePicture() {
        QFETCH(QByteArray, format);
        QFETCH(bool, preview);
        useConverter(NoConverter);
        const QImage big = twoColourImage(1500, 1000, QColor(220, 20, 30), QColor(20, 40, 200));
        openWindow({rec(kGid, 'p', encodeImage(big, format.constData())),
                    rec(kGid, 'p', encodeImage(sourceImage(), "PNG"))});
        // The allocation limit is global to the process, so the old value is kept to be put back.
        const int limit = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(4);  // megabytes; the picture needs about 6
        // Selecting and waiting are done here without showRecord(), so that the limit is restored
        // before any check. A failed QVERIFY2 returns at once, and if it came first the lowered
        // limit would stay in force for later tests.
        selectRecord(*window_, 1);
        const bool finished = waitForPicture(*window_);
        QImageReader::setAllocationLimit(limit);
        QVERIFY2(finished, "the picture step did not finish");

        PictureView* label = window_->imageLabel();
        const QString message = QStringLiteral("This %1 picture is too large to show.\n1500 \u00d7 1000 pixels")
                                    .arg(QString::fromLatin1(format));
        QCOMPARE(label->text(), message);
        QVERIFY(window_->currentPicture().isNull());
        QCOMPARE(window_->picturePane()->info(), QString());
        QCOMPARE(window_->imageScrollArea()->accessibleDescription(), message);
        QCOMPARE(fileLines(logPath_), QStringList{logLine('p', QString::fromLatin1(format), {})});
        // The preview exists exactly for the formats whose row asks for it. In both cases the
        // picture itself counts as not shown: currentPicture() is null and the log says NO.
        QCOMPARE(label->preview().isNull(), !preview);
        if (preview) {
            // Both sides shrink by the same factor, 480 / 1500 = 320 / 1000 = 0.32, so the preview
            // keeps the shape of the picture.
            QCOMPARE(label->preview().size(), QSize(480, 320));
            // Drawn below the message, inside the label, in the picture's own colours.
            const QRect place = label->previewRect();
            QVERIFY(label->rect().contains(place));
            // The label's contents rectangle holds the message, and the preview lies in the margin
            // beneath it. Starting below that rectangle means that it cannot cover the text.
            QVERIFY(place.top() > label->contentsRect().bottom());
            const QImage shown = label->grab().toImage();
            // A quarter and three quarters of the way across fall in the middle of the left and
            // right halves, so these two points show both that the preview is painted and that it
            // is the right way round.
            QVERIFY(nearColour(shown.pixelColor(place.left() + place.width() / 4, place.center().y()),
                               QColor(220, 20, 30)));
            QVERIFY(nearColour(shown.pixelColor(place.left() + place.width() * 3 / 4, place.center().y()),
                               QColor(20, 40, 200)));
        } else {
            QCOMPARE(label->previewRect(), QRect());
        }

        // The next picture leaves nothing of the preview behind.
        showRecord(2);
        // The label is the same object for every selection, so the pointer taken earlier still
        // holds and shows whether the old preview was cleared.
        QVERIFY(label->preview().isNull());
        QCOMPARE(window_->picturePane()->info(), QStringLiteral("PNG \u00b7 40 \u00d7 20 \u00b7 100%"));
    }

    // A thin frame surrounds the picture, clear of its edge, so even a single pixel can be found;
    // it moves with the picture and goes with it.
    void onePixelPictureIsFramed() {
        useConverter(NoConverter);
        QImage dot(1, 1, QImage::Format_RGB32);
        dot.fill(QColor(250, 200, 0));
        openWindow({rec(kGid, 'p', encodeImage(dot, "PNG")), rec(kGid, 'b', "no picture")});
        showRecord(1);
        PicturePane* pane = window_->picturePane();
        QCOMPARE(pane->info(), QStringLiteral("PNG \u00b7 1 \u00d7 1 \u00b7 100%"));

        // The label's geometry is in the coordinates of the view it sits in. The frame region and
        // the grabbed image use the same ones, so the numbers below can be compared directly.
        const QRect at = window_->imageLabel()->geometry();
        QCOMPARE(at.size(), QSize(1, 1));
        const QRegion frame = pane->pictureFrame();
        const QRect bounds = frame.boundingRect();
        // For the 1 x 1 picture the frame measures 7 x 7: one pixel of picture, then two of gap
        // and one of line on each side.
        QCOMPARE(bounds, at.adjusted(-3, -3, 3, 3));  // one pixel wide, two clear of the picture
        QVERIFY(!frame.intersects(at.adjusted(-2, -2, 2, 2)));

        const QRgb line = pane->palette().color(QPalette::Mid).rgb();
        auto grabbed = [pane] { return pane->viewport()->grab().toImage(); };
        QImage shown = grabbed();
        const QRgb background = shown.pixel(bounds.left() - 4, bounds.top() - 4);
        // Without this the pixel checks below would prove nothing: in a colour scheme where
        // background and line are the same, a missing frame would look like a drawn one.
        QVERIFY(background != line);
        // Two opposite corners and one point each on the top and left sides, so a frame drawn only
        // as corners or with a side missing is noticed.
        for (const QPoint p : {bounds.topLeft(), bounds.bottomRight(), QPoint(at.x(), bounds.top()),
                               QPoint(bounds.left(), at.y())})
            QCOMPARE(shown.pixel(p), line);
        QCOMPARE(shown.pixel(at.adjusted(-2, 0, 0, 0).topLeft()), background);  // the gap
        QVERIFY(nearColour(shown.pixelColor(at.topLeft()), QColor(250, 200, 0)));

        // Zoomed, the frame follows the picture's new edge; without a picture it is wiped.
        wheelOverPicture(120, 10);
        // Ten steps give a zoom of about 4.05, so the picture now covers about 4 x 4 pixels and
        // the frame has to move outwards with it.
        const QRect zoomed = window_->imageLabel()->geometry();
        QCOMPARE(pane->pictureFrame().boundingRect(), zoomed.adjusted(-3, -3, 3, 3));
        QCOMPARE(grabbed().pixel(zoomed.left() - 3, zoomed.center().y()), line);
        showRecord(2);
        // This binary record has no picture in it and so leaves another tab in front. The pane
        // must be showing for the grab to tell whether the old frame was really painted over.
        window_->tabWidget()->setCurrentIndex(ImageTab);
        QVERIFY(pane->pictureFrame().isEmpty());
        shown = grabbed();
        // The point where the zoomed frame had its top left corner. An empty region alone would
        // not show that the old line is gone from the screen.
        QVERIFY(shown.pixel(zoomed.left() - 3, zoomed.top() - 3) != line);
    }

    // Fitted to the window, a tall picture shown first after a text still fits once its line is
    // shown above it: nothing to scroll.
    void fittedPictureNeedsNoScrolling() {
        useConverter(NoConverter);
        openWindow({rec(kGid, 'p', encodeImage(twoColourImage(300, 4000, Qt::red, Qt::blue), "PNG"))});
        QAction* fit = findAction(window_.get(), QStringLiteral("Fit &Pictures to Window"));
        QVERIFY(fit != nullptr);
        // Switched on after the window has opened on its text record and before the picture is
        // selected, so the fit is worked out while the information line is still hidden. That line
        // then takes height away from the view.
        fit->setChecked(true);
        showRecord(1);
        // The option goes off and the settings are cleared before the first check that could end
        // the test, so a failure does not hand the option on to later tests. The zoom reached by
        // the fit has to remain, as the next check shows.
        fit->setChecked(false);
        clearSettings();
        QVERIFY(window_->zoomFactor() < 1.0);
        QVERIFY(!window_->picturePane()->info().isEmpty());
        // Measured after the line has appeared, so this is the room that is really left for the
        // picture.
        const QSize room = window_->imageScrollArea()->viewport()->size();
        const QSize shown = window_->imageLabel()->size();
        QVERIFY2(shown.width() <= room.width() && shown.height() <= room.height(),
                 qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(shown.width()).arg(shown.height())
                                .arg(room.width()).arg(room.height())));
        QCOMPARE(window_->imageScrollArea()->verticalScrollBar()->maximum(), 0);
    }

    // With the keyboard in the picture pane, a focus frame is drawn along its edges, over a
    // picture that fills it, and the keys scroll the picture; the frame goes with the focus.
    void focusedPaneIsFramed() {
        useConverter(NoConverter);
        // Both halves are red and the picture is larger than the pane, so the middle of the view
        // is red wherever it is scrolled, and the frame must be drawn over the picture rather than
        // beside it.
        openWindow({rec(kGid, 'p', encodeImage(twoColourImage(2000, 1500, Qt::red, Qt::red), "PNG"))});
        showRecord(1);
        window_->activateWindow();
        // Keyboard focus goes only to a widget in the active window, so without this wait the
        // focus checks would depend on timing.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        PicturePane* pane = window_->picturePane();
        QWidget* ring = pane->focusRing();
        QVERIFY(!ring->isVisible());
        pane->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(pane->hasFocus(), 3000);
        QVERIFY(ring->isVisible());
        QCOMPARE(ring->geometry(), pane->viewport()->rect());
        const QImage shown = pane->viewport()->grab().toImage();
        const QRgb highlight = pane->palette().color(QPalette::Highlight).rgb();
        // One point in the leftmost column and one in the bottom row, both on the outermost pixels
        // of the view. The red in the middle shows that the frame is an outline and not a filled
        // area.
        QCOMPARE(shown.pixel(0, shown.height() / 2), highlight);
        QCOMPARE(shown.pixel(shown.width() / 2, shown.height() - 1), highlight);
        QVERIFY(nearColour(shown.pixelColor(shown.width() / 2, shown.height() / 2), Qt::red));
        // The keys scroll the picture.
        QScrollBar* h = pane->horizontalScrollBar();
        QScrollBar* v = pane->verticalScrollBar();
        // The starting positions are kept so that the test needs only to see movement, whatever
        // step the scroll area uses for a key.
        const int left = h->value();
        const int top = v->value();
        QTest::keyClick(pane, Qt::Key_Right);
        QVERIFY(h->value() > left);
        QTest::keyClick(pane, Qt::Key_PageDown);
        QVERIFY(v->value() > top);
        window_->tableView()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(!pane->hasFocus(), 3000);
        QVERIFY(!ring->isVisible());
    }

    void unwritableLogIsSilent() {
        // Covers the log path of the whole run until this test returns. The folder does not exist,
        // so the log cannot be opened; the picture must appear all the same, and the last check
        // shows that the folder is not created on the way.
        const ScopedEnv log("AOLDB_LOG", QString::fromStdString(dir_.file("no-such-folder/pictures.log")));
        useConverter(NoConverter);
        openWindow({rec(kGid, 'p', encodeImage(sourceImage(), "PNG"))});
        showRecord(1);
        QVERIFY(!window_->currentPicture().isNull());
        QVERIFY(!QFileInfo::exists(QString::fromStdString(dir_.file("no-such-folder"))));
    }

    void wheelZoom_data() {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("steps");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QSize>("labelSize");
        QTest::newRow("one step in") << 120 << 1 << 1.15 << QSize(115, 69);
        // A delta of 960 is eight times the usual 120 of one wheel notch, yet the zoom moves by a
        // single factor of 1.15.
        QTest::newRow("a large delta is still one step") << 960 << 1 << 1.15 << QSize(115, 69);
        // 100 / 1.15 rounds to 87 and 60 / 1.15 to 52. Keeping the shape at height 52 gives a
        // width of 52 x 100 / 60 = 86.67, cut to 86.
        QTest::newRow("one step out") << -120 << 1 << 1 / 1.15 << QSize(86, 52);  // 87 x 52 asked, aspect kept
        // 1.15 to the power of 24 is about 28.63, still under 32; one step more would be 32.9 and
        // is held at the limit. Together with the next row this pins down the step at which the
        // limit takes effect.
        QTest::newRow("24 steps in stay below the limit") << 120 << 24 << std::pow(1.15, 24) << QSize(2863, 1718);
        QTest::newRow("25 steps in reach the limit") << 120 << 25 << 32.0 << QSize(3200, 1920);
        QTest::newRow("and stay there") << 120 << 40 << 32.0 << QSize(3200, 1920);
        QTest::newRow("21 steps out stay above the limit")
            << -120 << 21 << std::pow(1 / 1.15, 21) << QSize(5, 3);
        // Step 21 stands at about 0.0531 and step 22 would reach 0.0462, so it is held at 0.05.
        // Both give a label of 5 x 3, which is why the zoom factor is compared as well.
        QTest::newRow("22 steps out reach the limit") << -120 << 22 << 0.05 << QSize(5, 3);
        QTest::newRow("and stay there too") << -120 << 40 << 0.05 << QSize(5, 3);
    }
    void wheelZoom() {
        QFETCH(int, delta);
        QFETCH(int, steps);
        QFETCH(double, zoom);
        QFETCH(QSize, labelSize);
        useConverter(NoConverter);
        openWindow({rec(kGid, 'p', encodeImage(twoColourImage(100, 60, Qt::red, Qt::blue), "PNG"))});
        showRecord(1);

        wheelOverPicture(delta, steps);
        // The window multiplies step by step while the expected value comes from one call to
        // pow(), so the last digits may differ and a small tolerance is needed.
        QVERIFY2(std::abs(window_->zoomFactor() - zoom) < 1e-9, qPrintable(QString::number(window_->zoomFactor())));
        QCOMPARE(window_->imageLabel()->size(), labelSize);
        QCOMPARE(window_->currentPicture().size(), QSize(100, 60));  // always scaled from the original
    }

    void wheelOverThePictureItselfZooms() {
        useConverter(NoConverter);
        openWindow({rec(kGid, 'p', encodeImage(sourceImage(), "PNG"))});
        showRecord(1);
        // The event goes to the label here, where the other tests send it to the view around it.
        // Exactly one step must follow: if both handled the same event, the zoom would be 1.3225.
        sendWheel(window_->imageLabel(), 120, Qt::ControlModifier);
        QCOMPARE(window_->zoomFactor(), 1.15);
        // Without Ctrl the wheel is left to ordinary scrolling, and the zoom stays at 1.15.
        sendWheel(window_->imageLabel(), 120, Qt::NoModifier);
        QCOMPARE(window_->zoomFactor(), 1.15);
    }

    void wheelWithoutPictureDoesNothing() {
        useConverter(NoConverter);
        openWindow({rec(kGid, 'b', "no picture")});
        showRecord(1);
        window_->tabWidget()->setCurrentIndex(ImageTab);
        // The label holds a message now, and its size comes from the pane. It is kept for
        // comparison because zooming must not scale a text.
        const QSize before = window_->imageLabel()->size();
        wheelOverPicture(120, 3);
        sendWheel(window_->imageLabel(), -120, Qt::ControlModifier);
        QCOMPARE(window_->zoomFactor(), 1.0);
        QCOMPARE(window_->imageLabel()->text(), kNotPicture);
        QCOMPARE(window_->imageLabel()->size(), before);
    }

    void openingAnEmptyFileForgetsThePicture() {
        useConverter(NoConverter);
        openWindow({rec(kGid, 'p', encodeImage(sourceImage(), "PNG"))});
        showRecord(1);
        QVERIFY(!window_->currentPicture().isNull());
        // A builder without records makes a database with nothing to select. No selection follows
        // that could replace the old picture, so opening the file has to clear it by itself.
        window_->openDatabase(writeDatabase(dir_, "empty.idx", FileBuilder()));
        QVERIFY(window_->currentPicture().isNull());
        QCOMPARE(window_->imageLabel()->text(), QStringLiteral("(no image)"));
        QCOMPARE(window_->imageLabel()->toolTip(), QString());
        window_->tabWidget()->setCurrentIndex(ImageTab);
        // Zooming afterwards must not bring the old picture back from something the view still
        // holds.
        wheelOverPicture(120, 2);
        QVERIFY(window_->currentPicture().isNull());
        QCOMPARE(window_->zoomFactor(), 1.0);
        QVERIFY(!window_->imageLabel()->hasPicture());
    }

    void zoomKeepsTheScrollPosition() {
        useConverter(NoConverter);
        openWindow({rec(kGid, 'p', encodeImage(twoColourImage(1200, 900, Qt::red, Qt::blue), "PNG"))});
        showRecord(1);
        QScrollBar* h = window_->imageScrollArea()->horizontalScrollBar();
        QScrollBar* v = window_->imageScrollArea()->verticalScrollBar();
        // Both bars need a range before positions can be compared as fractions; with a picture
        // that fits the pane, the maximum would be 0 and the divisions below would have no
        // meaning.
        QVERIFY(h->maximum() > 0 && v->maximum() > 0);
        h->setValue(h->maximum() / 4);
        v->setValue(v->maximum() * 3 / 4);

        wheelOverPicture(120, 3);
        // 1200 x 1.520875 rounds to 1825 and 900 x 1.520875 to 1369.
        QCOMPARE(window_->imageLabel()->size(), QSize(1825, 1369));
        // The position is kept as a share of the scroll range, not in pixels, since the range
        // grows with the zoom. One percent of tolerance covers the rounding to whole scroll
        // positions.
        QVERIFY(std::abs(double(h->value()) / h->maximum() - 0.25) < 0.01);
        QVERIFY(std::abs(double(v->value()) / v->maximum() - 0.75) < 0.01);

        // A right double-click does nothing; a left one goes back to the picture's own size.
        QTest::mouseDClick(window_->imageLabel(), Qt::RightButton);
        QVERIFY(window_->zoomFactor() > 1.5);
        QTest::mouseDClick(window_->imageLabel(), Qt::LeftButton);
        QCOMPARE(window_->zoomFactor(), 1.0);
        QCOMPARE(window_->imageLabel()->size(), QSize(1200, 900));
        QVERIFY(std::abs(double(h->value()) / h->maximum() - 0.25) < 0.01);
        QVERIFY(std::abs(double(v->value()) / v->maximum() - 0.75) < 0.01);
    }

    void ctrlZeroResetsFontsAndZoom() {
        useConverter(NoConverter);
        openWindow({rec(kGid, 'p', encodeImage(sourceImage(), "PNG"))});
        showRecord(1);
        wheelOverPicture(120, 5);
        sendWheel(window_->hexPane()->viewport(), 120, Qt::ControlModifier);
        // The wheel goes the other way here, so one pane has a larger font and one a smaller one.
        // The text pane is left alone and must still have the base size at the end.
        sendWheel(window_->atomsPane()->viewport(), -120, Qt::ControlModifier);
        QFont hexFont = window_->hexPane()->font();
        // Size and boldness are set directly on the widget, past the zoom steps. Ctrl+0 therefore
        // has to set the base size itself and cannot simply undo the steps it has counted.
        hexFont.setPointSize(30);
        hexFont.setBold(true);
        window_->hexPane()->setFont(hexFont);

        window_->activateWindow();
        // A shortcut is matched only in the active window, so the key press has to wait for that.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keyClick(window_.get(), Qt::Key_0, Qt::ControlModifier);

        QCOMPARE(window_->zoomFactor(), 1.0);
        QCOMPARE(window_->imageLabel()->size(), sourceImage().size());
        for (LineView* pane : {window_->atomsPane(), window_->textPane(), window_->hexPane()})
            QCOMPARE(pane->font().pointSize(), window_->baseFontSize());
        QVERIFY(window_->hexPane()->font().bold());  // only the size goes back
    }
};

// Supplies main() with an application object and runs the private slots. The class is declared in
// this .cpp with Q_OBJECT, so the generated .moc has to be included after it.
QTEST_MAIN(PictureTest)
#include "tst_picture.moc"
