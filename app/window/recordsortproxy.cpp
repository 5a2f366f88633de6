#include "app/window/recordsortproxy.h"

#include "app/window/recordtablemodel.h"

namespace tallow {

bool RecordSortProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const auto* model = qobject_cast<const RecordTableModel*>(sourceModel());
    if (model == nullptr || sortRole() != RecordTableModel::SortRole || isSortLocaleAware() ||
        left.column() != right.column())
        return QSortFilterProxyModel::lessThan(left, right);
    return model->sortKeyLess(left.row(), right.row(), left.column(), sortCaseSensitivity());
}

}  // namespace tallow
