// The inspector: following the table's current row into the Atoms, Text and Hex panes,
// then handing the record to the picture pane.
#include "app/window/mainwindow.h"

#include "app/window/lineview.h"
#include "app/window/panefindbar.h"
#include "app/window/panesources.h"
#include "app/window/recordtablemodel.h"
#include "core/vocabulary.h"

#include <QAction>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>
#include <QTabWidget>
#include <QTableView>

#include <new>

namespace tallow {

namespace {

// The hex dump never shows more than this many bytes, so large records select quickly.
constexpr std::size_t kHexDumpLimit = 8192;

}  // namespace

void MainWindow::onSelectionChanged() {
    if (m_selecting) return;
    updateRecordActions();
    updateStatusCounts();
    // Selecting a row changes the selection and the current row one after the other: show
    // the record once, and only one that is selected.
    const int index = recordToInspect();
    if (index == m_inspected) return;
    m_inspected = index;
    if (index < 0) {
        clearInspector();
        return;
    }
    for (LineView* pane : {m_atomsPane, m_textPane, m_hexPane}) pane->setPlaceholderText(QString());
    try {
        inspectRecord(index);
    } catch (const std::bad_alloc&) {
        // A record too large for the memory left: say so in the panes and keep the document.
        clearPanes();
        for (LineView* pane : {m_atomsPane, m_textPane, m_hexPane})
            pane->setPlaceholderText(tr("Not enough memory to show this record."));
    }
}

void MainWindow::clearInspector() {
    clearPanes();
    for (LineView* pane : {m_atomsPane, m_textPane, m_hexPane})
        pane->setPlaceholderText(tr("No record selected."));
}

void MainWindow::inspectRecord(int index) {
    const Record& record = m_database.records[static_cast<std::size_t>(index)];
    // The decoded payload as a value the panes can keep: the record's own bytes when stored
    // plain (shared, not copied), otherwise a decoded copy.
    Bytes scratch;
    decodedView(record, scratch);
    const Payload decoded = (record.flags & kFlagEnc) ? Payload(std::move(scratch)) : record.payload;
    const ByteView payload = decoded.view();
    const std::uint8_t type = record.typeLetter();

    m_hexPane->setPlainText(QString::fromLatin1(hexDump(payload, kHexDumpLimit)));

    if (type == 'a') {
        // Listed lazily: a stream of millions of atoms shows at once and costs little memory.
        m_atomsPane->setSource(atomListingSource(decoded, m_atomTable));
        m_tabWidget->setCurrentWidget(m_atomsPane);
    } else {
        m_atomsPane->setPlainText(tr("(not an atom record)"));
    }

    if (type == 't') {
        m_textPane->setSource(textRecordSource(decoded));
        m_tabWidget->setCurrentWidget(m_textPane);
    } else {
        m_textPane->setPlainText(tr("(not a text record)"));
    }

    inspectPicture(record.gid, type, payload);
}

QWidget* MainWindow::buildInspectorWithFind() {
    auto* inspector = new QWidget(this);
    auto* layout = new QVBoxLayout(inspector);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_paneFind = new PaneFindBar(
        [this]() -> LineView* {
            QWidget* shown = m_tabWidget->currentWidget();
            for (LineView* pane : {m_atomsPane, m_textPane, m_hexPane})
                if (shown == pane) return pane;
            return nullptr;
        },
        inspector);
    layout->addWidget(m_paneFind);
    layout->addWidget(m_tabWidget, 1);
    m_paneFind->closeOnEscapeIn(inspector);
    m_paneFind->closeOnEscapeIn(m_tableView);
    return inspector;
}

void MainWindow::addPaneFindActions(QMenu* menu) {
    menu->addSeparator();
    auto add = [this, menu](const QString& text, const QKeySequence& key, void (PaneFindBar::*slot)()) {
        auto* action = new QAction(text, this);
        action->setShortcut(key);
        // The bar is made with the panes, after the menus: look it up when the action fires.
        connect(action, &QAction::triggered, this, [this, slot] {
            if (m_paneFind) (m_paneFind->*slot)();
        });
        menu->addAction(action);
    };
    add(tr("Find in &Pane..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), &PaneFindBar::open);
    add(tr("Find Ne&xt in Pane"), QKeySequence(Qt::Key_F3), &PaneFindBar::findNext);
    add(tr("Find Prev&ious in Pane"), QKeySequence(Qt::SHIFT | Qt::Key_F3), &PaneFindBar::findPrevious);
}

}  // namespace tallow
