// The launcher badge on Linux: the record count goes out as a launcher-entry Update signal
// on the session bus. Run under a private bus (dbus-run-session).

#include "app/headless/badge.h"
#include "support_fakeprompter.h"
#include "support_window.h"

#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <QVariantMap>

using namespace tallow;
using namespace tallow::testing;
using namespace tallow::fixture;

// Listens on a connection of its own, as a launcher would.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    struct Update {
        QString app;
        QVariantMap properties;
    };
    // In order of arrival, so last() is the newest state.
    QList<Update> updates;

public slots:
    // The parameter types have to agree with the SLOT() text in initTestCase() and with the
    // signal's arguments, a string and a map; otherwise the bus connection fails or nothing
    // arrives.
    void onUpdate(const QString& app, const QVariantMap& properties) { updates.append({app, properties}); }
};

class BadgeBusTest : public QObject {
    Q_OBJECT

private:
    TempDir dir_;
    FakePrompter prompter_;
    LauncherListener listener_;

private slots:
    void initTestCase() {
        // A skip here, in initTestCase(), skips the test functions too.
        if (!QDBusConnection::sessionBus().isConnected()) QSKIP("no session bus; run under dbus-run-session");
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "launcher");
        QVERIFY(bus.isConnected());
        // The empty service and path match any sender and any object path, so only the interface
        // and the signal name select.
        QVERIFY(bus.connect(QString(), QString(), "com.canonical.Unity.LauncherEntry", "Update", &listener_,
                            SLOT(onUpdate(QString, QVariantMap))));
    }

    void countFollowsOpenedFiles() {
        MainWindow window(nullptr, &prompter_);
        window.openDatabase(writeDatabase(
            dir_, "three.idx",
            FileBuilder().record(rec(1, 't', "a")).record(rec(2, 't', "b")).record(rec(3, 't', "c"))));
        // Signals arrive through the event loop, hence the waiting. The list must be non-empty
        // before last() may be called; the next line then allows for earlier updates with another
        // count.
        QTRY_VERIFY(!listener_.updates.isEmpty());
        QTRY_COMPARE(listener_.updates.last().properties.value("count").toLongLong(), 3);
        const auto shown = listener_.updates.last();
        QCOMPARE(shown.app, QStringLiteral("application://invalid.kestrelmoor.tallowmere.desktop"));
        // toLongLong() above would convert a plain int as well, so the type is checked by itself:
        // qlonglong travels as a 64-bit D-Bus integer.
        QCOMPARE(shown.properties.value("count").metaType(), QMetaType::fromType<qlonglong>());
        QCOMPARE(shown.properties.value("count-visible").toBool(), true);

        // A database without records hides the badge.
        listener_.updates.clear();
        // The list was just cleared, so the wait below is met only by signals received from here
        // on.
        window.openDatabase(writeDatabase(dir_, "empty.idx", FileBuilder()));
        QTRY_VERIFY(!listener_.updates.isEmpty());
        QTRY_COMPARE(listener_.updates.last().properties.value("count-visible").toBool(), false);
    }

    void signalsOnOurObjectPath() {
        QVERIFY(launcherEntryPath().startsWith("/com/canonical/unity/launcherentry/"));
        // Calls the publishing function directly, without a window; true is its report of success.
        QVERIFY(publishLauncherCount(12, true));
    }
};

QTEST_MAIN(BadgeBusTest)
#include "tst_badge_dbus.moc"
