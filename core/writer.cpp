/*
 * Writes a database as a file header followed by each record's header and payload, either into
 * memory or to disk through a safe replace. One walk over the records produces the bytes for both,
 * and a sink decides where they go. Positions and lengths are 32-bit in the file, so the disk
 * paths check the total size before they start. After a successful write, the in-memory records
 * can be given the offsets they now have in the file; that calculation has to follow the same
 * layout as the walk.
 */
#include "core/writer.h"

#include "core/reader.h"
#include "core/safefile.h"

#include <cstring>
#include <ctime>
#include <string>

namespace tallow {
namespace {

void putU32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

std::array<std::uint8_t, kFileHeaderSize> fileHeader(const Database& db) {
    std::array<std::uint8_t, kFileHeaderSize> h{};
    // Copies the eight characters without their terminator; byte 8 is set separately. The four
    // header words then start at 9, 13, 17 and 21, unaligned, which is why they are written byte
    // by byte.
    std::memcpy(h.data(), "AOLDB-25", 8);
    h[8] = 0;
    for (std::size_t i = 0; i < 4; ++i) putU32(h.data() + 9 + 4 * i, db.header[i]);
    return h;
}

// position is the file offset of this header itself, not of the payload after it. The 32-bit casts
// keep the values intact only while fitsFileFormat holds; serializeDatabase leaves that check to
// its caller.
std::array<std::uint8_t, kRecordHeaderSize> recordHeader(const Record& r, std::uint32_t position) {
    std::array<std::uint8_t, kRecordHeaderSize> h{};
    putU32(h.data(), kRecordMagic);
    putU32(h.data() + 4, r.gid);
    putU32(h.data() + 8, static_cast<std::uint32_t>(r.payload.size()));
    h[12] = static_cast<std::uint8_t>(r.flags & 0xFF);
    h[13] = static_cast<std::uint8_t>(r.flags >> 8);
    putU32(h.data() + 14, r.aux1);
    putU32(h.data() + 18, r.aux2);
    putU32(h.data() + 22, position);
    return h;
}

// Must count the same bytes that emitImage sends. The sum is 64-bit so that an image past the
// 32-bit range is seen as too large and does not wrap to a small size.
std::uint64_t imageSize(const Database& db) {
    std::uint64_t total = kFileHeaderSize;
    for (const Record& r : db.records) total += kRecordHeaderSize + r.payload.size();
    return total;
}

// Emits the image as a sequence of byte runs; `sink(data, size)` returns false to stop.
// The one place that lays out the file, for both the in-memory image and the file writer.
template <typename Sink>
bool emitImage(const Database& db, Sink&& sink) {
    const auto header = fileHeader(db);
    if (!sink(header.data(), header.size())) return false;
    std::uint64_t position = kFileHeaderSize;
    for (const Record& r : db.records) {
        const auto h = recordHeader(r, static_cast<std::uint32_t>(position));
        if (!sink(h.data(), h.size())) return false;
        // An empty payload is skipped, so the sink is not handed a zero-length run.
        if (!r.payload.empty() && !sink(r.payload.data(), r.payload.size())) return false;
        position += kRecordHeaderSize + r.payload.size();
    }
    return true;
}

}  // namespace

Bytes serializeDatabase(const Database& db) {
    Bytes out;
    // Only an estimate, at 90 bytes a record; larger payloads make the vector grow.
    out.reserve(90 * db.records.size() + kFileHeaderSize);
    // This sink does not refuse a run, so the result of emitImage can be ignored.
    emitImage(db, [&](const std::uint8_t* data, std::size_t size) {
        out.insert(out.end(), data, data + size);
        return true;
    });
    return out;
}

bool fitsFileFormat(const Database& db) { return imageSize(db) <= 0xFFFFFFFFull; }

namespace {

// The database's image as the content of a safe replace, refused when it cannot be addressed.
ReplaceRequest imageRequest(const Database& db, const std::string& path) {
    ReplaceRequest request;
    request.path = path;
    // Holds db by reference, so the request must not outlive it; both users finish with it inside
    // their own call. A false from put stops the walk and becomes produce's own result, which
    // makes the replace fail.
    request.produce = [&db](ByteSink& sink) {
        return emitImage(db, [&](const std::uint8_t* data, std::size_t size) { return sink.put(data, size); });
    };
    return request;
}

constexpr const char* kTooLarge = "the file would pass 4 GiB";

}  // namespace

bool writeDatabaseFile(const Database& db, const std::string& path) {
    if (!fitsFileFormat(db)) return false;
    ReplaceResult result;
    return replaceFileSafely(imageRequest(db, path), result);
}

std::string backupFileName(const std::string& path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // The Windows call takes its arguments in the opposite order to localtime_r.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return path + "." + stamp + ".bak";
}

bool saveDatabase(const Database& db, const std::string& path, std::string* backupPath, std::string* error) {
    return saveDatabaseWithSidecars(db, path, {}, backupPath, nullptr, error);
}

bool saveDatabaseWithSidecars(const Database& db, const std::string& path, const std::vector<std::string>& sideSuffixes,
                              std::string* backupPath, std::vector<std::string>* sideBackupPaths, std::string* error) {
    // Outputs are cleared before the size check so that a refusal leaves no values from an earlier
    // save; each pointer may be null.
    if (backupPath) backupPath->clear();
    if (sideBackupPaths) sideBackupPaths->clear();
    if (error) error->clear();
    // Refuse before touching anything: such an image cannot be written correctly.
    if (!fitsFileFormat(db)) {
        if (error) *error = kTooLarge;
        return false;
    }
    ReplaceRequest request = imageRequest(db, path);
    request.backup = true;
    request.sideSuffixes = sideSuffixes;
    ReplaceResult result;
    const bool ok = replaceFileSafely(request, result);
    // Copied on failure as well, since the backup may exist even though the new content was not
    // written.
    if (backupPath) *backupPath = result.backupPath;
    if (sideBackupPaths) *sideBackupPaths = result.sideBackupPaths;
    if (error && !ok) *error = result.error;
    return ok;
}

// Call it only after a successful write of this same database, with its records unchanged since;
// otherwise the offsets describe a file that does not exist. offset and filePos both point at the
// record's header: after a first record with a 10-byte payload, the second lies at kFileHeaderSize
// + kRecordHeaderSize + 10.
void adoptWrittenLayout(Database& db, const std::string& path) {
    std::uint64_t position = kFileHeaderSize;
    for (Record& r : db.records) {
        r.length = static_cast<std::uint32_t>(r.payload.size());
        r.offset = static_cast<std::uint32_t>(position);
        r.filePos = static_cast<std::uint32_t>(position);
        position += kRecordHeaderSize + r.payload.size();
    }
    db.issues.clear();
    db.path = path;
}

}  // namespace tallow
