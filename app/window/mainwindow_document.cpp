// Opening, saving and closing the document, the window title, and the record notes.
#include "app/window/mainwindow.h"

#include "app/headless/filenames.h"
#include "app/window/appsettings.h"
#include "app/window/busywork.h"
#include "app/window/lineview.h"
#include "app/window/pictureview.h"
#include "app/window/picturework.h"
#include "app/window/prompter.h"
#include "app/window/recordtablemodel.h"
#include "app/window/savetarget.h"
#include "app/window/undocommands.h"
#include "core/reader.h"
#include "core/safefile.h"
#include "core/vocabulary.h"
#include "core/writer.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTimer>
#include <QUndoStack>
#include <QUrl>

namespace tallow {

bool MainWindow::openDatabase(const QString& path) {
    // The open document stays as it is until the new file and its notes have loaded.
    LoadedDocument loaded = loadDocument(path);
    if (!loaded.database.valid) {
        QString text = fileProblemText(shownFileName(path), shownFileName(fileNameFromBytes(loaded.database.error)));
        // The reader names the file it could not open; the system knows why.
        const std::string raw = nativePath(path);
        if (loaded.database.error == "cannot open file: " + raw) {
            const QString reason = openFailureReason(raw);
            if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
        }
        // Only a name from the command line can begin with '-': most likely a mistyped switch.
        if (path.startsWith(QLatin1Char('-')))
            //: %1 is the file name given on the command line, which starts with a dash
            text += tr("\nNot a known option. To open a file of this name, use ./%1.").arg(shownFileName(path));
        m_prompter->warning(tr("Open failed"), text);
        return false;
    }
    adoptDocument(path, std::move(loaded));

    // The settings keep text: a name that is not UTF-8 would come back as another name.
    if (!hasKeptBytes(path)) {
        addRecentFile(path);
        setLastFolder(QFileInfo(path).absolutePath());
        rebuildRecentMenu();
    }
    return true;
}

MainWindow::LoadedDocument MainWindow::loadDocument(const QString& path) {
    // The system gets the name's bytes as the user gave them. The stamp is taken first, so
    // that a change made while the file is read shows as a change.
    //: %1 is a file name
    return runBusy(this, tr("Opening %1\u2026").arg(shownFileName(QFileInfo(path).fileName())),
                   [&path] {
                       const std::string name = fileNameBytes(path).toStdString();
                       LoadedDocument result;
                       result.stamp = fileStamp(name);
                       result.database = loadDatabase(name);
                       const QString notes = notesPathFor(path);
                       if (result.database.valid && !notes.isEmpty()) loadNotesFile(notes, result.notes);
                       return result;
                   });
}

void MainWindow::adoptDocument(const QString& path, LoadedDocument&& loaded, const std::vector<std::uint32_t>& gids) {
    closeComparison();  // it compared the document that is now replaced
    m_database = std::move(loaded.database);
    m_notes = std::move(loaded.notes);
    m_filePath = path;
    m_diskStamp = loaded.stamp;
    m_reportedStamp.reset();
    m_notesWritten.clear();
    m_notesNotWritten.clear();
    hideChangedOnDiskBar();
    watchOpenFile();
    // One reset shows the records with their notes.
    m_model->setDatabase(&m_database);
    // The steps of the previous document do not apply to this one.
    m_changedOutsideStack = false;
    m_undoStack->clear();
    updateTitle(false);
    m_revertAction->setEnabled(false);

    std::vector<int> keep;
    for (const std::uint32_t gid : gids)
        if (const std::int64_t index = findRecordByGid(m_database, gid); index >= 0) keep.push_back(static_cast<int>(index));
    if (m_model->rowCount() == 0) clearPanes();
    else if (!keep.empty()) selectRecords(keep);
    if (m_model->rowCount() > 0 && selectedRecordIndexes().empty()) selectFirstRow();
    onSelectionChanged();

    sizeColumnsToData();
    updateStatusLine();
}

void MainWindow::clearPanes() {
    m_atomsPane->clear();
    m_textPane->clear();
    m_hexPane->clear();
    // Nothing of the previous file's picture may come back (Ctrl+wheel would show it).
    m_currentPicture = QImage();
    if (m_pictureWork) m_pictureWork->cancel();
    m_zoomFactor = 1.0;
    m_decoderMessage.clear();
    m_imageLabel->setToolTip(QString());
    m_imageLabel->setText(tr("(no image)"));
    m_imageLabel->setPreview(QImage());
    refreshPicture();
}

void MainWindow::onOpen() {
    if (!confirmUnsavedChanges()) return;
    const QString path = m_prompter->openFileName(tr("Open AOL database"), lastFolder(),
                                                  tr("AOL databases (*.idx *.ind main.* MAIN.*);;All files (*)"));
    if (!path.isEmpty()) openDatabase(path);
}

bool MainWindow::confirmUnsavedChanges() {
    if (!m_modified) return true;
    const auto answer = m_prompter->question(
        tr("Unsaved changes"), tr("This database has unsaved edits. Save before continuing?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    switch (answer) {
    case QMessageBox::Save:
        onSave();
        return !m_modified;
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (busyWorkRunning() || !confirmUnsavedChanges()) {  // busy: a save or a load is still under way
        event->ignore();
        return;
    }
    rememberWindowLayout();
    event->accept();
}

void MainWindow::onSave() {
    if (!m_database.valid) return;
    if (m_filePath.isEmpty()) onSaveAs();
    else saveTo(m_filePath);
}

void MainWindow::onSaveAs() {
    if (!m_database.valid) return;
    saveAsChosenFile();
}

bool MainWindow::saveAsChosenFile() {
    const QString path = m_prompter->saveFileName(tr("Save AOL database as"), m_filePath,
                                                  tr("AOL databases (*.idx);;All files (*)"));
    return !path.isEmpty() && saveTo(path);
}

bool MainWindow::saveTo(const QString& path) {
    // Over the open file: only the version read here (or last written here) is overwritten
    // without asking.
    const bool samePath = path == m_filePath;
    if (samePath || isSameFile(path, m_filePath)) {
        bool saveAs = false;
        if (!confirmOverwriteOfChangedFile(path, saveAs)) return saveAs && saveAsChosenFile();
    }
    // At a new place the notes go with the database, and the target's own sidecar is kept
    // beside its backup instead of being left to describe what it no longer holds.
    const DatabaseSave saved =
        //: %1 is a file name
        runBusy(this, tr("Saving %1\u2026").arg(shownFileName(QFileInfo(path).fileName())), [&] {
            return samePath ? saveDatabaseKeepingNotes(m_database, path)
                            : saveDatabaseWithNotes(m_database, path, &m_notes);
        });
    if (!saved.ok) {
        m_prompter->critical(tr("Save failed"), couldNotWriteText(path, saved.error));
        return false;
    }
    m_filePath = path;
    adoptSavedFile(path);
    // What is on disk now is the state undo and redo come back to as unmodified.
    m_changedOutsideStack = false;
    m_undoStack->setClean();
    updateModifiedFromStack();
    if (!samePath) {
        // The notes beside the new file are the window's, or none.
        m_notesWritten.clear();
        m_notesNotWritten.clear();
        if (!saved.notesOk) {
            for (const auto& [gid, text] : m_notes) m_notesNotWritten.insert(gid);
            warnNotesNotWritten(notesPathFor(path), saved.notesError);
        }
    }
    QString message =
        //: %1 is a file name
        tr("Saved %1").arg(QFileInfo(path).fileName());
    if (!saved.backupPath.isEmpty())
        message +=
            //: %1 is the backup's file name
            tr("  (backup: %1)").arg(QFileInfo(saved.backupPath).fileName());
    showStatus(message, 6000);
    return true;
}

void MainWindow::updateTitle(bool modified) {
    m_modified = modified;
    const QString name =
        m_filePath.isEmpty() ? tr("(no file)") : shownFileName(QFileInfo(m_filePath).fileName());
    //: Window title: %1 is * while there are unsaved edits, %2 the file name
    setWindowTitle(tr("%1%2 - Tallowmere").arg(modified ? QStringLiteral("*") : QString(), name));
    updateTaskbarBadge();
}

// For a change made without an undo step: the steps on the stack no longer fit the records,
// so they go, and the document stays modified until it is saved.
void MainWindow::refreshAfterEdit(int recordIndex) {
    m_changedOutsideStack = true;
    m_undoStack->clear();
    updateModifiedFromStack();
    m_model->refresh();
    sizeColumnsToData();
    updateStatusLine();
    selectRecords({recordIndex});
}

void MainWindow::selectRecord(int recordIndex) { selectRecords({recordIndex}); }

// The current row counts only when it is selected: the view may make a row current on its
// own (when it gets the focus back), and no command may act on a row the user did not pick.
int MainWindow::currentRecordIndex() const {
    if (m_tableView == nullptr || m_tableView->selectionModel() == nullptr || m_proxy == nullptr) return -1;
    const QModelIndex current = m_tableView->selectionModel()->currentIndex();
    if (!current.isValid() || !m_tableView->selectionModel()->isRowSelected(current.row(), QModelIndex())) return -1;
    return m_model->recordIndexAt(m_proxy->mapToSource(current).row());
}

QString MainWindow::notesPath() const { return notesPathFor(m_filePath); }

bool MainWindow::applyNoteChange(std::uint32_t gid, const std::optional<QString>& note, const QString& stepName) {
    const QString text = note.value_or(QString());
    auto setInMemory = [this, gid, &text] {
        if (text.isEmpty()) m_notes.erase(gid);
        else m_notes[gid] = text;
    };
    const QString sidecar = notesPath();
    if (sidecar.isEmpty()) {
        setInMemory();
        return false;
    }
    // Reading and writing the sidecar takes about as long as it has notes: from tens of
    // thousands of them that is a frame several times over, so it runs as busy work.
    constexpr std::size_t kBusyNotes = 20000;
    const auto onSidecar = [&](auto&& work) {
        return runBusyFrom(m_notes.size(), kBusyNotes, this,
                           tr("Saving %1\u2026").arg(shownFileName(QFileInfo(sidecar).fileName())), work);
    };
    if (!stepName.isEmpty()) {
        // A step taken back or again may only replace what this window wrote: a note written
        // meanwhile by another window or program stays, and the window shows it.
        const auto written = m_notesWritten.find(gid);
        const auto shown = m_notes.find(gid);
        const QString expected = written != m_notesWritten.end() ? written->second
                                 : shown != m_notes.end()         ? shown->second
                                                                  : QString();
        NotesMap onDisk;
        const bool read = onSidecar([&] { return loadNotesFile(sidecar, onDisk); });
        const auto there = onDisk.find(gid);
        const QString current = there == onDisk.end() ? QString() : there->second;
        if (current != expected) {
            if (read) m_notes = std::move(onDisk);
            const std::int64_t index = findRecordByGid(m_database, gid);
            const QString record = index >= 0 ? recordName(static_cast<int>(index), gid)
                                              : QStringLiteral("gid 0x") + QString::fromStdString(gidHex8(gid));
            //: %1 is Undo or Redo, %2 names a record, %3 the notes file
            showStatus(tr("%1 left the note of %2 as it is: it was changed in %3 after this window wrote it.")
                           .arg(stepName, record, shownFileName(QFileInfo(sidecar).fileName())),
                       8000);
            return false;
        }
    }
    // Only this change (and notes that could not be written before) replaces a line: notes
    // another window wrote meanwhile stay.
    NotesMap changes{{gid, text}};
    for (const std::uint32_t pending : m_notesNotWritten) {
        const auto it = m_notes.find(pending);
        if (pending != gid) changes[pending] = it == m_notes.end() ? QString() : it->second;
    }
    NotesMap merged;
    QString error;
    if (onSidecar([&] { return updateNotesFile(sidecar, changes, m_notes, merged, &error); })) {
        m_notes = std::move(merged);
        for (const auto& [written, writtenText] : changes) m_notesWritten[written] = writtenText;
        m_notesNotWritten.clear();
        return true;
    }
    setInMemory();
    m_notesNotWritten.insert(gid);
    warnNotesNotWritten(sidecar, error);
    return false;
}

void MainWindow::warnNotesNotWritten(const QString& sidecar, const QString& reason, const QString& consequence) {
    const QString why = reason.isEmpty() ? tr("The system gave no reason.") : reason;
    const QString after = !consequence.isEmpty()
                              ? consequence
                              : tr("The notes stay in this window and are written with the next note "
                                               "change that can be saved.");
    m_prompter->warning(tr("Notes not saved"),
                        couldNotWriteText(shownFileName(sidecar), why) + QStringLiteral("\n\n") + after);
}

void MainWindow::onEditNote() {
    const int index = singleSelectedRecord();
    if (index < 0 || !m_database.valid) return;
    const std::uint32_t gid = m_database.records[static_cast<std::size_t>(index)].gid;
    const auto it = m_notes.find(gid);
    const QString current = it == m_notes.end() ? QString() : it->second;

    // The notes file's name, shortened in the middle when long, so that the dialog fits a
    // small screen; its '&' would otherwise mark the label's access key.
    QString fileName = QFileInfo(notesPath()).fileName();
    constexpr qsizetype kShownNameMax = 48;
    if (fileName.size() > kShownNameMax)
        fileName = fileName.left(kShownNameMax / 2 - 1) + QChar(0x2026) + fileName.right(kShownNameMax / 2);
    fileName.replace(QLatin1Char('&'), QStringLiteral("&&"));
    const QString label =
        //: %1 names a record, %2 is the notes file; keep one & as the access key
        tr("&Note for record %1 (kept in %2, searchable from the Filter box; empty removes the note):")
            .arg(recordName(index, gid), fileName);
    QString answer = current;
    for (;;) {
        bool ok = false;
        answer = m_prompter->multiLineText(tr("Record note"), label, answer, &ok);
        if (!ok) return;
        // The notes file writes a line break as a backslash and n, and reads that pair back
        // as a line break whoever wrote it: a typed one would not come back as typed.
        if (!answer.contains(QStringLiteral("\\n"))) break;
        const auto keep = m_prompter->question(
            tr("Record note"),
            tr("The note contains a backslash followed by n (\\n). The notes file reads that pair as a "
                           "line break, so after the database is reopened the note will show a line break there "
                           "instead.\n\nSave the note as it is?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (keep == QMessageBox::Yes) break;
    }

    const QString note = answer.trimmed();
    const std::optional<QString> wanted = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    const std::optional<QString> previous = it == m_notes.end() ? std::nullopt : std::optional<QString>(it->second);
    if (wanted != previous) {
        // An undoable step; each way it writes the sidecar at once.
        m_undoStack->push(new NoteCommand(*this, index, gid, wanted));
        return;
    }
    // Nothing changed, so nothing is written: the sidecar may hold another window's notes.
    m_model->refresh();
    selectRecord(index);
}

void MainWindow::onRevertToSaved() {
    if (m_filePath.isEmpty() || !m_modified) return;
    const auto answer = m_prompter->question(
        tr("Revert to Saved"),
        //: %1 is a file name
        tr("Discard all unsaved changes and reload %1 from disk?").arg(QFileInfo(m_filePath).fileName()),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) openDatabase(m_filePath);
}

// A database file dropped on the window opens like File > Open, after the unsaved-edits prompt.
void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (busyWorkRunning()) return;
    const QMimeData* mime = event->mimeData();
    if (mime != nullptr && mime->hasUrls() && !mime->urls().isEmpty() && mime->urls().first().isLocalFile())
        event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QMimeData* mime = event->mimeData();
    if (mime == nullptr || !mime->hasUrls() || mime->urls().isEmpty()) return;
    const QUrl url = mime->urls().first();
    if (!url.isLocalFile()) return;
    event->acceptProposedAction();
    // Prompts are modal: they wait until the drag has finished.
    const QString path = url.toLocalFile();
    QTimer::singleShot(0, this, [this, path] {
        if (!busyWorkRunning() && confirmUnsavedChanges()) openDatabase(path);
    });
}

}  // namespace tallow
