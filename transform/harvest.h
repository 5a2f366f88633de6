#pragma once

#include "core/database.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tallow {

enum class HarvestMode : std::uint32_t {
    ContentHarvest = 0,  // keep AOL 4.0 content, lift recognisable pictures out of binary records
    StrictWholeDb = 1,   // reserved: always refused
};

struct HarvestOptions {
    HarvestMode mode = HarvestMode::ContentHarvest;
    bool keepBinary = false;  // carry binary records through unchanged
};

// Filled by harvestTo40, which only adds to it; the caller sets sampleLimit beforehand.
struct HarvestReport {
    std::uint64_t sourceRecords = 0;
    std::uint64_t kept = 0;
    std::uint64_t skipped = 0;
    std::uint64_t deleted = 0;
    std::uint64_t lifted = 0;
    std::uint64_t opaqueBinary = 0;
    std::vector<std::pair<char, std::uint64_t>> typeCounts;         // in order of first appearance
    std::vector<std::pair<std::string, std::uint64_t>> liftedKinds;  // in order of first appearance
    std::vector<std::string> samples;                                // one line per skipped record
    std::uint64_t sampleLimit = 0;
};

// A new database holding only AOL 4.0 content of `source`, or an invalid one with an error.
// Never changes `source`.
Database harvestTo40(const Database& source, const HarvestOptions& options, HarvestReport& report);

// The multi-line report text, every line ended by "\n".
std::string formatHarvestReport(const HarvestReport& report);

}  // namespace tallow
