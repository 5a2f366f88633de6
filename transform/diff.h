#pragma once
// Comparing two databases record by record: records are matched by gid (a gid held several
// times is matched by order of occurrence), and each pair is the same, changed (payload,
// flags or offset field) or, when asked, moved; the unmatched rest are removed or added.

#include "core/database.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tallow {

enum class DiffKind : std::uint8_t { Removed, Added, Changed, Moved };

// What differs in a changed pair, as bits.
inline constexpr std::uint8_t kDiffPayload = 1;  // the decoded payload
inline constexpr std::uint8_t kDiffFlags = 2;    // the whole flags word
inline constexpr std::uint8_t kDiffOffset = 4;   // the offset field, measured from the record's place

inline constexpr std::uint32_t kNoRecord = 0xFFFFFFFFu;

struct DiffEntry {
    DiffKind kind = DiffKind::Changed;
    std::uint8_t what = 0;              // Changed: kDiff* bits; 0 otherwise
    std::uint32_t aIndex = kNoRecord;   // index in A; kNoRecord for an added record
    std::uint32_t bIndex = kNoRecord;   // index in B; kNoRecord for a removed record
};

struct HeaderWordDifference {
    int word = 0;  // 0 to 3
    std::uint32_t a = 0;
    std::uint32_t b = 0;
};

// `done` of `total` records looked at; returning false stops the comparison.
using DiffProgressFn = std::function<bool(std::size_t done, std::size_t total)>;

struct DiffOptions {
    // Also report pairs whose place among the records both files hold changed, and nothing else.
    bool reportMoved = false;
    // When set, only these records (ascending indexes) are reported and counted: a pair when
    // either of its records is listed, a removed or added record when it is listed itself.
    // Matching still runs over all records, so the n-th occurrence of a gid stays the n-th.
    const std::vector<int>* onlyA = nullptr;
    const std::vector<int>* onlyB = nullptr;
    DiffProgressFn progress;
};

struct DatabaseDiff {
    std::vector<HeaderWordDifference> header;  // the header words that differ, in order
    bool issuesDiffer = false;                 // the reader's issue lists differ
    // Every difference, in B's order; a removed record at its place in A's order.
    std::vector<DiffEntry> entries;
    std::uint64_t aRecords = 0;  // records of A taken into account
    std::uint64_t bRecords = 0;
    std::uint64_t same = 0;
    std::uint64_t changed = 0;
    std::uint64_t removed = 0;
    std::uint64_t added = 0;
    std::uint64_t moved = 0;
    bool cancelled = false;  // the progress function stopped it; the rest is incomplete
    std::string error;       // set when the comparison could not be made (memory)

    bool identical() const { return header.empty() && !issuesDiffer && entries.empty(); }
};

// Compares A with B. Runs in time linear in the records and the payload bytes compared
// (the gid table's hash is seeded at random, so no set of gids can crowd it), plus
// n log n for the order when moves are reported. Never changes the inputs.
DatabaseDiff diffDatabases(const Database& a, const Database& b, const DiffOptions& options = {});

// Whether the two records differ, as kDiff* bits (0: the same).
std::uint8_t compareRecords(const Record& a, const Record& b);

// "payload,flags,offset" for the bits set, in that order.
std::string diffWhatText(std::uint8_t what);

// One line of the text report, without its line feed:
//   "- idx 3 gid 0x0000002a text", "+ idx 4 gid 0x0000002b atoms",
//   "~ idx 3 -> 5 gid 0x0000002a text payload,flags flags 0x0074 -> 0x0474 length 12 -> 15",
//   "> idx 3 -> 1 gid 0x0000002a text" (moved)
std::string formatDiffEntry(const DiffEntry& entry, const Database& a, const Database& b);

// "! header word 1 0x00000002 -> 0x00000009"; "! issues 2 -> 0" for differing issue lists.
std::vector<std::string> formatDiffHeader(const DatabaseDiff& diff, const Database& a, const Database& b);

// "A: N records, B: M records; K same, C changed, R removed, D added" (", V moved" with moves).
std::string formatDiffSummary(const DatabaseDiff& diff, bool withMoved);

}  // namespace tallow
