/*
 * Reads and writes the remembered values, with a settings object opened for each access and
 * destroyed at the end of that statement, so no settings state is held in memory between calls.
 * Changes to the recent files read the cleaned list, edit the copy and store it back whole.
 */
#include "app/window/appsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace tallow {

namespace {
const QString kRecent = QStringLiteral("files/recent");
const QString kLastFolder = QStringLiteral("files/lastFolder");
const QString kColumnWidths = QStringLiteral("table/columnWidths");
}  // namespace

QString portableSettingsPath(const QString& programFolder) {
    // An empty folder is turned away first, since it would make the test look for "/portable" at
    // the root of the file system. A directory named "portable" does not count.
    if (programFolder.isEmpty() || !QFileInfo(programFolder + QStringLiteral("/portable")).isFile()) return QString();
    return programFolder + QStringLiteral("/tallowmere.ini");
}

std::unique_ptr<QSettings> openSettings() {
    // A copy run from a stick keeps everything beside itself.
    const QString portable = portableSettingsPath(QCoreApplication::applicationDirPath());
    if (!portable.isEmpty()) return std::make_unique<QSettings>(portable, QSettings::IniFormat);
    // The default format is the native one unless a caller (the tests) chose files.
    return std::make_unique<QSettings>(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("Kestrelmoor"),
                                       QStringLiteral("Tallowmere"));
}

QStringList recentFiles() {
    QStringList files = openSettings()->value(kRecent).toStringList();
    // Blanks and repeats go before the cut, so they take up no places: twelve stored entries with
    // two repeats still give ten. Of equal entries the first, most recent one stays.
    files.removeAll(QString());
    files.removeDuplicates();
    return files.mid(0, kMaxRecentFiles);
}

QString recentFileEntry(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

namespace {

// Two names for one file: the same entry, or the same file once links are resolved.
bool sameFile(const QString& a, const QString& b) {
    // Comparing the cleaned paths first also matches a file that no longer exists, which has no
    // canonical path. The check for empty below keeps two different missing files from counting as
    // one.
    if (recentFileEntry(a) == recentFileEntry(b)) return true;
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

}  // namespace

void addRecentFile(const QString& path) {
    const QString entry = recentFileEntry(path);
    QStringList files = recentFiles();
    files.removeIf([&entry](const QString& kept) { return sameFile(kept, entry); });
    // With ten other files kept this makes eleven, and the cut below drops the oldest.
    files.prepend(entry);
    openSettings()->setValue(kRecent, files.mid(0, kMaxRecentFiles));
}

void removeRecentFile(const QString& path) {
    QStringList files = recentFiles();
    // Removes the path as given too, in case the stored entry was never cleaned. This compares
    // text, unlike addRecentFile(), so an entry naming the same file through a link stays.
    files.removeAll(path);
    files.removeAll(recentFileEntry(path));
    openSettings()->setValue(kRecent, files);
}

void clearRecentFiles() { openSettings()->remove(kRecent); }

QString lastFolder() { return openSettings()->value(kLastFolder).toString(); }

void setLastFolder(const QString& folder) { openSettings()->setValue(kLastFolder, folder); }

QString lastFolderFor(const QString& kind) {
    return openSettings()->value(QStringLiteral("files/dialogFolder/") + kind).toString();
}

void setLastFolderFor(const QString& kind, const QString& folder) {
    openSettings()->setValue(QStringLiteral("files/dialogFolder/") + kind, folder);
}

// The key is used as given in the same store as the keys above, so callers must pick one that does
// not clash with them.
QByteArray rememberedBytes(const QString& key) { return openSettings()->value(key).toByteArray(); }

void rememberBytes(const QString& key, const QByteArray& value) { openSettings()->setValue(key, value); }

QMap<int, int> rememberedColumnWidths() {
    QMap<int, int> widths;
    const QVariantMap stored = openSettings()->value(kColumnWidths).toMap();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        bool columnOk = false, widthOk = false;
        const int column = it.key().toInt(&columnOk);
        // A failed conversion yields 0, so without the flags a key like "abc" would pass for
        // column 0. Column 63 and width 4000 are still accepted, column 64 and width 4001 are not.
        const int width = it.value().toInt(&widthOk);
        // Anything else in the store is ignored: a hand-edited or damaged file starts clean.
        if (columnOk && widthOk && column >= 0 && column < 64 && width > 0 && width <= 4000) widths[column] = width;
    }
    return widths;
}

void rememberColumnWidths(const QMap<int, int>& widths) {
    QVariantMap stored;
    // The map's keys must be strings, so column 3 is stored under "3". The stored map is replaced
    // whole: columns missing from `widths` are forgotten.
    for (auto it = widths.begin(); it != widths.end(); ++it) stored[QString::number(it.key())] = it.value();
    openSettings()->setValue(kColumnWidths, stored);
}

}  // namespace tallow
