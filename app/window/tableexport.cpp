/*
 * Turns the table into CSV, JSON or tab-separated text in two steps. First a snapshot resolves the
 * view's rows to database indexes and fixes the columns and their titles; then a writer walks
 * those lists and makes each cell straight from the records and notes. The snapshot only points to
 * the database and notes, so both must outlive it and stay unchanged until the text is done.
 */
#include "app/window/tableexport.h"

#include "app/headless/textformats.h"
#include "app/window/recordsortproxy.h"
#include "app/window/recordtablemodel.h"
#include "core/vocabulary.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QList>
#include <QVariant>

namespace tallow {

namespace {

// Walks the visual positions and collects logical columns, so columns the user has dragged
// elsewhere come out in the order seen: logical columns 0, 1, 2 shown as 2, 0, 1 with 0 hidden
// give 2, 1.
QList<int> visibleColumns(const QHeaderView& header) {
    QList<int> columns;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        if (logical >= 0 && !header.isSectionHidden(logical)) columns.append(logical);
    }
    return columns;
}

QString titleOf(const QAbstractItemModel& model, int column) {
    return model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// A cell as the table shows it. Made here rather than asked of the model, whose caches are
// the window thread's: this runs on a worker.
QString cellText(const TableSnapshot& table, int record, int column) {
    // The index is not checked here: it must be a valid position in the records, which is why the
    // snapshot drops every -1.
    const Record& r = table.database->records[static_cast<std::size_t>(record)];
    switch (column) {
    case RecordTableModel::ColIndex: return QString::number(record);
    case RecordTableModel::ColGid: return QString::number(r.gid);
    case RecordTableModel::ColGidHex: return QString::fromStdString(gidText(r.gid));
    case RecordTableModel::ColType: return QString::fromStdString(typeName(r.typeLetter()));
    case RecordTableModel::ColNote: {
        if (table.notes == nullptr) return QString();
        const auto it = table.notes->find(r.gid);
        return it == table.notes->end() ? QString() : it->second;
    }
    case RecordTableModel::ColFlags: return QString::fromStdString(flagsColumnText(r));
    case RecordTableModel::ColLength: return QString::number(r.length);
    case RecordTableModel::ColOffset: return QString::number(r.offset);
    default: return QString();
    }
}

// These columns are written in JSON without quotes, so their cell text must be plain digits. The
// hexadecimal gid is left out and becomes a string.
bool isNumberColumn(int column) {
    return column == RecordTableModel::ColIndex || column == RecordTableModel::ColGid ||
           column == RecordTableModel::ColLength || column == RecordTableModel::ColOffset;
}

}  // namespace

TableSnapshot snapshotTable(const RecordTableModel& model, const QSortFilterProxyModel& proxy,
                            const QHeaderView* header, const std::vector<int>* viewRows) {
    TableSnapshot table;
    table.database = model.database();
    table.notes = model.notes();
    if (header != nullptr) {
        table.columns = visibleColumns(*header);
    } else {
        for (int column = 0; column < RecordTableModel::ColumnCount; ++column) table.columns.append(column);
    }
    // Titles are added in step with the columns, and the writers rely on it: titles[i] belongs to
    // columns[i].
    for (int column : table.columns) table.titles.append(titleOf(model, column));

    // The proxy's own order when it is the record proxy: no model index per row.
    const auto* records = dynamic_cast<const RecordSortProxy*>(&proxy);
    const int rows = proxy.rowCount();
    // Two steps lead from a view row to a record: the proxy gives the model row, and the model
    // gives the database index. If view row 0 is model row 5 and that row lists record 12, the
    // result is 12.
    auto recordOf = [&](int viewRow) {
        const int modelRow = records != nullptr ? records->sourceRowAt(viewRow)
                                                : proxy.mapToSource(proxy.index(viewRow, 0)).row();
        return model.recordIndexAt(modelRow);
    };
    if (viewRows != nullptr) {
        table.records.reserve(viewRows->size());
        // View rows outside the proxy's present range are skipped, so a stale selection yields
        // fewer records, not wrong ones.
        for (int row : *viewRows)
            if (row >= 0 && row < rows) table.records.push_back(recordOf(row));
    } else {
        table.records.reserve(static_cast<std::size_t>(rows));
        for (int row = 0; row < rows; ++row) table.records.push_back(recordOf(row));
    }
    // The model answers -1 for a row it does not have; such entries must go before a writer uses
    // them as indexes.
    std::erase(table.records, -1);
    return table;
}

QByteArray snapshotAsCsv(const TableSnapshot& table) {
    QByteArray out;
    for (int i = 0; i < table.titles.size(); ++i) {
        if (i > 0) out += ',';
        appendCsvField(out, table.titles[i]);
    }
    out += "\r\n";
    for (int record : table.records) {
        for (int i = 0; i < table.columns.size(); ++i) {
            if (i > 0) out += ',';
            appendCsvField(out, cellText(table, record, table.columns[i]));
        }
        out += "\r\n";
    }
    return out;
}

QByteArray snapshotAsJson(const TableSnapshot& table) {
    // The keys are the same for every row, so they are escaped once, with the colon attached, and
    // reused.
    QList<QByteArray> keys;
    for (const QString& title : table.titles) {
        QByteArray key;
        appendJsonString(key, title);
        keys.append(key + ": ");
    }
    QByteArray out = "[";
    bool first = true;
    for (int record : table.records) {
        // The separator is written before each object except the first, so no comma trails the
        // last one.
        out += first ? "\n  {" : ",\n  {";
        first = false;
        for (int i = 0; i < table.columns.size(); ++i) {
            if (i > 0) out += ", ";
            out += keys[i];
            const QString text = cellText(table, record, table.columns[i]);
            if (isNumberColumn(table.columns[i])) out += text.toLatin1();
            else appendJsonString(out, text);
        }
        out += '}';
    }
    // Without records the bracket closes on the same line, giving "[]"; otherwise it goes on a
    // line of its own after the last object.
    out += table.records.empty() ? "]\n" : "\n]\n";
    return out;
}

QString snapshotAsTabText(const TableSnapshot& table) {
    // Takes the text by value, so the replacement changes a copy. It is one for one: a CR LF
    // inside a cell becomes two spaces.
    auto plain = [](QString text) {
        for (QChar& c : text)
            if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r')) c = QLatin1Char(' ');
        return text;
    };
    QStringList titles;
    for (const QString& title : table.titles) titles.append(plain(title));
    QString out = titles.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (int record : table.records) {
        for (int i = 0; i < table.columns.size(); ++i) {
            if (i > 0) out += QLatin1Char('\t');
            out += plain(cellText(table, record, table.columns[i]));
        }
        out += QLatin1Char('\n');
    }
    return out;
}

}  // namespace tallow
