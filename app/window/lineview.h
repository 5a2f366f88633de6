#pragma once
// A read-only view of lines of text in a fixed-pitch font that lays out only what is visible:
// huge listings, texts of one enormous line and millions of short lines all show at once.
// Rows never wrap; the view scrolls both ways. Text can be selected with the mouse or with the
// keyboard's caret, copied, and searched; screen readers read it through the accessibility
// text interface.

#include <QAbstractScrollArea>

class QPainter;
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace tallow {

// Where the lines come from. Lines are made on demand and may be long.
class LineSource {
public:
    virtual ~LineSource() = default;
    virtual qsizetype lineCount() const = 0;
    virtual qsizetype lineLength(qsizetype index) const = 0;
    // `count` characters of line `index` from `from` on (fewer at its end).
    virtual QString lineSlice(qsizetype index, qsizetype from, qsizetype count) const = 0;
    // A guess at the longest line in characters; the view widens as it meets longer ones.
    virtual qsizetype widestLineHint() const = 0;
    // The first line at or after `from` (going forward) or at or before it (backward) that holds
    // `needle` (case-insensitive), or -1; wraps around once.
    virtual qsizetype findLine(const QString& needle, qsizetype from, bool forward) const;
};

// Lines of a text held whole, split where a plain-text editor would start a new paragraph:
// at "\r\n", "\r", "\n" and U+2029.
class TextLineSource : public LineSource {
public:
    explicit TextLineSource(QString text);
    qsizetype lineCount() const override { return static_cast<qsizetype>(starts_.size()); }
    qsizetype lineLength(qsizetype index) const override;
    QString lineSlice(qsizetype index, qsizetype from, qsizetype count) const override;
    qsizetype widestLineHint() const override { return widest_; }
    qsizetype findLine(const QString& needle, qsizetype from, bool forward) const override;

private:
    qsizetype lineAt(qsizetype position) const;

    QString text_;
    std::vector<quint32> starts_;  // where each line begins; quint32 keeps the index small
    qsizetype widest_ = 0;
};

class LineView : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit LineView(QWidget* parent = nullptr);
    ~LineView() override;

    void setSource(std::unique_ptr<LineSource> source);
    void setPlainText(const QString& text);
    void clear();
    // A greyed line shown while the view holds no text ("No record selected.").
    void setPlaceholderText(const QString& text);
    QString placeholderText() const { return placeholder_; }
    const LineSource& source() const { return *source_; }

    // The whole text, lines joined by "\n"; for copying everything and for tests.
    QString toPlainText() const;
    // The selected text, lines joined by "\n".
    QString selectedText() const;
    bool hasSelection() const { return anchor_ != cursor_; }
    void selectAll();
    void copy() const;

    // Selects the next (or previous) match of `needle` after (or before) the selection and
    // scrolls it into view; false when there is none.
    bool find(const QString& needle, bool forward);

    // The first line shown at the top.
    qsizetype firstVisibleLine() const;

    // The caret and the selection as character offsets into toPlainText() (lines joined by
    // one "\n"); the selection runs from the anchor to the caret.
    qsizetype caretOffset() const { return offsetOf(cursor_); }
    qsizetype anchorOffset() const { return offsetOf(anchor_); }
    qsizetype characterCount() const;
    // Selects from `anchor` to `caret` (offsets, clamped) and shows the caret.
    void setSelection(qsizetype anchor, qsizetype caret);
    // The text between two offsets, without building the whole text.
    QString textRange(qsizetype from, qsizetype to) const;
    // Where a character sits in the viewport's coordinates (an empty width at a line's end).
    QRect characterRect(qsizetype offset) const;
    qsizetype offsetAtViewportPoint(const QPoint& point) const;
    // Where the line holding `offset` starts and ends (before its line break), as offsets.
    std::pair<qsizetype, qsizetype> lineBounds(qsizetype offset) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    struct Position {
        qsizetype line = 0;
        qsizetype column = 0;  // in characters
        friend bool operator==(const Position&, const Position&) = default;
        friend auto operator<=>(const Position&, const Position&) = default;
    };

    // Where a line's characters sit: each in one cell, except that a tab in a line of ordinary
    // length reaches to the next multiple of eight cells. Empty for lines without such tabs.
    struct TabbedLine {
        QString shown;                  // the line with its tabs as spaces
        std::vector<qsizetype> cellOf;  // the cell of each character, and of the line's end
    };
    TabbedLine tabbedLine(qsizetype line) const;
    qsizetype cellOfColumn(qsizetype line, qsizetype column) const;

    void updateScrollBars();
    void paintLines(QPainter& painter, const QRect& exposed);
    QString placeholder_;
    Position positionAt(const QPoint& point) const;
    void ensureVisible(const Position& position);
    // The one measurement of a character cell: fractional, as the glyphs are drawn, so that
    // highlights and the caret line up with the text however long the line.
    qreal cellWidth() const;
    int lineHeight() const;
    QString textBetween(const Position& from, const Position& to) const;
    // Moves the caret (and the anchor too unless `extend`), shows it and tells assistive
    // technology.
    void moveCaret(const Position& to, bool extend);
    void notifySelection();
    // Offsets count each line's characters and one for each line break.
    qsizetype offsetOf(const Position& position) const;
    Position positionOf(qsizetype offset) const;
    const std::vector<qsizetype>& lineOffsets() const;
    mutable std::vector<qsizetype> lineOffsets_;  // where each line starts; made when first asked

    std::unique_ptr<LineSource> source_;
    qsizetype widest_ = 0;  // widest line met so far, in cells
    Position anchor_;
    Position cursor_;
    bool selecting_ = false;
};

}  // namespace tallow
