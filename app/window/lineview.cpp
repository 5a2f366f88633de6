#include "app/window/lineview.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace tallow {

namespace {

// Characters that would not take one cell of a fixed-pitch font are shown as a space, so that
// every character keeps its column.
QString shownCells(QString slice) {
    for (QChar& c : slice) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7F && u < 0xA0)) c = QLatin1Char(' ');
    }
    return slice;
}

constexpr int kTabCells = 8;
// Longer lines show a tab as one cell, so that no long line has to be measured from its start.
constexpr qsizetype kTabbedLineMax = 4096;

bool isBreak(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator; }

}  // namespace

qsizetype LineSource::findLine(const QString& needle, qsizetype from, bool forward) const {
    const qsizetype count = lineCount();
    if (count == 0 || needle.isEmpty()) return -1;
    from = std::clamp<qsizetype>(from, 0, count - 1);
    for (qsizetype step = 0; step < count; ++step) {
        const qsizetype i = forward ? (from + step) % count : (from - step + count) % count;
        if (lineSlice(i, 0, lineLength(i)).contains(needle, Qt::CaseInsensitive)) return i;
    }
    return -1;
}

TextLineSource::TextLineSource(QString text) : text_(std::move(text)) {
    starts_.push_back(0);
    const QChar* data = text_.constData();
    const qsizetype size = text_.size();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (!isBreak(data[i])) continue;
        widest_ = std::max(widest_, i - lineStart);
        if (data[i] == QLatin1Char('\r') && i + 1 < size && data[i + 1] == QLatin1Char('\n')) ++i;
        lineStart = i + 1;
        starts_.push_back(static_cast<quint32>(lineStart));
    }
    widest_ = std::max(widest_, size - lineStart);
}

qsizetype TextLineSource::lineLength(qsizetype index) const {
    if (index < 0 || index >= lineCount()) return 0;
    const qsizetype start = starts_[static_cast<std::size_t>(index)];
    if (index + 1 == lineCount()) return text_.size() - start;
    qsizetype end = static_cast<qsizetype>(starts_[static_cast<std::size_t>(index) + 1]) - 1;
    // A "\n" after a "\r" ends the line together with it: a lone "\r" would have ended it already.
    if (text_.at(end) == QLatin1Char('\n') && end > start && text_.at(end - 1) == QLatin1Char('\r')) --end;
    return end - start;
}

QString TextLineSource::lineSlice(qsizetype index, qsizetype from, qsizetype count) const {
    const qsizetype length = lineLength(index);
    if (from >= length || count <= 0) return QString();
    return text_.mid(starts_[static_cast<std::size_t>(index)] + from, std::min(count, length - from));
}

qsizetype TextLineSource::lineAt(qsizetype position) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), static_cast<quint32>(position));
    return static_cast<qsizetype>(it - starts_.begin()) - 1;
}

qsizetype TextLineSource::findLine(const QString& needle, qsizetype from, bool forward) const {
    if (needle.isEmpty() || lineCount() == 0) return -1;
    from = std::clamp<qsizetype>(from, 0, lineCount() - 1);
    const qsizetype startOfFrom = starts_[static_cast<std::size_t>(from)];
    qsizetype at = -1;
    if (forward) {
        at = text_.indexOf(needle, startOfFrom, Qt::CaseInsensitive);
        if (at < 0) at = text_.indexOf(needle, 0, Qt::CaseInsensitive);
    } else {
        const qsizetype endOfFrom = startOfFrom + lineLength(from);
        at = text_.lastIndexOf(needle, std::max<qsizetype>(0, endOfFrom - needle.size()), Qt::CaseInsensitive);
        if (at < 0) at = text_.lastIndexOf(needle, -1, Qt::CaseInsensitive);
    }
    // A match that spans a line break is no match within a line.
    if (at < 0) return -1;
    const qsizetype line = lineAt(at);
    if (at + needle.size() <= starts_[static_cast<std::size_t>(line)] + lineLength(line)) return line;
    return LineSource::findLine(needle, from, forward);
}

LineView::LineView(QWidget* parent) : QAbstractScrollArea(parent), source_(std::make_unique<TextLineSource>(QString())) {
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    updateScrollBars();
}

LineView::~LineView() = default;

void LineView::setSource(std::unique_ptr<LineSource> source) {
    source_ = std::move(source);
    widest_ = source_->widestLineHint();
    anchor_ = cursor_ = Position{};
    selecting_ = false;
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    updateScrollBars();
    viewport()->update();
}

void LineView::setPlainText(const QString& text) { setSource(std::make_unique<TextLineSource>(text)); }

void LineView::clear() { setPlainText(QString()); }

// Not rounded: the text is laid out with fractional advances, and a rounded cell would drift
// from it by a pixel every few characters.
qreal LineView::cellWidth() const { return std::max<qreal>(1.0, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0'))); }

int LineView::lineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

qsizetype LineView::firstVisibleLine() const { return verticalScrollBar()->value(); }

void LineView::updateScrollBars() {
    const int rows = std::max(1, viewport()->height() / lineHeight());
    const qsizetype lines = source_->lineCount();
    // Scroll bars count in ints: a listing of more lines than that scrolls over its first ones.
    verticalScrollBar()->setRange(0, static_cast<int>(std::clamp<qsizetype>(lines - rows, 0, INT_MAX / 2)));
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setSingleStep(1);
    const qreal width = std::ceil(static_cast<qreal>(widest_ + 1) * cellWidth());
    horizontalScrollBar()->setRange(0, static_cast<int>(std::clamp<qreal>(width - viewport()->width(), 0, INT_MAX / 2)));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(static_cast<int>(std::lround(cellWidth() * 2)));
}

LineView::TabbedLine LineView::tabbedLine(qsizetype line) const {
    TabbedLine out;
    const qsizetype length = source_->lineLength(line);
    if (length > kTabbedLineMax) return out;
    const QString text = source_->lineSlice(line, 0, length);
    if (!text.contains(QLatin1Char('\t'))) return out;
    out.cellOf.reserve(static_cast<std::size_t>(length) + 1);
    for (const QChar c : text) {
        out.cellOf.push_back(out.shown.size());
        if (c == QLatin1Char('\t'))
            out.shown += QString(kTabCells - out.shown.size() % kTabCells, QLatin1Char(' '));
        else
            out.shown += c;
    }
    out.cellOf.push_back(out.shown.size());
    return out;
}

qsizetype LineView::cellOfColumn(qsizetype line, qsizetype column) const {
    const TabbedLine tabbed = tabbedLine(line);
    if (tabbed.cellOf.empty()) return column;
    return tabbed.cellOf[static_cast<std::size_t>(std::clamp<qsizetype>(column, 0, tabbed.cellOf.size() - 1))];
}

void LineView::setPlaceholderText(const QString& text) {
    placeholder_ = text;
    viewport()->update();
}

void LineView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const bool empty = source_->lineCount() == 0 || (source_->lineCount() == 1 && source_->lineLength(0) == 0);
    if (!placeholder_.isEmpty() && empty) {
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect().adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         placeholder_);
        return;
    }
    const qreal cw = cellWidth();
    const QFontMetricsF metrics(font());
    const int lh = lineHeight();
    const int ascent = fontMetrics().ascent();
    const int xOffset = horizontalScrollBar()->value();
    const qsizetype first = firstVisibleLine();
    const qsizetype firstCell = static_cast<qsizetype>(xOffset / cw);
    const qsizetype cells = static_cast<qsizetype>(viewport()->width() / cw) + 2;
    const qreal textLeft = static_cast<qreal>(firstCell) * cw - xOffset;
    const Position selFrom = std::min(anchor_, cursor_);
    const Position selTo = std::max(anchor_, cursor_);
    const QPalette& pal = palette();
    qsizetype widest = widest_;

    for (int row = 0; row * lh < event->rect().bottom() + 1; ++row) {
        const qsizetype line = first + row;
        if (line >= source_->lineCount()) break;
        const int top = row * lh;
        if (top + lh < event->rect().top()) continue;
        const qsizetype length = source_->lineLength(line);
        const TabbedLine tabbed = tabbedLine(line);
        auto cell = [&tabbed](qsizetype column) {
            return tabbed.cellOf.empty() ? column
                                         : tabbed.cellOf[static_cast<std::size_t>(
                                               std::clamp<qsizetype>(column, 0, tabbed.cellOf.size() - 1))];
        };
        const qsizetype lengthCells = cell(length);
        widest = std::max(widest, lengthCells);

        const bool selected = hasSelection() && line >= selFrom.line && line <= selTo.line;
        // The selection in cells; running on past the line's end it takes the line break along.
        const qsizetype selStart = selected ? cell(line == selFrom.line ? selFrom.column : 0) : 0;
        const qsizetype selEnd = selected ? (line == selTo.line ? cell(selTo.column) : lengthCells + 1) : 0;
        const QString shown = firstCell >= lengthCells
                                  ? QString()
                                  : shownCells(tabbed.cellOf.empty() ? source_->lineSlice(line, firstCell, cells)
                                                                     : tabbed.shown.mid(firstCell, cells));
        // Where cell `c` begins: measured on the text as it is drawn, so that the highlight
        // and the glyphs come from one measurement.
        auto xOf = [&](qsizetype c) {
            const qsizetype inShown = std::clamp<qsizetype>(c - firstCell, 0, shown.size());
            return textLeft + metrics.horizontalAdvance(shown.left(inShown)) +
                   static_cast<qreal>(c - firstCell - inShown) * cw;
        };
        if (selEnd > selStart) {
            const qreal left = xOf(selStart);
            painter.fillRect(QRectF(left, top, xOf(selEnd) - left, lh), pal.brush(QPalette::Highlight));
        }
        if (shown.isEmpty()) continue;
        painter.setPen(pal.color(QPalette::Text));
        painter.drawText(QPointF(textLeft, top + ascent), shown);
        const qsizetype from = std::max(selStart, firstCell);
        const qsizetype to = std::min(std::min(selEnd, lengthCells), firstCell + cells);
        if (to > from) {
            painter.setPen(pal.color(QPalette::HighlightedText));
            painter.drawText(QPointF(xOf(from), top + ascent), shown.mid(from - firstCell, to - from));
        }
    }
    if (widest > widest_) {
        widest_ = widest;
        updateScrollBars();
    }
}

void LineView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void LineView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        viewport()->setFont(font());
        updateScrollBars();
        viewport()->update();
    }
}

void LineView::scrollContentsBy(int, int) { viewport()->update(); }

LineView::Position LineView::positionAt(const QPoint& point) const {
    const qsizetype count = source_->lineCount();
    if (count == 0) return Position{};
    const qsizetype line = std::clamp<qsizetype>(firstVisibleLine() + point.y() / lineHeight(), 0, count - 1);
    const qreal cw = cellWidth();
    const qreal x = std::max(0, point.x() + horizontalScrollBar()->value());
    const qsizetype cellAt = static_cast<qsizetype>((x + cw / 2) / cw);
    const TabbedLine tabbed = tabbedLine(line);
    if (tabbed.cellOf.empty()) return Position{line, std::clamp<qsizetype>(cellAt, 0, source_->lineLength(line))};
    // The character whose cells hold the point, or the nearer edge of a tab.
    const auto next = std::upper_bound(tabbed.cellOf.begin(), tabbed.cellOf.end(), cellAt);
    const qsizetype column = std::max<qsizetype>(0, (next - tabbed.cellOf.begin()) - 1);
    return Position{line, std::min<qsizetype>(column, static_cast<qsizetype>(tabbed.cellOf.size()) - 1)};
}

void LineView::ensureVisible(const Position& position) {
    QScrollBar* v = verticalScrollBar();
    const int rows = std::max(1, viewport()->height() / lineHeight());
    if (position.line < v->value() || position.line >= v->value() + rows)
        v->setValue(static_cast<int>(std::max<qsizetype>(0, position.line - rows / 2)));
    QScrollBar* h = horizontalScrollBar();
    const qreal x = static_cast<qreal>(cellOfColumn(position.line, position.column)) * cellWidth();
    if (x < h->value() || x >= h->value() + viewport()->width() - cellWidth())
        h->setValue(static_cast<int>(std::max<qreal>(0, x - viewport()->width() / 2)));
}

QString LineView::textBetween(const Position& from, const Position& to) const {
    QString out;
    for (qsizetype line = from.line; line <= to.line && line < source_->lineCount(); ++line) {
        const qsizetype start = line == from.line ? from.column : 0;
        const qsizetype end = line == to.line ? to.column : source_->lineLength(line);
        out += source_->lineSlice(line, start, end - start);
        if (line != to.line) out += QLatin1Char('\n');
    }
    return out;
}

QString LineView::toPlainText() const {
    const qsizetype count = source_->lineCount();
    if (count == 0) return QString();
    return textBetween(Position{0, 0}, Position{count - 1, source_->lineLength(count - 1)});
}

QString LineView::selectedText() const { return textBetween(std::min(anchor_, cursor_), std::max(anchor_, cursor_)); }

void LineView::selectAll() {
    const qsizetype count = source_->lineCount();
    anchor_ = Position{};
    cursor_ = count == 0 ? Position{} : Position{count - 1, source_->lineLength(count - 1)};
    viewport()->update();
}

void LineView::copy() const {
    if (hasSelection()) QApplication::clipboard()->setText(selectedText());
}

bool LineView::find(const QString& needle, bool forward) {
    if (needle.isEmpty() || source_->lineCount() == 0) return false;
    // Start inside the current line: after the selection going forward, before it going back.
    const Position selFrom = std::min(anchor_, cursor_);
    const Position selTo = std::max(anchor_, cursor_);
    const Position from = hasSelection() ? (forward ? selTo : selFrom) : Position{firstVisibleLine(), 0};
    {
        const QString line = source_->lineSlice(from.line, 0, source_->lineLength(from.line));
        const qsizetype at = forward ? line.indexOf(needle, from.column, Qt::CaseInsensitive)
                                     : (from.column - needle.size() < 0
                                            ? -1
                                            : line.lastIndexOf(needle, from.column - needle.size(), Qt::CaseInsensitive));
        if (at >= 0) {
            anchor_ = Position{from.line, at};
            cursor_ = Position{from.line, at + needle.size()};
            ensureVisible(cursor_);
            ensureVisible(anchor_);
            viewport()->update();
            return true;
        }
    }
    const qsizetype count = source_->lineCount();
    const qsizetype next = forward ? (from.line + 1) % count : (from.line - 1 + count) % count;
    const qsizetype line = source_->findLine(needle, next, forward);
    if (line < 0) return false;
    const QString text = source_->lineSlice(line, 0, source_->lineLength(line));
    const qsizetype at = forward ? text.indexOf(needle, 0, Qt::CaseInsensitive) : text.lastIndexOf(needle, -1, Qt::CaseInsensitive);
    if (at < 0) return false;
    anchor_ = Position{line, at};
    cursor_ = Position{line, at + needle.size()};
    ensureVisible(cursor_);
    ensureVisible(anchor_);
    viewport()->update();
    return true;
}

void LineView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        copy();
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        selectAll();
        return;
    }
    QScrollBar* v = verticalScrollBar();
    QScrollBar* h = horizontalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up: v->triggerAction(QAbstractSlider::SliderSingleStepSub); return;
    case Qt::Key_Down: v->triggerAction(QAbstractSlider::SliderSingleStepAdd); return;
    case Qt::Key_PageUp: v->triggerAction(QAbstractSlider::SliderPageStepSub); return;
    case Qt::Key_PageDown: v->triggerAction(QAbstractSlider::SliderPageStepAdd); return;
    case Qt::Key_Left: h->triggerAction(QAbstractSlider::SliderSingleStepSub); return;
    case Qt::Key_Right: h->triggerAction(QAbstractSlider::SliderSingleStepAdd); return;
    case Qt::Key_Home:
        if (event->modifiers() & Qt::ControlModifier) v->setValue(0);
        h->setValue(0);
        return;
    case Qt::Key_End:
        if (event->modifiers() & Qt::ControlModifier) v->setValue(v->maximum());
        return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

void LineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Position at = positionAt(event->position().toPoint());
    cursor_ = at;
    if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = at;
    selecting_ = true;
    viewport()->update();
}

void LineView::mouseMoveEvent(QMouseEvent* event) {
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
    cursor_ = positionAt(event->position().toPoint());
    ensureVisible(cursor_);
    viewport()->update();
}

void LineView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Selects the word (letters, digits, '_' and '$') under the pointer.
    const Position at = positionAt(event->position().toPoint());
    const qsizetype length = source_->lineLength(at.line);
    const qsizetype from = std::max<qsizetype>(0, at.column - 256);
    const QString around = source_->lineSlice(at.line, from, std::min<qsizetype>(length - from, 512));
    auto isWord = [&](qsizetype i) {
        if (i < 0 || i >= around.size()) return false;
        const QChar c = around.at(i);
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
    };
    qsizetype start = at.column - from;
    qsizetype end = start;
    while (isWord(start - 1)) --start;
    while (isWord(end)) ++end;
    anchor_ = Position{at.line, from + start};
    cursor_ = Position{at.line, from + end};
    viewport()->update();
}

void LineView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), this, &LineView::copy);
    copyAction->setEnabled(hasSelection());
    menu.addAction(tr("Select All"), this, &LineView::selectAll);
    menu.exec(event->globalPos());
}

}  // namespace tallow
