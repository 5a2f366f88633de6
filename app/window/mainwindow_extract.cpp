// Getting the data out: every listed record as a file of its own, and the whole database
// as a SQLite database. The work runs on a worker thread behind a progress dialog.
#include "app/window/mainwindow.h"

#include "app/headless/extract.h"
#include "app/headless/sqliteexport.h"
#include "app/window/prompter.h"
#include "app/window/recordtablemodel.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QProgressDialog>
#include <QTimer>

#include <atomic>
#include <thread>

namespace tallow {

namespace {

// Runs `work(progress)` on a worker thread while a modal progress dialog with Cancel keeps
// the window painting; the dialog shows itself once the work takes longer than half a
// second. The dialog's modality keeps every command, and so every change to the open
// database, away until the work is done.
template <typename Work>
auto runWithProgress(QWidget* parent, const QString& title, const QString& label, Work work) {
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> total{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};

    QProgressDialog dialog(label, QStringLiteral("Cancel"), 0, 0, parent);
    dialog.setWindowTitle(title);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(500);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QObject::connect(&dialog, &QProgressDialog::canceled, &dialog, [&cancel] { cancel = true; });

    QEventLoop loop;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, &dialog, [&] {
        const auto max = static_cast<int>(std::min<std::size_t>(total.load(), 1 << 30));
        if (max > 0 && dialog.maximum() != max) dialog.setMaximum(max);
        if (max > 0) dialog.setValue(static_cast<int>(std::min<std::size_t>(done.load(), static_cast<std::size_t>(max))));
        if (dialog.wasCanceled()) cancel = true;
        if (finished.load()) loop.quit();
    });

    QApplication::setOverrideCursor(Qt::BusyCursor);
    decltype(work(ProgressFn())) result{};
    std::thread worker([&] {
        result = work([&](std::size_t d, std::size_t t) {
            done = d;
            total = t;
            return !cancel.load();
        });
        finished = true;
    });
    timer.start();
    dialog.setValue(0);  // starts the dialog's timer for its minimum duration
    loop.exec();
    worker.join();
    timer.stop();
    QApplication::restoreOverrideCursor();
    return result;
}

// An engine's failure text as the first line of a message box.
QString sentence(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

bool folderIsEmpty(const QString& dir) {
    return QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

}  // namespace

void MainWindow::onExtractRecords() {
    if (!m_database.valid) return;
    const QString title = QStringLiteral("Extract records");
    const QString startDir = m_filePath.isEmpty() ? QString() : QFileInfo(m_filePath).absolutePath();
    const QString dir = m_prompter->existingDirectory(QStringLiteral("Extract records into folder"), startDir);
    if (dir.isEmpty()) return;

    ExtractOptions options;
    if (!folderIsEmpty(dir)) {
        if (m_prompter->question(title, QStringLiteral("The folder %1 is not empty.\nWrite the files into it anyway? "
                                                       "Files of the same names are replaced.")
                                            .arg(dir)) != QMessageBox::Yes)
            return;
        options.force = true;
    }
    options.converter.exeDir = m_converter->exeDir;
    options.converter.fixedDir = m_converter->fixedDir;
    options.converter.timeLimitMs = m_converter->timeLimitMs;

    // The records the table lists now: the current filter and type apply.
    std::vector<int> indexes;
    indexes.reserve(static_cast<std::size_t>(m_model->rowCount()));
    for (int row = 0; row < m_model->rowCount(); ++row) indexes.push_back(m_model->recordIndexAt(row));

    const ExtractReport report =
        runWithProgress(this, title, QStringLiteral("Extracting %1 records...").arg(indexes.size()),
                        [&](const ProgressFn& progress) {
                            return extractRecords(m_database, indexes, dir, m_atomTable, options, progress);
                        });
    if (report.cancelled) {
        showStatus(QStringLiteral("Extraction cancelled: %1 of %2 records written to %3")
                       .arg(report.rows.size())
                       .arg(report.requested)
                       .arg(QDir::toNativeSeparators(dir)),
                   8000);
        return;
    }
    if (!report.ok) {
        m_prompter->critical(title, sentence(report.error));
        return;
    }
    showStatus(QStringLiteral("Extracted %1 records to %2").arg(report.rows.size()).arg(QDir::toNativeSeparators(dir)),
               8000);
}

void MainWindow::onExportSqlite() {
    if (!m_database.valid) return;
    const QString title = QStringLiteral("Export as SQLite");
    QString proposed = QStringLiteral("records.sqlite");
    if (!m_filePath.isEmpty()) {
        const QFileInfo info(m_filePath);
        proposed = info.dir().filePath(info.completeBaseName() + QStringLiteral(".sqlite"));
    }
    const QString path = m_prompter->saveFileName(QStringLiteral("Export as SQLite"), proposed,
                                                  QStringLiteral("SQLite databases (*.sqlite *.db);;All files (*)"));
    if (path.isEmpty()) return;

    SqliteExportOptions options;
    options.force = true;  // the save dialog has asked before replacing a file
    const SqliteExportReport report =
        runWithProgress(this, title, QStringLiteral("Exporting %1 records...").arg(m_database.records.size()),
                        [&](const ProgressFn& progress) {
                            return exportSqlite(m_database, &m_notes, m_atomTable, path, options, progress);
                        });
    if (report.cancelled) {
        showStatus(QStringLiteral("SQLite export cancelled; nothing written"), 8000);
        return;
    }
    if (!report.ok) {
        m_prompter->critical(title, sentence(report.error));
        return;
    }
    showStatus(QStringLiteral("Exported %1 records to %2").arg(report.records).arg(QFileInfo(path).fileName()), 8000);
}

}  // namespace tallow
