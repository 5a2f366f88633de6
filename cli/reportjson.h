#pragma once
// The engines' reports as JSON objects, for merge, harvest and downconvert.

#include "transform/harvest.h"
#include "transform/merge.h"

#include <QJsonObject>
#include <QString>

#include <string>
#include <vector>

namespace tallow::cli {

// One input given to the merge engine, in the engine's order.
struct MergeInputLabel {
    std::string reportLabel;  // the label the engine was given (the text report's form)
    QString label;            // the same as JSON text (jsonNameText of the file name)
    bool read = true;         // false for an input passed over (merge --skip-invalid)
};

// {inputs (the inputs read), totalRecords, uniqueRecords, collisions, genuineConflicts,
// newRecords: [{label, count}] (the inputs read), conflicts: [{gid, gidHex, keptFrom,
// keptType, keptTypeLetter, otherFrom, otherType, otherTypeLetter}]}
QJsonObject mergeReportJson(const MergeReport& report, const std::vector<MergeInputLabel>& inputs);

// {sourceRecords, kept, keptTypes: [{type, typeLetter, count}], lifted, liftedKinds: [{kind,
// count}], skippedCount, opaqueBinary, deleted, skippedSample: [line...]}
QJsonObject harvestReportJson(const HarvestReport& report);

}  // namespace tallow::cli
