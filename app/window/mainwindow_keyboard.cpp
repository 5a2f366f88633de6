// The window from the keyboard and for assistive technology: the order Tab follows, F6
// between regions, Ctrl+Tab between the inspector's tabs, the names screen readers read,
// and status messages announced as they appear.
#include "app/window/mainwindow.h"

#include "app/window/appsettings.h"
#include "app/window/lineview.h"
#include "app/window/panefindbar.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScrollArea>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

namespace tallow {

void MainWindow::buildKeyboardAccess() {
    m_filterEdit->setAccessibleName(tr("Filter"));
    m_filterEdit->setAccessibleDescription(m_filterEdit->placeholderText());
    for (QToolButton* clear : m_filterEdit->findChildren<QToolButton*>()) {
        clear->setAccessibleName(tr("Clear filter"));
        clear->setToolTip(tr("Clear filter"));
    }
    m_typeCombo->setAccessibleName(tr("Record type"));
    m_tableView->setAccessibleName(tr("Records"));
    m_tabWidget->setAccessibleName(tr("Inspector"));
    m_atomsPane->setAccessibleName(tr("Atoms"));
    m_textPane->setAccessibleName(tr("Text"));
    m_hexPane->setAccessibleName(tr("Hex"));
    m_imageScroll->setAccessibleName(tr("Picture"));
    m_imageScroll->setFocusPolicy(Qt::StrongFocus);

    // Reading order: the filter toolbar, the table, the inspector's tabs and pane, the find bar.
    // The tab bar takes the focus for the tab widget, so it is the link in the chain.
    QWidget* tabBar = m_tabWidget->findChild<QTabBar*>();
    if (tabBar == nullptr) tabBar = m_tabWidget;
    const QList<QWidget*> order = {m_filterEdit, m_typeCombo, m_tableView,   tabBar,
                                   m_atomsPane,  m_imageScroll, m_textPane, m_hexPane};
    for (int i = 0; i + 1 < order.size(); ++i) QWidget::setTabOrder(order[i], order[i + 1]);
    QWidget* last = m_hexPane;
    for (QWidget* part : m_paneFind->focusOrder()) {
        QWidget::setTabOrder(last, part);
        last = part;
    }

    auto shortcut = [this](const QKeySequence& keys, auto slot) {
        auto* made = new QShortcut(keys, this);
        made->setContext(Qt::WindowShortcut);
        connect(made, &QShortcut::activated, this, slot);
    };
    shortcut(QKeySequence(Qt::Key_F6), [this] { cycleRegion(true); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6), [this] { cycleRegion(false); });
    // The inspector's tabs from anywhere in the window, the table included.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), [this] { stepInspectorTab(1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), [this] { stepInspectorTab(1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), [this] { stepInspectorTab(-1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [this] { stepInspectorTab(-1); });
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), [this] { stepInspectorTab(-1); });

    // A message in the status bar is announced as it appears, and so is its going.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this] { announceNameChange(statusBar()); });
}

void MainWindow::cycleRegion(bool forward) {
    QList<QWidget*> regions = {m_filterEdit, m_tableView, m_tabWidget->currentWidget()};
    if (m_paneFind->isVisible()) regions.append(m_paneFind->edit());
    const QWidget* focus = QApplication::focusWidget();
    int at = -1;
    if (focus == m_filterEdit || focus == m_typeCombo) at = 0;
    else if (focus != nullptr && (focus == m_tableView || m_tableView->isAncestorOf(focus))) at = 1;
    else if (focus != nullptr && m_tabWidget->isAncestorOf(focus)) at = 2;
    else if (focus != nullptr && m_paneFind->isAncestorOf(focus)) at = 3;
    const int count = static_cast<int>(regions.size());
    const int next = at < 0 ? (forward ? 0 : count - 1) : (at + (forward ? 1 : count - 1)) % count;
    regions[next]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    if (regions[next] == m_filterEdit) m_filterEdit->selectAll();
}

void MainWindow::stepInspectorTab(int step) {
    const int count = m_tabWidget->count();
    if (count == 0) return;
    m_tabWidget->setCurrentIndex((m_tabWidget->currentIndex() + step + count) % count);
}

QString MainWindow::dialogFolder(const QString& kind) const {
    const QString remembered = lastFolderFor(kind);
    if (!remembered.isEmpty() && QFileInfo(remembered).isDir()) return remembered;
    if (!m_filePath.isEmpty()) return QFileInfo(m_filePath).absolutePath();
    return QString();
}

void MainWindow::rememberDialogFolder(const QString& kind, const QString& chosenPath) {
    if (!chosenPath.isEmpty()) setLastFolderFor(kind, QFileInfo(chosenPath).absolutePath());
}

}  // namespace tallow
