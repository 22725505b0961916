// The application's own wiring: the page interfaces exactly as the program
// makes them (AppPages, which appMain makes once), handed to a home screen on
// the in-process stand-in's demo family, and every page they provide opened
// from where a parent opens it: a tab, a menu entry, the app bar, a button of
// the header card, a dashboard card or tile, a row of a page opened before,
// or a snack bar. A page the application stopped offering fails its row.

#include "call/call_screen.h"
#include "camera/camera_screen.h"
#include "dashboard/dashboard.h"
#include "dashboard/hero_card.h"
#include "dashboard/rule_grid.h"
#include "files/files_screen.h"
#include "groups/group_chat_screen.h"
#include "groups/groups_screen.h"
#include "help/help_screen.h"
#include "home/home_model.h"
#include "home/home_popup.h"
#include "home/home_sidebar.h"
#include "kit/tappable.h"
#include "kit/widgets.h"
#include "location/location_card.h"
#include "media/ice_config.h"
#include "media/rtc_engine.h"
#include "members/add_device.h"
#include "members/join_family.h"
#include "members/members_screen.h"
#include "remote/remote_history.h"
#include "remote/remote_screen.h"
#include "reports/report_tab.h"
#include "reports/screenshots_tab.h"
#include "reports/shot_settings.h"
#include "rules/app_filter_screen.h"
#include "rules/ios_call.h"
#include "rules/ios_controls.h"
#include "rules/pc_password.h"
#include "rules/requests_tab.h"
#include "rules/schedules.h"
#include "rules/time_limit.h"
#include "rules/web_filter_screen.h"
#include "talk/chat_screen.h"
#include "test_home_support.h"
#include "test_main.h"
#include "tv/tv_screens.h"
#include "window/app_pages.h"

#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

using namespace hvt;
using namespace hvt::testing;

namespace {

// Each table row names a device, a list of step strings and the page they should lead to. A fresh
// WiringRig opens the home screen on that device, act() plays the steps one by one, and shows() is
// polled until the expected page is visible on the top route. Every step works on whatever the
// step before it left on top, so their order in a row matters. The removal test starts the same
// way, then reports a device as removed and checks whether the navigator falls back to the home
// screen or stays where it was.
const QString pc = QStringLiteral("dev-an-pc");
const QString phone = QStringLiteral("dev-an-phone");
const QString iphone = QStringLiteral("dev-ngoc-iphone");
const QString tv = QStringLiteral("dev-an-tv");

// Gives every page type a test of the same signature, so its address fits the table below. A
// subclass of T passes too, and a null widget gives false.
template <class T> bool isA(const QWidget *w)
{
    return dynamic_cast<const T *>(w) != nullptr;
}

// The pages by the name a row expects; "#name" in a row is an object name.
using PageTest = bool (*)(const QWidget *);
// Built on the first call and kept for the run. A name that is not in the table comes back from
// value() as a null function pointer, which shows() treats as a mistake in the row, so a new page
// needs an entry here before a row can expect it.
const QHash<QString, PageTest> &pageTests()
{
    static const QHash<QString, PageTest> tests {
        { QStringLiteral("Dashboard"), &isA<Dashboard> },
        { QStringLiteral("ReportTab"), &isA<ReportTab> },
        { QStringLiteral("ScreenshotsTab"), &isA<ScreenshotsTab> },
        { QStringLiteral("RequestsTab"), &isA<RequestsTab> },
        { QStringLiteral("HelpScreen"), &isA<HelpScreen> },
        { QStringLiteral("AddDeviceScreen"), &isA<AddDeviceScreen> },
        { QStringLiteral("PcPasswordScreen"), &isA<PcPasswordScreen> },
        { QStringLiteral("MembersScreen"), &isA<MembersScreen> },
        { QStringLiteral("RemoteHistoryScreen"), &isA<remote::RemoteHistoryScreen> },
        { QStringLiteral("JoinFamilyScreen"), &isA<JoinFamilyScreen> },
        { QStringLiteral("InvitationBanner"), &isA<InvitationBanner> },
        { QStringLiteral("GroupsScreen"), &isA<GroupsScreen> },
        { QStringLiteral("GroupChatScreen"), &isA<GroupChatScreen> },
        { QStringLiteral("ChatScreen"), &isA<talk::ChatScreen> },
        { QStringLiteral("CameraScreen"), &isA<camera::CameraScreen> },
        { QStringLiteral("RemoteScreen"), &isA<remote::RemoteScreen> },
        { QStringLiteral("FilesScreen"), &isA<files::FilesScreen> },
        { QStringLiteral("CallScreen"), &isA<call::CallScreen> },
        { QStringLiteral("TimeLimitScreen"), &isA<TimeLimitScreen> },
        { QStringLiteral("WebFilterScreen"), &isA<WebFilterScreen> },
        { QStringLiteral("AppFilterScreen"), &isA<AppFilterScreen> },
        { QStringLiteral("IosControlsScreen"), &isA<IosControlsScreen> },
        { QStringLiteral("IosUsageCard"), &isA<IosUsageCard> },
        { QStringLiteral("SchedulesScreen"), &isA<SchedulesScreen> },
        { QStringLiteral("ScreenshotSettingsScreen"), &isA<ScreenshotSettingsScreen> },
        { QStringLiteral("LocationCard"), &isA<LocationCard> },
        { QStringLiteral("TvDashboard"), &isA<TvDashboard> },
        { QStringLiteral("TvAddScreen"), &isA<TvAddScreen> },
        { QStringLiteral("TvGuideScreen"), &isA<TvGuideScreen> },
    };
    return tests;
}

// The home screen with the application's pages on the demo family, a smart
// TV of An's added to it, and an invitation waiting.
struct WiringRig {
    // Everything added to the family here is in place before loadDemo() runs, so the store's first
    // load already includes the TV and the invitation.
    WiringRig()
    {
        setAnimationsEnabled(false);
        // AppUpdates is a single instance for the whole process, while each rig has its own
        // service, so the address is set again for every rig.
        AppUpdates::instance().setManifestUrl(
            QUrl(h.service->baseUrl().toString() + QString::fromLatin1(fake::AccountArea::manifestPath)));
        fake::FamilyArea &family = h.service->family();
        // The TV starts as a full copy of the PC's record, and only its id, name and platform are
        // replaced; whatever else the record holds stays the same as the PC's. The demo family
        // must contain the PC, since the result of the lookup is dereferenced directly.
        fake::DemoDevice livingRoom = *family.device(pc);
        livingRoom.id = tv;
        livingRoom.name = QStringLiteral("Living room TV");
        livingRoom.platform = DevicePlatform::samsungTv;
        family.devices().append(livingRoom);
        family.smartThingsLinked = true;
        family.invitations().push_back(Json { { "id", "i1" }, { "role", "full" }, { "fromName", "Hoa" } });
        h.loadDemo();
        nav.resize(1100, 760);
    }

    // The device is selected before the home screen is built, so the screen starts on it. The
    // content may still be arriving when this returns, which is why both tests wait for
    // home->content() before the first step.
    HomeScreen *open(const QString &deviceId)
    {
        h.store->select(deviceId);
        home = new HomeScreen(*h.store, pages.home());
        nav.setRootPage(home);
        nav.show();
        settle();
        return home;
    }

    // The widgets of the route on top, the home screen's when nothing is above it.
    QWidget *top() const { return nav.topRoute() ? static_cast<QWidget *>(nav.topRoute()) : home.data(); }

    // Looks only below the top route, so a widget on a covered page is not found even when its
    // name matches. Hidden matches are skipped and the first visible one wins; without a name, any
    // widget of type T will do. Gives null when there is none.
    template <class T> T *find(const QString &name = {}) const
    {
        for (T *w : top()->findChildren<T *>(name))
            if (w->isVisible())
                return w;
        return nullptr;
    }

    // Null when the home screen is gone or its current content is something other than a
    // Dashboard, for example after another tab was chosen, so callers check it before using a
    // card.
    Dashboard *dashboard() const { return home ? qobject_cast<Dashboard *>(home->content()) : nullptr; }

    // The order of these members matters. They are destroyed in reverse, so the navigator goes
    // before the harness and the page interfaces, both of which the home screen was given
    // references to.
    const AppPages pages;
    OpsHarness h;
    Navigator nav;
    // A guarded pointer: it turns null by itself if the home screen is deleted.
    QPointer<HomeScreen> home;
};

// What one step does; empty when it could act, else what was missing.
QString act(WiringRig &rig, const QString &step)
{
    // Only the first colon separates the kind from the name, so a name may hold colons itself:
    // "tap:choice:video" gives the kind "tap" and the name "choice:video". A step without a colon,
    // such as "groups", has an empty name.
    const QString kind = step.section(QLatin1Char(':'), 0, 0);
    const QString name = step.section(QLatin1Char(':'), 1);
    HomeScreen *home = rig.home;
    if (kind == QLatin1String("tab")) {
        // The name is a tab's number, not its position. Its position in tabs() is looked up first
        // and then used to pick the tile, so the two lists must run in the same order. A tab this
        // device does not offer gives -1 and is reported as missing.
        const qsizetype at = home->tabs().indexOf(name.toInt());
        if (at < 0 || at >= home->sideBar()->tabTiles().size())
            return QStringLiteral("no tab ") + name;
        home->sideBar()->tabTiles().at(at)->click();
    } else if (kind == QLatin1String("menu")) {
        // The menu's list is looked up only after the click has been processed, because opening
        // the menu is what brings it up. choose() reports whether it had an entry of that name.
        home->menuButton()->click();
        settle();
        if (!home->menuList() || !home->menuList()->choose(name))
            return QStringLiteral("no menu entry ") + name;
    } else if (kind == QLatin1String("groups")) {
        if (!home->groupsButton() || !home->groupsButton()->isVisible())
            return QStringLiteral("no groups button");
        home->groupsButton()->click();
    } else if (kind == QLatin1String("hero")) {
        // The number is the HeroAction value that step() wrote into the string. A button that
        // exists but is hidden counts as missing, since a parent could not press it.
        Hero *hero = rig.dashboard() ? qobject_cast<Hero *>(rig.dashboard()->card(DashCard::hero)) : nullptr;
        RoundAction *button = hero ? hero->actionButton(HeroAction(name.toInt())) : nullptr;
        if (!button || !button->isVisible())
            return QStringLiteral("no header-card button ") + name;
        button->click();
    } else if (kind == QLatin1String("tile")) {
        // Works only while the dashboard is the home screen's content; on another tab the grid is
        // null and the step reports the tile as missing.
        auto *grid = rig.dashboard() ? rig.dashboard()->findChild<RuleGrid *>() : nullptr;
        FeatureCard *tile = grid ? grid->tile(RuleTileKind(name.toInt())) : nullptr;
        if (!tile || !tile->surface())
            return QStringLiteral("no rule tile ") + name;
        tile->surface()->click();
    } else if (kind == QLatin1String("tvRule")) {
        // A TV's rule cards: its screen time, then its downtime.
        auto *overview = rig.find<TvDashboard>();
        // The cards are picked by their place among the overview's children, 0 for screen time and
        // 1 for downtime. A FeatureCard placed ahead of them would shift both numbers.
        const QList<FeatureCard *> cards = overview ? overview->findChildren<FeatureCard *>() : QList<FeatureCard *>();
        const int at = name.toInt();
        if (at >= cards.size() || !cards.at(at)->surface())
            return QStringLiteral("no TV rule card ") + name;
        cards.at(at)->surface()->click();
    } else if (kind == QLatin1String("tap")) {
        // Matches the object name of any kind of button, but only a visible one on the top route.
        // In "tap:addDevice" followed by "tap:addSamsung", the second is therefore looked for on
        // the page the first one opened.
        QAbstractButton *button = rig.find<QAbstractButton>(name);
        if (!button)
            return QStringLiteral("nothing to tap named ") + name;
        button->click();
    } else if (kind == QLatin1String("gchat")) {
        GroupStore &groups = rig.h.store->groups();
        // The message below carries the id from me(), which is dereferenced there, so the groups
        // have to be loaded and that id known first. The wait gives up after five seconds and the
        // row fails with this text.
        if (!QTest::qWaitFor([&] { return groups.loaded() && groups.me(); }, 5000))
            return QStringLiteral("the groups did not load");
        // Delivers the message as a live event, as if it had just arrived. With "gchat:g-family"
        // its groupId is "g-family", the group whose chat the snack bar's button should open.
        rig.h.live(Json { { "t", "gchat" },
            { "message",
                Json { { "id", 8 }, { "groupId", json::toStd(name) }, { "from", "child" },
                    { "uid", json::str(*groups.me()) }, { "by", "An" }, { "text", "hello" } } } });
        settle();
        SnackBar *bar = currentSnackBar(&rig.nav);
        QPushButton *open = bar ? bar->findChild<QPushButton *>() : nullptr;
        if (!open)
            return QStringLiteral("no snack bar to open the group from");
        open->click();
    } else {
        // A misspelt kind fails the row instead of being passed over. "firstStart" would end here
        // too, but the test takes it out of the list before any step is played.
        return QStringLiteral("unknown step ") + step;
    }
    // Lets the effects of the click play out, so that the next step finds the new page on top.
    settle();
    return {};
}

// Whether the route on top shows the page the row expects.
bool shows(const WiringRig &rig, const QString &expected)
{
    // Sheets and dialogs are recognised by object name, with the leading "#" cut off:
    // "#moveDialog" looks for a visible widget named "moveDialog".
    if (expected.startsWith(QLatin1Char('#')))
        return rig.find<QWidget>(expected.mid(1)) != nullptr;
    // An unknown name stops the whole run rather than failing one row, so a typing error in a
    // table cannot be mistaken for a page that did not open.
    const PageTest test = pageTests().value(expected);
    if (!test)
        qFatal("no page test named %s", qPrintable(expected));
    // Visibility is required because a page can exist in the widget tree without being shown. The
    // top widget itself is not tested, only what is inside it.
    for (const QWidget *w : rig.top()->findChildren<QWidget *>())
        if (w->isVisible() && test(w))
            return true;
    return false;
}

// Writes a step whose name is a number, which act() reads back with toInt(): step("tab", 2) gives
// "tab:2". Scoped enum values are cast to int by the caller.
QString step(const char *kind, int value)
{
    return QString::fromLatin1(kind) + QLatin1Char(':') + QString::number(value);
}

} // namespace

// Qt Test runs each private slot as a test, once for every row of the slot with the same name
// ending in _data. All rows share this one object, and with it the temporary folder and the row
// counter.
class TestAppWiring : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The removal test compares a message with its English text, so the language has to be
        // fixed before any row runs.
        l10n::setCurrentLanguage(QStringLiteral("en"));
        // Sessions stay on this computer, with test pictures and sound.
        media::setLoopbackOnly(true);
        media::setDeviceMode(media::DeviceMode::Test);
    }

    // A row with no steps expects its page to be visible as soon as the home screen has opened on
    // that device. A row with several steps expects only the last page; the pages in between are
    // proved by the next step finding its button.
    void opensEveryPage_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");

        // The home screen's tabs, app bar and menu.
        QTest::newRow("overview tab") << pc << QStringList { step("tab", home_tab::overview) } << "Dashboard";
        QTest::newRow("report tab") << pc << QStringList { step("tab", home_tab::reports) } << "ReportTab";
        QTest::newRow("screenshots tab") << pc << QStringList { step("tab", home_tab::screenshots) }
                                         << "ScreenshotsTab";
        QTest::newRow("requests tab") << pc << QStringList { step("tab", home_tab::requests) } << "RequestsTab";
        // Shows without any step because the rig puts one invitation into the family before
        // loading it.
        QTest::newRow("invitations banner") << pc << QStringList {} << "InvitationBanner";
        QTest::newRow("groups button") << pc << QStringList { "groups" } << "GroupsScreen";
        QTest::newRow("group chat from its snack bar") << pc << QStringList { "gchat:g-family" } << "GroupChatScreen";
        // "firstStart" is not an action but a mark for the test function, which then leaves the
        // help page unseen in the preferences.
        QTest::newRow("help by itself at the first start") << pc << QStringList { "firstStart" } << "HelpScreen";
        QTest::newRow("menu: help") << pc << QStringList { "menu:help" } << "HelpScreen";
        QTest::newRow("menu: add a device") << pc << QStringList { "menu:add" } << "AddDeviceScreen";
        QTest::newRow("menu: link or replace") << pc << QStringList { "menu:linkCode" } << "#addOrReplace";
        QTest::newRow("menu: uninstall code") << pc << QStringList { "menu:uninstallCode" } << "PcPasswordScreen";
        QTest::newRow("menu: co-managers") << pc << QStringList { "menu:members" } << "MembersScreen";
        QTest::newRow("menu: remote-control history")
            << pc << QStringList { "menu:rcHistory" } << "RemoteHistoryScreen";
        QTest::newRow("menu: join a family") << pc << QStringList { "menu:join" } << "JoinFamilyScreen";

        // The dashboard's header card.
        QTest::newRow("header: message") << pc << QStringList { step("hero", int(HeroAction::message)) }
                                         << "ChatScreen";
        QTest::newRow("header: remote control")
            << pc << QStringList { step("hero", int(HeroAction::remote)) } << "RemoteScreen";
        QTest::newRow("header: files") << pc << QStringList { step("hero", int(HeroAction::files)) } << "FilesScreen";
        QTest::newRow("header: quick block")
            << pc << QStringList { step("hero", int(HeroAction::quickBlock)) } << "#quickBlockSheet";
        // The header button alone leads to a choice, so a second step picks video before the call
        // screen can open.
        QTest::newRow("header: in-app call")
            << pc << QStringList { step("hero", int(HeroAction::appCall)), "tap:choice:video" } << "CallScreen";
        QTest::newRow("header: camera") << phone << QStringList { step("hero", int(HeroAction::camera)) }
                                        << "CameraScreen";
        QTest::newRow("header: find phone")
            << phone << QStringList { step("hero", int(HeroAction::findPhone)) } << "#findPhoneDialog";
        QTest::newRow("header: iPhone call choice")
            << iphone << QStringList { step("hero", int(HeroAction::iosCall)) } << "#callChoiceSheet";

        // The dashboard's cards and rule tiles.
        QTest::newRow("tile: screen time")
            << pc << QStringList { step("tile", int(RuleTileKind::screenTime)) } << "TimeLimitScreen";
        QTest::newRow("tile: web filter")
            << pc << QStringList { step("tile", int(RuleTileKind::webFilter)) } << "WebFilterScreen";
        QTest::newRow("tile: games and apps")
            << pc << QStringList { step("tile", int(RuleTileKind::gamesAndApps)) } << "AppFilterScreen";
        // The same tile as in the row above, but on an iPhone it has to lead to a different page.
        QTest::newRow("tile: an iPhone's apps")
            << iphone << QStringList { step("tile", int(RuleTileKind::gamesAndApps)) } << "IosControlsScreen";
        QTest::newRow("tile: downtime") << pc << QStringList { step("tile", int(RuleTileKind::downtime)) }
                                        << "SchedulesScreen";
        QTest::newRow("tile: screenshots")
            << pc << QStringList { step("tile", int(RuleTileKind::screenshots)) } << "ScreenshotSettingsScreen";
        QTest::newRow("tile: computer password")
            << pc << QStringList { step("tile", int(RuleTileKind::password)) } << "PcPasswordScreen";
        QTest::newRow("card: iPhone usage") << iphone << QStringList {} << "IosUsageCard";
        QTest::newRow("card: location") << phone << QStringList {} << "LocationCard";
        QTest::newRow("card: a TV's overview") << tv << QStringList {} << "TvDashboard";
        QTest::newRow("a TV's screen time") << tv << QStringList { "tvRule:0" } << "TimeLimitScreen";
        QTest::newRow("a TV's downtime") << tv << QStringList { "tvRule:1" } << "SchedulesScreen";
        QTest::newRow("card: add a device") << pc << QStringList { "tap:addDevice" } << "AddDeviceScreen";
        QTest::newRow("add a device: a Samsung TV")
            << pc << QStringList { "tap:addDevice", "tap:addSamsung" } << "TvAddScreen";
        QTest::newRow("add a device: another TV")
            << pc << QStringList { "tap:addDevice", "tap:otherTv" } << "TvGuideScreen";
    }

    // The preferences must be written before the rig exists, because the home screen decides from
    // them whether to show the help page by itself.
    void opensEveryPage()
    {
        QFETCH(QString, device);
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        // The help page shows by itself only on the row of the first start.
        const QString preferences = m_dir.filePath(QStringLiteral("preferences%1.ini").arg(++m_rows));
        // The path is captured by value because the function stays installed after this row has
        // returned, when the local string is gone.
        HelpScreen::openPreferences()
            = [preferences] { return std::make_unique<QSettings>(preferences, QSettings::IniFormat); };
        // removeAll() gives the number of entries it removed, so one call both detects the mark
        // and keeps it away from act(). For the steps {"firstStart"} the list becomes empty,
        // firstStart is true and helpSeen is stored as false.
        const bool firstStart = steps.removeAll(QStringLiteral("firstStart")) > 0;
        // The temporary QSettings is destroyed at the end of the statement, which writes the value
        // to the file, so a second QSettings on the same path can read it.
        QSettings(preferences, QSettings::IniFormat).setValue(QStringLiteral("hvt.helpSeen"), !firstStart);

        WiringRig rig;
        rig.open(device);
        QTRY_VERIFY_WITH_TIMEOUT(rig.home->content(), 5000);
        for (const QString &s : steps) {
            // A failed QVERIFY2 returns from the test function, so no later step is tried on the
            // wrong page, and the message says what was missing.
            const QString missing = act(rig, s);
            QVERIFY2(missing.isEmpty(), qPrintable(missing));
        }
        // Polled rather than checked once, because a page may need data from the service before it
        // shows.
        QTRY_VERIFY2_WITH_TIMEOUT(shows(rig, expected), qPrintable(expected + QStringLiteral(" did not open")), 5000);
    }

    // A device that leaves the family (removed on another computer) takes
    // with it every page, sheet and dialog about it, wherever it was opened
    // from, unsaved changes and all, and the parent is told why; what is about
    // something else stays.
    void whatShowsARemovedDeviceCloses_data()
    {
        // "device" is the one the home screen opens on and "removed" the one that leaves. They
        // differ only in the row that checks that another device's page stays open.
        QTest::addColumn<QString>("device");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<bool>("closes");
        const QString screenTime = step("tile", int(RuleTileKind::screenTime));
        // The extra tap changes the limit without saving it, so the row also covers a page that
        // has something to lose when it closes.
        QTest::newRow("a rule page with unsaved changes")
            << pc << QStringList { screenTime, "tap:plus15" } << "TimeLimitScreen" << pc << true;
        // "hours" is on the dialog, so the dialog must be on top when the device leaves. Closing
        // the dialog alone is not enough: the depth has to come down to 1, which takes the rule
        // page under it away as well.
        QTest::newRow("a dialog over a rule page")
            << pc << QStringList { screenTime, "tap:typeMinutes" } << "#hours" << pc << true;
        QTest::newRow("downtime") << pc << QStringList { step("tile", int(RuleTileKind::downtime)) }
                                  << "SchedulesScreen" << pc << true;
        QTest::newRow("screenshot settings") << pc << QStringList { step("tile", int(RuleTileKind::screenshots)) }
                                             << "ScreenshotSettingsScreen" << pc << true;
        QTest::newRow("an iPhone's controls") << iphone << QStringList { step("tile", int(RuleTileKind::gamesAndApps)) }
                                              << "IosControlsScreen" << iphone << true;
        QTest::newRow("a TV's screen time") << tv << QStringList { "tvRule:0" } << "TimeLimitScreen" << tv << true;
        QTest::newRow("header: quick block")
            << pc << QStringList { step("hero", int(HeroAction::quickBlock)) } << "#quickBlockSheet" << pc << true;
        QTest::newRow("header: extra time")
            << pc << QStringList { step("hero", int(HeroAction::addTime)) } << "#customMinutes" << pc << true;
        QTest::newRow("header: find phone")
            << phone << QStringList { step("hero", int(HeroAction::findPhone)) } << "#findPhoneDialog" << phone << true;
        QTest::newRow("menu: rename the device")
            << pc << QStringList { "menu:renameDevice" } << "#renameDialog" << pc << true;
        QTest::newRow("menu: move the device") << pc << QStringList { "menu:move" } << "#moveDialog" << pc << true;
        QTest::newRow("another device's page")
            << pc << QStringList { screenTime } << "TimeLimitScreen" << phone << false;
        // The PC on which the page was opened is removed, yet the page must stay, since it is
        // about a device still to be added and not about the PC.
        QTest::newRow("adding a device for the child")
            << pc << QStringList { "tap:addDevice" } << "AddDeviceScreen" << pc << false;
    }

    void whatShowsARemovedDeviceCloses()
    {
        QFETCH(QString, device);
        QFETCH(QStringList, steps);
        QFETCH(QString, expected);
        QFETCH(QString, removed);
        QFETCH(bool, closes);
        const QString preferences = m_dir.filePath(QStringLiteral("preferences%1.ini").arg(++m_rows));
        HelpScreen::openPreferences()
            = [preferences] { return std::make_unique<QSettings>(preferences, QSettings::IniFormat); };
        // The help page is marked as seen in every row here; otherwise it would open by itself and
        // add to the depth measured below.
        QSettings(preferences, QSettings::IniFormat).setValue(QStringLiteral("hvt.helpSeen"), true);

        WiringRig rig;
        rig.open(device);
        QTRY_VERIFY_WITH_TIMEOUT(rig.home->content(), 5000);
        for (const QString &s : steps) {
            const QString missing = act(rig, s);
            QVERIFY2(missing.isEmpty(), qPrintable(missing));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(shows(rig, expected), qPrintable(expected + QStringLiteral(" did not open")), 5000);
        // The home screen alone has a depth of 1. Requiring more proves that something was opened
        // above it; without this, the later wait for a depth of 1 could pass with nothing having
        // closed.
        const int depth = rig.nav.depth();
        QVERIFY(depth > 1);

        rig.h.live(Json { { "t", "removed" }, { "deviceId", json::str(removed) } });
        const QString gone = QStringLiteral("This device is no longer in the family.");
        // Looks up the snack bar afresh on every call, so it can be polled. No bar, or one already
        // dismissed, gives an empty string, which never equals the expected message.
        const auto said = [&rig] {
            SnackBar *bar = currentSnackBar(&rig.nav);
            return bar && !bar->isDismissed() ? bar->text() : QString();
        };
        // Both parts are required: everything above the home screen closes, and the snack bar then
        // gives the reason.
        if (closes) {
            QTRY_COMPARE_WITH_TIMEOUT(rig.nav.depth(), 1, 5000);
            QTRY_COMPARE_WITH_TIMEOUT(said(), gone, 5000);
            return;
        }
        // When nothing should close there is no change on screen to wait for. Waiting until the
        // store has dropped the device shows that the event was handled, and settle() gives a
        // wrongly closing page time to go. Checking the depth at once would pass before the
        // removal had any effect.
        QTRY_VERIFY_WITH_TIMEOUT(!rig.h.store->device(removed), 5000);
        settle();
        QCOMPARE(rig.nav.depth(), depth);
        QVERIFY(shows(rig, expected));
        // The parent is not told about a removal that did not close anything they had open.
        QVERIFY(said() != gone);
    }

private:
    // Counts rows across both tests, so the names of the preferences files do not repeat between
    // them.
    int m_rows = 0;
};

HVT_TEST_MAIN(TestAppWiring)
#include "test_app_wiring.moc"
