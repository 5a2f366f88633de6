#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tallow {

// A map from gid to a record position (below 2^32 - 1), open addressing with linear probing. Sized once for
// the most keys it will hold, so it never rehashes; far lighter than a node-based map when
// a merge enters millions of gids.
class GidTable {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    // Room for `maxKeys` keys at a load of at most one half.
    explicit GidTable(std::size_t maxKeys) {
        std::size_t capacity = 16;
        int bits = 4;
        while (capacity < maxKeys * 2) {
            capacity *= 2;
            ++bits;
        }
        slots_.assign(capacity, Slot{0, kNone});
        mask_ = capacity - 1;
        shift_ = 64 - bits;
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

private:
    struct Slot {
        std::uint32_t gid;
        std::uint32_t position;
    };

    std::size_t home(std::uint32_t gid) const {
        // Fibonacci hashing spreads sequential gids, the common case, across the table.
        return static_cast<std::size_t>((static_cast<std::uint64_t>(gid) * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    std::vector<Slot> slots_;
    std::size_t mask_ = 0;
    int shift_ = 60;
};

}  // namespace tallow
