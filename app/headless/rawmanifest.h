#pragma once
// The manifest of a raw extraction (`extract --raw`): everything needed to build the database
// again from the folder's files, which hold each record's decoded payload byte for byte.

#include "app/headless/notes.h"
#include "core/database.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace tallow {

// The extension of a record's file in a raw extraction: "txt" for text records, "atoms" for
// atom streams, the picture kind of the bytes ("png", "jpg", "gif", "bmp", "art") for the
// others whose bytes are a picture file, "bin" for everything else.
QString rawExtension(std::uint8_t typeLetter, ByteView decodedPayload);

// The largest payload the format can hold: a record's header and payload must lie below 4 GiB.
inline constexpr std::uint64_t kMaxPayloadSize = 0xFFFFFFFFull - 25 - 26;

// One record of the manifest.
struct RawManifestRecord {
    std::uint64_t index = 0;  // its index in the database it was extracted from
    std::uint32_t gid = 0;
    std::uint16_t flags = 0;
    std::uint32_t aux1 = 0;
    std::uint32_t aux2 = 0;
    std::uint32_t offset = 0;  // the stored offset field (not written back: positions are real)
    std::uint32_t length = 0;  // the declared length as read
    QString file;              // a name inside the folder
    std::uint64_t fileSize = 0;
    QByteArray payloadSha256;  // lower-case hex of the decoded payload's SHA-256
};

struct RawManifest {
    std::array<std::uint32_t, 4> header{};
    bool complete = false;  // every record of the database is listed: it can be packed back
    std::vector<RawManifestRecord> records;
    NotesMap notes;         // the database's notes, carried to the packed database
};

// The manifest.json text.
QByteArray rawManifestJson(const RawManifest& manifest);

// Reads a manifest.json text. False, with why in `error`, when it is not a raw manifest or
// any value is missing, of the wrong kind or out of range, or a file name is not a plain name
// inside the folder (see isPlainFileName). Never throws.
bool parseRawManifest(QByteArrayView json, RawManifest& manifest, QString& error);

// True when `name` names an entry of the folder itself: not empty, not "." or "..", no "/",
// no NUL, and whole characters (no lone surrogate).
bool isPlainFileName(const QString& name);

}  // namespace tallow
