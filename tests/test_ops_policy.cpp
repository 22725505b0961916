// Policy changes and request answers against the stand-in's demo family: the
// requests sent, the local changes made before the reply, and what stays
// after a failure.
#include "kit/error_boundary.h"
#include "test_language.h"
#include "test_main.h"
#include "test_ops_support.h"

#include <QScopeGuard>
#include <QTest>

using namespace hvt;
using namespace hvt::testing;

Q_DECLARE_METATYPE(hvt::RunningApp)

namespace {

const QString anPc = QStringLiteral("dev-an-pc");
const QString anPhone = QStringLiteral("dev-an-phone");

Json request(const char *id, const char *device, int minutes, const char *kind)
{
    return Json { { "id", id }, { "device_id", device }, { "minutes", minutes }, { "kind", kind },
        { "created_at", "2026-01-01T00:00:00Z" } };
}

QString today(const Instant &now)
{
    return dayKey(now.toLocal());
}

// What the parent is told of an outcome; empty for a success.
template <class T> QString toldOf(const std::shared_ptr<Outcome<T>> &outcome)
{
    return outcome->error ? failureSentence(outcome->error) : QString();
}

} // namespace

class TestOpsPolicy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveShowsPendingAtOnceAndPutsBackTheServersCopyOnFailure()
    {
        OpsHarness h;
        h.loadDemo();
        QVERIFY(h.store->locations().contains(anPhone));
        Device phone = *h.device(anPhone);
        const Policy next = phone.policy.copyWith([](Policy &p) {
            p.dailyLimitMin = 45;
            p.locationEnabled = false;
        });
        int seen = h.notifications;
        auto pending = start(h.store->policyOps().savePolicy(phone, next));
        // Before the server has answered.
        QCOMPARE(h.device(anPhone)->policy, next);
        QVERIFY(h.store->isSaving(anPhone));
        QCOMPARE(h.notifications, seen + 1);
        QVERIFY(!h.store->locations().contains(anPhone));
        QTRY_VERIFY(pending->done);
        QVERIFY(!pending->error);
        QVERIFY(!h.store->isSaving(anPhone));
        QCOMPARE(h.device(anPhone)->policy, next);
        const auto bodies = h.control().bodies("PUT", "/v1/devices/dev-an-phone/policy");
        QCOMPARE(bodies.size(), 1);
        QCOMPARE(compact(bodies[0]), QString::fromUtf8(json::dump(next.toJson())));
        QCOMPARE(h.service->family().device(anPhone)->policy.dailyLimitMin, 45);

        h.control().answer("/v1/devices/dev-an-phone/policy", 500, R"({"error":"Disk full"})", "PUT");
        const Policy later = next.copyWith([](Policy &p) { p.dailyLimitMin = 30; });
        QCOMPARE(failureText([&] { run(h.store->policyOps().savePolicy(phone, later)); }), QStringLiteral("Disk full"));
        QCOMPARE(h.device(anPhone)->policy, next); // what the server holds
        QVERIFY(!h.store->isSaving(anPhone));

        // Overlapping saves stay pending until the last ends, then show what
        // the server holds.
        h.control().clearAnswers();
        h.control().hold("/v1/devices/dev-an-phone/policy", "PUT");
        auto first = start(h.store->policyOps().savePolicy(phone, later));
        const Policy last = next.copyWith([](Policy &p) { p.dailyLimitMin = 20; });
        auto second = start(h.store->policyOps().savePolicy(phone, last));
        QTRY_COMPARE(h.control().held("/v1/devices/dev-an-phone/policy"), 2);
        QCOMPARE(h.device(anPhone)->policy, last);
        QVERIFY(h.store->isSaving(anPhone));
        h.control().release("/v1/devices/dev-an-phone/policy", 500);
        QTRY_VERIFY(first->done && second->done);
        QVERIFY(first->error && second->error);
        QCOMPARE(h.device(anPhone)->policy, next);
        QVERIFY(!h.store->isSaving(anPhone));
        QVERIFY(!h.store->isSaving(anPhone));
    }

    void grantMinutes_data()
    {
        QTest::addColumn<int>("bonusMin");
        QTest::addColumn<int>("bonusDayOffset"); // days before today; -1: no bonus day
        QTest::addColumn<int>("unlockedForMin"); // minutes left unlocked; 0 none, <0 ran out
        QTest::addColumn<int>("expectedBonus");
        QTest::addColumn<int>("expectedUnlockMin"); // from now

        QTest::newRow("first grant") << 0 << -1 << 0 << 15 << 15;
        QTest::newRow("second grant on the same day adds up") << 15 << 0 << 0 << 30 << 15;
        QTest::newRow("a new day starts again") << 40 << 1 << 0 << 15 << 15;
        QTest::newRow("still unlocked: extends") << 15 << 0 << 20 << 30 << 35;
        QTest::newRow("unlock ran out: from now") << 15 << 0 << -5 << 30 << 15;
    }
    void grantMinutes()
    {
        QFETCH(int, bonusMin);
        QFETCH(int, bonusDayOffset);
        QFETCH(int, unlockedForMin);
        QFETCH(int, expectedBonus);
        QFETCH(int, expectedUnlockMin);
        OpsHarness h;
        h.loadDemo();
        const Instant now = h.clock.now();
        Device pc = h.device(anPc)->copyWith([&](Device &d) {
            d.policy.bonusMin = bonusMin;
            if (bonusDayOffset >= 0)
                d.policy.bonusDate = dayKey(now.toLocal().addDays(-bonusDayOffset));
            if (unlockedForMin != 0)
                d.policy.unlockUntil = now.addSecs(unlockedForMin * 60);
        });
        run(h.store->policyOps().grantMinutes(pc, 15));
        const Policy saved = h.savedPolicies(anPc).last();
        QCOMPARE(saved.bonusMin, expectedBonus);
        QCOMPARE(saved.bonusDate, today(now));
        QCOMPARE(*saved.unlockUntil, now.addSecs(expectedUnlockMin * 60));
        QCOMPARE(h.device(anPc)->policy, saved);
        // Sent in UTC.
        const Json body = json::parse(h.control().bodies("PUT", "/v1/devices/dev-an-pc/policy").last());
        QVERIFY(QString::fromStdString(body.at("unlockUntil").get<std::string>()).endsWith(u'Z'));
    }

    void grantInternetExtendsARunningGrant_data()
    {
        QTest::addColumn<int>("leftMin");
        QTest::addColumn<int>("expectedMin");
        QTest::newRow("none") << 0 << 30;
        QTest::newRow("running") << 10 << 40;
        QTest::newRow("ran out") << -10 << 30;
    }
    void grantInternetExtendsARunningGrant()
    {
        QFETCH(int, leftMin);
        QFETCH(int, expectedMin);
        OpsHarness h;
        h.loadDemo();
        const Instant now = h.clock.now();
        Device phone = h.device(anPhone)->copyWith([&](Device &d) {
            if (leftMin != 0)
                d.policy.internetOkUntil = now.addSecs(leftMin * 60);
        });
        run(h.store->policyOps().grantInternet(phone, 30));
        const Policy saved = h.savedPolicies(anPhone).last();
        QCOMPARE(*saved.internetOkUntil, now.addSecs(expectedMin * 60));
        QCOMPARE(saved.bonusMin, phone.policy.bonusMin);
    }

    void lockChildLocksOnlyThatFamilysLockableDevices()
    {
        OpsHarness h;
        // Another family shares a child of the same name, and a view-only family one more.
        h.service->family().addSharedFamily("fam-lan", "Lan", false);
        h.service->family().devices().last().childName = QStringLiteral("Minh An");
        h.service->family().addSharedFamily("fam-view", "Binh", true);
        h.service->family().devices().last().childName = QStringLiteral("Minh An");
        h.loadDemo();
        Device pc = h.device(anPc)->copyWith([&](Device &d) {
            d.policy.lockedUntil = h.clock.now().addSecs(600);
            d.policy.unlockUntil = h.clock.now().addSecs(60);
        });
        run(h.store->policyOps().savePolicy(pc, pc.policy));
        h.control().clearRequests();

        auto pending = start(h.store->policyOps().lockChild(QStringLiteral("Minh An"), true));
        // Both replaced locally before any reply.
        QVERIFY(h.device(anPc)->policy.lockedNow);
        QVERIFY(h.device(anPhone)->policy.lockedNow);
        QVERIFY(!h.device(anPc)->policy.lockedUntil && !h.device(anPc)->policy.unlockUntil);
        QTRY_VERIFY(pending->done);
        QVERIFY(!pending->error);
        QStringList puts;
        for (const auto &r : h.control().requests())
            if (r.method == "PUT")
                puts.append(r.path);
        QCOMPARE(puts, (QStringList { "/v1/devices/dev-an-pc/policy", "/v1/devices/dev-an-phone/policy" }));
        QVERIFY(!h.device(QStringLiteral("dev-fam-lan-pc"))->policy.lockedNow);

        // The other family's child, by its family; a view-only family's child is never locked.
        h.control().clearRequests();
        run(h.store->policyOps().lockChild(QStringLiteral("Minh An"), true, QStringLiteral("fam-lan")));
        run(h.store->policyOps().lockChild(QStringLiteral("Minh An"), true, QStringLiteral("fam-view")));
        QCOMPARE(h.control().requests().size(), size_t(1));
        QCOMPARE(h.control().requests()[0].path, QStringLiteral("/v1/devices/dev-fam-lan-pc/policy"));
        QVERIFY(!h.device(QStringLiteral("dev-fam-view-pc"))->policy.lockedNow);
    }

    void lockChildUnlocksAllAndReportsOneFailure()
    {
        OpsHarness h;
        h.loadDemo();
        run(h.store->policyOps().lockChild(QStringLiteral("Bảo Ngọc"), true));
        h.control().clearRequests();
        h.control().answer("/v1/devices/dev-ngoc-iphone/policy", 503, {}, "PUT");
        const QString error
            = failureText([&] { run(h.store->policyOps().lockChild(QStringLiteral("Bảo Ngọc"), false)); });
        QCOMPARE(error, QStringLiteral("The server is temporarily unavailable. Please try again in a few minutes."));
        QCOMPARE(h.control().bodies("PUT", "/v1/devices/dev-ngoc-mac/policy").size(), 1);
        QVERIFY(!h.service->family().device("dev-ngoc-mac")->policy.lockedNow);
        QVERIFY(h.device("dev-ngoc-iphone")->policy.lockedNow); // the server's copy is back
        QVERIFY(!h.device("dev-ngoc-mac")->policy.lockedNow);
        // A child without devices: nothing to do.
        h.control().clearRequests();
        run(h.store->policyOps().lockChild(QStringLiteral("Nobody"), true));
        QVERIFY(h.control().requests().empty());
    }

    void lockUntilAndEndPause()
    {
        OpsHarness h;
        h.loadDemo();
        const Instant now = h.clock.now();
        Device pc = h.device(anPc)->copyWith([&](Device &d) {
            d.policy.lockedNow = true;
            d.policy.unlockUntil = now.addSecs(60);
        });
        const Instant until(QDateTime(QDate(2026, 1, 1), QTime(21, 0), Qt::OffsetFromUTC, 7 * 3600));
        run(h.store->policyOps().lockUntil(pc, until));
        Policy saved = h.savedPolicies(anPc).last();
        QVERIFY(!saved.lockedNow && !saved.unlockUntil);
        QCOMPARE(*saved.lockedUntil, until);
        const Json body = json::parse(h.control().bodies("PUT", "/v1/devices/dev-an-pc/policy").last());
        QCOMPARE(body.at("lockedUntil").get<std::string>(), std::string("2026-01-01T14:00:00.000Z"));

        run(h.store->policyOps().lockUntil(*h.device(anPc), std::nullopt));
        QVERIFY(!h.savedPolicies(anPc).last().lockedUntil);

        run(h.store->policyOps().endPause(*h.device(anPc)));
        QCOMPARE(*h.savedPolicies(anPc).last().pauseEnd, now);
    }

    void blockApp_data()
    {
        QTest::addColumn<RunningApp>("app");
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<QStringList>("mac");
        QTest::newRow("catalogue app: id only")
            << RunningApp { "roblox", "Roblox", "RobloxPlayerBeta.exe" } << QStringList() << QStringList();
        QTest::newRow("unknown Windows program")
            << RunningApp { "krunker.exe", "Krunker", "Krunker.EXE" } << QStringList { "Krunker.EXE" } << QStringList();
        QTest::newRow("unknown Mac app, any case")
            << RunningApp { "steam.app", "Steam", "Steam.APP" } << QStringList() << QStringList { "Steam.APP" };
    }
    void blockApp()
    {
        QFETCH(RunningApp, app);
        QFETCH(QStringList, windows);
        QFETCH(QStringList, mac);
        OpsHarness h;
        h.loadDemo();
        Device phone = h.device(anPhone)->copyWith([](Device &d) { d.policy.apps.enabled = false; });
        const auto customBefore = phone.policy.apps.customApps.size();
        run(h.store->policyOps().blockApp(phone, app));
        run(h.store->policyOps().blockApp(*h.device(anPhone), app)); // twice: one custom entry
        const Policy saved = h.savedPolicies(anPhone).last();
        QVERIFY(saved.apps.enabled);
        QVERIFY(saved.apps.blockedApps.contains(app.id));
        QVERIFY(saved.apps.blockedApps.contains("tiktok"));
        const bool custom = !windows.isEmpty() || !mac.isEmpty();
        QCOMPARE(saved.apps.customApps.size(), customBefore + (custom ? 1 : 0));
        if (custom) {
            const KnownApp entry = saved.apps.customApps.last();
            QCOMPARE(entry.id, app.id);
            QCOMPARE(entry.storedName, app.name);
            QCOMPARE(entry.windowsProcesses, windows);
            QCOMPARE(entry.macApps, mac);
            QVERIFY(!entry.isGame && !entry.isUnfilteredBrowser && entry.androidPackages.isEmpty());
        }
    }

    void answer_data()
    {
        QTest::addColumn<QByteArray>("requestJson");
        QTest::addColumn<bool>("approve");
        QTest::addColumn<int>("minutes"); // 0: the requested number
        QTest::addColumn<QString>("sentBody"); // {day} stands for today
        QTest::addColumn<int>("policySaves");

        QTest::newRow("approve internet")
            << QByteArray("internet") << true << 0 << R"({"approve":true,"minutes":0,"day":"{day}"})" << 1;
        QTest::newRow("approve time, parent's minutes")
            << QByteArray("time") << true << 45 << R"({"approve":true,"minutes":0,"day":"{day}"})" << 1;
        QTest::newRow("decline") << QByteArray("time") << false << 0
                                 << R"({"approve":false,"minutes":20,"day":"{day}"})" << 0;
        QTest::newRow("device not in the store")
            << QByteArray("unknown") << true << 0 << R"({"approve":true,"minutes":20,"day":"{day}"})" << 0;
    }
    void answer()
    {
        QFETCH(QByteArray, requestJson);
        QFETCH(bool, approve);
        QFETCH(int, minutes);
        QFETCH(QString, sentBody);
        QFETCH(int, policySaves);
        OpsHarness h;
        const bool unknown = requestJson == "unknown";
        h.service->family().pendingRequests().push_back(request(
            "req-1", unknown ? "dev-gone" : "dev-an-phone", 20, requestJson == "internet" ? "internet" : "time"));
        h.service->family().pendingRequests().push_back(request("req-2", "dev-an-pc", 10, "time"));
        h.loadDemo();
        const PendingRequest req = h.store->pendingRequests().first();
        const Policy before = h.device(anPhone)->policy;

        run(h.store->policyOps().answer(req, approve, minutes ? std::optional<int>(minutes) : std::nullopt));
        QCOMPARE(h.lines(), QStringList { "POST /v1/requests/req-1" });
        QCOMPARE(h.sent().first().body, QString(sentBody).replace("{day}", today(h.clock.now())));
        QCOMPARE(h.savedPolicies(anPhone).size(), policySaves);
        const Policy after = h.device(anPhone)->policy;
        if (requestJson == "internet")
            QCOMPARE(*after.internetOkUntil, h.clock.now().addSecs(20 * 60));
        else if (policySaves)
            QCOMPARE(after.bonusMin, before.bonusMin + minutes);
        else
            QCOMPARE(after, before);
        QCOMPARE(h.store->pendingRequests().size(), 1);
        QCOMPARE(h.store->pendingRequests().first().id, QStringLiteral("req-2"));
    }

    void answerNeverGrantsTwice()
    {
        OpsHarness h;
        h.service->family().pendingRequests().push_back(request("req-1", "dev-an-pc", 15, "time"));
        h.loadDemo();
        const PendingRequest req = h.store->pendingRequests().first();

        // A second tap while the first answer travels does nothing.
        auto first = start(h.store->policyOps().answer(req, true));
        QVERIFY(h.store->isAnswering("req-1"));
        run(h.store->policyOps().answer(req, true));
        QTRY_VERIFY(first->done);
        QVERIFY(!first->error);
        QVERIFY(!h.store->isAnswering("req-1"));
        QCOMPARE(h.savedPolicies(anPc).size(), 1);
        QCOMPARE(h.lines(), QStringList { "POST /v1/requests/req-1" });
        QCOMPARE(h.device(anPc)->policy.bonusMin, 15);

        // The answer fails after the local grant: a retry sends only the answer.
        h.service->family().pendingRequests().push_back(request("req-3", "dev-an-pc", 15, "time"));
        h.loadDemo();
        h.control().clearRequests();
        const PendingRequest again = h.store->pendingRequests().first();
        h.control().answer("/v1/requests/req-3", 502, {}, "POST", 1);
        QVERIFY(!failureText([&] { run(h.store->policyOps().answer(again, true)); }).isEmpty());
        QCOMPARE(h.store->pendingRequests().size(), 1); // stays, to be answered again
        QVERIFY(!h.store->isAnswering("req-3"));
        run(h.store->policyOps().answer(again, true));
        QCOMPARE(h.savedPolicies(anPc).size(), 1);
        QCOMPARE(h.device(anPc)->policy.bonusMin, 30);
        const auto posts = h.control().bodies("POST", "/v1/requests/req-3");
        QCOMPARE(posts.size(), 2);
        QCOMPARE(json::parse(posts[1]).at("minutes").get<int>(), 0);
        QVERIFY(h.store->pendingRequests().isEmpty());
    }

    // The first answer's connection closes after the service filed it. The
    // same answer again finds no such request, which is that first answer
    // having arrived: done, without a second grant. Another answer (a
    // Decline after an Allow, say), or one after another parent's, is told
    // that the request was already answered, and the family is read again so
    // that what the service holds shows: the request gone, the time granted
    // or not. An Allow after a Decline that may have arrived grants nothing
    // here: the service would grant it only for a request still open.
    void anAnswerTheServiceAlreadyHas_data()
    {
        QTest::addColumn<QString>("first"); // "allow", "decline", or "" for another parent's answer
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("sentence"); // empty: the second counts as done
        QTest::addColumn<int>("bonus"); // the PC's bonus minutes afterwards, here and on the service
        QTest::addColumn<int>("saves");
        const auto row
            = [](const char *name, const char *first, const char *second, const char *sentence, int bonus, int saves) {
                  QTest::newRow(name) << QString::fromLatin1(first) << QString::fromLatin1(second)
                                      << QString::fromLatin1(sentence) << bonus << saves;
              };
        row("decline, its reply lost; decline", "decline", "decline", "", 0, 0);
        row("allow, its reply lost; allow", "allow", "allow", "", 15, 1);
        // The parent's last answer: the time granted here is taken back.
        row("allow, its reply lost; decline", "allow", "decline",
            "This request was already answered. The 15 min of extra time you gave earlier was taken back.", 0, 2);
        row("decline, its reply lost; allow", "decline", "allow", "This request was already answered.", 0, 0);
        row("another parent's answer; decline", "", "decline", "This request was already answered.", 0, 0);
    }
    void anAnswerTheServiceAlreadyHas()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, sentence);
        QFETCH(int, bonus);
        QFETCH(int, saves);
        OpsHarness h;
        h.service->family().pendingRequests().push_back(request("req-1", "dev-an-pc", 15, "time"));
        h.loadDemo();
        const Policy before = h.device(anPc)->policy;
        const int expected
            = bonus ? bonus + (before.bonusDate == today(h.clock.now()) ? before.bonusMin : 0) : before.bonusMin;
        const PendingRequest req = h.store->pendingRequests().first();
        if (!first.isEmpty()) {
            h.control().dropAnswers(QStringLiteral("/v1/requests/req-1"), "POST");
            auto lost = start(h.store->policyOps().answer(req, first == QLatin1String("allow")));
            QVERIFY(waitFor(lost));
            QCOMPARE(failureKind(lost->error), FailureKind::unconfirmed);
            QCOMPARE(h.store->pendingRequests().size(), 1);
            QVERIFY(h.service->family().pendingRequests().empty()); // the service filed it
        } else {
            h.service->family().pendingRequests().clear();
        }
        auto again = start(h.store->policyOps().answer(req, second == QLatin1String("allow")));
        QVERIFY(waitFor(again));
        QCOMPARE(toldOf(again), sentence);
        if (!sentence.isEmpty())
            QCOMPARE(failureKind(again->error), FailureKind::refused);
        QTRY_VERIFY(h.store->pendingRequests().isEmpty());
        QCOMPARE(h.device(anPc)->policy.bonusMin, expected);
        QCOMPARE(h.service->family().device(anPc)->policy.bonusMin, expected);
        QCOMPARE(h.savedPolicies(anPc).size(), saves); // never granted twice
        // Never sent twice by the network: once per tap.
        QCOMPARE(h.control().bodies("POST", QStringLiteral("/v1/requests/req-1")).size(), first.isEmpty() ? 1 : 2);
    }

    // A first Allow grants here, then its answer fails: refused (502), not
    // known and never filed (a fault without a word, a time-out), or its
    // connection cut after the service filed it. The parent's last answer is
    // what the child gets: the same amount again grants nothing more, another
    // amount replaces the grant (not on top of it), a Decline takes it back,
    // and the 10 minutes given earlier on the device page stay. The request
    // leaves only once the service has the answer, and the service is never
    // asked to grant what was granted here.
    void theLastAnswerIsWhatTheChildGets_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<bool>("internet");
        QTest::addColumn<QString>("last"); // "same", "other" (45 minutes) or "decline"
        for (const char *failure : { "refused", "fault", "timeout", "cut" })
            for (const bool internet : { false, true })
                for (const char *last : { "same", "other", "decline" })
                    QTest::addRow("%s %s allow; %s", failure, internet ? "internet" : "time", last)
                        << QString::fromLatin1(failure) << internet << QString::fromLatin1(last);
    }
    void theLastAnswerIsWhatTheChildGets()
    {
        QFETCH(QString, failure);
        QFETCH(bool, internet);
        QFETCH(QString, last);
        OpsHarness h(failure == QLatin1String("timeout"));
        fake::DemoDevice *served = h.service->family().device(anPc);
        served->policy.bonusMin = 10;
        served->policy.bonusDate = today(h.clock.now());
        served->policy.unlockUntil.reset();
        served->policy.internetOkUntil.reset();
        h.service->family().pendingRequests().push_back(
            request("req-1", "dev-an-pc", 15, internet ? "internet" : "time"));
        h.loadDemo();
        const PendingRequest req = h.store->pendingRequests().first();
        const QString path = QStringLiteral("/v1/requests/req-1");
        const Instant grantedAt = h.clock.now();

        if (failure == QLatin1String("refused"))
            h.control().answer(path, 502, {}, "POST", 1);
        else if (failure == QLatin1String("fault"))
            h.control().answer(path, 500, {}, "POST", 1);
        else if (failure == QLatin1String("cut"))
            h.control().dropAnswers(path, "POST");
        else
            h.control().hold(path, "POST");
        auto first = start(h.store->policyOps().answer(req, true));
        if (failure == QLatin1String("timeout")) {
            // Only the request hangs: the live channel speaks meanwhile, so
            // the store does not revive it and read the family behind the
            // answers' back.
            QTRY_COMPARE(h.control().held(path), 1);
            h.clock.advance(1'000);
            FakeLiveSocket *channel = h.mainSocket();
            QVERIFY(channel);
            channel->deliver(QStringLiteral("pong"));
            h.clock.advance(Api::silenceLimitMs);
        }
        QVERIFY(waitFor(first));
        QVERIFY(first->error);
        if (failure == QLatin1String("timeout")) {
            // The client gave up and closed its connection: the held request
            // is never carried out, and nothing is written to a connection
            // the client may still be closing.
            QTRY_COMPARE(h.control().held(path), 0);
            h.control().release(path);
        }
        QCOMPARE(h.store->pendingRequests().size(), 1);
        QCOMPARE(h.service->family().pendingRequests().empty(), failure == QLatin1String("cut"));

        const bool approve = last != QLatin1String("decline");
        std::optional<int> minutes;
        if (last == QLatin1String("other"))
            minutes = 45;
        auto again = start(h.store->policyOps().answer(req, approve, minutes));
        QVERIFY(waitFor(again));
        // A Decline after an Allow the service filed: told, in the app's words.
        QCOMPARE(toldOf(again),
            failure == QLatin1String("cut") && !approve ? QStringLiteral(
                "This request was already answered. The 15 min of extra time you gave earlier was taken back.")
                                                        : QString());
        QTRY_VERIFY(h.store->pendingRequests().isEmpty());
        QVERIFY(h.service->family().pendingRequests().empty());

        const Instant now = h.clock.now();
        std::optional<Instant> until; // the end of the unlocked or internet time granted
        if (last == QLatin1String("same"))
            until = grantedAt.addSecs(15 * 60);
        else if (last == QLatin1String("other"))
            until = now.addSecs(45 * 60);
        const Policy &shown = h.device(anPc)->policy;
        const Policy &held = served->policy;
        if (internet) {
            QCOMPARE(shown.internetOkUntil, until);
            QCOMPARE(shown.bonusMin, 10);
            QVERIFY(!shown.unlockUntil);
        } else {
            QCOMPARE(shown.bonusMin, 10 + (last == QLatin1String("same") ? 15 : minutes.value_or(0)));
            QCOMPARE(shown.bonusDate, std::optional<QString>(today(now)));
            QCOMPARE(shown.unlockUntil, until);
            QVERIFY(!shown.internetOkUntil);
        }
        QCOMPARE(held.bonusMin, shown.bonusMin);
        QCOMPARE(held.unlockUntil, shown.unlockUntil);
        QCOMPARE(held.internetOkUntil, shown.internetOkUntil);
        QCOMPARE(h.savedPolicies(anPc).size(), last == QLatin1String("same") ? 1 : 2);
        const auto posts = h.control().bodies("POST", path);
        QCOMPARE(posts.size(), 2);
        const Json answered = json::parse(posts.last());
        QCOMPARE(answered.at("approve").get<bool>(), approve);
        QCOMPARE(answered.at("minutes").get<int>(), approve ? 0 : 15);
    }

    // Time granted here that can no longer be taken back stays, and the
    // answer says so: an internet grant that has run out, a time grant of a
    // day that is over, a bonus another parent took away meanwhile. Time
    // given by other means after the grant keeps its length when the grant
    // is taken back.
    void timeThatCannotBeTakenBackStays_data()
    {
        QTest::addColumn<bool>("internet");
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("last"); // "decline" or "other" (45 minutes)
        QTest::addColumn<bool>("kept");
        QTest::newRow("internet run out; decline") << true << "run out"
                                                   << "decline" << true;
        QTest::newRow("internet run out; other amount") << true << "run out"
                                                        << "other" << true;
        QTest::newRow("time, the next day; decline") << false << "next day"
                                                     << "decline" << true;
        QTest::newRow("time, bonus taken away by another parent; decline") << false << "bonus gone"
                                                                           << "decline" << true;
        QTest::newRow("time, 10 more from the device page; decline") << false << "extra"
                                                                     << "decline" << false;
        QTest::newRow("internet, 10 more from the device page; decline") << true << "extra"
                                                                         << "decline" << false;
    }
    void timeThatCannotBeTakenBackStays()
    {
        QFETCH(bool, internet);
        QFETCH(QString, meanwhile);
        QFETCH(QString, last);
        QFETCH(bool, kept);
        OpsHarness h;
        fake::DemoDevice *served = h.service->family().device(anPc);
        served->policy.bonusMin = 0;
        served->policy.unlockUntil.reset();
        served->policy.internetOkUntil.reset();
        h.service->family().pendingRequests().push_back(
            request("req-1", "dev-an-pc", 15, internet ? "internet" : "time"));
        h.loadDemo();
        const PendingRequest req = h.store->pendingRequests().first();
        const QString path = QStringLiteral("/v1/requests/req-1");
        h.control().answer(path, 502, {}, "POST", 1);
        QVERIFY(!failureText([&] { run(h.store->policyOps().answer(req, true)); }).isEmpty());
        if (meanwhile == QLatin1String("run out"))
            h.clock.jump(16 * 60'000);
        else if (meanwhile == QLatin1String("next day"))
            h.clock.jump(24 * 3'600'000);
        else if (meanwhile == QLatin1String("bonus gone")) {
            served->policy.bonusMin = 0;
            h.load();
        } else if (internet)
            run(h.store->policyOps().grantInternet(*h.device(anPc), 10));
        else
            run(h.store->policyOps().grantMinutes(*h.device(anPc), 10));
        const Policy before = h.device(anPc)->policy;
        const qsizetype saves = h.savedPolicies(anPc).size();

        std::optional<int> minutes;
        if (last == QLatin1String("other"))
            minutes = 45;
        const EarlierGrant earlier = run(h.store->policyOps().answer(req, last != QLatin1String("decline"), minutes));
        QCOMPARE(earlier, (EarlierGrant { kept ? EarlierGrant::Fate::kept : EarlierGrant::Fate::takenBack, 15 }));
        QVERIFY(h.store->pendingRequests().isEmpty());
        const Instant now = h.clock.now();
        const Policy &after = h.device(anPc)->policy;
        if (last == QLatin1String("other")) {
            QCOMPARE(after.internetOkUntil, std::optional<Instant>(now.addSecs(45 * 60)));
        } else if (kept) {
            QCOMPARE(after, before); // nothing sent
            QCOMPARE(h.savedPolicies(anPc).size(), saves);
        } else if (internet) {
            QCOMPARE(after.internetOkUntil, std::optional<Instant>(now.addSecs(10 * 60)));
        } else {
            QCOMPARE(after.bonusMin, 10);
            QCOMPARE(after.unlockUntil, std::optional<Instant>(now.addSecs(10 * 60)));
        }
        QCOMPARE(served->policy.bonusMin, after.bonusMin);
        QCOMPARE(served->policy.unlockUntil, after.unlockUntil);
        QCOMPARE(served->policy.internetOkUntil, after.internetOkUntil);
    }

    // The grant's own save loses its reply after the service made it; the
    // store reads the family again. Then a second Allow grants nothing more
    // and a Decline takes back exactly that grant.
    void aGrantWhoseSaveWasNotConfirmed_data()
    {
        QTest::addColumn<bool>("approve");
        QTest::newRow("allow") << true;
        QTest::newRow("decline") << false;
    }
    void aGrantWhoseSaveWasNotConfirmed()
    {
        QFETCH(bool, approve);
        OpsHarness h;
        fake::DemoDevice *served = h.service->family().device(anPc);
        served->policy.bonusMin = 10;
        served->policy.bonusDate = today(h.clock.now());
        served->policy.unlockUntil.reset();
        h.service->family().pendingRequests().push_back(request("req-1", "dev-an-pc", 15, "time"));
        h.loadDemo();
        const PendingRequest req = h.store->pendingRequests().first();
        h.control().dropAnswers(QStringLiteral("/v1/devices/dev-an-pc/policy"), "PUT");
        auto lost = start(h.store->policyOps().answer(req, true));
        QVERIFY(waitFor(lost));
        QCOMPARE(failureKind(lost->error), FailureKind::unconfirmed);
        QCOMPARE(served->policy.bonusMin, 25); // made
        QVERIFY(h.control().bodies("POST", QStringLiteral("/v1/requests/req-1")).isEmpty());
        QTRY_VERIFY(!h.store->policyUnconfirmed(anPc));
        QCOMPARE(h.device(anPc)->policy.bonusMin, 25);

        run(h.store->policyOps().answer(req, approve));
        QVERIFY(h.store->pendingRequests().isEmpty());
        QCOMPARE(served->policy.bonusMin, approve ? 25 : 10);
        QCOMPARE(h.device(anPc)->policy.bonusMin, served->policy.bonusMin);
        const Instant now = h.clock.now();
        QCOMPARE(served->policy.unlockUntil, approve ? std::optional<Instant>(now.addSecs(15 * 60)) : std::nullopt);
        QCOMPARE(h.savedPolicies(anPc).size(), approve ? 1 : 2);
    }

    // The service no longer holding the request is said in the app's own
    // words, in the interface language, whatever the service's text (or
    // none), with what became of the time given here for it.
    void alreadyAnsweredInTheAppsOwnWords_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("serviceText"); // the 404 carries the service's English sentence
        QTest::addColumn<QString>(
            "before"); // "allow lost": taken back by a Decline; "allow refused": kept by an Allow; "": none
        QTest::addColumn<QString>("sentence");
        QTest::newRow("en, allow lost, decline")
            << "en" << true << "allow lost"
            << "This request was already answered. The 15 min of extra time you gave earlier was taken back.";
        QTest::newRow("vi, another parent, no text") << "vi" << false << ""
                                                     << "Yêu cầu này đã được trả lời rồi.";
        QTest::newRow("de, allow refused, allow again")
            << "de" << true << "allow refused"
            << QString::fromUtf8("Diese Anfrage wurde bereits beantwortet. Dein Kind behält die zusätzliche Zeit, "
                                 "die du gegeben hast (15 Min.).");
        QTest::newRow("ar, allow lost, no text")
            << "ar" << false << "allow lost"
            << QString::fromUtf8("تمت الإجابة عن هذا الطلب من قبل. سُحب الوقت الإضافي الذي منحته سابقًا (\u2068\u200f"
                                 "\u2068"
                                 "15\u2069 د\u2069).");
        QTest::newRow("ja, allow refused, no text")
            << "ja" << false << "allow refused"
            << QString::fromUtf8("このリクエストにはすでに回答済みです。先に追加した15分はお子様にそのまま残ります。");
    }
    void alreadyAnsweredInTheAppsOwnWords()
    {
        QFETCH(QString, language);
        QFETCH(bool, serviceText);
        QFETCH(QString, before);
        QFETCH(QString, sentence);
        OpsHarness h;
        h.service->family().pendingRequests().push_back(request("req-1", "dev-an-pc", 15, "time"));
        h.loadDemo();
        useLanguage(language);
        const auto english = qScopeGuard([] { useLanguage(QStringLiteral("en")); });
        const PendingRequest req = h.store->pendingRequests().first();
        const QString path = QStringLiteral("/v1/requests/req-1");
        if (before == QLatin1String("allow lost"))
            h.control().dropAnswers(path, "POST");
        else if (before == QLatin1String("allow refused"))
            h.control().answer(path, 502, {}, "POST", 1);
        if (!before.isEmpty()) {
            auto first = start(h.store->policyOps().answer(req, true));
            QVERIFY(waitFor(first) && first->error);
        }
        h.service->family().pendingRequests().clear(); // answered, by the lost Allow or another parent
        if (!serviceText)
            h.control().answer(path, 404, {}, "POST", 1);
        auto answered = start(h.store->policyOps().answer(req, before == QLatin1String("allow refused")));
        QVERIFY(waitFor(answered));
        QCOMPARE(failureKind(answered->error), FailureKind::refused);
        QCOMPARE(failureSentence(answered->error), sentence);
        QTRY_VERIFY(h.store->pendingRequests().isEmpty()); // the family read again
    }

    // A device whose record came without its rules shows the default rules,
    // and no change is built on those: a lock, a rule page's save or the
    // answer to its request first reads the family again and makes the
    // change on the rules that came (a save keeps only what the page
    // changed). When none came, it says so in the catalogue's words and sends
    // nothing, and nothing shows as pending.
    void aChangeOfRulesNeverReadReadsThemFirst_data()
    {
        QTest::addColumn<QString>("action"); // "lock", "save" (a whole policy from a page), "allow" (a request)
        QTest::addColumn<bool>("rulesCome"); // the family read again carries the device's rules
        for (const char *action : { "lock", "save", "allow" }) {
            QTest::addRow("%s, the rules come", action) << QString::fromLatin1(action) << true;
            QTest::addRow("%s, no rules come", action) << QString::fromLatin1(action) << false;
        }
    }
    void aChangeOfRulesNeverReadReadsThemFirst()
    {
        QFETCH(QString, action);
        QFETCH(bool, rulesCome);
        OpsHarness h;
        const QString day = today(h.clock.now());
        const auto family = [&](bool withRules) {
            Json bare { { "id", "bare" }, { "name", "PC" }, { "childName", "Mai" }, { "platform", "windows" } };
            if (withRules)
                bare["policy"] = Json { { "dailyLimitMin", 30 }, { "bonusMin", 10 }, { "bonusDate", json::str(day) } };
            return json::dump(Json { { "devices", Json::array({ bare }) },
                { "pendingRequests", Json::array({ request("req-1", "bare", 15, "time") }) } });
        };
        h.serveBody(family(false));
        h.load();
        QVERIFY(!h.store->policyRead(QStringLiteral("bare")));
        const Device bare = *h.device(QStringLiteral("bare"));
        h.serveBody(family(rulesCome));
        h.control().answer(QStringLiteral("/v1/devices/bare/policy"), 200, "{}", "PUT");
        h.control().answer(QStringLiteral("/v1/requests/req-1"), 200, "{}", "POST");
        h.control().clearRequests();

        std::shared_ptr<Outcome<Nothing>> done;
        if (action == QLatin1String("lock"))
            done = start(h.store->policyOps().lockChild(QStringLiteral("Mai"), true));
        else if (action == QLatin1String("save"))
            done = start(
                h.store->policyOps().savePolicy(bare, bare.policy.copyWith([](Policy &p) { p.dailyLimitMin = 45; })));
        else
            done = start(discard(h.store->policyOps().answer(h.store->pendingRequests().first(), true)));
        // Pending while the rules are read (a second tap starts nothing), with
        // nothing built on the defaults meanwhile.
        QVERIFY(h.store->isSaving(QStringLiteral("bare")));
        QCOMPARE(*h.device(QStringLiteral("bare")), bare);
        QVERIFY(waitFor(done));
        QVERIFY(!h.store->isSaving(QStringLiteral("bare")));
        const QList<Policy> sent = h.savedPolicies(QStringLiteral("bare"));
        const auto posts = h.control().bodies("POST", QStringLiteral("/v1/requests/req-1"));
        QCOMPARE(h.control().bodies("GET", QStringLiteral("/v1/family")).size(), 1); // read again first
        if (!rulesCome) {
            QCOMPARE(failureKind(done->error), FailureKind::notArrived);
            QCOMPARE(failureSentence(done->error),
                QStringLiteral("This device's rules haven't arrived from the server yet, so nothing was changed. "
                               "Try again in a moment."));
            QVERIFY(sent.isEmpty() && posts.isEmpty());
            QCOMPARE(*h.device(QStringLiteral("bare")), bare);
            QCOMPARE(h.store->pendingRequests().size(), 1);
            return;
        }
        QVERIFY2(!done->error, qPrintable(failureSentence(done->error)));
        QVERIFY(h.store->policyRead(QStringLiteral("bare")));
        QCOMPARE(sent.size(), 1);
        const Policy &saved = sent.first();
        QCOMPARE(saved.lockedNow, action == QLatin1String("lock"));
        QCOMPARE(saved.dailyLimitMin, std::optional<int>(action == QLatin1String("save") ? 45 : 30));
        QCOMPARE(saved.bonusMin, action == QLatin1String("allow") ? 25 : 10); // the server's bonus of today kept
        QCOMPARE(h.device(QStringLiteral("bare"))->policy, saved);
        QCOMPARE(posts.size(), action == QLatin1String("allow") ? 1 : 0);
    }

    // "Lock now" held by the service past the request's time limit: the
    // result is not known, so the store marks it (the card says so) instead
    // of passing the rules it put back for the answer, and the family is read
    // again once the live channel is up. The service may carry the held
    // request out after a read made while the channel was down.
    void aSaveWithoutAnswerIsReadAgainWhenTheChannelIsUp_data()
    {
        QTest::addColumn<bool>("channelSilent"); // the live channel said nothing since the save either
        QTest::newRow("service paused: the channel is revived") << true;
        QTest::newRow("only the request hangs") << false;
    }
    void aSaveWithoutAnswerIsReadAgainWhenTheChannelIsUp()
    {
        QFETCH(bool, channelSilent);
        OpsHarness h(true);
        h.loadDemo();
        FakeLiveSocket *first = h.mainSocket();
        QVERIFY(first);
        const QString path = QStringLiteral("/v1/devices/dev-an-pc/policy");
        h.control().hold(path, "PUT");
        const Device pc = *h.device(anPc);
        QVERIFY(!pc.policy.lockedNow);
        auto lock
            = start(h.store->policyOps().savePolicy(pc, pc.policy.copyWith([](Policy &p) { p.lockedNow = true; })));
        QTRY_COMPARE(h.control().held(path), 1);
        h.clock.advance(1'000);
        h.sockets.mode = FakeSockets::Mode::hang; // a revive's socket stays connecting until opened here
        if (!channelSilent) {
            first->deliver(QStringLiteral("pong"));
            h.service->family().device(anPc)->policy.lockedNow = true; // carried out, its answer held
        }
        const qsizetype sockets = h.sockets.made.size();
        h.clock.advance(Api::silenceLimitMs);
        QVERIFY(waitFor(lock));
        QCOMPARE(failureKind(lock->error), FailureKind::unconfirmed);
        QVERIFY(!h.store->isSaving(anPc));
        if (channelSilent) {
            QVERIFY(h.store->offline());
            QVERIFY(h.store->policyUnconfirmed(anPc));
            QVERIFY(!h.device(anPc)->policy.lockedNow); // the rules last confirmed, marked as not known
            // The revive read the family while the channel was down, then opened a socket.
            QTRY_COMPARE(h.sockets.made.size(), sockets + 1);
            QVERIFY(h.store->policyUnconfirmed(anPc));
            // The service resumes and carries the held request out; then the channel is back.
            h.service->family().device(anPc)->policy.lockedNow = true;
            h.sockets.made.back()->open();
        }
        QTRY_VERIFY(h.device(anPc)->policy.lockedNow);
        QVERIFY(!h.store->policyUnconfirmed(anPc));
        QVERIFY(!h.store->offline());
        QCOMPARE(h.control().bodies("PUT", path).size(), 1); // never sent a second time
    }

    void answerWhoseGrantFailsSendsNothing()
    {
        OpsHarness h;
        h.service->family().pendingRequests().push_back(request("req-1", "dev-an-pc", 15, "time"));
        h.loadDemo();
        h.control().answer("/v1/devices/dev-an-pc/policy", 500, R"({"error":"No"})", "PUT");
        QCOMPARE(failureText([&] { run(h.store->policyOps().answer(h.store->pendingRequests().first(), true)); }),
            QStringLiteral("No"));
        QVERIFY(h.lines().filter("/v1/requests").isEmpty());
        QCOMPARE(h.store->pendingRequests().size(), 1);
        // The grant never reached the server, so a retry grants again.
        h.control().clearAnswers();
        run(h.store->policyOps().answer(h.store->pendingRequests().first(), true));
        QCOMPARE(h.savedPolicies(anPc).size(), 2);
    }
};

HVT_TEST_GUILESS_MAIN(TestOpsPolicy)
#include "test_ops_policy.moc"
