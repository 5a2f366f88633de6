/*
 * Checks the in-memory editing functions on a database: building, adding, removing, finding and
 * changing records, without touching a file. Most tests start from the same three-record database
 * and address records by index, where gid is index + 1 until something is removed. The position
 * fields are plain markers here, used to show which edits leave them alone.
 */
#include "core/database.h"

#include "tests/support/fixture.h"

#include <gtest/gtest.h>

namespace tallow {
namespace {

using fixture::bytesOf;

Record recordWithGid(std::uint32_t gid, std::uint32_t offset = 0, std::uint32_t filePos = 0) {
    Record r = makeRecord(gid, 'b', Payload(bytesOf("data")));
    r.offset = offset;
    r.filePos = filePos;
    return r;
}

// The positions differ per record, so a test can tell whether they moved along with their record.
Database threeRecords() {
    Database db;
    db.valid = true;
    addRecord(db, recordWithGid(1, 25, 25));
    addRecord(db, recordWithGid(2, 55, 55));
    addRecord(db, recordWithGid(3, 85, 85));
    return db;
}

TEST(MakeRecord, EmptyPayloadGivesZeroLengthAndBareTypeLetter) {
    const Record r = makeRecord(7, 'p', Payload());
    EXPECT_EQ(r.length, 0u);
    EXPECT_EQ(r.flags, 'p');
    EXPECT_EQ(r.offset, 0u);
    EXPECT_EQ(r.filePos, 0u);
    EXPECT_TRUE(r.payload.empty());
}

// The length of 1000 claims far more than the 10 bytes held. The stored copy gets 10, while the
// caller's record keeps its 1000.
TEST(AddRecord, CopySetsLengthToPayloadSizeAndKeepsPositions) {
    Database db;
    Record truncated = makeRecord(9, 't', Payload(Bytes(10, 'x')));
    truncated.length = 1000;
    truncated.offset = 61;
    truncated.filePos = 77;
    addRecord(db, truncated);
    ASSERT_EQ(db.records.size(), 1u);
    EXPECT_EQ(db.records[0].length, 10u);
    EXPECT_EQ(db.records[0].offset, 61u);
    EXPECT_EQ(db.records[0].filePos, 77u);
    EXPECT_EQ(truncated.length, 1000u) << "the given record must stay unchanged";
}

// Index 3 equals the size, the first value out of range.
TEST(RemoveRecord, OutOfRangeChangesNothing) {
    Database empty;
    EXPECT_FALSE(removeRecord(empty, 0));
    Database db = threeRecords();
    EXPECT_FALSE(removeRecord(db, 3));
    EXPECT_EQ(db.records.size(), 3u);
}

// Gid 2 slides to index 0 but keeps 55; positions are not recalculated.
TEST(RemoveRecord, LaterRecordsMoveDownKeepingPositions) {
    Database db = threeRecords();
    ASSERT_TRUE(removeRecord(db, 0));
    ASSERT_EQ(db.records.size(), 2u);
    EXPECT_EQ(db.records[0].gid, 2u);
    EXPECT_EQ(db.records[0].offset, 55u);
    EXPECT_EQ(db.records[0].filePos, 55u);
    EXPECT_EQ(db.records[1].gid, 3u);
}

// The duplicate gid sits at indexes 3 and 7. Removing the first shifts the second to 6, so the
// lookup must reflect the current vector.
TEST(FindRecordByGid, TakesTheFirstAndFollowsRemoval) {
    Database db;
    for (std::uint32_t gid : {1u, 2u, 3u, 0x2au, 5u, 6u, 7u, 0x2au, 9u}) addRecord(db, recordWithGid(gid));
    EXPECT_EQ(findRecordByGid(db, 0x2a), 3);
    ASSERT_TRUE(removeRecord(db, 3));
    EXPECT_EQ(findRecordByGid(db, 0x2a), 6);
    EXPECT_EQ(findRecordByGid(db, 0xdead), -1);
}

TEST(ReplacePayload, StoresBytesUncodedAndKeepsFlags) {
    Database db = threeRecords();
    db.records[1].flags = 'b' | 0x0200;
    ASSERT_TRUE(replacePayload(db, 1, Payload(bytesOf("new bytes"))));
    EXPECT_EQ(db.records[1].payload.toBytes(), bytesOf("new bytes"));
    EXPECT_EQ(db.records[1].length, 9u);
    EXPECT_EQ(db.records[1].flags, 'b' | 0x0200);
    EXPECT_FALSE(replacePayload(db, 3, Payload(bytesOf("x"))));
}

// The old letter is 'b'. Merely combining the bits with 'p' would give 0x62 | 0x70 = 0x72, which
// is 'r'.
TEST(SetFlags, ReplacesTheWholeWord) {
    Database db = threeRecords();
    ASSERT_TRUE(setFlags(db, 2, static_cast<std::uint16_t>('p' | 0x0400)));
    EXPECT_EQ(db.records[2].typeLetter(), 'p');
    EXPECT_EQ(db.records[2].flags & 0xFF00, 0x0400);
    EXPECT_FALSE(setFlags(db, 3, 0));
}

TEST(Payload, CopiesAreIndependentValues) {
    Record a = makeRecord(1, 'b', Payload(bytesOf("first")));
    Record b = a;
    b.payload = Payload(bytesOf("second"));
    EXPECT_EQ(a.payload.toBytes(), bytesOf("first"));
    EXPECT_EQ(b.payload.toBytes(), bytesOf("second"));
    EXPECT_EQ(Payload(bytesOf("abc")), Payload::copyOf(bytesOf("abc")));
    EXPECT_FALSE(Payload(bytesOf("abc")) == Payload(bytesOf("abd")));
    // A shared beginning is not enough; the lengths must match too.
    EXPECT_FALSE(Payload(bytesOf("abc")) == Payload(bytesOf("ab")));
}

}  // namespace
}  // namespace tallow
