// The theme follows the desktop portal's colour-scheme setting, read at start
// and followed on change, over a private session bus with a stand-in portal.
#include "test_main.h"
#include "kit/theme.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

using namespace hvt;

// Speaks for the desktop portal on the private bus: exporting all slots and signals makes Read a
// callable method and SettingChanged a bus signal, both under the interface named in the class
// info. Once setup is done it runs in the portal thread, so the test reaches it through
// invokeMethod.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 1; // prefer dark

public Q_SLOTS:
    // Real portals wrap the value once more inside the reply's variant.
    QDBusVariant Read(const QString &group, const QString &key)
    {
        // Any other key answers 0, which the portal defines as no preference, and in the same
        // double wrapping, so the caller unpacks both replies alike.
        if (group != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme"))
            return QDBusVariant(QVariant::fromValue(QDBusVariant(0u)));
        return QDBusVariant(QVariant::fromValue(QDBusVariant(scheme)));
    }

    void change(uint value)
    {
        // Stored before the signal goes out, so a Read made in response to it already sees the new
        // value. The signal wraps the value once, where Read wraps it twice.
        scheme = value;
        Q_EMIT SettingChanged(
            QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QDBusVariant(value));
    }

Q_SIGNALS:
    void SettingChanged(const QString &group, const QString &key, const QDBusVariant &value);
};

class TestUiThemePortal : public QObject {
    Q_OBJECT

private:
    QProcess m_bus;
    QThread m_portalThread;
    // Stays null when setup skips or fails before creating it; cleanup checks for that.
    FakePortal *m_portal = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("no dbus-daemon on this machine");
        // With --nofork the daemon remains the direct child of m_bus, so terminate() in cleanup
        // reaches it. The address it prints on standard output is the line read below.
        m_bus.start(
            daemon, { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        QVERIFY(m_bus.waitForReadyRead(5000));
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        // Before anything in the process opens the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);

        QDBusConnection portalBus = QDBusConnection::connectToBus(QString::fromUtf8(address), QStringLiteral("portal"));
        QVERIFY(portalBus.isConnected());
        m_portal = new FakePortal;
        QVERIFY(portalBus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), m_portal,
            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        // The name is claimed after the object is registered, so whoever finds the service also
        // finds the object.
        QVERIFY(portalBus.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        // The stand-in answers from its own thread while the app's read blocks.
        m_portal->moveToThread(&m_portalThread);
        m_portalThread.start();
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("portal"));
        // The object lives in the portal thread, so its deletion is posted there instead of being
        // done from this thread.
        if (m_portal)
            QMetaObject::invokeMethod(m_portal, &QObject::deleteLater);
        m_portalThread.quit();
        m_portalThread.wait();
        if (m_bus.state() != QProcess::NotRunning) {
            m_bus.terminate();
            m_bus.waitForFinished(3000);
        }
    }

    void readsAndFollowsTheSetting()
    {
        ThemeController &controller = ThemeController::instance();
        controller.followSystem();
        QCOMPARE(controller.brightness(), Brightness::dark);
        QCOMPARE(qApp->palette().color(QPalette::Window), hvtTheme(Brightness::dark).scheme.surface);

        QMetaObject::invokeMethod(m_portal, "change", Q_ARG(uint, 2u));
        // The queued call returns before the signal has crossed the bus, hence the retry. The
        // palette check after it does not retry, so the palette must change together with the
        // brightness.
        QTRY_COMPARE(controller.brightness(), Brightness::light);
        QCOMPARE(qApp->palette().color(QPalette::Window), hvtTheme(Brightness::light).scheme.surface);

        QMetaObject::invokeMethod(m_portal, "change", Q_ARG(uint, 1u));
        QTRY_COMPARE(controller.brightness(), Brightness::dark);
    }
};

HVT_TEST_MAIN(TestUiThemePortal)
#include "test_ui_theme_portal.moc"
