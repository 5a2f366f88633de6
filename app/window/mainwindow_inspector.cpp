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
    if (m_selecting) return;
    updateRecordActions();
    // Selecting a row changes the selection and the current row one after the other: show
    // the record once, and only one that is selected.
    const int index = recordToInspect();
    if (index == m_inspected) return;
    m_inspected = index;
    if (index < 0) {
        clearInspector();
        return;
    }
    for (QPlainTextEdit* pane : {m_atomsPane, m_textPane, m_hexPane}) pane->setPlaceholderText(QString());
    inspectRecord(index);
}

void MainWindow::clearInspector() {
    clearPanes();
    for (QPlainTextEdit* pane : {m_atomsPane, m_textPane, m_hexPane})
        pane->setPlaceholderText(QStringLiteral("No record selected."));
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
