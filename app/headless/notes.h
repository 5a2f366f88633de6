#pragma once
// The notes sidecar: one private note per gid, kept beside the database as PATH + ".notes".

#include "core/database.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>

namespace tallow {

using NotesMap = std::map<std::uint32_t, QString>;

// The sidecar of a database path (path + ".notes"), or empty for an empty path.
QString notesPathFor(const QString& databasePath);

// Applies the lines of a sidecar to `into` (later lines for a gid replace earlier ones;
// lines that do not fit are skipped). Does not clear `into`.
void parseNotes(const QByteArray& content, NotesMap& into);

// Reads a sidecar into `into`; false when it cannot be opened (usually: there is none) or is
// not a regular file.
bool loadNotesFile(const QString& sidecarPath, NotesMap& into);

// The sidecar's bytes: ascending gid, empty notes left out, line breaks written as \n.
QByteArray serializeNotes(const NotesMap& notes);

// Replaces the sidecar safely, as a database is saved: an exclusively created temporary file
// renamed over it, or a write in place where its owner, group or links could not be kept; a
// sidecar that is a link is written where it points. False on failure, with the old sidecar
// left as it was; `error` (optional) then receives why.
bool saveNotesFile(const QString& sidecarPath, const NotesMap& notes, QString* error = nullptr);

// Applies `changes` (an empty text removes that gid's note) to the sidecar as it is on disk
// now, so that notes written meanwhile by another program stay, and writes it back; `known`
// stands in for a sidecar that cannot be read. `merged` receives the notes as written. False
// when the write failed, with the reason in `error` (optional).
bool updateNotesFile(const QString& sidecarPath, const NotesMap& changes, const NotesMap& known, NotesMap& merged,
                     QString* error = nullptr);

struct DatabaseSave {
    bool ok = false;
    QString backupPath;       // the old database, empty for none
    QString notesBackupPath;  // the target's old sidecar, kept as BACKUP + ".notes"; empty for none
    QString error;            // why the save failed
    bool notesOk = true;      // false when the sidecar could not be written or removed
    QString notesError;       // why not
};

// Saves `db` to `path` as a new document there: the target's own sidecar, if any, is first
// backed up beside the database's backup, then replaced by `carriedNotes` (when given and not
// empty) or removed, so that no sidecar is left beside a database it does not describe.
DatabaseSave saveDatabaseWithNotes(const Database& db, const QString& path, const NotesMap* carriedNotes);

// Saves `db` over the file whose notes it keeps: the sidecar is left as it is.
DatabaseSave saveDatabaseKeepingNotes(const Database& db, const QString& path);

}  // namespace tallow
