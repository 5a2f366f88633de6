#pragma once
// The program's only window: owns the open database, the atom table, the document state
// (path, modified flag, notes) and the picture-pane state; every command is a slot here.

#include "app/headless/converter.h"
#include "app/headless/notes.h"
#include "app/window/lineview.h"
#include "app/window/pictureview.h"
#include "app/window/statustext.h"
#include "atoms/atomtable.h"
#include "core/database.h"
#include "transform/diff.h"
#include "core/safefile.h"

#include <QList>
#include <QMainWindow>
#include <QImage>
#include <QString>

#include <QMap>

#include <memory>
#include <optional>
#include <set>
#include <vector>

class QAction;
class QMenu;
class QSplitter;
class QActionGroup;
class QComboBox;
class QFileSystemWatcher;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QScrollArea;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;
class QTimer;
class QUndoStack;

namespace tallow {

class ComparisonView;
class PaneFindBar;
class PictureWork;
struct PictureResult;
class Prompter;
class ReaderIssuesDialog;
class RecordTableModel;

class MainWindow : public QMainWindow {
    Q_OBJECT
    friend struct WindowTestAccess;
    friend class DocumentCommand;

public:
    // `prompter` (not owned) answers every box and dialog; null means Qt's real dialogs.
    explicit MainWindow(QWidget* parent = nullptr, Prompter* prompter = nullptr);
    ~MainWindow() override;

    // Loads a file into the window, replacing the open database and its notes; false when it
    // could not be opened (the user has been told why).
    bool openDatabase(const QString& path);
    // Writes the database to `path` (with a backup of an existing file); false on failure.
    bool saveTo(const QString& path);
    // True when the caller may go on: nothing unsaved, saved, or discarded.
    bool confirmUnsavedChanges();

    // What tests and start-up look at.
    const Database& database() const { return m_database; }
    const AtomTable& atomTable() const { return m_atomTable; }
    RecordTableModel* recordModel() const { return m_model; }
    QSortFilterProxyModel* sortProxy() const { return m_proxy; }
    QTableView* tableView() const { return m_tableView; }
    QLineEdit* filterEdit() const { return m_filterEdit; }
    QComboBox* typeCombo() const { return m_typeCombo; }
    QTabWidget* tabWidget() const { return m_tabWidget; }
    LineView* atomsPane() const { return m_atomsPane; }
    PictureView* imageLabel() const { return m_imageLabel; }
    QScrollArea* imageScrollArea() const { return m_imageScroll; }
    PicturePane* picturePane() const { return m_imageScroll; }
    LineView* textPane() const { return m_textPane; }
    LineView* hexPane() const { return m_hexPane; }
    StatusText* statusLabel() const { return m_statusLabel; }
    QActionGroup* sortGroup() const { return m_sortGroup; }
    const QImage& currentPicture() const { return m_currentPicture; }
    double zoomFactor() const { return m_zoomFactor; }
    int baseFontSize() const { return m_baseFontSize; }
    const QString& decoderMessage() const { return m_decoderMessage; }
    const QString& logPath() const { return m_logPath; }
    const QString& filePath() const { return m_filePath; }
    bool isModified() const { return m_modified; }
    const NotesMap& notes() const { return m_notes; }
    // The text the taskbar badge shows for the open database ("" hides it).
    QString badgeText() const;

    Prompter* prompter() const { return m_prompter; }
    // Installs another prompter (not owned); null restores Qt's real dialogs.
    void setPrompter(Prompter* prompter);
    ConverterRunner& converterRunner() { return *m_converter; }
    // True while the selected record's picture is being decoded or converted.
    bool pictureBusy() const;

    // The window's conveniences: reader issues, remembered settings, the table's layout.
    // The Reader issues dialog, once it has been shown (null before).
    ReaderIssuesDialog* readerIssuesDialog() const { return m_issuesDialog; }
    QSplitter* splitter() const { return m_splitter; }
    QMenu* recentMenu() const { return m_recentMenu; }
    // Restores the window's remembered size and position; false when none was remembered.
    bool restoreRememberedGeometry();
    // Writes the window's geometry, splitter and hand-set column widths to the settings.
    void rememberWindowLayout();
    // Every change to the open document is a step here; its clean state is the saved state.
    QUndoStack* undoStack() const { return m_undoStack; }
    // The database indexes of the selected rows, ascending.
    std::vector<int> selectedRecordIndexes() const;
    // The comparison beside the table while one is shown (null otherwise).
    ComparisonView* comparisonView() const { return m_comparison; }
    // The bar over the table that says another program changed the open file (hidden while
    // nothing needs saying).
    QFrame* changedOnDiskBar() const { return m_changedBar; }
    // Looks at the open file now instead of when the watcher next reports it.
    void checkOpenFileOnDisk();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onOpen();
    void onAbout();
    void onFilterChanged();
    void onSelectionChanged();
    void onSave();
    void onSaveAs();
    void onSaveAs40();
    void onExportRange();
    void onAddRecord();
    void onDeleteRecord();
    void onEditFlags();
    void onEditNote();
    void onReplaceData();
    void onExportData();
    void onMerge();
    void onHarvest();
    void onReaderIssues();
    void onGoToRecord();
    void onFocusFilter();
    void onExportTable();
    void onOpenRecent(const QString& path);
    void onRevertToSaved();
    void onCopyRows();
    // Getting the data out: every listed record as a file, the whole database as SQLite.
    void onExtractRecords();
    void onExportSqlite();
    void onPackFolder();
    // File > Compare with...: the differences from another database, beside the table.
    void onCompare();

private:
    void buildUi();
    void buildFileMenu();
    void buildEditMenu();
    void buildFilterToolbar();
    void buildTable();
    void buildViewMenu();
    void buildPanes();
    void installWindowIcon();
    void syncSortMenu(int column, Qt::SortOrder order);

    // The open file on disk: what was read or written, the check before a save over it, and
    // the watch for other programs that change it.
    struct LoadedDocument {
        Database database;
        NotesMap notes;
        FileStamp stamp;  // the file as it was when the read began
    };
    LoadedDocument loadDocument(const QString& path);
    // Makes a loaded file the open document, with the selection on the records of `gids`
    // that it holds (the first row when none).
    void adoptDocument(const QString& path, LoadedDocument&& loaded, const std::vector<std::uint32_t>& gids = {});
    // Asks for a file name and saves there; true when the database was written.
    bool saveAsChosenFile();
    // Before a save over the open file: true to go on, false when the file was changed by
    // another program and the user chose otherwise (`saveAs` then tells whether Save As was
    // chosen).
    bool confirmOverwriteOfChangedFile(const QString& path, bool& saveAs);
    // The window now shows the file as written at `path`.
    void adoptSavedFile(const QString& path);
    // Watches the open file (again: a rename may have put another file at its name).
    void watchOpenFile();
    QWidget* buildChangedOnDiskBar();
    void showChangedOnDiskBar();
    void hideChangedOnDiskBar();
    // Reads the open file again, keeping the selection by gid; false when it could not be read.
    bool reloadFromDisk();
    void onReloadChangedFile();

    void updateTitle(bool modified);
    void refreshAfterEdit(int recordIndex);
    int currentRecordIndex() const;
    // Selects the table row that shows database record `recordIndex`, if it is listed.
    void selectRecord(int recordIndex);
    void selectFirstRow();
    void clearPanes();
    QString notesPath() const;
    // Sets or (nullopt) removes one note and writes the sidecar, merged by gid with what is on
    // disk. A step undone or redone (`stepName` "Undo" or "Redo") writes only over the note
    // this window last wrote for the gid; otherwise the sidecar, and the note shown, stay as
    // the sidecar has them. False when nothing was written.
    bool applyNoteChange(std::uint32_t gid, const std::optional<QString>& note, const QString& stepName = QString());
    // Says that a notes sidecar could not be written, why, and what follows (by default: the
    // notes stay in the window).
    void warnNotesNotWritten(const QString& sidecar, const QString& reason, const QString& consequence = QString());

    void inspectRecord(int index);
    // The picture step of a selection: fills the Image tab, and logs picture and binary records.
    void inspectPicture(std::uint32_t gid, std::uint8_t typeLetter, ByteView payload);
    void showPictureResult(std::uint32_t gid, std::uint8_t typeLetter, const PictureResult& result);
    void refreshPicture();
    void resetZoom();
    // Zooms what the shown tab holds, as Ctrl+wheel does: the picture, or a text pane's font.
    void zoomShownTab(int step);
    // The inspector's tabs under a find bar that searches the Atoms, Text and Hex panes.
    QWidget* buildInspectorWithFind();
    void addPaneFindActions(QMenu* menu);

    void updateStatusLine();
    void updateTaskbarBadge();

    // The keyboard's ways around the window and the names assistive technology reads.
    void buildKeyboardAccess();
    // Moves the focus to the next (or previous) region: filter, table, inspector, find bar.
    void cycleRegion(bool forward);
    void stepInspectorTab(int step);
    // The folder a file dialog for this kind of file starts in, and remembering the chosen one.
    QString dialogFolder(const QString& kind) const;
    void rememberDialogFolder(const QString& kind, const QString& chosenPath);

    // The status bar message shown after a successful command.
    void showStatus(const QString& message, int timeoutMs);

    // Undo and redo, and the selection of records.
    void buildUndoActions(QMenu* edit);
    void buildTableContextMenu();
    // The document is modified when a step that changed the records lies between the saved
    // state and now (note steps are saved at once), or after a change made outside the stack.
    void updateModifiedFromStack();
    // Enables the record commands for what is selected.
    void updateRecordActions();
    // The one record a single-record command acts on: the only selected row's, or -1.
    int singleSelectedRecord() const;
    // Empties the panes and says that no record is selected.
    void clearInspector();
    // Selects the rows that show these database records (those listed), the first current.
    void selectRecords(const std::vector<int>& records);
    // The record the panes should show: the current row's when selected, else the first
    // selected row's, else -1.
    int recordToInspect() const;

    Database m_database;
    AtomTable m_atomTable;
    RecordTableModel* m_model = nullptr;
    QSortFilterProxyModel* m_proxy = nullptr;
    QString m_filePath;
    bool m_modified = false;
    QString m_decoderMessage;
    QTableView* m_tableView = nullptr;
    QLineEdit* m_filterEdit = nullptr;
    QComboBox* m_typeCombo = nullptr;
    QTabWidget* m_tabWidget = nullptr;
    LineView* m_atomsPane = nullptr;
    PictureView* m_imageLabel = nullptr;
    PicturePane* m_imageScroll = nullptr;
    LineView* m_textPane = nullptr;
    LineView* m_hexPane = nullptr;
    StatusText* m_statusLabel = nullptr;
    QImage m_currentPicture;
    double m_zoomFactor = 1.0;
    int m_baseFontSize = 0;
    QString m_logPath;
    NotesMap m_notes;

    // Beyond the members every part shares: the dialog seam, the picture converter, and
    // the Sort menu's actions.
    std::unique_ptr<Prompter> m_ownPrompter;
    Prompter* m_prompter = nullptr;
    // Shared with the picture worker, which may finish after a selection moved on.
    std::shared_ptr<ConverterRunner> m_converter = std::make_shared<ConverterRunner>();
    PictureWork* m_pictureWork = nullptr;
    PaneFindBar* m_paneFind = nullptr;
    QActionGroup* m_sortGroup = nullptr;
    QAction* m_sortNatural = nullptr;
    QAction* m_sortType = nullptr;
    QAction* m_sortGid = nullptr;
    QAction* m_sortGidDesc = nullptr;
    QAction* m_sortLength = nullptr;
    QAction* m_sortNote = nullptr;

    // The conveniences' routines and state: columns sized to the data, the table given the
    // room its columns need, palette-derived row colours, recent files and remembered layout.
    // Sizes every column the user has not sized by hand to the widest value it shows now,
    // narrower as well as wider.
    void sizeColumnsToData();
    void fitTableToColumns();
    void updateRowColours();
    void rebuildRecentMenu();
    void restoreRememberedLayout();
    // Selects record `recordIndex`, clearing the filter first when it hides the record.
    bool revealRecord(int recordIndex);
    QString statusLineText() const;
    // The file name of the open database (the one it was read from), readable.
    QString databaseName() const;
    // Rewrites the status line's counts after the filter changed (the era is not recomputed).
    void updateStatusCounts();
    QSplitter* m_splitter = nullptr;
    QMenu* m_recentMenu = nullptr;
    ReaderIssuesDialog* m_issuesDialog = nullptr;
    QString m_eraLabel;
    QMap<int, int> m_userColumnWidths;
    bool m_sizingColumns = false;
    bool m_splitterSetByUser = false;
    bool m_splitterRestored = false;  // sizes from the settings, not yet dragged
    int m_tableWidthWanted = 0;
    QUndoStack* m_undoStack = nullptr;
    bool m_changedOutsideStack = false;
    int m_inspected = -1;  // the record the panes show: -1 none, -2 unknown after a reset
    bool m_selecting = false;
    QAction* m_deleteAction = nullptr;
    QList<QAction*> m_singleRecordActions;
    QAction* m_addAction = nullptr;
    QAction* m_revertAction = nullptr;
    QAction* m_copyAction = nullptr;

    // Comparing with another database: shows (or refreshes) the view for `other`, compares
    // again once the document changed, closes the view, applies B's version of one record.
    void compareWith(std::shared_ptr<const Database> other, const QString& name);
    void compareAgainLater();
    void runQueuedComparison();
    void closeComparison();
    void takeFromComparison(const DiffEntry& entry);
    ComparisonView* m_comparison = nullptr;
    QWidget* m_comparedInspector = nullptr;  // the inspector while the comparison has its place
    bool m_compareQueued = false;
    // The open file on disk.
    FileStamp m_diskStamp;        // the version the window read or last wrote
    std::optional<FileStamp> m_reportedStamp;  // the other program's version already told about
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_diskCheckTimer = nullptr;
    QFrame* m_changedBar = nullptr;
    // The note this window last wrote to the sidecar, by gid (empty: removed).
    NotesMap m_notesWritten;
    // Notes changed in the window that the sidecar could not take yet.
    std::set<std::uint32_t> m_notesNotWritten;
};

// The text of a box about a file that failed: the reason, with the file named when the
// reason does not name it already.
QString fileProblemText(const QString& path, const QString& reason);

}  // namespace tallow
