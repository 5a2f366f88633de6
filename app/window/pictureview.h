#pragma once
// The Image tab's label: shows a text, or a picture at any zoom by painting only the part that
// is on screen, scaled as it is painted. The zoomed picture is never built whole, so zooming
// costs the same memory at 32x as at 1x.

#include <QImage>
#include <QLabel>

namespace tallow {

class PictureView : public QLabel {
    Q_OBJECT

public:
    explicit PictureView(const QString& text, QWidget* parent = nullptr);

    // Shows `picture` filling `shownSize` (the view takes that size); a null picture shows the
    // label's text again.
    void setPicture(const QImage& picture, QSize shownSize);
    const QImage& picture() const { return picture_; }
    bool hasPicture() const { return !picture_.isNull(); }
    // Bytes of pictures the view holds beyond the picture itself (a smaller copy for zooming
    // out); never more than the picture.
    qsizetype extraImageBytes() const { return reduced_.sizeInBytes(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage picture_;
    QImage reduced_;  // the picture smoothly scaled to the shown size when that is smaller
};

}  // namespace tallow
