// Merge, harvest and era classification on two generated 1,000,000-record databases that
// share about half their gids, with the payload mix of a real client database; and merges
// of 200,000 records whose gids were picked to pile up in one corner of a hashed gid table.
#include "core/vocabulary.h"
#include "transform/diff.h"
#include "transform/era.h"
#include "transform/harvest.h"
#include "transform/merge.h"

#include <benchmark/benchmark.h>

#include <random>

namespace tallow {
namespace {

constexpr std::size_t kRecords = 1'000'000;

// All payload bytes of one database in one block, as a loaded file holds them.
class Block final : public SharedBuffer {
public:
    explicit Block(Bytes bytes) : bytes_(std::move(bytes)) {}
    const std::uint8_t* data() const override { return bytes_.data(); }
    std::size_t size() const override { return bytes_.size(); }

private:
    Bytes bytes_;
};

struct Shape {
    std::uint32_t gid;
    std::uint16_t flags;
    Bytes payload;
};

std::uint16_t randomFlags(std::mt19937& rng) {
    const unsigned roll = rng() % 100;
    std::uint16_t flags = roll < 35 ? 'a' : roll < 65 ? 'b' : roll < 80 ? 't' : roll < 90 ? 'p' : roll < 97 ? 'l' : 'x';
    if (rng() % 100 < 3) flags |= kFlagDel;
    if (rng() % 100 < 20) flags |= kFlagEnc;
    if (rng() % 100 < 2) flags |= kFlagRes15;
    return flags;
}

Bytes randomPayload(std::mt19937& rng, std::uint16_t flags) {
    Bytes b(24 + rng() % 277);
    for (auto& byte : b) byte = static_cast<std::uint8_t>(rng());
    // A third of the binary records carry a picture the harvest can lift.
    if ((flags & 0xFF) == 'b' && rng() % 3 == 0) {
        static const char* const heads[] = {"GIF89a", "\xFF\xD8\xFF\xE0", "\x89PNG", "JG\x04\x0E", "BM6\x01\x00\x00"};
        const char* head = heads[rng() % 5];
        for (std::size_t i = 0; head[i] && i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(head[i]);
    }
    if (flags & kFlagEnc)
        for (auto& byte : b) byte ^= kEncMask;
    return b;
}

Database assemble(const std::vector<Shape>& shapes) {
    std::size_t total = 0;
    for (const Shape& s : shapes) total += s.payload.size();
    Bytes all;
    all.reserve(total);
    for (const Shape& s : shapes) all.insert(all.end(), s.payload.begin(), s.payload.end());
    auto block = std::make_shared<const Block>(std::move(all));

    Database db;
    db.valid = true;
    db.header = {0x19, 0, 0, 0};
    db.records.reserve(shapes.size());
    std::size_t at = 0;
    std::uint32_t filePos = 25;
    for (const Shape& s : shapes) {
        Record r;
        r.gid = s.gid;
        r.flags = s.flags;
        r.length = static_cast<std::uint32_t>(s.payload.size());
        r.offset = r.filePos = filePos;
        r.payload = Payload(block, at, s.payload.size());
        db.records.push_back(std::move(r));
        at += s.payload.size();
        filePos += 26 + static_cast<std::uint32_t>(s.payload.size());
    }
    return db;
}

struct Pair {
    Database current;
    Database newer;
};

// The first database's gids are spread over a wide range; the second repeats every other
// one of them (most unchanged, some edited) and adds as many of its own.
const Pair& databases() {
    static const Pair pair = [] {
        std::mt19937 rng(2025);
        std::vector<Shape> a, b;
        a.reserve(kRecords);
        b.reserve(kRecords);
        for (std::size_t i = 0; i < kRecords; ++i) {
            const auto gid = static_cast<std::uint32_t>(0x1000 + i * 3 + rng() % 3);
            const std::uint16_t flags = randomFlags(rng);
            a.push_back({gid, flags, randomPayload(rng, flags)});
        }
        for (std::size_t i = 0; i < kRecords; ++i) {
            if (i % 2 == 0) {
                const Shape& shared = a[i];
                if (rng() % 10 < 8) {
                    b.push_back(shared);
                } else {
                    const std::uint16_t flags = randomFlags(rng);
                    b.push_back({shared.gid, flags, randomPayload(rng, flags)});
                }
            } else {
                const std::uint16_t flags = randomFlags(rng);
                b.push_back({static_cast<std::uint32_t>(0x4000000 + i), flags, randomPayload(rng, flags)});
            }
        }
        return Pair{assemble(a), assemble(b)};
    }();
    return pair;
}

void BM_Merge(benchmark::State& state) {
    const Pair& dbs = databases();
    const auto policy = static_cast<MergePolicy>(state.range(0));
    std::uint64_t unique = 0;
    for (auto _ : state) {
        MergeReport report;
        Database result = mergeDatabases({{"current", &dbs.current}, {"newer", &dbs.newer}}, policy, report);
        unique = report.uniqueRecords;
        benchmark::DoNotOptimize(result.records.data());
    }
    state.counters["unique"] = static_cast<double>(unique);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(2 * kRecords));
}
BENCHMARK(BM_Merge)->Arg(static_cast<int>(MergePolicy::FirstWins))->Arg(static_cast<int>(MergePolicy::LastWins))
    ->Unit(benchmark::kMillisecond);

// Gids below 2^32 that a multiplicative hash by the golden ratio (gid * 0x9E3779B97F4A7C15,
// top `bits` bits) sends to its first `window` slots: a table of that kind keyed by these
// gids holds them all in one run of slots, and every lookup walks it. By the three-gap
// theorem the next such gid always lies a Fibonacci number further on.
std::vector<std::uint32_t> gidsCrowdingTheGoldenHash(std::size_t count, int bits, std::uint64_t window) {
    constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;
    std::vector<std::uint64_t> steps = {1, 2};
    while (steps.back() < (1ull << 32)) steps.push_back(steps[steps.size() - 1] + steps[steps.size() - 2]);
    std::vector<std::uint32_t> gids = {0};
    for (std::uint64_t gid = 0; gids.size() < count;) {
        bool found = false;
        for (std::uint64_t step : steps) {
            const std::uint64_t next = gid + step;
            if (next >> 32) break;
            if (((next * kGolden) >> (64 - bits)) < window) {
                gids.push_back(static_cast<std::uint32_t>(next));
                gid = next;
                found = true;
                break;
            }
        }
        if (!found) break;
    }
    return gids;
}

struct MergeInputs {
    Database first;
    Database second;
};

// Two inputs of 100,000 records each, sharing half their gids (so that a quarter of the
// lookups find a gid already merged): crafted gids or plain consecutive ones.
const MergeInputs& twoHundredThousand(bool crafted) {
    static const auto make = [](bool craft) {
        constexpr std::size_t kEach = 100'000;
        // A table sized for 200,000 keys has 2^19 slots.
        std::vector<std::uint32_t> gids = craft ? gidsCrowdingTheGoldenHash(kEach * 3 / 2, 19, 32)
                                                : std::vector<std::uint32_t>(kEach * 3 / 2);
        if (!craft)
            for (std::size_t i = 0; i < gids.size(); ++i) gids[i] = static_cast<std::uint32_t>(0x10000 + i);
        std::mt19937 rng(9);
        std::vector<Shape> a, b;
        for (std::size_t i = 0; i < kEach; ++i) {
            const std::uint16_t flags = randomFlags(rng);
            a.push_back({gids[i], flags, randomPayload(rng, flags)});
            const std::uint16_t otherFlags = randomFlags(rng);
            b.push_back({gids[gids.size() - kEach + i], otherFlags, randomPayload(rng, otherFlags)});
        }
        return MergeInputs{assemble(a), assemble(b)};
    };
    static const MergeInputs craftedInputs = make(true);
    static const MergeInputs plainInputs = make(false);
    return crafted ? craftedInputs : plainInputs;
}

void BM_Merge200k(benchmark::State& state) {
    const bool crafted = state.range(0) != 0;
    const MergeInputs& inputs = twoHundredThousand(crafted);
    if (inputs.first.records.size() + inputs.second.records.size() != 200'000) {
        state.SkipWithError("could not make the gids");
        return;
    }
    std::uint64_t collisions = 0;
    for (auto _ : state) {
        MergeReport report;
        Database result =
            mergeDatabases({{"first", &inputs.first}, {"second", &inputs.second}}, MergePolicy::LastWins, report);
        collisions = report.collisions;
        benchmark::DoNotOptimize(result.records.data());
    }
    state.SetLabel(crafted ? "crafted gids" : "consecutive gids");
    state.counters["collisions"] = static_cast<double>(collisions);
}
BENCHMARK(BM_Merge200k)->ArgName("crafted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first database against a copy of it in which 1% of the records were edited (other
// payload and flags, so some sizes change too).
const Database& onePercentEdited() {
    static const Database edited = [] {
        const Database& a = databases().current;
        std::mt19937 rng(77);
        std::vector<Shape> shapes;
        shapes.reserve(a.records.size());
        for (const Record& r : a.records) {
            if (rng() % 100 == 0) {
                const std::uint16_t flags = randomFlags(rng);
                shapes.push_back({r.gid, flags, randomPayload(rng, flags)});
            } else {
                shapes.push_back({r.gid, r.flags, r.payload.toBytes()});
            }
        }
        return assemble(shapes);
    }();
    return edited;
}

void BM_Diff(benchmark::State& state) {
    const Database& a = databases().current;
    const Database& b = onePercentEdited();
    DiffOptions options;
    options.reportMoved = state.range(0) != 0;
    std::uint64_t changed = 0;
    for (auto _ : state) {
        DatabaseDiff diff = diffDatabases(a, b, options);
        changed = diff.changed;
        benchmark::DoNotOptimize(diff.entries.data());
    }
    state.counters["changed"] = static_cast<double>(changed);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(2 * kRecords));
}
BENCHMARK(BM_Diff)->ArgName("order")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Comparing the two 100,000-record inputs above: crafted gids must cost what plain ones do.
void BM_Diff200k(benchmark::State& state) {
    const bool crafted = state.range(0) != 0;
    const MergeInputs& inputs = twoHundredThousand(crafted);
    std::uint64_t added = 0;
    for (auto _ : state) {
        DatabaseDiff diff = diffDatabases(inputs.first, inputs.second);
        added = diff.added;
        benchmark::DoNotOptimize(diff.entries.data());
    }
    state.SetLabel(crafted ? "crafted gids" : "consecutive gids");
    state.counters["added"] = static_cast<double>(added);
}
BENCHMARK(BM_Diff200k)->ArgName("crafted")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Harvest(benchmark::State& state) {
    const Pair& dbs = databases();
    const bool keepBinary = state.range(0) != 0;
    std::uint64_t kept = 0;
    for (auto _ : state) {
        HarvestReport report;
        report.sampleLimit = 20;
        Database result = harvestTo40(dbs.newer, {HarvestMode::ContentHarvest, keepBinary}, report);
        kept = report.kept;
        benchmark::DoNotOptimize(result.records.data());
    }
    state.counters["kept"] = static_cast<double>(kept);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRecords));
}
BENCHMARK(BM_Harvest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ClassifyEra(benchmark::State& state) {
    const Pair& dbs = databases();
    for (auto _ : state) {
        EraVerdict v = classifyEra(dbs.current);
        benchmark::DoNotOptimize(v.detail.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(kRecords));
}
BENCHMARK(BM_ClassifyEra)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tallow

BENCHMARK_MAIN();
