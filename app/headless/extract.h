#pragma once
// Getting records out as files other programs open: pictures as PNG (through the picture
// pane's pipeline), texts as UTF-8, atom records as their listing, everything else as its
// decoded bytes; one file per record and a manifest (CSV and JSON) describing them.

#include "app/headless/converter.h"
#include "app/headless/notes.h"
#include "core/database.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace tallow {

class AtomTable;

// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing
// above U+10FFFF, no cut-off sequence).
bool isValidUtf8(ByteView bytes);

// A record's text as the Text pane shows it: valid UTF-8 read as UTF-8, anything else
// read as Latin-1 (one character per byte). Line ends are kept as they are.
QString decodeRecordText(ByteView bytes);

// The Atoms pane's text of an atom record, as valid UTF-8.
QByteArray atomListingUtf8(ByteView decodedPayload, const AtomTable& table);

// How an extracted file was made.
enum class ExtractMethod {
    NativePicture,     // read by the image library, written as PNG
    BitmapPicture,     // a bare bitmap given a file header, written as PNG
    ConvertedPicture,  // turned into PNG by the picture converter
    PictureBytes,      // a picture that could not be shown: its decoded bytes
    Text,              // a text record as UTF-8
    AtomListing,       // an atom record's listing
    Raw,               // any other record: its decoded bytes
};

// "native", "bitmap", "converted", "picture-bytes", "text", "listing", "raw".
QString extractMethodName(ExtractMethod method);

// "IDX-0xGID.EXT": the index zero-padded to the digits of the database's last index, so
// that the names sort in file order.
QString extractFileName(std::size_t index, std::size_t recordCount, std::uint32_t gid, const QString& extension);

// Where the converter is looked for, per extraction (each worker runs its own).
struct ConverterSettings {
    QString exeDir;  // empty: the running program's folder
    QString fixedDir = defaultConverterFolder();
    int timeLimitMs = kConverterTimeLimitMs;
};

// One record's file, made in memory.
struct ExtractedFile {
    QString fileName;
    QByteArray bytes;
    ExtractMethod method = ExtractMethod::Raw;
    QString via;   // the picture pane's via label for a shown picture, else empty
    QString kind;  // the picture kind, else empty
    QByteArray payloadSha256;  // lower-case hex of the decoded payload's SHA-256
};

// Makes the file of record `index`. Touches no disk apart from the converter's folder.
ExtractedFile extractRecordFile(const Database& db, std::size_t index, const AtomTable& table,
                                ConverterRunner& runner);

// Makes the file of record `index` for a raw extraction: its decoded payload byte for byte,
// named with rawExtension().
ExtractedFile extractRawRecordFile(const Database& db, std::size_t index);

// One line of the manifest.
struct ManifestRow {
    std::size_t index = 0;
    std::uint32_t gid = 0;
    std::uint8_t typeLetter = 0;
    std::uint16_t flags = 0;
    std::uint32_t length = 0;
    QString fileName;
    ExtractMethod method = ExtractMethod::Raw;
    QString via;
    QString kind;
    qint64 size = 0;          // bytes of the file written
    QByteArray payloadSha256; // lower-case hex of the decoded payload's SHA-256
};

QByteArray manifestCsv(const std::vector<ManifestRow>& rows);
QByteArray manifestJson(const std::vector<ManifestRow>& rows);

inline const QString kManifestCsvName = QStringLiteral("manifest.csv");
inline const QString kManifestJsonName = QStringLiteral("manifest.json");

struct ExtractOptions {
    bool force = false;  // write into a folder that is not empty
    // Every record as its decoded payload with a manifest to pack it back from (sorted into
    // file order); the manifest says whether every record of the database is there.
    bool raw = false;
    const NotesMap* notes = nullptr;  // a raw manifest carries them
    int threads = 0;     // 0: one per core
    ConverterSettings converter;
};

// Called on the calling thread a few times a second and once at the end; false cancels.
using ProgressFn = std::function<bool(std::size_t done, std::size_t total)>;

struct ExtractReport {
    bool ok = false;
    bool refused = false;    // the folder was not empty (or not a folder): nothing written
    bool forceWouldWrite = false;  // refused only because the folder holds files
    bool cancelled = false;  // stopped by the progress callback: complete files and a manifest of them
    QString error;           // why it failed, in words fit for a message
    std::size_t requested = 0;
    std::vector<ManifestRow> rows;  // the files written, in record order
};

// Writes one file per record of `indexes` (ascending database indexes) into `dir`, then
// the manifest. `dir` is created when missing; a folder that is not empty is refused unless
// `options.force`, and without it no file that appears there meanwhile is replaced either.
// With `force`, a file replaced keeps its owner, group, mode and links (a link at its name is
// followed), and temporary files an earlier extraction left behind are removed. The folder is
// locked for the whole run: a second extraction into it is refused.
// Every file goes to an exclusively created temporary name and is renamed into place when
// complete; a failure or an interrupt (see RemoveOnInterrupt) removes its temporary file.
// Never throws: running out of memory is reported like any other failure.
ExtractReport extractRecords(const Database& db, const std::vector<int>& indexes, const QString& dir,
                             const AtomTable& table, const ExtractOptions& options,
                             const ProgressFn& progress = {});


}  // namespace tallow
