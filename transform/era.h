#pragma once

#include "core/database.h"

#include <string>

namespace tallow {

// A guess at which client generation wrote a database, from its mix of record types.
struct EraVerdict {
    std::string label;   // one of the four fixed labels
    std::string detail;  // the counts and the reason behind the label
};

// Looks only at the flags words; changes nothing and cannot fail.
EraVerdict classifyEra(const Database& db);

// Whether Save As AOL 4.0 should default to dropping opaque binary records.
bool prefersHarvestOnly(const EraVerdict& verdict);

}  // namespace tallow
