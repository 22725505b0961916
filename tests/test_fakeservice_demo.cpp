// The stand-in's demo family as the application reads it: every state the home
// screen and the dashboard can show is on some device; the children's devices
// follow the rules a parent saves and never undo what the parent did; and the
// benchmark's large families and status floods over the real live channel.
#include "test_main.h"
#include "device.h"
#include "fake_service.h"
#include "family.h"
#include "simulation.h"
#include "usage_day.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

using namespace hvt;

namespace {

fake::FakeService::Options still()
{
    fake::FakeService::Options options;
    options.simulate = false; // the tests step the devices themselves
    return options;
}

QNetworkRequest authorized(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader("authorization", "Bearer " + QByteArray(fake::FakeService::demoToken));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json; charset=utf-8"));
    return request;
}

// The family as the application reads it from GET /v1/family.
QList<Device> readFamily(fake::FakeService &service)
{
    QNetworkAccessManager net;
    std::unique_ptr<QNetworkReply> reply(net.get(authorized(service.baseUrl().resolved(QUrl("/v1/family")))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // A family of 500 devices takes seconds to write under the sanitizers on a busy machine.
    if (!finished.wait(30000) || reply->error() != QNetworkReply::NoError) {
        qWarning("GET /v1/family: %s", qPrintable(reply->errorString()));
        return {};
    }
    const Json document = json::parse(reply->readAll());
    QList<Device> out;
    for (const auto &entry : document.at("devices"))
        out.append(Device::fromJson(json::toQString(entry.at("id").get<std::string>()), entry));
    return out;
}

Device byId(const QList<Device> &devices, const QString &id)
{
    for (const Device &d : devices)
        if (d.id == id)
            return d;
    qFatal("no device %s", qPrintable(id));
}

// Saves a policy the way the application does.
bool savePolicy(fake::FakeService &service, const QString &deviceId, const Policy &policy)
{
    QNetworkAccessManager net;
    const QUrl url = service.baseUrl().resolved(QUrl(QStringLiteral("/v1/devices/%1/policy").arg(deviceId)));
    std::unique_ptr<QNetworkReply> reply(net.put(authorized(url), json::dump(policy.toJson())));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    return finished.wait(5000) && reply->error() == QNetworkReply::NoError;
}

QStringList appIds(const QList<RunningApp> &apps)
{
    QStringList out;
    for (const auto &a : apps)
        out.append(a.id);
    return out;
}

} // namespace

class TestFakeServiceDemo : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void demoFamilyShowsEveryState()
    {
        fake::FakeService service(still());
        QVERIFY(service.listen());
        const QList<Device> family = readFamily(service);
        QCOMPARE(family.size(), 4);
        const Instant now(QDateTime::currentDateTimeUtc());
        const QString today = dayKey(now.toLocal());

        const Device pc = byId(family, "dev-an-pc");
        QVERIFY(pc.isOnline(now));
        QVERIFY(pc.status.warnings.contains("childIsAdmin")); // a protection alert
        QCOMPARE(pc.policy.bonusDate, today);
        QVERIFY(pc.policy.bonusMin > 0);
        QVERIFY(!pc.policy.weeklyLimitsMin.isEmpty());
        QVERIFY(pc.policy.pcPassword && pc.policy.notifyPowerOn && pc.policy.notifyPowerOff);
        QVERIFY(pc.policy.install.block);
        QVERIFY(!pc.status.installBlocked.isEmpty());
        QVERIFY(pc.policy.screenshots.enabled);
        QVERIFY(pc.policy.apps.enabled && !pc.policy.apps.blockedApps.empty() && !pc.policy.appLimits.isEmpty());
        QVERIFY(!pc.policy.appWindows.isEmpty());
        QVERIFY(std::any_of(
            pc.policy.schedules.begin(), pc.policy.schedules.end(), [](const Schedule &s) { return s.enabled; }));
        QVERIFY(std::any_of(
            pc.policy.schedules.begin(), pc.policy.schedules.end(), [](const Schedule &s) { return !s.enabled; }));
        QVERIFY(pc.status.runningApps.size() >= 2 && !pc.status.todayTopApps.isEmpty());
        // The minutes left follow the limit, today's bonus and the use so far.
        const int allowed = *pc.policy.limitFor(now.toLocal()) + pc.policy.bonusMin;
        QCOMPARE(pc.status.remainingMin, std::max(0, allowed - *pc.status.todayMin));

        const Device phone = byId(family, "dev-an-phone");
        QVERIFY(phone.isOnline(now));
        QVERIFY(phone.status.warnings.contains("vpnOff")); // the header's permission line
        QCOMPARE(phone.status.missingPerms(), QStringList { "overlay" });
        QVERIFY(!phone.status.runningApps.isEmpty());
        QVERIFY(phone.status.pausedUntil && *phone.status.pausedUntil > now);
        QVERIFY(!phone.status.locked);
        QCOMPARE(phone.policy.language, QStringLiteral("vi"));
        QVERIFY(phone.policy.pcPassword);

        const Device iphone = byId(family, "dev-ngoc-iphone");
        QVERIFY(iphone.isOnline(now) && iphone.isQuietOnline(now));
        QVERIFY(iphone.status.iosProtect && iphone.status.iosUsage);

        const Device mac = byId(family, "dev-ngoc-mac");
        QVERIFY(!mac.isOnline(now));
        QVERIFY(mac.policy.lockedUntil && !mac.policy.lockedNow);
        QVERIFY(mac.policy.parentLockAt(now));
        QVERIFY(mac.policy.language);
        QVERIFY(mac.status.warnings.contains("macScreenOff"));

        // Soon after the start the phone loses Accessibility, once.
        service.simulation().tick();
        const Device later = byId(readFamily(service), "dev-an-phone");
        QCOMPARE(later.status.missingPerms(), (QStringList { "overlay", "accessibility" }));
        QVERIFY(later.status.warnings.contains("accessibilityOff"));
    }

    // What the connected devices report after a parent's save.
    void devicesFollowTheRulesSaved()
    {
        fake::FakeService service(still());
        QVERIFY(service.listen());
        const QList<Device> family = readFamily(service);
        const Instant now(QDateTime::currentDateTimeUtc());

        // A lock by hand.
        Device pc = byId(family, "dev-an-pc");
        QVERIFY(savePolicy(service, pc.id, pc.policy.copyWith([](Policy &p) { p.lockedNow = true; })));
        pc = byId(readFamily(service), pc.id);
        QVERIFY(pc.status.locked);
        QCOMPARE(pc.status.lockReason, QStringLiteral("parent"));

        // Unlocked with extra time: the minutes left grow by it.
        const int before = pc.status.remainingMin.value_or(0);
        QVERIFY(savePolicy(service, pc.id, pc.policy.copyWith([&](Policy &p) {
            p.lockedNow = false;
            p.bonusMin += 20;
            p.unlockUntil = now.addSecs(20 * 60);
        })));
        pc = byId(readFamily(service), pc.id);
        QVERIFY(!pc.status.locked);
        QCOMPARE(pc.status.remainingMin.value_or(0), before + 20);

        // Blocking a running app closes it.
        const QString front = pc.status.runningApps.first().id;
        QVERIFY(savePolicy(service, pc.id, pc.policy.copyWith([&](Policy &p) { p.apps.blockedApps.insert(front); })));
        pc = byId(readFamily(service), pc.id);
        QVERIFY(!appIds(pc.status.runningApps).contains(front));

        // "Resume management now" ends the phone's pause.
        Device phone = byId(family, "dev-an-phone");
        QVERIFY(savePolicy(service, phone.id, phone.policy.copyWith([&](Policy &p) { p.pauseEnd = now; })));
        phone = byId(readFamily(service), phone.id);
        QVERIFY(!phone.status.pausedUntil);

        // An offline device takes its rules when it next reports.
        Device mac = byId(family, "dev-ngoc-mac");
        QVERIFY(!mac.status.locked);
        QVERIFY(savePolicy(service, mac.id, mac.policy.copyWith([](Policy &p) { p.lockedNow = true; })));
        QVERIFY(!byId(readFamily(service), mac.id).status.locked);
        fake::DemoDevice *stored = service.family().device(mac.id);
        stored->status.connected = true;
        service.simulation().tick();
        QVERIFY(service.family().device(mac.id)->status.locked);
    }

    // The children switch apps and use up minutes, but an app a parent closed
    // stays closed and a blocked one never opens.
    void simulationNeverUndoesTheParent()
    {
        fake::FakeService service(still());
        fake::DemoDevice &pc = *service.family().device("dev-an-pc");
        pc.policy.lockedNow = false;
        pc.policy.schedules.clear(); // no bedtime, whatever the hour of the test
        pc.policy.dailyLimitMin.reset();
        pc.policy.weeklyLimitsMin = {};
        pc.policy.apps.blockedApps.insert("zalo");
        // The parent closes Roblox; the device drops it from its list.
        pc.status.runningApps.removeIf([](const RunningApp &a) { return a.id == "roblox"; });
        const int minutes = *pc.status.todayMin;
        QStringList seen;
        for (int i = 0; i < 120; ++i) {
            service.simulation().tick();
            seen += appIds(pc.status.runningApps);
            QVERIFY(pc.status.runningApps.size() <= 3);
        }
        QVERIFY(!seen.contains("roblox"));
        QVERIFY(!seen.contains("zalo"));
        QVERIFY(seen.contains("minecraft") || seen.contains("word"));
        QCOMPARE(*pc.status.todayMin, minutes + 120 / 15);
        QVERIFY(!pc.status.locked);

        // A locked device counts no use.
        pc.policy.lockedNow = true;
        for (int i = 0; i < 30; ++i)
            service.simulation().tick();
        QVERIFY(pc.status.locked);
        QCOMPARE(*pc.status.todayMin, minutes + 120 / 15);
    }

    void largeFamily()
    {
        fake::FakeService service(still());
        service.family().addSharedFamily("fam-lan", "Lan", false);
        QVERIFY(service.listen());
        service.family().setDeviceCount(500);
        const QList<Device> family = readFamily(service);
        QCOMPARE(family.size(), 501); // and the shared family's device
        QSet<QString> ids;
        QSet<QString> children;
        QSet<DevicePlatform> platforms;
        int online = 0;
        const Instant now(QDateTime::currentDateTimeUtc());
        for (const Device &d : family) {
            ids.insert(d.id);
            children.insert(d.childName);
            platforms.insert(d.platform);
            online += d.isOnline(now) ? 1 : 0;
            QVERIFY(!d.name.isEmpty() && !d.childName.isEmpty());
        }
        QCOMPARE(ids.size(), 501);
        QVERIFY(children.size() > 200);
        QCOMPARE(platforms.size(), 4);
        QVERIFY(online > 300 && online < 501);
        QCOMPARE(family.first().id, QStringLiteral("dev-an-pc")); // the demo devices first
        QCOMPARE(family.last().id, QStringLiteral("dev-fam-lan-pc"));

        service.family().setDeviceCount(10);
        QCOMPARE(readFamily(service).size(), 11);
        service.family().setDeviceCount(2);
        QCOMPARE(readFamily(service).size(), 3);
    }

    // The flood goes over the real live channel at the rate asked, one device
    // after the other, and says when it is done.
    void floodOverTheLiveChannel()
    {
        fake::FakeService service(still());
        QVERIFY(service.listen());
        service.family().setDeviceCount(10);
        QWebSocket socket;
        QUrl url = service.baseUrl().resolved(QUrl("/v1/family/ws"));
        url.setScheme("ws");
        QUrlQuery query;
        query.addQueryItem("token", QString::fromLatin1(fake::FakeService::demoToken));
        url.setQuery(query);
        QSignalSpy connected(&socket, &QWebSocket::connected);
        socket.open(url);
        QVERIFY(connected.wait(5000));
        QStringList received;
        connect(&socket, &QWebSocket::textMessageReceived, this, [&](const QString &text) { received.append(text); });
        QSignalSpy finished(&service.simulation(), &fake::Simulation::floodFinished);

        QElapsedTimer clock;
        clock.start();
        service.simulation().startFlood(200, 1);
        QVERIFY(service.simulation().isFlooding());
        QVERIFY(finished.wait(10000));
        QVERIFY2(clock.elapsed() >= 900, "the flood ran ahead of its rate");
        QCOMPARE(finished.first().first().toInt(), 200);
        QTRY_COMPARE(received.size(), 200);
        QMap<QString, int> perDevice;
        for (const QString &text : received) {
            const Json message = json::parse(text.toUtf8());
            QCOMPARE(message.at("t").get<std::string>(), std::string("status"));
            QVERIFY(DeviceStatus::fromJson(message.at("status")).lastSeen);
            ++perDevice[json::toQString(message.at("deviceId").get<std::string>())];
        }
        QCOMPARE(perDevice.size(), 10);
        for (int count : perDevice)
            QCOMPARE(count, 20);
        QVERIFY(!service.simulation().isFlooding());
    }
};

HVT_TEST_GUILESS_MAIN(TestFakeServiceDemo)
#include "test_fakeservice_demo.moc"
