// The update manifest on a fake clock against the stand-in service: the
// 6-hour cache, the once-a-minute fresh fetch with its minute counter, a
// manifest with no usable entry, and which child devices are outdated.

#include "test_main.h"
#include "account.h"
#include "device.h"
#include "kit/animation.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "test_family_store_support.h"
#include "updates/app_updates.h"

#include <QPushButton>
#include <QUrlQuery>
#include <QtTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

// Milliseconds in a minute; six hours are 6 * 60 * 60,000 = 21,600,000.
constexpr qint64 updateMinute = 60 * 1000;

// Members are destroyed in reverse order, so updates goes before the clock it points to and the
// service it fetches from.
struct UpdatesRig {
    UpdatesRig()
    {
        fake::FakeService::Options options;
        // Keeps the demo devices from reporting on their own during a test.
        options.simulate = false;
        service = std::make_unique<fake::FakeService>(options);
        if (!service->listen())
            qFatal("the stand-in service cannot listen");
        AppUpdates::Options o;
        o.clock = &clock;
        o.manifestUrl = QUrl(service->baseUrl().toString() + QString::fromLatin1(fake::AccountArea::manifestPath));
        o.packageInfo = [] {
            return std::optional<AppUpdates::PackageInfo>({ QStringLiteral("2.1.0"), QStringLiteral("2.1.0") });
        };
        updates = std::make_unique<AppUpdates>(std::move(o));
    }

    // Picks the manifest paths out of the service's request log. Requests that were answered with
    // an error count as well, which is how the tests see that a retry really went out.
    QList<QString> manifestGets() const
    {
        QList<QString> paths;
        for (const auto &r : service->control().requests())
            if (r.path.startsWith(QLatin1String("/tai-ve/")))
                paths.append(r.path);
        return paths;
    }

    FakeClock clock;
    std::unique_ptr<fake::FakeService> service;
    std::unique_ptr<AppUpdates> updates;
};

// Builds a device from status JSON, the way a report would fill it. Without a version the
// appVersion key is left out altogether. The lite mark is the suffix in agentVersion, which stays
// 1.3.0-lite whatever version is passed: the "lite older" row expects appVersion 1.2.0 to decide.
Device device(DevicePlatform platform, std::optional<QString> version, bool lite = false)
{
    Json status = Json::object();
    if (version)
        status["appVersion"] = json::toStd(*version);
    if (lite)
        status["agentVersion"] = "1.3.0-lite";
    Device d;
    d.id = QStringLiteral("d1");
    d.platform = platform;
    d.status = DeviceStatus::fromJson(status);
    return d;
}

} // namespace

class TestUpdates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // checkDialog compares English texts, so the language must be fixed before any test runs.
        l10n::setCurrentLanguage(QStringLiteral("en"));
        setAnimationsEnabled(false);
    }

    void initCachesSixHours()
    {
        UpdatesRig rig;
        QCOMPARE(rig.updates->display(), QString());
        QVERIFY(run(rig.updates->init()));
        QCOMPARE(rig.updates->display(), QStringLiteral("2.1.0"));
        QCOMPARE(rig.manifestGets().size(), 1);
        QCOMPARE(rig.updates->manifest().entries.size(), qsizetype(3));

        // One millisecond short of six hours, at 21,599,999 ms, init() is still answered from the
        // cache and the count stays 1. The next millisecond reaches 21,600,000 and fetches again,
        // so the limit itself already counts as stale.
        rig.clock.advance(6 * 60 * updateMinute - 1);
        QVERIFY(run(rig.updates->init()));
        QCOMPARE(rig.manifestGets().size(), 1);
        rig.clock.advance(1);
        QVERIFY(run(rig.updates->init()));
        QCOMPARE(rig.manifestGets().size(), 2);
    }

    // A failed fetch keeps the manifest held and is tried again at once.
    void failuresKeepManifest_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("server error") << 500 << QByteArray("{}");
        QTest::newRow("not json") << 200 << QByteArray("<html>");
        // Well-formed JSON with status 200, yet its single entry is refused. A manifest left with
        // no usable entry has to count as a failed fetch, or it would replace the good one held.
        QTest::newRow("only rejected entries")
            << 200 << QByteArray("{\"child-windows\":{\"version\":\"9.0.0\",\"url\":\"http://evil.example/x.exe\"}}");
    }

    void failuresKeepManifest()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        UpdatesRig rig;
        QVERIFY(run(rig.updates->init()));
        const QString held = *rig.updates->latestChildVersion(device(DevicePlatform::windows, QStringLiteral("1.0")));
        // Seven hours is past the cache limit, so both calls below must go to the service instead
        // of returning the held manifest as a success.
        rig.clock.advance(7 * 60 * updateMinute);
        rig.service->control().answer(QString::fromLatin1(fake::AccountArea::manifestPath), status, body);
        QVERIFY(!run(rig.updates->init()));
        QVERIFY(!run(rig.updates->init()));
        // One successful fetch plus two failed ones. A failure that renewed the six-hour cache
        // would leave the count at 2.
        QCOMPARE(rig.manifestGets().size(), 3);
        QCOMPARE(*rig.updates->latestChildVersion(device(DevicePlatform::windows, QStringLiteral("1.0"))), held);
    }

    void unreachableFails()
    {
        AppUpdates::Options o;
        // Declared before updates, which keeps a pointer to it, and so destroyed after it.
        FakeClock clock;
        o.clock = &clock;
        o.manifestUrl = QUrl(QStringLiteral("http://127.0.0.1:1/tai-ve/kids/latest.json"));
        AppUpdates updates(std::move(o));
        QVERIFY(!run(updates.init()));
        // An unreachable host must give failed, not upToDate: the dialog shows a different text
        // for each.
        QCOMPARE(run(updates.checkNow()), UpdateCheck::failed);
        QVERIFY(updates.manifest().entries.isEmpty());
    }

    void refreshThrottled()
    {
        UpdatesRig rig;
        run(rig.updates->refreshManifest());
        // The fake clock has not moved since the first call, so this one falls within the same
        // minute and sends nothing.
        run(rig.updates->refreshManifest());
        QCOMPARE(rig.manifestGets().size(), 1);
        // Integer division gives one number for a whole minute: 120,000 ms and 179,999 ms both
        // give 2, and 180,000 gives 3. The fresh URL carries it as t and keeps the path unchanged,
        // so the same route still answers.
        const QString minuteCount = QString::number(rig.clock.now().msecsSinceEpoch() / updateMinute);
        const QUrl fresh = rig.updates->freshManifestUrl(rig.clock.now());
        QCOMPARE(QUrlQuery(fresh).queryItemValue(QStringLiteral("t")), minuteCount);
        QCOMPARE(fresh.path(), QString::fromLatin1(fake::AccountArea::manifestPath));
        QVERIFY(rig.updates->freshAt());
        // A fresh fetch also counts for the 6-hour cache.
        QVERIFY(run(rig.updates->init()));
        QCOMPARE(rig.manifestGets().size(), 1);

        // Exactly one minute after the success the throttle lets a fetch through. It is answered
        // with 503, bringing the count to 2, and the call after it makes 3 with the clock standing
        // still.
        rig.clock.advance(updateMinute);
        rig.service->control().answer(QString::fromLatin1(fake::AccountArea::manifestPath), 503, "{}", {}, 1);
        run(rig.updates->refreshManifest());
        QCOMPARE(rig.manifestGets().size(), 2);
        // Only a success throttles: the next call tries again at once.
        run(rig.updates->refreshManifest());
        QCOMPARE(rig.manifestGets().size(), 3);
        const auto &requests = rig.service->control().requests();
        QCOMPARE(requests.back().method, QByteArray("GET"));
    }

    // The platform travels as an int and is cast back in the test. Platforms with no manifest
    // entry must never be outdated, however low their version.
    void childOutdated_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<bool>("lite");
        QTest::addColumn<bool>("outdated");
        // The demo manifest: child-windows 3.5.0, child-lite 1.3.0, child-android 2.9.0.
        QTest::newRow("windows older") << int(DevicePlatform::windows) << "3.4.2" << false << true;
        QTest::newRow("windows same") << int(DevicePlatform::windows) << "3.5.0" << false << false;
        // A version with two parts against one with three: 6 beats 5 in the second part, so the
        // missing third part does not matter.
        QTest::newRow("windows newer") << int(DevicePlatform::windows) << "3.6" << false << false;
        // Against child-windows 3.5.0 this device would be outdated; against child-lite 1.3.0 it
        // is level. The row fails if the lite mark is ignored.
        QTest::newRow("lite compared with lite") << int(DevicePlatform::windows) << "1.3.0" << true << false;
        QTest::newRow("lite older") << int(DevicePlatform::windows) << "1.2.0" << true << true;
        QTest::newRow("android older") << int(DevicePlatform::android) << "2.4.0" << false << true;
        // As a plain number 0.0.0 is below 2.9.0, but it is not treated as a real version, so
        // nothing is reported as outdated.
        QTest::newRow("placeholder") << int(DevicePlatform::android) << "0.0.0" << false << false;
        QTest::newRow("never reported") << int(DevicePlatform::android) << "" << false << false;
        QTest::newRow("iphone") << int(DevicePlatform::ios) << "0.1" << false << false;
        QTest::newRow("mac") << int(DevicePlatform::macos) << "0.1" << false << false;
        QTest::newRow("tv") << int(DevicePlatform::samsungTv) << "0.1" << false << false;
    }

    void childOutdated()
    {
        QFETCH(int, platform);
        QFETCH(QString, reported);
        QFETCH(bool, lite);
        QFETCH(bool, outdated);
        UpdatesRig rig;
        QVERIFY(run(rig.updates->init()));
        // An empty reported column stands for a device that never sent a version, so it becomes
        // nullopt and not an empty appVersion.
        const Device d
            = device(DevicePlatform(platform), reported.isEmpty() ? std::nullopt : std::optional(reported), lite);
        QCOMPARE(rig.updates->childOutdated(d), outdated);
    }

    // This program installs nothing: no entry of its own, no install.
    void neverInstalls()
    {
        UpdatesRig rig;
        // The manifest loads, but its keys are all for child programs. The check therefore ends as
        // upToDate, not as failed, and leaves nothing for install() to act on.
        QCOMPARE(run(rig.updates->checkNow()), UpdateCheck::upToDate);
        QVERIFY(!rig.updates->available());
        QVERIFY(!run(rig.updates->install()));
        QVERIFY(!rig.updates->installing());
    }
    void checkDialog_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("status");
        QTest::newRow("up to date") << true << "You have the latest version.";
        QTest::newRow("unreachable") << false << "Could not check. Check your connection and try again.";
    }

    // A spinner first, then the outcome, the version line and only a close button.
    void checkDialog()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, status);
        UpdatesRig rig;
        if (!reachable)
            rig.updates->setManifestUrl(QUrl(QStringLiteral("http://127.0.0.1:1/tai-ve/kids/latest.json")));
        Navigator nav;
        auto *home = new QWidget;
        nav.setRootPage(home);
        nav.resize(600, 600);
        nav.show();
        // Started without waiting for it to end, so the test can inspect and click the dialog
        // while it is open; closed->done tells when it has finished.
        auto closed = start(showUpdateCheck(home, rig.updates.get()));
        QTRY_VERIFY(nav.findChild<QWidget *>(QStringLiteral("updateCheckDialog")));
        auto *box = nav.findChild<QWidget *>(QStringLiteral("updateCheckDialog"));
        // Looked up once, possibly while the spinner still shows, so this label has to exist from
        // the start and have its text changed later, not be created with the outcome.
        auto *line = box->findChild<Label *>(QStringLiteral("updateStatus"));
        QTRY_COMPARE(line->text(), status);
        QCOMPARE(box->findChild<Label *>(QStringLiteral("updateVersion"))->text(), QStringLiteral("Version 2.1.0"));
        // The button must exist even though it is never offered here: the lookup is dereferenced
        // directly.
        QVERIFY(box->findChild<QPushButton *>(QStringLiteral("updateInstall"))->isHidden());
        // The outcome alone must not end the dialog; only the click below does. A depth of 1
        // afterwards means just the root page is left.
        QVERIFY(!closed->done);
        box->findChild<QPushButton *>(QStringLiteral("updateClose"))->click();
        QTRY_VERIFY(closed->done);
        QCOMPARE(nav.depth(), 1);
    }
};

HVT_TEST_MAIN(TestUpdates)
#include "test_updates.moc"
