// The family groups' rules and screens on the stand-in's demo family: the
// texts, the people a group counts, the chat's bubbles as replies and live
// copies cross, the editor's limits and the shared family's candidates, the
// list's pending cards and badges, the incoming ring's filters, what the
// call page says and its buttons' captions, and the one page that calls
// answered during calls leave.
#include "test_fake_engine.h"
#include "test_gallery_support.h"
#include "test_groups_support.h"
#include "test_language.h"
#include "test_main.h"
#include "test_ops_support.h"

#include "call/call_screen.h"
#include "call/incoming_calls.h"
#include "group_calls.h"
#include "groups/group_call_screen.h"
#include "groups/group_chat_screen.h"
#include "groups/group_edit_screen.h"
#include "groups/group_model.h"
#include "groups/group_rings.h"
#include "groups/groups_screen.h"
#include "i18n.h"
#include "kit/animation.h"
#include "kit/hold_still.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "l10n/catalogue.h"
#include "l10n/group_texts.h"
#include "media/ring.h"
#include "media/round_button.h"
#include "rtc/session_context.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

GroupMessage message(qint64 id, const QString &text, std::optional<QString> uid, bool child = false)
{
    GroupMessage m;
    m.id = id;
    m.groupId = QStringLiteral("g");
    m.text = text;
    m.uid = std::move(uid);
    m.fromChild = child;
    return m;
}

// Writes each item as one short text so that a whole chat compares as a list: "ok#7" is confirmed
// with id 7, "ok…" still waits for its id, and "x…!" waits after a failed send.
QStringList bubbles(const GroupChatItems &items)
{
    QStringList out;
    for (const auto &i : items.items())
        out.append(i.text + (i.message ? u'#' + QString::number(i.message->id) : QStringLiteral("…"))
            + (i.failed ? QStringLiteral("!") : QString()));
    return out;
}

// The pointer on the groups list (its held drawings wait) or off it again.
QWidget *pointerOn(QWidget *screen)
{
    // The area is found through the HoldStill object, whose parent it is. No real pointer moves in
    // a test, so the attribute that underMouse() reads is set by hand.
    auto *area = qobject_cast<QWidget *>(screen->findChild<HoldStill *>()->parent());
    area->setAttribute(Qt::WA_UnderMouse, true);
    return area;
}

// Clearing the attribute tells nobody, so a Leave event is sent as well, as a real pointer would
// cause. The attribute is cleared first, so that code handling the event already finds the pointer
// gone.
void pointerOff(QWidget *area)
{
    area->setAttribute(Qt::WA_UnderMouse, false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(area, &leave);
}

struct Screens : OpsHarness {
    // `timedRequests`: the requests' time limits run on the fake clock.
    explicit Screens(bool timedRequests = false)
        : OpsHarness(timedRequests)
    {
        loadDemo();
        run(store->groups().load());
        // Forgets the requests made while loading, so that later checks of what was sent see only
        // what the test itself caused.
        service->operations().clearSeen();
        nav.resize(1000, 760);
        // A plain page at the bottom gives the navigator a depth of 1 before a test pushes its own
        // page.
        nav.setRootPage(new QWidget);
        // The navigator has to be shown: a widget reports isVisible() only when its parents are
        // shown too, and many checks below ask for that.
        nav.show();
    }
    // Handles events until done() holds or the real time runs out; a fake clock does not shorten
    // this wait. After settle() the condition is asked once more, so a state that held only for a
    // moment counts as a failure. That also means done() runs several times and has to bear
    // repetition.
    template <class F> bool until(F done, int ms = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        settle();
        return done();
    }
    // Gives an empty text both when there is no bar and when the bar has been dismissed, so
    // isEmpty() means that nothing is being said now.
    QString snack() const
    {
        const SnackBar *bar = currentSnackBar(&nav);
        return bar && !bar->isDismissed() ? bar->text() : QString();
    }
    // Gives null when no route is there or when the top page is of another type. Tests use that
    // both to wait for a page to come and to see that it has gone.
    template <class T> T *top() const
    {
        Route *route = nav.topRoute();
        return route ? qobject_cast<T *>(route->page()) : nullptr;
    }
    QStringList groupLines() const { return lines(QStringLiteral("/v1/groups")); }
    // As a member of Screens it is destroyed before the OpsHarness base, and so before the store
    // that the pages were given by reference.
    Navigator nav;
};

// A call's parts that reach no network and play no sound.
GroupCallParts quietParts()
{
    GroupCallParts parts;
    parts.openSocket = [](GroupStore &, const QString &) {
        return std::unique_ptr<GroupCallSocket>(std::make_unique<FakeGroupSocket>(std::make_shared<SocketRecord>()));
    };
    parts.ringback = [](bool) {};
    parts.incomingRing = [](bool) {};
    return parts;
}

} // namespace

class TestGroupsScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test. With animations on, a check could meet a page
    // halfway through a change.
    void initTestCase() { setAnimationsEnabled(false); }

    void textsCoverEveryLanguage()
    {
        const FeatureTable &table = groupTexts();
        // The numbers are fixed on purpose: 13 languages with 60 texts each. A new text has to be
        // added in every language, and both the English count and the count in the loop raised
        // with it.
        QCOMPARE(table.size(), 13);
        const auto english = table.value(QStringLiteral("en"));
        QCOMPARE(english.size(), 60);
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            QVERIFY2(it->keys().size() == 60, qPrintable(it.key()));
        setCoreLanguage(QStringLiteral("en"));
        // An unknown key comes back as itself, so a missing text shows up on the screen as its key
        // and not as an empty label.
        QCOMPARE(gk(QStringLiteral("grp.nothing")), QStringLiteral("grp.nothing"));
        QCOMPARE(gk(QStringLiteral("grp.people"), { { QStringLiteral("n"), QStringLiteral("3") } }),
            QStringLiteral("3 people"));
        // Only the placeholders that are passed get filled: {by} becomes "An", while {group} stays
        // in the text as written for the caller to deal with.
        QCOMPARE(gk(QStringLiteral("gcall.incoming"), { { QStringLiteral("by"), QStringLiteral("An") } }),
            QStringLiteral("An is calling the group “{group}”"));
    }

    void peopleCount_data()
    {
        QTest::addColumn<QStringList>("parents");
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<int>("people");
        // "d1" and "d2" both belong to "Minh An", so they add one child to the one parent: 1 + 1 =
        // 2.
        QTest::newRow("two devices of one child count once") << QStringList { "u1" } << QStringList { "d1", "d2" } << 2;
        QTest::newRow("names differing in case are one child") << QStringList {} << QStringList { "d1", "d3" } << 1;
        QTest::newRow("ids that are no candidates do not count")
            << QStringList { "u1", "u2" } << QStringList { "gone" } << 2;
        QTest::newRow("nobody") << QStringList {} << QStringList {} << 0;
    }
    void peopleCount()
    {
        QFETCH(QStringList, parents);
        QFETCH(QStringList, devices);
        QFETCH(int, people);
        // The candidates list devices but no parents, and still "u1" and "u2" count. Parent ids
        // are taken as given, while a device id needs a candidate to tell whose it is, so "gone"
        // adds nothing.
        GroupCandidates c;
        c.devices = { { "Minh An", "d1", "Phone", "android" }, { "Minh An", "d2", "PC", "windows" },
            { "minh an", "d3", "Tablet", "ios" } };
        QCOMPARE(groupPeople(parents, devices, c), people);
        // Cards follow the name as written: two cards, "minh an" second.
        const auto cards = devicesByChild(c);
        QCOMPARE(cards.size(), 2);
        QCOMPARE(cards[0].devices.size(), 2);
    }

    void chatReconciliation_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("shown");
        // Steps: "send:text" (a waiting bubble), "reply:N:id" (the Nth sent bubble
        // confirmed), "live:id:text[:uid][:child]", "fail:N".
        QTest::newRow("live copy first, then the reply")
            << QStringList { "send:hi", "live:5:hi:me", "reply:1:5" } << QStringList { "hi#5" };
        QTest::newRow("reply first, then the live copy")
            << QStringList { "send:hi", "reply:1:5", "live:5:hi:me" } << QStringList { "hi#5" };
        // The copy's uid is "other", so it is not taken as mine and stands as "hi#5" beside the
        // waiting "hi…". When the reply brings id 5, which is already shown, the waiting bubble
        // goes and one remains.
        QTest::newRow("copy that cannot be matched: the reply drops the waiting bubble")
            << QStringList { "send:hi", "live:5:hi:other", "reply:1:5" } << QStringList { "hi#5" };
        // One copy settles one bubble. Id 7 goes to the first "ok", and the second keeps waiting
        // for a message of its own.
        QTest::newRow("two waiting bubbles with one text fill in order")
            << QStringList { "send:ok", "send:ok", "live:7:ok:me" } << QStringList { "ok#7", "ok…" };
        // The uid matches mine, but the child mark rules it out, so the copy does not settle the
        // waiting "yes…". It is placed above it, as confirmed messages come before waiting ones.
        QTest::newRow("a child's message is never mine")
            << QStringList { "send:yes", "live:3:yes:me:child" } << QStringList { "yes#3", "yes…" };
        // After a failure the bubble no longer takes a live copy with the same text. Message 9 is
        // shown on its own and the failed one keeps its mark below it.
        QTest::newRow("a failed bubble waits for its retry")
            << QStringList { "send:x", "fail:1", "live:9:x:me" } << QStringList { "x#9", "x…!" };
        // Items are ordered by message id, not by arrival, and the second copy of id 5 adds
        // nothing: 9, 2, 5, 5 is shown as 2, 5, 9.
        QTest::newRow("history arrives out of order")
            << QStringList { "live:9:c", "live:2:a", "live:5:b", "live:5:b" } << QStringList { "a#2", "b#5", "c#9" };
    }
    void chatReconciliation()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, shown);
        // The list is told by this function which messages are mine. A message without a uid is
        // not, since an empty optional never equals "me".
        GroupChatItems items([](const GroupMessage &m) { return !m.fromChild && m.uid == QStringLiteral("me"); });
        // Holds the local ids that appendWaiting() gives out, in order of sending. The steps count
        // from 1, so "reply:1:5" means sent[0].
        QList<quint64> sent;
        for (const QString &step : steps) {
            const QStringList p = step.split(u':');
            if (p[0] == "send") {
                sent.append(items.appendWaiting(p[1]));
            } else if (p[0] == "reply") {
                // The reply repeats the text of the bubble it confirms. If the list no longer
                // knows that local id, the text is empty and the message id alone has to find the
                // right item.
                items.confirm(sent[p[1].toInt() - 1],
                    message(p[2].toLongLong(),
                        items.find(sent[p[1].toInt() - 1]) ? items.find(sent[p[1].toInt() - 1])->text : QString(),
                        QStringLiteral("me")));
            } else if (p[0] == "fail") {
                items.markFailed(sent[p[1].toInt() - 1]);
            } else {
                // The last two parts are optional: "live:9:c" splits into three and has no uid,
                // while "live:3:yes:me:child" splits into five, giving the uid "me" and marking
                // the message as a child's.
                const std::optional<QString> uid = p.size() > 3 ? std::optional<QString>(p[3]) : std::nullopt;
                items.add(message(p[1].toLongLong(), p[2], uid, p.size() > 4));
            }
        }
        QCOMPARE(bubbles(items), shown);
    }

    void sharedFamilysGroupOffersOnlyThatFamily()
    {
        OpsHarness h;
        h.service->family().addSharedFamily("fam-lan", "Lan", false);
        h.ops().groups("fam-lan") = Json::array({ Json { { "id", "g-lan" }, { "name", "Lan's family" },
            { "parents", Json::array({ Json { { "uid", "uid-lan" }, { "name", "Lan" } } }) } } });
        h.loadDemo();
        run(h.store->groups().load());
        const auto shared = h.store->groups().byId(QStringLiteral("g-lan"));
        QVERIFY(shared && shared->familyId);
        // For a group of a shared family the candidates are that family's people. One parent is
        // expected, Lan, and the signed-in demo parent is not offered.
        const GroupCandidates c = editorCandidates(*h.store, h.store->groups(), shared);
        QCOMPARE(c.parents.size(), 1);
        QCOMPARE(c.parents[0].uid, QStringLiteral("uid-lan"));
        QVERIFY(!c.devices.isEmpty());
        // Each offered device is looked up in the store to see which family it really belongs to,
        // instead of judging by its id. The check for an empty list above keeps this loop from
        // passing without testing anything.
        for (const auto &d : c.devices) {
            const Device *device = h.device(d.id);
            QVERIFY(device && device->familyId == QStringLiteral("fam-lan"));
        }
        // The own family's groups keep the own candidates.
        const GroupCandidates own = editorCandidates(*h.store, h.store->groups(), h.store->groups().byId("g-family"));
        // For an own group the editor offers as many devices as the store's own candidates hold;
        // the check after it makes sure that none of them comes from the shared family.
        QCOMPARE(own.devices.size(), h.store->groups().candidates()->devices.size());
        QVERIFY(std::none_of(own.devices.cbegin(), own.devices.cend(),
            [](const GroupCandidateDevice &d) { return d.id.contains(QStringLiteral("fam-lan")); }));
    }

    void newGroupStartsNamedWithMeChecked()
    {
        Screens s;
        // Passing no group makes this an editor for a new one. It therefore starts with a
        // suggested name and the signed-in parent, uid-demo, already checked, and has no delete
        // button, as there is nothing to delete yet.
        auto *editor = new GroupEditScreen(*s.store, std::nullopt);
        s.nav.pushPage(editor);
        settle();
        QCOMPARE(editor->name(), QStringLiteral("Whole family"));
        QCOMPARE(editor->parents(), QStringList { "uid-demo" });
        QVERIFY(editor->findChild<QCheckBox *>(QStringLiteral("parent:uid-demo"))->isChecked());
        QCOMPARE(editor->peopleLabel()->text(), QStringLiteral("1 person"));
        QVERIFY(!editor->deleteButton());
    }

    void editorLimits_data()
    {
        QTest::addColumn<int>("extraParents");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("snack");
        QTest::addColumn<bool>("sent");
        // The signed-in parent is checked from the start and counts too: 7 extra parents make 8,
        // which is still allowed, and 8 extra make 9, which is one too many. An empty snack means
        // that a successful save says nothing.
        QTest::newRow("eight people save") << 7 << "Parents"
                                           << "" << true;
        QTest::newRow("nine stay open") << 8 << "Parents"
                                        << "A group can have at most 8 people." << false;
        // The name is not empty but holds only spaces, which counts as no name. The count of
        // people is fine here, so the name alone has to stop the save.
        QTest::newRow("a name of spaces") << 0 << "   "
                                          << "Please name the group." << false;
    }
    void editorLimits()
    {
        QFETCH(int, extraParents);
        QFETCH(QString, name);
        QFETCH(QString, snack);
        QFETCH(bool, sent);
        Screens s;
        for (int i = 0; i < extraParents; ++i)
            s.ops().members().push_back(Json { { "uid", json::str(QStringLiteral("uid-x%1").arg(i)) },
                { "name", json::str(QStringLiteral("Co-parent %1").arg(i)) }, { "role", "full" } });
        run(s.store->groups().load());
        s.service->operations().clearSeen();
        auto *editor = new GroupEditScreen(*s.store, std::nullopt);
        s.nav.pushPage(editor);
        settle();
        for (int i = 0; i < extraParents; ++i)
            editor->setParentChecked(QStringLiteral("uid-x%1").arg(i), true);
        QCOMPARE(editor->people(), 1 + extraParents);
        // The label turns to the error colour only above the limit: 8 people keep the normal
        // colour, 9 do not.
        const bool over = editor->people() > groupMaxPeople;
        QCOMPARE(editor->peopleLabel()->color() == currentTheme().scheme.error, over);
        editor->nameField()->setText(name);
        editor->saveButton()->click();
        // A save can end in a message, in the chat opening or in the editor closing, so the wait
        // takes whichever comes first. The checks after it then tell which of these happened.
        QVERIFY(s.until([&] { return !s.snack().isEmpty() || s.top<GroupChatScreen>() || !s.top<GroupEditScreen>(); }));
        QCOMPARE(s.snack(), snack);
        QCOMPARE(s.groupLines().contains(QStringLiteral("POST /v1/groups")), sent);
        QCOMPARE(s.top<GroupEditScreen>() == nullptr, sent);
    }

    // A save whose answer never came back says so instead of nothing, and
    // the editor stays for another try.
    void editorSaysWhenTheAnswerIsLost()
    {
        Screens s;
        run(s.store->groups().load());
        s.service->control().dropAnswers(QStringLiteral("/v1/groups"), "POST");
        auto *editor = new GroupEditScreen(*s.store, std::nullopt);
        s.nav.pushPage(editor);
        settle();
        editor->nameField()->setText(QStringLiteral("Parents"));
        editor->saveButton()->click();
        QVERIFY(s.until([&] { return !s.snack().isEmpty(); }));
        // The group may or may not have been created, so the message has to leave that open and
        // not claim a failure.
        QCOMPARE(s.snack(), l10n::texts().outcomeUnknown());
        QVERIFY(s.top<GroupEditScreen>());
    }

    void memberWithoutEditRightsSeesNoCreateNoPending()
    {
        Screens s;
        // The right to edit comes with the groups' answer, so the store has to load them again
        // before the list is built.
        s.ops().groupsEditable = false;
        run(s.store->groups().load());
        auto *list = new GroupsScreen(*s.store);
        s.nav.pushPage(list);
        QVERIFY(s.until([&] { return s.store->groups().loaded(); }));
        settle();
        // Either form is accepted, no button at all or a hidden one, as the member sees no
        // difference.
        QVERIFY(!list->createButton() || !list->createButton()->isVisible());
        QVERIFY(!list->findChild<QWidget *>(QStringLiteral("groupPending:dev-ngoc-mac")));
        // With the last group gone the list has to explain itself. As this member cannot create a
        // group, the text points to the family owner.
        s.ops().groups({}) = Json::array();
        run(s.store->groups().load());
        settle();
        auto *empty = list->findChild<Label *>(QStringLiteral("groupsEmpty"));
        QVERIFY(empty);
        QCOMPARE(
            empty->text(), QStringLiteral("You are not in any group yet. The family owner can add you to a group."));
    }

    // The pointer rests on the card as the parent presses: the list holds
    // still, and the card shows the change waiting, takes no second press and
    // goes once the pointer leaves. The stand-in then lists the child once,
    // with every device of theirs in the group.
    void pendingDeviceIsAddedOrSkipped_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("children");
        // Adding sends the group's full device list with the new device in it, three ids here.
        // Skipping, in the next row, sends only the declined device and leaves the group's members
        // as they were.
        QTest::newRow("add") << "pendingAdd"
                             << R"({"devices":["dev-an-phone","dev-ngoc-iphone","dev-ngoc-mac"]})"
                             << "Minh An: dev-an-phone; Bảo Ngọc: dev-ngoc-iphone dev-ngoc-mac";
        QTest::newRow("skip") << "pendingSkip"
                              << R"({"declined":["dev-ngoc-mac"]})"
                              << "Minh An: dev-an-phone; Bảo Ngọc: dev-ngoc-iphone";
    }
    void pendingDeviceIsAddedOrSkipped()
    {
        QFETCH(QString, button);
        QFETCH(QString, body);
        QFETCH(QString, children);
        Screens s;
        auto *list = new GroupsScreen(*s.store);
        s.nav.pushPage(list);
        settle();
        // The pointer has to be on the list before the press. Without it the list would be drawn
        // anew once the group changed, and the card pointer used below could refer to a deleted
        // widget.
        QWidget *area = pointerOn(list);
        auto *card = list->findChild<QWidget *>(QStringLiteral("groupPending:dev-ngoc-mac"));
        QVERIFY(card);
        card->findChild<QPushButton *>(button)->click();
        // The store already has nothing pending while the card is still on the screen: the data
        // moves on at once and only the drawing waits.
        QVERIFY(s.until([&] { return s.store->groups().byId(QStringLiteral("g-family"))->pending.isEmpty(); }));
        QVERIFY(card->isVisible());
        // The buttons have to be disabled, and clicking them anyway must cause nothing. The list
        // of PUT bodies below proves it, as it may hold only the first press.
        for (QPushButton *b : card->findChildren<QPushButton *>()) {
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
            b->click();
        }
        settle();
        QStringList sent;
        for (const auto &r : s.sent())
            if (r.method == "PUT")
                sent << r.body;
        QCOMPARE(sent, QStringList { body });
        // The leave lets the held drawing go ahead, and the new list has no card for this device.
        pointerOff(area);
        QVERIFY(s.until([&] { return !list->findChild<QWidget *>(QStringLiteral("groupPending:dev-ngoc-mac")); }));
        // Builds one text from the group's children, such as "Minh An: dev-an-phone; Bảo Ngọc:
        // dev-ngoc-iphone dev-ngoc-mac". A child listed twice, once for each device, would show as
        // an extra part.
        QStringList members;
        for (const GroupChild &c : s.store->groups().byId(QStringLiteral("g-family"))->children)
            members << c.child + QStringLiteral(": ") + c.devices.join(u' ');
        QCOMPARE(members.join(QStringLiteral("; ")), children);
    }

    // While the answer is on its way every pending card of the group waits
    // and a press starts nothing; a refusal, or no answer within the
    // requests' time limit, says why and the card's buttons come back, with
    // the device still pending as the server holds it.
    void pendingChoiceWaitsForItsAnswer_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("status"); // 0: no answer
        QTest::addColumn<QString>("said"); // empty: the sentence of an unconfirmed change
        QTest::newRow("add refused") << "pendingAdd" << 403 << "Only the family owner can change groups.";
        QTest::newRow("skip refused") << "pendingSkip" << 403 << "Only the family owner can change groups.";
        QTest::newRow("add unanswered") << "pendingAdd" << 0 << QString();
        QTest::newRow("skip unanswered") << "pendingSkip" << 0 << QString();
    }
    void pendingChoiceWaitsForItsAnswer()
    {
        QFETCH(QString, button);
        QFETCH(int, status);
        QFETCH(QString, said);
        // With the time limits on the fake clock, the rows without an answer can jump to the limit
        // instead of waiting for it.
        Screens s(true);
        if (said.isEmpty())
            said = l10n::texts().outcomeUnknown();
        auto *list = new GroupsScreen(*s.store);
        s.nav.pushPage(list);
        settle();
        pointerOn(list);
        const QString path = QStringLiteral("/v1/groups/g-family");
        s.control().hold(path, "PUT");
        auto *card = list->findChild<QWidget *>(QStringLiteral("groupPending:dev-ngoc-mac"));
        QVERIFY(card);
        card->findChild<QPushButton *>(button)->click();
        QVERIFY(s.until([&] { return s.control().held(path) == 1; }));
        // The card is captured by reference because the variable is set to a newly drawn card
        // later on; a copy would go on asking the old one.
        const auto spinnerShown = [&card] {
            auto *spinner = card->findChild<QWidget *>(QStringLiteral("pendingSpinner"));
            return spinner && spinner->isVisible();
        };
        QVERIFY(spinnerShown());
        for (QPushButton *b : card->findChildren<QPushButton *>()) {
            QVERIFY2(!b->isEnabled(), qPrintable(b->objectName()));
            b->click();
        }
        // Drawn afresh meanwhile (the pointer left), the card still waits.
        list->findChild<HoldStill *>()->release();
        settle();
        // The list has been drawn again, so the card has to be looked up anew. The waiting state
        // must come from somewhere other than the old widget for the new buttons to be disabled
        // too.
        card = list->findChild<QWidget *>(QStringLiteral("groupPending:dev-ngoc-mac"));
        QVERIFY(card);
        QVERIFY(!card->findChild<QPushButton *>(button)->isEnabled());
        card->findChild<QPushButton *>(button)->click();
        settle();
        // The presses on both the old and the new card have to leave the first PUT as the only
        // one.
        QCOMPARE(std::count_if(s.control().requests().begin(), s.control().requests().end(),
                     [&](const fake::RecordedRequest &r) { return r.method == "PUT" && r.path == path; }),
            1);

        // The hold was released above, so the pointer goes back on before the answer comes. That
        // keeps this card in place and lets the checks below see its own buttons return.
        pointerOn(list);
        // A row with a status gets its refusal now, and the text of its error is what the parent
        // reads. A row with 0 gets no answer; the clock moves by the whole silence limit and the
        // request gives up by itself.
        if (status)
            s.control().release(path, status, R"({"error":"Only the family owner can change groups."})");
        else
            s.clock.advance(Api::silenceLimitMs);
        QVERIFY(s.until([&] { return !s.snack().isEmpty(); }));
        QCOMPARE(s.snack(), said);
        settle();
        QVERIFY(card->isVisible());
        for (QPushButton *b : card->findChildren<QPushButton *>())
            QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        QVERIFY(!spinnerShown());
        // Neither a refusal nor silence may take the device off the list; it is still there to be
        // chosen again.
        QCOMPARE(s.store->groups().byId(QStringLiteral("g-family"))->pending.size(), 1);
    }

    // A card held still under the pointer while the group changed adds its
    // device to the group as the server last listed it, not as drawn.
    void addingKeepsWhatTheGroupGainedMeanwhile()
    {
        Screens s;
        auto *list = new GroupsScreen(*s.store);
        s.nav.pushPage(list);
        settle();
        pointerOn(list);
        auto *card = list->findChild<QWidget *>(QStringLiteral("groupPending:dev-ngoc-mac"));
        QVERIFY(card);
        Json &group = s.ops().groups({}).front();
        group["children"][0]["devices"].push_back(Json { { "id", "dev-an-pc" } });
        s.live(Json { { "t", "groups" } });
        // The group had two devices and dev-an-pc makes three. Waiting for that ensures that the
        // store is ahead of the drawn card before the press.
        QVERIFY(s.until([&] { return s.store->groups().byId(QStringLiteral("g-family"))->deviceIds().size() == 3; }));
        // The same widget as before, so the press below really comes from a card drawn before the
        // group changed.
        QCOMPARE(list->findChild<QWidget *>(QStringLiteral("groupPending:dev-ngoc-mac")), card);
        card->findChild<QPushButton *>(QStringLiteral("pendingAdd"))->click();
        QStringList sent;
        // The condition runs many times, so the list is emptied on each pass; otherwise one PUT
        // would be gathered again and again.
        QVERIFY(s.until([&] {
            sent.clear();
            for (const auto &r : s.sent())
                if (r.method == "PUT")
                    sent << r.body;
            return !sent.isEmpty();
        }));
        // The new device stands right after dev-an-phone, as it belongs to the first child, and
        // the added one comes last. Had the card used the list it was drawn from, dev-an-pc would
        // be missing.
        QCOMPARE(sent, QStringList { R"({"devices":["dev-an-phone","dev-an-pc","dev-ngoc-iphone","dev-ngoc-mac"]})" });
    }

    void badgeShowsAsSoonAsAMessageArrives()
    {
        Screens s;
        auto *list = new GroupsScreen(*s.store);
        s.nav.pushPage(list);
        settle();
        QVERIFY(!list->findChild<QWidget *>(QStringLiteral("groupUnread")));
        // The test asks for no reload here: the live event alone has to bring up the badge on the
        // open list.
        s.live(Json { { "t", "gchat" },
            { "message", Json { { "id", 99 }, { "groupId", "g-family" }, { "text", "Dinner!" }, { "by", "Lan" } } } });
        QVERIFY(s.until([&] { return list->findChild<QWidget *>(QStringLiteral("groupUnread")) != nullptr; }));
        // Opening the chat reads the group.
        list->openChat(QStringLiteral("g-family"));
        settle();
        QCOMPARE(s.store->groups().unreadTotal(), 0);
    }

    void chatSendsAndShowsOwnMessageOnce()
    {
        Screens s;
        auto *chat = new GroupChatScreen(*s.store, QStringLiteral("g-family"));
        s.nav.pushPage(chat);
        QVERIFY(s.until([&] { return !chat->isLoading(); }));
        QCOMPARE(chat->items().items().size(), 1); // "I'm home!" from the history
        chat->composer()->setPlainText(QStringLiteral("   "));
        run(chat->send());
        QCOMPARE(chat->composer()->toPlainText(), QStringLiteral("   ")); // spaces send nothing
        chat->composer()->setPlainText(QStringLiteral("On my way"));
        run(chat->send());
        QVERIFY(chat->composer()->toPlainText().isEmpty());
        QCOMPARE(chat->items().items().size(), 2);
        // A copy, not a reference, since the live event below may change the list it came from.
        // run() has waited for the reply, so the message and its id are there.
        const GroupChatItem mine = chat->items().items().last();
        QVERIFY(mine.message && chat->items().isMine(mine));
        // The live copy of the same message finds it shown.
        s.live(Json { { "t", "gchat" },
            { "message",
                Json { { "id", mine.message->id }, { "groupId", "g-family" }, { "from", "parent" },
                    { "uid", "uid-demo" }, { "text", "On my way" } } } });
        settle();
        QCOMPARE(chat->items().items().size(), 2);
        // My own message, shown in the chat that is open, must not count as unread.
        QCOMPARE(s.store->groups().unread().value(QStringLiteral("g-family")), 0);
    }

    void outsidersReadWithoutComposer()
    {
        Screens s;
        // With "joined" false the parent can see the group without being one of its people: the
        // history stays readable, but there is nowhere to write.
        s.ops().groups({}).push_back(Json { { "id", "g-out" }, { "name", "Grown-ups" }, { "joined", false },
            { "parents", Json::array({ Json { { "uid", "uid-lan" }, { "name", "Lan" } } }) } });
        run(s.store->groups().load());
        auto *chat = new GroupChatScreen(*s.store, QStringLiteral("g-out"));
        s.nav.pushPage(chat);
        settle();
        QVERIFY(!chat->userInGroup());
        QVERIFY(!chat->composerRow()->isVisible());
        // An id that the store does not know must not leave the page loading for ever. It settles
        // without a composer and falls back to the general title, as there is no group name to
        // show.
        auto *unknown = new GroupChatScreen(*s.store, QStringLiteral("g-nowhere"));
        s.nav.pushPage(unknown);
        settle();
        QVERIFY(!unknown->isLoading());
        QVERIFY(!unknown->composerRow()->isVisible());
        QCOMPARE(
            unknown->findChild<Label *>(QStringLiteral("groupChatTitle"))->text(), QStringLiteral("Family groups"));
    }

    void ringFilters_data()
    {
        QTest::addColumn<QString>("ring");
        QTest::addColumn<bool>("shown");
        // AT61 and AT30 in the rows are placeholders that the test replaces with times 61 and 30
        // seconds back. A ring that carries no time at all is shown, as its age cannot be held
        // against it.
        QTest::newRow("without a time") << R"({"op":"ring","callId":"c1","groupId":"g-family","by":"An"})" << true;
        QTest::newRow("61 seconds old") << R"({"op":"ring","callId":"c1","groupId":"g-family","at":"AT61"})" << false;
        QTest::newRow("30 seconds old") << R"({"op":"ring","callId":"c1","groupId":"g-family","at":"AT30"})" << true;
        QTest::newRow("call id not a text") << R"({"op":"ring","callId":7,"groupId":"g-family"})" << false;
        QTest::newRow("not a ring") << R"({"op":"stop","callId":"c1","groupId":"g-family"})" << false;
        QTest::newRow("unknown group, still unknown after a reload")
            << R"({"op":"ring","callId":"c1","groupId":"g-x"})" << false;
    }
    void ringFilters()
    {
        QFETCH(QString, ring);
        QFETCH(bool, shown);
        Screens s;
        // One moment serves both for the times in the ring and as the clock of GroupRings, so the
        // ages do not grow while the test runs. The written form drops the milliseconds, which
        // adds less than a second to an age.
        const QDateTime now = QDateTime::currentDateTimeUtc();
        ring.replace(QStringLiteral("AT61"), now.addSecs(-61).toString(Qt::ISODate));
        ring.replace(QStringLiteral("AT30"), now.addSecs(-30).toString(Qt::ISODate));
        GroupRings rings(*s.store, [&] { return &s.nav; });
        rings.setClock([now] { return now; });
        const int before = s.nav.depth();
        run(rings.on(Json::parse(ring.toStdString())));
        settle();
        // A page counts as shown when the navigator has grown deeper, whichever page it is. The
        // second ring below must then leave the depth at exactly one more than before.
        QCOMPARE(s.nav.depth() > before, shown);
        if (shown) {
            // The same call again while its page is up: ignored.
            run(rings.on(Json::parse(ring.toStdString())));
            settle();
            QCOMPARE(s.nav.depth(), before + 1);
        }
    }

    void ringForANewGroupShowsAfterOneReload()
    {
        Screens s;
        // Added after the store has loaded, so the store first learns of "g-new" when the ring
        // makes it load the groups again. Unlike the "g-x" row above, this group is there after
        // the reload.
        s.ops().groups({}).push_back(Json { { "id", "g-new" }, { "name", "Cousins" } });
        GroupRings rings(*s.store, [&] { return &s.nav; });
        // Video is ruled out explicitly here, so the page offers no answer with the camera.
        run(rings.on(Json { { "op", "ring" }, { "callId", "c9" }, { "groupId", "g-new" }, { "video", false } }));
        settle();
        auto *page = s.top<GroupIncomingScreen>();
        QVERIFY(page);
        QVERIFY(!page->isVideo());
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("groupAnswerVideo")));
    }

    void incomingPageEndsAsTheCallDoes()
    {
        Screens s;
        // Goes up when the ring is switched on and down when it is switched off. Above zero means
        // that it sounds; the later check accepts zero or less, so switching off more than once
        // does no harm.
        int ringing = 0;
        GroupCallParts parts;
        parts.incomingRing = [&](bool on) { ringing += on ? 1 : -1; };
        GroupRings rings(
            *s.store, [&] { return &s.nav; }, nullptr, parts);
        // From here the rings come from the store's live events, whereas the tests above hand them
        // to on() directly.
        rings.start();
        s.live(
            Json { { "t", "gcall" }, { "op", "ring" }, { "callId", "c1" }, { "groupId", "g-family" }, { "by", "An" } });
        QVERIFY(s.until([&] { return s.top<GroupIncomingScreen>() != nullptr; }));
        QVERIFY(ringing > 0);
        // An end that names another call must leave this page alone, even though the group is the
        // same.
        s.live(Json { { "t", "gcall" }, { "op", "end" }, { "callId", "other" }, { "groupId", "g-family" } });
        settle();
        QVERIFY(s.top<GroupIncomingScreen>());
        // The call stopped by itself, so the page goes without a decline being sent; nobody
        // refused anything.
        s.live(Json { { "t", "gcall" }, { "op", "stop" }, { "callId", "c1" }, { "groupId", "g-family" } });
        QVERIFY(s.until([&] { return s.top<GroupIncomingScreen>() == nullptr; }));
        QVERIFY(ringing <= 0);
        QVERIFY(!s.groupLines().join(u' ').contains(QStringLiteral("decline")));
        // A ring for a call that is still on screen is ignored, so the test waits until this one
        // is let go before ringing with the same id again.
        QVERIFY(s.until([&] { return !rings.callOnScreen(); }));
        // The same call rings again once its page is gone; back declines it.
        s.live(Json { { "t", "gcall" }, { "op", "ring" }, { "callId", "c1" }, { "groupId", "g-family" } });
        QVERIFY(s.until([&] { return s.top<GroupIncomingScreen>() != nullptr; }));
        // Going back from a ringing page counts as refusing the call, so a decline has to reach
        // the server before the page's absence is checked.
        s.nav.maybePop(s.nav.topRoute());
        QVERIFY(s.until(
            [&] { return s.groupLines().contains(QStringLiteral("POST /v1/groups/g-family/call/c1/decline")); }));
        QVERIFY(s.until([&] { return s.top<GroupIncomingScreen>() == nullptr; }));
    }

    void answeringOpensTheCallWithTheChosenVideo()
    {
        Screens s;
        FakeEngine engine;
        EngineInPlace inPlace(engine);
        GroupCallParts parts = quietParts();
        GroupRings rings(
            *s.store, [&] { return &s.nav; }, nullptr, parts);
        const QString callId = s.service->groupCalls().ringFromDemo(
            QStringLiteral("g-family"), QStringLiteral("Minh An"), { QStringLiteral("Minh An") });
        // The ring leaves out "video", and the page then treats it as a video call; only a ring
        // that says false, as in the test of a new group, is taken as voice.
        run(rings.on(Json { { "op", "ring" }, { "callId", json::str(callId) }, { "groupId", "g-family" } }));
        settle();
        auto *page = s.top<GroupIncomingScreen>();
        QVERIFY(page && page->isVideo());
        // Answering by voice decides the parent's own side: though the ring was for video, the
        // call that opens has none.
        page->findChild<QAbstractButton *>(QStringLiteral("groupAnswerAudio"))->click();
        QVERIFY(s.until([&] { return s.top<GroupCallScreen>() != nullptr; }));
        GroupCallScreen *call = s.top<GroupCallScreen>();
        QVERIFY(!call->call()->videoCall());
        QVERIFY(!call->speaker()); // a voice call starts without the loudspeaker
        QVERIFY(s.until([&] { return call->call()->phase() == GroupCallPhase::calling; }));
        QCOMPARE(call->statusText(), QStringLiteral("Connecting…"));
        QVERIFY(s.groupLines().contains(
            QStringLiteral("POST /v1/groups/g-family/call/") + callId + QStringLiteral("/join")));
    }

    // Calls answered during calls (a 1:1 during a 1:1, a group call during
    // it, a 1:1 during that): each new call's page takes the place of the
    // earlier ones, so End leaves one page and Back returns to where the
    // parent was before the first call.
    void callsAnsweredDuringCallsLeaveOnePage()
    {
        Screens s;
        FakeEngine engine;
        EngineInPlace inPlace(engine);
        GroupCallParts parts = quietParts();
        const rtc::SessionContext context = rtc::SessionContext::of(*s.store);
        const Device device = s.store->devices().first();
        auto *before = new QWidget;
        s.nav.pushPage(before);
        // Lists the call pages in the whole stack, not just the top one, so a call page left
        // underneath is noticed. Ringing pages are not counted, and a route without a page is
        // passed over.
        const auto callPages = [&] {
            QStringList out;
            for (Route *route : s.nav.routes())
                if (QWidget *page = route->page();
                    page && (qobject_cast<call::CallScreen *>(page) || qobject_cast<GroupCallScreen *>(page)))
                    out << page->objectName();
            return out;
        };
        // Puts up a ringing 1:1 page, presses the named button and waits for a call page on top.
        // An older call page cannot satisfy the wait early, as the ringing page lies above it when
        // the press is made.
        const auto answer1to1 = [&](const char *dial, const char *button) {
            s.nav.pushPage(new call::IncomingCallScreen(context, device, QString::fromLatin1(dial), true));
            s.nav.topRoute()->page()->findChild<RoundButton *>(QString::fromLatin1(button))->click();
            return s.until([&] { return s.top<call::CallScreen>() != nullptr; });
        };

        s.nav.pushPage(new call::CallScreen(context, device, true));
        QVERIFY(answer1to1("dial-1", "answerAudioButton"));
        QCOMPARE(callPages(), QStringList { QStringLiteral("callScreen") });

        const QString callId = s.service->groupCalls().ringFromDemo(
            QStringLiteral("g-family"), QStringLiteral("Minh An"), { QStringLiteral("Minh An") });
        s.nav.pushPage(new GroupIncomingScreen(*s.store, *s.store->groups().byId(QStringLiteral("g-family")), callId,
            true, QStringLiteral("Minh An"), nullptr, parts));
        s.top<GroupIncomingScreen>()->findChild<RoundButton *>(QStringLiteral("groupAnswerAudio"))->click();
        QVERIFY(s.until([&] { return s.top<GroupCallScreen>() != nullptr; }));
        QCOMPARE(callPages(), QStringList { QStringLiteral("groupCallScreen") });

        QVERIFY(answer1to1("dial-2", "answerVideoButton"));
        QCOMPARE(callPages(), QStringList { QStringLiteral("callScreen") });
        // Taken only now, after the earlier call pages have been replaced, so the pointer belongs
        // to the one that End is pressed on.
        call::CallScreen *last = s.top<call::CallScreen>();
        QVERIFY(s.until([&] { return last->call()->isActive(); }));

        last->findChild<RoundButton *>(QStringLiteral("endButton"))->click();
        QVERIFY(s.until([&] { return !last->call()->isActive(); }));
        QCOMPARE(s.nav.depth(), 3); // the first page, where the parent was, the ended call
        QVERIFY(s.nav.maybePop(s.nav.topRoute()));
        settle();
        QCOMPARE(s.nav.topRoute()->page(), before);
        // The 1:1 pages are not given the quiet parts, so any ring they started is stopped here
        // before the next test.
        media::stopRing();
    }

    void aFailedCallShowsWhyAndOnlyCancel()
    {
        Screens s;
        GroupCallParts parts;
        FakeEngine engine;
        EngineInPlace inPlace(engine);
        const FamilyGroup group = *s.store->groups().byId(QStringLiteral("g-family"));
        // Six people fill the call, so the parent's join is refused, and the page has to give that
        // number as the reason.
        s.service->groupCalls().ringFromDemo(group.id, QStringLiteral("A"),
            { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"),
                QStringLiteral("F") });
        const QString callId = *s.service->groupCalls().callOf(group.id);
        auto *page = new GroupCallScreen(*s.store, group, true, callId, nullptr, parts);
        s.nav.pushPage(page);
        QVERIFY(s.until([&] { return page->call()->phase() == GroupCallPhase::failed; }));
        QCOMPARE(page->statusText(), QStringLiteral("This call already has 6 people."));
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("groupCallOutcome"))->isVisible());
        // With no call to leave, Cancel takes the place of Leave, and the outcome area tells why.
        QVERIFY(page->findChild<QWidget *>(QStringLiteral("groupCallCancel")));
        QVERIFY(!page->findChild<QWidget *>(QStringLiteral("groupCallLeave")));
    }

    // The call's microphone and camera buttons name what a tap does in the
    // state they show ("Camera off" while it is on), whole under the button
    // in the narrowest window, in every language.
    void toggleCaptions_data() { addLanguageRows(); }
    void toggleCaptions()
    {
        QFETCH(QString, language);
        // Set before any page is built, so that the labels are made in this language. The last
        // line goes back to English, which the other tests' expected texts need.
        useLanguage(language);
        Screens s;
        s.nav.resize(420, 760);
        FakeEngine engine;
        EngineInPlace inPlace(engine);
        GroupCallParts parts = quietParts();
        const FamilyGroup group = *s.store->groups().byId(QStringLiteral("g-family"));
        // No call id is given, so the page starts a call instead of joining one.
        auto *page = new GroupCallScreen(*s.store, group, true, std::nullopt, nullptr, parts);
        s.nav.pushPage(page);
        // Looks the button up by name on each use, as the page may have replaced the widget after
        // a tap.
        auto button = [&](const char *name) { return page->findChild<RoundButton *>(QString::fromLatin1(name)); };
        auto caption = [&](const char *name) {
            settle();
            return shownCaption(page, name);
        };
        QVERIFY(s.until([&] { return button("groupCallCam") != nullptr; }));
        QVERIFY(page->call()->micOn() && page->call()->camOn());
        QCOMPARE(caption("groupCallMic"), gk(QStringLiteral("gcall.mute")));
        QCOMPARE(caption("groupCallCam"), gk(QStringLiteral("gcall.camOff")));
        button("groupCallMic")->click();
        settle();
        button("groupCallCam")->click();
        // Both switches are off now, so the captions below have to offer the opposite action:
        // unmute, and camera on.
        QVERIFY(!page->call()->micOn() && !page->call()->camOn());
        QCOMPARE(caption("groupCallMic"), gk(QStringLiteral("gcall.unmute")));
        QCOMPARE(caption("groupCallCam"), gk(QStringLiteral("gcall.camOn")));
        useLanguage(QStringLiteral("en"));
    }

    // Pressed from the keyboard, a call button keeps the focus as the call
    // changes: Space on Mute, then Space again, unmutes. The same for the
    // camera and the speaker.
    void callButtonsKeepTheKeyboardFocus_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("microphone") << "groupCallMic";
        QTest::newRow("camera") << "groupCallCam";
        QTest::newRow("speaker") << "groupCallSpeaker";
    }
    void callButtonsKeepTheKeyboardFocus()
    {
        QFETCH(QString, name);
        Screens s;
        FakeEngine engine;
        EngineInPlace inPlace(engine);
        GroupCallParts parts = quietParts();
        const FamilyGroup group = *s.store->groups().byId(QStringLiteral("g-family"));
        auto *page = new GroupCallScreen(*s.store, group, true, std::nullopt, nullptr, parts);
        s.nav.pushPage(page);
        QVERIFY(s.until([&] { return page->findChild<RoundButton *>(QStringLiteral("groupCallCam")) != nullptr; }));
        // A widget has the keyboard focus only in the active window. Activation can take a moment,
        // which is why the focus is waited for and not checked at once.
        QApplication::setActiveWindow(&s.nav);
        auto *button = page->findChild<RoundButton *>(name);
        button->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(button->hasFocus(), 2000);
        // Reads the state that belongs to the button under test. The microphone and camera states
        // are kept by the call, the speaker's by the page.
        const auto on = [&] {
            if (name == QLatin1String("groupCallMic"))
                return page->call()->micOn();
            if (name == QLatin1String("groupCallCam"))
                return page->call()->camOn();
            return page->speaker();
        };
        const bool before = on();
        // Two presses: the first has to turn the state round and the second to bring it back, for
        // example on, off, on.
        for (bool expected : { !before, before }) {
            // The key goes to whatever has the focus now, not to the button found earlier. If the
            // page rebuilt its buttons and lost the focus, the second press would go astray and
            // the test would fail. Comparing names lets a rebuilt button count as the same one.
            QWidget *focused = QApplication::focusWidget();
            QVERIFY(focused);
            QCOMPARE(focused->objectName(), name);
            QTest::keyClick(focused, Qt::Key_Space);
            settle();
            QCOMPARE(on(), expected);
        }
        QCOMPARE(QApplication::focusWidget()->objectName(), name);
    }

    void clockAndGrid()
    {
        // Below one hour the clock shows minutes and seconds with two digits each. From 3600
        // seconds on, the hours come in front without a leading zero: 36000 + 61 seconds is 10
        // hours, 1 minute and 1 second.
        QCOMPARE(groupCallClock(0), QStringLiteral("00:00"));
        QCOMPARE(groupCallClock(59 * 60 + 59), QStringLiteral("59:59"));
        QCOMPARE(groupCallClock(3600), QStringLiteral("1:00:00"));
        QCOMPARE(groupCallClock(36000 + 61), QStringLiteral("10:01:01"));
        // The arguments are the number of tiles, the width and the height. Two tiles stand side by
        // side in a wide area and one above the other in a tall one. Five in a wide area take 3
        // columns, so rows of 3 and 2; six in a tall one take 2 columns and 3 rows.
        QCOMPARE(groupGridColumns(1, 800, 400), 1);
        QCOMPARE(groupGridColumns(2, 800, 400), 2);
        QCOMPARE(groupGridColumns(2, 400, 800), 1);
        QCOMPARE(groupGridColumns(4, 400, 800), 2);
        QCOMPARE(groupGridColumns(5, 800, 400), 3);
        QCOMPARE(groupGridColumns(6, 400, 800), 2);
    }
};

HVT_TEST_MAIN(TestGroupsScreens)
#include "test_groups_screens.moc"
