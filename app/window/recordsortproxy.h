#pragma once
// The sort proxy between the record model and the table. It sorts exactly as a plain
// QSortFilterProxyModel does on the model's sort keys (case-insensitive, not locale-aware,
// stable), but compares the keys straight from the records instead of through QVariants,
// so that re-sorting a million rows after each filter keystroke stays quick.

#include <QSortFilterProxyModel>

namespace tallow {

class RecordSortProxy : public QSortFilterProxyModel {
    Q_OBJECT

public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

protected:
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;
};

}  // namespace tallow
