/*
 * Builds records and whole databases directly as objects, with no file image or reader involved,
 * and compares them strictly. The record builders feed the database builders, and the database
 * comparison runs the record comparison on each index pair, so record order matters.
 */
#pragma once
// In-memory databases for the engine tests, and a check that a database kept every field.

#include "core/database.h"
#include "tests/support/fixture.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace tallow::testing_records {

// The type letter ends up in the low byte of the flags and extraFlags is ORed over it: 't' (0x74)
// with kFlagDel gives 0x0474.
inline Record rec(std::uint32_t gid, char type, std::string_view payload, std::uint16_t extraFlags = 0) {
    Record r = makeRecord(gid, static_cast<std::uint8_t>(type), Payload(fixture::bytesOf(payload)));
    r.flags |= extraFlags;
    return r;
}

// Passing kFlagEnc only sets the bit; the payload must already be coded, for example with
// fixture::encoded.
inline Record recBytes(std::uint32_t gid, char type, Bytes payload, std::uint16_t extraFlags = 0) {
    Record r = makeRecord(gid, static_cast<std::uint8_t>(type), Payload(std::move(payload)));
    r.flags |= extraFlags;
    return r;
}

inline Database dbOf(std::vector<Record> records, std::array<std::uint32_t, 4> header = {1, 2, 3, 4}) {
    Database db;
    db.valid = true;
    db.header = header;
    db.records = std::move(records);
    return db;
}

// Holds one record despite the error, so code that uses records without checking validity shows up
// through gid 0x99.
inline Database invalidDb(std::string error) {
    Database db;
    db.error = std::move(error);
    db.records.push_back(rec(0x99, 't', "left over"));
    return db;
}

// Stops at the first difference. Positions count too, so a record that merely shifted is unequal
// here.
inline ::testing::AssertionResult sameRecord(const Record& a, const Record& b) {
    if (a.gid != b.gid) return ::testing::AssertionFailure() << "gid " << a.gid << " vs " << b.gid;
    if (a.flags != b.flags) return ::testing::AssertionFailure() << "flags " << a.flags << " vs " << b.flags;
    if (a.length != b.length) return ::testing::AssertionFailure() << "length " << a.length << " vs " << b.length;
    if (a.aux1 != b.aux1 || a.aux2 != b.aux2) return ::testing::AssertionFailure() << "aux fields differ";
    if (a.offset != b.offset || a.filePos != b.filePos) return ::testing::AssertionFailure() << "positions differ";
    if (a.payload.toBytes() != b.payload.toBytes()) return ::testing::AssertionFailure() << "payload differs";
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult sameDatabase(const Database& a, const Database& b) {
    if (a.valid != b.valid || a.error != b.error || a.path != b.path || a.header != b.header)
        return ::testing::AssertionFailure() << "validity, error, path or header differ";
    // Issues are compared by number only, not by content.
    if (a.issues.size() != b.issues.size()) return ::testing::AssertionFailure() << "issue count differs";
    // Must precede the loop, which indexes b.records by a's size.
    if (a.records.size() != b.records.size())
        return ::testing::AssertionFailure() << "record count " << a.records.size() << " vs " << b.records.size();
    for (std::size_t i = 0; i < a.records.size(); ++i) {
        auto same = sameRecord(a.records[i], b.records[i]);
        // Appends the index to the reason, as in "gid 1 vs 2 at record 0".
        if (!same) return same << " at record " << i;
    }
    return ::testing::AssertionSuccess();
}

}  // namespace tallow::testing_records
