// A group call end to end on 127.0.0.1: the stand-in rings with two scripted
// participants (webrtcbin peers) in the call, the parent joins with test
// patterns for camera and microphone, offers to both over the call's socket
// (the same encoded tracks to each), and receives a picture from each;
// leaving ends the call on the stand-in.
#include "test_family_store_support.h"
#include "test_groups_support.h"
#include "test_main.h"
#include "test_media_support.h"

#include "fake_service.h"
#include "group_calls.h"
#include "groups/group_call.h"
#include "media/ice_config.h"
#include "media/rtc_engine.h"
#include "net/group_call_socket.h"
#include "net/group_store.h"

#include <QTest>

using namespace hvt;
using namespace hvt::testing;

// Drives the call controller, the groups store and the call socket against a FakeService in the
// same process. Each test builds the service, the Api and the FamilyStore in that order and loads
// the family before its groups. The two media tests then wire a GroupCallConfig to the store,
// start a GroupCallController, and wait until both peers are connected with a picture; they differ
// in which side offers. The last test needs no media and checks only how a refused join is turned
// into a reason.
class TestGroupsMesh : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A parent who starts a call of the demo group meets the two demo
    // children, who join as newcomers do: each offers to the parent.
    void demoChildrenJoinACallTheParentStarts()
    {
        media::setLoopbackOnly(true);
        fake::FakeService::Options options;
        options.simulate = false;
        fake::FakeService service(options);
        QVERIFY(service.listen());
        service.groupCalls().startDemoRings(3'600'000, QStringLiteral("g-family"));
        Api api(service.baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        FamilyStore store(api);
        run(store.load());
        run(store.groups().load());
        const std::optional<FamilyGroup> group = store.groups().byId(QStringLiteral("g-family"));
        QVERIFY(group);

        media::setDeviceMode(media::DeviceMode::Test);
        GroupCallConfig config;
        config.starting = true;
        config.videoCall = true;
        GroupStore *groups = &store.groups();
        const FamilyGroup g = *group;
        // The lambda keeps its own copy of the group but only a pointer to the store's groups, so
        // the store has to outlive the controller. Declaring the store first ensures that, as
        // locals are destroyed in reverse order.
        config.requestCall = [groups, g] { return groups->startCall(g, true); };
        config.openSocket = [groups](const QString &token) { return openGroupCallSocket(*groups, token); };
        GroupCallController call(rtc::SessionContext::of(store), config);
        call.start();
        // The size check comes first so that && stops before peers()[0] or peers()[1] is read
        // while the list is still short.
        QVERIFY2(waitUntil(
                     [&] {
                         return call.peers().size() == 2 && call.peers()[0]->connected && call.peers()[1]->connected
                             && call.peers()[0]->hasVideo && call.peers()[1]->hasVideo;
                     },
                     30000),
            "both demo children join, connect and show a picture");
        QCOMPARE(call.phase(), GroupCallPhase::live);
        QCOMPARE(call.peers()[0]->name, QStringLiteral("Minh An"));
        QCOMPARE(call.peers()[1]->name, QStringLiteral("Bảo Ngọc"));
        QVERIFY(!call.peers()[1]->video->frame().isNull());
        // The children, as newcomers, send the offers, so the parent gives one answer to each: two
        // in all. More would mean that a connection was negotiated again.
        QCOMPARE(service.groupCalls().relayed().count(QStringLiteral("answer")), 2);

        call.leave();
        QVERIFY(waitUntil([&] { return !store.groups().activeCalls().contains(group->id); }, 5000));
    }

    void joinsTwoScriptedParticipantsAndSeesBoth()
    {
        media::setLoopbackOnly(true);
        fake::FakeService::Options options;
        options.simulate = false;
        fake::FakeService service(options);
        QVERIFY(service.listen());
        Api api(service.baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        FamilyStore store(api);
        run(store.load());
        run(store.groups().load());
        const std::optional<FamilyGroup> group = store.groups().byId(QStringLiteral("g-family"));
        QVERIFY(group);

        // The call exists with two people in it before the parent joins. The returned id is what
        // the join request below must name, and the store has to have heard of the call first.
        const QString callId = service.groupCalls().ringFromDemo(
            group->id, QStringLiteral("Minh An"), { QStringLiteral("Minh An"), QStringLiteral("Bảo Ngọc") });
        QVERIFY(waitUntil([&] { return store.groups().activeCalls().contains(group->id); }, 5000));

        // Test patterns in place of the camera and microphone; one encoder each.
        media::setDeviceMode(media::DeviceMode::Test);
        GroupCallConfig config;
        config.starting = false;
        config.videoCall = true;
        GroupStore *groups = &store.groups();
        const FamilyGroup g = *group;
        config.requestCall = [groups, g, callId] { return groups->joinCall(g, callId); };
        config.openSocket = [groups](const QString &token) { return openGroupCallSocket(*groups, token); };
        GroupCallController call(rtc::SessionContext::of(store), config);
        call.start();
        // Reaching live needs only the signalling, so the peers are listed by now, while their
        // pictures may still take up to 30 seconds more.
        QVERIFY(waitUntil([&] { return call.phase() == GroupCallPhase::live; }, 10000));
        QCOMPARE(call.peers().size(), 2);
        QCOMPARE(call.peers()[0]->name, QStringLiteral("Minh An"));
        QCOMPARE(call.peers()[1]->name, QStringLiteral("Bảo Ngọc"));
        QVERIFY2(waitUntil(
                     [&] {
                         return call.peers().size() == 2 && call.peers()[0]->connected && call.peers()[1]->connected
                             && call.peers()[0]->hasVideo && call.peers()[1]->hasVideo;
                     },
                     30000),
            "both participants connect and show a picture");
        QVERIFY(call.peers()[0]->video && !call.peers()[0]->video->frame().isNull());
        // Here the parent is the newcomer and offers once to each of the two participants, the
        // reverse of the started call, where two answers were counted.
        QCOMPARE(service.groupCalls().relayed().count(QStringLiteral("offer")), 2);
        QVERIFY(call.peers()[0]->videoOn); // the scripted participants report their camera on

        call.leave();
        // The phase is read without waiting, so leave() has to change it before returning. The
        // service and the store hear of it later, hence the two waits.
        QCOMPARE(call.phase(), GroupCallPhase::ended);
        QVERIFY(waitUntil([&] { return service.groupCalls().participants(callId) == 0; }, 5000));
        QVERIFY(waitUntil([&] { return !store.groups().activeCalls().contains(group->id); }, 5000));
    }

    void aFullCallAndAnEndedOneAreToldApartByStatus()
    {
        fake::FakeService::Options options;
        options.simulate = false;
        fake::FakeService service(options);
        QVERIFY(service.listen());
        Api api(service.baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        FamilyStore store(api);
        run(store.load());
        run(store.groups().load());
        const FamilyGroup group = *store.groups().byId(QStringLiteral("g-family"));
        // Six names fill the call, so the parent would be the seventh and is refused.
        const QString callId = service.groupCalls().ringFromDemo(group.id, QStringLiteral("Minh An"),
            { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D"), QStringLiteral("E"),
                QStringLiteral("F") });
        // Turns the outcome of a join into one word: the reason's key when run() throws, or
        // "joined" when it does not. A join that wrongly succeeds then fails the comparison with a
        // readable value.
        auto reason = [&](const QString &id) {
            try {
                run(store.groups().joinCall(group, id));
            } catch (...) {
                return rtc::reasonKey(groupCallFailureReason(std::current_exception()));
            }
            return QStringLiteral("joined");
        };
        QCOMPARE(reason(callId), QStringLiteral("full"));
        QCOMPARE(reason(QStringLiteral("gc-none")), QStringLiteral("gone"));
    }
};

HVT_TEST_MAIN(TestGroupsMesh)
#include "test_groups_mesh.moc"
