#include "app/window/pictureview.h"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace tallow {

namespace {

// Below this many pixels a reduced copy is made at once; larger pictures zoomed out are
// filtered as they are painted, which keeps every zoom step quick.
constexpr qint64 kReduceAtOnceMaxPixels = 4'000'000;

}  // namespace

PictureView::PictureView(const QString& text, QWidget* parent) : QLabel(text, parent) {}

void PictureView::setPicture(const QImage& picture, QSize shownSize) {
    picture_ = picture;
    reduced_ = QImage();
    if (picture_.isNull()) {
        update();
        return;
    }
    clear();  // the picture replaces any text
    const bool smaller = shownSize.width() < picture_.width() || shownSize.height() < picture_.height();
    if (smaller && static_cast<qint64>(picture_.width()) * picture_.height() <= kReduceAtOnceMaxPixels)
        reduced_ = picture_.scaled(shownSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    resize(shownSize);
    update();
}

void PictureView::paintEvent(QPaintEvent* event) {
    if (picture_.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (!reduced_.isNull() && reduced_.size() == size()) {
        painter.drawImage(event->rect(), reduced_, event->rect());
        return;
    }
    // Only the exposed part: its pixels in the picture, rounded out to whole pixels, drawn
    // scaled onto their place in the view.
    const double sx = static_cast<double>(width()) / picture_.width();
    const double sy = static_cast<double>(height()) / picture_.height();
    const QRect exposed = event->rect();
    const int left = std::max(0, static_cast<int>(std::floor(exposed.left() / sx)) - 1);
    const int top = std::max(0, static_cast<int>(std::floor(exposed.top() / sy)) - 1);
    const int right = std::min(picture_.width(), static_cast<int>(std::ceil((exposed.right() + 1) / sx)) + 1);
    const int bottom = std::min(picture_.height(), static_cast<int>(std::ceil((exposed.bottom() + 1) / sy)) + 1);
    if (right <= left || bottom <= top) return;
    const QRect source(left, top, right - left, bottom - top);
    const QRectF target(left * sx, top * sy, source.width() * sx, source.height() * sy);
    painter.setClipRect(exposed);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, picture_, source);
}

}  // namespace tallow
