// repair and export: commands that write a database through the safe save.
#include "cli/common.h"

#include "core/reader.h"
#include "core/writer.h"

#include <QFileInfo>

namespace tallow::cli {
namespace {

int runRepair(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("Where to write the repaired copy."));
    int code = 0;
    if (!parseArgs(parser, QStringLiteral("repair FILE OUT"), args, 2, code)) return code;
    const QString in = parser.positionalArguments().at(0);
    const QString out = parser.positionalArguments().at(1);
    const auto db = loadValid(in);
    if (!db) return kExitFailed;
    // The notes follow the database to its new place, as Save As does in the window.
    return saveAndReport(*db, out, in, true) ? kExitOk : kExitFailed;
}

int runExport(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The new database file."));
    const QCommandLineOption first(QStringLiteral("first"), QStringLiteral("First record index (default 0)."),
                                   QStringLiteral("A"));
    const QCommandLineOption last(QStringLiteral("last"), QStringLiteral("Last record index (default: the last)."),
                                  QStringLiteral("B"));
    parser.addOption(first);
    parser.addOption(last);
    int code = 0;
    if (!parseArgs(parser, QStringLiteral("export FILE OUT [--first A] [--last B]"), args, 2, code)) return code;
    bool okFirst = true, okLast = true;
    const qulonglong a = parser.isSet(first) ? parser.value(first).toULongLong(&okFirst) : 0;
    qulonglong b = parser.isSet(last) ? parser.value(last).toULongLong(&okLast) : 0;
    if (!okFirst || !okLast) return fail(QStringLiteral("--first and --last take record indexes"), kExitUsage);

    const auto db = loadValid(parser.positionalArguments().at(0));
    if (!db) return kExitFailed;
    if (db->records.empty()) return fail(QStringLiteral("the database holds no records"));
    const qulonglong lastIndex = db->records.size() - 1;
    if (!parser.isSet(last)) b = lastIndex;
    if (a > b || b > lastIndex)
        return fail(QStringLiteral("no such record range %1..%2 (indexes run from 0 to %3)").arg(a).arg(b).arg(lastIndex));

    Database range;
    range.header = db->header;
    range.valid = true;
    range.records.reserve(b - a + 1);
    for (qulonglong i = a; i <= b; ++i) addRecord(range, db->records[i]);
    return saveAndReport(range, parser.positionalArguments().at(1), parser.positionalArguments().at(0)) ? kExitOk
                                                                                                     : kExitFailed;
}

const Registration repairReg{{"repair", "repair FILE OUT", "Load and write a repaired copy (notes follow it).", 100, &runRepair}};
const Registration exportReg{{"export", "export FILE OUT [--first A] [--last B]", "Write records A to B as a new database.", 110, &runExport}};

}  // namespace
}  // namespace tallow::cli
