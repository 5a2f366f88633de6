#include "app/window/tableexport.h"

#include "app/headless/textformats.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QList>
#include <QVariant>

namespace tallow {

namespace {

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

bool isNumber(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

}  // namespace

QByteArray tableAsCsv(const QAbstractItemModel& model, const QHeaderView& header) {
    const QList<int> columns = visibleColumns(header);
    QByteArray out;
    for (int i = 0; i < columns.size(); ++i) {
        if (i > 0) out += ',';
        appendCsvField(out, titleOf(model, columns[i]));
    }
    out += "\r\n";
    for (int row = 0, rows = model.rowCount(); row < rows; ++row) {
        for (int i = 0; i < columns.size(); ++i) {
            if (i > 0) out += ',';
            appendCsvField(out, model.data(model.index(row, columns[i]), Qt::DisplayRole).toString());
        }
        out += "\r\n";
    }
    return out;
}

QByteArray tableAsJson(const QAbstractItemModel& model, const QHeaderView& header) {
    const QList<int> columns = visibleColumns(header);
    QList<QByteArray> keys;
    for (int column : columns) {
        QByteArray key;
        appendJsonString(key, titleOf(model, column));
        keys.append(key + ": ");
    }
    QByteArray out = "[";
    for (int row = 0, rows = model.rowCount(); row < rows; ++row) {
        out += row == 0 ? "\n  {" : ",\n  {";
        for (int i = 0; i < columns.size(); ++i) {
            if (i > 0) out += ", ";
            out += keys[i];
            const QVariant value = model.data(model.index(row, columns[i]), Qt::DisplayRole);
            if (isNumber(value)) out += value.toString().toLatin1();
            else appendJsonString(out, value.toString());
        }
        out += '}';
    }
    out += model.rowCount() > 0 ? "\n]\n" : "]\n";
    return out;
}

}  // namespace tallow
