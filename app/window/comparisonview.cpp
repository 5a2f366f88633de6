/*
 * Shows how the open document, A, differs from a second database, B: a filterable list of
 * differences above side-by-side panes with the atoms, text and hex of the chosen record.
 * setComparison hands in both databases and the diff; the model keeps pointers to them and the
 * numbers of the entries that pass the filter. A change of current row runs showCurrent, which
 * finds the entry and has showRecords fill the panes and mark what differs. documentChanged
 * empties the list until the next setComparison, which restores the row. The view edits neither
 * database; it emits takeRequested and closeRequested instead.
 */
#include "app/window/comparisonview.h"

#include "atoms/panetext.h"
#include "core/vocabulary.h"

#include <QCoreApplication>
#include <QAbstractTableModel>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTextBlock>
#include <QVBoxLayout>

namespace tallow {

namespace {

// In bytes: 8192 make 512 dump rows of 16. showRecords gives hexDump this limit and hexRanges
// stops at it too, so marks and dump cover the same bytes.
constexpr std::size_t kHexLimit = 8192;
constexpr qsizetype kTextLimit = 1 << 20;
constexpr int kMaxHighlights = 4096;  // runs per pane; beyond that the panes would only slow down

const char* signOf(DiffKind kind) {
    switch (kind) {
        case DiffKind::Removed: return "-";
        case DiffKind::Added: return "+";
        case DiffKind::Changed: return "~";
        case DiffKind::Moved: return ">";
    }
    return "?";
}

QString kindName(DiffKind kind) {
    switch (kind) {
        case DiffKind::Removed: return QCoreApplication::translate("tallow::ComparisonView", "removed");
        case DiffKind::Added: return QCoreApplication::translate("tallow::ComparisonView", "added");
        case DiffKind::Changed: return QCoreApplication::translate("tallow::ComparisonView", "changed");
        case DiffKind::Moved: return QCoreApplication::translate("tallow::ComparisonView", "moved");
    }
    return QString();
}

// The side that does not hold the record gets an empty cell instead of the marker value.
QString indexText(std::uint32_t index) { return index == kNoRecord ? QString() : QString::number(index); }

// A text record's bytes one character per byte, so that character n is byte n; a carriage
// return shows as its control picture, so that it neither ends a line nor joins one.
QString textOf(const Bytes& bytes) {
    // At most 1,048,576 bytes are converted. textRanges stops at the same limit, so the note
    // appended to a longer record is never marked as a difference.
    const qsizetype shown = std::min<qsizetype>(static_cast<qsizetype>(bytes.size()), kTextLimit);
    QString text = QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), shown);
    text.replace(QChar(u'\r'), QChar(0x240D));
    if (shown < static_cast<qsizetype>(bytes.size()))
        //: %1 bytes of %2 are shown
        text += QCoreApplication::translate("tallow::ComparisonView", "\n... (%1 of %2 bytes)").arg(shown).arg(bytes.size());
    return text;
}

// Where each line of `text` begins.
std::vector<int> lineStarts(const QString& text) {
    std::vector<int> starts = {0};
    for (int i = 0; i < text.size(); ++i)
        if (text.at(i) == u'\n') starts.push_back(i + 1);
    return starts;
}

using Ranges = QList<QPair<int, int>>;

// Joins a run to the last one when they touch: (0,1), (1,1), (5,1) become (0,2), (5,1). Only the
// last run is looked at, so callers must add in ascending order. Once the limit is reached nothing
// more is taken, not even to lengthen the last run.
void addRange(Ranges& ranges, int start, int length) {
    if (length <= 0 || ranges.size() >= kMaxHighlights) return;
    if (!ranges.isEmpty() && ranges.back().first + ranges.back().second == start)
        ranges.back().second += length;
    else
        ranges.append({start, length});
}

bool byteDiffers(const Bytes& mine, const Bytes& theirs, std::size_t i) {
    // `i` must lie within `mine`. Positions past the end of `theirs` count as different, so the
    // tail of the longer record is marked.
    return i >= theirs.size() || mine[i] != theirs[i];
}

// The bytes of `mine` that `theirs` does not hold at the same place, in a hex dump of `mine`:
// their two hex digits and their character.
Ranges hexRanges(const Bytes& mine, const Bytes& theirs, const QString& dump) {
    Ranges ranges;
    const std::vector<int> starts = lineStarts(dump);
    const std::size_t shown = std::min(mine.size(), kHexLimit);
    for (std::size_t row = 0; row * 16 < shown && row < starts.size(); ++row) {
        const int line = starts[row];
        // The character cells are gathered apart and added after the row's hex digits. Interleaved
        // with the digits, neighbouring characters would never touch in the list and could not
        // join; this way the positions also stay ascending, which showRecords relies on.
        Ranges chars;
        for (std::size_t k = 0; k < 16 && row * 16 + k < shown; ++k) {
            if (!byteDiffers(mine, theirs, row * 16 + k)) continue;
            // These columns must match the layout hexDump writes: digits from column 10, three
            // columns per byte, one more after the eighth byte, characters from column 61. Byte 8
            // of a row thus has its digits at 10 + 24 + 1 = 35 and its character at 69.
            const int column = 10 + 3 * static_cast<int>(k) + (k >= 8 ? 1 : 0);
            addRange(ranges, line + column, 2);
            addRange(chars, line + 61 + static_cast<int>(k), 1);
        }
        for (const auto& range : chars) addRange(ranges, range.first, range.second);
    }
    return ranges;
}

Ranges textRanges(const Bytes& mine, const Bytes& theirs) {
    Ranges ranges;
    const std::size_t shown = std::min<std::size_t>(mine.size(), kTextLimit);
    // The byte offset serves directly as the position in the pane, because textOf makes one
    // character of each byte.
    for (std::size_t i = 0; i < shown; ++i)
        if (byteDiffers(mine, theirs, i)) addRange(ranges, static_cast<int>(i), 1);
    return ranges;
}

// The lines of `mine` that `theirs` does not also hold (as many times).
Ranges lineRanges(const QString& mine, const QString& theirs) {
    QHash<QString, int> available;
    // Counts how often each line occurs in `theirs`; every match below uses up one. With mine
    // "a\na\nb" and theirs "a\nb", the first "a" takes the only one, the second is marked as (2,
    // 2), and "b" matches. Order plays no part, so a line that merely moved is not marked.
    for (const QString& line : theirs.split(u'\n')) ++available[line];
    Ranges ranges;
    int at = 0;
    for (const QString& line : mine.split(u'\n')) {
        auto found = available.find(line);
        if (found != available.end() && *found > 0)
            --*found;
        else
            addRange(ranges, at, static_cast<int>(line.size()) + 1);
        // The extra one is the newline that split removed. Counting it in the ranges too lets
        // marked neighbouring lines join and gives an empty line something to mark.
        at += static_cast<int>(line.size()) + 1;
    }
    return ranges;
}

}  // namespace

// lighter(190) multiplies the HSV value by 1.9, so the green (0, 120, 0) becomes (0, 228, 0) on a
// dark base. Where that passes the maximum, as with the red's 170, Qt lowers the saturation
// instead and the colour turns paler.
QColor diffKindColour(DiffKind kind, const QPalette& palette) {
    QColor colour;
    switch (kind) {
        case DiffKind::Removed: colour = QColor(170, 0, 0); break;
        case DiffKind::Added: colour = QColor(0, 120, 0); break;
        case DiffKind::Changed: colour = QColor(150, 110, 0); break;
        case DiffKind::Moved: colour = QColor(45, 95, 184); break;
    }
    // On a dark theme the same hues, lighter, so that they stay readable.
    if (palette.color(QPalette::Base).lightness() < 128) colour = colour.lighter(190);
    return colour;
}

// The listed differences: all, or those of one kind.
class ComparisonModel : public QAbstractTableModel {
public:
    // The order must match the names in headerData, which are looked up by column number.
    // ColumnCount has to stay last, as it is the number of columns.
    enum Column { ColSign, ColKind, ColGid, ColA, ColB, ColWhat, ColumnCount };

    using QAbstractTableModel::QAbstractTableModel;

    // Nothing is copied: both databases and the entries must stay alive while the model points to
    // them. Whenever the entries change, this has to be called again before a row is read, since
    // rows_ holds positions in the old list.
    void setData(const Database* a, const Database* b, const std::vector<DiffEntry>* entries) {
        beginResetModel();
        a_ = a;
        b_ = b;
        entries_ = entries;
        rebuild();
        endResetModel();
    }

    // `kind` is a DiffKind as an int, or negative for all. The reset makes the list lose its
    // current row, so the view selects one again afterwards.
    void setKind(int kind) {
        beginResetModel();
        kind_ = kind;
        rebuild();
        endResetModel();
    }

    // The entry of a row, or null; never one whose indexes name no record (which only a change
    // to the document made outside its undo steps could cause before the next comparison).
    const DiffEntry* entryAt(int row) const {
        // Also catches -1, the row of an invalid index, which currentEntry passes when no row is
        // current.
        if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
        const DiffEntry* e = &(*entries_)[rows_[static_cast<std::size_t>(row)]];
        if (e->aIndex != kNoRecord && e->aIndex >= a_->records.size()) return nullptr;
        if (e->bIndex != kNoRecord && e->bIndex >= b_->records.size()) return nullptr;
        return e;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : ColumnCount;
    }

    QVariant data(const QModelIndex& index, int role) const override {
        const DiffEntry* e = entryAt(index.row());
        if (e == nullptr) return {};
        if (role == Qt::ForegroundRole) return diffKindColour(e->kind, palette_);
        if (role == Qt::TextAlignmentRole)
            return index.column() == ColA || index.column() == ColB ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                                    : int(Qt::AlignLeft | Qt::AlignVCenter);
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
        // B's record where there is one, otherwise A's. An entry must therefore name a record on
        // at least one side.
        const Record& r = e->bIndex != kNoRecord ? b_->records[e->bIndex] : a_->records[e->aIndex];
        switch (index.column()) {
            case ColSign:
                // Assistive technology gets the word for the kind, as the bare sign says little
                // when read aloud.
                return role == Qt::AccessibleTextRole ? kindName(e->kind) : QString::fromLatin1(signOf(e->kind));
            case ColKind: return kindName(e->kind);
            case ColGid: return QString::fromStdString(gidText(r.gid));
            case ColA: return indexText(e->aIndex);
            case ColB: return indexText(e->bIndex);
            case ColWhat: return whatText(*e);
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* const names[] = {"", QT_TRANSLATE_NOOP("tallow::ComparisonView", "Kind"), "GID",
                                            QT_TRANSLATE_NOOP("tallow::ComparisonView", "A #"),
                                            QT_TRANSLATE_NOOP("tallow::ComparisonView", "B #"),
                                            QT_TRANSLATE_NOOP("tallow::ComparisonView", "What")};
        if (section < 0 || section >= ColumnCount) return {};
        return *names[section] ? QCoreApplication::translate("tallow::ComparisonView", names[section]) : QString();
    }

    void setPalette(const QPalette& palette) { palette_ = palette; }

private:
    QString whatText(const DiffEntry& e) const {
        // Other kinds show only the record's type, read from a side that has the record: A for a
        // removed one, B for an added or moved one.
        if (e.kind != DiffKind::Changed)
            return QString::fromStdString(
                typeName(e.kind == DiffKind::Removed ? a_->records[e.aIndex] : b_->records[e.bIndex]));
        // What differs, each with how: "payload (length 11 -> 12), flags 0x0074 -> 0x0474, offset".
        const Record& x = a_->records[e.aIndex];
        // A changed entry must name a record on both sides: entryAt lets kNoRecord through, and
        // both indexes are used here without a further check.
        const Record& y = b_->records[e.bIndex];
        QStringList parts;
        // The bits are tested independently, so one entry can list several parts. A payload that
        // changed but kept its length shows as plain "payload".
        if (e.what & kDiffPayload) {
            QString part = QCoreApplication::translate("tallow::ComparisonView", "payload");
            if (x.payload.size() != y.payload.size())
                //: Payload lengths in bytes: %1 in A, %2 in B
                part += QCoreApplication::translate("tallow::ComparisonView", " (length %1 -> %2)").arg(x.payload.size()).arg(y.payload.size());
            parts << part;
        }
        if (e.what & kDiffFlags)
            //: Flags words in hex: %1 in A, %2 in B; keep 0x
            parts << QCoreApplication::translate("tallow::ComparisonView", "flags 0x%1 -> 0x%2")
                         .arg(x.flags, 4, 16, QChar(u'0'))
                         .arg(y.flags, 4, 16, QChar(u'0'));
        if (e.what & kDiffOffset) parts << QCoreApplication::translate("tallow::ComparisonView", "offset");
        return parts.join(QStringLiteral(", "));
    }

    // Maps table rows to entry positions. With kinds Changed, Removed, Changed and the filter on
    // Changed, rows_ is {0, 2}, so row 1 shows entry 2. Callers wrap this in a model reset,
    // because the row count changes.
    void rebuild() {
        rows_.clear();
        if (entries_ == nullptr) return;
        for (std::size_t i = 0; i < entries_->size(); ++i)
            if (kind_ < 0 || static_cast<int>((*entries_)[i].kind) == kind_) rows_.push_back(i);
    }

    // Neither database is owned here; the view holds a shared pointer to B and a plain one to A.
    const Database* a_ = nullptr;
    const Database* b_ = nullptr;
    const std::vector<DiffEntry>* entries_ = nullptr;
    std::vector<std::size_t> rows_;
    int kind_ = -1;
    QPalette palette_;
};

ComparisonView::ComparisonView(const AtomTable& atoms, QWidget* parent) : QWidget(parent), atoms_(atoms) {
    setObjectName(QStringLiteral("comparisonView"));
    counts_ = new QLabel(this);
    counts_->setTextFormat(Qt::PlainText);  // it names a file
    counts_->setWordWrap(true);
    counts_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    kindFilter_ = new QComboBox(this);
    // The item data is what setKind expects, with -1 for no filter. Moved records have no item of
    // their own and appear only among all differences.
    kindFilter_->addItem(tr("All differences"), -1);
    kindFilter_->addItem(tr("Changed"), static_cast<int>(DiffKind::Changed));
    kindFilter_->addItem(tr("Removed (only in A)"), static_cast<int>(DiffKind::Removed));
    kindFilter_->addItem(tr("Added (only in B)"), static_cast<int>(DiffKind::Added));
    kindFilter_->setAccessibleName(tr("Show differences of kind"));
    auto* kindLabel = new QLabel(tr("&Show:"), this);
    kindLabel->setBuddy(kindFilter_);

    take_ = new QPushButton(tr("&Take B's version"), this);
    take_->setToolTip(tr("Give the open document B's state of the chosen record (one undoable step)"));
    close_ = new QPushButton(tr("Close compariso&n"), this);

    model_ = new ComparisonModel(this);
    model_->setPalette(palette());
    list_ = new QTableView(this);
    list_->setModel(model_);
    list_->setAccessibleName(tr("Differences"));
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab then moves on to the next widget instead of stepping through the cells.
    list_->setTabKeyNavigation(false);
    list_->verticalHeader()->hide();
    list_->verticalHeader()->setDefaultSectionSize(list_->fontMetrics().height() + 4);
    list_->horizontalHeader()->setStretchLastSection(true);
    list_->setWordWrap(false);

    panes_ = new QTabWidget(this);
    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    static const char* const paneNames[] = {QT_TRANSLATE_NOOP("tallow::ComparisonView", "Atoms"),
                                            QT_TRANSLATE_NOOP("tallow::ComparisonView", "Text"),
                                            QT_TRANSLATE_NOOP("tallow::ComparisonView", "Hex")};
    // `p` becomes both the first index of sides_ and the tab's index, and showRecords uses the
    // Pane values for both. The names above, the tabs and the enum must therefore keep one order.
    for (int p = 0; p < 3; ++p) {
        auto* pair = new QSplitter(Qt::Horizontal, panes_);
        for (int s = 0; s < 2; ++s) {
            auto* edit = new QPlainTextEdit(pair);
            edit->setReadOnly(true);
            edit->setLineWrapMode(QPlainTextEdit::NoWrap);
            edit->setFont(fixed);
            edit->setAccessibleName(
                //: The accessible name of one side of a pane: %1 is the pane (Atoms, Text, Hex), %2 the side, A or B
                tr("%1 of %2")
                    .arg(tr(paneNames[p]), s == SideA ? QStringLiteral("A") : QStringLiteral("B")));
            sides_[p][s] = edit;
            pair->addWidget(edit);
        }
        // The two sides scroll together.
        for (int s = 0; s < 2; ++s) {
            QPlainTextEdit* mine = sides_[p][s];
            QPlainTextEdit* theirs = sides_[p][1 - s];
            // Each bar drives the other. The echo dies out because a scroll bar emits valueChanged
            // only when its value really changes.
            connect(mine->verticalScrollBar(), &QScrollBar::valueChanged, theirs->verticalScrollBar(),
                    &QScrollBar::setValue);
            connect(mine->horizontalScrollBar(), &QScrollBar::valueChanged, theirs->horizontalScrollBar(),
                    &QScrollBar::setValue);
        }
        panes_->addTab(pair, QString::fromLatin1(paneNames[p]));
    }
    for (int s = 0; s < 2; ++s) {
        sideNames_[s] = new QLabel(this);
        sideNames_[s]->setTextFormat(Qt::PlainText);
    }

    auto* tools = new QHBoxLayout;
    tools->addWidget(kindLabel);
    tools->addWidget(kindFilter_);
    tools->addStretch(1);
    tools->addWidget(take_);
    tools->addWidget(close_);
    auto* names = new QHBoxLayout;
    names->addWidget(sideNames_[SideA], 1);
    names->addWidget(sideNames_[SideB], 1);
    auto* lower = new QWidget(this);
    auto* lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    lowerLayout->addLayout(names);
    lowerLayout->addWidget(panes_, 1);
    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(list_);
    split->addWidget(lower);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(counts_);
    layout->addLayout(tools);
    layout->addWidget(split, 1);

    // Connected only after the items are in: adding the first one already changes the current
    // index, and at that point model_ and list_ did not exist yet.
    connect(kindFilter_, &QComboBox::currentIndexChanged, this, [this] {
        model_->setKind(kindFilter_->currentData().toInt());
        selectRow(0);
    });
    connect(take_, &QPushButton::clicked, this, [this] {
        if (const auto entry = currentEntry()) emit takeRequested(*entry);
    });
    connect(close_, &QPushButton::clicked, this, &ComparisonView::closeRequested);
    // No row is current yet, so this empties the panes and turns the take button off.
    showCurrent();
}

ComparisonView::~ComparisonView() = default;

void ComparisonView::setComparison(const Database* a, std::shared_ptr<const Database> b, const QString& bName,
                                   DatabaseDiff diff) {
    // documentChanged has already emptied the list, so the row it saved comes before the list's
    // current one. It has to be read before the model is reset below, which drops the current
    // index.
    const int row = pendingRow_ >= 0 ? pendingRow_ : list_->currentIndex().row();
    pendingRow_ = -1;
    a_ = a;
    b_ = std::move(b);
    bName_ = bName;
    diff_ = std::move(diff);
    model_->setData(a_, b_.get(), &diff_.entries);
    // The selection model exists only once a model is set, and this function runs for every new
    // comparison. The unique connection keeps showCurrent from being run several times per row
    // change.
    connect(list_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &ComparisonView::showCurrent,
            Qt::UniqueConnection);
    list_->resizeColumnsToContents();
    updateCounts();
    // Keeps the old place where possible: row 5 in a list now 4 long becomes row 3. An empty list
    // yields -1, which selectRow treats as no selection.
    selectRow(std::min(std::max(row, 0), model_->rowCount() - 1));
    showCurrent();
}

void ComparisonView::documentChanged() {
    // Only the first of several changes in a row saves the position. By the second the list is
    // empty, and saving again would replace the row with 0.
    if (pendingRow_ < 0) pendingRow_ = std::max(list_->currentIndex().row(), 0);
    // The entries hold record indexes that may no longer fit the changed document, so they go at
    // once. setData must follow directly, since the model's rows still refer to the cleared list.
    diff_.entries.clear();
    model_->setData(a_, b_.get(), &diff_.entries);
    counts_->setText(tr("Comparing again\u2026"));
    showCurrent();
}

// Returns a copy, so the entry stays valid for the caller even after documentChanged clears the
// list.
std::optional<DiffEntry> ComparisonView::currentEntry() const {
    const DiffEntry* e = model_->entryAt(list_->currentIndex().row());
    if (e == nullptr) return std::nullopt;
    return *e;
}

void ComparisonView::selectRow(int row) {
    if (row < 0 || row >= model_->rowCount()) {
        list_->setCurrentIndex(QModelIndex());
        // Called by hand because moving from no current row to no current row emits no signal, and
        // a model reset drops the row silently; the panes would keep the old record.
        showCurrent();
        return;
    }
    list_->setCurrentIndex(model_->index(row, 0));
    list_->scrollTo(model_->index(row, 0));
}

// Reads the marks back from the pane as start and length in characters, after showRecords has
// clipped them to the text.
QList<QPair<int, int>> ComparisonView::highlights(Pane pane, Side side) const {
    QList<QPair<int, int>> out;
    for (const QTextEdit::ExtraSelection& s : sides_[pane][side]->extraSelections())
        out.append({s.cursor.selectionStart(), s.cursor.selectionEnd() - s.cursor.selectionStart()});
    return out;
}

void ComparisonView::updateCounts() {
    if (a_ == nullptr || b_ == nullptr) {
        counts_->clear();
        return;
    }
    //: %1 is the file name of the database compared with
    QString text = tr("A: the open document; B: %1\n").arg(bName_);
    text += QString::fromStdString(formatDiffSummary(diff_, false));
    for (const std::string& line : formatDiffHeader(diff_, *a_, *b_)) text += u'\n' + QString::fromStdString(line);
    if (diff_.identical()) text += tr("\nThe two hold the same records.");
    counts_->setText(text);
}

void ComparisonView::showCurrent() {
    const std::optional<DiffEntry> e = currentEntry();
    // Off without an entry and also for a moved record, so takeRequested is never emitted for one
    // from the button.
    take_->setEnabled(e.has_value() && e->kind != DiffKind::Moved);
    if (!e) {
        showRecords(nullptr, nullptr);
        return;
    }
    // Points into the record vectors, so it is good only until they change; showRecords uses it
    // during the call and does not keep it.
    const Record* a = e->aIndex != kNoRecord ? &a_->records[e->aIndex] : nullptr;
    const Record* b = e->bIndex != kNoRecord ? &b_->records[e->bIndex] : nullptr;
    sideNames_[SideA]->setText(
        //: %1 is the record index in A, %2 its gid
        a ? tr("A: idx %1 (gid %2)").arg(e->aIndex).arg(QString::fromStdString(gidText(a->gid)))
          : tr("A: (not held)"));
    sideNames_[SideB]->setText(
        //: %1 is the record index in B, %2 its gid
        b ? tr("B: idx %1 (gid %2)").arg(e->bIndex).arg(QString::fromStdString(gidText(b->gid)))
          : tr("B: (not held)"));
    showRecords(a, b);
}

// Either record may be null. With both null the names and panes are emptied; with one null its
// panes stay blank and the other side is shown without marks.
void ComparisonView::showRecords(const Record* a, const Record* b) {
    if (a == nullptr && b == nullptr) {
        for (QLabel* name : sideNames_) name->clear();
        for (auto& pane : sides_)
            for (QPlainTextEdit* edit : pane) {
                edit->clear();
                edit->setExtraSelections({});
            }
        return;
    }
    const Record* records[2] = {a, b};
    Bytes bytes[2];
    QString texts[3][2];
    for (int s = 0; s < 2; ++s) {
        const Record* r = records[s];
        if (r == nullptr) continue;
        // Panes and marks both work from these decoded bytes, so the offsets found by comparing
        // them fit the text on show.
        bytes[s] = decodedPayload(*r);
        texts[AtomsPane][s] = r->typeLetter() == 'a' ? QString::fromStdString(atomsPaneText(bytes[s], atoms_))
                                                     : tr("(not an atom record)");
        texts[TextPane][s] = r->typeLetter() == 't' ? textOf(bytes[s]) : tr("(not a text record)");
        texts[HexPane][s] = QString::fromLatin1(hexDump(bytes[s], kHexLimit));
    }
    // A light marker with dark text, readable on light and dark themes alike.
    QTextCharFormat format;
    format.setBackground(QColor(255, 220, 120));
    format.setForeground(QColor(0, 0, 0));
    for (int p = 0; p < 3; ++p) {
        for (int s = 0; s < 2; ++s) {
            QPlainTextEdit* edit = sides_[p][s];
            edit->setPlainText(texts[p][s]);
            Ranges ranges;
            // Marks need both sides: for an added or removed record everything would differ, and
            // marking it all would say nothing.
            if (records[0] != nullptr && records[1] != nullptr) {
                if (p == HexPane) ranges = hexRanges(bytes[s], bytes[1 - s], texts[p][s]);
                // Only a side that is itself a text record is marked, as otherwise the pane holds
                // a placeholder whose characters do not correspond to bytes.
                if (p == TextPane && records[s]->typeLetter() == 't') ranges = textRanges(bytes[s], bytes[1 - s]);
                if (p == AtomsPane && records[s]->typeLetter() == 'a')
                    ranges = lineRanges(texts[p][s], texts[p][1 - s]);
            }
            QList<QTextEdit::ExtraSelection> selections;
            // characterCount includes the final paragraph separator, so one less is the text's
            // length. lineRanges reaches one past that for a marked last line, which the std::min
            // below cuts off.
            const int end = edit->document()->characterCount() - 1;
            for (const auto& [start, length] : ranges) {
                // Stopping at the first range past the end is right only because every range
                // function returns its ranges in ascending order.
                if (start >= end) break;
                QTextEdit::ExtraSelection selection;
                selection.cursor = QTextCursor(edit->document());
                selection.cursor.setPosition(start);
                selection.cursor.setPosition(std::min(start + length, end), QTextCursor::KeepAnchor);
                selection.format = format;
                selections.append(selection);
            }
            edit->setExtraSelections(selections);
        }
    }
    // B's record decides which tab comes to the front, A's only if B has none. This happens for
    // each record shown, so a tab picked by hand lasts until the next one.
    const Record* shown = b != nullptr ? b : a;
    const std::uint8_t type = shown->typeLetter();
    panes_->setCurrentIndex(type == 'a' ? AtomsPane : type == 't' ? TextPane : HexPane);
}

}  // namespace tallow
