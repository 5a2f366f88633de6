// The record filter on a generated database of 100,000 records (about 55 MB of payload),
// against a plain memmem over the same payload bytes: the filter runs on every keystroke.
// On one thread and on all of them, and narrowed from the rows of a shorter text.
//   BENCH_DB=path/to/big.idx bench_filter     (the database in that file instead)
#include "app/headless/recordfilter.h"
#include "core/reader.h"
#include "core/vocabulary.h"
#include "core/writer.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>

namespace tallow {
namespace {

// Owns the serialized file bytes behind the SharedBuffer interface. The bytes are never changed
// after construction, so pointers from data() stay valid as long as the buffer lives.
class ImageBuffer : public SharedBuffer {
public:
    explicit ImageBuffer(Bytes bytes) : bytes_(std::move(bytes)) {}
    const std::uint8_t* data() const override { return bytes_.data(); }
    std::size_t size() const override { return bytes_.size(); }

private:
    Bytes bytes_;
};

// Random words from the list, parted by a space or, about one time in twelve, by a full stop and a
// line end.
Bytes englishText(std::mt19937& rng, std::size_t size) {
    static const char* const words[] = {"the", "of", "and", "to", "in", "is", "you", "that", "it", "he",
                                        "was", "for", "on", "are", "as", "with", "his", "they", "at", "be",
                                        "this", "have", "from", "or", "one", "had", "by", "word", "but", "not",
                                        "Welcome", "AOL", "Member", "Keyword", "Mail", "Online", "Chat", "News"};
    std::string s;
    // The engine's numbers are fixed by the standard, but how a distribution maps them is not, so
    // the generated text can differ between standard libraries even with the same seed.
    std::uniform_int_distribution<std::size_t> pick(0, std::size(words) - 1);
    while (s.size() < size) {
        s += words[pick(rng)];
        s += (rng() % 12 == 0) ? ".\r\n" : " ";
    }
    // Cuts the last word or separator to reach exactly `size` bytes.
    s.resize(size);
    return Bytes(s.begin(), s.end());
}

// Appends whole atoms until `size` is reached, so no atom is cut off and the result can run over
// by up to 25 bytes: the largest atom has 3 + 23 bytes and may start at size - 1.
Bytes atomStream(std::mt19937& rng, std::size_t size) {
    Bytes b;
    while (b.size() < size) {
        switch (rng() % 5) {
        case 0: {  // a full atom with a short string
            const Bytes text = englishText(rng, 4 + rng() % 20);
            // The text is 4 to 23 bytes long, so its length fits the single length byte. Atom
            // numbers stay below 200 here and below 32 in the other forms, so a search for atom
            // 250 finds none in these streams.
            b.insert(b.end(), {static_cast<std::uint8_t>(rng() % 32), static_cast<std::uint8_t>(rng() % 200),
                               static_cast<std::uint8_t>(text.size())});
            b.insert(b.end(), text.begin(), text.end());
            break;
        }
        case 1: b.push_back(static_cast<std::uint8_t>(0x60 | rng() % 32)); break;
        case 2: b.insert(b.end(), {static_cast<std::uint8_t>(0x40 | rng() % 32), static_cast<std::uint8_t>(rng())}); break;
        case 3: b.insert(b.end(), {static_cast<std::uint8_t>(0x80 | rng() % 32), 2, 0, static_cast<std::uint8_t>(rng())}); break;
        default: b.push_back(static_cast<std::uint8_t>(0xA0 | rng() % 32)); break;
        }
    }
    return b;
}

// A GIF signature followed by random bytes; it looks like a picture by its first bytes but does
// not decode as one.
Bytes pictureBytes(std::mt19937& rng, std::size_t size) {
    Bytes b = {'G', 'I', 'F', '8', '9', 'a'};
    while (b.size() < size) b.push_back(static_cast<std::uint8_t>(rng()));
    return b;
}

Bytes binaryBytes(std::mt19937& rng, std::size_t size) {
    Bytes b(size);
    // Slightly more than a third of the bytes are zero: one in three by choice, plus the zeros
    // among the random ones.
    for (auto& x : b) x = rng() % 3 == 0 ? 0 : static_cast<std::uint8_t>(rng());
    return b;
}

// Loaded the way the program loads a file: payloads share one file image.
const Database& database() {
    // Built once, on first use. Benchmarks fetch it before their timed loop, which keeps
    // generating and parsing out of the measurement.
    static const Database db = [] {
        if (const char* path = std::getenv("BENCH_DB")) return loadDatabase(path);
        std::mt19937 rng(2024);
        Database gen;
        gen.valid = true;
        for (std::uint32_t i = 0; i < 100000; ++i) {
            // Out of 20 parts, 8 are atom streams, 4 texts, 4 pictures, 3 binary data and 1 the
            // short 'l' texts.
            const unsigned kind = rng() % 20;
            Record r;
            if (kind < 8) r = makeRecord(0x10000 + i, 'a', atomStream(rng, 100 + rng() % 400));
            else if (kind < 12) r = makeRecord(0x10000 + i, 't', englishText(rng, 200 + rng() % 800));
            else if (kind < 16) r = makeRecord(0x10000 + i, 'p', pictureBytes(rng, 400 + rng() % 1600));
            else if (kind < 19) r = makeRecord(0x10000 + i, 'b', binaryBytes(rng, 100 + rng() % 800));
            else r = makeRecord(0x10000 + i, 'l', englishText(rng, 50 + rng() % 300));
            // About one record in ten is stored coded. Payload and flag have to change together,
            // since the flag is what marks the bytes as masked; applying the same XOR again
            // restores them.
            if (rng() % 10 == 0) {
                Bytes coded = r.payload.toBytes();
                for (auto& x : coded) x ^= kEncMask;
                r.payload = Payload(std::move(coded));
                r.flags |= kFlagEnc;
            }
            addRecord(gen, r);
        }
        // The generated database serves only to be serialized; the benchmarks run on the one
        // parsed back from the image.
        auto image = std::make_shared<ImageBuffer>(serializeDatabase(gen));
        return parseDatabase(image, "bench.idx");
    }();
    return db;
}

// Adds up the sizes anew on each call, so it is called after the timed loops, not inside them.
std::int64_t payloadBytes() {
    std::int64_t total = 0;
    for (const Record& r : database().records) total += static_cast<std::int64_t>(r.payload.size());
    return total;
}

const NotesMap& notes() {
    static const NotesMap map = [] {
        NotesMap m;
        // Gives 101 notes, for i = 0, 997 and so on up to 99700. The keys follow the record
        // numbers of the generated database; a file from BENCH_DB may have none of them.
        for (std::uint32_t i = 0; i < 100000; i += 997) m[0x10000 + i] = QStringLiteral("checked by hand");
        return m;
    }();
    return map;
}

// The floor: one memmem over every record's payload for a needle that occurs nowhere.
void BM_MemmemBaseline(benchmark::State& state) {
    const Database& db = database();
    // An array rather than a pointer, so that sizeof counts its characters; the terminating null
    // is taken off in the search.
    static const char needle[] = "xylophone";
    for (auto _ : state) {
        int found = 0;
        for (const Record& r : db.records)
            found += ::memmem(r.payload.data(), r.payload.size(), needle, sizeof needle - 1) != nullptr;
        // Keeps the count in use, as the compiler could otherwise drop the searches.
        benchmark::DoNotOptimize(found);
    }
    // The same byte count as in runFilter, so the two throughput figures can be compared directly.
    state.SetBytesProcessed(state.iterations() * payloadBytes());
}

// The argument is the number of threads: 1, or 0 for as many as the machine has.
void runFilter(benchmark::State& state, const QString& text) {
    const Database& db = database();
    const FilterRun run{static_cast<unsigned>(state.range(0)), 0};
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto result = filterRecords(db, &notes(), text, 0, run);
        rows = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    // The row count of the last run, shown beside the time, tells whether a text meant to match
    // nothing really did.
    state.counters["rows"] = static_cast<double>(rows);
    state.SetBytesProcessed(state.iterations() * payloadBytes());
}

void BM_FilterTextMatchingNothing(benchmark::State& state) { runFilter(state, QStringLiteral("xylophone")); }
// "the" is one of the 38 words and mostly followed by a space, so the first four characters turn
// up often, but no word starts with "end".
void BM_FilterCommonTextMatchingNothing(benchmark::State& state) { runFilter(state, QStringLiteral("the end")); }
void BM_FilterHexPattern(benchmark::State& state) { runFilter(state, QStringLiteral("8c 16 ff 00")); }
void BM_FilterAtomNumber(benchmark::State& state) { runFilter(state, QStringLiteral("250")); }
void BM_FilterMatchingMost(benchmark::State& state) { runFilter(state, QStringLiteral("a")); }
void BM_FilterEmpty(benchmark::State& state) { runFilter(state, QString()); }

// A letter typed after `before`: the rows of `before` are on hand and the new text's rows
// are looked for among them.
void narrowFilter(benchmark::State& state, const QString& before, const QString& after) {
    const Database& db = database();
    const FilterRun run{static_cast<unsigned>(state.range(0)), 0};
    // Found once, before the timed loop, so that the narrowing alone is measured.
    const std::vector<int> previous = filterRecords(db, &notes(), before, 0);
    // Searching among the earlier rows is right only if each row for `after` is also one for
    // `before`. With "a" and "ab" that holds for plain text, as whatever contains "ab" contains
    // "a". Otherwise the benchmark reports an error instead of a time.
    if (!filterNarrows(before, 0, after, 0)) {
        state.SkipWithError("the text does not narrow");
        return;
    }
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto result = filterRecordsAmong(db, &notes(), after, 0, previous, run);
        rows = result.size();
        benchmark::DoNotOptimize(result.data());
    }
    // How many rows the search started from, to be read against the rows that were left.
    state.counters["among"] = static_cast<double>(previous.size());
    state.counters["rows"] = static_cast<double>(rows);
}

// No generated word contains "xylophon", so on the generated database this starts from few rows or
// none; the common text below is the opposite case.
void BM_FilterNarrowRareText(benchmark::State& state) {
    narrowFilter(state, QStringLiteral("xylophon"), QStringLiteral("xylophone"));
}
void BM_FilterNarrowCommonText(benchmark::State& state) { narrowFilter(state, QStringLiteral("a"), QStringLiteral("ab")); }

// Registers two runs, on one thread and on as many as the machine has. runFilter and narrowFilter
// read the argument through state.range(0), so benchmarks built on them need this macro; the
// memmem baseline reads none.
#define TALLOW_FILTER_BENCHMARK(name) BENCHMARK(name)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)
BENCHMARK(BM_MemmemBaseline)->Unit(benchmark::kMillisecond);
TALLOW_FILTER_BENCHMARK(BM_FilterTextMatchingNothing);
TALLOW_FILTER_BENCHMARK(BM_FilterCommonTextMatchingNothing);
TALLOW_FILTER_BENCHMARK(BM_FilterHexPattern);
TALLOW_FILTER_BENCHMARK(BM_FilterAtomNumber);
TALLOW_FILTER_BENCHMARK(BM_FilterMatchingMost);
TALLOW_FILTER_BENCHMARK(BM_FilterEmpty);
TALLOW_FILTER_BENCHMARK(BM_FilterNarrowRareText);
TALLOW_FILTER_BENCHMARK(BM_FilterNarrowCommonText);

}  // namespace
}  // namespace tallow

// Stands outside the namespaces because it defines the program's main function.
BENCHMARK_MAIN();
