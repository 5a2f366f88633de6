// File names as text and back: every byte survives, and what is shown is readable.
#include "app/headless/filenames.h"

#include <gtest/gtest.h>

namespace tallow {
namespace {

struct NameCase {
    const char* name;
    QByteArray bytes;
    QString shown;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.name; }

const NameCase kNames[] = {
    {"Ascii", "main.idx", QStringLiteral("main.idx")},
    {"Utf8", "caf\xc3\xa9.idx", QStringLiteral("caf\u00e9.idx")},
    {"FourByteSequence", "\xf0\x9f\x98\x80.idx", QString::fromUtf8("\xf0\x9f\x98\x80.idx")},
    {"LoneHighByte", "out\xff.idx", QStringLiteral("out\\xff.idx")},
    {"LoneContinuation", "a\x80z", QStringLiteral("a\\x80z")},
    {"CutSequence", "a\xe2\x82", QStringLiteral("a\\xe2\\x82")},
    {"Overlong", "\xc0\xaf", QStringLiteral("\\xc0\\xaf")},
    {"EncodedSurrogate", "\xed\xa0\x80", QStringLiteral("\\xed\\xa0\\x80")},
    {"BeyondUnicode", "\xf4\x90\x80\x80", QStringLiteral("\\xf4\\x90\\x80\\x80")},
    // U+1F480's low surrogate is U+DC80, the value that also holds a kept byte 0x80: as half
    // of a pair it stays a character.
    {"PairWhoseLowHalfLooksKept", "\xf0\x9f\x92\x80\xff", QString::fromUtf8("\xf0\x9f\x92\x80") + QStringLiteral("\\xff")},
    {"Controls", "a\nb\tc\x1b\x7f", QStringLiteral("a\\nb\\tc\\x1b\\x7f")},
    {"C1Control", "\xc2\x9b", QStringLiteral("\\u009b")},
    {"Empty", "", QString()},
};

class FileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(FileNames, KeepEveryByteAndShowReadably) {
    const NameCase& c = GetParam();
    const QString name = fileNameFromBytes(c.bytes);
    EXPECT_EQ(fileNameBytes(name), c.bytes);
    EXPECT_EQ(shownFileName(name), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Names, FileNames, ::testing::ValuesIn(kNames),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EscapeControls, KeepsTheLayoutOfAListingWhenAsked) {
    const QString text = QStringLiteral("a\tb\nc\rd\x1b");
    EXPECT_EQ(escapeControls(text, true), QStringLiteral("a\tb\nc\\rd\\x1b"));
    EXPECT_EQ(escapeControls(text), QStringLiteral("a\\tb\\nc\\rd\\x1b"));
}

}  // namespace
}  // namespace tallow
