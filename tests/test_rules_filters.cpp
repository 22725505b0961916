// The web filter, the app filter with its install card, the iOS controls,
// the iOS usage card and the call choice: the app list built from what a
// device reports, and the screens against the stand-in service.

#include "test_dashboard_support.h"
#include "test_dashboard_view_support.h"
#include "test_main.h"
#include "test_tasks.h"

#include "dashboard/rule_grid.h"
#include "devices/ios_texts.h"
#include "kit/tappable.h"
#include "kit/widgets.h"
#include "rules/rule_pages.h"

#include "kit/adaptive.h"
#include "kit/buttons.h"
#include "kit/call_url.h"
#include "kit/chip.h"
#include "kit/collapsible_card.h"
#include "kit/label.h"
#include "kit/switch.h"
#include "rules/app_filter_screen.h"
#include "rules/app_list.h"
#include "rules/app_list_view.h"
#include "rules/app_time_screen.h"
#include "rules/filter_parts.h"
#include "rules/install_block_card.h"
#include "rules/ios_call.h"
#include "rules/ios_controls.h"
#include "rules/web_filter_screen.h"

#include "catalog.h"
#include "ios_rules.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

const QString serverDown = QStringLiteral("The server is down.");

// The id and the process are read as Latin-1 and the name as UTF-8, so a non-ASCII letter belongs
// in the name alone.
RunningApp reported(const char *id, const char *name, const char *process)
{
    return RunningApp { QString::fromLatin1(id), QString::fromUtf8(name), QString::fromLatin1(process) };
}

// Builds an app as a policy stores it among its custom apps. The process is the same x.exe for
// each, so tests using this helper must tell such apps apart by id or name.
KnownApp custom(const char *id, const char *name)
{
    KnownApp a;
    a.id = QString::fromLatin1(id);
    a.storedName = QString::fromUtf8(name);
    a.windowsProcesses = { QStringLiteral("x.exe") };
    return a;
}

// Keeps the order of the entries, so a comparison with the result checks the sorting as well as
// the content.
QStringList names(const QList<const AppListEntry *> &entries)
{
    QStringList out;
    for (const AppListEntry *e : entries)
        out.append(e->name);
    return out;
}

// Looks in the topmost route alone, so a widget of the same name on a covered page doesn't match.
// It gives null without a route or a match, which lets QTRY_VERIFY poll it until a dialog is
// there; dereference the result only after such a wait.
template <class W> W *top(const DashWindow &w, const char *name)
{
    return w.nav.topRoute() ? w.nav.topRoute()->findChild<W *>(QLatin1String(name)) : nullptr;
}

// Ties one device to a harness and a window. The harness is declared before the window, so it is
// destroyed after it: widgets in the window that use the store go first. Keep that order of the
// members.
struct FiltersRig {
    // The clock moves by a difference, target minus present, because jump takes a step and not a
    // time. It is set before the document is loaded. The role is the parent's right on the family:
    // the default "owner" may save, while tests pass "view" to see changes turned down.
    explicit FiltersRig(const Device &device, const QString &role = QStringLiteral("owner"))
    {
        // Monday 2 March 2026, 14:10 on the computer's clock.
        h.clock.jump(localAt(2026, 3, 2, 14, 10).msecsSinceEpoch() - h.clock.now().msecsSinceEpoch());
        FamilyDoc doc;
        doc.devices = { device };
        doc.role = role;
        h.loadDoc(doc);
        id = device.id;
    }
    // Reads the store anew on each call, so after a save or a refusal it shows the present policy,
    // unlike the Device a test built at its start. The id must be in the loaded document, as the
    // result is dereferenced unchecked.
    Device device() const { return *h.current(id); }
    // Pushes the page straight onto the navigator and lets the event loop settle, so the page is
    // laid out before a test measures or clicks it. Over the root page this makes the depth 2,
    // which is why tests wait for depth 1 to see it closed.
    template <class Screen> Screen *open(Screen *screen)
    {
        w.nav.pushPage(screen);
        settle();
        return screen;
    }
    // Counts the policy saves recorded for this device; 0 is how a test shows that nothing was
    // sent.
    int puts() const { return int(h.saved(id).size()); }
    // Takes back the refusals of refuseSaves: every policy save is accepted again.
    void acceptSaves()
    {
        // The old answers go first. In the other order the clearing would take the new acceptance
        // away too.
        h.service->control().clearAnswers();
        h.service->control().answer(
            QStringLiteral("/v1/devices/%1/policy").arg(id), 200, QByteArrayLiteral("{\"ok\":true}"), "PUT");
    }
    // Needs at least one recorded save, since last() on an empty list is not allowed. Wait for the
    // save to end before calling it.
    Policy lastSaved() const { return h.saved(id).last(); }

    DashHarness h;
    DashWindow w;
    QString id;
};

// The noInstall feature is what keeps the install card's update note away; installAttempts clears
// the features to bring the note up.
Device windowsPc()
{
    Device d = makeDevice(QStringLiteral("pc"), DevicePlatform::windows);
    d.status.features = { QStringLiteral("noInstall") };
    return d;
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus "_data". Tests share no rig, so they can run in any order or alone.
class TestRulesFilters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test and each data row. The expected texts are English, and some tests
    // switch the language and leave it switched, so it is set again here.
    void init()
    {
        useLanguage(QStringLiteral("en"));
        setCallOpener({});
    }
    // The call test installs an opener that captures its local variables by reference. Clearing it
    // here keeps it from being called once those variables are gone.
    void cleanup() { setCallOpener({}); }

    // ---- the app list ----

    void appListFromReports()
    {
        // The lists below overlap on purpose: "zalo" is both a custom app and reported, "roblox"
        // is blocked and reported twice, and "tiktok" is blocked without a report.
        AppRules rules;
        rules.filter.customApps = { custom("zalo", "Zalo for work"), custom("custom_1", "Homework timer") };
        rules.filter.blockedApps = { QStringLiteral("tiktok"), QStringLiteral("roblox") };
        // Five reports and two custom apps become five rows and one hidden component: Homework
        // timer, My Game, Roblox, TikTok and Zalo for work, with the redistributable held back.
        const QList<RunningApp> installed { reported("roblox", "Roblox Player", "RobloxPlayerBeta.exe"),
            reported("vcredist", "Microsoft Visual C++ 2015-2022 Redistributable (x64)", "VC_redist.x64.exe"),
            reported("mygame.exe", "My Game", "MyGame.exe"), reported("zalo", "Zalo", "Zalo.exe"),
            reported("roblox", "Roblox again", "Roblox2.exe") };
        // The last argument says whether system components are listed; false holds them back and
        // counts them instead.
        const AppList list(DevicePlatform::windows, installed, rules, false);
        // The catalogue's entry once (its name, not the report's), the custom
        // entry over the built-in one, a ruled built-in app unreported, sorted by name.
        QCOMPARE(
            names(list.search({})), (QStringList { "Homework timer", "My Game", "Roblox", "TikTok", "Zalo for work" }));
        QCOMPARE(list.hiddenCount({}), 1);
        // The search ignores case: "RO" finds Roblox and none of the other four names.
        QCOMPARE(names(list.search(QStringLiteral("RO"))), QStringList { "Roblox" });
        // The hidden count follows the search text, so a parent searching for "visual" still
        // learns that one match is held back, while "roblox" reports none.
        QCOMPARE(list.hiddenCount(QStringLiteral("visual")), 1);
        QCOMPARE(list.hiddenCount(QStringLiteral("roblox")), 0);
        // An app known from its report alone is marked as not in the catalogue and keeps the
        // reported process, which is needed later to store a rule for it.
        const QList<const AppListEntry *> shown = list.search(QStringLiteral("my game"));
        QCOMPARE(shown.size(), 1);
        QVERIFY(!shown.first()->cataloged);
        QCOMPARE(shown.first()->app.windowsProcesses, QStringList { "MyGame.exe" });

        // A component with a rule is listed while the others stay hidden.
        rules.limits.insert(QStringLiteral("vcredist"), 30);
        // The list is built again after the limit was added. A limit alone is enough to bring the
        // component out; it needn't be blocked.
        const AppList ruled(DevicePlatform::windows, installed, rules, false);
        QCOMPARE(ruled.hiddenCount({}), 0);
        QVERIFY(names(ruled.search(QStringLiteral("visual"))).size() == 1);
        // Shown components: nothing hidden, and the search still applies.
        const AppList all(DevicePlatform::windows, installed, AppRules {}, true);
        QCOMPARE(all.hiddenCount({}), 0);
        // The rules are empty here, so the component is listed because of the last argument and
        // not because it has a rule.
        QCOMPARE(all.search(QStringLiteral("redistributable")).size(), 1);
        QVERIFY(all.search(QStringLiteral("nothing like it")).isEmpty());
    }

    void adHocAndCustomApps_data()
    {
        // The platform travels as an int and is cast back in the test. "where" names which of the
        // app's three program lists must be filled, and "stored" the text expected in it.
        QTest::addColumn<int>("platform");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("stored");
        // On a Mac a bare name is completed to a bundle name, so "Foo" is stored as "Foo.app".
        QTest::newRow("mac bundle added") << int(DevicePlatform::macos) << "Foo"
                                          << "mac"
                                          << "Foo.app";
        // A Windows program stays as typed: no ".exe" is added to "Foo".
        QTest::newRow("windows program") << int(DevicePlatform::windows) << "Foo"
                                         << "windows"
                                         << "Foo";
        // The ending decides over the device's platform: "Bar.APP" is filed as a Mac bundle on a
        // Windows computer. The ending is recognised in any case, is not added twice and keeps its
        // capitals.
        QTest::newRow("bundle named on windows") << int(DevicePlatform::windows) << "Bar.APP"
                                                 << "mac"
                                                 << "Bar.APP";
        QTest::newRow("android package") << int(DevicePlatform::android) << "com.game.abc"
                                         << "android"
                                         << "com.game.abc";
    }

    void adHocAndCustomApps()
    {
        QFETCH(int, platform);
        QFETCH(QString, program);
        QFETCH(QString, where);
        // The last argument is the time in milliseconds and becomes part of the id, here
        // custom_1760000000123.
        const KnownApp app = customApp(QStringLiteral("Foo game"), program, DevicePlatform(platform), 1760000000123);
        QCOMPARE(app.id, QStringLiteral("custom_1760000000123"));
        // An app added by hand counts as a game, not as a browser, and brings no web domains.
        QVERIFY(app.isGame && !app.isUnfilteredBrowser && app.domains.isEmpty());
        const QStringList &list = where == QLatin1String("mac") ? app.macApps
            : where == QLatin1String("windows")                 ? app.windowsProcesses
                                                                : app.androidPackages;
        // value(0) gives an empty string for an empty list, so an app filed in the wrong list
        // fails the comparison instead of reading past the end.
        QTEST(list.value(0), "stored");
        // The sum of 1 proves that the other two lists stayed empty.
        QCOMPARE(app.macApps.size() + app.windowsProcesses.size() + app.androidPackages.size(), 1);
        // A reported app the catalogue lacks is filed the same way by its process.
        const KnownApp reportedApp = adHocApp(reported("x", "X", "Thing.app"), DevicePlatform::windows);
        QCOMPARE(reportedApp.macApps, QStringList { "Thing.app" });
        QCOMPARE(
            adHocApp(reported("x", "X", "com.x"), DevicePlatform::android).androidPackages, QStringList { "com.x" });
    }

    void rulesRememberAndCompare()
    {
        // Two apps get the same window, Saturday and Sunday from minute 540 to minute 660 of the
        // day, so that only their order can tell one set of windows from another.
        Policy policy;
        AppWindow w;
        w.days = { 6, 7 };
        w.start = TimeOfDayMin { 9 * 60 };
        w.end = TimeOfDayMin { 11 * 60 };
        policy.appWindows.insert(QStringLiteral("a"), { w });
        policy.appWindows.insert(QStringLiteral("b"), { w });
        policy.appLimits.insert(QStringLiteral("a"), 30);
        policy.appLimits.insert(QStringLiteral("b"), 60);
        // Rules taken from a policy must equal it at once; otherwise a screen just opened would
        // count as changed and save on leaving.
        AppRules rules = AppRules::of(policy);
        QVERIFY(!rules.differsFrom(policy));
        // Limits compare as maps, in any order.
        rules.limits = IntMap { { QStringLiteral("b"), 60 }, { QStringLiteral("a"), 30 } };
        QVERIFY(!rules.differsFrom(policy));
        // The same windows given again move to the end: a change.
        const KnownApp a = adHocApp(reported("a", "A", "a.exe"), DevicePlatform::windows);
        // Setting no windows takes the entry of "a" out, and the next call puts it back behind
        // "b". The order a, b has become b, a with the same content, and differsFrom reports that
        // as a change, unlike the reordered limits above.
        rules.setTime(a, 30, {});
        rules.setTime(a, 30, { w });
        QVERIFY(rules.differsFrom(policy));

        // Blocking an unknown app remembers it; allowing it keeps it and the switch.
        AppRules fresh;
        const KnownApp game = adHocApp(reported("mygame.exe", "My Game", "MyGame.exe"), DevicePlatform::windows);
        // A block would do nothing with the filter off, so blocking switches the filter on. The
        // reported app is also copied into customApps, as the catalogue has no entry for it.
        fresh.setBlocked(game, true);
        QVERIFY(fresh.filter.enabled);
        QCOMPARE(fresh.filter.customApps.size(), 1);
        // Switched off by hand to show that allowing an app doesn't switch the filter on again, as
        // blocking does.
        fresh.filter.enabled = false;
        fresh.setBlocked(game, false);
        QVERIFY(!fresh.filter.enabled);
        QVERIFY(fresh.filter.blockedApps.empty());
        QCOMPARE(fresh.filter.customApps.size(), 1);
        // A catalogue app is never copied; an empty rule from the editor still remembers.
        fresh.setBlocked(*findApp(QStringLiteral("roblox")), true);
        // No limit and no windows is what the editor gives back for a cleared rule. The count of 2
        // stands for mygame.exe and "other"; Roblox, blocked just before, is not copied because
        // the catalogue knows it.
        fresh.setTime(adHocApp(reported("other", "Other", "o.exe"), DevicePlatform::windows), std::nullopt, {});
        QCOMPARE(fresh.filter.customApps.size(), 2);
        // A cleared rule leaves no empty entry in either map.
        QVERIFY(!fresh.limits.contains(QStringLiteral("other")) && !fresh.windows.contains(QStringLiteral("other")));
    }

    // ---- the app filter screen ----

    void appScreenListsAndSaves()
    {
        // One catalogue app, one system component and one unknown app, so each kind of row is met
        // in the steps below.
        Device pc = windowsPc();
        pc.status.installedApps = { reported("roblox", "Roblox", "RobloxPlayerBeta.exe"),
            reported("vcredist", "Microsoft Visual C++ Redistributable", "VC_redist.x64.exe"),
            reported("mygame.exe", "My Game", "MyGame.exe") };
        FiltersRig rig(pc);
        auto *screen = rig.open(new AppFilterScreen(*rig.h.store, rig.device()));
        QCOMPARE(screen->rowNames(), (QStringList { "My Game", "Roblox" }));
        QVERIFY(!screen->emptyNote()->isVisibleTo(screen));
        // The button counts what is held back, and one click on it lists all three reports until
        // the next click.
        QCOMPARE(screen->systemToggle()->text(), QStringLiteral("Show 1 system component (.NET, Visual C++…)"));
        screen->systemToggle()->click();
        QCOMPARE(screen->rowNames().size(), 3);
        QCOMPARE(screen->systemToggle()->text(), QStringLiteral("Hide system components"));
        screen->systemToggle()->click();
        QTest::keyClicks(screen->searchField(), QStringLiteral("zzz"));
        QVERIFY(screen->rowNames().isEmpty());
        // No hidden component matches "zzz", so the button has nothing to offer and goes away with
        // the rows.
        QVERIFY(!screen->systemToggle()->isVisibleTo(screen));
        // The search must be empty again, or the row clicked below would not exist.
        screen->searchField()->clear();

        // A click on a row's chip blocks it; one elsewhere on the row opens the editor.
        AppListView *view = screen->listView();
        // Row 0 is My Game, first in the alphabet. visualRect is in the coordinates of the list's
        // viewport, so the clicks must go to viewport() and not to the view.
        const QRect first = view->visualRect(view->model()->index(0, 0));
        // 30 pixels in from the right edge falls on the chip. The later click, 80 pixels from the
        // left edge, falls beside it.
        const QPoint chip(first.right() - 30, first.center().y());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, chip);
        QVERIFY(screen->rules().filter.blockedApps.count(QStringLiteral("mygame.exe")));
        QVERIFY(screen->rules().filter.enabled);
        // My Game came from the report alone, so the click also stored it as a custom app.
        QCOMPARE(screen->rules().filter.customApps.size(), 1);
        QVERIFY(screen->changed());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 80, first.center().y()));
        QTRY_VERIFY(rig.w.nav.topRoute()->findChild<AppTimeScreen *>());
        auto *editor = rig.w.nav.topRoute()->findChild<AppTimeScreen *>();
        editor->setLimit(45);
        editor->finish();
        // The screen receives the editor's limit a little after finish(), hence the wait.
        QTRY_COMPARE(screen->rules().limits.value(QStringLiteral("mygame.exe")), std::optional<int>(45));

        // A new app is blocked at once; fields that are blank add nothing.
        screen->addApp(QStringLiteral("  "), QStringLiteral("x.exe"));
        screen->addApp(QStringLiteral(" Scratch "), QStringLiteral(" Scratch.exe "));
        // Two entries: My Game from the chip and Scratch from here. The blank name added none, and
        // the spaces around " Scratch " and " Scratch.exe " are cut off.
        QCOMPARE(screen->rules().filter.customApps.size(), 2);
        QCOMPARE(screen->rules().filter.customApps.last().storedName, QStringLiteral("Scratch"));
        QCOMPARE(screen->rules().filter.customApps.last().windowsProcesses, QStringList { "Scratch.exe" });

        // A successful save closes the page itself, which takes the depth from 2 back to 1.
        run(screen->save());
        QTRY_COMPARE(rig.w.nav.depth(), 1);
        const Policy sent = rig.lastSaved();
        // The blocked apps are My Game and Scratch, which was typed in and never clicked.
        QCOMPARE(sent.apps.blockedApps.size(), size_t(2));
        QCOMPARE(sent.appLimits.value(QStringLiteral("mygame.exe")), std::optional<int>(45));
        QCOMPARE(sent.apps.customApps.size(), 2);
    }

    // The chip switches the app where the parent sees it: at the trailing end
    // of the row as drawn in the list's width, in a side sheet and on a narrow
    // page, either way round, also after the window changed its width; what
    // is saved is the switched rule.
    void chipSwitchesWhereDrawn_data()
    {
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("shown");
        QTest::addColumn<Qt::LayoutDirection>("direction");
        // Two directions with four width pairs each give eight rows. Where the widths differ, the
        // page is laid out once at the old width and must place both the chip and its click area
        // anew.
        for (const auto direction : { Qt::LeftToRight, Qt::RightToLeft }) {
            const char *way = direction == Qt::LeftToRight ? "ltr" : "rtl";
            QTest::addRow("420 %s", way) << 420 << 420 << direction;
            QTest::addRow("1280 %s", way) << 1280 << 1280 << direction;
            QTest::addRow("900 narrowed to 420 %s", way) << 900 << 420 << direction;
            QTest::addRow("420 widened to 900 %s", way) << 420 << 900 << direction;
        }
    }
    void chipSwitchesWhereDrawn()
    {
        QFETCH(int, opened);
        QFETCH(int, shown);
        QFETCH(Qt::LayoutDirection, direction);
        Device pc = windowsPc();
        pc.status.installedApps
            = { reported("roblox", "Roblox", "RobloxPlayerBeta.exe"), reported("steam", "Steam", "steam.exe") };
        // One app starts blocked and the other allowed, so a single click on each row tests both
        // ways of the switch and must swap the two.
        pc.policy.apps.enabled = true;
        pc.policy.apps.blockedApps = { QStringLiteral("steam") };
        FiltersRig rig(pc);
        // The direction is set on the navigator before the page exists, so the page takes it over
        // when it is opened.
        rig.w.nav.setLayoutDirection(direction);
        rig.w.nav.resize(opened, 800);
        settle();
        // Opened with openPage and not with the rig's open, which pushes straight onto the
        // navigator. The screen is therefore looked up again on the top route before it is used.
        openPage(rig.w.root, new AppFilterScreen(*rig.h.store, rig.device()));
        QTRY_VERIFY(rig.w.nav.topRoute()->findChild<AppFilterScreen *>());
        auto *screen = rig.w.nav.topRoute()->findChild<AppFilterScreen *>();
        settle();
        rig.w.nav.resize(shown, 800);
        settle();
        AppListView *view = screen->listView();
        QCOMPARE(screen->rowNames(), (QStringList { "Roblox", "Steam" }));
        // The chip is drawn last on the row, a pad in from the list's trailing edge.
        const int width = view->viewport()->width();
        // Measured from the list's own viewport, which can be narrower than the window. In a
        // viewport 400 pixels wide the click lands at x = 370 from left to right and at x = 30
        // from right to left.
        const int chipX = direction == Qt::RightToLeft ? 30 : width - 30;
        for (int row = 0; row < 2; ++row) {
            // The position is read anew for each row, since the click before it may have changed
            // the list.
            const int y = view->visualRect(view->model()->index(row, 0)).center().y();
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(chipX, y));
        }
        // A click beside the chip opens the time editor, so its absence shows that both clicks
        // hit.
        QVERIFY(!rig.w.nav.topRoute()->findChild<AppTimeScreen *>());
        QVERIFY(screen->rules().filter.blockedApps.count(QStringLiteral("roblox")));
        QVERIFY(!screen->rules().filter.blockedApps.count(QStringLiteral("steam")));
        run(screen->save());
        QTRY_VERIFY(rig.puts() > 0);
        // The whole set is compared, so a rule left behind for Steam would fail as well.
        QVERIFY(rig.lastSaved().apps.blockedApps == TextSet { QStringLiteral("roblox") });
    }

    // The floating "+" never stands over a row, whatever the window's height
    // and the scroll position.
    void addButtonCoversNoRow_data()
    {
        QTest::addColumn<int>("height");
        QTest::newRow("short") << 560;
        QTest::newRow("tall") << 800;
    }
    void addButtonCoversNoRow()
    {
        QFETCH(int, height);
        // Twelve rows are meant to give the page something to scroll at both heights.
        Device pc = windowsPc();
        for (int i = 0; i < 12; ++i)
            pc.status.installedApps.append(reported(qPrintable(QStringLiteral("app%1").arg(i)),
                qPrintable(QStringLiteral("App %1").arg(i)), qPrintable(QStringLiteral("app%1.exe").arg(i))));
        FiltersRig rig(pc);
        rig.w.nav.resize(420, height);
        auto *screen = rig.open(new AppFilterScreen(*rig.h.store, rig.device()));
        auto *area = screen->findChild<QScrollArea *>();
        QVERIFY(area);
        // Both rectangles are mapped into the screen's coordinates, as they could not be compared
        // otherwise. The button stands outside the scrolled content, so one measurement serves for
        // the three scroll positions.
        const QRect button(screen->addButton()->mapTo(screen, QPoint(0, 0)), screen->addButton()->size());
        // Top, middle and end of the page: a maximum of 300 gives 0, 150 and 300.
        for (int scrolled : { 0, area->verticalScrollBar()->maximum() / 2, area->verticalScrollBar()->maximum() }) {
            area->verticalScrollBar()->setValue(scrolled);
            settle();
            // The whole visible area is tested and not the single rows: if it doesn't touch the
            // button, no row inside it can.
            const QRect shown(area->viewport()->mapTo(screen, QPoint(0, 0)), area->viewport()->size());
            QVERIFY2(!shown.intersects(button), qPrintable(QStringLiteral("scrolled %1").arg(scrolled)));
        }
    }

    // A keyboard user switches a row with Space and back with Space again:
    // the row stays current and where it was on the page, also for a row
    // listed only because of its rule, and a new row above it (the model
    // reset) leaves the same app current. Down then goes on to the next app.
    void keyboardSwitchesBackAndMovesOn_data()
    {
        // nextId is the app below appId in the sorted list: App 00 to App 29, then the Microsoft
        // component, TikTok and Zoom.
        QTest::addColumn<QString>("appId");
        QTest::addColumn<QString>("nextId");
        QTest::newRow("a reported app") << "app17"
                                        << "app18";
        QTest::newRow("a catalogue app blocked, not reported") << "tiktok"
                                                               << "zoom";
        QTest::newRow("a system component blocked") << "vcredist"
                                                    << "tiktok";
    }
    void keyboardSwitchesBackAndMovesOn()
    {
        QFETCH(QString, appId);
        QFETCH(QString, nextId);
        Device pc = windowsPc();
        // The number in the name is padded to two digits, so the alphabetical order is the
        // numerical one: "App 02" comes before "App 10". The ids stay unpadded.
        for (int i = 0; i < 30; ++i)
            pc.status.installedApps.append(reported(qPrintable(QStringLiteral("app%1").arg(i)),
                qPrintable(QStringLiteral("App %1").arg(i, 2, 10, QLatin1Char('0'))),
                qPrintable(QStringLiteral("app%1.exe").arg(i))));
        pc.status.installedApps.append(
            reported("vcredist", "Microsoft Visual C++ Redistributable", "VC_redist.x64.exe"));
        pc.status.installedApps.append(reported("zoom", "Zoom", "Zoom.exe"));
        pc.policy.apps.enabled = true;
        // Neither app would have a row without its block: TikTok isn't reported, and the other is
        // a system component.
        pc.policy.apps.blockedApps = { QStringLiteral("tiktok"), QStringLiteral("vcredist") };
        FiltersRig rig(pc);
        rig.w.nav.resize(420, 560);
        auto *screen = rig.open(new AppFilterScreen(*rig.h.store, rig.device()));
        AppListView *view = screen->listView();
        auto *model = qobject_cast<AppListModel *>(view->model());
        // The page around the list does the scrolling, so the positions are read from the scroll
        // area's bar and not from the list's own.
        QScrollBar *page = screen->findChild<QScrollArea *>()->verticalScrollBar();
        const auto currentApp = [&] { return view->currentIndex().data(AppListModel::AppIdRole).toString(); };
        const auto blocked = [&](const QString &id) { return screen->rules().filter.blockedApps.count(id) > 0; };
        // The current row drawn whole inside the page's viewport.
        const auto currentInView = [&] {
            // The row's rectangle is in the coordinates of the list's viewport and is mapped to
            // the page's viewport before the test. contains() asks for the whole row, so one cut
            // off at the edge fails.
            const QRect row = view->visualRect(view->currentIndex());
            const QWidget *shown = screen->findChild<QScrollArea *>()->viewport();
            const QRect onPage(view->viewport()->mapTo(shown, row.topLeft()), row.size());
            return shown->rect().contains(onPage);
        };

        view->setFocus();
        // Starts one row above the app, for app17 on row 16, so that the Down key itself moves
        // onto it. The page must still be at 0, or the scrolling checked below could not be
        // credited to the key.
        view->setCurrentIndex(model->index(model->rowOf(appId) - 1, 0));
        QCOMPARE(page->value(), 0);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(currentApp(), appId);
        QVERIFY2(page->value() > 0 && currentInView(), "the page follows the keys");
        // False for app17 and true for the two blocked apps, so the keys are tested from both
        // states.
        const bool before = blocked(appId);
        const int scrolled = page->value();

        QTest::keyClick(view, Qt::Key_Space);
        settle();
        // For TikTok this first Space removes the rule that put it on the list. If its row
        // vanished with the rule, the second Space would switch some other app.
        QCOMPARE(blocked(appId), !before);
        QCOMPARE(currentApp(), appId);
        QTest::keyClick(view, Qt::Key_Space);
        settle();
        QCOMPARE(blocked(appId), before);
        QCOMPARE(currentApp(), appId);
        // Both the current app and the scroll position must survive, or the row would jump away
        // under the parent's eyes.
        QCOMPARE(page->value(), scrolled);

        // A row added above: the rows are made again around the same app.
        screen->addApp(QStringLiteral("Aardvark"), QStringLiteral("aardvark.exe"));
        // "Aardvark" sorts before "App 00" and pushes the rows down by one: app17 moves from row
        // 17 to row 18. A current row kept by its number would now be app16.
        settle();
        QCOMPARE(currentApp(), appId);
        QCOMPARE(page->value(), scrolled);
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(currentApp(), nextId);
        QVERIFY(currentInView());
        // Down and Space act on the new current row, which shows that the keys and the marked row
        // still agree after the reset.
        const bool nextBefore = blocked(nextId);
        QTest::keyClick(view, Qt::Key_Space);
        QCOMPARE(blocked(nextId), !nextBefore);
    }

    // A report of thousands of long names is read off the window's thread:
    // the list stays empty until it is read (its rows would otherwise move
    // under the pointer), then holds every app, the components still hidden.
    void longReportIsReadAsAWhole()
    {
        Device pc = windowsPc();
        // 150 extra letters in each name make the report large enough to be worth reading in the
        // background.
        const QString padding(150, QLatin1Char('x'));
        for (int i = 0; i < 2000; ++i)
            pc.status.installedApps.append(
                RunningApp { QStringLiteral("app%1").arg(i), QStringLiteral("App %1 ").arg(i) + padding, QString() });
        for (int i = 0; i < 3; ++i)
            pc.status.installedApps.append(RunningApp { QStringLiteral("runtime%1").arg(i),
                QStringLiteral("Microsoft Visual C++ Redistributable %1").arg(i),
                QStringLiteral("VC_redist.x64.exe") });
        pc.policy.apps.blockedApps = { QStringLiteral("tiktok") };
        FiltersRig rig(pc);
        // Not opened through the rig, because its settle() runs the event loop and the reading
        // might be over before the empty list is checked.
        auto *screen = new AppFilterScreen(*rig.h.store, rig.device());
        QVERIFY(screen->rowNames().isEmpty());
        QVERIFY(!screen->systemToggle()->isVisibleTo(screen));
        rig.w.nav.pushPage(screen);
        // 2000 reported apps plus TikTok, listed for its rule, make 2001 rows. The wait is 10
        // seconds instead of the usual 5, as the amount of work is larger.
        QTRY_COMPARE_WITH_TIMEOUT(screen->rowNames().size(), 2001, 10000);
        QCOMPARE(screen->hiddenCount(), 3);
        QVERIFY(screen->rowNames().contains(QStringLiteral("TikTok")));
        screen->setShowSystem(true);
        // The three components join the 2001 rows at once, without a second wait.
        QCOMPARE(screen->rowNames().size(), 2004);
    }

    void appScreenWithoutReportsAndForIphones()
    {
        // No app is reported, so the rows come from the rules alone.
        Device pc = windowsPc();
        pc.policy.apps.blockedApps = { QStringLiteral("tiktok") };
        pc.policy.apps.customApps = { custom("custom_9", "Homework timer") };
        FiltersRig rig(pc);
        auto *screen = rig.open(new AppFilterScreen(*rig.h.store, rig.device()));
        // The note tells that the device has reported nothing, and it stands there although two
        // rules are listed below it.
        QVERIFY(screen->emptyNote()->isVisibleTo(screen));
        QCOMPARE(screen->rowNames(), (QStringList { "Homework timer", "TikTok" }));
        // With no report there is no component to hold back, so the button stays away.
        QVERIFY(!screen->systemToggle()->isVisibleTo(screen));
    }

    // Leaving with changes saves; a failed save offers to retry, discard or stay.
    void leaveGuard()
    {
        Device pc = windowsPc();
        pc.status.installedApps = { reported("roblox", "Roblox", "RobloxPlayerBeta.exe") };
        FiltersRig rig(pc);
        // No change: closes at once, nothing sent.
        auto *same = rig.open(new AppFilterScreen(*rig.h.store, rig.device()));
        // maybePop gives true when the page may go at once and false when it is held back, as
        // below while the save is being tried.
        QVERIFY(rig.w.nav.maybePop(rig.w.nav.routeOf(same)));
        QTRY_COMPARE(rig.w.nav.depth(), 1);
        QCOMPARE(rig.puts(), 0);

        rig.h.refuseSaves(rig.id);
        // The page is deleted when it closes, so a QPointer is used: it turns null then, and a
        // plain pointer would dangle.
        QPointer<AppFilterScreen> screen = rig.open(new AppFilterScreen(*rig.h.store, rig.device()));
        screen->toggleBlock(QStringLiteral("roblox"));
        QVERIFY(!rig.w.nav.maybePop(rig.w.nav.routeOf(screen)));
        // Leaving first tries the save by itself. This dialog appears only once the service has
        // refused it.
        QTRY_VERIFY(top<QPushButton>(rig.w, "leaveStay"));
        bool saysWhy = false;
        // The reason may stand in whichever label of the dialog, so the labels are searched
        // together for the server's own text.
        for (const QLabel *l : rig.w.nav.topRoute()->findChildren<QLabel *>())
            saysWhy |= l->text().contains(serverDown);
        QVERIFY(saysWhy);
        // The store shows what the server holds again.
        QVERIFY(rig.device().policy.apps.blockedApps.empty());
        top<QPushButton>(rig.w, "leaveStay")->click();
        // The dialog is a route of its own, so 2 means that it is gone and the filter page still
        // stands on the root.
        QTRY_COMPARE(rig.w.nav.depth(), 2);
        QVERIFY(screen);
        // The refused change is still in the screen although the store has gone back, so the
        // parent can try again without entering it anew.
        QVERIFY(screen->changed());

        // Retry after the server is back: saved and closed.
        rig.acceptSaves();
        QVERIFY(!rig.w.nav.maybePop(rig.w.nav.routeOf(screen)));
        QTRY_COMPARE(rig.w.nav.depth(), 1);
        QVERIFY(rig.lastSaved().apps.blockedApps.count(QStringLiteral("roblox")));

        // Discard: closes without a further save.
        rig.h.refuseSaves(rig.id);
        screen = rig.open(new AppFilterScreen(*rig.h.store, rig.device()));
        // Flipping the filter's main switch, without touching an app, is change enough to hold the
        // page back.
        screen->setEnabled(!screen->rules().filter.enabled);
        rig.w.nav.maybePop(rig.w.nav.routeOf(screen));
        QTRY_VERIFY(top<QPushButton>(rig.w, "leaveDiscard"));
        // Counted once the refused try is over, so the comparison below looks only at what Discard
        // itself might send.
        const int tries = rig.puts();
        top<QPushButton>(rig.w, "leaveDiscard")->click();
        QTRY_COMPARE(rig.w.nav.depth(), 1);
        QCOMPARE(rig.puts(), tries);
    }

    // ---- the install card ----

    void installCardOnAFixedClock()
    {
        // Installs are blocked since 1 February, a month before the rig's clock, so a rewritten
        // "since" would stand out.
        Device pc = windowsPc();
        pc.policy.install.block = true;
        pc.policy.install.since = localAt(2026, 2, 1, 9, 0).toUtcInstant();
        FiltersRig rig(pc);
        auto *card = new InstallBlockCard(*rig.h.store, rig.device(), rig.w.root);
        card->resize(600, 500);
        card->show();
        QVERIFY(!card->updateNoteShown());
        card->allowButton()->click();
        // Half an hour is added to the rig's 14:10. The text is there before the service has
        // answered.
        QCOMPARE(card->allowanceText(), QStringLiteral("Installs allowed until 14:40"));
        // The card is busy until its save has been answered, so the sent policy is read after this
        // wait.
        QTRY_VERIFY(!card->busy());
        const Policy sent = rig.lastSaved();
        const qint64 now = rig.h.clock.now().msecsSinceEpoch();
        // The window opens at the clock's present time, and "since" is carried over untouched
        // because the block itself goes on.
        QCOMPARE(sent.install.allowFrom->msecsSinceEpoch(), now);
        QCOMPARE(sent.install.allowUntil->toLocal().time(), QTime(14, 40));
        QCOMPARE(sent.install.since->msecsSinceEpoch(), pc.policy.install.since->msecsSinceEpoch());
        card->endButton()->click();
        QTRY_VERIFY(!card->busy());
        QVERIFY(card->allowButton());
        // Ending early sets the end to the present instead of removing the window, which leaves it
        // running from now until now. The clock stands still, so the two times are equal.
        QCOMPARE(rig.lastSaved().install.allowUntil->msecsSinceEpoch(), now);

        // Off drops approvals and windows; on again starts a new "since".
        card->approve(InstallAttempt { QStringLiteral("Steam"), QStringLiteral("steam"), std::nullopt });
        // An approval is stored first so that switching off has something to drop.
        QTRY_VERIFY(!card->busy());
        card->blockRow()->toggle()->click();
        QTRY_VERIFY(!card->busy());
        // Compared with a default rule: block, "since", window and approvals are all back at their
        // starting values.
        QCOMPARE(rig.lastSaved().install, InstallRule {});
        // One minute is added so that a fresh "since" can be told from the time of the earlier
        // steps.
        rig.h.clock.jump(60'000);
        card->blockRow()->toggle()->click();
        QTRY_VERIFY(!card->busy());
        QCOMPARE(rig.lastSaved().install.since->msecsSinceEpoch(), now + 60'000);
        QVERIFY(!card->allowanceText().size());
    }

    void installAttempts()
    {
        Device pc = windowsPc();
        // Without the noInstall feature the card shows its update note.
        pc.status.features.clear();
        pc.policy.install.block = true;
        // Both entries must count as allowed: "FORTNITE" differs from the attempt in its capitals,
        // and uTorrent's attempt has no second value and is matched by its name.
        pc.policy.install.allowApps = { QStringLiteral("FORTNITE"), QStringLiteral("uTorrent") };
        const Instant today = localAt(2026, 3, 2, 8, 5);
        const Instant earlier = localAt(2026, 3, 1, 8, 5);
        // Six attempts are reported and the card shows the first five, so "Sixth" has no row.
        pc.status.installBlocked = { { QStringLiteral("Fortnite"), QStringLiteral("fortnite"), today },
            { QStringLiteral("uTorrent"), std::nullopt, earlier }, { QStringLiteral("A"), std::nullopt, std::nullopt },
            { QStringLiteral("B"), std::nullopt, std::nullopt }, { QStringLiteral("C"), std::nullopt, std::nullopt },
            { QStringLiteral("Sixth"), std::nullopt, std::nullopt } };
        FiltersRig rig(pc);
        auto *card = new InstallBlockCard(*rig.h.store, rig.device(), rig.w.root);
        card->show();
        QVERIFY(card->updateNoteShown());
        const QStringList rows = card->attemptRows();
        QCOMPARE(rows.size(), 5);
        // An attempt of the rig's day shows the time alone, one of another day gets the date in
        // front, and one without a time leaves that part out.
        QCOMPARE(rows.at(0), QStringLiteral("Fortnite | 08:05 | Allowed"));
        QCOMPARE(rows.at(1), QStringLiteral("uTorrent | 1/3 08:05 | Allowed"));
        QCOMPARE(rows.at(2), QStringLiteral("A | Allow"));
        // Index 2 is the row of "A", the first attempt not yet allowed. Approving it stores its
        // name and changes the row without the card being built again.
        card->approveButton(2)->click();
        QTRY_VERIFY(!card->busy());
        QVERIFY(rig.lastSaved().install.allowApps.count(QStringLiteral("A")));
        QCOMPARE(card->attemptRows().at(2), QStringLiteral("A | Allowed"));
        QCOMPARE(installAttemptTime(localAt(2026, 12, 3, 8, 5).toLocal(), localAt(2026, 12, 4, 9, 0).toLocal()),
            QStringLiteral("3/12 08:05"));
    }

    // An attempt of another day writes day and month in the interface
    // language's order, as the texts around it do.
    void installAttemptDaysFollowTheLanguage_data()
    {
        // The attempt is from 3 December at 08:05 and "now" is the next morning, so each language
        // must write the date.
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ja") << "ja"
                            << "12/3 08:05";
        // Arabic puts an invisible right-to-left mark after the day, which keeps the day and the
        // month in order in a line read from the right. It is part of the compared text.
        QTest::newRow("ar") << "ar"
                            << "3\u200F/12 08:05";
        QTest::newRow("de") << "de"
                            << "3.12. 08:05";
        QTest::newRow("en") << "en"
                            << "3/12 08:05";
    }

    void installAttemptDaysFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, shown);
        // The text follows the language set at the time of the call, so the language comes first.
        useLanguage(language);
        QCOMPARE(installAttemptTime(localAt(2026, 12, 3, 8, 5).toLocal(), localAt(2026, 12, 4, 9, 0).toLocal()), shown);
    }

    // Every failure puts the card back and is said; the store shows the
    // server's rule again, so the next save does not carry the refused one.
    void installFailuresRestore()
    {
        Device pc = windowsPc();
        FiltersRig rig(pc);
        // Set before the first click, so the save the click starts is the one refused.
        rig.h.refuseSaves(rig.id);
        auto *card = new InstallBlockCard(*rig.h.store, rig.device(), rig.w.root);
        card->show();
        card->blockRow()->toggle()->click();
        QVERIFY(card->blockRow()->isChecked()); // shown at once, waiting
        QVERIFY(card->busy());
        // The switch can't be used while an answer is awaited, so a second save can't overtake the
        // first.
        QVERIFY(!card->blockRow()->toggle()->isEnabled());
        QTRY_VERIFY(!card->busy());
        QVERIFY(!card->blockRow()->isChecked());
        // The server's own words are passed on to the parent unchanged.
        QCOMPARE(rig.w.snack(), serverDown);
        QVERIFY(!rig.device().policy.install.block);

        // A lost connection is said as one, and restores as well.
        rig.h.service.reset();
        // The service is gone, so the request gets no answer. The message must then differ from
        // the server's text, which nobody sent this time.
        card->blockRow()->toggle()->click();
        QTRY_VERIFY(!card->busy());
        QVERIFY(!card->blockRow()->isChecked());
        QVERIFY(!rig.w.snack().isEmpty());
        QVERIFY(rig.w.snack() != serverDown);
        QVERIFY(!rig.device().policy.install.block);
    }

    void installViewOnly()
    {
        // With view rights the card refuses the click by itself: the switch doesn't move even for
        // a moment, and the reason is said.
        FiltersRig rig(windowsPc(), QStringLiteral("view"));
        auto *card = new InstallBlockCard(*rig.h.store, rig.device(), rig.w.root);
        card->show();
        card->blockRow()->toggle()->click();
        QVERIFY(!card->blockRow()->isChecked());
        QCOMPARE(rig.w.snack(), l10n::texts().banChiCoQuyenXem());
        // Lets the event loop run before counting, so a request sent late would still be noticed.
        settle();
        QCOMPARE(rig.puts(), 0);
    }

    // ---- the web filter screen ----

    void webScreenShowsAndSaves()
    {
        // The device reports accessibilityLite, which alone raises no warning. It shows once a
        // setting that depends on it is on: first the shorts switch, later the channel list.
        Device phone = makeDevice(QStringLiteral("ph"), DevicePlatform::android);
        phone.status.warnings = { QStringLiteral("accessibilityLite") };
        FiltersRig rig(phone);
        auto *screen = rig.open(new WebFilterScreen(*rig.h.store, rig.device()));
        // A new device starts in the moderate mode, and the summary names what that mode blocks.
        QVERIFY(screen->modeButton(WebMode::moderate)->isChecked());
        QCOMPARE(screen->modeSummary(),
            QStringLiteral(
                "Blocking: Adult websites, Gambling and betting, Online games on the web, Proxies and VPNs"));
        QVERIFY(!screen->accessibilityWarningShown());
        screen->switchRow(QStringLiteral("shorts"))->toggle()->click();
        QVERIFY(screen->accessibilityWarningShown());
        screen->switchRow(QStringLiteral("shorts"))->toggle()->click();
        QVERIFY(!screen->accessibilityWarningShown());

        // Strict YouTube waits for safe search, keeping its stored value.
        screen->switchRow(QStringLiteral("youtubeStrict"))->toggle()->click();
        screen->switchRow(QStringLiteral("safeSearch"))->toggle()->click();
        QVERIFY(!screen->switchRow(QStringLiteral("youtubeStrict"))->isChecked());
        QVERIFY(!screen->switchRow(QStringLiteral("youtubeStrict"))->toggle()->isEnabled());
        // The row looks off and can't be used while safe search is off, yet the filter still holds
        // true. That is why the row comes back checked as soon as safe search returns.
        QVERIFY(screen->filter().youtubeStrict);
        screen->switchRow(QStringLiteral("safeSearch"))->toggle()->click();
        QVERIFY(screen->switchRow(QStringLiteral("youtubeStrict"))->isChecked());
        // No channel has been entered so far, and the switch that allows channels from the list
        // alone can't be used.
        QVERIFY(!screen->switchRow(QStringLiteral("channelsOnly"))->toggle()->isEnabled());

        // Allow-only: the empty text, then the list and its header.
        screen->chooseMode(WebMode::allowOnly);
        QCOMPARE(screen->modeSummary(), allowOnlyText(QStringLiteral("empty")));
        QTest::keyClicks(screen->siteField(), QStringLiteral("https://www.KhanAcademy.org/math"));
        screen->findChild<QPushButton *>(QStringLiteral("allowSite"))->click();
        // An accepted site empties the field, while a refused one stays in it, as seen below.
        QCOMPARE(screen->siteField()->text(), QString());
        QCOMPARE(screen->modeSummary(), QStringLiteral("Allowed only: khanacademy.org"));
        QCOMPARE(screen->allowedHeader(), QStringLiteral("Allowed websites"));
        screen->chooseMode(WebMode::strict);
        // The allowed sites are kept when the mode changes; their heading changes from the only
        // sites open to exceptions from the block.
        QCOMPARE(screen->allowedHeader(), QStringLiteral("Always allow"));

        // Quick chips leave once their site is blocked and come back with its chip.
        QCOMPARE(screen->shownChips(QStringLiteral("quick")), quickBlockSites());
        QTest::keyClicks(screen->siteField(), QStringLiteral("youtube"));
        screen->findChild<QPushButton *>(QStringLiteral("blockSite"))->click();
        QCOMPARE(screen->siteField()->text(), QStringLiteral("youtube")); // one label: kept for correction
        screen->siteField()->setText(QStringLiteral("YouTube.com"));
        screen->findChild<QPushButton *>(QStringLiteral("blockSite"))->click();
        QVERIFY(!screen->shownChips(QStringLiteral("quick")).contains(QStringLiteral("youtube.com")));
        QCOMPARE(screen->shownChips(QStringLiteral("block")), QStringList { "youtube.com" });
        // The chips of several lists share one type, so the right one is found by its text. Those
        // not visible on the screen are passed over.
        for (RemovableChip *chip : screen->findChildren<RemovableChip *>())
            if (chip->text() == QLatin1String("youtube.com") && chip->isVisibleTo(screen))
                chip->removeButton()->click();
        QVERIFY(screen->shownChips(QStringLiteral("quick")).contains(QStringLiteral("youtube.com")));

        // A channel that is no channel says so and keeps the text.
        screen->channelField()->setText(QStringLiteral("https://youtube.com/watch?v=1"));
        // A link to a video names no channel, so it is refused.
        screen->addChannel();
        QCOMPARE(rig.w.snack(), QStringLiteral("Invalid channel link"));
        QCOMPARE(screen->channelField()->text(), QStringLiteral("https://youtube.com/watch?v=1"));
        screen->channelField()->setText(QStringLiteral("@SciShow"));
        screen->addChannel();
        // The handle is stored in lower case, "@SciShow" as "@scishow".
        QCOMPARE(screen->shownChips(QStringLiteral("channels")), QStringList { "@scishow" });
        // The channel list needs the same access on the phone as the shorts switch, so the warning
        // is back.
        QVERIFY(screen->accessibilityWarningShown());

        run(screen->save());
        QTRY_COMPARE(rig.w.nav.depth(), 1);
        const WebFilter sent = rig.lastSaved().web;
        QVERIFY(sent.enabled);
        // Strict is the mode chosen last. The site allowed under the allow-only mode is sent with
        // it, and the block list is empty because its chip was removed again.
        QCOMPARE(sent.level, WebFilterLevel::strict);
        QCOMPARE(sent.allowList, QStringList { "khanacademy.org" });
        QCOMPARE(sent.youtubeChannels, QStringList { "@scishow" });
        QVERIFY(sent.blockList.isEmpty());
    }

    // What was typed and not added is not lost on Save: a channel goes onto
    // its list, a site onto the list the parent picks (or nothing is saved).
    void webSaveKeepsWhatWasTyped_data()
    {
        // The answer is the name of the dialog's button; an empty one stands for pressing Escape.
        QTest::addColumn<QString>("answer");
        QTest::newRow("block") << "typedSiteBlock";
        QTest::newRow("allow") << "typedSiteAllow";
        QTest::newRow("cancel") << "";
    }
    void webSaveKeepsWhatWasTyped()
    {
        QFETCH(QString, answer);
        FiltersRig rig(windowsPc());
        auto *screen = rig.open(new WebFilterScreen(*rig.h.store, rig.device()));
        screen->channelField()->setText(QStringLiteral("@SciShow"));
        screen->siteField()->setText(QStringLiteral("Example.org"));
        // Started and not run to its end: the save stops at a question that this test has to
        // answer, so waiting for it here would not return.
        auto saving = start(screen->save());
        QTRY_VERIFY(top<QWidget>(rig.w, "typedSiteDialog"));
        if (answer.isEmpty())
            QTest::keyClick(rig.w.nav.topRoute(), Qt::Key_Escape);
        else
            top<QPushButton>(rig.w, answer.toLatin1().constData())->click();
        QVERIFY(waitFor(saving));
        if (answer.isEmpty()) {
            // Cancelling holds back the whole save, the typed channel included, and leaves the
            // page open with the site still in its field.
            QCOMPARE(rig.puts(), 0);
            QCOMPARE(rig.w.nav.depth(), 2);
            QCOMPARE(screen->siteField()->text(), QStringLiteral("Example.org"));
            return;
        }
        QTRY_COMPARE(rig.w.nav.depth(), 1);
        const WebFilter sent = rig.lastSaved().web;
        QCOMPARE(sent.youtubeChannels, QStringList { "@scishow" });
        // The answer picks the list to look at. "Example.org" arrives there in lower case.
        QCOMPARE(
            answer == QLatin1String("typedSiteBlock") ? sent.blockList : sent.allowList, QStringList { "example.org" });
    }

    // Leaving with a change not saved asks first: stay, discard or save.
    void webLeavingWithChangesAsks()
    {
        FiltersRig rig(windowsPc());
        auto *screen = rig.open(new WebFilterScreen(*rig.h.store, rig.device()));
        // Nothing changed: Escape leaves at once.
        QTest::keyClick(rig.w.nav.topRoute(), Qt::Key_Escape);
        QTRY_COMPARE(rig.w.nav.depth(), 1);
        // The first page is gone after Escape, so the pointer is set to a new one before it is
        // used again.
        screen = rig.open(new WebFilterScreen(*rig.h.store, rig.device()));
        screen->switchRow(QStringLiteral("safeSearch"))->toggle()->click();
        // Noted now, because the screen no longer exists when the saved policy is compared.
        const bool safeSearch = screen->filter().forceSafeSearch;
        QTest::keyClick(rig.w.nav.topRoute(), Qt::Key_Escape);
        QTRY_VERIFY(top<QWidget>(rig.w, "unsavedDialog"));
        top<QPushButton>(rig.w, "unsavedStay")->click();
        QTRY_COMPARE(rig.w.nav.depth(), 2);
        // Lets the closed dialog finish before the next key, which is sent to whatever route is on
        // top.
        settle();
        QTest::keyClick(rig.w.nav.topRoute(), Qt::Key_Escape);
        QTRY_VERIFY(top<QWidget>(rig.w, "unsavedDialog"));
        top<QPushButton>(rig.w, "unsavedSave")->click();
        QTRY_COMPARE(rig.w.nav.depth(), 1);
        // One save for the whole test so far: neither leaving unchanged nor staying has sent
        // anything.
        QCOMPARE(rig.puts(), 1);
        QCOMPARE(rig.lastSaved().web.forceSafeSearch, safeSearch);

        // Discarded: nothing sent, the page goes.
        auto *again = rig.open(new WebFilterScreen(*rig.h.store, rig.device()));
        // Text typed and not yet added counts as a change too, so the question comes although the
        // filter itself is untouched.
        again->siteField()->setText(QStringLiteral("typed.example"));
        QTest::keyClick(rig.w.nav.topRoute(), Qt::Key_Escape);
        QTRY_VERIFY(top<QWidget>(rig.w, "unsavedDialog"));
        top<QPushButton>(rig.w, "unsavedDiscard")->click();
        QTRY_COMPARE(rig.w.nav.depth(), 1);
        // Still the one save from before.
        QCOMPARE(rig.puts(), 1);
    }

    void webScreenSiteHours()
    {
        // The site starts out blocked, so giving it hours has to move it from one list to the
        // other.
        Device pc = windowsPc();
        pc.policy.web.blockList = { QStringLiteral("youtube.com") };
        FiltersRig rig(pc);
        auto *screen = rig.open(new WebFilterScreen(*rig.h.store, rig.device()));
        // A blank field asks for the site first.
        screen->siteField()->setText(QStringLiteral("   "));
        // A field with nothing but spaces counts as blank.
        screen->setHours();
        QTRY_VERIFY(top<QLineEdit>(rig.w, "askSiteField"));
        top<QLineEdit>(rig.w, "askSiteField")->setText(QStringLiteral("https://www.youtube.com/feed"));
        top<QPushButton>(rig.w, "askSiteContinue")->click();
        QTRY_VERIFY(rig.w.nav.topRoute()->findChild<AppTimeScreen *>());
        auto *editor = rig.w.nav.topRoute()->findChild<AppTimeScreen *>();
        editor->setLimit(60);
        editor->finish();
        QTRY_COMPARE(screen->shownChips(QStringLiteral("timed")), QStringList { "youtube.com" });
        // A site with hours is no longer blocked outright. The filter is on as well, since hours
        // on a filter that is off would do nothing.
        QVERIFY(screen->shownChips(QStringLiteral("block")).isEmpty());
        QVERIFY(screen->filter().enabled);
        QVERIFY(!screen->shownChips(QStringLiteral("quickHours")).contains(QStringLiteral("youtube.com")));

        // Text in the field goes straight to the editor; no limit and no window
        // takes the site off the timed list and changes nothing else.
        screen->siteField()->setText(QStringLiteral("YOUTUBE.com/x"));
        screen->setHours();
        QTRY_VERIFY(rig.w.nav.topRoute()->findChild<AppTimeScreen *>());
        editor = rig.w.nav.topRoute()->findChild<AppTimeScreen *>();
        // "YOUTUBE.com/x" is reduced to youtube.com, so the editor opens with the 60 minutes given
        // before and not as for a new site.
        QCOMPARE(editor->limit(), std::optional<int>(60));
        editor->setLimit(std::nullopt);
        editor->finish();
        QTRY_VERIFY(screen->shownChips(QStringLiteral("timed")).isEmpty());
        QVERIFY(screen->filter().enabled);
        // Taking the hours away doesn't put the site back on the block list it came from.
        QVERIFY(screen->filter().blockList.isEmpty());

        // Leaving without Save and opening again shows the stored filter.
        closePage(screen);
        QTRY_COMPARE(rig.w.nav.depth(), 1);
        // The steps above changed the screen's copy of the filter and nothing else, which is why
        // the next page shows youtube.com as blocked again.
        QCOMPARE(rig.puts(), 0);
        auto *again = rig.open(new WebFilterScreen(*rig.h.store, rig.device()));
        QCOMPARE(again->shownChips(QStringLiteral("block")), QStringList { "youtube.com" });
    }

    void allowOnlyTextsFallBackByLanguage()
    {
        // The texts come from a lookup by name in the present language. A name it doesn't know is
        // given back as it is, so the result is not empty.
        useLanguage(QStringLiteral("de"));
        QCOMPARE(allowOnlyText(QStringLiteral("listTitle")), QStringLiteral("Erlaubte Websites"));
        useLanguage(QStringLiteral("vi"));
        QCOMPARE(allowOnlyText(QStringLiteral("listTitle")), QStringLiteral("Trang được vào"));
        QCOMPARE(allowOnlyText(QStringLiteral("nope")), QStringLiteral("nope"));
    }

    // ---- the iOS controls ----

    void iosControlsSaveAndReport()
    {
        Device iphone = makeDevice(QStringLiteral("ip"), DevicePlatform::ios);
        iphone.status.iosGroups
            = { { QStringLiteral("g1"), QStringLiteral("Games") }, { QStringLiteral("g2"), QStringLiteral("Social") } };
        // The policy holds parts this screen doesn't show: the entry "keep", and a group "old"
        // that the phone doesn't report. They must come back from a save unchanged, and 45.0 must
        // stay written as 45.0.
        iphone.policy.ios = json::parse(QByteArrayLiteral(
            R"({"keep":{"a":1},"groups":{"g1":{"locked":true,"limitMin":45.0},)"
            R"("g2":{"windows":[{"days":[6,7],"start":"09:00","end":"11:00"}]},"old":{"locked":true}}})"));
        FiltersRig rig(iphone);
        // The screen gets an id and not a Device, so it looks the device up in the store and
        // follows its later changes.
        auto *screen = rig.open(new IosControlsScreen(*rig.h.store, rig.id));
        // The help is folded once groups exist. Without groups it opens by itself, as the next
        // test shows.
        QVERIFY(!screen->helpCard()->isExpanded());
        QVERIFY(!screen->noGroupsShown());
        QCOMPARE(screen->groupRow(QStringLiteral("g1"))->subtitle()->text(), QStringLiteral("Locked"));
        QCOMPARE(screen->groupTimeText(QStringLiteral("g1")), QStringLiteral("45 min"));
        QCOMPARE(screen->groupTimeText(QStringLiteral("g2")), QStringLiteral("No limit · Sat, Sun 09:00–11:00"));
        QVERIFY(iosAppsOn(rig.device()));
        // Only the groups the phone reports are counted, so the locked "old" adds to neither
        // number.
        QCOMPARE(iosGroupsSummary(rig.device()), QStringLiteral("2 app groups · 1 locked"));

        // There is no Save button on this page: one click sends the policy at once.
        screen->groupRow(QStringLiteral("g1"))->toggle()->click();
        QTRY_COMPARE(rig.puts(), 1);
        const Json sent = *rig.lastSaved().ios;
        // Compared as text, so the order of the keys and the way the number is written are checked
        // too.
        QCOMPARE(
            QString::fromUtf8(json::dump(sent["groups"]["g1"])), QStringLiteral(R"({"locked":false,"limitMin":45.0})"));
        QCOMPARE(QString::fromUtf8(json::dump(sent["keep"])), QStringLiteral(R"({"a":1})"));
        QCOMPARE(QString::fromUtf8(json::dump(sent["groups"]["old"])), QStringLiteral(R"({"locked":true})"));
        QTRY_COMPARE(screen->groupRow(QStringLiteral("g1"))->subtitle()->text(), QStringLiteral("Open"));

        // A refused change is said, and the switch shows the server's rule again.
        rig.h.refuseSaves(rig.id);
        screen->switchRow(QStringLiteral("denyInstall"))->toggle()->click();
        // The switch moves before the answer is there, and goes back only when the refusal
        // arrives.
        QVERIFY(screen->switchRow(QStringLiteral("denyInstall"))->isChecked());
        QTRY_COMPARE(rig.w.snack(), serverDown);
        QTRY_VERIFY(!screen->switchRow(QStringLiteral("denyInstall"))->isChecked());

        // The apps tile's switch: off stashes the rules.
        rig.acceptSaves();
        // Changed from outside the screen, as the dashboard's tile would do it. The open page
        // follows because it listens to the store.
        run(setIosAppsOn(*rig.h.store, rig.device(), false));
        QVERIFY(!iosAppsOn(rig.device()));
        QTRY_VERIFY(!screen->groupRow(QStringLiteral("g2"))->isChecked());
        QCOMPARE(screen->groupTimeText(QStringLiteral("g2")), QStringLiteral("No limit"));
        run(setIosAppsOn(*rig.h.store, rig.device(), true));
        QVERIFY(iosAppsOn(rig.device()));
        // The group's hours are back exactly as before, so switching off had put them aside and
        // not deleted them.
        QTRY_COMPARE(screen->groupTimeText(QStringLiteral("g2")), QStringLiteral("No limit · Sat, Sun 09:00–11:00"));
    }

    void iosControlsWithoutGroupsOrRights()
    {
        Device iphone = makeDevice(QStringLiteral("ip"), DevicePlatform::ios);
        FiltersRig rig(iphone, QStringLiteral("view"));
        auto *screen = rig.open(new IosControlsScreen(*rig.h.store, rig.id));
        QVERIFY(screen->helpCard()->isExpanded());
        QVERIFY(screen->noGroupsShown());
        QCOMPARE(iosGroupsSummary(rig.device()), QStringLiteral("No app groups yet"));
        // A parent with view rights finds the switch disabled, so a click can't start a save.
        QVERIFY(!screen->switchRow(QStringLiteral("allowOnly"))->toggle()->isEnabled());
        QVERIFY(screen->hasContent());
        // An id that isn't in the store gives a page without content instead of a crash. This page
        // has no parent and is in no window, so it is deleted by hand.
        auto *gone = new IosControlsScreen(*rig.h.store, QStringLiteral("removed"));
        QVERIFY(!gone->hasContent());
        delete gone;
        useLanguage(QStringLiteral("de"));
        QCOMPARE(iosGroupsSummary(rig.device()), QStringLiteral("Noch keine App-Gruppen"));
    }

    // ---- the iOS usage card and notes ----

    void iosUsage()
    {
        Device iphone = makeDevice(QStringLiteral("ip"), DevicePlatform::ios);
        iphone.status.features = { QStringLiteral("usage") };
        iphone.status.iosGroups = { { QStringLiteral("g1"), QStringLiteral("Games") } };
        // The day is the one on the rig's clock; the card shows the usage of the present day.
        IosUsage usage;
        usage.day = QStringLiteral("2026-03-02");
        usage.total = 0;
        usage.groups = { { QStringLiteral("g1"), 30 }, { QStringLiteral("gone"), 75 } };
        iphone.status.iosUsage = usage;
        FiltersRig rig(iphone);
        auto *card = new IosUsageCard(*rig.h.store, rig.id, rig.w.root);
        card->show();
        // The total comes first, and 0 minutes is written as less than 15. The group "gone" has 75
        // minutes but no row, because the phone no longer reports a group of that id.
        QCOMPARE(card->rows(), (QStringList { QStringLiteral("Counted apps | < 15′"), "Games | about 30 min" }));
        QVERIFY(!card->noneShown());
        // From here to the reload the rows are asked for directly, with the day as an argument, so
        // neither card nor store takes part.
        usage.groups = { { QStringLiteral("g1"), 400 }, { QStringLiteral("g2"), 400 } };
        iphone.status.iosUsage = usage;
        QVERIFY(iosUsageRows(iphone, QDate(2026, 3, 2)).isEmpty()); // suspect
        usage.groups = { { QStringLiteral("g1"), 30 } };
        iphone.status.iosUsage = usage;
        QVERIFY(iosUsageRows(iphone, QDate(2026, 3, 3)).isEmpty()); // another day
        iphone.status.features.clear();
        // The card looks its device up by id, so loading the document again without the usage
        // feature makes the visible card hide itself.
        rig.h.loadDoc([&] {
            FamilyDoc doc;
            doc.devices = { iphone };
            return doc;
        }());
        QTRY_VERIFY(!card->isVisibleTo(rig.w.root));

        // Below an hour the minutes stand alone. From 60 on they are split and padded to two
        // digits: 60 gives 1 h 00 min and 75 gives 1 h 15 min.
        QCOMPARE(iosUsageDuration(45), QStringLiteral("45 min"));
        QCOMPARE(iosUsageDuration(60), QStringLiteral("1 h 00 min"));
        QCOMPARE(iosUsageDuration(75), QStringLiteral("1 h 15 min"));
        useLanguage(QStringLiteral("vi"));
        QCOMPARE(iosUsageDuration(5), QStringLiteral("5 phút"));
    }

    void iosHistoryNotes()
    {
        // The text depends on a value with three states: not reported, 0, or a number of apps.
        // With 0 it matters further whether the phone has groups, whose names are then listed in
        // the text.
        Device d = makeDevice(QStringLiteral("ip"), DevicePlatform::ios);
        QVERIFY(iosHistoryNoneApps(d).startsWith(QStringLiteral("No data for this day yet. On the child")));
        d.status.iosDiagAllApps = 0;
        QVERIFY(iosHistoryNoneApps(d).startsWith(QStringLiteral("The iPhone has no")));
        d.status.iosGroups
            = { { QStringLiteral("g1"), QStringLiteral("Games") }, { QStringLiteral("g2"), QStringLiteral("Social") } };
        QVERIFY(iosHistoryNoneApps(d).contains(QStringLiteral("(Games, Social)")));
        d.status.iosDiagAllApps = 3;
        QVERIFY(iosHistoryNoneApps(d).startsWith(QStringLiteral("No data for this day yet: the iPhone only")));
        QVERIFY(iosHistoryNote().startsWith(QStringLiteral("iPhone/iPad: Apple only allows")));
    }

    // ---- the call choice ----

    void iosCallAsksForTheContactAndCalls()
    {
        Device iphone = makeDevice(QStringLiteral("ip"), DevicePlatform::ios);
        FiltersRig rig(iphone);
        // The opener records each address and gives back "answer" through a reference, so a later
        // step can make the call fail without installing a new one.
        QList<QUrl> opened;
        bool answer = true;
        setCallOpener([&](const QUrl &url) {
            opened.append(url);
            return answer;
        });
        // First use: cancelling the question stores nothing.
        auto flow = start(showIosCall(rig.w.root, nullptr, *rig.h.store, rig.device()));
        // The policy holds no contact yet, so the flow asks for one before it offers a way to
        // call.
        QTRY_VERIFY(top<QLineEdit>(rig.w, "contactField"));
        rig.w.nav.pop();
        QVERIFY(waitFor(flow));
        QCOMPARE(rig.puts(), 0);

        flow = start(showIosCall(rig.w.root, nullptr, *rig.h.store, rig.device()));
        QTRY_VERIFY(top<QLineEdit>(rig.w, "contactField"));
        // The spaces around the number are dropped, while those inside are stored as typed: "+84
        // 912.345-678".
        top<QLineEdit>(rig.w, "contactField")->setText(QStringLiteral("  +84 912.345-678 "));
        top<QPushButton>(rig.w, "contactSave")->click();
        // After the first entry the flow goes on to the choices by itself.
        QTRY_VERIFY(top<QWidget>(rig.w, "choice:tel"));
        QCOMPARE(ios::contactOf(*rig.lastSaved().ios), std::optional<QString>(QStringLiteral("+84 912.345-678")));
        // The cast is not checked at run time. It holds only as long as the choices are made as
        // buttons.
        static_cast<QAbstractButton *>(top<QWidget>(rig.w, "choice:tel"))->click();
        QVERIFY(waitFor(flow));
        // A phone address can't carry the separators, so space, dot and dash are taken out:
        // tel:+84912345678. The FaceTime address below keeps the contact as it was stored.
        QCOMPARE(opened, QList<QUrl> { QUrl(QStringLiteral("tel:+84912345678")) });

        // Nothing on this computer can call: said for 4 seconds.
        answer = false;
        flow = start(showIosCall(rig.w.root, nullptr, *rig.h.store, rig.device()));
        QTRY_VERIFY(top<QWidget>(rig.w, "choice:facetime"));
        static_cast<QAbstractButton *>(top<QWidget>(rig.w, "choice:facetime"))->click();
        QVERIFY(waitFor(flow));
        QCOMPARE(opened.last(), QUrl(QStringLiteral("facetime:+84 912.345-678")));
        QCOMPARE(rig.w.snack(),
            QStringLiteral("This device can't start the call. FaceTime is only on iPhone, iPad and Mac."));

        // An Apple Account offers no phone call.
        flow = start(showIosCall(rig.w.root, nullptr, *rig.h.store, rig.device()));
        QTRY_VERIFY(top<QWidget>(rig.w, "choice:edit"));
        static_cast<QAbstractButton *>(top<QWidget>(rig.w, "choice:edit"))->click();
        QTRY_VERIFY(top<QLineEdit>(rig.w, "contactField"));
        // The field starts with the stored contact, so a small correction needn't mean typing it
        // all again.
        QCOMPARE(top<QLineEdit>(rig.w, "contactField")->text(), QStringLiteral("+84 912.345-678"));
        top<QLineEdit>(rig.w, "contactField")->setText(QStringLiteral("ngoc@example.com"));
        top<QPushButton>(rig.w, "contactSave")->click();
        // Here the flow ends once the contact is saved. It doesn't return to the choices as it did
        // after the first entry, so it is started again below.
        QVERIFY(waitFor(flow));
        flow = start(showIosCall(rig.w.root, nullptr, *rig.h.store, rig.device()));
        QTRY_VERIFY(top<QWidget>(rig.w, "choice:facetime-audio"));
        // An e-mail address can't be dialled, so the phone choice is missing while FaceTime stays.
        QVERIFY(!top<QWidget>(rig.w, "choice:tel"));
        rig.w.nav.pop();
        QVERIFY(waitFor(flow));
    }

    // Each rule of a device is reached from its dashboard: the web and apps
    // tiles open their screens (an iPhone's apps tile its controls), and the
    // iPhone's header card calls.
    void dashboardOpensTheFilters()
    {
        // Made once and declared outside the loop, because each dashboard is given a bare pointer
        // to it and must not outlive it.
        const std::unique_ptr<RulePages> rules = makeRulePages(nullptr);
        for (const DevicePlatform platform : { DevicePlatform::windows, DevicePlatform::ios }) {
            // Each platform gets its own harness and window, again with the harness first so that
            // it is destroyed last.
            DashHarness h;
            FamilyDoc doc;
            doc.devices = { liveDevice(QStringLiteral("d1"), platform, h.clock.now()) };
            h.loadDoc(doc);
            DashWindow w;
            Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"), {}, rules.get());
            RuleGrid *grid = bodyOf<RuleGrid>(dash, DashCard::rules);
            grid->tile(RuleTileKind::webFilter)->surface()->click();
            QTRY_VERIFY(w.nav.topRoute()->findChild<WebFilterScreen *>());
            w.nav.pop();
            // The grid must be on the top page again before its next tile is clicked.
            QTRY_COMPARE(w.nav.depth(), 1);
            grid->tile(RuleTileKind::gamesAndApps)->surface()->click();
            if (platform == DevicePlatform::ios) {
                QTRY_VERIFY(w.nav.topRoute()->findChild<IosControlsScreen *>());
                QVERIFY(heroOf(dash)->actionButton(HeroAction::iosCall));
            } else {
                QTRY_VERIFY(w.nav.topRoute()->findChild<AppFilterScreen *>());
                QVERIFY(!heroOf(dash)->actionButton(HeroAction::appCall)); // no call page yet
            }
            w.nav.pop();
            QTRY_COMPARE(w.nav.depth(), 1);
        }
    }

    void inAppCallOnlyWhenItExists()
    {
        Device iphone = makeDevice(QStringLiteral("ip"), DevicePlatform::ios);
        iphone.status.features = { QStringLiteral("call") };
        // The contact is stored beforehand, so the flow skips the question and begins with the
        // choice.
        iphone.policy.ios = json::parse(QByteArrayLiteral(R"({"contact":"kid@example.com"})"));
        FiltersRig rig(iphone);
        // No call screen in the app yet: straight to FaceTime.
        auto flow = start(showIosCall(rig.w.root, nullptr, *rig.h.store, rig.device()));
        QTRY_VERIFY(top<QWidget>(rig.w, "choice:facetime"));
        // Passing no session pages leaves the app without a call screen. The device's "call"
        // feature alone doesn't bring up that choice.
        QVERIFY(!top<QWidget>(rig.w, "choice:other"));
        rig.w.nav.pop();
        QVERIFY(waitFor(flow));

        // Declared before the flow that receives its address, and alive until that flow has ended.
        const StandInSessionPages sessions;
        flow = start(showIosCall(rig.w.root, &sessions, *rig.h.store, rig.device()));
        QTRY_VERIFY(top<QWidget>(rig.w, "choice:other"));
        static_cast<QAbstractButton *>(top<QWidget>(rig.w, "choice:video"))->click();
        QTRY_COMPARE(rig.w.nav.depth(), 2);
        QCOMPARE(sessions.asked, QStringList { QStringLiteral("video call:ip") });
        rig.w.nav.pop();
        QVERIFY(waitFor(flow));
        // The same feature counts differently by platform: on the iPhone it doesn't make the
        // general app call available, on Android it does.
        QVERIFY(!appCallSupported(rig.device()));
        Device android = makeDevice(QStringLiteral("a"), DevicePlatform::android);
        android.status.features = { QStringLiteral("call") };
        QVERIFY(appCallSupported(android));
    }
};

// The test class with its Q_OBJECT is declared in this source file, so the generated moc code has
// to be included after it.
HVT_TEST_MAIN(TestRulesFilters)
#include "test_rules_filters.moc"
