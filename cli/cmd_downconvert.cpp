// downconvert FILE OUT [--keep-binary | --harvest-only] [--json]: writes an AOL 4.0 copy of a database.
#include "cli/common.h"
#include "cli/reportjson.h"

#include "transform/era.h"
#include "transform/harvest.h"

namespace tallow::cli {
namespace {

// Turns one loaded database into a converted copy through harvestTo40 and saves the result.
// runDownconvert checks the options and the output target before it loads anything, then settles
// whether binary records stay, from the options or, without one, from the era classifyEra finds.
// The HarvestReport filled during conversion is shown as text or put into the JSON object. Saving
// comes after the converted database has proved valid, and the exit code follows the save.
const char* const kSynopsis = "downconvert FILE OUT [--keep-binary | --harvest-only] [--json]";

int runDownconvert(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database to convert."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("Where to write the AOL 4.0 copy."));
    const QCommandLineOption keepBinary(QStringLiteral("keep-binary"),
                                        QStringLiteral("Carry binary records through unchanged (lossless)."));
    const QCommandLineOption harvestOnly(QStringLiteral("harvest-only"),
                                         QStringLiteral("Drop opaque binary records (true down-convert)."));
    parser.addOption(keepBinary);
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object with the report and what was written."));
    parser.addOption(harvestOnly);
    parser.addOption(json);
    int code = 0;
    // When parseArgs returns false, code already holds the exit status, so it is passed on
    // unchanged.
    if (!parseArgs(parser, QString::fromUtf8(kSynopsis), args, 2, code)) return code;
    if (parser.isSet(keepBinary) && parser.isSet(harvestOnly))
        return usageError(QStringLiteral("--keep-binary and --harvest-only exclude each other"),
                          QString::fromUtf8(kSynopsis));

    const QString in = parser.positionalArguments().at(0);
    if (!checkStdoutTarget(parser.positionalArguments().at(1), parser.isSet(json), QString::fromUtf8(kSynopsis), code))
        return code;
    const auto db = loadValid(in);
    if (!db) return kExitFailed;
    // Without a choice, the mode the window preselects for this database's era.
    const bool keep = parser.isSet(keepBinary) || (!parser.isSet(harvestOnly) && !prefersHarvestOnly(classifyEra(*db)));

    HarvestReport report;
    report.sampleLimit = 20;
    // keep is true with --keep-binary and false with --harvest-only. With neither, a database for
    // which prefersHarvestOnly answers true gives false || (true && false), so its binary records
    // are dropped.
    const Database converted = harvestTo40(*db, HarvestOptions{HarvestMode::ContentHarvest, keep}, report);
    if (!converted.valid) return fail(QString::fromStdString(converted.error));
    const QString out = parser.positionalArguments().at(1);
    if (parser.isSet(json)) {
        const SaveOutcome saved = saveAndReport(converted, out, true, in);
        if (!saved.ok) return kExitFailed;
        // Built after the save has succeeded, so the JSON object is not printed for a file that
        // could not be written.
        QJsonObject object = savedJson(converted, out, saved);
        object.insert(QStringLiteral("binaryKept"), keep);
        object.insert(QStringLiteral("harvest"), harvestReportJson(report));
        printJson(object);
        return kExitOk;
    }
    // Written to standard output, the file is all that goes there.
    if (!isStdStream(out)) printText(QString::fromStdString(formatHarvestReport(report)));
    return saveAndReport(converted, out, false, in).ok ? kExitOk : kExitFailed;
}

// Holds the pointer to runDownconvert, which has internal linkage and is not called by name
// elsewhere in this file.
const Registration reg{{"downconvert", kSynopsis,
                        "Write an AOL 4.0 copy; by default binary is kept unless the file looks 8.0/9.x.", 90,
                        &runDownconvert}};

}  // namespace
}  // namespace tallow::cli
