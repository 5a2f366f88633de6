// Merging other databases in, harvesting a newer one, and writing an AOL 4.0 copy.
#include "app/window/mainwindow.h"

namespace tallow {

void MainWindow::onMerge() {}

void MainWindow::onHarvest() {}

void MainWindow::onSaveAs40() {}

}  // namespace tallow
