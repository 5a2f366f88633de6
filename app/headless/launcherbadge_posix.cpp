// The launcher badge of freedesktop desktops: a count sent over the session bus, which docks
// and launchers show on the program's entry.
#include "app/headless/badge.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

namespace tallow {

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
