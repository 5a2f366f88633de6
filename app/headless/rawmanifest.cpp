/*
 * Writes the manifest of a raw extraction as JSON text and reads it back into a RawManifest. The
 * writer appends straight to one byte array. The reader is a recursive descent parser with a
 * single cursor that fills the caller's manifest as it goes. Records are checked as they are
 * parsed but their first fault is only noted, and the top-level values wait in TopValues, until
 * the whole text has proved to be JSON. parseRawManifest is the way in, and it hands back an empty
 * manifest whenever anything fails.
 */
#include "app/headless/rawmanifest.h"

#include "app/headless/textformats.h"
#include "core/vocabulary.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <string>
#include <string_view>

namespace tallow {

// Text and atoms go by the type letter alone, without a look at the payload. Any other letter goes
// by the payload's signature, so a picture inside a binary record gets a picture's extension, and
// "bin" is what remains.
QString rawExtension(std::uint8_t typeLetter, ByteView decodedPayload) {
    if (typeLetter == 't') return QStringLiteral("txt");
    if (typeLetter == 'a') return QStringLiteral("atoms");
    const std::string_view kind = pictureKind(decodedPayload);
    if (kind == "PNG") return QStringLiteral("png");
    if (kind == "JPEG") return QStringLiteral("jpg");
    if (kind == "GIF") return QStringLiteral("gif");
    if (kind == "BMP") return QStringLiteral("bmp");
    if (kind == "JG-art") return QStringLiteral("art");
    return QStringLiteral("bin");
}

bool isPlainFileName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QChar(0)) && name.isValidUtf16();
}

// ---- writing ------------------------------------------------------------------------------

namespace {

// Writes its own leading comma, so it cannot be used for the first member of an object.
void appendNumber(QByteArray& out, const char* key, std::uint64_t value) {
    out += ", \"";
    out += key;
    out += "\": ";
    out += QByteArray::number(static_cast<qulonglong>(value));
}

}  // namespace

QByteArray rawManifestJson(const RawManifest& manifest) {
    // Written as text rather than through a JSON document: a million records stay cheap.
    QByteArray out;
    // A guess of 300 bytes a record, to spare most of the regrowing; a wrong guess costs only time
    // or memory, as the array still grows when needed.
    out.reserve(static_cast<qsizetype>(manifest.records.size()) * 300 + 256);
    out += "{\n  \"formatVersion\": 2,\n  \"format\": \"raw\",\n  \"complete\": ";
    out += manifest.complete ? "true" : "false";
    out += ",\n  \"header\": [";
    for (std::size_t i = 0; i < manifest.header.size(); ++i) {
        if (i > 0) out += ", ";
        out += QByteArray::number(manifest.header[i]);
    }
    out += "],\n  \"recordCount\": " + QByteArray::number(static_cast<qulonglong>(manifest.records.size()));
    out += ",\n  \"records\": [";
    bool first = true;
    for (const RawManifestRecord& r : manifest.records) {
        out += first ? "\n    {\"index\": " : ",\n    {\"index\": ";
        first = false;
        out += QByteArray::number(static_cast<qulonglong>(r.index));
        appendNumber(out, "gid", r.gid);
        out += ", \"gidHex\": \"" + QByteArray::fromStdString(gidText(r.gid)) + '"';
        // The low byte of the flags is the type letter: flags 0x0170 give 0x70, which is 'p'.
        const std::uint8_t letter = static_cast<std::uint8_t>(r.flags & 0xFF);
        out += ", \"type\": ";
        // The name of a known type; null for any other letter (the letter says it all).
        if (std::string_view("ablpt").find(static_cast<char>(letter)) != std::string_view::npos && letter != 0)
            appendJsonString(out, QString::fromStdString(typeName(letter)));
        else
            out += "null";
        out += ", \"typeLetter\": ";
        appendJsonString(out, QString(QChar(static_cast<char16_t>(letter))));
        appendNumber(out, "flags", r.flags);
        // The names flagNames() joins with "|", as a list.
        Record named;
        named.flags = r.flags;
        const std::string names = flagNames(named);
        out += ", \"flagNames\": [";
        // Turns "X|Y" into "X", "Y" by replacing each bar with a closing quote, a comma and an
        // opening quote. A lone "-" stands for no names and leaves the list empty.
        if (names != "-") out += '"' + QByteArray::fromStdString(names).replace("|", "\", \"") + '"';
        out += ']';
        appendNumber(out, "aux1", r.aux1);
        appendNumber(out, "aux2", r.aux2);
        appendNumber(out, "offset", r.offset);
        appendNumber(out, "length", r.length);
        out += ", \"file\": ";
        appendJsonString(out, r.file);
        appendNumber(out, "fileSize", r.fileSize);
        // Goes in without escaping, so it must hold plain hex digits, as the reader demands.
        out += ", \"payloadSha256\": \"" + r.payloadSha256 + "\"}";
    }
    out += manifest.records.empty() ? "],\n  \"notes\": [" : "\n  ],\n  \"notes\": [";
    first = true;
    for (const auto& [gid, note] : manifest.notes) {
        // Empty notes are left out, so the map's size does not tell whether the list is empty.
        // `first` tells it, and also picks the closing text below.
        if (note.isEmpty()) continue;
        out += first ? "\n    {\"gid\": " : ",\n    {\"gid\": ";
        first = false;
        out += QByteArray::number(gid) + ", \"note\": ";
        appendJsonString(out, note);
        out += '}';
    }
    out += first ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// ---- reading ------------------------------------------------------------------------------
//
// The manifest is read in one pass over its bytes, straight into the records: a million
// records would otherwise first become a whole JSON document. Any text that is not JSON is
// refused as a whole ("does not parse"); the values are checked once it has parsed, in the
// order the messages name them, so that the first fault found is the one reported. Where a
// key stands twice in one object, the last one counts.

namespace {

// A JSON number: whole numbers written without fraction or exponent are kept exactly.
struct Number {
    bool present = false;  // the key was there with a number
    bool exact = false;    // `whole` holds the value exactly
    std::uint64_t whole = 0;
    double value = 0;
};

// A whole number from 0 to `max`.
bool wholeNumber(const Number& n, std::uint64_t max, std::uint64_t& out) {
    // Fills `out` from 0 to `max` and refuses the rest. A value such as 1e3 arrives as a double
    // and is taken as 1000, while 1.5, -1 and an infinity are refused. The negated comparison also
    // refuses a NaN. The limits used in this file end at 2^53, which a double holds exactly.
    if (!n.present) return false;
    if (n.exact) {
        out = n.whole;
        return out <= max;
    }
    const double d = n.value;
    if (!(d >= 0) || d > static_cast<double>(max) || std::floor(d) != d) return false;
    out = static_cast<std::uint64_t>(d);
    return out <= max;
}

// Upper-case digits are refused, so equal digests are also equal as text.
bool isSha256Hex(const QString& text) {
    if (text.size() != 64) return false;
    for (const QChar c : text)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

// What a record object held, before it is checked.
struct RecordValues {
    // Each member starts as absent, so a key that never came and one with the wrong kind of value
    // look the same to checkRecord.
    bool isObject = false;
    Number gid, flags, aux1, aux2, offset, length, index, fileSize;
    bool fileIsText = false;
    QString file;
    QString sha;  // empty unless a text
};

// What the top-level object held, before it is checked.
struct TopValues {
    bool isObject = false;
    QString format;  // empty unless a text
    bool hasComplete = false;
    bool complete = false;
    bool headerIsList = false;
    std::vector<Number> header;  // the first five entries; numbers or not present
    // Counts every entry, while `header` stops at five, so a very long list is refused without
    // being stored.
    qsizetype headerSize = 0;
    bool recordsIsList = false;
    // Helps only when its key stands before "records", as the writer puts it. It is never compared
    // with the real number of records.
    std::uint64_t recordCount = 0;  // a hint for the list's size
    QString recordError;            // the first record that does not hold up
    bool notesPresent = false;
    bool notesIsList = false;
    bool notesBad = false;
};

// Bounds the recursion of skipValue, so deeply nested brackets end in a message and not in an
// exhausted stack.
constexpr int kMaxDepth = 512;

// The cursor p_ runs from begin_ to end_ over bytes the caller keeps alive. A syntax fault moves
// it to end_, where the loops find nothing more to read, so most callers need not test for failure
// after each step. Faults in the values do not stop the parsing.
class ManifestParser {
public:
    ManifestParser(QByteArrayView json, RawManifest& manifest)
        : begin_(json.data()), p_(json.data()), end_(json.data() + json.size()), manifest_(manifest) {}

    // False, with `error` set, when the text does not parse or its values do not hold up.
    bool run(QString& error) {
        // A document that is valid JSON but no object is still passed over whole, so that broken
        // text is reported as such and only sound text gets "not a JSON object" from check().
        TopValues top;
        skipSpace();
        if (p_ < end_ && *p_ == '{') top.isObject = parseTop(top);
        else skipValue(0);
        skipSpace();
        if (syntax_.isEmpty() && p_ != end_) fault("text after the end of the document");
        if (!syntax_.isEmpty()) {
            error = QStringLiteral("the manifest does not parse: %1 at byte %2").arg(syntax_).arg(faultAt_);
            return false;
        }
        return check(top, error);
    }

private:
    void fault(const char* why) {
        // Only the first fault is kept, since moving the cursor to the end causes follow-up
        // faults. Its position has to be taken before that move.
        if (syntax_.isEmpty()) {
            syntax_ = QString::fromLatin1(why);
            faultAt_ = p_ - begin_;
        }
        p_ = end_;
    }
    bool failed() const { return !syntax_.isEmpty(); }

    void skipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
    }
    // Skips white space even when the character does not match; callers may count on the cursor
    // standing at the next token or at the end.
    bool take(char c) {
        skipSpace();
        if (p_ < end_ && *p_ == c) {
            ++p_;
            return true;
        }
        return false;
    }
    void expect(char c, const char* why) {
        if (!take(c)) fault(why);
    }
    // Compares only the word's own length. For "truex" the word matches, and the stray "x" then
    // fails where a comma or a closing bracket is expected.
    bool literal(const char* word) {
        const std::size_t n = std::strlen(word);
        if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, word, n) != 0) return false;
        p_ += n;
        return true;
    }

    // A string at p_ (its opening quote), checked and decoded into `out` unless that is null.
    bool parseString(QString* out) {
        ++p_;  // the quote
        // Start of the stretch not yet decoded. Plain ASCII and multi-byte characters stay in it,
        // and it is decoded in one go at the next escape or at the closing quote.
        const char* run = p_;
        if (out != nullptr) out->clear();
        // True until the first escape. A text without one is assigned in a single step, while one
        // with escapes is appended piece by piece.
        bool plain = true;
        for (;;) {
            // Plain ASCII runs quickly; the rest is checked byte by byte.
            while (p_ < end_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
                ++p_;
            }
            if (p_ == end_) {
                fault("a text is not closed");
                return false;
            }
            const auto c = static_cast<unsigned char>(*p_);
            if (c >= 0x80) {
                // The length returned is 0 for a sequence that is malformed or cut off by the end
                // of the input.
                const int length = utf8SequenceLength(reinterpret_cast<const unsigned char*>(p_),
                                                      static_cast<std::size_t>(end_ - p_));
                if (length == 0) {
                    fault("a text is not valid UTF-8");
                    return false;
                }
                p_ += length;
                continue;
            }
            if (c < 0x20) {
                fault("a control character in a text");
                return false;
            }
            if (out != nullptr) {
                if (plain && c == '"') *out = QString::fromUtf8(run, p_ - run);
                else *out += QString::fromUtf8(run, p_ - run);
            }
            plain = false;
            ++p_;
            if (c == '"') return true;
            // An escape.
            if (p_ == end_) {
                fault("a text is not closed");
                return false;
            }
            const char e = *p_++;
            QChar decoded;
            switch (e) {
            case '"': decoded = QLatin1Char('"'); break;
            case '\\': decoded = QLatin1Char('\\'); break;
            case '/': decoded = QLatin1Char('/'); break;
            case 'b': decoded = QLatin1Char('\b'); break;
            case 'f': decoded = QLatin1Char('\f'); break;
            case 'n': decoded = QLatin1Char('\n'); break;
            case 'r': decoded = QLatin1Char('\r'); break;
            case 't': decoded = QLatin1Char('\t'); break;
            case 'u': {
                if (end_ - p_ < 4) {
                    fault("a \\u escape is cut off");
                    return false;
                }
                char16_t unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const char h = *p_++;
                    unit = static_cast<char16_t>(unit << 4);
                    if (h >= '0' && h <= '9') unit = static_cast<char16_t>(unit | (h - '0'));
                    else if (h >= 'a' && h <= 'f') unit = static_cast<char16_t>(unit | (h - 'a' + 10));
                    else if (h >= 'A' && h <= 'F') unit = static_cast<char16_t>(unit | (h - 'A' + 10));
                    else {
                        fault("a \\u escape is not four hex digits");
                        return false;
                    }
                }
                decoded = QChar(unit);  // a lone surrogate stays one (a file name refuses it)
                break;
            }
            default: fault("an unknown escape in a text"); return false;
            }
            if (out != nullptr) *out += decoded;
            // The next stretch begins after the escape, whose own characters must not be decoded a
            // second time.
            run = p_;
        }
    }

    // An object's key at p_: its bytes as they stand where it is plain ASCII without escapes
    // (every key this reads is), else its decoded text in UTF-8.
    bool parseKey(std::string_view& key) {
        // The cursor must stand on the opening quote. The key returned is a view into the input or
        // into keyBuffer_, and a later key may overwrite that buffer, so callers finish comparing
        // it before they read the value.
        const char* const start = p_ + 1;
        const char* q = start;
        while (q < end_ && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20 &&
               static_cast<unsigned char>(*q) < 0x80)
            ++q;
        if (q < end_ && *q == '"') {
            key = std::string_view(start, static_cast<std::size_t>(q - start));
            p_ = q + 1;
            return true;
        }
        QString text;
        if (!parseString(&text)) return false;
        keyBuffer_ = text.toStdString();
        key = keyBuffer_;
        return true;
    }

    // A number at p_, in JSON's grammar.
    bool parseNumber(Number& out) {
        const char* const start = p_;
        if (p_ < end_ && *p_ == '-') ++p_;
        const char* const digits = p_;
        // A leading zero stands alone in JSON: of "012" only the 0 is taken, and the 1 then fails
        // as a missing comma or bracket.
        if (p_ < end_ && *p_ == '0') ++p_;
        else if (p_ < end_ && *p_ >= '1' && *p_ <= '9')
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        else {
            fault("not a value");
            return false;
        }
        const char* const digitsEnd = p_;
        bool plain = true;
        if (p_ < end_ && *p_ == '.') {
            plain = false;
            ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') {
                fault("a number has no digits after its point");
                return false;
            }
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
            plain = false;
            ++p_;
            if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || *p_ < '0' || *p_ > '9') {
                fault("a number has no digits in its exponent");
                return false;
            }
            while (p_ < end_ && *p_ >= '0' && *p_ <= '9') ++p_;
        }
        out = Number{};
        out.present = true;
        const bool negative = digits != start;
        // Nineteen digits cannot overflow: the largest, 9999999999999999999, is below 2^64 (about
        // 1.8 x 10^19). Longer numbers, those with a minus sign other than -0, and those with a
        // fraction or an exponent become doubles.
        if (plain && digitsEnd - digits <= 19) {
            std::uint64_t value = 0;
            for (const char* d = digits; d < digitsEnd; ++d) value = value * 10 + static_cast<std::uint64_t>(*d - '0');
            if (!negative || value == 0) {
                out.exact = true;
                out.whole = value;
                return true;
            }
        }
        const auto result = std::from_chars(start, p_, out.value);
        // from_chars leaves the value untouched in this case, so it is set by hand: 1e-400 becomes
        // 0 and 1e400 an infinity, which wholeNumber refuses. Neither makes the text invalid JSON.
        if (result.ec == std::errc::result_out_of_range) {
            // Out of range with a negative exponent is too small a magnitude: zero; else too large.
            const char* const exponent = std::find_if(digitsEnd, p_, [](char x) { return x == 'e' || x == 'E'; });
            const bool tiny = exponent != p_ && exponent + 1 != p_ && exponent[1] == '-';
            out.value = tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
        }
        return true;
    }

    // Any value, checked and passed over.
    void skipValue(int depth) {
        // Calls itself for nested values with the depth raised by one. It also ends up here for
        // values of the wrong kind, so a syntax fault inside them is still found.
        skipSpace();
        if (p_ == end_) {
            fault("the document ends early");
            return;
        }
        if (depth > kMaxDepth) {
            fault("the values nest too deeply");
            return;
        }
        const char c = *p_;
        if (c == '{') {
            ++p_;
            if (take('}')) return;
            do {
                skipSpace();
                std::string_view key;
                if (p_ == end_ || *p_ != '"') return fault("an object's key is not a text");
                if (!parseKey(key)) return;
                expect(':', "no colon after an object's key");
                skipValue(depth + 1);
            } while (!failed() && take(','));
            expect('}', "an object is not closed");
        } else if (c == '[') {
            ++p_;
            if (take(']')) return;
            do skipValue(depth + 1);
            while (!failed() && take(','));
            expect(']', "a list is not closed");
        } else if (c == '"') {
            parseString(nullptr);
        } else if (literal("true") || literal("false") || literal("null")) {
        } else {
            Number n;
            parseNumber(n);
        }
    }

    // A value that should be a number: `out.present` stays false for any other kind.
    void numberValue(Number& out) {
        // Resets the result first, so a repeated key with a value of another kind wipes out the
        // number read before it.
        skipSpace();
        out = Number{};
        if (p_ < end_ && (*p_ == '-' || (*p_ >= '0' && *p_ <= '9'))) parseNumber(out);
        else skipValue(1);
    }
    // A value that should be a text: false (the value passed over) for any other kind.
    bool textValue(QString& out) {
        // Clears the text first, for the same reason. False also stands for a string that does not
        // parse, in which case the fault is already set.
        skipSpace();
        out.clear();
        if (p_ < end_ && *p_ == '"') return parseString(&out);
        skipValue(1);
        return false;
    }

    // Walks an object's members: `member(key)` reads each value.
    template <typename Member>
    void members(Member&& member) {
        // The cursor must stand on the brace. The callback has to consume exactly one value,
        // because a comma or the closing brace is looked for right after it.
        ++p_;  // the brace
        if (take('}')) return;
        std::string_view key;
        do {
            skipSpace();
            if (p_ == end_ || *p_ != '"') return fault("an object's key is not a text");
            if (!parseKey(key)) return;
            expect(':', "no colon after an object's key");
            if (failed()) return;
            member(key);
        } while (!failed() && take(','));
        expect('}', "an object is not closed");
    }
    // Walks a list's entries: `entry(position)` reads each.
    template <typename Entry>
    void entries(Entry&& entry) {
        // The cursor must stand on the bracket. Positions count from 0 and appear in the messages
        // about records.
        ++p_;  // the bracket
        if (take(']')) return;
        std::size_t position = 0;
        do {
            skipSpace();
            entry(position++);
        } while (!failed() && take(','));
        expect(']', "a list is not closed");
    }

    bool parseTop(TopValues& top) {
        members([&](std::string_view key) {
            skipSpace();
            // Taken before the value is read, while the cursor is still on its first character.
            const bool isList = p_ < end_ && *p_ == '[';
            if (key == "format") {
                textValue(top.format);
            } else if (key == "complete") {
                top.hasComplete = true;
                if (literal("true")) top.complete = true;
                else if (literal("false")) top.complete = false;
                else {
                    // Undoes what an earlier "complete" may have set, so a value such as "yes" or
                    // 1 counts as no value at all.
                    top.hasComplete = false;
                    skipValue(1);
                }
            } else if (key == "header") {
                top.headerIsList = isList;
                top.header.clear();
                top.headerSize = 0;
                if (!isList) return skipValue(1);
                entries([&](std::size_t) {
                    Number n;
                    numberValue(n);
                    if (top.header.size() < 5) top.header.push_back(n);
                    ++top.headerSize;
                });
            } else if (key == "recordCount") {
                Number n;
                numberValue(n);
                std::uint64_t count = 0;
                if (wholeNumber(n, 1ull << 53, count)) top.recordCount = count;
            } else if (key == "records") {
                top.recordsIsList = isList;
                // A repeated "records" key starts over, and the fault noted for the earlier list
                // goes with it.
                manifest_.records.clear();
                top.recordError.clear();
                if (!isList) return skipValue(1);
                // A record takes a hundred bytes at the very least: the hint is trusted no further.
                manifest_.records.reserve(
                    static_cast<std::size_t>(std::min(top.recordCount, static_cast<std::uint64_t>(end_ - p_) / 100)));
                entries([&](std::size_t position) { parseRecord(position, top.recordError); });
            } else if (key == "notes") {
                top.notesPresent = true;
                top.notesIsList = isList;
                manifest_.notes.clear();
                top.notesBad = false;
                if (!isList) return skipValue(1);
                entries([&](std::size_t) { parseNote(top.notesBad); });
            } else {
                skipValue(1);
            }
        });
        // Tells only that an object was there; a syntax fault is reported through syntax_.
        return true;
    }

    void parseRecord(std::size_t position, QString& firstError) {
        RecordValues v;
        if (p_ < end_ && *p_ == '{') {
            v.isObject = true;
            members([&](std::string_view key) {
                Number* number = nullptr;
                if (key == "gid") number = &v.gid;
                else if (key == "flags") number = &v.flags;
                else if (key == "aux1") number = &v.aux1;
                else if (key == "aux2") number = &v.aux2;
                else if (key == "offset") number = &v.offset;
                else if (key == "length") number = &v.length;
                else if (key == "index") number = &v.index;
                else if (key == "fileSize") number = &v.fileSize;
                if (number != nullptr) numberValue(*number);
                else if (key == "file") v.fileIsText = textValue(v.file);
                else if (key == "payloadSha256") textValue(v.sha);
                else skipValue(1);
            });
        } else {
            skipValue(1);
        }
        // After the first bad record the rest are still parsed, because a later syntax fault takes
        // precedence, but none of them is stored.
        if (failed() || !firstError.isEmpty()) return;
        // The record is filled in place in the list and taken off again when it does not hold up,
        // so the list holds only checked records.
        RawManifestRecord& r = manifest_.records.emplace_back();
        if (!checkRecord(v, position, r, firstError)) manifest_.records.pop_back();
    }

    void parseNote(bool& bad) {
        Number gid;
        QString text;
        bool hasText = false;
        if (p_ < end_ && *p_ == '{') {
            members([&](std::string_view key) {
                if (key == "gid") numberValue(gid);
                else if (key == "note") hasText = textValue(text);
                else skipValue(1);
            });
        } else {
            skipValue(1);
        }
        std::uint64_t value = 0;
        // One bad note spoils the list, and nothing is stored after it. An empty text is accepted.
        // When two notes name the same gid, the later one replaces the earlier.
        if (!wholeNumber(gid, 0xFFFFFFFFull, value) || !hasText) bad = true;
        else if (!bad) manifest_.notes[static_cast<std::uint32_t>(value)] = text;
    }

    static bool checkRecord(const RecordValues& v, std::size_t position, RawManifestRecord& r, QString& error) {
        // Builds the text only when called, so a good record costs no string work here.
        const auto prefix = [position] { return QStringLiteral("record %1 of the manifest: ").arg(position); };
        if (!v.isObject) {
            error = QStringLiteral("record %1 of the manifest is not an object").arg(position);
            return false;
        }
        struct Field {
            const char* key;
            const Number& value;
            std::uint64_t max;
        };
        // The order matters: the assignments after the loop pick the values by their position in
        // this table. The limits match the widths of the record's fields, except for the index,
        // which may take up to 48 bits.
        const Field fields[] = {{"gid", v.gid, 0xFFFFFFFFull},       {"flags", v.flags, 0xFFFFull},
                                {"aux1", v.aux1, 0xFFFFFFFFull},     {"aux2", v.aux2, 0xFFFFFFFFull},
                                {"offset", v.offset, 0xFFFFFFFFull}, {"length", v.length, 0xFFFFFFFFull},
                                {"index", v.index, 0xFFFFFFFFFFFFull}};
        std::uint64_t values[std::size(fields)] = {};
        for (std::size_t i = 0; i < std::size(fields); ++i) {
            if (!wholeNumber(fields[i].value, fields[i].max, values[i])) {
                error = prefix() + QStringLiteral("\"%1\" is missing or not a number from 0 to %2")
                                       .arg(QLatin1String(fields[i].key))
                                       .arg(fields[i].max);
                return false;
            }
        }
        // The narrowing casts lose nothing, since the loop above has held each value to its
        // field's range.
        r.gid = static_cast<std::uint32_t>(values[0]);
        r.flags = static_cast<std::uint16_t>(values[1]);
        r.aux1 = static_cast<std::uint32_t>(values[2]);
        r.aux2 = static_cast<std::uint32_t>(values[3]);
        r.offset = static_cast<std::uint32_t>(values[4]);
        r.length = static_cast<std::uint32_t>(values[5]);
        r.index = values[6];
        if (!wholeNumber(v.fileSize, 1ull << 53, r.fileSize)) {
            error = prefix() + QStringLiteral("\"fileSize\" is missing or not a number");
            return false;
        }
        // Checked here from the manifest alone, before any payload file needs to be opened.
        if (r.fileSize > kMaxPayloadSize) {
            error = prefix() + QStringLiteral("a payload of %1 bytes is over the format's limit of %2 bytes")
                                   .arg(r.fileSize)
                                   .arg(kMaxPayloadSize);
            return false;
        }
        if (!v.fileIsText || !isPlainFileName(v.file)) {
            error = prefix() + QStringLiteral("\"file\" does not name a file inside the folder: %1")
                                   .arg(v.fileIsText ? v.file : QStringLiteral("(not a text)"));
            return false;
        }
        r.file = v.file;
        if (!isSha256Hex(v.sha)) {
            error = prefix() + QStringLiteral("\"payloadSha256\" is not 64 lower-case hex digits");
            return false;
        }
        // The digest has just been checked to be ASCII, so the conversion changes nothing.
        r.payloadSha256 = v.sha.toLatin1();
        return true;
    }

    // Runs only once the text has parsed. The order decides which message is shown when several
    // things are wrong: a faulty header, for instance, is named before a faulty record, although
    // the record's fault may have been noted first.
    bool check(const TopValues& top, QString& error) {
        if (!top.isObject) {
            error = QStringLiteral("the manifest is not a JSON object");
            return false;
        }
        if (top.format != QLatin1String("raw")) {
            error = QStringLiteral("the manifest is not one of a raw extraction (\"format\": \"raw\"; extract with --raw)");
            return false;
        }
        if (!top.hasComplete) {
            error = QStringLiteral("the manifest has no \"complete\" value");
            return false;
        }
        // An incomplete manifest is not refused here; the flag is handed on for the caller to
        // judge.
        manifest_.complete = top.complete;
        // Exactly four entries also means that top.header holds all four, so the loop below stays
        // within it.
        if (!top.headerIsList || top.headerSize != 4) {
            error = QStringLiteral("the manifest's \"header\" is not a list of four numbers");
            return false;
        }
        for (std::size_t i = 0; i < 4; ++i) {
            std::uint64_t word = 0;
            if (!wholeNumber(top.header[i], 0xFFFFFFFFull, word)) {
                error = QStringLiteral("the manifest's \"header\" is not a list of four numbers from 0 to 4294967295");
                return false;
            }
            manifest_.header[i] = static_cast<std::uint32_t>(word);
        }
        if (!top.recordsIsList) {
            error = QStringLiteral("the manifest has no \"records\" list");
            return false;
        }
        if (!top.recordError.isEmpty()) {
            error = top.recordError;
            return false;
        }
        // A manifest without any "notes" key is accepted and simply has no notes.
        if (top.notesPresent && !top.notesIsList) {
            error = QStringLiteral("the manifest's \"notes\" is not a list");
            return false;
        }
        if (top.notesBad) {
            error = QStringLiteral("a note of the manifest has no gid or no text");
            return false;
        }
        return true;
    }

    const char* const begin_;
    const char* p_;
    const char* const end_;
    // The caller's manifest, filled while parsing, so it holds partial data whenever run() returns
    // false.
    RawManifest& manifest_;
    std::string keyBuffer_;  // a key that needed decoding
    QString syntax_;  // why the text does not parse; empty while it does
    // Counted in bytes from the start of the input, not in characters.
    qsizetype faultAt_ = 0;
};

}  // namespace

// Clears the manifest before parsing and again after a failure, so nothing from an earlier use or
// a half-read text reaches the caller. Running out of memory becomes an ordinary error message;
// other exceptions pass through.
bool parseRawManifest(QByteArrayView json, RawManifest& manifest, QString& error) {
    manifest = RawManifest{};
    try {
        if (ManifestParser(json, manifest).run(error)) return true;
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("the manifest does not fit in memory");
    }
    manifest = RawManifest{};
    return false;
}

}  // namespace tallow
