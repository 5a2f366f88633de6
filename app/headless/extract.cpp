#include "app/headless/extract.h"

#include "app/headless/filenames.h"
#include "app/headless/outputfolder.h"
#include "app/headless/textformats.h"
#include "app/headless/workerthreads.h"

#include "app/headless/picture.h"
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
            std::uint64_t word;
            std::memcpy(&word, p, 8);
            if (word & 0x8080808080808080ull) break;
            p += 8;
        }
        if (p == end) break;
        const int length = utf8SequenceLength(p, static_cast<std::size_t>(end - p));
        if (length == 0) return false;
        p += length;
    }
    return true;
}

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
    if (isValidUtf8(view)) return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
    // Names from the atom-name file that are not UTF-8 show as replacement characters, as in the pane.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUtf8();
}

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
    const int width = static_cast<int>(QString::number(recordCount > 0 ? recordCount - 1 : 0).size());
    return QStringLiteral("%1-%2.%3")
        .arg(static_cast<qulonglong>(index), width, 10, QLatin1Char('0'))
        .arg(QString::fromStdString(gidText(gid)), extension);
}

namespace {

QByteArray bytesOf(ByteView view) {
    return QByteArray(reinterpret_cast<const char*>(view.data()), static_cast<qsizetype>(view.size()));
}

QByteArray pngOf(const QImage& image) {
    QByteArray out;
    QBuffer buffer(&out);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return QByteArray();
    return out;
}

}  // namespace

ExtractedFile extractRecordFile(const Database& db, std::size_t index, const AtomTable& table,
                                ConverterRunner& runner) {
    const Record& record = db.records[index];
    Bytes scratch;
    const ByteView payload = decodedView(record, scratch);
    const std::uint8_t type = record.typeLetter();

    ExtractedFile file;
    QString extension = QStringLiteral("bin");
    if (type == 't') {
        file.method = ExtractMethod::Text;
        file.bytes = decodeRecordText(payload).toUtf8();
        extension = QStringLiteral("txt");
    } else if (type == 'a') {
        file.method = ExtractMethod::AtomListing;
        file.bytes = atomListingUtf8(payload, table);
        extension = QStringLiteral("txt");
    } else {
        const PictureResult picture = renderPicture(type, payload, runner);
        if (picture.isPictureRecord) {
            file.kind = picture.kind;
            if (picture.shown()) file.bytes = pngOf(picture.image);
            if (!file.bytes.isEmpty()) {
                file.via = picture.via;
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
    file.payloadSha256 = QCryptographicHash::hash(QByteArrayView(payload.data(), static_cast<qsizetype>(payload.size())),
                                                  QCryptographicHash::Sha256)
                             .toHex();
    return file;
}

// ---- manifest ------------------------------------------------------------------------------

namespace {

QString letterText(std::uint8_t letter) { return QString(QChar::fromLatin1(static_cast<char>(letter))); }

QString typeText(std::uint8_t letter) { return QString::fromStdString(typeName(letter)); }

QString flagsText(const ManifestRow& row) {
    Record r;
    r.flags = row.flags;
    return QString::fromStdString(flagsColumnText(r));
}

}  // namespace

QByteArray manifestCsv(const std::vector<ManifestRow>& rows) {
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
    QByteArray out = "{\n  \"records\": [";
    bool first = true;
    for (const ManifestRow& row : rows) {
        out += first ? "\n    {" : ",\n    {";
        first = false;
        out += "\"index\": " + QByteArray::number(static_cast<qulonglong>(row.index)) +
               ", \"gid\": " + QByteArray::number(row.gid) +
               ", \"gidHex\": " + jsonString(QString::fromStdString(gidText(row.gid))) +
               ", \"type\": " + jsonString(typeText(row.typeLetter)) +
               ", \"typeLetter\": " + jsonString(letterText(row.typeLetter)) +
               ", \"flags\": " + QByteArray::number(row.flags) + ", \"flagsText\": " + jsonString(flagsText(row)) +
               ", \"length\": " + QByteArray::number(row.length) + ", \"file\": " + jsonString(row.fileName) +
               ", \"method\": " + jsonString(extractMethodName(row.method)) + ", \"via\": " + jsonString(row.via) +
               ", \"kind\": " + jsonString(row.kind) + ", \"size\": " + QByteArray::number(row.size) +
               ", \"payloadSha256\": " + jsonString(QString::fromLatin1(row.payloadSha256)) + '}';
    }
    out += rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// ---- writing ------------------------------------------------------------------------------


namespace {

// Opens (creating when missing) the output folder; -1 with `report` filled on refusal or failure.
bool openOutputFolder(OutputFolder& folder, const QString& dir, bool force, ExtractReport& report) {
    const QByteArray path = fileNameBytes(dir);
    bool created = false;
    if (!OutputFolder::create(path, created)) {
        report.error = QStringLiteral("could not create %1: %2").arg(dir, systemReason(errno));
        return false;
    }
    if (!folder.open(path)) {
        const int error = errno;
        report.refused = error == ENOTDIR;
        report.error = error == ENOTDIR ? QStringLiteral("%1 is not a folder").arg(dir)
                                        : QStringLiteral("could not open %1: %2").arg(dir, systemReason(error));
        return false;
    }
    if (!created && !force) {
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

struct Slot {
    bool written = false;
    ManifestRow row;
};

}  // namespace

namespace {

ExtractReport extractChecked(const Database& db, const std::vector<int>& indexes, const QString& dir,
                             const AtomTable& table, const ExtractOptions& options, const ProgressFn& progress) {
    ExtractReport report;
    report.requested = indexes.size();
    for (const int i : indexes) {
        if (i < 0 || static_cast<std::size_t>(i) >= db.records.size()) {
            report.error = QStringLiteral("no record %1").arg(i);
            return report;
        }
    }
    OutputFolder folder;
    if (!openOutputFolder(folder, dir, options.force, report)) return report;

    const std::size_t total = indexes.size();
    std::vector<Slot> results(total);
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::condition_variable wake;
    QString firstError;

    const auto fail = [&](const QString& why) {
        std::lock_guard lock(mutex);
        if (firstError.isEmpty()) firstError = why;
        stop = true;
        wake.notify_all();
    };
    auto work = [&] {
        ConverterRunner runner;
        runner.exeDir = options.converter.exeDir;
        runner.fixedDir = options.converter.fixedDir;
        runner.timeLimitMs = options.converter.timeLimitMs;
        for (;;) {
            if (stop.load()) break;
            const std::size_t position = next.fetch_add(1);
            if (position >= total) break;
            const auto index = static_cast<std::size_t>(indexes[position]);
            try {
                ExtractedFile file = extractRecordFile(db, index, table, runner);
                if (!folder.writeFile(fileNameBytes(file.fileName), file.bytes, false, options.force)) {
                    const int error = errno;
                    fail(QStringLiteral("could not write %1/%2: %3").arg(dir, file.fileName, systemReason(error)));
                    break;
                }
                const Record& record = db.records[index];
                Slot& slot = results[position];
                slot.row = {index,         record.gid,           record.typeLetter(),
                            record.flags,  record.length,        std::move(file.fileName),
                            file.method,   std::move(file.via),  std::move(file.kind),
                            file.bytes.size(), std::move(file.payloadSha256)};
                slot.written = true;
            } catch (const std::bad_alloc&) {
                // A payload too big for the memory left: this record is not written, and the
                // extraction stops as at any failure.
                fail(QStringLiteral("could not extract record %1: not enough memory").arg(index));
                break;
            }
            if (done.fetch_add(1) + 1 == total) {
                std::lock_guard lock(mutex);
                wake.notify_all();
            }
        }
    };

    unsigned threads = options.threads > 0 ? static_cast<unsigned>(options.threads) : std::thread::hardware_concurrency();
    threads = std::max(1u, std::min<unsigned>(threads, static_cast<unsigned>(std::min<std::size_t>(total, 64))));
    WorkerThreads workers([&] {
        std::lock_guard lock(mutex);
        stop = true;
        wake.notify_all();
    });
    if (total > 0) {
        for (unsigned t = 0; t < threads && workers.start(work); ++t) {
        }
        // Not one thread to be had: this one does the work, and reports at the end.
        if (workers.started() == 0) workers.run(work);
    }

    bool cancelled = false;
    for (;;) {
        {
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(100), [&] { return stop.load() || done.load() == total; });
        }
        const bool finished = stop.load() || done.load() == total;
        if (progress && !progress(done.load(), total) && !finished) {
            cancelled = true;
            stop = true;
        }
        if (finished || cancelled) break;
    }
    workers.join();
    workers.rethrow();

    for (Slot& slot : results)
        if (slot.written) report.rows.push_back(std::move(slot.row));
    report.cancelled = cancelled && report.rows.size() < total;

    // The files first, then the manifest that lists them: a manifest on disk speaks only of
    // files that are there in full.
    folder.syncWrittenFiles();
    for (const auto& [name, bytes] : {std::pair{kManifestCsvName, manifestCsv(report.rows)},
                                      std::pair{kManifestJsonName, manifestJson(report.rows)}}) {
        if (!folder.writeFile(fileNameBytes(name), bytes, true, options.force) && firstError.isEmpty())
            firstError = QStringLiteral("could not write %1/%2: %3").arg(dir, name, systemReason(errno));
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
