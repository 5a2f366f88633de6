// Record editing: add, delete, flags, payload replace and export, and exporting a range.
#include "app/window/mainwindow.h"

namespace tallow {

void MainWindow::onAddRecord() {}

void MainWindow::onDeleteRecord() {}

void MainWindow::onEditFlags() {}

void MainWindow::onReplaceData() {}

void MainWindow::onExportData() {}

void MainWindow::onExportRange() {}

}  // namespace tallow
