/*
 * Turns database records into files in one folder and lists them in a CSV and a JSON manifest. A
 * payload is decoded first, then written as UTF-8 text, an atom listing, a PNG picture or its own
 * bytes; raw mode writes the decoded bytes for every type and a manifest with the database header.
 * extractRecords guards extractChecked, which checks the indexes, opens and locks the folder, and
 * shares the records out to workers. Each worker fills its own slot of a common result list, and
 * the manifests are built from the filled slots after the work has ended.
 */
#include "app/headless/extract.h"

#include "app/headless/filenames.h"
#include "app/headless/outputfolder.h"
#include "app/headless/textformats.h"
#include "app/headless/workerthreads.h"

#include "app/headless/picture.h"
#include "app/headless/rawmanifest.h"
#include "atoms/panetext.h"
#include "core/vocabulary.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

namespace tallow {

bool isValidUtf8(ByteView bytes) {
    const std::uint8_t* p = bytes.data();
    const std::uint8_t* const end = p + bytes.size();
    while (p < end) {
        // Plain ASCII, eight bytes at a time.
        while (end - p >= 8) {
            // Copied with memcpy because p need not be aligned for a 64-bit read.
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            // The mask tests the top bit of all eight bytes at once. Any byte of 0x80 or more ends
            // the fast scan, and the sequence check below takes over from the same p.
            if (word & 0x8080808080808080ull) break;
            p += 8;
        }
        // The fast scan may have used up the last bytes; the sequence check needs at least one.
        if (p == end) break;
        const int length = utf8SequenceLength(p, static_cast<std::size_t>(end - p));
        if (length == 0) return false;
        // After one sequence the outer loop tries the fast scan again, so text with few accents
        // still goes mostly by words.
        p += length;
    }
    return true;
}

// The choice is made for the whole payload: one invalid sequence makes all of it Latin-1, which
// has a character for every byte and so cannot fail. The bytes 63 61 66 E9 are not valid UTF-8, as
// E9 opens a sequence that never ends, and read as "café".
QString decodeRecordText(ByteView bytes) {
    const char* data = reinterpret_cast<const char*>(bytes.data());
    const auto size = static_cast<qsizetype>(bytes.size());
    if (!isValidUtf8(bytes)) return QString::fromLatin1(data, size);
    // A leading byte order mark is part of the text: kept, so that the text goes back to the same bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder(QByteArrayView(data, size));
}

QByteArray atomListingUtf8(ByteView decodedPayload, const AtomTable& table) {
    const std::string text = atomsPaneText(decodedPayload, table);
    const ByteView view(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    // A listing that is already UTF-8 is copied as it stands, without the detour through UTF-16.
    if (isValidUtf8(view)) return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    // Names from the atom-name file that are not UTF-8 show as replacement characters, as in the pane.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
}

// These words go into both manifests, so changing one changes the output format. Raw leaves the
// switch and shares the final return with any value outside the enumeration.
QString extractMethodName(ExtractMethod method) {
    switch (method) {
    case ExtractMethod::NativePicture: return QStringLiteral("native");
    case ExtractMethod::BitmapPicture: return QStringLiteral("bitmap");
    case ExtractMethod::ConvertedPicture: return QStringLiteral("converted");
    case ExtractMethod::PictureBytes: return QStringLiteral("picture-bytes");
    case ExtractMethod::Text: return QStringLiteral("text");
    case ExtractMethod::AtomListing: return QStringLiteral("listing");
    case ExtractMethod::Raw: break;
    }
    return QStringLiteral("raw");
}

QString extractFileName(std::size_t index, std::size_t recordCount, std::uint32_t gid, const QString& extension) {
    // The width comes from the highest index, not the count, so that names sort in record order.
    // With 1000 records the highest index is 999, the width 3, and record 7 starts with "007";
    // with 1001 records it starts with "0007". The zero case keeps the subtraction from wrapping
    // around.
    const int width = static_cast<int>(QString::number(recordCount > 0 ? recordCount - 1 : 0).size());
    return QStringLiteral("%1-%2.%3")
        .arg(static_cast<qulonglong>(index), width, 10, QLatin1Char('0'))
        .arg(QString::fromStdString(gidText(gid)), extension);
}

namespace {

// Makes a deep copy, which callers need because the view can refer to a local buffer that is gone
// when they return.
QByteArray bytesOf(ByteView view) {
    return QByteArray(reinterpret_cast<const char*>(view.data()), static_cast<qsizetype>(view.size()));
}

// An empty result means the encoding failed; extractRecordFile then falls back to the payload
// bytes.
QByteArray pngOf(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return QByteArray();
    return out;
}

}  // namespace

ExtractedFile extractRecordFile(const Database& db, std::size_t index, const AtomTable& table,
                                ConverterRunner& runner) {
    // The index is not checked here; extractChecked has checked the whole list before any worker
    // runs.
    const Record& record = db.records[index];
    Bytes scratch;
    // The view may refer to scratch, so scratch has to live until the payload has been hashed at
    // the end.
    const ByteView payload = decodedView(record, scratch);
    const std::uint8_t type = record.typeLetter();

    ExtractedFile file;
    QString extension = QStringLiteral("bin");
    if (type == 't') {
        file.method = ExtractMethod::Text;
        // The file is UTF-8 whichever way the payload was read, so a Latin-1 payload changes its
        // bytes: E9 is written as C3 A9.
        file.bytes = decodeRecordText(payload).toUtf8();
        extension = QStringLiteral("txt");
    } else if (type == 'a') {
        file.method = ExtractMethod::AtomListing;
        file.bytes = atomListingUtf8(payload, table);
        extension = QStringLiteral("txt");
    } else {
        // Every type letter other than 't' and 'a' gets here; renderPicture decides whether the
        // record is a picture at all.
        const PictureResult picture = renderPicture(type, payload, runner);
        if (picture.isPictureRecord) {
            file.kind = picture.kind;
            if (picture.shown()) file.bytes = pngOf(picture.image);
            // Testing the bytes instead of shown() catches two failures at once: a picture that
            // could not be rendered and one that could not be encoded as PNG. Both keep the "bin"
            // extension and the kind, but leave via empty.
            if (!file.bytes.isEmpty()) {
                file.via = picture.via;
                // The ending of via tells how the image was made: "+limnconv" for the external
                // converter, "+dib" for a bitmap, anything else for native decoding. A change to
                // those endings in the renderer has to be repeated here.
                file.method = picture.via.endsWith(QLatin1String("+limnconv")) ? ExtractMethod::ConvertedPicture
                              : picture.via.endsWith(QLatin1String("+dib"))    ? ExtractMethod::BitmapPicture
                                                                               : ExtractMethod::NativePicture;
                extension = QStringLiteral("png");
            } else {
                file.method = ExtractMethod::PictureBytes;
                file.bytes = bytesOf(payload);
            }
        } else {
            file.method = ExtractMethod::Raw;
            file.bytes = bytesOf(payload);
        }
    }
    file.fileName = extractFileName(index, db.records.size(), record.gid, extension);
    // The hash covers the decoded payload, not the file, so it still identifies the record's
    // content when the file is a PNG, a listing or re-encoded text.
    file.payloadSha256 = QCryptographicHash::hash(QByteArrayView(payload.data(), static_cast<qsizetype>(payload.size())),
                                                  QCryptographicHash::Sha256)
                             .toHex();
    return file;
}

// Unlike extractRecordFile it interprets nothing and needs no converter, so the hash below is also
// the hash of the written file. Type and payload only help to choose the extension.
ExtractedFile extractRawRecordFile(const Database& db, std::size_t index) {
    const Record& record = db.records[index];
    Bytes scratch;
    const ByteView payload = decodedView(record, scratch);
    ExtractedFile file;
    file.method = ExtractMethod::Raw;
    file.bytes = bytesOf(payload);
    file.fileName = extractFileName(index, db.records.size(), record.gid, rawExtension(record.typeLetter(), payload));
    file.payloadSha256 = QCryptographicHash::hash(QByteArrayView(payload.data(), static_cast<qsizetype>(payload.size())),
                                                  QCryptographicHash::Sha256)
                             .toHex();
    return file;
}

// ---- manifest ------------------------------------------------------------------------------

namespace {

// Read as Latin-1, any byte value gives exactly one character, known type or not.
QString letterText(std::uint8_t letter) { return QString(QChar::fromLatin1(static_cast<char>(letter))); }

QString typeText(std::uint8_t letter) { return QString::fromStdString(typeName(letter)); }

QString flagsText(const ManifestRow& row) {
    // flagsColumnText takes a whole record, so a temporary one carries just the flags.
    Record r;
    r.flags = row.flags;
    return QString::fromStdString(flagsColumnText(r));
}

}  // namespace

QByteArray manifestCsv(const std::vector<ManifestRow>& rows) {
    // The header and the row expression below are separate lists in the same order; a new column
    // has to go into both at the same place.
    QByteArray out = "index,gid,type,typeLetter,flags,length,file,method,via,kind,size,payloadSha256\r\n";
    for (const ManifestRow& row : rows) {
        out += QByteArray::number(static_cast<qulonglong>(row.index)) + ',' +
               QByteArray::fromStdString(gidText(row.gid)) + ',' + csvField(typeText(row.typeLetter)) + ',' +
               csvField(letterText(row.typeLetter)) + ',' + csvField(flagsText(row)) + ',' +
               QByteArray::number(row.length) + ',' + csvField(row.fileName) + ',' +
               extractMethodName(row.method).toUtf8() + ',' + csvField(row.via) + ',' + csvField(row.kind) + ',' +
               QByteArray::number(row.size) + ',' + row.payloadSha256 + "\r\n";
    }
    return out;
}

QByteArray manifestJson(const std::vector<ManifestRow>& rows) {
    // Written as text rather than through a JSON document: a million rows stay cheap.
    // "formatVersion" marks the shape (null for what does not apply, flagNames, fileSize).
    const auto textOrNull = [](const QString& text) { return text.isEmpty() ? QByteArray("null") : jsonString(text); };
    QByteArray out = "{\n  \"formatVersion\": 2,\n  \"records\": [";
    bool first = true;
    for (const ManifestRow& row : rows) {
        // The comma goes before every record but the first, which leaves none after the last.
        out += first ? "\n    {" : ",\n    {";
        first = false;
        Record flagsOnly;
        flagsOnly.flags = row.flags;
        const std::string names = flagNames(flagsOnly);
        QByteArray flagList = "[";
        // The names arrive joined by '|', with "-" standing for no flags. Replacing each bar by a
        // quote, comma, quote turns A|B into "A", "B", and "-" leaves the list empty. The names
        // are inserted without escaping, so they must need none.
        if (names != "-") flagList += '"' + QByteArray::fromStdString(names).replace('|', "\", \"") + '"';
        flagList += ']';
        const bool knownType = QByteArrayView("ablpt").contains(static_cast<char>(row.typeLetter));  // else null
        out += "\"index\": " + QByteArray::number(static_cast<qulonglong>(row.index)) +
               ", \"gid\": " + QByteArray::number(row.gid) +
               ", \"gidHex\": " + jsonString(QString::fromStdString(gidText(row.gid))) +
               ", \"type\": " + (knownType ? jsonString(typeText(row.typeLetter)) : QByteArray("null")) +
               ", \"typeLetter\": " + jsonString(letterText(row.typeLetter)) +
               ", \"flags\": " + QByteArray::number(row.flags) + ", \"flagNames\": " + flagList +
               ", \"length\": " + QByteArray::number(row.length) + ", \"file\": " + jsonString(row.fileName) +
               ", \"method\": " + jsonString(extractMethodName(row.method)) + ", \"via\": " + textOrNull(row.via) +
               ", \"kind\": " + textOrNull(row.kind) + ", \"fileSize\": " + QByteArray::number(row.size) +
               ", \"payloadSha256\": " + jsonString(QString::fromLatin1(row.payloadSha256)) + '}';
    }
    // Without rows the bracket closes on its own line of text, giving "records": [].
    out += rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// ---- writing ------------------------------------------------------------------------------


namespace {

// Opens (creating when missing) and locks the output folder; false with `report` filled on
// refusal or failure.
bool openOutputFolder(OutputFolder& folder, const QString& dir, bool force, ExtractReport& report) {
    const QByteArray path = fileNameBytes(dir);
    // Tells a folder made just now from one that was there before; only the latter can hold
    // leftovers or other files.
    bool created = false;
    if (!OutputFolder::create(path, created)) {
        report.error = QStringLiteral("could not create %1: %2").arg(dir, systemReason(errno));
        return false;
    }
    if (!folder.open(path)) {
        // Saved at once, because the string work below may change errno.
        const int error = errno;
        // Refused marks a folder that is turned down for what it is, as opposed to a system call
        // that failed.
        report.refused = error == ENOTDIR;
        report.error = error == ENOTDIR ? QStringLiteral("%1 is not a folder").arg(dir)
                                        : QStringLiteral("could not open %1: %2").arg(dir, systemReason(error));
        return false;
    }
    // Held until the folder is closed: two extractions into one folder would list each
    // other's files in neither manifest.
    bool heldElsewhere = false;
    if (!folder.lock(heldElsewhere)) {
        const int error = errno;
        report.refused = heldElsewhere;
        report.error = heldElsewhere ? QStringLiteral("%1 is being written by another extract").arg(dir)
                                     : QStringLiteral("could not lock %1: %2").arg(dir, systemReason(error));
        return false;
    }
    // Runs only with the lock held, so that the part files of an extraction still at work are not
    // removed.
    if (!created && force) folder.removeLeftoverParts();
    if (!created && !force) {
        // The answer has three cases: positive for a folder with entries, zero for an empty one,
        // negative for a failed read with the reason in errno. Only the first is a refusal that
        // force would overcome.
        const int entries = folder.hasEntries();
        if (entries != 0) {
            report.refused = entries > 0;
            report.forceWouldWrite = entries > 0;
            report.error = entries > 0 ? QStringLiteral("%1 is not empty").arg(dir)
                                       : QStringLiteral("could not read %1: %2").arg(dir, systemReason(errno));
            return false;
        }
    }
    return true;
}

// One result per position in the work list. Workers write to different slots, so filling them
// takes no lock.
struct Slot {
    bool written = false;
    ManifestRow row;
};

// The raw manifest of the files written: complete when they are every record of the database.
QByteArray rawManifestOf(const Database& db, const std::vector<ManifestRow>& rows, const NotesMap* notes) {
    RawManifest manifest;
    manifest.header = db.header;
    manifest.complete = rows.size() == db.records.size();
    // The right number of rows is not enough, since an index may be repeated: rows 0, 1, 1 of a
    // three-record database match in number, but the last one is not index 2.
    for (std::size_t i = 0; manifest.complete && i < rows.size(); ++i) manifest.complete = rows[i].index == i;
    manifest.records.reserve(rows.size());
    for (const ManifestRow& row : rows) {
        // The aux values and the offset are not part of a manifest row, so they are fetched from
        // the database by index.
        const Record& record = db.records[row.index];
        manifest.records.push_back({row.index, record.gid, record.flags, record.aux1, record.aux2, record.offset,
                                    record.length, row.fileName, static_cast<std::uint64_t>(row.size),
                                    row.payloadSha256});
    }
    if (notes != nullptr) manifest.notes = *notes;
    return rawManifestJson(manifest);
}

}  // namespace

namespace {

ExtractReport extractChecked(const Database& db, const std::vector<int>& indexes, const QString& dir,
                             const AtomTable& table, const ExtractOptions& options, const ProgressFn& progress) {
    ExtractReport report;
    report.requested = indexes.size();
    // The whole list is checked before the folder is touched, so one bad index leaves nothing
    // created on disk.
    for (const int i : indexes) {
        if (i < 0 || static_cast<std::size_t>(i) >= db.records.size()) {
            report.error = QStringLiteral("no record %1").arg(i);
            return report;
        }
    }
    // A raw manifest lists the records in file order, the order they are packed back in.
    std::vector<int> sortedIndexes;
    // The list 5, 2, 5 becomes 2, 5. The report's requested count was taken before and stays 3.
    if (options.raw && !std::is_sorted(indexes.begin(), indexes.end())) {
        sortedIndexes = indexes;
        std::sort(sortedIndexes.begin(), sortedIndexes.end());
        sortedIndexes.erase(std::unique(sortedIndexes.begin(), sortedIndexes.end()), sortedIndexes.end());
    }
    // An empty copy means the caller's order is used. This also holds for an empty request, which
    // counts as sorted and is never copied.
    const std::vector<int>& order = sortedIndexes.empty() ? indexes : sortedIndexes;
    OutputFolder folder;
    if (!openOutputFolder(folder, dir, options.force, report)) return report;

    const std::size_t total = order.size();
    // Sized once and not resized afterwards, so the references workers take into it stay valid.
    std::vector<Slot> results(total);
    std::mutex mutex;
    QString firstError;

    // Keeps the first reason only, as several workers may fail at about the same time. It returns
    // false so that a worker can pass the result straight on as its signal to stop.
    const auto fail = [&](const QString& why) {
        std::lock_guard lock(mutex);
        if (firstError.isEmpty()) firstError = why;
        return false;
    };
    const auto makeWorker = [&] {
        // A runner converts one picture at a time in its own temporary folder, so each worker gets
        // its own; a shared one would make them wait for each other. Runners cannot be copied,
        // hence the settings are carried over field by field.
        auto runner = std::make_unique<ConverterRunner>();
        runner->exeDir = options.converter.exeDir;
        runner->fixedDir = options.converter.fixedDir;
        runner->timeLimitMs = options.converter.timeLimitMs;
        // The worker owns its runner, and with it the temporary folder, while everything else is
        // captured by reference from this call.
        return [&, runner = std::move(runner)](std::size_t position) {
            const auto index = static_cast<std::size_t>(order[position]);
            try {
                ExtractedFile file =
                    options.raw ? extractRawRecordFile(db, index) : extractRecordFile(db, index, table, *runner);
                if (!folder.writeFile(fileNameBytes(file.fileName), file.bytes, false, options.force)) {
                    return fail(QStringLiteral("could not write %1/%2: %3")
                                    .arg(dir, file.fileName, OutputFolder::lastFailureReason()));
                }
                const Record& record = db.records[index];
                Slot& slot = results[position];
                // The values follow the member order of ManifestRow. The strings are moved out of
                // file, but its bytes are not, so their size can still be read.
                slot.row = {index,         record.gid,           record.typeLetter(),
                            record.flags,  record.length,        std::move(file.fileName),
                            file.method,   std::move(file.via),  std::move(file.kind),
                            file.bytes.size(), std::move(file.payloadSha256)};
                // Set last, after the file is written and the row is complete, so that a record
                // that failed halfway stays out of the manifests.
                slot.written = true;
            } catch (const std::bad_alloc&) {
                // A payload too big for the memory left: this record is not written, and the
                // extraction stops as at any failure.
                return fail(QStringLiteral("could not extract record %1: not enough memory").arg(index));
            }
            return true;
        };
    };
    prepareImageFormats();
    const bool cancelled = !shareOutWork(total, options.threads, makeWorker, progress);

    // Walking the slots gives rows in work-list order, whichever worker finished first, and passes
    // over records that were not written.
    for (Slot& slot : results)
        if (slot.written) report.rows.push_back(std::move(slot.row));
    // A stop that comes after the last record was written does not count: with 10 of 10 rows the
    // run is complete.
    report.cancelled = cancelled && report.rows.size() < total;

    // The files first, then the manifest that lists them: a manifest on disk speaks only of
    // files that are there in full.
    folder.syncWrittenFiles();
    // Reached after a failure or a cancellation as well, so the files already written are still
    // listed.
    const QByteArray json = options.raw ? rawManifestOf(db, report.rows, options.notes) : manifestJson(report.rows);
    for (const auto& [name, bytes] : {std::pair{kManifestCsvName, manifestCsv(report.rows)},
                                      std::pair{kManifestJsonName, json}}) {
        // The write comes first in the condition, so both manifests are attempted even when an
        // error is already recorded; that earlier error is kept.
        if (!folder.writeFile(fileNameBytes(name), bytes, true, options.force) && firstError.isEmpty())
            firstError = QStringLiteral("could not write %1/%2: %3").arg(dir, name, OutputFolder::lastFailureReason());
    }
    folder.syncFolder();

    report.error = firstError;
    report.ok = firstError.isEmpty() && !report.cancelled;
    return report;
}

}  // namespace

ExtractReport extractRecords(const Database& db, const std::vector<int>& indexes, const QString& dir,
                             const AtomTable& table, const ExtractOptions& options, const ProgressFn& progress) {
    try {
        return extractChecked(db, indexes, dir, table, options, progress);
    } catch (const std::bad_alloc&) {
        // The report begun in extractChecked is lost with the exception, so this one has no rows
        // even if some files were already written.
        ExtractReport report;
        report.requested = indexes.size();
        report.error = QStringLiteral("could not extract into %1: not enough memory").arg(dir);
        return report;
    } catch (const std::exception& e) {
        ExtractReport report;
        report.requested = indexes.size();
        report.error = QStringLiteral("could not extract into %1: %2").arg(dir, QString::fromLocal8Bit(e.what()));
        return report;
    }
}

}  // namespace tallow
