/*
 * Shows read-only text from a LineSource and handles its caret, selection, search and screen
 * reader access. Painting asks the source for the lines in view, so a long text is not laid out as
 * a whole. A place in the text is a line and a column; tabbedLine maps columns to fixed-width
 * cells for drawing and hit tests, and lineOffsets maps them to the plain character offsets that
 * accessibility uses. setSource must reset the caret, the widest line and the cached offsets
 * together, since they describe the previous source. Key movement and setSelection go through
 * moveCaret, which scrolls, repaints and reports the change.
 */
#include "app/window/lineview.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QTextBoundaryFinder>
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

// Tab stops lie at multiples of this: a tab at cell 3 fills five cells and the next character
// stands at cell 8.
constexpr int kTabCells = 8;
// Longer lines show a tab as one cell, so that no long line has to be measured from its start.
constexpr qsizetype kTabbedLineMax = 4096;

bool isBreak(QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator; }


// The accessibility interface counts in int while the view counts in qsizetype; a larger offset is
// held at INT_MAX instead of wrapping to a negative number.
int toInt(qsizetype value) { return static_cast<int>(std::clamp<qsizetype>(value, 0, INT_MAX)); }

// What a screen reader sees of a pane: read-only text with a caret and one selection.
class LineViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit LineViewAccessible(LineView* view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The explicit cast matters: the class has two bases, and the caller gets a bare void
        // pointer that has to point at the text interface part, not at the start of the object.
        if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index != 0 || !view()->hasSelection()) return;
        *start = toInt(std::min(view()->caretOffset(), view()->anchorOffset()));
        *end = toInt(std::max(view()->caretOffset(), view()->anchorOffset()));
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    // The view holds a single selection, so adding one replaces what was selected.
    void addSelection(int start, int end) override { view()->setSelection(start, end); }
    void removeSelection(int index) override {
        // Removing the selection collapses it onto the caret, which stays where it is.
        if (index == 0) view()->setSelection(view()->caretOffset(), view()->caretOffset());
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) view()->setSelection(start, end);
    }
    int cursorPosition() const override { return toInt(view()->caretOffset()); }
    void setCursorPosition(int position) override { view()->setSelection(position, position); }

    QString text(int start, int end) const override {
        if (start < 0 || end <= start) return QString();
        return view()->textRange(start, end);
    }
    int characterCount() const override { return toInt(view()->characterCount()); }

    // Lines and characters are answered from the line alone, never from the whole text.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        // An offset equal to the count is accepted, because the caret may stand after the last
        // character. Start and end stay at -1 when there is nothing to return.
        const qsizetype count = view()->characterCount();
        *start = *end = -1;
        if (offset < 0 || offset > count) return QString();
        if (boundary == QAccessible::NoBoundary) {
            *start = 0;
            *end = toInt(count);
            return view()->textRange(0, count);
        }
        if (boundary == QAccessible::CharBoundary) {
            if (offset == count) return QString();
            *start = offset;
            *end = offset + 1;
            return view()->textRange(offset, offset + 1);
        }
        // Word and sentence limits are looked for inside this one line, so a unit found here does
        // not cross a line break.
        const auto [lineStart, lineEnd] = lineAround(offset);
        const QString line = view()->textRange(lineStart, lineEnd);
        if (boundary == QAccessible::LineBoundary || boundary == QAccessible::ParagraphBoundary) {
            // A line is read with its line break, as text views give it.
            const qsizetype withBreak = std::min(count, lineEnd + 1);
            *start = toInt(lineStart);
            *end = toInt(withBreak);
            return view()->textRange(lineStart, withBreak);
        }
        const auto type = boundary == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                                 : QTextBoundaryFinder::Sentence;
        QTextBoundaryFinder finder(type, line);
        // The finder works on the line alone, so the offset is made relative to it: with the line
        // starting at 100, offset 104 becomes 4.
        const int at = std::clamp<int>(offset - static_cast<int>(lineStart), 0, static_cast<int>(line.size()));
        finder.setPosition(at);
        // At a boundary the unit begins right here; otherwise it begins at the boundary before. In
        // "ab cd" place 4 is inside a word, so the unit runs from 3 to 5 and reads "cd".
        const qsizetype from = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
        // The step back may have moved the finder, so it returns to the place asked for before
        // looking ahead.
        finder.setPosition(at);
        qsizetype to = finder.toNextBoundary();
        // The finder answers -1 when no boundary follows; the unit then ends with the line.
        if (to < 0) to = line.size();
        *start = toInt(lineStart + std::max<qsizetype>(0, from));
        *end = toInt(lineStart + to);
        return line.mid(std::max<qsizetype>(0, from), to - std::max<qsizetype>(0, from));
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        int s = -1, e = -1;
        textAtOffset(offset, boundary, &s, &e);
        // Covers both a failed lookup (-1) and a unit that starts the text (0): neither has
        // anything before it. Otherwise the unit holding the character just before this one is
        // returned.
        if (s <= 0) {
            *start = *end = -1;
            return QString();
        }
        return textAtOffset(s - 1, boundary, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int* start, int* end) const override {
        int s = -1, e = -1;
        textAtOffset(offset, boundary, &s, &e);
        // The end of the unit is where the next one starts, so an end at the character count means
        // nothing follows.
        if (e < 0 || e >= characterCount()) {
            *start = *end = -1;
            return QString();
        }
        return textAtOffset(e, boundary, start, end);
    }

    QRect characterRect(int offset) const override {
        // The view answers in viewport coordinates, while accessibility clients expect screen
        // coordinates.
        const QRect local = view()->characterRect(offset);
        return QRect(view()->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return toInt(view()->offsetAtViewportPoint(view()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int end) override {
        const qsizetype caret = view()->caretOffset();
        const qsizetype anchor = view()->anchorOffset();
        view()->setSelection(end, end);
        view()->setSelection(start, start);
        view()->setSelection(anchor, caret);
    }
    QString attributes(int offset, int* start, int* end) const override {
        *start = 0;
        *end = std::max(offset, characterCount());
        return QString();
    }

private:
    // The cast holds because lineViewAccessible creates this object for a LineView and for nothing
    // else.
    LineView* view() const { return static_cast<LineView*>(widget()); }
    // The offsets where the line holding `offset` starts and ends (before its break).
    std::pair<qsizetype, qsizetype> lineAround(qsizetype offset) const {
        return view()->lineBounds(offset);
    }
};

// Qt offers class names to the installed factories; a null answer leaves the object to the others.
// The name has to carry the namespace, as the meta-object reports it.
QAccessibleInterface* lineViewAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("tallow::LineView") && object != nullptr && object->isWidgetType())
        return new LineViewAccessible(static_cast<LineView*>(object));
    return nullptr;
}

}  // namespace

// Visits the lines once around the text, beginning with `from` itself. With five lines and `from`
// 3 the order is 3, 4, 0, 1, 2 forward and 3, 2, 1, 0, 4 backward. Each visited line is fetched
// whole, so a source that can search its text directly does better to override this.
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
    // The first line starts at 0 even in an empty text, so lineAt and findLine have an entry to
    // work with. For "ab\r\nc" the starts become 0 and 4 and the widest line is 2.
    starts_.push_back(0);
    const QChar* data = text_.constData();
    const qsizetype size = text_.size();
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (!isBreak(data[i])) continue;
        widest_ = std::max(widest_, i - lineStart);
        // Steps over the "\n" of a "\r\n" pair, which would otherwise count as a second break and
        // add an empty line.
        if (data[i] == QLatin1Char('\r') && i + 1 < size && data[i + 1] == QLatin1Char('\n')) ++i;
        lineStart = i + 1;
        starts_.push_back(static_cast<quint32>(lineStart));
    }
    // The last line has no break to end it in the loop, so it is measured here.
    widest_ = std::max(widest_, size - lineStart);
}

qsizetype TextLineSource::lineLength(qsizetype index) const {
    if (index < 0 || index >= lineCount()) return 0;
    const qsizetype start = starts_[static_cast<std::size_t>(index)];
    if (index + 1 == lineCount()) return text_.size() - start;
    // One before the next line's start is the last character of this line's break. In "ab\r\nc"
    // that is 3, the "\n"; the "\r" before it moves the end to 2. Testing `end > start` also keeps
    // the look backwards from reading before the text when it begins with "\n".
    qsizetype end = static_cast<qsizetype>(starts_[static_cast<std::size_t>(index) + 1]) - 1;
    // A "\n" after a "\r" ends the line together with it: a lone "\r" would have ended it already.
    if (text_.at(end) == QLatin1Char('\n') && end > start && text_.at(end - 1) == QLatin1Char('\r')) --end;
    return end - start;
}

QString TextLineSource::lineSlice(qsizetype index, qsizetype from, qsizetype count) const {
    const qsizetype length = lineLength(index);
    // An index out of range has length 0 and returns here, before starts_ is read with it. `from`
    // must not be negative.
    if (from >= length || count <= 0) return QString();
    return text_.mid(starts_[static_cast<std::size_t>(index)] + from, std::min(count, length - from));
}

qsizetype TextLineSource::lineAt(qsizetype position) const {
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), static_cast<quint32>(position));
    return static_cast<qsizetype>(it - starts_.begin()) - 1;
}

// Searches the whole text in one go instead of building a string for each line, and wraps around
// at the ends. The match is then turned into its line.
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
        // A match going backward must end within the line `from`: if that line ends at 16 and the
        // needle has 3 characters, the latest start is 13. The clamp to 0 is needed because
        // lastIndexOf counts a negative position from the end of the text.
        at = text_.lastIndexOf(needle, std::max<qsizetype>(0, endOfFrom - needle.size()), Qt::CaseInsensitive);
        if (at < 0) at = text_.lastIndexOf(needle, -1, Qt::CaseInsensitive);
    }
    // A match that spans a line break is no match within a line.
    if (at < 0) return -1;
    const qsizetype line = lineAt(at);
    // The match has to end before the line's break. One that runs across it may hide a proper
    // match further on, so the slower search line by line decides then.
    if (at + needle.size() <= starts_[static_cast<std::size_t>(line)] + lineLength(line)) return line;
    return LineSource::findLine(needle, from, forward);
}

LineView::LineView(QWidget* parent) : QAbstractScrollArea(parent), source_(std::make_unique<TextLineSource>(QString())) {
    // A static local, so the factory is installed once for the process however many views are
    // created.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&lineViewAccessible);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    updateScrollBars();
}

LineView::~LineView() = default;

// Takes ownership of the source, which must not be null because it is read at once. The offsets
// are dropped here and built again when next needed; the widest line starts from the source's hint
// and may grow while painting.
void LineView::setSource(std::unique_ptr<LineSource> source) {
    source_ = std::move(source);
    lineOffsets_.clear();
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

// The width of "0" stands for the width of one character throughout. It is kept at 1 or more
// because painting and hit testing divide by it.
qreal LineView::cellWidth() const {
    return std::max<qreal>(1.0, QFontMetricsF(font(), viewport()).horizontalAdvance(QLatin1Char('0')));
}

int LineView::lineHeight() const { return std::max(1, fontMetrics().lineSpacing()); }

qsizetype LineView::firstVisibleLine() const { return verticalScrollBar()->value(); }

// The vertical bar counts lines and the horizontal one counts pixels. With 100 lines and room for
// 30 the vertical range is 0 to 70, so the last line stops at the bottom. Must run again whenever
// the viewport size, the font, the source or the widest line changes.
void LineView::updateScrollBars() {
    const int rows = std::max(1, viewport()->height() / lineHeight());
    const qsizetype lines = source_->lineCount();
    // Scroll bars count in ints: a listing of more lines than that scrolls over its first ones.
    verticalScrollBar()->setRange(0, static_cast<int>(std::clamp<qsizetype>(lines - rows, 0, INT_MAX / 2)));
    verticalScrollBar()->setPageStep(rows);
    verticalScrollBar()->setSingleStep(1);
    // The extra cell leaves room for the caret after the last character of the widest line.
    const auto width = static_cast<qsizetype>(std::ceil(static_cast<double>(widest_ + 1) * cellWidth()));
    horizontalScrollBar()->setRange(0, static_cast<int>(std::clamp<qsizetype>(width - viewport()->width(), 0, INT_MAX / 2)));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(std::max(1, static_cast<int>(cellWidth() * 2)));
}

// Lays out a line with its tabs widened to spaces. For "a\tb" the cells are 0, 1, 8 and 9: one for
// each column and a last one for the end of the line. An empty cellOf tells callers that columns
// and cells are the same, as for a line without tabs or one too long to measure.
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

// Builds the table anew on each call, which suits single lookups; paintLines keeps one table per
// row instead.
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
    const QPalette& pal = palette();
    // A source may have no lines or a single line with nothing in it; both leave room for the
    // placeholder.
    const bool empty = source_->lineCount() == 0 || (source_->lineCount() == 1 && source_->lineLength(0) == 0);
    if (!placeholder_.isEmpty() && empty) {
        painter.setPen(pal.color(QPalette::PlaceholderText));
        painter.drawText(viewport()->rect().adjusted(4, 2, -4, -2), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                         placeholder_);
    } else {
        paintLines(painter, event->rect());
    }
    if (hasFocus()) {
        // The focus frame: the pane that takes the keys is plain to see.
        painter.setClipping(false);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(pal.color(QPalette::Highlight), 2));
        painter.drawRect(QRectF(viewport()->rect()).adjusted(1, 1, -1, -1));
    }
}

// Draws the rows that touch the exposed area, each in layers: the selection band, the text, the
// selected text in its own colour, then the caret. Later layers cover earlier ones, so the order
// matters.
void LineView::paintLines(QPainter& painter, const QRect& exposed) {
    const qreal cw = cellWidth();
    const int lh = lineHeight();
    const int ascent = fontMetrics().ascent();
    const int xOffset = horizontalScrollBar()->value();
    const qsizetype first = firstVisibleLine();
    const auto firstCell = static_cast<qsizetype>(std::floor(xOffset / cw));
    // Two more cells than fit cover the partly visible ones at the edges. With cells 8 wide, a
    // scroll of 20 and a viewport of 100, drawing starts at cell 2, at x -4, and 14 cells reach x
    // 108.
    const auto cells = static_cast<qsizetype>(viewport()->width() / cw) + 2;
    const Position selFrom = std::min(anchor_, cursor_);
    const Position selTo = std::max(anchor_, cursor_);
    const QPalette& pal = palette();
    qsizetype widest = widest_;
    auto xOfCell = [&](qsizetype cell) { return static_cast<qreal>(cell) * cw - xOffset; };

    // QRect::bottom() is the last pixel row inside the rectangle, so 1 is added to get its lower
    // edge.
    for (int row = 0; row * lh < exposed.bottom() + 1; ++row) {
        const qsizetype line = first + row;
        if (line >= source_->lineCount()) break;
        const int top = row * lh;
        if (top + lh < exposed.top()) continue;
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
        // A line before the last selected one gets a cell more than its length. Selecting from
        // column 3 of a five-character line into the next line fills cells 3 to 6, and an empty
        // line in between still shows one cell.
        const qsizetype selEnd = selected ? (line == selTo.line ? cell(selTo.column) : lengthCells + 1) : 0;
        const QRectF band(xOfCell(selStart), top, static_cast<qreal>(selEnd - selStart) * cw, lh);
        if (selEnd > selStart) painter.fillRect(band, pal.brush(QPalette::Highlight));
        // A line that ends left of the scrolled view has no text to draw, though its band and
        // caret are still handled.
        if (firstCell < lengthCells) {
            const QString shown = shownCells(tabbed.cellOf.empty() ? source_->lineSlice(line, firstCell, cells)
                                                                   : tabbed.shown.mid(firstCell, cells));
            const QPointF origin(xOfCell(firstCell), top + ascent);
            painter.setPen(pal.color(QPalette::Text));
            painter.drawText(origin, shown);
            if (selEnd > selStart) {
                // The same glyphs again, clipped to the band: every selected glyph, and only
                // those, turn to the highlighted colour.
                painter.save();
                painter.setClipRect(band);
                painter.setPen(pal.color(QPalette::HighlightedText));
                painter.drawText(origin, shown);
                painter.restore();
            }
        }
        if (hasFocus() && line == cursor_.line) {
            // Two pixels wide and centred on the left edge of the cell, so it stands between two
            // characters.
            const QRectF caret(xOfCell(cell(cursor_.column)) - 1, top, 2, lh);
            painter.fillRect(caret, pal.color(QPalette::Text));
        }
    }
    // Lines longer than the source's hint, or widened by tabs, are discovered as they come into
    // view. The ranges are adjusted after the loop, since the rows above were placed with the
    // scroll value read at its start.
    if (widest > widest_) {
        widest_ = widest;
        updateScrollBars();
    }
}

void LineView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void LineView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

void LineView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void LineView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The painter takes its font from the viewport, while the cell and line sizes are measured
        // with the view's own font. The two must match or the caret and selection drift away from
        // the glyphs.
        viewport()->setFont(font());
        updateScrollBars();
        viewport()->update();
    }
}

// Repaints in full instead of shifting the pixels already there: the focus frame is painted on the
// viewport too and would be dragged along.
void LineView::scrollContentsBy(int, int) { viewport()->update(); }

LineView::Position LineView::positionAt(const QPoint& point) const {
    const qsizetype count = source_->lineCount();
    if (count == 0) return Position{};
    // A point above or below the text is held to an existing line, which lets a drag go on outside
    // the viewport.
    const qsizetype line = std::clamp<qsizetype>(firstVisibleLine() + point.y() / lineHeight(), 0, count - 1);
    const qreal cw = cellWidth();
    const int x = std::max(0, point.x() + horizontalScrollBar()->value());
    // Half a cell is added so that the nearer edge of a character wins. With cells 8 wide, x 11
    // gives column 1 and x 13 gives column 2.
    const auto cellAt = static_cast<qsizetype>(std::floor((x + cw / 2) / cw));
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
    const auto x = static_cast<qsizetype>(static_cast<qreal>(cellOfColumn(position.line, position.column)) * cellWidth());
    // One cell is held back at the right edge, so that the character at the caret is counted as
    // visible only when it fits.
    if (x < h->value() || x >= h->value() + viewport()->width() - cellWidth())
        h->setValue(static_cast<int>(std::max<qreal>(0, x - viewport()->width() / 2)));
}

// `from` must not lie after `to`; callers sort the two first. Line breaks come out as "\n"
// whatever the source had, which agrees with lineOffsets counting one character for each.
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

// The caret stands before the anchor after selecting backward, hence the sorting.
QString LineView::selectedText() const { return textBetween(std::min(anchor_, cursor_), std::max(anchor_, cursor_)); }

// Does not scroll to the caret at the end of the text, so the reader's place is kept.
void LineView::selectAll() {
    const qsizetype count = source_->lineCount();
    anchor_ = Position{};
    cursor_ = count == 0 ? Position{} : Position{count - 1, source_->lineLength(count - 1)};
    viewport()->update();
    notifySelection();
}

void LineView::copy() const {
    if (hasSelection()) QApplication::clipboard()->setText(selectedText());
}

// Looks first in the rest of the current line, then lets the source search the other lines,
// wrapping around. With a selection the search goes on from it, so repeated calls walk through the
// matches; without one it starts at the first visible line, not at the caret.
bool LineView::find(const QString& needle, bool forward) {
    if (needle.isEmpty() || source_->lineCount() == 0) return false;
    // Start inside the current line: after the selection going forward, before it going back.
    const Position selFrom = std::min(anchor_, cursor_);
    const Position selTo = std::max(anchor_, cursor_);
    const Position from = hasSelection() ? (forward ? selTo : selFrom) : Position{firstVisibleLine(), 0};
    {
        const QString line = source_->lineSlice(from.line, 0, source_->lineLength(from.line));
        // Going back, the match must end where the selection begins: from column 5 a needle of 3
        // may start at 2 at the latest. A negative start is turned away first, as lastIndexOf
        // would count it from the line's end.
        const qsizetype at = forward ? line.indexOf(needle, from.column, Qt::CaseInsensitive)
                                     : (from.column - needle.size() < 0
                                            ? -1
                                            : line.lastIndexOf(needle, from.column - needle.size(), Qt::CaseInsensitive));
        if (at >= 0) {
            anchor_ = Position{from.line, at};
            cursor_ = Position{from.line, at + needle.size()};
            ensureVisible(cursor_);
            // The start is brought into view last, so it wins when the match is wider than the
            // viewport.
            ensureVisible(anchor_);
            viewport()->update();
            notifySelection();
            return true;
        }
    }
    const qsizetype count = source_->lineCount();
    const qsizetype next = forward ? (from.line + 1) % count : (from.line - 1 + count) % count;
    const qsizetype line = source_->findLine(needle, next, forward);
    if (line < 0) return false;
    const QString text = source_->lineSlice(line, 0, source_->lineLength(line));
    // The source names only the line, so the column is found here: the first match going forward,
    // the last going back.
    const qsizetype at = forward ? text.indexOf(needle, 0, Qt::CaseInsensitive) : text.lastIndexOf(needle, -1, Qt::CaseInsensitive);
    if (at < 0) return false;
    anchor_ = Position{line, at};
    cursor_ = Position{line, at + needle.size()};
    ensureVisible(cursor_);
    ensureVisible(anchor_);
    viewport()->update();
    notifySelection();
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
    const qsizetype count = source_->lineCount();
    if (count == 0) {
        // With no lines there is no place for the caret, and the code below would index line -1.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // The caret moves; Shift keeps the anchor, so that the movement selects.
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int rows = std::max(1, viewport()->height() / lineHeight());
    const qsizetype lastLine = count - 1;
    Position to = cursor_;
    // Moving up or down keeps the column unless the new line is shorter: from column 40 onto a
    // line of 10 characters the caret lands at 10.
    auto onLine = [this](qsizetype line, qsizetype column) {
        return Position{line, std::min(column, source_->lineLength(line))};
    };
    switch (event->key()) {
    case Qt::Key_Left:
        if (to.column > 0) --to.column;
        else if (to.line > 0) to = Position{to.line - 1, source_->lineLength(to.line - 1)};
        break;
    case Qt::Key_Right:
        if (to.column < source_->lineLength(to.line)) ++to.column;
        else if (to.line < lastLine) to = Position{to.line + 1, 0};
        break;
    case Qt::Key_Up: to = onLine(std::max<qsizetype>(0, to.line - 1), to.column); break;
    case Qt::Key_Down: to = onLine(std::min(lastLine, to.line + 1), to.column); break;
    case Qt::Key_PageUp: to = onLine(std::max<qsizetype>(0, to.line - rows), to.column); break;
    case Qt::Key_PageDown: to = onLine(std::min(lastLine, to.line + rows), to.column); break;
    case Qt::Key_Home: to = control ? Position{} : Position{to.line, 0}; break;
    case Qt::Key_End:
        to = control ? Position{lastLine, source_->lineLength(lastLine)} : Position{to.line, source_->lineLength(to.line)};
        break;
    // Keys without a meaning here go to the base class, and the caret and selection stay
    // untouched.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    moveCaret(to, extend);
}

// Without `extend` the anchor follows the caret, which empties the selection. The caret is set
// first because ensureVisible and notifySelection work from the new state.
void LineView::moveCaret(const Position& to, bool extend) {
    cursor_ = to;
    if (!extend) anchor_ = to;
    ensureVisible(cursor_);
    viewport()->update();
    notifySelection();
}

void LineView::notifySelection() {
    // Leaves at once when no assistive tool is listening, so caret movement does not pay for
    // working out offsets in a long text.
    if (!QAccessible::isActive()) return;
    QAccessibleTextCursorEvent moved(this, static_cast<int>(std::min<qsizetype>(caretOffset(), INT_MAX)));
    QAccessible::updateAccessibility(&moved);
    const qsizetype from = std::min(caretOffset(), anchorOffset());
    const qsizetype to = std::max(caretOffset(), anchorOffset());
    QAccessibleTextSelectionEvent selected(this, static_cast<int>(std::min<qsizetype>(from, INT_MAX)),
                                           static_cast<int>(std::min<qsizetype>(to, INT_MAX)));
    QAccessible::updateAccessibility(&selected);
}

// Built on first use and kept until setSource clears it; the reference is good until then. Lines
// of 2 and 3 characters give 0, 3 and 7, each line counting one more character for its break.
const std::vector<qsizetype>& LineView::lineOffsets() const {
    if (lineOffsets_.empty()) {
        const qsizetype count = source_->lineCount();
        lineOffsets_.reserve(static_cast<std::size_t>(count) + 1);
        qsizetype at = 0;
        for (qsizetype line = 0; line < count; ++line) {
            lineOffsets_.push_back(at);
            at += source_->lineLength(line) + 1;
        }
        lineOffsets_.push_back(at);  // one past the end, as if the last line had a break too
    }
    return lineOffsets_;
}

qsizetype LineView::characterCount() const {
    if (source_->lineCount() == 0) return 0;
    // Takes off the break that the last entry pretends the last line has: 7 becomes 6 for lines of
    // 2 and 3 characters.
    return lineOffsets().back() - 1;
}

qsizetype LineView::offsetOf(const Position& position) const {
    if (source_->lineCount() == 0) return 0;
    const std::vector<qsizetype>& starts = lineOffsets();
    return starts[static_cast<std::size_t>(std::clamp<qsizetype>(position.line, 0, source_->lineCount() - 1))] +
           position.column;
}

LineView::Position LineView::positionOf(qsizetype offset) const {
    if (source_->lineCount() == 0) return Position{};
    const std::vector<qsizetype>& starts = lineOffsets();
    offset = std::clamp<qsizetype>(offset, 0, characterCount());
    const auto next = std::upper_bound(starts.begin(), starts.end() - 1, offset);
    const qsizetype line = static_cast<qsizetype>(next - starts.begin()) - 1;
    return Position{line, std::min(offset - starts[static_cast<std::size_t>(line)], source_->lineLength(line))};
}

// Offsets outside the text are held to its ends by positionOf. Passing true keeps moveCaret from
// overwriting the anchor just set.
void LineView::setSelection(qsizetype anchor, qsizetype caret) {
    anchor_ = positionOf(anchor);
    moveCaret(positionOf(caret), true);
}

QString LineView::textRange(qsizetype from, qsizetype to) const {
    if (to < from) std::swap(from, to);
    return textBetween(positionOf(from), positionOf(to));
}

QRect LineView::characterRect(qsizetype offset) const {
    const Position at = positionOf(offset);
    const qreal cw = cellWidth();
    const qsizetype cell = cellOfColumn(at.line, at.column);
    // At the end of a line there is no character, so the rectangle starts out with no width; a
    // tab's rectangle covers the cells it fills. The result is relative to the viewport and may
    // lie outside it when the character is scrolled away.
    const qsizetype nextCell = at.column < source_->lineLength(at.line) ? cellOfColumn(at.line, at.column + 1) : cell;
    const qreal left = static_cast<qreal>(cell) * cw - horizontalScrollBar()->value();
    const int top = static_cast<int>((at.line - firstVisibleLine()) * lineHeight());
    return QRectF(left, top, static_cast<qreal>(nextCell - cell) * cw, lineHeight()).toAlignedRect();
}

qsizetype LineView::offsetAtViewportPoint(const QPoint& point) const { return offsetOf(positionAt(point)); }

// The end leaves out the line break, so adding 1 gives the start of the next line, if there is
// one.
std::pair<qsizetype, qsizetype> LineView::lineBounds(qsizetype offset) const {
    const Position at = positionOf(offset);
    const qsizetype start = offsetOf(Position{at.line, 0});
    return {start, start + source_->lineLength(at.line)};
}

void LineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const Position at = positionAt(event->position().toPoint());
    cursor_ = at;
    // A Shift-click keeps the old anchor and so extends the selection to the point clicked.
    if (!(event->modifiers() & Qt::ShiftModifier)) anchor_ = at;
    selecting_ = true;
    viewport()->update();
    notifySelection();
}

void LineView::mouseMoveEvent(QMouseEvent* event) {
    // Both tests count: the drag must have begun with a press on this view, and the left button
    // must still be down.
    if (!selecting_ || !(event->buttons() & Qt::LeftButton)) return;
    cursor_ = positionAt(event->position().toPoint());
    // Dragging past an edge scrolls, because the caret follows the pointer to lines and columns
    // out of view.
    ensureVisible(cursor_);
    viewport()->update();
    notifySelection();
}

void LineView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Selects the word (letters, digits, '_' and '$') under the pointer.
    const Position at = positionAt(event->position().toPoint());
    const qsizetype length = source_->lineLength(at.line);
    // Looks at no more than 512 characters, so that a very long line is not fetched whole. A
    // double click at column 1000 reads from column 744, and the click is then at index 256 of the
    // slice; a longer word is cut at the slice's ends.
    const qsizetype from = std::max<qsizetype>(0, at.column - 256);
    const QString around = source_->lineSlice(at.line, from, std::min<qsizetype>(length - from, 512));
    auto isWord = [&](qsizetype i) {
        if (i < 0 || i >= around.size()) return false;
        const QChar c = around.at(i);
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
    };
    // The position lies between two characters, so the walk back tests the one before it and the
    // walk forward the one after. When neither is part of a word, both ends stay put and the
    // selection is empty.
    qsizetype start = at.column - from;
    qsizetype end = start;
    while (isWord(start - 1)) --start;
    while (isWord(end)) ++end;
    anchor_ = Position{at.line, from + start};
    cursor_ = Position{at.line, from + end};
    viewport()->update();
    notifySelection();
}

void LineView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QAction* copyAction = menu.addAction(tr("&Copy"), this, &LineView::copy);
    copyAction->setEnabled(hasSelection());
    menu.addAction(tr("Select All"), this, &LineView::selectAll);
    // Blocks until the menu closes, which is why the menu can live on the stack.
    menu.exec(event->globalPos());
}

}  // namespace tallow
