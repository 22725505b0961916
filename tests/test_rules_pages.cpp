// The requests tab, the device password screen, the schedules and the
// limit-and-window editor against the stand-in service.

#include "test_dashboard_support.h"
#include "test_main.h"

#include "kit/adaptive.h"
#include "kit/chip.h"
#include "kit/label.h"
#include "kit/switch.h"
#include "rules/app_time_screen.h"
#include "rules/pc_password.h"
#include "rules/requests_tab.h"
#include "rules/schedules.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

// Drives the rule screens by clicks or by their own methods and compares what they show with what
// the store holds and what the service received. Tests that need a family write a small FamilyDoc,
// load it into a DashHarness and script the service to hold, refuse or answer a path. Holding a
// path before the click makes the state in mid-request visible; releasing it lets the flow end.
// Screens that open sheets or pages, or leave a snack, are mounted in a DashWindow, while the
// schedule and time editors are also tested bare, through the values they return.
Json request(const char *id, const char *device, int minutes, const char *kind, const char *message = "")
{
    return Json { { "id", id }, { "device_id", device }, { "minutes", minutes }, { "kind", kind },
        { "message", message }, { "created_at", "2026-03-02T09:05:00Z" } };
}

// A parent's decision made in advance, in the form setConfirm() expects. The value is a parameter
// and so is kept in the coroutine's own frame, independent of the lambda that started it.
QCoro::Task<bool> answerWith(bool yes)
{
    co_return yes;
}

// Finds a button by object name at any depth. It gives null for a null widget as well as for a
// missing button, so a card lookup can be passed straight in.
QPushButton *button(QWidget *in, const char *name)
{
    return in ? in->findChild<QPushButton *>(QLatin1String(name)) : nullptr;
}

// Whether the widget draws some of its pixels in about this colour.
bool inkOf(QWidget *widget, const QColor &colour)
{
    // The three channel differences are added up and must stay below 40: (200, 30, 30) against
    // (210, 40, 45) gives 35 and counts, while a sum of 45 does not. The margin lets slightly
    // blended pixels match, and the first match ends the search.
    const QImage drawn = widget->grab().toImage();
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const QColor c = drawn.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green())
                    + std::abs(c.blue() - colour.blue())
                < 40)
                return true;
        }
    return false;
}

} // namespace

class TestRulesPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, because the expected texts below are
    // written in English.
    void init() { useLanguage(QStringLiteral("en")); }

    // ---- requests ----

    void requestCardsAndAnswers()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { makeDevice(QStringLiteral("pc"), DevicePlatform::windows, QStringLiteral("An")) };
        doc.requests = { request("r1", "pc", 30, "internet", "homework"), request("r2", "gone", 20, "time") };
        h.loadDoc(doc);
        // Declared after the harness, so it is destroyed first and takes the tab down while the
        // store still exists.
        DashWindow w;
        auto *tab = new RequestsTab(*h.store, w.root);
        tab->resize(600, 600);
        tab->show();
        QWidget *internet = tab->card(QStringLiteral("r1"));
        QVERIFY(internet);
        QVERIFY(!internet->findChildren<Label *>().isEmpty());
        QStringList texts;
        for (const Label *l : internet->findChildren<Label *>())
            texts.append(l->text());
        QVERIFY(texts.contains(QStringLiteral("An asks for Internet for ") + formatMinutes(30)));
        QVERIFY(texts.contains(QStringLiteral("homework")));
        QCOMPARE(button(internet, "allow")->text(), QStringLiteral("Allow ") + formatMinutes(30));
        // A device the store does not hold: "Child", and the answer carries the minutes.
        QWidget *unknown = tab->card(QStringLiteral("r2"));
        texts.clear();
        for (const Label *l : unknown->findChildren<Label *>())
            texts.append(l->text());
        QVERIFY(texts.contains(QStringLiteral("Child asks for ") + formatMinutes(20) + QStringLiteral(" more")));

        // While an answer travels, the card cannot answer again.
        h.service->control().hold(QStringLiteral("/v1/requests/r2"), "POST");
        button(unknown, "allow")->click();
        QTRY_COMPARE(h.service->control().held(QStringLiteral("/v1/requests/r2")), 1);
        // The card is looked up anew after the click, since a redraw may have replaced the widget
        // that unknown points to.
        QTRY_VERIFY(!button(tab->card(QStringLiteral("r2")), "allow")->isEnabled());
        // Greyed like the others, not drawn in the error colour as if it could be pressed.
        QVERIFY(!inkOf(button(tab->card(QStringLiteral("r2")), "decline"), currentTheme().scheme.error));
        // click() on a disabled button does nothing, which is why just one body is expected
        // further down.
        button(tab->card(QStringLiteral("r2")), "decline")->click();
        // Answered, the card leaves once the pointer does (offscreen, a click
        // leaves the list "under the pointer").
        h.service->control().release(QStringLiteral("/v1/requests/r2"), 200, QByteArrayLiteral("{}"));
        // The store drops the request as soon as the answer succeeds; only the drawn card lingers,
        // with its buttons still off.
        QTRY_COMPARE(h.store->pendingRequests().size(), 1);
        settle();
        QVERIFY(tab->card(QStringLiteral("r2")));
        QVERIFY(!button(tab->card(QStringLiteral("r2")), "allow")->isEnabled());
        pointerOver(tab, false);
        QTRY_VERIFY(!tab->card(QStringLiteral("r2")));
        const QList<QByteArray> bodies = h.service->control().bodies("POST", QStringLiteral("/v1/requests/r2"));
        QCOMPARE(bodies.size(), 1);
        const Json body = json::parse(bodies.first());
        QCOMPARE(body.at("approve").get<bool>(), true);
        // With no device in the store whose policy could take the 20 minutes, they travel in the
        // answer itself. For a known device the answer carries 0 instead, as the next test shows.
        QCOMPARE(body.at("minutes").get<int>(), 20);

        // A refused answer gives the card its buttons back.
        h.service->control().hold(QStringLiteral("/v1/requests/r1"), "POST");
        // The same hold as above, but released with a 500: the request stays pending in the store,
        // so the parent must be able to decide again.
        button(tab->card(QStringLiteral("r1")), "decline")->click();
        QTRY_COMPARE(h.service->control().held(QStringLiteral("/v1/requests/r1")), 1);
        QVERIFY(!button(tab->card(QStringLiteral("r1")), "decline")->isEnabled());
        h.service->control().release(QStringLiteral("/v1/requests/r1"), 500, QByteArrayLiteral("{}"));
        QTRY_VERIFY(button(tab->card(QStringLiteral("r1")), "decline")->isEnabled());
        QCOMPARE(h.store->pendingRequests().size(), 1);
    }

    // An Allow whose answer failed, then "Other amount": the child gets the
    // amount picked in place of the first (not on top of it), and the card
    // leaves once the service has the answer. A Decline after an Allow whose
    // time has run meanwhile says that the time given stays.
    void aLaterAnswerReplacesTheTimeGivenFirst()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { makeDevice(QStringLiteral("pc"), DevicePlatform::windows, QStringLiteral("An")) };
        doc.requests = { request("r1", "pc", 30, "time"), request("r2", "pc", 15, "internet") };
        h.loadDoc(doc);
        for (const char *id : { "r1", "r2" }) {
            const QString path = QStringLiteral("/v1/requests/") + QLatin1String(id);
            // The final 1 limits the 502 to the first POST; later ones get the 200 set on the next
            // line. Both requests thus fail once and then succeed.
            h.service->control().answer(path, 502, {}, "POST", 1);
            h.service->control().answer(path, 200, QByteArrayLiteral("{}"), "POST");
        }
        DashWindow w;
        auto *tab = new RequestsTab(*h.store, w.root);
        tab->resize(600, 600);
        tab->show();

        button(tab->card(QStringLiteral("r1")), "allow")->click();
        QTRY_VERIFY(button(tab->card(QStringLiteral("r1")), "allow")->isEnabled()); // failed: to be answered again
        // Giving the time is a save of its own, separate from the answer to the request, so the 30
        // minutes stand although the answer failed.
        QCOMPARE(h.current(QStringLiteral("pc"))->policy.bonusMin, 30);
        button(tab->card(QStringLiteral("r1")), "otherAmount")->click();
        Chip *amount = nullptr;
        // The sheet may not be up on the first try, so the search runs again on each attempt. The
        // assignment inside the condition keeps the chip once it is found; a chip without the
        // property reads as 0 and is passed over.
        QTRY_VERIFY(amount = [&]() -> Chip * {
            for (Chip *chip : w.nav.topRoute()->findChildren<Chip *>())
                if (chip->property("minutes").toInt() == 45)
                    return chip;
            return nullptr;
        }());
        QTest::mouseClick(amount, Qt::LeftButton);
        QTRY_COMPARE(h.store->pendingRequests().size(), 1);
        // 45 and not 75: the first 30 minutes are replaced. The two saves checked next are the one
        // with 30 and the one with 45.
        QCOMPARE(h.current(QStringLiteral("pc"))->policy.bonusMin, 45);
        QCOMPARE(h.saved(QStringLiteral("pc")).size(), 2);
        QCOMPARE(h.saved(QStringLiteral("pc")).last().bonusMin, 45);
        const QList<QByteArray> posts = h.service->control().bodies("POST", QStringLiteral("/v1/requests/r1"));
        QCOMPARE(posts.size(), 2);
        // The minutes were already given through the policy, so the answer says 0; sending 45 here
        // as well would state them twice.
        QCOMPARE(json::parse(posts.last()).at("minutes").get<int>(), 0);
        pointerOver(tab, false);
        QTRY_VERIFY(!tab->card(QStringLiteral("r1")));

        button(tab->card(QStringLiteral("r2")), "allow")->click();
        // Decline being enabled again marks the failed Allow, so the clock moves only after the 15
        // minutes have been given.
        QTRY_VERIFY(button(tab->card(QStringLiteral("r2")), "decline")->isEnabled());
        // 16 minutes in milliseconds, one more than the 15 given, so that time has fully run by
        // the Decline.
        h.clock.jump(16 * 60'000);
        button(tab->card(QStringLiteral("r2")), "decline")->click();
        QTRY_VERIFY(h.store->pendingRequests().isEmpty());
        QTRY_COMPARE(w.snack(),
            QStringLiteral(
                "The 15 min of extra time you gave earlier can no longer be taken back, so your child keeps it."));
    }

    // A request that arrives while the parent aims at a card waits until the
    // pointer leaves: the card under it keeps its place.
    void newRequestsWaitWhileThePointerIsOverTheList()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { makeDevice(QStringLiteral("pc"), DevicePlatform::windows, QStringLiteral("An")) };
        doc.requests = { request("r1", "pc", 30, "time") };
        h.loadDoc(doc);
        DashWindow w;
        auto *tab = new RequestsTab(*h.store, w.root);
        tab->resize(600, 600);
        tab->show();
        QWidget *aimed = tab->card(QStringLiteral("r1"));
        QVERIFY(aimed);
        // A copy of the place and size, to compare with after the second document is loaded.
        const QRect drawn = aimed->geometry();

        pointerOver(tab, true);
        // r0 is put ahead of r1, so drawing it at once would be able to push the aimed card down.
        doc.requests = { request("r0", "pc", 15, "internet"), request("r1", "pc", 30, "time") };
        h.loadDoc(doc);
        settle();
        QCOMPARE(h.store->pendingRequests().size(), 2);
        QVERIFY(!tab->card(QStringLiteral("r0")));
        // Compares pointers: the card must be the same widget, not a new one drawn in its place.
        QCOMPARE(tab->card(QStringLiteral("r1")), aimed);
        QCOMPARE(aimed->geometry(), drawn);

        pointerOver(tab, false);
        QTRY_VERIFY(tab->card(QStringLiteral("r0")));
        QVERIFY(tab->card(QStringLiteral("r1")));

        // A drawing still held when the window goes is not made while the
        // window takes its widgets down (it crashed there).
        QPointer<RequestsTab> gone(tab);
        auto window = std::make_unique<QWidget>();
        // The tab moves into a window of its own, which can then be destroyed while the rest of
        // the test's setup stays alive.
        tab->setParent(window.get());
        window->show();
        pointerOver(tab, true);
        doc.requests = { request("r1", "pc", 30, "time") };
        h.loadDoc(doc);
        settle();
        // r0 is gone from the document but its card is still there, which proves that a drawing is
        // waiting when the window is destroyed.
        QVERIFY(tab->card(QStringLiteral("r0")));
        window.reset();
        settle();
        // A QPointer turns null when its object is deleted, so this confirms that the tab really
        // went with its window. The settle() before it gives leftover work a chance to run.
        QVERIFY(!gone);
    }

    void viewOnlyRightsAreThoseOfTheRequestsDevice()
    {
        DashHarness h;
        FamilyDoc doc;
        Device own = makeDevice(QStringLiteral("own"), DevicePlatform::windows);
        Device shared = makeDevice(QStringLiteral("sh"), DevicePlatform::android, QStringLiteral("Binh"));
        // This device belongs to a second family and is view only, and r1 asks on its behalf; r2
        // asks for the family's own device.
        shared.familyId = QStringLiteral("fam-2");
        shared.viewOnly = true;
        shared.sharedBy = QStringLiteral("Lan");
        doc.devices = { own, shared };
        doc.shared = { SharedEntry { QStringLiteral("fam-2"), true, std::nullopt } };
        doc.requests = { request("r1", "sh", 15, "time"), request("r2", "own", 15, "time") };
        h.loadDoc(doc);
        h.store->select(QStringLiteral("own")); // the selected device may be edited, the request's may not
        RequestsTab tab(*h.store);
        // Without the right to edit, the button is absent, not merely disabled.
        QVERIFY(!button(tab.card(QStringLiteral("r1")), "allow"));
        QVERIFY(button(tab.card(QStringLiteral("r2")), "allow"));
    }

    void noRequestsShowsTheEmptyView()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { makeDevice(QStringLiteral("pc"), DevicePlatform::windows) };
        h.loadDoc(doc);
        // The document has a device but no requests, so the empty view depends on the requests
        // alone.
        RequestsTab tab(*h.store);
        QVERIFY(tab.findChild<QWidget *>(QStringLiteral("requestsEmpty")));
    }

    // ---- device password ----

    void passwordChecksSendNothing_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("error");
        // Five characters, one short of the minimum; the entries match, so length is the only
        // thing wrong.
        QTest::newRow("five") << "12345"
                              << "12345" << true << "The password needs at least 6 characters.";
        // Both entries are long enough and differ by the blank alone, so they must be compared
        // without trimming.
        QTest::newRow("trailing blank") << "123456"
                                        << "123456 " << true << "The two entries do not match.";
        // Both checks pass, so the refusal alone stops the save. It is the parent's own choice and
        // leaves no error text.
        QTest::newRow("confirmation refused") << "123456"
                                              << "123456" << false << "";
    }

    void passwordChecksSendNothing()
    {
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(bool, confirmed);
        QFETCH(QString, error);
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { makeDevice(QStringLiteral("pc"), DevicePlatform::windows) };
        h.loadDoc(doc);
        PcPasswordScreen screen(*h.store, *h.current(QStringLiteral("pc")));
        // Replaces the question that save() asks, so the task can run to its end without a dialog
        // to click.
        screen.setConfirm([confirmed](QString, QWidget *) { return answerWith(confirmed); });
        screen.passwordField()->setText(password);
        screen.repeatField()->setText(repeat);
        run(screen.save());
        QCOMPARE(screen.errorText(), error);
        // After a stopped save the button must be usable again, or the parent could not correct
        // the entry and retry.
        QVERIFY(screen.saveButton()->isEnabled());
        QVERIFY(h.saved(QStringLiteral("pc")).isEmpty());
        // What was said of the typed password goes once the parent types again.
        QTest::keyClicks(screen.passwordField(), QStringLiteral("78"));
        QCOMPARE(screen.errorText(), QString());
    }

    void passwordTravelsOnlyAsAHash()
    {
        DashHarness h;
        FamilyDoc doc;
        doc.devices = { makeDevice(QStringLiteral("ph"), DevicePlatform::android) };
        h.loadDoc(doc);
        PcPasswordScreen screen(*h.store, *h.current(QStringLiteral("ph")));
        QCOMPARE(screen.title(), QStringLiteral("Password on your child's device"));
        // The device has no password yet, so there is nothing to remove.
        QVERIFY(!screen.removeButton());
        screen.setConfirm([](QString, QWidget *) { return answerWith(true); });
        screen.passwordField()->setText(QStringLiteral("tr0ub4dor"));
        screen.repeatField()->setText(QStringLiteral("tr0ub4dor"));
        run(screen.save());
        const QList<QByteArray> bodies = h.service->control().bodies("PUT", QStringLiteral("/v1/devices/ph/policy"));
        QCOMPARE(bodies.size(), 1);
        // Searches the raw body, so the plain password would be found in any field, not just under
        // pcPassword.
        QVERIFY(!bodies.first().contains("tr0ub4dor"));
        const Json stored = json::parse(bodies.first()).at("pcPassword");
        QVERIFY(stored.at("salt").is_string() && stored.at("hash").is_string());
        QCOMPARE(stored.at("iterations").get<int>(), PasswordHash::Iterations);
        const PasswordHash hash = PasswordHash::fromJson(stored);
        // The salt comes out of the received body, so the hash is worked out again from the typed
        // password and that salt. Both travel as Base64: the salt is decoded before use and the
        // result encoded before the comparison.
        QCOMPARE(
            QString::fromLatin1(
                pbkdf2Sha256(QByteArrayLiteral("tr0ub4dor"), QByteArray::fromBase64(hash.salt.toLatin1())).toBase64()),
            hash.hash);
    }

    void aFailedRemovalIsSaidAndTheScreenStays()
    {
        DashHarness h;
        FamilyDoc doc;
        Device mac = makeDevice(QStringLiteral("mac"), DevicePlatform::macos);
        // An existing password is what makes the remove button appear.
        mac.policy.pcPassword = PasswordHash::create(QStringLiteral("secret1"));
        doc.devices = { mac };
        h.loadDoc(doc);
        h.refuseSaves(QStringLiteral("mac"));
        DashWindow w;
        auto *screen = new PcPasswordScreen(*h.store, *h.current(QStringLiteral("mac")));
        // Turns null if the screen is deleted, so it can be tested safely after the removal has
        // failed.
        QPointer<PcPasswordScreen> alive(screen);
        w.nav.pushPage(screen);
        settle();
        QCOMPARE(screen->title(), QStringLiteral("Password on the computer"));
        QVERIFY(screen->removeButton());
        screen->setConfirm([](QString, QWidget *) { return answerWith(true); });
        // Started and not run to its end here, because it puts up a question that the test has to
        // answer first.
        auto removing = screen->remove();
        settle();
        // The yes/no question: agree.
        QPushButton *agree = nullptr;
        // The button is known only by its translated text, so hidden ones with the same text are
        // skipped.
        for (QPushButton *b : w.nav.findChildren<QPushButton *>())
            if (b->text() == l10n::texts().dongY2() && b->isVisible())
                agree = b;
        QVERIFY(agree);
        agree->click();
        // The task is moved in and waited for, so the refused save has finished before the screen
        // is examined.
        run(std::move(removing));
        QVERIFY(alive);
        QVERIFY(!screen->busy());
        QVERIFY(w.snack().startsWith(QStringLiteral("Could not save")));
        QTRY_VERIFY(h.current(QStringLiteral("mac"))->policy.pcPassword); // the server's copy is back
    }

    // ---- schedules ----

    void newScheduleDefaults()
    {
        // With no schedule given, the editor starts from its defaults and builds the id from the
        // stamp: "s" followed by 1772440000123.
        ScheduleEditor editor(std::nullopt, true, 1772440000123);
        QCOMPARE(editor.title(), QStringLiteral("New time slot"));
        // The default end, 06:30, is earlier than the start, 21:30, so the slot ends on the
        // following day.
        QVERIFY(editor.showsNextMorning());
        const Schedule s = editor.result();
        QCOMPARE(s.id, QStringLiteral("s1772440000123"));
        QCOMPARE(s.label, QStringLiteral("Bedtime"));
        QCOMPARE(s.action, ScheduleAction::lock);
        QCOMPARE(s.start.toString(), QStringLiteral("21:30"));
        QCOMPARE(s.end.toString(), QStringLiteral("06:30"));
        QCOMPARE(s.days.size(), size_t(7));
        QVERIFY(s.enabled);
        // A label of blanks counts as empty, and the result takes the name of the chosen action
        // instead.
        editor.setLabel(QStringLiteral("   "));
        editor.setAction(ScheduleAction::noGames);
        QCOMPARE(editor.result().label, QStringLiteral("Block games"));
        // false picks the end. 21 * 60 + 30 is 21:30, equal to the start, so Done is off; 22:00
        // makes the slot valid again.
        editor.setTime(false, 21 * 60 + 30);
        QVERIFY(!editor.doneButton()->isEnabled());
        editor.setTime(false, 22 * 60);
        QVERIFY(editor.doneButton()->isEnabled());
        // All seven days are on by default, so toggling each once leaves none, and a slot without
        // days cannot be finished.
        for (int day = 1; day <= 7; ++day)
            editor.toggleDay(day);
        QVERIFY(!editor.doneButton()->isEnabled());
    }

    void templatesShareOneStamp()
    {
        const QList<Schedule> templates = scheduleTemplates(1772440000123);
        QCOMPARE(templates.size(), 4);
        const QString letters = QStringLiteral("abcd");
        // One stamp serves all four templates, so the letter is what keeps their ids apart: a for
        // the first, d for the last.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(templates.at(i).id, QStringLiteral("s1772440000123") + letters.at(i));
        // A template opens under the title for a new slot but keeps its own id; the stamp 1 passed
        // here is not used.
        ScheduleEditor editor(templates.at(1), true, 1);
        QCOMPARE(editor.title(), QStringLiteral("New time slot"));
        QCOMPARE(editor.result().id, templates.at(1).id);
    }

    void listEditsAndSave()
    {
        DashHarness h;
        FamilyDoc doc;
        Device d = makeDevice(QStringLiteral("pc"), DevicePlatform::windows);
        Schedule s = scheduleTemplates(5).at(0);
        // Switched off, so that a later edit which turned it on by accident would be noticed.
        s.enabled = false;
        // Out of order on purpose: 6, 2, 4 must be shown as Tue, Thu, Sat.
        s.days = { 6, 2, 4 };
        d.policy.schedules = { s };
        // A setting outside the schedules, checked at the end to show that saving them leaves it
        // alone.
        d.policy.dailyLimitMin = 60;
        doc.devices = { d };
        h.loadDoc(doc);
        SchedulesScreen screen(*h.store, *h.current(QStringLiteral("pc")));
        QCOMPARE(screen.rowTexts().at(1), QStringLiteral("Lock device · Tue, Thu, Sat"));
        QVERIFY(screen.templateLabels().first().startsWith(QStringLiteral("Bedtime 21:30-06:30")));
        // Editing keeps the id and the switch, in place.
        ScheduleEditor editor(screen.items().first(), false, 99);
        QCOMPARE(editor.title(), QStringLiteral("Edit time slot"));
        editor.setLabel(QStringLiteral("Night"));
        // The result carries the id of the existing item, so accept() replaces that item instead
        // of adding a second one.
        screen.accept(editor.result());
        QCOMPARE(screen.items().size(), 1);
        QCOMPARE(screen.items().first().label, QStringLiteral("Night"));
        QVERIFY(!screen.items().first().enabled);
        // The id "s7d" is not in the list yet, so this one is appended.
        screen.accept(scheduleTemplates(7).at(3));
        screen.setEnabledAt(0, true);
        QVERIFY(h.saved(QStringLiteral("pc")).isEmpty()); // nothing before Save
        run(screen.save());
        const Policy saved = h.saved(QStringLiteral("pc")).last();
        QCOMPARE(saved.schedules.size(), 2);
        QCOMPARE(saved.schedules.at(0).id, s.id);
        QVERIFY(saved.schedules.at(0).enabled);
        QCOMPARE(saved.schedules.at(1).id, QStringLiteral("s7d"));
        QCOMPARE(saved.dailyLimitMin, std::optional<int>(60));
    }

    // ---- limit and time slots ----

    void limitChips()
    {
        // No limit at all: the custom chip has no amount to show, and its picker would start at
        // 150 minutes.
        AppTimeScreen none(QStringLiteral("Roblox"), std::nullopt, {});
        QVERIFY(none.noLimitChip()->isChecked());
        QCOMPARE(none.customChip()->text(), QStringLiteral("Custom…"));
        QCOMPARE(none.customStart(), 150);
        QCOMPARE(none.explanation(),
            QStringLiteral("Can be used any time (daily limit still applies). Add time slots to allow it only during "
                           "those hours."));
        // 150 is not among the preset chips, so the custom chip is checked and shows the amount;
        // 90, below, has a preset chip of its own.
        AppTimeScreen custom(QStringLiteral("Roblox"), 150, {});
        QVERIFY(custom.customChip()->isChecked());
        QCOMPARE(custom.customChip()->text(), formatMinutes(150));
        AppTimeScreen preset(QStringLiteral("Roblox"), 90, {});
        QVERIFY(preset.presetChip(90)->isChecked());
        QVERIFY(!preset.customChip()->isChecked());
        QCOMPARE(preset.addChipLabels().mid(0, 2),
            (QStringList { QStringLiteral("Mon–Fri 19:00–20:30"), QStringLiteral("Sat, Sun 09:00–11:00") }));
    }

    void windowsEditing()
    {
        AppTimeScreen page(
            QStringLiteral("youtube.com"), 60, { AppWindow { { 6, 7 }, TimeOfDayMin { 540 }, TimeOfDayMin { 660 } } });
        QCOMPARE(page.explanation(),
            QStringLiteral(
                "Outside the slots below, youtube.com is blocked (days without a slot are blocked all day)."));
        // The slot had only days 6 and 7, so these two toggles leave it without days, and Done
        // stays off while such a slot is in the list.
        page.toggleDay(0, 6);
        page.toggleDay(0, 7);
        QCOMPARE(page.windowHeadings(), QStringList { QStringLiteral("No days selected") });
        QVERIFY(!page.doneButton()->isEnabled());
        // The preset is appended at index 1; removing index 0 then drops the slot without days and
        // moves the preset to 0.
        page.addWindow(presetWindows().at(0));
        page.removeWindow(0);
        QVERIFY(page.doneButton()->isEnabled());
        // The preset runs from 19:00 to 20:30. Moving its end to 1140, which is 19:00, makes both
        // ends equal, and the stored start becomes 0.
        page.setTime(0, false, 19 * 60); // the same time at both ends: all day
        QCOMPARE(page.windowHeadings(), QStringList { QStringLiteral("Mon–Fri all day") });
        QCOMPARE(page.windows().first().start.minutes, 0);
        // Leaving all day brings back 19:00–20:30, not the equal ends that caused it.
        page.setAllDay(0, false);
        QCOMPARE(page.windowHeadings(), QStringList { QStringLiteral("Mon–Fri 19:00–20:30") });
        page.addWindow(presetWindows().at(3));
        QCOMPARE(page.rule().windows.size(), 2);
        QCOMPARE(page.rule().windows.last(), presetWindows().at(3));
    }

    void doneGivesTheRuleBackAndBackGivesNothing()
    {
        DashWindow w;
        // Two levels, because two things are asked: the outer one says whether the editor has
        // reported at all, the inner one whether it gave a rule.
        std::optional<std::optional<TimeRule>> got;
        editTimeRule(w.root, QStringLiteral("Minecraft"), TimeRule { 45, {} })
            .then(w.root, [&](const std::optional<TimeRule> &r) { got = r; });
        settle();
        auto *page = w.nav.findChild<AppTimeScreen *>();
        QVERIFY(page);
        page->setLimit(30);
        page->doneButton()->click();
        QTRY_VERIFY(got.has_value());
        QCOMPARE(got->value().limitMin, std::optional<int>(30));

        // Emptied again, or the wait below would be met by the first editor's result.
        got.reset();
        editTimeRule(w.root, QStringLiteral("Minecraft"), TimeRule { 45, {} })
            .then(w.root, [&](const std::optional<TimeRule> &r) { got = r; });
        settle();
        page = w.nav.findChild<AppTimeScreen *>();
        // The limit is changed before leaving, so an empty result shows that Back discards an edit
        // and does not just report that nothing was touched.
        page->setLimit(60);
        closePage(page);
        QTRY_VERIFY(got.has_value());
        QVERIFY(!got->has_value());
    }
};

HVT_TEST_MAIN(TestRulesPages)
#include "test_rules_pages.moc"
