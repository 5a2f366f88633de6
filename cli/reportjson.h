#pragma once
// The engines' reports as JSON objects, for merge, harvest and downconvert.

#include "transform/harvest.h"
#include "transform/merge.h"

#include <QJsonObject>

namespace tallow::cli {

// {inputs, totalRecords, uniqueRecords, collisions, genuineConflicts, newRecords: [{label,
// count}], conflicts: [{gid, gidHex, keptFrom, keptType, otherFrom, otherType}]}
QJsonObject mergeReportJson(const MergeReport& report);

// {sourceRecords, kept, keptTypes: [{typeLetter, count}], lifted, liftedKinds: [{kind, count}],
// skipped, opaqueBinary, deleted, skippedSample: [line...]}
QJsonObject harvestReportJson(const HarvestReport& report);

}  // namespace tallow::cli
