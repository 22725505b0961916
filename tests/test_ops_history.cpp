// History, reports and chat, and the day and zone helpers. Runs once on the
// machine's zone and once each under a zone east of UTC, west of it and UTC
// itself; the zone-bound expectations follow the offset in force.
#include "test_main.h"
#include "test_ops_support.h"

#include <QTest>
#include <QTimeZone>
#include <QUrlQuery>

using namespace hvt;
using namespace hvt::testing;

namespace {

// The offset on 15 December 2026, in hours; the tables below know +7, -5 and 0.
int offsetHours()
{
    // The division drops part hours, so a zone at +5:45 gives 5 and is skipped by the tests that
    // need a known zone. The date is fixed so that the offset does not depend on the day the tests
    // run.
    return QDateTime(QDate(2026, 12, 15), QTime(12, 0), Qt::LocalTime).offsetFromUtc() / 3600;
}

// A macro and not a function, because QSKIP returns from the function it stands in: inside a
// helper it would leave only the helper, and the test would go on.
#define REQUIRE_KNOWN_ZONE()                                                                                           \
    if (offsetHours() != 7 && offsetHours() != -5 && offsetHours() != 0)                                               \
    QSKIP("needs a zone at UTC+7, UTC-5 or UTC")

// Any offset other than +7 and -5 gets the UTC value, so a test must call REQUIRE_KNOWN_ZONE()
// before it relies on this.
template <class T> T byZone(T east, T west, T utc)
{
    return offsetHours() == 7 ? east : offsetHours() == -5 ? west : utc;
}

// The time is passed as UTC text, which lets the tests place a shot exactly on either side of a
// local midnight.
Json shot(qint64 id, const char *takenAt)
{
    return Json { { "id", id }, { "takenAt", takenAt } };
}

QList<qint64> idsOf(const QList<ScreenshotRef> &shots)
{
    QList<qint64> out;
    for (const auto &s : shots)
        out.append(s.id);
    return out;
}

} // namespace

class TestOpsHistory : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void utcDaysOfALocalDay()
    {
        REQUIRE_KNOWN_ZONE();
        // At +7 the local 15 December runs from 17:00 UTC on the 14th to 17:00 UTC on the 15th,
        // and so touches two UTC days. At -5 it runs from 05:00 on the 15th to 05:00 on the 16th.
        // At UTC one day is enough.
        QCOMPARE(utcDaysFor(QDate(2026, 12, 15)),
            byZone(QStringList { "2026-12-14", "2026-12-15" }, QStringList { "2026-12-15", "2026-12-16" },
                QStringList { "2026-12-15" }));
    }

    void screenshotsOfALocalDay()
    {
        REQUIRE_KNOWN_ZONE();
        OpsHarness h;
        h.loadDemo();
        // The shots lie around the edges of the local day. Shot 4, at 16:00 UTC on the 14th, is
        // 23:00 on the 14th at +7, and shot 2, at 17:30 UTC on the 15th, is 00:30 on the 16th. Id
        // 5 appears on both UTC days.
        h.ops().screenshots("dev-an-pc") = Json::array(
            { shot(1, "2026-12-14T18:00:00Z"), shot(2, "2026-12-15T17:30:00Z"), shot(3, "2026-12-15T02:00:00Z"),
                shot(4, "2026-12-14T16:00:00Z"), shot(5, "2026-12-14T20:00:00Z"), shot(5, "2026-12-15T03:00:00Z") });
        const QList<ScreenshotRef> shots
            = run(h.store->historyOps().screenshotsOn(*h.device("dev-an-pc"), QDate(2026, 12, 15)));
        // The result is cut to the local day, holds each id once and is sorted by time. At +7 that
        // leaves 18:00, 20:00 and 02:00 UTC, so 1, 5, 3. At -5 the day starts at 05:00 UTC and
        // only shot 2 is inside.
        QCOMPARE(idsOf(shots), byZone(QList<qint64> { 1, 5, 3 }, QList<qint64> { 2 }, QList<qint64> { 3, 5, 2 }));
        if (offsetHours() == 7) // the same id on both days: the first day's copy
            QCOMPARE(shots[1].takenAt, *Instant::parse("2026-12-14T20:00:00Z"));
        // The instants arrive in UTC but are handed out in local time, ready to be shown.
        for (const auto &s : shots)
            QCOMPARE(s.takenAt.dateTime().timeSpec(), Qt::LocalTime);
        QStringList queries;
        for (const auto &s : h.sent())
            queries.append(s.query);
        // Sorted on both sides, so the test does not depend on the order in which the days are
        // requested.
        std::sort(queries.begin(), queries.end());
        QStringList expected;
        for (const QString &day : utcDaysFor(QDate(2026, 12, 15)))
            expected.append("day=" + day);
        QCOMPARE(queries, expected);

        // One of the days failing fails the whole.
        h.control().answer("/v1/devices/dev-an-pc/screenshots", 500, {}, "GET", 1);
        QVERIFY(!failureText([&] {
            run(h.store->historyOps().screenshotsOn(*h.device("dev-an-pc"), QDate(2026, 12, 15)));
        }).isEmpty());
        // One entry with an unreadable time fails the whole list; it is not skipped, as the bad
        // hour in the history days below is.
        h.control().answer("/v1/devices/dev-an-pc/screenshots", 200, R"([{"id":1,"takenAt":"noon"}])", "GET", 1);
        QVERIFY(!failureText([&] {
            run(h.store->historyOps().screenshots(*h.device("dev-an-pc"), "2026-12-15"));
        }).isEmpty());
    }

    void historyDaysCountAnHourForTheLocalDayItStarts()
    {
        REQUIRE_KNOWN_ZONE();
        OpsHarness h;
        h.loadDemo();
        // The shots are UTC hours. At +7, hour 17 of the 14th begins at 00:00 on the 15th and hour
        // 16 at 23:00 on the 14th, so two local days result. At -5 and at UTC both hours stay on
        // the 14th. The repeated hour adds nothing, and "garbage" is dropped.
        h.control().answer("/v1/devices/dev-an-pc/days", 200,
            R"({"shots":["2026-12-14T17","2026-12-14T16","garbage","2026-12-14T17"],"usage":["2026-12-13",5]})", "GET");
        const HistoryDays days = run(h.store->historyOps().historyDays(*h.device("dev-an-pc")));
        QCOMPARE(days.shots,
            byZone(TextSet { "2026-12-14", "2026-12-15" }, TextSet { "2026-12-14" }, TextSet { "2026-12-14" }));
        // Usage entries are taken as days already and are not moved by the zone, so the
        // expectation is the same everywhere. The number 5 is kept as text.
        QCOMPARE(days.usage, (TextSet { "2026-12-13", "5" }));
        h.control().clearAnswers();
        h.control().answer("/v1/devices/dev-an-pc/days", 500, {}, "GET");
        // A failed request gives empty days and no exception, unlike the screenshot lists.
        const HistoryDays none = run(h.store->historyOps().historyDays(*h.device("dev-an-pc")));
        QVERIFY(none.shots.empty() && none.usage.empty());
        // Takes the prepared failure away, so that the next request is answered from the demo
        // data.
        h.control().clearAnswers();
        // The stand-in's own: fourteen days of usage.
        QCOMPARE(run(h.store->historyOps().historyDays(*h.device("dev-an-pc"))).usage.size(), size_t(14));
    }

    void locationHistoryIsAskedInUtcAndCleaned()
    {
        OpsHarness h;
        h.loadDemo();
        // Both ends carry a fixed offset of +7, so the expected UTC texts hold in any zone and the
        // test needs no known one. Midnight on 1 December becomes 17:00 UTC on 30 November.
        const Instant from(QDateTime(QDate(2026, 12, 1), QTime(0, 0), Qt::OffsetFromUTC, 7 * 3600));
        const Instant to(QDateTime(QDate(2026, 12, 1), QTime(23, 59, 59, 999), Qt::OffsetFromUTC, 7 * 3600));
        run(h.store->historyOps().locationHistory(*h.device("dev-an-phone"), from, to));
        const QUrlQuery query(h.sent().first().query);
        // Decoded before comparing, so it makes no difference whether the colons of the time were
        // percent-encoded.
        QCOMPARE(query.queryItemValue("from", QUrl::FullyDecoded), QStringLiteral("2026-11-30T17:00:00.000Z"));
        QCOMPARE(query.queryItemValue("to", QUrl::FullyDecoded), QStringLiteral("2026-12-01T16:59:59.999Z"));
        // Two reports at one spot become one.
        h.control().answer("/v1/devices/dev-an-phone/locations", 200,
            R"([{"lat":21.0,"lon":105.8,"acc":20,"src":"gps","at":"2026-12-01T01:00:00Z"},
                {"lat":21.0001,"lon":105.8,"acc":20,"src":"gps","at":"2026-12-01T01:10:00Z"}])",
            "GET");
        // The two latitudes differ by 0.0001 of a degree, about 11 metres, which is less than the
        // accuracy of 20 that both reports give.
        const auto track = run(h.store->historyOps().locationHistory(*h.device("dev-an-phone"), from, to));
        QCOMPARE(track.size(), 1);
        // The merged entry reaches to the time of the second report, so the length of the stay is
        // not lost.
        QCOMPARE(track[0].until, *Instant::parse("2026-12-01T01:10:00Z"));
        h.control().clearAnswers();
        // A report without a latitude fails the whole request; it is not left out of the track.
        h.control().answer("/v1/devices/dev-an-phone/locations", 200, R"([{"lon":1}])", "GET");
        QVERIFY(!failureText([&] {
            run(h.store->historyOps().locationHistory(*h.device("dev-an-phone"), from, to));
        }).isEmpty());
    }

    // The same replies are served for both devices, so a difference in the outcome can come only
    // from the kind of device.
    void usageOfSuspectIphoneDays_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QList<int>>("emptied"); // indexes of days turned empty
        QTest::newRow("iPhone") << "dev-ngoc-iphone" << QList<int> { 0 };
        QTest::newRow("Android") << "dev-an-phone" << QList<int> {};
    }
    void usageOfSuspectIphoneDays()
    {
        QFETCH(QString, device);
        QFETCH(QList<int>, emptied);
        OpsHarness h;
        h.loadDemo();
        run(h.store->historyOps().usage(*h.device(device), "2026-12-01", "2026-12-14"));
        // Both days go out as they were given, with no conversion to UTC.
        QCOMPARE(h.sent().first().query, QStringLiteral("from=2026-12-01&to=2026-12-14"));
        h.control().answer("/v1/devices/" + device + "/usage", 200,
            R"([{"day":"2026-12-01","totalMin":800,"apps":{"a":400,"b":400}},
                {"day":"2026-12-02","totalMin":400,"apps":{"a":400}},
                {"day":"2026-12-03","totalMin":799,"apps":{"a":400,"b":399}},
                {"day":"2026-12-04","totalMin":10,"apps":{"a":5,"b":5}}])",
            "GET");
        // On the iPhone only the first day is emptied: 800 minutes, made of two apps with 400
        // each. A single app with 400, a pair with 400 and 399, and a small equal pair with 5 and
        // 5 all stay.
        const QList<UsageDay> days = run(h.store->historyOps().usage(*h.device(device), "2026-12-01", "2026-12-04"));
        QCOMPARE(days.size(), 4);
        for (int i = 0; i < days.size(); ++i) {
            QCOMPARE(days[i].day, QStringLiteral("2026-12-0%1").arg(i + 1));
            // An emptied day keeps its place and its date and loses only its apps, so the list
            // still has four entries.
            QCOMPARE(days[i].apps.isEmpty(), emptied.contains(i));
        }
        h.control().clearAnswers();
        // An entry without its day cannot be placed, and the whole request fails.
        h.control().answer("/v1/devices/" + device + "/usage", 200, R"([{"totalMin":1}])", "GET");
        QVERIFY(!failureText([&] {
            run(h.store->historyOps().usage(*h.device(device), "2026-12-01", "2026-12-04"));
        }).isEmpty());
    }

    void chatAndSessionLogs()
    {
        OpsHarness h;
        h.loadDemo();
        const Device pc = *h.device("dev-an-pc");
        QCOMPARE(run(h.store->historyOps().chatHistory(pc)).size(), 2);
        const ChatMessage sent = run(h.store->historyOps().sendChat(pc, QStringLiteral("Dinner at 7")));
        QCOMPARE(h.sent().last().body, QStringLiteral(R"({"text":"Dinner at 7"})"));
        QCOMPARE(sent.text, QStringLiteral("Dinner at 7"));
        QVERIFY(!sent.fromChild);
        // The reply to sending and the history must agree on the id, so that a sent message can be
        // matched with its entry in a later history.
        QCOMPARE(run(h.store->historyOps().chatHistory(pc)).last().id, sent.id);
        const auto sessions = run(h.store->historyOps().remoteSessions(pc));
        QCOMPARE(sessions.size(), 3);
        QVERIFY(!sessions[0].connectedAt); // a try that never connected
        QVERIFY(sessions[0].files.isEmpty());
        QVERIFY(sessions[1].connectedAt);
        QVERIFY(!sessions[1].files[0].upload);
        QVERIFY(run(h.store->historyOps().remoteSessions(*h.device("dev-ngoc-iphone"))).isEmpty());
        // An object around the list is not accepted, even with the messages inside: the reply
        // itself must be the array.
        h.control().answer("/v1/devices/dev-an-pc/chat", 200, R"({"messages":[]})", "GET");
        QVERIFY(!failureText([&] { run(h.store->historyOps().chatHistory(pc)); }).isEmpty());

        // Deleting screenshots: no body, and they are gone.
        h.ops().clearSeen();
        run(h.store->historyOps().deleteScreenshots(pc));
        QCOMPARE(h.lines(), QStringList { "DELETE /v1/devices/dev-an-pc/screenshots" });
        // QString compares a null and an empty string as equal, so this holds for either form of a
        // missing body.
        QCOMPARE(h.sent().first().body, QString());
        QVERIFY(run(h.store->historyOps().historyDays(pc)).shots.empty());
    }

    void markChatReadNotifiesOnlyWhenSomethingWasUnread()
    {
        OpsHarness h;
        h.loadDemo();
        for (int i = 0; i < 3; ++i)
            h.live(Json { { "t", "chat" },
                { "message",
                    Json { { "id", i + 1 }, { "deviceId", "dev-an-pc" }, { "from", "child" }, { "text", "hi" } } } });
        // The three messages come from the child and have different ids, so each adds one.
        QCOMPARE(h.store->unreadChats().value("dev-an-pc"), 3);
        int seen = h.notifications;
        h.store->markChatRead("dev-an-pc");
        QCOMPARE(h.notifications, seen + 1);
        // The entry is removed, not set to zero, so a device in this map has something unread.
        QVERIFY(!h.store->unreadChats().contains("dev-an-pc"));
        h.store->markChatRead("dev-an-pc");
        // dev-an-pc was read just before and dev-ngoc-mac had no messages. Neither call may
        // notify.
        h.store->markChatRead("dev-ngoc-mac");
        QCOMPARE(h.notifications, seen + 1);
    }

    void decliningACallOfflineEndsQuietly()
    {
        OpsHarness h;
        // Set before loadDemo(), because the first socket is opened during the load and has to
        // hang as well.
        h.sockets.mode = FakeSockets::Mode::hang;
        h.loadDemo();
        auto decline = start(h.store->deviceOps().declineDial("dev-an-pc", "call-1"));
        settle();
        // After 8 seconds the hanging attempt is given up and a second socket is opened, hence two
        // addresses. Another 8 seconds end the wait.
        h.clock.advance(8'000);
        QTRY_COMPARE(h.sockets.urls.size(), size_t(2));
        h.clock.advance(8'000);
        QTRY_VERIFY(decline->done);
        // The caller gets a normal end although nothing was sent, so a user who declines a call
        // while offline sees no error.
        QVERIFY(!decline->error);

        // With the channel up, the message goes out as it stands.
        OpsHarness up;
        up.loadDemo();
        run(up.store->deviceOps().declineDial("dev-an-pc", "call-2"));
        // Compared as exact text, so the order of the keys counts too.
        QCOMPARE(up.mainSocket()->sent.last(),
            QStringLiteral(R"({"t":"dial","op":"decline","deviceId":"dev-an-pc","id":"call-2"})"));
    }

    void tvZone_data()
    {
        QTest::addColumn<int>("offsetMinutes");
        QTest::addColumn<QString>("zone");
        QTest::newRow("+07:00") << 420 << "Asia/Ho_Chi_Minh";
        QTest::newRow("UTC") << 0 << "Etc/GMT";
        // The Etc zones have their sign reversed: Etc/GMT-1 is one hour east of UTC. An offset of
        // +60 minutes therefore gives -1, and -480 gives +8.
        QTest::newRow("+01:00") << 60 << "Etc/GMT-1";
        QTest::newRow("-08:00") << -480 << "Etc/GMT+8";
        // The Etc zones know whole hours only. An offset such as 345 minutes, or -210 below, has
        // no name there and falls back to the fixed region zone.
        QTest::newRow("+05:45") << 345 << "Asia/Ho_Chi_Minh";
        QTest::newRow("-03:30") << -210 << "Asia/Ho_Chi_Minh";
        QTest::newRow("+14:00") << 840 << "Etc/GMT-14";
    }
    void tvZone()
    {
        QFETCH(int, offsetMinutes);
        QFETCH(QString, zone);
        QCOMPARE(TvOps::ianaOffsetZone(offsetMinutes), zone);
    }

    void tvZoneIsTheComputersOwnWhenItHasOne()
    {
        // An empty or plain value has no slash, and then just the validity and the offset are
        // checked below.
        const QByteArray tz = qgetenv("TZ");
        if (tz.contains('/')) // a region zone: sent as it is, summer time and all
            QCOMPARE(TvOps::tvZoneName(), QString::fromLatin1(tz));
        const QString name = TvOps::tvZoneName();
        QVERIFY(QTimeZone(name.toLatin1()).isValid());
        // Whatever it is, it keeps the computer's offset now.
        QCOMPARE(QTimeZone(name.toLatin1()).offsetFromUtc(QDateTime::currentDateTimeUtc()),
            QDateTime::currentDateTime().offsetFromUtc());
    }
};

HVT_TEST_GUILESS_MAIN(TestOpsHistory)
#include "test_ops_history.moc"
