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

#include <QCoreApplication>
#include <QFileInfo>
#include <QUndoStack>

#include <vector>

namespace tallow {

namespace {

QString databasesFilter() { return QCoreApplication::translate("tallow::MainWindow", "AOL databases (*.idx);;All files (*)"); }

// How merge reports name the open document.
std::string documentLabel(const QString& filePath) {
    return filePath.isEmpty() ? std::string("(current)") : QFileInfo(filePath).fileName().toStdString();
}

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

void MainWindow::onMerge() {
    const QString title = tr("Merge");
    if (!m_database.valid) {
        m_prompter->information(title, tr("Open a database first."));
        return;
    }
    const QStringList paths =
        m_prompter->openFileNames(tr("Choose databases to merge INTO the current one"),
                                  dialogFolder(QStringLiteral("merge")), databasesFilter());
    if (paths.isEmpty()) return;
    rememberDialogFolder(QStringLiteral("merge"), paths.first());

    const QStringList policies = {tr("first  (current + earlier files win)"),
                                  tr("last   (later files override)")};
    const int choice =
        m_prompter->choiceIndex(tr("Merge policy"), tr("On a gid collision, which record wins?"), policies, 0);
    if (choice < 0) return;
    const MergePolicy policy = choice == 1 ? MergePolicy::LastWins : MergePolicy::FirstWins;

    const QString reading = paths.size() == 1 ? QFileInfo(paths.first()).fileName()
                                              //: %1 is a number of files (two or more)
                                              : tr("%1 files").arg(paths.size());
    //: %1 is a file name or a number of files
    std::vector<Database> others = runBusy(this, tr("Reading %1\u2026").arg(reading), [&paths] {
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
            m_prompter->warning(title,
                               //: %1 is a file path, %2 why it could not be read
                               tr("Skipping %1:\n%2").arg(paths[i], fromUtf8(other.error)));
    }
    // Nothing read, nothing merged: the document and its undo steps stay as they are.
    if (!anyRead) {
        //: %1 is a number of files (two or more)
        const QString noneRead = tr("None of the %1 files could be read; nothing was merged.").arg(paths.size());
        m_prompter->information(title, paths.size() == 1 ? tr("The file could not be read; nothing was merged.")
                                                         : noneRead);
        return;
    }

    MergeReport report;
    Database merged = runBusy(this, tr("Merging\u2026"),
                              [&] { return mergeDatabases(inputs, policy, report); });
    if (!merged.valid) {
        m_prompter->critical(title, fromUtf8(merged.error));
        return;
    }
    // The step takes over everything but the path, which still names the file the document
    // was read from; undo puts the previous contents back.
    //: Undo step: %1 is a file name
    const QString step = paths.size() == 1 ? tr("Merge %1").arg(QFileInfo(paths.first()).fileName())
                                           //: Undo step: %1 is a number of files
                                           : tr("Merge %1 files").arg(paths.size());
    m_undoStack->push(new ReplaceContentsCommand(*this, step, std::move(merged)));

    m_prompter->report(tr("Merge complete"),
                        //: %1 records in the result, %2 inputs, %3 gids found in more than one input, %4 of them with different content
                        tr("Result: %1 unique records (was part of %2 inputs).\nCollisions: %3, genuine "
                                       "conflicts: %4.\n\nReview and Save to write the merged database.")
                            .arg(m_database.records.size())
                            .arg(report.inputs)
                            .arg(report.collisions)
                            .arg(report.genuineConflicts),
                        fromUtf8(formatMergeReport(report)));
}

void MainWindow::onHarvest() {
    const QString title = tr("Harvest");
    if (!m_database.valid) {
        m_prompter->information(
            title, tr("Open the target 4.0 database first; the newer DB's content is harvested into it."));
        return;
    }
    const QString path = m_prompter->openFileName(
        tr("Choose a newer (8.0/9.x) database to harvest content FROM"), QString(), databasesFilter());
    if (path.isEmpty()) return;

    //: %1 is a file name
    const Database source = runBusy(this, tr("Reading %1\u2026").arg(QFileInfo(path).fileName()),
                                    [&path] { return loadDatabase(fileNameBytes(path).toStdString()); });
    if (!source.valid) {
        m_prompter->critical(title, fileProblemText(path, fromUtf8(source.error)));
        return;
    }

    const QStringList policies = {tr("keep current (4.0 records win on collision)"),
                                  tr("overwrite (harvested newer records win)")};
    const int choice = m_prompter->choiceIndex(tr("Harvest collision policy"),
                                               tr("When a gid exists in both, which record wins?"), policies, 0);
    if (choice < 0) return;
    const bool overwrite = choice == 1;

    HarvestReport harvestReport;
    harvestReport.sampleLimit = 20;
    const Database harvested = runBusy(this, tr("Harvesting\u2026"), [&] {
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
    Database merged = runBusy(this, tr("Merging\u2026"),
                              [&] { return mergeDatabases(inputs, MergePolicy::FirstWins, mergeReport); });
    if (!merged.valid) {
        m_prompter->critical(title, fromUtf8(merged.error));
        return;
    }

    const std::size_t before = m_database.records.size();
    m_undoStack->push(new ReplaceContentsCommand(
        //: Undo step: %1 is a file name
        *this, tr("Harvest %1").arg(QFileInfo(path).fileName()), std::move(merged)));

    m_prompter->report(tr("Harvest complete"),
                        //: %1 records kept of %2 read, %3 of them turned into pictures; the database went from %4 to %5 records
                        tr("Harvested %1 of %2 source records (%3 images lifted to pictures).\nCurrent DB: "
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
    const QString title = tr("Save As AOL 4.0");

    const EraVerdict era = classifyEra(m_database);
    const QStringList modes = {
        tr("Harvest only \u2014 drop opaque 8/9.x binary (true down-convert)"),
        tr("Keep everything \u2014 carry binary through unchanged (lossless)")};
    const int choice = m_prompter->choiceIndex(
        //: %1 says which client version the database seems to come from
        title, tr("Source looks like: %1\n\nDown-convert mode:").arg(fromUtf8(era.label)), modes,
        prefersHarvestOnly(era) ? 0 : 1);
    if (choice < 0) return;
    const bool keepBinary = choice == 1;

    HarvestReport report;
    report.sampleLimit = 20;
    const Database harvested = runBusy(this, tr("Down-converting\u2026"), [&] {
        return harvestTo40(m_database, {HarvestMode::ContentHarvest, keepBinary}, report);
    });
    if (!harvested.valid) {
        m_prompter->critical(title, fromUtf8(harvested.error));
        return;
    }

    const QString path = m_prompter->saveFileName(tr("Save AOL 4.0 database as"),
                                                  proposedCopyName(m_filePath, QStringLiteral("-4.0")), databasesFilter());
    if (path.isEmpty()) return;
    const bool overOpenFile = isSameFile(path, m_filePath);
    if (overOpenFile &&
        m_prompter->question(title,
                             //: %1 is a file name
                             tr("%1 is the database open in this window.\n\nReplace it with the AOL 4.0 "
                                            "copy? The window will then show the file as written.")
                                 .arg(path) +
                                 (m_modified ? tr("\n\nUnsaved edits that the new file leaves out will be lost.")
                                               : QString()),
                             QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Over the open file its notes stay; elsewhere the target's own sidecar is kept beside its backup.
    const DatabaseSave saved =
        //: %1 is a file name
        runBusy(this, tr("Saving %1\u2026").arg(QFileInfo(path).fileName()), [&] {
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
                            tr("It may still hold the notes of the database that was there before."));

    //: %1 is a file name, %2 a number of records
    QString message = tr("Wrote %1 (%2 records)")
                          .arg(QFileInfo(path).fileName(), QString::number(harvested.records.size()));
    if (!backup.empty())
        message +=
            //: %1 is the backup's file name
            tr("  (backup: %1)").arg(QFileInfo(fromUtf8(backup)).fileName());
    showStatus(message, 8000);

    m_prompter->report(tr("Saved AOL 4.0 copy"),
                        //: %1 records kept of %2, %3 the file written, %4 turned into pictures, %5 left out; %6 is a closing sentence
                        tr("Down-converted %1 of %2 source records into\n%3\n\n(%4 images lifted to "
                                       "pictures, %5 skipped). %6")
                            .arg(QString::number(report.kept), QString::number(report.sourceRecords), path,
                                 QString::number(report.lifted), QString::number(report.skipped),
                                 overOpenFile ? tr("The window now shows the file as written.")
                                              : tr("The working document is unchanged.")),
                        fromUtf8(formatHarvestReport(report)));
}

}  // namespace tallow
