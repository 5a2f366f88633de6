// Text written for other programs: CSV fields and JSON strings as the manifests, the table
// export and the command-line listing write them, and the UTF-8 sequence rule they share.
#include "app/headless/textformats.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QString>

#include <gtest/gtest.h>

namespace tallow {
namespace {

// ---- JSON strings --------------------------------------------------------------------------

struct JsonCase {
    // Becomes the suffix of the test name, where googletest accepts letters, digits and
    // underscores only, and no name twice.
    const char* name;
    QString text;
    QByteArray json;
};

// googletest finds this by argument-dependent lookup, so it stays in the namespace of JsonCase;
// failures then show the row's name.
void PrintTo(const JsonCase& c, std::ostream* os) { *os << c.name; }

const JsonCase kJsonCases[] = {
    {"Empty", QString(), "\"\""},
    {"Plain", QStringLiteral("abc 123"), "\"abc 123\""},
    {"Quotes", QStringLiteral("say \"hi\""), "\"say \\\"hi\\\"\""},
    {"Backslash", QStringLiteral("C:\\dir\\"), "\"C:\\\\dir\\\\\""},
    {"SlashAsItIs", QStringLiteral("a/b"), "\"a/b\""},
    {"ShortForms", QStringLiteral("\b\f\n\r\t"), "\"\\b\\f\\n\\r\\t\""},
    {"Nul", QString(QChar(0)), "\"\\u0000\""},
    {"OtherC0Controls", QStringLiteral("\x01\x0b\x0e\x1b\x1f"), "\"\\u0001\\u000b\\u000e\\u001b\\u001f\""},
    {"SpaceAndDeleteAsTheyAre", QStringLiteral(" \x7f~"), "\" \x7f~\""},
    {"Latin1", QStringLiteral("caf\u00e9"), "\"caf\xc3\xa9\""},
    {"C1ControlAsUtf8", QStringLiteral("\u0085"), "\"\xc2\x85\""},
    {"LineAndParagraphSeparators", QStringLiteral("a\u2028b\u2029"), "\"a\xe2\x80\xa8" "b\xe2\x80\xa9\""},
    {"BeyondTheBasicPlane", QString::fromUtf8("\xf0\x9f\x98\x80"), "\"\xf0\x9f\x98\x80\""},
    {"TwoPairsInARow", QString::fromUtf8("\xf0\x9f\x98\x80\xf0\x90\x8d\x88"), "\"\xf0\x9f\x98\x80\xf0\x90\x8d\x88\""},
    {"EscapesBetweenNonAscii", QString::fromUtf8("\xc3\xa9\"\xf0\x9f\x98\x80\n\xe2\x82\xac\\"),
     "\"\xc3\xa9\\\"\xf0\x9f\x98\x80\\n\xe2\x82\xac\\\\\""},
};

class JsonStrings : public ::testing::TestWithParam<JsonCase> {};

TEST_P(JsonStrings, EscapeExactlyWhatJsonRequires) {
    const JsonCase& c = GetParam();
    EXPECT_EQ(jsonString(c.text), c.json);
    // Appending adds to what is there.
    QByteArray out = "[1,";
    appendJsonString(out, c.text);
    EXPECT_EQ(out, "[1," + c.json);
}

TEST_P(JsonStrings, ReadBackAsTheSameText) {
    const JsonCase& c = GetParam();
    QJsonParseError error;
    // QJsonDocument holds an array or an object at its top level, so the bare string is wrapped in
    // brackets and fetched as element 0.
    const QJsonDocument document = QJsonDocument::fromJson('[' + jsonString(c.text) + ']', &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    // Qt compares a null and an empty QString as equal, so the Empty row passes although its text
    // is null.
    EXPECT_EQ(document.array().at(0).toString(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Texts, JsonStrings, ::testing::ValuesIn(kJsonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonStringsEveryControl, ComesOutEscapedAndReadsBack) {
    for (char16_t u = 0; u < 0x20; ++u) {
        const QString text(QChar{u});
        const QByteArray json = jsonString(text);
        ASSERT_GE(json.size(), 4) << int(u);
        EXPECT_EQ(json[1], '\\') << int(u);
        // char may be signed, and without the cast a byte from 0x80 up would compare as negative.
        for (const char c : json) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << int(u);
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson('[' + json + ']', &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << int(u);
        EXPECT_EQ(document.array().at(0).toString(), text) << int(u);
    }
}

// ---- CSV fields ----------------------------------------------------------------------------

struct CsvCase {
    const char* name;
    QString text;
    QByteArray field;
};

void PrintTo(const CsvCase& c, std::ostream* os) { *os << c.name; }

// A comma, a quote, a carriage return or a line feed puts the field in quotes, and a quote inside
// is doubled: a single quote character becomes four. Spaces, tabs and backslashes neither cause
// quoting nor get escaped, so a\"b comes out as "a\""b".
const CsvCase kCsvCases[] = {
    {"Empty", QString(), ""},
    {"Plain", QStringLiteral("abc"), "abc"},
    {"Comma", QStringLiteral("a,b"), "\"a,b\""},
    {"Quote", QStringLiteral("a\"b"), "\"a\"\"b\""},
    {"OnlyAQuote", QStringLiteral("\""), "\"\"\"\""},
    {"CarriageReturn", QStringLiteral("a\rb"), "\"a\rb\""},
    {"LineFeed", QStringLiteral("a\nb"), "\"a\nb\""},
    {"LineEndAtTheEnd", QStringLiteral("a\r\n"), "\"a\r\n\""},
    {"SpacesKept", QStringLiteral("  a b  "), "  a b  "},
    {"TabAsItIs", QStringLiteral("a\tb"), "a\tb"},
    {"BackslashAsItIs", QStringLiteral("a\\\"b"), "\"a\\\"\"b\""},
    {"NonAscii", QString::fromUtf8("caf\xc3\xa9 \xf0\x9f\x98\x80"), "caf\xc3\xa9 \xf0\x9f\x98\x80"},
    {"NonAsciiQuoted", QString::fromUtf8("\xe2\x80\xa8,\xf0\x9f\x98\x80"), "\"\xe2\x80\xa8,\xf0\x9f\x98\x80\""},
};

class CsvFields : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvFields, QuoteOnlyWhatWouldSplitTheField) {
    const CsvCase& c = GetParam();
    EXPECT_EQ(csvField(c.text), c.field);
    QByteArray out = "x,";
    appendCsvField(out, c.text);
    EXPECT_EQ(out, "x," + c.field);
}

INSTANTIATE_TEST_SUITE_P(Texts, CsvFields, ::testing::ValuesIn(kCsvCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- UTF-8 sequences -----------------------------------------------------------------------

struct SequenceCase {
    const char* name;
    // The Nul row uses the count-and-fill constructor, since a C string holding just a zero byte
    // would give an empty array.
    QByteArray bytes;
    // Kept apart from the size of `bytes` so that a row can stop the reader inside a sequence
    // whose remaining bytes do exist.
    std::size_t available;  // bytes there to read, from the start of `bytes`
    // 0 stands for a sequence that is malformed or cut off.
    int length;
};

void PrintTo(const SequenceCase& c, std::ostream* os) { *os << c.name; }

// Most rows sit in pairs on either side of a limit. E0 9F BF would decode to U+07FF, which fits in
// two bytes, so it is overlong; ED A0 80 would be U+D800, the first surrogate; F4 90 80 80 would
// be U+110000, one past the last code point.
const SequenceCase kSequences[] = {
    {"Ascii", "A", 1, 1},
    {"Nul", QByteArray(1, '\0'), 1, 1},
    {"OnlyTheFirstSequenceCounts", "\xc3\xa9x", 3, 2},
    {"SmallestTwoByte", "\xc2\x80", 2, 2},
    {"OverlongTwoByte", "\xc1\xbf", 2, 0},
    {"LargestTwoByte", "\xdf\xbf", 2, 2},
    {"OverlongThreeByte", "\xe0\x9f\xbf", 3, 0},
    {"SmallestThreeByte", "\xe0\xa0\x80", 3, 3},
    {"LastBeforeSurrogates", "\xed\x9f\xbf", 3, 3},
    {"EncodedSurrogate", "\xed\xa0\x80", 3, 0},
    {"LargestThreeByte", "\xef\xbf\xbf", 3, 3},
    {"OverlongFourByte", "\xf0\x8f\xbf\xbf", 4, 0},
    {"SmallestFourByte", "\xf0\x90\x80\x80", 4, 4},
    {"LargestCodePoint", "\xf4\x8f\xbf\xbf", 4, 4},
    {"BeyondUnicode", "\xf4\x90\x80\x80", 4, 0},
    {"LeadByteBeyondUnicode", "\xf5\x80\x80\x80", 4, 0},
    {"StrayContinuation", "\x80", 1, 0},
    {"LeadByteFF", "\xff", 1, 0},
    {"BadSecondByte", "\xe2\x28\xa1", 3, 0},
    {"BadThirdByte", "\xe2\x82\x28", 3, 0},
    {"BadFourthByte", "\xf0\x9f\x98\x28", 4, 0},
    {"CutOff", "\xf0\x9f\x98", 3, 0},
    // The bytes past what is available are not looked at.
    {"CutOffByTheLimit", "\xe2\x82\xac", 2, 0},
};

class Utf8Sequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Utf8Sequences, AreWellFormedOrNot) {
    const SequenceCase& c = GetParam();
    // A row that claims more bytes than it holds would make the call read past the array, so the
    // test stops here first.
    ASSERT_LE(c.available, static_cast<std::size_t>(c.bytes.size()));
    EXPECT_EQ(utf8SequenceLength(reinterpret_cast<const unsigned char*>(c.bytes.constData()), c.available), c.length);
}

INSTANTIATE_TEST_SUITE_P(Bytes, Utf8Sequences, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tallow
