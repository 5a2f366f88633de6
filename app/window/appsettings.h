#pragma once
// What the window remembers between runs (recent files, the last folder, the window's
// geometry, the splitter and the column widths the user chose). Every reader has a default,
// so the program works the same without any settings.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>

class QSettings;

namespace tallow {

constexpr int kMaxRecentFiles = 10;

// The INI file in `programFolder` when a file named "portable" stands there (the portable
// copy: settings and recent files live beside the program, nothing elsewhere), else empty.
QString portableSettingsPath(const QString& programFolder);

// The program's settings store: the portable INI file beside the program, or else the
// system's usual place (organisation "Kestrelmoor", application "Tallowmere": the registry on
// Windows, ~/.config on Linux).
std::unique_ptr<QSettings> openSettings();

QStringList recentFiles();
// Puts `path` first in the recent files, once, keeping at most kMaxRecentFiles. The entry is
// the absolute, cleaned path (links kept as they are, so that a database opened through a link
// keeps its notes beside the link); an entry for the same file by another name is replaced.
void addRecentFile(const QString& path);
void removeRecentFile(const QString& path);
void clearRecentFiles();
// The form a path is kept in the recent files.
QString recentFileEntry(const QString& path);

// The folder last chosen in a file dialog for one kind of file ("data", "merge"); empty
// when none was remembered.
QString lastFolderFor(const QString& kind);
void setLastFolderFor(const QString& kind, const QString& folder);

// The folder of the last database opened; empty when none was remembered.
QString lastFolder();
void setLastFolder(const QString& folder);

QByteArray rememberedBytes(const QString& key);
void rememberBytes(const QString& key, const QByteArray& value);

// Column widths the user set by hand, by column number.
QMap<int, int> rememberedColumnWidths();
void rememberColumnWidths(const QMap<int, int>& widths);

}  // namespace tallow
