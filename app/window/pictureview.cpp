#include "app/window/pictureview.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>

namespace tallow {

namespace {

// Below this many pixels a reduced copy is made at once; larger pictures zoomed out are
// filtered as they are painted, which keeps every zoom step quick.
constexpr qint64 kReduceAtOnceMaxPixels = 4'000'000;
// Space between a text and the preview below it.
constexpr int kPreviewGap = 12;
// The frame is one pixel wide and leaves this many pixels clear around the picture, so that
// it never blends into the picture's own edge.
constexpr int kFrameGap = 2;

// One-pixel ring `gap` pixels outside `around`.
QRegion ring(const QRect& around, int gap) {
    const QRect outer = around.adjusted(-gap - 1, -gap - 1, gap + 1, gap + 1);
    const QRect inner = around.adjusted(-gap, -gap, gap, gap);
    return QRegion(outer).subtracted(QRegion(inner));
}

// The focus frame, a widget of its own so that it is drawn over the picture, not under it.
class FocusRing : public QWidget {
public:
    explicit FocusRing(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
};

}  // namespace

PictureView::PictureView(const QString& text, QWidget* parent) : QLabel(text, parent) {
    // A message wrapped to the pane keeps clear of the pane's edges.
    setMargin(8);
}

void PictureView::setPicture(const QImage& picture, QSize shownSize) {
    setPreview(QImage());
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

void PictureView::setPreview(const QImage& preview) {
    if (preview.isNull() && preview_.isNull()) return;
    preview_ = preview;
    // The text is laid out above the room the preview takes, so the label's own sizing counts it.
    setContentsMargins(0, 0, 0, preview_.isNull() ? 0 : kPreviewGap + preview_.height() + 2);
    update();
}

QRect PictureView::previewRect() const {
    if (preview_.isNull()) return QRect();
    // Narrower panes show it smaller rather than cut off.
    const QSize room(std::max(1, width() - 2), preview_.height());
    const QSize shown = preview_.width() > room.width() ? preview_.size().scaled(room, Qt::KeepAspectRatio)
                                                        : preview_.size();
    const int top = height() - contentsMargins().bottom() + kPreviewGap;
    return QRect(QPoint((width() - shown.width()) / 2, top), shown);
}

void PictureView::paintEvent(QPaintEvent* event) {
    if (picture_.isNull()) {
        QLabel::paintEvent(event);
        if (!preview_.isNull()) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            const QRect place = previewRect();
            painter.drawImage(place, preview_);
            for (const QRect& line : ring(place, 0)) painter.fillRect(line, palette().color(QPalette::Mid));
        }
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

QString pictureInfoText(const QString& kind, QSize size, double zoom) {
    const QString percent = QString::number(qRound(zoom * 100));
    if (kind.isEmpty())
        //: The picture line: %1 × %2 is the width and height in pixels, %3 the zoom in percent
        return QCoreApplication::translate("tallow::PicturePane", "%1 \u00d7 %2 \u00b7 %3%")
            .arg(size.width())
            .arg(size.height())
            .arg(percent);
    //: The picture line: %1 is the picture's kind (PNG, JPEG…), %2 × %3 its width and height in
    //: pixels, %4 the zoom in percent
    return QCoreApplication::translate("tallow::PicturePane", "%1 \u00b7 %2 \u00d7 %3 \u00b7 %4%")
        .arg(kind)
        .arg(size.width())
        .arg(size.height())
        .arg(percent);
}

PicturePane::PicturePane(QWidget* parent)
    : QScrollArea(parent), info_(new QLabel(this)), ring_(new FocusRing(viewport())) {
    info_->setObjectName(QStringLiteral("pictureInfo"));
    info_->setTextFormat(Qt::PlainText);
    info_->setAlignment(Qt::AlignCenter);
    info_->setForegroundRole(QPalette::PlaceholderText);
    info_->hide();
}

void PicturePane::setInfo(const QString& text) {
    // Called whenever the picture changes: the frame follows it even when its place does not.
    viewport()->update(drawnFrame_.united(pictureFrame()));
    if (text == info_->text() && info_->isVisible() == !text.isEmpty()) return;
    info_->setText(text);
    info_->setVisible(!text.isEmpty());
    setViewportMargins(0, text.isEmpty() ? 0 : lineHeight(), 0, 0);
    placeInfo();
}

QSize PicturePane::pictureRoom() const {
    const int line = info_->isVisible() ? 0 : lineHeight();
    return QSize(viewport()->width(), std::max(0, viewport()->height() - line));
}

int PicturePane::lineHeight() const { return info_->fontMetrics().height() + 6; }

QString PicturePane::info() const { return info_->isVisible() ? info_->text() : QString(); }

void PicturePane::placeInfo() {
    if (!info_->isVisible()) return;
    const QRect port = viewport()->geometry();
    const int height = lineHeight();
    info_->setGeometry(port.left(), port.top() - height, port.width(), height);
}

QRegion PicturePane::pictureFrame() const {
    const auto* view = qobject_cast<const PictureView*>(widget());
    if (view == nullptr || !view->hasPicture()) return QRegion();
    return ring(view->geometry(), kFrameGap);
}

void PicturePane::paintEvent(QPaintEvent* event) {
    QScrollArea::paintEvent(event);
    drawnFrame_ = pictureFrame();
    if (drawnFrame_.isEmpty()) return;
    QPainter painter(viewport());
    for (const QRect& line : drawnFrame_) painter.fillRect(line, palette().color(QPalette::Mid));
}

void PicturePane::focusInEvent(QFocusEvent* event) {
    QScrollArea::focusInEvent(event);
    ring_->setGeometry(viewport()->rect());
    ring_->raise();
    ring_->show();
}

void PicturePane::focusOutEvent(QFocusEvent* event) {
    QScrollArea::focusOutEvent(event);
    ring_->hide();
}

bool PicturePane::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) ring_->setGeometry(viewport()->rect());
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move) placeInfo();
    return QScrollArea::viewportEvent(event);
}

bool PicturePane::eventFilter(QObject* watched, QEvent* event) {
    // The frame is the viewport's drawing: wipe it where it was and draw it where it goes.
    if (watched == widget() && (event->type() == QEvent::Move || event->type() == QEvent::Resize ||
                                event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        viewport()->update(drawnFrame_.united(pictureFrame()));
    }
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace tallow
