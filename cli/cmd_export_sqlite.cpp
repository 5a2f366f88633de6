// export-sqlite FILE OUT [--force] [--json]: the whole database as a SQLite database.
#include "cli/common.h"

#include "app/headless/atomtablefile.h"
#include "app/headless/notes.h"
#include "app/headless/sqliteexport.h"

#include <QJsonObject>

namespace tallow::cli {
namespace {

// Exports a database, together with the notes kept beside it and the atom table, through
// exportSqlite. runExportSqlite refuses standard output first, then gathers these three inputs,
// runs the export under a progress display and turns the returned report into either an error or a
// summary. The summary comes as one text line or as JSON with the same path and counts.
constexpr const char* kSynopsis = "export-sqlite FILE OUT [--force] [--json]";

int runExportSqlite(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("The SQLite database to write."));
    const QCommandLineOption forceOption(QStringLiteral("force"), QStringLiteral("Replace an existing OUT."));
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Print the summary as JSON."));
    parser.addOption(forceOption);
    parser.addOption(jsonOption);
    int code = 0;
    if (!parseArgs(parser, QString::fromLatin1(kSynopsis), args, 2, code)) return code;

    const QString path = parser.positionalArguments().at(0);
    const QString out = parser.positionalArguments().at(1);
    // Tested ahead of loadValid, so a wrong OUT is a usage error and costs no loading time.
    if (isStdStream(out))
        return usageError(QStringLiteral("a SQLite database cannot be written to standard output: name OUT "
                                         "(./- for a file named -)"),
                          QString::fromLatin1(kSynopsis));
    const auto db = loadValid(path);
    if (!db) return kExitFailed;
    const NotesMap notes = readNotesBeside(path);
    AtomTable table;
    // Fills table in place; exportSqlite then receives it along with the notes.
    loadAtomTableFile(table);

    SqliteExportOptions options;
    options.force = parser.isSet(forceOption);
    SqliteExportReport report;
    {
        // The inner block ends the life of progress before an error or the summary is printed.
        // std::ref makes the export report to this very object instead of a copy of it.
        TerminalProgress progress("exporting");
        report = exportSqlite(*db, &notes, table, out, options, std::ref(progress));
    }
    if (!report.ok) {
        // The hint about --force is added just for failures that the option would get past; others
        // keep their plain message.
        if (report.forceWouldWrite)
            return fail(report.error + QStringLiteral(" (use --force to replace it)"));
        return fail(report.error);
    }
    if (parser.isSet(jsonOption)) {
        printJson(QJsonObject{{QStringLiteral("output"), pathJson(out)},
                              {QStringLiteral("recordCount"), static_cast<qint64>(report.records)},
                              {QStringLiteral("issueCount"), static_cast<qint64>(report.issues)}});
        return kExitOk;
    }
    // Both strings and counts go into one arg call, which replaces the markers in a single pass. A
    // path such as a%2.db therefore keeps its %2 instead of having the record count put there.
    printText(QStringLiteral("wrote %1 (%2 records, %3 issues)")
                  .arg(shown(out), QString::number(report.records), QString::number(report.issues)));
    return kExitOk;
}

const Registration reg{{"export-sqlite", kSynopsis,
                        "The whole database as a SQLite database: tables records, issues and header.", 115,
                        &runExportSqlite}};

}  // namespace
}  // namespace tallow::cli
