/*
 * Builds the main window and wires its parts together: menus, filter bar, record table, four
 * inspector panes and status line. RecordTableModel applies the filter, RecordSortProxy orders
 * what is left, and a change of the view's selection calls onSelectionChanged. The build steps
 * depend on one another, since the View menu connects to the table's header and the remembered
 * layout needs the finished splitter and table. Sizes come from two sides, the window's own
 * fitting and the user's dragging, and m_sizingColumns, m_splitterSetByUser and m_splitterRestored
 * keep them apart. Finding a record, by index, gid or reader issue, ends in revealRecord, which
 * clears the filter if it hides the record.
 */
#include "app/window/mainwindow.h"

#include "app/headless/atomtablefile.h"
#include "app/headless/icons.h"
#include "app/window/lineview.h"
#include "app/window/pictureview.h"
#include "app/headless/filenames.h"
#include "app/window/appsettings.h"
#include "app/window/busywork.h"

#include <QSettings>
#include "app/window/columnwidths.h"
#include "app/window/keyrouting.h"
#include "app/window/prompter.h"
#include "app/window/readerissuesdialog.h"
#include "app/window/recordtablemodel.h"
#include "app/window/recordtableview.h"
#include "app/window/tableexport.h"
#include "app/window/theme.h"
#include "core/vocabulary.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStyle>
#include <QSortFilterProxyModel>

#include "app/window/recordsortproxy.h"
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>

#include <algorithm>
#include <functional>

namespace tallow {

namespace {

// Calls `changed` when the watched widget receives an event of one of `types`.
class EventWatch : public QObject {
public:
    // The watched widget is the parent, so the watch is deleted with it and callers need not keep
    // the pointer.
    EventWatch(QWidget* watched, QList<QEvent::Type> types, std::function<void()> changed)
        : QObject(watched), m_types(std::move(types)), m_changed(std::move(changed)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The callback runs before the watched widget handles the event itself. A callback that
        // needs the outcome, such as new sizes after a Resize, has to put its work off, as the
        // splitter's watch does with a zero timer.
        if (m_types.contains(event->type())) m_changed();
        // Returning false lets the event go on to the widget; true would swallow its resize or
        // palette change.
        return false;
    }

private:
    QList<QEvent::Type> m_types;
    std::function<void()> m_changed;
};

}  // namespace

// A null prompter selects the built-in one. Restoring the layout comes after buildUi because it
// touches the splitter, the table and the model. The window's geometry is not restored here but in
// restoreRememberedGeometry, which tells its caller whether it worked.
MainWindow::MainWindow(QWidget* parent, Prompter* prompter) : QMainWindow(parent) {
    setPrompter(prompter);

    const QString atomFile = findAtomTableFile();
    if (!atomFile.isEmpty()) m_atomTable.loadFile(atomFile.toStdString());

    buildUi();
    setWindowTitle(QStringLiteral("Tallowmere"));
    resize(1100, 680);
    installWindowIcon();
    restoreRememberedLayout();
    setAcceptDrops(true);

    // A variable that is set but empty still passes this test and makes m_logPath empty.
    if (qEnvironmentVariableIsSet("AOLDB_LOG")) m_logPath = qEnvironmentVariable("AOLDB_LOG");
}

MainWindow::~MainWindow() {
    // The undo stack reports its clearing when it is destroyed with the other children;
    // by then the window must no longer listen.
    if (m_undoStack != nullptr) m_undoStack->disconnect(this);
}

// A prompter passed in stays the caller's: the window neither copies nor deletes it, so it must
// live as long as it is in use. Null switches to the window's own QtPrompter, made on first need
// and kept for later calls. Either way m_prompter is not null afterwards.
void MainWindow::setPrompter(Prompter* prompter) {
    if (prompter != nullptr) {
        m_prompter = prompter;
        return;
    }
    if (!m_ownPrompter) m_ownPrompter = std::make_unique<QtPrompter>(this);
    m_prompter = m_ownPrompter.get();
}

// Menus appear in the bar in the order they are added: File, Edit, View, Help. The table must
// stand before buildViewMenu, which connects to its header, so it is built between the Edit and
// View menus.
void MainWindow::buildUi() {
    buildFileMenu();
    buildEditMenu();
    buildFilterToolbar();
    buildTable();
    buildViewMenu();
    QMenu* help = menuBar()->addMenu(tr("&Help"));
    QAction* about = new QAction(QIcon::fromTheme(QStringLiteral("help-about")), tr("&About"), this);
    connect(about, &QAction::triggered, this, &MainWindow::onAbout);
    help->addAction(about);
    QAction* aboutQt = new QAction(tr("About &Qt"), this);
    connect(aboutQt, &QAction::triggered, qApp, &QApplication::aboutQt);
    help->addAction(aboutQt);
    buildPanes();
}

void MainWindow::buildFileMenu() {
    // Takes slots without parameters; the checked flag that triggered carries is dropped by the
    // connection.
    auto makeAction = [this](const QString& text, void (MainWindow::*slot)()) {
        QAction* action = new QAction(text, this);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QAction* open = makeAction(tr("&Open..."), &MainWindow::onOpen);
    open->setShortcut(QKeySequence::Open);
    open->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    QAction* save = makeAction(tr("&Save"), &MainWindow::onSave);
    save->setShortcut(QKeySequence::Save);
    save->setIcon(QIcon::fromTheme(QStringLiteral("document-save")));
    QAction* saveAs = makeAction(tr("Save &As..."), &MainWindow::onSaveAs);
    saveAs->setShortcut(QKeySequence::SaveAs);
    saveAs->setIcon(QIcon::fromTheme(QStringLiteral("document-save-as")));
    QAction* exportTable = makeAction(tr("Export &table (CSV/JSON)..."), &MainWindow::onExportTable);
    exportTable->setIcon(QIcon::fromTheme(QStringLiteral("document-export")));
    QAction* saveAs40 = makeAction(tr("Save As AOL &4.0 (down-convert)..."), &MainWindow::onSaveAs40);
    QAction* exportRange = makeAction(tr("Export re&cords to .idx..."), &MainWindow::onExportRange);
    QAction* extract = makeAction(tr("E&xtract records..."), &MainWindow::onExtractRecords);
    QAction* exportSqlite = makeAction(tr("Export as SQ&Lite..."), &MainWindow::onExportSqlite);
    QAction* pack = makeAction(tr("&Pack folder..."), &MainWindow::onPackFolder);
    QAction* merge = makeAction(tr("&Merge files into current..."), &MainWindow::onMerge);
    QAction* harvest = makeAction(tr("&Harvest newer DB into current..."), &MainWindow::onHarvest);
    QAction* compare = makeAction(tr("Compare &with..."), &MainWindow::onCompare);
    QAction* quit = new QAction(QIcon::fromTheme(QStringLiteral("application-exit")), tr("&Quit"), this);
    quit->setShortcut(QKeySequence::Quit);
    // Quitting goes through QWidget::close, so the window gets a close event and can still refuse.
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(open);
    m_recentMenu =
        file->addMenu(QIcon::fromTheme(QStringLiteral("document-open-recent")), tr("Open &Recent"));
    // Needs m_recentMenu to exist, since it begins by clearing that menu. It is called again
    // whenever an entry is removed or the list is cleared.
    rebuildRecentMenu();
    file->addAction(save);
    file->addAction(saveAs);
    file->addAction(saveAs40);
    file->addAction(exportRange);
    file->addAction(exportTable);
    file->addAction(extract);
    file->addAction(exportSqlite);
    file->addAction(pack);
    file->addSeparator();
    file->addAction(merge);
    file->addAction(harvest);
    file->addAction(compare);
    file->addSeparator();
    file->addAction(quit);
}

void MainWindow::buildEditMenu() {
    QMenu* edit = menuBar()->addMenu(tr("&Edit"));
    buildUndoActions(edit);
    // Creates an action and appends it to the Edit menu at once, so the order of the calls below
    // is the order of the menu.
    auto add = [this, edit](const QString& text, void (MainWindow::*slot)()) {
        QAction* action = new QAction(text, this);
        connect(action, &QAction::triggered, this, slot);
        edit->addAction(action);
        return action;
    };
    m_addAction = add(tr("&Add record..."), &MainWindow::onAddRecord);
    m_deleteAction = add(tr("&Delete record"), &MainWindow::onDeleteRecord);
    edit->addSeparator();
    // The elements of a braced list are evaluated from left to right, so these four calls also add
    // their menu items in the order written. Passing them as function arguments would not
    // guarantee that.
    m_singleRecordActions = {add(tr("Edit &flags..."), &MainWindow::onEditFlags),
                             add(tr("Record &note..."), &MainWindow::onEditNote),
                             add(tr("Replace da&ta..."), &MainWindow::onReplaceData),
                             add(tr("&Export data..."), &MainWindow::onExportData)};
    edit->addSeparator();
    m_copyAction = add(tr("&Copy rows"), &MainWindow::onCopyRows);
    addPaneFindActions(edit);
}

// Both controls report to onFilterChanged, which reads the text and the type together, so neither
// handler has to know which one changed.
void MainWindow::buildFilterToolbar() {
    QToolBar* bar = addToolBar(tr("Filter"));
    bar->setMovable(false);
    auto* filterLabel = new QLabel(tr("  Fi&lter: "), bar);
    bar->addWidget(filterLabel);
    m_filterEdit = new QLineEdit(bar);
    // The letter after & in the label works as a keyboard shortcut for the field because of this
    // buddy link; a label cannot take the input itself.
    filterLabel->setBuddy(m_filterEdit);
    m_filterEdit->setPlaceholderText(
        tr("search: text, gid dec/0xhex, type, note, bytes (\"8c 16\"), atom #"));
    m_filterEdit->setClearButtonEnabled(true);
    m_filterEdit->setMaximumWidth(260);
    passIdleUndoKeysOn(m_filterEdit);
    bar->addWidget(m_filterEdit);
    auto* typeLabel = new QLabel(tr("  T&ype: "), bar);
    bar->addWidget(typeLabel);
    m_typeCombo = new QComboBox(bar);
    typeLabel->setBuddy(m_typeCombo);
    // QT_TR_NOOP marks the literals for the translation tools without translating them; the
    // tr(text) in the loop looks them up at run time. The letter 0 stands for no restriction on
    // the type.
    const std::pair<const char*, char> types[] = {{QT_TR_NOOP("all"), 0},        {QT_TR_NOOP("atoms (a)"), 'a'},
                                                  {QT_TR_NOOP("picture (p)"), 'p'}, {QT_TR_NOOP("text (t)"), 't'},
                                                  {QT_TR_NOOP("binary (b)"), 'b'},  {QT_TR_NOOP("list (l)"), 'l'}};
    for (const auto& [text, letter] : types)
        m_typeCombo->addItem(QIcon(), tr(text), QVariant::fromValue(QChar::fromLatin1(letter)));
    m_typeCombo->setCurrentIndex(0);
    bar->addWidget(m_typeCombo);
    // Connected after the combo box is filled. Adding the first item to an empty box changes its
    // current index, and onFilterChanged would then use m_model and m_proxy, which buildTable has
    // yet to create.
    connect(m_filterEdit, &QLineEdit::textChanged, this, &MainWindow::onFilterChanged);
    connect(m_typeCombo, &QComboBox::currentIndexChanged, this, &MainWindow::onFilterChanged);
}

void MainWindow::buildTable() {
    m_model = new RecordTableModel(this);
    auto* proxy = new RecordSortProxy(this);
    m_proxy = proxy;
    // A filter or a sort through millions of records leaves the window painted, busy.
    m_model->setLongWorkRunner(
        [this](const std::function<void()>& work) { runBusyWork(this, tr("Filtering records\u2026"), work); });
    proxy->setLongWorkRunner(
        [this](const std::function<void()>& work) { runBusyWork(this, tr("Sorting records\u2026"), work); });
    m_model->setNotes(&m_notes);
    m_proxy->setSourceModel(m_model);
    // Sorting is set to read the model's SortRole instead of the displayed text, in which "10"
    // would come before "9".
    m_proxy->setSortRole(RecordTableModel::SortRole);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);

    m_tableView = new RecordTableView(this);
    m_tableView->setModel(m_proxy);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->verticalHeader()->hide();
    // Fixed row heights and a bounded sample for column widths: the view never measures
    // every row of a large database.
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The height is worked out once from the font, with 6 pixels of air: a font 17 pixels high
    // gives rows of 23.
    m_tableView->verticalHeader()->setDefaultSectionSize(m_tableView->fontMetrics().height() + 6);
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_tableView->horizontalHeader()->setResizeContentsPrecision(100);
    // Widths the user drags are kept (and remembered); the window's own sizing is not.
    connect(m_tableView->horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int width) {
                // setColumnWidth emits sectionResized just as a drag does, so sizeColumnsToData
                // raises m_sizingColumns around its own calls. Without this test its computed
                // widths would be stored as the user's and would override later sizing to new
                // data.
                if (!m_sizingColumns) m_userColumnWidths[column] = width;
            });
    // The window hears of an application-wide palette change before the table takes it on.
    new EventWatch(m_tableView, {QEvent::PaletteChange, QEvent::StyleChange}, [this] {
        if (m_model != nullptr) updateRowColours();
    });
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSortingEnabled(true);
    // With sorting enabled, a changed indicator also sorts the view, so this sets the starting
    // order as well as the arrow.
    m_tableView->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    // setModel gives the view a new selection model, so these connections have to come after it.
    // Another setModel call would leave them tied to the old selection model.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MainWindow::onSelectionChanged);
    // The panes and the record commands follow the selection, not only the current row.
    connect(m_tableView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &MainWindow::onSelectionChanged);
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_inspected = -2; });
    // Whatever changes the listed rows (a filter, an edit, a note under a filter, an undo)
    // changes the count the status line gives.
    connect(m_model, &QAbstractItemModel::modelReset, this, &MainWindow::updateStatusCounts);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &MainWindow::updateStatusCounts);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &MainWindow::updateStatusCounts);
    buildTableContextMenu();
}

// The sort items act on the proxy directly, while clicks on the header arrive through
// sortIndicatorChanged and syncSortMenu, which moves the check mark to match.
void MainWindow::buildViewMenu() {
    QMenu* view = menuBar()->addMenu(tr("&View"));
    QMenu* sort = view->addMenu(tr("&Sort"));
    m_sortGroup = new QActionGroup(this);
    // At most one item is checked: none when the order in force has no item of its own.
    m_sortGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);

    // Column -1 asks for the source model's own order. clearTypeFirst drops a letter set earlier
    // by the "Type first" submenu, so that plain type order is not still led by the type chosen
    // there.
    auto addSort = [this, sort](const QString& text, int column, Qt::SortOrder order, bool clearTypeFirst) {
        QAction* action = new QAction(text, m_sortGroup);
        action->setCheckable(true);
        sort->addAction(action);
        connect(action, &QAction::triggered, this, [this, action, column, order, clearTypeFirst] {
            action->setChecked(true);  // choosing the checked item again keeps it checked
            m_proxy->sort(column, order);
            // Takes the arrow off the header, since no column is sorted now. The changed indicator
            // also reaches syncSortMenu with column -1, which checks the natural order item.
            if (column == -1) m_tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
            if (clearTypeFirst) m_model->setTypeFirst(0);
        });
        return action;
    };
    m_sortNatural = addSort(tr("&Natural (file) order"), -1, Qt::AscendingOrder, true);
    // Checked by hand because buildTable set the header's indicator before syncSortMenu was
    // connected to it, so no signal has marked an item for the starting order.
    m_sortNatural->setChecked(true);
    sort->addSeparator();
    m_sortType = addSort(tr("By &type"), RecordTableModel::ColType, Qt::AscendingOrder, true);
    m_sortGid = addSort(tr("By &GID"), RecordTableModel::ColGid, Qt::AscendingOrder, false);
    m_sortGidDesc =
        addSort(tr("By GID &descending"), RecordTableModel::ColGid, Qt::DescendingOrder, false);
    m_sortLength =
        addSort(tr("By &length (largest)"), RecordTableModel::ColLength, Qt::DescendingOrder, false);
    m_sortNote = addSort(tr("By n&ote"), RecordTableModel::ColNote, Qt::AscendingOrder, false);

    QMenu* typeFirst = sort->addMenu(tr("Type &first"));
    // These items are not checkable and stay out of m_sortGroup, so choosing one puts no check
    // mark on it.
    for (char letter : {'a', 'p', 't', 'b', 'l'}) {
        const QString name = QString::fromStdString(typeName(static_cast<std::uint8_t>(letter)));
        //: Sort menu item: %1 is a record type name (atoms, picture, ...)
        QAction* action = new QAction(tr("By %1 first").arg(name), this);
        typeFirst->addAction(action);
        connect(action, &QAction::triggered, this, [this, letter] {
            // The model is given the letter before the sort is asked for, so the sort by type
            // already works with the new choice.
            m_model->setTypeFirst(static_cast<std::uint8_t>(letter));
            m_proxy->sort(RecordTableModel::ColType, Qt::AscendingOrder);
        });
    }

    connect(m_tableView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &MainWindow::syncSortMenu);

    view->addSeparator();
    QAction* focusFilter =
        new QAction(QIcon::fromTheme(QStringLiteral("edit-find")), tr("&Filter records"), this);
    focusFilter->setShortcut(QKeySequence::Find);
    connect(focusFilter, &QAction::triggered, this, &MainWindow::onFocusFilter);
    view->addAction(focusFilter);
    QAction* goTo = new QAction(QIcon::fromTheme(QStringLiteral("go-jump")), tr("&Go to record..."), this);
    goTo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(goTo, &QAction::triggered, this, &MainWindow::onGoToRecord);
    view->addAction(goTo);
    QAction* issues =
        new QAction(QIcon::fromTheme(QStringLiteral("dialog-warning")), tr("Reader &issues..."), this);
    connect(issues, &QAction::triggered, this, &MainWindow::onReaderIssues);
    view->addAction(issues);
    view->addSeparator();
    addThemeMenu(view);

    // Zoom from the keyboard and the menu, as Ctrl+wheel zooms over the shown tab.
    view->addSeparator();
    QAction* zoomIn = view->addAction(QIcon::fromTheme(QStringLiteral("zoom-in")), tr("&Zoom In"));
    // On many keyboards plus is Shift with the equals key, so Ctrl+= is accepted too and zooming
    // in needs no Shift.
    zoomIn->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    connect(zoomIn, &QAction::triggered, this, [this] { zoomShownTab(1); });
    QAction* zoomOut = view->addAction(QIcon::fromTheme(QStringLiteral("zoom-out")), tr("Zoom &Out"));
    zoomOut->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    connect(zoomOut, &QAction::triggered, this, [this] { zoomShownTab(-1); });
    QAction* actualSize =
        view->addAction(QIcon::fromTheme(QStringLiteral("zoom-original")), tr("&Actual Size"));
    actualSize->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    connect(actualSize, &QAction::triggered, this, &MainWindow::resetZoom);
    // Each selection starts at 100% unless this is on; kept in the settings, off at first.
    QAction* fit = view->addAction(tr("Fit &Pictures to Window"));
    fit->setObjectName(QStringLiteral("fitPicturesAction"));
    fit->setCheckable(true);
    // The stored value is applied before toggled is connected, so starting the program does not
    // write the setting back.
    fit->setChecked(openSettings()->value(QStringLiteral("view/fitPictures"), false).toBool());
    connect(fit, &QAction::toggled, this,
            [](bool on) { openSettings()->setValue(QStringLiteral("view/fitPictures"), on); });
}

// The menu names the order in force. Both GID columns sort by gid; index and offset order
// ascending are file order; an order no item names leaves every item unchecked.
void MainWindow::syncSortMenu(int column, Qt::SortOrder order) {
    // Runs on a change of the header's indicator. For example, GID descending finds m_sortGidDesc,
    // while type descending finds no item and leaves action null, which clears the check mark
    // below.
    const bool ascending = order == Qt::AscendingOrder;
    QAction* action = nullptr;
    switch (column) {
    case -1: action = m_sortNatural; break;
    case RecordTableModel::ColIndex:
    case RecordTableModel::ColOffset: action = ascending ? m_sortNatural : nullptr; break;
    case RecordTableModel::ColGid:
    case RecordTableModel::ColGidHex: action = ascending ? m_sortGid : m_sortGidDesc; break;
    case RecordTableModel::ColType: action = ascending ? m_sortType : nullptr; break;
    case RecordTableModel::ColNote: action = ascending ? m_sortNote : nullptr; break;
    // The reverse of the cases above: the length item sorts largest first, so descending has an
    // item and ascending has none.
    case RecordTableModel::ColLength: action = ascending ? nullptr : m_sortLength; break;
    default: break;
    }
    if (action != nullptr) {
        // setChecked emits toggled but not triggered, so marking the item does not start another
        // sort. The group unchecks the item marked before.
        action->setChecked(true);
    } else if (QAction* checked = m_sortGroup->checkedAction()) {
        checked->setChecked(false);
    }
}

void MainWindow::buildPanes() {
    // The desktop's own fixed-width font.
    QFont paneFont = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // pointSize is -1 for a font whose size is given in pixels; 9 points is used then.
    m_baseFontSize = paneFont.pointSize() > 0 ? paneFont.pointSize() : 9;
    // Explicit, so that the panes start at exactly the size Ctrl+0 returns to.
    paneFont.setPointSize(m_baseFontSize);

    auto makePane = [this, &paneFont] {
        auto* pane = new LineView(this);
        pane->setFont(paneFont);
        return pane;
    };
    m_tabWidget = new QTabWidget(this);
    m_atomsPane = makePane();
    m_imageScroll = new PicturePane(this);
    m_imageLabel = new PictureView(tr("(no image)"), m_imageScroll);
    m_imageLabel->setAlignment(Qt::AlignCenter);
    // Plain text keeps the label from interpreting what it shows as markup.
    m_imageLabel->setTextFormat(Qt::PlainText);
    m_imageScroll->setWidget(m_imageLabel);
    m_imageScroll->setAlignment(Qt::AlignCenter);
    // The label keeps its own size inside the scroll area, so a picture larger than the pane
    // scrolls instead of being fitted to it.
    m_imageScroll->setWidgetResizable(false);
    m_textPane = makePane();
    m_hexPane = makePane();
    m_tabWidget->addTab(m_atomsPane, tr("Atoms"));
    m_tabWidget->addTab(m_imageScroll, tr("Image"));
    m_tabWidget->addTab(m_textPane, tr("Text"));
    m_tabWidget->addTab(m_hexPane, tr("Hex"));

    // A scroll area gets its mouse and wheel events through its viewport, so the filters sit there
    // and not on the panes. Over a picture those events reach the label first, so it has a filter
    // of its own.
    m_imageScroll->viewport()->installEventFilter(this);
    m_atomsPane->viewport()->installEventFilter(this);
    m_textPane->viewport()->installEventFilter(this);
    m_hexPane->viewport()->installEventFilter(this);
    m_imageLabel->installEventFilter(this);


    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // The order of the two calls fixes the indexes used with sizes and setSizes: 0 is the table's
    // side, 1 the inspector's.
    splitter->addWidget(buildChangedOnDiskBar());
    splitter->addWidget(buildInspectorWithFind());
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 4);
    setCentralWidget(splitter);
    m_splitter = splitter;
    // Only a drag of the handle emits this; the window's own sizing does not.
    // Sizes remembered from another run may hide a side: once the splitter is laid out, the
    // table keeps at least a third of its width and the inspector at least a fifth.
    new EventWatch(splitter, {QEvent::Resize, QEvent::Show}, [this] {
        // The limits apply to sizes that came from the settings; once the user drags the handle
        // the flag is false and the sizes are left alone.
        if (!m_splitterRestored) return;
        // Put off to the event loop because the watch runs before the splitter has handled its own
        // Resize or Show, when sizes would still give the old values.
        QTimer::singleShot(0, this, [this] {
            const QList<int> sizes = m_splitter->sizes();
            const int total = sizes.size() == 2 ? sizes[0] + sizes[1] : 0;
            // Looks again at the flag, since a drag may have come between the event and the timer,
            // and gives up while the splitter is hidden or has no width to share.
            if (!m_splitterRestored || total <= 0 || !m_splitter->isVisible()) return;
            const int table = std::clamp(sizes[0], (total + 2) / 3, total - (total + 4) / 5);
            // Both limits round up: of 1000 pixels the table gets at least 334 and at most 800. A
            // remembered width of 100 therefore becomes 334, 900 becomes 800, and 500 stays
            // without a call to setSizes.
            if (table != sizes[0]) m_splitter->setSizes({table, total - table});
        });
    });
    connect(splitter, &QSplitter::splitterMoved, this, [this] {
        // From here on fitTableToColumns leaves the splitter alone, and rememberWindowLayout
        // stores its state for the next run.
        m_splitterSetByUser = true;
        m_splitterRestored = false;
    });

    // It names the open file, which may look like markup: StatusText shows plain text.
    m_statusLabel = new StatusText(tr("No file loaded."), this);
    // Widgets added this way are covered while a temporary message from showStatus is up, and come
    // back when it goes.
    statusBar()->addWidget(m_statusLabel, 0);
    buildKeyboardAccess();
}

void MainWindow::installWindowIcon() { setWindowIcon(QIcon(QPixmap::fromImage(windowIconImage()))); }

void MainWindow::onAbout() {
    m_prompter->about(
        tr("About Tallowmere"),
        //: %1 is the program's version, %2 the version of Qt
        tr("Tallowmere %1\n\nEdits and inspects AOL client record databases (AOLDB-25 files such as "
                       "main.idx).\n\nCopyright \u00a9 The Tallowmere developers\nLicence: MIT\n\nBuilt with Qt %2.")
            .arg(QStringLiteral(TALLOWMERE_VERSION), QString::fromLatin1(qVersion())));
}

// Runs for edits of the text, for a new type, and directly from revealRecord, which blocks both
// signals. The combo box's data gives the type letter, or 0 for "all".
void MainWindow::onFilterChanged() {
    const QChar letter = m_typeCombo->currentData(Qt::UserRole).toChar();
    m_model->setFilter(m_filterEdit->text(), static_cast<std::uint8_t>(letter.toLatin1()));
    selectFirstRow();
    updateStatusCounts();
    onSelectionChanged();  // a filter that matches nothing leaves no record to show
}

// Uses the proxy's row 0, which is the first record in the order shown and not the first in the
// file. With no rows left it does nothing, so onFilterChanged calls onSelectionChanged itself.
void MainWindow::selectFirstRow() {
    // Not selectRow, which would add to the selection while Ctrl or Shift is held.
    if (m_proxy->rowCount() > 0)
        m_tableView->selectionModel()->setCurrentIndex(m_proxy->index(0, 0), QItemSelectionModel::ClearAndSelect |
                                                                                  QItemSelectionModel::Rows);
}

// The message disappears after timeoutMs milliseconds; 0 keeps it until another message replaces
// it or it is cleared.
void MainWindow::showStatus(const QString& message, int timeoutMs) { statusBar()->showMessage(message, timeoutMs); }

// Puts the path on a line above the reason unless the reason already names it. For "/a/main.idx"
// and "No space left" the result is "/a/main.idx:", a line break and "No space left".
QString fileProblemText(const QString& path, const QString& reason) {
    if (reason.contains(path)) return reason;
    return path + QStringLiteral(":\n") + reason;
}

// ---- Columns and the table's room ----

void MainWindow::sizeColumnsToData() {
    constexpr int kNoteColumnMaximum = 320;
    // Font and locale are copied out of the table here, on the window's thread, because widgets
    // must not be used from the other thread the work may run on.
    const QFont font = m_tableView->font();
    const QFontMetrics metrics(font);
    const QLocale locale = m_tableView->locale();
    // A pass over every record and note: busy work from as many records as a filter is.
    const QStringList widest =
        runBusyFrom(m_database.records.size(), m_model->longWorkFrom(), this, tr("Updating the table\u2026"), [&] {
            // Metrics of its own: the work may run on another thread.
            const QFontMetrics measure(font);
            return widestColumnTexts(m_database, &m_notes, locale, 60,
                                     [&measure](const QString& text) { return qreal(measure.horizontalAdvance(text)); });
        });
    QHeaderView* header = m_tableView->horizontalHeader();
    QStyle* style = m_tableView->style();
    // What the item delegate adds around a text, with a little air.
    const int margin = 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_tableView) + 1) + 8;
    // Added to the type column alone, whose cells show an icon beside the text: a 16-pixel icon
    // takes 24.
    const int iconRoom = style->pixelMetric(QStyle::PM_SmallIconSize, nullptr, m_tableView) + 8;

    // Marks the width changes below as the window's own, so the sectionResized handler does not
    // store them as the user's.
    m_sizingColumns = true;
    for (int column = 0; column < RecordTableModel::ColumnCount; ++column) {
        // The steps go from weakest to strongest: measured text, cap for notes, room for the
        // header's title, then the user's width. A note column measured at 514 is cut to 320, but
        // a width of 450 chosen by the user wins. value gives an empty text for a missing entry,
        // and the header's hint then sets the width.
        int width = metrics.horizontalAdvance(widest.value(column)) + margin;
        if (column == RecordTableModel::ColType) width += iconRoom;
        if (column == RecordTableModel::ColNote) width = std::min(width, kNoteColumnMaximum);
        width = std::max(width, header->sectionSizeHint(column));
        const auto chosen = m_userColumnWidths.constFind(column);
        if (chosen != m_userColumnWidths.cend()) width = chosen.value();
        m_tableView->setColumnWidth(column, width);
    }
    m_sizingColumns = false;
    // Has to follow the loop, because it adds up the column widths just set.
    fitTableToColumns();
}

void MainWindow::fitTableToColumns() {
    // Starts with what surrounds the columns. The scroll bar's size hint is used instead of its
    // present width, so its room is counted even while it is hidden.
    int wanted = 2 * m_tableView->frameWidth() + m_tableView->verticalScrollBar()->sizeHint().width() + 2;
    for (int column = 0; column < m_proxy->columnCount(); ++column)
        if (!m_tableView->isColumnHidden(column)) wanted += m_tableView->columnWidth(column);
    // Stored before the early returns, so the wanted width stays current even when the user's
    // splitter position is kept; resizeEvent tests it.
    m_tableWidthWanted = wanted;
    if (m_splitterSetByUser) return;
    const int available = m_splitter->width() - m_splitter->handleWidth();
    // Before the first layout the splitter may have no width to share; a later resize tries again.
    if (available <= 0) return;
    // Room for every column, but the inspector keeps at least a good third of the window.
    const int table = std::clamp(wanted, available * 30 / 100, available * 62 / 100);
    // With 1000 pixels available the table gets between 300 and 620: columns wanting 800 get 620
    // and scroll sideways, and columns wanting 200 still get 300.
    m_splitter->setSizes({table, available - table});
}

void MainWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // Skips the fit until a positive width has been worked out. After that a resize shares the
    // room anew, unless the user has placed the handle.
    if (m_tableWidthWanted > 0) fitTableToColumns();
}

// ---- Row colours ----

void MainWindow::updateRowColours() {
    const QColor base = m_tableView->palette().color(QPalette::Base);
    // Lightness runs from 0 to 255, so 128 divides light themes from dark ones.
    if (base.lightness() >= 128) {
        m_model->setRowColours(QColor(170, 0, 0), QColor(135, 95, 0));  // 4.5:1 on the alternate rows too
    } else {
        // On a dark base the same hues, light enough to read.
        const int lightness = std::clamp(255 - base.lightness() / 2, 160, 200);
        // For the dark bases that get here, the first colour's lightness lies between 192 and 200:
        // a base of 127 gives 255 - 63 = 192, and one of 30 gives 240, cut to 200. The second
        // colour is 20 darker.
        m_model->setRowColours(QColor::fromHsl(0, 200, lightness), QColor::fromHsl(43, 200, lightness - 20));
    }
    // Rows are drawn on the viewport, so the repaint is asked of it and not of the view.
    m_tableView->viewport()->update();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The model is tested because a change event may come before buildTable has made it, and
    // updateRowColours uses it without a test.
    if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && m_model != nullptr)
        updateRowColours();
}

// ---- Recent files and the remembered layout ----

void MainWindow::rebuildRecentMenu() {
    // Also deletes the old actions, which belong to the menu, along with their connections.
    m_recentMenu->clear();
    const QStringList files = recentFiles();
    for (int i = 0; i < files.size(); ++i) {
        const QString path = files[i];
        QString label = QDir::toNativeSeparators(path);
        // A single & in a menu text marks the shortcut letter and is not shown; doubled, it
        // appears as itself, so "R&D" is written "R&&D".
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The first nine entries get the shortcuts 1 to 9 and the tenth gets 0.
        QAction* action = m_recentMenu->addAction(QStringLiteral("&%1 ").arg((i + 1) % 10) + label);
        action->setData(path);
        connect(action, &QAction::triggered, this, [this, path] { onOpenRecent(path); });
    }
    if (files.isEmpty()) {
        // An empty list shows one disabled entry and leaves out the separator and the clearing
        // command.
        m_recentMenu->addAction(tr("(none)"))->setEnabled(false);
        return;
    }
    m_recentMenu->addSeparator();
    QAction* clear = m_recentMenu->addAction(tr("&Clear list"));
    connect(clear, &QAction::triggered, this, [this] {
        clearRecentFiles();
        rebuildRecentMenu();
    });
}

void MainWindow::onOpenRecent(const QString& path) {
    // Asked before anything changes: if the user declines, the open database and the recent list
    // stay as they are.
    if (!confirmUnsavedChanges()) return;
    // An entry that no longer opens goes, once the user has been told why.
    if (!openDatabase(path)) {
        removeRecentFile(path);
        rebuildRecentMenu();
    }
}

void MainWindow::restoreRememberedLayout() {
    const QByteArray splitterState = rememberedBytes(QStringLiteral("window/splitter"));
    // restoreState returns false for data it cannot read; the splitter is then fitted to the
    // columns as on a first run.
    if (!splitterState.isEmpty() && m_splitter->restoreState(splitterState)) {
        // Kept usable from its first layout on, until the user drags the handle.
        m_splitterSetByUser = true;
        m_splitterRestored = true;
        // A side can no longer be dragged shut, so neither the table nor the inspector can vanish
        // behind the handle.
        for (int side = 0; side < m_splitter->count(); ++side) m_splitter->setCollapsible(side, false);
    }
    m_userColumnWidths = rememberedColumnWidths();
    // Entries for columns that do not exist are not applied, but they stay in the map and are
    // written back by rememberWindowLayout.
    for (auto it = m_userColumnWidths.cbegin(); it != m_userColumnWidths.cend(); ++it)
        if (it.key() < RecordTableModel::ColumnCount) m_tableView->setColumnWidth(it.key(), it.value());
    // Sets the colours for the palette in force at the start; change events report later changes.
    updateRowColours();
}

// Returns false when nothing is stored or Qt rejects it, so the caller knows the window still has
// its default size. True means a stored geometry was applied, corrected where needed.
bool MainWindow::restoreRememberedGeometry() {
    const QByteArray saved = rememberedBytes(QStringLiteral("window/geometry"));
    if (saved.isEmpty() || !restoreGeometry(saved)) return false;
    // Remembered on another screen, or shrunk to nothing: the window comes back whole and
    // on a screen that is there now.
    const QScreen* screen = QGuiApplication::screenAt(geometry().center());
    // The window's centre lies on no present screen, for instance after a monitor was unplugged.
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return true;
    const QRect available = screen->availableGeometry();
    // The smallest size accepted is 640 by 400, or the screen's own size where that is smaller.
    const QSize usable(std::min(640, available.width()), std::min(400, available.height()));
    QRect frame = this->geometry();
    // Grows the window first and limits it to the screen second. The clamps below rely on the
    // result being no larger than the screen; otherwise their upper bound would fall below the
    // lower one.
    frame.setSize(frame.size().expandedTo(usable).boundedTo(available.size()));
    // QRect::right is left + width - 1, hence the + 1. On a screen from 0 to 1919, a window 640
    // wide may start at 1280 at the furthest.
    frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() + 1 - frame.width()));
    frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() + 1 - frame.height()));
    if (frame != this->geometry()) setGeometry(frame);
    return true;
}

void MainWindow::rememberWindowLayout() {
    rememberBytes(QStringLiteral("window/geometry"), saveGeometry());
    // A splitter the user has not placed is not stored, because restoring a state turns off
    // fitting to the columns for the whole next run.
    if (m_splitterSetByUser) rememberBytes(QStringLiteral("window/splitter"), m_splitter->saveState());
    rememberColumnWidths(m_userColumnWidths);
}

// ---- Finding records ----

void MainWindow::onFocusFilter() {
    m_filterEdit->setFocus(Qt::ShortcutFocusReason);
    // Selects the old filter text so that typing replaces it.
    m_filterEdit->selectAll();
}

// Takes an index into the database's records, not a row of the table. Returns false for an index
// out of range; otherwise it selects the record and centres it, even if the filter had to be
// cleared first.
bool MainWindow::revealRecord(int recordIndex) {
    if (recordIndex < 0 || static_cast<std::size_t>(recordIndex) >= m_database.records.size()) return false;
    bool listed = false;
    // Searches the model's rows, which hold what the filter lets through, and stops at the first
    // match.
    for (int row = 0, rows = m_model->rowCount(); row < rows && !listed; ++row)
        listed = m_model->recordIndexAt(row) == recordIndex;
    if (!listed) {
        {
            // Clearing the text and resetting the type would each run onFilterChanged, filtering
            // twice. The blockers end with this scope, and the single call after it applies both
            // changes together.
            const QSignalBlocker blockText(m_filterEdit);
            const QSignalBlocker blockType(m_typeCombo);
            m_filterEdit->clear();
            m_typeCombo->setCurrentIndex(0);
        }
        onFilterChanged();
        //: %1 is a record index
        showStatus(tr("The filter was cleared to show record %1.").arg(recordIndex), 6000);
    }
    selectRecord(recordIndex);
    // Comes after selectRecord because it scrolls to the current index.
    m_tableView->scrollTo(m_tableView->currentIndex(), QAbstractItemView::PositionAtCenter);
    return true;
}

void MainWindow::onGoToRecord() {
    const QString title = tr("Go to record");
    if (!m_database.valid) {
        m_prompter->information(title, tr("Open a database first."));
        return;
    }
    const qsizetype count = static_cast<qsizetype>(m_database.records.size());
    bool ok = false;
    const QString answer =
        //: %1 is the highest record index; keep 0x
        m_prompter->text(title, tr("Record index (0 to %1), or gid as 0x followed by hex digits:")
                                    .arg(count - 1),
                         QString(), &ok)
            .trimmed();
    // Cancelling and leaving the field blank both end quietly, without a warning.
    if (!ok || answer.isEmpty()) return;

    if (answer.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        bool isHex = false;
        // The digits after the prefix are read as base 16, so "0x1F" looks for gid 31. A bare
        // "0x", other characters or a value beyond 32 bits fail to convert and are reported as not
        // being a gid.
        const uint gid = answer.mid(2).toUInt(&isHex, 16);
        const std::int64_t index = isHex ? findRecordByGid(m_database, gid) : -1;
        if (!isHex) m_prompter->warning(title,
            //: %1 is what the user typed
            tr("Not a gid: %1").arg(answer));
        else if (index < 0)
            m_prompter->warning(title,
                                //: %1 is a gid in hex
                                tr("No record has gid %1.").arg(QString::fromStdString(gidText(gid))));
        else revealRecord(static_cast<int>(index));
        return;
    }
    bool isNumber = false;
    // Read as 64 bits and compared with the record count before the cast to int, so a huge number
    // is reported as missing instead of wrapping round to another record. "-3" also converts and
    // gets that message.
    const qlonglong index = answer.toLongLong(&isNumber, 10);
    if (!isNumber) m_prompter->warning(title,
                                   //: %1 is what the user typed
                                   tr("Not a record index or a gid: %1").arg(answer));
    else if (index < 0 || index >= count)
        //: %1 is the index asked for, %2 the number of records
        m_prompter->warning(title, tr("No record %1: the database has %2 records.").arg(index).arg(count));
    else revealRecord(static_cast<int>(index));
}

void MainWindow::onReaderIssues() {
    if (!m_database.valid) {
        m_prompter->information(tr("Reader issues"), tr("Open a database first."));
        return;
    }
    // The dialog is made on first use and kept. Connecting inside this branch matters: done on
    // each opening, one chosen issue would be answered several times.
    if (m_issuesDialog == nullptr) {
        m_issuesDialog = new ReaderIssuesDialog(this);
        connect(m_issuesDialog, &ReaderIssuesDialog::issueChosen, this, [this](quint64 filePos) {
            // An issue gives a byte position, which may lie between records, so the next record
            // that starts there or later is shown. The lookup uses the database open at the time
            // of the choice, not the one open when the dialog was made.
            const int index = recordAtOrAfter(m_database, filePos);
            //: %1 is a byte position in the file
            if (index < 0) showStatus(tr("No record starts at or after position %1.").arg(filePos), 6000);
            else revealRecord(index);
        });
    }
    // Filled on every opening, because the dialog outlives a change of database.
    m_issuesDialog->setIssues(databaseName(), m_database.issues);
    m_issuesDialog->show();
    // show does nothing for a dialog that is already open; raising and activating bring it out
    // from behind the window.
    m_issuesDialog->raise();
    m_issuesDialog->activateWindow();
}

// ---- Exporting the table ----

void MainWindow::onExportTable() {
    const QString title = tr("Export table");
    if (!m_database.valid) {
        m_prompter->information(title, tr("Open a database first."));
        return;
    }
    const QFileInfo current(m_filePath);
    // Offers the last used folder, or the open file's own if there is none. completeBaseName drops
    // just the last suffix, so "main.idx" suggests "main-table.csv".
    const QString folder = lastFolder().isEmpty() ? current.absolutePath() : lastFolder();
    const QString path = m_prompter->saveFileName(
        title, QDir(folder).filePath(current.completeBaseName() + QStringLiteral("-table.csv")),
        tr("CSV files (*.csv);;JSON files (*.json);;All files (*)"));
    if (path.isEmpty()) return;

    // The file name's ending decides the format, not the filter picked in the dialog; a name
    // without .json is written as CSV.
    const bool json = path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
    // Taken before the busy work starts, so that the work reads this copy and not the model, proxy
    // or header, which belong to the window's thread.
    const TableSnapshot table = snapshotTable(*m_model, *m_proxy, m_tableView->horizontalHeader());
    const bool written =
        //: %1 is a file name
        runBusy(this, tr("Exporting %1\u2026").arg(shownFileName(QFileInfo(path).fileName())), [&] {
            const QByteArray bytes = json ? snapshotAsJson(table) : snapshotAsCsv(table);
            // QSaveFile writes to a temporary file and replaces the target on commit. If opening,
            // writing or committing fails, a file already at that path keeps its contents and the
            // user gets the message below.
            QSaveFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
        });
    if (!written) {
        m_prompter->critical(tr("Export failed"),
                             //: %1 is a file path
                             tr("Could not write %1").arg(path));
        return;
    }
    //: %1 is a number of rows, %2 a file name
    showStatus(tr("Exported %1 rows to %2").arg(m_proxy->rowCount()).arg(QFileInfo(path).fileName()), 6000);
}

}  // namespace tallow
