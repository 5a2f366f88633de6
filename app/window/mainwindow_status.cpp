// The status line and the taskbar badge: a summary of the open database at a glance.
#include "app/window/mainwindow.h"

#include "app/headless/badge.h"
#include "app/headless/filenames.h"
#include "app/window/busywork.h"
#include "app/window/readerissuesdialog.h"
#include "app/window/recordtablemodel.h"
#include "app/window/taskbar.h"
#include "transform/era.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>

namespace tallow {

void MainWindow::updateStatusLine() {
    if (!m_database.valid) {
        m_statusLabel->setText(tr("Not an AOLDB-25 file."));
    } else {
        // A pass over every record: busy work from as many records as a filter is.
        const EraVerdict era = runBusyFrom(m_database.records.size(), m_model->longWorkFrom(), this,
                                           tr("Updating the table\u2026"), [this] { return classifyEra(m_database); });
        m_eraLabel = QString::fromStdString(era.label);
        m_statusLabel->setText(statusLineText());
        m_statusLabel->setToolTip(QString::fromStdString(era.detail));
    }
    if (m_issuesDialog != nullptr)
        m_issuesDialog->setIssues(databaseName(), m_database.issues);
    updateTaskbarBadge();
}

QString MainWindow::statusLineText() const {
    // While a filter or a type hides records, the count says how many are listed.
    const QString total = QString::number(m_database.records.size());
    const bool filtered = !m_model->filterText().isEmpty() || m_model->typeFilter() != 0;
    const QString records = filtered ?
                                     //: Records listed: %1 shown of %2 in the database
                                     tr("%1 of %2").arg(QString::number(m_model->rowCount()), total) : total;
    //: Status line: %1 file name, %2 record count, %3 the database's format, %4 number of reader issues
    QString text = tr("%1  |  %2 records  |  %3  |  %4 issue(s)")
                       .arg(databaseName(), records, m_eraLabel, QString::number(m_database.issues.size()));
    // Commands act on every selected row: how many there are is said whenever it is more than one.
    const std::size_t selected = selectedRecordIndexes().size();
    //: Added to the status line: %1 is the number of selected records
    if (selected > 1) text += tr("  |  %1 selected").arg(selected);
    return text;
}

QString MainWindow::databaseName() const {
    return shownFileName(QFileInfo(fileNameFromBytes(m_database.path)).fileName());
}

void MainWindow::updateStatusCounts() {
    if (m_statusLabel != nullptr && m_database.valid) m_statusLabel->setText(statusLineText());
}

QString MainWindow::badgeText() const { return badgeTextFor(m_database); }

void MainWindow::updateTaskbarBadge() {
    showTaskbarBadge(this, badgeText(), static_cast<qint64>(m_database.records.size()));
}

}  // namespace tallow
