// The dashboard's widgets against the stand-in service: one-tap saves and what
// a failure shows, "Lock all" in one family, the power alerts sheet, the
// child-device language, the most-used sheet, view-only taps, the header
// card's buttons, and live updates that keep scroll, focus and the widget count.
#include "test_dashboard_view_support.h"
#include "test_main.h"

#include "dashboard/dashboard.h"
#include "dashboard/dashboard_actions.h"
#include "dashboard/dashboard_sections.h"
#include "dashboard/device_alerts.h"
#include "dashboard/hero_card.h"
#include "dashboard/power_notify_sheet.h"
#include "dashboard/quick_modes.h"
#include "dashboard/rule_grid.h"
#include "kit/bottom_sheet.h"
#include "kit/dialog.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/switch.h"
#include "kit/tappable.h"
#include "kit/time_ring.h"
#include "kit/ui_kit.h"
#include "net/policy_edits.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "kit/widgets.h"

using namespace hvt;
using namespace hvt::testing;

namespace {

// Must stay equal to the error text that DashHarness::refuseSaves puts in its 500 answer: the
// tests compare the snack bar with it, so what they prove is that the server's own words reach the
// user.
const QString serverDown = QStringLiteral("The server is down.");

// Looks the tile up through the body of the rules section and gives null when the dashboard has no
// such section. Tests call it again after a save instead of keeping the pointer, because the grid
// may have replaced the tile in the meantime.
FeatureCard *tileOf(Dashboard *dash, RuleTileKind kind)
{
    RuleGrid *grid = bodyOf<RuleGrid>(dash, DashCard::rules);
    return grid ? grid->tile(kind) : nullptr;
}

// A live chat message as the harness feeds it to the store. The id tells messages apart:
// headerButtonsByPlatform sends ids 1 and 2 and expects the button to read "Message (2)".
Json chatFromChild(const QString &deviceId, int id)
{
    return Json { { "t", "chat" },
        { "message",
            Json { { "id", id }, { "deviceId", json::str(deviceId) }, { "from", "child" }, { "text", "hi" } } } };
}

} // namespace

class TestDashboardWidgets : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Without animations a sheet, a page or a switch can be checked soon after the click that
    // moves it.
    void initTestCase() { setAnimationsEnabled(false); }
    // Expected texts are mostly English. A test that switches the language sets it back on its
    // last line, but a failed check returns before that line, so the reset here keeps one failure
    // from spreading to the next test.
    void init() { useLanguage(QStringLiteral("en")); }
    // Runs when the test's window and store are already gone, and lets what they left in the event
    // loop finish before the next test starts.
    void cleanup() { settle(); }

    // ---- one-tap saves ----

    void oneTapFailuresAreShown_data()
    {
        // The value is the key of a branch in the test below. A row whose key has no branch there
        // would tap nothing and fail while waiting for the snack.
        QTest::addColumn<QString>("control");
        QTest::newRow("web filter switch") << "web";
        QTest::newRow("games and apps switch") << "apps";
        QTest::newRow("lock button") << "lock";
        QTest::newRow("eye break") << "eyeBreak";
        QTest::newRow("mealtime") << "mealtime";
        QTest::newRow("lock all") << "lockAll";
        QTest::newRow("resume management") << "resume";
        QTest::newRow("child-device language") << "language";
    }

    // Every row fails the same way, with a 500 on the policy of d1, and differs in the control
    // that starts the save. This way a control that handles its own errors differently shows up as
    // one failing row.
    void oneTapFailuresAreShown()
    {
        QFETCH(QString, control);
        DashHarness h;
        const Instant now = h.clock.now();
        Device pc = liveDevice("d1", DevicePlatform::windows, now);
        // A pause that still has 30 minutes to run (1800 s) gives the header card the resume
        // button that the "resume" row taps.
        pc.status.pausedUntil = now.addSecs(1800);
        FamilyDoc doc;
        // Both devices belong to the child An, which gives the dashboard the child row with its
        // "Lock all" button. Saves of d2 are still accepted, so in that row one device succeeds,
        // one fails, and the failure must still be told.
        doc.devices = { pc, liveDevice("d2", DevicePlatform::android, now) };
        h.loadDoc(doc);
        h.refuseSaves(QStringLiteral("d1"));
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));

        if (control == "web")
            tileOf(dash, RuleTileKind::webFilter)->toggle()->click();
        else if (control == "apps")
            tileOf(dash, RuleTileKind::gamesAndApps)->toggle()->click();
        else if (control == "lock")
            heroOf(dash)->actionButton(HeroAction::lock)->click();
        else if (control == "eyeBreak")
            bodyOf<QuickModes>(dash, DashCard::quickModes)->card(QuickModeKind::eyeBreak)->surface()->click();
        else if (control == "mealtime")
            bodyOf<QuickModes>(dash, DashCard::quickModes)->card(QuickModeKind::mealtime)->surface()->click();
        else if (control == "lockAll")
            qobject_cast<ChildRow *>(dash->card(DashCard::childRow))->button()->click();
        else if (control == "resume")
            heroOf(dash)->resumeButton()->click();
        else if (control == "language") {
            // The tile opens the picker as a new route on top, and its choices are found by object
            // name: "language:" followed by the language code.
            tileOf(dash, RuleTileKind::language)->surface()->click();
            w.nav.topRoute()->findChild<Tappable *>(QStringLiteral("language:ar"))->click();
        }
        QTRY_COMPARE(w.snack(), serverDown);
        // Shows that the snack came from a save that really reached the server, and not from an
        // error raised before anything was sent.
        QVERIFY(!h.service->control().bodies("PUT", "/v1/devices/d1/policy").isEmpty());
    }

    void aFailureThatIsNoServerErrorIsShownToo_data()
    {
        // Tells apart the two moments at which a save can throw: while the function is being
        // called, with no task to await yet, or inside the task, where the exception comes out on
        // awaiting it. The code that starts the save has to catch both.
        QTest::addColumn<bool>("whileMade");
        QTest::addColumn<QString>("snack");
        QTest::newRow("lost connection") << false << "No internet connection. Please try again later.";
        QTest::newRow("thrown before the save starts") << true << "Your sign-in has expired. Please sign in again.";
    }

    void aFailureThatIsNoServerErrorIsShownToo()
    {
        QFETCH(bool, whileMade);
        QFETCH(QString, snack);
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { liveDevice("d1", DevicePlatform::ios, h.clock.now()) };
        h.loadDoc(doc);
        std::function<QCoro::Task<void>(FamilyStore &, const Device &)> save;
        if (whileMade) {
            // Not a coroutine: it throws before any task exists.
            save = [](FamilyStore &, const Device &) -> QCoro::Task<void> { throw SessionEnded(); };
        } else {
            // The co_return after the throw is what makes this lambda a coroutine, so the
            // exception is stored in the returned task. Without it the lambda would throw straight
            // from the call, and both rows would test the same path.
            save = [](FamilyStore &, const Device &) -> QCoro::Task<void> {
                // The host name in this text must not reach the user: the row expects the plain
                // sentence about the missing connection instead.
                throw NetworkError(3, QStringLiteral("Host 127.0.0.1 not found"));
                co_return;
            };
        }
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        // The tiles' one-tap saves all go through this.
        oneTapOnCurrent(dash, *h.store, QStringLiteral("d1"), save);
        QTRY_COMPARE(w.snack(), snack);
    }

    // One device goes through four saves in a row, and each step starts from the policy the step
    // before left behind, so the steps can't be reordered. The size of h.saved counts the PUTs
    // since loadDoc, which is why it runs from 1 to 4.
    void switchesAndButtonsSaveWhatTheyShow()
    {
        DashHarness h;
        // 22:10 local on the fake clock.
        h.clock.jump(localAt(2026, 1, 5, 22, 10).msecsSinceEpoch() - h.clock.now().msecsSinceEpoch());
        // Read after the jump, so that the device's last report and the expected lock times both
        // start from 22:10. The clock is set in local time because the cards print local hours.
        const Instant now = h.clock.now();
        Device pc = liveDevice("d1", DevicePlatform::windows, now);
        // Set together with the app filter, so that switching the games and apps tile off has an
        // install block to clear.
        pc.policy.install.block = true;
        pc.policy.apps.enabled = true;
        FamilyDoc doc;
        doc.devices = { pc };
        h.loadDoc(doc);
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));

        tileOf(dash, RuleTileKind::webFilter)->toggle()->click();
        QTRY_COMPARE(h.saved("d1").size(), 1);
        QVERIFY(h.saved("d1").last().web.enabled);

        // Lets the dashboard take in the saved policy before the next tap; the next tile is then
        // looked up anew in case the grid was rebuilt.
        settle();
        tileOf(dash, RuleTileKind::gamesAndApps)->toggle()->click(); // off: the install block goes too
        QTRY_COMPARE(h.saved("d1").size(), 2);
        QVERIFY(!h.saved("d1").last().apps.enabled);
        QVERIFY(!h.saved("d1").last().install.block);
        QVERIFY(h.saved("d1").last().web.enabled); // built on the store's newest copy

        settle();
        QuickModes *modes = bodyOf<QuickModes>(dash, DashCard::quickModes);
        // The eye break lasts an hour: 22:10 plus 3600 s is 23:10, the same moment that is checked
        // in the saved policy below.
        QCOMPARE(modes->card(QuickModeKind::eyeBreak)->subtitle(), QStringLiteral("Lock, unlocks at 23:10"));
        modes->card(QuickModeKind::eyeBreak)->surface()->click();
        QTRY_COMPARE(h.saved("d1").size(), 3);
        QCOMPARE(*h.saved("d1").last().lockedUntil, now.addSecs(3600));
        // A timed lock is stored in lockedUntil alone. Setting lockedNow as well would leave the
        // device locked after the hour is over.
        QVERIFY(!h.saved("d1").last().lockedNow);

        // The timed lock now shows the way out first, and the lock button reads "Unlock".
        settle();
        QCOMPARE(modes->modes().first().kind, QuickModeKind::lockedUntil);
        QCOMPARE(modes->card(QuickModeKind::lockedUntil)->title(), QStringLiteral("Locked until 23:10"));
        RoundAction *lock = heroOf(dash)->actionButton(HeroAction::lock);
        QCOMPARE(lock->label(), QStringLiteral("Unlock"));
        // The lock button waits for the quick mode's save to be answered.
        QTRY_VERIFY(lock->isEnabled());
        QCOMPARE(heroOf(dash)->lines().first(), QStringLiteral("Locked until 23:10"));
        lock->click();
        // Unlocking has to clear the end time too. With lockedNow false but lockedUntil still at
        // 23:10 the device would stay locked.
        QTRY_COMPARE(h.saved("d1").size(), 4);
        QVERIFY(!h.saved("d1").last().lockedNow);
        QVERIFY(!h.saved("d1").last().lockedUntil);
    }

    // What is blocked and until when stays readable on its quick-mode card:
    // a long title takes a second line instead of losing its end.
    void blockedModeCardShowsItsWholeLine_data()
    {
        // The languages give the title different lengths and word breaks, and Arabic also runs
        // from right to left.
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("vi") << "vi";
        QTest::newRow("ar") << "ar";
    }
    void blockedModeCardShowsItsWholeLine()
    {
        QFETCH(QString, language);
        DashHarness h;
        // Set before the dashboard is built, so that its texts are made in this language from the
        // start.
        useLanguage(language);
        const Instant now = h.clock.now();
        FamilyDoc doc;
        doc.devices = { liveDevice("d1", DevicePlatform::windows, now) };
        h.loadDoc(doc);
        // A narrow window leaves the card little room, which is what forces a long title to wrap.
        DashWindow w(420, 900);
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        // Puts the blocks in place for 90 minutes and waits for the save to finish. The card
        // looked up below belongs to that state and is there once the dashboard has refreshed.
        run(applyBlocks(*h.store, *h.current(QStringLiteral("d1")), true, true, now.addSecs(90 * 60)));
        settle();
        ModeCard *card = bodyOf<QuickModes>(dash, DashCard::quickModes)->card(QuickModeKind::blocked);
        QVERIFY(card);
        // Relies on the title being the first Label in the card; a label added ahead of it would
        // be measured instead.
        Label *title = card->findChildren<Label *>().first();
        // The label keeps its wrapped lines in its text, split by line feeds. Each line must fit
        // the label's width, and the lines joined by spaces must give the whole title again, so
        // neither clipping nor an ellipsis can pass.
        const QStringList lines = title->text().split(u'\n');
        for (const QString &line : lines)
            QVERIFY2(QFontMetrics(title->font()).horizontalAdvance(line) <= title->width(), qPrintable(line));
        QCOMPARE(lines.join(u' '), card->title());
        // The end of the block is the part a shortened title would lose first, so it is checked by
        // itself.
        QVERIFY(card->title().contains(hhmm(now.addSecs(90 * 60))));
        useLanguage(QStringLiteral("en"));
    }

    // The quick modes stand in one even row: a long subtitle (German "Internet
    // und Spiele blockiert, Gerät bleibt nutzbar") is cut on its card, not
    // given a taller card with an empty second title line, and no card
    // reaches below the strip.
    void quickModeCardsStandEven_data()
    {
        QTest::addColumn<QString>("language");
        for (const char *language : { "en", "de", "ja", "ru", "ar" })
            QTest::newRow(language) << language;
    }
    void quickModeCardsStandEven()
    {
        QFETCH(QString, language);
        DashHarness h;
        useLanguage(language);
        const Instant now = h.clock.now();
        FamilyDoc doc;
        Device pc = liveDevice("d1", DevicePlatform::windows, now);
        pc.status.features.append(QStringLiteral("quickBlock"));
        doc.devices = { pc };
        h.loadDoc(doc);
        DashWindow w(1280, 900);
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        settle();
        QuickModes *modes = bodyOf<QuickModes>(dash, DashCard::quickModes);
        ModeCard *study = modes->card(QuickModeKind::study);
        QVERIFY(study);
        // A line feed here would mean that the title was given a second line. This card then
        // serves as the measure for the height of all the others.
        QVERIFY(!study->findChildren<Label *>().first()->text().contains(u'\n'));
        for (const QuickMode &mode : modes->modes()) {
            ModeCard *card = modes->card(mode.kind);
            QCOMPARE(card->height(), study->height());
            // Maps the card's bottom edge into the viewport. A card 120 high that starts at 8 ends
            // at 128, so the viewport must be at least 128 high or the card would be cut off.
            QVERIFY(card->mapTo(modes->viewport(), QPoint(0, card->height())).y() <= modes->viewport()->height());
        }
        useLanguage(QStringLiteral("en"));
    }

    // A lock on its way says so until the server answers. A refusal puts the
    // server's rules back; an answer that never came (a fault without a word,
    // a time limit) leaves the card saying that the result is not known
    // until the family read again shows what the server holds.
    void aLockOnItsWayShowsAsPending_data()
    {
        // Both rows answer with status 500; the body makes the difference. With an error text the
        // server has plainly refused, while an empty body leaves open whether the lock was stored.
        QTest::addColumn<QByteArray>("answer"); // the held request's answer body, with status 500
        QTest::addColumn<bool>("known");
        QTest::newRow("refused") << QByteArray(R"({"error":"No"})") << true;
        QTest::newRow("result not known") << QByteArray() << false;
    }
    void aLockOnItsWayShowsAsPending()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, known);
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { liveDevice("d1", DevicePlatform::windows, h.clock.now()) };
        h.loadDoc(doc);
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        Hero *hero = heroOf(dash);
        // The card as the server holds it: its headline, the time in the ring, the caption.
        const auto shown = [hero] {
            RoundAction *lock = hero->actionButton(HeroAction::lock);
            // The whole look of the card becomes one list of strings, so a single comparison
            // covers it and a failure shows which part differs. The ring's share is rounded to two
            // decimals, so 0.333 counts as "0.33".
            return QStringList { hero->lines().first(), hero->centreText(),
                QString::number(hero->ring()->drawnShare(), 'f', 2), lock->label(),
                lock->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled") };
        };
        // Free or locked, the card's colour is a green or a brown; not knowing is grey.
        const auto saturation
            = [hero] { return hero->grab().toImage().pixelColor(hero->width() / 2, 3).hsvSaturationF(); };
        const QStringList before = shown();
        QCOMPARE(before.at(3), QStringLiteral("Lock now"));
        // Judges the colour by one pixel near the top edge, at half the card's width. Above 0.5
        // counts as coloured and below 0.3 as grey; the gap keeps small changes of shade from
        // turning the result.
        QVERIFY(saturation() > 0.5);
        const QString policy = QStringLiteral("/v1/devices/d1/policy");
        // Has to come before the click, or the save could be answered before the pending headline
        // is looked at.
        h.service->control().hold(policy, "PUT");
        hero->actionButton(HeroAction::lock)->click();
        QTRY_COMPARE(hero->lines().first(), QStringLiteral("Locked by parent · Waiting for reply"));
        // While the first save is unanswered a second tap must not be able to send another one.
        QVERIFY(!hero->actionButton(HeroAction::lock)->isEnabled());
        QTRY_COMPARE(h.service->control().held(policy), 1);
        // Set before the save is released: the unknown result starts a new family read, and if
        // that were answered at once the unknown state could be gone before it is checked.
        h.service->control().hold(QStringLiteral("/v1/family"), "GET"); // the read again waits
        h.service->control().release(policy, 500, answer);
        const QString unknown = QStringLiteral("The server didn't confirm whether this worked. The app shows the "
                                               "result as soon as the server reports it.");
        // Not known, the whole card says so: no time figure, an empty ring, and
        // a lock button that claims neither state and waits for the answer.
        const QStringList notKnown { unknown, QString(), QStringLiteral("0.00"), QStringLiteral("Waiting for reply"),
            QStringLiteral("disabled") };
        QTRY_COMPARE(shown(), known ? before : notKnown);
        QCOMPARE(hero->state().known, known);
        // Checks both directions: a refused lock must not leave the card grey, and an unknown one
        // must.
        QCOMPARE(saturation() < 0.3, !known);
        if (known) {
            settle();
            // The settle before this gives an unwanted read time to arrive, so that zero really
            // means none was sent.
            QCOMPARE(h.service->control().held(QStringLiteral("/v1/family")), 0); // nothing to read again
            return;
        }
        QTRY_COMPARE(h.service->control().held(QStringLiteral("/v1/family")), 1);
        // Answers with the document from the start of the test, in which d1 is not locked, so the
        // card has to return to exactly the look it had before the tap.
        h.service->control().release(QStringLiteral("/v1/family"), 200, doc.body());
        QTRY_COMPARE(shown(), before);
        QVERIFY(saturation() > 0.5);
    }

    void lockAllActsOnTheChildsOwnFamily_data()
    {
        // The columns are the device whose dashboard is open, the devices that "Lock all" must
        // save, and those it must leave alone. The two rows mirror each other, so each family is
        // once the target and once the bystander.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QStringList>("locked");
        QTest::addColumn<QStringList>("untouched");
        QTest::newRow("own family") << "d1" << QStringList { "d1", "d2" } << QStringList { "d3", "d4" };
        QTest::newRow("shared family") << "d3" << QStringList { "d3", "d4" } << QStringList { "d1", "d2" };
    }

    void lockAllActsOnTheChildsOwnFamily()
    {
        QFETCH(QString, shown);
        QFETCH(QStringList, locked);
        QFETCH(QStringList, untouched);
        DashHarness h;
        const Instant now = h.clock.now();
        Device pc = liveDevice("d1", DevicePlatform::windows, now);
        Device phone = liveDevice("d2", DevicePlatform::android, now);
        // One device of the pair is locked already, so the row must still offer "Lock all" while
        // the other one is free. The tap saves this phone as well: the loop below waits for one
        // save from each device.
        phone.policy.lockedNow = true;
        // Another family shares its own child named An, with two devices.
        Device otherPc = liveDevice("d3", DevicePlatform::windows, now);
        Device otherPhone = liveDevice("d4", DevicePlatform::android, now);
        // All four devices have a child named An, so grouping by name alone would count four
        // devices and lock both families. The family id is what separates them.
        otherPc.familyId = otherPhone.familyId = QStringLiteral("fam-b");
        FamilyDoc doc;
        doc.devices = { pc, phone, otherPc, otherPhone };
        // Shared with the full role and no list of permissions, so the user may lock devices there
        // too.
        doc.shared.append({ QStringLiteral("fam-b"), false, std::nullopt });
        h.loadDoc(doc);
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, shown);
        auto *row = qobject_cast<ChildRow *>(dash->card(DashCard::childRow));
        QCOMPARE(row->text(), QStringLiteral("An has 2 devices"));
        QCOMPARE(row->button()->text(), QStringLiteral("Lock all"));
        row->button()->click();
        for (const QString &id : locked) {
            QTRY_COMPARE(h.saved(id).size(), 1);
            QVERIFY(h.saved(id).last().lockedNow);
        }
        // Gives a save that was wrongly sent to the other family time to arrive before its absence
        // is checked.
        settle();
        for (const QString &id : untouched)
            QVERIFY(h.saved(id).isEmpty());
        QCOMPARE(row->button()->text(), QStringLiteral("Unlock all"));
    }

    // The pointer stays on the switch it flipped; the tiles hold still, the
    // refused switch does not.
    void refusedTileSwitchGoesBackUnderThePointer()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { liveDevice("d1", DevicePlatform::windows, h.clock.now()) };
        h.loadDoc(doc);
        h.refuseSaves(QStringLiteral("d1"));
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        FeatureCard *web = tileOf(dash, RuleTileKind::webFilter);
        QVERIFY(web && web->toggle() && !web->toggle()->isChecked());
        // With the pointer over it the grid holds its tiles still, so the refused change can't be
        // undone by a rebuilt tile and the switch itself has to move back.
        pointerOver(bodyOf<RuleGrid>(dash, DashCard::rules), true);
        web->toggle()->click();
        QVERIFY(web->toggle()->isChecked()); // pending, shown at once
        QTRY_COMPARE(w.snack(), serverDown);
        // The store has dropped the refused change by the time the snack is up; the switch follows
        // later, with the dashboard's refresh.
        QVERIFY(!h.current(QStringLiteral("d1"))->policy.web.enabled);
        // The snack bar and the dashboard's coalesced refresh come on turns of
        // the loop whose order is not fixed: the switch goes back on the refresh.
        QTRY_VERIFY_WITH_TIMEOUT(!web->toggle()->isChecked(), 5000);
        QCOMPARE(tileOf(dash, RuleTileKind::webFilter), web); // still the tile under the pointer
        // Also sends the leave event, which ends the hold while the grid still exists.
        pointerOver(bodyOf<RuleGrid>(dash, DashCard::rules), false);
    }

    // ---- power alerts ----

    void powerSheetRollsBackOnFailure()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { liveDevice("d1", DevicePlatform::android, h.clock.now()) };
        h.loadDoc(doc);
        h.refuseSaves(QStringLiteral("d1"));
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        tileOf(dash, RuleTileKind::powerAlerts)->surface()->click();
        auto *sheet = w.nav.topRoute()->findChild<PowerNotifySheet *>();
        QVERIFY(sheet);
        sheet->offSwitch()->click();
        // Checked straight after the click, before the event loop can deliver the server's answer:
        // the sheet shows the choice first and takes it back later.
        QVERIFY(sheet->off()); // moves at once
        QTRY_COMPARE(w.snack(), serverDown);
        // The device started with neither alert on, so both the sheet's state and its two switches
        // have to return to off, and not just the one that was tapped.
        QVERIFY(!sheet->on() && !sheet->off());
        QVERIFY(!sheet->offSwitch()->isChecked() && !sheet->onSwitch()->isChecked());
    }

    // The sheet is opened first and the policy changes behind it. A sheet that saved the copy it
    // was opened with would switch the web filter off again without a word.
    void powerSheetSavesOnTheNewestCopy()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { liveDevice("d1", DevicePlatform::windows, h.clock.now()) };
        h.loadDoc(doc);
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        tileOf(dash, RuleTileKind::powerAlerts)->surface()->click();
        auto *sheet = w.nav.topRoute()->findChild<PowerNotifySheet *>();
        // Meanwhile the web filter was switched on.
        const Device now = *h.current("d1");
        // This save is the first PUT and is finished before the switch is tapped, so the sheet's
        // own save is the second.
        run(h.store->policyOps().savePolicy(now, now.policy.copyWith([](Policy &p) { p.web.enabled = true; })));
        sheet->onSwitch()->click();
        QTRY_COMPARE(h.saved("d1").size(), 2);
        const Policy last = h.saved("d1").last();
        QVERIFY(last.notifyPowerOn && !last.notifyPowerOff && last.web.enabled);
        settle();
        QCOMPARE(tileOf(dash, RuleTileKind::powerAlerts)->surface()->accessibleDescription(),
            QStringLiteral("When turned on"));
    }

    // ---- child-device language ----

    void languagePickerClearVersusDismiss()
    {
        // Closing the picker and choosing to have no language must not be mixed up: the first
        // sends nothing, the second sends a policy without a language. Starting from "vi" makes
        // the two outcomes differ.
        DashHarness h;
        Device pc = liveDevice("d1", DevicePlatform::windows, h.clock.now());
        pc.policy.language = QStringLiteral("vi");
        FamilyDoc doc;
        doc.devices = { pc };
        h.loadDoc(doc);
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        FeatureCard *tile = tileOf(dash, RuleTileKind::language);
        QCOMPARE(tile->surface()->accessibleDescription(), QString::fromUtf8("Tiếng Việt"));

        tile->surface()->click();
        QCOMPARE(w.nav.depth(), 2);
        QTest::keyClick(w.nav.topRoute(), Qt::Key_Escape);
        QTRY_COMPARE(w.nav.depth(), 1);
        // Waits before checking that nothing was saved, so that a late request would be noticed.
        settle();
        QVERIFY(h.saved("d1").isEmpty());
        QCOMPARE(h.current("d1")->policy.language, std::optional<QString>("vi"));

        tileOf(dash, RuleTileKind::language)->surface()->click();
        // The choice that clears the setting has the same object name prefix as the others, with
        // no code after the colon.
        auto *first = w.nav.topRoute()->findChild<Tappable *>(QStringLiteral("language:"));
        QVERIFY(first);
        first->click();
        QTRY_COMPARE(h.saved("d1").size(), 1);
        const QList<QByteArray> bodies = h.service->control().bodies("PUT", "/v1/devices/d1/policy");
        // Looks at the raw body, since the key has to be missing altogether; a null under the same
        // key would fail here.
        QVERIFY(!json::parse(bodies.last()).contains("language"));

        settle();
        tileOf(dash, RuleTileKind::language)->surface()->click();
        w.nav.topRoute()->findChild<Tappable *>(QStringLiteral("language:ar"))->click();
        QTRY_COMPARE(h.saved("d1").size(), 2);
        QCOMPARE(h.saved("d1").last().language, std::optional<QString>("ar"));
    }

    // ---- most-used apps ----

    void mostUsedSameNamesOpenTheFirstId()
    {
        DashHarness h;
        // A custom app with the same name as the catalogue's "Roblox" but another id. The sheet
        // works by name, so both rows lead to the same app.
        Device pc = liveDevice("d1", DevicePlatform::windows, h.clock.now());
        KnownApp twin;
        twin.id = QStringLiteral("x1");
        twin.storedName = QStringLiteral("Roblox");
        twin.isGame = false;
        twin.windowsProcesses = { QStringLiteral("x1.exe") };
        pc.policy.apps.customApps = { twin };
        // Given in the order 10, 50, while the card lists the most used first: row 0 is the
        // catalogue's app with 50 minutes.
        pc.status.todayTopApps = { { QStringLiteral("x1"), 10 }, { QStringLiteral("roblox"), 50 } };
        FamilyDoc doc;
        doc.devices = { pc };
        h.loadDoc(doc);
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        auto *card = bodyOf<QWidget>(dash, DashCard::mostUsed);
        const QList<Tappable *> rows = card->findChildren<Tappable *>();
        QCOMPARE(rows.size(), 2);
        rows.at(0)->click(); // the 50-minute "Roblox": the catalogue's
        auto *block = w.nav.topRoute()->findChild<Tappable *>(QStringLiteral("appAction:block"));
        QVERIFY(block);
        block->click();
        QTRY_COMPARE(h.saved("d1").size(), 1);
        const Policy saved = h.saved("d1").last();
        // The first "Roblox" of the map is the custom x1; nothing new is added.
        QCOMPARE(saved.apps.blockedApps, TextSet { QStringLiteral("x1") });
        QCOMPARE(saved.apps.customApps.size(), 1);
        QTRY_COMPARE(w.snack(), QStringLiteral("Blocked Roblox."));
    }

    void blockingACatalogueAppAddsNoCustomApp()
    {
        DashHarness h;
        Device pc = liveDevice("d1", DevicePlatform::windows, h.clock.now());
        // One app the catalogue knows and one it doesn't. Sorted by minutes, row 0 is "roblox"
        // (41) and row 1 is "game.exe" (12).
        pc.status.todayTopApps = { { QStringLiteral("roblox"), 41 }, { QStringLiteral("game.exe"), 12 } };
        FamilyDoc doc;
        doc.devices = { pc };
        h.loadDoc(doc);
        DashWindow w;
        const StandInRulePages rules;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"), {}, &rules);
        auto *card = bodyOf<QWidget>(dash, DashCard::mostUsed);
        card->findChildren<Tappable *>().at(0)->click();
        w.nav.topRoute()->findChild<Tappable *>(QStringLiteral("appAction:block"))->click();
        QTRY_COMPARE(h.saved("d1").size(), 1);
        QCOMPARE(h.saved("d1").last().apps.blockedApps, TextSet { QStringLiteral("roblox") });
        // A catalogue app is blocked by its id alone. The app filter also has to be on in the same
        // save, together with the blocked list.
        QVERIFY(h.saved("d1").last().apps.customApps.isEmpty());
        QVERIFY(h.saved("d1").last().apps.enabled);

        // A program the catalogue does not know becomes a custom app.
        settle();
        // The card is kept across the refresh, but its rows are looked up again, because they may
        // have been rebuilt after the save.
        card->findChildren<Tappable *>().at(1)->click();
        w.nav.topRoute()->findChild<Tappable *>(QStringLiteral("appAction:block"))->click();
        QTRY_COMPARE(h.saved("d1").size(), 2);
        QCOMPARE(h.saved("d1").last().apps.customApps.size(), 1);
        // The reported program name itself becomes the id, which ties the new custom app to the
        // usage the device reports.
        QCOMPARE(h.saved("d1").last().apps.customApps.first().id, QStringLiteral("game.exe"));

        // A blocked app offers no "Block"; a failed block shows the server's message.
        settle();
        card->findChildren<Tappable *>().at(0)->click();
        QVERIFY(!w.nav.topRoute()->findChild<Tappable *>(QStringLiteral("appAction:block")));
        QVERIFY(w.nav.topRoute()->findChild<Tappable *>(QStringLiteral("appAction:limit")));
        QTest::keyClick(w.nav.topRoute(), Qt::Key_Escape);
        QTRY_COMPARE(w.nav.depth(), 1);
    }

    // Blocking starts from a sheet and not from a tile or button, so the path of its error to the
    // snack bar is tested separately.
    void failedBlockShowsTheServersMessage()
    {
        DashHarness h;
        Device pc = liveDevice("d1", DevicePlatform::windows, h.clock.now());
        pc.status.todayTopApps = { { QStringLiteral("roblox"), 41 } };
        FamilyDoc doc;
        doc.devices = { pc };
        h.loadDoc(doc);
        h.refuseSaves(QStringLiteral("d1"));
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        bodyOf<QWidget>(dash, DashCard::mostUsed)->findChildren<Tappable *>().at(0)->click();
        w.nav.topRoute()->findChild<Tappable *>(QStringLiteral("appAction:block"))->click();
        QTRY_COMPARE(w.snack(), serverDown);
    }

    // ---- taps and view-only ----

    void tileTapsOpenPagesOrTellViewOnlyMembers()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { liveDevice("d1", DevicePlatform::windows, h.clock.now()) };
        // The role applies to the user's own family, so d1 is read-only although it is not shared
        // by anyone.
        doc.role = QStringLiteral("view");
        h.loadDoc(doc);
        {
            // In a scope of its own, so that this window and its dashboard are gone before the
            // second one is opened on the same store.
            DashWindow bare;
            Dashboard *without = showDashboard(bare, h, QStringLiteral("d1"));
            QVERIFY(!tileOf(without, RuleTileKind::webFilter)->surface()->isInteractive()); // no rule pages
        }
        const StandInRulePages rules;
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"), {}, &rules);
        QVERIFY(!tileOf(dash, RuleTileKind::webFilter)->toggle()); // a badge for a view-only member
        tileOf(dash, RuleTileKind::screenTime)->surface()->click();
        // The tile stays tappable and explains itself. The empty list of asked pages shows that
        // the tap was stopped before a page was built, and not just before it was shown.
        QCOMPARE(w.snack(), l10n::texts().banChiCoQuyenXem());
        QCOMPARE(w.nav.depth(), 1);
        QCOMPARE(rules.asked, QStringList());
        // These two tiles open sheets that the dashboard makes itself, without the rule pages, so
        // they need their own check that a view-only member gets nothing opened.
        tileOf(dash, RuleTileKind::powerAlerts)->surface()->click();
        QCOMPARE(w.nav.depth(), 1);
        tileOf(dash, RuleTileKind::language)->surface()->click();
        settle();
        QCOMPARE(w.nav.depth(), 1);
        QVERIFY(qobject_cast<NoteCard *>(dash->card(DashCard::viewOnlyNote)));
        QVERIFY(!dash->card(DashCard::quickModes));
        // A view-only member gets no header buttons at all, where the tiles remain and answer with
        // a message.
        QVERIFY(heroOf(dash)->actions().isEmpty());
    }

    void tileOpensItsPageForAnEditor()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { liveDevice("d1", DevicePlatform::windows, h.clock.now()) };
        h.loadDoc(doc);
        const StandInRulePages rules;
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"), {}, &rules);
        tileOf(dash, RuleTileKind::downtime)->surface()->click();
        // The downtime tile leads to the schedules page; the recorded name shows both the page and
        // the device it was asked for.
        QCOMPARE(rules.asked, QStringList { QStringLiteral("schedules:d1") });
        QCOMPARE(w.nav.depth(), 2);
    }

    void addDeviceLinkAndSharedNote()
    {
        DashHarness h;
        const Instant now = h.clock.now();
        // The spaces around the name are deliberate: the button's text and the name handed to the
        // add-device page must both be the trimmed "An".
        Device own = liveDevice("d1", DevicePlatform::windows, now, QStringLiteral(" An "));
        Device shared = liveDevice("d2", DevicePlatform::windows, now, QStringLiteral("Khang"));
        shared.familyId = QStringLiteral("fam-b");
        FamilyDoc doc;
        doc.devices = { own, shared };
        doc.shared.append({ QStringLiteral("fam-b"), false, std::nullopt });
        h.loadDoc(doc);
        const StandInMemberPages members;
        {
            DashWindow w;
            Dashboard *dash = showDashboardWith(w, h, QStringLiteral("d1"), { .members = &members });
            auto *link = qobject_cast<AddDeviceLink *>(dash->card(DashCard::addDevice));
            QCOMPARE(link->button()->text(), QStringLiteral("Add device · An"));
            link->button()->click();
            QCOMPARE(members.addDeviceFor, QList<std::optional<QString>> { QStringLiteral("An") });
            QCOMPARE(w.nav.depth(), 2);
        }
        DashWindow w;
        Dashboard *dash = showDashboardWith(w, h, QStringLiteral("d2"), { .members = &members });
        QVERIFY(!dash->card(DashCard::addDevice)); // not for a shared family's child
        // The device carries no sharedBy name, so the note falls back to "?". The owner name in
        // the family's shared entry is not used for it.
        QCOMPARE(
            qobject_cast<NoteCard *>(dash->card(DashCard::sharedNote))->text(), QStringLiteral("Shared with you by ?"));
    }

    void requestAlertOpensTheRequestsTab()
    {
        DashHarness h;
        const Instant now = h.clock.now();
        Device pc = liveDevice("d1", DevicePlatform::windows, now);
        // A pause of ten minutes adds a second alert next to the request. The request must come
        // first, and it alone can be tapped.
        pc.status.pausedUntil = now.addSecs(600);
        FamilyDoc doc;
        doc.devices = { pc };
        doc.requests.append(Json { { "id", "r1" }, { "device_id", "d1" }, { "minutes", 30 } });
        h.loadDoc(doc);
        // Declared before the window because the dashboard's callback refers to it and must not
        // outlive it.
        int opened = 0;
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"), [&opened] { ++opened; });
        const QList<AlertCard *> cards = dash->card(DashCard::alerts)->findChildren<AlertCard *>();
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards.at(0)->alert().kind, AlertKind::request);
        cards.at(0)->surface()->click();
        QCOMPARE(opened, 1);
        QVERIFY(!cards.at(1)->surface()->isInteractive());
    }

    // ---- header card ----

    void headerButtonsByPlatform_data()
    {
        // The enum travels as an int and is cast back in the test. Labels are compared as an
        // ordered list, so the order of the buttons counts as well as their presence.
        QTest::addColumn<int>("platform");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("iPhone") << int(DevicePlatform::ios) << QStringList { "Lock now", "Add time", "Message (2)" };
        // All rows report the same features, chat and camera, and get the same session pages, so
        // the differences come from the platform alone: here there is no message button although
        // chat is reported.
        QTest::newRow("Android") << int(DevicePlatform::android)
                                 << QStringList { "Lock now", "Add time", "Camera", "Screen off" };
        QTest::newRow("Mac") << int(DevicePlatform::macos)
                             << QStringList { "Lock now", "Add time", "Message (2)", "Camera", "Control", "Shut down" };
    }

    // The header card's session buttons open the pages they were given, for this device.
    void headerButtonsOpenTheSessionPages()
    {
        DashHarness h;
        Device d = liveDevice("d1", DevicePlatform::macos, h.clock.now());
        // Chat and camera need to be reported for their buttons to appear; the remote button is
        // expected on this Mac without a feature of its own in the list.
        d.status.features = { QStringLiteral("chat"), QStringLiteral("camera") };
        FamilyDoc doc;
        doc.devices = { d };
        h.loadDoc(doc);
        const StandInSessionPages sessions;
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"), {}, nullptr, &sessions);
        for (HeroAction action : { HeroAction::message, HeroAction::camera, HeroAction::remote }) {
            RoundAction *button = heroOf(dash)->actionButton(action);
            QVERIFY(button);
            button->click();
            QTRY_COMPARE(w.nav.depth(), 2);
            // Each page is closed again before the next tap, so that a depth of 2 means this tap
            // opened a page and not that an earlier one stayed open.
            w.nav.pop();
            QTRY_COMPARE(w.nav.depth(), 1);
        }
        QCOMPARE(sessions.asked,
            (QStringList { QStringLiteral("chat:d1"), QStringLiteral("camera:d1"), QStringLiteral("remote:d1") }));
    }

    void headerButtonsByPlatform()
    {
        QFETCH(int, platform);
        QFETCH(QStringList, labels);
        DashHarness h;
        Device d = liveDevice("d1", DevicePlatform(platform), h.clock.now());
        d.status.features = { QStringLiteral("chat"), QStringLiteral("camera") };
        FamilyDoc doc;
        doc.devices = { d };
        h.loadDoc(doc);
        const StandInSessionPages sessions;
        // Both messages arrive before the dashboard is built, so the count has to come from what
        // the store holds and not from messages the card saw itself.
        h.live(chatFromChild("d1", 1));
        h.live(chatFromChild("d1", 2));
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"), {}, nullptr, &sessions);
        QStringList shown;
        for (RoundAction *b : heroOf(dash)->findChildren<RoundAction *>())
            shown.append(b->label());
        QCOMPARE(shown, labels);
    }

    void shutDownAsksFirst()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { liveDevice("d1", DevicePlatform::android, h.clock.now()) };
        h.loadDoc(doc);
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        // On Android the button reads "Screen off", yet the command it sends is of type
        // "shutdown", as the last check shows.
        heroOf(dash)->actionButton(HeroAction::screenOff)->click();
        QTRY_COMPARE(w.nav.depth(), 2);
        bool titled = false;
        // The question names the device: makeDevice calls it "d1 device". The labels have no
        // object names to go by, so the text is searched for.
        for (QLabel *l : w.nav.topRoute()->findChildren<QLabel *>())
            titled |= l->text() == QStringLiteral("Turn off the screen of d1 device?");
        QVERIFY(titled);
        QTest::keyClick(w.nav.topRoute(), Qt::Key_Escape); // no: nothing is sent
        QTRY_COMPARE(w.nav.depth(), 1);
        settle();
        QVERIFY(h.service->control().bodies("POST", "/v1/devices/d1/command").isEmpty());
        // The same button must ask again after a refusal, and only the OK button sends the
        // command, once.
        heroOf(dash)->actionButton(HeroAction::screenOff)->click();
        QTRY_COMPARE(w.nav.depth(), 2);
        for (QPushButton *b : w.nav.topRoute()->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("OK"))
                b->click();
        QTRY_COMPARE(h.service->control().bodies("POST", "/v1/devices/d1/command").size(), 1);
        const Json sent = json::parse(h.service->control().bodies("POST", "/v1/devices/d1/command").first());
        QVERIFY(sent["type"] == "shutdown");
    }

    void addTimeGrantsOnTheCurrentCopy()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { liveDevice("d1", DevicePlatform::windows, h.clock.now()) };
        h.loadDoc(doc);
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        // A real click: nothing drawn over the round button takes it.
        RoundAction *add = heroOf(dash)->actionButton(HeroAction::addTime);
        const QPoint centre = add->rect().center();
        // Finds the topmost widget at the button's centre. It must be the button or something
        // inside it; if not, the failure message names what lies on top.
        QWidget *top = add->window()->childAt(add->mapTo(add->window(), centre));
        QVERIFY2(top == add || add->isAncestorOf(top),
            qPrintable(top ? top->metaObject()->className() + QStringLiteral(" ") + top->objectName()
                           : QStringLiteral("none")));
        // Sent to the window and not to the button, so it passes through the normal hit test. A
        // click() on the button would work even with another widget covering it.
        QTest::mouseClick(add->window()->windowHandle(), Qt::LeftButton, {}, add->mapTo(add->window(), centre));
        QTRY_VERIFY(qobject_cast<BottomSheetRoute *>(w.nav.topRoute()));
        Chip *thirty = nullptr;
        // The chip is picked by its "minutes" property, which doesn't depend on how the amount is
        // written.
        for (Chip *c : w.nav.topRoute()->findChildren<Chip *>())
            if (c->property("minutes").toInt() == 30)
                thirty = c;
        thirty->click();
        QTRY_COMPARE(h.saved("d1").size(), 1);
        QCOMPARE(h.saved("d1").last().bonusMin, 30);
        settle();
        // The granted time has to show on the card's second line, in the same format the app uses
        // for minutes, and not just in the saved policy.
        QVERIFY(heroOf(dash)->lines().at(1).contains(QStringLiteral("(incl. ") + formatMinutes(30)));
    }

    void staleIphonePeeksAtMostEveryFiveMinutes()
    {
        DashHarness h;
        Device phone = makeDevice("d1", DevicePlatform::ios);
        // Half an hour without a report and no connection make the phone stale, which is why this
        // test starts from makeDevice and not liveDevice.
        phone.status.lastSeen = h.clock.now().addSecs(-30 * 60);
        phone.status.connected = false;
        FamilyDoc doc;
        doc.devices = { phone };
        h.loadDoc(doc);
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        // Together with building the dashboard this gives six occasions to ask the phone for a
        // report, of which one may lead to a request.
        for (int i = 0; i < 5; ++i)
            dash->setDevice(*h.current("d1"));
        settle();
        QTRY_COMPARE(h.service->control().bodies("POST", "/v1/devices/d1/peek").size(), 1);
        // 301,000 ms, one second past the five-minute limit. The update that follows is the
        // occasion for the second request.
        h.clock.advance(5 * 60'000 + 1000);
        dash->setDevice(*h.current("d1"));
        QTRY_COMPARE(h.service->control().bodies("POST", "/v1/devices/d1/peek").size(), 2);
    }

    // ---- live updates ----

    void liveUpdatesKeepScrollFocusAndWidgetCount()
    {
        DashHarness h;
        const Instant now = h.clock.now();
        Device pc = liveDevice("d1", DevicePlatform::windows, now);
        pc.status.todayTopApps = { { QStringLiteral("roblox"), 41 }, { QStringLiteral("zalo"), 22 } };
        pc.status.runningApps = { RunningApp { "roblox", "Roblox", "RobloxPlayerBeta.exe" } };
        FamilyDoc doc;
        doc.devices = { pc, liveDevice("d2", DevicePlatform::android, now) };
        h.loadDoc(doc);
        // Small enough for the cards to overflow by more than 200 pixels, which the scroll
        // position below needs.
        DashWindow w(400, 600);
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        QScrollBar *bar = dash->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 200);
        bar->setValue(200);
        RoundAction *lock = heroOf(dash)->actionButton(HeroAction::lock);
        lock->setFocus(Qt::TabFocusReason);
        settle();
        // Counted after settling, when the dashboard is complete, so that widgets still being made
        // at the start don't hide later growth.
        const qsizetype widgets = QApplication::allWidgets().size();

        Device next = *h.current("d1");
        // The values change in ways that keep the layout: remaining time moves between 34 and 40
        // minutes, and "roblox" grows from 41 to 80 but stays above "zalo" at 22, so no row
        // changes place.
        for (int i = 0; i < 40; ++i) {
            next.status.remainingMin = 40 - i % 7;
            next.status.todayMin = 60 + i;
            next.status.todayTopApps = { { QStringLiteral("roblox"), 41 + i }, { QStringLiteral("zalo"), 22 } };
            next.status.lastSeen = h.clock.now().addSecs(-(i % 3));
            dash->setDevice(next);
        }
        // A change of the lock relabels the same button in place.
        next.policy.lockedNow = true;
        dash->setDevice(next);
        settle();
        // The same object, not an equal one: a replaced button would lose the keyboard focus and
        // make a screen reader start over.
        QCOMPARE(heroOf(dash)->actionButton(HeroAction::lock), lock);
        QCOMPARE(lock->label(), QStringLiteral("Unlock"));
        QVERIFY(lock->hasFocus());
        QCOMPARE(bar->value(), 200);
        // Forty updates must leave as many widgets as before. The settle above lets those marked
        // for later deletion go first, so any surplus is a real leak.
        QCOMPARE(QApplication::allWidgets().size(), widgets);
    }

    void aRebuiltTileKeepsKeyboardFocus()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { liveDevice("d1", DevicePlatform::windows, h.clock.now()) };
        h.loadDoc(doc);
        DashWindow w;
        Dashboard *dash = showDashboard(w, h, QStringLiteral("d1"));
        Switch *web = tileOf(dash, RuleTileKind::webFilter)->toggle();
        web->setFocus(Qt::TabFocusReason);
        web->click();
        QTRY_COMPARE(h.saved("d1").size(), 1);
        settle();
        // Looked up again, because the save may have replaced the tile; the old pointer must not
        // be used from here on. Focus has to be on the new switch, or a keyboard user would lose
        // their place after each change.
        Switch *rebuilt = tileOf(dash, RuleTileKind::webFilter)->toggle();
        QVERIFY(rebuilt->isChecked());
        QVERIFY(rebuilt->hasFocus());
    }

    void tvShowsOnlyItsOwnPage()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { makeDevice("tv1", DevicePlatform::samsungTv) };
        h.loadDoc(doc);
        {
            // With no TV pages supplied a TV has no cards at all: the usual rules and header cards
            // must not stand in for them.
            DashWindow w;
            Dashboard *dash = showDashboard(w, h, QStringLiteral("tv1"));
            QVERIFY(dash->cards().isEmpty());
        }
        const StandInTvPages tv;
        DashWindow w;
        Dashboard *dash = showDashboardWith(w, h, QStringLiteral("tv1"), { .tv = &tv });
        // The complete list is compared, so any ordinary card that appeared next to the TV's page
        // would fail the test.
        QCOMPARE(dash->cards(), QList<DashCard> { DashCard::tvDashboard });
        QCOMPARE(dash->card(DashCard::tvDashboard)->objectName(), QStringLiteral("tvPage"));
    }
};

// The moc file is included below because the class with Q_OBJECT is defined in this .cpp and not
// in a header; without it the test would not link.
HVT_TEST_MAIN(TestDashboardWidgets)
#include "test_dashboard_widgets.moc"
