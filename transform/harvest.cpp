/*
 * Builds an AOL 4.0 database by walking the source's records once. Deleted records and foreign
 * types are dropped, the types a, l, p and t are carried over, and binary records are kept, turned
 * into pictures or dropped, depending on the options and their payload. Each record ends in keep
 * or skip, which also do the counting, so after a completed run on a fresh report kept plus
 * skipped equals the source count. The public function wraps this loop to turn a failed allocation
 * into an invalid result.
 */
#include "transform/harvest.h"

#include "core/vocabulary.h"

#include <new>

namespace tallow {
namespace {

constexpr std::size_t kPrefetchDistance = 8;

// Only a hint, so results never depend on it. Other types are passed over because the harvest
// decides on them without reading their payload.
void prefetchPayload(const Record& r) {
#if defined(__GNUC__) || defined(__clang__)
    if (r.typeLetter() == 'b' && !r.payload.empty()) __builtin_prefetch(r.payload.data());
#else
    (void)r;
#endif
}

// Key is deduced from both arguments, so callers must pass exactly the list's key type, hence
// their casts. New keys go at the end, which keeps the order of first appearance.
template <typename Key>
void countIn(std::vector<std::pair<Key, std::uint64_t>>& list, const Key& key) {
    for (auto& entry : list) {
        if (entry.first == key) {
            ++entry.second;
            return;
        }
    }
    list.emplace_back(key, 1);
}

// `reason()` is only called for a record that gets a sample line: most skipped records don't.
template <typename Reason>
void skip(HarvestReport& report, const Record& r, Reason reason) {
    ++report.skipped;
    // A limit of 0 still counts skipped records but stores no lines.
    if (report.samples.size() < report.sampleLimit)
        report.samples.push_back("gid 0x" + hexNoPad(r.gid) + " type " + typeName(r) + " skipped: " + reason());
}

void keep(Database& result, HarvestReport& report, const Record& r) {
    addRecord(result, r);
    ++report.kept;
    // A lifted record arrives here already retyped, so it is counted under 'p', not 'b'.
    countIn(report.typeCounts, static_cast<char>(r.typeLetter()));
}

}  // namespace

static Database harvestTo40Unguarded(const Database& source, const HarvestOptions& options, HarvestReport& report) {
    Database result;
    if (options.mode == HarvestMode::StrictWholeDb) {
        result.error =
            "strict-whole-db mode not implemented (content-harvest mode only); this seam is reserved for a "
            "future full 9.x->4.0 port";
        return result;
    }
    if (!source.valid) {
        result.error = "source database did not parse: " + source.error;
        return result;
    }

    result.valid = true;
    result.header = source.header;
    result.records.reserve(source.records.size());
    report.sourceRecords = source.records.size();

    Bytes scratch;
    const std::size_t count = source.records.size();
    for (std::size_t i = 0; i < count; ++i) {
        // The picture test reads the first bytes of payloads scattered over the whole file
        // image; asking for them a few records early hides most of the wait.
        if (!options.keepBinary && i + kPrefetchDistance < count) prefetchPayload(source.records[i + kPrefetchDistance]);
        const Record& r = source.records[i];
        const std::uint8_t type = r.typeLetter();
        // Tested before the type, so a deleted record is dropped whatever its type, even with
        // keepBinary.
        if (r.flags & kFlagDel) {
            ++report.deleted;
            skip(report, r, [] { return "deleted (tombstone)"; });
        } else if (type == 'a' || type == 'l' || type == 'p' || type == 't') {
            keep(result, report, r);
        } else if (type != 'b') {
            skip(report, r, [] { return "not a 4.0 content type"; });
        } else if (options.keepBinary) {
            keep(result, report, r);
        } else {
            const std::string_view kind = pictureKind(decodedView(r, scratch));
            if (!kind.empty()) {
                Record lifted = r;
                // Only the low byte, the type letter, is replaced: 0x0462 ('b') becomes 0x0470
                // ('p'), and the high flag bits stay.
                lifted.flags = static_cast<std::uint16_t>((r.flags & 0xFF00) | 'p');
                keep(result, report, lifted);
                ++report.lifted;
                countIn(report.liftedKinds, std::string(kind));
            } else {
                ++report.opaqueBinary;
                skip(report, r, [&r] { return "opaque 8/9.x binary (" + std::to_string(r.length) + " bytes)"; });
            }
        }
    }
    return result;
}

// Running out of memory is a refusal like any other, never an abort.
Database harvestTo40(const Database& source, const HarvestOptions& options, HarvestReport& report) {
    try {
        return harvestTo40Unguarded(source, options, report);
    } catch (const std::bad_alloc&) {
        // The limit is the caller's setting and must outlive the reset; the partial counts go,
        // since the result they describe is discarded.
        const std::uint64_t limit = report.sampleLimit;
        report = HarvestReport{};
        report.sampleLimit = limit;
        Database failed;
        failed.error = "not enough memory to harvest";
        return failed;
    }
}

std::string formatHarvestReport(const HarvestReport& report) {
    const auto num = [](std::uint64_t v) { return std::to_string(v); };
    std::string out = "Harvest -> AOL 4.0 report\n";
    out += "  source records      : " + num(report.sourceRecords) + "\n";
    out += "  kept (harvested)    : " + num(report.kept) + "\n";
    for (const auto& [letter, count] : report.typeCounts)
        out += std::string("        type '") + letter + "'    : " + num(count) + "\n";
    if (report.lifted > 0) {
        out += "  images lifted b->p  : " + num(report.lifted) + "\n";
        for (const auto& [kind, count] : report.liftedKinds) out += "        " + kind + " : " + num(count) + "\n";
    }
    // The two indented counts below may add up to less than this: a foreign type raises skipped
    // alone.
    out += "  skipped             : " + num(report.skipped) + "\n";
    out += "        opaque binary : " + num(report.opaqueBinary) + "\n";
    out += "        deleted       : " + num(report.deleted) + "\n";
    if (!report.samples.empty()) {
        out += "  skipped sample:\n";
        for (const std::string& line : report.samples) out += "        - " + line + "\n";
        // With a limit of 5 and 12 skipped records, five lines are followed by "... (7 more)".
        if (report.samples.size() < report.skipped)
            out += "        ... (" + num(report.skipped - report.samples.size()) + " more)\n";
    }
    return out;
}

}  // namespace tallow
