// The inspector: following the table's current row into the Atoms, Text and Hex panes,
// then handing the record to the picture pane.
#include "app/window/mainwindow.h"

#include "app/window/recordtablemodel.h"
#include "atoms/panetext.h"
#include "core/vocabulary.h"

#include <QPlainTextEdit>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>

namespace tallow {

namespace {

// The hex dump never shows more than this many bytes, so large records select quickly.
constexpr std::size_t kHexDumpLimit = 8192;

QString latin1Text(ByteView bytes) {
    return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

void MainWindow::onSelectionChanged() {
    const QModelIndex current = m_tableView->selectionModel()->currentIndex();
    if (!current.isValid()) return;
    const int index = m_model->recordIndexAt(m_proxy->mapToSource(current).row());
    if (index >= 0) inspectRecord(index);
}

void MainWindow::inspectRecord(int index) {
    const Record& record = m_database.records[static_cast<std::size_t>(index)];
    Bytes scratch;
    const ByteView payload = decodedView(record, scratch);
    const std::uint8_t type = record.typeLetter();

    m_hexPane->setPlainText(QString::fromLatin1(hexDump(payload, kHexDumpLimit)));

    if (type == 'a') {
        m_atomsPane->setPlainText(QString::fromStdString(atomsPaneText(payload, m_atomTable)));
        m_tabWidget->setCurrentWidget(m_atomsPane);
    } else {
        m_atomsPane->setPlainText(QStringLiteral("(not an atom record)"));
    }

    if (type == 't') {
        m_textPane->setPlainText(latin1Text(payload));
        m_tabWidget->setCurrentWidget(m_textPane);
    } else {
        m_textPane->setPlainText(QStringLiteral("(not a text record)"));
    }

    inspectPicture(record.gid, type, payload);
}

}  // namespace tallow
