// Push-to-talk and the device chat against a store on a scripted live socket,
// a fake engine and a fake clock: the sender silent until the parent speaks
// (and its steps in order), the idle end, errors, a child that starts over,
// and the chat's pending, failed and resolved bubbles.

#include "talk/chat_log.h"
#include "rtc/talk_session.h"
#include "test_main.h"
#include "test_session_support.h"

#include <QSignalSpy>
#include <QtTest>

using namespace hvt;
using namespace hvt::talk;
using rtc::TalkSession;
using namespace hvt::media;
using namespace hvt::testing;

namespace {

ChatMessage chatMessage(qint64 id, const QString &text, bool fromChild, std::optional<QString> by = std::nullopt)
{
    ChatMessage m;
    m.id = id;
    m.deviceId = QStringLiteral("d-pc");
    m.fromChild = fromChild;
    m.by = std::move(by);
    m.text = text;
    return m;
}

QStringList chatTexts(const ChatLog &log)
{
    QStringList out;
    for (const ChatItem &i : log.items())
        out << i.text + (i.pending() ? QStringLiteral("…") : i.failed ? QStringLiteral("!") : QString());
    return out;
}

} // namespace

class TestTalkSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setDeviceMode(DeviceMode::Test); }

    // start(speak) on a child that connects after five seconds speaks at once;
    // the sender was made silent before anything went out, and its steps keep
    // their order: off clears the track after the encoding went inactive, on
    // sets the track before it becomes active.
    void speaksOnceConnected()
    {
        SessionRig rig;
        TalkSession t(rig.context(), rig.device());
        run(t.start(true));
        QCOMPARE(t.phase(), rtc::TalkPhase::starting);
        QVERIFY(rig.engine.requests.front().autoGainControl && !rig.engine.requests.front().video);
        const TrackPtr mic = rig.engine.streams.front()->audioTracks().first();
        QVERIFY(!mic->isEnabled());
        QCOMPARE(rig.ops(), QStringList { QStringLiteral("start:") });

        t.setSpeaking(true); // not connected: nothing
        QVERIFY(!t.speaking());
        QVERIFY(t.speakRequest());

        rig.deliver(rig.started("talk", "t1"));
        FakePeer *peer = rig.engine.lastPeer();
        QVERIFY(peer);
        QCOMPARE(peer->senderLog, (std::vector<QString> { QStringLiteral("inactive"), QStringLiteral("no track") }));
        QCOMPARE(peer->channelLabels, QStringList { QStringLiteral("talk") });
        rig.deliver(rcMessage("ready", Json { { "sid", "t1" } }));
        QCOMPARE(rig.sent().front()["data"]["sdp"]["type"], "offer");

        rig.advance(5000);
        peer->senderLog.clear();
        peer->setState(PeerState::Connected);
        QCOMPARE(t.phase(), rtc::TalkPhase::connected);
        QVERIFY(t.speaking());
        QVERIFY(mic->isEnabled());
        QTRY_COMPARE(peer->senderLog, (std::vector<QString> { QStringLiteral("track"), QStringLiteral("active") }));

        QStringList toChild;
        textsOf(peer->childChannel, toChild);
        t.setSpeaking(false);
        t.setSpeaking(true);
        t.setSpeaking(false);
        QTRY_COMPARE(peer->senderLog.size(), size_t(8));
        QCOMPARE(peer->senderLog,
            (std::vector<QString> { QStringLiteral("track"), QStringLiteral("active"), QStringLiteral("inactive"),
                QStringLiteral("no track"), QStringLiteral("track"), QStringLiteral("active"),
                QStringLiteral("inactive"), QStringLiteral("no track") }));
        QTRY_VERIFY(toChild.size() >= 3);
        QCOMPARE(toChild.mid(toChild.size() - 3),
            (QStringList { QStringLiteral("{\"speaking\":false}"), QStringLiteral("{\"speaking\":true}"),
                QStringLiteral("{\"speaking\":false}") }));
        QVERIFY(!mic->isEnabled());

        run(t.end());
        QCOMPARE(t.phase(), rtc::TalkPhase::ended);
        QCOMPARE(rig.ops(), QStringList { QStringLiteral("end:t1") });
        QVERIFY(mic->isStopped());
    }

    // Nobody spoke for three minutes: the session ends, except while the
    // child's microphone is open.
    void idleLimit()
    {
        SessionRig rig;
        TalkSession t(rig.context(), rig.device());
        run(t.start());
        rig.deliver(rig.started("talk", "t2"));
        rig.deliver(rcMessage("ready", Json { { "sid", "t2" } }));
        FakePeer *peer = rig.engine.lastPeer();
        peer->setState(PeerState::Connected);
        peer->childChannel->sendText(QStringLiteral("{\"mic\":true}"));
        QTRY_VERIFY(t.childMic());
        rig.sent();
        rig.advance(TalkSession::IdleLimitMs + 5000, 5000);
        QCOMPARE(t.phase(), rtc::TalkPhase::connected);
        peer->childChannel->sendText(QStringLiteral("{\"mic\":false}"));
        QTRY_VERIFY(!t.childMic());
        rig.advance(TalkSession::IdleLimitMs - 5000, 5000);
        QCOMPARE(t.phase(), rtc::TalkPhase::connected);
        rig.advance(10000, 5000);
        QTRY_COMPARE(t.phase(), rtc::TalkPhase::ended);
        QCOMPARE(endKey(t.why()), QString(QStringLiteral("idle")));
        // ops() hands each message over once, so the ones read while waiting are kept.
        QStringList ops;
        QTRY_VERIFY((ops += rig.ops()).contains(QStringLiteral("end:t2")));
    }

    void failures_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("why");
        QTest::newRow("offline") << "409"
                                 << "offline";
        QTest::newRow("view only") << "403"
                                   << "forbidden";
        QTest::newRow("other code") << "500"
                                    << "failed";
        QTest::newRow("no answer in 30 s") << "timeout"
                                           << "timeout";
        QTest::newRow("no microphone") << "nomic"
                                       << "noMic";
        QTest::newRow("connection failed") << "peerFailed"
                                           << "failed";
    }
    void failures()
    {
        QFETCH(QString, event);
        QFETCH(QString, why);
        SessionRig rig;
        rig.engine.microphone = event != QLatin1String("nomic");
        TalkSession t(rig.context(), rig.device());
        run(t.start());
        if (event == QLatin1String("nomic")) {
            QVERIFY(rig.sent().empty()); // nothing reached the relay
        } else if (event == QLatin1String("timeout")) {
            rig.advance(TalkSession::StartLimitMs, 5000);
        } else if (event == QLatin1String("peerFailed")) {
            rig.deliver(rig.started("talk", "t3"));
            rig.engine.lastPeer()->setState(PeerState::Failed);
        } else {
            rig.deliver(
                rcMessage("error", Json { { "deviceId", "d-pc" }, { "kind", "talk" }, { "code", event.toInt() } }));
        }
        QTRY_COMPARE(t.phase(), rtc::TalkPhase::failed);
        QCOMPARE(endKey(t.why()), QString(why));
        for (const auto &s : rig.engine.streams)
            QVERIFY(s->tracks.first()->isStopped());
    }

    // A child that started its side again says "ready" once more: the old
    // connection is closed and its candidates dropped before the new offer.
    void childStartsOver()
    {
        SessionRig rig;
        TalkSession t(rig.context(), rig.device());
        run(t.start());
        rig.deliver(rig.started("talk", "t4"));
        rig.deliver(rcMessage("ready", Json { { "sid", "t4" } }));
        QPointer<FakePeer> first = rig.engine.lastPeer();
        const Json ice = Json { { "ice",
            Json { { "candidate", "candidate:1 1 UDP 1 127.0.0.1 7000 typ host" }, { "sdpMid", "0" } } } };
        rig.deliver(rcMessage("signal", Json { { "sid", "t4" }, { "data", ice } }));
        QVERIFY(first->candidates.isEmpty()); // waits for the answer
        rig.sent();

        rig.deliver(rcMessage("ready", Json { { "sid", "t4" } }));
        QVERIFY(!first || first->closed);
        QCOMPARE(rig.engine.peers.size(), size_t(2));
        FakePeer *second = rig.engine.lastPeer();
        QVERIFY(second != first);
        const auto sent = rig.sent();
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(sent.front()["data"]["sdp"]["type"], "offer");
        rig.deliver(rcMessage("signal",
            Json {
                { "sid", "t4" }, { "data", Json { { "sdp", Json { { "type", "answer" }, { "sdp", "v=0 a2" } } } } } }));
        QTRY_COMPARE(second->remote, QStringLiteral("v=0 a2"));
        settle();
        QVERIFY(second->candidates.isEmpty()); // the old connection's candidate is gone
        QTRY_VERIFY(!first); // closed and released
        second->setState(PeerState::Connected);
        QCOMPARE(t.phase(), rtc::TalkPhase::connected);
    }

    // The chat's list: history and live copies once each, by id; pending
    // bubbles at the end; only the parent's own message resolves one.
    void chatLog()
    {
        ChatLog log;
        log.add(chatMessage(5, QStringLiteral("hi"), true));
        log.add(chatMessage(3, QStringLiteral("earlier"), false, QStringLiteral("mum@x.org")));
        QVERIFY(!log.add(chatMessage(5, QStringLiteral("hi"), true)));
        QCOMPARE(chatTexts(log), (QStringList { QStringLiteral("earlier"), QStringLiteral("hi") }));

        // First send: the live copy comes before the reply and the parent's
        // own "by" is not known yet; the reply then removes the pending one.
        const quint64 first = log.addPending(QStringLiteral("ok"));
        log.add(chatMessage(7, QStringLiteral("ok"), false, QStringLiteral("dad@x.org")));
        log.resolve(first, chatMessage(7, QStringLiteral("ok"), false, QStringLiteral("dad@x.org")));
        QCOMPARE(
            chatTexts(log), (QStringList { QStringLiteral("earlier"), QStringLiteral("hi"), QStringLiteral("ok") }));
        QCOMPARE(log.ownBy(), std::optional<QString>(QStringLiteral("dad@x.org")));

        // Another parent writes the same words while this one's is pending:
        // that is not this bubble.
        const quint64 second = log.addPending(QStringLiteral("ok"));
        log.add(chatMessage(8, QStringLiteral("ok"), false, QStringLiteral("mum@x.org")));
        QVERIFY(log.item(second)->pending());
        // The own live copy resolves it in place.
        log.add(chatMessage(9, QStringLiteral("ok"), false, QStringLiteral("dad@x.org")));
        QCOMPARE(log.item(second)->message->id, qint64(9));
        log.resolve(second, chatMessage(9, QStringLiteral("ok"), false, QStringLiteral("dad@x.org")));
        QCOMPARE(log.items().size(), size_t(5));

        // A failed send keeps its place and text; its retry succeeds.
        const quint64 third = log.addPending(QStringLiteral("home by 6"));
        log.setFailed(third, true);
        QCOMPARE(chatTexts(log).last(), QStringLiteral("home by 6!"));
        log.setFailed(third, false);
        log.resolve(third, chatMessage(12, QStringLiteral("home by 6"), false, QStringLiteral("dad@x.org")));
        QCOMPARE(chatTexts(log).last(), QStringLiteral("home by 6"));
        // A child's message with the same words never resolves a bubble.
        const quint64 fourth = log.addPending(QStringLiteral("yes"));
        log.add(chatMessage(13, QStringLiteral("yes"), true));
        QVERIFY(log.item(fourth)->pending());
    }
};

HVT_TEST_MAIN(TestTalkSession)
#include "test_talk_session.moc"
