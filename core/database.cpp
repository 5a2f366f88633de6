/*
 * Edits a Database's records in memory, addressing them by position and setting length to the
 * payload's size whenever a payload is stored. An index out of range changes nothing and returns
 * false.
 */
#include "core/database.h"

namespace tallow {

Record makeRecord(std::uint32_t gid, std::uint8_t typeLetter, Payload payload) {
    Record r;
    r.gid = gid;
    r.flags = typeLetter;
    r.length = static_cast<std::uint32_t>(payload.size());
    r.payload = std::move(payload);
    return r;
}

void addRecord(Database& db, const Record& record) {
    db.records.push_back(record);
    // A cut-short record that declares 100 bytes but holds 40 is added with length 40.
    db.records.back().length = static_cast<std::uint32_t>(record.payload.size());
}

bool removeRecord(Database& db, std::size_t index) {
    if (index >= db.records.size()) return false;
    // Later records move down by one, so indexes taken earlier go stale: after removing 2, the old
    // 3 is 2.
    db.records.erase(db.records.begin() + static_cast<std::ptrdiff_t>(index));
    return true;
}

std::int64_t findRecordByGid(const Database& db, std::uint32_t gid) {
    for (std::size_t i = 0; i < db.records.size(); ++i)
        if (db.records[i].gid == gid) return static_cast<std::int64_t>(i);
    return -1;
}

bool replacePayload(Database& db, std::size_t index, Payload bytes) {
    if (index >= db.records.size()) return false;
    Record& r = db.records[index];
    // The size is read before the move, which may leave bytes empty.
    r.length = static_cast<std::uint32_t>(bytes.size());
    r.payload = std::move(bytes);
    return true;
}

bool setFlags(Database& db, std::size_t index, std::uint16_t flags) {
    if (index >= db.records.size()) return false;
    db.records[index].flags = flags;
    return true;
}

}  // namespace tallow
