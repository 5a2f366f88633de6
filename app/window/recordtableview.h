#pragma once
// The record table's view. Keys move between records, not cells: Home and End (with or
// without Ctrl) reach the first and last record, PgUp and PgDn a page away, and each selects
// the record it reaches, as an arrow does, unless Shift extends the selection. Every such move
// stays in the leftmost column, so the table never scrolls sideways on its own. Tab leaves the
// table for the next part of the window.

#include <QTableView>

namespace tallow {

class RecordTableView : public QTableView {
    Q_OBJECT

public:
    explicit RecordTableView(QWidget* parent = nullptr);

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;

private:
    int leftmostColumn() const;
};

}  // namespace tallow
