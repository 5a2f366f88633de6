#pragma once
// The sort proxy between the record model and the table. It orders rows exactly as a plain
// QSortFilterProxyModel does on the model's sort keys (stable, re-sorted after every reset
// and whenever the sort column's keys change), but keeps its order as one permutation vector
// sorted in bulk by the model, so that a model reset of a million rows costs one pass and one
// integer sort instead of a million-row mapping and a comparison through indexes per pair.
// It derives from QSortFilterProxyModel only so that the window and its callers keep that
// interface (sort, sortColumn, sortOrder, sort role and case sensitivity); it never filters.
// When the model's filter changes, the order becomes what sorting the new rows afresh gives,
// but without sorting them: the rows that stay keep their places, the ones that go are
// dropped and the few that come are placed among them, and rows shown a moment ago under the
// same sort come back in the order they had.

#include <QSortFilterProxyModel>

#include <cstdint>
#include <functional>
#include <vector>

namespace tallow {

class RecordTableModel;

class RecordSortProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    explicit RecordSortProxy(QObject* parent = nullptr);

    // Runs a sort that may take a while (millions of rows) so that the window stays painted
    // meanwhile; without a runner it runs at once. The sort only reads the model.
    // `fromRows`: from how many rows a sort counts as such work.
    using LongWorkRunner = std::function<void(const std::function<void()>&)>;
    void setLongWorkRunner(LongWorkRunner runner, std::size_t fromRows = 1500000) {
        runLong_ = std::move(runner);
        longWorkRows_ = fromRows;
    }
    void setLongWorkFrom(std::size_t rows) { longWorkRows_ = rows; }

    void setSourceModel(QAbstractItemModel* source) override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // The source row shown in proxy row `row`, or -1 when out of range.
    int sourceRowAt(int row) const {
        return row >= 0 && static_cast<std::size_t>(row) < toSource_.size() ? toSource_[static_cast<std::size_t>(row)] : -1;
    }
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;
    QItemSelection mapSelectionToSource(const QItemSelection& proxySelection) const override;
    QItemSelection mapSelectionFromSource(const QItemSelection& sourceSelection) const override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    QModelIndex sibling(int row, int column, const QModelIndex& idx) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QModelIndex buddy(const QModelIndex& index) const override;
    QModelIndexList match(const QModelIndex& start, int role, const QVariant& value, int hits = 1,
                          Qt::MatchFlags flags = Qt::MatchFlags(Qt::MatchStartsWith | Qt::MatchWrap)) const override;
    QSize span(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;
    // Rows and columns come only from the model's own filter.
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    void disconnectSource();
    void beginSourceReset();
    void endSourceReset();
    void onSourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles);
    // Re-sorts the current order (stably) under the current settings, keeping persistent indexes.
    void resortKeepingLayout();
    // Runs `reorder` on the row order inside one layout change, carrying persistent indexes
    // (the selection among them) to where their rows went.
    void reorderKeepingLayout(const std::function<void()>& reorder);
    // Sorts `order` (source rows, in their present order) by the current sort column and
    // order. True when every run of equal keys ends up in source order, so that the order
    // is the one a sort from source order gives; false when that is not known.
    bool sortSourceRows(std::vector<int>& order) const;
    // For a reset that only changed the model's filter: the new order from the present one,
    // without a sort of all rows. False when it must be sorted afresh.
    bool placeFilteredRows();
    // The order of the rows `after` from the order `order` of the rows `before` (each the
    // records of the rows, ascending) under the sort given, when few rows come: the rows
    // that stay keep their places, the rows that come are placed among them. The same as
    // sorting `after` afresh; false, `placed` unspecified, when that costs less.
    // Whether `coming` rows are sorted afresh for less than placing them among `shown`.
    bool sortsFewerAfresh(std::size_t coming, std::size_t shown) const;
    bool placeAmong(const std::vector<int>& before, const std::vector<int>& after, const std::vector<int>& order,
                    std::vector<int>& placed, int column, Qt::SortOrder sortOrder, Qt::CaseSensitivity cs) const;
    // Before a filter change resets the model: makes the order of the coming rows ahead, as
    // long work, when there are enough rows, coming or shown, for that.
    void prepareFilteredRows(const std::vector<int>& rows, std::uint64_t rowsId);
    // Before a reset to rows found afresh: sorts them ahead, as long work, when there are
    // enough of them for that.
    void prepareRebuiltRows(const std::vector<int>& rows, std::uint64_t rowsId);
    // The order a reset to `count` rows named `rowsId` may take as it is from prepared_, if any.
    bool takePreparedOrder(std::uint64_t rowsId, std::size_t count, std::vector<int>& order);
    void rememberOrder(std::uint64_t rowsId, std::vector<int> order);
    bool rowLess(int left, int right) const;
    void rebuildInverse();
    int sourceRowCount() const;

    const RecordTableModel* records_ = nullptr;  // the source when it is the record model
    std::vector<int> toSource_;                  // proxy row -> source row
    std::vector<int> fromSource_;                // source row -> proxy row
    int columns_ = 0;
    // Whether toSource_ is exactly what a stable sort of the rows from source order gives
    // under the current sort (as after every reset): only then can a filter change carry it over.
    bool canonical_ = false;
    std::uint64_t rowsId_ = 0;  // the model's name for the rows in toSource_
    // Such orders of rows shown before, by the model's name for the rows; dropped whenever
    // the sort or the keys change.
    struct RememberedOrder {
        std::uint64_t rowsId = 0;
        std::vector<int> order;
    };
    std::vector<RememberedOrder> orders_;
    std::uint64_t orderChanges_ = 0;  // counts every new toSource_
    // The order made ahead for the rows the model names `rowsId`, while toSource_ was the
    // order `orderChanges` counted, under that sort.
    struct PreparedOrder {
        std::uint64_t rowsId = 0;
        std::uint64_t orderChanges = 0;
        int column = -1;
        Qt::SortOrder sortOrder = Qt::AscendingOrder;
        Qt::CaseSensitivity cs = Qt::CaseSensitive;
        std::vector<int> order;
    } prepared_;
    LongWorkRunner runLong_;
    std::size_t longWorkRows_ = 0;
    bool resetting_ = false;
    bool recordingSort_ = false;
    std::vector<QMetaObject::Connection> connections_;
};

}  // namespace tallow
