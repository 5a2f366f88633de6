/*
 * Makes test pictures in several byte formats and gives tests the means to work with the window
 * that shows them. The builders start from a QImage and write its bytes by hand or through an
 * encoder, while the other helpers read text lines, send wheel events and wait for picture work to
 * end. Multi-byte numbers written by hand go through put16 and put32, low byte first.
 */
#include "support_inspector.h"

#include "tests/support/gif.h"

#include "app/window/mainwindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QTest>
#include <QBuffer>
#include <QFile>
#include <QWheelEvent>
#include <QWidget>

namespace tallow::testing {

namespace {

void put16(Bytes& out, unsigned v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

}  // namespace

// Integer division sets the border: at width 5, columns 0 and 1 are left and 2 to 4 are right.
QImage twoColourImage(int width, int height, QColor left, QColor right) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixelColor(x, y, x < width / 2 ? left : right);
    return image;
}

Bytes encodeImage(const QImage& image, const char* format) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format)) return {};
    return Bytes(data.begin(), data.end());
}

Bytes gifOf(const QImage& image) {
    std::vector<std::uint32_t> pixels;
    // The mask drops the alpha byte, so 0xFFFF0000 becomes 0xFF0000.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) pixels.push_back(image.pixel(x, y) & 0xFFFFFF);
    return fixture::makeGif(image.width(), image.height(), pixels);
}

Bytes bareDib(const QImage& image) {
    // Rows are padded to a multiple of 4 bytes: width 5 needs 15, and (15 + 3) / 4 * 4 gives 16.
    const int rowBytes = (image.width() * 3 + 3) / 4 * 4;
    Bytes out;
    put32(out, 40);
    put32(out, static_cast<std::uint32_t>(image.width()));
    put32(out, static_cast<std::uint32_t>(image.height()));  // bottom-up rows
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);  // no compression
    put32(out, static_cast<std::uint32_t>(rowBytes * image.height()));
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    put32(out, 0);
    // A positive height means the bottom row is stored first, so the loop runs upwards; each pixel
    // is blue, green, red.
    for (int y = image.height() - 1; y >= 0; --y) {
        int written = 0;
        for (int x = 0; x < image.width(); ++x, written += 3) {
            const QRgb p = image.pixel(x, y);
            out.push_back(static_cast<std::uint8_t>(qBlue(p)));
            out.push_back(static_cast<std::uint8_t>(qGreen(p)));
            out.push_back(static_cast<std::uint8_t>(qRed(p)));
        }
        for (; written < rowBytes; ++written) out.push_back(0);
    }
    return out;
}

// The picture starts at offset 40. Bytes 22 and 23 are cleared by hand because the fill would
// leave 0x11 in them.
Bytes behindHeader(const Bytes& picture) {
    Bytes out(40, 0x11);
    out[0] = 0x01;
    out[1] = 0x00;
    out[22] = 0;  // no declared length: the picture runs to the end
    out[23] = 0;
    out.insert(out.end(), picture.begin(), picture.end());
    return out;
}

// Nine header bytes, then red, green, blue from the top row without padding: a 2 by 1 image takes
// 15 bytes. Each side must fit in 16 bits.
Bytes standinArt(const QImage& image) {
    Bytes out = {'J', 'G', 'R', 'G', 'B'};
    put16(out, static_cast<unsigned>(image.width()));
    put16(out, static_cast<unsigned>(image.height()));
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            out.push_back(static_cast<std::uint8_t>(qRed(p)));
            out.push_back(static_cast<std::uint8_t>(qGreen(p)));
            out.push_back(static_cast<std::uint8_t>(qBlue(p)));
        }
    return out;
}

QString standinConverterPath() { return QStringLiteral(TALLOW_BIN_DIR "/limnconv-standin" TALLOW_EXE_SUFFIX); }

QStringList fileLines(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // A final newline leaves one empty entry, which is removed; a blank line before it stays. An
    // empty file gives an empty list, like an unreadable one.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void sendWheel(QWidget* target, int angleDeltaY, Qt::KeyboardModifiers modifiers) {
    const QPointF pos(target->width() / 2.0, target->height() / 2.0);
    QWheelEvent event(pos, target->mapToGlobal(pos), QPoint(), QPoint(0, angleDeltaY), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    // sendEvent delivers at once and does not take ownership, so the event can live on the stack.
    QApplication::sendEvent(target, &event);
}

bool waitForPicture(MainWindow& window, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (window.pictureBusy()) {
        if (deadline.hasExpired()) return false;
        // qWait runs the event loop, so work queued there can go on; a plain sleep would hold it
        // up.
        QTest::qWait(2);
    }
    return true;
}

}  // namespace tallow::testing
