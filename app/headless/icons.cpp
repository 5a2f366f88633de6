/*
 * Paints the program's images from shapes and text each time they are asked for, keeping nothing
 * between calls. typeIconImage() lays down a tile in typeIconColour() and hands the same painter
 * to paintGlyph(), while windowIconImage() and badgeImage() use brandBlue() for their background.
 * The type icon for 'a' and the window icon share paintOrbits(), which takes its sizes from the
 * caller.
 */
#include "app/headless/icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace tallow {

namespace {

// Three ellipses of `w` x `h` about `centre`, rotated by 0, 60 and 120 degrees.
void paintOrbits(QPainter& p, QPointF centre, double w, double h, double penWidth) {
    p.save();
    p.setPen(QPen(Qt::white, penWidth));
    p.setBrush(Qt::NoBrush);
    // Each ellipse starts again from the saved transform. Without the inner save and restore the
    // turns would add up to 0, 60 and 180 degrees, and the centre would move as well.
    for (int angle : {0, 60, 120}) {
        p.save();
        p.translate(centre);
        p.rotate(angle);
        p.drawEllipse(QRectF(-w / 2, -h / 2, w, h));
        p.restore();
    }
    p.restore();
}

// Coordinates are pixels of the 32 x 32 tile. The pen, brush and font are left changed, so the
// glyph is painted last.
void paintGlyph(QPainter& p, char letter) {
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    switch (letter) {
    case 'a':
        paintOrbits(p, QPointF(16, 16), 22, 8, 2);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(13, 13, 6, 6));
        break;
    case 'p': {
        p.drawEllipse(QRectF(21, 6, 6, 6));
        const QPolygon mountains({QPoint(5, 25), QPoint(13, 13), QPoint(18, 20), QPoint(22, 15), QPoint(27, 25)});
        p.drawPolygon(mountains);
        break;
    }
    case 't':
        p.drawRect(QRectF(6, 7, 20, 2));
        p.drawRect(QRectF(6, 13, 20, 2));
        p.drawRect(QRectF(6, 19, 14, 2));
        p.drawRect(QRectF(6, 25, 18, 2));
        break;
    case 'b':
        p.drawRect(QRectF(11, 11, 10, 10));
        for (int x : {6, 14, 22}) {
            p.drawRect(QRectF(x, 6, 3, 4));
            p.drawRect(QRectF(x, 22, 3, 4));
        }
        break;
    case 'l':
        for (int y : {7, 15, 23}) {
            p.drawEllipse(QRectF(6, y, 4, 4));
            p.drawRect(QRectF(13, y + 1, 13, 2));
        }
        break;
    default: {
        p.drawRect(QRectF(11, 6, 10, 15));
        QFont font = p.font();
        font.setBold(true);
        font.setPixelSize(10);
        p.setFont(font);
        // Text is drawn with the pen, which is still Qt::NoPen from the top of the function.
        p.setPen(QPen(Qt::white));
        p.drawText(QRectF(11, 21, 10, 8), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    }
}

}  // namespace

QColor typeIconColour(char letter) {
    // The letters match the cases of paintGlyph(); one added only here would get its colour but
    // the "?" glyph.
    switch (letter) {
    case 'a': return QColor(45, 95, 184);
    case 'p': return QColor(46, 125, 50);
    case 't': return QColor(109, 79, 184);
    case 'b': return QColor(90, 100, 112);
    case 'l': return QColor(184, 106, 45);
    default: return QColor(141, 147, 153);
    }
}

QImage typeIconImage(char letter) {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(typeIconColour(letter));
        p.drawRoundedRect(QRectF(1, 1, 30, 30), 7, 7);
        paintGlyph(p, letter);
    }
    // The ratio is set after painting so that the glyph coordinates stay in pixels.
    image.setDevicePixelRatio(2.0);
    return image;
}

QImage windowIconImage() {
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(brandBlue());
    p.drawRoundedRect(QRectF(10, 10, 236, 236), 60, 60);
    // The orbits reach 100 pixels from the centre plus half the pen, so they span 20 to 236,
    // inside the square's 10 to 246.
    paintOrbits(p, QPointF(128, 128), 200, 72, 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(128 - 30, 128 - 30, 60, 60));
    p.end();
    return image;
}

// Counts UTF-16 units: "999" gets 13 and "1000" gets 11.
int badgePixelSize(const QString& text) { return text.size() <= 3 ? 13 : 11; }

QImage badgeImage(const QString& text) {
    if (text.isEmpty()) return QImage();
    QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(brandBlue());
        p.drawEllipse(QRectF(1, 1, 22, 22));
        QFont font = p.font();
        font.setWeight(QFont::Bold);
        font.setPixelSize(badgePixelSize(text));
        p.setFont(font);
        p.setPen(QPen(Qt::white, 1));
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, text);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace tallow
