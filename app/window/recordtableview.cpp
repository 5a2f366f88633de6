#include "app/window/recordtableview.h"

#include <QHeaderView>
#include <QKeyEvent>

namespace tallow {

namespace {

bool isRecordJump(int key) {
    return key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

}  // namespace

RecordTableView::RecordTableView(QWidget* parent) : QTableView(parent) { setTabKeyNavigation(false); }

int RecordTableView::leftmostColumn() const {
    const QHeaderView* header = horizontalHeader();
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) return logical;
    }
    return 0;
}

QModelIndex RecordTableView::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (action != MoveHome && action != MoveEnd && action != MovePageUp && action != MovePageDown)
        return QTableView::moveCursor(action, modifiers);
    // Home and End of a table of records mean its first and last record, as Ctrl+Home and
    // Ctrl+End do; the table's own Home and End would only cross the columns of one row.
    if (action == MoveHome || action == MoveEnd) modifiers |= Qt::ControlModifier;
    const QModelIndex moved = QTableView::moveCursor(action, modifiers);
    if (!moved.isValid() || model() == nullptr) return moved;
    return model()->index(moved.row(), leftmostColumn(), rootIndex());
}

QItemSelectionModel::SelectionFlags RecordTableView::selectionCommand(const QModelIndex& index,
                                                                      const QEvent* event) const {
    // Ctrl with these keys would move only the focus frame and leave another record selected,
    // one that Delete would then remove while the user looks at this one.
    if (event != nullptr && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const Qt::KeyboardModifiers held = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
        if (held == Qt::ControlModifier && isRecordJump(key->key()))
            return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
        // Shift extends, with Ctrl too (the table alone would then select nothing).
        if ((held & Qt::ShiftModifier) && isRecordJump(key->key()))
            return QItemSelectionModel::SelectCurrent | QItemSelectionModel::Rows;
    }
    return QTableView::selectionCommand(index, event);
}

}  // namespace tallow
