#include "app/headless/sqliteexport.h"

#include "app/headless/filenames.h"
#include "app/headless/workerthreads.h"

#include "atoms/atomtable.h"
#include "core/inputfile.h"
#include "core/platformfs.h"
#include "core/safefile.h"
#include "core/vocabulary.h"

#include <QFile>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cerrno>
#include <future>
#include <new>
#include <system_error>
#include <string>
#include <thread>
#include <vector>

// For the writeback on Linux.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tallow {
namespace {

constexpr std::size_t kBatch = 8192;

const char* const kSchema =
    "CREATE TABLE header(word INTEGER PRIMARY KEY, value INTEGER NOT NULL);"
    "CREATE TABLE issues(file_pos INTEGER NOT NULL, text TEXT NOT NULL);"
    "CREATE TABLE records("
    " idx INTEGER PRIMARY KEY, gid INTEGER NOT NULL, gid_hex TEXT NOT NULL, type TEXT NOT NULL,"
    " type_letter TEXT NOT NULL, flags INTEGER NOT NULL, flag_names TEXT NOT NULL, length INTEGER NOT NULL,"
    " offset INTEGER NOT NULL, file_pos INTEGER NOT NULL, payload BLOB NOT NULL, enc INTEGER NOT NULL,"
    " note TEXT, text TEXT, atoms TEXT);";

// Made after the rows are in: sorting the finished table is far quicker than keeping the
// indexes in order row by row.
const char* const kIndexes =
    "CREATE INDEX records_gid ON records(gid);"
    "CREATE INDEX records_type ON records(type);";

// Everything a row needs beyond the record itself, made for a batch of records on several
// threads so that the thread that writes the database only binds and steps.
struct PreparedBatch {
    std::size_t begin = 0;
    std::vector<Bytes> decoded;       // decoded payloads of records with the enc bit, else empty
    std::vector<QByteArray> text;     // text records' text as UTF-8, unless...
    std::vector<char> textIsPayload;  // ...the payload is UTF-8 already and serves as it is
    std::vector<QByteArray> atoms;    // atom records' listing
    std::vector<std::string> gidHex, type, flags;
    std::vector<QByteArray> note;
    std::vector<char> hasNote;
};

PreparedBatch prepareBatch(const Database& db, const NotesMap* notes, const AtomTable& table, std::size_t begin,
                           unsigned threads) {
    const std::size_t end = std::min(db.records.size(), begin + kBatch);
    const std::size_t count = end - begin;
    PreparedBatch batch;
    batch.begin = begin;
    batch.decoded.resize(count);
    batch.text.resize(count);
    batch.atoms.resize(count);
    batch.textIsPayload.resize(count);
    batch.gidHex.resize(count);
    batch.type.resize(count);
    batch.flags.resize(count);
    batch.note.resize(count);
    batch.hasNote.resize(count);
    auto work = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            const Record& r = db.records[i];
            const std::size_t k = i - begin;
            if (r.flags & kFlagEnc) batch.decoded[k] = decodedPayload(r);
            const ByteView payload = (r.flags & kFlagEnc) ? ByteView(batch.decoded[k]) : r.payload.view();
            if (r.typeLetter() == 't') {
                batch.textIsPayload[k] = isValidUtf8(payload);
                if (!batch.textIsPayload[k]) batch.text[k] = decodeRecordText(payload).toUtf8();
            } else if (r.typeLetter() == 'a') {
                batch.atoms[k] = atomListingUtf8(payload, table);
            }
            batch.gidHex[k] = gidText(r.gid);
            batch.type[k] = typeName(r);
            batch.flags[k] = flagNames(r);
            if (notes != nullptr) {
                const auto note = notes->find(r.gid);
                if (note != notes->end()) {
                    batch.note[k] = note->second.toUtf8();
                    batch.hasNote[k] = 1;
                }
            }
        }
    };
    // Pieces of the batch go to whichever thread is free, so that the threads the system
    // grants do all of it however many that is.
    constexpr std::size_t kPiece = 256;
    const std::size_t pieces = (count + kPiece - 1) / kPiece;
    std::atomic<std::size_t> nextPiece{0};
    const auto share = [&] {
        for (std::size_t p; (p = nextPiece.fetch_add(1)) < pieces;)
            work(begin + p * kPiece, begin + std::min(count, (p + 1) * kPiece));
    };
    WorkerThreads helpers([&] { nextPiece.store(pieces); });
    const std::size_t parts = std::max<std::size_t>(1, std::min<std::size_t>(threads, count / kPiece));
    for (std::size_t p = 1; p < parts && helpers.start(share); ++p) {
    }
    helpers.run(share);
    helpers.join();
    helpers.rethrow();
    return batch;
}

// The batch from `begin` made on a thread of its own, or else (no thread to be had) when it
// is asked for.
std::future<PreparedBatch> prepareLater(const Database& db, const NotesMap* notes, const AtomTable& table,
                                        std::size_t begin, unsigned threads) {
    try {
        return std::async(std::launch::async, prepareBatch, std::cref(db), notes, std::cref(table), begin, threads);
    } catch (const std::system_error&) {
        return std::async(std::launch::deferred, prepareBatch, std::cref(db), notes, std::cref(table), begin, threads);
    }
}

// Starts writing the growing file to disk while it is being made, so that the sync at the
// end finds little left to wait for. Only starts writeback; never blocks on it.
class Writeback {
public:
    explicit Writeback(const QByteArray& path) {
#ifdef __linux__
        fd_ = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        try {
            if (fd_ >= 0) thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No thread for it: the final sync does all the writing.
        }
#else
        Q_UNUSED(path);
#endif
    }
    ~Writeback() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();
        if (fd_ >= 0) ::close(fd_);
    }

private:
    void run() {
#ifdef __linux__
        constexpr off_t kStep = 32 << 20;
        off_t started = 0;
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(50), [this] { return stop_; })) {
            struct stat st {};
            if (::fstat(fd_, &st) != 0 || st.st_size - started < kStep) continue;
            ::sync_file_range(fd_, started, st.st_size - started, SYNC_FILE_RANGE_WRITE);
            started = st.st_size;
        }
#endif
    }

    int fd_ = -1;
    bool stop_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::thread thread_;
};

class Exporter {
public:
    Exporter(const Database& db, const NotesMap* notes, const AtomTable& table, unsigned threads)
        : db_(db), notes_(notes), table_(table), threads_(threads) {}
    ~Exporter() {
        if (insert_) sqlite3_finalize(insert_);
        if (sqlite_) sqlite3_close_v2(sqlite_);
    }

    // Writes everything into a new database file at `path`; false with error() on failure.
    bool write(const QByteArray& path, const ProgressFn& progress, bool& cancelled) {
        // Memory statistics cost a global lock per allocation; nothing here reads them. (Only
        // possible before the library's first use; later it is refused and changes nothing.)
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        // The connection never leaves this thread.
        if (sqlite3_open_v2(path.constData(), &sqlite_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK)
            return failed();
        Writeback writeback(path);
        // A fresh private file that is renamed into place only when complete: no journal and
        // no syncs are needed while it is written; it is synced once at the end. Rows are only
        // ever appended, so a small cache is enough, and it spares the faults of filling a big
        // one; nothing was ever deleted from this file, so freed pages need no clearing.
        if (!exec("PRAGMA page_size=65536; PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                  "PRAGMA locking_mode=EXCLUSIVE; PRAGMA temp_store=MEMORY; PRAGMA cache_size=-4096;"
                  "PRAGMA secure_delete=OFF; BEGIN;") ||
            !exec(kSchema) || !writeHeader() || !writeIssues())
            return false;
        if (sqlite3_prepare_v3(sqlite_, "INSERT INTO records VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)", -1,
                               SQLITE_PREPARE_PERSISTENT, &insert_, nullptr) != SQLITE_OK)
            return failed();

        const std::size_t total = db_.records.size();
        std::future<PreparedBatch> next;
        if (total > 0) next = prepareLater(db_, notes_, table_, 0, threads_);
        for (std::size_t begin = 0; begin < total; begin += kBatch) {
            const PreparedBatch batch = next.get();
            if (begin + kBatch < total) next = prepareLater(db_, notes_, table_, begin + kBatch, threads_);
            const std::size_t end = std::min(total, begin + kBatch);
            for (std::size_t i = begin; i < end; ++i)
                if (!insertRecord(i, batch)) {
                    if (next.valid()) next.wait();
                    return false;
                }
            if (progress && !progress(end, total)) {
                if (next.valid()) next.wait();
                cancelled = true;
                return false;
            }
        }
        // The sorts behind the indexes may use a few helper threads; they read the table in
        // order, so a small cache serves them best here too.
        if (!exec("PRAGMA threads=4; PRAGMA cache_size=-1024;") || !exec(kIndexes) || !exec("COMMIT;")) return false;
        sqlite3_finalize(insert_);
        insert_ = nullptr;
        if (sqlite3_close(sqlite_) != SQLITE_OK) return failed();
        sqlite_ = nullptr;
        return true;
    }

    const QString& error() const { return error_; }

private:
    bool failed() {
        if (sqlite_ == nullptr) {
            error_ = QStringLiteral("not enough memory");
            return false;
        }
        // The system's reason where the system refused: SQLite words a full disk as its own
        // "database or disk is full" (and keeps no errno for it).
        const int code = sqlite3_extended_errcode(sqlite_) & 0xFF;
        const int systemErrno = sqlite3_system_errno(sqlite_);
        if (code == SQLITE_FULL) error_ = systemReason(ENOSPC);
        else if ((code == SQLITE_IOERR || code == SQLITE_CANTOPEN) && systemErrno != 0) error_ = systemReason(systemErrno);
        else error_ = QString::fromUtf8(sqlite3_errmsg(sqlite_));
        return false;
    }
    bool exec(const char* sql) { return sqlite3_exec(sqlite_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || failed(); }

    bool writeHeader() {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(sqlite_, "INSERT INTO header VALUES(?,?)", -1, &stmt, nullptr) != SQLITE_OK)
            return failed();
        bool ok = true;
        for (std::size_t w = 0; w < db_.header.size() && ok; ++w) {
            sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(w));
            sqlite3_bind_int64(stmt, 2, db_.header[w]);
            ok = sqlite3_step(stmt) == SQLITE_DONE;
            sqlite3_reset(stmt);
        }
        if (!ok) failed();
        sqlite3_finalize(stmt);
        return ok;
    }

    bool writeIssues() {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(sqlite_, "INSERT INTO issues VALUES(?,?)", -1, &stmt, nullptr) != SQLITE_OK)
            return failed();
        bool ok = true;
        for (const ParseIssue& issue : db_.issues) {
            sqlite3_bind_int64(stmt, 1, static_cast<sqlite3_int64>(issue.filePos));
            sqlite3_bind_text(stmt, 2, issue.text.data(), static_cast<int>(issue.text.size()), SQLITE_STATIC);
            ok = sqlite3_step(stmt) == SQLITE_DONE;
            sqlite3_reset(stmt);
            if (!ok) break;
        }
        if (!ok) failed();
        sqlite3_finalize(stmt);
        return ok;
    }

    bool bindText(int column, const QByteArray& text) {
        return sqlite3_bind_text64(insert_, column, text.constData(), static_cast<sqlite3_uint64>(text.size()),
                                   SQLITE_STATIC, SQLITE_UTF8) == SQLITE_OK;
    }
    // The bytes must live until the row is stepped.
    bool bindText(int column, const char* text, std::size_t size) {
        return sqlite3_bind_text64(insert_, column, size == 0 ? "" : text, size, SQLITE_STATIC, SQLITE_UTF8) ==
               SQLITE_OK;
    }
    bool bindText(int column, const std::string& text) { return bindText(column, text.data(), text.size()); }

    bool insertRecord(std::size_t i, const PreparedBatch& batch) {
        const Record& r = db_.records[i];
        const std::size_t k = i - batch.begin;
        const bool enc = (r.flags & kFlagEnc) != 0;
        const ByteView payload = enc ? ByteView(batch.decoded[k]) : r.payload.view();
        static const char kEmpty = 0;  // a zero-length blob needs a pointer; null would bind NULL
        // The type letter as a one-character text: a Latin-1 character in UTF-8.
        const std::uint8_t l = r.typeLetter();
        const char letter[2] = {static_cast<char>(l < 0x80 ? l : 0xC0 | (l >> 6)), static_cast<char>(0x80 | (l & 0x3F))};
        const bool hasNote = batch.hasNote[k] != 0;
        bool ok = sqlite3_bind_int64(insert_, 1, static_cast<sqlite3_int64>(i)) == SQLITE_OK &&
                  sqlite3_bind_int64(insert_, 2, r.gid) == SQLITE_OK && bindText(3, batch.gidHex[k]) &&
                  bindText(4, batch.type[k]) && bindText(5, letter, l < 0x80 ? 1 : 2) &&
                  sqlite3_bind_int(insert_, 6, r.flags) == SQLITE_OK && bindText(7, batch.flags[k]) && sqlite3_bind_int64(insert_, 8, r.length) == SQLITE_OK &&
                  sqlite3_bind_int64(insert_, 9, r.offset) == SQLITE_OK &&
                  sqlite3_bind_int64(insert_, 10, r.filePos) == SQLITE_OK &&
                  sqlite3_bind_blob64(insert_, 11, payload.empty() ? static_cast<const void*>(&kEmpty) : payload.data(), payload.size(),
                                      SQLITE_STATIC) == SQLITE_OK &&
                  sqlite3_bind_int(insert_, 12, enc ? 1 : 0) == SQLITE_OK;
        ok = ok && (hasNote ? bindText(13, batch.note[k]) : sqlite3_bind_null(insert_, 13) == SQLITE_OK);
        if (r.typeLetter() != 't') ok = ok && sqlite3_bind_null(insert_, 14) == SQLITE_OK;
        else if (batch.textIsPayload[k]) ok = ok && bindText(14, reinterpret_cast<const char*>(payload.data()), payload.size());
        else ok = ok && bindText(14, batch.text[k]);
        ok = ok && (r.typeLetter() == 'a' ? bindText(15, batch.atoms[k]) : sqlite3_bind_null(insert_, 15) == SQLITE_OK);
        ok = ok && sqlite3_step(insert_) == SQLITE_DONE;
        sqlite3_reset(insert_);
        return ok || failed();
    }

    const Database& db_;
    const NotesMap* notes_;
    const AtomTable& table_;
    unsigned threads_;
    sqlite3* sqlite_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
    QString error_;
};

// The folder part and the name part of a path, as bytes.
std::pair<QByteArray, QByteArray> splitPath(const QByteArray& path) {
    const std::size_t separator = lastSeparator(path.toStdString());
    if (separator == std::string::npos) return {QByteArray("."), path};
    const auto slash = static_cast<qsizetype>(separator);
    return {slash == 0 ? QByteArray("/") : path.left(slash), path.mid(slash + 1)};
}

// A folder of our own beside the target, where nobody else can put or swap a file, holding
// the database while it is made. Removed with its files when this ends (and by an interrupt
// before that), except for the database once it was moved into place.
class PrivateFolder {
public:
    // Makes the folder for the target `folder`/`name`; false with errno set.
    bool make(const QByteArray& folder, const QByteArray& name) {
        static constexpr char kSuffix[] = ".tmp-XXXXXX";
        // "." + name + suffix must fit the folder's name limit.
        const std::string fitted = fittingName((folder + '/' + name).toStdString(), 1 + sizeof kSuffix - 1);
        const std::string shortName = fitted.substr(lastSeparator(fitted) + 1);
        QByteArray path = folder + "/." + QByteArray::fromStdString(shortName) + kSuffix;
        // An interrupt between making the folder and registering it would leave it behind:
        // the registration comes before an interrupt can act.
        std::string made = path.toStdString();
        return makeUniqueFolder(made, [&] {
            path_ = QByteArray::fromStdString(made);
            file_ = path_ + "/export.sqlite";
            journal_ = file_ + "-journal";
            folderCleanup_.remember(path_.toStdString(), RemoveOnInterrupt::Kind::Folder);
            fileCleanup_.remember(file_.toStdString());
            journalCleanup_.remember(journal_.toStdString());
        });
    }
    ~PrivateFolder() {
        if (path_.isEmpty()) return;
        if (!moved_) removeFile(file_.toStdString());
        removeFile(journal_.toStdString());
        removeFolder(path_.toStdString());
    }
    const QByteArray& file() const { return file_; }
    // The database now stands at the target: the file name is no longer ours to remove.
    void moved() {
        moved_ = true;
        fileCleanup_.forget();
    }

private:
    QByteArray path_, file_, journal_;
    bool moved_ = false;
    RemoveOnInterrupt folderCleanup_, fileCleanup_, journalCleanup_;
};

// Replaces the existing file `out` with the bytes of the finished file `temp` through the
// safe replacement; false with the reason in `error`.
bool replaceWithCopyOf(const QByteArray& temp, const QByteArray& out, QString& error) {
    InputFile in;
    if (!in.open(temp.toStdString())) {
        error = systemReason(errno);
        return false;
    }
    int readErrno = 0;
    ReplaceRequest request;
    request.path = out.toStdString();
    // From the start at every call: the replacement may ask for the content more than once.
    request.produce = [&in, &readErrno](ByteSink& sink) {
        if (!in.rewind()) {
            readErrno = errno;
            return false;
        }
        std::vector<std::uint8_t> buffer(1 << 20);
        for (;;) {
            const long long n = in.read(buffer.data(), buffer.size());
            if (n < 0) {
                readErrno = errno;
                return false;
            }
            if (n == 0) return true;
            if (!sink.put(buffer.data(), static_cast<std::size_t>(n))) return false;
        }
    };
    ReplaceResult result;
    const bool ok = replaceFileSafely(request, result);
    in.close();
    if (!ok) error = readErrno != 0 ? systemReason(readErrno) : QString::fromStdString(result.error);
    return ok;
}

SqliteExportReport exportChecked(const Database& db, const NotesMap* notes, const AtomTable& table,
                                 const QString& outPath, const SqliteExportOptions& options,
                                 const ProgressFn& progress) {
    SqliteExportReport report;
    const QByteArray out = fileNameBytes(outPath);
    const auto [folder, name] = splitPath(out);
    auto refuse = [&](const QString& why) {
        report.refused = true;
        report.error = why;
        return report;
    };
    if (name.isEmpty() || name == "." || name == "..") return refuse(QStringLiteral("%1 is not a file name").arg(outPath));

    const PathKind folderKind = pathKind(folder.toStdString());
    if (folderKind == PathKind::Missing)
        return refuse(QStringLiteral("could not write %1: %2").arg(outPath, systemReason(errno ? errno : ENOENT)));
    if (folderKind != PathKind::Folder)
        return refuse(QStringLiteral("could not write %1: %2").arg(outPath, systemReason(ENOTDIR)));
    if (isReservedDeviceName(out.toStdString()))
        return refuse(QStringLiteral("%1 is a device name the system keeps for itself").arg(outPath));
    const PathKind targetKind = pathKind(out.toStdString());
    const bool replacing = targetKind != PathKind::Missing;
    if (replacing) {
        if (targetKind != PathKind::File) return refuse(QStringLiteral("%1 is not a regular file").arg(outPath));
        if (sameFile(out.toStdString(), db.path)) return refuse(QStringLiteral("%1 is the database being exported").arg(outPath));
        if (!options.force) {
            report.forceWouldWrite = true;
            return refuse(QStringLiteral("%1 exists").arg(outPath));
        }
    }

    PrivateFolder work;
    if (!work.make(folder, name)) {
        report.error = QStringLiteral("could not write %1: %2").arg(outPath, systemReason(errno));
        return report;
    }
    const QByteArray& temp = work.file();

    // Made here, empty, so that it exists from the start for the writeback that follows it.
    if (!createNewFile(temp.toStdString())) {
        report.error = QStringLiteral("could not write %1: %2").arg(outPath, systemReason(errno));
        return report;
    }

    const unsigned threads = options.threads > 0 ? static_cast<unsigned>(options.threads)
                                                 : std::max(1u, std::thread::hardware_concurrency());
    bool cancelled = false;
    QString error;
    {
        Exporter exporter(db, notes, table, threads);
        if (!exporter.write(temp, progress, cancelled)) error = exporter.error();
    }
    if (cancelled) {
        report.cancelled = true;
        return report;
    }
    if (error.isEmpty() && !syncFile(temp.toStdString())) error = systemReason(errno);
    if (error.isEmpty() && replacing) {
        // The file replaced keeps its owner, group, mode and links, and a link at OUT is
        // followed, as when a database is saved.
        if (!replaceWithCopyOf(temp, out, error)) {
            report.error = QStringLiteral("could not write %1: %2").arg(outPath, error);
            return report;
        }
        report.ok = true;
        report.records = db.records.size();
        report.issues = db.issues.size();
        return report;
    }
    // Without --force a file that appeared at the target since the check above stays.
    if (error.isEmpty() && !movePathIntoPlace(temp.toStdString(), out.toStdString(), options.force)) {
        if (errno == EEXIST && !options.force) {
            report.forceWouldWrite = true;
            return refuse(QStringLiteral("%1 exists").arg(outPath));
        }
        error = systemReason(errno);
    }
    if (!error.isEmpty()) {
        report.error = QStringLiteral("could not write %1: %2").arg(outPath, error);
        return report;
    }
    work.moved();
    syncFolderOf(out.toStdString());
    report.ok = true;
    report.records = db.records.size();
    report.issues = db.issues.size();
    return report;
}

}  // namespace

SqliteExportReport exportSqlite(const Database& db, const NotesMap* notes, const AtomTable& table,
                                const QString& outPath, const SqliteExportOptions& options, const ProgressFn& progress) {
    // Whatever was made is gone by the time an exception gets here.
    SqliteExportReport report;
    try {
        return exportChecked(db, notes, table, outPath, options, progress);
    } catch (const std::bad_alloc&) {
        report.error = QStringLiteral("could not write %1: not enough memory").arg(outPath);
    } catch (const std::exception& e) {
        report.error = QStringLiteral("could not write %1: %2").arg(outPath, QString::fromLocal8Bit(e.what()));
    }
    return report;
}

}  // namespace tallow
