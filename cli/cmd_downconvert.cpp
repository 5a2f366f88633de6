// downconvert FILE OUT [--keep-binary | --harvest-only]: writes an AOL 4.0 copy of a database.
#include "cli/common.h"

#include "transform/era.h"
#include "transform/harvest.h"

namespace tallow::cli {
namespace {

const char* const kSynopsis = "downconvert FILE OUT [--keep-binary | --harvest-only]";

int runDownconvert(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The database to convert."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("Where to write the AOL 4.0 copy."));
    const QCommandLineOption keepBinary(QStringLiteral("keep-binary"),
                                        QStringLiteral("Carry binary records through unchanged (lossless)."));
    const QCommandLineOption harvestOnly(QStringLiteral("harvest-only"),
                                         QStringLiteral("Drop opaque binary records (true down-convert)."));
    parser.addOption(keepBinary);
    parser.addOption(harvestOnly);
    int code = 0;
    if (!parseArgs(parser, QString::fromUtf8(kSynopsis), args, 2, code)) return code;
    if (parser.isSet(keepBinary) && parser.isSet(harvestOnly))
        return fail(QStringLiteral("--keep-binary and --harvest-only exclude each other\nUsage: tallowmere-cli ") +
                        QString::fromUtf8(kSynopsis),
                    kExitUsage);

    const auto db = loadValid(parser.positionalArguments().at(0));
    if (!db) return kExitFailed;
    // Without a choice, the mode the window preselects for this database's era.
    const bool keep = parser.isSet(keepBinary) || (!parser.isSet(harvestOnly) && !prefersHarvestOnly(classifyEra(*db)));

    HarvestReport report;
    report.sampleLimit = 20;
    const Database converted = harvestTo40(*db, HarvestOptions{HarvestMode::ContentHarvest, keep}, report);
    if (!converted.valid) return fail(QString::fromStdString(converted.error));
    printOut(QString::fromStdString(formatHarvestReport(report)));
    return saveAndReport(converted, parser.positionalArguments().at(1), parser.positionalArguments().at(0)) ? kExitOk
                                                                                                         : kExitFailed;
}

const Registration reg{{"downconvert", kSynopsis,
                        "Write an AOL 4.0 copy; by default binary is kept unless the file looks 8.0/9.x.", 90,
                        &runDownconvert}};

}  // namespace
}  // namespace tallow::cli
