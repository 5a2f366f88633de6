/*
 * Turns finished merge and harvest reports into JSON objects. Counts are copied from the reports
 * rather than worked out again, except for the number of merge inputs, which is counted here
 * because passed-over inputs are left out. Record types appear both as a name, which is null for
 * an unknown letter, and as the letter itself, so an unknown type can still be told apart.
 */
#include "cli/reportjson.h"

#include "cli/common.h"
#include "core/vocabulary.h"

#include <QJsonArray>

namespace tallow::cli {
namespace {

QString text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
// QJsonValue has no unsigned 64-bit form, so a count must stay below 2^63 to keep its value.
qint64 number(std::uint64_t n) { return static_cast<qint64>(n); }

}  // namespace

// inputs and report.tallies are paired by index, so both must be in the same order, while
// conflicts name their inputs only by label and need a lookup.
QJsonObject mergeReportJson(const MergeReport& report, const std::vector<MergeInputLabel>& inputs) {
    // The engine's labels are the text report's; JSON has each input's name as text.
    const auto labelOf = [&inputs](const std::string& reportLabel) {
        // The first read input with the label wins, so inputs that share a report label all get
        // that one's name; a label found nowhere is used as it stands.
        for (const MergeInputLabel& input : inputs)
            if (input.read && input.reportLabel == reportLabel) return input.label;
        return text(reportLabel);
    };
    QJsonArray tallies, conflicts;
    std::uint64_t read = 0;
    // With three inputs of which the second was not read, tallies 0 and 2 are listed and read ends
    // at 2. A tally beyond the end of inputs counts as read and keeps the engine's label.
    for (std::size_t i = 0; i < report.tallies.size(); ++i) {
        if (i < inputs.size() && !inputs[i].read) continue;  // passed over: it added nothing
        ++read;
        tallies.append(QJsonObject{{QStringLiteral("label"), i < inputs.size() ? inputs[i].label : text(report.tallies[i].label)},
                                   {QStringLiteral("count"), number(report.tallies[i].newRecords)}});
    }
    for (const MergeConflict& c : report.conflicts) {
        const auto kept = static_cast<std::uint8_t>(c.keptType);
        const auto other = static_cast<std::uint8_t>(c.otherType);
        conflicts.append(QJsonObject{{QStringLiteral("gid"), static_cast<qint64>(c.gid)},
                                     {QStringLiteral("gidHex"), QString::fromStdString(gidText(c.gid))},
                                     {QStringLiteral("keptFrom"), labelOf(c.keptFrom)},
                                     {QStringLiteral("keptType"), knownTypeName(kept)},
                                     {QStringLiteral("keptTypeLetter"), typeLetterText(kept)},
                                     {QStringLiteral("otherFrom"), labelOf(c.otherFrom)},
                                     {QStringLiteral("otherType"), knownTypeName(other)},
                                     {QStringLiteral("otherTypeLetter"), typeLetterText(other)}});
    }
    return QJsonObject{{QStringLiteral("inputs"), number(read)},
                       {QStringLiteral("totalRecords"), number(report.totalRecords)},
                       {QStringLiteral("uniqueRecords"), number(report.uniqueRecords)},
                       {QStringLiteral("collisions"), number(report.collisions)},
                       {QStringLiteral("genuineConflicts"), number(report.genuineConflicts)},
                       {QStringLiteral("newRecords"), tallies},
                       {QStringLiteral("conflicts"), conflicts}};
}

// The arrays keep the order of the report's own containers, whereas QJsonObject sorts its keys, so
// the order of the pairs below does not reach the output.
QJsonObject harvestReportJson(const HarvestReport& report) {
    QJsonArray types, kinds, samples;
    for (const auto& [letter, count] : report.typeCounts)
        types.append(QJsonObject{{QStringLiteral("type"), knownTypeName(static_cast<std::uint8_t>(letter))},
                                 {QStringLiteral("typeLetter"), typeLetterText(static_cast<std::uint8_t>(letter))},
                                 {QStringLiteral("count"), number(count)}});
    for (const auto& [kind, count] : report.liftedKinds)
        kinds.append(QJsonObject{{QStringLiteral("kind"), text(kind)}, {QStringLiteral("count"), number(count)}});
    // skippedCount comes from report.skipped, not from the length of this list.
    for (const std::string& line : report.samples) samples.append(text(line));
    return QJsonObject{{QStringLiteral("sourceRecords"), number(report.sourceRecords)},
                       {QStringLiteral("kept"), number(report.kept)},
                       {QStringLiteral("keptTypes"), types},
                       {QStringLiteral("lifted"), number(report.lifted)},
                       {QStringLiteral("liftedKinds"), kinds},
                       {QStringLiteral("skippedCount"), number(report.skipped)},
                       {QStringLiteral("opaqueBinary"), number(report.opaqueBinary)},
                       {QStringLiteral("deleted"), number(report.deleted)},
                       {QStringLiteral("skippedSample"), samples}};
}

}  // namespace tallow::cli
