#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace tallow {

// A map from gid to a record position (below 2^32 - 1), open addressing with linear probing. Sized once for
// the most keys it will hold, so it never rehashes; far lighter than a node-based map when
// a merge enters millions of gids.
//
// Gids come from files of unknown origin, so the slot a gid lands in must not be something
// a file can arrange: with a fixed hash, gids picked to share slots make every lookup walk
// one long run and a merge take time in the square of its records. The hash multiplies by
// an odd 64-bit number drawn at random for each table and keeps the top bits: no file can
// know which gids will meet, and runs of gids (the usual case) still spread as evenly as
// under a fixed golden-ratio multiplier. (A fully mixing hash was tried and made merging a
// million ordinary records about twice as slow.)
class GidTable {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Room for `maxKeys` keys at a load of at most one half.
    explicit GidTable(std::size_t maxKeys) : GidTable(maxKeys, randomSeed()) {}

    // The same with a chosen seed, for tests that want the same slots every run.
    GidTable(std::size_t maxKeys, std::uint64_t seed) {
        std::size_t capacity = 16;
        int bits = 4;
        while (capacity < maxKeys * 2) {
            capacity *= 2;
            ++bits;
        }
        slots_.assign(capacity, Slot{0, kNone});
        mask_ = capacity - 1;
        shift_ = 64 - bits;
        multiplier_ = splitMix(seed) | 1;
    }

    // Starts loading the slot where a lookup of `gid` begins; the table is far larger than
    // the caches, so a merge asks for each slot some records ahead of using it.
    void prefetch(std::uint32_t gid) const {
#if defined(__GNUC__) || defined(__clang__)
        __builtin_prefetch(&slots_[home(gid)]);
#else
        (void)gid;
#endif
    }

    // The position already stored for `gid`, or kNone after storing `position` for it.
    std::uint32_t findOrInsert(std::uint32_t gid, std::uint32_t position) {
        for (std::size_t i = home(gid);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.position == kNone) {
                s = Slot{gid, position};
                return kNone;
            }
            if (s.gid == gid) return s.position;
        }
    }

    // The position stored for `gid`, or kNone.
    std::uint32_t find(std::uint32_t gid) const {
        for (std::size_t i = home(gid);; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (s.position == kNone) return kNone;
            if (s.gid == gid) return s.position;
        }
    }

    // Where the position of `gid` is stored, for a caller that moves it on; null when the gid
    // is not in the table. The stored value must stay below kNone.
    std::uint32_t* findPosition(std::uint32_t gid) {
        for (std::size_t i = home(gid);; i = (i + 1) & mask_) {
            Slot& s = slots_[i];
            if (s.position == kNone) return nullptr;
            if (s.gid == gid) return &s.position;
        }
    }

    // A seed that differs from run to run (and from table to table).
    static std::uint64_t randomSeed();

private:
    struct Slot {
        std::uint32_t gid;
        std::uint32_t position;
    };

    static std::uint64_t splitMix(std::uint64_t& state) {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    std::size_t home(std::uint32_t gid) const {
        return static_cast<std::size_t>((static_cast<std::uint64_t>(gid) * multiplier_) >> shift_);
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 60;
    std::uint64_t multiplier_ = 0x9E3779B97F4A7C15ull;
};

inline std::uint64_t GidTable::randomSeed() {
    static const std::uint64_t processSeed = [] {
        std::uint64_t seed = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
        try {
            std::random_device device;
            seed ^= (static_cast<std::uint64_t>(device()) << 32) | device();
        } catch (...) {
            // No entropy source: the clock alone still differs from run to run.
        }
        return seed;
    }();
    static std::atomic<std::uint64_t> tables{0};
    std::uint64_t state = processSeed + tables.fetch_add(1, std::memory_order_relaxed);
    return splitMix(state);
}

}  // namespace tallow
