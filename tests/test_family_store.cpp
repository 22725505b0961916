// The family store: loading the family document, its queries, and what each
// inbound live message does. REST goes to the stand-in service over real HTTP;
// the live sockets are scripted fakes and time is a fake clock.
#include "family.h"
#include "kit/error_boundary.h"
#include "live_events.h"
#include "net/change_coalescer.h"
#include "net/freed_memory.h"
#include "net/group_store.h"
#include "service_limits.h"
#include "test_family_store_support.h"
#include "test_main.h"

#include <QTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

// Keeps the order of the list, so comparing the result checks the order of the devices as well as
// which ones are there.
QStringList ids(const QList<Device> &devices)
{
    QStringList out;
    for (const auto &d : devices)
        out.append(d.id);
    return out;
}

Json msg(const char *text)
{
    return Json::parse(text);
}

// A live "device" message with a whole record: `fields` over a plain one.
Json deviceMessage(const char *fields)
{
    Json record { { "name", "" }, { "childName", "" }, { "platform", "windows" }, { "policy", Json::object() },
        { "status", Json::object() } };
    const Json given = Json::parse(fields);
    // A given key replaces the plain one whole; a status passed here is not merged with the empty
    // one. The plain record has no id and no location, so a test must name the id, and a message
    // without a location is what a device without a position sends.
    for (const auto &[key, value] : given.items())
        record[key] = value;
    return Json { { "t", "device" }, { "device", record } };
}

QByteArray deviceText(const char *fields)
{
    return json::dump(deviceMessage(fields));
}

// Lets `ms` pass on the fake clock with the live channel talking, so that
// silence revives nothing (a revive reads the family).
void keepTalking(Harness &h, qint64 ms)
{
    // Time moves in steps of 20 seconds, rounded up to whole steps: ten minutes are 30 rounds.
    // Each round delivers a "pong" first and then lets queued work run, so timers that fire on the
    // way are handled before the next step.
    for (qint64 passed = 0; passed < ms; passed += 20'000) {
        if (FakeLiveSocket *socket = h.mainSocket())
            socket->deliver(QStringLiteral("pong"));
        h.clock.advance(20'000);
        settle();
    }
}

// One request of the family store or its group store, by name.
QCoro::Task<void> storeRequest(FamilyStore &store, const QString &name)
{
    Device device;
    device.id = QStringLiteral("d-x");
    FamilyGroup group;
    group.id = QStringLiteral("g-x");
    SmartTv tv;
    tv.id = QStringLiteral("st-x");
    PendingRequest request;
    request.id = QStringLiteral("r-x");
    const Instant at = Instant::fromMsecsSinceEpoch(1767225600000LL);
    if (name == "load")
        return store.load();
    if (name == "savePolicy")
        return store.policyOps().savePolicy(device, device.policy);
    if (name == "renameDevice")
        return store.deviceOps().renameDevice(device, QStringLiteral("Den"));
    if (name == "removeDevice")
        return store.deviceOps().removeDevice(device);
    if (name == "members")
        return discard(store.memberOps().members());
    if (name == "chatHistory")
        return discard(store.historyOps().chatHistory(device));
    if (name == "locationHistory")
        return discard(store.historyOps().locationHistory(device, at, at.addSecs(3600)));
    if (name == "historyDays")
        return discard(store.historyOps().historyDays(device));
    if (name == "addTv")
        return discard(store.tvOps().addTv(tv, QStringLiteral("An"), Policy {}));
    if (name == "answer")
        return discard(store.policyOps().answer(request, false));
    if (name == "groups.load")
        return store.groups().load();
    if (name == "groups.history")
        return discard(store.groups().history(group));
    // A misspelt row name ends in an exception instead of a test that passes without sending
    // anything.
    throw std::invalid_argument("no such request");
}

} // namespace

class TestFamilyStore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The state before the first load: loading, owner, and no permission set, which means every
    // permission. That is why canEdit() is true here although there is no device yet.
    void startsEmptyAndLoading()
    {
        Harness h;
        QVERIFY(h.store->loading());
        QCOMPARE(h.store->role(), MemberRole::owner);
        QVERIFY(!h.store->perms());
        QVERIFY(!h.store->selected());
        QCOMPARE(h.store->live().backoffSeconds(), 10);
        QVERIFY(h.store->canEdit());
        QVERIFY(!h.store->live().socket()); // the session starts the load
    }

    void loadsTheWholeDocument()
    {
        Harness h;
        h.serve("full.json");
        h.load();

        QVERIFY(!h.store->loading());
        QVERIFY(!h.store->loadError());
        QCOMPARE(h.store->role(), MemberRole::view);
        QCOMPARE(*h.store->perms(), (TextSet { "lock", "location" }));
        QCOMPARE(h.store->familyId(), QStringLiteral("fam-own"));
        // The two entries show both forms of the label, a name and an email used in its place.
        QCOMPARE(h.store->shared().size(), 2);
        QCOMPARE(h.store->shared()[0].ownerLabel(), QStringLiteral("Lan"));
        QCOMPARE(h.store->shared()[1].ownerLabel(), QStringLiteral("binh@example.test"));
        QCOMPARE(h.store->mapTiles(), QStringLiteral("http://127.0.0.1:1/tiles/{z}/{x}/{y}.png"));
        QCOMPARE(h.store->smartThings(), (SmartThingsLink { true, false }));
        QVERIFY(h.store->smartThingsReady());
        // The order counts: with nothing selected, selected() gives the first device of this list,
        // so the family's own d-pc must lead.
        QCOMPARE(ids(h.store->devices()), (QStringList { "d-pc", "d-tab", "a-pc", "b-phone", "c-mac" }));
        QCOMPARE(h.device("a-pc")->sharedBy, QStringLiteral("Lan"));
        QVERIFY(h.device("a-pc")->viewOnly);
        QCOMPARE(h.device("d-pc")->status.installedApps.size(), 1);
        // Only an object is a position.
        QCOMPARE(h.store->locations().size(), 1);
        QCOMPARE(h.store->locations().value("d-pc")->src, QStringLiteral("gps"));
        QCOMPARE(h.store->pendingRequests().size(), 2);
        QVERIFY(h.store->pendingRequests()[1].isInternet());
        // The second notification follows the reply to a separate request for the invitations,
        // which may still be on its way when the load returns, so it is waited for.
        QTRY_COMPARE(h.notifications, 2); // the load, then the invitations

        // The load ends by bringing the channel up: the main socket and one per shared family.
        QVERIFY(h.store->live().socket());
        // The device c-mac belongs to a family that is not listed as shared, so there is no socket
        // for it.
        QCOMPARE(h.store->live().sharedSocketFamilies(), (QStringList { "fam-a", "fam-b" }));
        QCOMPARE(h.service->control().bodies("GET", "/v1/family/invitations").size(), 1);
    }

    void minimalDocument()
    {
        Harness h;
        // Odd values that are tolerated: an unlisted role reads as owner, permissions given as
        // text as no set, and a smartThings value that is not an object as the default link. The
        // absent family id and shared list are no error either.
        h.serveBody(R"({"role":"admin","perms":"lock","devices":[],"pendingRequests":[],"smartThings":true})");
        h.load();
        QVERIFY(!h.store->loadError());
        QCOMPARE(h.store->role(), MemberRole::owner);
        QVERIFY(!h.store->perms());
        QVERIFY(!h.store->familyId());
        QVERIFY(h.store->shared().isEmpty());
        QCOMPARE(h.store->smartThings(), SmartThingsLink {});
        QVERIFY(!h.store->smartThingsReady());
        QVERIFY(!h.store->selected());
    }

    // A load is not all or nothing. The parts are taken over as they are read, so a document that
    // breaks off halfway leaves a mix of new and old state, and the checks below fix which part
    // belongs to which side.
    void aDocumentWithoutDevicesFailsPartway()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        // Counted after the good load, so a rise shows that the failed one was announced too.
        const int before = h.notifications;

        h.serve("no_devices.json");
        h.load();
        QVERIFY(h.store->loadError());
        // The error names the missing key.
        QVERIFY(h.store->loadError()->contains(QStringLiteral("devices")));
        QVERIFY(!h.store->loading());
        QVERIFY(h.notifications > before);
        // Read before the failure: taken.
        QCOMPARE(h.store->role(), MemberRole::full);
        // The set exists and is empty, so it grants nothing; this is not the unset value that
        // stands for every permission.
        QCOMPARE(*h.store->perms(), TextSet {});
        QCOMPARE(h.store->familyId(), QStringLiteral("fam-two"));
        QCOMPARE(h.store->shared().size(), 1);
        QCOMPARE(h.store->smartThings(), (SmartThingsLink { true, true }));
        // Not read: kept.
        QCOMPARE(h.store->devices().size(), 5);
        QCOMPARE(h.store->pendingRequests().size(), 2);
        // The positions do not follow the devices: the old ones are gone although the five devices
        // stay.
        QVERIFY(h.store->locations().isEmpty());
        // The channel still comes up, for the shared family now listed.
        QVERIFY(h.store->live().socket());
        QCOMPARE(h.store->live().sharedSocketFamilies(), QStringList { "fam-z" });
    }

    // The devices and positions are read before the requests, so they come from the new document,
    // while the two requests of the first load stay because their replacement failed.
    void aDocumentWithoutRequestsKeepsTheOldOnes()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        h.serve("no_pending.json");
        h.load();
        QVERIFY(h.store->loadError());
        QCOMPARE(ids(h.store->devices()), QStringList { "n-1" });
        QCOMPARE(h.store->locations().keys(), QStringList { "n-1" });
        QCOMPARE(h.store->pendingRequests().size(), 2);
        // "role" absent reads as owner; "shared" absent as none.
        QCOMPARE(h.store->role(), MemberRole::owner);
        QVERIFY(h.store->shared().isEmpty());
    }

    // The device list is replaced as a whole or not at all, so one bad entry keeps the five old
    // devices. Positions are taken over apart from it, which is why g-1 has one although no such
    // device is in the list.
    void aBadDeviceEntryKeepsTheDevices()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        h.serve("bad_device.json");
        h.load();
        QVERIFY(h.store->loadError());
        QCOMPARE(h.store->devices().size(), 5);
        QCOMPARE(h.store->locations().keys(), QStringList { "g-1" });
    }

    void failedRequests_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        // The server's own error text is shown word for word. A 503 without a body gets a
        // ready-made sentence instead.
        QTest::newRow("server text") << 500 << QByteArray(R"({"error":"Database is down"})") << "Database is down";
        QTest::newRow("unavailable") << 503 << QByteArray()
                                     << "The server is temporarily unavailable. Please try again in a few minutes.";
        // An empty `error` means that the wording is not checked, just that the load failed. These
        // rows answer 200 with a body of the wrong shape.
        QTest::newRow("not an object") << 200 << QByteArray("[]") << QString();
        // A role that is text but unlisted reads as owner, as in minimalDocument; one that is not
        // text fails the load.
        QTest::newRow("role of the wrong type")
            << 200 << QByteArray(R"({"role":3,"devices":[],"pendingRequests":[]})") << QString();
        QTest::newRow("shared as an object")
            << 200 << QByteArray(R"({"shared":{},"devices":[],"pendingRequests":[]})") << QString();
    }
    // Whatever went wrong, the store must leave the loading state and still open its live socket,
    // and a failure must not stick once a later load succeeds.
    void failedRequests()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        Harness h;
        h.service->control().answer(QStringLiteral("/v1/family"), status, body, "GET");
        h.load();
        QVERIFY(h.store->loadError());
        if (!error.isEmpty())
            QCOMPARE(*h.store->loadError(), error);
        QVERIFY(!h.store->loading());
        QVERIFY(h.store->live().socket()); // live messages and the next load can repair the state

        // The next good load clears the error.
        h.serve("full.json");
        h.load();
        QVERIFY(!h.store->loadError());
    }

    // Device queries match the child's name exactly: "An", "an" and " An" are three different
    // children. They also reach across families, so one child can have devices from two of them.
    void queries()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        const FamilyStore &s = *h.store;
        QCOMPARE(ids(s.ownDevices()), (QStringList { "d-pc", "d-tab" }));
        QCOMPARE(ids(s.devicesOf("An")), QStringList { "d-pc" });
        QCOMPARE(ids(s.devicesOf("an")), QStringList { "d-tab" });
        QCOMPARE(ids(s.devicesOf("Khang")), (QStringList { "a-pc", "b-phone" }));
        QVERIFY(s.devicesOf(" An").isEmpty());
        QVERIFY(!s.isShared(*h.device("d-pc")));
        QVERIFY(s.isShared(*h.device("c-mac")));
        // A device without a family id counts as the user's own.
        Device loose;
        QVERIFY(!s.isShared(loose));

        QCOMPARE(s.selected()->id, QStringLiteral("d-pc"));
        // An id that is not in the list is no error; selected() then falls back to the first
        // device.
        h.store->select(QStringLiteral("nothing"));
        QCOMPARE(s.selected()->id, QStringLiteral("d-pc"));
        h.store->select(QStringLiteral("b-phone"));
        QCOMPARE(s.selected()->id, QStringLiteral("b-phone"));
        QVERIFY(s.canEdit()); // a full family's device, though the user only views their own
        // Back on a device of the user's own family, the role there decides again, and it is view.
        h.store->select(QStringLiteral("d-tab"));
        QVERIFY(!s.canEdit());
    }

    // `has` says whether the permission covers the key, `can` whether the user may also change it.
    // No row has `can` without `has`. The rows differ by whose device it is: the user's own, one
    // of a listed shared family, or one of a family that is not listed.
    void permissions_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("has");
        QTest::addColumn<bool>("can");
        // Own devices of a view member: perms decide what is seen, nothing is changed.
        QTest::newRow("own, granted") << "d-pc"
                                      << "lock" << true << false;
        QTest::newRow("own, not granted") << "d-pc"
                                          << "chat" << false << false;
        // fam-a: view-only, chat and remote.
        QTest::newRow("view family, granted") << "a-pc"
                                              << "chat" << true << false;
        QTest::newRow("view family, not granted") << "a-pc"
                                                  << "lock" << false << false;
        // fam-b: full, every permission.
        QTest::newRow("full family, any key") << "b-phone"
                                              << "power" << true << true;
        // fam-c is not listed: every permission, editable unless view-only.
        QTest::newRow("unlisted family") << "c-mac"
                                         << "shots" << true << true;
    }
    void permissions()
    {
        QFETCH(QString, device);
        QFETCH(QString, key);
        QFETCH(bool, has);
        QFETCH(bool, can);
        Harness h;
        h.serve("full.json");
        h.load();
        const Device &d = *h.device(device);
        // The same loaded family serves all rows, so a difference in the result comes from the
        // device and key alone.
        QCOMPARE(h.store->has(d, key), has);
        QCOMPARE(h.store->can(d, key), can);
    }

    // With an empty device list there is nothing selected whose family could decide, so canEdit()
    // follows the user's role. The second document adds a device of the user's own family, where
    // the role full allows editing even though the permission list grants no key.
    void withoutDevicesTheRoleDecides()
    {
        Harness h;
        h.serveBody(R"({"role":"view","devices":[],"pendingRequests":[]})");
        h.load();
        QVERIFY(!h.store->canEdit());
        h.serveBody(R"({"role":"full","perms":[],"devices":[{"id":"x","familyId":"f"}],"pendingRequests":[],
                        "familyId":"f"})");
        h.load();
        QVERIFY(h.store->canEdit());
        QVERIFY(!h.store->has(h.store->devices()[0], QStringLiteral("lock"))); // [] grants nothing
    }

    // --- live messages -------------------------------------------------------------

    void streams_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("stream"); // which stream gets it, or empty
        QTest::addColumn<int>("notified");
        QTest::newRow("rc") << QByteArray(R"({"t":"rc","op":"signal","sid":"s1"})") << "remote" << 0;
        QTest::newRow("rcLog") << QByteArray(R"({"t":"rcLog","deviceId":"d-pc"})") << "remote" << 0;
        QTest::newRow("chat from a parent")
            << QByteArray(R"({"t":"chat","message":{"id":1,"deviceId":"d-pc","from":"parent","text":"hi"}})") << "chat"
            << 0;
        QTest::newRow("chat from the child")
            << QByteArray(R"({"t":"chat","message":{"id":2,"deviceId":"d-pc","from":"child","text":"hi"}})") << "chat"
            << 1;
        QTest::newRow("gchat") << QByteArray(R"({"t":"gchat","groupId":"g"})") << "group" << 0;
        QTest::newRow("groups") << QByteArray(R"({"t":"groups"})") << "group" << 0;
        QTest::newRow("gcall") << QByteArray(R"({"t":"gcall","op":"ring"})") << "group" << 0;
        QTest::newRow("dial") << QByteArray(R"({"t":"dial","deviceId":"d-pc","id":"c1"})") << "dial" << 0;
        // A missing device id, or one that is a number as in the shots row below, makes the
        // message reach no listener, without an exception. Unknown and missing types are passed
        // over in the same way.
        QTest::newRow("dial without device") << QByteArray(R"({"t":"dial","id":"c1"})") << "" << 0;
        QTest::newRow("shots") << QByteArray(R"({"t":"shots","deviceId":"d-pc"})") << "shots" << 0;
        QTest::newRow("shots without device") << QByteArray(R"({"t":"shots","deviceId":5})") << "" << 0;
        QTest::newRow("unknown type") << QByteArray(R"({"t":"weather"})") << "" << 0;
        QTest::newRow("no type") << QByteArray(R"({"deviceId":"d-pc"})") << "" << 0;
    }
    // Listens to all five streams at once, so a message that reaches a wrong stream, or two of
    // them, is caught as well as one that reaches none.
    void streams()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, stream);
        QFETCH(int, notified);
        Harness h;
        h.serve("full.json");
        h.load();
        QObject context;
        QMap<QString, int> got;
        QString shotDevice;
        auto a = h.store->remoteEvents().listen(&context, [&](const Json &) { ++got["remote"]; });
        auto b = h.store->chatEvents().listen(&context, [&](const ChatMessage &) { ++got["chat"]; });
        auto c = h.store->groupEvents().listen(&context, [&](const Json &) { ++got["group"]; });
        auto d = h.store->dialEvents().listen(&context, [&](const Json &) { ++got["dial"]; });
        auto e = h.store->shotEvents().listen(&context, [&](const QString &id) {
            ++got["shots"];
            shotDevice = id;
        });
        const int before = h.notifications;
        h.store->onLive(QString::fromUtf8(message));
        QVERIFY(got.isEmpty()); // delivered on a later turn
        // Checked before the event loop turns: the store has to notify inside onLive, while the
        // stream events wait for a later turn.
        QCOMPARE(h.notifications - before, notified);
        settle();
        if (stream.isEmpty()) {
            QVERIFY(got.isEmpty());
        } else {
            // One key in the map means a single stream, and the value 1 means that it was told
            // once.
            QCOMPARE(got.size(), 1);
            QCOMPARE(got.value(stream), 1);
        }
        // This stream passes the device id itself where most of the others pass the message.
        if (stream == QLatin1String("shots"))
            QCOMPARE(shotDevice, QStringLiteral("d-pc"));
    }

    // A listener may read the store from inside its callback, so the unread count and the
    // notification must both be done before the event arrives. The callback records what it sees
    // at that moment.
    void eventsArriveAfterTheChangeAndOnlyToCurrentListeners()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        QObject context;
        int seenUnread = -1, seenNotifications = -1, late = 0;
        auto sub = h.store->chatEvents().listen(&context, [&](const ChatMessage &m) {
            seenUnread = h.store->unreadChats().value(m.deviceId);
            seenNotifications = h.notifications;
        });
        const int before = h.notifications;
        h.live(msg(R"({"t":"chat","message":{"id":3,"deviceId":"d-tab","from":"child","text":"ơi"}})"));
        // Subscribed after the message arrived but before delivery: gets it too.
        auto lateSub = h.store->chatEvents().listen(&context, [&](const ChatMessage &) { ++late; });
        settle();
        QCOMPARE(seenUnread, 1);
        QCOMPARE(seenNotifications, before + 1);
        QCOMPARE(late, 1);

        // A cancelled subscription and a destroyed context get nothing.
        sub.cancel();
        {
            // This context is destroyed while the event for it is still queued. Its callback fails
            // the test if it runs, so settle() below shows that the queued event did not reach it.
            QObject shortLived;
            auto gone = h.store->chatEvents().listen(&shortLived, [&](const ChatMessage &) { QFAIL("dead context"); });
            h.live(msg(R"({"t":"chat","message":{"id":4,"deviceId":"d-tab","from":"child"}})"));
            gone.cancel();
        }
        settle();
        QCOMPARE(late, 2);
        QCOMPARE(seenUnread, 1);
    }

    // While a chat is open its messages count as seen: no unread entry and no store notification.
    // The stream event still has to go out, since the open chat gets the new message through it.
    void anOpenChatCountsNothing()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        h.store->setOpenChatDeviceId(QStringLiteral("d-pc"));
        int events = 0;
        QObject context;
        auto sub = h.store->chatEvents().listen(&context, [&](const ChatMessage &) { ++events; });
        const int before = h.notifications;
        h.live(msg(R"({"t":"chat","message":{"id":5,"deviceId":"d-pc","from":"child","text":"x"}})"));
        settle();
        QCOMPARE(h.notifications, before);
        QVERIFY(h.store->unreadChats().isEmpty());
        QCOMPARE(events, 1);
    }

    // Removal is remembered by id. After it, neither a device record nor a status message nor a
    // whole family read that still lists the device may bring it back.
    void removedDevicesStayRemoved()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        h.store->select(QStringLiteral("d-pc"));
        h.live(msg(R"({"t":"removed","deviceId":"d-pc"})"));
        // The explicit selection is cleared, not moved. selected() then gives the first device
        // left, which is d-tab.
        QVERIFY(!h.store->selectedId());
        QCOMPARE(h.store->selected()->id, QStringLiteral("d-tab"));
        QVERIFY(!h.store->locations().contains("d-pc"));

        h.live(deviceMessage(R"({"id":"d-pc","name":"back"})"));
        h.live(msg(R"({"t":"status","deviceId":"d-pc","status":{}})"));
        QVERIFY(!h.device("d-pc"));
        // The service still answers with the same document of five devices, so the store itself
        // has to filter d-pc out, leaving 4.
        h.load();
        QVERIFY(!h.device("d-pc"));
        QCOMPARE(h.store->devices().size(), 4);
        QVERIFY(h.store->removedIds().contains("d-pc"));
    }

    // Lookups by id go through an index that must follow the list as devices
    // go, come and the whole family is read again.
    void lookupsFollowTheList()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        // Returns the id of the device found, not merely whether one was found. An index that
        // points one place off would give a neighbour, and its id shows that.
        auto idAt = [&](const char *id) {
            const Device *d = h.store->device(QString::fromLatin1(id));
            return d ? d->id : QStringLiteral("(none)");
        };
        for (const char *id : { "d-pc", "d-tab", "a-pc", "b-phone", "c-mac" })
            QCOMPARE(idAt(id), QString::fromLatin1(id));
        QCOMPARE(idAt("nope"), QStringLiteral("(none)"));

        // Everything after the first device moves one place up.
        h.live(msg(R"({"t":"removed","deviceId":"d-pc"})"));
        QCOMPARE(idAt("d-pc"), QStringLiteral("(none)"));
        // The status is written through the index after the shift, to the last device of the list.
        // The check on b-phone, the device just before it, makes sure that the write did not land
        // one place off.
        h.live(msg(R"({"t":"status","deviceId":"c-mac","status":{"installedSig":"sig-c"}})"));
        QVERIFY(h.store->device("c-mac")->status.installedSig == QStringLiteral("sig-c"));
        QVERIFY(h.store->device("b-phone")->status.installedSig != QStringLiteral("sig-c"));

        // A device added at the end must be found at once, without waiting for a family read.
        h.live(deviceMessage(R"({"id":"new-1","name":"New"})"));
        QCOMPARE(h.store->device("new-1")->name, QStringLiteral("New"));
        QCOMPARE(h.store->selected()->id, QStringLiteral("d-tab"));

        h.load();
        // After the second read d-pc is still left out as removed, so the places differ from those
        // in the document and the index has to match the filtered list.
        for (const char *id : { "d-tab", "a-pc", "b-phone", "c-mac" })
            QCOMPARE(idAt(id), QString::fromLatin1(id));
        QVERIFY(h.store->device("c-mac")->status.installedSig != QStringLiteral("sig-c")); // the server's copy
    }

    // The tags familyId, sharedBy and view-only say whose device it is. They come from the store
    // or from the socket the message arrived on, not from the message, so a record cannot move a
    // device to another family or lift its view-only mark.
    void deviceMessagesKeepSharingTags()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        // Known device: its tags stay whatever the message says.
        h.live(deviceMessage(R"({"id":"a-pc","name":"Renamed","familyId":"fam-x","access":"full"})"));
        QCOMPARE(h.device("a-pc")->name, QStringLiteral("Renamed"));
        QCOMPARE(h.device("a-pc")->familyId, QStringLiteral("fam-a"));
        QVERIFY(h.device("a-pc")->viewOnly);
        QCOMPARE(h.device("a-pc")->sharedBy, QStringLiteral("Lan"));
        // The record is replaced where it stands; moving it to the end would change the order of
        // the devices shown.
        QCOMPARE(h.store->devices().indexOf(*h.device("a-pc")), 2); // in place

        // New on the main socket: the user's own family.
        h.live(deviceMessage(R"({"id":"new-1","familyId":"elsewhere"})"));
        // The message claims another family, but it came on the main socket, so the device joins
        // the user's own.
        QCOMPARE(h.device("new-1")->familyId, QStringLiteral("fam-own"));
        QCOMPARE(h.store->devices().last().id, QStringLiteral("new-1"));

        // New on a shared socket: that family's tags.
        h.live(deviceMessage(R"({"id":"new-2"})"), QStringLiteral("fam-a"));
        QCOMPARE(h.device("new-2")->familyId, QStringLiteral("fam-a"));
        QVERIFY(h.device("new-2")->viewOnly);
        QCOMPARE(h.device("new-2")->sharedBy, QStringLiteral("Lan"));
        // fam-q is not in the shared list, so nothing is known but its id: the device gets no
        // view-only mark and no owner name, not even the one in the message.
        h.live(deviceMessage(R"({"id":"new-3","sharedBy":"x"})"), QStringLiteral("fam-q"));
        QCOMPARE(h.device("new-3")->familyId, QStringLiteral("fam-q"));
        QVERIFY(!h.device("new-3")->viewOnly);
        QVERIFY(!h.device("new-3")->sharedBy);
    }

    // A device record carries the whole truth about the position: one with a location replaces the
    // old, one without a location removes it. The position is kept apart from the device, by
    // device id.
    void deviceMessagesCarryThePosition()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        const LocationRef before = h.store->locations().value("d-pc");
        h.live(deviceMessage(R"({"id":"d-pc","location":{"lat":1,"lon":2}})"));
        const LocationRef after = h.store->locations().value("d-pc");
        QVERIFY(after && after != before);
        QCOMPARE(after->lat, 1.0);
        // deviceMessage() adds no location of its own, so this record has none.
        h.live(deviceMessage(R"({"id":"d-pc"})"));
        QVERIFY(!h.store->locations().contains("d-pc"));
        // A position for a device nobody knows is kept all the same.
        h.live(msg(R"({"t":"location","deviceId":"ghost","location":{"lat":3,"lon":4,"src":"ip"}})"));
        QCOMPARE(h.store->locations().value("ghost")->src, QStringLiteral("ip"));
        // A location without a latitude is malformed and throws; it is not read as a position at
        // 0.
        QVERIFY_THROWS_EXCEPTION(TypeError, h.live(msg(R"({"t":"location","deviceId":"d-pc","location":{"lon":4}})")));
    }

    // An installed apps list is sent only when needed, so a status without one may mean
    // "unchanged". The store keeps its list just when the signature equals the one it holds, here
    // sig-1 with one app. A different, absent or null signature empties the list, and a list that
    // is sent wins even under the same signature.
    void statusAndTheInstalledSignature_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<int>("installed");
        QTest::newRow("same signature, no list") << QByteArray(R"({"installedSig":"sig-1","connected":false})") << 1;
        QTest::newRow("other signature") << QByteArray(R"({"installedSig":"sig-2"})") << 0;
        QTest::newRow("no signature") << QByteArray(R"({"connected":true})") << 0;
        QTest::newRow("null signature") << QByteArray(R"({"installedSig":null})") << 0;
        QTest::newRow("list sent") << QByteArray(
            R"({"installedSig":"sig-1","installedApps":[{"id":"a","name":"A","process":"a"},{"id":"b"}]})")
                                   << 2;
    }
    void statusAndTheInstalledSignature()
    {
        QFETCH(QByteArray, status);
        QFETCH(int, installed);
        Harness h;
        h.serve("full.json");
        h.load();
        // A copy, because the message changes the stored device and the old values are needed for
        // comparison.
        const Device before = *h.device("d-pc");
        const int notifications = h.notifications;
        h.live(Json { { "t", "status" }, { "deviceId", "d-pc" }, { "status", json::parse(status) } });
        const Device &after = *h.device("d-pc");
        QCOMPARE(after.status.installedApps.size(), installed);
        if (installed == 1)
            QCOMPARE(after.status.installedApps, before.status.installedApps);
        // A status message replaces the status alone; name, rules and family tag stay as they
        // were.
        QCOMPARE(after.name, before.name);
        QCOMPARE(after.policy, before.policy);
        QCOMPARE(after.familyId, before.familyId);
        QCOMPARE(h.notifications, notifications + 1);
    }

    // A status that is missing or not an object is malformed: the message is
    // dropped and the device keeps what it had (online, with its apps).
    void malformedStatusIsDropped_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::newRow("not an object") << QByteArray(R"({"t":"status","deviceId":"d-pc","status":7})");
        QTest::newRow("a list") << QByteArray(R"({"t":"status","deviceId":"d-pc","status":[{"connected":false}]})");
        QTest::newRow("missing") << QByteArray(R"({"t":"status","deviceId":"d-pc"})");
        QTest::newRow("null") << QByteArray(R"({"t":"status","deviceId":"d-pc","status":null})");
    }
    void malformedStatusIsDropped()
    {
        QFETCH(QByteArray, message);
        Harness h;
        h.serve("full.json");
        h.load();
        const Device before = *h.device("d-pc");
        QVERIFY(!before.status.installedApps.isEmpty());
        const int notifications = h.notifications;
        // h.live() lets the exception through, which makes its type visible here. Over a socket
        // the same kind of failure ends as a logged warning, as
        // malformedMessagesAreDroppedAndCountAsTraffic shows.
        QVERIFY_THROWS_EXCEPTION(TypeError, h.live(json::parse(message)));
        // Compares the whole device, so a status that was half applied before the exception would
        // show. The missing notification is checked for the same reason.
        QCOMPARE(*h.device("d-pc"), before);
        QCOMPARE(h.notifications, notifications);
    }

    void keepingTheListEqualsReadingItAgain()
    {
        // The shortcut keeps the list instead of writing it into the message and
        // reading it back: both must give the same status.
        Harness h;
        h.serve("full.json");
        h.load();
        const Device &d = *h.device("d-pc");
        Json st = Json::parse(R"({"installedSig":"sig-1","connected":true,"todayMin":12})");
        h.live(Json { { "t", "status" }, { "deviceId", "d-pc" }, { "status", st } });
        // The long way round: the apps the store holds are written into the message as if they had
        // been sent. Reading that must equal what the shortcut left, including todayMin and the
        // signature.
        Json written = st;
        written["installedApps"] = Json::array();
        for (const auto &app : d.status.installedApps)
            written["installedApps"].push_back(app.toJson());
        QCOMPARE(h.device("d-pc")->status, DeviceStatus::fromJson(written));
    }

    // What each change says it touched: a view updates only that.
    void changesSayWhatTheyTouched_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<int>("areas");
        QTest::addColumn<QString>("deviceId"); // empty: the whole family
        QTest::addColumn<QString>("familyId");
        // Turns the flags into a plain int, which QTest can keep in a column and print when a row
        // fails.
        const auto areas = [](ChangeAreas a) { return int(a.toInt()); };
        QTest::newRow("status") << QByteArray(R"({"t":"status","deviceId":"d-tab","status":{"connected":true}})")
                                << areas(ChangeArea::status) << "d-tab"
                                << "fam-own";
        // Position and chat changes name the device but no family, unlike a status or a device
        // record.
        QTest::newRow("position") << QByteArray(R"({"t":"location","deviceId":"a-pc","location":{"lat":1,"lon":2}})")
                                  << areas(ChangeArea::position) << "a-pc"
                                  << "";
        QTest::newRow("chat from the child")
            << QByteArray(R"({"t":"chat","message":{"id":2,"deviceId":"d-pc","from":"child","text":"hi"}})")
            << areas(ChangeArea::chat) << "d-pc"
            << "";
        // The record keeps the child An that d-pc already has, so just this device is touched.
        // With another child, as in the next row, the device moves to a different group and the
        // whole device list counts as changed.
        QTest::newRow("device record") << deviceText(R"({"id":"d-pc","name":"Desk","childName":"An"})")
                                       << areas(change_area::ofDevice) << "d-pc"
                                       << "fam-own";
        QTest::newRow("device moved to another child")
            << deviceText(R"({"id":"d-pc","name":"Desk","childName":"Mai"})") << areas(ChangeArea::deviceList) << ""
            << "";
        QTest::newRow("new device") << deviceText(R"({"id":"d-new","childName":"An"})") << areas(ChangeArea::deviceList)
                                    << ""
                                    << "";
        // d-pc is the device selected() falls back to here, and its removal reports the selection
        // along with the list.
        QTest::newRow("removed") << QByteArray(R"({"t":"removed","deviceId":"d-pc"})")
                                 << areas(ChangeArea::deviceList | ChangeArea::selection) << ""
                                 << "";
        QTest::newRow("request") << QByteArray(
            R"({"t":"request","request":{"id":"n1","device_id":"d-pc","minutes":10}})")
                                 << areas(ChangeArea::requests) << ""
                                 << "";
        QTest::newRow("smartThings") << QByteArray(R"({"t":"smartThings","smartThings":{"linked":true}})")
                                     << areas(ChangeArea::smartThings) << ""
                                     << "";
    }
    void changesSayWhatTheyTouched()
    {
        QFETCH(QByteArray, message);
        QFETCH(int, areas);
        QFETCH(QString, deviceId);
        QFETCH(QString, familyId);
        Harness h;
        h.serve("full.json");
        h.load();
        QList<StoreChange> seen;
        int plain = 0;
        QObject context;
        // Both signals are emitted for one change, the detailed one first. While the detailed one
        // for change n is handled, the plain one has been heard n - 1 times.
        QObject::connect(h.store.get(), &FamilyStore::updated, &context, [&](const StoreChange &c) {
            seen.append(c);
            QCOMPARE(plain, seen.size() - 1); // told what before being told that
        });
        QObject::connect(h.store.get(), &FamilyStore::changed, &context, [&] { ++plain; });
        h.store->onLive(QString::fromUtf8(message));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(plain, 1);
        QCOMPARE(int(seen[0].areas.toInt()), areas);
        QCOMPARE(seen[0].deviceId.value_or(QString()), deviceId);
        QCOMPARE(seen[0].familyId.value_or(QString()), familyId);
    }

    // One refresh per loop turn, with every change of the turn; a view that
    // follows one device and some areas sleeps through the rest.
    void theCoalescerMergesATurnAndFilters()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        ChangeCoalescer everything(h.store.get());
        ChangeCoalescer oneDevice(h.store.get());
        // This one follows two areas of d-pc, while the other coalescer follows nothing in
        // particular and so hears everything.
        oneDevice.follow(ChangeArea::status | ChangeArea::requests, QStringLiteral("d-pc"));
        QList<StoreChanges> all, mine;
        QObject::connect(&everything, &ChangeCoalescer::refresh, [&](const StoreChanges &c) { all.append(c); });
        QObject::connect(&oneDevice, &ChangeCoalescer::refresh, [&](const StoreChanges &c) { mine.append(c); });

        // Three changes in one turn, chosen so that none concerns the narrow view: two are
        // statuses of other devices, and the third is its own device but an area it does not
        // follow.
        h.live(msg(R"({"t":"status","deviceId":"d-tab","status":{}})"));
        h.live(msg(R"({"t":"status","deviceId":"a-pc","status":{}})"));
        h.live(msg(R"({"t":"location","deviceId":"d-pc","location":{"lat":1,"lon":2}})"));
        QVERIFY(all.isEmpty()); // not before the next turn
        settle();
        QCOMPARE(all.size(), 1);
        QVERIFY(mine.isEmpty()); // neither its device's status nor its areas
        const StoreChanges &turn = all[0];
        // onlyDevices() asks whether all changes of the turn belong to single devices and lie
        // within the given areas. With status alone the answer is no, because of the position of
        // d-pc.
        QVERIFY(turn.onlyDevices(ChangeArea::status | ChangeArea::position));
        QVERIFY(!turn.onlyDevices(ChangeArea::status));
        QCOMPARE(turn.of(QStringLiteral("d-tab")), ChangeAreas(ChangeArea::status));
        QCOMPARE(turn.of(QStringLiteral("d-pc")), ChangeAreas(ChangeArea::position));
        // A device that was not touched gives no areas, as long as the family itself has not
        // changed.
        QCOMPARE(turn.of(QStringLiteral("c-mac")), ChangeAreas());
        // Sorted before comparing, so the test does not depend on the order in which the coalescer
        // lists them.
        QStringList devices = turn.devices();
        devices.sort();
        QCOMPARE(devices, QStringList({ "a-pc", "d-pc", "d-tab" }));
        QStringList families = turn.families();
        families.sort();
        // The two status changes give these families. The position change named none, so it adds
        // nothing.
        QCOMPARE(families, QStringList({ "fam-a", "fam-own" }));

        // The family's own changes reach a view of one device, and count for every device.
        h.live(msg(R"({"t":"status","deviceId":"d-pc","status":{}})"));
        // A request is a change of the whole family although it names d-tab. It therefore passes
        // the filter of the view on d-pc and is counted for c-mac too, which had no change of its
        // own.
        h.live(msg(R"({"t":"request","request":{"id":"n1","device_id":"d-tab","minutes":10}})"));
        settle();
        QCOMPARE(all.size(), 2);
        QCOMPARE(mine.size(), 1);
        QVERIFY(!mine[0].onlyDevices(change_area::ofDevice));
        QCOMPARE(mine[0].of(QStringLiteral("c-mac")), ChangeAreas(ChangeArea::requests));
        QCOMPARE(mine[0].of(QStringLiteral("d-pc")), ChangeArea::requests | ChangeArea::status);

        // A load replaces everything.
        h.load();
        // At least 3, since what follows a load, such as reading the invitations, may cause a
        // further refresh. The load itself is the third entry.
        QVERIFY(all.size() >= 3);
        QCOMPARE(all[2].familyAreas(), change_area::all);
    }

    // A status cannot create a device, since it lacks the name and the rest. It also notifies
    // nobody, in contrast to a position, which is kept for an unknown id.
    void statusForAnUnknownDeviceIsIgnored()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        const int before = h.notifications;
        h.live(msg(R"({"t":"status","deviceId":"nobody","status":{"connected":true}})"));
        QCOMPARE(h.store->devices().size(), 5);
        QCOMPARE(h.notifications, before);
    }

    // The newest request leads the list. The document brings two, and the two live ones make 4.
    void requestsGoFirst()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        h.live(msg(R"({"t":"request","request":{"id":"n1","device_id":"d-pc","minutes":10}})"));
        h.live(msg(R"({"t":"request","request":{"id":"n2","device_id":"d-pc","minutes":20,"kind":"internet"}})"));
        QCOMPARE(h.store->pendingRequests()[0].id, QStringLiteral("n2"));
        QCOMPARE(h.store->pendingRequests()[1].id, QStringLiteral("n1"));
        QCOMPARE(h.store->pendingRequests().size(), 4);
        // One the store holds already (a read that crossed its message) counts once.
        h.live(msg(R"({"t":"request","request":{"id":"n1","device_id":"d-pc","minutes":10}})"));
        QCOMPARE(h.store->pendingRequests().size(), 4);
        QCOMPARE(h.store->pendingRequests()[0].id, QStringLiteral("n1"));
        QCOMPARE(h.store->pendingRequests()[1].id, QStringLiteral("n2"));
    }

    // The message says that something about the members changed but not what. The version goes up
    // at once, while the notification waits until the family has been read again, so views do not
    // redraw from the old data.
    void membersReloadBeforeNotifying()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        const int before = h.notifications;
        const int gets = h.service->control().bodies("GET", "/v1/family").size();
        h.live(msg(R"({"t":"members"})"));
        QCOMPARE(h.store->membersVersion(), 1);
        // Checked before the event loop turns, when the reply cannot have been handled yet.
        QCOMPARE(h.notifications, before);
        QTRY_COMPARE(h.service->control().bodies("GET", "/v1/family").size(), gets + 1);
        QTRY_VERIFY(h.notifications > before);
        // A change of scope counts as a change of members and raises the same version.
        h.live(msg(R"({"t":"scope"})"));
        QCOMPARE(h.store->membersVersion(), 2);
    }

    // The message carries no invitation; it makes the store fetch the list from the service, where
    // the new one has been placed beforehand.
    void invitationMessagesReloadTheInvitations()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        QVERIFY(h.store->invitations().isEmpty());
        h.service->family().invitations().push_back(
            Json::parse(R"({"id":"inv-1","role":"view","fromName":"Lan","fromEmail":"lan@example.test"})"));
        h.live(msg(R"({"t":"invitation"})"));
        QTRY_COMPARE(h.store->invitations().size(), 1);
        QCOMPARE(h.store->invitations()[0].from(), QStringLiteral("Lan (lan@example.test)"));

        // A failed reload leaves the list as it was.
        h.service->control().answer(QStringLiteral("/v1/family/invitations"), 500);
        run(h.store->loadInvitations());
        QCOMPARE(h.store->invitations().size(), 1);
    }

    // The message replaces the whole link. A value that is not an object gives the default link
    // and no exception, just as in the family document.
    void smartThingsMessages()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        h.live(msg(R"({"t":"smartThings","smartThings":{"linked":false,"lost":true,"available":false}})"));
        QCOMPARE(h.store->smartThings(), (SmartThingsLink { false, true }));
        QVERIFY(!h.store->smartThingsReady());
        h.live(msg(R"({"t":"smartThings","smartThings":"gone"})"));
        QCOMPARE(h.store->smartThings(), SmartThingsLink {});
    }

    // Which family a remote session belongs to is known from the socket that announced it, so the
    // store notes session id and family. Sessions on the main socket need no entry, and an op
    // other than "started", like the signal for s-10, makes none.
    void sessionsStartedOnASharedSocketAreRemembered()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        h.live(msg(R"({"t":"rc","op":"started","sid":"main-1"})"));
        QVERIFY(h.store->sessionFamilies().isEmpty());
        h.live(msg(R"({"t":"rc","op":"started","sid":"s-9"})"), QStringLiteral("fam-b"));
        h.live(msg(R"({"t":"rc","op":"signal","sid":"s-10"})"), QStringLiteral("fam-b"));
        QCOMPARE(h.store->sessionFamilies().size(), 1);
        QCOMPARE(h.store->sessionFamilies().value("s-9"), QStringLiteral("fam-b"));
    }

    // Here the texts go through the socket, not through h.live(), so the handling around onLive is
    // tested: an exception must end as a warning and leave the channel open.
    void malformedMessagesAreDroppedAndCountAsTraffic()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        FakeLiveSocket *socket = h.mainSocket();
        QVERIFY(socket);
        // Moves the clock on, so that the time of the last message differs from the time of the
        // load and the check below can tell them apart.
        h.clock.advance(30'000);
        // QTest fails the test if an announced message does not come, so this both silences the
        // warning and requires it, once for each bad text.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("a live message was dropped"));
        socket->deliver(QStringLiteral("{not json"));
        // Even a text that is not JSON proves that the connection is alive, so it resets the
        // silence.
        QCOMPARE(h.store->live().lastMessageAt(), h.clock.now());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("a live message was dropped"));
        socket->deliver(QStringLiteral(R"({"t":"chat","message":"text"})"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("a live message was dropped"));
        // Valid JSON but not an object, which is dropped like the others.
        socket->deliver(QStringLiteral("[1]"));
        socket->deliver(QStringLiteral("pong"));
        // The socket keeps listening.
        socket->deliver(QStringLiteral(R"({"t":"removed","deviceId":"d-tab"})"));
        QVERIFY(!h.device("d-tab"));
        // Still the same socket: a bad message must not cause a reconnect.
        QCOMPARE(h.store->live().socket(), socket);
    }

    // A "device" record that lacks a part reads it as its default (a name
    // left out is empty, a device that has not reported yet has the empty
    // status), except that a device the store holds keeps its status and
    // rules when the record leaves them out. A new device shows at once; one
    // whose rules never came counts as not read. The record's position
    // always replaces the last one.
    void aDeviceRecordMissingAPartReadsItsDefaults_data()
    {
        QTest::addColumn<QString>("id"); // "d": the device the store holds; "new": one it does not
        QTest::addColumn<QStringList>("left"); // parts the record leaves out; "policy=" rules that are text
        QTest::addColumn<QString>("name"); // the name shown afterwards
        QTest::addColumn<bool>("statusKept"); // the status the store held (else the record's or the empty one)
        QTest::addColumn<bool>("rulesKept"); // the rules the store held (else the record's or the default)
        QTest::addColumn<bool>("rulesRead");
        const QStringList identity { "name", "childName", "platform" };
        // Where a "kept" column is false, the value comes from the record if it has that part, and
        // from the default if it does not.
        QTest::newRow("known, no status") << "d" << QStringList { "status" } << "Tablet" << true << false << true;
        QTest::newRow("known, no rules") << "d" << QStringList { "policy" } << "Tablet" << false << true << true;
        // Rules that are text count as left out; they neither replace the held rules nor cause the
        // message to be dropped.
        QTest::newRow("known, rules not an object")
            << "d" << QStringList { "policy=" } << "Tablet" << false << true << true;
        QTest::newRow("known, no name") << "d" << QStringList { "name" } << "" << false << false << true;
        // Shows the two treatments side by side: status and rules are kept, while name, child and
        // platform fall back to their defaults.
        QTest::newRow("known, an id alone")
            << "d" << identity + QStringList { "status", "policy" } << "" << true << true << true;
        QTest::newRow("new, no status") << "new" << QStringList { "status" } << "Tablet" << false << false << true;
        // The one row where the rules count as not read: the record lacks them and the store has
        // no earlier ones to keep.
        QTest::newRow("new, not reported, no rules")
            << "new" << QStringList { "status", "policy" } << "Tablet" << false << false << false;
    }
    void aDeviceRecordMissingAPartReadsItsDefaults()
    {
        QFETCH(QString, id);
        QFETCH(QStringList, left);
        QFETCH(QString, name);
        QFETCH(bool, statusKept);
        QFETCH(bool, rulesKept);
        QFETCH(bool, rulesRead);
        Harness h;
        // The device the store holds. Its name, platform, limit of 90, 80 minutes used and
        // position all differ from those in the live record below, so each value found afterwards
        // tells where it came from.
        const Json whole { { "id", "d" }, { "name", "Laptop" }, { "childName", "Mai" }, { "platform", "macos" },
            { "policy", Json { { "lockedNow", false }, { "dailyLimitMin", 90 } } },
            { "status", Json { { "connected", true }, { "todayMin", 80 } } },
            { "location", Json { { "lat", 10 }, { "lon", 106 } } } };
        h.serveBody(json::dump(Json { { "devices", Json::array({ whole }) }, { "pendingRequests", Json::array() } }));
        h.load();
        const Device before = *h.device("d");
        const int seen = h.notifications;

        Json record { { "id", json::toStd(id) }, { "name", "Tablet" }, { "childName", "Mai" }, { "platform", "ios" },
            { "policy", Json { { "dailyLimitMin", 30 } } }, { "status", Json { { "todayMin", 15 } } },
            { "location", Json { { "lat", 1 }, { "lon", 2 } } } };
        // A plain name removes the part from the record, while "policy=" leaves the key in place
        // with a value of the wrong type.
        for (const QString &part : left) {
            if (part == QLatin1String("policy="))
                record["policy"] = "strict";
            else
                record.erase(json::toStd(part));
        }
        // Sent through the socket, as in real use: if the record threw, it would be dropped with a
        // warning and the device would not change or appear.
        h.mainSocket()->deliver(QString::fromUtf8(json::dump(Json { { "t", "device" }, { "device", record } })));
        const Device *after = h.device(id);
        QVERIFY2(after, "the device shows at once");
        // One record gives one notification, however many parts had to be filled in.
        QCOMPARE(h.notifications, seen + 1);
        QCOMPARE(h.store->devices().size(), id == QLatin1String("d") ? 1 : 2);
        QCOMPARE(after->name, name);
        // Windows is the default for a platform that is left out.
        QCOMPARE(after->platform, left.contains("platform") ? DevicePlatform::windows : DevicePlatform::ios);
        // When not kept, the status is the record's 15 minutes, or no value at all for a new
        // device that has not reported.
        if (statusKept)
            QCOMPARE(after->status, before.status);
        else
            QCOMPARE(after->status.todayMin, left.contains("status") ? std::nullopt : std::optional<int>(15));
        // Likewise for the rules: the limit is the record's 30, or none where the rules are
        // missing and there were none before.
        if (rulesKept)
            QCOMPARE(after->policy, before.policy);
        else
            QCOMPARE(after->policy.dailyLimitMin, left.contains("policy") ? std::nullopt : std::optional<int>(30));
        QCOMPARE(h.store->policyRead(id), rulesRead);
        // No row leaves out the location, so latitude 1 must replace the old 10 even where status
        // and rules are kept.
        QCOMPARE(h.store->locations().value(id)->lat, 1.0);
    }

    // Devices announced without their rules (a tablet just paired) have them
    // read in the background: one family read for a burst, a moment after
    // the last of them, and nothing more once they came.
    void rulesNeverReadAreReadOnceForABurst()
    {
        Harness h;
        // Without rules the record has no "policy" key at all, which is not the same as empty
        // rules: an empty object would count as read.
        const auto device = [](const char *id, bool withRules) {
            Json d { { "id", id }, { "name", "Tablet" }, { "childName", "Mai" }, { "platform", "android" } };
            if (withRules)
                d["policy"] = Json { { "dailyLimitMin", 45 } };
            return d;
        };
        const auto family = [&](std::initializer_list<const char *> ids) {
            Json devices = Json::array();
            for (const char *id : ids)
                devices.push_back(device(id, true));
            return json::dump(Json { { "devices", devices }, { "pendingRequests", Json::array() } });
        };
        h.serveBody(family({ "d" }));
        h.load();
        const auto reads = [&] { return h.service->control().bodies("GET", "/v1/family").size(); };
        const qsizetype before = reads();
        // Set before the messages go out, so that the background read finds the rules of both
        // tablets. The live records themselves leave them out.
        h.serveBody(family({ "d", "t1", "t2" })); // the service holds their rules
        for (const char *id : { "t1", "t2" })
            h.live(Json { { "t", "device" }, { "device", device(id, false) } });
        // Not read and arriving are separate answers: a page can show that it is waiting instead
        // of showing default rules as if they were real. The device d has its rules and waits for
        // nothing.
        QVERIFY(!h.store->policyRead(QStringLiteral("t1")) && !h.store->policyRead(QStringLiteral("t2")));
        QVERIFY(h.store->rulesArriving(QStringLiteral("t1")));
        QVERIFY(h.store->rulesArriving(QStringLiteral("t2")));
        QVERIFY(!h.store->rulesArriving(QStringLiteral("d"))); // read
        // The read starts 250 ms after the last announcement. At 249 nothing may have been sent;
        // one millisecond more starts it.
        h.clock.advance(249);
        settle();
        QCOMPARE(reads(), before);
        h.clock.advance(1);
        QTRY_VERIFY_WITH_TIMEOUT(
            h.store->policyRead(QStringLiteral("t1")) && h.store->policyRead(QStringLiteral("t2")), 5000);
        // Two devices, one read: the family document brings the rules of both.
        QCOMPARE(reads(), before + 1);
        QCOMPARE(h.device("t2")->policy.dailyLimitMin, 45);
        QVERIFY(!h.store->rulesArriving(QStringLiteral("t2")));
        // Ten minutes of talk without another read show that no retry was left behind. Plain
        // silence would not do, because the revive it causes reads the family itself.
        keepTalking(h, 10 * 60'000);
        QCOMPARE(reads(), before + 1);
    }

    // Rules a read did not bring (the service left them out, or the read
    // failed) are asked for a few times, further apart, then no more; the
    // device then counts as waiting for nothing until a page's Try again,
    // which reads at once.
    void rulesThatDoNotComeAreAskedForAFewTimesOnly_data()
    {
        QTest::addColumn<int>("status"); // of the family reads after the first
        QTest::newRow("the service leaves them out") << 200;
        QTest::newRow("the read fails") << 500;
    }
    // The wait before each try grows from 1 to 5 to 30 seconds, and after the third try the store
    // stops asking by itself. A reply without rules and a failed reply are treated alike.
    void rulesThatDoNotComeAreAskedForAFewTimesOnly()
    {
        QFETCH(int, status);
        Harness h;
        const Json bare { { "id", "t" }, { "name", "Tablet" }, { "childName", "Mai" }, { "platform", "android" } };
        const QByteArray withoutRules
            = json::dump(Json { { "devices", Json::array({ bare }) }, { "pendingRequests", Json::array() } });
        h.serveBody(withoutRules);
        h.load();
        QVERIFY(!h.store->policyRead(QStringLiteral("t")));
        // The load has just answered without the rules, so nothing is on its way, although a retry
        // is already planned.
        QVERIFY(!h.store->rulesArriving(QStringLiteral("t")));
        if (status != 200) {
            // The answer set by serveBody() is taken away first, so that the failing one is what
            // the family reads now get.
            h.service->control().clearAnswers();
            h.service->control().answer(QStringLiteral("/v1/family"), status, R"({"error":"Busy."})", "GET");
        }
        const auto reads = [&] { return h.service->control().bodies("GET", "/v1/family").size(); };
        qsizetype seen = reads();
        // The clock stops one millisecond short of each wait to show that the try is not early,
        // then takes the last step to show that it is not late.
        for (qint64 wait : { 1'000, 5'000, 30'000 }) {
            h.clock.advance(wait - 1);
            settle();
            QCOMPARE(reads(), seen);
            h.clock.advance(1);
            QTRY_COMPARE_WITH_TIMEOUT(reads(), seen + 1, 5000);
            // The request is counted when it reaches the service, which is before the store has
            // dealt with the reply. The next wait starts after that, so moving the clock earlier
            // would miss its timer.
            QTRY_VERIFY_WITH_TIMEOUT(!h.store->rulesArriving(QStringLiteral("t")), 5000);
            seen = reads();
        }
        // An hour in 180 steps of 20 seconds: a fourth try at any longer wait within it would
        // show.
        keepTalking(h, 60 * 60'000);
        QCOMPARE(reads(), seen);
        QVERIFY(!h.store->policyRead(QStringLiteral("t")));

        Json read = bare;
        read["policy"] = Json { { "dailyLimitMin", 30 } };
        h.serveBody(json::dump(Json { { "devices", Json::array({ read }) }, { "pendingRequests", Json::array() } }));
        // Needs no step of the clock: the read starts at once, and the device counts as waiting
        // again from this call on.
        h.store->readRulesNow();
        QVERIFY(h.store->rulesArriving(QStringLiteral("t")));
        QTRY_VERIFY_WITH_TIMEOUT(h.store->policyRead(QStringLiteral("t")), 5000);
        QCOMPARE(reads(), seen + 1);
        QCOMPARE(h.device("t")->policy.dailyLimitMin, 30);
    }

    // A live text of megabytes is read on the thread pool, not where it
    // arrives: the UI thread goes on meanwhile. The texts after it wait for
    // it, so every message is applied in the order it came, also after one
    // that is dropped.
    void aLargeLiveMessageIsReadElsewhereInOrder_data()
    {
        QTest::addColumn<int>("apps"); // installed apps in a status of about 3.9 MB
        QTest::addColumn<bool>("taken");
        QTest::newRow("taken") << 19'000 << true;
        // One entry more than the limit. The text is still read on the pool, fails there and is
        // dropped, and the message behind it must go through all the same.
        QTest::newRow("past the list limit: dropped") << int(limits::listEntries) + 1 << false;
    }
    void aLargeLiveMessageIsReadElsewhereInOrder()
    {
        QFETCH(int, apps);
        QFETCH(bool, taken);
        Harness h;
        h.serve("full.json");
        h.load();
        const DeviceStatus before = h.device("d-pc")->status;
        Json list = Json::array();
        // The name pads each entry so that the text stays near 3.9 MB whatever the number of apps.
        // For 19,000 apps that is 3,900,000 / 19,000 = 205, less 40 for the other keys, so 165
        // characters.
        const std::string name(size_t(3'900'000 / apps) - 40, 'n');
        for (int i = 0; i < apps; ++i)
            list.push_back(Json { { "id", "app." + std::to_string(i) }, { "name", name }, { "process", "p.exe" } });
        const QString big = QString::fromUtf8(json::dump(
            Json { { "t", "status" }, { "deviceId", "d-pc" }, { "status", Json { { "installedApps", list } } } }));
        // Keeps the text below the size limit for a live message, so that the second row is
        // dropped for its number of entries and not for its length.
        QVERIFY(big.size() > 3'800'000 && big.size() < limits::liveMessageBytes);
        if (!taken)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("a live message was dropped"));

        FakeLiveSocket *socket = h.mainSocket();
        socket->deliver(big);
        QCOMPARE(h.device("d-pc")->status, before); // being read elsewhere
        socket->deliver(QStringLiteral(R"({"t":"removed","deviceId":"d-tab"})"));
        QVERIFY(h.device("d-tab")); // waits its turn
        // The removal is applied after the large text, so once d-tab is gone the large one has
        // been applied or dropped as well.
        QTRY_VERIFY(!h.device("d-tab"));
        // The dropped text leaves the old list in place.
        QCOMPARE(h.device("d-pc")->status.installedApps.size(), taken ? apps : before.installedApps.size());
        // Small texts are applied where they arrive again.
        socket->deliver(QStringLiteral(R"({"t":"removed","deviceId":"d-pc"})"));
        // Checked without waiting: with the queue empty, a small text is handled inside deliver()
        // again.
        QVERIFY(!h.device("d-pc"));
    }

    // While a large text is read, only the newest status of a device that
    // lists its installed apps matters: an older one still waiting is dropped
    // unread. A status that leaves the list out, or is another device's,
    // overtakes nothing; what is applied comes in the order it was sent, and
    // a text whose head said more than its body is dropped as well.
    void aWaitingStatusIsOvertakenByANewerOne_data()
    {
        QTest::addColumn<QStringList>("sent"); // after a large status of d-pc with 3,000 apps
        QTest::addColumn<QList<int>>("applied"); // the installed apps of each status of d-pc applied
        QTest::addColumn<int>("todayMin"); // of d-pc at the end
        // A step is written as words, here "big", the number of apps and the minutes; the loop in
        // the test splits it again.
        const auto big = [](int apps, int todayMin) { return QStringLiteral("big %1 %2").arg(apps).arg(todayMin); };
        // The first status, with 3,000 apps, is already being read and is applied in any case. The
        // one with 3,001 still waits when 3,002 arrives, so it is skipped, and the statuses
        // applied have 3,000 and 3,002 apps.
        QTest::newRow("newer with the list")
            << QStringList { big(3'001, 1), big(3'002, 2) } << QList<int> { 3'000, 3'002 } << 2;
        QTest::newRow("a small one with the list")
            << QStringList { big(3'001, 1), QStringLiteral("small 2 3") } << QList<int> { 3'000, 2 } << 3;
        // A status without the list leans on the one before it: its signature sig-3001 keeps the
        // list only if that status was applied first. Skipping it would leave the device without
        // apps, so both are applied and 3,001 appears twice.
        QTest::newRow("newer without the list")
            << QStringList { big(3'001, 1), QStringLiteral("same-list 4") } << QList<int> { 3'000, 3'001, 3'001 } << 4;
        QTest::newRow("another device's")
            << QStringList { big(3'001, 1), QStringLiteral("other") } << QList<int> { 3'000, 3'001 } << 1;
        // Its head promises a newer list for d-pc, so the waiting status is skipped for it. Its
        // body then turns out to be for d-tab and is dropped too, leaving the first status with 0
        // minutes.
        QTest::newRow("its body says another device")
            << QStringList { big(3'001, 1), QStringLiteral("lying") } << QList<int> { 3'000 } << 0;
    }
    void aWaitingStatusIsOvertakenByANewerOne()
    {
        QFETCH(QStringList, sent);
        QFETCH(QList<int>, applied);
        QFETCH(int, todayMin);
        Harness h;
        h.serve("full.json");
        h.load();
        const auto appList = [](int count) {
            Json list = Json::array();
            for (int i = 0; i < count; ++i)
                list.push_back(Json { { "id", "app." + std::to_string(i) }, { "name", std::string(100, 'n') } });
            return list;
        };
        // The signature is made from the number of apps, so that "same-list" can refer to the
        // status with 3,001 by its signature.
        const auto statusText = [&](int apps, int minutes) {
            return QString::fromUtf8(json::dump(Json { { "t", "status" }, { "deviceId", "d-pc" },
                { "status",
                    Json { { "todayMin", minutes }, { "installedSig", "sig-" + std::to_string(apps) },
                        { "installedApps", appList(apps) } } } }));
        };
        QList<int> seen;
        // Records the size of the list at each status of d-pc, as it is applied. The end state
        // alone would not show a status that was applied and then replaced.
        QObject::connect(h.store.get(), &FamilyStore::updated, h.store.get(), [&](const StoreChange &change) {
            if (change.deviceId == QStringLiteral("d-pc") && (change.areas & ChangeArea::status))
                seen.push_back(int(h.device("d-pc")->status.installedApps.size()));
        });
        // The value from the document, against which the last check sees whether a status for
        // d-tab was applied.
        const int tabMinutes = h.device("d-tab")->status.todayMin.value_or(0);

        FakeLiveSocket *socket = h.mainSocket();
        socket->deliver(statusText(3'000, 0)); // read elsewhere; the others wait behind it
        for (const QString &what : sent) {
            const QStringList word = what.split(QLatin1Char(' '));
            if (word[0] == QLatin1String("big")) {
                socket->deliver(statusText(word[1].toInt(), word[2].toInt()));
            } else if (word[0] == QLatin1String("small")) {
                socket->deliver(QString::fromUtf8(json::dump(Json { { "t", "status" }, { "deviceId", "d-pc" },
                    { "status",
                        Json { { "todayMin", word[2].toInt() }, { "installedApps", appList(word[1].toInt()) } } } })));
            } else if (word[0] == QLatin1String("same-list")) {
                socket->deliver(QString::fromUtf8(json::dump(Json { { "t", "status" }, { "deviceId", "d-pc" },
                    { "status", Json { { "todayMin", word[1].toInt() }, { "installedSig", "sig-3001" } } } })));
            } else if (word[0] == QLatin1String("other")) {
                socket->deliver(QString::fromUtf8(json::dump(Json { { "t", "status" }, { "deviceId", "d-tab" },
                    { "status", Json { { "todayMin", tabMinutes + 1 }, { "installedApps", appList(3'000) } } } })));
            } else if (word[0] == QLatin1String("lying")) {
                // What the head says is a status of d-pc with its apps; a key
                // said again past the head makes it d-tab's.
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("a live message was dropped"));
                Json message = Json { { "t", "status" }, { "deviceId", "d-pc" },
                    { "status", Json { { "todayMin", 9 }, { "installedApps", appList(3'000) } } } };
                // As long as the head that is looked at before the text is read in full, so
                // whatever is appended after it lies outside that head.
                message["filler"] = std::string(size_t(liveHeadChars), 'f');
                QByteArray text = json::dump(message);
                // The second "deviceId" is added to the text by hand, because a Json object holds
                // a key once. The closing brace is cut off and comes back with the addition.
                text.chop(1);
                text += R"(,"deviceId":"d-tab"})";
                socket->deliver(QString::fromUtf8(text));
            }
        }
        socket->deliver(QStringLiteral(R"({"t":"status","deviceId":"a-pc","status":{"todayMin":55}})")); // the end
        // This last status is applied after all the others, so its 55 minutes show that the queue
        // has been worked through.
        QTRY_COMPARE_WITH_TIMEOUT(h.device("a-pc")->status.todayMin, std::optional<int>(55), 20'000);
        QCOMPARE(seen, applied);
        QCOMPARE(h.device("d-pc")->status.todayMin.value_or(0), todayMin);
        QCOMPARE(h.device("d-pc")->status.installedApps.size(), qsizetype(applied.last()));
        // One minute more is expected just in the row with the other device's status. In the row
        // with the misleading head, d-tab must be unchanged.
        QCOMPARE(h.device("d-tab")->status.todayMin.value_or(0), tabMinutes + (sent.last() == QLatin1String("other")));
    }

    // A burst of large texts gives the memory its reading freed back once,
    // a second after the last was read: not while texts still wait, not for
    // each of them, and never for small ones.
    void aBurstGivesItsMemoryBackOnce()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        Json list = Json::array();
        for (int i = 0; i < 3'000; ++i)
            list.push_back(Json { { "id", "app." + std::to_string(i) }, { "name", std::string(100, 'n') } });
        const QString big = QString::fromUtf8(json::dump(
            Json { { "t", "status" }, { "deviceId", "d-pc" }, { "status", Json { { "installedApps", list } } } }));
        // Makes sure that the text is a large one: 3,000 apps with names of 100 characters come to
        // more than 300,000 characters, above 262,144.
        QVERIFY(big.size() > 256 * 1024);
        FakeLiveSocket *socket = h.mainSocket();
        // The counter is static and may already have risen, so the checks compare against this
        // start value.
        const int before = FreedMemory::timesGivenBack();
        // A small text is applied at once and plans no give-back, not even after five seconds.
        socket->deliver(QStringLiteral(R"({"t":"status","deviceId":"d-pc","status":{"todayMin":5}})"));
        h.clock.advance(5'000);
        QCOMPARE(FreedMemory::timesGivenBack(), before);

        for (int i = 0; i < 3; ++i)
            socket->deliver(big);
        socket->deliver(QStringLiteral(R"({"t":"removed","deviceId":"d-tab"})"));
        // The removal stands behind the three large texts, so its effect shows that the last of
        // them is done and the second has begun to count.
        QTRY_VERIFY(!h.device("d-tab")); // the three were read and applied
        QCOMPARE(h.device("d-pc")->status.installedApps.size(), 3'000);
        // The clock has not moved during the burst, so the time is exact: nothing at 999 ms, one
        // give-back at 1,000 ms for all three texts.
        h.clock.advance(999);
        QCOMPARE(FreedMemory::timesGivenBack(), before);
        h.clock.advance(1);
        QCOMPARE(FreedMemory::timesGivenBack(), before + 1);
        // A further minute brings no second one.
        h.clock.advance(60'000);
        QCOMPARE(FreedMemory::timesGivenBack(), before + 1);
    }

    // What the service sends past the limits is refused where it enters: a
    // live message is dropped whole, a family document fails to load as an
    // unreadable reply and leaves the family as it was.
    void oversizedInputIsRefused_data()
    {
        QTest::addColumn<QByteArray>("message"); // empty: `document` is the family document
        QTest::addColumn<QByteArray>("document");
        const std::string longName(size_t(limits::textBytes + 1), 'n');
        Json apps = Json::array();
        // Empty objects take few bytes: about 60 KB for all of them. It is therefore the number of
        // entries that is refused here, not the length of the text. The devices below are kept
        // small for the same reason.
        for (int i = 0; i < 20'001; ++i)
            apps.push_back(Json::object());
        Json devices = Json::array();
        for (int i = 0; i < 5'001; ++i)
            devices.push_back(Json { { "id", "x" + std::to_string(i) } });
        const auto family = [](Json list) {
            return json::dump(Json { { "devices", std::move(list) }, { "pendingRequests", Json::array() } });
        };
        QTest::newRow("a live message of 5 MB") << json::dump(Json { { "t", "chat" },
            { "message",
                Json { { "id", 1 }, { "deviceId", "d-pc" }, { "text", std::string(5 * 1024 * 1024, 'c') } } } })
                                                << QByteArray();
        // The name is set on the finished record, where it replaces the plain empty one; all else
        // in the message is in order.
        Json renamed = deviceMessage("{\"id\":\"d-pc\"}");
        renamed["device"]["name"] = longName;
        QTest::newRow("a name past the limit, live") << json::dump(renamed) << QByteArray();
        QTest::newRow("a list past the limit, live") << json::dump(
            Json { { "t", "status" }, { "deviceId", "d-pc" }, { "status", Json { { "installedApps", apps } } } })
                                                     << QByteArray();
        QTest::newRow("a name past the limit, loaded")
            << QByteArray() << family(Json::array({ Json { { "id", "d-pc" }, { "name", longName } } }));
        QTest::newRow("a family past its size") << QByteArray() << family(devices);
    }
    void oversizedInputIsRefused()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, document);
        Harness h;
        h.serve("full.json");
        h.load();
        const QList<Device> before = h.store->devices();
        const int seen = h.notifications;
        if (!message.isEmpty()) {
            // Refused before anything is applied, hence no notification either.
            QVERIFY_THROWS_EXCEPTION(TooLargeError, h.store->onLive(QString::fromUtf8(message)));
            QCOMPARE(h.notifications, seen);
        } else {
            h.serveBody(document);
            h.load();
            // Too much data in a reply is reported as a reply that could not be understood, not as
            // a network failure.
            QCOMPARE(failureKind(h.store->loadFailure()), FailureKind::unexpectedReply);
        }
        // Unlike a document that merely lacks a part, one past the limits changes none of the
        // devices. This holds for both ways in.
        QCOMPARE(h.store->devices(), before);
    }

    // A large family is read off the UI thread and comes out as a small one does.
    void aLargeFamilyLoadsWhole()
    {
        Harness h;
        // 1,000 devices, well below the 5,001 that are refused, are enough to move the reading to
        // another thread.
        Json devices = Json::array();
        for (int i = 0; i < 1'000; ++i)
            devices.push_back(Json { { "id", "d" + std::to_string(i) }, { "name", "Device" }, { "childName", "An" },
                { "platform", "android" }, { "policy", Json { { "dailyLimitMin", 60 } } }, { "status", Json::object() },
                { "location", Json { { "lat", 1 }, { "lon", 2 } } } });
        h.serveBody(json::dump(
            Json { { "familyId", "fam-big" }, { "devices", devices }, { "pendingRequests", Json::array() } }));
        h.load();
        QVERIFY(!h.store->loadFailure());
        QCOMPARE(h.store->devices().size(), 1'000);
        // The last device must be the last one sent: reading elsewhere may not change the order.
        // Its rules and position must have come along as well.
        QCOMPARE(h.store->devices().last().id, QStringLiteral("d999"));
        QCOMPARE(h.store->devices().last().policy.dailyLimitMin, 60);
        QCOMPARE(h.store->locations().size(), 1'000);
        QVERIFY(h.store->policyRead(QStringLiteral("d999")));
    }

    // The requests read again: what the service holds replaces the list,
    // not more often than the spacing, and a request that came live while the
    // read was on its way stays.
    void requestsAreReadAgain()
    {
        Harness h;
        const auto withRequests
            = [](const char *requests) { return QByteArray(R"({"devices":[],"pendingRequests":)") + requests + "}"; };
        h.serveBody(withRequests(R"([{"id":"r1","device_id":"d","minutes":10}])"));
        h.load();
        const auto requestIds = [&] {
            QStringList out;
            for (const PendingRequest &r : h.store->pendingRequests())
                out.append(r.id);
            return out;
        };
        h.serveBody(withRequests(R"([{"id":"r2","device_id":"d","minutes":5}])"));
        const int seen = h.notifications;
        // Replaces the list and does not merge: r1 is gone because the service no longer holds it.
        run(h.store->rereadRequests());
        QCOMPARE(requestIds(), QStringList { "r2" });
        QCOMPARE(h.notifications, seen + 1);

        h.serveBody(withRequests("[]"));
        // Comes within the spacing, so the store does not take over the empty list that the
        // service would now give. The call still ends normally.
        run(h.store->rereadRequests());
        QCOMPARE(requestIds(), QStringList { "r2" }); // read a moment ago
        h.clock.advance(FamilyStore::requestsRereadMs);
        // Holds the reply back so that r3 can arrive live between the request and its answer.
        h.service->control().hold(QStringLiteral("/v1/family"));
        auto reading = start(h.store->rereadRequests());
        QTRY_COMPARE(h.service->control().held(QStringLiteral("/v1/family")), 1);
        h.live(msg(R"({"t":"request","request":{"id":"r3","device_id":"d","minutes":15}})"));
        // The answer is empty because the service wrote it without r3. r2 goes, as it was there
        // before the read began, but r3 came during it and must not be lost.
        h.service->control().release(QStringLiteral("/v1/family"), 200, withRequests("[]"));
        QVERIFY(waitFor(reading));
        QCOMPARE(requestIds(), QStringList { "r3" });
    }

    void disposeTwice()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        // A QPointer, because the socket may be deleted by dispose(); it then turns null, and a
        // socket that still exists must at least be closed.
        QPointer<FakeLiveSocket> main = h.mainSocket();
        QVERIFY(h.store->hasListeners());
        h.store->dispose();
        // The second call must do nothing and must not fail.
        h.store->dispose();
        QVERIFY(h.store->isDisposed());
        QVERIFY(!h.store->hasListeners());
        QVERIFY(!h.store->live().socket());
        QVERIFY(h.store->live().sharedSocketFamilies().isEmpty());
        QVERIFY(!main || main->closed);
        // Work in flight may finish; it notifies nobody.
        const int before = h.notifications;
        // A load after dispose() runs to its end without an exception, but it must neither notify
        // nor open the channel again.
        run(h.store->load());
        QCOMPARE(h.notifications, before);
        QVERIFY(!h.store->live().socket());
    }

    void resetShowsLoadingAndReopens()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        h.store->select(QStringLiteral("b-phone"));
        // The serial number is kept instead of the pointer, since a new socket could be placed at
        // the address of the old one and look the same.
        const quint64 old = h.mainSocket()->serial();
        bool sawLoading = false;
        // The loading state is over by the time reset() returns, so it has to be caught from the
        // notifications along the way.
        QObject::connect(h.store.get(), &FamilyStore::changed, [&] { sawLoading |= h.store->loading(); });
        run(h.store->reset());
        settle();
        QVERIFY(sawLoading);
        QVERIFY(!h.store->loading());
        // The selection of b-phone belongs to the state that was reset and is not carried over to
        // the new load.
        QVERIFY(!h.store->selectedId());
        QVERIFY(h.store->live().socket() && h.store->live().socket()->serial() != old);
        QCOMPARE(h.store->live().sharedSocketFamilies().size(), 2);
    }

    // The store (with its group store) destroyed while a request is in flight:
    // the answer arrives later and the awaiting caller sees Cancelled, never a
    // success made from a store that is gone.
    void aStoreGoneMidRequestCancelsIt_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer"); // what the store would have applied
        QTest::newRow("family load") << "load"
                                     << "/v1/family" << fixture("full.json");
        QTest::newRow("policy save") << "savePolicy"
                                     << "/v1/devices/d-x/policy" << QByteArray("{}");
        QTest::newRow("device name") << "renameDevice"
                                     << "/v1/devices/d-x/name" << QByteArray(R"({"device":{"name":"Den"}})");
        QTest::newRow("device removal") << "removeDevice"
                                        << "/v1/devices/d-x" << QByteArray();
        QTest::newRow("members") << "members"
                                 << "/v1/family/members" << QByteArray(R"({"members":[]})");
        QTest::newRow("chat history") << "chatHistory"
                                      << "/v1/devices/d-x/chat" << QByteArray("[]");
        QTest::newRow("location history") << "locationHistory"
                                          << "/v1/devices/d-x/locations" << QByteArray("[]");
        QTest::newRow("history days") << "historyDays"
                                      << "/v1/devices/d-x/days" << QByteArray(R"({"shots":[],"usage":[]})");
        QTest::newRow("TV added") << "addTv"
                                  << "/v1/tv/st/tvs" << QByteArray(R"({"device":{"id":"tv-x","childName":"An"}})");
        QTest::newRow("request answer") << "answer"
                                        << "/v1/requests/r-x" << QByteArray("{}");
        QTest::newRow("group load") << "groups.load"
                                    << "/v1/groups" << QByteArray(R"({"groups":[]})");
        QTest::newRow("group chat") << "groups.history"
                                    << "/v1/groups/g-x/chat" << QByteArray("[]");
    }
    void aStoreGoneMidRequestCancelsIt()
    {
        QFETCH(QString, request);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        Harness h;
        // Held before the request starts, so that the reply cannot slip through before the store
        // is destroyed.
        h.service->control().hold(path);
        auto out = start(storeRequest(*h.store, request));
        // Waits until the request has reached the service; otherwise the store might go before
        // anything was sent.
        QTRY_COMPARE(h.service->control().held(path), 1);
        QVERIFY(!out->done);
        // Destroys the store, and its group store with it, while the task is still suspended. When
        // the reply comes, the code that resumes must notice this before it touches any member.
        h.store.reset();
        h.service->control().release(path, 200, answer);
        QVERIFY(waitFor(out));
        QVERIFY(endedWith<Cancelled>(out));
        // The client goes on serving others.
        const Json family = run(h.api->call("GET", QStringLiteral("/v1/family")));
        QVERIFY(family.is_object());
    }
};

HVT_TEST_GUILESS_MAIN(TestFamilyStore)
#include "test_family_store.moc"
