// The dashboard's decisions without widgets: which cards a member sees for a
// device, the rule tiles, the grid, the child-device languages, the most-used
// list, the header card's arithmetic and buttons, and the quick modes' times.
// Runs once more under fixed time zones (times of day are local).
#include "test_dashboard_support.h"
#include "test_main.h"

#include "dashboard/dashboard_pages.h"
#include "dashboard/hero_model.h"
#include "dashboard/missing_perms.h"
#include "devices/ios_apps.h"
#include "kit/formatters.h"

#include "ios_rules.h"

#include <QTest>

using namespace hvt;
using namespace hvt::testing;

// Checks the dashboard's decisions as plain values, with no widget built. Most table tests turn a
// setup string of space-separated words into a device and family, run the code under test, and
// compare the result flattened to one string or list. Tests that depend on roles, permissions or
// sharing load a FamilyDoc through DashHarness first and read the device back from its store.
// Those on the header card's state, quick modes and policy edits call the functions directly on a
// Device or Policy. Each test builds its own data, so the one state they share is the language,
// set to English before the expected texts are made.
Q_DECLARE_METATYPE(hvt::Instant)

namespace {

// Turns a card into the short word the expected strings use. The array is indexed by the enum's
// integer value, so its words must stand in exactly the order of the DashCard enumerators; a card
// inserted in the enum needs its word at the same position here, or later cards get a wrong name.
QString cardName(DashCard card)
{
    static const char *names[] = { "tv", "iosChip", "chip", "alerts", "shared", "viewOnly", "hero", "iosLimits",
        "iosUsage", "update", "perms", "add", "childRow", "location", "running", "modes", "rules", "mostUsed" };
    return QString::fromLatin1(names[int(card)]);
}

// Joins the words with single spaces and keeps the list's order, so one string comparison checks
// both which cards appear and where they stand. A missing card and a misplaced card both fail.
QString cardNames(const QList<DashCard> &cards)
{
    QStringList out;
    for (DashCard c : cards)
        out.append(cardName(c));
    return out.join(u' ');
}

// Flattens a tile to title|summary|lit|switch, with 1 or 0 for the two flags. "Web filter|Off|0|1"
// is thus a tile that is not lit but carries a switch, and "Screen time|2 h per day|1|0" is lit
// with none.
QString tileLine(const RuleTile &t)
{
    return t.title + u'|' + t.summary + u'|' + (t.lit ? u'1' : u'0') + u'|' + (t.hasSwitch ? u'1' : u'0');
}

// Works like cardNames for the header card's buttons, with the same rule: the words must follow
// the order of the HeroAction enumerators. An empty list gives an empty string, which is what the
// view-role row expects.
QString actionNames(const QList<HeroAction> &actions)
{
    static const char *names[] = { "lock", "addTime", "quickBlock", "message", "iosCall", "appCall", "findPhone",
        "camera", "remote", "files", "shutDown", "screenOff" };
    QStringList out;
    for (HeroAction a : actions)
        out.append(QString::fromLatin1(names[int(a)]));
    return out.join(u' ');
}

// A device seen a minute ago over a live connection.
Device onlineDevice(const QString &id, DevicePlatform platform, const Instant &now, const QString &child = "An")
{
    // Rows that add a second device rely on the default child name "An": two devices made here
    // without a name belong to the same child as long as their family is the same too.
    Device d = makeDevice(id, platform, child);
    d.status.lastSeen = now.addSecs(-60);
    d.status.connected = true;
    return d;
}

const QStringList allPerms = { "lock", "rules", "location", "chat", "call", "remote", "shots", "power", "devices" };

} // namespace

// Qt Test pairs each slot with the slot of the same name ending in _data and runs it once per row.
// A row's setup words and its expected text therefore have to be read together with the parsing in
// the paired slot.
class TestDashboardModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tables' expected texts are made before a row's init runs: English
    // from the start, not only from the first row on.
    void initTestCase() { useLanguage(QStringLiteral("en")); }
    void init() { useLanguage(QStringLiteral("en")); }

    // ---- cards ----

    void cardPresence_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        // This row is the baseline: an owner, one Windows device, one child. The other rows differ
        // from it by the words in their setup, so their expected strings show what each word adds
        // or takes away.
        QTest::newRow("windows, owner") << "windows"
                                        << "hero update add location running modes rules";
        QTest::newRow("mac with top apps") << "mac top"
                                           << "hero update add location running modes rules mostUsed";
        // Two additions over the baseline. The second device of the same child brings childRow,
        // and the permission reported as false brings perms, which stands between update and add.
        QTest::newRow("android, two devices, a missing permission")
            << "android second perm"
            << "hero update perms add childRow location running modes rules";
        // The other device also belongs to a child called "An", but in family fam-b. No childRow
        // may appear, which shows that children are matched within a family and not by name alone.
        QTest::newRow("same child name in another family") << "android otherFamily"
                                                           << "hero update add location running modes rules";
        // With a report present the iPhone gets iosChip, and the protection warning adds no second
        // card. The next row has the same warning but no report and gets chip instead. Neither row
        // has a running card.
        QTest::newRow("iPhone with its report, protection alerts too")
            << "ios report warn"
            << "iosChip hero iosLimits iosUsage update add location modes rules";
        QTest::newRow("iPhone without a report") << "ios warn"
                                                 << "chip hero iosLimits iosUsage update add location "
                                                    "modes rules";
        // The request is what puts alerts at the very front, before hero. The pause is set in the
        // same row to show that it does not disturb the order of the rest.
        QTest::newRow("request and pause") << "windows request paused"
                                           << "alerts hero update add location running modes rules";
        // Viewing takes away add, childRow and modes, even though a second device of the child is
        // there, while location, running and rules stay visible behind the viewOnly card.
        QTest::newRow("view role") << "windows view second"
                                   << "viewOnly hero update location running rules";
        // The rows with perms: show which permission carries which card. With lock alone, childRow
        // and modes stay but add, location and rules go; with rules and devices it is the other
        // way round for modes, rules and add, and location is gone in both.
        QTest::newRow("only lock") << "windows perms:lock second"
                                   << "hero update childRow running modes";
        QTest::newRow("only rules and devices") << "windows perms:rules,devices"
                                                << "hero update add running rules";
        // A device from a shared family gets the shared card in front and no add card. Full access
        // keeps modes; in the next row view-only access drops it and puts viewOnly right after
        // shared.
        QTest::newRow("shared full") << "windows shared"
                                     << "shared hero update location running modes rules";
        QTest::newRow("shared view-only") << "windows shared viewOnly"
                                          << "shared viewOnly hero update location "
                                             "running rules";
        // A name made only of spaces counts as no name: the add card, which the plain Windows row
        // has, is left out.
        QTest::newRow("blank child name") << "windows blank"
                                          << "hero update location running modes rules";
        QTest::newRow("no location hardware") << "android noLocation"
                                              << "hero update add running modes rules";
        // A TV shows its own card and nothing else. The request in the setup proves that even a
        // waiting request does not bring the alerts card there.
        QTest::newRow("samsung tv") << "tv request"
                                    << "tv";
    }

    void cardPresence()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        // Splitting first makes contains() compare whole words, not parts of them. That is why
        // "viewOnly" does not also switch on "view", and "perms:lock" does not count as "perm". A
        // new setup word must differ from the others as a whole, not in its letters.
        const QStringList s = setup.split(u' ');
        DashHarness h;
        const Instant now = h.clock.now();
        DevicePlatform platform = DevicePlatform::windows;
        if (s.contains("mac"))
            platform = DevicePlatform::macos;
        if (s.contains("android"))
            platform = DevicePlatform::android;
        if (s.contains("ios"))
            platform = DevicePlatform::ios;
        if (s.contains("tv"))
            platform = DevicePlatform::samsungTv;
        // The blank row needs a name of spaces rather than an empty one, so that it tests trimming
        // as well as absence.
        Device d = onlineDevice("d1", platform, now, s.contains("blank") ? QStringLiteral("  ") : QStringLiteral("An"));
        if (s.contains("top"))
            d.status.todayTopApps = { { QStringLiteral("roblox"), 12 } };
        // A permission listed with false is a missing one. Rows without this word set no
        // permissions here and expect no perms card.
        if (s.contains("perm"))
            d.status.perms = { { QStringLiteral("overlay"), false } };
        if (s.contains("report"))
            d.status.iosProtect = IosProtection { true, QStringLiteral("child"), true, true };
        if (s.contains("warn"))
            d.status.warnings = { QStringLiteral("screenTimeOff") };
        if (s.contains("paused"))
            d.status.pausedUntil = now.addSecs(600);
        if (s.contains("noLocation"))
            d.status.hw = { { QStringLiteral("location"), false } };
        FamilyDoc doc;
        // Sharing has to be stated twice to be consistent: on the device, through its family id
        // and view-only flag, and in the document's list of shared families under the same id.
        if (s.contains("shared")) {
            d.familyId = QStringLiteral("fam-b");
            d.viewOnly = s.contains("viewOnly");
            doc.shared.append({ QStringLiteral("fam-b"), d.viewOnly, std::nullopt });
        }
        doc.devices.append(d);
        if (s.contains("second"))
            doc.devices.append(onlineDevice("d2", DevicePlatform::android, now));
        // The device is added under a shared family of its own, so the account can see both
        // children called "An" at once. Without the second family id this would be the same setup
        // as "second".
        if (s.contains("otherFamily")) {
            Device other = onlineDevice("d3", DevicePlatform::windows, now);
            other.familyId = QStringLiteral("fam-b");
            doc.devices.append(other);
            doc.shared.append({ QStringLiteral("fam-b"), false, std::nullopt });
        }
        if (s.contains("view"))
            doc.role = QStringLiteral("view");
        // The prefix "perms:" is six characters long, so mid(6) leaves the comma-separated list:
        // "perms:rules,devices" becomes the two permissions rules and devices. Rows without it
        // keep the document's default permissions.
        for (const QString &part : s)
            if (part.startsWith("perms:"))
                doc.perms = part.mid(6).split(u',');
        // The request names d1, the device under test, because the card belongs to the device the
        // request came from.
        if (s.contains("request"))
            doc.requests.append(Json { { "id", "r1" }, { "device_id", "d1" }, { "minutes", 30 } });
        h.loadDoc(doc);
        // The device is taken back from the store, not from d, so the cards are judged on the same
        // data the dashboard would get after a load.
        const Device shown = *h.current("d1");
        QCOMPARE(cardNames(dashboardCards(*h.store, shown, now)), expected);
    }

    void drawableCardsLeaveOutMissingFeatures()
    {
        // The list stands for what a member may see; links stands for the pages that exist. One
        // page set is added per step, so each comparison shows exactly which card that set
        // unlocks.
        const QList<DashCard> all = { DashCard::tvDashboard, DashCard::hero, DashCard::iosUsage, DashCard::addDevice,
            DashCard::location, DashCard::rules };
        DashboardLinks links;
        // With no pages at all, only hero and rules are left. The other four each need a page set:
        // tvDashboard the TV pages, location the location pages, iosUsage the rule pages and
        // addDevice the member pages.
        QCOMPARE(cardNames(drawableCards(all, links)), QStringLiteral("hero rules"));
        const StandInTvPages tv;
        // The links keep plain pointers to objects on this function's stack. They must live until
        // the last drawableCards call, which is why each one is declared in the function's own
        // scope and none in a block.
        links.tv = &tv;
        QCOMPARE(cardNames(drawableCards(all, links)), QStringLiteral("tv hero rules"));
        const StandInLocationPages location;
        links.location = &location;
        QCOMPARE(cardNames(drawableCards(all, links)), QStringLiteral("tv hero location rules"));
        const StandInRulePages rules;
        links.rules = &rules;
        // iosUsage returns to its place between hero and location and not at the end, so the
        // filter keeps the order of the list it was given.
        QCOMPARE(cardNames(drawableCards(all, links)), QStringLiteral("tv hero iosUsage location rules"));
        const StandInMemberPages members;
        links.members = &members;
        QCOMPARE(cardNames(drawableCards(all, links)), QStringLiteral("tv hero iosUsage add location rules"));
    }

    void childRowCountsOnlyTheOwnFamily()
    {
        DashHarness h;
        const Instant now = h.clock.now();
        Device pc = onlineDevice("d1", DevicePlatform::windows, now);
        Device phone = onlineDevice("d2", DevicePlatform::android, now);
        // Only the phone is locked. The computer is not, so allLocked must be false for the pair:
        // one unlocked device is enough.
        phone.policy.lockedNow = true;
        Device stranger = onlineDevice("d3", DevicePlatform::windows, now); // another family's An
        stranger.familyId = QStringLiteral("fam-b");
        FamilyDoc doc;
        doc.devices = { pc, phone, stranger };
        doc.shared.append({ QStringLiteral("fam-b"), false, std::nullopt });
        h.loadDoc(doc);
        // Three devices have a child called "An", but only d1 and d2 share a family, so the list
        // has two entries. Asked from d3 the same function returns one, the stranger itself.
        const QList<Device> own = childDevices(*h.store, *h.current("d1"));
        QCOMPARE(own.size(), 2);
        QVERIFY(!allLocked(own));
        // For the own family no family id is given; for a device of another family its id, here
        // fam-b, is. A lock of all the child's devices can thus be told which family it is meant
        // for.
        QCOMPARE(lockFamilyOf(*h.store, *h.current("d1")), std::optional<QString>());
        QCOMPARE(lockFamilyOf(*h.store, *h.current("d3")), std::optional<QString>("fam-b"));
        QCOMPARE(childDevices(*h.store, *h.current("d3")).size(), 1);
    }

    // ---- rule tiles ----

    void ruleTiles_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("expected");
        // The tiles are compared as a list, so order counts as well as text. A device with nothing
        // set still shows its tiles with their "off" wording and a 0 for lit.
        QTest::newRow("windows, nothing set")
            << "windows"
            << QStringList { "Screen time|No limit|0|0", "Web filter|Off|0|1", "Games and apps|Off|0|1",
                   "Downtime|0 time slots: sleep, study, meals|0|0", "Screenshots|Off|0|0",
                   "Computer password|Not set|0|0", "Power on / off alerts|Off|0|0",
                   "Language on child's device|As chosen at install / device language|0|0" };
        // The counts come from the "configured" block. Blocked apps are a and b, so 2. Limited
        // apps are those with minutes (a, c) or time windows (c, d); c counts once, so 3. Of the
        // three schedules one is disabled, which leaves 2 time slots.
        QTest::newRow("android, everything set")
            << "android shots configured"
            << QStringList { "Screen time|2 h per day|1|0", "Web filter|Strict|1|1",
                   "Games and apps|2 blocked · 3 limited · Installs blocked|1|1",
                   "Downtime|2 time slots: sleep, study, meals|1|0", "Screenshots|Every 5 min, child is informed|1|0",
                   "Device password|Set|1|0", "Power on / off alerts|When turned on|1|0",
                   "Language on child's device|Deutsch|1|0" };
        // Without "shots" among its features an Android phone has no Screenshots tile at all,
        // rather than one that reads "Off".
        QTest::newRow("android without shots or remote")
            << "android"
            << QStringList { "Screen time|No limit|0|0", "Web filter|Off|0|1", "Games and apps|Off|0|1",
                   "Downtime|0 time slots: sleep, study, meals|0|0", "Device password|Not set|0|0",
                   "Power on / off alerts|Off|0|0",
                   "Language on child's device|As chosen at install / device language|0|0" };
        // Three edges meet here. A limit for one weekday with no daily limit reads as today's
        // figure and "weekdays no limit". 90 seconds read as 1 minute, so the interval is cut and
        // not rounded up to 2. A language code the app does not know is shown as it is.
        QTest::newRow("mac, 90-second shots, both power alerts, unknown language")
            << "mac configured2"
            << QStringList { "Screen time|Today 3 h · weekdays no limit|1|0", "Web filter|Off|0|1",
                   "Games and apps|Off · Installs blocked|1|1", "Downtime|0 time slots: sleep, study, meals|0|0",
                   "Screenshots|Every 1 min, child is informed|1|0", "Computer password|Not set|0|0",
                   "Power on / off alerts|On and off|1|0", "Language on child's device|xx|1|0" };
        // The iPhone list lacks the Screenshots and power alert tiles, and its games tile speaks
        // of app groups because it is driven by the iOS rules.
        QTest::newRow("iPhone") << "ios"
                                << QStringList { "Screen time|No limit|0|0", "Web filter|Off|0|1",
                                       "Games and apps|No app groups yet|0|1",
                                       "Downtime|0 time slots: sleep, study, meals|0|0", "Device password|Not set|0|0",
                                       "Language on child's device|As chosen at install / device language|0|0" };
        // These are the texts of the first row with one difference: the switch flag is 0 on Web
        // filter and Games and apps. A viewer sees the state but gets nothing to toggle.
        QTest::newRow("view role: badges, no switches")
            << "windows view"
            << QStringList { "Screen time|No limit|0|0", "Web filter|Off|0|0", "Games and apps|Off|0|0",
                   "Downtime|0 time slots: sleep, study, meals|0|0", "Screenshots|Off|0|0",
                   "Computer password|Not set|0|0", "Power on / off alerts|Off|0|0",
                   "Language on child's device|As chosen at install / device language|0|0" };
        // With the filter on and no app listed, the games tile is lit and reads "0 blocked · 0
        // limited". It is the filter's own state that lights it, not the counts.
        QTest::newRow("lite windows agent without screenshots; power off only")
            << "windows lite configured3"
            << QStringList { "Screen time|No limit|0|0", "Web filter|Light|1|1",
                   "Games and apps|0 blocked · 0 limited|1|1", "Downtime|0 time slots: sleep, study, meals|0|0",
                   "Computer password|Not set|0|0", "Power on / off alerts|When turned off|1|0",
                   "Language on child's device|As chosen at install / device language|0|0" };
    }

    void ruleTiles()
    {
        QFETCH(QString, setup);
        QFETCH(QStringList, expected);
        const QStringList s = setup.split(u' ');
        DashHarness h;
        // 2026-01-03 midday UTC: a Saturday in every zone the tests run in.
        h.clock.jump(2 * 86'400'000LL + 12 * 3'600'000LL);
        // Read only after the jump, because both the device's last-seen time and the tiles' idea
        // of "today" are taken from this value.
        const Instant now = h.clock.now();
        DevicePlatform platform = DevicePlatform::windows;
        if (s.contains("mac"))
            platform = DevicePlatform::macos;
        if (s.contains("android"))
            platform = DevicePlatform::android;
        if (s.contains("ios"))
            platform = DevicePlatform::ios;
        Device d = onlineDevice("d1", platform, now);
        if (s.contains("shots"))
            d.status.features = { QStringLiteral("shots") };
        // Replaces the whole feature list, so a "shots" feature set just above would not survive
        // together with "lite".
        if (s.contains("lite")) {
            d.status.agentVersion = QStringLiteral("1.0-lite");
            d.status.features = { QStringLiteral("chat") };
        }
        Policy &p = d.policy;
        if (s.contains("configured")) {
            p.dailyLimitMin = 120;
            p.web.enabled = true;
            p.web.level = WebFilterLevel::strict;
            p.apps.enabled = true;
            p.apps.blockedApps = { QStringLiteral("a"), QStringLiteral("b") };
            // App a is blocked and limited at the same time, and c has both minutes and a window.
            // The overlaps are what make the expected 2 and 3 a real check of counting without
            // duplicates.
            p.appLimits.insert(QStringLiteral("a"), 30);
            p.appLimits.insert(QStringLiteral("c"), 20);
            p.appWindows.insert(
                QStringLiteral("c"), { AppWindow { { 1 }, TimeOfDayMin { 60 }, TimeOfDayMin { 120 } } });
            p.appWindows.insert(
                QStringLiteral("d"), { AppWindow { { 2 }, TimeOfDayMin { 60 }, TimeOfDayMin { 120 } } });
            p.install.block = true;
            Schedule on;
            on.id = QStringLiteral("s1");
            on.start = TimeOfDayMin { 60 };
            on.end = TimeOfDayMin { 120 };
            // Copied from the enabled schedule so that only the id and the enabled flag differ. If
            // it were counted, the Downtime tile would say 3 time slots.
            Schedule off = on;
            off.id = QStringLiteral("s3");
            off.enabled = false;
            Schedule second = on;
            second.id = QStringLiteral("s2");
            p.schedules = { on, off, second };
            p.screenshots.enabled = true;
            p.screenshots.intervalSec = 300;
            p.pcPassword = PasswordHash { QStringLiteral("c2FsdA=="), QStringLiteral("aGFzaA=="), 60000 };
            p.notifyPowerOn = true;
            p.language = QStringLiteral("de");
        }
        if (s.contains("configured2")) {
            // Weekly limits are keyed by weekday, with 6 for Saturday. The clock set above makes
            // that key match today, and 180 minutes give "Today 3 h".
            p.weeklyLimitsMin.insert(6, 180); // today is Saturday
            p.install.block = true;
            p.screenshots.enabled = true;
            p.screenshots.intervalSec = 90;
            p.notifyPowerOn = true;
            p.notifyPowerOff = true;
            p.language = QStringLiteral("xx");
        }
        if (s.contains("configured3")) {
            p.web.enabled = true;
            p.web.level = WebFilterLevel::light;
            p.apps.enabled = true;
            p.notifyPowerOff = true;
        }
        FamilyDoc doc;
        doc.devices.append(d);
        if (s.contains("view"))
            doc.role = QStringLiteral("view");
        h.loadDoc(doc);
        QStringList lines;
        // The hvt:: prefix is needed: inside this class the plain name ruleTiles finds the test
        // slot, which takes no arguments, and hides the function under test.
        for (const RuleTile &t : hvt::ruleTiles(*h.store, *h.current("d1"), now))
            lines.append(tileLine(t));
        QCOMPARE(lines, expected);
    }

    void iosGamesTileReadsTheIosRules()
    {
        DashHarness h;
        const Instant now = h.clock.now();
        FamilyDoc doc;
        Device phone = onlineDevice("d1", DevicePlatform::ios, now);
        phone.status.iosGroups = { IosGroup { QStringLiteral("g1"), QStringLiteral("Games") },
            IosGroup { QStringLiteral("g2"), QStringLiteral("Social") },
            IosGroup { QStringLiteral("g3"), QStringLiteral("News") } };
        // The edit goes through three steps: read the iOS rules out of the policy, turn the app
        // rules on for the groups the phone reported, and write them back into a policy. The
        // groups have to be set on the status before this line.
        phone.policy
            = ios::withRules(phone.policy, ios::withAppsOn(ios::rulesOf(phone.policy), phone.status.iosGroups, true));
        doc.devices.append(phone);
        h.loadDoc(doc);
        const QList<RuleTile> tiles = hvt::ruleTiles(*h.store, *h.current("d1"), now);
        // Index 2 is the games tile, third after Screen time and Web filter. Its summary must be
        // the very text iosGroupsSummary gives, so the tile and other users of that function
        // cannot drift apart.
        QCOMPARE(tileLine(tiles.at(2)), QStringLiteral("Games and apps|%1|1|1").arg(iosGroupsSummary(phone)));
        QVERIFY(iosGroupsSummary(phone).startsWith(QStringLiteral("3 app groups")));
    }

    void appsSwitchOffDropsTheInstallBlock()
    {
        Policy p;
        p.apps.enabled = true;
        // The rule carries both a block and an approved app. Comparing with a default InstallRule
        // after switching off therefore shows that the approval goes too, not just the block.
        p.install = InstallRule {}.withBlock(true, Instant::fromMsecsSinceEpoch(1000)).approve(QStringLiteral("x"));
        const Policy off = withAppsFilter(p, false);
        QVERIFY(!off.apps.enabled);
        QCOMPARE(off.install, InstallRule {});
        const Policy on = withAppsFilter(p, true);
        QCOMPARE(on.install, p.install); // switching on keeps the install rule
    }

    void gridColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("tileWidth");
        // Gaps between tiles are 8 wide. Three columns at 900 leave (900 - 16) / 3 = 294, the
        // fraction dropped; four at 920 leave (920 - 24) / 4 = 224.
        QTest::newRow("900") << 900 << 3 << (900 - 16) / 3;
        QTest::newRow("920") << 920 << 4 << (920 - 24) / 4;
        QTest::newRow("459") << 459 << 1 << 459;
        // This is the first width with two columns: (460 - 8) / 2 = 226. One less, in the row
        // before, gives a single tile as wide as the grid.
        QTest::newRow("460") << 460 << 2 << 226;
        // However wide the window, four columns are the limit here, so the tiles grow instead:
        // 1976 / 4 = 494. At the other end a width of 100 still gets one column, not zero.
        QTest::newRow("very wide") << 2000 << 4 << (2000 - 24) / 4;
        QTest::newRow("tiny") << 100 << 1 << 100;
    }

    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QFETCH(int, tileWidth);
        QCOMPARE(ruleGridColumns(width), columns);
        QCOMPARE(ruleTileWidth(width, columns), tileWidth);
    }

    // ---- child-device language ----

    void languagesSortByTheirNamesInCodeUnits()
    {
        // Comparing code units puts Latin names first, then Cyrillic, Arabic, Thai, Chinese and
        // Japanese, and Korean last. A sort by the rules of the current language could order them
        // differently from one setting to the next.
        QStringList names;
        for (const QString &code : childLanguageChoices())
            names.append(childLanguageLabel(code));
        QCOMPARE(names.join(u','),
            QString::fromUtf8("Bahasa Indonesia,Deutsch,English,Español,Français,Português,Tiếng Việt,Русский,العربية,"
                              "ไทย,中文,日本語,한국어"));
    }

    void languageClearedLeavesNoKey()
    {
        Policy p;
        p.language = QStringLiteral("vi");
        // Passing no code means going back to the default choice. It has to remove the value
        // altogether, so that the saved JSON has no "language" key instead of an empty one.
        const Policy cleared = withChildLanguage(p, QString());
        QVERIFY(!cleared.language);
        QVERIFY(!cleared.toJson().contains("language"));
        QVERIFY(withChildLanguage(p, QStringLiteral("ar")).toJson()["language"] == "ar");
    }

    // ---- most-used ----

    void mostUsedRowsAndIds()
    {
        Device d = makeDevice("d1", DevicePlatform::windows);
        // A custom app with the same shown name as the catalogue's roblox. Usage and blocks are
        // kept by id but the list shows names, so the two meet in everything below.
        KnownApp twin;
        twin.id = QStringLiteral("x1");
        twin.storedName = QStringLiteral("Roblox");
        d.policy.apps.customApps = { twin };
        d.policy.apps.blockedApps = { QStringLiteral("roblox") };
        // x1 is placed before roblox although it has fewer minutes, and it would also come second
        // by alphabet. Only a lookup that follows the order given here returns x1 for the name
        // "Roblox".
        d.status.todayTopApps
            = { { QStringLiteral("x1"), 10 }, { QStringLiteral("roblox"), 50 }, { QStringLiteral("chrome.exe"), 5 } };
        const QList<std::pair<QString, int>> entries = mostUsedEntries(d);
        // Entries are not merged by name: the twins stay two rows, and the app with 5 minutes
        // comes after them.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries.at(0).first, QStringLiteral("Roblox"));
        QCOMPARE(entries.at(1).first, QStringLiteral("Roblox"));
        // Either "Roblox" row leads to the first id of that name in the map's order.
        QCOMPARE(mostUsedAppId(d, QStringLiteral("Roblox")), QStringLiteral("x1"));
        // A name no entry carries is handed back unchanged as the id, so a caller gets a usable
        // string without a separate "not found" case.
        QCOMPARE(mostUsedAppId(d, QStringLiteral("Nothing")), QStringLiteral("Nothing"));
        QVERIFY(mostUsedBlockedNames(d).empty()); // the filter is off
        d.policy.apps.enabled = true;
        // The result is a set of names, so one blocked twin marks both "Roblox" rows. The two
        // checks after it show that the block itself goes by id: roblox is blocked and x1 is not.
        QCOMPARE(mostUsedBlockedNames(d), std::set<QString> { QStringLiteral("Roblox") });
        QVERIFY(appBlocked(d.policy, QStringLiteral("roblox")));
        QVERIFY(!appBlocked(d.policy, QStringLiteral("x1")));
    }

    void blockTargetIsKnownForCatalogueAndCustomApps()
    {
        Policy p;
        KnownApp mine;
        mine.id = QStringLiteral("myapp");
        mine.storedName = QStringLiteral("My app");
        p.apps.customApps = { mine };
        QVERIFY(blockTarget(p, QStringLiteral("roblox"), QStringLiteral("Roblox")).known());
        QVERIFY(blockTarget(p, QStringLiteral("myapp"), QStringLiteral("My app")).known());
        // An id found neither in the catalogue nor among the custom apps is taken for a process
        // name. The target is then not known, but it keeps "game.exe" in process so that the app
        // can still be addressed.
        const RunningApp raw = blockTarget(p, QStringLiteral("game.exe"), QStringLiteral("Game"));
        QVERIFY(!raw.known());
        QCOMPARE(raw.process, QStringLiteral("game.exe"));
    }

    // ---- header card ----

    void heroArithmetic_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("main");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QString>("centre");
        QTest::addColumn<double>("ring"); // -1: none (a full ring)
        QTest::addColumn<bool>("parentLock");
        const QString f75 = formatMinutes(75);
        // The ring is the time left over the time allowed: 120 plus 30 extra make 150, and 75 /
        // 150 = 0.5. Used minutes do not enter it; 45 used and 75 left need not add up to 150.
        QTest::newRow("bonus today") << "limit120 bonusToday remaining75 used45" << f75 + " left"
                                     << "Used " + formatMinutes(45) + " · allowed " + formatMinutes(150) + " (incl. "
                + formatMinutes(30) + " extra)"
                                     << shortMinutes(75) + "|left" << 0.5 << false;
        // The same 30 minutes dated yesterday count for nothing: the allowance stays 120 and 60 /
        // 120 = 0.5. With no used time reported, the usage line starts at "allowed".
        QTest::newRow("bonus yesterday ignored")
            << "limit120 bonusYesterday remaining60" << formatMinutes(60) + " left"
            << "allowed " + formatMinutes(120) << shortMinutes(60) + "|left" << 0.5 << false;
        QTest::newRow("no limit, nothing reported") << ""
                                                    << "No limit today"
                                                    << ""
                                                    << "∞|no limit" << -1.0 << false;
        // An iPhone says nothing of the time left: the limit shows, never "no limit".
        QTest::newRow("limit, nothing left reported")
            << "limit120"
            << "Time left not reported"
            << "allowed " + formatMinutes(120) << shortMinutes(120) + "|limit" << -1.0 << false;
        // Without a reported rest there is no fraction to draw, so the ring is full and the centre
        // shows the allowance with its bonus, 150, labelled as a limit and not as time left.
        QTest::newRow("limit and bonus, nothing left reported") << "limit120 bonusToday used45"
                                                                << "Time left not reported"
                                                                << "Used " + formatMinutes(45) + " · allowed "
                + formatMinutes(150) + " (incl. " + formatMinutes(30) + " extra)"
                                                                << shortMinutes(150) + "|limit" << -1.0 << false;
        QTest::newRow("no limit, minutes reported") << "remaining75" << f75 + " left"
                                                    << "" << shortMinutes(75) + "|left" << -1.0 << false;
        // A limit of zero is a real limit, unlike no limit at all, and its allowance cannot serve
        // as a divisor. The ring falls back to the full one.
        QTest::newRow("limit of zero") << "limit0 remaining0" << formatMinutes(0) + " left"
                                       << "allowed " + formatMinutes(0) << shortMinutes(0) + "|left" << -1.0 << false;
        // Locks the device reports by itself empty the ring and put a lock in the centre, but
        // leave parentLock false. Only the rows with a lock held in the policy expect true,
        // whatever the device says.
        QTest::newRow("schedule lock") << "limit120 remaining30 locked schedule"
                                       << "Downtime in progress"
                                       << "allowed " + formatMinutes(120) << "lock" << 0.0 << false;
        QTest::newRow("daily limit") << "limit120 remaining0 locked dailyLimit"
                                     << "Time is up for today"
                                     << "allowed " + formatMinutes(120) << "lock" << 0.0 << false;
        QTest::newRow("other lock") << "locked other"
                                    << "Locked"
                                    << ""
                                    << "lock" << 0.0 << false;
        QTest::newRow("parent lock now") << "lockedNow"
                                         << "Locked by parent"
                                         << ""
                                         << "lock" << 0.0 << true;
        QTest::newRow("parent lock until 21:00") << "until21"
                                                 << "Locked until 21:00"
                                                 << ""
                                                 << "lock" << 0.0 << true;
        // When both kinds of parent lock are set, the open-ended one wins, so no end time is
        // promised that the lock would not keep.
        QTest::newRow("lock now with an old until") << "lockedNow until21"
                                                    << "Locked by parent"
                                                    << ""
                                                    << "lock" << 0.0 << true;
        // An unlock window still running overrides lockedNow completely: the card looks like that
        // of an unlocked device and parentLock is false.
        QTest::newRow("unlock window beats lockedNow") << "lockedNow unlockWindow"
                                                       << "No limit today"
                                                       << ""
                                                       << "∞|no limit" << -1.0 << false;
        // A save whose result is not known: no figure the rules held before
        // the save may have made false, only what the device reported.
        const QString unknown = QStringLiteral("The server didn't confirm whether this worked. The app shows the "
                                               "result as soon as the server reports it.");
        // Compared with the first row, the allowance and the extra minutes vanish from the usage
        // line and only the reported 45 used minutes remain. The ring is empty and the centre
        // unknown, although 75 minutes left were reported.
        QTest::newRow("result not known, time left reported")
            << "limit120 bonusToday remaining75 used45 unknown" << unknown << "Used " + formatMinutes(45) << "unknown"
            << 0.0 << false;
        QTest::newRow("result not known, locked by parent") << "lockedNow unknown" << unknown << ""
                                                            << "unknown" << 0.0 << true;
    }

    void heroArithmetic()
    {
        QFETCH(QString, setup);
        QFETCH(QString, main);
        QFETCH(QString, usage);
        QFETCH(QString, centre);
        QFETCH(double, ring);
        QFETCH(bool, parentLock);
        // Empty parts are skipped because the row with nothing set has an empty setup, which would
        // otherwise yield one empty word.
        const QStringList s = setup.split(u' ', Qt::SkipEmptyParts);
        // Built from local time, as are the 21:00 lock and the bonus days, so the expected "21:00"
        // holds in whatever zone the test runs.
        FakeClock clock(localAt(2026, 3, 4, 18, 0)); // a Wednesday evening
        const Instant now = clock.now();
        Device d = makeDevice("d1", DevicePlatform::windows);
        d.status.lastSeen = now;
        d.status.connected = true;
        for (const QString &part : s) {
            // The number is what follows the prefix: "limit120" gives 120 and "limit0" gives 0,
            // which is set and therefore differs from a row without the word. "dailyLimit" is no
            // match, since it does not start with "limit".
            if (part.startsWith("limit"))
                d.policy.dailyLimitMin = part.mid(5).toInt();
            if (part.startsWith("remaining"))
                d.status.remainingMin = part.mid(9).toInt();
            if (part.startsWith("used"))
                d.status.todayMin = part.mid(4).toInt();
        }
        if (s.contains("bonusToday")) {
            d.policy.bonusMin = 30;
            // The bonus is tied to a calendar day in local time. Using the UTC day could date it a
            // day off in zones far from UTC.
            d.policy.bonusDate = dayKey(now.toLocal());
        }
        if (s.contains("bonusYesterday")) {
            d.policy.bonusMin = 30;
            d.policy.bonusDate = dayKey(now.toLocal().addDays(-1));
        }
        if (s.contains("locked")) {
            d.status.locked = true;
            // The word "other" is never looked for: a locked row with neither "schedule" nor
            // "dailyLimit" gets the reason "app", which the card shows as plain "Locked".
            d.status.lockReason = s.contains("schedule") ? QStringLiteral("schedule")
                : s.contains("dailyLimit")               ? QStringLiteral("dailyLimit")
                                                         : QStringLiteral("app");
        }
        if (s.contains("lockedNow"))
            d.policy.lockedNow = true;
        if (s.contains("until21"))
            d.policy.lockedUntil = localAt(2026, 3, 4, 21, 0).toUtcInstant();
        if (s.contains("unlockWindow"))
            d.policy.unlockUntil = now.addSecs(600);
        // The last argument says whether the result of the latest save is known. It is true in
        // every row but those with "unknown".
        const HeroState h = heroState(d, now, true, true, !s.contains("unknown"));
        QCOMPARE(h.mainLine, main);
        QCOMPARE(h.usageLine, usage);
        const QString shownCentre = h.centre == HeroState::Centre::lock ? QStringLiteral("lock")
            : h.centre == HeroState::Centre::unknown                    ? QStringLiteral("unknown")
                                                                        : h.centreValue + u'|' + h.centreLabel;
        QCOMPARE(shownCentre, centre);
        // The fraction is optional, and -1 stands for "none" in the table because a column needs a
        // plain number. It differs from 0.0, an empty ring.
        QCOMPARE(h.ringFraction.value_or(-1.0), ring);
        QCOMPARE(h.parentLock, parentLock);
        // Every row has a device seen just now over a live connection, so the pill must read
        // "Active" whatever the locks and limits are.
        QCOMPARE(h.pillText, QStringLiteral("Active"));
    }

    void heroStatusLines()
    {
        const Instant now = localAt(2026, 3, 4, 18, 0);
        Device d = makeDevice("d1", DevicePlatform::android);
        d.status.lastSeen = now.addSecs(-3 * 3600);
        d.status.pausedUntil = localAt(2026, 3, 4, 19, 30);
        // Codes only the protection chip tells add no warning line.
        d.status.warnings = { QStringLiteral("screenTimeOff"), QStringLiteral("removalNotBlocked") };
        HeroState h = heroState(d, now, true);
        QVERIFY(!h.warningLine);
        // The code that adds no warning sits between two that do. The line must join the two with
        // a single comma and leave no gap where the middle one was skipped.
        d.status.warnings = { QStringLiteral("vpnOff"), QStringLiteral("screenTimeOff"), QStringLiteral("adminOff") };
        h = heroState(d, now, true);
        QCOMPARE(h.warningLine,
            std::optional<QString>(QStringLiteral("⚠ Not turned on on the child's device: ")
                + *permWarningText(QStringLiteral("vpnOff")) + QStringLiteral(", ")
                + *permWarningText(QStringLiteral("adminOff"))
                + QStringLiteral(". Open Halvren Tavilo there to turn it on.")));
        QCOMPARE(h.pauseLine, std::optional<QString>("Management paused until 19:30"));
        QVERIFY(h.showResume);
        // The third argument decides whether resuming is offered. Without it the button is gone,
        // though the pause is the same.
        QVERIFY(!heroState(d, now, false).showResume);
        QVERIFY(!h.online);
        QCOMPARE(h.pillText, deviceSeenText(d, now));
        // One second past its end a pause is over: both the line and the resume button go, without
        // anything clearing the stored time.
        d.status.pausedUntil = now.addSecs(-1);
        h = heroState(d, now, true);
        QVERIFY(!h.pauseLine && !h.showResume);
    }

    void quietIphonePill()
    {
        const Instant now = localAt(2026, 3, 4, 18, 0);
        Device d = makeDevice("d1", DevicePlatform::ios);
        // An iPhone silent for 25 minutes and not connected still counts as online, with quiet set
        // as well, and the pill gives the age of its report. The Android device above, silent for
        // three hours, is offline.
        d.status.lastSeen = now.addSecs(-25 * 60);
        d.status.connected = false;
        const HeroState h = heroState(d, now, true);
        QVERIFY(h.online && h.quiet);
        QCOMPARE(h.pillText, QStringLiteral("Updated 25 min ago"));
    }

    void heroActions_data()
    {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("expected");
        QTest::newRow("windows, every permission") << "windows"
                                                   << "lock addTime message camera remote files shutDown";
        QTest::newRow("mac") << "mac"
                             << "lock addTime message camera remote files shutDown";
        // The device reports the chat feature, yet no message button appears on Android, while
        // Windows and iPhone have one. Platform and features both have a say.
        QTest::newRow("android with power") << "android"
                                            << "lock addTime findPhone camera remote files screenOff";
        QTest::newRow("android, no camera hardware, no features") << "android nocam bare"
                                                                  << "lock addTime screenOff";
        QTest::newRow("iPhone") << "ios"
                                << "lock addTime message iosCall findPhone files";
        QTest::newRow("android taking calls") << "android call"
                                              << "lock addTime appCall findPhone camera remote files screenOff";
        // Chat permission carries more than the message button: without it the iPhone's iosCall
        // and files buttons go as well.
        QTest::newRow("iPhone without chat permission") << "ios perms:lock,location"
                                                        << "lock addTime findPhone";
        QTest::newRow("lite windows agent") << "windows lite"
                                            << "lock addTime message shutDown";
        // Each permission stands alone: with power only, shutDown is offered even though lock and
        // addTime are not.
        QTest::newRow("only power") << "windows perms:power"
                                    << "shutDown";
        QTest::newRow("view role") << "windows view"
                                   << "";
    }

    void heroActions()
    {
        QFETCH(QString, setup);
        QFETCH(QString, expected);
        const QStringList s = setup.split(u' ');
        DashHarness h;
        const Instant now = h.clock.now();
        DevicePlatform platform = DevicePlatform::windows;
        if (s.contains("mac"))
            platform = DevicePlatform::macos;
        if (s.contains("android"))
            platform = DevicePlatform::android;
        if (s.contains("ios"))
            platform = DevicePlatform::ios;
        Device d = onlineDevice("d1", platform, now);
        // Every row starts from this full list, and the words below then clear, extend or replace
        // it. The order matters: "bare" empties the list before "call" appends to it.
        d.status.features = { QStringLiteral("chat"), QStringLiteral("remote"), QStringLiteral("files"),
            QStringLiteral("ring"), QStringLiteral("camera") };
        if (s.contains("bare"))
            d.status.features.clear();
        if (s.contains("call"))
            d.status.features.append(QStringLiteral("call"));
        if (s.contains("nocam"))
            d.status.hw = { { QStringLiteral("camera"), false } };
        if (s.contains("lite")) {
            d.status.agentVersion = QStringLiteral("2.0-lite");
            d.status.features = { QStringLiteral("chat") };
        }
        FamilyDoc doc;
        doc.devices.append(d);
        if (s.contains("view"))
            doc.role = QStringLiteral("view");
        for (const QString &part : s)
            if (part.startsWith("perms:"))
                doc.perms = part.mid(6).split(u',');
        h.loadDoc(doc);
        // Qualified with hvt:: for the same reason as ruleTiles: the test slot of that name would
        // hide the function.
        QCOMPARE(actionNames(hvt::heroActions(*h.store, *h.current("d1"))), expected);
    }

    void heroActionsWaitForTheirFeatures()
    {
        const QList<HeroAction> all = { HeroAction::lock, HeroAction::message, HeroAction::findPhone,
            HeroAction::camera, HeroAction::remote, HeroAction::files, HeroAction::shutDown };
        // The page sets are passed as rule, session and location pages, each possibly null. With
        // none, only the buttons that need no page remain: lock and shutDown.
        QCOMPARE(actionNames(drawableHeroActions(all, nullptr, nullptr, nullptr)), QStringLiteral("lock shutDown"));
        const StandInLocationPages location;
        QCOMPARE(actionNames(drawableHeroActions(all, nullptr, nullptr, &location)),
            QStringLiteral("lock findPhone shutDown"));
        const StandInSessionPages sessions;
        QCOMPARE(actionNames(drawableHeroActions(all, nullptr, &sessions, &location)),
            QStringLiteral("lock message findPhone camera remote files shutDown"));
        // The call buttons need the rule pages' flows; another device's in-app
        // call also needs the call page itself.
        const QList<HeroAction> calls = { HeroAction::iosCall, HeroAction::appCall };
        QCOMPARE(actionNames(drawableHeroActions(calls, nullptr, nullptr, nullptr)), QString());
        const StandInRulePages rules;
        QCOMPARE(actionNames(drawableHeroActions(calls, &rules, nullptr, nullptr)), QStringLiteral("iosCall"));
        // With session pages but no rule pages neither call button is drawn, so the rule pages are
        // needed for both. iosCall needs them alone, appCall needs the two sets together.
        QCOMPARE(actionNames(drawableHeroActions(calls, nullptr, &sessions, nullptr)), QString());
        QCOMPARE(
            actionNames(drawableHeroActions(calls, &rules, &sessions, nullptr)), QStringLiteral("iosCall appCall"));
    }

    void lockButtonPolicy()
    {
        Policy p;
        p.lockedUntil = Instant::fromMsecsSinceEpoch(5000);
        p.unlockUntil = Instant::fromMsecsSinceEpoch(6000);
        const Policy locked = withParentLock(p, true);
        // Locking has to clear the unlock window, since a running window overrides lockedNow and
        // the new lock would have no effect. The old end time goes too, so the lock is open-ended.
        QVERIFY(locked.lockedNow && !locked.lockedUntil && !locked.unlockUntil);
        QVERIFY(!withParentLock(locked, false).lockedNow);
    }

    // ---- quick modes ----

    void quickModesAt2210()
    {
        // The 25 seconds are there on purpose: the times are counted from the exact instant, while
        // the texts show only hours and minutes. An hour ends at 23:10:25 and reads "23:10"; 45
        // minutes end at 22:55:25 and read "22:55".
        const Instant now = localAt(2026, 3, 4, 22, 10, 25);
        const QList<QuickMode> modes = quickModes(makeDevice("d1", DevicePlatform::windows), now);
        QCOMPARE(modes.size(), 3);
        QCOMPARE(modes.at(0).kind, QuickModeKind::eyeBreak);
        QCOMPARE(modes.at(0).subtitle, QStringLiteral("Lock, unlocks at 23:10"));
        QCOMPARE(*modes.at(0).until, now.addSecs(3600));
        QCOMPARE(modes.at(1).kind, QuickModeKind::untilMorning);
        // After the evening begins, "morning" is 06:30 of the next day, on the minute and without
        // the seconds of now.
        QCOMPARE(*modes.at(1).until, localAt(2026, 3, 5, 6, 30));
        QCOMPARE(modes.at(2).kind, QuickModeKind::mealtime);
        QCOMPARE(hhmm(*modes.at(2).until), QStringLiteral("22:55"));
        QCOMPARE(*modes.at(2).until, now.addSecs(2700));
    }

    void morningRule_data()
    {
        QTest::addColumn<Instant>("now");
        QTest::addColumn<Instant>("morning");
        QTest::newRow("06:29") << localAt(2026, 3, 4, 6, 29) << localAt(2026, 3, 4, 6, 30);
        QTest::newRow("06:29:59") << localAt(2026, 3, 4, 6, 29, 59) << localAt(2026, 3, 4, 6, 30);
        // At exactly 06:30 the answer is already tomorrow's morning, so the result is strictly
        // later than now. Adding 86,400 seconds works as "the same time tomorrow" because no clock
        // change lies between these two days.
        QTest::newRow("06:30:00") << localAt(2026, 3, 4, 6, 30) << localAt(2026, 3, 4, 6, 30).addSecs(86'400);
        QTest::newRow("midnight") << localAt(2026, 3, 4, 0, 0) << localAt(2026, 3, 4, 6, 30);
        QTest::newRow("evening") << localAt(2026, 3, 4, 21, 0) << localAt(2026, 3, 4, 6, 30).addSecs(86'400);
        // New York moves its clocks on 8 March: the morning stays at 06:30 on the clock.
        QTest::newRow("night of a clock change") << localAt(2026, 3, 7, 21, 0) << localAt(2026, 3, 8, 6, 30);
    }

    void morningRule()
    {
        QFETCH(Instant, now);
        QFETCH(Instant, morning);
        QCOMPARE(nextMorning(now), morning);
    }

    // The study hour where the child agent can block, the running block's
    // summary in its place (and on the header card) while one is on.
    void quickBlockCardAndLine()
    {
        const Instant now = localAt(2026, 3, 4, 18, 0);
        Device d = makeDevice("d1", DevicePlatform::android);
        d.status.features = { QStringLiteral("quickBlock") };
        QList<QuickMode> modes = quickModes(d, now);
        QCOMPARE(modes.at(0).kind, QuickModeKind::study);
        QCOMPARE(modes.at(0).title, QStringLiteral("Study 1 hour"));
        QCOMPARE(*modes.at(0).until, now.addSecs(3600));
        QVERIFY(!heroState(d, now, true).blockLine);
        // The end time is 19:00, an hour ahead, so the block is running. It takes the study card's
        // place at the front instead of adding a card before it.
        d.policy.quickBlock = QuickBlock { true, false, localAt(2026, 3, 4, 19, 0).toUtcInstant() };
        modes = quickModes(d, now);
        QCOMPARE(modes.at(0).kind, QuickModeKind::blocked);
        QCOMPARE(modes.at(0).title, QStringLiteral("Blocked: Internet until 19:00 (you blocked it)"));
        QCOMPARE(*heroState(d, now, true).blockLine, QStringLiteral("⛔ ") + modes.at(0).title);
        // An iPhone has neither.
        d.platform = DevicePlatform::ios;
        // The quickBlock feature is still listed on the device, so it is the change of platform
        // alone that removes the study card and leaves eyeBreak first.
        d.policy.quickBlock.reset();
        QCOMPARE(quickModes(d, now).at(0).kind, QuickModeKind::eyeBreak);
    }

    void lockedUntilCardComesFirstWhileTheLockHolds()
    {
        const Instant now = localAt(2026, 3, 4, 18, 0);
        Device d = makeDevice("d1", DevicePlatform::windows);
        d.policy.lockedUntil = localAt(2026, 3, 4, 21, 0).toUtcInstant();
        QList<QuickMode> modes = quickModes(d, now);
        // The three usual modes plus the card that undoes the lock. Its until is empty because
        // tapping it unlocks at once instead of locking up to some time.
        QCOMPARE(modes.size(), 4);
        QCOMPARE(modes.at(0).kind, QuickModeKind::lockedUntil);
        QCOMPARE(modes.at(0).title, QStringLiteral("Locked until 21:00"));
        QCOMPARE(modes.at(0).subtitle, QStringLiteral("Tap to unlock now"));
        QVERIFY(!modes.at(0).until); // unlocks now
        // At exactly 21:00 the lock no longer holds, though lockedUntil is still set. The card is
        // chosen by comparing the times, not by whether a value is present.
        modes = quickModes(d, localAt(2026, 3, 4, 21, 0));
        QCOMPARE(modes.at(0).kind, QuickModeKind::eyeBreak);
    }
};

// The .moc file included after this holds the meta-object code for the class. A Q_OBJECT class
// defined in a .cpp file needs it there, and it must come after the class definition.
HVT_TEST_MAIN(TestDashboardModel)
#include "test_dashboard_model.moc"
