#include "app/window/recordtablemodel.h"

#include "app/headless/icons.h"
#include "app/headless/recordfilter.h"
#include "app/window/plaintext.h"
#include "core/vocabulary.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

#include <algorithm>
#include <array>
#include <numeric>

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

const Record* RecordTableModel::recordAtRow(int row) const {
    if (db_ == nullptr || row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    const int index = rows_[static_cast<std::size_t>(row)];
    if (index < 0 || static_cast<std::size_t>(index) >= db_->records.size()) return nullptr;
    return &db_->records[static_cast<std::size_t>(index)];
}

const QString* RecordTableModel::noteFor(std::uint32_t gid) const {
    if (notes_ == nullptr) return nullptr;
    const auto it = notes_->find(gid);
    return it == notes_->end() ? nullptr : &it->second;
}

bool RecordTableModel::sortKeyLess(int left, int right, int column, Qt::CaseSensitivity cs) const {
    const Record* a = recordAtRow(left);
    const Record* b = recordAtRow(right);
    if (a == nullptr || b == nullptr) return false;  // no key orders before no key
    switch (column) {
    case ColIndex: return rows_[static_cast<std::size_t>(left)] < rows_[static_cast<std::size_t>(right)];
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
                                Qt::CaseSensitivity cs) const {
    if (db_ == nullptr || column < 0 || column >= ColumnCount) return;
    const bool descending = sortOrder == Qt::DescendingOrder;

    if (column == ColNote) {
        // Few records carry notes: look each one up once, then compare pointers to the texts.
        std::vector<const QString*> notes(rows_.size(), nullptr);
        for (std::size_t row = 0; row < rows_.size(); ++row) {
            const QString* note = noteFor(db_->records[static_cast<std::size_t>(rows_[row])].gid);
            if (note != nullptr && !note->isEmpty()) notes[row] = note;
        }
        const auto less = [&notes, cs](int a, int b) {
            const QString* nb = notes[static_cast<std::size_t>(b)];
            if (nb == nullptr) return false;
            const QString* na = notes[static_cast<std::size_t>(a)];
            if (na == nullptr) return true;
            return QString::compare(*na, *nb, cs) < 0;
        };
        if (descending) std::stable_sort(order.begin(), order.end(), [&less](int a, int b) { return less(b, a); });
        else std::stable_sort(order.begin(), order.end(), less);
        return;
    }

    std::array<std::uint32_t, 256> ranks{};
    if (column == ColType) ranks = typeRanks(cs);
    const auto keyOf = [&](int row) -> std::uint32_t {
        const int index = rows_[static_cast<std::size_t>(row)];
        const Record& r = db_->records[static_cast<std::size_t>(index)];
        switch (column) {
        case ColIndex: return static_cast<std::uint32_t>(index);
        case ColGid:
        case ColGidHex: return r.gid;
        case ColType: return ranks[r.typeLetter()];
        case ColFlags: return r.flags;
        case ColLength: return r.length;
        case ColOffset: return r.offset;
        }
        return 0;
    };
    // Key in the high half, current position in the low half: a plain sort of these is a
    // stable sort by key. Descending inverts the key, so ties still keep their positions.
    std::vector<std::uint64_t> packed(order.size());
    for (std::size_t pos = 0; pos < order.size(); ++pos) {
        std::uint32_t key = keyOf(order[pos]);
        if (descending) key = ~key;
        packed[pos] = (std::uint64_t(key) << 32) | pos;
    }
    if (std::is_sorted(packed.begin(), packed.end())) return;
    std::sort(packed.begin(), packed.end());
    std::vector<int> sorted(order.size());
    for (std::size_t i = 0; i < packed.size(); ++i) sorted[i] = order[static_cast<std::uint32_t>(packed[i])];
    order.swap(sorted);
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
        if (r->flags & kFlagDel) return QStringLiteral("Deleted: the record's del flag is set.");
        if (r->offset != r->filePos)
            return QStringLiteral("Moved: the record's stored offset (%1) differs from its place in the file (%2).")
                .arg(r->offset)
                .arg(r->filePos);
        break;
    default:
        break;
    }
    return {};
}

QVariant RecordTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    static const char* const titles[ColumnCount] = {"#",    "GID",   "GID (hex)", "Type",
                                                     "Note", "Flags", "Length",    "Offset"};
    if (section < 0 || section >= ColumnCount) return {};
    return QString::fromLatin1(titles[section]);
}

void RecordTableModel::setDatabase(const Database* db) {
    beginResetModel();
    db_ = db;
    rebuildRows();
    endResetModel();
}

void RecordTableModel::setFilter(const QString& text, std::uint8_t typeLetter) {
    beginResetModel();
    filterText_ = text.trimmed();
    typeFilter_ = typeLetter;
    rebuildRows();
    endResetModel();
}

void RecordTableModel::setNotes(const NotesMap* notes) {
    beginResetModel();
    notes_ = notes;
    rebuildRows();
    endResetModel();
}

void RecordTableModel::refresh() {
    beginResetModel();
    rebuildRows();
    endResetModel();
}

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
    rows_.clear();
    if (db_ == nullptr) return;
    rows_ = filterRecords(*db_, notes_, filterText_, typeFilter_);
}

}  // namespace tallow
