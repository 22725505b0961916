// The smart-TV pages on the stand-in: the TV's overview redrawn by live status
// reports (one after another, and several in one turn, also while one of its
// own buttons is being handled), the setup guide switching brands back and
// forth, and the link page that follows the service's word on the link.
#include "test_dashboard_support.h"
#include "test_main.h"
#include "test_ops_support.h"

#include "devices/tv_texts.h"
#include "kit/animation.h"
#include "kit/external_url.h"
#include "kit/tappable.h"
#include "kit/widgets.h"
#include "tv/tv_screens.h"

#include <QAbstractButton>
#include <QLabel>

using namespace hvt;
using namespace hvt::testing;

namespace {

Device tvDevice()
{
    Device tv = makeDevice(QStringLiteral("tv1"), DevicePlatform::samsungTv);
    tv.name = QStringLiteral("Living room TV");
    tv.status.power = QStringLiteral("on");
    tv.status.todayMin = 30;
    return tv;
}

Json tvStatusMessage(const char *power, int todayMin)
{
    return Json { { "t", "status" }, { "deviceId", "tv1" },
        { "status", Json { { "power", power }, { "todayMin", todayMin }, { "model", "QE55" } } } };
}

QString tvPowerShown(QWidget *page)
{
    auto *chip = page->findChild<QAbstractButton *>(QStringLiteral("tvPower"));
    return chip && chip->isVisibleTo(page) ? chip->text() : QString();
}

bool tvShowsText(QWidget *page, const QString &text)
{
    for (QLabel *label : page->findChildren<QLabel *>())
        if (label->isVisibleTo(page) && label->text() == text)
            return true;
    return false;
}

} // namespace

class TestMembersTv : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setAnimationsEnabled(false); }
    void cleanup() { useLanguage(QStringLiteral("en")); }

    void overviewFollowsLiveStatus()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { tvDevice() };
        h.loadDoc(doc);
        DashWindow w;
        auto *page = new TvDashboard(*h.store, *h.current(QStringLiteral("tv1")));
        w.nav.pushPage(page);
        settle();
        QCOMPARE(tvPowerShown(page), tvk(QStringLiteral("on")));
        // One report after another, each drawn before the next.
        h.live(tvStatusMessage("off", 31));
        settle();
        QCOMPARE(tvPowerShown(page), tvk(QStringLiteral("off")));
        h.live(tvStatusMessage("on", 32));
        settle();
        QCOMPARE(tvPowerShown(page), tvk(QStringLiteral("on")));
        // Several in one turn: the last one shows, drawn once.
        for (int minute = 33; minute < 40; ++minute)
            h.live(tvStatusMessage(minute % 2 ? "off" : "on", minute));
        settle();
        QCOMPARE(tvPowerShown(page), tvk(QStringLiteral("off")));
        // The lock button's save changes the store while its click is handled.
        auto *lock = page->findChild<QPushButton *>(QStringLiteral("tvLockButton"));
        QVERIFY(lock);
        lock->click();
        h.live(tvStatusMessage("on", 40));
        settle();
        QCOMPARE(tvPowerShown(page), tvk(QStringLiteral("on")));
        QCOMPARE(page->findChildren<QAbstractButton *>(QStringLiteral("tvPower")).size(), 1);
        // The save crosses the stand-in's HTTP server: a few loop turns are no
        // promise that it has arrived.
        QTRY_COMPARE_WITH_TIMEOUT(h.saved(QStringLiteral("tv1")).size(), 1, 5000);
        QVERIFY(h.saved(QStringLiteral("tv1")).first().lockedNow);
    }

    // The state card says today's limit whether or not the TV reports what is
    // left of it: never "no limit" beside a rule card that shows a limit.
    void overviewSaysTheLimitTheTvKeeps_data()
    {
        QTest::addColumn<int>("limit"); // -1: none
        QTest::addColumn<int>("todayLimit"); // today's own limit, -1: none
        QTest::addColumn<int>("bonus"); // today's extra minutes
        QTest::addColumn<int>("remaining"); // -1: not reported
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("notReported");
        const QString watched = QStringLiteral("Watched ") + formatMinutes(30) + QStringLiteral(" today · ");
        QTest::newRow("no limit, nothing reported") << -1 << -1 << 0 << -1 << watched + "no limit" << false;
        QTest::newRow("limit, nothing left reported")
            << 120 << -1 << 0 << -1 << watched + "allowed " + formatMinutes(120) << true;
        QTest::newRow("today's own limit, nothing left reported")
            << 120 << 45 << 0 << -1 << watched + "allowed " + formatMinutes(45) << true;
        QTest::newRow("limit and extra time, nothing left reported")
            << 120 << -1 << 30 << -1
            << watched + "allowed " + formatMinutes(150) + " (incl. " + formatMinutes(30) + " extra)" << true;
        QTest::newRow("limit, time left reported")
            << 120 << -1 << 0 << 75 << watched + formatMinutes(75) + " left" << false;
        QTest::newRow("no limit, time left reported")
            << -1 << -1 << 0 << 75 << watched + formatMinutes(75) + " left" << false;
    }
    void overviewSaysTheLimitTheTvKeeps()
    {
        QFETCH(int, limit);
        QFETCH(int, todayLimit);
        QFETCH(int, bonus);
        QFETCH(int, remaining);
        QFETCH(QString, line);
        QFETCH(bool, notReported);
        DashHarness h;
        const QDateTime now = h.clock.now().toLocal();
        Device tv = tvDevice();
        if (limit >= 0)
            tv.policy.dailyLimitMin = limit;
        if (todayLimit >= 0)
            tv.policy.weeklyLimitsMin.insert(now.date().dayOfWeek(), todayLimit);
        if (bonus > 0) {
            tv.policy.bonusMin = bonus;
            tv.policy.bonusDate = dayKey(now);
        }
        if (remaining >= 0)
            tv.status.remainingMin = remaining;
        FamilyDoc doc;
        doc.devices = { tv };
        h.loadDoc(doc);
        DashWindow w;
        auto *page = new TvDashboard(*h.store, *h.current(QStringLiteral("tv1")));
        w.nav.pushPage(page);
        settle();
        QVERIFY(tvShowsText(page, line));
        QCOMPARE(tvShowsText(page, QStringLiteral("Time left not reported")), notReported);
    }

    // The overview's rule cards open the time limit and the schedules of this
    // TV; without rule pages they open nothing.
    void ruleCardsOpenTheRulePages()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { tvDevice() };
        h.loadDoc(doc);
        const StandInRulePages rules;
        for (const RulePages *given :
            { static_cast<const RulePages *>(&rules), static_cast<const RulePages *>(nullptr) }) {
            DashWindow w;
            auto *page = new TvDashboard(*h.store, *h.current(QStringLiteral("tv1")), given);
            w.nav.pushPage(page);
            settle();
            const int shown = w.nav.depth();
            const QList<FeatureCard *> cards = page->findChildren<FeatureCard *>();
            QCOMPARE(cards.size(), 2);
            for (FeatureCard *card : cards) {
                card->surface()->click();
                settle();
                QCOMPARE(w.nav.depth(), given ? shown + 1 : shown);
                if (given)
                    w.nav.pop();
                QTRY_COMPARE(w.nav.depth(), shown);
            }
        }
        QCOMPARE(rules.asked, (QStringList { QStringLiteral("timeLimit:tv1"), QStringLiteral("schedules:tv1") }));
    }

    // A TV whose cloud link lapsed offers to link again on the TV pages' own
    // adding page, whatever pages were registered.
    void aLapsedLinkOffersToLinkAgain()
    {
        DashHarness h;
        FamilyDoc doc;
        Device tv = tvDevice();
        tv.status.error = QStringLiteral("stAuth");
        doc.devices = { tv };
        h.loadDoc(doc);
        DashWindow w;
        auto *page = new TvDashboard(*h.store, *h.current(QStringLiteral("tv1")));
        w.nav.pushPage(page);
        settle();
        auto *relink = page->findChild<QPushButton *>(QStringLiteral("tvRelink"));
        QVERIFY(relink);
        relink->click();
        QTRY_VERIFY(w.nav.topRoute()->findChild<TvAddScreen *>());
    }

    void guideSwitchesBrands()
    {
        DashWindow w;
        auto *guide = new TvGuideScreen(QStringLiteral("samsung"));
        w.nav.pushPage(guide);
        settle();
        for (const QString &brand : { QStringLiteral("lg"), QStringLiteral("samsung"), QStringLiteral("lg") }) {
            auto *chip = guide->findChild<QAbstractButton *>(QStringLiteral("brand:") + brand);
            QVERIFY(chip);
            chip->click();
            settle();
            QCOMPARE(guide->brand(), brand);
            QVERIFY(tvShowsText(guide, tvk(QStringLiteral("g.pin.") + brand)));
            // The chips of the former drawing are gone, not left behind.
            QCOMPARE(guide->findChildren<QAbstractButton *>(QStringLiteral("brand:") + brand).size(), 1);
        }
    }

    // The parent allowed the link in the browser; the service tells the app
    // on the live channel before anyone presses "I've allowed it".
    void linkPageFollowsTheService()
    {
        // No browser on this computer: said, and forgotten once the link works.
        setUrlOpener([](const QUrl &) { return false; });
        OpsHarness h;
        h.loadDemo();
        DashWindow w;
        auto *screen = new TvAddScreen(*h.store, QStringLiteral("An"), Policy());
        w.nav.pushPage(screen);
        settle();
        run(screen->openLink());
        QVERIFY(screen->errorText().has_value());
        QVERIFY(screen->findChild<QPushButton *>(QStringLiteral("linkCheck")));
        h.service->family().smartThingsLinked = true;
        h.live(Json { { "t", "smartThings" },
            { "smartThings", Json { { "linked", true }, { "lost", false }, { "available", true } } } });
        QVERIFY(waitUntil([&] { return screen->tvs().has_value(); }));
        QCOMPARE(screen->tvs()->size(), 2);
        QVERIFY(!screen->findChild<QPushButton *>(QStringLiteral("linkCheck")));
        QVERIFY(!screen->errorText());
        QVERIFY(screen->findChild<QPushButton *>(QStringLiteral("addTv:") + screen->tvs()->first().id));
        setUrlOpener({});
    }
};

HVT_TEST_MAIN(TestMembersTv)
#include "test_members_tv.moc"
