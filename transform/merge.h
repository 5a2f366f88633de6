#pragma once

#include "core/database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tallow {

struct MergeInput {
    std::string label;                   // names the input in the report
    const Database* database = nullptr;  // may be null; the caller keeps it alive for the call
};

// Any value other than LastWins keeps the record merged first.
enum class MergePolicy : std::int32_t { FirstWins = 0, LastWins = 1 };

struct MergeConflict {
    std::uint32_t gid = 0;
    std::string keptFrom;   // label of the input whose record the result holds
    std::string otherFrom;  // label of the other input of the collision
    char keptType = 0;
    char otherType = 0;
    bool genuine = false;   // the two records differ
};

struct MergeInputTally {
    std::string label;
    std::uint64_t newRecords = 0;  // records whose gid had not been merged before
};

struct MergeReport {
    std::uint64_t inputs = 0;
    std::uint64_t totalRecords = 0;
    std::uint64_t uniqueRecords = 0;
    std::uint64_t collisions = 0;
    std::uint64_t genuineConflicts = 0;
    std::vector<MergeConflict> conflicts;  // the first kMaxListedConflicts genuine ones
    std::vector<MergeInputTally> tallies;  // one per input, invalid ones included
};

inline constexpr std::size_t kMaxListedConflicts = 200;

// One record per gid, in order of first appearance; invalid or null inputs are passed over.
// Not valid, with an error, when no input is valid. Never changes the inputs.
Database mergeDatabases(const std::vector<MergeInput>& inputs, MergePolicy policy, MergeReport& report);

// The multi-line report text, every line ended by "\n".
std::string formatMergeReport(const MergeReport& report);

}  // namespace tallow
