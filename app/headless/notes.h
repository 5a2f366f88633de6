#pragma once
// The notes sidecar: one private note per gid, kept beside the database as PATH + ".notes".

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

// Reads a sidecar into `into`; false when it cannot be opened (usually: there is none).
bool loadNotesFile(const QString& sidecarPath, NotesMap& into);

// The sidecar's bytes: ascending gid, empty notes left out, line breaks written as \n.
QByteArray serializeNotes(const NotesMap& notes);

// Replaces the sidecar atomically (temporary file, flush, rename). False on failure, with
// the old sidecar left as it was.
bool saveNotesFile(const QString& sidecarPath, const NotesMap& notes);

}  // namespace tallow
