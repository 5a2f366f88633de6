// Reading a raw extraction's manifest: what it writes reads back the same, JSON written by
// hand (other key orders, spacing, escapes, number forms) reads as JSON does, and every text
// that is not JSON or not a usable manifest is refused with its reason.
#include "app/headless/rawmanifest.h"

#include <gtest/gtest.h>

#include <string>

namespace tallow {
namespace {

// Sixty-four lower-case hex digits, the shape a payload digest must have. The parser is given only
// the manifest's text, so no payload is compared with it. kRecord copies this value, so it must
// stay defined above kRecord.
const std::string kSha(64, 'a');

// A one-record manifest with `record` as the record's members and `extra` after the records.
std::string manifestWith(const std::string& record, const std::string& extra = ", \"notes\": []") {
    // The pieces are pasted in unchecked, so a caller can break the JSON on purpose. The extra
    // part needs its own leading comma. A member appended after kRecord is given a second time,
    // and the later value is the one read.
    return "{\"formatVersion\": 2, \"format\": \"raw\", \"complete\": true, \"header\": [1, 2, 3, 4],"
           " \"records\": [{" +
           record + "}]" + extra + "}";
}

// A record that parses as it stands, so a case that adds one bad member fails for that member
// alone. The values fit together: gid 42 is 0x2a as in the file name, flags 116 is the letter t,
// and length and fileSize are both 5.
const std::string kRecord = "\"index\": 0, \"gid\": 42, \"flags\": 116, \"aux1\": 0, \"aux2\": 0, \"offset\": 25, "
                            "\"length\": 5, \"file\": \"0-0x0000002a.txt\", \"fileSize\": 5, \"payloadSha256\": \"" +
                            kSha + "\"";

// EXPECT is used because ASSERT returns without a value and does not compile in a function that
// must return one. After a failure the caller therefore goes on, and has to check the record count
// before it indexes.
RawManifest parsed(const std::string& json) {
    RawManifest manifest;
    QString error;
    EXPECT_TRUE(parseRawManifest(QByteArrayView(json.data(), static_cast<qsizetype>(json.size())), manifest, error))
        << error.toStdString() << "\n" << json;
    return manifest;
}

QString refusal(const std::string& json) {
    RawManifest manifest;
    QString error;
    EXPECT_FALSE(parseRawManifest(QByteArrayView(json.data(), static_cast<qsizetype>(json.size())), manifest, error))
        << json;
    // A refusal must leave no records behind, even when good ones came before the bad one, as in
    // TheFirstBadRecordIsTheOneNamed.
    EXPECT_TRUE(manifest.records.empty());
    return error;
}

TEST(RawManifest, WhatIsWrittenReadsBackTheSame) {
    RawManifest manifest;
    // 0xFFFFFFFF is 4294967295, the largest header word accepted; a refusal case tries 4294967296,
    // one past it.
    manifest.header = {0x19, 0xFFFFFFFFu, 0, 7};
    manifest.complete = true;
    // Values go by position, so reordering the fields of RawManifestRecord changes what is tested
    // here. This record takes the upper ends, gid and aux2 at 32 bits and flags at 16, together
    // with an empty payload.
    manifest.records.push_back({0, 0xFFFFFFFFu, 0xFFFF, 1, 0xFFFFFFFFu, 25, 0, QStringLiteral("0-0xffffffff.bin"), 0,
                                QByteArray(64, '0')});
    // The name holds a quote and a backslash, which JSON must escape, and a character beyond
    // U+FFFF, which UTF-16 keeps as two units. The file size is the limit itself and must still
    // pass. Length 3 beside it shows that the reader does not require the two to agree.
    manifest.records.push_back({1, 7, 't', 0, 0, 51, 3, QStringLiteral("quote \" back\\slash caf\u00e9 \U0001F600.txt"),
                                kMaxPayloadSize, QByteArray(64, 'f')});
    // Line feed, tab and U+0001 may not stand bare in a JSON text, so they survive only if the
    // writer escapes them and the reader undoes it. Notes are keyed by gid, and the second uses
    // the largest one.
    manifest.notes[7] = QStringLiteral("line one\nline two\t\"quoted\" \u0001 \u00e9");
    manifest.notes[0xFFFFFFFFu] = QStringLiteral("last");

    const QByteArray json = rawManifestJson(manifest);
    const RawManifest back = parsed(json.toStdString());
    EXPECT_EQ(back.header, manifest.header);
    EXPECT_TRUE(back.complete);
    // Stops the test on a wrong count, because the loop below indexes both records.
    ASSERT_EQ(back.records.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const RawManifestRecord& a = manifest.records[i];
        const RawManifestRecord& b = back.records[i];
        EXPECT_EQ(std::tie(a.index, a.gid, a.flags, a.aux1, a.aux2, a.offset, a.length, a.fileSize),
                  std::tie(b.index, b.gid, b.flags, b.aux1, b.aux2, b.offset, b.length, b.fileSize));
        EXPECT_EQ(a.file, b.file);
        EXPECT_EQ(a.payloadSha256, b.payloadSha256);
    }
    EXPECT_EQ(back.notes, manifest.notes);
}

// JSON as another program might write it: read as any JSON reader reads it.
struct Accepted {
    const char* name;
    std::string json;
    std::uint32_t gid;
    QString file;
};

TEST(RawManifest, ReadsJsonWrittenInOtherWays) {
    const std::string reordered = "\"payloadSha256\": \"" + kSha +
                                  "\", \"fileSize\": 5, \"file\": \"0-0x0000002a.txt\", \"length\": 5, \"offset\": 25, "
                                  "\"aux2\": 0, \"aux1\": 0, \"flags\": 116, \"gid\": 42, \"index\": 0";
    const Accepted cases[] = {
        {"members in another order", manifestWith(reordered), 42, QStringLiteral("0-0x0000002a.txt")},
        {"no spaces at all, line ends elsewhere",
         "{\"format\":\"raw\",\"complete\":true,\"header\":[1,2,3,4],\"records\":[{" + reordered + "}]}", 42,
         QStringLiteral("0-0x0000002a.txt")},
        {"unknown members of every kind, nested",
         manifestWith(kRecord + ", \"extra\": {\"a\": [1, -2.5e-3, true, false, null, {\"b\": \"\\u00e9\"}]}",
                      ", \"more\": [[[]], {}], \"notes\": []"),
         42, QStringLiteral("0-0x0000002a.txt")},
        {"whole numbers with a fraction or an exponent",
         manifestWith("\"index\": 0, \"gid\": 4.2e1, \"flags\": 116.0, \"aux1\": -0, \"aux2\": 0e5, \"offset\": 2.5E1, "
                      "\"length\": 5, \"file\": \"a.txt\", \"fileSize\": 5, \"payloadSha256\": \"" +
                      kSha + "\""),
         42, QStringLiteral("a.txt")},
        {"escapes in keys and texts",
         manifestWith(kRecord + ", \"\\u0067id\": 43, \"file\": \"caf\\u00e9 \\ud83d\\ude00 \\\"q\\\" \\\\.txt\""), 43,
         QStringLiteral("caf\u00e9 \U0001F600 \"q\" \\.txt")},
        {"a member given twice: the last counts", manifestWith(kRecord + ", \"gid\": 7"), 7,
         QStringLiteral("0-0x0000002a.txt")},
        {"UTF-8 in a name", manifestWith(kRecord + ", \"file\": \"caf\xc3\xa9.txt\""), 42, QStringLiteral("caf\u00e9.txt")},
        {"no notes", manifestWith(kRecord, ""), 42, QStringLiteral("0-0x0000002a.txt")},
        {"a record count that is far off", manifestWith(kRecord, ", \"recordCount\": 18446744073709551616"), 42,
         QStringLiteral("0-0x0000002a.txt")},
        {"a record count of no use", manifestWith(kRecord, ", \"recordCount\": 1e300"), 42,
         QStringLiteral("0-0x0000002a.txt")},
    };
    for (const Accepted& c : cases) {
        SCOPED_TRACE(c.name);
        const RawManifest manifest = parsed(c.json);
        ASSERT_EQ(manifest.records.size(), 1u);
        EXPECT_EQ(manifest.records[0].gid, c.gid);
        EXPECT_EQ(manifest.records[0].flags, 116);
        EXPECT_EQ(manifest.records[0].offset, 25u);
        EXPECT_EQ(manifest.records[0].file, c.file);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(manifest.header, (std::array<std::uint32_t, 4>{1, 2, 3, 4}));
    }
}

struct Refused {
    const char* name;
    std::string json;
    const char* reason;  // a part of the message
};

TEST(RawManifest, RefusesWithTheReason) {
    const std::string parse = "the manifest does not parse";
    // The brackets balance, so this is well-formed JSON and is refused for its depth alone. A
    // reader that recursed once per bracket without a limit could run out of stack here instead of
    // returning an error.
    const std::string deep = manifestWith(kRecord + ", \"x\": " + std::string(100000, '[') + std::string(100000, ']'));
    // Many cases put one bad member after the good kRecord, where it replaces the good value.
    // Limits are tried one step past the end, such as 65536 for the 16-bit flags. The path case
    // writes its slash as \/ and expects ../outside.txt in the message, so names are judged after
    // unescaping. The short objects also fix the order of checks: a wrong format or complete value
    // is reported before the missing header.
    const Refused cases[] = {
        {"empty", "", "the manifest does not parse"},
        {"cut off", manifestWith(kRecord).substr(0, 60), "the manifest does not parse"},
        {"a comma before the end", manifestWith(kRecord + ","), "the manifest does not parse"},
        {"text after the document", manifestWith(kRecord) + " {}", "the manifest does not parse"},
        {"a text not closed", "{\"format\": \"raw", "the manifest does not parse"},
        {"a key that is not a text", "{format: \"raw\"}", "the manifest does not parse"},
        {"no colon", "{\"format\" \"raw\"}", "the manifest does not parse"},
        {"a control character in a text", manifestWith(kRecord + ", \"file\": \"a\tb\""), "the manifest does not parse"},
        {"an unknown escape", manifestWith(kRecord + ", \"file\": \"a\\qb\""), "the manifest does not parse"},
        {"a short \\u escape", manifestWith(kRecord + ", \"file\": \"a\\u12\""), "the manifest does not parse"},
        {"not UTF-8", manifestWith(kRecord + ", \"file\": \"caf\xe9\""), "the manifest does not parse"},
        {"a leading zero", manifestWith(kRecord + ", \"gid\": 042"), "the manifest does not parse"},
        {"a point without digits", manifestWith(kRecord + ", \"gid\": 42."), "the manifest does not parse"},
        {"a bare word", manifestWith(kRecord + ", \"gid\": nope"), "the manifest does not parse"},
        {"nesting a hundred thousand deep", deep, "the manifest does not parse"},
        {"a list", "[1, 2]", "not a JSON object"},
        {"a number", "42", "not a JSON object"},
        {"not raw", "{\"format\": \"png\", \"complete\": true}", "not one of a raw extraction"},
        {"no complete", "{\"format\": \"raw\", \"complete\": 1}", "no \"complete\" value"},
        {"three header words", "{\"format\": \"raw\", \"complete\": true, \"header\": [1, 2, 3], \"records\": []}",
         "\"header\" is not a list of four numbers"},
        {"five header words", "{\"format\": \"raw\", \"complete\": true, \"header\": [1, 2, 3, 4, 5], \"records\": []}",
         "\"header\" is not a list of four numbers"},
        {"a header word too large",
         "{\"format\": \"raw\", \"complete\": true, \"header\": [1, 2, 3, 4294967296], \"records\": []}",
         "from 0 to 4294967295"},
        {"no records", "{\"format\": \"raw\", \"complete\": true, \"header\": [1, 2, 3, 4], \"records\": {}}",
         "no \"records\" list"},
        {"a record that is not an object",
         "{\"format\": \"raw\", \"complete\": true, \"header\": [1, 2, 3, 4], \"records\": [[]]}",
         "record 0 of the manifest is not an object"},
        {"a negative gid", manifestWith(kRecord + ", \"gid\": -1"), "\"gid\" is missing or not a number from 0 to 4294967295"},
        {"a gid too large", manifestWith(kRecord + ", \"gid\": 4294967296"), "\"gid\" is missing"},
        {"a gid as text", manifestWith(kRecord + ", \"gid\": \"42\""), "\"gid\" is missing"},
        {"flags too large", manifestWith(kRecord + ", \"flags\": 65536"), "\"flags\" is missing or not a number from 0 to 65535"},
        {"a fraction", manifestWith(kRecord + ", \"aux1\": 0.5"), "\"aux1\" is missing"},
        {"a huge exponent", manifestWith(kRecord + ", \"length\": 1e400"), "\"length\" is missing"},
        {"a payload over the limit", manifestWith(kRecord + ", \"fileSize\": 4294967296"), "over the format's limit"},
        {"no file size", manifestWith(kRecord + ", \"fileSize\": null"), "\"fileSize\" is missing or not a number"},
        {"a path", manifestWith(kRecord + ", \"file\": \"..\\/outside.txt\""),
         "\"file\" does not name a file inside the folder: ../outside.txt"},
        {"the folder itself", manifestWith(kRecord + ", \"file\": \".\""), "does not name a file inside the folder"},
        {"a lone surrogate", manifestWith(kRecord + ", \"file\": \"a\\ud800\""), "does not name a file inside the folder"},
        {"a name that is not a text", manifestWith(kRecord + ", \"file\": 5"), "(not a text)"},
        {"an upper-case digest", manifestWith(kRecord + ", \"payloadSha256\": \"" + std::string(64, 'A') + "\""),
         "\"payloadSha256\" is not 64 lower-case hex digits"},
        {"a short digest", manifestWith(kRecord + ", \"payloadSha256\": \"abc\""), "\"payloadSha256\""},
        {"notes that are not a list", manifestWith(kRecord, ", \"notes\": {}"), "\"notes\" is not a list"},
        {"a note without its text", manifestWith(kRecord, ", \"notes\": [{\"gid\": 1}]"), "a note of the manifest"},
        {"a note with a bad gid", manifestWith(kRecord, ", \"notes\": [{\"gid\": -1, \"note\": \"x\"}]"),
         "a note of the manifest"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        const QString error = refusal(c.json);
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.reason))) << error.toStdString();
    }
}

TEST(RawManifest, TheFirstBadRecordIsTheOneNamed) {
    // Record 0 is good, record 1 has a negative gid, record 2 names the parent folder, and notes
    // is a number. Three faults compete and the whole message is compared, so the records must be
    // reported in order and ahead of the notes.
    const std::string json = "{\"format\": \"raw\", \"complete\": true, \"header\": [1, 2, 3, 4], \"records\": [{" +
                             kRecord + "}, {" + kRecord + ", \"gid\": -1}, {" + kRecord +
                             ", \"file\": \"..\"}], \"notes\": 5}";
    EXPECT_EQ(refusal(json).toStdString(),
              "record 1 of the manifest: \"gid\" is missing or not a number from 0 to 4294967295");
}

}  // namespace
}  // namespace tallow
