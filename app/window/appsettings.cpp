#include "app/window/appsettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace tallow {

namespace {
const QString kRecent = QStringLiteral("files/recent");
const QString kLastFolder = QStringLiteral("files/lastFolder");
const QString kColumnWidths = QStringLiteral("table/columnWidths");
}  // namespace

QString portableSettingsPath(const QString& programFolder) {
    if (programFolder.isEmpty() || !QFileInfo(programFolder + QStringLiteral("/portable")).isFile()) return QString();
    return programFolder + QStringLiteral("/tallowmere.ini");
}

std::unique_ptr<QSettings> openSettings() {
    // A copy run from a stick keeps everything beside itself.
    const QString portable = portableSettingsPath(QCoreApplication::applicationDirPath());
    if (!portable.isEmpty()) return std::make_unique<QSettings>(portable, QSettings::IniFormat);
    return std::make_unique<QSettings>(QStringLiteral("Kestrelmoor"), QStringLiteral("Tallowmere"));
}

QStringList recentFiles() {
    QStringList files = openSettings()->value(kRecent).toStringList();
    files.removeAll(QString());
    files.removeDuplicates();
    return files.mid(0, kMaxRecentFiles);
}

void addRecentFile(const QString& path) {
    QStringList files = recentFiles();
    files.removeAll(path);
    files.prepend(path);
    openSettings()->setValue(kRecent, files.mid(0, kMaxRecentFiles));
}

void clearRecentFiles() { openSettings()->remove(kRecent); }

QString lastFolder() { return openSettings()->value(kLastFolder).toString(); }

void setLastFolder(const QString& folder) { openSettings()->setValue(kLastFolder, folder); }

QByteArray rememberedBytes(const QString& key) { return openSettings()->value(key).toByteArray(); }

void rememberBytes(const QString& key, const QByteArray& value) { openSettings()->setValue(key, value); }

QMap<int, int> rememberedColumnWidths() {
    QMap<int, int> widths;
    const QVariantMap stored = openSettings()->value(kColumnWidths).toMap();
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        bool columnOk = false, widthOk = false;
        const int column = it.key().toInt(&columnOk);
        const int width = it.value().toInt(&widthOk);
        // Anything else in the store is ignored: a hand-edited or damaged file starts clean.
        if (columnOk && widthOk && column >= 0 && column < 64 && width > 0 && width <= 4000) widths[column] = width;
    }
    return widths;
}

void rememberColumnWidths(const QMap<int, int>& widths) {
    QVariantMap stored;
    for (auto it = widths.begin(); it != widths.end(); ++it) stored[QString::number(it.key())] = it.value();
    openSettings()->setValue(kColumnWidths, stored);
}

}  // namespace tallow
