// The session core on a fake engine and clock: when a session counts its
// child as lost (a link that failed or stays disconnected, the device gone
// offline, the live channel gone before the link was up), how a failure
// underneath reads, and that a page leaves nothing of its session behind.

#include "test_groups_support.h"
#include "test_main.h"
#include "test_session_support.h"

#include "call/call_screen.h"
#include "camera/camera_screen.h"
#include "errors.h"
#include "files/files_controller.h"
#include "files/files_screen.h"
#include "kit/navigator.h"
#include "l10n/catalogue.h"
#include "media/link_watch.h"
#include "media/video_frames.h"
#include "remote/remote_controller.h"
#include "remote/remote_screen.h"
#include "remote/remote_status.h"
#include "rtc/call_slot.h"
#include "rtc/peer_link.h"
#include "rtc/relay_session.h"
#include "rtc/talk_session.h"
#include "talk/chat_screen.h"

#include <QLabel>
#include <QtTest>

using namespace hvt;
using namespace hvt::testing;

Q_DECLARE_METATYPE(std::exception_ptr)

namespace {

// A session kind that only records what the core tells it.
class CoreProbe final : public rtc::RelaySession {
public:
    explicit CoreProbe(rtc::SessionContext context, Device device)
        : RelaySession(context, std::move(device), rtc::SessionKind::Files)
    {
    }
    void start()
    {
        beginAttempt();
        sendStart();
    }
    void linkUp() { setConnected(); }
    QCoro::Task<void> endNowAsParent()
    {
        endNow(rtc::EndReason::parent);
        co_return;
    }

    QList<rtc::Loss::Cause> losses;
    std::exception_ptr lossFailure;

private:
    QCoro::Task<bool> buildPeer(rtc::PeerLink &link) override
    {
        link.peer().createDataChannel(QStringLiteral("files"), media::DataChannelOptions::reliable());
        co_return true;
    }
    void onLost(const rtc::Loss &loss) override
    {
        losses << loss.cause;
        lossFailure = loss.failure;
    }
};

// Up to a peer that the relay set up for the probe.
void probeWithPeer(SessionRig &rig, CoreProbe &probe)
{
    probe.start();
    settle();
    rig.deliver(rig.started("files", "s1"));
    rig.deliver(rcMessage("ready", Json { { "sid", "s1" } }));
}

Json statusOf(const char *deviceId, bool connected)
{
    return Json { { "t", "status" }, { "deviceId", deviceId },
        { "status", Json { { "connected", connected }, { "lastSeen", "2026-01-01T00:00:00Z" } } } };
}

} // namespace

class TestSessionCore : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        l10n::setCurrentLanguage(QStringLiteral("en"));
        media::setDeviceMode(media::DeviceMode::Test);
    }

    // A link that reports "disconnected" gets a short grace to come back;
    // one that stays away, or fails, is lost once.
    void disconnectedLinkIsLostAfterItsGrace()
    {
        SessionRig rig;
        CoreProbe probe(rig.context(), rig.device());
        probeWithPeer(rig, probe);
        FakePeer *peer = rig.engine.lastPeer();
        QVERIFY(peer);
        peer->setState(media::PeerState::Connected);
        peer->setState(media::PeerState::Disconnected);
        rig.advance(rtc::PeerLink::DisconnectGraceMs - 1, 500);
        peer->setState(media::PeerState::Connected); // back in time
        rig.advance(rtc::PeerLink::DisconnectGraceMs, 500);
        QVERIFY(probe.losses.isEmpty());
        peer->setState(media::PeerState::Disconnected);
        rig.advance(rtc::PeerLink::DisconnectGraceMs, 500);
        QCOMPARE(probe.losses, QList<rtc::Loss::Cause> { rtc::Loss::Cause::link });
        peer->setState(media::PeerState::Failed); // already lost: not again
        QCOMPARE(probe.losses.size(), 1);
    }

    // The child's device reported offline is a loss whatever the link says;
    // the live channel going away is one only while no link is up, and it
    // brings the failure that says so.
    void deviceAndLiveChannel()
    {
        {
            SessionRig rig;
            CoreProbe probe(rig.context(), rig.device());
            probeWithPeer(rig, probe);
            rig.engine.lastPeer()->setState(media::PeerState::Connected);
            rig.deliver(statusOf("d-other", false));
            QVERIFY(probe.losses.isEmpty());
            rig.deliver(statusOf("d-pc", false));
            QCOMPARE(probe.losses, QList<rtc::Loss::Cause> { rtc::Loss::Cause::device });
        }
        for (const bool linkUp : { true, false }) {
            SessionRig rig;
            CoreProbe probe(rig.context(), rig.device());
            probeWithPeer(rig, probe);
            if (linkUp)
                rig.engine.lastPeer()->setState(media::PeerState::Connected);
            rig.h.sockets.mode = FakeSockets::Mode::fail;
            rig.h.mainSocket()->end();
            settle();
            QVERIFY(rig.h.store->offline());
            if (linkUp) {
                QVERIFY(probe.losses.isEmpty());
                continue;
            }
            QCOMPARE(probe.losses, QList<rtc::Loss::Cause> { rtc::Loss::Cause::liveChannel });
            QCOMPARE(rtc::endSentence({ rtc::EndReason::failed, probe.lossFailure }, QStringLiteral("own")),
                l10n::texts().khongCoMangThuLai());
        }
    }

    // A failure underneath a session keeps its kind up to the page: no
    // connection, the sign-in gone and the server's refusal read apart, and a
    // session's own reason keeps its own text.
    void endSentences_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("sentence");
        const S &txt = l10n::texts();
        QTest::newRow("none") << std::exception_ptr() << "own";
        QTest::newRow("no connection") << std::make_exception_ptr(ApiException(0, QStringLiteral("x")))
                                       << txt.khongCoMangThuLai();
        QTest::newRow("signed out") << std::make_exception_ptr(SessionEnded()) << txt.phienDangNhapDaHet();
        QTest::newRow("refused") << std::make_exception_ptr(ApiException(403, QStringLiteral("Not your family")))
                                 << "Not your family";
        QTest::newRow("unknown") << std::make_exception_ptr(std::runtime_error("boom")) << "own";
    }
    void endSentences()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, sentence);
        QCOMPARE(rtc::endSentence({ rtc::EndReason::failed, failure }, QStringLiteral("own")), sentence);
    }

    // A start that cannot be sent fails the session with that failure.
    void startThatCannotBeSentKeepsItsFailure()
    {
        SessionRig rig;
        rig.h.sockets.mode = FakeSockets::Mode::fail;
        rig.h.mainSocket()->end();
        settle();
        rtc::TalkSession t(rig.context(), rig.device());
        run(t.start());
        QTRY_COMPARE_WITH_TIMEOUT(t.phase(), rtc::TalkPhase::failed, 10000);
        QCOMPARE(rtc::reasonKey(t.why()), QStringLiteral("failed"));
        QCOMPARE(rtc::endSentence(*t.ending(), QStringLiteral("own")), l10n::texts().khongCoMangThuLai());
    }

    // Ending never waits: the peer is closed and the end sent before the
    // loop turns, and the peer itself goes on the next turn.
    void endingNeverWaits()
    {
        SessionRig rig;
        CoreProbe probe(rig.context(), rig.device());
        probeWithPeer(rig, probe);
        QPointer<FakePeer> peer = rig.engine.lastPeer();
        rig.sent();
        QCoro::Task<void> ending = probe.endNowAsParent();
        QVERIFY(ending.isReady());
        QVERIFY(peer && peer->closed);
        QCOMPARE(rig.ops(), QStringList { QStringLiteral("end:s1") });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!peer);
        QVERIFY(!probe.link());
    }

    // One call at a time, one-to-one or group: the call that starts ends the
    // one that runs, which lets go of the camera and microphone before the
    // new call asks for them.
    void oneCallAtATime()
    {
        SessionRig rig("no_pending.json");
        const Device device = rig.device("n-1");
        call::CallController first(rig.context(), device, std::nullopt, false, true);
        run(first.start());
        rig.deliver(rig.started("call", "c1", "n-1"));
        rig.engine.lastPeer()->setState(media::PeerState::Connected);
        QCOMPARE(first.phase(), call::CallPhase::connected);
        QVERIFY(rtc::CallSlot::instance().busy());
        const media::StreamPtr firstStream = first.localStream();
        rig.sent();

        auto socket = std::make_shared<SocketRecord>();
        GroupCallConfig config;
        config.starting = false;
        config.label = QStringLiteral("Family");
        config.requestCall = []() -> QCoro::Task<Json> { co_return Json { { "token", "t" }, { "joined", true } }; };
        config.openSocket = [socket](const QString &) {
            return std::unique_ptr<GroupCallSocket>(std::make_unique<FakeGroupSocket>(socket));
        };
        rig.engine.holdCapture = true;
        GroupCallController group(rig.context(), config);
        group.start();
        QCOMPARE(first.phase(), call::CallPhase::ended);
        QCOMPARE(rtc::reasonKey(first.why()), QStringLiteral("parent"));
        for (const auto &track : firstStream->tracks)
            QVERIFY(track->isStopped());
        QCOMPARE(rig.engine.held.size(), size_t(1));
        QVERIFY(rig.ops().contains(QStringLiteral("end:c1")));
        QCOMPARE(rtc::CallSlot::instance().label(), QStringLiteral("Family"));
        rig.engine.holdCapture = false;
        rig.engine.releaseCapture();
        QTRY_COMPARE(group.phase(), GroupCallPhase::calling);

        call::CallController second(rig.context(), device, QStringLiteral("dial-2"), true, false);
        run(second.start());
        QCOMPARE(group.phase(), GroupCallPhase::ended);
        QVERIFY(socket->ops().contains(QStringLiteral("leave")));
        QCOMPARE(second.phase(), call::CallPhase::ringing);
        second.dispose();
        QVERIFY(!rtc::CallSlot::instance().busy());
    }

    // A child that goes away mid-session, on the fake clock: the engine calls
    // the link quiet once the link watch's quiet time passed, and after the
    // link's grace each kind's page says so, eight seconds after the child
    // went: remote control waits for the computer again, files and a call
    // say the connection was lost, the camera reconnects, talk ends.
    void aQuietLinkIsToldWithinTenSeconds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("remote") << "remote"
                                << "Waiting for Mai's computer to answer...";
        QTest::newRow("files") << "files"
                               << "The connection between the devices was lost.";
        QTest::newRow("call") << "call"
                              << "The connection between the devices was lost.";
        QTest::newRow("camera") << "camera"
                                << "Calling Mai’s device…";
        QTest::newRow("talk") << "talk"
                              << "Couldn’t connect. Please try again.";
    }
    void aQuietLinkIsToldWithinTenSeconds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        SessionRig rig("no_pending.json");
        const Device device = rig.device("n-1");
        Navigator nav;
        nav.setRootPage(new QWidget);
        std::function<QString()> says;
        std::function<void(FakePeer &)> media = [](FakePeer &) {};
        if (kind == QLatin1String("remote")) {
            auto *page = new remote::RemoteScreen(rig.context(), device);
            nav.pushPage(page);
            media = [](FakePeer &peer) { peer.sendChildVideo(); };
            says = [page, device] {
                return page->controller()->phase() == remote::RcPhase::Connected
                    ? QString()
                    : remote::statusTitle(*page->controller(), device.childName);
            };
        } else if (kind == QLatin1String("files")) {
            auto *page = new files::FilesScreen(rig.context(), device);
            nav.pushPage(page);
            media = [](FakePeer &peer) {
                peer.childEnds.value(QStringLiteral("files"))->sendText(QStringLiteral("{\"t\":\"hello\"}"));
            };
            says = [page] { return page->endText(); };
        } else if (kind == QLatin1String("call")) {
            auto *page = new call::CallScreen(rig.context(), device, true);
            nav.pushPage(page);
            says = [page] { return page->call()->isActive() ? QString() : page->status(); };
        } else if (kind == QLatin1String("camera")) {
            auto *page = new camera::CameraScreen(rig.context(), device);
            nav.pushPage(page);
            media = [](FakePeer &peer) { peer.sendChildVideo()->present(QImage(4, 4, QImage::Format_RGB32)); };
            says = [page] { return page->cam()->reconnects() > 0 ? page->stageText() : QString(); };
        } else {
            auto *t = new rtc::TalkSession(rig.context(), device);
            auto *page = new talk::ChatScreen(*rig.h.store, device, t);
            nav.pushPage(page);
            t->start();
            says = [page, t] {
                auto *label = page->findChild<QLabel *>(QStringLiteral("talkEndedText"));
                return t->isActive() || !label ? QString() : label->text();
            };
        }
        settle();
        Json started = rig.started(kind.toLatin1().constData(), "q1", "n-1");
        if (kind == QLatin1String("remote"))
            started.erase("kind");
        rig.deliver(started);
        rig.deliver(rcMessage("ready", Json { { "sid", "q1" } }));
        FakePeer *peer = rig.engine.lastPeer();
        QVERIFY(peer);
        peer->setState(media::PeerState::Connected);
        media(*peer);
        settle();
        QVERIFY(says().isEmpty());

        const qint64 goneAt = rig.h.clock.now().msecsSinceEpoch();
        rig.advance(media::LinkWatch::QuietMs, 500);
        peer->setState(media::PeerState::Disconnected);
        settle();
        QVERIFY(says().isEmpty()); // it may still come back
        rig.advance(rtc::PeerLink::DisconnectGraceMs, 500);
        QVERIFY(rig.h.clock.now().msecsSinceEpoch() - goneAt <= 10'000);
        QTRY_COMPARE(says(), text);
    }

    // Closing a session's page ends the session and leaves nothing of it:
    // its peers, channels and captures are gone once the loop turned.
    void closedPageLeavesNothing_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : { "remote", "files", "call", "camera", "talk" })
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void closedPageLeavesNothing()
    {
        QFETCH(QString, kind);
        SessionRig rig("no_pending.json"); // a member who may edit: the camera starts
        const Device device = rig.device("n-1");
        Navigator nav;
        nav.setRootPage(new QWidget);
        QPointer<QObject> session;
        if (kind == QLatin1String("remote")) {
            auto *page = new remote::RemoteScreen(rig.context(), device);
            session = page->controller();
            nav.pushPage(page);
        } else if (kind == QLatin1String("files")) {
            auto *page = new files::FilesScreen(rig.context(), device);
            session = page->controller();
            nav.pushPage(page);
        } else if (kind == QLatin1String("call")) {
            auto *page = new call::CallScreen(rig.context(), device, true);
            session = page->call();
            nav.pushPage(page);
        } else if (kind == QLatin1String("camera")) {
            auto *page = new camera::CameraScreen(rig.context(), device);
            session = page->cam();
            nav.pushPage(page);
        } else {
            auto *t = new rtc::TalkSession(rig.context(), device);
            session = t;
            nav.pushPage(new talk::ChatScreen(*rig.h.store, device, t));
            t->start();
        }
        settle();
        const QString kindName = kind == QLatin1String("remote") ? QString() : kind;
        Json started = rig.started(kind.toLatin1().constData(), "p1", "n-1");
        if (kindName.isEmpty())
            started.erase("kind");
        rig.deliver(started);
        rig.deliver(rcMessage("ready", Json { { "sid", "p1" } }));
        QVERIFY(rig.engine.lastPeer());
        rig.engine.lastPeer()->setState(media::PeerState::Connected);
        rig.sent();

        nav.pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!session);
        for (const auto &peer : rig.engine.peers)
            QVERIFY(!peer);
        for (const auto &stream : rig.engine.streams)
            for (const auto &track : stream->tracks)
                QVERIFY(track->isStopped());
        QVERIFY(rig.ops().contains(QStringLiteral("end:p1")));
    }
};

HVT_TEST_MAIN(TestSessionCore)
#include "test_session_core.moc"
