// A language switch reaches every screen that is open: each screen is shown
// in English, the language controller switches to Vietnamese (or Arabic), and
// what the screen then shows must be what the same screen made afresh in the
// new language shows.
#include "test_main.h"

#include "test_home_support.h"

#include "dashboard/dashboard.h"
#include "help/help_screen.h"
#include "home/home_model.h"
#include "kit/hold_still.h"
#include "kit/spinner.h"
#include "l10n/locale_controller.h"
#include "language/language.h"
#include "legal/licences_page.h"
#include "location/location_pages.h"
#include "location/location_screen.h"
#include "members/add_device.h"
#include "members/join_family.h"
#include "members/member_pages.h"
#include "members/members_screen.h"
#include "remote/remote_history.h"
#include "reports/report_pages.h"
#include "rules/rule_pages.h"
#include "tv/tv_pages.h"
#include "tv/tv_screens.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>

using namespace hvt;
using namespace hvt::testing;

namespace {

using PageMaker = std::function<QWidget *(FamilyStore &)>;

// Every text a screen shows: labels, buttons, hints and tool tips of what is
// visible, sorted.
QStringList textsShownIn(QWidget *root)
{
    QStringList out;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        // isVisibleTo asks whether the widget would show if root did, so children hidden inside
        // the page are skipped. findChildren starts below root: a tool tip on root itself is not
        // collected.
        if (!w->isVisibleTo(root))
            continue;
        if (auto *label = qobject_cast<QLabel *>(w))
            out << label->text();
        else if (auto *button = qobject_cast<QAbstractButton *>(w))
            out << button->text();
        else if (auto *field = qobject_cast<QLineEdit *>(w))
            out << field->placeholderText();
        // Outside the chain of casts, because any kind of widget may carry a tool tip; a button
        // with a text and a tool tip adds two entries.
        if (!w->toolTip().isEmpty())
            out << w->toolTip();
    }
    out.removeAll(QString());
    // Sorting makes the list independent of the order of the children, so a screen that rebuilt
    // some widgets still compares equal to a fresh one. Duplicates stay: a text shown twice must
    // be shown twice on the other screen too.
    std::sort(out.begin(), out.end());
    return out;
}

// What `a` holds more often than `b`.
QStringList textsMissingFrom(QStringList a, const QStringList &b)
{
    // removeOne takes out a single occurrence, which makes this a difference of counts: { "A",
    // "A", "B" } less { "A" } leaves { "A", "B" }. `a` is a copy, so the caller's list is
    // untouched.
    for (const QString &text : b)
        a.removeOne(text);
    return a;
}

// One visible spinner anywhere below root means that the page is still loading. A spinner kept in
// the tree but hidden does not count.
bool spinnerShown(QWidget *root)
{
    for (Spinner *s : root->findChildren<Spinner *>())
        if (s->isVisibleTo(root))
            return true;
    return false;
}

// A page in a window of its own for as long as the object lives. The constructor blocks until no
// spinner shows or five seconds have passed. It does not fail the test itself, so callers check
// `loaded` before they read any text.
struct ShownScreen {
    explicit ShownScreen(QWidget *page, int width)
    {
        // Sized before it is shown, so that the page's first visible layout is already the narrow
        // or wide one under test.
        nav.resize(width, 800);
        nav.setRootPage(page);
        nav.show();
        // What the screen loads comes from the stand-in on 127.0.0.1.
        loaded = waitUntil([page] { return !spinnerShown(page); }, 5000);
        settle();
    }
    Navigator nav;
    bool loaded = false;
};

// The application's own pages, made once (no session pages, no help shown by itself).
struct AppPages {
    // The order of these members matters: tv takes a raw pointer to rules, members one to tv, and
    // dashboard one to each of the five before it. Members are built in this order and destroyed
    // in reverse, so the users go before what they use.
    const std::unique_ptr<RulePages> rules = makeRulePages(nullptr);
    const std::unique_ptr<LocationPages> location = makeLocationPages();
    const std::unique_ptr<TvPages> tv = makeTvPages(rules.get());
    const std::unique_ptr<ReportPages> reports = makeReportPages();
    const std::unique_ptr<MemberPages> members = makeMemberPages(tv.get());
    const std::unique_ptr<DashboardPages> dashboard = makeDashboardPages({ .rules = rules.get(),
        .location = location.get(),
        .tv = tv.get(),
        .reports = reports.get(),
        .members = members.get() });
    // The result holds plain pointers and owns nothing, so it must not be used after the AppPages
    // it came from.
    HomePages home() const
    {
        return {
            .dashboard = dashboard.get(), .reports = reports.get(), .rules = rules.get(), .members = members.get()
        };
    }
};

const AppPages &appPages()
{
    static const AppPages pages;
    return pages;
}

QWidget *homeWithTab(FamilyStore &store, int tab)
{
    auto *screen = new HomeScreen(store, appPages().home());
    screen->setSelectedTab(tab);
    return screen;
}

// The screens by name.
const QMap<QString, PageMaker> &languageScreens()
{
    // The table holds recipes, not widgets: each call of an entry builds a new page on the given
    // store, which lets a test make the same screen twice. QMap sorts by key, so the rows come in
    // alphabetical order.
    static const QMap<QString, PageMaker> table = [] {
        // Calling appPages() here completes that static before this one, so it is destroyed later
        // and the references captured as `p` stay valid as long as the table.
        const AppPages &p = appPages();
        using RuleScreen = QWidget *(RulePages::*)(FamilyStore &, const Device &) const;
        // Turns a member function of RulePages into a PageMaker. The device is looked up when the
        // page is made, since no row's store is loaded yet while the table is built. `id` is kept
        // as a bare pointer, which is enough for the string literals passed in.
        auto ruleOn = [](RuleScreen screen, const char *id) -> PageMaker {
            return [screen, id](FamilyStore &store) {
                return (*appPages().rules.*screen)(store, *store.device(QString::fromLatin1(id)));
            };
        };
        return QMap<QString, PageMaker> {
            { QStringLiteral("home overview"), [](FamilyStore &s) { return homeWithTab(s, home_tab::overview); } },
            { QStringLiteral("home overview iPhone"),
                [](FamilyStore &s) {
                    s.select(QStringLiteral("dev-ngoc-iphone"));
                    return homeWithTab(s, home_tab::overview);
                } },
            { QStringLiteral("home reports"), [](FamilyStore &s) { return homeWithTab(s, home_tab::reports); } },
            { QStringLiteral("home screenshots"),
                [](FamilyStore &s) { return homeWithTab(s, home_tab::screenshots); } },
            { QStringLiteral("home requests"), [](FamilyStore &s) { return homeWithTab(s, home_tab::requests); } },
            { QStringLiteral("members"), [&p](FamilyStore &s) { return p.members->members(s); } },
            { QStringLiteral("members failed"), [&p](FamilyStore &s) { return p.members->members(s); } },
            { QStringLiteral("remote history"),
                [](FamilyStore &s) {
                    return new remote::RemoteHistoryScreen(s, *s.device(QStringLiteral("dev-an-pc")));
                } },
            { QStringLiteral("remote history failed"),
                [](FamilyStore &s) {
                    // The same recipe as the entry above. The name makes the difference:
                    // loadFamilyFor() spoils the reply for names that end in " failed".
                    return new remote::RemoteHistoryScreen(s, *s.device(QStringLiteral("dev-an-pc")));
                } },
            { QStringLiteral("join family"), [&p](FamilyStore &s) { return p.members->joinFamily(s); } },
            { QStringLiteral("invitation banner"), [&p](FamilyStore &s) { return p.members->invitationBanner(s); } },
            { QStringLiteral("add device"),
                [](FamilyStore &s) { return new AddDeviceScreen(s, QStringLiteral("Minh An")); } },
            { QStringLiteral("tv link"),
                [](FamilyStore &s) { return new TvAddScreen(s, QStringLiteral("Minh An"), Policy()); } },
            { QStringLiteral("tv guide"), [](FamilyStore &) { return new TvGuideScreen(QStringLiteral("lg")); } },
            { QStringLiteral("location page"),
                [](FamilyStore &s) { return new LocationScreen(s, *s.device(QStringLiteral("dev-an-phone"))); } },
            { QStringLiteral("tv overview"),
                [&p](FamilyStore &s) -> QWidget * {
                    // The TV is added during the test, so it is found by its platform instead of a
                    // fixed id. This relies on loadFamilyFor(), which adds a TV for names starting
                    // with "tv"; without one there is no page to show.
                    for (const Device &d : s.devices())
                        if (d.platform == DevicePlatform::samsungTv)
                            return p.tv->overview(s, d);
                    return nullptr;
                } },
            { QStringLiteral("location card"),
                [&p](FamilyStore &s) { return p.location->card(s, *s.device(QStringLiteral("dev-an-phone"))); } },
            { QStringLiteral("web filter"), ruleOn(&RulePages::webFilter, "dev-an-pc") },
            { QStringLiteral("app filter"), ruleOn(&RulePages::appFilter, "dev-an-pc") },
            { QStringLiteral("password"), ruleOn(&RulePages::pcPassword, "dev-an-pc") },
            { QStringLiteral("time limit"), ruleOn(&RulePages::timeLimit, "dev-an-pc") },
            { QStringLiteral("help"), [](FamilyStore &) -> QWidget * { return new HelpScreen; } },
            { QStringLiteral("licences"), [](FamilyStore &) { return new LicencesPage(QStringLiteral("1.4.0")); } },
            { QStringLiteral("screenshot settings"),
                [&p](FamilyStore &s) {
                    return p.reports->screenshotSettings(s, *s.device(QStringLiteral("dev-an-pc")));
                } },
            { QStringLiteral("iPhone controls"), ruleOn(&RulePages::iosControls, "dev-ngoc-iphone") },
            { QStringLiteral("iPhone usage"), ruleOn(&RulePages::iosUsageCard, "dev-ngoc-iphone") },
        };
    }();
    return table;
}

} // namespace

// Both tests take the same path: load a family, show a screen in a first language, switch through
// m_controller, then compare with a second screen built on the same store. The controller is
// shared by all rows, so each row sets its starting language itself.
class TestHomeLanguage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        setAnimationsEnabled(false);
        QVERIFY(m_dir.isValid());
        const QString file = m_dir.filePath(QStringLiteral("preferences.ini"));
        // The preferences live in the temporary directory and the system's language list is fixed
        // to en-US, so the machine's own settings do not sway the result. `file` is captured by
        // value because the lambda outlives this function.
        m_controller = std::make_unique<LocaleController>(
            [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); },
            LocaleController::System { [] { return QStringList { QStringLiteral("en-US") }; }, [] { return 0; } });
        setUpLocation();
    }
    void cleanupTestCase()
    {
        m_controller->choose(QStringLiteral("en"));
        settle();
    }

    void openScreensFollow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("screen");
        // 26 screens in two languages at two widths give 104 rows, with names such as "web filter
        // ar 420".
        for (const char *language : { "vi", "ar" })
            for (int width : { 420, 1280 })
                for (const QString &screen : languageScreens().keys())
                    QTest::addRow("%s %s %d", qPrintable(screen), language, width)
                        << QString::fromLatin1(language) << width << screen;
    }

    void openScreensFollow()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        QFETCH(QString, screen);
        const PageMaker make = languageScreens().value(screen);
        OpsHarness h;
        loadFamilyFor(h, screen);
        // A failed QVERIFY in a helper returns from the helper alone, so the test has to stop here
        // by itself. Going on could dereference a device that was not loaded.
        if (QTest::currentTestFailed())
            return;
        m_controller->choose(QStringLiteral("en"));
        settle();
        ShownScreen before(make(*h.store), width);
        QVERIFY(before.loaded);
        m_controller->choose(language);
        settle();
        // The second page is built while the new language is current, which makes it the
        // reference. `before` was built earlier, so its texts are right only if it followed the
        // switch.
        compareWithFresh(before, make(*h.store), width);
    }

    // On a narrow window the language page covers the screen as a page of its
    // own, and the choice closes it with the pointer resting on whatever lies
    // beneath: lists that hold still for live changes follow a new language
    // at once all the same. On a wide one the page is a side sheet.
    void switchFromLanguagePage_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("screen");
        // One pair ends in English, which no row of openScreensFollow() does: a text that follows
        // into a translation but not back fails here. Five screens, three pairs and two widths
        // give 30 rows.
        const QList<std::pair<const char *, const char *>> switches { { "en", "de" }, { "vi", "en" }, { "en", "ar" } };
        for (const char *screen :
            { "home overview", "home overview iPhone", "home reports", "home screenshots", "home requests" })
            for (const auto &[from, to] : switches)
                for (int width : { 420, 1280 })
                    QTest::addRow("%s %s to %s %d", screen, from, to, width)
                        << QString::fromLatin1(from) << QString::fromLatin1(to) << width << QString::fromLatin1(screen);
    }

    void switchFromLanguagePage()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, width);
        QFETCH(QString, screen);
        const PageMaker make = languageScreens().value(screen);
        OpsHarness h;
        loadFamilyFor(h, screen);
        if (QTest::currentTestFailed())
            return;
        m_controller->choose(from);
        settle();
        ShownScreen before(make(*h.store), width);
        QVERIFY(before.loaded);
        // Remembered before the picker opens, because the picker's page can become the top route.
        // The search for lists and the check that the picker has closed both need the screen
        // beneath.
        QWidget *shown = before.nav.topRoute();
        LanguageScreen *page = showLanguagePicker(shown, m_controller.get());
        QVERIFY(page);
        settle();
        auto *row = page->findChild<QAbstractButton *>(QStringLiteral("languageRow_") + to);
        QVERIFY(row);
        QTest::mouseClick(row, Qt::LeftButton);
        // The page is gone and the pointer rests on the screen beneath.
        for (HoldStill *hold : shown->findChildren<HoldStill *>())
            if (auto *area = qobject_cast<QWidget *>(hold->parent()))
                area->setAttribute(Qt::WA_UnderMouse, true);
        settle();
        // The choice must have closed the picker. Were it still the top route, compareWithFresh()
        // would read the picker's texts instead of the screen's.
        QCOMPARE(before.nav.topRoute(), shown);
        compareWithFresh(before, make(*h.store), width);
    }

private:
    void loadFamilyFor(OpsHarness &h, const QString &screen)
    {
        // Given to the service before the load, so that the invitation arrives with the family;
        // the wait below confirms that it has reached the store.
        h.service->family().invitations().push_back(Json { { "id", "i1" }, { "role", "full" }, { "fromName", "Hoa" },
            { "fromEmail", "hoa@example.test" }, { "partial", true } });
        h.loadDemo();
        QVERIFY(waitUntil([&] { return !h.store->invitations().isEmpty(); }));
        // Set after the family has loaded, so that the load is undisturbed and the screen's own
        // later request meets the bad reply. The status stays 200: the body is what fails.
        if (screen.endsWith(QStringLiteral(" failed"))) {
            // A reply the app cannot read: a failure told in the app's own words.
            for (const char *path : { "/v1/family/members", "/v1/devices/dev-an-pc/remote-sessions" })
                h.control().answer(QString::fromLatin1(path), 200, "not json", "GET");
        }
        if (screen.startsWith(QStringLiteral("tv"))) {
            // A TV of the linked account, given to a child.
            h.service->family().smartThingsLinked = true;
            const QList<SmartTv> tvs = run(h.store->tvOps().smartThingsTvs());
            QVERIFY(!tvs.isEmpty());
            run(h.store->tvOps().addTv(tvs.first(), QStringLiteral("Minh An"), Policy()));
            // Waits for the store and not just for the reply, because the "tv overview" recipe
            // searches devices() for the added TV.
            QVERIFY(waitUntil([&] { return h.store->devices().size() == 5; }));
        }
    }

    // What the switched screen shows is what the same screen made afresh shows.
    static void compareWithFresh(const ShownScreen &before, QWidget *page, int width)
    {
        const QStringList switched = textsShownIn(before.nav.topRoute());
        ShownScreen fresh(page, width);
        QVERIFY(fresh.loaded);
        const QStringList made = textsShownIn(fresh.nav.topRoute());
        // One label left in English shows up twice in the message: its old text under "kept" and
        // the translation it should have had under "missing".
        QVERIFY2(switched == made,
            qPrintable(QStringLiteral("kept: ") + textsMissingFrom(switched, made).join(QStringLiteral(" | "))
                + QStringLiteral("\nmissing: ") + textsMissingFrom(made, switched).join(QStringLiteral(" | "))));
    }

    // Declared before the controller, so the directory with the preferences file is removed after
    // the controller is gone.
    QTemporaryDir m_dir;
    std::unique_ptr<LocaleController> m_controller;
};

HVT_TEST_MAIN(TestHomeLanguage)
#include "test_home_language.moc"
