// The rule pages of a device whose rules the store has never read (a tablet
// just paired, announced without them) while the service holds rules on
// every page: a page waits for them, and the parent's first save keeps every
// entry the parent did not remove, also from a page made on the defaults
// shown before they came.

#include "test_dashboard_support.h"
#include "test_main.h"
#include "test_ops_support.h"

#include "dashboard/rule_grid.h"
#include "ios_rules.h"
#include "kit/switch.h"
#include "kit/widgets.h"
#include "reports/shot_settings.h"
#include "rules/app_filter_screen.h"
#include "rules/install_block_card.h"
#include "rules/ios_controls.h"
#include "rules/pc_password.h"
#include "rules/quick_block.h"
#include "rules/rules_gate.h"
#include "rules/schedules.h"
#include "rules/time_limit.h"
#include "rules/web_filter_screen.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QVBoxLayout>

using namespace hvt;
using namespace hvt::testing;

namespace {

// The tablet serves every page but the iOS controls, which need the iPhone. Neither id belongs to
// the demo family; UnreadHarness adds both.
const QString tabletId = QStringLiteral("dev-tab-new");
const QString iphoneId = QStringLiteral("dev-iphone-new");

// Stands in for the question the password page asks before it saves, and says yes at once, so no
// dialog waits for a click.
QCoro::Task<bool> agree(QString, QWidget *)
{
    co_return true;
}

// Leaves the action at its default. Start and end are minutes since midnight, and an end below the
// start runs past it: Bedtime goes from 21:30 to 06:30.
Schedule scheduleOf(const char *id, const char *label, int start, int end)
{
    Schedule s;
    s.id = QString::fromLatin1(id);
    s.label = QString::fromLatin1(label);
    s.days = { 1, 2, 3, 4, 5, 6, 7 };
    s.start = TimeOfDayMin { start };
    s.end = TimeOfDayMin { end };
    return s;
}

// What the service holds: entries on every rule page.
Policy heldRules(const Instant &now)
{
    // Each page needs something here that its test does not touch. A save built on the defaults
    // would then lose an entry, and the comparison at the end of the test would show it.
    Policy p;
    p.dailyLimitMin = 120;
    // Days 1 and 3 have their own amounts; the test adds day 6, so all three must be in the saved
    // policy.
    p.weeklyLimitsMin.insert(1, 60);
    p.weeklyLimitsMin.insert(3, 45);
    p.schedules = { scheduleOf("s-bed", "Bedtime", 21 * 60 + 30, 6 * 60 + 30) };
    p.web.enabled = true;
    p.web.blockList = { QStringLiteral("example-casino.com") };
    p.web.allowList = { QStringLiteral("school.example") };
    p.web.customCategories = { QStringLiteral("gambling") };
    p.web.siteLimits.insert(QStringLiteral("youtube.com"), 30);
    p.apps.enabled = true;
    p.apps.blockedApps = { QStringLiteral("tiktok") };
    KnownApp old;
    old.id = QStringLiteral("custom-old");
    old.storedName = QStringLiteral("Old game");
    old.windowsProcesses = { QStringLiteral("old.exe") };
    p.apps.customApps = { old };
    p.appLimits.insert(QStringLiteral("roblox"), 60);
    // On day 6, from 540 to 660 minutes, that is 09:00 to 11:00.
    p.appWindows.insert(
        QStringLiteral("minecraft"), { AppWindow { { 6 }, TimeOfDayMin { 540 }, TimeOfDayMin { 660 } } });
    p.install.block = true;
    // One day before the given time: 86,400 seconds is 24 hours.
    p.install.since = now.addSecs(-86'400).toUtcInstant();
    p.install.allowApps = { QStringLiteral("zalo") };
    p.screenshots = ScreenshotSettings { true, 600, 3 };
    p.pcPassword = PasswordHash { QStringLiteral("c2FsdA=="), QStringLiteral("aGFzaA=="), 60000 };
    // Group g1 is one of the two groups the iPhone reports in its status; g2 has no rules here.
    p.ios = Json { { "groups", { { "g1", { { "locked", true }, { "limitMin", 30 } } } } }, { "allowOnly", true } };
    return p;
}

// The demo family loaded, then two devices the service announces without
// their rules, as it announces a device just paired: the store has never
// read them, the service holds them.
struct UnreadHarness : OpsHarness {
    // The demo family is loaded first, because the announced devices are added to it.
    UnreadHarness()
    {
        loadDemo();
        announce(tabletId, DevicePlatform::android);
        announce(iphoneId, DevicePlatform::ios);
    }
    // Puts the device with its full rules into the service, then tells the store about it without
    // them. From then on the two sides differ until the store reads the family or a save does so.
    void announce(const QString &id, DevicePlatform platform)
    {
        fake::DemoDevice d;
        d.id = id;
        d.name = QStringLiteral("New device");
        d.childName = QStringLiteral("Minh An");
        d.platform = platform;
        d.familyId = QString::fromLatin1(fake::FamilyArea::demoFamilyId);
        d.policy = heldRules(clock.now());
        // Only an iPhone reports groups. Their ids are what the rules under "groups" refer to.
        if (platform == DevicePlatform::ios)
            d.status.iosGroups = { IosGroup { QStringLiteral("g1"), QStringLiteral("Games") },
                IosGroup { QStringLiteral("g2"), QStringLiteral("Social") } };
        service->family().devices().append(d);
        Json entry = service->family().deviceEntry(d);
        // This line is what makes the rules unread: the entry built from the service's device
        // carries the policy, and with it the store would have nothing left to wait for.
        entry.erase("policy");
        mainSocket()->deliver(QString::fromUtf8(json::dump(Json { { "t", "device" }, { "device", entry } })));
    }
    // Reads the service's side, not the store's, and returns a copy, so a value taken before a
    // save can be compared with one taken after it. The id must be known to the service, as the
    // pointer is not checked.
    Policy held(const QString &id) { return service->family().device(id)->policy; }
};

} // namespace

class TestRulesUnread : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Also puts English back for the next test if the one that switches to Vietnamese stops
    // halfway.
    void init() { useLanguage(QStringLiteral("en")); }

    // Each page × reached through its gate (the rules read first) or made on
    // the defaults shown before they came (the save reads them itself).
    void aFirstSaveKeepsWhatTheServiceHeld_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("gated");
        // Eight pages in two ways make 16 rows. With the two single rows below there are 18, and
        // each page name must match a branch in the test.
        for (const char *page : { "timeLimit", "schedules", "webFilter", "appFilter", "installBlock", "screenshots",
                 "pcPassword", "iosControls" }) {
            QTest::addRow("%s, through its gate", page) << QString::fromLatin1(page) << true;
            QTest::addRow("%s, made on the defaults", page) << QString::fromLatin1(page) << false;
        }
        // These two run one way only: the quick-block sheet is opened without a gate, and the grid
        // has no gate but holds back its switch until the rules are there.
        QTest::newRow("quickBlock, made on the defaults") << QStringLiteral("quickBlock") << false;
        QTest::newRow("ruleGrid switch, once the rules came") << QStringLiteral("ruleGrid") << true;
    }
    void aFirstSaveKeepsWhatTheServiceHeld()
    {
        QFETCH(QString, page);
        QFETCH(bool, gated);
        UnreadHarness h;
        DashWindow w;
        auto *column = new QVBoxLayout(w.root);
        const QString id = page == QLatin1String("iosControls") ? iphoneId : tabletId;
        // Taken before anything is saved. It is the base the expected policy is built on, and a
        // later call to h.held() would already include the change.
        const Policy held = h.held(id);
        // A copy from before the read, holding the default policy. The pages below are built on
        // it, and it stays as it is when the rules arrive.
        const Device shown = *h.device(id);
        QVERIFY(!h.store->policyRead(id));
        QCOMPARE(shown.policy, Policy()); // the defaults, until the rules come
        const std::unique_ptr<RulePages> rules = makeRulePages(nullptr);

        // The page as the parent meets it.
        QWidget *opened = nullptr;
        // Here the pages come from RulePages and must arrive wrapped in a RulesGate. The install
        // block is a card on the app filter page, so it shares that page's gate; the screenshots
        // page is wrapped by hand with whenRulesRead().
        if (gated && page != QLatin1String("ruleGrid")) {
            if (page == QLatin1String("timeLimit"))
                opened = rules->timeLimit(*h.store, shown);
            else if (page == QLatin1String("schedules"))
                opened = rules->schedules(*h.store, shown);
            else if (page == QLatin1String("webFilter"))
                opened = rules->webFilter(*h.store, shown);
            else if (page == QLatin1String("appFilter") || page == QLatin1String("installBlock"))
                opened = rules->appFilter(*h.store, shown);
            else if (page == QLatin1String("pcPassword"))
                opened = rules->pcPassword(*h.store, shown);
            else if (page == QLatin1String("iosControls"))
                opened = rules->iosControls(*h.store, shown);
            else if (page == QLatin1String("screenshots"))
                opened = whenRulesRead(
                    *h.store, shown, [] { return QStringLiteral("Screenshots"); },
                    [](FamilyStore &s, const Device &d) { return new ScreenshotSettingsScreen(s, d); });
            w.nav.pushPage(opened);
            // The cast gives null for a page that was returned without a gate, which the next line
            // turns into a failure with its reason.
            auto *gate = qobject_cast<RulesGate *>(opened);
            QVERIFY2(gate, "a page of rules never read waits for them");
            QVERIFY(!gate->page()); // nothing to edit meanwhile
            QCOMPARE(gate->waitingText(), QStringLiteral("Reading this device's rules from the server…"));
            h.clock.advance(250); // the background read starts
            // Moving the clock only starts the read. The answer comes in through the event loop,
            // so the page has to be waited for.
            QTRY_VERIFY_WITH_TIMEOUT(gate->page(), 5000);
            QVERIFY(h.store->policyRead(id));
            opened = gate->page();
        } else if (page == QLatin1String("ruleGrid")) {
            auto *grid = new RuleGrid(*h.store, rules.get());
            column->addWidget(grid);
            grid->setDevice(shown, h.clock.now());
            QVERIFY(grid->tile(RuleTileKind::webFilter));
            QVERIFY(!grid->tile(RuleTileKind::webFilter)->toggle()); // no switch on rules never read
            h.clock.advance(250);
            QTRY_VERIFY_WITH_TIMEOUT(h.store->policyRead(id), 5000);
            // The grid was given the copy without rules, so it gets the device again, now as the
            // store holds it after the read.
            grid->setDevice(*h.device(id), h.clock.now());
            // The tile is looked up anew on each try and tested for null first, since it may be
            // replaced while the grid updates.
            QTRY_VERIFY_WITH_TIMEOUT(
                grid->tile(RuleTileKind::webFilter) && grid->tile(RuleTileKind::webFilter)->toggle(), 5000);
            opened = grid;
        } else {
            // The pages are built directly on the defaults, with no gate between. The clock is not
            // moved here, so the background read is not what brings the rules: the save has to get
            // them itself before it writes.
            if (page == QLatin1String("timeLimit"))
                opened = new TimeLimitScreen(*h.store, shown);
            else if (page == QLatin1String("schedules"))
                opened = new SchedulesScreen(*h.store, shown);
            else if (page == QLatin1String("webFilter"))
                opened = new WebFilterScreen(*h.store, shown);
            else if (page == QLatin1String("appFilter"))
                opened = new AppFilterScreen(*h.store, shown);
            else if (page == QLatin1String("installBlock"))
                opened = new InstallBlockCard(*h.store, shown);
            else if (page == QLatin1String("pcPassword"))
                opened = new PcPasswordScreen(*h.store, shown);
            else if (page == QLatin1String("iosControls"))
                opened = new IosControlsScreen(*h.store, iphoneId);
            else if (page == QLatin1String("screenshots"))
                opened = new ScreenshotSettingsScreen(*h.store, shown);
            else if (page == QLatin1String("quickBlock"))
                opened = new QuickBlockSheet(*h.store, shown);
            w.nav.pushPage(opened);
        }
        settle();

        // The parent's change, and what it makes of the rules the service held.
        Policy expected = held;
        if (page == QLatin1String("timeLimit")) {
            auto *screen = qobject_cast<TimeLimitScreen *>(opened);
            // Through the gate the limit is already on and this changes nothing. On the defaults
            // there is no limit yet, so it must be turned on before 90 can count.
            screen->setLimitOn(true);
            screen->setDaily(90);
            screen->applyDays(DaysAnswer { { 6 }, 180 });
            run(screen->save());
            expected.dailyLimitMin = 90;
            expected.weeklyLimitsMin.insert(6, 180);
        } else if (page == QLatin1String("schedules")) {
            auto *screen = qobject_cast<SchedulesScreen *>(opened);
            const Schedule homework = scheduleOf("s-homework", "Homework", 19 * 60, 20 * 60);
            screen->accept(homework);
            run(screen->save());
            // Appended after Bedtime: the comparison at the end is of JSON text, so the order of
            // the schedules counts too.
            expected.schedules.append(homework);
        } else if (page == QLatin1String("webFilter")) {
            auto *screen = qobject_cast<WebFilterScreen *>(opened);
            screen->siteField()->setText(QStringLiteral("x.com"));
            // Takes the site from the field just filled; true puts it on the block list, while the
            // allowed school site must stay as it was.
            screen->addSite(true);
            screen->setCategory(QStringLiteral("social"), true);
            run(screen->save());
            expected.web.blockList.append(QStringLiteral("x.com"));
            expected.web.customCategories.insert(QStringLiteral("social"));
        } else if (page == QLatin1String("appFilter")) {
            auto *screen = qobject_cast<AppFilterScreen *>(opened);
            screen->addApp(QStringLiteral("New game"), QStringLiteral("newgame.exe"));
            // The screen makes the new app's entry, its id included, so the expected one is copied
            // from the page before saving. A newly added app is blocked as well, hence the second
            // insert below.
            const KnownApp added = screen->rules().filter.customApps.last();
            run(screen->save());
            expected.apps.customApps.append(added);
            expected.apps.blockedApps.insert(added.id);
        } else if (page == QLatin1String("installBlock")) {
            // The same card is reached in two ways: as part of the app filter page behind the
            // gate, or standing alone.
            InstallBlockCard *card = gated ? qobject_cast<AppFilterScreen *>(opened)->installCard()
                                           : qobject_cast<InstallBlockCard *>(opened);
            // Approving saves by itself, so there is no save() to run. The wait for one saved
            // policy further down covers it.
            card->approve(InstallAttempt { QStringLiteral("Free Fire"), QStringLiteral("freefire"), std::nullopt });
            expected.install.allowApps.insert(QStringLiteral("freefire"));
        } else if (page == QLatin1String("screenshots")) {
            auto *screen = qobject_cast<ScreenshotSettingsScreen *>(opened);
            screen->retentionSlider()->setValue(1);
            QVERIFY(run(screen->save()));
            expected.screenshots.retentionDays = 1;
        } else if (page == QLatin1String("pcPassword")) {
            auto *screen = qobject_cast<PcPasswordScreen *>(opened);
            // Has to be set before save(), which would otherwise put its question to the parent.
            // Both fields get the same text because the second repeats the first.
            screen->setConfirm(agree);
            screen->passwordField()->setText(QStringLiteral("tr0ub4dor"));
            screen->repeatField()->setText(QStringLiteral("tr0ub4dor"));
            run(screen->save());
        } else if (page == QLatin1String("iosControls")) {
            qobject_cast<IosControlsScreen *>(opened)->setSwitch(ios::noPrivateKey, true);
            // Built from the held rules with the app's own helper, so group g1 and allowOnly must
            // still be there beside the new switch.
            expected.ios = ios::withSwitch(ios::rulesOf(held), ios::noPrivateKey, true);
        } else if (page == QLatin1String("quickBlock")) {
            // The parent changes nothing and just starts the block as offered, on a sheet that
            // knows none of the device's rules.
            qobject_cast<QuickBlockSheet *>(opened)->mainButton()->click();
        } else if (page == QLatin1String("ruleGrid")) {
            // The web filter is on in the held rules, so one click turns it off. Its lists must
            // survive that.
            qobject_cast<RuleGrid *>(opened)->tile(RuleTileKind::webFilter)->toggle()->click();
            expected.web.enabled = false;
        }
        // Waits because some branches above only click and return. Exactly one policy may go out,
        // even where the page had to read the rules first.
        QTRY_COMPARE_WITH_TIMEOUT(h.savedPolicies(id).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(!h.store->isSaving(id), 5000);
        const Policy saved = h.held(id);
        // The new hash cannot be known beforehand. It is checked to be there and to differ from
        // the old one, then copied into the expected policy so that the rest can still be compared
        // in full.
        if (page == QLatin1String("pcPassword")) {
            QVERIFY(saved.pcPassword && saved.pcPassword != held.pcPassword); // the new one, as a hash
            expected.pcPassword = saved.pcPassword;
        } else if (page == QLatin1String("quickBlock")) {
            // The end depends on when the block was started, so only the two switches are checked
            // and the rest is taken from what was saved.
            QVERIFY(saved.quickBlock && saved.quickBlock->noInternet && saved.quickBlock->noGames);
            expected.quickBlock = saved.quickBlock;
        }
        // Compares the whole policy as text, so a rule of any other page that was dropped by the
        // save fails here, and the failure prints both sides.
        QCOMPARE(QString::fromUtf8(json::dump(saved.toJson())), QString::fromUtf8(json::dump(expected.toJson())));
        QCOMPARE(h.device(id)->policy, saved); // and the page's device shows it
    }

    // A read that does not bring them: the page says they have not arrived,
    // with Try again, in the language shown; Try again reads at once and the
    // page fills itself. The page it then holds answers the route's leave
    // question (unsaved changes are saved first).
    void aPageWaitsForTheRulesAndFillsItself()
    {
        UnreadHarness h;
        DashWindow w;
        // Only GET requests for the family fail, so the read is refused while a later save could
        // still go through.
        h.control().answer(QStringLiteral("/v1/family"), 500, R"({"error":"Busy."})", "GET");
        const std::unique_ptr<RulePages> rules = makeRulePages(nullptr);
        auto *gate = qobject_cast<RulesGate *>(rules->appFilter(*h.store, *h.device(tabletId)));
        QVERIFY(gate);
        w.nav.pushPage(gate);
        QVERIFY(!gate->retryButton()); // reading
        // Counted before the clock moves, because loading the demo family may already have read
        // it. The check below then asks for exactly one more read.
        const qsizetype reads = h.control().bodies("GET", QStringLiteral("/v1/family")).size();
        h.clock.advance(250);
        QTRY_COMPARE_WITH_TIMEOUT(h.control().bodies("GET", QStringLiteral("/v1/family")).size(), reads + 1, 5000);
        // The button is the sign that the read has failed: it was absent while the page was still
        // reading.
        QTRY_VERIFY_WITH_TIMEOUT(gate->retryButton(), 5000);
        QCOMPARE(gate->waitingText(),
            QStringLiteral(
                "This device's rules haven't arrived from the server yet. They show here as soon as they come."));
        QVERIFY(!gate->page());
        useLanguage(QStringLiteral("vi"));
        QTRY_COMPARE_WITH_TIMEOUT(gate->waitingText(), l10n::texts().rulesMissing(), 5000);
        // Without this, the comparison above would also pass if both sides had stayed in English.
        QVERIFY(gate->waitingText().startsWith(QStringLiteral("Quy tắc")));
        useLanguage(QStringLiteral("en"));

        // Must come before the click: Try again reads at once, without the clock being moved, and
        // would otherwise meet the same refusal.
        h.control().clearAnswers();
        gate->retryButton()->click();
        QTRY_VERIFY_WITH_TIMEOUT(gate->page(), 5000);
        auto *screen = qobject_cast<AppFilterScreen *>(gate->page());
        QVERIFY(screen);
        QCOMPARE(screen->rules().filter.blockedApps, h.held(tabletId).apps.blockedApps); // the server's rules shown

        // Leaves an unsaved change on the page inside the gate, so that there is something to save
        // on the way out.
        screen->addApp(QStringLiteral("New game"), QStringLiteral("newgame.exe"));
        Route *route = w.nav.topRoute();
        // The route asks the gate, which passes the question on to the page it holds. The answer
        // is no for now; the page saves and then closes by itself, which the wait for depth 1
        // below confirms.
        QVERIFY(!w.nav.maybePop(route)); // the page saves first
        QTRY_COMPARE_WITH_TIMEOUT(h.savedPolicies(tabletId).size(), 1, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(w.nav.depth() == 1, 5000);
        // The app blocked before the parent came to the page must still be blocked after the new
        // one was added.
        QVERIFY(h.held(tabletId).apps.blockedApps.count(QStringLiteral("tiktok")));
    }
};

HVT_TEST_MAIN(TestRulesUnread)
#include "test_rules_unread.moc"
