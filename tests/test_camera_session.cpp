// The camera session on a fake engine and clock: the lite path, the one
// reopen after a slow start and the failure by stage, reconnects after a
// drop and their limit, a busy camera, and talk-back.

#include "camera/camera_controller.h"
#include "test_main.h"
#include "test_session_support.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QtTest>

using namespace hvt;
using namespace hvt::camera;
using namespace hvt::media;
using namespace hvt::testing;

namespace {

// Up to the child's first picture over a peer connection.
void toVideo(SessionRig &rig, CameraController &c, const char *sid)
{
    rig.deliver(rig.started("camera", sid));
    rig.deliver(rcMessage("ready", Json { { "sid", sid } }));
    FakePeer *peer = rig.engine.lastPeer();
    peer->setState(PeerState::Connected);
    VideoFrames *frames = peer->sendChildVideo();
    frames->present(QImage(4, 4, QImage::Format_RGB32));
    QTRY_VERIFY(c.hasVideo());
}

} // namespace

class TestCameraSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { setDeviceMode(DeviceMode::Test); }

    // The offer: receive-only video, a silent audio sender, the "cam" channel,
    // VP8 first; connected once the picture shows; 30 minutes at most.
    void peerSession()
    {
        SessionRig rig;
        CameraController c(rig.context(), rig.device());
        c.start();
        QCOMPARE(c.phase(), CamPhase::starting);
        QCOMPARE(c.stage(), QStringLiteral("calling"));
        QCOMPARE(rig.ops(), QStringList { QStringLiteral("start:") });
        c.start(); // while starting: nothing
        QVERIFY(rig.sent().empty());
        rig.deliver(rig.started("camera", "c1"));
        FakePeer *peer = rig.engine.lastPeer();
        QCOMPARE(peer->transceivers.size(), size_t(2));
        QCOMPARE(peer->transceivers.at(0).direction, Direction::RecvOnly);
        QCOMPARE(peer->transceivers.at(1).kind, MediaKind::Audio);
        QCOMPARE(peer->transceivers.at(1).direction, Direction::SendRecv);
        QVERIFY(!peer->transceivers.at(1).sender->isActive());
        QCOMPARE(peer->channelLabels, QStringList { QStringLiteral("cam") });
        // Before the channel is open nothing is sent on it.
        rig.deliver(rcMessage("ready", Json { { "sid", "c1" } }));
        QCOMPARE(c.stage(), QStringLiteral("connecting"));
        peer->setState(PeerState::Connected);
        QCOMPARE(c.phase(), CamPhase::connected);
        QCOMPARE(c.stage(), QStringLiteral("waitingVideo"));
        QStringList toChild;
        textsOf(peer->childChannel, toChild);
        c.setAudio(true);
        c.switchCamera();
        QTRY_COMPARE(
            toChild, (QStringList { QStringLiteral("{\"audio\":true}"), QStringLiteral("{\"switch\":true}") }));
        peer->childChannel->sendText(QStringLiteral("{\"cameras\":2,\"facing\":\"front\",\"audio\":true}"));
        QTRY_COMPARE(c.cameras(), 2);
        QCOMPARE(c.facing(), std::optional<QString>(QStringLiteral("front")));
        QVERIFY(c.audio());
        // Frames decode before the view shows one: the frame watch calls it.
        peer->decoded = 5;
        rig.advance(2 * CameraController::FramePollMs, CameraController::FramePollMs);
        QTRY_VERIFY(c.hasVideo());
        rig.sent();
        rig.advance(CameraController::SessionLimitMs, 60000);
        QTRY_COMPARE(c.phase(), CamPhase::ended);
        QCOMPARE(endKey(c.why()), QString(QStringLiteral("limit")));
        QVERIFY(rig.ops().contains(QStringLiteral("end:c1")));
    }

    // No picture after 12 s: the relay session ends and the view opens once
    // more; 30 s after the first start it fails by how far it got.
    void reopenThenFailByStage_data()
    {
        QTest::addColumn<int>("reached");
        QTest::addColumn<QString>("why");
        QTest::newRow("child never ready") << 0 << "noAnswer";
        QTest::newRow("ready, never connected") << 1 << "network";
        QTest::newRow("connected, no picture") << 2 << "noVideo";
    }
    void reopenThenFailByStage()
    {
        QFETCH(int, reached);
        QFETCH(QString, why);
        SessionRig rig;
        CameraController c(rig.context(), rig.device());
        c.start();
        rig.deliver(rig.started("camera", "c2"));
        rig.sent();
        rig.advance(CameraController::FirstNoVideoMs);
        QCOMPARE(c.retries(), 1);
        QCOMPARE(c.phase(), CamPhase::starting);
        QCOMPARE(rig.ops(), (QStringList { QStringLiteral("end:c2"), QStringLiteral("start:") }));
        rig.deliver(rig.started("camera", "c3"));
        if (reached >= 1)
            rig.deliver(rcMessage("ready", Json { { "sid", "c3" } }));
        if (reached >= 2)
            rig.engine.lastPeer()->setState(PeerState::Connected);
        rig.advance(CameraController::RetryDeadlineMs - CameraController::FirstNoVideoMs - 1000);
        QVERIFY(c.isActive());
        rig.advance(1000);
        QTRY_COMPARE(c.phase(), CamPhase::failed);
        QCOMPARE(endKey(c.why()), QString(why));
        QVERIFY(rig.ops().contains(QStringLiteral("end:c3")));
    }

    // A connection that fails before any picture counts as no picture.
    void failedBeforeVideoReopens()
    {
        SessionRig rig;
        CameraController c(rig.context(), rig.device());
        c.start();
        rig.deliver(rig.started("camera", "c4"));
        rig.deliver(rcMessage("ready", Json { { "sid", "c4" } }));
        rig.engine.lastPeer()->setState(PeerState::Failed);
        QCOMPARE(c.retries(), 1);
        QVERIFY(c.isActive());
    }

    // After the picture was seen a drop reconnects, three times at most; then
    // the child's "end" after a drop ends the session, and so does a failed
    // connection: a picture that no longer moves is not kept on screen. A
    // child's "end" with reason "parent" never reconnects.
    void reconnectLimit()
    {
        for (const bool failedLink : { false, true }) {
            SessionRig rig;
            CameraController c(rig.context(), rig.device());
            c.start();
            for (int i = 0; i < CameraController::MaxReconnects; ++i) {
                const QByteArray sid = "r" + QByteArray::number(i);
                toVideo(rig, c, sid.constData());
                rig.sent();
                rig.engine.lastPeer()->setState(PeerState::Failed);
                QCOMPARE(c.reconnects(), i + 1);
                QVERIFY(!c.hasVideo());
                QCOMPARE(rig.ops(),
                    (QStringList { QStringLiteral("end:") + QString::fromLatin1(sid), QStringLiteral("start:") }));
            }
            toVideo(rig, c, "r-last");
            rig.sent();
            if (failedLink) {
                rig.engine.lastPeer()->setState(PeerState::Failed);
                QCOMPARE(c.phase(), CamPhase::failed);
                QCOMPARE(endKey(c.why()), QStringLiteral("network"));
                QCOMPARE(rig.ops(), QStringList { QStringLiteral("end:r-last") });
            } else {
                rig.engine.lastPeer()->setState(PeerState::Disconnected);
                rig.deliver(rcMessage("end", Json { { "sid", "r-last" }, { "reason", "device" } }));
                QCOMPARE(c.phase(), CamPhase::ended);
                QCOMPARE(endKey(c.why()), QStringLiteral("device"));
                QVERIFY(rig.sent().empty());
            }
            QCOMPARE(c.reconnects(), CameraController::MaxReconnects);
        }

        SessionRig other;
        CameraController d(other.context(), other.device());
        d.start();
        toVideo(other, d, "p1");
        other.engine.lastPeer()->setState(PeerState::Disconnected);
        other.deliver(rcMessage("end", Json { { "sid", "p1" }, { "reason", "parent" } }));
        QCOMPARE(d.phase(), CamPhase::ended);
        QCOMPARE(endKey(d.why()), QString(QStringLiteral("parent")));
        QCOMPARE(d.reconnects(), 0);
    }

    // A lite child: no offer; the first complete frame connects.
    void liteStart()
    {
        SessionRig rig;
        Device lite = rig.device();
        lite.status.agentVersion = QStringLiteral("3.1.0-lite");
        CameraController c(rig.context(), lite);
        c.start();
        rig.deliver(rig.started("camera", "l1"));
        QVERIFY(rig.engine.peers.empty());
        rig.sent();
        rig.deliver(rcMessage("ready", Json { { "sid", "l1" } }));
        QVERIFY(c.isLite());
        QVERIFY(rig.sent().empty() || rig.engine.peers.empty());
        c.setAudio(true);
        QCOMPARE(run(c.setSpeaking(true)), false);
        const QByteArray png = [] {
            QImage image(8, 6, QImage::Format_RGB32);
            image.fill(Qt::red);
            QByteArray out;
            QBuffer b(&out);
            b.open(QIODevice::WriteOnly);
            image.save(&b, "PNG");
            return out;
        }();
        const Json chunk = Json { { "lite", 1 }, { "op", "f" }, { "id", 1 }, { "i", 0 }, { "n", 1 },
            { "d", png.toBase64().toStdString() } };
        rig.deliver(rcMessage("signal", Json { { "sid", "l1" }, { "data", chunk } }));
        QCOMPARE(c.phase(), CamPhase::connected);
        QVERIFY(c.hasVideo());
        QCOMPARE(*c.frame(), png);
        // A lite error: "noCamera" or anything else ("busy").
        rig.deliver(rcMessage("signal",
            Json { { "sid", "l1" }, { "data", Json { { "lite", 1 }, { "op", "err" }, { "code", "noCamera" } } } }));
        QCOMPARE(c.phase(), CamPhase::failed);
        QCOMPARE(endKey(c.why()), QString(QStringLiteral("noCamera")));
    }

    // The child's camera is busy: ended (not failed) with "busy".
    void busyCamera()
    {
        SessionRig rig;
        CameraController c(rig.context(), rig.device());
        c.start();
        rig.deliver(rig.started("camera", "b1"));
        c.applyState(QStringLiteral("{\"error\":\"camera_busy\"}"));
        QTRY_COMPARE(c.phase(), CamPhase::ended);
        QCOMPARE(endKey(c.why()), QString(QStringLiteral("busy")));
        c.applyState(QStringLiteral("[1,2]"));
        c.applyState(QStringLiteral("{\"cameras\":\"two\"}"));
        QCOMPARE(c.cameras(), 0);
    }

    // Talk-back: false while not connected; two quick calls run in order.
    void talkBack()
    {
        SessionRig rig;
        CameraController c(rig.context(), rig.device());
        c.start();
        QCOMPARE(run(c.setSpeaking(true)), false);
        toVideo(rig, c, "s1");
        FakePeer *peer = rig.engine.lastPeer();
        peer->senderLog.clear();
        auto on = c.setSpeaking(true);
        auto off = c.setSpeaking(false);
        QCOMPARE(run(std::move(on)), true);
        QCOMPARE(run(std::move(off)), true);
        QCOMPARE(peer->senderLog,
            (std::vector<QString> { QStringLiteral("track"), QStringLiteral("active"), QStringLiteral("inactive"),
                QStringLiteral("no track") }));
        QVERIFY(!c.speaking());
        QVERIFY(rig.engine.streams.back()->tracks.first()->isStopped());
        rig.engine.microphone = false;
        QCOMPARE(run(c.setSpeaking(true)), false);
        QVERIFY(!c.speaking());
    }
};

HVT_TEST_MAIN(TestCameraSession)
#include "test_camera_session.moc"
