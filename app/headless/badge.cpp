#include "app/headless/badge.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace tallow {

QString badgeTextFor(const Database& db) {
    if (!db.valid || db.records.empty()) return QString();
    const QString count = QString::number(db.records.size());
    return count.size() > 4 ? QStringLiteral("9k+") : count;
}

QString launcherEntryPath() {
    return QStringLiteral("/com/canonical/unity/launcherentry/%1").arg(QCoreApplication::applicationPid());
}

bool publishLauncherCount(std::int64_t count, bool visible) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage signal = QDBusMessage::createSignal(launcherEntryPath(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                                                     QStringLiteral("Update"));
    QVariantMap properties;
    properties.insert(QStringLiteral("count"), QVariant::fromValue<qint64>(count));
    properties.insert(QStringLiteral("count-visible"), visible);
    signal << QStringLiteral("application://invalid.kestrelmoor.tallowmere.desktop") << properties;
    return bus.send(signal);
}

}  // namespace tallow
