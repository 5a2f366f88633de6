// The inspector: following the table's current row into the Atoms, Image, Text and Hex
// panes, and zooming the picture and the text panes.
#include "app/window/mainwindow.h"

#include "app/window/recordtablemodel.h"

#include <QSortFilterProxyModel>
#include <QTableView>

namespace tallow {

void MainWindow::onSelectionChanged() {
    const QModelIndex current = m_tableView->selectionModel()->currentIndex();
    if (!current.isValid()) return;
    const int index = m_model->recordIndexAt(m_proxy->mapToSource(current).row());
    if (index >= 0) inspectRecord(index);
}

void MainWindow::inspectRecord(int index) { Q_UNUSED(index); }

bool MainWindow::eventFilter(QObject* watched, QEvent* event) { return QMainWindow::eventFilter(watched, event); }

void MainWindow::refreshPicture() {}

void MainWindow::resetZoom() {}

}  // namespace tallow
