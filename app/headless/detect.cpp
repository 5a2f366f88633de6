/*
 * Looks for a database's index file by climbing from a start folder towards the root, with the
 * running program's own folder as the default start.
 */
#include "app/headless/detect.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tallow {

QString detectDatabasePath(const QString& startDir) {
    QDir dir(startDir);
    for (int level = 0; level < 5; ++level) {
        for (const char* candidate : {"idb/main.idx", "main.idx"}) {
            const QFileInfo info(dir.filePath(QString::fromLatin1(candidate)));
            if (info.exists() && info.isFile()) return info.absoluteFilePath();
        }
        // cdUp() also fails when the parent folder does not exist, so the climb ends there too.
        if (dir.isRoot() || !dir.cdUp()) return QString();
    }
    return QString();
}

QString detectDatabasePath() { return detectDatabasePath(executableDir()); }

QString executableDir() {
    QString dir = QCoreApplication::applicationDirPath();
    while (dir.size() > 1 && dir.endsWith('/')) dir.chop(1);
    return dir;
}

}  // namespace tallow
