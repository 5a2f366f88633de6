// harvest CURRENT SOURCE OUT [--overwrite] [--json]: brings the AOL 4.0 content of a newer database
// into an AOL 4.0 one and writes the result.
#include "cli/common.h"
#include "cli/reportjson.h"

#include "transform/harvest.h"
#include "transform/merge.h"

#include <QFileInfo>

namespace tallow::cli {
namespace {

// Runs two transformations in a row: harvestTo40 reduces SOURCE to its AOL 4.0 content, then
// mergeDatabases joins that with CURRENT. The merge policy is the same in both modes; --overwrite
// works by swapping the order of the two inputs. The merge inputs point at the loaded and
// harvested databases, which therefore have to outlive the merge. Both steps fill a report, and
// the two reports are shown together as text or placed side by side in the JSON object.
constexpr const char* kSynopsis = "harvest CURRENT SOURCE OUT [--overwrite] [--json]";

int runHarvest(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("CURRENT"), QStringLiteral("The AOL 4.0 database to harvest into."));
    parser.addPositionalArgument(QStringLiteral("SOURCE"), QStringLiteral("The newer database to harvest from."));
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("Where to write the result."));
    const QCommandLineOption overwrite(QStringLiteral("overwrite"),
                                       QStringLiteral("Harvested records win gid collisions (default: CURRENT wins)."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object with both reports and what was written."));
    parser.addOption(overwrite);
    parser.addOption(json);
    int code = 0;
    if (!parseArgs(parser, QString::fromLatin1(kSynopsis), args, 3, code)) return code;
    const QStringList positional = parser.positionalArguments();
    const QString synopsis = QString::fromLatin1(kSynopsis);
    // Standard input can be read just once, so CURRENT and SOURCE may not both name it. OUT is
    // left out of that test and checked as an output instead.
    if (!checkStdinOnce(positional.mid(0, 2), synopsis, code) ||
        !checkStdoutTarget(positional.at(2), parser.isSet(json), synopsis, code))
        return code;

    // CURRENT is loaded and checked first; if it fails, SOURCE is not read at all.
    const auto current = loadValid(positional.at(0));
    if (!current) return kExitFailed;
    const auto source = loadValid(positional.at(1));
    if (!source) return kExitFailed;

    HarvestReport harvestReport;
    harvestReport.sampleLimit = 20;
    // The false is the setting that downconvert calls keep: opaque binary records of SOURCE are
    // dropped here, and no option changes that.
    const Database harvested =
        harvestTo40(*source, HarvestOptions{HarvestMode::ContentHarvest, false}, harvestReport);
    if (!harvested.valid) return fail(QString::fromStdString(harvested.error));

    // The input placed first wins every collision and lends the result its header.
    const QString currentName = QFileInfo(positional.at(0)).fileName();
    // The label is the file name as shown to the user, without its folder. The database is held by
    // address, so copying a MergeInput into the vector does not copy the records.
    const MergeInput currentInput{shown(currentName).toStdString(), &*current};
    const MergeInput harvestedInput{"harvested", &harvested};
    // With gid 5 in both databases, the default order keeps the record from CURRENT, and
    // --overwrite puts the harvested input first so that its record stays.
    const std::vector<MergeInput> inputs = parser.isSet(overwrite)
                                               ? std::vector<MergeInput>{harvestedInput, currentInput}
                                               : std::vector<MergeInput>{currentInput, harvestedInput};
    MergeReport mergeReport;
    const Database merged = mergeDatabases(inputs, MergePolicy::FirstWins, mergeReport);
    if (!merged.valid) return fail(QString::fromStdString(merged.error));

    if (parser.isSet(json)) {
        // The notes come from CURRENT in both modes, even when --overwrite lets harvested records
        // win.
        const SaveOutcome saved = saveAndReport(merged, positional.at(2), true, positional.at(0), true);
        if (!saved.ok) return kExitFailed;
        QJsonObject object = savedJson(merged, positional.at(2), saved);
        object.insert(QStringLiteral("harvest"), harvestReportJson(harvestReport));
        // Written in the default order and turned round below for --overwrite, so the labels line
        // up with inputs. The true in each label says that its database is valid, which the checks
        // above have ensured.
        const std::vector<MergeInputLabel> labels{{currentInput.label, jsonNameText(currentName), true},
                                                  {harvestedInput.label, QStringLiteral("harvested"), true}};
        object.insert(QStringLiteral("merge"), mergeReportJson(mergeReport, parser.isSet(overwrite)
                                                                               ? std::vector{labels[1], labels[0]}
                                                                               : labels));
        printJson(object);
        return kExitOk;
    }
    // Written to standard output, the file is all that goes there.
    if (!isStdStream(positional.at(2)))
        printText(QString::fromStdString(formatHarvestReport(harvestReport) + "\n" + formatMergeReport(mergeReport)));
    // Takes the same source path as the JSON branch, so the choice of report does not change which
    // notes go along.
    return saveAndReport(merged, positional.at(2), false, positional.at(0), true).ok ? kExitOk : kExitFailed;
}

const Registration reg{{"harvest", kSynopsis,
                        "Merge the AOL 4.0 content of a newer SOURCE into CURRENT and write OUT.", 80, &runHarvest}};

}  // namespace
}  // namespace tallow::cli
