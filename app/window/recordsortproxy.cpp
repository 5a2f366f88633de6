#include "app/window/recordsortproxy.h"

#include <functional>

#include "app/window/recordtablemodel.h"

#include <QItemSelection>
#include <QSignalBlocker>
#include <QSize>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace tallow {

namespace {

// A persistent index remembered by its source cell across a re-sort.
struct SavedIndexes {
    QModelIndexList from;
    std::vector<std::pair<int, int>> sourceCells;  // source row (-1: none), column
};

}  // namespace

RecordSortProxy::RecordSortProxy(QObject* parent) : QSortFilterProxyModel(parent) {
    // The base class only keeps the sort settings here; its own mapping must never be built,
    // which its dynamic sorting would do on every layout change.
    setDynamicSortFilter(false);
    const auto resort = [this] { resortKeepingLayout(); };
    connect(this, &QSortFilterProxyModel::sortRoleChanged, this, resort);
    connect(this, &QSortFilterProxyModel::sortCaseSensitivityChanged, this, resort);
    connect(this, &QSortFilterProxyModel::sortLocaleAwareChanged, this, resort);
}

void RecordSortProxy::disconnectSource() {
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
}

void RecordSortProxy::setSourceModel(QAbstractItemModel* source) {
    beginResetModel();
    resetting_ = true;
    disconnectSource();
    QAbstractProxyModel::setSourceModel(source);  // not the base's: it would build its own mapping
    records_ = qobject_cast<const RecordTableModel*>(source);
    if (source != nullptr) {
        using M = QAbstractItemModel;
        connections_ = {
            connect(source, &M::modelAboutToBeReset, this, &RecordSortProxy::beginSourceReset),
            connect(source, &M::modelReset, this, &RecordSortProxy::endSourceReset),
            connect(source, &M::dataChanged, this, &RecordSortProxy::onSourceDataChanged),
            connect(source, &M::headerDataChanged, this,
                    [this](Qt::Orientation orientation, int first, int last) {
                        if (orientation == Qt::Horizontal) emit headerDataChanged(orientation, first, last);
                        else if (!toSource_.empty()) emit headerDataChanged(orientation, 0, rowCount() - 1);
                    }),
            // Structural changes are rare for this model (it only resets): take them as resets.
            connect(source, &M::rowsAboutToBeInserted, this, &RecordSortProxy::beginSourceReset),
            connect(source, &M::rowsInserted, this, &RecordSortProxy::endSourceReset),
            connect(source, &M::rowsAboutToBeRemoved, this, &RecordSortProxy::beginSourceReset),
            connect(source, &M::rowsRemoved, this, &RecordSortProxy::endSourceReset),
            connect(source, &M::rowsAboutToBeMoved, this, &RecordSortProxy::beginSourceReset),
            connect(source, &M::rowsMoved, this, &RecordSortProxy::endSourceReset),
            connect(source, &M::columnsAboutToBeInserted, this, &RecordSortProxy::beginSourceReset),
            connect(source, &M::columnsInserted, this, &RecordSortProxy::endSourceReset),
            connect(source, &M::columnsAboutToBeRemoved, this, &RecordSortProxy::beginSourceReset),
            connect(source, &M::columnsRemoved, this, &RecordSortProxy::endSourceReset),
            connect(source, &M::columnsAboutToBeMoved, this, &RecordSortProxy::beginSourceReset),
            connect(source, &M::columnsMoved, this, &RecordSortProxy::endSourceReset),
            connect(source, &M::layoutAboutToBeChanged, this, &RecordSortProxy::beginSourceReset),
            connect(source, &M::layoutChanged, this, &RecordSortProxy::endSourceReset),
            connect(source, &QObject::destroyed, this,
                    [this] {
                        beginSourceReset();
                        records_ = nullptr;
                        disconnectSource();
                        endSourceReset();
                    }),
        };
        if (records_ != nullptr) {
            connections_.push_back(connect(records_, &RecordTableModel::filterRowsChosen, this,
                                           &RecordSortProxy::prepareFilteredRows));
            connections_.push_back(connect(records_, &RecordTableModel::rowsRebuilt, this,
                                           &RecordSortProxy::prepareRebuiltRows));
        }
    }
    endSourceReset();
}

void RecordSortProxy::beginSourceReset() {
    if (resetting_) return;
    resetting_ = true;
    beginResetModel();
}

void RecordSortProxy::endSourceReset() {
    if (!resetting_) beginResetModel();
    const QAbstractItemModel* source = sourceModel();
    const int columns = source != nullptr ? source->columnCount() : 0;
    const bool placed = columns == columns_ && placeFilteredRows();
    if (!placed) {
        const bool sameColumns = columns == columns_;
        columns_ = columns;
        if (records_ == nullptr || records_->filterChange() == nullptr) orders_.clear();
        const auto count = static_cast<std::size_t>(sourceRowCount());
        // Sorted from source order, here or ahead.
        if (!sameColumns || records_ == nullptr || !takePreparedOrder(records_->rowsId(), count, toSource_)) {
            toSource_.resize(count);
            std::iota(toSource_.begin(), toSource_.end(), 0);
            sortSourceRows(toSource_);
        }
        canonical_ = true;
    }
    prepared_ = {};
    rowsId_ = records_ != nullptr ? records_->rowsId() : 0;
    ++orderChanges_;
    rebuildInverse();
    resetting_ = false;
    endResetModel();
}

bool RecordSortProxy::placeFilteredRows() {
    const RecordTableModel::FilterChange* change = records_ != nullptr ? records_->filterChange() : nullptr;
    if (change == nullptr || !canonical_ || change->rowsBefore != rowsId_ || change->before == nullptr ||
        change->before->size() != toSource_.size())
        return false;
    const std::vector<int>& after = records_->rowRecords();
    const std::size_t count = after.size();
    const std::uint64_t next = records_->rowsId();
    const int column = sortColumn();

    std::vector<int> placed;
    const auto known = std::find_if(orders_.begin(), orders_.end(),
                                    [next](const RememberedOrder& order) { return order.rowsId == next; });
    if (known != orders_.end() && known->order.size() == count) {
        placed = std::move(known->order);
        orders_.erase(known);
    } else if (takePreparedOrder(next, count, placed)) {
    } else if (column < 0 || column >= columns_) {
        placed.resize(count);
        std::iota(placed.begin(), placed.end(), 0);
    } else if (sortsFewerAfresh(count, change->before->size())) {
        // A sort from source order is the order sought.
        placed.resize(count);
        std::iota(placed.begin(), placed.end(), 0);
        sortSourceRows(placed);
    } else if (!placeAmong(*change->before, after, toSource_, placed, column, sortOrder(), sortCaseSensitivity())) {
        return false;
    }
    if (next != rowsId_) rememberOrder(rowsId_, std::move(toSource_));
    toSource_ = std::move(placed);
    return true;
}

bool RecordSortProxy::sortsFewerAfresh(std::size_t coming, std::size_t shown) const {
    // Sorting the model's own keys in bulk costs a few passes over the rows sorted; placing
    // them, a pass over every row shown. Through the keys one by one, sorting costs far more.
    return records_ != nullptr && sortRole() == RecordTableModel::SortRole && !isSortLocaleAware() &&
           coming <= shown / 4;
}

bool RecordSortProxy::placeAmong(const std::vector<int>& before, const std::vector<int>& after,
                                 const std::vector<int>& order, std::vector<int>& placed, int column,
                                 Qt::SortOrder sortOrder, Qt::CaseSensitivity cs) const {
    const std::size_t count = after.size();
    // The model's own keys of the rows `after` stands for; otherwise the rows must be the model's.
    const bool bulk = records_ != nullptr && sortRole() == RecordTableModel::SortRole && !isSortLocaleAware();
    const auto less = [&](int left, int right) {
        if (sortOrder == Qt::DescendingOrder) std::swap(left, right);
        if (bulk) return records_->sortKeyLess(left, right, column, cs, &after);
        const QAbstractItemModel* source = sourceModel();
        return lessThan(source->index(left, column), source->index(right, column));
    };
    // Each row before paired with its row after (both lists ascend by record), and the rows
    // that come.
    std::vector<int> rowAfter(before.size(), -1);
    std::vector<int> added;
    for (std::size_t a = 0, b = 0; a < count; ++a) {
        while (b < before.size() && before[b] < after[a]) ++b;
        if (b < before.size() && before[b] == after[a]) rowAfter[b++] = static_cast<int>(a);
        else if (added.push_back(static_cast<int>(a)); added.size() > count / 64 + 64) return false;  // many: sort
    }
    // Each row that comes is looked for among those that stay: worth it while that costs
    // less than a pass over all rows.
    const double searches =
        static_cast<double>(added.size()) * std::log2(static_cast<double>(count - added.size()) + 2);
    if (searches > static_cast<double>(count) / 8) return false;
    // Keys do not change with the filter: the rows that stay are still in order, ties among
    // them in source order, and both stay so in the new numbering.
    placed.clear();
    placed.reserve(count);
    for (int row : order)
        if (const int to = rowAfter[static_cast<std::size_t>(row)]; to >= 0) placed.push_back(to);
    if (!added.empty()) {
        const auto placedBefore = [&less](int a, int b) { return less(a, b) || (!less(b, a) && a < b); };
        std::stable_sort(added.begin(), added.end(), less);
        std::vector<int> merged;
        merged.reserve(count);
        auto from = placed.cbegin();
        for (int row : added) {
            const auto at = std::lower_bound(from, placed.cend(), row, placedBefore);
            merged.insert(merged.end(), from, at);
            merged.push_back(row);
            from = at;
        }
        merged.insert(merged.end(), from, placed.cend());
        placed.swap(merged);
    }
    return true;
}

void RecordSortProxy::prepareFilteredRows(const std::vector<int>& rows, std::uint64_t rowsId) {
    prepared_ = {};
    if (!runLong_ || records_ == nullptr) return;
    const int column = sortColumn();
    const bool sorted = column >= 0 && column < columns_;
    const std::vector<int>& shown = records_->rowRecords();
    // In file order only numbering the coming rows is work; under a sort, also going
    // through the rows shown for those that stay. Only the model's own keys are read off
    // the window's thread, never its data().
    if (!sorted ? rows.size() < longWorkRows_ : std::max(rows.size(), shown.size()) < longWorkRows_) return;
    // Few rows out of many are sorted afresh, in the reset when they are fewer than that.
    if (sorted && rows.size() < longWorkRows_ && sortsFewerAfresh(rows.size(), shown.size())) return;
    if (sorted && (sortRole() != RecordTableModel::SortRole || isSortLocaleAware())) return;
    if (std::any_of(orders_.begin(), orders_.end(), [rowsId](const RememberedOrder& o) { return o.rowsId == rowsId; }))
        return;

    // What the reset would do, made ahead as long work, with every vector's memory got by
    // the work: fresh pages for millions of rows cost the window's thread a frame or more.
    std::vector<int> order;
    const std::uint64_t changes = orderChanges_;
    const std::uint64_t shownId = records_->rowsId();
    const Qt::SortOrder sortOrder = this->sortOrder();
    const Qt::CaseSensitivity cs = sortCaseSensitivity();
    const RecordTableModel* records = records_;
    const auto sortAfresh = [&] {
        order.resize(rows.size());
        std::iota(order.begin(), order.end(), 0);
        records->sortRows(order, column, sortOrder, cs, nullptr, &rows);
    };
    const auto unchanged = [&] {
        return changes == orderChanges_ && column == sortColumn() && sortOrder == this->sortOrder() &&
               cs == sortCaseSensitivity() && records_ == records && records->rowsId() == shownId;
    };
    if (!sorted) {
        runLong_([&] {
            order.resize(rows.size());
            std::iota(order.begin(), order.end(), 0);
        });
    } else if (canonical_ && shownId == rowsId_ && shown.size() == toSource_.size() &&
               rows.size() <= shown.size() + rows.size() / 64 + 64 && !sortsFewerAfresh(rows.size(), shown.size())) {
        // Few rows may come: placed among those shown, as placeFilteredRows would. The work
        // reads copies of the rows and the order shown, made here, where they cannot change
        // meanwhile.
        std::vector<int> shownRows, shownOrder;
        runLong_([&] {
            shownRows.resize(shown.size());
            shownOrder.resize(toSource_.size());
        });
        if (!unchanged()) return;
        std::copy(shown.begin(), shown.end(), shownRows.begin());
        std::copy(toSource_.begin(), toSource_.end(), shownOrder.begin());
        runLong_([&] {
            if (!placeAmong(shownRows, rows, shownOrder, order, column, sortOrder, cs)) sortAfresh();
            // Their memory is given back here too.
            std::vector<int>().swap(shownRows);
            std::vector<int>().swap(shownOrder);
        });
    } else {
        // Sorted from source order of the coming rows.
        runLong_(sortAfresh);
    }
    if (!unchanged()) return;
    prepared_ = {rowsId, changes, column, sortOrder, cs, std::move(order)};
}

void RecordSortProxy::prepareRebuiltRows(const std::vector<int>& rows, std::uint64_t rowsId) {
    prepared_ = {};
    const int column = sortColumn();
    // Only the model's own keys are read off the window's thread, never its data().
    if (!runLong_ || rows.size() < longWorkRows_ || records_ == nullptr || column < 0 || column >= columns_ ||
        sortRole() != RecordTableModel::SortRole || isSortLocaleAware())
        return;
    // Sorted from source order of the coming rows: what the reset would do. The order's
    // memory is got by the work too: fresh pages for millions of rows cost a frame or more.
    std::vector<int> order;
    const std::uint64_t changes = orderChanges_;
    const Qt::SortOrder sortOrder = this->sortOrder();
    const Qt::CaseSensitivity cs = sortCaseSensitivity();
    const RecordTableModel* records = records_;
    runLong_([&] {
        order.resize(rows.size());
        std::iota(order.begin(), order.end(), 0);
        records->sortRows(order, column, sortOrder, cs, nullptr, &rows);
    });
    if (changes != orderChanges_ || column != sortColumn() || sortOrder != this->sortOrder() ||
        cs != sortCaseSensitivity())
        return;
    prepared_ = {rowsId, changes, column, sortOrder, cs, std::move(order)};
}

bool RecordSortProxy::takePreparedOrder(std::uint64_t rowsId, std::size_t count, std::vector<int>& order) {
    if (prepared_.rowsId != rowsId || prepared_.orderChanges != orderChanges_ || prepared_.order.size() != count ||
        prepared_.column != sortColumn() || prepared_.sortOrder != sortOrder() ||
        prepared_.cs != sortCaseSensitivity() || sortRole() != RecordTableModel::SortRole || isSortLocaleAware())
        return false;
    order = std::move(prepared_.order);
    prepared_ = {};
    return true;
}

void RecordSortProxy::rememberOrder(std::uint64_t rowsId, std::vector<int> order) {
    // A few orders, holding together at most twice as many rows as the largest of them.
    constexpr std::size_t kMostOrders = 4;
    orders_.push_back({rowsId, std::move(order)});
    std::size_t held = 0, largest = 0;
    for (const RememberedOrder& known : orders_) {
        held += known.order.size();
        largest = std::max(largest, known.order.size());
    }
    std::size_t drop = 0;
    while (drop < orders_.size() && (orders_.size() - drop > kMostOrders || held > 2 * largest))
        held -= orders_[drop++].order.size();
    orders_.erase(orders_.begin(), orders_.begin() + static_cast<std::ptrdiff_t>(drop));
}

int RecordSortProxy::sourceRowCount() const {
    const QAbstractItemModel* source = sourceModel();
    return source != nullptr ? source->rowCount() : 0;
}

void RecordSortProxy::rebuildInverse() {
    fromSource_.assign(toSource_.size(), -1);
    for (std::size_t row = 0; row < toSource_.size(); ++row)
        fromSource_[static_cast<std::size_t>(toSource_[row])] = static_cast<int>(row);
}

bool RecordSortProxy::rowLess(int left, int right) const {
    const int column = sortColumn();
    if (sortOrder() == Qt::DescendingOrder) std::swap(left, right);
    if (records_ != nullptr && sortRole() == RecordTableModel::SortRole && !isSortLocaleAware())
        return records_->sortKeyLess(left, right, column, sortCaseSensitivity());
    const QAbstractItemModel* source = sourceModel();
    return lessThan(source->index(left, column), source->index(right, column));
}

bool RecordSortProxy::sortSourceRows(std::vector<int>& order) const {
    const int column = sortColumn();
    if (column < 0 || column >= columns_) {
        // No sort column: source order, whichever the order asked for.
        std::sort(order.begin(), order.end());
        return true;
    }
    if (records_ != nullptr && sortRole() == RecordTableModel::SortRole && !isSortLocaleAware()) {
        bool tiesInSourceOrder = false;
        records_->sortRows(order, column, sortOrder(), sortCaseSensitivity(), &tiesInSourceOrder);
        return tiesInSourceOrder;
    }
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return rowLess(a, b); });
    return false;
}

void RecordSortProxy::sort(int column, Qt::SortOrder order) {
    if (column == sortColumn() && order == sortOrder()) return;
    {
        // Only to record the column and order where the base class's accessors read them.
        // The base then carries the persistent indexes (the view's selection) through a
        // sort of its own row mapping, which it first builds for the root from every
        // source row it accepts: it accepts none meanwhile, so that mapping stays empty
        // instead of costing a comparison of QVariants per record pair.
        const QSignalBlocker blocker(this);
        recordingSort_ = true;
        QSortFilterProxyModel::sort(column, order);
        recordingSort_ = false;
    }
    resortKeepingLayout();
}

bool RecordSortProxy::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    return !recordingSort_ && QSortFilterProxyModel::filterAcceptsRow(sourceRow, sourceParent);
}

void RecordSortProxy::resortKeepingLayout() {
    orders_.clear();
    canonical_ = false;
    if (resetting_) return;  // the reset sorts afresh
    // Only the model's own keys are read off the window's thread, never its data().
    const bool bulk = records_ != nullptr && sortRole() == RecordTableModel::SortRole && !isSortLocaleAware();
    if (!runLong_ || toSource_.size() < longWorkRows_ || !bulk) {
        reorderKeepingLayout([this] { canonical_ = sortSourceRows(toSource_); });
        return;
    }
    // Sorted into a copy while the table still shows the present order. Fresh pages for
    // millions of rows cost the window's thread a frame or more: the work gets them, the
    // copy is made here, where the order cannot change meanwhile.
    std::vector<int> order;
    bool canonical = false;
    const std::uint64_t changes = orderChanges_;
    const std::size_t count = toSource_.size();
    runLong_([&] { order.resize(count); });
    if (changes != orderChanges_ || resetting_) return;
    std::copy(toSource_.begin(), toSource_.end(), order.begin());
    runLong_([&] { canonical = sortSourceRows(order); });
    // A reset meanwhile has already sorted its rows afresh under the new settings.
    if (changes != orderChanges_ || resetting_) return;
    reorderKeepingLayout([&] {
        toSource_.swap(order);
        canonical_ = canonical;
    });
}

void RecordSortProxy::reorderKeepingLayout(const std::function<void()>& reorder) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    SavedIndexes saved;
    saved.from = persistentIndexList();
    for (const QModelIndex& index : saved.from) {
        const QModelIndex source = mapToSource(index);
        saved.sourceCells.emplace_back(source.isValid() ? source.row() : -1, index.column());
    }

    reorder();
    ++orderChanges_;
    rebuildInverse();

    QModelIndexList to;
    to.reserve(saved.from.size());
    for (const auto& [sourceRow, column] : saved.sourceCells)
        to << (sourceRow < 0 ? QModelIndex() : index(fromSource_[static_cast<std::size_t>(sourceRow)], column));
    changePersistentIndexList(saved.from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void RecordSortProxy::onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                          const QList<int>& roles) {
    if (resetting_ || !topLeft.isValid() || !bottomRight.isValid() || toSource_.empty()) return;
    const int first = std::max(topLeft.row(), 0);
    const int last = std::min(bottomRight.row(), static_cast<int>(toSource_.size()) - 1);
    if (first > last) return;
    const int column = sortColumn();
    const bool keysChanged = column >= 0 && column < columns_ && topLeft.column() <= column &&
                             column <= bottomRight.column() && (roles.isEmpty() || roles.contains(sortRole()));

    const bool everyRow = first == 0 && last == static_cast<int>(toSource_.size()) - 1;
    const bool bulk = records_ != nullptr && sortRole() == RecordTableModel::SortRole && !isSortLocaleAware();
    if (keysChanged && everyRow && bulk && runLong_ && toSource_.size() >= longWorkRows_) {
        // Every row's key changed (a type put first): sorted afresh from source order, as
        // long work, into a copy while the table still shows the present order.
        orders_.clear();
        canonical_ = false;
        std::vector<int> order;
        const std::size_t count = toSource_.size();
        const std::uint64_t changes = orderChanges_;
        runLong_([&] {
            order.resize(count);
            std::iota(order.begin(), order.end(), 0);
            sortSourceRows(order);
        });
        // A reset meanwhile has already sorted its rows afresh, and told the view.
        if (changes != orderChanges_ || resetting_) return;
        reorderKeepingLayout([&] {
            toSource_.swap(order);
            canonical_ = true;
        });
    } else if (keysChanged) {
        orders_.clear();
        // When every row changed the order is sorted afresh from source order.
        canonical_ = everyRow;
        // Like the plain proxy: the changed rows leave the order, are sorted among themselves
        // from source order, and go back in after every unchanged row with an equal key.
        reorderKeepingLayout([&] {
            std::vector<int> kept;
            kept.reserve(toSource_.size() - static_cast<std::size_t>(last - first + 1));
            for (int row : toSource_)
                if (row < first || row > last) kept.push_back(row);
            std::vector<int> changed(static_cast<std::size_t>(last - first + 1));
            std::iota(changed.begin(), changed.end(), first);
            sortSourceRows(changed);
            std::vector<int> merged;
            merged.reserve(toSource_.size());
            std::merge(kept.begin(), kept.end(), changed.begin(), changed.end(), std::back_inserter(merged),
                       [this](int a, int b) { return rowLess(a, b); });
            toSource_.swap(merged);
        });
    }

    int top = fromSource_[static_cast<std::size_t>(first)], bottom = top;
    if (everyRow) {
        top = 0;
        bottom = last;
    } else {
        for (int row = first; row <= last; ++row) {
            top = std::min(top, fromSource_[static_cast<std::size_t>(row)]);
            bottom = std::max(bottom, fromSource_[static_cast<std::size_t>(row)]);
        }
    }
    emit dataChanged(index(top, topLeft.column()), index(bottom, bottomRight.column()), roles);
}

QModelIndex RecordSortProxy::mapToSource(const QModelIndex& proxyIndex) const {
    const QAbstractItemModel* source = sourceModel();
    if (source == nullptr || !proxyIndex.isValid() || proxyIndex.model() != this) return {};
    const int row = proxyIndex.row();
    if (row < 0 || row >= static_cast<int>(toSource_.size())) return {};
    return source->index(toSource_[static_cast<std::size_t>(row)], proxyIndex.column());
}

QModelIndex RecordSortProxy::mapFromSource(const QModelIndex& sourceIndex) const {
    if (!sourceIndex.isValid() || sourceIndex.model() != sourceModel()) return {};
    const int row = sourceIndex.row();
    if (row < 0 || row >= static_cast<int>(fromSource_.size())) return {};
    return index(fromSource_[static_cast<std::size_t>(row)], sourceIndex.column());
}

QItemSelection RecordSortProxy::mapSelectionToSource(const QItemSelection& proxySelection) const {
    return QAbstractProxyModel::mapSelectionToSource(proxySelection);
}

QItemSelection RecordSortProxy::mapSelectionFromSource(const QItemSelection& sourceSelection) const {
    return QAbstractProxyModel::mapSelectionFromSource(sourceSelection);
}

QModelIndex RecordSortProxy::index(int row, int column, const QModelIndex& parent) const {
    if (parent.isValid() || row < 0 || row >= static_cast<int>(toSource_.size()) || column < 0 ||
        column >= columns_)
        return {};
    return createIndex(row, column);
}

QModelIndex RecordSortProxy::parent(const QModelIndex&) const {
    return {};
}

QModelIndex RecordSortProxy::sibling(int row, int column, const QModelIndex& idx) const {
    return idx.isValid() ? index(row, column) : QModelIndex();
}

int RecordSortProxy::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(toSource_.size());
}

int RecordSortProxy::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columns_;
}

bool RecordSortProxy::hasChildren(const QModelIndex& parent) const {
    return !parent.isValid() && !toSource_.empty() && columns_ > 0;
}

QVariant RecordSortProxy::data(const QModelIndex& index, int role) const {
    const QModelIndex source = mapToSource(index);
    return source.isValid() ? source.model()->data(source, role) : QVariant();
}

bool RecordSortProxy::setData(const QModelIndex& index, const QVariant& value, int role) {
    return QAbstractProxyModel::setData(index, value, role);
}

QVariant RecordSortProxy::headerData(int section, Qt::Orientation orientation, int role) const {
    return QAbstractProxyModel::headerData(section, orientation, role);
}

bool RecordSortProxy::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role) {
    return QAbstractProxyModel::setHeaderData(section, orientation, value, role);
}

Qt::ItemFlags RecordSortProxy::flags(const QModelIndex& index) const {
    return QAbstractProxyModel::flags(index);
}

QModelIndex RecordSortProxy::buddy(const QModelIndex& index) const {
    return QAbstractProxyModel::buddy(index);
}

QModelIndexList RecordSortProxy::match(const QModelIndex& start, int role, const QVariant& value, int hits,
                                       Qt::MatchFlags flags) const {
    return QAbstractItemModel::match(start, role, value, hits, flags);
}

QSize RecordSortProxy::span(const QModelIndex& index) const {
    return QAbstractProxyModel::span(index);
}

bool RecordSortProxy::canFetchMore(const QModelIndex& parent) const {
    return QAbstractProxyModel::canFetchMore(parent);
}

void RecordSortProxy::fetchMore(const QModelIndex& parent) {
    QAbstractProxyModel::fetchMore(parent);
}

QMimeData* RecordSortProxy::mimeData(const QModelIndexList& indexes) const {
    return QAbstractProxyModel::mimeData(indexes);
}

QStringList RecordSortProxy::mimeTypes() const {
    return QAbstractProxyModel::mimeTypes();
}

Qt::DropActions RecordSortProxy::supportedDropActions() const {
    return QAbstractProxyModel::supportedDropActions();
}

bool RecordSortProxy::dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                                   const QModelIndex& parent) {
    return QAbstractProxyModel::dropMimeData(data, action, row, column, parent);
}

bool RecordSortProxy::insertRows(int, int, const QModelIndex&) {
    return false;
}

bool RecordSortProxy::insertColumns(int, int, const QModelIndex&) {
    return false;
}

bool RecordSortProxy::removeRows(int, int, const QModelIndex&) {
    return false;
}

bool RecordSortProxy::removeColumns(int, int, const QModelIndex&) {
    return false;
}

}  // namespace tallow
