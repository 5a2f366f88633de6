// The Image tab: the picture step of a selection, showing the picture at its zoom, and the
// window's event filter that zooms the picture and the text panes.
#include "app/window/mainwindow.h"

#include "app/headless/picture.h"
#include "app/window/lineview.h"
#include "app/window/pictureview.h"
#include "app/window/picturework.h"

#include <QAction>
#include <QEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "core/vocabulary.h"

namespace tallow {

namespace {

constexpr double kZoomStep = 1.15;
constexpr double kZoomMin = 0.05;
constexpr double kZoomMax = 32.0;
constexpr int kPaneFontMin = 6;
constexpr int kPaneFontMax = 48;

int roundHalfAwayFromZero(double value) { return static_cast<int>(value < 0 ? value - 0.5 : value + 0.5); }

// Where a scroll bar stands as a share of its range; the middle when it cannot scroll.
double scrollFraction(const QScrollBar* bar) {
    return bar->maximum() > 0 ? static_cast<double>(bar->value()) / bar->maximum() : 0.5;
}

void restoreScrollFraction(QScrollBar* bar, double fraction) {
    if (bar->maximum() > 0) bar->setValue(static_cast<int>(bar->maximum() * fraction));
}

void stepPointSize(LineView* pane, int step) {
    QFont font = pane->font();
    const int size = font.pointSize() + step;
    if (size < kPaneFontMin || size > kPaneFontMax) return;
    font.setPointSize(size);
    pane->setFont(font);
}

}  // namespace

void MainWindow::inspectPicture(std::uint32_t gid, std::uint8_t typeLetter, ByteView payload) {
    if (!m_pictureWork) {
        m_pictureWork = new PictureWork(m_converter, this);
        connect(m_pictureWork, &PictureWork::finished, this, [this](const PictureResult& result) {
            showPictureResult(m_pictureWork->property("gid").toUInt(),
                              static_cast<std::uint8_t>(m_pictureWork->property("type").toUInt()), result);
        });
        connect(m_pictureWork, &PictureWork::gaveUp, this, [this] {
            PictureResult result;
            result.isPictureRecord = true;
            result.kind = m_pictureWork->property("kind").toString();
            //: %1 is a number of seconds
            result.message = tr("Gave up on this picture: decoding took longer than %1 s.")
                                 .arg(m_converter->timeLimitMs / 1000.0);
            if (!result.kind.isEmpty()) result.tooltip = m_imageLabel->toolTip();
            showPictureResult(m_pictureWork->property("gid").toUInt(),
                              static_cast<std::uint8_t>(m_pictureWork->property("type").toUInt()), result);
        });
    }
    // A newer selection drops whatever the last one left running, its converter included.
    m_pictureWork->cancel();

    m_decoderMessage.clear();
    m_currentPicture = QImage();
    m_zoomFactor = 1.0;
    m_imageLabel->setPreview(QImage());
    // Converter error texts come from outside: never let the label read them as markup.
    m_imageLabel->setTextFormat(Qt::PlainText);

    if (!isPictureRecord(typeLetter, payload)) {
        // Nothing to decode: answered at once.
        showPictureResult(gid, typeLetter, renderPicture(typeLetter, payload, *m_converter));
        return;
    }

    // Decoded on the worker. Most pictures are back within a frame or two; only when one takes
    // longer does the pane say that it is working, so quick ones do not flicker.
    const QString kind = QString::fromLatin1(pictureKind(payload));
    m_imageLabel->setText(QString());
    refreshPicture();
    //: %1 is a picture format (PNG, GIF, ...)
    const QString embedded = tr("embedded %1 image inside a binary record").arg(kind);
    //: %1 is a picture format (PNG, GIF, ...)
    const QString whole = tr("%1 record").arg(kind);
    m_imageLabel->setToolTip(kind.isEmpty() ? QString() : typeLetter == 'b' ? embedded : whole);
    m_tabWidget->setCurrentWidget(m_imageScroll);
    m_pictureWork->setProperty("gid", gid);
    m_pictureWork->setProperty("type", typeLetter);
    m_pictureWork->setProperty("kind", kind);
    m_pictureWork->start(typeLetter, QByteArray(reinterpret_cast<const char*>(payload.data()),
                                                static_cast<qsizetype>(payload.size())));
    constexpr int kWorkingTextDelayMs = 150;
    QTimer::singleShot(kWorkingTextDelayMs, m_pictureWork, [this, job = m_pictureWork->job()] {
        if (!m_pictureWork->busy() || m_pictureWork->job() != job) return;
        m_imageLabel->setText(tr("Decoding the picture..."));
        refreshPicture();
    });
}

bool MainWindow::pictureBusy() const { return m_pictureWork && m_pictureWork->busy(); }

void MainWindow::showPictureResult(std::uint32_t gid, std::uint8_t typeLetter, const PictureResult& result) {
    m_decoderMessage = result.decoderMessage;
    m_imageLabel->setProperty("kind", result.kind);
    m_currentPicture = result.shown() ? result.image : QImage();
    m_zoomFactor = 1.0;

    if (result.shown()) {
        // Fitted to the pane when the user asked for it: shrunk to show it whole, never enlarged.
        const auto* fit = findChild<QAction*>(QStringLiteral("fitPicturesAction"));
        if (fit != nullptr && fit->isChecked() && !m_currentPicture.isNull()) {
            const QSize room = m_imageScroll->pictureRoom();
            const double scale = std::min(static_cast<double>(room.width()) / m_currentPicture.width(),
                                          static_cast<double>(room.height()) / m_currentPicture.height());
            m_zoomFactor = std::clamp(scale, kZoomMin, 1.0);
        }
        refreshPicture();
    } else {
        // The text (and a preview of a picture too large to show) go in first so that clearing
        // the picture area sizes the label to them. The pipeline's reasons are shared with the
        // command line and stay as written; the common one, a record that is no picture, is the
        // window's own to say.
        m_imageLabel->setText(result.message == kNotAPictureText ? tr("(not a picture record)") : result.message);
        m_imageLabel->setPreview(result.preview);
        refreshPicture();
    }
    m_imageLabel->setToolTip(result.tooltip);
    if (result.isPictureRecord) m_tabWidget->setCurrentWidget(m_imageScroll);

    logPicture(m_logPath, gid, typeLetter, result);
}

void MainWindow::refreshPicture() {
    if (m_currentPicture.isNull()) {
        // A screen reader hears what the pane says instead of a picture.
        m_imageScroll->setAccessibleDescription(m_imageLabel->text());
        m_imageScroll->setInfo(QString());
        if (m_imageLabel->hasPicture()) m_imageLabel->setPicture(QImage(), QSize());
        // A message wraps to the pane's width instead of running off to the side.
        m_imageLabel->setWordWrap(true);
        m_imageLabel->setMinimumSize(0, 0);
        const int width = std::max(1, m_imageScroll->viewport()->width());
        m_imageLabel->resize(width, std::max(120, m_imageLabel->heightForWidth(width)));
        return;
    }

    QScrollBar* horizontal = m_imageScroll->horizontalScrollBar();
    QScrollBar* vertical = m_imageScroll->verticalScrollBar();
    const double xFraction = scrollFraction(horizontal);
    const double yFraction = scrollFraction(vertical);

    const QSize target(roundHalfAwayFromZero(m_currentPicture.width() * m_zoomFactor),
                       roundHalfAwayFromZero(m_currentPicture.height() * m_zoomFactor));
    // Only the size is worked out here: the view paints the visible part scaled from the
    // unscaled picture, so repeated zooming loses nothing and no zoomed image is ever built.
    const QSize shown = m_currentPicture.size().scaled(target, Qt::KeepAspectRatio);
    m_imageLabel->setMinimumSize(0, 0);
    m_imageLabel->setPicture(m_currentPicture, shown);

    restoreScrollFraction(horizontal, xFraction);
    restoreScrollFraction(vertical, yFraction);

    // The picture's kind, size and zoom, on the pane and for a screen reader alike.
    const QString about =
        pictureInfoText(m_imageLabel->property("kind").toString(), m_currentPicture.size(), m_zoomFactor);
    m_imageScroll->setInfo(about);
    m_imageScroll->setAccessibleDescription(about);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
        const bool up = wheel->angleDelta().y() > 0;

        // Over the picture itself the wheel zooms too, not only over the empty area around it.
        if (watched == m_imageScroll->viewport() || watched == m_imageLabel) {
            if (m_currentPicture.isNull()) return true;
            m_zoomFactor = up ? m_zoomFactor * kZoomStep : m_zoomFactor * (1.0 / kZoomStep);
            if (m_zoomFactor > kZoomMax) m_zoomFactor = kZoomMax;
            if (m_zoomFactor < kZoomMin) m_zoomFactor = kZoomMin;
            refreshPicture();
            return true;
        }
        for (LineView* pane : {m_atomsPane, m_textPane, m_hexPane}) {
            if (watched == pane->viewport()) {
                stepPointSize(pane, up ? 1 : -1);
                return true;
            }
        }
        return true;
    }

    if (event->type() == QEvent::Resize && watched == m_imageScroll->viewport() && m_currentPicture.isNull())
        refreshPicture();

    if (event->type() == QEvent::MouseButtonDblClick && watched == m_imageLabel &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        m_zoomFactor = 1.0;
        refreshPicture();
        return true;
    }

    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::zoomShownTab(int step) {
    QWidget* shown = m_tabWidget->currentWidget();
    if (shown == m_imageScroll) {
        if (m_currentPicture.isNull()) return;
        m_zoomFactor = std::clamp(step > 0 ? m_zoomFactor * kZoomStep : m_zoomFactor * (1.0 / kZoomStep), kZoomMin,
                                  kZoomMax);
        refreshPicture();
        return;
    }
    for (LineView* pane : {m_atomsPane, m_textPane, m_hexPane})
        if (shown == pane) stepPointSize(pane, step > 0 ? 1 : -1);
}

void MainWindow::resetZoom() {
    for (LineView* pane : {m_atomsPane, m_textPane, m_hexPane}) {
        QFont font = pane->font();
        font.setPointSize(m_baseFontSize);
        pane->setFont(font);
    }
    m_zoomFactor = 1.0;
    refreshPicture();
}

}  // namespace tallow
