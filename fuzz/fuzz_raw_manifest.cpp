// Hostile raw manifests: whatever the bytes, the reader either refuses them with a reason or
// gives records whose file names stay inside the folder and whose payloads fit the format;
// what it accepts is written back and read again to the same records.
#include "app/headless/rawmanifest.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tallow;
    RawManifest manifest;
    QString error;
    const QByteArrayView input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (!parseRawManifest(input, manifest, error)) {
        if (error.isEmpty() || !manifest.records.empty()) std::abort();
        return 0;
    }
    if (!error.isEmpty()) std::abort();
    for (const RawManifestRecord& r : manifest.records) {
        if (!isPlainFileName(r.file) || r.fileSize > kMaxPayloadSize || r.payloadSha256.size() != 64) std::abort();
    }

    RawManifest again;
    if (!parseRawManifest(rawManifestJson(manifest), again, error)) std::abort();
    if (again.complete != manifest.complete || again.header != manifest.header ||
        again.records.size() != manifest.records.size() || again.notes.size() > manifest.notes.size())
        std::abort();
    for (std::size_t i = 0; i < manifest.records.size(); ++i) {
        const RawManifestRecord& a = manifest.records[i];
        const RawManifestRecord& b = again.records[i];
        if (a.index != b.index || a.gid != b.gid || a.flags != b.flags || a.aux1 != b.aux1 || a.aux2 != b.aux2 ||
            a.offset != b.offset || a.length != b.length || a.file != b.file || a.fileSize != b.fileSize ||
            a.payloadSha256 != b.payloadSha256)
            std::abort();
    }
    return 0;
}
