#include "app/window/mainwindow.h"

#include "app/headless/atomtablefile.h"
#include "app/headless/icons.h"
#include "app/window/prompter.h"
#include "app/window/recordtablemodel.h"
#include "core/vocabulary.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QSortFilterProxyModel>

#include "app/window/recordsortproxy.h"
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>

namespace tallow {

MainWindow::MainWindow(QWidget* parent, Prompter* prompter) : QMainWindow(parent) {
    setPrompter(prompter);

    const QString atomFile = findAtomTableFile();
    if (!atomFile.isEmpty()) m_atomTable.loadFile(atomFile.toStdString());

    buildUi();
    setWindowTitle(QStringLiteral("Tallowmere"));
    resize(1100, 680);
    installWindowIcon();
    setAcceptDrops(true);

    if (qEnvironmentVariableIsSet("AOLDB_LOG")) m_logPath = qEnvironmentVariable("AOLDB_LOG");
}

MainWindow::~MainWindow() = default;

void MainWindow::setPrompter(Prompter* prompter) {
    if (prompter != nullptr) {
        m_prompter = prompter;
        return;
    }
    if (!m_ownPrompter) m_ownPrompter = std::make_unique<QtPrompter>(this);
    m_prompter = m_ownPrompter.get();
}

void MainWindow::buildUi() {
    buildFileMenu();
    buildEditMenu();
    buildFilterToolbar();
    buildTable();
    buildViewMenu();
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    QAction* about = new QAction(QStringLiteral("&About"), this);
    connect(about, &QAction::triggered, this, &MainWindow::onAbout);
    help->addAction(about);
    buildPanes();
}

void MainWindow::buildFileMenu() {
    auto makeAction = [this](const QString& text, void (MainWindow::*slot)()) {
        QAction* action = new QAction(text, this);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    QAction* open = makeAction(QStringLiteral("&Open..."), &MainWindow::onOpen);
    open->setShortcut(QKeySequence::Open);
    QAction* save = makeAction(QStringLiteral("&Save"), &MainWindow::onSave);
    save->setShortcut(QKeySequence::Save);
    QAction* saveAs = makeAction(QStringLiteral("Save &As..."), &MainWindow::onSaveAs);
    saveAs->setShortcut(QKeySequence::SaveAs);
    QAction* saveAs40 = makeAction(QStringLiteral("Save As AOL &4.0 (down-convert)..."), &MainWindow::onSaveAs40);
    QAction* exportRange = makeAction(QStringLiteral("Export &records to .idx..."), &MainWindow::onExportRange);
    QAction* extract = makeAction(QStringLiteral("E&xtract records..."), &MainWindow::onExtractRecords);
    QAction* exportSqlite = makeAction(QStringLiteral("Export as SQ&Lite..."), &MainWindow::onExportSqlite);
    QAction* merge = makeAction(QStringLiteral("&Merge files into current..."), &MainWindow::onMerge);
    QAction* harvest = makeAction(QStringLiteral("&Harvest newer DB into current..."), &MainWindow::onHarvest);
    QAction* quit = new QAction(QStringLiteral("&Quit"), this);
    quit->setShortcut(QKeySequence::Quit);
    connect(quit, &QAction::triggered, this, &QWidget::close);

    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(open);
    file->addAction(save);
    file->addAction(saveAs);
    file->addAction(saveAs40);
    file->addAction(exportRange);
    file->addAction(extract);
    file->addAction(exportSqlite);
    file->addSeparator();
    file->addAction(merge);
    file->addAction(harvest);
    file->addSeparator();
    file->addAction(quit);
}

void MainWindow::buildEditMenu() {
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    auto add = [this, edit](const QString& text, void (MainWindow::*slot)()) {
        QAction* action = new QAction(text, this);
        connect(action, &QAction::triggered, this, slot);
        edit->addAction(action);
    };
    add(QStringLiteral("&Add record..."), &MainWindow::onAddRecord);
    add(QStringLiteral("&Delete record"), &MainWindow::onDeleteRecord);
    edit->addSeparator();
    add(QStringLiteral("Edit &flags..."), &MainWindow::onEditFlags);
    add(QStringLiteral("Record &note..."), &MainWindow::onEditNote);
    add(QStringLiteral("&Replace data..."), &MainWindow::onReplaceData);
    add(QStringLiteral("&Export data..."), &MainWindow::onExportData);
}

void MainWindow::buildFilterToolbar() {
    QToolBar* bar = addToolBar(QStringLiteral("Filter"));
    bar->setMovable(false);
    bar->addWidget(new QLabel(QStringLiteral("  Filter: "), bar));
    m_filterEdit = new QLineEdit(bar);
    m_filterEdit->setPlaceholderText(
        QStringLiteral("search: text, gid dec/0xhex, type, note, bytes (\"8c 16\"), atom #"));
    m_filterEdit->setClearButtonEnabled(true);
    m_filterEdit->setMaximumWidth(260);
    bar->addWidget(m_filterEdit);
    bar->addWidget(new QLabel(QStringLiteral("  Type: "), bar));
    m_typeCombo = new QComboBox(bar);
    const std::pair<const char*, char> types[] = {{"all", 0},         {"atoms (a)", 'a'},  {"picture (p)", 'p'},
                                                  {"text (t)", 't'},  {"binary (b)", 'b'}, {"list (l)", 'l'}};
    for (const auto& [text, letter] : types)
        m_typeCombo->addItem(QIcon(), QString::fromLatin1(text), QVariant::fromValue(QChar::fromLatin1(letter)));
    m_typeCombo->setCurrentIndex(0);
    bar->addWidget(m_typeCombo);
    connect(m_filterEdit, &QLineEdit::textChanged, this, &MainWindow::onFilterChanged);
    connect(m_typeCombo, &QComboBox::currentIndexChanged, this, &MainWindow::onFilterChanged);
}

void MainWindow::buildTable() {
    m_model = new RecordTableModel(this);
    m_proxy = new RecordSortProxy(this);
    m_proxy->setSourceModel(m_model);
    m_proxy->setSortRole(RecordTableModel::SortRole);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);

    m_tableView = new QTableView(this);
    m_tableView->setModel(m_proxy);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->verticalHeader()->hide();
    // Fixed row heights and a bounded sample for column widths: the view never measures
    // every row of a large database.
    m_tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tableView->verticalHeader()->setDefaultSectionSize(m_tableView->fontMetrics().height() + 6);
    m_tableView->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_tableView->horizontalHeader()->setResizeContentsPrecision(100);
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->setSortingEnabled(true);
    m_tableView->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
    connect(m_tableView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &MainWindow::onSelectionChanged);
}

void MainWindow::buildViewMenu() {
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QMenu* sort = view->addMenu(QStringLiteral("&Sort"));
    m_sortGroup = new QActionGroup(this);
    m_sortGroup->setExclusive(true);

    auto addSort = [this, sort](const QString& text, int column, Qt::SortOrder order, bool clearTypeFirst) {
        QAction* action = new QAction(text, m_sortGroup);
        action->setCheckable(true);
        sort->addAction(action);
        connect(action, &QAction::triggered, this, [this, column, order, clearTypeFirst] {
            m_proxy->sort(column, order);
            if (column == -1) m_tableView->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
            if (clearTypeFirst) m_model->setTypeFirst(0);
        });
        return action;
    };
    m_sortNatural = addSort(QStringLiteral("&Natural (file) order"), -1, Qt::AscendingOrder, true);
    m_sortNatural->setChecked(true);
    sort->addSeparator();
    m_sortType = addSort(QStringLiteral("By &type"), RecordTableModel::ColType, Qt::AscendingOrder, true);
    m_sortGid = addSort(QStringLiteral("By &GID"), RecordTableModel::ColGid, Qt::AscendingOrder, false);
    m_sortGidDesc =
        addSort(QStringLiteral("By GID &descending"), RecordTableModel::ColGid, Qt::DescendingOrder, false);
    m_sortLength =
        addSort(QStringLiteral("By &length (largest)"), RecordTableModel::ColLength, Qt::DescendingOrder, false);
    m_sortNote = addSort(QStringLiteral("By &note"), RecordTableModel::ColNote, Qt::AscendingOrder, false);

    QMenu* typeFirst = sort->addMenu(QStringLiteral("Type &first"));
    for (char letter : {'a', 'p', 't', 'b', 'l'}) {
        const QString name = QString::fromStdString(typeName(static_cast<std::uint8_t>(letter)));
        QAction* action = new QAction(QStringLiteral("By %1 first").arg(name), this);
        typeFirst->addAction(action);
        connect(action, &QAction::triggered, this, [this, letter] {
            m_model->setTypeFirst(static_cast<std::uint8_t>(letter));
            m_proxy->sort(RecordTableModel::ColType, Qt::AscendingOrder);
        });
    }

    connect(m_tableView->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this,
            &MainWindow::syncSortMenu);
}

void MainWindow::syncSortMenu(int column, Qt::SortOrder order) {
    QAction* action = m_sortNatural;
    if (column == RecordTableModel::ColType) action = m_sortType;
    else if (column == RecordTableModel::ColGid) action = order == Qt::AscendingOrder ? m_sortGid : m_sortGidDesc;
    else if (column == RecordTableModel::ColLength && order == Qt::DescendingOrder) action = m_sortLength;
    else if (column == RecordTableModel::ColNote) action = m_sortNote;
    action->setChecked(true);
}

void MainWindow::buildPanes() {
    QFont paneFont(QStringLiteral("monospace"));
    paneFont.setStyleHint(QFont::TypeWriter, QFont::PreferDefault);
    m_baseFontSize = paneFont.pointSize() > 0 ? paneFont.pointSize() : 9;
    // Explicit, so that the panes start at exactly the size Ctrl+0 returns to.
    paneFont.setPointSize(m_baseFontSize);

    auto makePane = [this, &paneFont] {
        auto* pane = new QPlainTextEdit(this);
        pane->setReadOnly(true);
        pane->setFont(paneFont);
        return pane;
    };
    m_tabWidget = new QTabWidget(this);
    m_atomsPane = makePane();
    m_imageScroll = new QScrollArea(this);
    m_imageLabel = new QLabel(QStringLiteral("(no image)"), m_imageScroll);
    m_imageLabel->setAlignment(Qt::AlignCenter);
    m_imageLabel->setTextFormat(Qt::PlainText);
    m_imageScroll->setWidget(m_imageLabel);
    m_imageScroll->setAlignment(Qt::AlignCenter);
    m_imageScroll->setWidgetResizable(false);
    m_textPane = makePane();
    m_hexPane = makePane();
    m_tabWidget->addTab(m_atomsPane, QStringLiteral("Atoms"));
    m_tabWidget->addTab(m_imageScroll, QStringLiteral("Image"));
    m_tabWidget->addTab(m_textPane, QStringLiteral("Text"));
    m_tabWidget->addTab(m_hexPane, QStringLiteral("Hex"));

    m_imageScroll->viewport()->installEventFilter(this);
    m_atomsPane->viewport()->installEventFilter(this);
    m_textPane->viewport()->installEventFilter(this);
    m_hexPane->viewport()->installEventFilter(this);
    m_imageLabel->installEventFilter(this);

    auto* zoomReset = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_0), this);
    zoomReset->setContext(Qt::WindowShortcut);
    connect(zoomReset, &QShortcut::activated, this, &MainWindow::resetZoom);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_tableView);
    splitter->addWidget(m_tabWidget);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 4);
    setCentralWidget(splitter);

    m_statusLabel = new QLabel(QStringLiteral("No file loaded."), this);
    // It names the open file, which may look like markup.
    m_statusLabel->setTextFormat(Qt::PlainText);
    statusBar()->addWidget(m_statusLabel, 0);
}

void MainWindow::installWindowIcon() { setWindowIcon(QIcon(QPixmap::fromImage(windowIconImage()))); }

void MainWindow::onAbout() {
    m_prompter->information(
        QStringLiteral("About Tallowmere"),
        QStringLiteral("Tallowmere %1\n\nEdits and inspects AOL client record databases (AOLDB-25 files such as "
                       "main.idx).\n\nBuilt with Qt %2.")
            .arg(QStringLiteral(TALLOWMERE_VERSION), QString::fromLatin1(qVersion())));
}

void MainWindow::onFilterChanged() {
    const QChar letter = m_typeCombo->currentData(Qt::UserRole).toChar();
    m_model->setFilter(m_filterEdit->text(), static_cast<std::uint8_t>(letter.toLatin1()));
    selectFirstRow();
}

void MainWindow::selectFirstRow() {
    if (m_proxy->rowCount() > 0) m_tableView->selectRow(0);
}

void MainWindow::showStatus(const QString& message, int timeoutMs) { statusBar()->showMessage(message, timeoutMs); }

}  // namespace tallow
