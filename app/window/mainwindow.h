#pragma once
// The program's only window: owns the open database, the atom table, the document state
// (path, modified flag, notes) and the picture-pane state; every command is a slot here.

#include "app/headless/converter.h"
#include "app/headless/notes.h"
#include "atoms/atomtable.h"
#include "core/database.h"

#include <QMainWindow>
#include <QPixmap>
#include <QString>

#include <memory>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QSortFilterProxyModel;
class QTabWidget;
class QTableView;

namespace tallow {

class Prompter;
class RecordTableModel;

class MainWindow : public QMainWindow {
    Q_OBJECT
    friend struct WindowTestAccess;

public:
    // `prompter` (not owned) answers every box and dialog; null means Qt's real dialogs.
    explicit MainWindow(QWidget* parent = nullptr, Prompter* prompter = nullptr);
    ~MainWindow() override;

    // Loads a file into the window, replacing the open database and its notes.
    void openDatabase(const QString& path);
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
    QPlainTextEdit* atomsPane() const { return m_atomsPane; }
    QLabel* imageLabel() const { return m_imageLabel; }
    QScrollArea* imageScrollArea() const { return m_imageScroll; }
    QPlainTextEdit* textPane() const { return m_textPane; }
    QPlainTextEdit* hexPane() const { return m_hexPane; }
    QLabel* statusLabel() const { return m_statusLabel; }
    QActionGroup* sortGroup() const { return m_sortGroup; }
    const QPixmap& currentPicture() const { return m_currentPicture; }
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
    ConverterRunner& converterRunner() { return m_converter; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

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
    // Getting the data out: every listed record as a file, the whole database as SQLite.
    void onExtractRecords();
    void onExportSqlite();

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

    void updateTitle(bool modified);
    void refreshAfterEdit(int recordIndex);
    int currentRecordIndex() const;
    // Selects the table row that shows database record `recordIndex`, if it is listed.
    void selectRecord(int recordIndex);
    void selectFirstRow();
    void clearPanes();
    QString notesPath() const;
    void loadNotes();
    void saveNotes();

    void inspectRecord(int index);
    // The picture step of a selection: fills the Image tab, and logs picture and binary records.
    void inspectPicture(std::uint32_t gid, std::uint8_t typeLetter, ByteView payload);
    void refreshPicture();
    void resetZoom();

    void updateStatusLine();
    void updateTaskbarBadge();

    // The status bar message shown after a successful command.
    void showStatus(const QString& message, int timeoutMs);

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
    QPlainTextEdit* m_atomsPane = nullptr;
    QLabel* m_imageLabel = nullptr;
    QScrollArea* m_imageScroll = nullptr;
    QPlainTextEdit* m_textPane = nullptr;
    QPlainTextEdit* m_hexPane = nullptr;
    QLabel* m_statusLabel = nullptr;
    QPixmap m_currentPicture;
    double m_zoomFactor = 1.0;
    int m_baseFontSize = 0;
    QString m_logPath;
    NotesMap m_notes;

    // Beyond the members every part shares: the dialog seam, the picture converter, and
    // the Sort menu's actions.
    std::unique_ptr<Prompter> m_ownPrompter;
    Prompter* m_prompter = nullptr;
    ConverterRunner m_converter;
    QActionGroup* m_sortGroup = nullptr;
    QAction* m_sortNatural = nullptr;
    QAction* m_sortType = nullptr;
    QAction* m_sortGid = nullptr;
    QAction* m_sortGidDesc = nullptr;
    QAction* m_sortLength = nullptr;
    QAction* m_sortNote = nullptr;
};

}  // namespace tallow
