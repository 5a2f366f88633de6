// The record filter's quick atom-number search must agree with the full decoder everywhere.
#include "atom_test_support.h"

#include <gtest/gtest.h>

#include <random>

namespace tallow {
namespace {

using fixture::bytesOf;

// Gives the reference answer by decoding in full. The check of `kind` matters for -1, the atom
// number that comments carry: without it a prefix would count as a match.
bool decoderHasAtom(const Bytes& stream, std::int32_t n) {
    static const AtomTable table;
    // The loop's reference to `items` keeps the whole temporary result alive until the loop ends.
    for (const AtomItem& item : atomtest::decode(stream, table).items)
        if (item.kind == AtomItemKind::Atom && item.atom == n) return true;
    return false;
}

// Streams that look like real ones: mostly well-formed atoms of every form, prefixes,
// some random bytes, and often a cut-off tail.
Bytes generateStream(std::mt19937& rng) {
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> pick(0, 9);
    Bytes out;
    const int atoms = std::uniform_int_distribution<int>(0, 24)(rng);
    for (int i = 0; i < atoms; ++i) {
        // Eight picks in ten build a proper form from 0 to 7; the others add one random byte.
        const int form = pick(rng) < 8 ? std::uniform_int_distribution<int>(0, 7)(rng) : -1;
        // Drawn for random bytes too, which ignore it; moving this draw would change the streams
        // that the seed yields.
        const auto low = static_cast<std::uint8_t>(byte(rng) & 0x1F);
        switch (form) {
        case -1:  // anything at all
            out.push_back(static_cast<std::uint8_t>(byte(rng)));
            break;
        case 0: {
            out.push_back(low);
            out.push_back(static_cast<std::uint8_t>(byte(rng)));
            // Two in ten use the long length. The 0x80 added here only marks that choice: 0x80 +
            // 40 is written as the two bytes 80 28.
            const int len = pick(rng) < 2 ? 0x80 + std::uniform_int_distribution<int>(0, 40)(rng)
                                          : std::uniform_int_distribution<int>(0, 6)(rng);
            if (len >= 0x80) {
                out.push_back(0x80);
                out.push_back(static_cast<std::uint8_t>(len - 0x80));
            } else {
                out.push_back(static_cast<std::uint8_t>(len));
            }
            // The mask removes the mark, so 0xA8 gives 40 data bytes. Long lengths must stay below
            // 128 for this to hold.
            for (int k = 0; k < (len & 0x7F); ++k) out.push_back(static_cast<std::uint8_t>(byte(rng)));
            break;
        }
        case 1: {
            const auto b1 = static_cast<std::uint8_t>(byte(rng));
            out.push_back(static_cast<std::uint8_t>(0x20 | low));
            out.push_back(b1);
            // The count in the top three bits allows 0 to 7 data bytes.
            for (int k = 0; k < (b1 >> 5); ++k) out.push_back(static_cast<std::uint8_t>(byte(rng)));
            break;
        }
        case 4: {
            const auto len = static_cast<std::uint8_t>(std::uniform_int_distribution<int>(0, 5)(rng));
            out.push_back(static_cast<std::uint8_t>(0x80 | low));
            out.push_back(len);
            for (int k = 0; k < len; ++k) out.push_back(static_cast<std::uint8_t>(byte(rng)));
            break;
        }
        case 2:
            out.push_back(static_cast<std::uint8_t>(0x40 | low));
            out.push_back(static_cast<std::uint8_t>(byte(rng)));
            break;
        default:  // forms 3, 5, 6 and prefixes
            // These are complete in one byte; form 7 gives 0xE0 | low, a prefix.
            out.push_back(static_cast<std::uint8_t>((form << 5) | low));
            break;
        }
    }
    // Keeps 0 to size - 1 bytes, so a cut removes at least one. The test for empty comes first
    // because size - 1 would wrap around.
    if (!out.empty() && pick(rng) < 3) out.resize(std::uniform_int_distribution<std::size_t>(0, out.size() - 1)(rng));
    return out;
}

TEST(AtomStreamHasAtom, AgreesWithTheDecoderOnGeneratedStreams) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    int matches = 0;
    int misses = 0;
    for (int round = 0; round < 4000; ++round) {
        Bytes stream;
        // Every fourth round is plain noise; as 4 and 61 share no factor, these rounds run through
        // the lengths 0 to 60.
        if (round % 4 == 0) {
            stream.resize(static_cast<std::size_t>(round % 61));
            for (auto& b : stream) b = static_cast<std::uint8_t>(byte(rng));
        } else {
            stream = generateStream(rng);
        }
        // -1, 256 and 65535 can belong to no atom. Cut to eight bits they would become 255, 0 and
        // 255 and could match real ones.
        for (std::int32_t n : {-1, 0, 1, 5, 31, 32, 33, 96, 127, 128, 200, 255, 256, 65535}) {
            const bool expected = decoderHasAtom(stream, n);
            ASSERT_EQ(atomStreamHasAtom(stream.data(), stream.size(), n), expected)
                << "round " << round << " atom " << n << " size " << stream.size();
            (expected ? matches : misses)++;
        }
        const std::int32_t n = byte(rng);
        ASSERT_EQ(atomStreamHasAtom(stream.data(), stream.size(), n), decoderHasAtom(stream, n)) << round;
    }
    // The generated streams exercise both answers, not just one.
    EXPECT_GT(matches, 1000);
    EXPECT_GT(misses, 1000);
}

struct SearchCase {
    const char* label;
    Bytes bytes;
    std::int32_t atom;
    bool found;
};

class AtomSearchTest : public ::testing::TestWithParam<SearchCase> {};

TEST_P(AtomSearchTest, FindsOnlyDecodedAtoms) {
    const SearchCase& c = GetParam();
    EXPECT_EQ(atomStreamHasAtom(c.bytes.data(), c.bytes.size(), c.atom), c.found);
    // Holds the row itself to the decoder's answer, so a wrong expectation cannot pass.
    EXPECT_EQ(decoderHasAtom(c.bytes, c.atom), c.found);
}

// An atom counts once its header is complete: 00 05 7F has its length byte but no data and matches
// 5, while 00 05 does not. In E2 62 the offset makes 2 | 32 = 34, so a search for 2 must fail.
INSTANTIATE_TEST_SUITE_P(
    Cases, AtomSearchTest,
    ::testing::Values(SearchCase{"empty", {}, 0, false},
                      SearchCase{"commentsNeverMatch", bytesOf({0xF9, 0xE0}), -1, false},
                      SearchCase{"dataBytesAreNotAtoms", bytesOf({0x00, 0x01, 0x02, 0x05, 0x05}), 5, false},
                      SearchCase{"atomWithShortDataCounts", bytesOf({0x00, 0x05, 0x7F}), 5, true},
                      SearchCase{"atomWithCutHeaderDoesNot", bytesOf({0x00, 0x05}), 5, false},
                      SearchCase{"offsetAtom", bytesOf({0xE2, 0x62}), 34, true},
                      SearchCase{"offsetAtomNotItsLowBits", bytesOf({0xE2, 0x62}), 2, false},
                      SearchCase{"fullByteAtom", bytesOf({0x00, 0xFF, 0x00}), 255, true},
                      SearchCase{"beyondAnyAtom", bytesOf({0x00, 0xFF, 0x00}), 256, false}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace tallow
