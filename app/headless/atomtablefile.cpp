#include "app/headless/atomtablefile.h"

#include "app/headless/detect.h"

#include <QFileInfo>
#include <QStringList>
#include <QtGlobal>

namespace tallow {

QString findAtomTableFile(const QString& exeDir) {
    QStringList candidates;
    if (qEnvironmentVariableIsSet("AOLDB_ATOMS")) candidates << qEnvironmentVariable("AOLDB_ATOMS");
    candidates << exeDir + QStringLiteral("/data/atoms-verified.tsv") << exeDir + QStringLiteral("/atoms-verified.tsv")
               << exeDir + QStringLiteral("/../data/atoms-verified.tsv") << QStringLiteral("data/atoms-verified.tsv")
               // Last, where an installed copy of the program keeps its shared data.
               << exeDir + QStringLiteral("/../share/tallowmere/atoms-verified.tsv");
    for (const QString& path : candidates) {
        // A folder counts too: it ends the search even though it will not load.
        if (!path.isEmpty() && QFileInfo::exists(path)) return path;
    }
    return QString();
}

QString findAtomTableFile() { return findAtomTableFile(executableDir()); }

bool loadAtomTableFile(AtomTable& table) {
    const QString path = findAtomTableFile();
    return !path.isEmpty() && table.loadFile(path.toStdString());
}

}  // namespace tallow
