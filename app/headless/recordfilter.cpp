#include "app/headless/recordfilter.h"

#include "atoms/decoder.h"
#include "core/vocabulary.h"

#include <QChar>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TALLOW_FILTER_SSE2 1
#endif

namespace tallow {
namespace {

// Latin-1 case classes as Qt compares them: two bytes match ignoring case exactly when
// QChar::toCaseFolded gives the same character for both. `folded[b]` names b's class by
// one byte (the folded character when it is Latin-1, else b itself: only 0xB5 folds out
// of Latin-1, to U+03BC).
struct Latin1Folding {
    std::array<char16_t, 256> foldedChar{};
    std::array<std::uint8_t, 256> folded{};
    std::array<std::array<std::uint8_t, 2>, 256> members{};  // both bytes of a class, or one twice

    Latin1Folding() {
        std::array<int, 256> count{};
        for (int b = 0; b < 256; ++b) {
            const char16_t f = QChar(static_cast<char16_t>(b)).toCaseFolded().unicode();
            foldedChar[b] = f;
            folded[b] = f < 256 ? static_cast<std::uint8_t>(f) : static_cast<std::uint8_t>(b);
        }
        for (int b = 0; b < 256; ++b) {
            const std::uint8_t c = folded[b];
            if (count[c] < 2) members[c][count[c]] = static_cast<std::uint8_t>(b);
            ++count[c];
        }
        for (int c = 0; c < 256; ++c)
            if (count[c] == 1) members[c][1] = members[c][0];
    }

    // The class byte of a (UTF-16) character of the filter, or nothing when no byte folds to it.
    std::optional<std::uint8_t> classOf(char16_t ch) const {
        const char16_t f = QChar(ch).toCaseFolded().unicode();
        if (f < 256) {
            if (foldedChar[f] == f) return static_cast<std::uint8_t>(f);
            return std::nullopt;
        }
        for (int b = 0; b < 256; ++b)
            if (foldedChar[b] == f) return static_cast<std::uint8_t>(b);
        return std::nullopt;
    }
};

const Latin1Folding& folding() {
    static const Latin1Folding table;
    return table;
}

// A rough frequency of byte values in payloads (text, pictures, atom streams): the scan
// anchors on the rarest needle bytes so that it stops for few false candidates.
int commonness(std::uint8_t b) {
    static constexpr std::string_view kLetters = "etaoinshrdlcumwfgypbvkjxqz";
    if (b == 0x00) return 200;
    if (b == 0xFF) return 80;
    if (b == ' ') return 120;
    if (b >= 'a' && b <= 'z') return 100 - 3 * static_cast<int>(kLetters.find(static_cast<char>(b)));
    if (b >= 'A' && b <= 'Z') return 30 - static_cast<int>(kLetters.find(static_cast<char>(b - 'A' + 'a')));
    if (b >= '0' && b <= '9') return 40;
    if (b == '\n' || b == '\r' || b == '.' || b == ',') return 40;
    if (b < 0x10) return 35;
    if (b < 0x20) return 20;
    if (b < 0x80) return 15;
    return 10;
}

constexpr std::size_t kGidTextMax = 16;

// "0x" and eight lowercase hex digits, as the GID (hex) column writes a gid.
std::string_view gidHexText(std::uint32_t gid, char (&buf)[kGidTextMax]) {
    static constexpr char kDigits[] = "0123456789abcdef";
    buf[0] = '0';
    buf[1] = 'x';
    for (int i = 0; i < 8; ++i) buf[2 + i] = kDigits[(gid >> (28 - 4 * i)) & 0xF];
    return {buf, 10};
}

std::string_view gidDecimalText(std::uint32_t gid, char (&buf)[kGidTextMax]) {
    char* end = buf + kGidTextMax;
    char* p = end;
    do {
        *--p = static_cast<char>('0' + gid % 10);
        gid /= 10;
    } while (gid != 0);
    return {p, static_cast<std::size_t>(end - p)};
}

// The byte pattern a filter spells in hex pairs (spaces ignored), or empty.
Bytes hexPattern(const QString& filter) {
    QString digits = filter;
    digits.remove(QLatin1Char(' '));
    if (digits.size() < 4 || digits.size() % 2 != 0) return {};
    if (filter.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) return {};
    Bytes out;
    out.reserve(static_cast<std::size_t>(digits.size() / 2));
    for (qsizetype i = 0; i < digits.size(); i += 2) {
        auto nibble = [](QChar c) -> int {
            const char16_t u = c.unicode();
            if (u >= '0' && u <= '9') return u - '0';
            if (u >= 'a' && u <= 'f') return u - 'a' + 10;
            if (u >= 'A' && u <= 'F') return u - 'A' + 10;
            return -1;
        };
        const int a = nibble(digits[i]);
        const int b = nibble(digits[i + 1]);
        if (a < 0 || b < 0) return {};
        out.push_back(static_cast<std::uint8_t>(a << 4 | b));
    }
    return out;
}

// The atom number a filter names: the whole text a base-10 integer from 0 to 65535.
std::optional<std::int32_t> atomNumber(const QString& filter) {
    qsizetype i = 0;
    bool negative = false;
    if (i < filter.size() && (filter[i] == QLatin1Char('+') || filter[i] == QLatin1Char('-'))) {
        negative = filter[i] == QLatin1Char('-');
        ++i;
    }
    if (i == filter.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < filter.size(); ++i) {
        const char16_t u = filter[i].unicode();
        if (u < '0' || u > '9') return std::nullopt;
        value = value * 10 + (u - '0');
        if (value > 65535) return std::nullopt;
    }
    if (negative && value != 0) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// Everything worked out once per filter text, so the pass over the records only compares.
class PreparedFilter {
public:
    PreparedFilter(const QString& filter, const NotesMap* notes)
        : text_(ByteSearcher::ignoringCase(filter)), pattern_(hexPattern(filter)), atom_(atomNumber(filter)) {
        for (int letter = 0; letter < 256; ++letter)
            typeMatches_[letter] = QString::fromStdString(typeName(static_cast<std::uint8_t>(letter)))
                                       .contains(filter, Qt::CaseInsensitive);
        prepareGidNeedle(filter);
        if (notes) {
            for (const auto& [gid, note] : *notes)
                if (note.contains(filter, Qt::CaseInsensitive)) notedGids_.push_back(gid);
        }
        if (!pattern_.empty()) patternSearcher_ = ByteSearcher::exact(pattern_);
        needsPayload_ = text_.canMatch() || !pattern_.empty() || atom_.has_value();
    }

    bool takes(const Record& r, Bytes& scratch) const {
        if (typeMatches_[r.typeLetter()]) return true;
        if (gidMatches(r.gid)) return true;
        if (!notedGids_.empty() && std::binary_search(notedGids_.begin(), notedGids_.end(), r.gid)) return true;
        if (!needsPayload_) return false;
        const ByteView bytes = decodedView(r, scratch);
        if (text_.foundIn(bytes)) return true;
        if (!pattern_.empty() && patternSearcher_.foundIn(bytes)) return true;
        return atom_ && r.typeLetter() == 'a' && atomStreamHasAtom(bytes.data(), bytes.size(), *atom_);
    }

private:
    // The gid texts hold only digits, 'x' and a-f, all their own case fold, so the filter
    // can match them only if it folds to such ASCII characters.
    void prepareGidNeedle(const QString& filter) {
        std::string needle;
        for (QChar ch : filter) {
            const char16_t f = ch.toCaseFolded().unicode();
            if (f >= 0x80) return;
            needle.push_back(static_cast<char>(f));
        }
        const bool digitsOnly = std::all_of(needle.begin(), needle.end(), [](char c) { return c >= '0' && c <= '9'; });
        hexPossible_ = needle.size() <= 10 && std::all_of(needle.begin(), needle.end(), [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || c == 'x';
                       });
        decimalPossible_ = digitsOnly && needle.size() <= 10;
        gidNeedle_ = std::move(needle);
    }

    bool gidMatches(std::uint32_t gid) const {
        char buf[kGidTextMax];
        if (decimalPossible_ && gidDecimalText(gid, buf).find(gidNeedle_) != std::string_view::npos) return true;
        return hexPossible_ && gidHexText(gid, buf).find(gidNeedle_) != std::string_view::npos;
    }

    ByteSearcher text_;
    Bytes pattern_;
    ByteSearcher patternSearcher_;
    std::optional<std::int32_t> atom_;
    std::array<bool, 256> typeMatches_{};
    std::string gidNeedle_;
    bool decimalPossible_ = false;
    bool hexPossible_ = false;
    std::vector<std::uint32_t> notedGids_;  // ascending, as the map is
    bool needsPayload_ = false;
};

}  // namespace

ByteSearcher ByteSearcher::exact(ByteView needle) {
    ByteSearcher s;
    s.needle_.assign(needle.begin(), needle.end());
    s.possible_ = true;
    s.chooseAnchors();
    return s;
}

ByteSearcher ByteSearcher::ignoringCase(QStringView text) {
    ByteSearcher s;
    s.folded_ = true;
    s.needle_.reserve(static_cast<std::size_t>(text.size()));
    for (QChar ch : text) {
        const auto cls = folding().classOf(ch.unicode());
        if (!cls) return s;  // cannot occur in Latin-1 bytes
        s.needle_.push_back(*cls);
    }
    s.possible_ = true;
    s.chooseAnchors();
    return s;
}

void ByteSearcher::chooseAnchors() {
    const auto& fold = folding();
    auto anchorBytes = [&](std::uint8_t b) -> std::array<std::uint8_t, 2> {
        if (folded_) return fold.members[b];
        return {b, b};
    };
    auto score = [&](std::uint8_t b) {
        const auto m = anchorBytes(b);
        return m[0] == m[1] ? commonness(m[0]) : commonness(m[0]) + commonness(m[1]);
    };
    if (needle_.empty()) return;
    std::size_t best = 0, second = 0;
    for (std::size_t i = 1; i < needle_.size(); ++i)
        if (score(needle_[i]) < score(needle_[best])) best = i;
    if (needle_.size() > 1) {
        second = best == 0 ? 1 : 0;
        for (std::size_t i = 0; i < needle_.size(); ++i)
            if (i != best && score(needle_[i]) < score(needle_[second])) second = i;
    }
    anchor1_ = std::min(best, second);
    anchor2_ = std::max(best, second);
    const auto a1 = anchorBytes(needle_[anchor1_]);
    const auto a2 = anchorBytes(needle_[anchor2_]);
    std::copy(a1.begin(), a1.end(), anchor1Bytes_);
    std::copy(a2.begin(), a2.end(), anchor2Bytes_);
}

bool ByteSearcher::verifyAt(const std::uint8_t* start) const {
    const std::size_t n = needle_.size();
    if (!folded_) return std::memcmp(start, needle_.data(), n) == 0;
    const auto& folded = folding().folded;
    for (std::size_t i = 0; i < n; ++i)
        if (folded[start[i]] != needle_[i]) return false;
    return true;
}

bool ByteSearcher::foundIn(ByteView haystack) const {
    if (!possible_) return false;
    const std::size_t n = needle_.size();
    if (n == 0) return true;
    if (n > haystack.size()) return false;
    const std::uint8_t* h = haystack.data();
    const std::size_t last = haystack.size() - n;  // the last possible start
    std::size_t i = 0;
#ifdef TALLOW_FILTER_SSE2
    // Sixteen starts at a time: a start is a candidate when both anchor bytes fit; only
    // candidates are compared in full. The furthest byte loaded, i + 15 + anchor2, is at
    // most last + n - 1, the haystack's last byte.
    const __m128i a1x = _mm_set1_epi8(static_cast<char>(anchor1Bytes_[0]));
    const __m128i a1y = _mm_set1_epi8(static_cast<char>(anchor1Bytes_[1]));
    const __m128i a2x = _mm_set1_epi8(static_cast<char>(anchor2Bytes_[0]));
    const __m128i a2y = _mm_set1_epi8(static_cast<char>(anchor2Bytes_[1]));
    for (; i + 15 <= last; i += 16) {
        const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + anchor1_));
        const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + i + anchor2_));
        const __m128i m1 = _mm_or_si128(_mm_cmpeq_epi8(v1, a1x), _mm_cmpeq_epi8(v1, a1y));
        const __m128i m2 = _mm_or_si128(_mm_cmpeq_epi8(v2, a2x), _mm_cmpeq_epi8(v2, a2y));
        unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(m1, m2)));
        while (mask != 0) {
            if (verifyAt(h + i + static_cast<std::size_t>(std::countr_zero(mask)))) return true;
            mask &= mask - 1;
        }
    }
#endif
    for (; i <= last; ++i) {
        const std::uint8_t b1 = h[i + anchor1_];
        const std::uint8_t b2 = h[i + anchor2_];
        if ((b1 == anchor1Bytes_[0] || b1 == anchor1Bytes_[1]) && (b2 == anchor2Bytes_[0] || b2 == anchor2Bytes_[1]) &&
            verifyAt(h + i))
            return true;
    }
    return false;
}

namespace {

constexpr std::size_t kDefaultChunkRecords = 1024;
// Below this many records a pass takes less time than starting threads.
constexpr std::size_t kRecordsPerThread = 16384;
constexpr unsigned kMaxThreads = 16;
constexpr std::size_t kPrefetchDistance = 16;

void prefetchPayload(const Record& r) {
#if defined(__GNUC__) || defined(__clang__)
    if (r.payload.empty()) return;
    __builtin_prefetch(r.payload.data());
    if (r.payload.size() > 64) __builtin_prefetch(r.payload.data() + 64);
#else
    (void)r;
#endif
}

unsigned threadsFor(std::size_t count, const FilterRun& run) {
    if (run.threads != 0) return run.threads;
    const unsigned cores = std::max(1u, std::min(std::thread::hardware_concurrency(), kMaxThreads));
    return static_cast<unsigned>(std::clamp<std::size_t>(count / kRecordsPerThread, 1, cores));
}

// Runs `pass(first, last, out, scratch)` over the positions [0, count) in chunks shared out
// to threads as they come free. Each chunk appends what it takes to its own list and the
// lists are joined in chunk order, so the result is that of one pass in order.
template <typename Pass>
std::vector<int> scanInChunks(std::size_t count, const FilterRun& run, const Pass& pass) {
    const std::size_t chunk = run.chunkRecords != 0 ? run.chunkRecords : kDefaultChunkRecords;
    const std::size_t chunks = (count + chunk - 1) / chunk;
    const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(threadsFor(count, run), chunks));
    std::vector<int> rows;
    if (threads <= 1) {
        Bytes scratch;
        pass(0, count, rows, scratch);
        return rows;
    }

    std::vector<std::vector<int>> parts(chunks);
    std::atomic<std::size_t> nextChunk{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    const auto work = [&] {
        try {
            Bytes scratch;
            for (std::size_t c; (c = nextChunk.fetch_add(1, std::memory_order_relaxed)) < chunks;)
                pass(c * chunk, std::min(count, (c + 1) * chunk), parts[c], scratch);
        } catch (...) {
            nextChunk.store(chunks, std::memory_order_relaxed);  // the others stop at their next chunk
            const std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<std::thread> helpers;
    helpers.reserve(threads - 1);
    for (unsigned t = 1; t < threads; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // no more threads to be had: the ones running, this one among them, do it all
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();
    if (failure) std::rethrow_exception(failure);

    std::size_t total = 0;
    for (const auto& part : parts) total += part.size();
    rows.reserve(total);
    for (const auto& part : parts) rows.insert(rows.end(), part.begin(), part.end());
    return rows;
}

// The rows among `count` positions, where position p names record `indexAt(p)`.
template <typename IndexAt>
std::vector<int> filterPositions(const Database& db, const NotesMap* notes, const QString& filterText,
                                 std::uint8_t typeLetter, std::size_t count, const IndexAt& indexAt,
                                 const FilterRun& run) {
    const QString filter = filterText.trimmed();
    const auto& records = db.records;
    const bool anyType = typeLetter == 0;
    if (filter.isEmpty()) {
        std::vector<int> rows;
        if (anyType) {
            rows.resize(count);
            for (std::size_t p = 0; p < count; ++p) rows[p] = indexAt(p);
            return rows;
        }
        for (std::size_t p = 0; p < count; ++p) {
            const int i = indexAt(p);
            if (records[static_cast<std::size_t>(i)].typeLetter() == typeLetter) rows.push_back(i);
        }
        return rows;
    }
    const PreparedFilter prepared(filter, notes);
    return scanInChunks(count, run, [&](std::size_t first, std::size_t last, std::vector<int>& out, Bytes& scratch) {
        for (std::size_t p = first; p < last; ++p) {
            // Payloads lie far apart for the hardware to guess the next one: ask for it
            // a few records ahead, so that the wait for memory overlaps the search.
            if (p + kPrefetchDistance < last) prefetchPayload(records[static_cast<std::size_t>(indexAt(p + kPrefetchDistance))]);
            const int i = indexAt(p);
            const Record& r = records[static_cast<std::size_t>(i)];
            if (!anyType && r.typeLetter() != typeLetter) continue;
            if (prepared.takes(r, scratch)) out.push_back(i);
        }
    });
}

}  // namespace

std::vector<int> filterRecords(const Database& db, const NotesMap* notes, const QString& filterText,
                               std::uint8_t typeLetter, const FilterRun& run) {
    return filterPositions(db, notes, filterText, typeLetter, db.records.size(),
                           [](std::size_t p) { return static_cast<int>(p); }, run);
}

std::vector<int> filterRecordsAmong(const Database& db, const NotesMap* notes, const QString& filterText,
                                    std::uint8_t typeLetter, const std::vector<int>& candidates,
                                    const FilterRun& run) {
    return filterPositions(db, notes, filterText, typeLetter, candidates.size(),
                           [&candidates](std::size_t p) { return candidates[p]; }, run);
}

bool filterNarrows(const QString& previous, std::uint8_t previousType, const QString& next, std::uint8_t nextType) {
    if (previousType != 0 && previousType != nextType) return false;
    const QString before = previous.trimmed();
    const QString after = next.trimmed();
    if (after == before) return true;
    // Every gid, type-name, note and payload-text match of the longer text is one of the
    // shorter text too; its atom-number and byte-pattern matches need not be.
    if (!after.contains(before)) return false;
    if (atomNumber(after)) return false;
    const Bytes afterPattern = hexPattern(after);
    if (afterPattern.empty()) return true;
    const Bytes beforePattern = hexPattern(before);
    return !beforePattern.empty() && std::search(afterPattern.begin(), afterPattern.end(), beforePattern.begin(),
                                                 beforePattern.end()) != afterPattern.end();
}

}  // namespace tallow
