#pragma once

#include "core/payload.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tallow {

// One record of an AOLDB-25 database, as read or as made in memory.
struct Record {
    std::uint32_t gid = 0;
    std::uint32_t length = 0;   // declared length; may exceed payload.size() for a cut-short record
    std::uint16_t flags = 0;    // low byte: type letter; high byte: flag bits 8..15
    std::uint32_t aux1 = 0;
    std::uint32_t aux2 = 0;
    std::uint32_t offset = 0;   // offset field as stored in the record header
    std::uint32_t filePos = 0;  // where the reader found the record (low 32 bits)
    Payload payload;            // stored bytes, still coded when the enc bit is set

    std::uint8_t typeLetter() const { return static_cast<std::uint8_t>(flags & 0xFF); }
};

struct ParseIssue {
    std::uint64_t filePos = 0;
    std::string text;
};

struct Database {
    std::array<std::uint32_t, 4> header{};
    std::vector<Record> records;
    std::vector<ParseIssue> issues;
    std::string path;   // UTF-8
    bool valid = false;
    std::string error;
};

// Editing operations. None touches offset/filePos, header, issues, path, valid or error.
Record makeRecord(std::uint32_t gid, std::uint8_t typeLetter, Payload payload);
void addRecord(Database& db, const Record& record);
bool removeRecord(Database& db, std::size_t index);
std::int64_t findRecordByGid(const Database& db, std::uint32_t gid);
bool replacePayload(Database& db, std::size_t index, Payload bytes);
bool setFlags(Database& db, std::size_t index, std::uint16_t flags);

}  // namespace tallow
