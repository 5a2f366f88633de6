#pragma once
// File names are bytes. Qt 6 decodes them as UTF-8 and replaces whatever is not, so a name
// that is not UTF-8 would not survive the trip into a QString and back to the system. These
// keep every byte: a byte that is not part of valid UTF-8 is held as the lone surrogate
// U+DC80 + (byte - 0x80), which valid UTF-8 never produces.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <filesystem>
#include <string>

namespace tallow {

// The name as text, every byte kept (see above).
QString fileNameFromBytes(QByteArrayView bytes);

// The exact bytes fileNameFromBytes() was given; ordinary text becomes UTF-8.
QByteArray fileNameBytes(const QString& name);

// A path as the system's file functions take it: its fileNameBytes() (on Windows, where the
// file functions widen UTF-8 to UTF-16, its UTF-8).
std::string nativePath(const QString& path);

// The same path for std::filesystem, which would read a plain string in the ANSI code page
// on Windows: given as UTF-8 there, as the bytes themselves elsewhere.
std::filesystem::path fileSystemPath(const QString& path);

// Text made safe to show: kept bytes as \xHH, control characters escaped (\n, \t, \r, \xHH,
// \u0085 ...). `keepLayout` keeps line feeds and tabs as they are, for text that is a listing.
QString escapeControls(const QString& text, bool keepLayout = false);

// True when `name` holds bytes that are not UTF-8 (kept as described above), which only
// fileNameBytes() hands back: such a name does not survive being stored as plain text.
bool hasKeptBytes(const QString& name);

// The system's text for an errno value ("No such file or directory").
QString systemReason(int errnum);

// Why the file at `path` (a nativePath()) cannot be opened for reading, in the system's
// words, or empty when it can be. A folder cannot.
QString openFailureReason(const std::string& path);

// A name as it is shown in messages: escapeControls(name).
inline QString shownFileName(const QString& name) { return escapeControls(name); }

}  // namespace tallow
