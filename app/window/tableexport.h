#pragma once
// The table as the user sees it (the rows in the view's order, the columns that are not
// hidden, in their visual order) as CSV or JSON, and rows of it as text for the clipboard.
// A snapshot taken on the window's thread holds what the text needs (which records, which
// columns); the text is then made from it on a worker while the window waits.

#include "app/headless/notes.h"
#include "core/database.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

class QHeaderView;
class QSortFilterProxyModel;

namespace tallow {

class RecordTableModel;

// What a copy or an export of the table needs. The database and the notes are the window's
// own, which stay as they are while the window takes no input.
struct TableSnapshot {
    const Database* database = nullptr;
    const NotesMap* notes = nullptr;
    std::vector<int> records;  // database indexes, in the view's order
    QList<int> columns;        // RecordTableModel columns, in the order they are written
    QStringList titles;        // their titles
};

// The rows of `proxy` over `model`: all of them, or the view rows `viewRows` (ascending).
// The columns are those `header` shows, in its order, or every column when it is null.
TableSnapshot snapshotTable(const RecordTableModel& model, const QSortFilterProxyModel& proxy,
                            const QHeaderView* header, const std::vector<int>* viewRows = nullptr);

// RFC 4180 CSV: a header line of column titles, then one line per row, lines ended by
// CR LF; fields holding a comma, a quote or a line break are quoted, quotes doubled.
QByteArray snapshotAsCsv(const TableSnapshot& table);
// A JSON array with one object per row, keyed by the column titles; numbers stay numbers
// and an empty cell is an empty string.
QByteArray snapshotAsJson(const TableSnapshot& table);
// Tab-separated lines (titles first), each ended by "\n"; tabs and line breaks inside a
// cell become spaces.
QString snapshotAsTabText(const TableSnapshot& table);

}  // namespace tallow
