// Getting the data out: every listed record as a file of its own, and the whole database
// as a SQLite database. The work runs off the window's thread behind a progress dialog with
// Cancel; the window takes no input meanwhile, so the open document stays as the work reads it.
#include "app/window/mainwindow.h"

#include "app/headless/extract.h"
#include "app/headless/sqliteexport.h"
#include "app/window/busywork.h"
#include "app/window/prompter.h"
#include "app/window/recordtablemodel.h"

#include <QDir>
#include <QFileInfo>

#include <new>

namespace tallow {

namespace {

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
    const QString title = tr("Extract records");
    const QString startDir = m_filePath.isEmpty() ? QString() : QFileInfo(m_filePath).absolutePath();
    const QString dir = m_prompter->existingDirectory(tr("Extract records into folder"), startDir);
    if (dir.isEmpty()) return;

    const QStringList forms{tr("Files other programs open (pictures as PNG, texts as UTF-8)"),
                            tr("Original bytes (for editing and packing back)")};
    const int form = m_prompter->choiceIndex(title, tr("Write each record as:"), forms, 0);
    if (form < 0) return;

    ExtractOptions options;
    options.raw = form == 1;
    options.notes = &m_notes;
    if (!folderIsEmpty(dir)) {
        //: %1 is a folder
        if (m_prompter->question(title, tr("The folder %1 is not empty.\nWrite the files into it anyway? "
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

    ExtractReport report;
    try {
        //: %1 is a number of records
        report = runCancellableBusy(this, title, tr("Extracting %1 records...").arg(indexes.size()),
                                    [&](const ProgressFn& progress) {
                                        return extractRecords(m_database, indexes, dir, m_atomTable, options,
                                                              progress);
                                    });
    } catch (const std::bad_alloc&) {
        report.error = tr("there is not enough memory to extract the records");
    }
    if (report.cancelled) {
        //: %1 records of %2 were written into the folder %3
        showStatus(tr("Extraction cancelled: %1 of %2 records written to %3")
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
    //: %1 is a number of records, %2 a folder
    showStatus(tr("Extracted %1 records to %2").arg(report.rows.size()).arg(QDir::toNativeSeparators(dir)),
               8000);
}

void MainWindow::onExportSqlite() {
    if (!m_database.valid) return;
    const QString title = tr("Export as SQLite");
    QString proposed = QStringLiteral("records.sqlite");
    if (!m_filePath.isEmpty()) {
        const QFileInfo info(m_filePath);
        proposed = info.dir().filePath(info.completeBaseName() + QStringLiteral(".sqlite"));
    }
    const QString path = m_prompter->saveFileName(tr("Export as SQLite"), proposed,
                                                  tr("SQLite databases (*.sqlite *.db);;All files (*)"));
    if (path.isEmpty()) return;

    SqliteExportOptions options;
    options.force = true;  // the save dialog has asked before replacing a file
    SqliteExportReport report;
    try {
        report = runCancellableBusy(this, title,
                                    //: %1 is a number of records
                                    tr("Exporting %1 records...").arg(m_database.records.size()),
                                    [&](const ProgressFn& progress) {
                                        return exportSqlite(m_database, &m_notes, m_atomTable, path, options,
                                                            progress);
                                    });
    } catch (const std::bad_alloc&) {
        report.error = tr("there is not enough memory to export the records");
    }
    if (report.cancelled) {
        showStatus(tr("SQLite export cancelled; nothing written"), 8000);
        return;
    }
    if (!report.ok) {
        m_prompter->critical(title, sentence(report.error));
        return;
    }
    //: %1 is a number of records, %2 a file name
    showStatus(tr("Exported %1 records to %2").arg(report.records).arg(QFileInfo(path).fileName()), 8000);
}

}  // namespace tallow
