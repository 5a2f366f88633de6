/*
 * Checks the record filter against two measures: rows worked out by hand for a small fixed
 * database, and a plainer reference filter run over databases drawn from a seeded generator. The
 * byte search underneath is held against QString and std::search. Later tests vary the threads,
 * restrict the pass to candidate rows, and feed the rows of one filter to the next where
 * filterNarrows allows it. Rows are positions in db.records in ascending order, which the set
 * comparisons rely on.
 */
#include "app/headless/recordfilter.h"

#include "core/vocabulary.h"
#include "tests/app/recordfilter_reference.h"
#include "tests/support/fixture.h"

#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace tallow {
namespace {

using fixture::bytesOf;

Record record(std::uint32_t gid, char type, const Bytes& plain, std::uint16_t extraFlags = 0) {
    Record r = makeRecord(gid, static_cast<std::uint8_t>(type), Payload(plain));
    r.flags |= extraFlags;
    // The payload has to be stored encoded when the flag says so. The expected rows are worked out
    // from the plain bytes: row 2 must be found by its plain 8c 16. Other flags, such as kFlagDel,
    // leave the payload as given.
    if (extraFlags & kFlagEnc) r.payload = Payload(fixture::encoded(plain));
    return r;
}

// A small database in which every filter case below finds a different set of records.
struct FilterFixture {
    Database db;
    NotesMap notes;
    FilterFixture() {
        db.valid = true;
        // The expected lists name records by position, so one inserted in the middle shifts them;
        // a new one belongs at the end, with kAll extended. The text 12 shows the rules side by
        // side: gid 0x12 in row 3, payload text in row 4, an atom in row 5, a note in row 7 and
        // decimal gid 12 in row 9.
        db.records = {
            record(0x2a, 't', bytesOf("Hello World")),                                 // 0
            record(0x1a000005, 'p', bytesOf("GIF89a\x01\x02")),                        // 1
            record(7, 'b', bytesOf({0x00, 0x8c, 0x16, 0x00}), kFlagEnc),               // 2
            record(0x12, 'b', bytesOf({0x01, 0x02})),                                  // 3
            record(99, 't', bytesOf("room 12 is free")),                               // 4
            record(100, 'a', bytesOf({0x00, 0x0c, 0x00})),                             // 5: atom 12
            record(101, 'a', bytesOf({0x00, 0x0d, 0x00, 0x6e})),                       // 6: atoms 13, 14
            record(102, 'l', bytesOf("xyz")),                                          // 7
            record(1000, 'b', bytesOf({0xab, 0xcd}), kFlagDel),                        // 8
            record(12, 't', bytesOf("plain")),                                         // 9
            record(640, 't', bytesOf("a b c d e")),                                    // 10
            record(768, 't', bytesOf({0xc4, 0xd6, 0xdc, 0xb5, 0xff, 0xd7, 0xdf})),    // 11
        };
        notes[102] = QStringLiteral("see 12");
        notes[99] = QString();  // an empty note matches nothing
    }
};

struct FilterCase {
    // Becomes part of the test's name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    QString text;
    char type;
    std::vector<int> expected;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class FilterCases : public ::testing::TestWithParam<FilterCase> {};

TEST_P(FilterCases, TakesExactlyTheExpectedRecords) {
    const FilterFixture f;
    const FilterCase& c = GetParam();
    const auto letter = static_cast<std::uint8_t>(c.type);
    EXPECT_EQ(filterRecords(f.db, &f.notes, c.text, letter), c.expected);
    // The reference must give the same hand-made rows. That pins it down here, so the generated
    // tests can use it as their measure.
    EXPECT_EQ(reference::filterRecords(f.db, &f.notes, c.text, letter), c.expected);
}

const std::vector<int> kAll = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// The text a b c d matches in two ways: as the bytes ab cd in row 8 and as typed text in row 10.
// Three digits, as in abc, are too few for a pattern. 0013 and +14 are read as 13 and 14, while
// 65536 is past the range of atoms. In row 11, U+039C finds byte b5 by case folding, but f7 does
// not find d7, though they differ by 0x20 as letter pairs do.
INSTANTIATE_TEST_SUITE_P(
    RecordFilter, FilterCases,
    ::testing::Values(
        FilterCase{"empty_lists_all", "", 0, kAll},
        FilterCase{"blank_lists_all", "   ", 0, kAll},
        FilterCase{"every_hex_gid_has_0x", "0x", 0, kAll},
        FilterCase{"hex_gid_prefix", "0x1a", 0, {1}},
        FilterCase{"hex_gid_prefix_upper_case", "0X1A", 0, {1}},
        FilterCase{"twelve_everywhere", "12", 0, {3, 4, 5, 7, 9}},
        FilterCase{"twelve_among_text_records", "12", 't', {4, 9}},
        FilterCase{"atom_number", "13", 0, {6}},
        FilterCase{"atom_number_with_plus", "+14", 0, {6}},
        FilterCase{"atom_number_with_zeros", "0013", 0, {6}},
        FilterCase{"negative_is_no_atom", "-13", 0, {}},
        FilterCase{"above_range_is_no_atom", "65536", 0, {}},
        FilterCase{"type_name", "pic", 0, {1}},
        FilterCase{"type_name_any_case", "PICTURE", 0, {1}},
        FilterCase{"type_name_substring", "ext", 0, {0, 4, 9, 10, 11}},
        FilterCase{"type_only", "", 'p', {1}},
        FilterCase{"type_hides_matches", "hello", 'b', {}},
        FilterCase{"payload_text_any_case", "WORLD", 0, {0}},
        FilterCase{"surrounding_space_ignored", "  hello  ", 0, {0}},
        FilterCase{"inner_space_kept", "room 12", 0, {4}},
        FilterCase{"hex_pattern_in_enc_payload", "8c 16", 0, {2}},
        FilterCase{"hex_pattern_without_spaces", "8C16", 0, {2}},
        FilterCase{"hex_pattern_and_spaced_text", "a b c d", 0, {8, 10}},
        FilterCase{"hex_pattern_joined", "abcd", 0, {8}},
        FilterCase{"three_digits_no_pattern", "abc", 0, {}},
        FilterCase{"note", "SEE", 0, {7}},
        FilterCase{"latin1_letters_fold", "\u00e4\u00f6\u00fc", 0, {11}},
        FilterCase{"micro_sign", "\u00b5", 0, {11}},
        FilterCase{"greek_capital_mu_folds_to_micro", "\u039c", 0, {11}},
        FilterCase{"y_diaeresis_capital", "\u0178", 0, {11}},
        FilterCase{"sharp_s", "\u00df", 0, {11}},
        FilterCase{"capital_sharp_s_folds_to_sharp_s", "\u1e9e", 0, {11}},
        FilterCase{"times_is_not_divide", "\u00f7", 0, {}},
        FilterCase{"times", "\u00d7", 0, {11}},
        FilterCase{"nothing", "no such thing", 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RecordFilter, NoNotesMeansNoNoteMatches) {
    const FilterFixture f;
    EXPECT_EQ(filterRecords(f.db, nullptr, QStringLiteral("see"), 0), std::vector<int>{});
    // Compared with the same text in the case table, only row 7 is gone, which matched 12 by its
    // note alone.
    EXPECT_EQ(filterRecords(f.db, nullptr, QStringLiteral("12"), 0), (std::vector<int>{3, 4, 5, 9}));
}

TEST(RecordFilter, EmptyDatabaseGivesNoRows) {
    const Database db;
    EXPECT_TRUE(filterRecords(db, nullptr, QStringLiteral("x"), 0).empty());
    EXPECT_TRUE(filterRecords(db, nullptr, QString(), 0).empty());
}

// Every Latin-1 byte against every UTF-16 code unit: the search ignores case exactly as
// QString::contains does.
TEST(ByteSearcher, FoldsEveryByteAsQStringDoes) {
    std::vector<QString> single(256);
    for (int b = 0; b < 256; ++b) single[b] = QString(QChar(static_cast<char16_t>(b)));
    int mismatches = 0;
    // The counter is an int, since a 16-bit one would wrap from 0xFFFF to 0 and never end the
    // loop. Single surrogates are tried as well.
    for (int u = 0; u <= 0xFFFF; ++u) {
        const QChar ch(static_cast<char16_t>(u));
        const QString needle(ch);
        const ByteSearcher searcher = ByteSearcher::ignoringCase(needle);
        for (int b = 0; b < 256; ++b) {
            const std::uint8_t byte = static_cast<std::uint8_t>(b);
            const bool expected = single[b].contains(needle, Qt::CaseInsensitive);
            // The count goes up for each mismatch, but only the first ten are printed, so a broken
            // fold does not flood the output.
            if (searcher.foundIn(ByteView(&byte, 1)) != expected && ++mismatches <= 10)
                ADD_FAILURE() << "byte 0x" << std::hex << b << " needle U+" << u << " expected " << expected;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

Bytes randomBytes(std::mt19937& rng, std::size_t n, const Bytes& alphabet) {
    Bytes out(n);
    // The alphabet must not be empty: size() - 1 would wrap to the largest value and the index
    // would fall outside.
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    for (auto& b : out) b = alphabet[pick(rng)];
    return out;
}

// Each byte becomes the character of the same number, so QString can judge byte searches. The
// explicit size keeps zero bytes in the text.
QString latin1(const Bytes& b) {
    return QString::fromLatin1(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Haystacks of every length around the 16-byte blocks, needles from one byte up, over a
// small alphabet of both cases so matches and near-misses are frequent.
TEST(ByteSearcher, AgreesWithPlainSearchOnRandomInput) {
    std::mt19937 rng(1234);
    // Holds case pairs such as e4 and c4, letters whose capitals lie outside Latin-1 (b5 and ff),
    // and d7 with f7, which differ by 0x20 yet are no pair.
    const Bytes alphabet = bytesOf({'a', 'A', 'b', 'B', 0xe4, 0xc4, 0xb5, 0xff, 0x00, 0xd7, 0xf7});
    for (int round = 0; round < 20000; ++round) {
        const Bytes hay = randomBytes(rng, std::uniform_int_distribution<std::size_t>(0, 70)(rng), alphabet);
        Bytes needle;
        // With a haystack that is not empty, round 2 keeps a needle cut from it, which must match,
        // and round 4 swaps in random bytes of the same length. Odd rounds, and those with an
        // empty haystack, take 1 to 5 random bytes.
        if (!hay.empty() && round % 2 == 0) {
            const std::size_t at = std::uniform_int_distribution<std::size_t>(0, hay.size() - 1)(rng);
            const std::size_t len = std::uniform_int_distribution<std::size_t>(1, std::min<std::size_t>(9, hay.size() - at))(rng);
            needle.assign(hay.begin() + static_cast<long>(at), hay.begin() + static_cast<long>(at + len));
            if (round % 4 == 0) needle = randomBytes(rng, needle.size(), alphabet);  // same length, other bytes
        } else {
            needle = randomBytes(rng, std::uniform_int_distribution<std::size_t>(1, 5)(rng), alphabet);
        }
        const bool exact = std::search(hay.begin(), hay.end(), needle.begin(), needle.end()) != hay.end();
        ASSERT_EQ(ByteSearcher::exact(needle).foundIn(hay), exact) << round;
        const bool folded = latin1(hay).contains(latin1(needle), Qt::CaseInsensitive);
        ASSERT_EQ(ByteSearcher::ignoringCase(latin1(needle)).foundIn(hay), folded) << round;
    }
}

TEST(ByteSearcher, DefaultMatchesNothingAndEmptyNeedleMatchesEverything) {
    const Bytes hay = bytesOf("abc");
    EXPECT_FALSE(ByteSearcher().foundIn(hay));
    EXPECT_TRUE(ByteSearcher::exact({}).foundIn(hay));
    EXPECT_TRUE(ByteSearcher::ignoringCase(u"").foundIn(Bytes{}));
    // U+4E00 equals no Latin-1 character in either case, so the searcher can tell beforehand that
    // no byte will match.
    EXPECT_FALSE(ByteSearcher::ignoringCase(u"\u4e00").canMatch());
}

// Generated databases: text, binary, pictures, atom streams, enc records and notes, and
// filter texts cut from what they hold, so that most texts match something.
class Generated {
public:
    // Database, notes and filter texts all draw from one generator, so a draw added or removed
    // here shifts everything drawn after it.
    explicit Generated(unsigned seed) : rng_(seed) {
        db.valid = true;
        // Letters listed twice are drawn more often: a and t have two chances in nine. A char
        // array has no closing null, so sizeof gives exactly 9.
        const char types[] = {'a', 'a', 'p', 't', 't', 'b', 'l', 'x', '\x01'};
        for (int i = 0; i < 300; ++i) {
            const char type = types[pick(sizeof types)];
            // A quarter of the gids lie below 300, the range of the decimal filter texts, so that
            // such numbers hit gids.
            const std::uint32_t gid = pick(4) == 0 ? static_cast<std::uint32_t>(pick(300)) : static_cast<std::uint32_t>(rng_());
            Bytes plain = type == 'a' ? atomStream() : type == 't' ? text() : binary();
            db.records.push_back(record(gid, type, plain, pick(3) == 0 ? kFlagEnc : 0));
            if (pick(8) == 0) notes[gid] = latin1(text()) + (pick(2) ? QStringLiteral("\nline two") : QString());
        }
    }

    // Draws on from where the constructor stopped, so a second call returns other texts; the tests
    // call it once per database.
    std::vector<QString> filterTexts() {
        std::vector<QString> out = {QStringLiteral("0x"), QStringLiteral("atoms"), QStringLiteral("'x'"),
                                    QStringLiteral("0x01"), QStringLiteral("ff 00"), QStringLiteral("line two"),
                                    QStringLiteral("-0"), QStringLiteral("+7"), QStringLiteral("99999999999999999999"),
                                    QStringLiteral("\u039c"), QStringLiteral("\u0178"), QStringLiteral("K\u212a")};
        for (int n = 0; n < 40; ++n) out.push_back(QString::number(pick(300)));
        for (int n = 0; n < 80; ++n) {
            const Record& r = db.records[pick(db.records.size())];
            const Bytes b = decodedPayload(r);
            // An empty payload has nothing to cut from, and pick(0) is not allowed.
            if (b.empty()) continue;
            const std::size_t at = pick(b.size());
            const std::size_t len = 1 + pick(std::min<std::size_t>(8, b.size() - at));
            const Bytes slice(b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + len));
            QString asText = latin1(slice);
            // Upper case can leave Latin-1: ff becomes U+0178 and b5 becomes U+039C, which the
            // filter has to fold back.
            if (n % 3 == 0) asText = asText.toUpper();
            out.push_back(asText);
            // Odd n writes the bytes apart, as in 8c 16, and even n joined, as in 8c16, so both
            // spellings of a pattern are tried.
            QString hex = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(slice.data()),
                                                         static_cast<qsizetype>(slice.size())).toHex(n % 2 ? ' ' : '\0'));
            hex.remove(QChar(0));
            out.push_back(n % 4 == 0 ? hex.toUpper() : hex);
            // Cuts four characters from the padded gid: for 0x0000002a a start of 0 gives 0x00 and
            // a start of 5 gives 0002. Only a start of 0 keeps the whole prefix.
            out.push_back(QStringLiteral("0x%1").arg(r.gid, 8, 16, QLatin1Char('0')).mid(static_cast<int>(pick(6)), 4));
        }
        return out;
    }

    Database db;
    NotesMap notes;

private:
    // Gives 0 to n - 1. n must be above 0, or n - 1 wraps round.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    Bytes text() {
        // One literal is split after \xdf because a hex escape takes in every hex digit that
        // follows, and e is one.
        static const std::string words[] = {"hello", "World", "Tall", "\xc4rger", "stra\xdf" "e", "\xb5m", "12", "7", " ", "ok"};
        std::string s;
        for (std::size_t n = pick(12); n > 0; --n) s += words[pick(std::size(words))];
        return bytesOf(s);
    }
    Bytes binary() {
        Bytes b(pick(64));
        for (auto& x : b) x = static_cast<std::uint8_t>(pick(6) == 0 ? 0 : rng_());
        return b;
    }
    Bytes atomStream() {
        Bytes b;
        for (std::size_t n = pick(10); n > 0; --n) {
            // Each turn adds 4, 1, 1 or 2 bytes. The case fixes the top three bits of the first
            // byte, and the low five are random. Braces evaluate from left to right, which keeps
            // the order of the draws fixed.
            switch (pick(4)) {
            case 0: b.insert(b.end(), {static_cast<std::uint8_t>(pick(32)), static_cast<std::uint8_t>(rng_()), 1, 0x41}); break;
            case 1: b.push_back(static_cast<std::uint8_t>(0x60 | pick(32))); break;
            case 2: b.push_back(static_cast<std::uint8_t>(0xe0 | pick(32))); break;
            default: b.insert(b.end(), {static_cast<std::uint8_t>(0x40 | pick(32)), static_cast<std::uint8_t>(rng_())}); break;
            }
        }
        // pop_back on an empty vector is undefined, hence the second check. A last piece of one
        // byte is removed whole.
        if (pick(4) == 0 && !b.empty()) b.pop_back();  // sometimes cut inside an atom
        return b;
    }
    std::mt19937 rng_;
};

TEST(RecordFilter, SameRowsAsThePlainRulesOnGeneratedDatabases) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        Generated g(seed);
        int matchedSomething = 0;
        for (const QString& text : g.filterTexts()) {
            for (std::uint8_t type : {std::uint8_t(0), std::uint8_t('a'), std::uint8_t('t')}) {
                const auto fast = filterRecords(g.db, &g.notes, text, type);
                ASSERT_EQ(fast, reference::filterRecords(g.db, &g.notes, text, type))
                    << "seed " << seed << " text '" << text.toStdString() << "' type " << int(type);
                // Counts only runs that come out neither empty nor with all 300 records, since
                // those two results say little about the rules.
                if (!fast.empty() && fast.size() < g.db.records.size()) ++matchedSomething;
            }
        }
        EXPECT_GT(matchedSomething, 50);  // the texts discriminate, not all-or-nothing
    }
}

// However the pass is spread over threads, in chunks of whatever size, the rows are the
// same, in the same order.
const FilterRun kThreadedRuns[] = {{4, 1}, {3, 7}, {8, 64}};

TEST(RecordFilter, ThreadsFindTheSameRowsInTheSameOrder) {
    for (unsigned seed = 21; seed <= 22; ++seed) {
        Generated g(seed);
        for (const QString& text : g.filterTexts()) {
            const auto expected = filterRecords(g.db, &g.notes, text, 0, {1, 0});
            for (const FilterRun& run : kThreadedRuns)
                ASSERT_EQ(filterRecords(g.db, &g.notes, text, 0, run), expected)
                    << "seed " << seed << " text '" << text.toStdString() << "' threads " << run.threads
                    << " chunk " << run.chunkRecords;
        }
    }
}

// The pass over a list of candidates takes exactly the candidates that the whole pass takes.
TEST(RecordFilter, AmongCandidatesTakesTheCandidatesThatPass) {
    Generated g(7);
    std::vector<int> everyThird, all;
    for (int i = 0; i < static_cast<int>(g.db.records.size()); ++i) {
        all.push_back(i);
        if (i % 3 == 0) everyThird.push_back(i);
    }
    for (const QString& text : g.filterTexts()) {
        const auto whole = reference::filterRecords(g.db, &g.notes, text, 0);
        std::vector<int> expected;
        // Both lists must be ascending: everyThird is built so, and the filter's rows come in
        // record order.
        std::set_intersection(whole.begin(), whole.end(), everyThird.begin(), everyThird.end(),
                              std::back_inserter(expected));
        for (const FilterRun& run : {FilterRun{1, 0}, FilterRun{3, 5}}) {
            ASSERT_EQ(filterRecordsAmong(g.db, &g.notes, text, 0, everyThird, run), expected) << text.toStdString();
            ASSERT_EQ(filterRecordsAmong(g.db, &g.notes, text, 0, all, run), whole) << text.toStdString();
            // An empty candidate list means no rows, even for a text that matches in the whole
            // pass; it is not read as no restriction.
            ASSERT_TRUE(filterRecordsAmong(g.db, &g.notes, text, 0, {}, run).empty());
        }
    }
}

struct NarrowCase {
    const char* name;
    QString before;
    char beforeType;
    QString after;
    char afterType;
    // True promises that the rows of the second filter all lie among those of the first. False
    // makes no claim and just calls for a whole pass: from an empty text to 7 it is false,
    // although an empty text lists every record.
    bool narrows;
};

void PrintTo(const NarrowCase& c, std::ostream* os) { *os << c.name; }

class NarrowCases : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(NarrowCases, SaysWhetherTheNextRowsLieAmongThePrevious) {
    const NarrowCase& c = GetParam();
    EXPECT_EQ(filterNarrows(c.before, static_cast<std::uint8_t>(c.beforeType), c.after,
                            static_cast<std::uint8_t>(c.afterType)),
              c.narrows);
}

// f8c16f contains the digits 8c16, but its bytes are f8 c1 6f, so the old pattern is not in the
// new one. 8c16f has five digits and is no pattern, which leaves text matches that the old text
// also had. 12 can match an atom that 1 did not, so it does not narrow, while 65536 is too large
// for an atom and does. Clearing or changing the type lets in records the old type hid.
INSTANTIATE_TEST_SUITE_P(
    RecordFilter, NarrowCases,
    ::testing::Values(
        NarrowCase{"letter_typed", "hel", 0, "hell", 0, true},
        NarrowCase{"from_nothing", "", 0, "zq", 0, true},
        NarrowCase{"text_typed_in_front", "llo", 0, "hello", 0, true},
        NarrowCase{"letter_deleted", "hell", 0, "hel", 0, false},
        NarrowCase{"other_text", "hello", 0, "help", 0, false},
        NarrowCase{"other_case_is_not_assumed", "hello", 0, "Hello world", 0, false},
        NarrowCase{"same_text_after_trimming", " 12 ", 0, "12", 0, true},
        NarrowCase{"trailing_space_typed", "room", 0, "room ", 0, true},
        NarrowCase{"becomes_an_atom_number", "1", 0, "12", 0, false},
        NarrowCase{"from_nothing_to_an_atom_number", "", 0, "7", 0, false},
        NarrowCase{"stays_an_atom_number_above_range", "6553", 0, "65536", 0, true},
        NarrowCase{"sign_makes_no_atom", "-", 0, "-5", 0, true},
        NarrowCase{"becomes_a_byte_pattern", "8c 1", 0, "8c 16", 0, false},
        NarrowCase{"three_hex_digits_become_a_pattern", "abc", 0, "abcd", 0, false},
        NarrowCase{"short_hex_becomes_a_pattern", "ff", 0, "ff00", 0, false},
        NarrowCase{"pattern_grows", "8c 16", 0, "8c 16 ff", 0, true},
        NarrowCase{"pattern_grows_in_front", "8c16", 0, "ff8c16", 0, true},
        NarrowCase{"pattern_shifted_by_a_digit", "8c16", 0, "f8c16f", 0, false},
        NarrowCase{"odd_digits_leave_no_pattern", "8c16", 0, "8c16f", 0, true},
        NarrowCase{"hex_gid_never_a_pattern", "0x1a", 0, "0x1a2b", 0, true},
        NarrowCase{"not_hex_any_more", "abcd", 0, "abcdz", 0, true},
        NarrowCase{"type_chosen", "hel", 0, "hel", 'p', true},
        NarrowCase{"type_chosen_and_letter_typed", "hel", 0, "hell", 't', true},
        NarrowCase{"type_cleared", "hel", 'p', "hel", 0, false},
        NarrowCase{"type_changed", "hel", 'p', "hel", 't', false},
        NarrowCase{"same_type_other_text", "hel", 't', "hex", 't', false},
        NarrowCase{"same_type_letter_typed", "hel", 't', "hell", 't', true}),
    [](const auto& info) { return std::string(info.param.name); });

// Whenever the previous rows may be narrowed, the next filter's rows are a subset of them,
// so looking among them finds all: each text of the generated databases, extended by one
// character of every kind, and its narrowed rows against the plain rules.
TEST(RecordFilter, NarrowingFindsWhatTheWholePassFinds) {
    // Each can change how a text is read: digits may make another atom number or complete a byte
    // pattern, a and F extend hex, z ends it, and x after 0 makes a gid prefix.
    const QString extensions[] = {QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("F"), QStringLiteral(" "),
                                  QStringLiteral("z"), QStringLiteral("0"), QStringLiteral("x"), QStringLiteral("\u00e4")};
    int narrowed = 0, refused = 0;
    for (unsigned seed = 11; seed <= 13; ++seed) {
        Generated g(seed);
        for (const QString& text : g.filterTexts()) {
            const auto before = reference::filterRecords(g.db, &g.notes, text, 0);
            for (const QString& more : extensions) {
                for (const QString& next : {text + more, more + text}) {
                    const auto after = reference::filterRecords(g.db, &g.notes, next, 0);
                    if (!filterNarrows(text, 0, next, 0)) {
                        ++refused;
                        continue;
                    }
                    ++narrowed;
                    // A row found only by the longer text would be lost when looking among the
                    // earlier rows, so the subset is checked before the narrowed pass itself.
                    ASSERT_TRUE(std::includes(before.begin(), before.end(), after.begin(), after.end()))
                        << "'" << text.toStdString() << "' -> '" << next.toStdString() << "'";
                    ASSERT_EQ(filterRecordsAmong(g.db, &g.notes, next, 0, before), after);
                }
            }
        }
    }
    // Without this a filterNarrows that refused everything would pass, as the checks in the loop
    // would not run. There are at most 292 texts a seed; 8 extensions at 2 ends over 3 seeds make
    // up to 14016 pairs.
    EXPECT_GT(narrowed, 1000);
    EXPECT_GT(refused, 100);
}

}  // namespace
}  // namespace tallow
