#pragma once
// A whole database as a SQLite database that SQL tools query: tables `records` (one row per
// record, with its decoded payload, note, text and atom listing), `issues` and `header`.

#include "app/headless/extract.h"
#include "app/headless/notes.h"
#include "core/database.h"

#include <QString>

namespace tallow {

class AtomTable;

struct SqliteExportOptions {
    bool force = false;  // replace an existing file at the target
    int threads = 0;     // for the texts and listings; 0: one per core
};

struct SqliteExportReport {
    bool ok = false;
    bool refused = false;    // the target exists, is the database itself, or is not a file
    bool forceWouldWrite = false;  // refused only because the target exists
    bool cancelled = false;  // stopped by the progress callback; nothing left behind
    QString error;           // why it failed, in words fit for a message
    std::size_t records = 0;
    std::size_t issues = 0;
};

// Writes `db` as a SQLite database at `outPath`: in one transaction, to a temporary file in
// a private folder beside the target, renamed into place after the commit, the close and a
// sync. A missing folder is refused before anything is made; on any failure, cancel or
// interrupt (see RemoveOnInterrupt) no file is left behind. Without `options.force` the
// target is never replaced, not even by a file that appeared there during the export. `notes`
// may be null. Never throws: running out of memory is reported like any other failure.
SqliteExportReport exportSqlite(const Database& db, const NotesMap* notes, const AtomTable& table,
                                const QString& outPath, const SqliteExportOptions& options,
                                const ProgressFn& progress = {});

}  // namespace tallow
