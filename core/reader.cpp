#include "core/reader.h"

#include "core/fileimage.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <string>

namespace tallow {
namespace {

std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint16_t readU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::string hexLower(std::uint32_t v) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), digits[v & 0xF]);
        v >>= 4;
    } while (v != 0);
    return out;
}

inline void prefetch(const std::uint8_t* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// First position q >= from with q + 4 <= size holding the record magic, or size.
std::size_t findMagic(const std::uint8_t* data, std::size_t size, std::size_t from) {
    static const std::uint8_t magic[4] = {0x52, 0x32, 0x44, 0x32};
    while (from + 4 <= size) {
        const void* hit = std::memchr(data + from, magic[0], size - from - 3);
        if (!hit) break;
        const std::size_t q = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - data);
        if (std::memcmp(data + q, magic, 4) == 0) return q;
        from = q + 1;
    }
    return size;
}

// The one parsing pass; `makePayload(offset, size)` yields each record's payload. `waitFor(end)`
// gives how many leading bytes of the image are there to read, waiting for the first `end`
// while the file is still being read; the pass stops early when fewer ever come.
template <typename MakePayload, typename WaitFor>
Database parseImage(const std::uint8_t* data, std::size_t size, const std::string& path, MakePayload makePayload,
                    WaitFor waitFor) {
    Database db;
    db.path = path;
    std::size_t ready = waitFor(std::min(size, kFileHeaderSize));
    if (ready < std::min(size, kFileHeaderSize)) return db;
    if (size < kFileHeaderSize || std::memcmp(data, "AOLDB-25", 8) != 0 || data[8] != 0) {
        db.error = "not an AOLDB-25 file (bad magic)";
        return db;
    }
    for (int i = 0; i < 4; ++i) db.header[static_cast<std::size_t>(i)] = readU32(data + 9 + 4 * i);
    db.valid = true;
    // Room for records of 64 bytes on average, so that typical files never move the records
    // while they are read; untouched capacity costs address space only.
    db.records.reserve((size - kFileHeaderSize) / 64 + 16);
    adviseHugePages(db.records.data(), db.records.capacity() * sizeof(Record));

    std::size_t pos = kFileHeaderSize;
    std::size_t prefetched = pos;
    while (pos + kRecordHeaderSize <= size) {
        if (pos + kRecordHeaderSize > ready) {
            ready = waitFor(pos + kRecordHeaderSize);
            if (pos + kRecordHeaderSize > ready) return db;
        }
        // Each header's position depends on the previous one, so the hardware cannot run
        // ahead: stream the next few KiB into the cache ourselves.
        for (const std::size_t ahead = std::min(ready, pos + 8192); prefetched < ahead; prefetched += 64)
            prefetch(data + prefetched);
        const std::uint32_t magic = readU32(data + pos);
        if (magic != kRecordMagic) {
            if (ready < size) {
                ready = waitFor(size);  // the search for the next record may run to the end
                if (ready < size) return db;
            }
            const std::size_t q = findMagic(data, size, pos + 1);
            std::string text = "bad record magic 0x" + hexLower(magic) + " at " + std::to_string(pos);
            text += q < size ? "; resynced to " + std::to_string(q) : std::string("; no further records");
            db.issues.push_back({pos, std::move(text)});
            if (q == size) break;
            pos = q;
            continue;
        }
        Record r;
        r.gid = readU32(data + pos + 4);
        r.length = readU32(data + pos + 8);
        r.flags = readU16(data + pos + 12);
        r.aux1 = readU32(data + pos + 14);
        r.aux2 = readU32(data + pos + 18);
        r.offset = readU32(data + pos + 22);
        r.filePos = static_cast<std::uint32_t>(pos);
        const std::size_t remaining = size - (pos + kRecordHeaderSize);
        std::size_t taken = r.length;
        if (r.length > remaining) {
            db.issues.push_back({pos, "record at " + std::to_string(pos) + " declares length " +
                                          std::to_string(r.length) + " but only " + std::to_string(remaining) +
                                          " bytes remain (truncated)"});
            taken = remaining;
        }
        if (r.offset != static_cast<std::uint32_t>(pos)) {
            db.issues.push_back({pos, "record at " + std::to_string(pos) + " offset field " +
                                          std::to_string(r.offset) + " != file position " + std::to_string(pos)});
        }
        r.payload = makePayload(pos + kRecordHeaderSize, taken);
        db.records.push_back(std::move(r));
        pos += kRecordHeaderSize + taken;
    }
    if (pos < size && pos + kRecordHeaderSize > size) {
        db.issues.push_back({pos, std::to_string(size - pos) + " trailing byte(s) after last record at " +
                                      std::to_string(pos)});
    }
    return db;
}

}  // namespace

Database parseDatabase(ByteView bytes, const std::string& path) {
    return parseImage(
        bytes.data(), bytes.size(), path,
        [&](std::size_t offset, std::size_t n) { return Payload::copyOf(bytes.subspan(offset, n)); },
        [&](std::size_t) { return bytes.size(); });
}

Database parseDatabase(std::shared_ptr<const SharedBuffer> image, const std::string& path) {
    if (!image) return parseDatabase(ByteView{}, path);
    return parseImage(
        image->data(), image->size(), path, [&](std::size_t offset, std::size_t n) { return Payload(image, offset, n); },
        [&](std::size_t) { return image->size(); });
}

Database loadDatabase(const std::string& path) {
    const auto failed = [&](const std::string& error) {
        Database db;
        db.path = path;
        db.error = error;
        return db;
    };
    ReadFailure failure = ReadFailure::None;
    std::string reason;
    std::shared_ptr<const SharedBuffer> image;
    try {
        // Parsed while the file is still being read: the pass follows the reading threads.
        std::optional<Database> parsed;
        std::size_t parsedSize = 0;
        image = readFileImageFollowing(
            path,
            [&](const std::shared_ptr<const SharedBuffer>& reading, std::size_t size, ReadProgress& progress) {
                parsedSize = size;
                parsed = parseImage(
                    reading->data(), size, path,
                    [&](std::size_t offset, std::size_t n) { return Payload(reading, offset, n); },
                    [&](std::size_t end) { return progress.waitFor(end); });
            },
            &failure, &reason);
        // A file cut shorter while it was read is parsed again as it came in.
        if (image && parsed && image->size() == parsedSize) return std::move(*parsed);
        if (image) return parseDatabase(std::move(image), path);
    } catch (const std::bad_alloc&) {
        failure = ReadFailure::OutOfMemory;
    }
    const std::string cannotOpen = "cannot open file: " + path;
    switch (failure) {
    case ReadFailure::NotRegular: return failed(cannotOpen + ": not a regular file");
    case ReadFailure::TooLarge: return failed(cannotOpen + ": larger than the 4 GiB the format can address");
    case ReadFailure::ReadError: return failed("cannot read file: " + path + ": " + reason);
    case ReadFailure::OutOfMemory: return failed(cannotOpen + ": not enough memory");
    default: return failed(cannotOpen);
    }
}

}  // namespace tallow
