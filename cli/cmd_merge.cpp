// merge -o OUT FILE... [--policy first|last] [--skip-invalid]: combines databases by gid
// into a new file.
#include "cli/common.h"
#include "cli/reportjson.h"

#include "core/reader.h"
#include "transform/merge.h"

#include <QFileInfo>

#include <deque>

namespace tallow::cli {
namespace {

// Loads the input files in command-line order, merges them under the chosen policy and saves the
// result. runMerge keeps three things in step during loading: the databases, the merge inputs
// pointing into them and the labels for the JSON report. Unreadable files are either recorded as
// skipped or make the command fail after the whole list has been tried. The merge report is then
// printed as text or joined with the policy and the skipped files in one JSON object.
const char* const kSynopsis = "merge -o OUT FILE... [--policy first|last] [--skip-invalid] [--json]";

int runMerge(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Databases to merge, in order."),
                                 QStringLiteral("FILE..."));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
                                          QStringLiteral("Where to write the merged database (required)."),
                                          QStringLiteral("OUT"));
    const QCommandLineOption policyOption(
        QStringLiteral("policy"),
        QStringLiteral("Which record wins a gid collision: first (earlier files win, the default) or last."),
        QStringLiteral("first|last"), QStringLiteral("first"));
    const QCommandLineOption skipInvalid(QStringLiteral("skip-invalid"),
                                         QStringLiteral("Pass over inputs that cannot be read, with a message, "
                                                        "instead of failing."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  QStringLiteral("One JSON object with the merge report and what was written."));
    parser.addOption(outputOption);
    parser.addOption(policyOption);
    parser.addOption(skipInvalid);
    parser.addOption(json);
    const QString synopsis = QString::fromUtf8(kSynopsis);
    int code = 0;
    // The count of 1 goes with the final true to fit FILE...: one input is enough, and more may
    // follow.
    if (!parseArgs(parser, synopsis, args, 1, code, true)) return code;
    if (!parser.isSet(outputOption))
        return usageError(QStringLiteral("merge needs the output file: -o OUT"), synopsis);
    // QCommandLineParser::value returns the last of several values, so without this test an
    // earlier -o would be dropped silently.
    if (parser.values(outputOption).size() > 1)
        return usageError(QStringLiteral("merge writes one output file: give -o once"), synopsis);

    const QString policyText = parser.value(policyOption);
    // The option's default makes value() return "first" when --policy is absent, so that case
    // passes here too, and the JSON object names the policy even if the user did not. The
    // comparison is exact: "First" is refused.
    if (policyText != QLatin1String("first") && policyText != QLatin1String("last"))
        return usageError(QStringLiteral("--policy takes first or last, not %1").arg(policyText), synopsis);
    const MergePolicy policy = policyText == QLatin1String("last") ? MergePolicy::LastWins : MergePolicy::FirstWins;

    const QStringList files = parser.positionalArguments();
    const QString out = parser.value(outputOption);
    // Covers all inputs at once, because standard input can supply just one of them. Both tests
    // come before the first file is read.
    if (!checkStdinOnce(files, synopsis, code) || !checkStdoutTarget(out, parser.isSet(json), synopsis, code))
        return code;

    std::deque<Database> databases;  // stable addresses for the merge inputs
    std::vector<MergeInput> inputs;
    std::vector<MergeInputLabel> labels;
    QJsonArray skipped;
    bool unreadable = false;
    // The merged file continues the first input that loaded: its notes are carried. A skipped
    // file has no records in the result, so its notes do not describe it.
    QString notesFrom;
    for (const QString& file : files) {
        // The reference and the pointer stored in inputs stay good while more files are added,
        // since growing a deque at its end does not move its elements. A vector could move them
        // and leave the earlier pointers dangling.
        Database& db = databases.emplace_back(loadInput(file));
        // Set once, by the first valid file. With a bad first file and --skip-invalid, the inputs
        // a, b, c give b.
        if (db.valid && notesFrom.isEmpty()) notesFrom = file;
        if (!db.valid) {
            const QString error = loadErrorText(db, file);
            if (parser.isSet(skipInvalid)) {
                warn(QStringLiteral("skipping %1: %2").arg(shown(file), error));
                // The reason and the path are kept for the JSON object; the text form has just the
                // warning above.
                QJsonObject entry{{QStringLiteral("error"), error}};
                addPathFields(entry, file);
                skipped.append(entry);
            } else {
                // The loop goes on after this message, so one run names all the unreadable inputs
                // and not just the first.
                fail(error);
                unreadable = true;
            }
        }
        const QString name = QFileInfo(file).fileName();
        // A skipped file is added as well, with valid false in its label. That keeps inputs and
        // labels the same length and in the same order, so position 2 means the same file in both.
        inputs.push_back({shown(name).toStdString(), &db});
        labels.push_back({inputs.back().label, jsonNameText(name), db.valid});
    }
    if (unreadable) return kExitFailed;  // nothing written: every input or --skip-invalid

    MergeReport report;
    const Database merged = mergeDatabases(inputs, policy, report);
    // Each input may have loaded and the merge can still fail, so its result is checked before OUT
    // is written.
    if (!merged.valid) return fail(QString::fromStdString(merged.error));
    if (parser.isSet(json)) {
        // The notes follow the first valid file even under the policy "last", where records from
        // later files win.
        const SaveOutcome saved = saveAndReport(merged, out, true, notesFrom, true);
        if (!saved.ok) return kExitFailed;
        QJsonObject object = savedJson(merged, out, saved);
        object.insert(QStringLiteral("policy"), policyText);
        object.insert(QStringLiteral("skipped"), skipped);
        object.insert(QStringLiteral("merge"), mergeReportJson(report, labels));
        printJson(object);
        return kExitOk;
    }
    // Written to standard output, the file is all that goes there.
    if (!isStdStream(out)) printText(QString::fromStdString(formatMergeReport(report)));
    return saveAndReport(merged, out, false, notesFrom, true).ok ? kExitOk : kExitFailed;
}

// The usage text is a constant, initialised before any code runs, so it is ready when this object
// is constructed at start-up.
const Registration reg{{"merge", kSynopsis, "Merge databases by gid into OUT; the policy decides collisions.", 70,
                        &runMerge}};

}  // namespace
}  // namespace tallow::cli
