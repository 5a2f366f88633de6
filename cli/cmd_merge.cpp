// merge OUT FILE... [--policy first|last]: combines databases by gid into a new file.
#include "cli/common.h"

#include "core/reader.h"
#include "transform/merge.h"

#include <QFileInfo>

#include <deque>

namespace tallow::cli {
namespace {

const char* const kSynopsis = "merge OUT FILE... [--policy first|last]";

int runMerge(const QStringList& args) {
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("OUT"), QStringLiteral("Where to write the merged database."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("Databases to merge, in order."),
                                 QStringLiteral("FILE..."));
    const QCommandLineOption policyOption(
        QStringLiteral("policy"),
        QStringLiteral("Which record wins a gid collision: first (earlier files win, the default) or last."),
        QStringLiteral("first|last"), QStringLiteral("first"));
    parser.addOption(policyOption);
    int code = 0;
    if (!parseArgs(parser, QString::fromUtf8(kSynopsis), args, 2, code, true)) return code;

    const QString policyText = parser.value(policyOption);
    if (policyText != QLatin1String("first") && policyText != QLatin1String("last"))
        return fail(QStringLiteral("--policy takes first or last, not %1\nUsage: tallowmere-cli %2")
                        .arg(policyText, QString::fromUtf8(kSynopsis)),
                    kExitUsage);
    const MergePolicy policy = policyText == QLatin1String("last") ? MergePolicy::LastWins : MergePolicy::FirstWins;

    QStringList files = parser.positionalArguments();
    const QString out = files.takeFirst();

    std::deque<Database> databases;  // stable addresses for the merge inputs
    std::vector<MergeInput> inputs;
    for (const QString& file : files) {
        Database& db = databases.emplace_back(loadDatabase(toPath(file)));
        if (!db.valid) printErr(QStringLiteral("Skipping %1:\n%2").arg(file, QString::fromStdString(db.error)));
        inputs.push_back({QFileInfo(file).fileName().toStdString(), &db});
    }

    MergeReport report;
    const Database merged = mergeDatabases(inputs, policy, report);
    if (!merged.valid) return fail(QString::fromStdString(merged.error));
    printOut(QString::fromStdString(formatMergeReport(report)));
    return saveAndReport(merged, out, files.isEmpty() ? QString() : files.first(), true) ? kExitOk : kExitFailed;
}

const Registration reg{{"merge", kSynopsis, "Merge databases by gid into a new file; the policy decides collisions.",
                        70, &runMerge}};

}  // namespace
}  // namespace tallow::cli
