#include "app/headless/pack.h"

#include "app/headless/filenames.h"
#include "app/headless/rawmanifest.h"
#include "app/headless/workerthreads.h"
#include "core/inputfile.h"
#include "core/vocabulary.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace tallow {

std::uint8_t typeLetterForFileName(const QString& name) {
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString ext = dot < 0 ? QString() : name.mid(dot + 1).toLower();
    if (ext == QLatin1String("png") || ext == QLatin1String("jpg") || ext == QLatin1String("gif") ||
        ext == QLatin1String("bmp") || ext == QLatin1String("art"))
        return 'p';
    if (ext == QLatin1String("txt")) return 't';
    if (ext == QLatin1String("atoms")) return 'a';
    return 'b';
}

namespace {

// A manifest larger than this is not read (a million records take about 300 MB).
constexpr qint64 kMaxManifestSize = qint64(2) << 30;

struct OpenedFile {
    InputFile input;
    std::uint64_t size = 0;  // as it was when opened
    bool missing = false;
    QString error;  // a refusal, fit for a message
};

// Opens `name` (whose bytes are `bytes`) inside the folder without blocking: a link is followed
// only when it leads to a place inside the folder, and only regular files are accepted.
void openInside(const InputFolder& folder, const QString& name, const QByteArray& bytes, OpenedFile& file) {
    switch (folder.openFile(bytes.toStdString(), file.input)) {
    case InputFolder::Opened::Missing:
        file.missing = true;
        return;
    case InputFolder::Opened::LinkOutside:
        file.error = QStringLiteral("%1 is a link that leads outside the folder").arg(name);
        return;
    case InputFolder::Opened::Failed:
        file.error = QStringLiteral("%1: %2").arg(name, systemReason(errno));
        return;
    case InputFolder::Opened::File:
        break;
    }
    if (!file.input.isRegular()) file.error = QStringLiteral("%1: not a regular file").arg(name);
    file.size = file.input.size();
}

QString overLimitText(const QString& name, std::uint64_t size) {
    return QStringLiteral("%1: a payload of %2 bytes is over the format's limit of %3 bytes")
        .arg(name, QString::number(size), QString::number(kMaxPayloadSize));
}

// Reads the whole regular file; false with `error` set.
bool readWhole(OpenedFile& file, const QString& name, Bytes& out, QString& error) {
    const std::uint64_t size = file.size;
    if (size > kMaxPayloadSize) {
        error = overLimitText(name, size);
        return false;
    }
    // One byte more than the size, to see the end without growing; a file that grows while it
    // is read is read to its end, within the limit.
    out.resize(static_cast<std::size_t>(size) + 1);
    std::size_t done = 0;
    bool grown = false;
    for (;;) {
        if (done == out.size()) {
            if (out.size() >= kMaxPayloadSize + 1) break;
            out.resize(std::min<std::uint64_t>(out.size() + 65536, kMaxPayloadSize + 1));
            grown = true;
        }
        const long long n = file.input.read(out.data() + done, out.size() - done);
        if (n < 0) {
            error = QStringLiteral("could not read %1: %2").arg(name, systemReason(errno));
            return false;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    if (grown) out.shrink_to_fit();
    if (done > kMaxPayloadSize) {
        error = overLimitText(name, done);
        return false;
    }
    return true;
}

// A block of memory that the payloads read into it point into.
class ArenaBlock final : public SharedBuffer {
public:
    explicit ArenaBlock(std::size_t size) : bytes_(new std::uint8_t[size]), size_(size) {}  // not cleared
    const std::uint8_t* data() const override { return bytes_.get(); }
    std::size_t size() const override { return size_; }
    std::uint8_t* bytes() { return bytes_.get(); }

private:
    std::unique_ptr<std::uint8_t[]> bytes_;
    std::size_t size_;
};

// Where one worker reads its files: one allocation for many small files instead of one each,
// and no clearing of memory that a read fills at once.
class ReadArena {
public:
    // Room for `size` bytes, good until the next call.
    std::uint8_t* room(std::size_t size) {
        if (!block_ || block_->size() - used_ < size) {
            block_ = std::make_shared<ArenaBlock>(size > kBlockSize / 4 ? size : kBlockSize);
            used_ = 0;
        }
        return block_->bytes() + used_;
    }
    // The first `size` bytes of the last room, as a payload; the rest of the room is free again.
    Payload take(std::size_t size) {
        Payload payload(block_, used_, size);
        used_ += size;
        return payload;
    }

private:
    static constexpr std::size_t kBlockSize = std::size_t(4) << 20;
    std::shared_ptr<ArenaBlock> block_;
    std::size_t used_ = 0;
};

// Reads the whole regular file into the arena; false with `error` set. One read normally does
// it: a regular file that gives fewer bytes than asked for is at its end. A file that grew
// since it was opened is read again from the start, to its end.
bool readInto(OpenedFile& file, const QString& name, ReadArena& arena, Payload& out, QString& error) {
    if (file.size > kMaxPayloadSize) {
        error = overLimitText(name, file.size);
        return false;
    }
    const std::size_t want = static_cast<std::size_t>(file.size) + 1;
    std::uint8_t* const room = arena.room(want);
    std::size_t done = 0;
    while (done < want) {
        const long long n = file.input.read(room + done, want - done);
        if (n < 0) {
            error = QStringLiteral("could not read %1: %2").arg(name, systemReason(errno));
            return false;
        }
        done += static_cast<std::size_t>(n);
        if (n == 0 || done < want) break;
    }
    if (done < want) {
        out = arena.take(done);
        return true;
    }
    Bytes bytes;
    if (!file.input.rewind()) {
        error = QStringLiteral("could not read %1: %2").arg(name, systemReason(errno));
        return false;
    }
    if (!readWhole(file, name, bytes, error)) return false;
    out = Payload(std::move(bytes));
    return true;
}

// Codes a payload just read (the enc bit's coding) where it lies: its bytes are its own until
// it is handed on.
void codeInPlace(Payload& payload) {
    auto* bytes = const_cast<std::uint8_t*>(payload.data());
    for (std::size_t i = 0; i < payload.size(); ++i) bytes[i] ^= kEncMask;
}

// True when the SHA-256 of `bytes` is the lower-case hex `hex`.
bool hasSha256(ByteView bytes, const QByteArray& hex) {
    if (hex.size() != 64) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const QByteArrayView digest = hash.resultView();
    static constexpr char kDigits[] = "0123456789abcdef";
    for (qsizetype i = 0; i < digest.size(); ++i) {
        const auto byte = static_cast<unsigned char>(digest[i]);
        if (hex[2 * i] != kDigits[byte >> 4] || hex[2 * i + 1] != kDigits[byte & 15]) return false;
    }
    return true;
}

bool readManifest(const InputFolder& folder, const QString& dir, RawManifest& manifest, QString& error) {
    const QString name = QStringLiteral("manifest.json");
    OpenedFile file;
    openInside(folder, name, fileNameBytes(name), file);
    if (file.missing) {
        error = QStringLiteral("%1 holds no manifest.json").arg(dir);
        return false;
    }
    if (!file.error.isEmpty()) {
        error = file.error;
        return false;
    }
    if (file.size > static_cast<std::uint64_t>(kMaxManifestSize)) {
        error = QStringLiteral("manifest.json is too large (%1 bytes)").arg(file.size);
        return false;
    }
    ReadArena arena;
    Payload bytes;
    if (!readInto(file, name, arena, bytes, error)) return false;
    if (!parseRawManifest(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())), manifest, error))
        return false;
    if (!manifest.complete) {
        error = QStringLiteral("the manifest lists only some records (\"complete\": false, an extraction with "
                               "--filter or --type): it cannot be packed back");
        return false;
    }
    return true;
}

// What a worker made of one manifest record.
struct Slot {
    bool missing = false;
    bool edited = false;
    std::uint64_t newSize = 0;
    QString error;
    Payload payload;
    QByteArray name;  // the file name's bytes
};

// Reads the manifest's files on every core; false when the work was cancelled.
bool readRecordFiles(const InputFolder& folder, const RawManifest& manifest, const PackOptions& options,
                     const ProgressFn& progress, std::vector<Slot>& pieces) {
    pieces.resize(manifest.records.size());
    std::atomic<std::uint64_t> imageSize{25};
    const auto makeWorker = [&] {
        return [&, arena = ReadArena()](std::size_t i) mutable {
            const RawManifestRecord& entry = manifest.records[i];
            Slot& slot = pieces[i];
            slot.name = fileNameBytes(entry.file);
            OpenedFile file;
            openInside(folder, entry.file, slot.name, file);
            if (file.missing) {
                slot.missing = true;
                if (!options.dropMissing) slot.error = QStringLiteral("missing: %1").arg(entry.file);
            } else if (file.error.isEmpty() && readInto(file, entry.file, arena, slot.payload, file.error)) {
                const std::uint64_t size = slot.payload.size();
                if (imageSize.fetch_add(26 + size) + 26 + size > 0xFFFFFFFFull)
                    slot.error = QStringLiteral("the packed database would pass 4 GiB (at %1)").arg(entry.file);
                slot.newSize = size;
                slot.edited = size != entry.fileSize || !hasSha256(slot.payload, entry.payloadSha256);
                if (entry.flags & kFlagEnc) codeInPlace(slot.payload);
            }
            if (slot.error.isEmpty()) slot.error = file.error;
            return slot.error.isEmpty();
        };
    };
    return shareOutWork(manifest.records.size(), options.threads, makeWorker, progress);
}

// The plain names of the folder that are not `listed` (the manifest's files), in byte order; hidden
// names and the manifests themselves are passed over.
bool unlistedNames(const InputFolder& folder, std::vector<QByteArray> listed, std::vector<QString>& names,
                   QString& error) {
    listed.push_back("manifest.json");
    listed.push_back("manifest.csv");
    std::sort(listed.begin(), listed.end());
    std::vector<std::string> all;
    if (!folder.names(all)) {
        error = QStringLiteral("could not read the folder: %1").arg(systemReason(errno));
        return false;
    }
    std::vector<QByteArray> found;
    for (const std::string& entry : all) {
        if (entry[0] == '.') continue;
        const QByteArray name = QByteArray::fromStdString(entry);
        if (!std::binary_search(listed.begin(), listed.end(), name)) found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    for (const QByteArray& name : found) names.push_back(fileNameFromBytes(name));
    return true;
}

// The gid named in "…-0xGID.EXT", if any.
bool gidFromName(const QString& name, std::uint32_t& gid) {
    static const QRegularExpression pattern(QStringLiteral("-0x([0-9A-Fa-f]{1,8})\\.[^.]*$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch()) return false;
    bool ok = false;
    gid = match.captured(1).toUInt(&ok, 16);
    return ok;
}

bool addUnlisted(const InputFolder& folder, const std::vector<QString>& names, PackResult& result) {
    Database& db = result.database;
    std::uint64_t nextGid = 0;
    for (const Record& r : db.records) nextGid = std::max<std::uint64_t>(nextGid, std::uint64_t(r.gid) + 1);
    std::uint64_t imageSize = 25;
    for (const Record& r : db.records) imageSize += 26 + r.payload.size();
    for (const QString& name : names) {
        OpenedFile file;
        openInside(folder, name, fileNameBytes(name), file);
        if (file.missing) continue;  // gone since the folder was read
        Bytes bytes;
        if (!file.error.isEmpty() || !readWhole(file, name, bytes, file.error)) {
            result.error = file.error;
            return false;
        }
        imageSize += 26 + bytes.size();
        if (imageSize > 0xFFFFFFFFull) {
            result.error = QStringLiteral("the packed database would pass 4 GiB (at %1)").arg(name);
            return false;
        }
        std::uint32_t gid = 0;
        if (!gidFromName(name, gid)) {
            if (nextGid > 0xFFFFFFFFull) {
                result.error = QStringLiteral("%1: no gid is left above the largest one").arg(name);
                return false;
            }
            gid = static_cast<std::uint32_t>(nextGid);
        }
        nextGid = std::max<std::uint64_t>(nextGid, std::uint64_t(gid) + 1);
        const std::uint8_t letter = typeLetterForFileName(name);
        PackAdded added{name, db.records.size(), gid, letter, bytes.size()};
        db.records.push_back(makeRecord(gid, letter, Payload(std::move(bytes))));
        result.added.push_back(std::move(added));
    }
    return true;
}

PackResult packChecked(const QString& dir, const PackOptions& options, const ProgressFn& progress) {
    PackResult result;
    InputFolder folder;
    const QByteArray path = fileNameBytes(dir);
    if (!folder.open(path.toStdString())) {
        result.error = QStringLiteral("could not open %1: %2").arg(dir, systemReason(errno));
        return result;
    }

    RawManifest manifest;
    if (!readManifest(folder, dir, manifest, result.error)) return result;

    std::vector<Slot> pieces;
    if (!readRecordFiles(folder, manifest, options, progress, pieces)) {
        result.cancelled = true;
        return result;
    }
    for (const Slot& slot : pieces) {
        if (!slot.error.isEmpty()) {
            result.error = slot.error;
            return result;
        }
    }

    Database& db = result.database;
    db.header = manifest.header;
    db.valid = true;
    db.records.reserve(manifest.records.size());
    std::vector<QByteArray> listed;
    listed.reserve(pieces.size() + 2);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const RawManifestRecord& entry = manifest.records[i];
        Slot& slot = pieces[i];
        listed.push_back(std::move(slot.name));
        if (slot.missing) {
            result.dropped.push_back({entry.index, entry.gid, entry.file});
            continue;
        }
        if (slot.edited) result.replaced.push_back({entry.index, entry.gid, entry.file, entry.fileSize, slot.newSize});
        Record r;
        r.gid = entry.gid;
        r.flags = entry.flags;
        r.aux1 = entry.aux1;
        r.aux2 = entry.aux2;
        r.offset = entry.offset;
        r.length = static_cast<std::uint32_t>(slot.payload.size());
        r.payload = std::move(slot.payload);
        db.records.push_back(std::move(r));
    }
    pieces.clear();

    std::vector<QString> unlisted;
    if (!unlistedNames(folder, std::move(listed), unlisted, result.error)) return result;
    if (options.add) {
        if (!addUnlisted(folder, unlisted, result)) return result;
    } else {
        result.unlisted = std::move(unlisted);
    }
    result.notes = std::move(manifest.notes);
    result.ok = true;
    return result;
}

}  // namespace

PackResult packFolder(const QString& dir, const PackOptions& options, const ProgressFn& progress) {
    try {
        return packChecked(dir, options, progress);
    } catch (const std::bad_alloc&) {
        PackResult result;
        result.error = QStringLiteral("could not pack %1: not enough memory").arg(dir);
        return result;
    } catch (const std::exception& e) {
        PackResult result;
        result.error = QStringLiteral("could not pack %1: %2").arg(dir, QString::fromLocal8Bit(e.what()));
        return result;
    }
}

QStringList packReportLines(const PackResult& result) {
    QStringList lines;
    const auto gid = [](std::uint32_t g) { return QString::fromStdString(gidText(g)); };
    for (const PackReplaced& r : result.replaced)
        lines << QStringLiteral("replaced idx %1 gid %2: %3 -> %4 bytes")
                     .arg(r.index)
                     .arg(gid(r.gid))
                     .arg(r.oldSize)
                     .arg(r.newSize);
    for (const PackDropped& d : result.dropped)
        lines << QStringLiteral("dropped (missing): %1 (idx %2 gid %3)").arg(d.file, QString::number(d.index), gid(d.gid));
    for (const QString& name : result.unlisted) lines << QStringLiteral("not in the manifest: %1").arg(name);
    for (const PackAdded& a : result.added)
        lines << QStringLiteral("added %1 as idx %2 gid %3 (%4, %5 bytes)")
                     .arg(a.file, QString::number(a.index), gid(a.gid), QString::fromStdString(typeName(a.typeLetter)),
                          QString::number(a.size));
    return lines;
}

}  // namespace tallow
