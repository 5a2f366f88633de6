// Decoding atom streams: a generated 1 MiB stream through the full decoder (with and
// without stored names), the pane text, and the record filter's quick atom search.
#include "atoms/decoder.h"
#include "atoms/panetext.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {

using tallow::AtomTable;

// Real-looking streams: mostly short atoms of forms 0 to 6 under a handful of protocols,
// an occasional prefix, data fields of a few bytes and now and then a longer one.
std::vector<std::uint8_t> generateStream(std::size_t size) {
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> pct(0, 99);
    const int protocols[] = {0, 1, 2, 3, 10, 12, 31};
    std::vector<std::uint8_t> out;
    out.reserve(size + 300);
    while (out.size() < size) {
        const int p = protocols[pct(rng) % 7];
        const auto atom = static_cast<std::uint8_t>(pct(rng) % 32);
        const int roll = pct(rng);
        if (roll < 25) {  // full, short data
            const int len = pct(rng) < 90 ? pct(rng) % 12 : 100 + pct(rng);
            out.push_back(static_cast<std::uint8_t>(p));
            out.push_back(atom);
            if (len < 0x80) {
                out.push_back(static_cast<std::uint8_t>(len));
            } else {
                out.push_back(static_cast<std::uint8_t>(0x80 | (len >> 8)));
                out.push_back(static_cast<std::uint8_t>(len & 0xFF));
            }
            for (int i = 0; i < len; ++i) out.push_back(static_cast<std::uint8_t>(byte(rng)));
        } else if (roll < 45) {  // short data
            const int len = pct(rng) % 8;
            out.push_back(static_cast<std::uint8_t>(0x20 | atom));
            out.push_back(static_cast<std::uint8_t>((len << 5) | p));
            for (int i = 0; i < len; ++i) out.push_back(static_cast<std::uint8_t>(byte(rng)));
        } else if (roll < 60) {  // tiny value
            out.push_back(static_cast<std::uint8_t>(0x40 | atom));
            out.push_back(static_cast<std::uint8_t>(((pct(rng) % 8) << 5) | p));
        } else if (roll < 75) {  // bare
            out.push_back(static_cast<std::uint8_t>(0x60 | atom));
        } else if (roll < 85) {  // byte length
            const int len = pct(rng) % 20;
            out.push_back(static_cast<std::uint8_t>(0x80 | atom));
            out.push_back(static_cast<std::uint8_t>(len));
            for (int i = 0; i < len; ++i) out.push_back(static_cast<std::uint8_t>(byte(rng)));
        } else if (roll < 97) {  // zero or one byte
            out.push_back(static_cast<std::uint8_t>((roll < 91 ? 0xA0 : 0xC0) | atom));
        } else {  // prefix
            out.push_back(static_cast<std::uint8_t>(0xE0 | (pct(rng) % 32)));
        }
    }
    out.resize(size);
    return out;
}

const std::vector<std::uint8_t>& stream() {
    static const std::vector<std::uint8_t> s = generateStream(1 << 20);
    return s;
}

// A table with a few hundred stored names for the protocols the stream uses.
const AtomTable& namedTable() {
    static const AtomTable table = [] {
        const auto path = std::filesystem::temp_directory_path() / "bench-atoms-verified.tsv";
        std::string content = "name\tnumber\tsource\n";
        for (const char* proto : {"UNI", "MAN", "ACT", "DE", "CM", "VAR", "DOC"})
            for (int n = 0; n < 48; n += 2)
                content += std::string(proto) + "_named_atom_" + std::to_string(n) + "\t" + std::to_string(n) +
                           (n % 10 == 0 ? "\tmanual\n" : "\n");
        if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        }
        AtomTable t;
        t.loadFile(path.string());
        std::filesystem::remove(path);
        return t;
    }();
    return table;
}

void BM_DecodeGeneratedNames(benchmark::State& state) {
    const AtomTable table;
    const auto& s = stream();
    for (auto _ : state) benchmark::DoNotOptimize(tallow::decodeAtomStream(s.data(), s.size(), table));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_DecodeGeneratedNames)->Unit(benchmark::kMillisecond);

void BM_DecodeStoredNames(benchmark::State& state) {
    const AtomTable& table = namedTable();
    const auto& s = stream();
    for (auto _ : state) benchmark::DoNotOptimize(tallow::decodeAtomStream(s.data(), s.size(), table));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_DecodeStoredNames)->Unit(benchmark::kMillisecond);

void BM_AtomsPaneText(benchmark::State& state) {
    const AtomTable& table = namedTable();
    const auto& s = stream();
    for (auto _ : state) benchmark::DoNotOptimize(tallow::atomsPaneText(s, table));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_AtomsPaneText)->Unit(benchmark::kMillisecond);

// An atom number the stream never holds, so every call walks the whole stream.
void BM_HasAtomAbsent(benchmark::State& state) {
    const auto& s = stream();
    for (auto _ : state) benchmark::DoNotOptimize(tallow::atomStreamHasAtom(s.data(), s.size(), 250));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_HasAtomAbsent)->Unit(benchmark::kMicrosecond);

// The filter's way without the quick search: decode fully and look at the items.
void BM_HasAtomByDecoding(benchmark::State& state) {
    const auto& s = stream();
    for (auto _ : state) {
        const AtomTable table;
        bool found = false;
        for (const auto& item : tallow::decodeAtomStream(s.data(), s.size(), table).items)
            found = found || (item.kind == tallow::AtomItemKind::Atom && item.atom == 250);
        benchmark::DoNotOptimize(found);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_HasAtomByDecoding)->Unit(benchmark::kMillisecond);

// The worst stream for a listing: 00 00 00 and then 10 MB of 0x61, ten million bare atoms.
// Listed as `tallowmere-cli atoms` does it: lines made in batches and written out (here: their
// bytes counted), never the whole listing at once.
void BM_ListHugeStream(benchmark::State& state) {
    std::vector<std::uint8_t> s(10 * 1024 * 1024 + 3, 0x61);
    s[0] = s[1] = s[2] = 0;
    const AtomTable table;
    std::size_t written = 0;
    for (auto _ : state) {
        const tallow::AtomListing listing(s, table);
        std::string batch;
        for (std::size_t from = 0; from < listing.lineCount(); from += 16384) {
            batch.clear();
            listing.appendLines(batch, from, from + 16384);
            written += batch.size();
        }
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_ListHugeStream)->Unit(benchmark::kMillisecond);

// Opening the listing of that stream for the Atoms pane: the one walk that counts the lines.
void BM_IndexHugeStream(benchmark::State& state) {
    std::vector<std::uint8_t> s(10 * 1024 * 1024 + 3, 0x61);
    s[0] = s[1] = s[2] = 0;
    const AtomTable table;
    for (auto _ : state) benchmark::DoNotOptimize(tallow::AtomListing(s, table).lineCount());
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size()));
}
BENCHMARK(BM_IndexHugeStream)->Unit(benchmark::kMillisecond);

// Many small records, as the filter meets them: a fresh table per record would cost this much.
void BM_FreshTable(benchmark::State& state) {
    for (auto _ : state) {
        AtomTable table;
        benchmark::DoNotOptimize(table);
    }
}
BENCHMARK(BM_FreshTable);

}  // namespace

BENCHMARK_MAIN();
