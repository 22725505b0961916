// The family group store against the stand-in: loading the own and shared
// families' groups, the requests of each operation with and without the family
// query, the live group messages, and overlapping loads.
#include "test_main.h"
#include "test_ops_support.h"

#include "kit/error_boundary.h"
#include "net/group_store.h"

#include <QTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

// Keeps the store's own order, so a comparison against this list checks the order of the groups as
// well as which ones are there.
QStringList groupIds(const GroupStore &groups)
{
    QStringList out;
    for (const auto &g : groups.groups())
        out.append(g.id);
    return out;
}

// Builds a well-formed live group message. The id matters: further down, a message object without
// one is neither counted nor passed on.
Json gchat(qint64 id, const char *group)
{
    return Json { { "t", "gchat" }, { "message", Json { { "id", id }, { "groupId", group }, { "text", "hi" } } } };
}

// Prepares the family and its groups before loadDemo(), but leaves the group store itself
// unloaded, so each test decides when the first group load happens.
struct GroupsHarness : OpsHarness {
    // `timedRequests`: the requests' time limits run on the fake clock.
    explicit GroupsHarness(bool timedRequests = false)
        : OpsHarness(timedRequests)
    {
        service->family().addSharedFamily("fam-lan", "Lan", false);
        // The two entries differ in `joined`. From a shared family, a group marked false must not
        // reach the store, while a group without the field counts as joined.
        ops().groups("fam-lan") = Json::array({ Json { { "id", "g-lan" }, { "name", "Lan's family" } },
            Json { { "id", "g-lan-off" }, { "name", "Not mine" }, { "joined", false } } });
        // The own family gets an unjoined group too, as the counterpart of g-lan-off: here it must
        // stay in the list.
        ops().groups({}).push_back(Json { { "id", "g-own-off" }, { "name", "Parents" }, { "joined", false } });
        loadDemo();
        // Connected after loadDemo(), so the count leaves out whatever the demo load sets off. The
        // lambda holds `this`, so a harness must stay where it was built.
        QObject::connect(&store->groups(), &GroupStore::changed, [this] { ++groupNotifications; });
    }
    GroupStore &groups() { return store->groups(); }
    // Group messages reach the group store on a later turn of the loop.
    void push(const Json &message)
    {
        live(message);
        settle();
    }
    // Own-family group lists requested.
    int groupLists() const
    {
        // Each matching request adds true, that is 1. The empty query is what tells the own family
        // apart: a load that sends GET /v1/groups and GET /v1/groups?family=fam-lan counts as 1,
        // not 2.
        int n = 0;
        for (const auto &s : sent())
            n += s.method == "GET" && s.path == "/v1/groups" && s.query.isEmpty();
        return n;
    }
    // Changes signalled by the group store since the harness was built. Tests compare it with an
    // earlier reading to prove that something did or did not notify.
    int groupNotifications = 0;
};

using GroupCall = std::function<QCoro::Task<void>(GroupStore &, const FamilyGroup &)>;

} // namespace

// Lets the function type travel in a QVariant, which the QTest data columns need. It stands
// outside the unnamed namespace because the macro specialises a Qt template at global scope.
Q_DECLARE_METATYPE(GroupCall)

class TestOpsGroups : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void loadsOwnThenJoinedSharedGroups()
    {
        GroupsHarness h;
        // The demo load of the constructor does not count as a group load.
        QVERIFY(!h.groups().loaded());
        run(h.groups().load());
        QVERIFY(h.groups().loaded());
        QVERIFY(!h.groups().error());
        // The own family's groups come first, the unjoined one included, and the shared family's
        // follow. g-lan-off is absent because it is not joined.
        QCOMPARE(groupIds(h.groups()), (QStringList { "g-family", "g-own-off", "g-lan" }));
        // Taken as a copy, so the checks below do not depend on what the store keeps.
        const FamilyGroup family = *h.groups().byId("g-family");
        // An empty familyId is the mark of an own group, and it is also what later decides whether
        // a request carries the family query.
        QVERIFY(!family.familyId && family.canEdit);
        QCOMPARE(family.memberLine(), QStringLiteral("Demo parent, Lan, Minh An, Bảo Ngọc"));
        QCOMPARE(family.deviceIds(), (QStringList { "dev-an-phone", "dev-ngoc-iphone" }));
        const FamilyGroup lan = *h.groups().byId("g-lan");
        QCOMPARE(lan.familyId, QStringLiteral("fam-lan"));
        QVERIFY(!lan.canEdit && lan.joined);
        QVERIFY(h.groups().canEdit());
        QCOMPARE(h.groups().me(), QStringLiteral("uid-demo"));
        QCOMPARE(h.groups().candidates()->devices.size(), 4);
        // One notification covers the whole load, although two lists were read: nothing is
        // announced between the own family's reply and the shared one's.
        QCOMPARE(h.groupNotifications, 1);
        // The full list in order: the own family is asked first, without a query, then the shared
        // family with its id.
        QCOMPARE(h.lines(), (QStringList { "GET /v1/groups", "GET /v1/groups?family=fam-lan" }));
    }

    void failuresOfTheOwnAndASharedFamily()
    {
        GroupsHarness h;
        run(h.groups().load());
        // A shared family whose reply does not read contributes nothing, silently.
        h.ops().groups("fam-lan") = Json::array({ Json { { "name", "no id" } } });
        run(h.groups().load());
        // g-lan was there after the first load. Its family's earlier groups are not kept when a
        // later reply cannot be read, unlike the own family's below.
        QCOMPARE(groupIds(h.groups()), (QStringList { "g-family", "g-own-off" }));
        QVERIFY(!h.groups().error());
        // The own family failing keeps what was shown and reports the message.
        h.ops().failOwnGroupLists = 1;
        run(h.groups().load());
        QCOMPARE(h.groups().error(), QStringLiteral("The groups cannot be read right now."));
        QCOMPARE(groupIds(h.groups()), (QStringList { "g-family", "g-own-off" }));
        // The failure was set for one request, so this load succeeds and must also clear the error
        // the last one left.
        run(h.groups().load());
        QVERIFY(!h.groups().error());
    }

    // Two loads overlap, and the older one finishes after the newer. The older result must be
    // dropped, so it may neither replace the groups nor wipe the newer load's error.
    void onlyTheNewestLoadIsApplied()
    {
        GroupsHarness h;
        // Many shared families make the first load long.
        for (int i = 0; i < 20; ++i)
            h.service->family().addSharedFamily(QStringLiteral("fam-%1").arg(i), "Owner", false);
        // The harness already loaded the demo in its constructor, so it is loaded again for the
        // store to learn of the families added since.
        h.loadDemo();
        run(h.groups().load());
        // Without this the lists of the load just finished would satisfy the wait below at once,
        // before the first overlapping load had sent anything.
        h.ops().clearSeen();
        // The first load has its own family's list and goes on through the
        // shared ones when a second starts and fails at once: the first ends last.
        auto first = start(h.groups().load());
        // Turns the event loop in slices of at most 5 ms until the first load's own-family request
        // has been seen, so the second load starts in the middle of the first.
        while (h.groupLists() < 1)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        h.ops().groups({}).push_back(Json { { "id", "g-late" }, { "name", "Late" } });
        h.ops().failOwnGroupLists = 1;
        auto second = start(h.groups().load());
        QTRY_VERIFY(first->done && second->done);
        // This error belongs to the second load. If the first were applied on finishing, its
        // success would have cleared it.
        QCOMPARE(h.groups().error(), QStringLiteral("The groups cannot be read right now."));
        QVERIFY(!h.groups().byId("g-late"));
    }

    // Each row is an operation with the request and body it must send. The test runs every row on
    // an own and on a shared group, so the rows hold patterns, not finished paths.
    void requestsCarryTheFamilyOfASharedGroup_data()
    {
        QTest::addColumn<GroupCall>("call");
        QTest::addColumn<QString>("request"); // {q} stands for the family query
        // Compared as exact text, so the order of the keys and the lack of spaces count. An empty
        // string means that no body is sent.
        QTest::addColumn<QString>("body");
        // The wrapping coroutine awaits the operation and drops its result, which gives operations
        // with different results one Task<void> type. Both references must stay valid until the
        // task ends; the test waits for it within the same statement.
        QTest::newRow("history") << GroupCall([](GroupStore &s, const FamilyGroup &g) -> QCoro::Task<void> {
            co_await s.history(g);
        }) << "GET /v1/groups/{id}/chat{q}"
                                 << "";
        QTest::newRow("send") << GroupCall([](GroupStore &s, const FamilyGroup &g) -> QCoro::Task<void> {
            co_await s.send(g, QStringLiteral("Hello"));
        }) << "POST /v1/groups/{id}/chat{q}"
                              << R"({"text":"Hello"})";
        QTest::newRow("start call") << GroupCall([](GroupStore &s, const FamilyGroup &g) -> QCoro::Task<void> {
            co_await s.startCall(g, false);
        }) << "POST /v1/groups/{id}/call{q}"
                                    << R"({"video":false})";
        QTest::newRow("decline call") << GroupCall([](GroupStore &s, const FamilyGroup &g) -> QCoro::Task<void> {
            co_await s.declineCall(g, QStringLiteral("gc-1"));
        }) << "POST /v1/groups/{id}/call/gc-1/decline{q}"
                                      << "";
        // The two std::nullopt arguments are parents and devices. What is not given must be
        // missing from the body, not sent as null or as an empty list, since an empty list would
        // be a value of its own.
        QTest::newRow("update") << GroupCall([](GroupStore &s, const FamilyGroup &g) -> QCoro::Task<void> {
            const QStringList declined(QStringLiteral("dev-x"));
            co_await s.update(g, QStringLiteral("New name"), std::nullopt, std::nullopt, declined);
        }) << "PUT /v1/groups/{id}{q}"
                                << R"({"name":"New name","declined":["dev-x"]})";
        QTest::newRow("remove") << GroupCall([](GroupStore &s, const FamilyGroup &g) -> QCoro::Task<void> {
            co_await s.remove(g);
        }) << "DELETE /v1/groups/{id}{q}"
                                << "";
    }
    void requestsCarryTheFamilyOfASharedGroup()
    {
        QFETCH(GroupCall, call);
        QFETCH(QString, request);
        QFETCH(QString, body);
        for (const char *id : { "g-family", "g-lan" }) {
            GroupsHarness h;
            run(h.groups().load());
            // Forgets the load's own requests, so that first() below is the operation's request.
            h.ops().clearSeen();
            run(call(h.groups(), *h.groups().byId(id)));
            const bool shared = QLatin1String(id) == "g-lan";
            // For g-lan the history row becomes GET /v1/groups/g-lan/chat?family=fam-lan, and for
            // g-family GET /v1/groups/g-family/chat with no query.
            const QString expected
                = QString(request).replace("{id}", id).replace("{q}", shared ? "?family=fam-lan" : "");
            // The first request alone is compared, which leaves an operation free to send more
            // afterwards, such as a reload.
            QCOMPARE(h.lines().first(), expected);
            QCOMPARE(h.sent().first().body, body);
        }
    }

    void callsAndTheirReplies()
    {
        GroupsHarness h;
        run(h.groups().load());
        const FamilyGroup family = *h.groups().byId("g-family");
        const Json started = run(h.groups().startCall(family, true));
        // Starting a call that nobody runs yet replies with joined false; the join below must
        // reply with true for the same call.
        QVERIFY(!started.at("joined").get<bool>());
        const QString callId = QString::fromStdString(started.at("callId").get<std::string>());
        h.ops().clearSeen();
        const Json joined = run(h.groups().joinCall(family, callId));
        QVERIFY(joined.at("joined").get<bool>());
        QCOMPARE(h.lines(), QStringList { "POST /v1/groups/g-family/call/" + callId + "/join" });
        // A call id the service does not know makes joining fail with a message, in contrast to
        // declining below.
        QVERIFY(!failureText([&] { run(h.groups().joinCall(family, "gc-over")); }).isEmpty());
        // Declining never fails, whatever the server says.
        run(h.groups().declineCall(*h.groups().byId("g-lan"), "gc-x"));
        // The path is that of the own group, with an error status for POST. The decline has to end
        // without throwing, as an exception here would fail the test.
        h.control().answer("/v1/groups/g-family/call/gc-1/decline", 500, {}, "POST");
        run(h.groups().declineCall(family, "gc-1"));
    }

    // A message to a group while the service hangs does not stay pending: at
    // the requests' time limit it ends, as a message the service may still
    // have taken (it can take it once it answers again).
    void aMessageToAHangingServiceFailsInTime()
    {
        GroupsHarness h(true);
        run(h.groups().load());
        const FamilyGroup family = *h.groups().byId("g-family");
        const QString chat = QStringLiteral("/v1/groups/g-family/chat");
        h.control().hold(chat, "POST");
        auto sent = start(h.groups().send(family, QStringLiteral("Dinner at 7")));
        // Waits until the service really holds the message. Only then does moving the clock test
        // the time limit of a request under way.
        QTRY_COMPARE(h.control().held(chat), 1);
        // One millisecond short of the limit the message must still be pending; the single step
        // after that reaches the limit exactly.
        h.clock.advance(Api::silenceLimitMs - 1);
        settle();
        QVERIFY(!sent->done);
        h.clock.advance(1);
        QVERIFY(waitFor(sent));
        // The kind matters as much as the failure: unconfirmed tells the caller that the message
        // may have arrived, so it is not a plain refusal.
        QCOMPARE(failureKind(sent->error), FailureKind::unconfirmed);
    }

    // What the stand-in lists after an update: each person once, a child
    // with every device of theirs that takes part.
    void anUpdateListsEachPersonOnce_data()
    {
        QTest::addColumn<GroupCall>("call");
        QTest::addColumn<QString>("members");
        QTest::addColumn<QStringList>("devices");
        QTest::newRow("a child's second device")
            << GroupCall([](GroupStore &s, const FamilyGroup &g) {
                   // dev-an-pc is sent last but expected second: the reply groups devices by
                   // child, in the order the children first appear. The member line stays as it
                   // was, because a second device adds no person.
                   const QStringList devices { "dev-an-phone", "dev-ngoc-iphone", "dev-ngoc-mac", "dev-an-pc" };
                   return s.update(g, std::nullopt, std::nullopt, devices);
               })
            << "Demo parent, Lan, Minh An, Bảo Ngọc"
            << QStringList { "dev-an-phone", "dev-an-pc", "dev-ngoc-iphone", "dev-ngoc-mac" };
        // Names parents and leaves the devices out, so one parent goes from the member line while
        // both devices stay.
        QTest::newRow("fewer parents") << GroupCall([](GroupStore &s, const FamilyGroup &g) {
            const QStringList parents { "uid-demo" };
            return s.update(g, std::nullopt, parents);
        }) << "Demo parent, Minh An, Bảo Ngọc"
                                       << QStringList { "dev-an-phone", "dev-ngoc-iphone" };
    }
    void anUpdateListsEachPersonOnce()
    {
        QFETCH(GroupCall, call);
        QFETCH(QString, members);
        QFETCH(QStringList, devices);
        GroupsHarness h;
        run(h.groups().load());
        run(call(h.groups(), *h.groups().byId("g-family")));
        // Read from the store again without another load: by the time the update's task ends, the
        // store must already show the new state.
        const FamilyGroup after = *h.groups().byId("g-family");
        QCOMPARE(after.memberLine(), members);
        QCOMPARE(after.deviceIds(), devices);
    }

    void createReturnsTheNewGroupOrNone()
    {
        GroupsHarness h;
        run(h.groups().load());
        h.ops().clearSeen();
        const auto made = run(h.groups().create("Cousins", { "uid-demo", "uid-lan" }, { "dev-an-pc", "dev-an-phone" }));
        QVERIFY(made);
        QCOMPARE(made->name, QStringLiteral("Cousins"));
        // The devices keep the order they were given in, with dev-an-pc first.
        QCOMPARE(made->deviceIds(), (QStringList { "dev-an-pc", "dev-an-phone" }));
        QCOMPARE(h.sent().first().body,
            QStringLiteral(
                R"({"name":"Cousins","parents":["uid-demo","uid-lan"],"devices":["dev-an-pc","dev-an-phone"]})"));
        // The new group is in the store as soon as create() ends, with no load asked for by the
        // caller.
        QVERIFY(h.groups().byId(made->id));
        // A reply without an id gives no group, not some other one.
        h.control().answer("/v1/groups", 200, R"({"ok":true})", "POST", 1);
        // An empty result and no exception: run() would pass a failure on and end the test.
        QVERIFY(!run(h.groups().create("Ghost", {}, {})));
        // Refused: nothing reloaded.
        h.ops().groupsEditable = false;
        h.ops().clearSeen();
        QCOMPARE(failureText([&] { run(h.groups().create("X", {}, {})); }),
            QStringLiteral("Only the family owner can make groups."));
        // The refusal ends create() before its reload, so no own-family list was requested since
        // clearSeen().
        QCOMPARE(h.groupLists(), 0);
    }

    // Follows one store through a chain of live messages. Later counts build on earlier ones, so
    // the order of the steps matters.
    void liveMessagesCountUnreadAndRecordCalls()
    {
        GroupsHarness h;
        GroupStore &groups = h.groups();
        QList<GroupMessage> received;
        QList<Json> calls;
        auto sub1 = groups.messages().listen(nullptr, [&](const GroupMessage &m) { received.append(m); });
        auto sub2 = groups.callEvents().listen(nullptr, [&](const Json &m) { calls.append(m); });

        // Before the first load a "groups" message starts nothing.
        h.push(Json { { "t", "groups" } });
        // A further turn of the loop, so that a request started late would still be seen by the
        // check below.
        settle();
        QCOMPARE(h.groupLists(), 0);

        // Messages to the open group are passed on but not counted as unread.
        groups.setOpenGroupId(QStringLiteral("g-family"));
        h.push(gchat(1, "g-family"));
        h.push(gchat(2, "g-lan"));
        h.push(gchat(3, "g-lan"));
        // This message and the next are malformed, the first because its message is text and the
        // second because it has no id. They must change no count and reach no listener.
        h.push(Json { { "t", "gchat" }, { "message", "not an object" } });
        h.push(Json { { "t", "gchat" }, { "message", Json { { "text", "no id" } } } });
        QCOMPARE(groups.unread().value("g-family"), 0);
        // Message 1 went to the open group and adds nothing; 2 and 3 went to g-lan, which gives 2
        // there and 2 in total.
        QCOMPARE(groups.unread().value("g-lan"), 2);
        QCOMPARE(groups.unreadTotal(), 2);
        // Five messages were pushed and three were well formed. The one to the open group is among
        // them, though it raised no count.
        QTRY_COMPARE(received.size(), 3);
        QCOMPARE(received[0].groupId, QStringLiteral("g-family"));

        int seen = h.groupNotifications;
        groups.markRead("g-family");
        // g-family had nothing unread, so marking it read announces nothing. g-lan had two, so the
        // next call announces one change.
        QCOMPARE(h.groupNotifications, seen);
        groups.markRead("g-lan");
        QCOMPARE(h.groupNotifications, seen + 1);
        QCOMPARE(groups.unreadTotal(), 0);

        h.push(Json {
            { "t", "gcall" }, { "op", "ring" }, { "groupId", "g-family" }, { "callId", "c1" }, { "by", "Lan" } });
        // The ring message has no field for the last value, so the true expected here is what the
        // store assumes by itself.
        QCOMPARE(groups.activeCalls().value("g-family"), (ActiveGroupCall { "Lan", "c1", true }));
        // The end of another call, c2, must leave the running c1 in place: the call id is matched,
        // not just the group.
        h.push(Json { { "t", "gcall" }, { "op", "end" }, { "groupId", "g-family" }, { "callId", "c2" } });
        QVERIFY(groups.activeCalls().contains("g-family"));
        // Ids sent as numbers are not turned into text, so no call is recorded under "7".
        h.push(Json { { "t", "gcall" }, { "op", "ring" }, { "groupId", 7 }, { "callId", 9 } });
        QVERIFY(!groups.activeCalls().contains("7"));
        h.push(Json { { "t", "gcall" }, { "op", "end" }, { "groupId", "g-family" }, { "callId", "c1" } });
        QVERIFY(groups.activeCalls().isEmpty());
        h.push(Json { { "t", "gcall" }, { "op", "stop" }, { "groupId", "g-family" } });
        // All five call messages reach the listeners: two rings, two ends and one stop. That
        // includes the one with number ids, which recorded no call.
        QTRY_COMPARE(calls.size(), 5);

        // After the first load a "groups" message reloads; counts of groups gone are dropped.
        h.push(gchat(4, "g-gone"));
        // A message counts even for a group the store does not know. The load that follows drops
        // that count, because the group is not in the list.
        QCOMPARE(groups.unreadTotal(), 1);
        // This is the test's first group load; from here on a "groups" message may start a reload.
        run(groups.load());
        h.ops().clearSeen();
        QCOMPARE(groups.unreadTotal(), 0);
        h.push(Json { { "t", "groups" } });
        QTRY_COMPARE(h.groupLists(), 1);
    }

    void removingDropsTheUnreadCountAndDisposingStopsEverything()
    {
        GroupsHarness h;
        run(h.groups().load());
        // No group is open in this test, so a message to g-family counts as unread.
        h.push(gchat(1, "g-family"));
        QCOMPARE(h.groups().unreadTotal(), 1);
        run(h.groups().remove(*h.groups().byId("g-family")));
        QCOMPARE(h.groups().unreadTotal(), 0);
        QVERIFY(!h.groups().byId("g-family"));

        // The reference is taken before dispose() and used after it: disposing stops the store but
        // must not destroy the object.
        GroupStore &groups = h.groups();
        h.store->dispose();
        QVERIFY(groups.isDisposed());
        const int seen = h.groupNotifications;
        h.push(gchat(2, "g-lan"));
        // g-lan is a loaded group, so without the disposal this message would have given a count
        // of 1 and a notification.
        QCOMPARE(groups.unreadTotal(), 0);
        QCOMPARE(h.groupNotifications, seen);
    }
};

HVT_TEST_GUILESS_MAIN(TestOpsGroups)
#include "test_ops_groups.moc"
