#pragma once
// The table as the user sees it (the rows in the view's order, the columns that are not
// hidden, in their visual order) as CSV or JSON.

#include <QByteArray>

class QAbstractItemModel;
class QHeaderView;

namespace tallow {

// RFC 4180 CSV: a header line of column titles, then one line per row, lines ended by
// CR LF; fields holding a comma, a quote or a line break are quoted, quotes doubled.
QByteArray tableAsCsv(const QAbstractItemModel& model, const QHeaderView& header);

// A JSON array with one object per row, keyed by the column titles; numbers stay numbers
// and an empty cell is an empty string.
QByteArray tableAsJson(const QAbstractItemModel& model, const QHeaderView& header);

}  // namespace tallow
