// The relay signalling every one-to-one session speaks, against a store on a
// scripted live socket and a fake peer: which messages are a session's own,
// error codes per kind, signals held until the child is ready, candidates held
// until the answer is set, and the end.

#include "media/deferred.h"
#include "relay_messages.h"
#include "rtc/rc_relay.h"
#include "rtc/relay_session.h"
#include "test_family_store_support.h"
#include "test_main.h"

#include <QSignalSpy>
#include <QtTest>

using namespace hvt;
using namespace hvt::media;
using rtc::kindName;
using rtc::RcRelay;
using rtc::SessionKind;
using namespace hvt::testing;

namespace {

// Stands in for the peer connection: it notes what the relay hands over and leaves each answer
// unfinished until the test settles it. It is both a QObject and a SignalPeer, which is why the
// tests pass the same object twice to attach().
class ScriptedPeer final : public QObject, public SignalPeer {
public:
    // Suspends after noting the answer, so a test can look at the relay while the answer is
    // received but not yet applied. The copy put in answerWaits has to share its state with the
    // local one: finishAnswer() and refuseAnswer() settle the stored copy, and that must wake the
    // one awaited here.
    QCoro::Task<void> applyAnswer(QString sdp) override
    {
        answers << sdp;
        Deferred<Done> wait;
        answerWaits.push_back(wait);
        co_await wait;
    }
    // Keeps the text alone for short comparisons of order, and the whole candidate for
    // candidateSections(), which needs its mid and index.
    void applyCandidate(const IceCandidate &candidate) override
    {
        candidates << candidate.candidate;
        received.push_back(candidate);
    }

    // Settles the first answer and does not remove it, so one peer is good for one answer in a
    // test. An answer must have reached applyAnswer() before: front() of an empty vector is
    // undefined.
    void finishAnswer() { answerWaits.front().resolve(Done {}); }
    // Ends the wait with an error instead, which the relay is expected to tell through
    // answerFailed while remoteSet() stays false.
    void refuseAnswer() { answerWaits.front().reject(QStringLiteral("bad answer")); }

    QStringList answers;
    QStringList candidates;
    // Same order as candidates, one entry for each call.
    std::vector<IceCandidate> received;
    std::vector<Deferred<Done>> answerWaits;
};

// Signal data for one remote candidate, with both mid and index given. Rows that need other
// combinations build their JSON in candidateSections().
Json iceData(const char *candidate)
{
    return Json { { "ice", Json { { "candidate", candidate }, { "sdpMid", "0" }, { "sdpMLineIndex", 0 } } } };
}

Json answerData(const char *sdp)
{
    return Json { { "sdp", Json { { "type", "answer" }, { "sdp", sdp } } } };
}

// One relay on a harness of its own, so several sessions in one test do not see each other's
// messages. The usual order is start(), then deliver() of a "started" with a sid, then whatever
// the test is about; sent() is read in between to check or to discard what went out.
struct Session {
    Session(SessionKind kind = SessionKind::Files)
        : relay(*h.store, QStringLiteral("d-pc"), kind)
    {
        // The relay is already built when the family is loaded, since members are initialised
        // before this body runs; it is not started until a test calls start().
        h.serve("full.json");
        h.load();
    }
    void start(Json extra = Json::object())
    {
        // Runs the start to its end, then lets queued work finish, so the message is on the socket
        // when the caller reads sent().
        run(relay.start(std::move(extra)));
        settle();
    }
    void deliver(const Json &message)
    {
        // Plays a message of the server into the store's live socket. Settling afterwards means
        // the relay's signals and its calls to the peer have happened by the time the next check
        // runs.
        h.live(message);
        settle();
    }
    // Relay messages the store sent since the last call, decoded.
    std::vector<Json> sent()
    {
        // Reads from the mark left by the last call, so each message is returned once. With 2
        // texts seen and 5 on the socket, indexes 2 to 4 are looked at.
        std::vector<Json> out;
        auto *socket = h.mainSocket();
        // Texts that do not begin with a brace are no JSON objects and are passed over, yet the
        // mark below still moves past them. Without a socket the loop does not run.
        for (qsizetype i = seen; socket && i < socket->sent.size(); ++i)
            if (socket->sent.at(i).startsWith(QLatin1Char('{')))
                out.push_back(json::parse(socket->sent.at(i).toUtf8()));
        // With no socket the mark goes back to 0, so that a later socket is read from its first
        // message.
        seen = socket ? socket->sent.size() : 0;
        return out;
    }

    // Must stay declared before relay: members are built in this order, and the relay's
    // initialiser takes the harness's store. Destruction runs the other way, so the store outlives
    // the relay.
    Harness h;
    RcRelay relay;
    // Count of socket texts already looked at, not of messages returned.
    qsizetype seen = 0;
};

} // namespace

class TestRcRelay : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Compares the dumped text, not the parsed value, so the order of the keys counts too: the
    // envelope first, then the extra fields in the order given. Remote control is the kind that
    // sends no "kind" at all.
    void startMessage()
    {
        Session s(SessionKind::Call);
        s.start(Json { { "video", true }, { "answer", "dial-7" } });
        const auto sent = s.sent();
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(QString::fromStdString(sent.front().dump()),
            QStringLiteral("{\"t\":\"rc\",\"op\":\"start\",\"deviceId\":\"d-pc\",\"kind\":\"call\",\"video\":true,"
                           "\"answer\":\"dial-7\"}"));
        Session remote(SessionKind::Remote);
        remote.start();
        QCOMPARE(QString::fromStdString(remote.sent().front().dump()),
            QStringLiteral("{\"t\":\"rc\",\"op\":\"start\",\"deviceId\":\"d-pc\"}"));
        // Extra fields named like the envelope's are left out: the start stays a
        // start, to its own device and of its own kind.
        Session files(SessionKind::Files);
        // Of the five extra fields four carry an envelope name and are dropped; "name" alone is
        // appended after "kind".
        files.start(
            Json { { "op", "end" }, { "deviceId", "d-other" }, { "kind", "call" }, { "t", "x" }, { "name", "a" } });
        QCOMPARE(QString::fromStdString(files.sent().front().dump()),
            QStringLiteral("{\"t\":\"rc\",\"op\":\"start\",\"deviceId\":\"d-pc\",\"kind\":\"files\",\"name\":\"a\"}"));
    }

    // Before it has a session id a relay takes only "started" and "error" of
    // its device and kind; remote control takes what is none of the others'.
    void whoseMessage_data()
    {
        // SessionKind travels as an int, which QTest can hold in a column without a metatype being
        // declared, and is cast back in whoseMessage().
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<bool>("taken");
        const auto files = int(SessionKind::Files);
        const auto remote = int(SessionKind::Remote);
        QTest::newRow("own started")
            << files
            << QByteArray("{\"t\":\"rc\",\"op\":\"started\",\"deviceId\":\"d-pc\",\"kind\":\"files\",\"sid\":\"s1\"}")
            << true;
        QTest::newRow("another device")
            << files
            << QByteArray("{\"t\":\"rc\",\"op\":\"started\",\"deviceId\":\"d-tab\",\"kind\":\"files\",\"sid\":\"s1\"}")
            << false;
        QTest::newRow("another kind")
            << files
            << QByteArray("{\"t\":\"rc\",\"op\":\"started\",\"deviceId\":\"d-pc\",\"kind\":\"call\",\"sid\":\"s1\"}")
            << false;
        QTest::newRow("not rc")
            << files
            << QByteArray(
                   "{\"t\":\"rcLog\",\"op\":\"started\",\"deviceId\":\"d-pc\",\"kind\":\"files\",\"sid\":\"s1\"}")
            << false;
        // A "started" without a sid gives nothing to match later messages by, so it does not count
        // as a start even though device and kind are right.
        QTest::newRow("no sid") << files
                                << QByteArray(
                                       "{\"t\":\"rc\",\"op\":\"started\",\"deviceId\":\"d-pc\",\"kind\":\"files\"}")
                                << false;
        // Remote control sends its start without a kind, so a reply without one belongs to it.
        QTest::newRow("remote: no kind")
            << remote << QByteArray("{\"t\":\"rc\",\"op\":\"started\",\"deviceId\":\"d-pc\",\"sid\":\"s1\"}") << true;
        QTest::newRow("remote: an unknown kind")
            << remote
            << QByteArray("{\"t\":\"rc\",\"op\":\"started\",\"deviceId\":\"d-pc\",\"kind\":\"x\",\"sid\":\"s1\"}")
            << true;
        // The counterpart of the unknown kind above: "talk" names another session kind, so remote
        // control must leave it alone.
        QTest::newRow("remote: a talk session's")
            << remote
            << QByteArray("{\"t\":\"rc\",\"op\":\"started\",\"deviceId\":\"d-pc\",\"kind\":\"talk\",\"sid\":\"s1\"}")
            << false;
    }

    void whoseMessage()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, message);
        QFETCH(bool, taken);
        Session s { SessionKind(kind) };
        QSignalSpy started(&s.relay, &RcRelay::started);
        s.start();
        s.deliver(json::parse(message));
        // The signal and the stored sid are checked together: a message that is not taken must
        // neither be announced nor leave an id behind.
        QCOMPARE(started.size(), taken ? 1 : 0);
        QCOMPARE(s.relay.sid().has_value(), taken);
    }

    // Once the session is s1, everything sent here after the first "started" must pass without
    // effect: a second "started", an error that carries device and kind but no sid, "ready" and
    // "end" of s2, and an unknown op even though it names s1.
    void laterStartedAndForeignSessionsIgnored()
    {
        // All four spies are connected before the start, so a signal given too early would be
        // counted as well.
        Session s;
        QSignalSpy started(&s.relay, &RcRelay::started);
        QSignalSpy errors(&s.relay, &RcRelay::error);
        QSignalSpy ended(&s.relay, &RcRelay::ended);
        QSignalSpy readied(&s.relay, &RcRelay::readied);
        s.start();
        s.deliver(rcMessage(
            "started", { { "deviceId", "d-pc" }, { "kind", "files" }, { "sid", "s1" }, { "ice", Json::array() } }));
        s.deliver(rcMessage("started", { { "deviceId", "d-pc" }, { "kind", "files" }, { "sid", "s2" } }));
        s.deliver(rcMessage("error", { { "deviceId", "d-pc" }, { "kind", "files" }, { "code", 409 } }));
        s.deliver(rcMessage("ready", { { "sid", "s2" } }));
        s.deliver(rcMessage("end", { { "sid", "s2" }, { "reason", "parent" } }));
        s.deliver(rcMessage("dance", { { "sid", "s1" } }));
        QCOMPARE(started.size(), 1);
        QCOMPARE(*s.relay.sid(), QStringLiteral("s1"));
        QCOMPARE(errors.size(), 0);
        QCOMPARE(readied.size(), 0);
        QCOMPARE(ended.size(), 0);
        // "ice" as received: an empty list is no server at all.
        QVERIFY(s.relay.ice());
        // An empty list is a value of its own and must not fall back to the default server;
        // absentIceGivesTheDefaultServer() shows the other case.
        QVERIFY(s.relay.peerConfig().iceServers.isEmpty());
    }

    void absentIceGivesTheDefaultServer()
    {
        Session s;
        s.start();
        // A null "ice" reads the same as none: ice() stays empty and peerConfig() supplies one
        // server by itself, where the empty list of the test before gives 0.
        s.deliver(
            rcMessage("started", { { "deviceId", "d-pc" }, { "kind", "files" }, { "sid", "s1" }, { "ice", nullptr } }));
        QVERIFY(!s.relay.ice());
        QCOMPARE(s.relay.peerConfig().iceServers.size(), 1);
    }

    void errorCodes_data()
    {
        // The code is kept as JSON text so that a row can choose its type: 409, "409" and 409.5
        // are three different values once parsed.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QByteArray>("code");
        QTest::addColumn<QString>("reason");
        const auto files = int(SessionKind::Files);
        QTest::newRow("files 409") << files << QByteArray("409") << "offline";
        QTest::newRow("files 403") << files << QByteArray("403") << "forbidden";
        QTest::newRow("files 400") << files << QByteArray("400") << "unsupported";
        QTest::newRow("files 500") << files << QByteArray("500") << "failed";
        // Text and fractions are not converted or rounded. Both count as no code, which leads to
        // "failed" and not to the "offline" of a real 409.
        QTest::newRow("files \"409\" as text") << files << QByteArray("\"409\"") << "failed";
        QTest::newRow("files 409.5") << files << QByteArray("409.5") << "failed";
        // The same number can mean different things by kind: 409 is "offline" for files but plain
        // "failed" for a call, and 400 is "unsupported" for files and camera but "failed" for
        // remote and talk.
        QTest::newRow("call 409") << int(SessionKind::Call) << QByteArray("409") << "failed";
        QTest::newRow("call 410") << int(SessionKind::Call) << QByteArray("410") << "missed";
        QTest::newRow("remote 400") << int(SessionKind::Remote) << QByteArray("400") << "failed";
        QTest::newRow("talk 400") << int(SessionKind::Talk) << QByteArray("400") << "failed";
        QTest::newRow("camera 400") << int(SessionKind::Camera) << QByteArray("400") << "unsupported";
    }

    void errorCodes()
    {
        QFETCH(int, kind);
        QFETCH(QByteArray, code);
        QFETCH(QString, reason);
        Session s { SessionKind(kind) };
        // Two variables, because an error without a usable code is still an error: got may stay
        // empty while errored must become true.
        std::optional<int> got;
        bool errored = false;
        connect(&s.relay, &RcRelay::error, this, [&](std::optional<int> c) {
            got = c;
            errored = true;
        });
        s.start();
        Json error = rcMessage("error", { { "deviceId", "d-pc" }, { "code", json::parse(code) } });
        // Remote control has no kind name, so its error goes out without the field, as the relay
        // expects for that kind.
        if (const auto name = kindName(SessionKind(kind)))
            error["kind"] = json::str(*name);
        s.deliver(error);
        QVERIFY(errored);
        QCOMPARE(rtc::reasonKey(rtc::relayErrorReason(SessionKind(kind), got)), reason);
    }

    // The offer and the candidates produced before "ready" leave in the order
    // they were made, and nothing before it; a candidate made before its
    // offer went out waits for the offer.
    void signalsWaitForReady()
    {
        Session s;
        s.start();
        // Discards the start message, so that the later checks see signals alone.
        s.sent();
        s.deliver(rcMessage("started", { { "deviceId", "d-pc" }, { "kind", "files" }, { "sid", "s1" } }));
        ScriptedPeer peer;
        s.relay.attach(&peer, &peer);
        // Made before the offer on purpose. It has to come out second, since a candidate is of no
        // use to the other side before the description it belongs to.
        s.relay.sendCandidate(IceCandidate { QStringLiteral("candidate:1 early"), QStringLiteral("a0"), 0 });
        s.relay.sendDescription(SessionDescription { QStringLiteral("offer"), QStringLiteral("v=0 offer") });
        s.relay.sendCandidate(IceCandidate { QStringLiteral("candidate:2"), std::nullopt, 0 });
        s.relay.sendCandidate(IceCandidate { QString(), std::nullopt, 0 }); // end of candidates: not sent
        settle();
        QVERIFY(s.sent().empty());
        // Three and not four: the offer and two candidates are held, while the empty candidate was
        // never queued.
        QCOMPARE(s.relay.pendingSignalCount(), 3);
        QSignalSpy readied(&s.relay, &RcRelay::readied);
        s.deliver(rcMessage("ready", { { "sid", "s1" } }));
        const auto flushed = s.sent();
        QCOMPARE(flushed.size(), size_t(3));
        QCOMPARE(flushed[0]["data"]["sdp"]["sdp"], "v=0 offer");
        QCOMPARE(flushed[1]["data"]["ice"]["candidate"], "candidate:1 early");
        QCOMPARE(flushed[1]["data"]["ice"]["sdpMid"], "a0");
        // A missing mid is written as an explicit null, and index 0 is written as a number, not
        // taken for a missing one.
        QCOMPARE(flushed[2]["data"]["ice"]["sdpMid"], nullptr);
        QCOMPARE(flushed[2]["data"]["ice"]["sdpMLineIndex"], 0);
        QStringList keys;
        for (auto it = flushed[0].begin(); it != flushed[0].end(); ++it)
            keys << QString::fromStdString(it.key());
        QCOMPARE(keys, (QStringList { "t", "op", "sid", "data" }));
        QCOMPARE(readied.size(), 1);
        // Once ready, at once; a second "ready" only flushes.
        s.relay.sendCandidate(IceCandidate { QStringLiteral("candidate:3"), std::nullopt, 0 });
        settle();
        QCOMPARE(s.sent().size(), size_t(1));
        s.deliver(rcMessage("ready", { { "sid", "s1" } }));
        // The signal's argument counts the "ready" messages of this session, so a listener can
        // tell the first from a repeated one. The queue was already emptied, hence nothing more is
        // sent.
        QCOMPARE(readied.last().first().toInt(), 2);
        QVERIFY(s.sent().empty());
    }

    // Remote candidates that come before the answer is applied wait, in
    // order; those after it go to the peer at once; a refused answer is told.
    void candidatesAfterTheAnswer()
    {
        Session s;
        s.start();
        s.deliver(rcMessage("started", { { "deviceId", "d-pc" }, { "kind", "files" }, { "sid", "s1" } }));
        // Without a peer a signal has nothing to go to and is dropped.
        s.deliver(rcMessage("signal", { { "sid", "s1" }, { "data", iceData("candidate:0 dropped") } }));
        ScriptedPeer peer;
        s.relay.attach(&peer, &peer);
        // Held, since no answer has come. candidate:2 below arrives after the answer but is held
        // too: what counts is that the peer has finished applying it, not that it was received.
        s.deliver(rcMessage("signal", { { "sid", "s1" }, { "data", iceData("candidate:1") } }));
        s.deliver(rcMessage("signal", { { "sid", "s1" }, { "data", answerData("v=0 answer") } }));
        s.deliver(rcMessage("signal", { { "sid", "s1" }, { "data", iceData("candidate:2") } }));
        // This and the next two signals must change nothing: another session's sid, a description
        // of type "offer" where only an answer is expected, and data that is no object.
        s.deliver(rcMessage("signal", { { "sid", "other" }, { "data", iceData("candidate:x") } }));
        s.deliver(rcMessage("signal",
            { { "sid", "s1" }, { "data", Json { { "sdp", Json { { "type", "offer" }, { "sdp", "o" } } } } } }));
        s.deliver(rcMessage("signal", { { "sid", "s1" }, { "data", "not an object" } }));
        QCOMPARE(peer.answers, QStringList { QStringLiteral("v=0 answer") });
        QVERIFY(peer.candidates.isEmpty());
        // candidate:1 and candidate:2. The dropped candidate:0 was not kept for the peer attached
        // later.
        QCOMPARE(s.relay.pendingCandidateCount(), 2);
        // Completing the answer sets remoteSet() and then releases the held candidates, oldest
        // first.
        peer.finishAnswer();
        settle();
        QVERIFY(s.relay.remoteSet());
        QCOMPARE(peer.candidates, (QStringList { QStringLiteral("candidate:1"), QStringLiteral("candidate:2") }));
        s.deliver(rcMessage("signal", { { "sid", "s1" }, { "data", iceData("candidate:3") } }));
        QCOMPARE(peer.candidates.last(), QStringLiteral("candidate:3"));

        // A new peer starts without a remote description.
        ScriptedPeer second;
        QSignalSpy refused(&s.relay, &RcRelay::answerFailed);
        // Attaching replaces the first peer and clears remoteSet(), so the new connection needs an
        // answer of its own before it is given candidates.
        s.relay.attach(&second, &second);
        QVERIFY(!s.relay.remoteSet());
        s.deliver(rcMessage("signal", { { "sid", "s1" }, { "data", answerData("v=0 bad") } }));
        second.refuseAnswer();
        settle();
        QCOMPARE(refused.size(), 1);
        QVERIFY(!s.relay.remoteSet());
    }

    // Relay messages as values: a field of another type, or longer than any
    // real one, reads as missing and costs only that field.
    void typedMessages_data()
    {
        QTest::addColumn<QByteArray>("message");
        QTest::addColumn<QString>("read"); // op|sid|code|reason|data keys, "none" when not a relay message
        // One character over the limit, the shortest id that must be refused.
        const QString longSid(relay::MaxIdLength + 1, QLatin1Char('s'));
        QTest::newRow("started") << QByteArray("{\"t\":\"rc\",\"op\":\"started\",\"sid\":\"s1\"}") << "started|s1|||";
        QTest::newRow("not rc") << QByteArray("{\"t\":\"dial\",\"op\":\"ring\"}") << "none";
        QTest::newRow("log") << QByteArray("{\"t\":\"rcLog\",\"deviceId\":\"d\"}") << "log||||";
        QTest::newRow("unknown op") << QByteArray("{\"t\":\"rc\",\"op\":\"wave\"}") << "other||||";
        QTest::newRow("code as text") << QByteArray("{\"t\":\"rc\",\"op\":\"error\",\"code\":\"409\"}") << "error||||";
        // A whole number, but outside the range accepted for a code, so it is read as missing and
        // the message itself still counts as an error.
        QTest::newRow("code out of range")
            << QByteArray("{\"t\":\"rc\",\"op\":\"error\",\"code\":4090}") << "error||||";
        // The sid is lost but op and reason survive, which reads as "end", two empty fields for
        // sid and code, "parent", and no data keys.
        QTest::newRow("sid too long") << QByteArray(
            "{\"t\":\"rc\",\"op\":\"end\",\"sid\":\"" + longSid.toLatin1() + "\",\"reason\":\"parent\"}")
                                      << "end|||parent|";
        QTest::newRow("data not an object")
            << QByteArray("{\"t\":\"rc\",\"op\":\"signal\",\"sid\":\"s\",\"data\":[1]}") << "signal|s|||";
        QTest::newRow("signal data") << QByteArray("{\"t\":\"rc\",\"op\":\"signal\",\"data\":{\"ice\":{},\"x\":1}}")
                                     << "signal||||ice,x";
    }
    void typedMessages()
    {
        QFETCH(QByteArray, message);
        QFETCH(QString, read);
        const std::optional<relay::Message> m = relay::Message::read(json::parse(message));
        // "none" stands for no message at all, which is different from "other": a relay message
        // with an unknown op is still read.
        if (read == QLatin1String("none")) {
            QVERIFY(!m);
            return;
        }
        QVERIFY(m);
        // Indexed by the numeric value of the op, so the names must keep the order of that enum;
        // an op inserted there needs its name at the same place here.
        static const char *const ops[] = { "start", "started", "error", "ready", "signal", "end", "log", "other" };
        QStringList keys;
        for (auto it = m->data.begin(); it != m->data.end(); ++it)
            keys << QString::fromStdString(it.key());
        // Joins the five parts with "|" to match the column. A missing sid, code or reason shows
        // as an empty part, so this text does not tell a missing sid from an empty one.
        const QString got = QStringList { QString::fromLatin1(ops[int(m->op)]), m->sid.value_or(QString()),
            m->code ? QString::number(*m->code) : QString(), m->reason.value_or(QString()), keys.join(u',') }
                                .join(u'|');
        QCOMPARE(got, read);
    }

    // Signal data: an over-long description or candidate is not one; a lite
    // message is known by its key; what the parent writes reads back.
    void signalData()
    {
        const QString longSdp(relay::MaxSdpLength + 1, QLatin1Char('v'));
        // Writing does not check the length; reading does. The over-long description is therefore
        // built without complaint and then refused as a whole.
        Json data = relay::SignalData::description({ QStringLiteral("answer"), longSdp });
        QVERIFY(!relay::SignalData::read(data).sdp);
        data = relay::SignalData::description({ QStringLiteral("answer"), QStringLiteral("v=0") });
        QCOMPARE(relay::SignalData::read(data).sdp,
            (relay::Description { QStringLiteral("answer"), QStringLiteral("v=0") }));
        // No mid but an index of 2, so the round trip also shows that the missing mid comes back
        // as missing.
        const relay::Candidate c { QStringLiteral("candidate:1 1 UDP 1 127.0.0.1 9 typ host"), std::nullopt, 2 };
        QCOMPARE(relay::SignalData::read(*relay::SignalData::candidate(c)).ice, c);
        // An empty candidate marks the end of candidates and yields no data to send, even with a
        // mid and an index. This is what keeps it out of the queue in signalsWaitForReady().
        QVERIFY(!relay::SignalData::candidate({ QString(), QStringLiteral("0"), 0 }));
        const QString longCandidate(relay::MaxCandidateLength + 1, QLatin1Char('c'));
        // Unlike the over-long description, the candidate object is still there after reading;
        // just its text is empty.
        QCOMPARE(
            relay::SignalData::read(*relay::SignalData::candidate({ longCandidate, std::nullopt, 0 })).ice->candidate,
            QString());
        // The value 1 and the op play no part in this check; a null under the key, as below,
        // counts as no lite message.
        QVERIFY(relay::SignalData::read(Json { { "lite", 1 }, { "op", "f" } }).lite);
        QVERIFY(!relay::SignalData::read(Json { { "lite", nullptr } }).lite);
    }

    // A candidate's section as the child wrote it: a mid, an index, both or
    // neither; an index that is no whole number in range counts as none.
    void candidateSections_data()
    {
        // Each row holds bare members that candidateSections() pastes into an "ice" object after
        // the candidate text.
        QTest::addColumn<QString>("ice"); // the "ice" object's members
        QTest::addColumn<QString>("mid"); // "-" for none
        QTest::addColumn<int>("index"); // -1 for none

        QTest::newRow("mid and index") << R"("sdpMid": "0", "sdpMLineIndex": 0)"
                                       << "0" << 0;
        QTest::newRow("index alone") << R"("sdpMLineIndex": 2)"
                                     << "-" << 2;
        QTest::newRow("mid alone") << R"("sdpMid": "data")"
                                   << "data" << -1;
        QTest::newRow("negative index") << R"("sdpMLineIndex": -1)"
                                        << "-" << -1;
        QTest::newRow("fraction") << R"("sdpMLineIndex": 1.5)"
                                  << "-" << -1;
        QTest::newRow("index as text") << R"("sdpMLineIndex": "1")"
                                       << "-" << -1;
        // A whole number and not negative, but beyond the accepted range, so it is dropped like
        // the fraction and the text.
        QTest::newRow("past every section") << R"("sdpMLineIndex": 4096)"
                                            << "-" << -1;
        // The two fields are judged separately: the number 7 is no mid and is dropped, while index
        // 1 beside it is kept.
        QTest::newRow("mid of another type") << R"("sdpMid": 7, "sdpMLineIndex": 1)"
                                             << "-" << 1;
    }
    void candidateSections()
    {
        QFETCH(QString, ice);
        QFETCH(QString, mid);
        QFETCH(int, index);
        Session s;
        s.start();
        s.deliver(rcMessage("started", { { "deviceId", "d-pc" }, { "kind", "files" }, { "sid", "s1" } }));
        ScriptedPeer peer;
        s.relay.attach(&peer, &peer);
        // The answer is applied first, so the candidate under test goes straight to the peer
        // instead of waiting in the queue.
        s.deliver(rcMessage("signal", { { "sid", "s1" }, { "data", answerData("v=0 answer") } }));
        peer.finishAnswer();
        settle();
        // For "index alone" this gives {"ice": {"candidate": "candidate:1", "sdpMLineIndex": 2}}.
        // The comma before the marker is fixed, so a row must have at least one member or the text
        // would not parse.
        const Json data = json::parse(QStringLiteral(R"({"ice": {"candidate": "candidate:1", %1}})").arg(ice).toUtf8());
        s.deliver(rcMessage("signal", { { "sid", "s1" }, { "data", data } }));
        QCOMPARE(peer.received.size(), size_t(1));
        QCOMPARE(peer.received.front().sdpMid.value_or(QStringLiteral("-")), mid);
        QCOMPARE(peer.received.front().sdpMLineIndex.value_or(-1), index);
    }

    // The first argument of ended is true for the reason "parent" and false for "busy" or no
    // reason. The sid outlives a received "end": all three messages are matched to s1 and
    // announced, and end() can still name it afterwards.
    void ending()
    {
        Session s;
        QSignalSpy ended(&s.relay, &RcRelay::ended);
        s.start();
        s.deliver(rcMessage("started", { { "deviceId", "d-pc" }, { "kind", "files" }, { "sid", "s1" } }));
        s.deliver(rcMessage("end", { { "sid", "s1" }, { "reason", "parent" } }));
        s.deliver(rcMessage("end", { { "sid", "s1" }, { "reason", "busy" } }));
        s.deliver(rcMessage("end", { { "sid", "s1" } }));
        QCOMPARE(ended.size(), 3);
        QCOMPARE(ended.at(0).first().toBool(), true);
        QCOMPARE(ended.at(1).first().toBool(), false);
        QCOMPARE(ended.at(2).first().toBool(), false);
        // Empties the record, so the next reading holds the relay's own "end" and not the start.
        s.sent();
        run(s.relay.end());
        const auto sent = s.sent();
        QCOMPARE(sent.size(), size_t(1));
        QCOMPARE(QString::fromStdString(sent.front().dump()),
            QStringLiteral("{\"t\":\"rc\",\"op\":\"end\",\"sid\":\"s1\"}"));
        // Starting over ends the old session and matches afresh.
        s.relay.startOver();
        // startOver() is not awaited, so its message needs this turn of the event loop to reach
        // the socket.
        settle();
        QCOMPARE(s.sent().size(), size_t(1));
        QVERIFY(!s.relay.sid());
        QSignalSpy started(&s.relay, &RcRelay::started);
        // A new sid is accepted here because startOver() forgot s1; in
        // laterStartedAndForeignSessionsIgnored() the same message is turned away.
        s.deliver(rcMessage("started", { { "deviceId", "d-pc" }, { "kind", "files" }, { "sid", "s2" } }));
        QCOMPARE(started.size(), 1);
    }
};

HVT_TEST_MAIN(TestRcRelay)
#include "test_rc_relay.moc"
