// The home screen on the stand-in service: its bodies by role, both layouts,
// the tabs by platform and permission, the picker's "lock all", the chat and
// group-chat snack bars, the menu's pages, and live updates that leave open
// lists, focus and the dashboard in place.
#include "dashboard/dashboard.h"
#include "home/home_model.h"
#include "home/home_popup.h"
#include "home/home_sidebar.h"
#include "home/home_title.h"
#include "kit/external_url.h"
#include "kit/nav_bar.h"
#include "kit/theme.h"
#include "legal/legal.h"
#include "legal/licences_page.h"
#include "net/group_store.h"
#include "net/perms.h"
#include "test_gallery_support.h"
#include "test_home_support.h"
#include "test_main.h"

#include <QAbstractButton> // widgets.h uses it without including it

#include "kit/widgets.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

using namespace hvt;
using namespace hvt::testing;

namespace {

// Two children but three devices: An has a computer and an iPhone, Binh an Android tablet. The
// tests lean on the details. The iPhone gives the case with fewer tabs, the seenStatus(2) of "pc"
// is the age read back as "2 min ago", and "tab" has no status at all, so it starts as offline and
// a single report visibly changes it.
const QByteArray twoChildren = familyJson("owner", "null",
    { deviceJson("pc", "An PC", "An", "windows", "fam-own", seenStatus(2)),
        deviceJson("iphone", "An iPhone", "An", "ios", "fam-own", seenStatus(30)),
        deviceJson("tab", "Binh tablet", "Binh", "android") });

// Builds the live event of a device chat message. The message id is 1 in each one, so tests tell
// messages apart by device and text. The sender decides whether it is announced: "child" can raise
// a snack bar, "parent" is the user's own side.
Json chat(const char *deviceId, const char *from, const char *text)
{
    return Json { { "t", "chat" },
        { "message", Json { { "id", 1 }, { "deviceId", deviceId }, { "from", from }, { "text", text } } } };
}

// Builds the live event of a device report. It says "connected" each time, so one of these is
// enough to turn an offline device's row online. Only the minutes vary, which lets a test tell
// which report arrived last.
Json status(const char *deviceId, int todayMin)
{
    return Json { { "t", "status" }, { "deviceId", deviceId },
        { "status",
            Json { { "connected", true }, { "lastSeen", "2026-01-01T00:00:00Z" }, { "todayMin", todayMin } } } };
}

// A null widget counts as not shown, so a check for false passes both for a part that was never
// built and for one that is hidden. In Qt isVisible() also needs every ancestor to be visible, so
// a true answer means the widget is really on a shown window.
bool shown(const QWidget *w)
{
    return w && w->isVisible();
}

// Searches the whole tree below root and needs both the object name and the type T to match. A
// wrong type therefore looks the same as a missing widget: null, which shown() reads as not shown.
template <class T> T *findNamed(QWidget *root, const char *name)
{
    return root ? root->findChild<T *>(QString::fromLatin1(name)) : nullptr;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and a slot ending in _data
// supplies the rows for the slot of the same name. Each test builds its own HomeRig, so stores and
// windows are not shared. The theme, the language, the layout direction and the URL opener belong
// to the whole process, so a test that changes one has to put it back for those after it.
class TestHomeScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before the first test. Both settings hold for the whole process and are not
    // touched again.
    void initTestCase()
    {
        // Test mode points the writable QStandardPaths locations at separate directories, so a run
        // neither reads nor overwrites the settings and data of the person running it. It has to
        // come before anything asks for such a path.
        QStandardPaths::setTestModeEnabled(true);
        setAnimationsEnabled(false);
    }

    // Five cases at two widths make ten rows. 400 and 1100 lie on either side of the 900 pixels
    // where the layout turns wide. "add" is expected for owner and full but not for view, and
    // "join" only for an owner without devices.
    void bodyByRole_data()
    {
        QTest::addColumn<QByteArray>("role");
        QTest::addColumn<bool>("devices");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("add");
        QTest::addColumn<bool>("join");
        for (int width : { 400, 1100 }) {
            // The suffix keeps the row names apart between the two passes, so a failing row can be
            // picked by name on the command line.
            const QByteArray w = width < 900 ? " narrow" : " wide";
            QTest::newRow("owner, empty" + w) << QByteArray("owner") << false << width << true << true;
            QTest::newRow("full, empty" + w) << QByteArray("full") << false << width << true << false;
            QTest::newRow("view, empty" + w) << QByteArray("view") << false << width << false << false;
            QTest::newRow("owner, devices" + w) << QByteArray("owner") << true << width << true << false;
            QTest::newRow("view, devices" + w) << QByteArray("view") << true << width << false << false;
        }
    }
    void bodyByRole()
    {
        QFETCH(QByteArray, role);
        QFETCH(bool, devices);
        QFETCH(int, width);
        QFETCH(bool, add);
        QFETCH(bool, join);
        // Declared before the rig, so it is destroyed after it. The rig's home screen works with
        // these pages for as long as it lives, and the other tests that use both keep the same
        // order.
        StandInPages pages;
        HomeRig rig(pages, width);
        QList<QByteArray> list;
        if (devices)
            list << deviceJson("pc", "PC", "An", "windows");
        rig.serve(familyJson(role.constData(), "null", list));
        HomeScreen *home = rig.open();
        // The expected layout comes from the width alone, not from the screen, so the comparisons
        // below really test the 900 pixel rule. At 400 this is false and at 1100 true.
        const bool wide = width >= 900;
        QCOMPARE(home->isWideLayout(), wide);
        QCOMPARE(shown(home->sideBar()), wide);
        if (!devices) {
            QCOMPARE(home->body(), HomeScreen::Body::empty);
            QCOMPARE(shown(findNamed<QPushButton>(home, "emptyAddDevice")), add);
            QCOMPARE(shown(findNamed<QAbstractButton>(home, "emptyJoin")), join);
            // No device: no tabs anywhere.
            QVERIFY(!shown(home->navBar()));
            QVERIFY(!shown(home->picker()));
            // The side bar itself shows in the wide layout even for an empty family, as checked
            // above. Only its tab entries are missing.
            if (wide)
                QVERIFY(home->sideBar()->tabTiles().isEmpty());
            // Only rows that expect the join button may click it, because findNamed() can give
            // null in the others. The click goes through the screen's own handler, and the page it
            // opens is then the top one of the navigator.
            if (join) {
                findNamed<QAbstractButton>(home, "emptyJoin")->click();
                settle();
                QCOMPARE(rig.top()->objectName(), "joinFamily");
            }
        } else {
            QCOMPARE(home->body(), HomeScreen::Body::devices);
            // The object behind content() tells which tab is shown. A Dashboard here means the
            // screen opened on the overview without a tab being chosen.
            QVERIFY(qobject_cast<Dashboard *>(home->content()));
            QCOMPARE(shown(home->navBar()), !wide);
            QCOMPARE(shown(home->picker()), !wide);
            QCOMPARE(shown(home->wideTitle()), wide);
            // The side bar's add button exists for this check only in the wide layout. The narrow
            // rows with devices therefore say nothing about adding.
            if (wide)
                QCOMPARE(shown(home->sideBar()->addButton()), add);
        }
    }

    // Two ways for a load to fail: a refusal by status code, and a reply with a good status that
    // does not hold a family. Both must end in the same error body, and only the text differs.
    void errorShowsRetry_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("shown");
        // The server's own refusal is its message; a family the app cannot
        // read is told in the catalogue's words, never with the reader's text.
        QTest::newRow("refused") << 500 << QByteArray(R"({"error":"The family is resting."})")
                                 << "The family is resting.";
        // The body is valid JSON with a role and nothing else, so it passes the status check and
        // the parser and fails only when a family is read from it.
        QTest::newRow("unreadable") << 200 << QByteArray(R"({"role":"owner"})")
                                    << "The server sent a reply the app could not read. Please try again later.";
    }
    // The failure is put in place before the store loads, and the load ends before the screen
    // opens, so the screen meets a store that has already failed. The retry button then has to
    // bring it back without a new screen.
    void errorShowsRetry()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // QFETCH names the variable after its column, which hides the helper shown() for the rest
        // of this function. That is why the visibility below is asked with isVisible() directly.
        QFETCH(QString, shown);
        HomeRig rig(400);
        // The trailing 1 limits this answer to one request. The retry further down then gets the
        // service's own family, which is what lets the body change to devices.
        rig.h.control().answer("/v1/family", status, body, "GET", 1);
        run(rig.h.store->load());
        HomeScreen *home = rig.open();
        QCOMPARE(home->body(), HomeScreen::Body::error);
        auto *error = home->findChild<ErrorView *>();
        QVERIFY(error && error->isVisible());
        QStringList texts;
        // The texts are gathered first so that a failure prints everything the error view says,
        // not just that the expected sentence was absent.
        for (const QLabel *label : error->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(shown), qPrintable(texts.join(" | ")));
        error->retryButton()->click();
        // The click only starts the reload, and the reply comes later through the event loop.
        // QTRY_COMPARE keeps the loop running until the body changes or the time runs out.
        QTRY_COMPARE(home->body(), HomeScreen::Body::devices);
    }

    void tabsFollowPlatformAndPermission_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 400;
        QTest::newRow("wide") << 1100;
    }
    // Follows one chosen tab through three selections: the computer, a device without that tab,
    // and the computer again. The choice has to outlive the detour even though another tab is
    // shown meanwhile. Both widths run the same steps because the bar and the side bar each mark
    // and number their own entries.
    void tabsFollowPlatformAndPermission()
    {
        QFETCH(int, width);
        StandInPages pages;
        HomeRig rig(pages, width);
        rig.serve(twoChildren);
        HomeScreen *home = rig.open();
        rig.h.store->select(QStringLiteral("pc"));
        home->setSelectedTab(home_tab::screenshots);
        settle();
        QCOMPARE(home->content()->objectName(), "screenshotsTab");
        // navPosition() counts among the tabs that are shown. The computer has all four, so here
        // the position of the screenshots tab equals its id, 2.
        QCOMPARE(home->navPosition(), 2);

        // An iPhone has no screenshots tab: its overview shows and is marked.
        rig.h.store->select(QStringLiteral("iphone"));
        settle();
        // These are tab ids, not positions. Id 2, the screenshots tab, is left out, so id 3 now
        // stands at position 2. Code that turns a click into a tab must go through this list and
        // not use the position as an id.
        QCOMPARE(home->tabs(), (QList<int> { 0, 1, 3 }));
        QVERIFY(qobject_cast<Dashboard *>(home->content()));
        // The chosen tab is still the screenshots one, which this device lacks, so the marked
        // position falls back to 0, the overview that is actually shown.
        QCOMPARE(home->navPosition(), 0);
        if (width < 900) {
            QCOMPARE(home->navBar()->items().size(), 3);
            QCOMPARE(home->navBar()->selected(), 0);
        } else {
            QCOMPARE(home->sideBar()->tabTiles().size(), 3);
            QVERIFY(home->sideBar()->tabTiles().at(0)->isSelected());
        }
        // Back on the computer the chosen tab is still the screenshots one.
        rig.h.store->select(QStringLiteral("pc"));
        settle();
        QCOMPARE(home->content()->objectName(), "screenshotsTab");
        QCOMPARE(home->content()->property("text").toString(), "screenshotsTab:pc");
        if (width < 900) {
            // The bar made again for four tabs shares its width evenly.
            QCOMPARE(home->navBar()->items().size(), 4);
            // Compares each later cell with the first. One pixel of difference is allowed because
            // a width that four does not divide leaves a remainder to hand out.
            for (int i = 1; i < 4; ++i)
                QVERIFY2(qAbs(home->navBar()->cell(i)->width() - home->navBar()->cell(0)->width()) <= 1,
                    qPrintable(QString::number(i)));
        }

        // Choosing an entry chooses the tab at its position.
        if (width < 900)
            home->navBar()->cell(1)->click();
        else
            home->sideBar()->tabTiles().at(1)->click();
        settle();
        // On the computer position 1 is the reports tab. The click also replaces the screenshots
        // choice that had been kept until now, so selectedTab() itself changes and not just the
        // content.
        QCOMPARE(home->selectedTab(), home_tab::reports);
        QCOMPARE(home->content()->objectName(), "reportTab");
    }

    void screenshotsNeedThePermission_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 400;
        QTest::newRow("wide") << 1100;
    }
    // A lacking permission is handled differently from a lacking platform feature. The tab can
    // still be chosen on this computer, and its content is replaced by the refusal, where the
    // iPhone above falls back to the overview.
    void screenshotsNeedThePermission()
    {
        QFETCH(int, width);
        StandInPages pages;
        HomeRig rig(pages, width);
        // The role is full, but the list grants only "lock" and "rules". The test thereby shows
        // that the permission list narrows what the role alone would allow.
        rig.serve(familyJson("full", R"(["lock","rules"])", { deviceJson("pc", "PC", "An", "windows") }));
        HomeScreen *home = rig.open();
        home->setSelectedTab(home_tab::screenshots);
        settle();
        QCOMPARE(home->content()->objectName(), "permDenied");
        auto *label = home->content()->findChild<QLabel *>();
        QVERIFY(label);
        // Compared with the shared permDenied() text rather than a literal, so rewording that
        // sentence does not break the test.
        QCOMPARE(label->text(), permDenied());
    }

    // The service may drop a request without a live message: showing the
    // requests (their tab, or the page of their device) reads them again.
    void shownRequestsAreReadAgain()
    {
        StandInPages pages;
        HomeRig rig(pages, 1100);
        const QList<QByteArray> devices { deviceJson("pc", "PC", "An", "windows"),
            deviceJson("tab", "Tab", "Binh", "android") };
        // The one request belongs to "tab", while the badge below is read from the side bar's
        // entry for the whole family. It starts at 1, so that the later 0 can only come from a new
        // read.
        rig.serve(familyJson("owner", "null", devices, {}, R"([{"id":"r1","device_id":"tab","minutes":30}])"));
        HomeScreen *home = rig.open();
        QCOMPARE(home->sideBar()->tabTiles().last()->badge(), 1);
        // From here the service answers without the request. No live event is sent, so the store
        // has no way to learn of it except by reading again.
        rig.h.serveBody(familyJson("owner", "null", devices));
        // Moves the test clock on by the store's own interval for reading requests again. Without
        // it the family read a moment ago could still count as fresh and choosing the tab would
        // read nothing.
        rig.h.clock.advance(FamilyStore::requestsRereadMs);
        home->setSelectedTab(home_tab::requests);
        QTRY_COMPARE(home->sideBar()->tabTiles().last()->badge(), 0);
    }

    // Two requests for two devices of different children, with one device selected: a badge of 2
    // proves that the count is not tied to the selection. The first tab's badge stays 0, so the
    // number is not spread over the other entries.
    void requestsBadgeCountsTheWholeFamily()
    {
        StandInPages pages;
        HomeRig rig(pages, 1100);
        const QByteArray pending
            = R"([{"id":"r1","device_id":"pc","minutes":30},{"id":"r2","device_id":"tab","minutes":15}])";
        rig.serve(familyJson("owner", "null",
            { deviceJson("pc", "PC", "An", "windows"), deviceJson("tab", "Tab", "Binh", "android") }, {}, pending));
        HomeScreen *home = rig.open();
        QCOMPARE(home->sideBar()->tabTiles().last()->badge(), 2);
        QCOMPARE(home->sideBar()->tabTiles().first()->badge(), 0);
        // The same screen is resized across the 900 pixel limit instead of opening a new one, so
        // the bar built for the narrow layout has to take over the count without any new data.
        rig.nav.resize(400, 760);
        settle();
        QVERIFY(!home->isWideLayout());
        QCOMPARE(home->navBar()->items().last().badge, 2);

        // A second rig for the case without requests, on the same pages. The badge value and the
        // drawn badge are checked separately, because a badge that draws a zero would pass the
        // first check alone.
        HomeRig none(pages, 400);
        none.serve(familyJson("owner", "null", { deviceJson("pc", "PC", "An", "windows") }));
        none.open();
        QCOMPARE(none.home->navBar()->items().last().badge, 0);
        QVERIFY(!none.home->navBar()->cell(3)->showsBadge());
    }

    // A long picker makes the faces of the rows in view only; the others are
    // made as they scroll into view, and can be chosen before that.
    void pickerMakesOnlyTheRowsInView()
    {
        HomeRig rig(400, 700);
        QList<QByteArray> devices;
        QList<QByteArray> ids;
        // i / 3 gives three devices to each child: d0 to d2 are Child 0's, and d117 to d119 are
        // Child 39's. That makes 40 children for 120 devices, and with one divider closing each
        // child's group the list has 40 dividers.
        for (int i = 0; i < 120; ++i) {
            ids.append("d" + QByteArray::number(i));
            const QByteArray child = "Child " + QByteArray::number(i / 3);
            devices.append(deviceJson(
                ids.last().constData(), ("PC " + QByteArray::number(i)).constData(), child.constData(), "windows"));
        }
        rig.serve(familyJson("owner", "null", devices));
        HomeScreen *home = rig.open();
        home->picker()->open();
        QPointer<PopupList> list = home->picker()->openList();
        QVERIFY(list && list->isVisible());
        settle();
        // Every device is listed, with a name for screen readers.
        QCOMPARE(list->entries().count(QStringLiteral("divider")), 40);
        // Looks up the row of the last device before any scrolling. It must already exist as a
        // widget with its accessible name, since a screen reader can reach rows that are not in
        // view.
        auto *last = list->findChild<QWidget *>(QStringLiteral("popupRow_d119"));
        QVERIFY(last);
        QCOMPARE(last->accessibleName(), QStringLiteral("PC 119"));
        // A row's visible part holds a Label and an unfilled row has none, so a null result means
        // that the face has not been made yet.
        const auto faceOf = [](QWidget *row) { return row->findChild<Label *>(); };
        const int made = list->madeRows();
        // The bounds are loose on purpose. More than 0 shows that the visible rows were filled,
        // and fewer than 20 of 120 shows that the rest were not, without tying the test to an
        // exact row height.
        QVERIFY2(made > 0 && made < 20, qPrintable(QString::number(made)));
        QVERIFY(!faceOf(last));

        auto *scroll = list->findChild<QScrollArea *>();
        // Jumps straight to the end instead of moving step by step, so the rows in between are
        // never in view.
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        settle();
        QVERIFY(faceOf(last));
        QCOMPARE(faceOf(last)->text(), QStringLiteral("PC 119"));
        // The first view and the last view together stay under 40. Had the jump filled the rows it
        // passed over, the count would be near 120.
        QVERIFY(list->madeRows() < 40);

        // A row never seen is chosen as any other.
        QVERIFY(list->findChild<QWidget *>(QStringLiteral("popupRow_d60")));
        // d60 lies in the middle, far from both views that were filled, so choosing works by the
        // entry's id and does not need the row's face.
        QVERIFY(list->choose(QStringLiteral("d60")));
        QTRY_COMPARE(rig.h.store->selected()->id, QStringLiteral("d60"));
    }

    // Each family's child has its own entry, "lock all" under the family it locks.
    void pickerLocksOnlyTheChosenChildsFamily()
    {
        HomeRig rig(400);
        // The name An occurs in two families: a1 and a2 are in the own family, s1 is in fam-sh. A
        // lock that looked only at the child's name would reach s1 as well, and the checks below
        // would catch it.
        rig.serve(familyJson("owner", "null",
            { deviceJson("a1", "A1", "An", "windows"), deviceJson("a2", "A2", "An", "android"),
                deviceJson("b1", "B1", "Binh", "windows"), deviceJson("s1", "S1", "An", "windows", "fam-sh"),
                deviceJson("l1", "L1", "Lan", "windows", "fam-sh"), deviceJson("l2", "L2", "Lan", "ios", "fam-sh") },
            { sharedJson("fam-sh", "full") }));
        // Answers a policy change for the devices of An and Lan, s1 included. The test then judges
        // s1 by the requests that were sent, and not by whether one would have failed.
        for (const char *id : { "a1", "a2", "s1", "l1", "l2" })
            rig.h.control().answer(QStringLiteral("/v1/devices/%1/policy").arg(QLatin1String(id)), 200, "{}", "PUT");
        HomeScreen *home = rig.open();
        home->picker()->open();
        QPointer<PopupList> list = home->picker()->openList();
        QVERIFY(list && list->isVisible());
        // "Lock all" appears for the children with two devices in one family: An with a1 and a2,
        // Lan with l1 and l2. Binh's b1 and the shared An's s1 stand alone and get none. Each
        // child's group ends with a divider, the last one too.
        QCOMPARE(list->entries(),
            (QStringList { "a1", "a2", "lockall:An", "divider", "b1", "divider", "s1", "divider", "l1", "l2",
                "lockall:Lan", "divider" }));
        // No question, no message: the devices show locked at once.
        QVERIFY(list->choose(QStringLiteral("lockall:An")));
        // Waits for the request of the second device, then checks that the first had exactly one
        // as well. The count of 1 also rules out a device being locked twice by one choice.
        QTRY_COMPARE(rig.h.control().bodies("PUT", "/v1/devices/a2/policy").size(), 1);
        settle();
        QCOMPARE(rig.h.control().bodies("PUT", "/v1/devices/a1/policy").size(), 1);
        QVERIFY(rig.h.control().bodies("PUT", "/v1/devices/s1/policy").isEmpty());
        QVERIFY(rig.h.device("a1")->policy.lockedNow);
        // s1 belongs to a child of the same name and must stay unlocked in the store as well as on
        // the service, where no request for it arrived.
        QVERIFY(!rig.h.device("s1")->policy.lockedNow);
        // Choosing closed the list.
        QVERIFY(!list || !list->isVisible());
        QCOMPARE(rig.snackText(), QString());

        // A child of a shared family is locked in that family.
        home->choosePickerValue(QStringLiteral("lockall:Lan"));
        // The store can show a device as locked before its request has arrived, so the request for
        // l2 is awaited separately on the next line.
        QTRY_VERIFY(rig.h.device("l1")->policy.lockedNow && rig.h.device("l2")->policy.lockedNow);
        QTRY_COMPARE(rig.h.control().bodies("PUT", "/v1/devices/l2/policy").size(), 1);
        QVERIFY(!rig.h.device("s1")->policy.lockedNow);
    }

    // One device accepts the lock and the other refuses it. A success for a1 must not hide the
    // refusal of a2, and the message shown is the server's own sentence.
    void lockAllShowsAFailure()
    {
        HomeRig rig(400);
        rig.serve(familyJson(
            "owner", "null", { deviceJson("a1", "A1", "An", "windows"), deviceJson("a2", "A2", "An", "android") }));
        rig.h.control().answer("/v1/devices/a1/policy", 200, "{}", "PUT");
        rig.h.control().answer("/v1/devices/a2/policy", 403, R"({"error":"Locking is paused"})", "PUT");
        HomeScreen *home = rig.open();
        home->choosePickerValue(QStringLiteral("lockall:An"));
        QTRY_COMPARE(rig.snackText(), "Locking is paused");
    }

    // The first row is the case that shows a snack bar. The others each change one thing about it:
    // the sender, the open chat, the device or the permissions. An empty expected text means that
    // no snack bar may appear.
    void chatSnackBar_data()
    {
        QTest::addColumn<QByteArray>("perms");
        QTest::addColumn<QByteArray>("deviceId");
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<bool>("chatOpen");
        QTest::addColumn<QString>("expected");
        QTest::newRow("a child's message")
            << QByteArray("null") << QByteArray("pc") << QByteArray("child") << false << "An: see you";
        QTest::newRow("the parent's own message")
            << QByteArray("null") << QByteArray("pc") << QByteArray("parent") << false << "";
        QTest::newRow("that chat is open")
            << QByteArray("null") << QByteArray("pc") << QByteArray("child") << true << "";
        // "nameless" has an empty child name, so the device's name, Tablet, takes the place in
        // front of the colon that the child's name has in the first row.
        QTest::newRow("no child name: the device's name")
            << QByteArray("null") << QByteArray("nameless") << QByteArray("child") << false << "Tablet: see you";
        // "gone" is not among the two devices served below. A live message can name a device that
        // the store no longer has, and it must pass without a snack bar.
        QTest::newRow("a device the store does not hold")
            << QByteArray("null") << QByteArray("gone") << QByteArray("child") << false << "";
        QTest::newRow("no chat permission")
            << QByteArray(R"(["lock"])") << QByteArray("pc") << QByteArray("child") << false << "";
    }
    void chatSnackBar()
    {
        QFETCH(QByteArray, perms);
        QFETCH(QByteArray, deviceId);
        QFETCH(QByteArray, from);
        QFETCH(bool, chatOpen);
        QFETCH(QString, expected);
        StandInPages pages;
        HomeRig rig(pages, 1100);
        rig.serve(familyJson("full", perms.constData(),
            { deviceJson("pc", "PC", "An", "windows"), deviceJson("nameless", "Tablet", "", "android") }));
        HomeScreen *home = rig.open();
        // Marks the chat as open directly in the store, before the message arrives. No chat page
        // needs to be up, because the store's id is what the decision rests on.
        if (chatOpen)
            rig.h.store->setOpenChatDeviceId(QString::fromLatin1(deviceId));
        rig.h.live(chat(deviceId.constData(), from.constData(), "see you"));
        settle();
        QCOMPARE(rig.snackText(), expected);
        // The rows that expect silence end here. There is no snack bar in them whose action could
        // be looked up.
        if (expected.isEmpty())
            return;
        // The action opens the chat as a full-window page.
        SnackBar *bar = currentSnackBar(home);
        auto *action = bar->findChild<QPushButton *>();
        QVERIFY(action);
        QCOMPARE(action->text(), "Message");
        action->click();
        settle();
        QCOMPARE(rig.top()->objectName(), "chat");
        QVERIFY(qobject_cast<PageRoute *>(rig.nav.topRoute()));
    }

    // The rig gets no pages, so there is no chat page to go to. The message must still be told,
    // just without a button that would lead nowhere.
    void chatWithoutTheChatPageHasNoAction()
    {
        HomeRig rig(1100);
        rig.serve(familyJson("owner", "null", { deviceJson("pc", "PC", "An", "windows") }));
        rig.open();
        rig.h.live(chat("pc", "child", "hi"));
        settle();
        QCOMPARE(rig.snackText(), "An: hi");
        QVERIFY(!currentSnackBar(&rig.nav)->findChild<QPushButton *>());
    }

    // The two messages come from different devices, so the second replaces the first even though
    // it belongs to another chat. Snack bars do not queue up behind one another here.
    void aSecondChatMessageReplacesTheFirst()
    {
        StandInPages pages;
        HomeRig rig(pages, 400);
        rig.serve(familyJson(
            "owner", "null", { deviceJson("pc", "PC", "An", "windows"), deviceJson("tab", "Tab", "Binh", "android") }));
        rig.open();
        rig.h.live(chat("pc", "child", "first"));
        settle();
        rig.h.live(chat("tab", "child", "second"));
        settle();
        QCOMPARE(rig.snackText(), "Binh: second");
        // A dismissed snack bar can still be a child of the navigator for a while, so counting the
        // children alone would give too many. Only those not dismissed are counted, and exactly
        // one may remain.
        int live = 0;
        for (auto *bar : rig.nav.findChildren<SnackBar *>())
            live += bar->isDismissed() ? 0 : 1;
        QCOMPARE(live, 1);
    }

    void groupChatSnackBar()
    {
        StandInPages pages;
        HomeRig rig(pages, 1100);
        rig.demo();
        rig.open();
        GroupStore &groups = rig.h.store->groups();
        // The groups load on their own after the screen opens. me() is needed to build the user's
        // own message, so it is read only once the load has finished.
        QTRY_VERIFY(groups.loaded());
        QVERIFY(groups.me());
        // Wraps a message in the envelope of a live group event. The three messages below differ
        // only in the fields that decide whether a snack bar shows.
        const auto gchat = [](const Json &message) { return Json { { "t", "gchat" }, { "message", message } }; };
        // The user's own message: nothing.
        rig.h.live(gchat(Json { { "id", 7 }, { "groupId", "g-unknown" }, { "uid", json::str(*groups.me()) },
            { "by", "Me" }, { "text", "mine" } }));
        settle();
        QCOMPARE(rig.snackText(), QString());
        // A child's message to a group the store does not know.
        rig.h.live(gchat(Json { { "id", 8 }, { "groupId", "g-unknown" }, { "from", "child" },
            { "uid", json::str(*groups.me()) }, { "by", "An" }, { "text", "hello" } }));
        settle();
        // This message carries the user's own uid as well, yet it is shown: "from" says child, and
        // that outweighs the uid. The store has no group g-unknown to take a name from, so the
        // general title "Family groups" stands in front of the sender.
        QCOMPARE(rig.snackText(), "Family groups · An: hello");
        auto *action = currentSnackBar(&rig.nav)->findChild<QPushButton *>();
        QVERIFY(action);
        action->click();
        settle();
        QCOMPARE(rig.top()->objectName(), "groupChat");
        // The page was opened with the id from the message, so the action works for a group that
        // the store does not hold.
        QCOMPARE(rig.top()->property("text").toString(), "groupChat:g-unknown");
        // Its chat is open: nothing.
        rig.nav.pop();
        settle();
        // The open group is set by hand, after the page was popped. The next message has no uid
        // and comes from a child, so the open chat is the only thing that can keep it quiet.
        groups.setOpenGroupId(QStringLiteral("g-unknown"));
        rig.h.live(gchat(Json {
            { "id", 9 }, { "groupId", "g-unknown" }, { "from", "child" }, { "by", "An" }, { "text", "again" } }));
        settle();
        QCOMPARE(rig.snackText(), QString());
    }

    // The longest path through live updates: the open picker, the title, the dashboard and the
    // menu take many events in turn. Most checks compare object identity and not looks, because a
    // widget that was rebuilt with the same content would still lose its scroll position or focus.
    void liveStatusKeepsOpenListsAndFocus()
    {
        StandInPages pages;
        HomeRig rig(pages, 400);
        rig.serve(twoChildren);
        HomeScreen *home = rig.open();
        rig.h.store->select(QStringLiteral("pc"));
        settle();
        ChildPicker *picker = home->picker();
        picker->open();
        QPointer<PopupList> list = picker->openList();
        QVERIFY(list && list->isVisible());

        // A report redraws the row of its device in the open list, not the others.
        const auto face = [&](const char *id) -> QWidget * {
            // A row keeps its widget, and a redraw replaces its face, the widget of the first
            // layout item. Comparing face pointers before and after an event therefore tells which
            // rows were redrawn. Any missing step gives null.
            auto *row = list->findChild<QWidget *>(QStringLiteral("popupRow_") + QLatin1String(id));
            QLayoutItem *item = row && row->layout() ? row->layout()->itemAt(0) : nullptr;
            return item ? item->widget() : nullptr;
        };
        // Joins the label texts in one string, so that a row's content can be compared or searched
        // as a whole, whatever its labels are called.
        const auto texts = [](QWidget *w) {
            QStringList out;
            for (const Label *label : w->findChildren<Label *>())
                out.append(label->text());
            return out.join(u'|');
        };
        // QPointer turns null when its widget is deleted. With plain pointers a new face placed at
        // the address of a deleted one would look unchanged.
        QPointer<QWidget> pcFace = face("pc");
        QPointer<QWidget> iphoneFace = face("iphone");
        QPointer<QWidget> tabFace = face("tab");
        QVERIFY(pcFace && iphoneFace && tabFace);
        const QString tabBefore = texts(tabFace);
        rig.h.live(status("tab", 5));
        settle();
        QCOMPARE(face("pc"), pcFace.data());
        QCOMPARE(face("iphone"), iphoneFace.data());
        // Both halves are needed. If the old face was deleted, tabFace is null by now, and a row
        // left with no face at all would otherwise equal it or slip past the comparison.
        QVERIFY(face("tab") && face("tab") != tabFace);
        QVERIFY(texts(face("tab")) != tabBefore); // now online
        QVERIFY(texts(face("tab")).contains(QStringLiteral("Binh tablet")));
        // The selected device's row and title follow it as well.
        rig.h.live(Json { { "t", "device" },
            { "device",
                Json { { "id", "pc" }, { "name", "Desk" }, { "childName", "An" }, { "platform", "windows" },
                    { "policy", Json::object() }, { "status", Json::object() } } } });
        settle();
        QVERIFY(texts(face("pc")).contains(QStringLiteral("Desk")));
        QCOMPARE(face("iphone"), iphoneFace.data());
        // The title sits in the closed part of the picker, outside the open list, so it is updated
        // by a path of its own and gets its own check.
        QVERIFY(picker->title()->detailLabel()->text().contains(QStringLiteral("Desk")));

        auto *dashboard = qobject_cast<Dashboard *>(home->content());
        QVERIFY(dashboard);
        // The number of widgets is taken before thirty reports and compared afterwards. An update
        // that added widgets without removing the old ones would show as growth here.
        const qsizetype widgets = home->findChildren<QWidget *>().size();
        for (int i = 0; i < 30; ++i) {
            rig.h.live(status("pc", i));
            settle(2);
        }
        settle();
        QVERIFY(list && list->isVisible());
        QCOMPARE(home->picker(), picker);
        // The dashboard follows the new copy in place.
        QCOMPARE(home->content(), dashboard);
        // The loop sends 0 to 29, so the last report says 29. value_or(-1) gives a number that no
        // report contains, so an absent value fails the comparison.
        QCOMPARE(dashboard->device().status.todayMin.value_or(-1), 29);
        QCOMPARE(home->findChildren<QWidget *>().size(), widgets);
        list->close();

        // The menu stays open too.
        home->openMenu();
        QPointer<PopupList> menu = home->menuList();
        QVERIFY(menu && menu->isVisible());
        // This report is for the selected device, which the menu's entries relate to, so it is the
        // one most likely to make an update rebuild the open menu.
        rig.h.live(status("pc", 40));
        settle();
        QVERIFY(menu && menu->isVisible());
        menu->close();

        // Another device gets a dashboard of its own.
        rig.h.store->select(QStringLiteral("tab"));
        settle();
        // The old dashboard may be gone by now, so its pointer is only compared and not used. A
        // Dashboard belongs to one device: new reports update it in place, another device replaces
        // it.
        QVERIFY(home->content() != dashboard);
        QCOMPARE(qobject_cast<Dashboard *>(home->content())->device().id, "tab");
    }

    void liveStatusKeepsTheSideBarRows()
    {
        HomeRig rig(1100);
        rig.serve(twoChildren);
        HomeScreen *home = rig.open();
        SideTile *tile = home->sideBar()->deviceTile(QStringLiteral("tab"));
        QVERIFY(tile);
        // Offline until the device reports.
        QCOMPARE(tile->dot().value_or(QColor()), currentTheme().scheme.outlineVariant);
        // Focus sits on the row before the report comes. If the side bar rebuilt its rows, the
        // focused widget would vanish and a keyboard user would lose their place.
        tile->setFocus(Qt::TabFocusReason);
        rig.h.live(status("tab", 5));
        settle();
        // The same pointer shows that the row was updated rather than made anew, which is also
        // what lets the tile be used again below without looking it up.
        QCOMPARE(home->sideBar()->deviceTile(QStringLiteral("tab")), tile);
        QVERIFY(tile->hasFocus());
        QVERIFY(tile->dot().value_or(QColor()) != currentTheme().scheme.outlineVariant);
        // A device name change updates the row, still the same row.
        tile->click();
        settle();
        QVERIFY(tile->isSelected());
        QCOMPARE(rig.h.store->selected()->id, "tab");
    }

    // A device chosen near the end of a scrolled side bar keeps its row in
    // view, whether it has fewer tabs above the list than the device before
    // (the list grows taller) or more; one chosen elsewhere is scrolled to.
    void selectionKeepsItsSideBarRowInView_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("click"); // in the side bar, or elsewhere (the store)
        QTest::addColumn<bool>("atEnd"); // the list scrolled to its end first, else at its top
        QTest::addColumn<QString>("child"); // whose name shows with it, when it is the child's first device
        // pc devices run Windows and have four tabs, ph devices run iOS and have three. Going from
        // pc0 to ph13 removes a tab entry above the list, and ph13 is the very last of the 28
        // rows.
        QTest::newRow("fewer tabs") << "pc0"
                                    << "ph13" << true << true << "";
        QTest::newRow("more tabs") << "ph0"
                                   << "pc13" << true << true << "";
        QTest::newRow("same tabs") << "pc0"
                                   << "pc13" << true << true << "";
        QTest::newRow("chosen elsewhere, below") << "pc13"
                                                 << "ph6" << false << false << "";
        QTest::newRow("a child's first device chosen elsewhere, above") << "pc13"
                                                                        << "pc3" << false << true << "Child 3";
    }
    // Each row starts with one device selected and the list at a known position, then chooses
    // another and asks whether its row lies fully in view. The tabs stand above the list in the
    // same column, so a change in their number moves or resizes the list at the moment of the
    // choice.
    void selectionKeepsItsSideBarRowInView()
    {
        QFETCH(QString, before);
        QFETCH(QString, chosen);
        QFETCH(bool, click);
        QFETCH(bool, atEnd);
        QFETCH(QString, child);
        StandInPages pages;
        HomeRig rig(pages, 1100, 600);
        QList<QByteArray> devices;
        // Fourteen children with two devices each give 28 rows besides the names, more than a
        // window 600 pixels high can show. Each pc comes first under its child, which the row with
        // "Child 3" depends on.
        for (int i = 0; i < 14; ++i) {
            const QByteArray n = QByteArray::number(i);
            const QByteArray child = "Child " + n;
            devices.append(deviceJson("pc" + n, "PC " + n, child.constData(), "windows"));
            devices.append(deviceJson("ph" + n, "Phone " + n, child.constData(), "ios"));
        }
        rig.serve(familyJson("owner", "null", devices));
        // Selected before the screen opens, so the side bar is built with this device's tabs and
        // the later choice is the first change it sees.
        rig.h.store->select(before);
        HomeScreen *home = rig.open();
        QScrollBar *bar = home->sideBar()->list()->verticalScrollBar();
        // Guards the test itself: with a list that does not scroll, every row would be in view and
        // the checks below would prove nothing.
        QVERIFY(bar->maximum() > 0);
        bar->setValue(atEnd ? bar->maximum() : 0);
        settle();
        // A click needs the tile to be on screen already, so the rows that click are those that
        // first scroll to the end and choose one of the last devices. The rows that select through
        // the store start with the chosen row out of view.
        if (click) {
            SideTile *tile = home->sideBar()->deviceTile(chosen);
            QVERIFY(tile && tile->isVisible());
            QTest::mouseClick(tile, Qt::LeftButton);
        } else {
            rig.h.store->select(chosen);
        }
        settle();
        QCOMPARE(rig.h.store->selected()->id, chosen);
        // Looked up again after the choice, as the side bar may have made its rows anew while the
        // tabs changed.
        SideTile *tile = home->sideBar()->deviceTile(chosen);
        QVERIFY(tile && tile->isSelected());
        const QRect view = home->sideBar()->list()->viewport()->rect();
        QVERIFY2(view.contains(tile->geometry()),
            qPrintable(QStringLiteral("row %1..%2, view 0..%3")
                           .arg(tile->geometry().top())
                           .arg(tile->geometry().bottom())
                           .arg(view.bottom())));
        // Only the row with pc3 gives a name. The row of a child's first device being in view is
        // not enough there, since the name that says whose it is stands above it.
        if (!child.isEmpty()) {
            IconButton *rename = home->sideBar()->childRenameButton(child);
            QVERIFY(rename);
            // The rename button sits on the line of the child's name and serves as its marker.
            // Mapped to the viewport, a negative y means that the line is cut off at the top.
            const QPoint at = rename->mapTo(home->sideBar()->list()->viewport(), QPoint(0, 0));
            QVERIFY2(at.y() >= 0, qPrintable(QStringLiteral("the child's name at %1").arg(at.y())));
        }
    }

    // The service comes back with another family. The side bar holds still
    // under the pointer (a device that came waits), but the row of a device
    // that is gone never stays clickable; once the pointer leaves, the list is
    // the family the service sent.
    void reloadLeavesNoDeadRows_data()
    {
        QTest::addColumn<bool>("pointerOver");
        QTest::newRow("pointer elsewhere") << false;
        QTest::newRow("pointer over the list") << true;
    }
    void reloadLeavesNoDeadRows()
    {
        QFETCH(bool, pointerOver);
        HomeRig rig(1100);
        rig.serve(twoChildren);
        HomeScreen *home = rig.open();
        HomeSideBar *bar = home->sideBar();
        QVERIFY(bar->deviceTile(QStringLiteral("tab")));
        // There is no real pointer in the test, so the attribute that Qt keeps for underMouse() is
        // set by hand. It has to be in place before the reload, because the side bar decides then
        // whether to hold still.
        bar->list()->setAttribute(Qt::WA_UnderMouse, pointerOver);
        // Of the three devices only "pc" stays, "iphone" and "tab" go, and "mac" is new. Binh
        // keeps a device, so the child's name remains while the row beneath it changes.
        rig.h.serveBody(familyJson("owner", "null",
            { deviceJson("pc", "An PC", "An", "windows", "fam-own", seenStatus(2)),
                deviceJson("mac", "Binh Mac", "Binh", "macos") }));
        run(rig.h.store->load());
        settle();
        for (const char *gone : { "iphone", "tab" }) {
            SideTile *tile = bar->deviceTile(QString::fromLatin1(gone));
            // Both outcomes are allowed here: a row already removed, or one that is still drawn
            // but disabled. What is ruled out is an enabled row for a device the store no longer
            // has.
            QVERIFY2(!tile || !tile->isEnabled(), gone);
        }
        // With the pointer over the list the new row has to wait, because inserting it would move
        // other rows under a click. Otherwise it is there at once.
        QCOMPARE(bool(bar->deviceTile(QStringLiteral("mac"))), !pointerOver);
        if (pointerOver) {
            // Still drawn where it was, the gone row takes no click.
            SideTile *tile = bar->deviceTile(QStringLiteral("tab"));
            QVERIFY(tile && tile->isVisible());
            QTest::mouseClick(tile, Qt::LeftButton);
            // "pc" was selected before the click and still is, so the disabled row neither changed
            // the selection nor passed the click on to another row.
            QCOMPARE(rig.h.store->selected()->id, "pc");
            // The attribute is cleared before the event is sent, so that code reacting to the
            // leave and asking underMouse() gets false. Sent the other way round, the pointer
            // would still seem to be over the list.
            bar->list()->setAttribute(Qt::WA_UnderMouse, false);
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(bar->list(), &leave);
            settle();
        }
        QVERIFY(!bar->deviceTile(QStringLiteral("iphone")) && !bar->deviceTile(QStringLiteral("tab")));
        QVERIFY(bar->deviceTile(QStringLiteral("mac")));
        QCOMPARE(bar->childNames(), (QStringList { "An", "Binh" }));
    }

    // While the service cannot be reached, rows tell the last known state and
    // its age, and no dot says a device is on now.
    void devicesReadAsLastKnownWhileOffline()
    {
        HomeRig rig(1100);
        const QByteArray pcJson = deviceJson("pc", "An PC", "An", "windows", "fam-own", seenStatus(2));
        rig.serve(familyJson("owner", "null", { pcJson }));
        HomeScreen *home = rig.open();
        SideTile *tile = home->sideBar()->deviceTile(QStringLiteral("pc"));
        // Taken while the service is reachable, as the state that the offline checks must differ
        // from.
        QVERIFY(tile->dot().value_or(QColor()) != currentTheme().scheme.outlineVariant);
        QCOMPARE(tile->toolTip(), QStringLiteral("Active"));

        // Ending the main socket is what makes the store offline, and the next line confirms it at
        // once, with no wait in between. The device's own data stays as it was.
        rig.h.mainSocket()->end();
        QVERIFY(rig.h.store->offline());
        settle();
        tile = home->sideBar()->deviceTile(QStringLiteral("pc"));
        // value_or() gives an invalid colour when there is no dot at all, and that differs from
        // outlineVariant. So this needs a dot that is drawn in the colour of an offline device.
        QCOMPARE(tile->dot().value_or(QColor()), currentTheme().scheme.outlineVariant);
        // The 2 comes from seenStatus(2) in the device's JSON, told as an age in place of
        // "Active". The description for screen readers has to carry the same words, since a tool
        // tip alone would not reach them.
        QCOMPARE(tile->toolTip(), QStringLiteral("Last known · 2 min ago"));
        QCOMPARE(tile->accessibleDescription(), tile->toolTip());

        const Device pc = *rig.h.device(QStringLiteral("pc"));
        // Builds one picker row by itself, without a picker or a window, to check that the narrow
        // layout words the same state in the same way as the side bar.
        QWidget *row = pickerDeviceRow(pc, true, rig.h.clock.now(), false);
        QStringList texts;
        for (QLabel *label : row->findChildren<QLabel *>())
            texts.append(label->text());
        // Nothing else owns the row. It is deleted before the comparison because a failing
        // QCOMPARE returns from the test at once.
        delete row;
        QCOMPARE(texts, (QStringList { "An PC", "Last known · 2 min ago" }));
    }

    // On a wide window the snack bar stands over the page, clear of the side bar.
    void snackBarsLeaveTheSideBarClear_data()
    {
        QTest::addColumn<bool>("rtl");
        QTest::newRow("ltr") << false;
        QTest::newRow("rtl") << true;
    }

    void snackBarsLeaveTheSideBarClear()
    {
        QFETCH(bool, rtl);
        // The direction belongs to the whole application and is set before the rig exists, so
        // every widget is laid out in it from the start. Right to left puts the side bar on the
        // other edge, where an offset meant for the left side would fail.
        QGuiApplication::setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
        HomeRig rig(1000);
        rig.serve(twoChildren);
        HomeScreen *home = rig.open();
        showSnackBar(home, QStringLiteral("Saved. Your child's device updates right away."));
        settle();
        SnackBar *bar = currentSnackBar(home);
        QVERIFY(bar && bar->isVisible());
        // Both rectangles are mapped to the navigator, because geometry() would give each in the
        // coordinates of its own parent and the two could not be compared.
        const QRect side(home->sideBar()->mapTo(&rig.nav, QPoint(0, 0)), home->sideBar()->size());
        const QRect snack(bar->mapTo(&rig.nav, QPoint(0, 0)), bar->size());
        // Put back before the overlap check, which returns at once on failure and would otherwise
        // leave the following tests running right to left.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        QVERIFY2(!snack.intersects(side),
            qPrintable(QStringLiteral("side bar %1..%2, snack bar %3..%4")
                           .arg(side.left())
                           .arg(side.right())
                           .arg(snack.left())
                           .arg(snack.right())));
    }

    // Until the other tabs are built, the overview is the only destination:
    // it shows as the page the user is on and is no button.
    void aLoneOverviewIsNoButton_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("otherTabs");
        // Two widths times two settings give four rows, named "400-alone" to "1100-tabs".
        for (int width : { 400, 1100 })
            for (bool other : { false, true })
                QTest::addRow("%d-%s", width, other ? "tabs" : "alone") << width << other;
    }

    void aLoneOverviewIsNoButton()
    {
        QFETCH(int, width);
        QFETCH(bool, otherTabs);
        // An optional lets one test run with and without pages: left empty, the rig gets a null
        // pointer and the overview is the only tab. It stands before the rig so that the pages
        // outlive the screen that uses them.
        std::optional<StandInPages> pages;
        if (otherTabs)
            pages.emplace();
        HomeRig rig(width, 760, pages ? &*pages : nullptr);
        rig.serve(twoChildren);
        HomeScreen *home = rig.open();
        rig.h.store->select(QStringLiteral("tab"));
        settle();
        QWidget *overview = nullptr;
        int count = 0;
        bool interactive = false;
        if (width < 900) {
            count = int(home->navBar()->items().size());
            NavCell *cell = home->navBar()->cell(0);
            interactive = cell->isInteractive();
            QVERIFY(cell->isChecked());
            // A cell that is not interactive has to let the mouse through as well, so it shows no
            // hover or press. The two flags must change together.
            QCOMPARE(cell->testAttribute(Qt::WA_TransparentForMouseEvents), !interactive);
            overview = cell;
        } else {
            count = int(home->sideBar()->tabTiles().size());
            SideTile *tile = home->sideBar()->tabTiles().first();
            interactive = tile->isInteractive();
            QVERIFY(tile->isSelected());
            overview = tile;
        }
        // Ties three things to the one setting: more than one entry, an entry that can be clicked,
        // and an entry that takes the keyboard focus. With no other tabs all three must be off,
        // otherwise Tab would stop at something that does nothing.
        QCOMPARE(count > 1, otherTabs);
        QCOMPARE(interactive, otherTabs);
        QCOMPARE(overview->focusPolicy() == Qt::NoFocus, !otherTabs);
    }

    void wideningKeepsDeviceAndTab()
    {
        StandInPages pages;
        HomeRig rig(pages, 400);
        rig.serve(twoChildren);
        HomeScreen *home = rig.open();
        rig.h.store->select(QStringLiteral("tab"));
        home->setSelectedTab(home_tab::reports);
        settle();
        QVERIFY(!home->isWideLayout());
        // Resizes the open screen from narrow to wide. The layout is swapped while the device and
        // the tab, both chosen beforehand, have to be carried over.
        rig.nav.resize(1100, 760);
        settle();
        QVERIFY(home->isWideLayout());
        QVERIFY(shown(home->sideBar()));
        QVERIFY(!shown(home->picker()));
        QVERIFY(!shown(home->navBar()));
        QCOMPARE(home->selectedTab(), home_tab::reports);
        QCOMPARE(rig.h.store->selected()->id, "tab");
        QVERIFY(home->sideBar()->deviceTile("tab")->isSelected());
        // The wide title leads with the child's name, Binh, and not with the device's name, Binh
        // tablet.
        QCOMPARE(home->wideTitle()->nameLabel()->text(), "Binh");
    }

    // "An", "an" and "An " differ only by case or a trailing space and still count as three
    // children, in the order the family lists them. Trimming or folding names anywhere on the way
    // would merge devices of different children.
    void childrenAreExactNames()
    {
        HomeRig rig(1100);
        rig.serve(familyJson("owner", "null",
            { deviceJson("a", "A", "An", "windows"), deviceJson("b", "B", "an", "android"),
                deviceJson("c", "C", "An ", "android") }));
        HomeScreen *home = rig.open();
        QCOMPARE(home->sideBar()->childNames(), (QStringList { "An", "an", "An " }));
        QVERIFY(home->sideBar()->childRenameButton("An"));
    }

    // A child of another family under the same name is listed apart, with its family.
    void childrenOfAnotherFamilyStayApart()
    {
        HomeRig rig(1100);
        rig.serve(familyJson("owner", "null",
            { deviceJson("a", "A", "An", "windows"),
                deviceJson("s", "S", "An", "windows", "fam-sh", R"("sharedBy":"Lan")") },
            { sharedJson("fam-sh", "full") }));
        HomeScreen *home = rig.open();
        // The list holds the same name twice, so a name alone does not identify a child here. Code
        // that looks a child up needs the family as well.
        QCOMPARE(home->sideBar()->childNames(), (QStringList { "An", "An" }));
        QVERIFY(home->sideBar()->childRenameButton("An")); // the own family's An only
        // Only labels that would be visible with the screen are gathered, so one that is built but
        // hidden does not count as telling the user.
        QStringList froms;
        for (QLabel *label : home->sideBar()->findChildren<QLabel *>(QStringLiteral("sharedBy")))
            if (label->isVisibleTo(home))
                froms << label->text();
        QCOMPARE(froms, QStringList { l10n::texts().mayDuocChiaSe(QStringLiteral("Lan")) });
        // The narrow layout's picker lists them apart too.
        PopupList *list = buildPickerList(*rig.h.store, QStringLiteral("a"), rig.h.clock.now());
        // Counted without asking for visibility, because this list is never opened. For the same
        // reason it is deleted by hand below.
        QCOMPARE(list->findChildren<QLabel *>(QStringLiteral("sharedBy")).size(), 1);
        delete list;
    }

    // Three shared families differ only in who shared them: in Russian the
    // line that says so is long, and it wraps rather than cut the name, in
    // the side bar and in the narrow layout's picker.
    void sharedFamiliesKeepTheSharersName()
    {
        HomeRig rig(1100);
        rig.serve(familyJson("owner", "null",
            { deviceJson("a", "A", "An", "windows"),
                deviceJson("s1", "S1", "Minh", "windows", "fam-1", R"("sharedBy":"Nguyễn Thị Lan")"),
                deviceJson("s2", "S2", "Minh", "windows", "fam-2", R"("sharedBy":"Trần Văn Bình")"),
                deviceJson("s3", "S3", "Minh", "windows", "fam-3", R"("sharedBy":"Phạm Minh Châu")") },
            { sharedJson("fam-1", "full"), sharedJson("fam-2", "full"), sharedJson("fam-3", "full") }));
        // Both the interface's and the core's language are switched before the screen opens, so
        // that its labels are created and measured with the Russian text.
        l10n::setCurrentLanguage(QStringLiteral("ru"));
        setCoreLanguage(QStringLiteral("ru"));
        HomeScreen *home = rig.open();
        settle();
        // Returns the "shared by" lines that can be read in full. A cut line is left out, so the
        // comparison with the expected list fails and shows which name is missing.
        auto whole = [](QWidget *root) {
            QStringList shown;
            for (Label *label : root->findChildren<Label *>(QStringLiteral("sharedBy"))) {
                if (!label->isVisibleTo(root))
                    continue;
                // There are two ways to be cut. An eliding label is cut when its text is wider
                // than its content area, a wrapping one when the height it needs at its present
                // width exceeds the height it has. One pixel is allowed for rounding.
                const bool cut = label->isElided()
                    ? label->fontMetrics().horizontalAdvance(label->text()) > label->contentsRect().width()
                    : label->heightForWidth(label->width()) > label->height() + 1;
                if (!cut)
                    shown << label->text();
            }
            // Sorted so that the order of the widgets does not matter. The expected list is
            // already in sorted order: the sentences share their beginning, and then come Nguyễn,
            // Phạm, Trần.
            shown.sort();
            return shown;
        };
        // Built while Russian is still the current language. After the switch back below, the same
        // calls would give the English sentence.
        const QStringList expected { l10n::texts().mayDuocChiaSe(QStringLiteral("Nguyễn Thị Lan")),
            l10n::texts().mayDuocChiaSe(QStringLiteral("Phạm Minh Châu")),
            l10n::texts().mayDuocChiaSe(QStringLiteral("Trần Văn Bình")) };
        const QStringList inSideBar = whole(home->sideBar());
        PopupList *list = buildPickerList(*rig.h.store, QStringLiteral("a"), rig.h.clock.now());
        // The list has to be shown before it is measured, since labels get their real width and
        // height only from a layout.
        list->popUnder(home->sideBar(), false);
        settle();
        const QStringList inPicker = whole(list);
        list->close();
        // English is restored before the comparisons, because a failing one ends the test and
        // would leave the later ones in Russian.
        l10n::setCurrentLanguage(QStringLiteral("en"));
        setCoreLanguage(QStringLiteral("en"));
        QCOMPARE(inSideBar, expected);
        QCOMPARE(inPicker, expected);
    }

    void sideBarOffersRenameOnlyWhereAllowed()
    {
        HomeRig rig(1100);
        // The user has full access but only the "lock" permission in the own family, while the
        // other family is shared with full access. Neither a child, nor a device of either family,
        // nor the title may offer a rename, and nothing can be added.
        rig.serve(familyJson("full", R"(["lock"])",
            { deviceJson("a", "A", "An", "windows"), deviceJson("s", "S", "Mai", "windows", "fam-sh") },
            { sharedJson("fam-sh", "full") }));
        HomeScreen *home = rig.open();
        QVERIFY(!home->sideBar()->childRenameButton("An"));
        QVERIFY(!home->sideBar()->deviceTile("a")->hasSecondary());
        QVERIFY(!home->sideBar()->deviceTile("s")->hasSecondary());
        QVERIFY(!home->sideBar()->addButton()->isVisible());
        QVERIFY(!home->wideTitle()->renameButton()->isVisible());
    }

    void menuListsItsEntriesAndOpensPages()
    {
        StandInPages pages;
        HomeRig rig(pages, 1100);
        rig.serve(familyJson("owner", "null", { deviceJson("pc", "PC", "An", "windows") }));
        HomeScreen *home = rig.open();
        home->menuButton()->click();
        PopupList *menu = home->menuList();
        QVERIFY(menu && menu->isVisible());
        QCOMPARE(menu->entries(), home->menuEntries());
        // Every entry shows, or the menu reaches down to the screen's edge (and scrolls).
        const int full = menu->findChild<QScrollArea *>()->widget()->sizeHint().height() + 2;
        const int screenBottom = menu->screen()->availableGeometry().bottom() - 8;
        QVERIFY2(menu->height() >= full || menu->geometry().bottom() >= screenBottom - 1,
            qPrintable(QStringLiteral("%1 of %2").arg(menu->height()).arg(full)));
        QVERIFY(menu->entries().contains("members"));
        QVERIFY(menu->choose(QStringLiteral("members")));
        settle();
        QCOMPARE(rig.top()->objectName(), "members");
        // Each page is popped again before the next action, so that rig.top() below refers to the
        // page which that action opened.
        rig.nav.pop();
        settle();

        home->runMenuAction(QStringLiteral("linkCode"));
        settle();
        QCOMPARE(pages.addOrReplaceFor, QStringList { "pc" });

        home->runMenuAction(QStringLiteral("oss"));
        settle();
        auto *licences = qobject_cast<LicencesPage *>(rig.top());
        QVERIFY(licences);
        // Looks for one entry that the page must contain, Qt itself, as a sign that the list of
        // licences was really filled and not just the page opened.
        bool listsQt = false;
        for (auto *label : licences->findChildren<QLabel *>())
            listsQt = listsQt || label->text() == QLatin1String("Qt 6");
        QVERIFY(listsQt);
        rig.nav.pop();
        settle();

        QList<QUrl> opened;
        // Takes the place of the system browser. It notes the address and returns true, as if the
        // page had opened, so no browser starts during a test run.
        setUrlOpener([&opened](const QUrl &url) {
            opened.append(url);
            return true;
        });
        home->runMenuAction(QStringLiteral("privacy"));
        // Removed right after the action and before the checks. The function holds a reference to
        // the local list, which must not be used once the test has returned.
        setUrlOpener({});
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().path(), "/privacy");
    }

    // "Delete account" reads in the error colour, in both shades; its
    // neighbour "Sign out" in the normal text colour.
    void menuDrawsDeleteAccountInTheErrorColour_data()
    {
        QTest::addColumn<int>("brightness");
        QTest::newRow("light") << int(Brightness::light);
        QTest::newRow("dark") << int(Brightness::dark);
    }
    void menuDrawsDeleteAccountInTheErrorColour()
    {
        QFETCH(int, brightness);
        // Set before the rig is built, so that the menu draws in this shade from the start.
        ThemeController::instance().setBrightness(Brightness(brightness));
        HomeRig rig(1100);
        rig.serve(familyJson("owner", "null", { deviceJson("pc", "PC", "An", "windows") }));
        HomeScreen *home = rig.open();
        home->menuButton()->click();
        PopupList *menu = home->menuList();
        QVERIFY(menu && menu->isVisible());
        // Reads the colour in which an entry's text is really drawn. A missing row or label gives
        // an invalid colour.
        const auto inkOf = [menu](const char *entry) {
            auto *row = menu->findChild<QWidget *>(QStringLiteral("popupRow_") + QLatin1String(entry));
            auto *label = row ? row->findChild<Label *>() : nullptr;
            return label ? inkColour(label) : QColor();
        };
        const QColor deleteInk = inkOf("deleteAccount");
        const QColor signOutInk = inkOf("logout");
        // The colours are copied before the shade goes back to light. Read afterwards, the dark
        // row would be compared with the light scheme.
        const ColorScheme scheme = currentTheme().scheme;
        ThemeController::instance().setBrightness(Brightness::light);
        // rgb() leaves the opacity out, so only the colour itself is compared.
        QCOMPARE(deleteInk.rgb(), scheme.error.rgb());
        QCOMPARE(signOutInk.rgb(), scheme.onSurface.rgb());
    }

    // The actions are called directly, past the menu, as a stale menu or a shortcut might do.
    // Hiding an entry is thus not the only barrier: the action checks for itself, and a depth of 1
    // means that nothing was opened over the home screen.
    void menuRefusesWhatItDoesNotOffer()
    {
        HomeRig rig(1100);
        rig.serve(familyJson("view", "null", { deviceJson("pc", "PC", "An", "windows") }));
        HomeScreen *home = rig.open();
        QVERIFY(!home->menuEntries().contains("remove"));
        home->runMenuAction(QStringLiteral("remove"));
        home->runMenuAction(QStringLiteral("renameDevice"));
        settle();
        QCOMPARE(rig.nav.depth(), 1);
    }

    void invitationBannerStandsAboveTheBody()
    {
        StandInPages pages;
        HomeRig rig(pages, 1100);
        rig.demo();
        HomeScreen *home = rig.open();
        QVERIFY(!home->banner());
        // The invitation is added on the service's side, so the screen learns of it only through
        // the load that follows.
        rig.h.service->family().invitations().push_back(Json { { "id", "inv-1" }, { "role", "full" } });
        rig.h.load();
        settle();
        QVERIFY(home->banner());
        QCOMPARE(home->banner()->objectName(), "invitationBanner");
        QVERIFY(home->banner()->isVisible());
        // Both positions are mapped to the home screen, since the banner and the content need not
        // share a parent.
        QVERIFY(home->banner()->mapTo(home, QPoint(0, 0)).y() < home->content()->mapTo(home, QPoint(0, 0)).y());
        QPointer<QWidget> banner = home->banner();
        // An ordinary report must leave the banner alone. The same pointer afterwards shows that
        // it was not taken down and built again, which would make it flicker or lose focus.
        rig.h.live(status("dev-an-pc", 3));
        settle();
        QCOMPARE(home->banner(), banner.data());
        rig.h.service->family().invitations() = Json::array();
        rig.h.load();
        settle();
        QVERIFY(!home->banner());
    }

    // The store belongs to the rig and not to the screen, so deleting the screen must leave it
    // working. What the store keeps, such as the selected device, carries over, while the screen's
    // own choice of tab starts again at the overview.
    void aNewHomeScreenCarriesOnWithTheSameStore()
    {
        StandInPages pages;
        HomeRig rig(pages, 1100);
        rig.demo();
        rig.open();
        rig.h.store->select(QStringLiteral("dev-ngoc-mac"));
        // The lock closes the home screen and makes a new one on the same store.
        delete rig.home;
        settle();
        QVERIFY(!rig.h.store->isDisposed());
        // Forgets the requests of the first screen, so that a family read found below can only
        // come from the second.
        rig.h.control().clearRequests();
        HomeScreen *home = rig.open();
        QCOMPARE(home->selectedTab(), home_tab::overview);
        QVERIFY(home->sideBar()->deviceTile(QStringLiteral("dev-ngoc-mac"))->isSelected());
        // The store already holds the family, so the new screen must show it without asking the
        // service again.
        QVERIFY(std::none_of(rig.h.control().requests().begin(), rig.h.control().requests().end(),
            [](const auto &r) { return r.path == QLatin1String("/v1/family"); }));
        // Shows that the new screen listens to the live events of the old store and that nothing
        // of the deleted screen still reacts to them.
        rig.h.live(chat("dev-an-pc", "child", "still here"));
        settle();
        QCOMPARE(rig.snackText(), "Minh An: still here");
    }

    void resumingRefreshesTheFamily()
    {
        HomeRig rig(1100);
        rig.demo();
        rig.open();
        rig.h.control().clearRequests();
        // The signal is emitted by hand, because a test cannot rely on the desktop to send the
        // application to the background and back.
        Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
        QTRY_VERIFY(std::any_of(rig.h.control().requests().begin(), rig.h.control().requests().end(),
            [](const auto &r) { return r.path == QLatin1String("/v1/family"); }));
    }

    void refreshReadsTheFamilyAgain()
    {
        HomeRig rig(1100);
        rig.demo();
        HomeScreen *home = rig.open();
        // Counts the family reads since the requests were last cleared. The list is not cleared
        // between the steps below, so the expected number rises by one each time: 1, 2, 3.
        const auto familyReads = [&rig] {
            return std::count_if(rig.h.control().requests().begin(), rig.h.control().requests().end(),
                [](const auto &r) { return r.path == QLatin1String("/v1/family"); });
        };
        // The menu offers it first (no update is waiting), F5 and Ctrl+R do the same.
        QCOMPARE(home->menuEntries().value(0), "refresh");
        rig.h.control().clearRequests();
        home->runMenuAction(QStringLiteral("refresh"));
        QTRY_COMPARE(familyReads(), 1);
        // Each step waits for the refresh to end before the next begins, so that the next key
        // press starts a read of its own and does not meet one still running.
        QTRY_VERIFY(!home->isRefreshing());
        // Shortcuts reach the active window's focused widget, as a parent's keys do.
        home->window()->activateWindow();
        // Key events sent before the window is active could miss the shortcut, and activation is
        // up to the window system, so it is waited for and checked.
        QVERIFY(QTest::qWaitForWindowActive(home->window()));
        home->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(home, Qt::Key_F5);
        QTRY_COMPARE(familyReads(), 2);
        QTRY_VERIFY(!home->isRefreshing());
        QTest::keyClick(home, Qt::Key_R, Qt::ControlModifier);
        QTRY_COMPARE(familyReads(), 3);
        QTRY_VERIFY(!home->isRefreshing());
        // A refused reload is said, and the devices already shown stay.
        rig.h.control().answer("/v1/family", 503, R"({"error":"Down for a moment"})", "GET", 1);
        QTest::keyClick(home, Qt::Key_F5);
        // The server's sentence is shown in a snack bar and the body stays on devices. A failed
        // reload over a family already loaded is thus milder than a failed first load, which shows
        // the error view.
        QTRY_COMPARE(rig.snackText(), "Down for a moment");
        QCOMPARE(home->body(), HomeScreen::Body::devices);
        // Escape puts the snack bar away, and so does a click on it.
        QTest::keyClick(home, Qt::Key_Escape);
        QCOMPARE(rig.snackText(), QString());
        showSnackBar(home, QStringLiteral("Saved"));
        SnackBar *bar = currentSnackBar(home);
        QVERIFY(bar && bar->isVisible());
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rect().center());
        QVERIFY(bar->isDismissed());
    }

    void helpIsOfferedOnceAfterTheFirstFrame()
    {
        StandInPages pages;
        int offered = 0;
        // The hook is set before the rig is made, so the first offer cannot be missed. It also
        // checks that it gets a widget already on screen, since help opened over a hidden window
        // would have nothing to stand on.
        pages.help.onShowOnce = [&offered](QWidget *context) {
            QVERIFY(context && context->isVisible());
            ++offered;
        };
        HomeRig rig(pages, 1100);
        rig.demo();
        HomeScreen *home = rig.open();
        QCOMPARE(offered, 1);
        // Hiding and showing sends a second show event to the same screen, which must not count as
        // a first one again.
        home->hide();
        home->show();
        settle();
        QCOMPARE(offered, 1);
    }

    void groupsButtonFollowsTheUnreadCount()
    {
        // A rig without pages has no groups page to open, so the button for it must not show, even
        // though the family itself is the same demo one.
        HomeRig bare(1100);
        bare.demo();
        bare.open();
        QVERIFY(!shown(bare.home->groupsButton()));

        StandInPages pages;
        HomeRig rig(pages, 1100);
        rig.demo();
        HomeScreen *home = rig.open();
        QVERIFY(shown(home->groupsButton()));
        QTRY_VERIFY(rig.h.store->groups().loaded());
        // Read only after the groups have loaded. Taken earlier, the load itself could change the
        // total and the difference of one would no longer come from the message.
        const int before = rig.h.store->groups().unreadTotal();
        rig.h.live(Json { { "t", "gchat" },
            { "message",
                Json { { "id", 11 }, { "groupId", "g-x" }, { "from", "child" }, { "by", "An" }, { "text", "hi" } } } });
        settle();
        // g-x is not a group the test has set up, and its message still counts as unread. The
        // button's badge must show the same total as the store.
        QCOMPARE(rig.h.store->groups().unreadTotal(), before + 1);
        QCOMPARE(home->groupsButton()->property("badge").toInt(), before + 1);
        home->groupsButton()->click();
        settle();
        QCOMPARE(rig.top()->objectName(), "groups");
    }
};

// Starts the tests of this class. The .moc file included after it is needed because a class with
// Q_OBJECT is defined here in a source file, and its generated code must see that definition.
HVT_TEST_MAIN(TestHomeScreen)
#include "test_home_screen.moc"
