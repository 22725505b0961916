// The running-apps and missing-permissions cards on the stand-in's demo
// family: what each shows for online, offline, blocked and view-only devices,
// close, block and remind against the stand-in (and their failures), the
// names of permissions and warnings, updates in place, and pictures of both
// cards in each theme, direction and width.
#include "test_device_cards_support.h"
#include "test_main.h"
#include "test_ops_support.h"

#include "account.h"
#include "dashboard/child_update_card.h"
#include "dashboard/dashboard_icons.h"
#include "dashboard/ios_info.h"
#include "dashboard/missing_perms.h"
#include "dashboard/running_apps.h"
#include "i18n.h"
#include "kit/animation.h"
#include "kit/icons.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "updates/app_updates.h"

#include <QApplication>
#include <QDir>
#include <QTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

const QString pcId = QStringLiteral("dev-an-pc");
const QString phoneId = QStringLiteral("dev-an-phone");
// (moc misreads a raw string with "//" in it: plain literals here.)
const QByteArray newerManifest = "{\"child-windows\": {\"version\": \"3.5.0\", \"url\": "
                                 "\"https://download.halvrentavilo.app/tai-ve/kids/w.exe\"},"
                                 "\"child-android\": {\"version\": \"2.9.0\", \"url\": "
                                 "\"https://download.halvrentavilo.app/tai-ve/kids/a.apk\"}}";

// Members are destroyed in reverse order of declaration, so the window w goes before the harness
// h. Cards are built on a reference to the store in h, so swapping the two members would let the
// store go first.
struct CardsRig {
    CardsRig() { h.loadDemo(); }

    // Gives a copy, so a test can change policy or status for one card without altering the store.
    // The id must be in the demo family, because the lookup's result is dereferenced unchecked.
    Device device(const QString &id) const { return *h.device(id); }
    // Online is handed in rather than read from the device, which lets a test pair an offline
    // state with a status that still lists apps.
    RunningApps *apps(const QString &id = pcId, bool online = true)
    {
        return w.hold(new RunningApps(*h.store, device(id), online));
    }
    MissingPerms *perms(const QString &id = phoneId) { return w.hold(new MissingPerms(*h.store, device(id))); }
    // The policy saves the stand-in received for the laptop.
    QList<Policy> saves() const { return h.savedPolicies(pcId); }

    OpsHarness h;
    CardWindow w;
};

// Works on its own copy: the caller's device keeps its list and can be passed to setDevice() again
// later to bring the original apps back.
Device withApps(Device d, QList<RunningApp> apps)
{
    d.status.runningApps = std::move(apps);
    return d;
}

QList<QWidget *> appRows(const QWidget *card)
{
    return shown<QWidget>(card, QStringLiteral("runningAppRow"));
}

// The buttons of the row whose app has this name.
QStringList rowButtons(const QWidget *card, const QString &name)
{
    // The row is found by comparing its whole list of shown names with a list of one, so a row
    // showing no name, or two, does not match.
    for (QWidget *row : appRows(card)) {
        if (shownTexts(row, QStringLiteral("appName")) != QStringList { name })
            continue;
        QStringList out;
        // isVisibleTo(row) asks whether the button would show if the row did. A button hidden by
        // the card is left out, whatever the state of the window around it.
        for (auto *b : row->findChildren<QPushButton *>())
            if (b->isVisibleTo(row))
                out.append(b->objectName());
        return out;
    }
    // A marker instead of an empty list keeps "row missing" apart from "row without buttons".
    // viewOnlyMembersSeeNoButtons() expects an empty list and would otherwise pass with no row at
    // all.
    return { QStringLiteral("no such row") };
}

// Finds the row by its shown name, not by app id, and takes the first match. The result is nullptr
// when the row is missing or its button is hidden; the callers hand it straight to QTest, so they
// must ask for a button that is there.
QPushButton *rowButton(const QWidget *card, const QString &name, const QString &button)
{
    for (QWidget *row : appRows(card))
        if (shownTexts(row, QStringLiteral("appName")) == QStringList { name })
            for (auto *b : row->findChildren<QPushButton *>(button))
                if (b->isVisibleTo(row))
                    return b;
    return nullptr;
}

// Returns a changed copy of the rules. blockBuildsOnTheRulesOfNow() saves it to play a second
// change that lands while a dialog is open.
Policy withWebBlock(Policy p, const QString &site)
{
    p.web.blockList.append(site);
    return p;
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot with a partner ending in _data
// runs once per row of that table, and QFETCH finds columns by name and type, so a renamed or
// retyped column must change in both.
class TestDeviceCards : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before all tests. With animations off, a change of rows or routes does not have
    // to be waited out, and the light theme is the starting point that gallery() returns to.
    void initTestCase()
    {
        setAnimationsEnabled(false);
        ThemeController::instance().setBrightness(Brightness::light);
    }
    // Runs before each test and each data row. permNames() and gallery() leave another language or
    // direction behind, and this is what undoes it. The theme is not reset here.
    void init()
    {
        l10n::setCurrentLanguage(QStringLiteral("en"));
        setCoreLanguage(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // ---- running apps: what shows ----

    void emptyRows_data()
    {
        // Three of the four combinations are listed. The fourth, online with apps, shows rows
        // instead of a text and is checked by rowsShowTheProcessOfUnmatchedApps().
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("running");
        QTest::addColumn<QString>("text");
        // An offline computer's last report still lists apps: they are not open any more.
        QTest::newRow("offline with a stale list") << false << true << "The computer is off or offline.";
        QTest::newRow("offline") << false << false << "The computer is off or offline.";
        QTest::newRow("online, nothing open") << true << false << "No apps open on this computer right now.";
    }
    void emptyRows()
    {
        QFETCH(bool, online);
        QFETCH(bool, running);
        QFETCH(QString, text);
        CardsRig r;
        const Device pc = r.device(pcId);
        // Running picks the demo laptop's own list or an emptied one, and online is independent of
        // it. In the first data row the device still carries its two apps while online is false,
        // and no row may appear.
        auto *card = r.w.hold(new RunningApps(*r.h.store, running ? pc : withApps(pc, {}), online));
        QVERIFY(appRows(card).isEmpty());
        QCOMPARE(shownTexts(card, QStringLiteral("runningEmptyText")), QStringList { text });
        QVERIFY(allTexts(card).contains(
            "The Halvren Tavilo app on your child's computer sends this list about every 15 seconds."));
        // The cloud for offline, the apps grid for nothing open.
        const QList<IconView *> icons = shown<IconView>(card, {});
        // Exactly one icon in the whole card also shows that no app row has left one behind.
        QCOMPARE(icons.size(), 1);
        // The two icons come from different enums, so both arms are wrapped in Glyph to give the
        // conditional one type.
        QCOMPARE(icons.front()->icon(), online ? Glyph(DashIcon::apps) : Glyph(Icon::cloudOff));
    }

    void rowsShowTheProcessOfUnmatchedApps()
    {
        CardsRig r;
        auto *card = r.apps();
        QCOMPARE(appRows(card).size(), 2);
        QCOMPARE(shownTexts(card, QStringLiteral("appName")), (QStringList { "Roblox", "Google Chrome" }));
        // Roblox was matched to the catalogue (its id is not its process); Chrome was not.
        QCOMPARE(shownTexts(card, QStringLiteral("processLine")), QStringList { "chrome.exe" });
        // findChildren() goes in child order, so the first avatar belongs to the first row, and
        // its letter is the first one of the name: R for Roblox.
        QCOMPARE(card->findChildren<ChildAvatar *>().first()->letter(), QStringLiteral("R"));
    }

    void blockButtonFollowsTheAppFilter_data()
    {
        QTest::addColumn<bool>("filterOn");
        QTest::addColumn<QStringList>("chromeButtons");
        QTest::newRow("filter on: already blocked") << true << QStringList { "closeApp" };
        QTest::newRow("filter off: blocks nothing") << false << QStringList { "closeApp", "blockApp" };
    }
    void blockButtonFollowsTheAppFilter()
    {
        QFETCH(bool, filterOn);
        QFETCH(QStringList, chromeButtons);
        CardsRig r;
        Device pc = r.device(pcId);
        pc.policy.apps.enabled = filterOn;
        // An app without a catalogue match is blocked under its process name, which is why the key
        // is chrome.exe. It is inserted in both data rows, so only the filter switch differs: on,
        // the entry counts and the block button goes; off, the entry has no effect and the button
        // is offered.
        pc.policy.apps.blockedApps.insert(QStringLiteral("chrome.exe"));
        auto *card = r.w.hold(new RunningApps(*r.h.store, pc, true));
        QCOMPARE(rowButtons(card, "Google Chrome"), chromeButtons);
        // Roblox is not on the block list, so it keeps both buttons whichever way the switch
        // stands.
        QCOMPARE(rowButtons(card, "Roblox"), (QStringList { "closeApp", "blockApp" }));
    }

    void viewOnlyMembersSeeNoButtons()
    {
        OpsHarness h;
        h.service->family().addSharedFamily(QStringLiteral("fam-b"), QStringLiteral("Bình"), true);
        fake::DemoDevice &shared = h.service->family().devices().last();
        // One open app and one missing permission give each card a row where a button could
        // appear; without them the checks for absent buttons would prove nothing.
        shared.status.runningApps = { RunningApp { "roblox", "Roblox", "RobloxPlayerBeta.exe" } };
        shared.status.perms.insert(QStringLiteral("overlay"), false);
        h.loadDemo();
        const Device d = *h.device(QStringLiteral("dev-fam-b-pc"));
        QVERIFY(d.viewOnly);
        CardWindow w;
        auto *apps = w.hold(new RunningApps(*h.store, d, true));
        auto *perms = w.hold(new MissingPerms(*h.store, d));
        QCOMPARE(appRows(apps).size(), 1);
        QCOMPARE(rowButtons(apps, "Roblox"), QStringList {});
        QCOMPARE(shownTexts(perms, QStringLiteral("permName")), QStringList { "Lock screen" });
        QVERIFY(shown<QPushButton>(perms, QStringLiteral("remind")).isEmpty());
    }

    // A flood of identical statuses changes nothing; a changed list keeps the rows it can.
    void rowsUpdateInPlace()
    {
        CardsRig r;
        auto *card = r.apps();
        const Device pc = r.device(pcId);
        // The row pointers and the total number of widgets are kept, so the repeated updates must
        // neither replace a row nor add a widget anywhere in the card.
        const QList<QWidget *> before = appRows(card);
        const qsizetype widgets = card->findChildren<QWidget *>().size();
        for (int i = 0; i < 50; ++i)
            card->setDevice(pc, true);
        QCOMPARE(appRows(card), before);
        QCOMPARE(card->findChildren<QWidget *>().size(), widgets);

        QList<RunningApp> more = pc.status.runningApps;
        more.append(RunningApp { "zalo", "Zalo", "Zalo.exe" });
        card->setDevice(withApps(pc, more), true);
        QCOMPARE(appRows(card).size(), 3);
        // Pointer equality: the first two rows are the same widgets as before, and only the third
        // is new.
        QCOMPARE(appRows(card).mid(0, 2), before);
        card->setDevice(withApps(pc, { more.last() }), true);
        QCOMPARE(appRows(card).size(), 1);
        // With only Zalo left, the widget that showed Roblox is used again for it. Rows are kept
        // by position, not by app.
        QCOMPARE(appRows(card).first(), before.first());
        QCOMPARE(shownTexts(card, QStringLiteral("appName")), QStringList { "Zalo" });
        // findChildren() counts hidden widgets too, so this asks for the two spare rows to be gone
        // from the card and not merely out of sight.
        QCOMPARE(card->findChildren<QWidget *>(QStringLiteral("runningAppRow")).size(), 1);
        // Going offline removes the rows although the device still lists two apps; going online
        // again brings them back and hides the empty text.
        card->setDevice(pc, false);
        QVERIFY(appRows(card).isEmpty());
        QCOMPARE(
            shownTexts(card, QStringLiteral("runningEmptyText")), QStringList { "The computer is off or offline." });
        card->setDevice(pc, true);
        QCOMPARE(appRows(card).size(), 2);
        QVERIFY(shown<QWidget>(card, QStringLiteral("runningEmpty")).isEmpty());
    }

    // ---- running apps: close and block ----
    // The list holds still while the pointer is over it, and a click acts on
    // the app that was drawn under the pointer when the button went down.
    void rowsHoldStillUnderThePointerAndAClickBindsToTheDrawnApp()
    {
        CardsRig r;
        auto *card = r.apps();
        const Device pc = r.device(pcId);
        const QStringList drawn = shownTexts(card, QStringLiteral("appName"));
        QCOMPARE(drawn.size(), 2);
        // Setting the attribute by hand plays a resting pointer without moving a real one. The
        // list of one app that follows is accepted but must not be drawn yet, so both names stay.
        card->setAttribute(Qt::WA_UnderMouse, true);
        card->setDevice(withApps(pc, { pc.status.runningApps.last() }), true);
        QCOMPARE(shownTexts(card, QStringLiteral("appName")), drawn);
        // The attribute is cleared before the leave event, so the card no longer counts as hovered
        // while it handles it. sendEvent() delivers at once, and the list held back is drawn by
        // the time of the next check.
        card->setAttribute(Qt::WA_UnderMouse, false);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(card, &leave);
        QCOMPARE(shownTexts(card, QStringLiteral("appName")), QStringList { pc.status.runningApps.last().name });

        // Pressed on Roblox's Close; the row then shows another app before the release.
        card->setDevice(pc, true);
        // The button is looked up once and used across the update below. That works because a
        // changed list of the same length keeps its row widgets.
        QPushButton *close = rowButton(card, "Roblox", "closeApp");
        QTest::mousePress(close, Qt::LeftButton);
        // Reversing the two apps puts Chrome where Roblox was. If the target were read at release,
        // the request would name Chrome; it must name roblox, the app under the pointer at the
        // press.
        QList<RunningApp> swapped = pc.status.runningApps;
        std::reverse(swapped.begin(), swapped.end());
        card->setDevice(withApps(pc, swapped), true);
        QTest::mouseRelease(close, Qt::LeftButton);
        QTRY_COMPARE(r.h.lines(), QStringList { "POST /v1/devices/dev-an-pc/command" });
        QCOMPARE(r.h.sent().first().body, QStringLiteral(R"({"type":"closeApp","target":"roblox"})"));
    }

    void closeSendsTheCommand()
    {
        CardsRig r;
        auto *card = r.apps();
        QTest::mouseClick(rowButton(card, "Roblox", "closeApp"), Qt::LeftButton);
        // The message comes after the request, so waiting for it lets the following lines check
        // what was sent without waiting again. The target in the body is the app's id, not its
        // name or process.
        QTRY_COMPARE(r.w.snack(), QStringLiteral("Sent a command to close Roblox."));
        QCOMPARE(r.h.lines(), QStringList { "POST /v1/devices/dev-an-pc/command" });
        QCOMPARE(r.h.sent().first().body, QStringLiteral(R"({"type":"closeApp","target":"roblox"})"));
        // Nothing changes until the device reports again.
        QCOMPARE(appRows(card).size(), 2);
    }

    void blockAsksThenBlocks()
    {
        CardsRig r;
        auto *card = r.apps();
        // Feeds each store change back into the card, which the last check of this test depends
        // on. The card is the context object, so the connection ends with it.
        QObject::connect(
            r.h.store.get(), &FamilyStore::changed, card, [&r, card] { card->setDevice(r.device(pcId), true); });
        QTest::mouseClick(rowButton(card, "Google Chrome", "blockApp"), Qt::LeftButton);
        // Depth 1 is the window's own page, and the question is a second route on top.
        QTRY_COMPARE(r.w.nav.depth(), 2);
        const QStringList question = allTexts(r.w.nav.topRoute());
        QVERIFY(question.contains("Block Google Chrome?"));
        QVERIFY(question.contains("Google Chrome will be closed now and cannot be opened again on An's laptop. "
                                  "Unblock it under Games and apps."));
        QVERIFY(r.h.lines().isEmpty());
        QVERIFY(answerDialog(r.w.nav, "OK"));
        QTRY_COMPARE(r.w.snack(), QStringLiteral("Blocked Google Chrome."));
        QCOMPARE(r.saves().size(), 1);
        // saves() builds a fresh list on each call, so it is kept in a local: the reference to the
        // filter below points into it.
        const QList<Policy> saves = r.saves();
        const AppFilter &apps = saves.first().apps;
        QVERIFY(apps.enabled);
        QVERIFY(apps.blockedApps.contains("chrome.exe"));
        // This test does not add tiktok; it comes from the demo rules. Blocking must add to the
        // list and not replace it.
        QVERIFY(apps.blockedApps.contains("tiktok"));
        // Chrome is not in the catalogue: a custom app tells the device its process.
        QCOMPARE(apps.customApps.size(), 1);
        QCOMPARE(apps.customApps.first().windowsProcesses, QStringList { "chrome.exe" });
        // The save changed the store, the connection above updated the card, and the app is now
        // blocked, so only its close button is left.
        QCOMPARE(rowButtons(card, "Google Chrome"), QStringList { "closeApp" });
    }

    // The confirmation may stay open while the rules change: the block goes
    // onto the rules as they are when the parent says yes.
    void blockBuildsOnTheRulesOfNow()
    {
        CardsRig r;
        auto *card = r.apps();
        QTest::mouseClick(rowButton(card, "Roblox", "blockApp"), Qt::LeftButton);
        QTRY_COMPARE(r.w.nav.depth(), 2);
        // Read while the question is already open. run() then completes this first save before the
        // dialog is answered.
        const Device pc = r.device(pcId);
        run(r.h.store->policyOps().savePolicy(pc, withWebBlock(pc.policy, "example.org")));
        QVERIFY(answerDialog(r.w.nav, "OK"));
        QTRY_COMPARE(r.w.snack(), QStringLiteral("Blocked Roblox."));
        // Save one adds the web site and save two is the block. The second must hold both; built
        // on the rules from the time of the click, it would drop the site again.
        QCOMPARE(r.saves().size(), 2);
        const Policy last = r.saves().last();
        QVERIFY(last.web.blockList.contains("example.org"));
        QVERIFY(last.apps.blockedApps.contains("roblox"));
        // Roblox is a catalogue app: no custom entry.
        QVERIFY(last.apps.customApps.isEmpty());
    }

    // A device that did not match a catalogue app reports it under its process;
    // when that is a catalogue id, blocking must not shadow the catalogue entry.
    void blockOfAnUnmatchedCatalogueApp()
    {
        CardsRig r;
        // The fields are id, name and process. Id and process are both zalo, which makes known()
        // false although the catalogue has an entry with that id; the next line pins this down, as
        // the rest of the test depends on it.
        const Device pc = withApps(r.device(pcId), { RunningApp { "zalo", "Zalo", "zalo" } });
        QVERIFY(!pc.status.runningApps.first().known());
        auto *card = r.w.hold(new RunningApps(*r.h.store, pc, true));
        QCOMPARE(shownTexts(card, QStringLiteral("processLine")), QStringList { "zalo" });
        QTest::mouseClick(rowButton(card, "Zalo", "blockApp"), Qt::LeftButton);
        QTRY_COMPARE(r.w.nav.depth(), 2);
        QVERIFY(answerDialog(r.w.nav, "OK"));
        QTRY_COMPARE(r.w.snack(), QStringLiteral("Blocked Zalo."));
        // Only the id goes on the block list. A custom app with the same id would stand in front
        // of the catalogue's entry.
        QVERIFY(r.saves().last().apps.blockedApps.contains("zalo"));
        QVERIFY(r.saves().last().apps.customApps.isEmpty());
        // An app the catalogue does not know still gets its custom entry.
        const RunningApp odd { "notes.exe", "Notes", "notes.exe" };
        // Asks blockTarget() directly, with no click. The id is not in the catalogue, so the app
        // comes back unchanged, still unmatched.
        QCOMPARE(RunningApps::blockTarget(odd, pc), odd);
    }

    void blockSendsNothingUnlessConfirmedHere_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("cancelled") << "cancel";
        QTest::newRow("card gone") << "gone";
        QTest::newRow("another device shown") << "other";
    }
    void blockSendsNothingUnlessConfirmedHere()
    {
        QFETCH(QString, how);
        CardsRig r;
        auto *card = r.apps();
        QTest::mouseClick(rowButton(card, "Roblox", "blockApp"), Qt::LeftButton);
        QTRY_COMPARE(r.w.nav.depth(), 2);
        if (how == "cancel") {
            QVERIFY(answerDialog(r.w.nav, "Cancel"));
        } else {
            // The dialog is a route of the navigator and stays open in both cases, and is then
            // answered with yes. Once the card is deleted, the answer must not reach it; once the
            // card shows the phone, a yes given for the laptop must block nothing on either
            // device.
            if (how == "gone")
                delete card;
            else
                card->setDevice(r.device(phoneId), true);
            QVERIFY(answerDialog(r.w.nav, "OK"));
        }
        QTRY_COMPARE(r.w.nav.depth(), 1);
        // Nothing is expected to arrive, so there is no condition to wait for. Settling first
        // gives a stray request the chance to show up before the lists are checked for emptiness.
        settle();
        QVERIFY(r.h.lines().isEmpty());
        QVERIFY(r.saves().isEmpty());
        QCOMPARE(r.w.snack(), QString());
    }

    // Every failure is shown, a server's and a lost connection's alike, and the
    // program goes on.
    void failuresAreShown_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("dropped");
        QTest::addColumn<QString>("success");
        // Three actions with two kinds of failure give six rows. The success text is there only to
        // be ruled out when the connection is lost.
        for (const char *action : { "close", "block", "remind" }) {
            const QString success = QString::fromLatin1(action) == "close" ? "Sent a command to close Roblox."
                : QString::fromLatin1(action) == "block"                   ? "Blocked Roblox."
                                                         : "Reminded your child to turn on: Lock screen";
            QTest::addRow("%s, server error", action) << action << false << success;
            QTest::addRow("%s, no connection", action) << action << true << success;
        }
    }
    void failuresAreShown()
    {
        QFETCH(QString, action);
        QFETCH(bool, dropped);
        QFETCH(QString, success);
        CardsRig r;
        auto *apps = r.apps();
        auto *perms = r.perms();
        const QByteArray busy = R"({"error":"The device is busy."})";
        if (dropped) {
            r.h.service.reset();
        } else {
            // One answer for each path the actions use: the laptop's command for close, its policy
            // for block, and the phone's command for remind.
            r.h.control().answer("/v1/devices/dev-an-pc/command", 500, busy);
            r.h.control().answer("/v1/devices/dev-an-pc/policy", 500, busy);
            r.h.control().answer("/v1/devices/dev-an-phone/command", 500, busy);
        }
        if (action == "close") {
            QTest::mouseClick(rowButton(apps, "Roblox", "closeApp"), Qt::LeftButton);
        } else if (action == "block") {
            QTest::mouseClick(rowButton(apps, "Roblox", "blockApp"), Qt::LeftButton);
            QTRY_COMPARE(r.w.nav.depth(), 2);
            QVERIFY(answerDialog(r.w.nav, "OK"));
        } else {
            QTest::mouseClick(shown<QPushButton>(perms, QStringLiteral("remind")).first(), Qt::LeftButton);
        }
        QTRY_VERIFY(!r.w.snack().isEmpty());
        // The server's own error text is shown word for word. For a lost connection the wording is
        // left open: some message must appear, and it must not be the one for success.
        if (dropped)
            QVERIFY(r.w.snack() != success);
        else
            QCOMPARE(r.w.snack(), QStringLiteral("The device is busy."));
        // A failed close or block leaves both apps in the list.
        QCOMPARE(appRows(apps).size(), 2);
    }

    // ---- missing permissions ----

    void permissionRows_data()
    {
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<bool>("a11yOff");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<bool>("warningIcon");
        QTest::addColumn<bool>("explained");
        // Accessibility missing without its warning is only a suggestion: the note "(optional)"
        // follows its name and the icon is the plain info one.
        QTest::newRow("accessibility alone: optional")
            << QStringList { "accessibility" } << false
            << QStringList { "Accessibility (app, Shorts, video blocking) (optional)" } << false << false;
        QTest::newRow("accessibility lost")
            << QStringList { "accessibility" } << true << QStringList { "Accessibility (app, Shorts, video blocking)" }
            << true << true;
        // Four keys are missing but three rows are expected: admin, camera and accessibility, in
        // the card's order and not the one given here. The key teleport gets no row.
        QTest::newRow("fixed order, unknown keys by name")
            << QStringList { "accessibility", "teleport", "camera", "admin" } << false
            << QStringList { "Uninstall protection", "Camera",
                   "Accessibility (app, Shorts, video blocking) (optional)" }
            << true << false;
    }
    void permissionRows()
    {
        QFETCH(QStringList, missing);
        QFETCH(bool, a11yOff);
        QFETCH(QStringList, names);
        QFETCH(bool, warningIcon);
        QFETCH(bool, explained);
        CardsRig r;
        Device d = r.device(phoneId);
        // Replaces the demo phone's whole map, which otherwise has the overlay missing and would
        // add a Lock screen row. Usage is granted and must not be listed.
        d.status.perms = { { "usage", true } };
        for (const QString &key : missing)
            d.status.perms.insert(key, false);
        // The warning turns accessibility from a suggestion into a loss: the note goes, and the
        // warning icon and the explanation come.
        if (a11yOff)
            d.status.warnings.append("accessibilityOff");
        auto *card = r.w.hold(new MissingPerms(*r.h.store, d));
        QVERIFY(allTexts(card).contains("Missing permissions"));
        QCOMPARE(shownTexts(card, QStringLiteral("permName")), names);
        QCOMPARE(shown<QPushButton>(card, QStringLiteral("remind")).size(), names.size());
        // Only the first row's icon is checked. In the third data row that is Uninstall
        // protection, so a warning is expected although the accessibility row below it is
        // optional.
        const QWidget *first = shown<QWidget>(card, QStringLiteral("missingPermRow")).first();
        const IconView *icon = first->findChild<IconView *>();
        QCOMPARE(icon->icon(), warningIcon ? Icon::warning : Icon::info);
        QCOMPARE(icon->color(), warningIcon ? currentTheme().scheme.error : currentTheme().scheme.onSurfaceVariant);
        const QStringList explanation = shownTexts(card, QStringLiteral("accessibilityWarning"));
        QCOMPARE(explanation.size(), explained ? 1 : 0);
        if (explained)
            QVERIFY(explanation.first().startsWith("Accessibility for the app was turned off"));
        // The explanation goes when the warning does, in the same rows.
        const QList<QWidget *> rows = shown<QWidget>(card, QStringLiteral("missingPermRow"));
        // Clears every warning on the copy and updates the same card. The comparison of pointers
        // shows that the rows were kept and not built anew.
        d.status.warnings.clear();
        card->setDevice(d);
        QCOMPARE(shown<QWidget>(card, QStringLiteral("missingPermRow")), rows);
        QVERIFY(shownTexts(card, QStringLiteral("accessibilityWarning")).isEmpty());
    }

    // The note is set off in the language's own brackets: full width in
    // Japanese and Chinese, beside the label's own.
    void optionalNoteInItsLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("name");
        QTest::newRow("en") << "en" << QStringLiteral("Accessibility (app, Shorts, video blocking) (optional)");
        QTest::newRow("ja") << "ja" << QStringLiteral("ユーザー補助（アプリ、Shorts、動画のブロック）（任意）");
        QTest::newRow("zh") << "zh" << QStringLiteral("无障碍（屏蔽应用、Shorts、视频）（可选）");
    }
    void optionalNoteInItsLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, name);
        CardsRig r;
        Device d = r.device(phoneId);
        d.status.perms = { { "usage", true }, { "accessibility", false } };
        // Set after the rig, whose construction sets English, and before the card is built with
        // its texts.
        l10n::setCurrentLanguage(language);
        auto *card = r.w.hold(new MissingPerms(*r.h.store, d));
        const QStringList names = shownTexts(card, QStringLiteral("permName"));
        // The names are already read, so English can return before the comparison. QCOMPARE leaves
        // the function when it fails, and a reset placed after it would be skipped.
        l10n::setCurrentLanguage(QStringLiteral("en"));
        QCOMPARE(names, QStringList { name });
    }

    void remindSendsTheCommand()
    {
        CardsRig r;
        auto *card = r.perms();
        // The demo phone lacks just this one permission, so the first remind button is the one for
        // it.
        QCOMPARE(shownTexts(card, QStringLiteral("permName")), QStringList { "Lock screen" });
        QTest::mouseClick(shown<QPushButton>(card, QStringLiteral("remind")).first(), Qt::LeftButton);
        QTRY_COMPARE(r.w.snack(), QStringLiteral("Reminded your child to turn on: Lock screen"));
        QCOMPARE(r.h.lines(), QStringList { "POST /v1/devices/dev-an-phone/command" });
        // The message shows the translated label, while the command carries the key overlay, which
        // does not depend on the parent's language.
        QCOMPARE(r.h.sent().first().body, QStringLiteral(R"({"type":"askPermission","target":"overlay"})"));
    }

    void permNames_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("name");
        QTest::newRow("camera") << "en"
                                << "camera"
                                << "Camera";
        QTest::newRow("mic") << "en"
                             << "mic"
                             << "Microphone";
        QTest::newRow("micToggle") << "en"
                                   << "micToggle"
                                   << "Microphone quick setting is off";
        QTest::newRow("camToggle") << "en"
                                   << "camToggle"
                                   << "Camera quick setting is off";
        QTest::newRow("location") << "en"
                                  << "location"
                                  << "Location (allow all the time)";
        QTest::newRow("notifications") << "en"
                                       << "notifications"
                                       << "Notifications";
        QTest::newRow("usage") << "en"
                               << "usage"
                               << "Usage access";
        QTest::newRow("overlay") << "en"
                                 << "overlay"
                                 << "Lock screen";
        QTest::newRow("admin") << "en"
                               << "admin"
                               << "Uninstall protection";
        QTest::newRow("accessibility") << "en"
                                       << "accessibility"
                                       << "Accessibility (app, Shorts, video blocking)";
        // A key without a name comes back as it is. This is the function alone; the card leaves
        // such a key out, as permissionRows() shows.
        QTest::newRow("unknown key") << "en"
                                     << "foo"
                                     << "foo";
        QTest::newRow("Vietnamese") << "vi"
                                    << "overlay"
                                    << "Màn hình khoá";
    }
    void permNames()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, name);
        // Not put back here: init() returns to English before the next row.
        l10n::setCurrentLanguage(language);
        QCOMPARE(permName(key), name);
    }

    void warningTexts_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text"); // "-" for none
        // These codes have no text in this function, so the result is empty for all five.
        for (const char *told :
            { "screenTimeOff", "removalNotBlocked", "stPasscodeMissing", "childIsAdmin", "accessibilityLite" })
            QTest::newRow(told) << told << "-";
        QTest::newRow("vpnOff") << "vpnOff"
                                << "Web filter";
        QTest::newRow("accessibilityOff") << "accessibilityOff"
                                          << "Accessibility (app, Shorts, video blocking)";
        QTest::newRow("macScreenOff") << "macScreenOff"
                                      << "Screen Recording on the Mac (screenshots, screen view)";
        QTest::newRow("macAxOff") << "macAxOff"
                                  << "Accessibility on the Mac (remote mouse and keyboard)";
        QTest::newRow("macAutomationOff")
            << "macAutomationOff"
            << "Let Halvren Tavilo control the browser on the Mac (Shorts, Reels blocking): System Settings › "
               "Privacy & Security › Automation";
        QTest::newRow("overlayOff") << "overlayOff"
                                    << "Lock screen";
        QTest::newRow("adminOff") << "adminOff"
                                  << "Uninstall protection";
        QTest::newRow("privateDns") << "privateDns"
                                    << "turn off Private DNS";
        QTest::newRow("otherProfiles") << "otherProfiles"
                                       << "remove Dual App / Secure Folder (apps there are not blocked)";
        QTest::newRow("locationOff") << "locationOff"
                                     << "Location";
        QTest::newRow("usageOff") << "usageOff"
                                  << "Usage access";
        QTest::newRow("cameraOff") << "cameraOff"
                                   << "Camera and microphone";
        QTest::newRow("webFilterFailed")
            << "webFilterFailed"
            << "Web filter (could not write the hosts file, possibly blocked by antivirus)";
        // An unknown code gives nothing, unlike an unknown permission key, which permName() gives
        // back unchanged.
        QTest::newRow("unknown") << "somethingNew"
                                 << "-";
        // Codes and permission keys are separate sets: overlayOff has a text here, overlay has
        // none.
        QTest::newRow("a permission key is not a code") << "overlay"
                                                        << "-";
    }
    void warningTexts()
    {
        QFETCH(QString, code);
        QFETCH(QString, text);
        // An empty result becomes "-", so one string column can hold both outcomes. No real text
        // in the table is "-", so the two cannot be confused.
        QCOMPARE(permWarningText(code).value_or("-"), text);
    }

    // The iOS codes go to the iOS texts; a site-app code names its site.
    void iosWarningCodes()
    {
        const std::optional<QString> site = permWarningText("siteApp:youtube.com");
        QVERIFY(site);
        QCOMPARE(site, iosWarningText("siteApp:youtube.com"));
        QVERIFY(site->contains("youtube.com"));
        // The code's prefix is for the program and must not leak into the text; only the site's
        // name is shown.
        QVERIFY(!site->contains("siteApp:"));
        // Two empty results would also compare equal, so the next line makes sure that there is a
        // text at all.
        QCOMPARE(permWarningText("limitAppsNotChosen"), iosWarningText("limitAppsNotChosen"));
        QVERIFY(permWarningText("limitAppsNotChosen"));
    }

    // ---- pictures ----

    // Both cards in each theme, language and width; nothing may overlap or
    // leave its card, and the buttons keep their labels whole.
    void gallery_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<int>("width");
        // Three languages, two themes and two widths make 12 pictures. The tag, such as
        // ar-dark-400, becomes part of the file name.
        for (const char *language : { "en", "vi", "ar" })
            for (bool dark : { false, true })
                for (int width : { 400, 1000 })
                    QTest::addRow("%s-%s-%d", language, dark ? "dark" : "light", width) << language << dark << width;
    }
    void gallery()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(int, width);
        CardsRig r; // sets English: the language follows
        l10n::setCurrentLanguage(language);
        setCoreLanguage(language);
        QApplication::setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        ThemeController::instance().setBrightness(dark ? Brightness::dark : Brightness::light);
        r.w.nav.resize(width, 1400);
        // The manifest must be in place before updates.init() fetches it, and the update cards are
        // built only after that has succeeded.
        r.h.service->account().setManifest(newerManifest);
        AppUpdates::Options o;
        // The same clock stamps the sent updates below, so their age does not depend on how long
        // the test takes.
        o.clock = &r.h.clock;
        o.manifestUrl = QUrl(r.h.service->baseUrl().toString() + QString::fromLatin1(fake::AccountArea::manifestPath));
        AppUpdates updates(std::move(o));
        QVERIFY(run(updates.init()));
        // The sent updates belong to the class and outlive each card and rig, so entries from an
        // earlier data row have to go first.
        ChildUpdateCard::clearSentUpdates();
        Device pc = r.device(pcId);
        // A long title and a full path as the process are there to strain the layout, above all at
        // width 400.
        pc.status.runningApps.append(RunningApp { "vlc.exe", "VLC media player with a rather long window title",
            "C:\\Program Files\\VideoLAN\\VLC\\vlc.exe" });
        auto *apps = r.w.hold(new RunningApps(*r.h.store, pc, true));
        auto *offline = r.w.hold(new RunningApps(*r.h.store, pc, false));
        Device phone = r.device(phoneId);
        phone.status.perms.insert("accessibility", false);
        phone.status.perms.insert("location", false);
        phone.status.warnings.append("accessibilityOff");
        auto *perms = r.w.hold(new MissingPerms(*r.h.store, phone));
        // The laptop waits for its update; another laptop's failed; the phone's store updates it.
        ChildUpdateCard::sentUpdates().insert(pcId, SentUpdate { r.h.clock.now(), true, QStringLiteral("r1") });
        auto *waiting = r.w.hold(new ChildUpdateCard(*r.h.store, pc, &updates));
        // A copy of the laptop under another id, so that its sent update and its state stay apart
        // from those of the waiting one.
        Device other = pc;
        other.id = QStringLiteral("dev-other");
        // The reported request r2 is the same as in the entry inserted next, so the failure
        // belongs to the update that was sent and not to an older one.
        other.status.upd = ChildUpdateState::fromJson(Json { { "state", "failed" }, { "req", "r2" },
            { "err", "download:HTTP 404" }, { "at", json::str(r.h.clock.now().toIso()) } });
        ChildUpdateCard::sentUpdates().insert(other.id, SentUpdate { r.h.clock.now(), true, QStringLiteral("r2") });
        auto *failed = r.w.hold(new ChildUpdateCard(*r.h.store, other, &updates));
        // No sent update is recorded for the phone, so this card shows its state before anything
        // was asked of it.
        auto *store = r.w.hold(new ChildUpdateCard(*r.h.store, r.device(phoneId), &updates));
        // Gives the event loop time to lay out and paint the new cards; sizes read sooner could be
        // out of date.
        QTest::qWait(20);
        QApplication::processEvents();
        const QString dir = QStringLiteral(HVT_CARDS_GALLERY_DIR);
        QDir().mkpath(dir);
        const QString name = QString::fromLatin1(QTest::currentDataTag());
        // Saved before the geometry checks, so the picture of a broken layout exists when one of
        // them fails.
        QVERIFY(r.w.nav.grab().save(dir + "/cards-" + name + ".png"));
        // Cleared here and not at the end, since a failing check below leaves the function early
        // and the entries would stay for later tests.
        ChildUpdateCard::clearSentUpdates();
        for (QWidget *card : std::initializer_list<QWidget *> { apps, offline, perms, waiting, failed, store }) {
            QVERIFY(card->isVisible());
            const QRect inside = card->rect();
            for (QWidget *child : card->findChildren<QWidget *>()) {
                if (!child->isVisible())
                    continue;
                // A child's position is relative to its direct parent, so it is mapped to the card
                // before comparing. Touching the card's edge still counts as inside.
                const QRect at(child->mapTo(card, QPoint(0, 0)), child->size());
                QVERIFY2(inside.contains(at), qPrintable(child->objectName() + " leaves its card in " + name));
                // Narrower than its size hint, a button would have to cut its label.
                if (auto *button = qobject_cast<QPushButton *>(child))
                    QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
            }
            for (QPushButton *button : card->findChildren<QPushButton *>()) {
                if (!button->isVisible())
                    continue;
                const QRect b(button->mapTo(card, QPoint(0, 0)), button->size());
                // Rectangles that only touch do not intersect: a label at 0 with width 300 covers
                // pixels 0 to 299, and a button starting at 300 is clear of it. Hidden labels may
                // lie anywhere.
                for (QLabel *label : card->findChildren<QLabel *>()) {
                    const QRect l(label->mapTo(card, QPoint(0, 0)), label->size());
                    QVERIFY2(!label->isVisible() || !b.intersects(l),
                        qPrintable(label->text() + " under " + button->text() + " in " + name));
                }
            }
        }
        // init() does not touch the theme, so the dark rows have to restore it here for what runs
        // next.
        ThemeController::instance().setBrightness(Brightness::light);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so moc's output for it has to be included
// below, after the full definition.
HVT_TEST_MAIN(TestDeviceCards)
#include "test_device_cards.moc"
