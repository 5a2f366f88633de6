// The open file on disk: other windows, other programs and sync clients write it too. The
// window remembers which version it read or wrote, asks before a save would overwrite
// another one, and watches the file so that it can say when the file changes.
#include "app/window/mainwindow.h"

#include "app/headless/filenames.h"
#include "app/window/appsettings.h"
#include "app/window/busywork.h"
#include "app/window/prompter.h"
#include "app/window/recordtablemodel.h"
#include "core/writer.h"

#include <QAccessible>
#include <QApplication>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace tallow {

namespace {

// Writers often take several steps (cut, write, rename): the file is looked at once they
// have been quiet for this long.
constexpr int kSettleMs = 250;

}  // namespace

bool MainWindow::confirmOverwriteOfChangedFile(const QString& path, bool& saveAs) {
    saveAs = false;
    if (!fileChangedSince(fileNameBytes(path).toStdString(), m_diskStamp)) return true;
    const auto answer = m_prompter->choice(
        tr("Save"),
        //: %1 is a file name
        tr("%1 was changed by another program after it was opened here.").arg(shownFileName(path)),
        {{QMessageBox::Yes, tr("Overwrite")},
         {QMessageBox::Save, tr("Save As\u2026")},
         {QMessageBox::Cancel, tr("Cancel")}},
        QMessageBox::Cancel);
    saveAs = answer == QMessageBox::Save;
    return answer == QMessageBox::Yes;
}

void MainWindow::adoptSavedFile(const QString& path) {
    // The records now stand where the file has them, without the old file's issues.
    const std::vector<int> selected = selectedRecordIndexes();
    const int current = currentRecordIndex();
    adoptWrittenLayout(m_database, fileNameBytes(path).toStdString());
    m_diskStamp = fileStamp(fileNameBytes(path).toStdString());
    m_reportedStamp.reset();
    hideChangedOnDiskBar();
    watchOpenFile();

    m_model->refresh();
    std::vector<int> reselect;
    if (current >= 0) reselect.push_back(current);
    for (const int record : selected)
        if (record != current) reselect.push_back(record);
    selectRecords(reselect);
    updateStatusLine();
    if (!hasKeptBytes(path)) {
        addRecentFile(path);
        setLastFolder(QFileInfo(path).absolutePath());
        rebuildRecentMenu();
    }
}

void MainWindow::watchOpenFile() {
    if (m_watcher == nullptr) {
        m_watcher = new QFileSystemWatcher(this);
        m_diskCheckTimer = new QTimer(this);
        m_diskCheckTimer->setSingleShot(true);
        m_diskCheckTimer->setInterval(kSettleMs);
        connect(m_diskCheckTimer, &QTimer::timeout, this, &MainWindow::checkOpenFileOnDisk);
        // The folder tells of a file renamed into place or made anew; the file of changes in place.
        connect(m_watcher, &QFileSystemWatcher::fileChanged, m_diskCheckTimer, qOverload<>(&QTimer::start));
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, m_diskCheckTimer, qOverload<>(&QTimer::start));
    }
    // A watch follows the file it was set on: after a rename put another file at the name,
    // only a new watch sees the new file.
    if (!m_watcher->files().isEmpty()) m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty()) m_watcher->removePaths(m_watcher->directories());
    if (m_filePath.isEmpty()) return;
    const QFileInfo file(m_filePath);
    QStringList folders{file.absolutePath()};
    const QString target = file.canonicalFilePath();
    if (!target.isEmpty() && QFileInfo(target).absolutePath() != folders.front())
        folders << QFileInfo(target).absolutePath();  // a link: its target may be replaced there
    m_watcher->addPaths(folders);
    if (file.exists()) m_watcher->addPath(m_filePath);
}

void MainWindow::checkOpenFileOnDisk() {
    if (m_filePath.isEmpty() || !m_database.valid) return;
    // Not in the middle of a command: a reload would pull the records from under it.
    if (busyWorkRunning() || QApplication::activeModalWidget() != nullptr) {
        m_diskCheckTimer->start();
        return;
    }
    watchOpenFile();
    const FileStamp now = fileStamp(fileNameBytes(m_filePath).toStdString());
    if (now == m_diskStamp || now == m_reportedStamp) return;
    m_reportedStamp = now;
    const QString name = shownFileName(QFileInfo(m_filePath).fileName());
    if (!now.exists) {
        //: %1 is a file name
        showStatus(tr("%1 was removed or renamed by another program.").arg(name), 8000);
        return;
    }
    if (m_modified) {
        showChangedOnDiskBar();
        return;
    }
    if (reloadFromDisk())
        //: %1 is a file name
        showStatus(tr("%1 was changed by another program and has been read again.").arg(name), 8000);
}

bool MainWindow::reloadFromDisk() {
    std::vector<std::uint32_t> gids;
    for (const int record : selectedRecordIndexes())
        gids.push_back(m_database.records[static_cast<std::size_t>(record)].gid);
    const int current = currentRecordIndex();
    if (current >= 0) gids.insert(gids.begin(), m_database.records[static_cast<std::size_t>(current)].gid);

    LoadedDocument loaded = loadDocument(m_filePath);
    if (!loaded.database.valid) {
        // Perhaps still being written: the next change is looked at again.
        //: %1 is a file name, %2 the reason the system gave
        showStatus(tr("%1 was changed by another program and could not be read again: %2")
                       .arg(shownFileName(QFileInfo(m_filePath).fileName()),
                            shownFileName(fileNameFromBytes(loaded.database.error))),
                   8000);
        return false;
    }
    adoptDocument(m_filePath, std::move(loaded), gids);
    return true;
}

void MainWindow::onReloadChangedFile() {
    const auto answer = m_prompter->question(
        tr("Reload"),
        //: %1 is a file name
        tr("Discard your unsaved edits and read %1 again as the other program left it?")
            .arg(shownFileName(QFileInfo(m_filePath).fileName())),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer != QMessageBox::Yes) return;
    if (reloadFromDisk())
        //: %1 is a file name
        showStatus(tr("Read %1 again; your edits were discarded.")
                       .arg(shownFileName(QFileInfo(m_filePath).fileName())),
                   8000);
}

QWidget* MainWindow::buildChangedOnDiskBar() {
    m_changedBar = new QFrame(this);
    m_changedBar->setObjectName(QStringLiteral("changedOnDiskBar"));
    m_changedBar->setFrameShape(QFrame::StyledPanel);
    m_changedBar->setAutoFillBackground(true);
    m_changedBar->setBackgroundRole(QPalette::ToolTipBase);
    m_changedBar->setForegroundRole(QPalette::ToolTipText);
    m_changedBar->setAccessibleName(tr("File changed on disk"));

    auto* icon = new QLabel(m_changedBar);
    const int size = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
    auto* text = new QLabel(tr("The file was changed by another program."), m_changedBar);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    auto* reload = new QPushButton(tr("&Reload"), m_changedBar);
    reload->setObjectName(QStringLiteral("reloadChangedFile"));
    reload->setAccessibleDescription(tr("Read the file again, discarding the unsaved edits"));
    auto* keep = new QPushButton(tr("&Keep mine"), m_changedBar);
    keep->setObjectName(QStringLiteral("keepMine"));
    keep->setAccessibleDescription(tr("Go on with the edits here; saving will ask before it overwrites"));
    connect(reload, &QPushButton::clicked, this, &MainWindow::onReloadChangedFile);
    connect(keep, &QPushButton::clicked, this, &MainWindow::hideChangedOnDiskBar);

    auto* row = new QHBoxLayout(m_changedBar);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(icon);
    row->addWidget(text, 1);
    row->addWidget(reload);
    row->addWidget(keep);
    m_changedBar->hide();

    // The bar stands over the table.
    auto* column = new QWidget(this);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_changedBar);
    layout->addWidget(m_tableView, 1);
    return column;
}

void MainWindow::showChangedOnDiskBar() {
    if (!m_changedBar->isHidden()) return;
    m_changedBar->show();
    QAccessibleEvent alert(m_changedBar, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void MainWindow::hideChangedOnDiskBar() {
    if (m_changedBar != nullptr) m_changedBar->hide();
}

}  // namespace tallow
