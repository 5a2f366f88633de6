#include "app/headless/extract.h"

#include "app/headless/filenames.h"
#include "app/headless/textformats.h"
#include "app/headless/workerthreads.h"

#include "app/headless/picture.h"
#include "app/headless/rawmanifest.h"
#include "atoms/panetext.h"
#include "core/safefile.h"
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

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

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
    // "formatVersion" marks the shape (null for what does not apply, flagNames, fileSize).
    const auto textOrNull = [](const QString& text) { return text.isEmpty() ? QByteArray("null") : jsonString(text); };
    QByteArray out = "{\n  \"formatVersion\": 2,\n  \"records\": [";
    bool first = true;
    for (const ManifestRow& row : rows) {
        out += first ? "\n    {" : ",\n    {";
        first = false;
        Record flagsOnly;
        flagsOnly.flags = row.flags;
        const std::string names = flagNames(flagsOnly);
        QByteArray flagList = "[";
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
    out += rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

// ---- writing ------------------------------------------------------------------------------


namespace {

// The output folder, open; `path` names it for messages and for the interrupt cleanup.
struct OutputFolder {
    int fd = -1;
    QByteArray path;
    mode_t newFileMode = 0644;  // the mode a file made here gets (0666 less the umask)
    ~OutputFolder() {
        if (fd >= 0) ::close(fd);
    }
};

// The reason the safe replacement gave for the last failure on this thread (errno is 0 then).
QString& lastReplaceError() {
    thread_local QString text;
    return text;
}

// The reason a writeFileInto() failed.
QString writeFailureReason() { return errno == 0 ? lastReplaceError() : systemReason(errno); }

// The process's file mode mask, read without changing it (other threads may be making files):
// from /proc where it is shown, else the usual 022.
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok) return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    return 022;
}

// True when a file made here and renamed over `name` would be what the file there is: a
// regular file of one link, ours, of our group, with the mode a new file gets and no extended
// attributes. Such a file needs no safe replacement (which syncs every file), however many
// there are.
bool aNewFileIsTheSame(const OutputFolder& folder, const std::string& name, const struct stat& st) {
    if (!S_ISREG(st.st_mode) || st.st_nlink != 1 || st.st_uid != ::geteuid() || st.st_gid != ::getegid() ||
        (st.st_mode & 07777) != folder.newFileMode)
        return false;
    const std::string path = folder.path.toStdString() + '/' + name;
    return ::llistxattr(path.c_str(), nullptr, 0) == 0;
}

// Writes `bytes` to `name` in `folder` through an exclusively created temporary name, renamed
// into place once complete; on failure the temporary file is removed and errno tells why.
// `sync` flushes the file to disk before the rename. Without `replace` a file that stands at
// `name` stays (EEXIST), even one that appeared while this was writing.
bool writeFileInto(const OutputFolder& folder, const QByteArray& name, const QByteArray& bytes, bool sync,
                   bool replace) {
    static std::atomic<unsigned> counter{0};
    const int dirFd = folder.fd;
    const std::string target = name.toStdString();
    struct stat existing {};
    if (replace && ::fstatat(dirFd, target.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0 &&
        !aNewFileIsTheSame(folder, target, existing)) {
        // A file that stands there keeps what it was (owner, group, mode, links), as a saved
        // database does; a link there is followed.
        ReplaceRequest request;
        request.path = folder.path.toStdString() + '/' + target;
        request.produce = [&bytes](ByteSink& sink) {
            return sink.put(reinterpret_cast<const std::uint8_t*>(bytes.constData()), static_cast<std::size_t>(bytes.size()));
        };
        ReplaceResult result;
        if (replaceFileSafely(request, result)) return true;
        lastReplaceError() = QString::fromStdString(result.error);
        errno = 0;
        return false;
    }
    std::string temp;
    RemoveOnInterrupt cleanup;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        // Everything that allocates comes before the file exists.
        temp = ('.' + name + ".part-" + QByteArray::number(static_cast<qlonglong>(::getpid())) + '-' +
                QByteArray::number(counter.fetch_add(1)))
                   .toStdString();
        const std::string tempPath = folder.path.toStdString() + '/' + temp;
        fd = ::openat(dirFd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (fd < 0 && errno != EEXIST) return false;
        if (fd >= 0) cleanup.remember(tempPath);
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    ok = ok && (!sync || ::fsync(fd) == 0);
    int savedErrno = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        savedErrno = errno;
    }
    if (ok && !moveIntoPlace(dirFd, temp, dirFd, target, replace)) {
        ok = false;
        savedErrno = errno;
    }
    if (!ok) {
        ::unlinkat(dirFd, temp.c_str(), 0);
        errno = savedErrno;
    }
    return ok;
}

// 1 when the folder holds something, 0 when empty, -1 (errno set) when it cannot be read.
int folderHasEntries(int dirFd) {
    const int copy = ::dup(dirFd);
    if (copy < 0) return -1;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        const int saved = errno;
        ::close(copy);
        errno = saved;
        return -1;
    }
    int result = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            result = 1;
            break;
        }
    }
    ::closedir(dir);
    return result;
}

// True for the temporary names writeFileInto() makes: ".NAME.part-PID-N".
bool isPartName(const char* name) {
    if (name[0] != '.') return false;
    const char* part = std::strstr(name, ".part-");
    if (part == nullptr || part == name) return false;
    const char* p = part + 6;
    const char* digitsStart = p;
    while (*p >= '0' && *p <= '9') ++p;
    if (p == digitsStart || *p != '-') return false;
    digitsStart = ++p;
    while (*p >= '0' && *p <= '9') ++p;
    return p != digitsStart && *p == '\0';
}

// Removes the temporary files of an extraction that was killed outright (SIGKILL, a power
// cut). The folder is locked, so no other extraction is writing them.
void removeLeftoverParts(int dirFd) {
    const int copy = ::dup(dirFd);
    if (copy < 0) return;
    DIR* dir = ::fdopendir(copy);
    if (dir == nullptr) {
        ::close(copy);
        return;
    }
    std::vector<std::string> parts;
    while (const dirent* entry = ::readdir(dir))
        if (isPartName(entry->d_name)) parts.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const std::string& name : parts) ::unlinkat(dirFd, name.c_str(), 0);
}

// Opens (creating when missing) the output folder; -1 with `report` filled on refusal or failure.
int openOutputFolder(const QString& dir, bool force, ExtractReport& report) {
    const QByteArray path = fileNameBytes(dir);
    bool created = false;
    if (::mkdir(path.constData(), 0777) == 0) created = true;
    else if (errno != EEXIST) {
        report.error = QStringLiteral("could not create %1: %2").arg(dir, systemReason(errno));
        return -1;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        report.refused = error == ENOTDIR;
        report.error = error == ENOTDIR ? QStringLiteral("%1 is not a folder").arg(dir)
                                        : QStringLiteral("could not open %1: %2").arg(dir, systemReason(error));
        return -1;
    }
    // Held until the folder is closed: two extractions into one folder would list each
    // other's files in neither manifest.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        report.refused = error == EWOULDBLOCK;
        report.error = error == EWOULDBLOCK ? QStringLiteral("%1 is being written by another extract").arg(dir)
                                            : QStringLiteral("could not lock %1: %2").arg(dir, systemReason(error));
        ::close(fd);
        return -1;
    }
    if (!created && force) removeLeftoverParts(fd);
    if (!created && !force) {
        const int entries = folderHasEntries(fd);
        if (entries != 0) {
            report.refused = entries > 0;
            report.forceWouldWrite = entries > 0;
            report.error = entries > 0 ? QStringLiteral("%1 is not empty").arg(dir)
                                       : QStringLiteral("could not read %1: %2").arg(dir, systemReason(errno));
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

struct Slot {
    bool written = false;
    ManifestRow row;
};

// The raw manifest of the files written: complete when they are every record of the database.
QByteArray rawManifestOf(const Database& db, const std::vector<ManifestRow>& rows, const NotesMap* notes) {
    RawManifest manifest;
    manifest.header = db.header;
    manifest.complete = rows.size() == db.records.size();
    for (std::size_t i = 0; manifest.complete && i < rows.size(); ++i) manifest.complete = rows[i].index == i;
    manifest.records.reserve(rows.size());
    for (const ManifestRow& row : rows) {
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
    for (const int i : indexes) {
        if (i < 0 || static_cast<std::size_t>(i) >= db.records.size()) {
            report.error = QStringLiteral("no record %1").arg(i);
            return report;
        }
    }
    // A raw manifest lists the records in file order, the order they are packed back in.
    std::vector<int> sortedIndexes;
    if (options.raw && !std::is_sorted(indexes.begin(), indexes.end())) {
        sortedIndexes = indexes;
        std::sort(sortedIndexes.begin(), sortedIndexes.end());
        sortedIndexes.erase(std::unique(sortedIndexes.begin(), sortedIndexes.end()), sortedIndexes.end());
    }
    const std::vector<int>& order = sortedIndexes.empty() ? indexes : sortedIndexes;
    OutputFolder folder;
    folder.path = fileNameBytes(dir);
    folder.newFileMode = 0666 & ~currentUmask();
    folder.fd = openOutputFolder(dir, options.force, report);
    if (folder.fd < 0) return report;

    const std::size_t total = order.size();
    std::vector<Slot> results(total);
    std::mutex mutex;
    QString firstError;

    const auto fail = [&](const QString& why) {
        std::lock_guard lock(mutex);
        if (firstError.isEmpty()) firstError = why;
        return false;
    };
    const auto makeWorker = [&] {
        auto runner = std::make_unique<ConverterRunner>();
        runner->exeDir = options.converter.exeDir;
        runner->fixedDir = options.converter.fixedDir;
        runner->timeLimitMs = options.converter.timeLimitMs;
        return [&, runner = std::move(runner)](std::size_t position) {
            const auto index = static_cast<std::size_t>(order[position]);
            try {
                ExtractedFile file =
                    options.raw ? extractRawRecordFile(db, index) : extractRecordFile(db, index, table, *runner);
                if (!writeFileInto(folder, fileNameBytes(file.fileName), file.bytes, false, options.force)) {
                    const int error = errno;
                    errno = error;
                    return fail(QStringLiteral("could not write %1/%2: %3").arg(dir, file.fileName, writeFailureReason()));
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
                return fail(QStringLiteral("could not extract record %1: not enough memory").arg(index));
            }
            return true;
        };
    };
    const bool cancelled = !shareOutWork(total, options.threads, makeWorker, progress);

    for (Slot& slot : results)
        if (slot.written) report.rows.push_back(std::move(slot.row));
    report.cancelled = cancelled && report.rows.size() < total;

#ifdef __linux__
    // The files first, then the manifest that lists them: a manifest on disk speaks only of
    // files that are there in full.
    ::syncfs(folder.fd);
#endif
    const QByteArray json = options.raw ? rawManifestOf(db, report.rows, options.notes) : manifestJson(report.rows);
    for (const auto& [name, bytes] : {std::pair{kManifestCsvName, manifestCsv(report.rows)},
                                      std::pair{kManifestJsonName, json}}) {
        if (!writeFileInto(folder, fileNameBytes(name), bytes, true, options.force) && firstError.isEmpty())
            firstError = QStringLiteral("could not write %1/%2: %3").arg(dir, name, writeFailureReason());
    }
    ::fsync(folder.fd);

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
