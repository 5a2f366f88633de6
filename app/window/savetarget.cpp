/*
 * Works on file paths and messages for saving: it derives a name for a copy, tells whether two
 * paths lead to one file, and words a write failure.
 */
#include "app/window/savetarget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tallow {

QString proposedCopyName(const QString& openPath, const QString& tag) {
    const QFileInfo info(openPath);
    // Only the last suffix goes: "a.b.idx" with the tag "-x" becomes "a.b-x.idx".
    const QString base = openPath.isEmpty() ? QStringLiteral("database") : info.completeBaseName();
    const QString name = base + tag + QStringLiteral(".idx");
    return openPath.isEmpty() ? name : info.dir().filePath(name);
}

bool isSameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    if (a == b) return true;
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    // A path that does not exist has an empty canonical form, so two missing files never match
    // here.
    return !canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath();
}

QString couldNotWriteText(const QString& path, const QString& reason) {
    QString text =
        //: %1 is a file path
        QCoreApplication::translate("tallow::MainWindow", "Could not write %1").arg(path);
    if (!reason.isEmpty()) text += QLatin1Char('\n') + reason;
    return text;
}

}  // namespace tallow
