// The stand-in's demo family as the application reads it: every state the home
// screen and the dashboard can show is on some device; the children's devices
// follow the rules a parent saves and never undo what the parent did; a day
// that tells one story on every screen; requests kept until answered; the
// co-managers' scopes; and the benchmark's large families and status floods
// over the real live channel.
#include "device.h"
#include "fake_service.h"
#include "family.h"
#include "net/device_location.h"
#include "net/family_records.h"
#include "simulation.h"
#include "test_main.h"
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

// A document of the stand-in, as GET gives it; null when the request failed.
Json getJson(fake::FakeService &service, const QString &pathAndQuery)
{
    QNetworkAccessManager net;
    std::unique_ptr<QNetworkReply> reply(net.get(authorized(service.baseUrl().resolved(QUrl(pathAndQuery)))));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    // A family of 500 devices takes seconds to write under the sanitizers on a busy machine.
    if (!finished.wait(30000) || reply->error() != QNetworkReply::NoError) {
        qWarning("GET %s: %s", qPrintable(pathAndQuery), qPrintable(reply->errorString()));
        return nullptr;
    }
    return json::parse(reply->readAll());
}

// The family as the application reads it from GET /v1/family.
QList<Device> readFamily(fake::FakeService &service)
{
    const Json document = getJson(service, QStringLiteral("/v1/family"));
    if (!document.is_object())
        return {};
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

// A POST of the application's; the reply's status (0 when none came).
int postJson(fake::FakeService &service, const QString &path, const Json &body)
{
    QNetworkAccessManager net;
    std::unique_ptr<QNetworkReply> reply(
        net.post(authorized(service.baseUrl().resolved(QUrl(path))), json::dump(body)));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    if (!finished.wait(5000))
        return 0;
    return reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

// The latest position of every device that has one, as the family document gives it.
QHash<QString, Json> latestPositions(fake::FakeService &service)
{
    QHash<QString, Json> out;
    const Json document = getJson(service, QStringLiteral("/v1/family"));
    if (!document.is_object())
        return out;
    for (const auto &entry : document.at("devices"))
        if (entry.contains("location"))
            out.insert(json::toQString(entry.at("id").get<std::string>()), entry.at("location"));
    return out;
}

// The positions of one local day, as the location page asks for them.
Json dayPositions(fake::FakeService &service, const QString &deviceId, const QDate &date)
{
    const QDateTime midnight(date, QTime(0, 0));
    QUrlQuery query;
    query.addQueryItem("from", Instant(midnight).toUtcInstant().toIso());
    query.addQueryItem("to", Instant(midnight.addDays(1)).toUtcInstant().toIso());
    return getJson(
        service, QStringLiteral("/v1/devices/%1/locations?%2").arg(deviceId, query.toString(QUrl::FullyEncoded)));
}

QList<DeviceLocation> readPositions(const Json &list)
{
    QList<DeviceLocation> out;
    if (list.is_array())
        for (const auto &entry : list)
            out.append(DeviceLocation::fromJson(entry));
    return out;
}

bool sameSpot(const DeviceLocation &a, const DeviceLocation &b)
{
    return distanceM(a.lat, a.lon, b.lat, b.lon) <= std::max(a.acc + b.acc, 40.0);
}

// What in a device's latest position and its history contradicts one story at
// `now`; empty when nothing does. The history of the latest position's day,
// thinned as the page shows it, ends with that very stop; no report lies after
// the latest or after now; and no one walks the town between midnight and five.
QString placesFault(
    const QString &deviceId, const Json &latestJson, const QHash<QDate, Json> &days, const QDateTime &now)
{
    const DeviceLocation latest = DeviceLocation::fromJson(latestJson);
    if (latest.at > latest.until || latest.until > Instant(now))
        return deviceId + QStringLiteral(": the latest position lies after now");
    const QDate latestDay = latest.until.toLocal().date();
    for (auto it = days.begin(); it != days.end(); ++it) {
        const QList<DeviceLocation> reports = readPositions(it.value());
        for (const DeviceLocation &r : reports) {
            if (r.at > r.until || r.until > latest.until)
                return QStringLiteral("%1: a report of %2 lies after the latest position")
                    .arg(deviceId, r.until.toLocal().toString(Qt::ISODate));
            if (r.at.toLocal().date() > it.key())
                return QStringLiteral("%1: the history of %2 has a report of the next day")
                    .arg(deviceId, it.key().toString(Qt::ISODate));
        }
        const QList<DeviceLocation> track = cleanTrack(reports);
        QList<DeviceLocation> night;
        for (const DeviceLocation &p : track)
            if (p.at.toLocal().time() < QTime(5, 0))
                night.append(p);
        for (const DeviceLocation &p : night)
            if (!sameSpot(p, night.first()))
                return QStringLiteral("%1: on the move at %2").arg(deviceId, p.at.toLocal().toString(Qt::ISODate));
        if (it.key() != latestDay)
            continue;
        if (track.isEmpty())
            return deviceId + QStringLiteral(": the latest position's day has no history");
        const DeviceLocation &last = track.last();
        if (last.lat != latest.lat || last.lon != latest.lon || last.at != latest.at || last.until != latest.until)
            return QStringLiteral("%1: the history ends at %2 (%3-%4), the card says %5 (%6-%7)")
                .arg(deviceId)
                .arg(QStringLiteral("%1,%2").arg(last.lat).arg(last.lon), last.at.toLocal().toString(Qt::ISODate),
                    last.until.toLocal().toString(Qt::ISODate))
                .arg(QStringLiteral("%1,%2").arg(latest.lat).arg(latest.lon), latest.at.toLocal().toString(Qt::ISODate),
                    latest.until.toLocal().toString(Qt::ISODate));
    }
    return {};
}

// The last two weeks of a device's use, as the report reads them.
QList<UsageDay> readUsage(fake::FakeService &service, const QString &deviceId, const QDate &today)
{
    const Json days = getJson(service,
        QStringLiteral("/v1/devices/%1/usage?from=%2&to=%3")
            .arg(deviceId, today.addDays(-13).toString(Qt::ISODate), today.toString(Qt::ISODate)));
    QList<UsageDay> out;
    if (days.is_array())
        for (const auto &entry : days)
            out.append(UsageDay::fromJson(json::toQString(entry.at("day").get<std::string>()), entry));
    return out;
}

// What in the family and the day's report contradicts one story of the day at
// `now`; empty when nothing does.
QString dayStoryFault(const QList<Device> &family, const QHash<QString, QList<UsageDay>> &usage, const QDateTime &now)
{
    const QString today = now.date().toString(Qt::ISODate);
    const int nowMinute = now.time().msecsSinceStartOfDay() / 60'000;
    for (const Device &d : family) {
        const QList<UsageDay> days = usage.value(d.id);
        if (days.isEmpty() || days.last().day != today)
            return d.id + QStringLiteral(": no report of today");
        // A site is opened only while the device is in use, on any day.
        for (const UsageDay &any : days) {
            if (any.totalMin == 0 && !any.domains.isEmpty())
                return QStringLiteral("%1: sites on %2, a day without use").arg(d.id, any.day);
            for (const auto &[site, minutes] : any.visits)
                for (int at : minutes)
                    if (at < 0 || at >= 24 * 60 || any.hourMin[size_t(at / 60)] == 0)
                        return QStringLiteral("%1: %2 opened at minute %3 of %4, an hour without use")
                            .arg(d.id, site)
                            .arg(at)
                            .arg(any.day);
        }
        const UsageDay &day = days.last();
        // Nothing after now, nor after the moment a device that is away was last seen.
        int until = nowMinute;
        if (d.status.connected != true && d.status.lastSeen) {
            const QDateTime seen = d.status.lastSeen->toLocal();
            until = seen.date() < now.date() ? 0 : std::min(until, seen.time().msecsSinceStartOfDay() / 60'000);
        }
        const auto room = [until](int hour) { return std::clamp(until - hour * 60, 0, 60); };
        int hoursSum = 0;
        for (int hour = 0; hour < 24; ++hour) {
            hoursSum += day.hourMin[size_t(hour)];
            if (day.hourMin[size_t(hour)] > room(hour))
                return QStringLiteral("%1: %2 min at %3 h, used until minute %4")
                    .arg(d.id)
                    .arg(day.hourMin[size_t(hour)])
                    .arg(hour)
                    .arg(until);
        }
        for (const auto &[app, hours] : day.appHours)
            for (const auto &[hour, minutes] : hours)
                if (minutes > room(hour))
                    return QStringLiteral("%1: %2 %3 min at %4 h").arg(d.id, app).arg(minutes).arg(hour);
        for (const auto &[site, minutes] : day.visits)
            for (int at : minutes)
                if (at > until)
                    return QStringLiteral("%1: %2 opened at minute %3").arg(d.id, site).arg(at);
        // The same figures wherever the day shows.
        if (hoursSum != day.totalMin)
            return QStringLiteral("%1: the hours make %2 min of %3").arg(d.id).arg(hoursSum).arg(day.totalMin);
        if (d.platform == DevicePlatform::ios) {
            if (!d.status.iosUsage || d.status.iosUsage->day != today || d.status.iosUsage->total != day.totalMin)
                return d.id + QStringLiteral(": Screen Time is not the day's report");
        } else if (d.status.todayMin != day.totalMin || d.status.todayTopApps != day.apps) {
            return QStringLiteral("%1: the status says %2 min, the report %3")
                .arg(d.id)
                .arg(d.status.todayMin.value_or(-1))
                .arg(day.totalMin);
        }
    }
    return {};
}

// The live channel of the demo family, open.
bool openLive(fake::FakeService &service, QWebSocket &socket)
{
    QUrl url = service.baseUrl().resolved(QUrl("/v1/family/ws"));
    url.setScheme("ws");
    QUrlQuery query;
    query.addQueryItem("token", QString::fromLatin1(fake::FakeService::demoToken));
    url.setQuery(query);
    QSignalSpy connected(&socket, &QWebSocket::connected);
    socket.open(url);
    return connected.wait(5000);
}

QStringList requestIds(const Json &family)
{
    QStringList out;
    for (const auto &r : family.at("pendingRequests"))
        out.append(json::toQString(r.at("id").get<std::string>()));
    return out;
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
        // An afternoon before the Mac's owner is home: the children used their
        // devices this morning, and the Mac sleeps.
        const QDateTime afternoon(QDate(2026, 3, 11), QTime(15, 20));
        fake::FakeService::Options options = still();
        options.clock = [afternoon] { return afternoon.toUTC(); };
        fake::FakeService service(options);
        QVERIFY(service.listen());
        const QList<Device> family = readFamily(service);
        QCOMPARE(family.size(), 4);
        const Instant now(afternoon);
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
        // An afternoon a few minutes before the Mac wakes.
        QDateTime clock(QDate(2026, 3, 11), QTime(15, 50));
        fake::FakeService::Options options = still();
        options.clock = [&clock] { return clock.toUTC(); };
        fake::FakeService service(options);
        QVERIFY(service.listen());
        const QList<Device> family = readFamily(service);
        const Instant now(clock);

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
        clock = clock.addSecs(11 * 60);
        service.simulation().tick();
        QVERIFY(service.family().device(mac.id)->status.connected == true);
        QVERIFY(service.family().device(mac.id)->status.locked);
    }

    // The children switch apps and use up minutes, but an app a parent closed
    // stays closed and a blocked one never opens.
    void simulationNeverUndoesTheParent()
    {
        fake::FakeService::Options options = still();
        options.clock = [] { return QDateTime(QDate(2026, 3, 11), QTime(16, 40)).toUTC(); };
        fake::FakeService service(options);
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
        // Nor a runtime or a driver: they count no minutes of use.
        for (const QString &component : { "vcredist2022", "dotnet8", "nvidia" })
            QVERIFY2(!seen.contains(component), qPrintable(component));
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

    // At any hour the demo family's day is one story: nothing used after now
    // (nor after an offline device was last seen), the header's minutes, the
    // most used apps, Screen Time and the report's bar of today the same
    // figures, and the days before today the same on every read while the
    // children go on.
    void theDayTellsOneStory_data()
    {
        QTest::addColumn<QTime>("at");
        QTest::newRow("just after midnight") << QTime(0, 20);
        QTest::newRow("before anyone is up") << QTime(3, 35);
        QTest::newRow("before school") << QTime(6, 55);
        QTest::newRow("after school") << QTime(16, 40);
        QTest::newRow("late evening") << QTime(21, 50);
    }
    void theDayTellsOneStory()
    {
        QFETCH(QTime, at);
        QDateTime now(QDate(2026, 3, 11), at);
        fake::FakeService::Options options = still();
        options.clock = [&now] { return now.toUTC(); };
        fake::FakeService service(options);
        QVERIFY(service.listen());
        const auto readUsages = [&](const QList<Device> &family) {
            QHash<QString, QList<UsageDay>> usage;
            for (const Device &d : family)
                usage.insert(d.id, readUsage(service, d.id, now.date()));
            return usage;
        };
        const QList<Device> family = readFamily(service);
        QCOMPARE(family.size(), 4);
        const QHash<QString, QList<UsageDay>> first = readUsages(family);
        const QString fault = dayStoryFault(family, first, now);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // No day is over the limit the device keeps.
        for (const Device &d : family)
            for (const UsageDay &day : first.value(d.id)) {
                const QDateTime noon(QDate::fromString(day.day, Qt::ISODate), QTime(12, 0));
                const std::optional<int> limit = d.policy.limitFor(noon);
                QVERIFY2(!limit || day.totalMin <= *limit, qPrintable(d.id + u' ' + day.day));
            }

        // Four minutes of the children at their devices.
        for (int tick = 0; tick < 60; ++tick) {
            now = now.addSecs(4);
            service.simulation().tick();
        }
        const QList<Device> later = readFamily(service);
        const QHash<QString, QList<UsageDay>> second = readUsages(later);
        const QString laterFault = dayStoryFault(later, second, now);
        QVERIFY2(laterFault.isEmpty(), qPrintable(laterFault));
        for (const Device &d : family) {
            QCOMPARE(second.value(d.id).size(), 14);
            QCOMPARE(second.value(d.id).mid(0, 13), first.value(d.id).mid(0, 13));
            QVERIFY(second.value(d.id).last().totalMin >= first.value(d.id).last().totalMin);
        }
        // Every past day has a story to show.
        QVERIFY(first.value("dev-an-pc").at(12).totalMin > 0 && first.value("dev-an-pc").at(12).hasHours());
    }

    // Where the devices were and are is one story too: the location card's
    // stop is the last of the history, nothing lies after now, nobody walks
    // the town at night, and the days before today read the same while the
    // children go on with theirs.
    void thePlacesTellOneStory_data()
    {
        QTest::addColumn<QDateTime>("at");
        const QDate wednesday(2026, 3, 11);
        QTest::newRow("just after midnight") << QDateTime(wednesday, QTime(0, 20));
        QTest::newRow("before anyone is up") << QDateTime(wednesday, QTime(3, 35));
        QTest::newRow("on the way to school") << QDateTime(wednesday, QTime(7, 12));
        QTest::newRow("in class") << QDateTime(wednesday, QTime(11, 0));
        QTest::newRow("after school") << QDateTime(wednesday, QTime(16, 40));
        QTest::newRow("late evening") << QDateTime(wednesday, QTime(21, 50));
        QTest::newRow("Saturday at the lake") << QDateTime(wednesday.addDays(3), QTime(10, 5));
    }
    void thePlacesTellOneStory()
    {
        QFETCH(QDateTime, at);
        QDateTime now = at;
        fake::FakeService::Options options = still();
        options.clock = [&now] { return now.toUTC(); };
        fake::FakeService service(options);
        QVERIFY(service.listen());
        const auto readWeek = [&](const QString &id) {
            QHash<QDate, Json> days;
            for (int back = 0; back < 7; ++back)
                days.insert(now.date().addDays(-back), dayPositions(service, id, now.date().addDays(-back)));
            return days;
        };
        const QHash<QString, Json> latest = latestPositions(service);
        QCOMPARE(latest.size(), 4);
        QHash<QString, QHash<QDate, Json>> before;
        for (auto it = latest.begin(); it != latest.end(); ++it) {
            before.insert(it.key(), readWeek(it.key()));
            const QString fault = placesFault(it.key(), it.value(), before.value(it.key()), now);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }

        // Twenty minutes of the children's day.
        for (int tick = 0; tick < 300; ++tick) {
            now = now.addSecs(4);
            service.simulation().tick();
        }
        const QHash<QString, Json> later = latestPositions(service);
        for (auto it = later.begin(); it != later.end(); ++it) {
            const QHash<QDate, Json> after = readWeek(it.key());
            const QString fault = placesFault(it.key(), it.value(), after, now);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            for (auto day = after.begin(); day != after.end(); ++day) {
                const Json &was = before.value(it.key()).value(day.key());
                if (day.key() < at.date()) {
                    QVERIFY2(day.value() == was, qPrintable(it.key() + u' ' + day.key().toString(Qt::ISODate)));
                    continue;
                }
                // Today only grows: its last stop may have lasted longer.
                for (size_t i = 0; i + 1 < was.size(); ++i)
                    QVERIFY2(day.value().size() > i && day.value()[i] == was[i], qPrintable(it.key()));
                if (!was.empty())
                    QVERIFY2(
                        day.value().size() >= was.size() && day.value()[was.size() - 1].at("at") == was.back().at("at"),
                        qPrintable(it.key()));
            }
        }
    }

    // A device that sleeps (the Mac) is online only in the hours its day says,
    // for as long as they last, and when it is asleep, its last-seen time, its
    // last position and its day's use all stop where it went to sleep.
    void aDeviceSleepsAsItsDaySays_data()
    {
        QTest::addColumn<QTime>("at");
        QTest::addColumn<bool>("awake");
        QTest::addColumn<int>("changes"); // in the next ten minutes
        QTest::newRow("asleep at night") << QTime(3, 35) << false << 0;
        QTest::newRow("up before school") << QTime(6, 50) << true << 0;
        QTest::newRow("while its owner is at school") << QTime(11, 0) << false << 0;
        QTest::newRow("after school") << QTime(16, 40) << true << 0;
        QTest::newRow("late evening") << QTime(21, 50) << false << 0;
        QTest::newRow("waking") << QTime(15, 55) << false << 1;
        QTest::newRow("going to sleep") << QTime(18, 25) << true << 1;
    }
    void aDeviceSleepsAsItsDaySays()
    {
        QFETCH(QTime, at);
        QFETCH(bool, awake);
        QFETCH(int, changes);
        QDateTime now(QDate(2026, 3, 11), at);
        fake::FakeService::Options options = still();
        options.clock = [&now] { return now.toUTC(); };
        fake::FakeService service(options);
        QVERIFY(service.listen());
        const QString macId = QStringLiteral("dev-ngoc-mac");
        QCOMPARE(byId(readFamily(service), macId).isOnline(Instant(now)), awake);

        bool online = awake;
        int changed = 0;
        for (int tick = 0; tick < 150; ++tick) {
            now = now.addSecs(4);
            service.simulation().tick();
            const bool nowOnline = service.family().device(macId)->status.connected == true;
            changed += nowOnline != online ? 1 : 0;
            online = nowOnline;
        }
        QCOMPARE(changed, changes);

        const QList<Device> family = readFamily(service);
        const Device mac = byId(family, macId);
        QCOMPARE(mac.isOnline(Instant(now)), awake != (changes % 2 == 1));
        QVERIFY(mac.status.lastSeen && *mac.status.lastSeen <= Instant(now));
        const fake::DemoDevice &demo = *service.family().device(macId);
        if (!mac.isOnline(Instant(now))) {
            // Last seen as it went to sleep, where it was then.
            QVERIFY(fake::awakeAt(demo, mac.status.lastSeen->addSecs(-60)));
            QVERIFY(!fake::awakeAt(demo, *mac.status.lastSeen));
            QVERIFY(DeviceLocation::fromJson(latestPositions(service).value(macId)).until <= *mac.status.lastSeen);
        }
        QHash<QString, QList<UsageDay>> usage;
        for (const Device &d : family)
            usage.insert(d.id, readUsage(service, d.id, now.date()));
        const QString fault = dayStoryFault(family, usage, now);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        // Used only while awake, on every day of the report.
        for (const UsageDay &day : usage.value(macId))
            for (int hour = 0; hour < 24; ++hour) {
                int awakeMinutes = 0;
                for (int minute = 0; minute < 60; ++minute)
                    awakeMinutes
                        += fake::awakeAt(
                               demo, Instant(QDateTime(QDate::fromString(day.day, Qt::ISODate), QTime(hour, minute))))
                        ? 1
                        : 0;
                QVERIFY2(day.hourMin[size_t(hour)] <= awakeMinutes,
                    qPrintable(QStringLiteral("%1 %2 h: %3 min used, awake %4")
                                   .arg(day.day)
                                   .arg(hour)
                                   .arg(day.hourMin[size_t(hour)])
                                   .arg(awakeMinutes)));
            }
    }

    // The service grants an approved request as a parent's app does (on top
    // of the day's earlier bonus, from the end of a grant still running),
    // tells the family's sockets about the device's new rules, and forgets the
    // request; a decline or an answer granted by the app itself changes no rule.
    void anAnswerGrantsOnTopOfEarlierTime_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("approve");
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("bonusBefore");
        QTest::addColumn<int>("bonusDaysAgo");
        QTest::addColumn<int>("runningFor"); // minutes an earlier grant still runs (negative: ran out)
        QTest::addColumn<int>("bonusAfter");
        QTest::addColumn<int>("runsFor"); // minutes the grant runs after the answer; 0: unchanged
        QTest::newRow("time on top of today's bonus") << "time" << true << 30 << 15 << 0 << 0 << 45 << 30;
        QTest::newRow("time, yesterday's bonus dropped") << "time" << true << 30 << 20 << 1 << 0 << 30 << 30;
        QTest::newRow("time while unlocked") << "time" << true << 30 << 15 << 0 << 20 << 45 << 50;
        QTest::newRow("time after an unlock ran out") << "time" << true << 30 << 0 << 0 << -10 << 30 << 30;
        QTest::newRow("internet while a grant runs") << "internet" << true << 15 << 15 << 0 << 20 << 15 << 35;
        QTest::newRow("internet after a grant ran out") << "internet" << true << 15 << 15 << 0 << -10 << 15 << 15;
        QTest::newRow("declined") << "time" << false << 30 << 15 << 0 << 20 << 15 << 0;
        QTest::newRow("granted by the app") << "time" << true << 0 << 45 << 0 << 30 << 45 << 0;
    }
    void anAnswerGrantsOnTopOfEarlierTime()
    {
        QFETCH(QString, kind);
        QFETCH(bool, approve);
        QFETCH(int, minutes);
        QFETCH(int, bonusBefore);
        QFETCH(int, bonusDaysAgo);
        QFETCH(int, runningFor);
        QFETCH(int, bonusAfter);
        QFETCH(int, runsFor);
        const QDateTime now(QDate(2026, 3, 11), QTime(16, 40));
        fake::FakeService::Options options = still();
        options.clock = [now] { return now.toUTC(); };
        fake::FakeService service(options);
        QVERIFY(service.listen());
        const bool internet = kind == "internet";
        const QString id = QStringLiteral("dev-an-pc");
        fake::DemoDevice &pc = *service.family().device(id);
        pc.policy.bonusMin = bonusBefore;
        pc.policy.bonusDate = dayKey(now.addDays(-bonusDaysAgo));
        pc.policy.unlockUntil.reset();
        pc.policy.internetOkUntil.reset();
        (internet ? pc.policy.internetOkUntil : pc.policy.unlockUntil) = Instant(now.addSecs(runningFor * 60));
        const Policy before = pc.policy;
        service.family().pendingRequests() = Json::array({ Json { { "id", "req-x" }, { "device_id", "dev-an-pc" },
            { "minutes", 30 }, { "created_at", json::str(Instant(now).toIso()) }, { "kind", json::str(kind) } } });

        QWebSocket socket;
        QVERIFY(openLive(service, socket));
        QList<Policy> told;
        bool pong = false;
        connect(&socket, &QWebSocket::textMessageReceived, this, [&](const QString &text) {
            if (text == QLatin1String("pong")) {
                pong = true;
                return;
            }
            const Json message = json::parse(text.toUtf8());
            if (message.value("t", "") == "device" && message.at("device").value("id", "") == "dev-an-pc")
                told.append(Policy::fromJson(message.at("device").at("policy")));
        });
        QCOMPARE(postJson(service, "/v1/requests/req-x",
                     Json { { "approve", approve }, { "minutes", minutes }, { "day", json::str(dayKey(now)) } }),
            200);
        // The answer to a ping comes after every message sent before it.
        socket.sendTextMessage(QStringLiteral("ping"));
        QTRY_VERIFY_WITH_TIMEOUT(pong, 5000);

        const Json family = getJson(service, QStringLiteral("/v1/family"));
        QVERIFY(requestIds(family).isEmpty());
        const Policy held = byId(readFamily(service), id).policy;
        if (runsFor == 0) {
            QCOMPARE(held, before);
            QVERIFY(told.isEmpty());
            return;
        }
        QCOMPARE(held.bonusMin, bonusAfter);
        const std::optional<Instant> until = internet ? held.internetOkUntil : held.unlockUntil;
        QCOMPARE(until, std::optional<Instant>(Instant(now.addSecs(runsFor * 60))));
        if (!internet)
            QCOMPARE(held.bonusDate, std::optional<QString>(dayKey(now)));
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first(), held);
        // The laptop is connected: what it reports counts the new minutes at once.
        if (!internet) {
            const Device pcNow = byId(readFamily(service), id);
            const int allowed = *held.limitFor(now) + held.bonusMin;
            QCOMPARE(pcNow.status.remainingMin, std::max(0, allowed - *pcNow.status.todayMin));
        }
    }

    // A child who asked waits for the answer: the service drops no request
    // nobody answered, so the requests a parent's app counts (those of the
    // family it read, and one more for each live "request") are the ones the
    // service holds, however often the children ask.
    void requestsWaitForTheirAnswer()
    {
        fake::FakeService service(still());
        QVERIFY(service.listen());
        QWebSocket socket;
        QVERIFY(openLive(service, socket));
        QStringList counted = requestIds(getJson(service, QStringLiteral("/v1/family")));
        bool pong = false;
        connect(&socket, &QWebSocket::textMessageReceived, this, [&](const QString &text) {
            if (text == QLatin1String("pong")) {
                pong = true;
                return;
            }
            const Json message = json::parse(text.toUtf8());
            if (message.value("t", "") == "request")
                counted.prepend(json::toQString(message.at("request").at("id").get<std::string>()));
        });
        for (int ask = 0; ask < 12; ++ask)
            service.simulation().childAsks();
        // The answer to a ping comes after every message sent before it.
        socket.sendTextMessage(QStringLiteral("ping"));
        QTRY_VERIFY_WITH_TIMEOUT(pong, 5000);
        const QStringList held = requestIds(getJson(service, QStringLiteral("/v1/family")));
        QCOMPARE(counted, held);
        QVERIFY(!held.isEmpty());
    }

    // The app reads a co-manager's scope as child keys (the name trimmed, in
    // lower case) and device ids, and shows what they match in the family:
    // every entry of a demo scope names a child or a device of the family.
    void coManagerScopesNameTheFamily()
    {
        fake::FakeService service(still());
        QVERIFY(service.listen());
        const QList<Device> family = readFamily(service);
        const Json members = getJson(service, QStringLiteral("/v1/family/members"));
        QVERIFY(members.is_object());
        int scoped = 0;
        for (const auto &entry : members.at("members")) {
            const FamilyMember member = FamilyMember::fromJson(entry);
            if (!member.scope)
                continue;
            ++scoped;
            QVERIFY(!member.scope->isEmpty());
            for (const QString &child : member.scope->children)
                QVERIFY2(std::any_of(family.begin(), family.end(),
                             [&](const Device &d) { return MemberScope::childKey(d.childName) == child; }),
                    qPrintable(child));
            for (const QString &id : member.scope->devices)
                QVERIFY2(std::any_of(family.begin(), family.end(), [&](const Device &d) { return d.id == id; }),
                    qPrintable(id));
        }
        QVERIFY(scoped > 0);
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
        QVERIFY(openLive(service, socket));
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
