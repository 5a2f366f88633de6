// Merge, harvest and era classification on two generated 1,000,000-record databases that
// share about half their gids, with the payload mix of a real client database.
#include "core/vocabulary.h"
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
