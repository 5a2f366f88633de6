// File > Pack folder...: the database a raw extraction's folder describes, with its files'
// current bytes, written to a file the user picks; the report lists what changed.
#include "app/window/mainwindow.h"

#include "app/headless/pack.h"
#include "app/window/busywork.h"
#include "app/window/prompter.h"
#include "app/window/savetarget.h"

#include <QDir>
#include <QFileInfo>

#include <new>

namespace tallow {

namespace {

// Carries both outcomes out of the single busy task. The second field is filled in only when
// packing succeeded, so read it only after checking the first.
struct PackAndSave {
    PackResult pack;
    DatabaseSave saved;
};

}  // namespace

// Asks for the folder, the target and any overwrite consent before work starts, so backing out of
// a prompt leaves the disk and the open document untouched.
void MainWindow::onPackFolder() {
    const QString title = tr("Pack folder");
    const QString startDir = m_filePath.isEmpty() ? QString() : QFileInfo(m_filePath).absolutePath();
    const QString dir =
        m_prompter->existingDirectory(tr("Pack folder (made by Extract records as original bytes)"), startDir);
    if (dir.isEmpty()) return;
    // cleanPath drops a trailing slash, so the folder /data/set/ proposes /data/set.idx beside it;
    // with the slash kept, the name would be /data/set/.idx, inside the folder.
    const QString path = m_prompter->saveFileName(tr("Pack folder into database"),
                                                  QDir::cleanPath(dir) + QStringLiteral(".idx"),
                                                  tr("AOL databases (*.idx);;All files (*)"));
    if (path.isEmpty()) return;
    const bool overOpenFile = isSameFile(path, m_filePath);
    if (overOpenFile &&
        m_prompter->question(title,
                             //: %1 is a file name
                             tr("%1 is the database open in this window.\n\nReplace it with the packed "
                                            "database? The window will then show the file as written.")
                                     .arg(path) +
                                 (m_modified ? tr("\n\nUnsaved edits will be lost.") : QString()),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;

    PackAndSave result;
    try {
        //: %1 is a folder
        result = runCancellableBusy(this, title, tr("Packing %1...").arg(QDir::toNativeSeparators(dir)),
                                    [&](const ProgressFn& progress) {
                                        PackAndSave work;
                                        // Packing and saving share one task, but only packing is
                                        // handed the progress callback.
                                        work.pack = packFolder(dir, PackOptions{}, progress);
                                        // A failed pack never reaches the target file.
                                        if (work.pack.ok)
                                            work.saved = saveDatabaseWithNotes(work.pack.database, path, &work.pack.notes);
                                        return work;
                                    });
    } catch (const std::bad_alloc&) {
        // The throw skipped the assignment, so result still holds its initial values; the reason
        // set here is the one the failure message below shows.
        result.pack.error = tr("there is not enough memory to pack the folder");
    }
    // Tested before ok, so that a cancel the user asked for gets a passing status message and not
    // an error box.
    if (result.pack.cancelled) {
        showStatus(tr("Packing cancelled; nothing written"), 8000);
        return;
    }
    if (!result.pack.ok) {
        //: %1 is a folder, %2 the reason
        m_prompter->critical(title, tr("Could not pack %1\n%2").arg(dir, result.pack.error));
        return;
    }
    if (!result.saved.ok) {
        m_prompter->critical(title, couldNotWriteText(path, result.saved.error));
        return;
    }
    // Reloads the window from the file just written. The record count below comes from result, so
    // it describes the packed database whether or not this ran.
    if (overOpenFile) openDatabase(path);
    //: %1 is a number of records, %2 a file name
    QString text = tr("Wrote %1 records to %2")
                       .arg(QString::number(result.pack.database.records.size()), QFileInfo(path).fileName());
    if (!result.saved.backupPath.isEmpty())
        //: %1 is the backup's file name
        text += tr("  (backup: %1)").arg(QFileInfo(result.saved.backupPath).fileName());
    // An empty list means there is no change to report, which the fallback sentence says outright.
    const QStringList lines = packReportLines(result.pack);
    m_prompter->report(title, text,
                       lines.isEmpty() ? tr("Every file is as it was extracted.") : lines.join('\n'));
}

}  // namespace tallow
