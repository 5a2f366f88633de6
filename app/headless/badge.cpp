/*
 * Shortens a valid database's record count to badge text of at most four characters.
 */
#include "app/headless/badge.h"

namespace tallow {

QString badgeTextFor(const Database& db) {
    if (!db.valid || db.records.empty()) return QString();
    const QString count = QString::number(db.records.size());
    return count.size() > 4 ? QStringLiteral("9k+") : count;
}

}  // namespace tallow
