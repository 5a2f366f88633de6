#pragma once
// The Image tab: the pane (a scroll area with a line naming the picture's kind, size and zoom,
// and a thin frame around the picture so that even a single pixel can be found), and the label
// inside it, which shows a text, or a picture at any zoom by painting only the part that is on
// screen, scaled as it is painted. The zoomed picture is never built whole, so zooming costs
// the same memory at 32x as at 1x.

#include <QImage>
#include <QLabel>
#include <QRegion>
#include <QScrollArea>

namespace tallow {

class PictureView : public QLabel {
    Q_OBJECT

public:
    explicit PictureView(const QString& text, QWidget* parent = nullptr);

    // Shows `picture` filling `shownSize` (the view takes that size); a null picture shows the
    // label's text again. Either way any preview goes.
    void setPicture(const QImage& picture, QSize shownSize);
    const QImage& picture() const { return picture_; }
    bool hasPicture() const { return !picture_.isNull(); }
    // A small picture drawn below the text (of a picture too large to show whole); null for none.
    void setPreview(const QImage& preview);
    const QImage& preview() const { return preview_; }
    // Where the preview is drawn, in the view's coordinates; empty without one.
    QRect previewRect() const;
    // Bytes of pictures the view holds beyond the picture itself (a smaller copy for zooming
    // out); never more than the picture.
    qsizetype extraImageBytes() const { return reduced_.sizeInBytes(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QImage reduced_;  // the picture smoothly scaled to the shown size when that is smaller
    QImage preview_;
};

// "PNG · 3000 × 2000 · 50%"; without a kind, only the size and the zoom.
QString pictureInfoText(const QString& kind, QSize size, double zoom);

class PicturePane : public QScrollArea {
    Q_OBJECT

public:
    explicit PicturePane(QWidget* parent = nullptr);

    // The line above the picture; an empty text hides it.
    void setInfo(const QString& text);
    QString info() const;
    QLabel* infoLabel() const { return info_; }
    // The room a picture has with the line shown, whether or not it is shown yet.
    QSize pictureRoom() const;
    // The frame drawn around the shown picture, in the viewport's coordinates; empty when the
    // pane shows a text.
    QRegion pictureFrame() const;
    // Drawn over the picture along the pane's edges while the pane has the keyboard.
    QWidget* focusRing() const { return ring_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeInfo();
    int lineHeight() const;

    QLabel* info_ = nullptr;
    QWidget* ring_ = nullptr;
    QRegion drawnFrame_;  // where the frame was last drawn, to wipe it when the picture moves
};

}  // namespace tallow
