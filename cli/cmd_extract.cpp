// extract FILE DIR [--filter TEXT] [--type L] [--raw] [--force] [--json]: one file per record
// that passes the filter (pictures as PNG, texts as UTF-8, atom listings, other payloads as
// bytes; with --raw every record's decoded payload as it is, for pack) and a manifest of them.
#include "cli/common.h"
#include "cli/stoponinterrupt.h"

#include "app/headless/atomtablefile.h"
#include "app/headless/extract.h"
#include "app/headless/notes.h"
#include "app/headless/recordfilter.h"

#include <QJsonArray>
#include <QJsonObject>

#include <map>

namespace tallow::cli {
namespace {

// Selects records with filterRecords and hands their indices to extractRecords, which writes them
// into a folder and returns a report with one manifest row per extracted record. runExtract checks
// the type letter and the folder argument before loading, then reads the notes and the atom table
// that the extraction uses. While the extraction runs, its callback both moves the progress
// display and tells it whether to go on. Afterwards the rows are counted by method for the JSON or
// text summary.
constexpr const char* kSynopsis = "extract FILE DIR [--filter TEXT] [--type L] [--raw] [--force] [--json]";

int runExtract(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database file."));
    parser.addPositionalArgument(QStringLiteral("DIR"),
                                 QStringLiteral("The folder to write into; created when missing, refused when not empty."));
    const QCommandLineOption filterOption(QStringLiteral("filter"),
                                          QStringLiteral("Only records that match this text, as the Filter box."),
                                          QStringLiteral("TEXT"));
    const QCommandLineOption typeOption(QStringLiteral("type"),
                                        QStringLiteral("Only records of this type letter (a, p, t, b, l, ...)."),
                                        QStringLiteral("L"));
    const QCommandLineOption forceOption(QStringLiteral("force"),
                                         QStringLiteral("Write into a folder that is not empty (same names are replaced)."));
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Print the summary as JSON."));
    const QCommandLineOption rawOption(
        QStringLiteral("raw"),
        QStringLiteral("Every record's decoded payload byte for byte, with a manifest that 'pack' builds the database from."));
    parser.addOption(filterOption);
    parser.addOption(rawOption);
    parser.addOption(typeOption);
    parser.addOption(forceOption);
    parser.addOption(jsonOption);
    int code = 0;
    if (!parseArgs(parser, QString::fromLatin1(kSynopsis), args, 2, code)) return code;

    // Starts at 0, and filterRecords gets that value unless typeLetterOption stores a letter here.
    // A false result from typeLetterOption ends the command as a usage error.
    std::uint8_t typeLetter = 0;
    if (!typeLetterOption(parser, typeOption, QString::fromLatin1(kSynopsis), typeLetter)) return kExitUsage;

    const QString path = parser.positionalArguments().at(0);
    const QString dir = parser.positionalArguments().at(1);
    if (isStdStream(dir))
        return usageError(QStringLiteral("extract writes into a folder, not to standard output: name DIR "
                                         "(./- for a folder named -)"),
                          QString::fromLatin1(kSynopsis));
    const auto db = loadValid(path);
    if (!db) return kExitFailed;
    const NotesMap notes = readNotesBeside(path);
    AtomTable table;
    loadAtomTableFile(table);

    // The rows are positions in db->records, not gids. Without --filter the parser returns an
    // empty string, which is passed on as the filter text.
    const std::vector<int> rows = filterRecords(*db, &notes, parser.value(filterOption), typeLetter);
    ExtractOptions options;
    options.force = parser.isSet(forceOption);
    options.raw = parser.isSet(rawOption);
    // options holds just a pointer, so notes must stay alive until extractRecords has returned.
    options.notes = &notes;
    ExtractReport report;
    {
        // Declared before progress and so destroyed after it: interrupts are still being watched
        // while the progress display is taken down.
        StopOnInterrupt stopOnInterrupt;
        TerminalProgress progress("extracting");
        // The callback's result is the signal to continue. After an interrupt it returns false, so
        // the extraction can stop between progress steps instead of being cut off in the middle of
        // one.
        report = extractRecords(*db, rows, dir, table, options, [&](std::size_t done, std::size_t total) {
            progress(done, total);
            return !StopOnInterrupt::received();
        });
        // Asked while stopOnInterrupt still exists and before report is looked at, so an
        // interrupted run ends as failed whatever the report says.
        if (StopOnInterrupt::received()) finishOutput(kExitFailed);
    }
    if (!report.ok) {
        // forceWouldWrite marks the failure that --force gets past, and the hint is limited to
        // that case.
        if (report.forceWouldWrite)
            return fail(report.error + QStringLiteral(" (use --force to write into it)"));
        return fail(report.error);
    }

    std::map<QString, int> byMethod;
    // A method seen for the first time starts at 0 and becomes 1. Rows with the methods B, A, B
    // give A 1 and B 2; the map sorts by name, so both summaries list the methods in the same
    // order however the records were laid out.
    for (const ManifestRow& row : report.rows) ++byMethod[extractMethodName(row.method)];
    if (parser.isSet(jsonOption)) {
        QJsonArray methods;
        for (const auto& [name, count] : byMethod)
            methods.append(QJsonObject{{QStringLiteral("method"), name}, {QStringLiteral("count"), count}});
        printJson(QJsonObject{
            {QStringLiteral("dir"), pathJson(dir)},
            {QStringLiteral("recordCount"), static_cast<qint64>(report.rows.size())},
            {QStringLiteral("methods"), methods},
            {QStringLiteral("manifest"), pathJson(QStringLiteral("%1/%2").arg(dir, kManifestCsvName))},
        });
        return kExitOk;
    }
    QStringList parts;
    // Gives pieces such as "2 B", count first. With no rows the list stays empty, and the summary
    // below leaves out the parentheses altogether.
    for (const auto& [name, count] : byMethod) parts << QStringLiteral("%1 %2").arg(count).arg(name);
    // The count is filled in first; the folder and the method list then go in together, so a
    // folder name containing %3 is not taken for a marker.
    printText(QStringLiteral("wrote %1 files to %2%3")
                 .arg(report.rows.size())
                 .arg(shown(dir), parts.isEmpty() ? QString() : QStringLiteral(" (") + parts.join(QStringLiteral(", ")) + ')'));
    return kExitOk;
}

const Registration reg{{"extract", kSynopsis,
                        "Every record that passes a filter as a file (pictures as PNG, texts as UTF-8), with a manifest.",
                        67, &runExtract}};

}  // namespace
}  // namespace tallow::cli
