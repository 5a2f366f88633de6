#pragma once
// The notes sidecar: one private note per gid, kept beside the database as PATH + ".notes".

#include "core/database.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>

namespace tallow {

// The notes by gid. `asRead` keeps the bytes each note had in the sidecar it was read from
// (between the tab and the line end): a note whose text is still what those bytes read as is
// written back with exactly those bytes (spaces, invalid UTF-8 and all), so that a note nobody
// changed never changes when the sidecar is rewritten for another one.
class NotesMap : public std::map<std::uint32_t, QString> {
public:
    using std::map<std::uint32_t, QString>::map;
    std::map<std::uint32_t, QByteArray> asRead;
};

// The sidecar of a database path (path + ".notes"), or empty for an empty path.
QString notesPathFor(const QString& databasePath);

// Applies the lines of a sidecar to `into` (later lines for a gid replace earlier ones;
// lines that do not fit are skipped). Does not clear `into`.
void parseNotes(const QByteArray& content, NotesMap& into);

// Reads a sidecar into `into`; false when it cannot be opened (usually: there is none) or is
// not a regular file.
bool loadNotesFile(const QString& sidecarPath, NotesMap& into);

// The sidecar's bytes: ascending gid as 8 lowercase hex digits, empty notes left out, line
// breaks written as \n, each line ended by a line feed; an unchanged note as it was read.
QByteArray serializeNotes(const NotesMap& notes);

// Replaces the sidecar safely, as a database is saved: an exclusively created temporary file
// renamed over it, or a write in place where its owner, group or links could not be kept. A
// sidecar's name is derived, never chosen, so a link standing there is never followed: the new
// sidecar replaces the link itself. False on failure, with the old sidecar left as it was and
// the system's reason (or "not a regular file") in `error` when given.
bool saveNotesFile(const QString& sidecarPath, const NotesMap& notes, QString* error = nullptr);

// True when something other than a regular file stands at the sidecar's name (a FIFO, a
// device, a folder, or a link to one of these): no sidecar may be written there.
bool sidecarIsNotRegular(const QString& sidecarPath);

// Applies `changes` (an empty text removes that gid's note) to the sidecar as it is on disk
// now, so that notes written meanwhile by another program stay, and writes it back; `known`
// stands in for a sidecar that cannot be read. `merged` receives the notes as written. False
// when the write failed, with the reason in `error` when given.
bool updateNotesFile(const QString& sidecarPath, const NotesMap& changes, const NotesMap& known, NotesMap& merged,
                     QString* error = nullptr);

struct DatabaseSave {
    bool ok = false;
    QString backupPath;       // the old database, empty for none
    QString notesBackupPath;  // the target's old sidecar, kept as BACKUP + ".notes"; empty for none
    QString error;            // why the save failed
    bool sidecarNotRegular = false;  // refused before anything was written: the target's
                                     // sidecar name holds a FIFO, device or folder
    bool notesOk = true;      // false when the sidecar could not be written or removed; the
                              // database itself was written and is complete
    QString notesError;       // why, in the system's words
};

// Saves `db` to `path` as a new document there: the target's own sidecar, if any, is first
// backed up beside the database's backup, then replaced by `carriedNotes` (when given and not
// empty) or removed, so that no sidecar is left beside a database it does not describe. A
// sidecar name holding something other than a regular file fails the save before anything is
// written. A database that is not on disk, at the end, with the size written fails the save.
DatabaseSave saveDatabaseWithNotes(const Database& db, const QString& path, const NotesMap* carriedNotes);

// True when the file at `path` (links followed), as it is on disk now, has the size of `db`'s
// image: what a save wrote still stands there (a cheap check, no second read). Else false
// with the reason in `error`.
bool writtenAsSaved(const Database& db, const QString& path, QString& error);

// Saves `db` over the file whose notes it keeps: the sidecar is left as it is.
DatabaseSave saveDatabaseKeepingNotes(const Database& db, const QString& path);

}  // namespace tallow
