// The reader on arbitrary bytes, and the round trip: whatever parses, once written,
// parses again with no issue and the same records.
#include "core/reader.h"
#include "core/writer.h"

#include <cstdlib>

using namespace tallow;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Database db = parseDatabase(ByteView(data, size), "fuzz.idx");
    if (!db.valid) return 0;
    const Bytes image = serializeDatabase(db);
    const Database again = parseDatabase(image, "again.idx");
    if (!again.valid || !again.issues.empty() || again.records.size() != db.records.size()) std::abort();
    if (again.header != db.header) std::abort();
    for (std::size_t i = 0; i < db.records.size(); ++i) {
        const Record& a = db.records[i];
        const Record& b = again.records[i];
        if (a.gid != b.gid || a.flags != b.flags || a.aux1 != b.aux1 || a.aux2 != b.aux2 || !(a.payload == b.payload))
            std::abort();
        if (b.length != a.payload.size() || b.offset != b.filePos) std::abort();
    }
    if (serializeDatabase(again) != image) std::abort();
    return 0;
}
