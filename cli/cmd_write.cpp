// repair and export: commands that write a database through the safe save.
#include "cli/common.h"

#include "app/headless/notes.h"
#include "core/reader.h"
#include "core/writer.h"

#include <QFileInfo>

namespace tallow::cli {
namespace {

// Has no repair step of its own: the copy is whatever the load produced, serialized again by the
// save. Input that does not load as valid is refused, and OUT is then not touched.
int runRepair(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("Where to write the repaired copy."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("One JSON object: what was written."));
    parser.addOption(json);
    int code = 0;
    if (!parseArgs(parser, QStringLiteral("repair FILE OUT [--json]"), args, 2, code)) return code;
    const QString in = parser.positionalArguments().at(0);
    const QString out = parser.positionalArguments().at(1);
    // Comes before the load, so a mistake in the command line is reported without reading a
    // database that may be large.
    if (!checkStdoutTarget(out, parser.isSet(json), QStringLiteral("repair FILE OUT [--json]"), code)) return code;
    const auto db = loadValid(in);
    if (!db) return kExitFailed;
    // The notes follow the database to its new place, as Save As does in the window.
    const SaveOutcome saved = saveAndReport(*db, out, parser.isSet(json), in, true);
    if (!saved.ok) return kExitFailed;
    if (parser.isSet(json)) {
        QJsonObject object = savedJson(*db, out, saved);
        object.insert(QStringLiteral("input"), pathJson(in));
        // Counts what the reader found in FILE, not anything about the copy in OUT.
        object.insert(QStringLiteral("issueCount"), static_cast<qint64>(db->issues.size()));
        printJson(object);
    }
    return kExitOk;
}

// Mistakes visible in the command line alone are usage errors and are caught before FILE is read.
// Those that depend on the number of records can only be found after the load and are plain
// failures.
int runExport(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The new database file."));
    const QCommandLineOption first(QStringLiteral("first"), QStringLiteral("First record index (default 0)."),
                                   QStringLiteral("A"));
    const QCommandLineOption last(QStringLiteral("last"), QStringLiteral("Last record index (default: the last)."),
                                  QStringLiteral("B"));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("One JSON object: what was written."));
    parser.addOption(first);
    parser.addOption(last);
    parser.addOption(json);
    const QString synopsis = QStringLiteral("export FILE OUT [--first A] [--last B] [--json]");
    int code = 0;
    if (!parseArgs(parser, synopsis, args, 2, code)) return code;
    bool okFirst = true, okLast = true;
    const qulonglong a = parser.isSet(first) ? parser.value(first).toULongLong(&okFirst) : 0;
    // The 0 is only a placeholder when --last is absent; b gets its real value once the record
    // count is known.
    qulonglong b = parser.isSet(last) ? parser.value(last).toULongLong(&okLast) : 0;
    if (!okFirst || !okLast) return usageError(QStringLiteral("--first and --last take record indexes"), synopsis);
    // A range that no database can satisfy is a mistake in the command line itself.
    if (parser.isSet(first) && parser.isSet(last) && a > b)
        return usageError(QStringLiteral("--first %1 comes after --last %2").arg(a).arg(b), synopsis);
    if (!checkStdoutTarget(parser.positionalArguments().at(1), parser.isSet(json), synopsis, code)) return code;

    const QString in = parser.positionalArguments().at(0);
    const auto db = loadValid(in);
    if (!db) return kExitFailed;
    // Has to come before the subtraction below: size() is unsigned, so 0 - 1 would wrap round to
    // the largest value and let any range through.
    if (db->records.empty()) return fail(QStringLiteral("the database holds no records"));
    const qulonglong lastIndex = db->records.size() - 1;
    // With three records and only --first 5, b becomes 2 here. The check below then finds a > b
    // and reports the range 5..2, with indexes from 0 to 2.
    if (!parser.isSet(last)) b = lastIndex;
    if (a > b || b > lastIndex)
        return fail(QStringLiteral("no such record range %1..%2 (indexes run from 0 to %3)").arg(a).arg(b).arg(lastIndex));

    Database range;
    // The new database takes over the header of the input. No reader fills it, so the flag
    // loadValid tests is set by hand.
    range.header = db->header;
    range.valid = true;
    // Both ends belong to the range: --first 2 --last 4 reserves and copies 4 - 2 + 1 = 3 records.
    range.records.reserve(b - a + 1);
    for (qulonglong i = a; i <= b; ++i) addRecord(range, db->records[i]);
    const QString out = parser.positionalArguments().at(1);
    // The input path goes along so that the save can tell when OUT is the input itself, in which
    // case the notes beside it are kept.
    const SaveOutcome saved = saveAndReport(range, out, parser.isSet(json), in);
    if (!saved.ok) return kExitFailed;
    if (parser.isSet(json)) {
        QJsonObject object = savedJson(range, out, saved);
        // These are indexes in FILE. The recordCount from savedJson counts the records of the new
        // database instead.
        object.insert(QStringLiteral("first"), static_cast<qint64>(a));
        object.insert(QStringLiteral("last"), static_cast<qint64>(b));
        printJson(object);
    }
    return kExitOk;
}

// Positions 100 and 110 list these two after the other commands defined here.
const Registration repairReg{{"repair", "repair FILE OUT [--json]", "Load and write a repaired copy (notes follow it).", 100, &runRepair}};
const Registration exportReg{{"export", "export FILE OUT [--first A] [--last B] [--json]", "Write records A to B as a new database.", 110, &runExport}};

}  // namespace
}  // namespace tallow::cli
