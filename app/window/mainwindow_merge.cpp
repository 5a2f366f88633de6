// Merging other databases in, harvesting a newer one, and writing an AOL 4.0 copy.
#include "app/window/mainwindow.h"

#include "app/headless/filenames.h"
#include "app/window/busywork.h"
#include "app/window/prompter.h"
#include "app/window/recordtablemodel.h"
#include "app/window/savetarget.h"
#include "app/window/undocommands.h"
#include "core/reader.h"
#include "core/writer.h"
#include "transform/era.h"
#include "transform/harvest.h"
#include "transform/merge.h"

#include <QFileInfo>
#include <QUndoStack>

#include <vector>

namespace tallow {

namespace {

const QString kDatabasesFilter = QStringLiteral("AOL databases (*.idx);;All files (*)");

// How merge reports name the open document.
std::string documentLabel(const QString& filePath) {
    return filePath.isEmpty() ? std::string("(current)") : QFileInfo(filePath).fileName().toStdString();
}

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void MainWindow::onMerge() {
    const QString title = QStringLiteral("Merge");
    if (!m_database.valid) {
        m_prompter->information(title, QStringLiteral("Open a database first."));
        return;
    }
    const QStringList paths =
        m_prompter->openFileNames(QStringLiteral("Choose databases to merge INTO the current one"),
                                  dialogFolder(QStringLiteral("merge")), kDatabasesFilter);
    if (paths.isEmpty()) return;
    rememberDialogFolder(QStringLiteral("merge"), paths.first());

    const QStringList policies = {QStringLiteral("first  (current + earlier files win)"),
                                  QStringLiteral("last   (later files override)")};
    bool ok = false;
    const QString choice = m_prompter->item(QStringLiteral("Merge policy"),
                                            QStringLiteral("On a gid collision, which record wins?"), policies, 0, false, &ok);
    if (!ok) return;
    const MergePolicy policy = choice.startsWith(QLatin1String("last")) ? MergePolicy::LastWins : MergePolicy::FirstWins;

    const QString reading = paths.size() == 1 ? QFileInfo(paths.first()).fileName()
                                              : QStringLiteral("%1 files").arg(paths.size());
    std::vector<Database> others = runBusy(this, QStringLiteral("Reading %1\u2026").arg(reading), [&paths] {
        std::vector<Database> loaded;
        loaded.reserve(static_cast<std::size_t>(paths.size()));
        for (const QString& path : paths) loaded.push_back(loadDatabase(fileNameBytes(path).toStdString()));
        return loaded;
    });

    std::vector<MergeInput> inputs;
    inputs.push_back({documentLabel(m_filePath), &m_database});
    bool anyRead = false;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const Database& other = others[static_cast<std::size_t>(i)];
        inputs.push_back({QFileInfo(paths[i]).fileName().toStdString(), &other});
        anyRead = anyRead || other.valid;
        if (!other.valid)
            m_prompter->warning(title, QStringLiteral("Skipping ") + paths[i] + QStringLiteral(":\n") + fromUtf8(other.error));
    }
    // Nothing read, nothing merged: the document and its undo steps stay as they are.
    if (!anyRead) {
        m_prompter->information(title, paths.size() == 1
                                           ? QStringLiteral("The file could not be read; nothing was merged.")
                                           : QStringLiteral("None of the %1 files could be read; nothing was merged.")
                                                 .arg(paths.size()));
        return;
    }

    MergeReport report;
    Database merged = runBusy(this, QStringLiteral("Merging\u2026"),
                              [&] { return mergeDatabases(inputs, policy, report); });
    if (!merged.valid) {
        m_prompter->critical(title, fromUtf8(merged.error));
        return;
    }
    // The step takes over everything but the path, which still names the file the document
    // was read from; undo puts the previous contents back.
    const QString step = paths.size() == 1 ? QStringLiteral("Merge %1").arg(QFileInfo(paths.first()).fileName())
                                           : QStringLiteral("Merge %1 files").arg(paths.size());
    m_undoStack->push(new ReplaceContentsCommand(*this, step, std::move(merged)));

    m_prompter->report(QStringLiteral("Merge complete"),
                        QStringLiteral("Result: %1 unique records (was part of %2 inputs).\nCollisions: %3, genuine "
                                       "conflicts: %4.\n\nReview and Save to write the merged database.")
                            .arg(m_database.records.size())
                            .arg(report.inputs)
                            .arg(report.collisions)
                            .arg(report.genuineConflicts),
                        fromUtf8(formatMergeReport(report)));
}

void MainWindow::onHarvest() {
    const QString title = QStringLiteral("Harvest");
    if (!m_database.valid) {
        m_prompter->information(
            title, QStringLiteral("Open the target 4.0 database first; the newer DB's content is harvested into it."));
        return;
    }
    const QString path = m_prompter->openFileName(
        QStringLiteral("Choose a newer (8.0/9.x) database to harvest content FROM"), QString(), kDatabasesFilter);
    if (path.isEmpty()) return;

    const Database source = runBusy(this, QStringLiteral("Reading %1\u2026").arg(QFileInfo(path).fileName()),
                                    [&path] { return loadDatabase(fileNameBytes(path).toStdString()); });
    if (!source.valid) {
        m_prompter->critical(title, fileProblemText(path, fromUtf8(source.error)));
        return;
    }

    const QStringList policies = {QStringLiteral("keep current (4.0 records win on collision)"),
                                  QStringLiteral("overwrite (harvested newer records win)")};
    bool ok = false;
    const QString choice = m_prompter->item(QStringLiteral("Harvest collision policy"),
                                            QStringLiteral("When a gid exists in both, which record wins?"), policies, 0,
                                            false, &ok);
    if (!ok) return;
    const bool overwrite = choice.startsWith(QLatin1String("overwrite"));

    HarvestReport harvestReport;
    harvestReport.sampleLimit = 20;
    const Database harvested = runBusy(this, QStringLiteral("Harvesting\u2026"), [&] {
        return harvestTo40(source, {HarvestMode::ContentHarvest, false}, harvestReport);
    });
    if (!harvested.valid) {
        m_prompter->critical(title, fromUtf8(harvested.error));
        return;
    }

    // The input placed first wins every collision and gives the result its header.
    const MergeInput current{documentLabel(m_filePath), &m_database};
    const MergeInput newer{"harvested", &harvested};
    const std::vector<MergeInput> inputs = overwrite ? std::vector<MergeInput>{newer, current}
                                                     : std::vector<MergeInput>{current, newer};
    MergeReport mergeReport;
    Database merged = runBusy(this, QStringLiteral("Merging\u2026"),
                              [&] { return mergeDatabases(inputs, MergePolicy::FirstWins, mergeReport); });
    if (!merged.valid) {
        m_prompter->critical(title, fromUtf8(merged.error));
        return;
    }

    const std::size_t before = m_database.records.size();
    m_undoStack->push(new ReplaceContentsCommand(
        *this, QStringLiteral("Harvest %1").arg(QFileInfo(path).fileName()), std::move(merged)));

    m_prompter->report(QStringLiteral("Harvest complete"),
                        QStringLiteral("Harvested %1 of %2 source records (%3 images lifted to pictures).\nCurrent DB: "
                                       "%4 -> %5 records.\n\nReview and Save to write the result.")
                            .arg(harvestReport.kept)
                            .arg(harvestReport.sourceRecords)
                            .arg(harvestReport.lifted)
                            .arg(before)
                            .arg(m_database.records.size()),
                        fromUtf8(formatHarvestReport(harvestReport) + "\n" + formatMergeReport(mergeReport)));
}

void MainWindow::onSaveAs40() {
    if (!m_database.valid) return;
    const QString title = QStringLiteral("Save As AOL 4.0");

    const EraVerdict era = classifyEra(m_database);
    const QStringList modes = {
        QStringLiteral("Harvest only \u2014 drop opaque 8/9.x binary (true down-convert)"),
        QStringLiteral("Keep everything \u2014 carry binary through unchanged (lossless)")};
    bool ok = false;
    const QString choice =
        m_prompter->item(title, QStringLiteral("Source looks like: %1\n\nDown-convert mode:").arg(fromUtf8(era.label)),
                         modes, prefersHarvestOnly(era) ? 0 : 1, false, &ok);
    if (!ok) return;
    const bool keepBinary = choice.startsWith(QLatin1String("Keep"));

    HarvestReport report;
    report.sampleLimit = 20;
    const Database harvested = runBusy(this, QStringLiteral("Down-converting\u2026"), [&] {
        return harvestTo40(m_database, {HarvestMode::ContentHarvest, keepBinary}, report);
    });
    if (!harvested.valid) {
        m_prompter->critical(title, fromUtf8(harvested.error));
        return;
    }

    const QString path = m_prompter->saveFileName(QStringLiteral("Save AOL 4.0 database as"),
                                                  proposedCopyName(m_filePath, QStringLiteral("-4.0")), kDatabasesFilter);
    if (path.isEmpty()) return;
    const bool overOpenFile = isSameFile(path, m_filePath);
    if (overOpenFile &&
        m_prompter->question(title,
                             QStringLiteral("%1 is the database open in this window.\n\nReplace it with the AOL 4.0 "
                                            "copy? The window will then show the file as written.")
                                 .arg(path) +
                                 (m_modified ? QStringLiteral("\n\nUnsaved edits that the new file leaves out will be lost.")
                                               : QString()),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Over the open file its notes stay; elsewhere the target's own sidecar is kept beside its backup.
    const DatabaseSave saved =
        runBusy(this, QStringLiteral("Saving %1\u2026").arg(QFileInfo(path).fileName()), [&] {
            return overOpenFile ? saveDatabaseKeepingNotes(harvested, path) : saveDatabaseWithNotes(harvested, path, nullptr);
        });
    if (!saved.ok) {
        m_prompter->critical(title, couldNotWriteText(path, saved.error));
        return;
    }
    const std::string backup = saved.backupPath.toStdString();
    if (overOpenFile) openDatabase(path);
    // The target's stale sidecar that could not be removed would describe another database.
    if (!saved.notesOk)
        warnNotesNotWritten(notesPathFor(path), saved.notesError,
                            QStringLiteral("It may still hold the notes of the database that was there before."));

    QString message = QStringLiteral("Wrote %1 (%2 records)")
                          .arg(QFileInfo(path).fileName(), QString::number(harvested.records.size()));
    if (!backup.empty())
        message += QStringLiteral("  (backup: ") + QFileInfo(fromUtf8(backup)).fileName() + QStringLiteral(")");
    showStatus(message, 8000);

    m_prompter->report(QStringLiteral("Saved AOL 4.0 copy"),
                        QStringLiteral("Down-converted %1 of %2 source records into\n%3\n\n(%4 images lifted to "
                                       "pictures, %5 skipped). %6")
                            .arg(QString::number(report.kept), QString::number(report.sourceRecords), path,
                                 QString::number(report.lifted), QString::number(report.skipped),
                                 overOpenFile ? QStringLiteral("The window now shows the file as written.")
                                              : QStringLiteral("The working document is unchanged.")),
                        fromUtf8(formatHarvestReport(report)));
}

}  // namespace tallow
