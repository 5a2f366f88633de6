#pragma once
// The widest text each column of the record table can show, found from the data's extremes
// (largest numbers, distinct type letters and flag bits, longest note) in one pass over the
// records, so that sizing the columns never formats or measures every row.

#include "app/headless/notes.h"
#include "core/database.h"

#include <QLocale>
#include <QStringList>

#include <functional>

namespace tallow {

// How wide a text is drawn; by default its length in characters.
using TextWidthFn = std::function<qreal(const QString&)>;

// One text per column of RecordTableModel, in column order. Numbers are formatted with
// `locale`, as the view shows them. A note is cut at `maxNoteChars` characters. Where texts
// of one length differ in width (the flags, whose hex digits and names are not equally wide
// in a proportional font), `width` picks the widest of the texts the data actually holds.
QStringList widestColumnTexts(const Database& db, const NotesMap* notes, const QLocale& locale,
                              int maxNoteChars = 60, const TextWidthFn& width = {});

}  // namespace tallow
