// The group call's controller against a fake socket, a fake engine and a fake
// clock: who offers to whom, the ringback and the wait for the first
// participant, how a call ends, failures by status, queued candidates and the
// voice-only fallback.
#include "test_fake_engine.h"
#include "test_groups_support.h"
#include "test_main.h"

#include "errors.h"
#include "groups/group_call.h"
#include "media/ice_config.h"
#include "media/link_watch.h"
#include "net/api.h"
#include "net/family_store.h"
#include "rtc/peer_link.h"

#include <QSignalSpy>
#include <QTest>

using namespace hvt;
using namespace hvt::testing;

// QTest::addColumn and QFETCH carry their values by meta-type, and requestFailuresByStatus has a
// std::exception_ptr column, so the type has to be declared before the test class uses it.
Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// Handling one event can queue the next, so a single pass may stop halfway through a start or a
// frame. The passes don't wait for new events, so a test spends no real time here. A step that
// needs more than n passes is not finished when this returns.
void turns(int n = 5)
{
    for (int i = 0; i < n; ++i)
        QCoreApplication::processEvents();
}

// Signed out on purpose: the co_return makes this a coroutine whose task is already complete with
// an empty token.
QCoro::Task<std::optional<QString>> groupsCallNoToken()
{
    co_return std::nullopt;
}

// A store that is never loaded: a group call only runs on its clock.
struct GroupsCallStore {
    // The order of these members matters: store is built from api and clock, so both must come
    // before it, and they are destroyed after it.
    FakeClock clock;
    // The loopback address keeps a stray request on this machine.
    Api api { QUrl(QStringLiteral("http://127.0.0.1:9")), [] { return groupsCallNoToken(); } };
    FamilyStore store { api, clock };
    FakeEngine engine;
    // The controller works on these very objects, not on copies: advancing clock or changing
    // engine in a test acts on a call that already exists.
    rtc::SessionContext context() { return { store, clock, engine }; }
};

// The store, clock and engine sit in the base class so that they outlive call, which is destroyed
// first as the last member. The callbacks given to the controller capture this, so a rig must stay
// where it was built and can't be copied or moved.
struct CallRig : GroupsCallStore {
    // The default reply has a token and no "joined" key. Member initialisers run before this body,
    // so socket and the lists are ready when the callbacks capture them.
    explicit CallRig(bool starting = true, bool video = true, Json reply = Json { { "token", "tok" } })
    {
        GroupCallConfig config;
        config.starting = starting;
        config.videoCall = video;
        // refuse is read when the controller asks, not when the rig is built, so a test can set it
        // between the constructor and start(). The count goes up before the throw, so refused
        // requests count too. The exception ends up in the returned task and comes out where that
        // task is awaited.
        config.requestCall = [this, reply]() -> QCoro::Task<Json> {
            ++requests;
            if (refuse)
                std::rethrow_exception(refuse);
            co_return reply;
        };
        // The controller gets the only owning pointer. The rig keeps a guarded pointer for ending
        // the socket from the far side, and the shared record for reading what was sent, which
        // stays readable once the socket is gone.
        config.openSocket = [this](const QString &token) {
            tokens.append(token);
            auto s = std::make_unique<FakeGroupSocket>(socket);
            live = s.get();
            return std::unique_ptr<GroupCallSocket>(std::move(s));
        };
        // Keeps the whole history of switches, so a test can tell "was never on" from "is off
        // now".
        config.ringback = [this](bool on) { ring.append(on); };
        config.noAnswerMs = NoAnswerMs;
        call = std::make_unique<GroupCallController>(context(), std::move(config));
    }
    // Asking for media, requesting the call and opening the socket happen across event loop turns,
    // so the turns must run before a test looks at the phase or feeds a frame.
    void start()
    {
        call->start();
        turns();
    }
    // The frame goes in as text, the form in which a socket delivers it, so the controller's own
    // parsing is tested as well.
    void feed(const Json &frame)
    {
        call->receive(QString::fromStdString(frame.dump()));
        turns();
    }
    // Counts from 0 in the order the engine made the links, while the engine's log counts from 1:
    // peer(0) is the one that logs "1:new".
    FakePeer *peer(int i) const { return engine.peers.at(size_t(i)).data(); }
    const QStringList &log() const { return *engine.log; }
    // Looks at the newest stream, so after a second start() it gives the new track and not the
    // stopped one. At least one stream must have been handed out, and it must hold a track of that
    // kind.
    media::TrackPtr ownTrack(media::MediaKind kind) const
    {
        return kind == media::MediaKind::Audio ? engine.streams.back()->audioTracks().first()
                                               : engine.streams.back()->videoTracks().first();
    }
    // The fake clock's time as a local QDateTime, for comparing with connectedAt().
    QDateTime now() const { return clock.now().dateTime().toLocalTime(); }

    // Measured on the fake clock: at 79 ms the call still waits, at 80 ms it fails.
    static constexpr qint64 NoAnswerMs = 80;
    // One record serves all sockets this rig opens, so after a second start its frames follow
    // those of the first.
    std::shared_ptr<SocketRecord> socket = std::make_shared<SocketRecord>();
    // Becomes null by itself when the controller destroys the socket.
    QPointer<FakeGroupSocket> live;
    QStringList tokens;
    QList<bool> ring;
    int requests = 0;
    std::exception_ptr refuse;
    std::unique_ptr<GroupCallController> call;
};

// A JSON value as text for comparisons: texts as they are, anything else as JSON.
QString jt(const Json &v)
{
    // The kind of value is lost here: the text "0" and the number 0 both give 0, and the boolean
    // false gives the same as the text "false".
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

// Keeps the order given, which the offers are expected to follow. Starting from Json::array()
// makes an empty list come out as [] and not as null.
Json peersFrame(std::initializer_list<std::pair<const char *, const char *>> peers)
{
    Json list = Json::array();
    for (const auto &[id, name] : peers)
        list.push_back(Json { { "peer", id }, { "name", name } });
    return Json { { "op", "peers" }, { "peers", list } };
}

// Carries no name, as a signal only says who it is from. A peer first met through its offer
// therefore starts with an empty name.
Json offerFrom(const char *from)
{
    return Json { { "op", "signal" }, { "from", from },
        { "data", Json { { "sdp", Json { { "type", "offer" }, { "sdp", "v=0 theirs" } } } } } };
}

// The same envelope as an offer, with "ice" in place of "sdp" under "data"; that key is what tells
// the two apart.
Json iceFrom(const char *from, const char *candidate)
{
    return Json { { "op", "signal" }, { "from", from },
        { "data",
            Json { { "ice", Json { { "candidate", candidate }, { "sdpMid", "0" }, { "sdpMLineIndex", 0 } } } } } };
}

} // namespace

class TestGroupsCall : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void joinerOffersToEveryoneInListOrderAndIsLiveAtOnce()
    {
        CallRig rig(false);
        rig.start();
        QCOMPARE(rig.call->phase(), GroupCallPhase::calling);
        QCOMPARE(rig.tokens, QStringList { "tok" });
        rig.feed(peersFrame({ { "p-lan", "Lan" }, { "p-an", "Minh An" } }));
        QCOMPARE(rig.call->phase(), GroupCallPhase::live);
        QCOMPARE(rig.call->peers().size(), 2);
        QCOMPARE(rig.call->peers()[0]->name, QStringLiteral("Lan"));
        // The first peer gets its tracks and its local offer before the second link is even made,
        // so the log runs in list order without mixing. Tracks come before the offer because an
        // offer describes only what has been added by then.
        QCOMPARE(rig.log(),
            (QStringList { "1:new", "1:send audio", "1:send video", "1:offer", "1:local:offer", "2:new", "2:send audio",
                "2:send video", "2:offer", "2:local:offer" }));
        // One offer per peer, each addressed to its own: the server's list order is also the order
        // of sending.
        const auto signals_ = rig.socket->frames("signal");
        QCOMPARE(signals_.size(), 2);
        QCOMPARE(jt(signals_[0]["to"]), QStringLiteral("p-lan"));
        QCOMPARE(jt(signals_[1]["to"]), QStringLiteral("p-an"));
        QCOMPARE(jt(signals_[0]["data"]["sdp"]["type"]), QStringLiteral("offer"));
        QVERIFY(rig.ring.isEmpty() || !rig.ring.contains(true)); // a joiner hears no ringback
        QVERIFY(!rig.call->peers()[0]->connected); // live before any media connects
    }

    // The newcomer offers and those already in the call answer. With this rule the two sides of a
    // pair don't offer to each other at the same time.
    void participantsAlreadyThereOnlyAnswer()
    {
        CallRig rig(true);
        rig.start();
        rig.feed(Json { { "op", "joined" }, { "peer", "p-lan" }, { "name", "Lan" } });
        // The link and its tracks are ready, but there is no "1:offer": it waits for the other
        // side.
        QCOMPARE(rig.log(), (QStringList { "1:new", "1:send audio", "1:send video" }));
        // A candidate can't be applied before the remote description is set. It is kept back, and
        // the log shows it right after "1:remote:offer", ahead of the answer; mid(3) skips the
        // three entries checked above.
        rig.feed(iceFrom("p-lan", "candidate:early"));
        rig.feed(offerFrom("p-lan"));
        QCOMPARE(rig.log().mid(3),
            (QStringList { "1:remote:offer", "1:cand:candidate:early", "1:answer", "1:local:answer" }));
        // With the remote description in place, a candidate goes straight to the link.
        rig.feed(iceFrom("p-lan", "candidate:late"));
        QCOMPARE(rig.log().last(), QStringLiteral("1:cand:candidate:late"));
        const auto sent = rig.socket->frames("signal");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(jt(sent[0]["data"]["sdp"]["type"]), QStringLiteral("answer"));
    }

    void unknownPeersAreIgnoredUnlessTheyOffer()
    {
        CallRig rig(false);
        rig.start();
        rig.feed(peersFrame({}));
        QCOMPARE(rig.call->phase(), GroupCallPhase::calling); // an empty call is not live yet
        // Candidates, media states and departures of a peer not in the list must not create one: a
        // late frame could otherwise bring back a tile for somebody who has gone.
        rig.feed(iceFrom("p-new", "candidate:x"));
        rig.feed(Json { { "op", "media" }, { "peer", "p-new" }, { "video", false }, { "mic", false } });
        rig.feed(Json { { "op", "left" }, { "peer", "p-new" } });
        QVERIFY(rig.call->peers().isEmpty());
        QVERIFY(rig.log().isEmpty());
        // A newcomer's offer that overtakes its "joined" is still answered.
        rig.feed(offerFrom("p-new"));
        QCOMPARE(rig.call->peers().size(), 1);
        QCOMPARE(rig.call->peers()[0]->name, QString());
        QVERIFY(rig.log().contains("1:answer"));
        // The "joined" that comes after the offer fills in the name of the peer already there.
        // Adding a second entry would show the same person twice.
        rig.feed(Json { { "op", "joined" }, { "peer", "p-new" }, { "name", "Bảo Ngọc" } });
        QCOMPARE(rig.call->peers().size(), 1);
        QCOMPARE(rig.call->peers()[0]->name, QStringLiteral("Bảo Ngọc"));
        // Frames that are not JSON objects change nothing.
        rig.call->receive(QStringLiteral("not json"));
        // Valid JSON, but an array: looking up "op" in it must not throw.
        rig.call->receive(QStringLiteral("[1,2]"));
        QCOMPARE(rig.call->peers().size(), 1);
    }

    void starterHearsRingbackUntilSomeoneJoins()
    {
        CallRig rig(true);
        rig.start();
        QCOMPARE(rig.ring, QList<bool> { true });
        rig.feed(Json { { "op", "joined" }, { "peer", "p-lan" }, { "name", "Lan" } });
        // Only the last switch counts here, so turning the ringback off more than once would pass.
        QCOMPARE(rig.ring.last(), false);
        QCOMPARE(rig.call->phase(), GroupCallPhase::live);
        rig.clock.advance(2 * CallRig::NoAnswerMs); // past the wait: someone is in the call
        QCOMPARE(rig.call->phase(), GroupCallPhase::live);
    }

    void nobodyAnsweringFailsAndLeaves()
    {
        CallRig rig(true);
        rig.start();
        // Stops one millisecond short, at 79 of 80, then takes the last one. This pins the limit
        // exactly and shows that the wait starts with the call.
        rig.clock.advance(CallRig::NoAnswerMs - 1);
        QCOMPARE(rig.call->phase(), GroupCallPhase::calling);
        rig.clock.advance(1);
        QCOMPARE(rig.call->phase(), GroupCallPhase::failed);
        QCOMPARE(rtc::reasonKey(rig.call->why()), QStringLiteral("noAnswer"));
        // The whole list is compared, so giving up sends one leave and nothing else.
        QCOMPARE(rig.socket->ops(), QStringList { "leave" });
        QCOMPARE(rig.ring.last(), false);
    }

    // Ringing needs both a starter and a call with nobody in it yet: rings equals starting and not
    // alreadyJoined.
    void ringLimitIsForTheStarterOnly_data()
    {
        QTest::addColumn<bool>("starting");
        QTest::addColumn<bool>("alreadyJoined");
        QTest::addColumn<bool>("rings");
        QTest::newRow("starter, new call") << true << false << true;
        QTest::newRow("starter, call already running") << true << true << false;
        QTest::newRow("joiner") << false << false << false;
    }
    void ringLimitIsForTheStarterOnly()
    {
        QFETCH(bool, starting);
        QFETCH(bool, alreadyJoined);
        QFETCH(bool, rings);
        // The "joined" flag of the reply tells a starter that the call was already running.
        CallRig rig(starting, true, Json { { "token", "tok" }, { "joined", alreadyJoined } });
        rig.start();
        QCOMPARE(rig.ring.contains(true), rings);
        // Twice the limit, 160 ms. The rows that don't ring are still calling then, so the
        // ringback and the time limit go together.
        rig.clock.advance(2 * CallRig::NoAnswerMs);
        QCOMPARE(rig.call->phase(), rings ? GroupCallPhase::failed : GroupCallPhase::calling);
    }

    // The phase travels as an int column, which spares the enum a meta-type declaration. An empty
    // why stands for a call that goes on and so has no reason to end.
    void endings_data()
    {
        QTest::addColumn<bool>("someoneIn");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("why");
        QTest::addColumn<bool>("leaveSent");
        const QString allDeclined = R"({"op":"declined","name":"Lan","all":true})";
        QTest::newRow("everyone declined, nobody in")
            << false << allDeclined << int(GroupCallPhase::failed) << "declined" << true;
        QTest::newRow("everyone declined, someone in")
            << true << allDeclined << int(GroupCallPhase::live) << "" << false;
        QTest::newRow("one declined") << false << R"({"op":"declined","name":"Lan","all":false})"
                                      << int(GroupCallPhase::calling) << "" << false;
        // Ended and not failed: somebody was in the call and went in the ordinary way, whereas a
        // call everyone declined never took place.
        QTest::newRow("last one left") << true << R"({"op":"left","peer":"p-an"})" << int(GroupCallPhase::ended)
                                       << "left" << true;
        QTest::newRow("someone else left")
            << true << R"({"op":"left","peer":"p-x"})" << int(GroupCallPhase::live) << "" << false;
    }
    void endings()
    {
        QFETCH(bool, someoneIn);
        QFETCH(QString, frame);
        QFETCH(int, phase);
        QFETCH(QString, why);
        QFETCH(bool, leaveSent);
        CallRig rig(true);
        rig.start();
        if (someoneIn)
            rig.feed(Json { { "op", "joined" }, { "peer", "p-an" }, { "name", "Minh An" } });
        // The spy starts after the setup, so a toast shown for the join is not counted with those
        // of the frame under test.
        QSignalSpy toasts(rig.call.get(), &GroupCallController::toast);
        rig.call->receive(frame);
        turns();
        QCOMPARE(int(rig.call->phase()), phase);
        QCOMPARE(rtc::reasonKey(rig.call->why()), why);
        QCOMPARE(rig.socket->ops().contains("leave"), leaveSent);
        // Each row brings one toast, also when the call goes on. The exception is p-x, who was not
        // in the call, so there is nobody to announce.
        QCOMPARE(toasts.size(), frame.contains("p-x") ? 0 : 1);
        if (leaveSent) {
            QVERIFY(rig.socket->closedByUs);
            QVERIFY(rig.call->peers().isEmpty());
        }
    }

    // A participant whose link goes quiet (its device vanished, the server
    // still counts it in): the engine calls it quiet after the link watch's
    // quiet time, and after the link's grace, eight seconds after it went,
    // its tile goes with a notice that the connection to it was lost (nobody
    // said it left); the last one lost ends the call as a lost connection.
    void aParticipantWhoseLinkGoesQuietIsLostWithinTenSeconds()
    {
        CallRig rig(false);
        rig.start();
        rig.feed(peersFrame({ { "p-lan", "Lan" }, { "p-an", "Minh An" } }));
        rig.peer(0)->setState(media::PeerState::Connected);
        rig.peer(1)->setState(media::PeerState::Connected);
        QSignalSpy toasts(rig.call.get(), &GroupCallController::toast);
        // Taken before the quiet time, since the ten seconds count from the moment the device
        // vanished and not from when the engine noticed.
        const qint64 goneAt = rig.clock.now().msecsSinceEpoch();
        // The fake engine doesn't notice silence by itself, so the test lets the quiet time pass
        // and then reports the state a real engine would.
        rig.clock.advance(media::LinkWatch::QuietMs);
        rig.peer(0)->setState(media::PeerState::Disconnected);
        rig.peer(1)->setState(media::PeerState::Disconnected);
        turns();
        QCOMPARE(rig.call->peers().size(), 2); // they may still come back
        // The grace runs from the Disconnected state. Together with QuietMs it must stay within
        // the limit checked below, so raising either constant can break this test.
        rig.clock.advance(rtc::PeerLink::DisconnectGraceMs);
        turns();
        QVERIFY(rig.clock.now().msecsSinceEpoch() - goneAt <= 10'000);
        QCOMPARE(toasts.size(), 2);
        QStringList notices;
        // Each toast carries a kind and a name. They are joined into one text and sorted, so the
        // order in which the two links give up doesn't matter.
        for (const QList<QVariant> &t : toasts)
            notices << t.at(0).toString() + u' ' + t.at(1).toString();
        notices.sort();
        QCOMPARE(notices, QStringList({ QStringLiteral("lost Lan"), QStringLiteral("lost Minh An") }));
        // Losing the last peer is a failure with the reason "network", unlike a last peer that
        // says it left, which ends the call as "left".
        QCOMPARE(rig.call->phase(), GroupCallPhase::failed);
        QCOMPARE(rtc::reasonKey(rig.call->why()), QStringLiteral("network"));
        QCOMPARE(rig.socket->ops().last(), QStringLiteral("leave"));
    }

    void theParentLeavingEndsTheCall()
    {
        CallRig rig(false);
        rig.start();
        rig.feed(peersFrame({ { "p-lan", "Lan" } }));
        rig.call->leave();
        QCOMPARE(rig.call->phase(), GroupCallPhase::ended);
        QCOMPARE(rtc::reasonKey(rig.call->why()), QStringLiteral("ended"));
        QCOMPARE(rig.socket->ops().last(), QStringLiteral("leave"));
        QVERIFY(rig.log().contains("1:close"));
        // A second leave sends nothing more.
        const int sent = int(rig.socket->sent.size());
        // Leaving twice can happen when a button press meets an ending already under way; the
        // count of sent frames must stay the same.
        rig.call->leave();
        QCOMPARE(rig.socket->sent.size(), sent);
    }

    void socketEndings_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("why");
        QTest::newRow("dropped during the call") << true << "network";
        QTest::newRow("never opened") << false << "failed";
    }
    void socketEndings()
    {
        QFETCH(bool, opened);
        QFETCH(QString, why);
        CallRig rig(false);
        rig.start();
        // The argument says whether the socket had ever opened. A drop after opening is a network
        // loss; a socket that failed to open is a plain failure.
        rig.live->end(opened);
        QCOMPARE(rig.call->phase(), GroupCallPhase::failed);
        QCOMPARE(rtc::reasonKey(rig.call->why()), why);
        // The socket is already gone, so there is nothing to send a leave on.
        QVERIFY(!rig.socket->ops().contains("leave"));
    }

    void requestFailuresByStatus_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<QString>("why");
        auto api = [](int status, const char *text) { return std::make_exception_ptr(ApiException(status, text)); };
        QTest::newRow("409 in English") << api(409, "Call is full") << "full";
        QTest::newRow("410 in English") << api(410, "No such call") << "gone";
        // The words say the call has ended, but status 409 means full, and the status wins.
        QTest::newRow("409 whatever the words say") << api(409, "Cuộc gọi đã kết thúc") << "full";
        // An older service says it only in its words.
        QTest::newRow("no status: Vietnamese full") << api(400, "Cuộc gọi đã đủ 6 người") << "full";
        QTest::newRow("no status: Vietnamese ended") << api(404, "Cuộc gọi đã kết thúc") << "gone";
        // 502 decides nothing by itself, so the text is read, and the 410 in it gives "gone".
        QTest::newRow("fallback text with a status") << api(502, "Error 410") << "gone";
        QTest::newRow("other refusal") << api(403, "Forbidden") << "failed";
        QTest::newRow("offline") << api(0, "No internet connection. Please try again later.") << "failed";
        // Not an ApiException at all: it has no status to look at and must still end the call with
        // a reason.
        QTest::newRow("other failure") << std::make_exception_ptr(std::runtime_error("boom")) << "failed";
    }
    void requestFailuresByStatus()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(QString, why);
        CallRig rig(true);
        // Must be set before start(), which is when the request runs.
        rig.refuse = error;
        rig.start();
        QCOMPARE(rig.call->phase(), GroupCallPhase::failed);
        QCOMPARE(rtc::reasonKey(rig.call->why()), why);
        // Only a failure of no other kind keeps itself, for the error boundary's sentence.
        QCOMPARE(bool(rig.call->failure()), why == QLatin1String("failed"));
        // No token was recorded, so no socket was opened after the refusal.
        QVERIFY(rig.tokens.isEmpty());
        // The microphone was already open when the request failed. If its track were not stopped,
        // it would stay in use after the call is over.
        QVERIFY(rig.ownTrack(media::MediaKind::Audio)->isStopped());
    }

    void noMediaAtAllFails()
    {
        CallRig rig(true);
        rig.engine.microphone = false;
        rig.start();
        QCOMPARE(rig.call->phase(), GroupCallPhase::failed);
        QCOMPARE(rtc::reasonKey(rig.call->why()), QStringLiteral("noMedia"));
        // Media comes before the request, so a device that can't take part doesn't ask the server
        // for a call.
        QCOMPARE(rig.requests, 0);
    }

    void videoCallWithoutCameraGoesOnVoiceOnly()
    {
        CallRig rig(false, true);
        rig.engine.camera = false;
        rig.start();
        // The first request asks for camera and microphone; when that fails, a second one asks for
        // the microphone alone.
        QCOMPARE(rig.engine.requests.size(), size_t(2));
        QVERIFY(rig.engine.requests[0].video && !rig.engine.requests[1].video);
        QVERIFY(!rig.call->camOn());
        QVERIFY(!rig.call->hasCamera());
        rig.feed(peersFrame({ { "p-lan", "Lan" } }));
        // The video line stays in the offer as receive only, so a parent without a camera can
        // still see the others.
        QCOMPARE(rig.log(), (QStringList { "1:new", "1:send audio", "1:recvonly video", "1:offer", "1:local:offer" }));
        rig.peer(0)->setState(media::PeerState::Connected);
        turns();
        // Once a link connects, the own state is reported without any switch being touched;
        // otherwise the others would go on expecting a picture.
        const auto media = rig.socket->frames("media");
        QCOMPARE(media.size(), 1);
        QCOMPARE(jt(media[0]["video"]), QStringLiteral("false"));
        QCOMPARE(jt(media[0]["mic"]), QStringLiteral("true"));
        QVERIFY(rig.call->peers()[0]->connected);
        // Without a camera the camera switch changes nothing.
        rig.call->setCam(true);
        QVERIFY(!rig.call->camOn());
        QCOMPARE(rig.socket->frames("media").size(), 1);
    }

    void microphoneAndCameraAreReported()
    {
        CallRig rig(false, true);
        rig.start();
        rig.feed(peersFrame({ { "p-lan", "Lan" } }));
        rig.call->setMic(false);
        rig.call->setCam(false);
        QVERIFY(!rig.ownTrack(media::MediaKind::Audio)->isEnabled());
        QVERIFY(!rig.ownTrack(media::MediaKind::Video)->isEnabled());
        // One frame for each switch, and each frame carries both states: the second has video and
        // mic false, though only the camera changed then.
        const auto media = rig.socket->frames("media");
        QCOMPARE(media.size(), 2);
        QCOMPARE(jt(media[1]["video"]), QStringLiteral("false"));
        QCOMPARE(jt(media[1]["mic"]), QStringLiteral("false"));
        // "yes" is a text and not the boolean true, so it counts as a muted microphone.
        rig.feed(Json { { "op", "media" }, { "peer", "p-lan" }, { "video", false }, { "mic", "yes" } });
        QVERIFY(!rig.call->peers()[0]->videoOn);
        QVERIFY(!rig.call->peers()[0]->mic); // only true counts
    }

    void localCandidatesGoToTheirPeer()
    {
        CallRig rig(false);
        rig.start();
        rig.feed(peersFrame({ { "p-lan", "Lan" } }));
        rig.peer(0)->emitCandidate(QStringLiteral("candidate:1 1 udp 1 127.0.0.1 5000 typ host"));
        rig.peer(0)->emitCandidate(QString()); // end of candidates: not sent
        const auto sent = rig.socket->frames("signal");
        // The first signal is the offer sent to p-lan, so the candidate is at index 1. The empty
        // candidate after it adds nothing.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(jt(sent[1]["to"]), QStringLiteral("p-lan"));
        QCOMPARE(jt(sent[1]["data"]["ice"]["sdpMid"]), QStringLiteral("0"));
        QCOMPARE(jt(sent[1]["data"]["ice"]["sdpMLineIndex"]), QStringLiteral("0"));
    }

    void iceServersComeFromTheReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("used");
        QTest::newRow("reply's list") << R"({"token":"t","ice":[{"urls":"turn:x","username":"u","credential":"c"}]})"
                                      << "stun:fallback:19302"
                                      << R"([{"urls":"turn:x","username":"u","credential":"c"}])";
        QTest::newRow("none, fallback set") << R"({"token":"t"})"
                                            << "stun:fallback:19302"
                                            << R"([{"urls":"stun:fallback:19302"}])";
        QTest::newRow("none, no fallback (tests)") << R"({"token":"t","ice":[]})"
                                                   << ""
                                                   << "[]";
    }
    // Built without CallRig because fallbackStun has to be in the config before the controller is
    // made.
    void iceServersComeFromTheReply()
    {
        QFETCH(QString, reply);
        QFETCH(QString, fallback);
        QFETCH(QString, used);
        GroupsCallStore rig;
        GroupCallConfig config;
        config.starting = false;
        config.fallbackStun = fallback;
        const Json replyJson = Json::parse(reply.toStdString());
        config.requestCall = [replyJson]() -> QCoro::Task<Json> { co_return replyJson; };
        config.openSocket = [](const QString &) {
            return std::unique_ptr<GroupCallSocket>(
                std::make_unique<FakeGroupSocket>(std::make_shared<SocketRecord>()));
        };
        GroupCallController call(rig.context(), config);
        call.start();
        turns();
        // The ICE servers are only visible in the config of a link, so one peer is needed to have
        // a link made.
        call.receive(QStringLiteral(R"({"op":"peers","peers":[{"peer":"p"}]})"));
        turns();
        const Json usedJson = Json::parse(used.toStdString());
        // The expected JSON goes through the same reader as a server's reply, so server lists are
        // compared and not their spelling.
        QCOMPARE(rig.engine.lastPeer()->config.iceServers, media::iceServersFromRelay(&usedJson).value());
    }

    void startTimeIsTheServersButNeverInTheFuture()
    {
        CallRig rig(false);
        rig.start();
        // 2030 lies ahead of the fake clock. Taken as it is, it would give a negative call length,
        // so the controller falls back to the present.
        rig.feed(Json { { "op", "peers" }, { "peers", Json::array({ Json { { "peer", "p" } } }) },
            { "connectedAt", "2030-01-01T00:00:00Z" } });
        QCOMPARE(*rig.call->connectedAt(), rig.now());
        CallRig earlier(false);
        earlier.start();
        const QDateTime before = earlier.now().addSecs(-90);
        // ISODate writes whole seconds, so the comparison below holds only while the fake clock
        // stands on a whole second.
        earlier.feed(Json { { "op", "peers" }, { "peers", Json::array({ Json { { "peer", "p" } } }) },
            { "connectedAt", before.toUTC().toString(Qt::ISODate).toStdString() } });
        QCOMPARE(*earlier.call->connectedAt(), before);
    }

    void disposingLeavesAndStaysQuiet()
    {
        CallRig rig(false);
        rig.start();
        rig.feed(peersFrame({ { "p-lan", "Lan" } }));
        const auto socket = rig.socket;
        // Attached before dispose(), so a change signalled during the disposal itself would be
        // caught too: a screen being torn down must not be told to redraw.
        QSignalSpy changed(rig.call.get(), &GroupCallController::changed);
        rig.call->dispose();
        QCOMPARE(socket->ops().last(), QStringLiteral("leave"));
        QCOMPARE(changed.size(), 0);
        // A frame already on its way can still arrive after the disposal; it must not add a peer
        // or signal a change.
        rig.call->receive(QStringLiteral(R"({"op":"joined","peer":"p2"})"));
        QCOMPARE(changed.size(), 0);
    }

    void aNewStartBeginsWithFreshPeers()
    {
        CallRig rig(false);
        rig.start();
        rig.feed(peersFrame({ { "p-lan", "Lan" } }));
        rig.call->setMic(false);
        rig.call->leave();
        // The same controller starts again, with a new stream and a new socket.
        rig.start();
        QCOMPARE(rig.call->phase(), GroupCallPhase::calling);
        QVERIFY(rig.call->peers().isEmpty());
        // Muting is the parent's choice and lasts into the next call, while peers and start time
        // are cleared. The new stream comes with a new track, so the choice has to be applied to
        // it again.
        QVERIFY(!rig.call->micOn());
        QVERIFY(!rig.ownTrack(media::MediaKind::Audio)->isEnabled());
        QVERIFY(!rig.call->connectedAt());
    }
};

// The Q_OBJECT class is defined in a .cpp, so the moc output is included here, after the class it
// refers to.
HVT_TEST_MAIN(TestGroupsCall)
#include "test_groups_call.moc"
