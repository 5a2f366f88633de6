// Undo and redo, the selection of records, the table's context menu and copying rows.
#include "app/window/mainwindow.h"

#include "app/window/busywork.h"
#include "app/window/recordtablemodel.h"
#include "app/window/tableexport.h"
#include "app/window/undocommands.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QUndoStack>

#include <algorithm>

namespace tallow {

namespace {

// Calls `visit(viewRow)` for every selected row; stops when it returns false. Ranges of a
// row selection cover whole rows, so this costs one step per row, not per cell.
template <typename Visit>
void forEachSelectedRow(const QItemSelectionModel* selection, Visit&& visit) {
    if (selection == nullptr) return;
    // Ranges come in the order the selection holds them, not by row number, so callers that need
    // ascending or distinct rows sort and drop repeats themselves.
    for (const QItemSelectionRange& range : selection->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (!visit(row)) return;
}

}  // namespace

void MainWindow::buildUndoActions(QMenu* edit) {
    m_undoStack = new QUndoStack(this);
    QAction* undo = m_undoStack->createUndoAction(this, tr("&Undo"));
    undo->setObjectName(QStringLiteral("undoAction"));
    undo->setShortcuts(QKeySequence::Undo);
    QAction* redo = m_undoStack->createRedoAction(this, tr("&Redo"));
    redo->setObjectName(QStringLiteral("redoAction"));
    redo->setShortcuts(QKeySequence::Redo);  // Ctrl+Shift+Z and Ctrl+Y alike
    m_revertAction = new QAction(tr("Re&vert to Saved..."), this);
    m_revertAction->setEnabled(false);
    connect(m_revertAction, &QAction::triggered, this, &MainWindow::onRevertToSaved);
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addAction(m_revertAction);
    edit->addSeparator();
    // Both signals are needed: undo and redo move the index, while marking the stack clean at
    // index 3 moves only the clean mark and leaves the index at 3.
    connect(m_undoStack, &QUndoStack::indexChanged, this, &MainWindow::updateModifiedFromStack);
    connect(m_undoStack, &QUndoStack::cleanChanged, this, &MainWindow::updateModifiedFromStack);
}

void MainWindow::buildTableContextMenu() {
    // Delete and Ctrl+C act on the table's rows only while the table has the focus; in the
    // filter box they keep editing the text.
    m_deleteAction->setShortcut(QKeySequence::Delete);
    m_copyAction->setShortcut(QKeySequence::Copy);
    for (QAction* action : {m_deleteAction, m_copyAction}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // A widget-bound shortcut fires only through a widget its action was added to; without
        // this the keys would do nothing in the table.
        m_tableView->addAction(action);
    }
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tableView, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        QMenu menu(this);
        menu.addAction(m_addAction);
        menu.addAction(m_deleteAction);
        menu.addSeparator();
        for (QAction* action : m_singleRecordActions) menu.addAction(action);
        menu.addSeparator();
        menu.addAction(m_copyAction);
        // A scroll area reports the position in its viewport's coordinates, hence the mapping
        // through the viewport. exec() blocks until the menu closes, so a local menu is enough.
        menu.exec(m_tableView->viewport()->mapToGlobal(position));
    });
    updateRecordActions();
}

// Looks at the commands between the saved index and the present one, whichever is larger. With the
// clean index at 2 and the index at 5, or the reverse, these are commands 2, 3 and 4. One that
// changes records, or is no DocumentCommand, makes the document modified; if none does, it still
// counts as saved, unless something changed outside the stack.
void MainWindow::updateModifiedFromStack() {
    bool modified = m_changedOutsideStack;
    const int clean = m_undoStack->cleanIndex();
    const int now = m_undoStack->index();
    if (clean < 0) modified = true;  // the saved state was undone and replaced: out of reach
    for (int i = std::min(clean, now); !modified && i < std::max(clean, now); ++i) {
        const auto* step = dynamic_cast<const DocumentCommand*>(m_undoStack->command(i));
        modified = step == nullptr || step->changesRecords();
    }
    updateTitle(modified);
    m_revertAction->setEnabled(modified && !m_filePath.isEmpty());
}

void MainWindow::updateRecordActions() {
    int selected = 0;
    // Counting stops at two, since the actions only tell apart none, one and several; Select All
    // costs no more than two steps.
    forEachSelectedRow(m_tableView->selectionModel(), [&selected](int) { return ++selected < 2; });
    m_addAction->setEnabled(m_database.valid);
    m_deleteAction->setEnabled(selected > 0);
    m_copyAction->setEnabled(selected > 0);
    for (QAction* action : m_singleRecordActions) action->setEnabled(selected == 1);
}

// Maps each view row through the proxy to its model row and on to the record index. The result
// ascends without repeats, whatever order the view shows, and rows that stand for no record are
// left out.
std::vector<int> MainWindow::selectedRecordIndexes() const {
    std::vector<int> records;
    forEachSelectedRow(m_tableView->selectionModel(), [&](int row) {
        const int record = m_model->recordIndexAt(m_proxy->mapToSource(m_proxy->index(row, 0)).row());
        if (record >= 0) records.push_back(record);
        return true;
    });
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    return records;
}

// Returns -1 for no row and for several. A row met twice in a run counts once: rows 5, 5 give a
// count of 1, while 5, 6 reach 2 and end the walk.
int MainWindow::singleSelectedRecord() const {
    int first = -1;
    int count = 0;
    forEachSelectedRow(m_tableView->selectionModel(), [&](int row) {
        if (count == 0 || row != first) ++count;
        if (count == 1) first = row;
        return count < 2;
    });
    if (count != 1) return -1;
    return m_model->recordIndexAt(m_proxy->mapToSource(m_proxy->index(first, 0)).row());
}

// Prefers the current row if it is selected, otherwise the topmost selected one. If current row 9
// was just deselected and ranges 6-8 and 2-3 remain, row 2 is used; with nothing selected the
// answer is -1.
int MainWindow::recordToInspect() const {
    const QItemSelectionModel* selection = m_tableView->selectionModel();
    if (selection == nullptr) return -1;
    const QModelIndex current = selection->currentIndex();
    int row = current.isValid() && selection->isRowSelected(current.row(), QModelIndex()) ? current.row() : -1;
    if (row < 0)
        for (const QItemSelectionRange& range : selection->selection())
            if (row < 0 || range.top() < row) row = range.top();
    if (row < 0) return -1;
    return m_model->recordIndexAt(m_proxy->mapToSource(m_proxy->index(row, 0)).row());
}

void MainWindow::selectRecords(const std::vector<int>& records) {
    // The model lists records in ascending order, so each is found by a binary search.
    const int rows = m_model->rowCount();
    std::vector<int> viewRows;
    for (int record : records) {
        // Ends with low at the first row whose record is not below the wanted one. With records 2,
        // 5, 9 listed, 5 ends at row 1 and matches; 6 ends at row 2, which holds 9, and is skipped
        // as not listed.
        int low = 0;
        int high = rows;
        while (low < high) {
            const int middle = low + (high - low) / 2;
            if (m_model->recordIndexAt(middle) < record) low = middle + 1;
            else high = middle;
        }
        if (low == rows || m_model->recordIndexAt(low) != record) continue;
        const QModelIndex viewIndex = m_proxy->mapFromSource(m_model->index(low, 0));
        if (viewIndex.isValid()) viewRows.push_back(viewIndex.row());
    }
    QItemSelectionModel* selection = m_tableView->selectionModel();
    if (viewRows.empty()) {
        selection->clear();
    } else {
        // Taken before the sort, so the first record of the caller's list that is shown becomes
        // current, not the topmost row.
        const int current = viewRows.front();
        std::sort(viewRows.begin(), viewRows.end());
        QItemSelection chosen;
        const int lastColumn = m_proxy->columnCount() - 1;
        // Joins neighbouring rows into one range, so a long run costs the selection one range, not
        // one per row: 3, 4, 8 become 3-4 and 8-8.
        for (std::size_t i = 0; i < viewRows.size();) {
            std::size_t end = i + 1;
            while (end < viewRows.size() && viewRows[end] == viewRows[end - 1] + 1) ++end;
            chosen.select(m_proxy->index(viewRows[i], 0), m_proxy->index(viewRows[end - 1], lastColumn));
            i = end;
        }
        // The panes follow once both are set, not in between.
        m_selecting = true;
        selection->select(chosen, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        selection->setCurrentIndex(m_proxy->index(current, 0), QItemSelectionModel::NoUpdate);
        m_selecting = false;
        m_tableView->scrollTo(m_proxy->index(current, 0));
    }
    onSelectionChanged();
}

void MainWindow::onCopyRows() {
    std::vector<int> rows;
    forEachSelectedRow(m_tableView->selectionModel(), [&rows](int row) {
        rows.push_back(row);
        return true;
    });
    if (rows.empty()) return;
    // A selection of whole ranges (Select All) comes in order already.
    if (!std::is_sorted(rows.begin(), rows.end())) std::sort(rows.begin(), rows.end());
    // unique() drops only adjacent repeats, so it relies on the rows being in order by now.
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());

    // Every column in the model's order, whatever the header hides or moves.
    const TableSnapshot table = snapshotTable(*m_model, *m_proxy, nullptr, &rows);
    //: %1 is a number of rows
    const QString text = runBusy(this, tr("Copying %1 rows\u2026").arg(rows.size()),
                                 [&table] { return snapshotAsTabText(table); });
    // Set only once the whole text is built; until then, and when no row is selected, the
    // clipboard keeps its old contents.
    QApplication::clipboard()->setText(text);
}

}  // namespace tallow
