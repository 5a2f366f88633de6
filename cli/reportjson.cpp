#include "cli/reportjson.h"

#include "cli/common.h"
#include "core/vocabulary.h"

#include <QJsonArray>

namespace tallow::cli {
namespace {

QString text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
qint64 number(std::uint64_t n) { return static_cast<qint64>(n); }

}  // namespace

QJsonObject mergeReportJson(const MergeReport& report) {
    QJsonArray tallies, conflicts;
    for (const MergeInputTally& tally : report.tallies)
        tallies.append(QJsonObject{{QStringLiteral("label"), text(tally.label)},
                                   {QStringLiteral("count"), number(tally.newRecords)}});
    for (const MergeConflict& c : report.conflicts)
        conflicts.append(QJsonObject{{QStringLiteral("gid"), static_cast<qint64>(c.gid)},
                                     {QStringLiteral("gidHex"), QString::fromStdString(gidText(c.gid))},
                                     {QStringLiteral("keptFrom"), text(c.keptFrom)},
                                     {QStringLiteral("keptType"), typeLetterText(static_cast<std::uint8_t>(c.keptType))},
                                     {QStringLiteral("otherFrom"), text(c.otherFrom)},
                                     {QStringLiteral("otherType"),
                                      typeLetterText(static_cast<std::uint8_t>(c.otherType))}});
    return QJsonObject{{QStringLiteral("inputs"), number(report.inputs)},
                       {QStringLiteral("totalRecords"), number(report.totalRecords)},
                       {QStringLiteral("uniqueRecords"), number(report.uniqueRecords)},
                       {QStringLiteral("collisions"), number(report.collisions)},
                       {QStringLiteral("genuineConflicts"), number(report.genuineConflicts)},
                       {QStringLiteral("newRecords"), tallies},
                       {QStringLiteral("conflicts"), conflicts}};
}

QJsonObject harvestReportJson(const HarvestReport& report) {
    QJsonArray types, kinds, samples;
    for (const auto& [letter, count] : report.typeCounts)
        types.append(QJsonObject{{QStringLiteral("typeLetter"), typeLetterText(static_cast<std::uint8_t>(letter))},
                                 {QStringLiteral("count"), number(count)}});
    for (const auto& [kind, count] : report.liftedKinds)
        kinds.append(QJsonObject{{QStringLiteral("kind"), text(kind)}, {QStringLiteral("count"), number(count)}});
    for (const std::string& line : report.samples) samples.append(text(line));
    return QJsonObject{{QStringLiteral("sourceRecords"), number(report.sourceRecords)},
                       {QStringLiteral("kept"), number(report.kept)},
                       {QStringLiteral("keptTypes"), types},
                       {QStringLiteral("lifted"), number(report.lifted)},
                       {QStringLiteral("liftedKinds"), kinds},
                       {QStringLiteral("skipped"), number(report.skipped)},
                       {QStringLiteral("opaqueBinary"), number(report.opaqueBinary)},
                       {QStringLiteral("deleted"), number(report.deleted)},
                       {QStringLiteral("skippedSample"), samples}};
}

}  // namespace tallow::cli
