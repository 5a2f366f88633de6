#pragma once
// The widest text each column of the record table can show, found from the data's extremes
// (largest numbers, distinct type letters and flag bits, longest note) in one pass over the
// records, so that sizing the columns never formats or measures every row.

#include "app/headless/notes.h"
#include "core/database.h"

#include <QLocale>
#include <QStringList>

namespace tallow {

// One text per column of RecordTableModel, in column order. Numbers are formatted with
// `locale`, as the view shows them. A note is cut at `maxNoteChars` characters.
QStringList widestColumnTexts(const Database& db, const NotesMap* notes, const QLocale& locale,
                              int maxNoteChars = 60);

}  // namespace tallow
