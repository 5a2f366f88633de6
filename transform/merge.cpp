/*
 * Merges databases into one that holds a single record per gid. Inputs are taken in the order
 * given, and a table maps each gid to its position in the result, so a record either is appended
 * or meets the one already held there. The policy then decides whether the held record stays or is
 * replaced in place, while a parallel list remembers which input each held record came from, for
 * the conflict report. The public function turns a failed allocation into an invalid result, and
 * the formatter works from the report alone.
 */
#include "transform/merge.h"

#include "core/vocabulary.h"
#include "transform/gidtable.h"

#include <new>

namespace tallow {
namespace {

constexpr std::size_t kMaxConflictLines = 40;
constexpr std::size_t kPrefetchDistance = 16;

bool usable(const MergeInput& input) { return input.database != nullptr && input.database->valid; }

// A difference in flags alone, the type letter included, is enough to make a conflict genuine.
bool differ(const Record& a, const Record& b) { return a.flags != b.flags || !(a.payload == b.payload); }

}  // namespace

static Database mergeDatabasesUnguarded(const std::vector<MergeInput>& inputs, MergePolicy policy, MergeReport& report) {
    report = MergeReport{};
    report.inputs = inputs.size();
    report.tallies.reserve(inputs.size());

    // Repeated gids are counted too, making this an upper bound: the vectors never reallocate, and
    // the table, which cannot grow, always keeps free slots to end a probe.
    std::size_t maxRecords = 0;
    for (const MergeInput& input : inputs)
        if (usable(input)) maxRecords += input.database->records.size();

    Database result;
    result.records.reserve(maxRecords);
    GidTable positions(maxRecords);
    std::vector<std::uint32_t> owners;  // per result record: index of the input it came from
    owners.reserve(maxRecords);
    const bool lastWins = policy == MergePolicy::LastWins;

    for (std::size_t inputIndex = 0; inputIndex < inputs.size(); ++inputIndex) {
        const MergeInput& input = inputs[inputIndex];
        if (!usable(input)) {
            report.tallies.push_back({input.label, 0});
            continue;
        }
        const Database& db = *input.database;
        // The first usable input supplies the header under either policy, even when it holds no
        // records.
        if (!result.valid) {
            result.header = db.header;
            result.valid = true;
        }
        report.totalRecords += db.records.size();
        std::uint64_t newRecords = 0;

        const std::size_t count = db.records.size();
        for (std::size_t i = 0; i < count; ++i) {
            if (i + kPrefetchDistance < count) positions.prefetch(db.records[i + kPrefetchDistance].gid);
            const Record& incoming = db.records[i];
            // The table stores this position before the record is there, so a new gid must be
            // pushed at once, and into both vectors, to keep their indexes matched.
            const auto nextPosition = static_cast<std::uint32_t>(result.records.size());
            const std::uint32_t position = positions.findOrInsert(incoming.gid, nextPosition);
            if (position == GidTable::kNone) {
                result.records.push_back(incoming);
                owners.push_back(static_cast<std::uint32_t>(inputIndex));
                ++newRecords;
                continue;
            }

            // A gid repeated within one input lands here as well.
            ++report.collisions;
            Record& held = result.records[position];
            const bool genuine = differ(held, incoming);
            if (genuine) ++report.genuineConflicts;
            const bool listed = genuine && report.conflicts.size() < kMaxListedConflicts;
            const std::string& ownerLabel = inputs[owners[position]].label;
            MergeConflict conflict;
            // Filled in before the overwrite below, because it reads the held record's type. Each
            // entry describes one encounter: if A, B and C all differ on a gid, LastWins lists B
            // over A, then C over B, while FirstWins lists A over B, then A over C.
            if (listed) {
                conflict.gid = incoming.gid;
                conflict.genuine = true;
                if (lastWins) {
                    conflict.keptFrom = input.label;
                    conflict.keptType = static_cast<char>(incoming.typeLetter());
                    conflict.otherFrom = ownerLabel;
                    conflict.otherType = static_cast<char>(held.typeLetter());
                } else {
                    conflict.keptFrom = ownerLabel;
                    conflict.keptType = static_cast<char>(held.typeLetter());
                    conflict.otherFrom = input.label;
                    conflict.otherType = static_cast<char>(incoming.typeLetter());
                }
                report.conflicts.push_back(std::move(conflict));
            }
            if (lastWins) {
                // The replacement takes the old position, so the order of first appearance holds
                // and the table needs no update.
                held = incoming;
                owners[position] = static_cast<std::uint32_t>(inputIndex);
            }
        }
        // Replacements add nothing here: inputs of 3 and 2 records sharing one gid give tallies of
        // 3 and 1, with 5 total, 1 collision and 4 unique.
        report.tallies.push_back({input.label, newRecords});
    }

    report.uniqueRecords = result.records.size();
    if (!result.valid) result.error = "no valid input databases";
    return result;
}

// Running out of memory is a refusal like any other, never an abort.
Database mergeDatabases(const std::vector<MergeInput>& inputs, MergePolicy policy, MergeReport& report) {
    try {
        return mergeDatabasesUnguarded(inputs, policy, report);
    } catch (const std::bad_alloc&) {
        // Drops the counts of the unfinished run, whose result is gone.
        report = MergeReport{};
        Database failed;
        failed.error = "not enough memory to merge";
        return failed;
    }
}

std::string formatMergeReport(const MergeReport& report) {
    const auto num = [](std::uint64_t v) { return std::to_string(v); };
    std::string out = "merged " + num(report.inputs) + " input(s), " + num(report.totalRecords) + " records -> " +
                      num(report.uniqueRecords) + " unique records\n";
    out += "collisions (gid in >1 input): " + num(report.collisions) +
           "   of which genuine conflicts (payload differs): " + num(report.genuineConflicts) + "\n";
    for (const MergeInputTally& tally : report.tallies)
        out += "  + " + num(tally.newRecords) + " new record(s) from " + tally.label + "\n";
    if (!report.conflicts.empty()) {
        out += "conflicts:\n";
        std::size_t shown = 0;
        for (const MergeConflict& c : report.conflicts) {
            if (!c.genuine) continue;
            if (shown == kMaxConflictLines) break;
            out += "  gid 0x" + hexNoPad(c.gid) + "  kept '" + c.keptType + "' from " + c.keptFrom + "  vs '" +
                   c.otherType + "' from " + c.otherFrom + "\n";
            ++shown;
        }
        // With 41 genuine conflicts listed, 40 are printed and this line stands for the rest.
        if (report.conflicts.size() > kMaxConflictLines) out += "  ... (more)\n";
    }
    return out;
}

}  // namespace tallow
