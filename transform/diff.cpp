/*
 * Compares two databases by pairing records on their gid, not their position: the first occurrence
 * of a gid in A goes with the first in B, the second with the second. diffDatabases() guards
 * against running out of memory around diffUnguarded(), which indexes A, finds a partner for B's
 * records, then walks B again and slots A's removed records in where they stood. compareRecords()
 * judges a pair, and keptOrder() tells which unchanged ones moved. Entries hold indexes and no
 * record data, so the format functions need the same two databases, unaltered and in the same
 * order.
 */
#include "transform/diff.h"

#include "core/vocabulary.h"
#include "transform/gidtable.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace tallow {
namespace {

constexpr std::size_t kPrefetchDistance = 16;
constexpr std::size_t kProgressStep = 1u << 16;
// Stored for a gid whose occurrences in A have all been matched; never a record index.
constexpr std::uint32_t kUsedUp = GidTable::kNone - 1;

// An empty mask means no restriction, which is what a null list gives. A list that is present but
// empty makes a mask of zeros, which takes nothing. Indexes out of range are ignored.
std::vector<std::uint8_t> maskOf(const std::vector<int>* only, std::size_t count) {
    std::vector<std::uint8_t> mask;
    if (only == nullptr) return mask;
    mask.assign(count, 0);
    for (const int index : *only)
        if (index >= 0 && static_cast<std::size_t>(index) < count) mask[static_cast<std::size_t>(index)] = 1;
    return mask;
}

bool issuesDiffer(const Database& a, const Database& b) {
    if (a.issues.size() != b.issues.size()) return true;
    for (std::size_t i = 0; i < a.issues.size(); ++i)
        if (a.issues[i].filePos != b.issues[i].filePos || a.issues[i].text != b.issues[i].text) return true;
    return false;
}

// For each entry of `sequence` (record indexes of A in B's order; kNoRecord for none): whether
// it belongs to one longest run that rises, that is to the pairs that kept their order.
std::vector<std::uint8_t> keptOrder(const std::vector<std::uint32_t>& sequence) {
    // For 0, 3, 1, 2 the best run of length two first ends at 3, then at 1, which lets 2 extend
    // it: the run is 0, 1, 2, and just the record at 3 counts as moved. A smaller end leaves more
    // room for later values, so `tails` is overwritten below.
    std::vector<std::uint32_t> tails;          // positions in `sequence` ending the best run of each length
    std::vector<std::uint32_t> before(sequence.size(), kNoRecord);
    for (std::size_t j = 0; j < sequence.size(); ++j) {
        const std::uint32_t value = sequence[j];
        if (value == kNoRecord) continue;
        const auto at = std::lower_bound(tails.begin(), tails.end(), value,
                                         [&](std::uint32_t t, std::uint32_t v) { return sequence[t] < v; });
        if (at != tails.begin()) before[j] = *(at - 1);
        if (at == tails.end())
            tails.push_back(static_cast<std::uint32_t>(j));
        else
            *at = static_cast<std::uint32_t>(j);
    }
    std::vector<std::uint8_t> kept(sequence.size(), 0);
    // Follows the links back from the end of the longest run. `tails` itself would not do, as its
    // entries may belong to different runs.
    for (std::uint32_t j = tails.empty() ? kNoRecord : tails.back(); j != kNoRecord; j = before[j]) kept[j] = 1;
    return kept;
}

DatabaseDiff diffUnguarded(const Database& a, const Database& b, const DiffOptions& options) {
    DatabaseDiff diff;
    for (int w = 0; w < 4; ++w)
        if (a.header[w] != b.header[w]) diff.header.push_back({w, a.header[w], b.header[w]});
    diff.issuesDiffer = issuesDiffer(a, b);

    const std::size_t countA = a.records.size();
    const std::size_t countB = b.records.size();
    const std::size_t total = countA + countB;
    // Counts A's records and then B's against the total, asking once per 65536 steps. After a
    // cancel the loops return `diff` at once, with header and issue differences but no entries.
    const auto cancelled = [&](std::size_t done) {
        if (!options.progress || done % kProgressStep != 0) return false;
        if (options.progress(done, total)) return false;
        diff.cancelled = true;
        return true;
    };

    // Each gid of A maps to its first unmatched occurrence; later ones follow in `nextSame`.
    GidTable firstOf(countA);
    std::vector<std::uint32_t> nextSame(countA, GidTable::kNone);
    // Goes through A backwards so that the table ends up at the first occurrence. A gid at 2, 5
    // and 9 leaves 2 in the table, with nextSame[2] = 5 and nextSame[5] = 9.
    for (std::size_t k = 0; k < countA; ++k) {
        const std::size_t i = countA - 1 - k;
        if (cancelled(k)) return diff;
        if (i >= kPrefetchDistance) firstOf.prefetch(a.records[i - kPrefetchDistance].gid);
        const std::uint32_t gid = a.records[i].gid;
        const std::uint32_t later = firstOf.findOrInsert(gid, static_cast<std::uint32_t>(i));
        if (later != GidTable::kNone) {
            nextSame[i] = later;
            *firstOf.findPosition(gid) = static_cast<std::uint32_t>(i);
        }
    }

    std::vector<std::uint32_t> partner(countB, kNoRecord);  // per record of B: its record in A
    std::vector<std::uint8_t> matchedA(countA, 0);
    for (std::size_t j = 0; j < countB; ++j) {
        if (cancelled(countA + j)) return diff;
        if (j + kPrefetchDistance < countB) firstOf.prefetch(b.records[j + kPrefetchDistance].gid);
        std::uint32_t* first = firstOf.findPosition(b.records[j].gid);
        if (first == nullptr || *first == kUsedUp) continue;
        // Takes the head and moves it along: with that gid, B's first three copies get 2, 5 and 9,
        // then kUsedUp makes a fourth count as added.
        const std::uint32_t i = *first;
        *first = nextSame[i] == GidTable::kNone ? kUsedUp : nextSame[i];
        partner[j] = i;
        matchedA[i] = 1;
    }
    nextSame = {};
    const std::vector<std::uint8_t> inOrder = options.reportMoved ? keptOrder(partner) : std::vector<std::uint8_t>();

    const std::vector<std::uint8_t> onlyA = maskOf(options.onlyA, countA);
    const std::vector<std::uint8_t> onlyB = maskOf(options.onlyB, countB);
    const auto takenA = [&](std::size_t i) { return onlyA.empty() || onlyA[i] != 0; };
    const auto takenB = [&](std::size_t j) { return onlyB.empty() || onlyB[j] != 0; };

    std::size_t nextA = 0;  // records of A before this one are reported already
    // Matched records are passed over, since they are dealt with at their partner in B. `nextA`
    // moves past them too, so no removal is reported twice.
    const auto removedUpTo = [&](std::size_t end) {
        for (; nextA < end; ++nextA) {
            if (matchedA[nextA] || !takenA(nextA)) continue;
            diff.entries.push_back({DiffKind::Removed, 0, static_cast<std::uint32_t>(nextA), kNoRecord});
            ++diff.removed;
            ++diff.aRecords;
        }
    };
    // The records of A that nothing matched and that follow the last one reported: they stand
    // right after it, before whatever B adds there.
    const auto removedRun = [&] {
        std::size_t end = nextA;
        while (end < countA && !matchedA[end]) ++end;
        removedUpTo(end);
    };
    removedRun();
    for (std::size_t j = 0; j < countB; ++j) {
        const std::uint32_t i = partner[j];
        if (i == kNoRecord) {
            if (!takenB(j)) continue;
            diff.entries.push_back({DiffKind::Added, 0, kNoRecord, static_cast<std::uint32_t>(j)});
            ++diff.added;
            ++diff.bRecords;
            continue;
        }
        // A partner before `nextA` comes later in B than its place in A suggests. Moving `nextA`
        // back for it would report removed records again.
        const bool advances = i >= nextA;
        if (advances) {
            removedUpTo(i);
            nextA = i + 1;
        }
        // One chosen side is enough to take the pair, and then it counts on both sides.
        if (takenA(i) || takenB(j)) {
            ++diff.aRecords;
            ++diff.bRecords;
            const std::uint8_t what = compareRecords(a.records[i], b.records[j]);
            // A changed record that also moved is reported as changed alone. Without reportMoved,
            // a moved one counts as the same.
            if (what != 0) {
                diff.entries.push_back({DiffKind::Changed, what, i, static_cast<std::uint32_t>(j)});
                ++diff.changed;
            } else if (options.reportMoved && !inOrder[j]) {
                diff.entries.push_back({DiffKind::Moved, 0, i, static_cast<std::uint32_t>(j)});
                ++diff.moved;
            } else {
                ++diff.same;
            }
        }
        if (advances) removedRun();
    }
    removedUpTo(countA);
    if (options.progress) options.progress(total, total);
    return diff;
}

}  // namespace

std::uint8_t compareRecords(const Record& a, const Record& b) {
    // Zero means equal. Places may differ freely: offset 100 at position 100 against offset 180 at
    // position 180 sets no bit, as both fields stand 0 from their record.
    std::uint8_t what = 0;
    if (a.flags != b.flags) what |= kDiffFlags;
    const std::size_t size = a.payload.size();
    if (size != b.payload.size()) {
        what |= kDiffPayload;
    } else if ((a.flags & kFlagEnc) == (b.flags & kFlagEnc)) {
        // Both coded the same way: the stored bytes differ exactly where the decoded ones do.
        if (size != 0 && std::memcmp(a.payload.data(), b.payload.data(), size) != 0) what |= kDiffPayload;
    } else {
        // With one side coded, equal content shows as bytes that differ by exactly the mask. A
        // record that was merely coded or decoded therefore gets the flags bit but not the payload
        // bit.
        const std::uint8_t* x = a.payload.data();
        const std::uint8_t* y = b.payload.data();
        for (std::size_t k = 0; k < size; ++k) {
            if ((x[k] ^ y[k]) != kEncMask) {
                what |= kDiffPayload;
                break;
            }
        }
    }
    // Saving writes every offset field anew as the record's place, and a record added,
    // removed or resized before it moves that place: what the file states is how far the
    // field stands from where the record was found.
    if (static_cast<std::uint32_t>(a.offset - a.filePos) != static_cast<std::uint32_t>(b.offset - b.filePos))
        what |= kDiffOffset;
    return what;
}

DatabaseDiff diffDatabases(const Database& a, const Database& b, const DiffOptions& options) {
    try {
        return diffUnguarded(a, b, options);
    } catch (const std::bad_alloc&) {
        // Starts from a fresh result so that no half-built list gets out; callers have to look at
        // `error`. Other exceptions, such as one from the progress callback, pass through.
        DatabaseDiff failed;
        failed.error = "not enough memory to compare";
        return failed;
    }
}

std::string diffWhatText(std::uint8_t what) {
    std::string out;
    const auto add = [&](std::uint8_t bit, const char* name) {
        if (!(what & bit)) return;
        if (!out.empty()) out += ',';
        out += name;
    };
    add(kDiffPayload, "payload");
    add(kDiffFlags, "flags");
    add(kDiffOffset, "offset");
    return out;
}

std::string formatDiffEntry(const DiffEntry& entry, const Database& a, const Database& b) {
    const auto hex4 = [](std::uint16_t v) {
        static const char digits[] = "0123456789abcdef";
        std::string s = "0x0000";
        for (int k = 0; k < 4; ++k) s[5 - k] = digits[(v >> (4 * k)) & 0xF];
        return s;
    };
    switch (entry.kind) {
    case DiffKind::Removed: {
        const Record& r = a.records[entry.aIndex];
        return "- idx " + std::to_string(entry.aIndex) + " gid " + gidText(r.gid) + " " + typeName(r);
    }
    case DiffKind::Added: {
        const Record& r = b.records[entry.bIndex];
        return "+ idx " + std::to_string(entry.bIndex) + " gid " + gidText(r.gid) + " " + typeName(r);
    }
    case DiffKind::Moved: {
        const Record& r = b.records[entry.bIndex];
        return "> idx " + std::to_string(entry.aIndex) + " -> " + std::to_string(entry.bIndex) + " gid " +
               gidText(r.gid) + " " + typeName(r);
    }
    case DiffKind::Changed:
        break;
    }
    const Record& x = a.records[entry.aIndex];
    const Record& y = b.records[entry.bIndex];
    std::string line = "~ idx " + std::to_string(entry.aIndex) + " -> " + std::to_string(entry.bIndex) + " gid " +
                       gidText(y.gid) + " " + typeName(y) + " " + diffWhatText(entry.what);
    if (entry.what & kDiffFlags) line += " flags " + hex4(x.flags) + " -> " + hex4(y.flags);
    // The payload bit is also set for equal lengths with different bytes, so the lengths are
    // compared here directly.
    if (x.payload.size() != y.payload.size())
        line += " length " + std::to_string(x.payload.size()) + " -> " + std::to_string(y.payload.size());
    return line;
}

std::vector<std::string> formatDiffHeader(const DatabaseDiff& diff, const Database& a, const Database& b) {
    std::vector<std::string> lines;
    const auto hex8 = [](std::uint32_t v) { return "0x" + gidHex8(v); };
    for (const HeaderWordDifference& d : diff.header)
        lines.push_back("! header word " + std::to_string(d.word) + " " + hex8(d.a) + " -> " + hex8(d.b));
    // The counts can be equal, as in "2 -> 2", when texts or positions differ.
    if (diff.issuesDiffer)
        lines.push_back("! issues " + std::to_string(a.issues.size()) + " -> " + std::to_string(b.issues.size()));
    return lines;
}

// A's total is same + changed + moved + removed; B's has added in place of removed. `withMoved`
// should match reportMoved, or the moved ones go missing from the line.
std::string formatDiffSummary(const DatabaseDiff& diff, bool withMoved) {
    const auto num = [](std::uint64_t v) { return std::to_string(v); };
    std::string line = "A: " + num(diff.aRecords) + " records, B: " + num(diff.bRecords) + " records; " +
                       num(diff.same) + " same, " + num(diff.changed) + " changed, " + num(diff.removed) +
                       " removed, " + num(diff.added) + " added";
    if (withMoved) line += ", " + num(diff.moved) + " moved";
    return line;
}

}  // namespace tallow
