#pragma once
// Building a database back from a raw extraction's folder (`pack`): the manifest's records in
// its order, each payload the bytes of its file, coded on the way in where the enc bit is set.

#include "app/headless/extract.h"
#include "app/headless/notes.h"
#include "core/database.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace tallow {

struct PackOptions {
    bool dropMissing = false;  // leave out the records whose file is missing, instead of failing
    bool add = false;          // files the manifest does not name become new records
    int threads = 0;           // 0: one per core
};

// A record whose file differs from what was extracted.
struct PackReplaced {
    std::uint64_t index = 0;  // as in the manifest
    std::uint32_t gid = 0;
    QString file;
    std::uint64_t oldSize = 0;
    std::uint64_t newSize = 0;
};

// A record left out because its file is missing (with dropMissing).
struct PackDropped {
    std::uint64_t index = 0;
    std::uint32_t gid = 0;
    QString file;
};

// A file the manifest does not name, added as a record (with add).
struct PackAdded {
    QString file;
    std::size_t index = 0;  // its index in the packed database
    std::uint32_t gid = 0;
    std::uint8_t typeLetter = 'b';
    std::uint64_t size = 0;
};

struct PackResult {
    bool ok = false;
    bool cancelled = false;
    QString error;                     // why nothing can be written
    Database database;                 // the database to write, valid when ok
    NotesMap notes;                    // the notes the manifest carries
    std::vector<PackReplaced> replaced;
    std::vector<PackDropped> dropped;
    std::vector<QString> unlisted;     // files not in the manifest, ignored (without add)
    std::vector<PackAdded> added;
};

// The type letter a file added to a pack gets from its extension: picture for .png .jpg .gif
// .bmp .art, text for .txt, atoms for .atoms, binary otherwise.
std::uint8_t typeLetterForFileName(const QString& name);

// Reads the folder: its manifest.json and the files it names (and, with add, the others).
// Writes nothing. Refuses, with the reason in `error`, a manifest that does not parse, is not
// complete, names a file outside the folder (a link leading out of it counts), a file that is
// not a regular file, a missing file (unless dropMissing) or a payload over the format's limit.
// Hidden files (names beginning with ".") are neither listed nor added.
PackResult packFolder(const QString& dir, const PackOptions& options, const ProgressFn& progress = {});

// The report's lines: "replaced idx N gid 0xGID: OLD -> NEW bytes", "dropped (missing): NAME
// (idx N gid 0xGID)", "not in the manifest: NAME", "added NAME as idx N gid 0xGID (TYPE, N bytes)".
QStringList packReportLines(const PackResult& result);

}  // namespace tallow
