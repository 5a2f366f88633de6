#pragma once
// The record filter behind the table and `tallowmere-cli list --filter`: one filter text
// searches gids (decimal and 0x-hex), type names, notes, payload text, hex byte patterns
// and atom numbers at once.

#include "app/headless/notes.h"
#include "core/database.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tallow {

// Indexes of the records that pass, ascending. `filterText` is trimmed here;
// `typeLetter` 0 means every type; `notes` may be null.
std::vector<int> filterRecords(const Database& db, const NotesMap* notes, const QString& filterText,
                               std::uint8_t typeLetter);

}  // namespace tallow
