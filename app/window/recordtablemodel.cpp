#include "app/window/recordtablemodel.h"

#include "app/headless/icons.h"
#include "app/headless/recordfilter.h"
#include "app/window/plaintext.h"
#include "core/vocabulary.h"
#include "transform/gidtable.h"

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <numeric>
#include <utility>

namespace tallow {

namespace {

// Type names and icons are the same for every row of a letter: made once per run.
const QString& typeNameText(std::uint8_t letter) {
    static std::array<QString, 256> names;
    static std::array<bool, 256> made{};
    if (!made[letter]) {
        names[letter] = QString::fromStdString(typeName(letter));
        made[letter] = true;
    }
    return names[letter];
}

const QIcon& typeIcon(std::uint8_t letter) {
    static const std::array<QIcon, 6> icons = [] {
        std::array<QIcon, 6> out;
        const char letters[] = {'a', 'p', 't', 'b', 'l', '?'};
        for (int i = 0; i < 6; ++i) out[i] = QIcon(QPixmap::fromImage(typeIconImage(letters[i])));
        return out;
    }();
    switch (letter) {
    case 'a': return icons[0];
    case 'p': return icons[1];
    case 't': return icons[2];
    case 'b': return icons[3];
    case 'l': return icons[4];
    default: return icons[5];
    }
}

// Reorders `values` stably by `keys` (one per value), ascending: a least-significant-digit
// radix sort in three 11-bit digits that passes over the digits in which all keys agree.
// `keysOut` and `valuesOut` are working memory (swapped with `keys` and `values` on the way).
void stableSortByKey(std::vector<std::uint32_t>& keys, std::vector<int>& values, std::vector<std::uint32_t>& keysOut,
                     std::vector<int>& valuesOut) {
    constexpr int kBits = 11;
    constexpr std::uint32_t kMask = (1u << kBits) - 1;
    constexpr int kDigits = 3;
    const std::size_t n = keys.size();
    if (n < 2) return;
    std::vector<std::array<std::uint32_t, 1u << kBits>> counts(kDigits);
    for (std::uint32_t key : keys)
        for (int d = 0; d < kDigits; ++d) ++counts[static_cast<std::size_t>(d)][(key >> (d * kBits)) & kMask];
    keysOut.resize(n);
    valuesOut.resize(n);
    for (int d = 0; d < kDigits; ++d) {
        auto& count = counts[static_cast<std::size_t>(d)];
        if (count[(keys[0] >> (d * kBits)) & kMask] == n) continue;  // every key has this digit
        std::uint32_t start = 0;
        for (auto& c : count) start += std::exchange(c, start);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t at = count[(keys[i] >> (d * kBits)) & kMask]++;
            keysOut[at] = keys[i];
            valuesOut[at] = values[i];
        }
        keys.swap(keysOut);
        values.swap(valuesOut);
    }
}

QVariant alignmentOf(int column) {
    switch (column) {
    case RecordTableModel::ColIndex:
    case RecordTableModel::ColGid:
    case RecordTableModel::ColLength:
    case RecordTableModel::ColOffset:
        return QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    default:
        return QVariant(int(Qt::AlignLeft | Qt::AlignVCenter));
    }
}

}  // namespace

RecordTableModel::RecordTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int RecordTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int RecordTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

const Record* RecordTableModel::recordAtRow(const std::vector<int>& rows, int row) const {
    if (db_ == nullptr || row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
    const int index = rows[static_cast<std::size_t>(row)];
    if (index < 0 || static_cast<std::size_t>(index) >= db_->records.size()) return nullptr;
    return &db_->records[static_cast<std::size_t>(index)];
}

const QString* RecordTableModel::noteFor(std::uint32_t gid) const {
    if (notes_ == nullptr) return nullptr;
    const auto it = notes_->find(gid);
    return it == notes_->end() ? nullptr : &it->second;
}

bool RecordTableModel::sortKeyLess(int left, int right, int column, Qt::CaseSensitivity cs,
                                   const std::vector<int>* rows) const {
    const std::vector<int>& listed = rows != nullptr ? *rows : rows_;
    const Record* a = recordAtRow(listed, left);
    const Record* b = recordAtRow(listed, right);
    if (a == nullptr || b == nullptr) return false;  // no key orders before no key
    switch (column) {
    case ColIndex: return listed[static_cast<std::size_t>(left)] < listed[static_cast<std::size_t>(right)];
    case ColGid:
    case ColGidHex: return a->gid < b->gid;
    case ColType: {
        if (typeFirst_ != 0) {
            const bool aFirst = a->typeLetter() == typeFirst_, bFirst = b->typeLetter() == typeFirst_;
            if (aFirst != bFirst) return aFirst;  // "0_" before "1_"
        }
        if (a->typeLetter() == b->typeLetter()) return false;
        return QString::compare(typeNameText(a->typeLetter()), typeNameText(b->typeLetter()), cs) < 0;
    }
    case ColNote: {
        const QString* na = noteFor(a->gid);
        const QString* nb = noteFor(b->gid);
        if (nb == nullptr || nb->isEmpty()) return false;
        if (na == nullptr || na->isEmpty()) return true;
        return QString::compare(*na, *nb, cs) < 0;
    }
    case ColFlags: return int(a->flags) < int(b->flags);
    case ColLength: return a->length < b->length;
    case ColOffset: return a->offset < b->offset;
    }
    return false;
}

std::array<std::uint32_t, 256> RecordTableModel::typeRanks(Qt::CaseSensitivity cs) const {
    const auto less = [this, cs](int a, int b) {
        if (typeFirst_ != 0) {
            const bool aFirst = a == typeFirst_, bFirst = b == typeFirst_;
            if (aFirst != bFirst) return aFirst;
        }
        if (a == b) return false;
        return QString::compare(typeNameText(static_cast<std::uint8_t>(a)),
                                typeNameText(static_cast<std::uint8_t>(b)), cs) < 0;
    };
    std::array<int, 256> letters;
    std::iota(letters.begin(), letters.end(), 0);
    std::stable_sort(letters.begin(), letters.end(), less);
    std::array<std::uint32_t, 256> ranks{};
    std::uint32_t rank = 0;
    for (std::size_t i = 0; i < letters.size(); ++i) {
        if (i > 0 && less(letters[i - 1], letters[i])) ++rank;
        ranks[static_cast<std::size_t>(letters[i])] = rank;
    }
    return ranks;
}

void RecordTableModel::sortRows(std::vector<int>& order, int column, Qt::SortOrder sortOrder,
                                Qt::CaseSensitivity cs, bool* tiesInRowOrder, const std::vector<int>* rows) const {
    const std::vector<int>& listed = rows != nullptr ? *rows : rows_;
    // The working memory kept from the last sort, unless another sort is using it.
    std::unique_lock<std::mutex> hold(scratchLock_, std::try_to_lock);
    SortScratch own;
    SortScratch& scratch = hold.owns_lock() ? scratch_ : own;
    bool tiesAscend = true;
    const auto tell = [&] {
        if (tiesInRowOrder != nullptr) *tiesInRowOrder = tiesAscend;
    };
    if (db_ == nullptr || column < 0 || column >= ColumnCount) {
        tiesAscend = std::is_sorted(order.begin(), order.end());
        return tell();
    }
    const bool descending = sortOrder == Qt::DescendingOrder;

    if (column == ColNote) {
        tiesAscend = sortRowsByNote(order, descending, cs, listed, scratch);
        return tell();
    }

    if (column == ColIndex) {
        // The rows ascend in file order: the index order is the row order, without ties,
        // and no record needs to be read.
        std::vector<std::uint32_t>& keys = scratch.keys;
        keys.resize(order.size());
        for (std::size_t pos = 0; pos < order.size(); ++pos) {
            const auto row = static_cast<std::uint32_t>(order[pos]);
            keys[pos] = descending ? ~row : row;
        }
        if (!std::is_sorted(keys.begin(), keys.end())) stableSortByKey(keys, order, scratch.keysOut, scratch.valuesOut);
        return tell();
    }

    std::array<std::uint32_t, 256> ranks{};
    if (column == ColType) ranks = typeRanks(cs);
    // Each row's key, read in row order (so in file order, the cheap way through the
    // records), then gathered in the order being sorted. Descending inverts the keys, so
    // that ties still keep their positions.
    std::vector<std::uint32_t>& rowKeys = scratch.rowKeys;
    rowKeys.resize(listed.size());
    const Record* records = db_->records.data();
    for (std::size_t row = 0; row < listed.size(); ++row) {
        const int index = listed[row];
        const Record& r = records[static_cast<std::size_t>(index)];
        std::uint32_t key = 0;
        switch (column) {
        case ColGid:
        case ColGidHex: key = r.gid; break;
        case ColType: key = ranks[r.typeLetter()]; break;
        case ColFlags: key = r.flags; break;
        case ColLength: key = r.length; break;
        case ColOffset: key = r.offset; break;
        }
        rowKeys[row] = descending ? ~key : key;
    }
    std::vector<std::uint32_t>& keys = scratch.keys;
    keys.resize(order.size());
    for (std::size_t pos = 0; pos < order.size(); ++pos) keys[pos] = rowKeys[static_cast<std::size_t>(order[pos])];
    if (!std::is_sorted(keys.begin(), keys.end())) stableSortByKey(keys, order, scratch.keysOut, scratch.valuesOut);
    if (tiesInRowOrder != nullptr)
        for (std::size_t pos = 1; pos < order.size() && tiesAscend; ++pos)
            tiesAscend = keys[pos - 1] != keys[pos] || order[pos - 1] < order[pos];
    tell();
}

bool RecordTableModel::sortRowsByNote(std::vector<int>& order, bool descending, Qt::CaseSensitivity cs,
                                      const std::vector<int>& listed, SortScratch& scratch) const {
    // Rows without a note (or with an empty one) share the smallest key, the empty string:
    // they keep their order among themselves, before the noted rows (after them when
    // descending). Few records carry notes, so only those are compared.
    if (notes_ == nullptr || notes_->empty()) return std::is_sorted(order.begin(), order.end());
    // The notes by gid in a flat table (a million lookups in the notes map would each walk
    // a tree through memory), looked up in row order, the cheap way through the records.
    std::vector<const QString*> notes;
    notes.reserve(notes_->size());
    GidTable notedGids(notes_->size());
    for (const auto& [gid, text] : *notes_) {
        if (text.isEmpty()) continue;
        notedGids.findOrInsert(gid, static_cast<std::uint32_t>(notes.size()));
        notes.push_back(&text);
    }
    // Each row's note as its place in `notes` (kNone: none), four bytes a row, so that
    // the table of millions of rows comes from memory freed before instead of fresh pages.
    std::vector<std::uint32_t>& noteOfRow = scratch.rowKeys;
    noteOfRow.resize(listed.size());
    const Record* records = db_->records.data();
    for (std::size_t row = 0; row < listed.size(); ++row)
        noteOfRow[row] = notedGids.find(records[static_cast<std::size_t>(listed[row])].gid);

    // The notes ranked once: many notes repeat a few texts, so each distinct text is
    // compared with the others, not each noted row with its neighbours (a comparison that
    // ignores case costs a pass over both texts).
    std::vector<std::uint32_t> rankOfNote(notes.size());
    {
        QHash<QString, std::uint32_t> distinct;
        std::vector<const QString*> texts;
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const auto found = distinct.constFind(*notes[i]);
            if (found != distinct.cend()) {
                rankOfNote[i] = *found;
                continue;
            }
            rankOfNote[i] = static_cast<std::uint32_t>(texts.size());
            distinct.insert(*notes[i], rankOfNote[i]);
            texts.push_back(notes[i]);
        }
        std::vector<std::uint32_t> byText(texts.size());
        std::iota(byText.begin(), byText.end(), 0u);
        std::stable_sort(byText.begin(), byText.end(), [&texts, cs](std::uint32_t a, std::uint32_t b) {
            return QString::compare(*texts[a], *texts[b], cs) < 0;
        });
        std::vector<std::uint32_t> rankOfText(texts.size());
        std::uint32_t rank = 0;
        for (std::size_t k = 0; k < byText.size(); ++k) {
            if (k > 0 && QString::compare(*texts[byText[k - 1]], *texts[byText[k]], cs) != 0) ++rank;
            rankOfText[byText[k]] = rank;
        }
        for (std::uint32_t& r : rankOfNote) r = rankOfText[r];
    }

    std::vector<int>& plain = scratch.plain;
    plain.clear();
    plain.reserve(order.size());
    std::vector<int> noted;
    for (int row : order) (noteOfRow[static_cast<std::size_t>(row)] != GidTable::kNone ? noted : plain).push_back(row);
    // Equal notes keep their order; descending inverts the keys, so they still do.
    std::vector<std::uint32_t>& keys = scratch.keys;
    keys.resize(noted.size());
    for (std::size_t i = 0; i < noted.size(); ++i) {
        const std::uint32_t rank = rankOfNote[noteOfRow[static_cast<std::size_t>(noted[i])]];
        keys[i] = descending ? ~rank : rank;
    }
    if (!std::is_sorted(keys.begin(), keys.end())) stableSortByKey(keys, noted, scratch.keysOut, scratch.valuesOut);
    bool tiesAscend = std::is_sorted(plain.begin(), plain.end());
    for (std::size_t i = 1; i < noted.size() && tiesAscend; ++i)
        tiesAscend = keys[i - 1] != keys[i] || noted[i - 1] < noted[i];
    const std::vector<int>& first = descending ? noted : plain;
    const std::vector<int>& second = descending ? plain : noted;
    std::copy(second.begin(), second.end(), std::copy(first.begin(), first.end(), order.begin()));
    return tiesAscend;
}

QVariant RecordTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() < 0 || index.column() >= ColumnCount) return {};
    const Record* r = recordAtRow(index.row());
    if (r == nullptr) return {};
    const int column = index.column();

    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case ColIndex: return rows_[static_cast<std::size_t>(index.row())];
        case ColGid: return r->gid;
        case ColGidHex: return QString::fromStdString(gidText(r->gid));
        case ColType: return typeNameText(r->typeLetter());
        case ColNote: {
            const QString* note = noteFor(r->gid);
            return note != nullptr && !note->isEmpty() ? QVariant(*note) : QVariant();
        }
        case ColFlags: return QString::fromStdString(flagsColumnText(*r));
        case ColLength: return r->length;
        case ColOffset: return r->offset;
        }
        break;
    case SortRole:
        switch (column) {
        case ColIndex: return rows_[static_cast<std::size_t>(index.row())];
        case ColGid:
        case ColGidHex: return r->gid;
        case ColType: {
            const QString& name = typeNameText(r->typeLetter());
            if (typeFirst_ == 0) return name;
            return (r->typeLetter() == typeFirst_ ? QStringLiteral("0_") : QStringLiteral("1_")) + name;
        }
        case ColNote: {
            const QString* note = noteFor(r->gid);
            return note != nullptr ? *note : QString();
        }
        case ColFlags: return int(r->flags);
        case ColLength: return r->length;
        case ColOffset: return r->offset;
        }
        break;
    case Qt::DecorationRole:
        if (column == ColType) return typeIcon(r->typeLetter());
        break;
    case Qt::TextAlignmentRole:
        return alignmentOf(column);
    case Qt::ForegroundRole:
        if (r->flags & kFlagDel) return deletedColour_;
        if (r->offset != r->filePos) return movedColour_;
        break;
    case Qt::ToolTipRole:
        if (column == ColNote) {
            // Notes come from a file: shown literally, never as markup.
            const QString* note = noteFor(r->gid);
            if (note != nullptr && !note->isEmpty()) return plainToolTip(*note);
        }
        // What the row's colour means.
        [[fallthrough]];
    case Qt::AccessibleDescriptionRole:
        // The colour's meaning in words, for tool tips and screen readers alike.
        if (r->flags & kFlagDel) return tr("Deleted: the record's del flag is set.");
        if (r->offset != r->filePos)
            //: %1 is the stored offset, %2 the record's actual position in the file
            return tr("Moved: the record's stored offset (%1) differs from its place in the file (%2).")
                .arg(r->offset)
                .arg(r->filePos);
        break;
    case Qt::AccessibleTextRole:
        // A screen reader hears what the colour shows, with the row's first cell.
        if (column != ColIndex) break;
        //: Accessible text of a row: %1 is its record index
        if (r->flags & kFlagDel) return tr("%1, deleted").arg(rows_[static_cast<std::size_t>(index.row())]);
        if (r->offset != r->filePos)
            //: Accessible text of a row: %1 is its record index
            return tr("%1, moved").arg(rows_[static_cast<std::size_t>(index.row())]);
        break;
    default:
        break;
    }
    return {};
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const titles[ColumnCount] = {"#",
                                                     "GID",
                                                     QT_TR_NOOP("GID (hex)"),
                                                     QT_TR_NOOP("Type"),
                                                     QT_TR_NOOP("Note"),
                                                     QT_TR_NOOP("Flags"),
                                                     QT_TR_NOOP("Length"),
                                                     QT_TR_NOOP("Offset")};
    if (section < 0 || section >= ColumnCount) return {};
    return tr(titles[section]);
}

void RecordTableModel::setDatabase(const Database* db) {
    {
        // The sorts' working memory was sized for the database before.
        const std::lock_guard<std::mutex> hold(scratchLock_);
        scratch_ = SortScratch();
    }
    db_ = db;
    rebuildRows();
}

bool RecordTableModel::builtFromCurrentRecords() const {
    return db_ != nullptr && builtFrom_.records == db_->records.data() && builtFrom_.count == db_->records.size();
}

void RecordTableModel::setFilter(const QString& text, std::uint8_t typeLetter) {
    const QString trimmed = text.trimmed();
    // The rows on hand are exactly those of the current filter as long as nothing else has
    // changed since they were built (every change of the records or notes comes through a
    // reset that rebuilds them and forgets the rows of earlier filters).
    std::uint64_t id = rowsId_;
    std::vector<int> next;
    const std::uint64_t startedFrom = rowsId_;
    const bool sameRecords = builtFromCurrentRecords();
    if (sameRecords) next = rowsForFilter(trimmed, typeLetter, id);
    if (sameRecords && rowsId_ == startedFrom && id != rowsId_) emit filterRowsChosen(next, id);
    if (!sameRecords || rowsId_ != startedFrom) {
        // Other records, or the rows were rebuilt while the filter ran: made afresh.
        filterText_ = trimmed;
        typeFilter_ = typeLetter;
        rebuildRows();
        return;
    }

    beginResetModel();
    ++resets_;
    std::vector<int> before = std::move(next);
    rows_.swap(before);
    change_ = {rowsId_, &before};
    const QString beforeText = std::exchange(filterText_, trimmed);
    const std::uint8_t beforeType = std::exchange(typeFilter_, typeLetter);
    const std::uint64_t beforeId = std::exchange(rowsId_, id);
    changing_ = true;
    endResetModel();
    changing_ = false;
    change_ = {};
    if (id != beforeId) rememberRows(beforeText, beforeType, std::move(before), beforeId);
}

std::vector<int> RecordTableModel::rowsForFilter(const QString& text, std::uint8_t typeLetter, std::uint64_t& id) {
    if (text == filterText_ && typeLetter == typeFilter_) return rows_;  // `id` stays
    for (auto it = remembered_.begin(); it != remembered_.end(); ++it) {
        if (it->text != text || it->typeLetter != typeLetter) continue;
        std::vector<int> rows = std::move(it->rows);
        id = it->id;
        remembered_.erase(it);
        return rows;
    }
    // A filter that can only take fewer records than one whose rows are known looks among
    // those rows: the fewest of them that will do.
    const std::vector<int>* among = nullptr;
    if (filterNarrows(filterText_, typeFilter_, text, typeLetter)) among = &rows_;
    for (const RememberedRows& known : remembered_)
        if ((among == nullptr || known.rows.size() < among->size()) &&
            filterNarrows(known.text, known.typeLetter, text, typeLetter))
            among = &known.rows;
    id = ++lastRowsId_;
    // Copies of what the work reads: it may run while the window goes on with its events.
    const Database* db = db_;
    const NotesMap* notes = notes_;
    std::vector<int> rows;
    const auto look = [&] {
        rows = among != nullptr ? filterRecordsAmong(*db, notes, text, typeLetter, *among)
                                : filterRecords(*db, notes, text, typeLetter);
    };
    const std::size_t records = among != nullptr ? among->size() : db->records.size();
    if (runLong_ && records >= longWorkRecords_) {
        std::vector<int> candidates;
        if (among != nullptr) {
            // Fresh pages for millions of rows cost the window's thread a frame or more: the
            // work gets them, the copy is made here, where the rows cannot change meanwhile.
            const std::size_t count = among->size();
            const std::uint64_t resetsBefore = resets_;
            runLong_([&] { candidates.resize(count); });
            // Reset meanwhile: the rows known may be others now.
            if (resets_ != resetsBefore) return rowsForFilter(text, typeLetter, id);
            std::copy(among->begin(), among->end(), candidates.begin());
            among = &candidates;
        }
        runLong_(look);
    } else {
        look();
    }
    return rows;
}

void RecordTableModel::rememberRows(QString text, std::uint8_t typeLetter, std::vector<int> rows, std::uint64_t id) {
    // A few filters, holding together at most twice as many rows as there are records.
    constexpr std::size_t kMostFilters = 8;
    const std::size_t mostRows = 2 * (db_ != nullptr ? db_->records.size() : 0);
    remembered_.push_back({std::move(text), typeLetter, std::move(rows), id});
    std::size_t held = 0;
    for (const RememberedRows& known : remembered_) held += known.rows.size();
    std::size_t drop = 0;
    while (drop < remembered_.size() && (remembered_.size() - drop > kMostFilters || held > mostRows))
        held -= remembered_[drop++].rows.size();
    remembered_.erase(remembered_.begin(), remembered_.begin() + static_cast<std::ptrdiff_t>(drop));
}

void RecordTableModel::setNotes(const NotesMap* notes) {
    notes_ = notes;
    rebuildRows();
}

void RecordTableModel::refresh() { rebuildRows(); }

int RecordTableModel::recordIndexAt(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return -1;
    return rows_[static_cast<std::size_t>(row)];
}

void RecordTableModel::setTypeFirst(std::uint8_t letter) {
    typeFirst_ = letter;
    if (rows_.empty()) return;
    emit dataChanged(index(0, ColType), index(static_cast<int>(rows_.size()) - 1, ColType),
                     {SortRole, Qt::DisplayRole});
}

void RecordTableModel::rebuildRows() {
    std::vector<int> rows;
    std::uint64_t id = 0;
    for (;;) {
        // Copies of what the work reads: it may run while the window goes on with its events.
        const std::uint64_t resetsBefore = resets_;
        const Database* db = db_;
        const NotesMap* notes = notes_;
        const QString text = filterText_;
        const std::uint8_t typeLetter = typeFilter_;
        rows.clear();
        id = ++lastRowsId_;
        if (db == nullptr) break;
        const auto look = [&] { rows = filterRecords(*db, notes, text, typeLetter); };
        if (runLong_ && db->records.size() >= longWorkRecords_)
            runLong_(look);
        else
            look();
        emit rowsRebuilt(rows, id);
        // Rows found from what has since changed would be wrong: found again.
        if (resets_ == resetsBefore && db == db_ && notes == notes_ && text == filterText_ &&
            typeLetter == typeFilter_)
            break;
    }

    beginResetModel();
    ++resets_;
    rows_ = std::move(rows);
    remembered_.clear();
    rowsId_ = id;
    builtFrom_ = {};
    if (db_ != nullptr) builtFrom_ = {db_->records.data(), db_->records.size()};
    endResetModel();
}

}  // namespace tallow
