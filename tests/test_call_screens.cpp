// The call, incoming-call, chat and camera pages on a fake engine and clock:
// the call's status texts and clock, which dials ring, answering and
// declining, what a member without edit rights sees; and a gallery of the
// pages in light and dark, narrow and wide, English, Vietnamese and Arabic
// (PNG files in HVT_CALL_GALLERY_DIR).

#include "call/call_screen.h"
#include "call/call_texts.h"
#include "call/incoming_calls.h"
#include "camera/camera_screen.h"
#include "kit/animation.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "l10n/talk_texts.h"
#include "media/call_tiles.h"
#include "media/ring.h"
#include "media/round_button.h"
#include "talk/chat_screen.h"
#include "test_dashboard_support.h"
#include "test_gallery_support.h"
#include "test_main.h"
#include "test_session_support.h"

#include <cmath>

#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStandardPaths>
#include <QtTest>

using namespace hvt;
using namespace hvt::call;
using namespace hvt::media;
using namespace hvt::testing;

namespace {

QString labelText(QWidget *root, const char *name)
{
    auto *label = root->findChild<QLabel *>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<none>");
}

// Builds the relay's message for a ringing dial. Without an age the "at" field is left out
// altogether, and `now` then plays no part; with an age the caller must pass the clock's time,
// since "at" is counted back from it.
Json dial(const char *id, std::optional<qint64> ageMs, const char *device = "d-pc", bool video = true,
    const Instant &now = {})
{
    Json d = Json { { "t", "dial" }, { "op", "ring" }, { "id", id }, { "deviceId", device }, { "video", video } };
    // An age of 5000 puts "at" five seconds before `now`.
    if (ageMs)
        d["at"] = now.addMSecs(-*ageMs).toIso().toStdString();
    return d;
}

// The relative luminance of a colour and the contrast of two, as the web's
// accessibility guidelines reckon them.
double luminance(QRgb c)
{
    // Turns one 0 to 255 channel into linear light: a straight line for the darkest values, a
    // power curve above. 0 gives 0 and 255 gives 1.
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    // The three weights add up to 1, so white comes out as 1 and black as 0.
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

// The order of the colours does not matter, as the lighter one always goes on top. White with
// black gives 1.05 / 0.05 = 21, equal colours give 1, and the added 0.05 keeps the divisor above
// zero.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of what is drawn on a ground with that ground: the ground is
// the colour most pixels of `ground` have, the ink the pixel of `ink` that
// stands out from it most.
double inkContrast(const QImage &shot, const QList<QPoint> &ground, const QRect &ink)
{
    QHash<QRgb, int> counts;
    // The mask drops the alpha byte, so pixels that differ only in alpha count as one colour.
    for (const QPoint &p : ground)
        ++counts[shot.pixel(p) & 0xFFFFFF];
    QRgb under = 0;
    // `under` starts as 0, which is also the key for black. If black was not counted the default
    // of -1 lets the first colour win; if it was, its own count is the one to beat. With 40 black
    // and 60 white points, white wins by 60 > 40. With no points at all the ground stays black.
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > counts.value(under, -1))
            under = it.key();
    // 1 is the lowest contrast there can be, so an empty `ink` rectangle returns 1 and misses
    // either limit the button test sets.
    double most = 1;
    for (int y = ink.top(); y <= ink.bottom(); ++y)
        for (int x = ink.left(); x <= ink.right(); ++x)
            most = std::max(most, contrast(shot.pixel(x, y), under));
    return most;
}

// Lists each pixel of the rectangle row by row. QRect's right() and bottom() are the last column
// and row inside it, hence the <=: a 3 by 2 rectangle gives 6 points, an empty one none.
QList<QPoint> pointsOf(const QRect &rect)
{
    QList<QPoint> out;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            out.append({ x, y });
    return out;
}

} // namespace

// Each test drives its own SessionRig by hand: it delivers relay messages, sets the peer's state,
// moves the clock, and then compares what the page shows. A session becomes connected in three
// steps that keep their order: "started" with an id, "ready" with the same id as "sid", then
// PeerState::Connected on the engine's last peer. Language, theme, layout direction and the ring
// belong to the whole process, so a test that changes them affects those after it.
class TestCallScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Set before a page exists, because a call screen asks for its capture as it is built.
        setDeviceMode(DeviceMode::Test);
        // Without animations a page is in its final place once the event loop has settled, which
        // the picture checks rely on.
        setAnimationsEnabled(false);
        // Sends QStandardPaths' writable locations to test folders, so a run leaves the user's own
        // settings and data alone.
        QStandardPaths::setTestModeEnabled(true);
        // Saving a picture does not create its folder. mkpath also succeeds when the folder is
        // already there.
        QDir().mkpath(QStringLiteral(HVT_CALL_GALLERY_DIR));
    }
    void cleanupTestCase()
    {
        // A failed check returns from its test at once and skips the resets at that test's end,
        // and the gallery leaves its last look in place. This puts the process-wide values back in
        // either case.
        ThemeController::instance().setBrightness(Brightness::light);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        useLanguage(QStringLiteral("en"));
    }

    // Status and clock through a call's life; the avatar's initial.
    void callStatus()
    {
        useLanguage(QStringLiteral("en"));
        SessionRig rig;
        Device device = rig.device();
        // The third argument asks for video, the fourth says whether this is an answer, and the
        // fifth carries the id of the dial being answered.
        CallScreen screen(rig.context(), device, true, false, std::nullopt);
        screen.resize(800, 600);
        QCOMPARE(screen.status(), QStringLiteral("Ringing An's device…"));
        QVERIFY(screen.findChild<QLabel *>(QStringLiteral("ringingNote"))->isVisibleTo(&screen));
        QVERIFY(screen.speaker());
        // The id given here is the "sid" of the "ready" and "end" messages that follow. The peer
        // is used only after "ready" has been delivered.
        rig.deliver(rig.started("call", "k1"));
        rig.deliver(rcMessage("ready", Json { { "sid", "k1" } }));
        QCOMPARE(screen.status(), QStringLiteral("Connecting…"));
        QVERIFY(!screen.findChild<QLabel *>(QStringLiteral("ringingNote"))->isVisibleTo(&screen));
        rig.engine.lastPeer()->setState(PeerState::Connected);
        // 61 * 60 + 5 = 3665 seconds. The clock keeps counting minutes past 59 instead of adding
        // hours, so it reads 61:05.
        rig.h.clock.advance((61 * 60 + 5) * 1000);
        QCOMPARE(screen.status(), QStringLiteral("61:05"));
        QVERIFY(!screen.showsRemoteVideo()); // no picture yet
        // Being connected is not enough for the page to show video; it takes a first frame,
        // whatever its size.
        rig.engine.lastPeer()->sendChildVideo()->present(QImage(4, 4, QImage::Format_RGB32));
        QTRY_VERIFY(screen.showsRemoteVideo());
        // The child's state message takes the picture away although a frame has already arrived.
        // The status then puts the notice in front of the running clock, and this side's own
        // preview stays.
        screen.call()->applyState(QStringLiteral("{\"video\":false}"));
        QVERIFY(!screen.showsRemoteVideo());
        QCOMPARE(screen.status(), QStringLiteral("An turned the camera off · 61:05"));
        QVERIFY(screen.showsPreview());
        rig.deliver(rcMessage("end", Json { { "sid", "k1" }, { "reason", "device" } }));
        QTRY_COMPARE(screen.status(), QStringLiteral("An ended or declined the call."));
        QVERIFY(screen.findChild<QPushButton *>(QStringLiteral("callAgain"))->isVisibleTo(&screen));
        // The same screen starts over with a new call, so call() has to be asked again afterwards
        // instead of keeping an earlier pointer.
        screen.callAgain();
        QCOMPARE(screen.call()->phase(), CallPhase::ringing);

        // An audio call: no camera buttons, loudspeaker off, no video.
        CallScreen audio(rig.context(), device, false, false, std::nullopt);
        QVERIFY(!audio.speaker());
        // The buttons are not created at all for an audio call, so the search by name finds
        // nothing; hiding them would not pass here.
        QVERIFY(!audio.findChild<RoundButton *>(QStringLiteral("camButton")));
        QVERIFY(!audio.findChild<RoundButton *>(QStringLiteral("flipButton")));
        QVERIFY(!audio.showsPreview());

        // Answering: "Connecting…" from the start, never the ringing note.
        CallScreen answering(rig.context(), device, true, true, QStringLiteral("dial-1"));
        QCOMPARE(answering.status(), QStringLiteral("Connecting…"));
        QVERIFY(!answering.findChild<QLabel *>(QStringLiteral("ringingNote"))->isVisibleTo(&answering));

        // No name gives a question mark, and the first letter is upper-cased beyond ASCII too:
        // "ân" gives "Â".
        QCOMPARE(avatarInitial(QString()), QStringLiteral("?"));
        QCOMPARE(avatarInitial(QStringLiteral("ân")), QStringLiteral("Â"));
        // With no child name set, the device's name stands in for it.
        QCOMPARE(childDisplayName(QString(), QStringLiteral("Laptop")), QStringLiteral("Laptop"));
        useLanguage(QStringLiteral("ja"));
        QCOMPARE(callText(QStringLiteral("end")), QStringLiteral("終了"));
        // An unknown key comes back unchanged, so a missing text shows up as its key and not as a
        // blank.
        QCOMPARE(callText(QStringLiteral("nope")), QStringLiteral("nope"));
        useLanguage(QStringLiteral("vi"));
        QCOMPARE(callText(QStringLiteral("end")), QStringLiteral("Kết thúc"));
        useLanguage(QStringLiteral("en"));
    }

    // Which dials ring: stale, without a time, unknown device, twice the same.
    void dialFiltering_data()
    {
        // The three lists run in parallel: entry i of each describes the dial delivered i-th.
        // `shown` is the number of incoming-call pages expected on top of the root page.
        QTest::addColumn<QList<qint64>>("ages"); // -1: no "at"
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<int>("shown");
        QTest::newRow("fresh") << QList<qint64> { 5000 } << QStringList { "d-pc" } << QStringList { "a" } << 1;
        QTest::newRow("61 s old") << QList<qint64> { 61000 } << QStringList { "d-pc" } << QStringList { "a" } << 0;
        // A dial without a time cannot be judged stale, so it rings.
        QTest::newRow("no time") << QList<qint64> { -1 } << QStringList { "d-pc" } << QStringList { "a" } << 1;
        QTest::newRow("unknown device") << QList<qint64> { 0 } << QStringList { "nobody" } << QStringList { "a" } << 0;
        // The second dial repeats an id whose page is still open and must not open another.
        QTest::newRow("same id twice") << QList<qint64> { 0, 0 } << QStringList { "d-pc", "d-pc" }
                                       << QStringList { "a", "a" } << 1;
        // Different ids on different devices each get a page, one on top of the other.
        QTest::newRow("two dials") << QList<qint64> { 0, 0 } << QStringList { "d-pc", "d-tab" }
                                   << QStringList { "a", "b" } << 2;
    }
    void dialFiltering()
    {
        QFETCH(QList<qint64>, ages);
        QFETCH(QStringList, devices);
        QFETCH(QStringList, ids);
        QFETCH(int, shown);
        SessionRig rig;
        // Moves the rig's clock by its distance from the system clock, so both tell the same time
        // before the ages are counted back from it. A rig clock 4000 ms behind is moved by 4000.
        rig.h.clock.jump(Clock::system().now().msecsSinceEpoch() - rig.h.clock.now().msecsSinceEpoch());
        Navigator nav;
        nav.setRootPage(new QWidget);
        // The navigator is fetched through a function each time it is needed, so IncomingCalls is
        // not handed a fixed pointer.
        IncomingCalls calls(rig.context(), [&nav] { return &nav; });
        calls.start();
        for (int i = 0; i < ages.size(); ++i) {
            const auto age = ages.at(i) < 0 ? std::nullopt : std::optional<qint64>(ages.at(i));
            // The byte arrays made by toLatin1() live until the end of this whole statement, so
            // the character pointers stay valid while dial() copies them into the message.
            rig.deliver(dial(
                ids.at(i).toLatin1().constData(), age, devices.at(i).toLatin1().constData(), true, rig.h.clock.now()));
        }
        // The root page counts as 1, so a filtered dial leaves the depth at 1.
        QCOMPARE(nav.depth(), 1 + shown);
        QCOMPARE(isRinging(), shown > 0);
        // The ring is shared by the process. Closing the pages must silence it, or the next row
        // would start with it already ringing.
        while (nav.depth() > 1)
            nav.pop();
        QTRY_VERIFY(!isRinging());
    }

    // A dial that comes during a call says which call runs; answering ends
    // that call before the new one opens the camera and the microphone.
    void incomingDuringACall()
    {
        SessionRig rig;
        Navigator nav;
        nav.setRootPage(new QWidget);
        auto *running = new CallScreen(rig.context(), rig.device(), true);
        nav.pushPage(running);
        settle();
        rig.deliver(rig.started("call", "c1"));
        rig.deliver(rcMessage("ready", Json { { "sid", "c1" } }));
        rig.engine.lastPeer()->setState(PeerState::Connected);
        QCOMPARE(running->call()->phase(), CallPhase::connected);
        // Taken while the call runs, so that its tracks can still be examined once the call has
        // ended.
        const media::StreamPtr runningStream = running->call()->localStream();

        IncomingCalls calls(rig.context(), [&nav] { return &nav; });
        calls.start();
        // The new dial is for audio only. The note below says "Video call", which shows that it
        // describes the running call and not the one coming in.
        rig.deliver(dial("x9", std::nullopt, "d-pc", false));
        auto *screen = qobject_cast<IncomingCallScreen *>(nav.topRoute()->page());
        QVERIFY(screen);
        auto *note = screen->findChild<QWidget *>(QStringLiteral("runningCallNote"));
        QVERIFY(note);
        QCOMPARE(note->findChild<QLabel *>()->text(), QStringLiteral("Video call · ") + running->displayName());
        rig.sent();
        // Makes capture requests wait in the engine's `held` list. Set before answering, it
        // freezes the moment between the end of the old call and the opening of the devices for
        // the new one.
        rig.engine.holdCapture = true;
        screen->answer(false);
        QTRY_VERIFY(qobject_cast<CallScreen *>(nav.topRoute()->page()) != running);
        // The running call ended and let go of its devices before the answer
        // asked for them.
        QCOMPARE(running->call()->phase(), CallPhase::ended);
        // Just the answer's request is waiting. The running call has therefore ended and stopped
        // its tracks while the new call still has no device.
        QCOMPARE(rig.engine.held.size(), size_t(1));
        for (const auto &track : runningStream->tracks)
            QVERIFY(track->isStopped());
        // The other side is told as well: ops() lists an end for the session c1.
        QVERIFY(rig.ops().contains(QStringLiteral("end:c1")));
        // Only now does the answer get its capture and go on.
        rig.engine.releaseCapture();
        auto *answered = qobject_cast<CallScreen *>(nav.topRoute()->page());
        // An answered call also passes through the `ringing` phase; answering() is what tells it
        // from an outgoing one.
        QTRY_COMPARE(answered->call()->phase(), CallPhase::ringing);
        QVERIFY(answered->call()->answering());
        // A capture still held would resume after the engine is gone.
        rig.engine.holdCapture = false;
        rig.engine.releaseCapture();
        settle();
    }

    // The screen closes when its dial ends (not another's), after a minute,
    // or by a decline; answering opens the call as an answer.
    void incomingScreen()
    {
        SessionRig rig;
        Navigator nav;
        nav.setRootPage(new QWidget);
        IncomingCalls calls(rig.context(), [&nav] { return &nav; });
        calls.start();
        rig.deliver(dial("x1", std::nullopt));
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(calls.shownId(), std::optional<QString>(QStringLiteral("x1")));
        // The end of a dial that is not on the screen must leave the page open.
        rig.deliver(Json { { "t", "dial" }, { "op", "end" }, { "id", "other" }, { "deviceId", "d-pc" } });
        QCOMPARE(nav.depth(), 2);
        rig.deliver(Json { { "t", "dial" }, { "op", "end" }, { "id", "x1" }, { "deviceId", "d-pc" } });
        QTRY_COMPARE(nav.depth(), 1);
        // Waiting for the id to clear matters for the next step: while x1 still counts as shown, a
        // second dial with that id would be dropped as a repeat.
        QTRY_VERIFY(!calls.shownId());
        QVERIFY(!isRinging());
        // Shown again once closed.
        rig.deliver(dial("x1", std::nullopt));
        QCOMPARE(nav.depth(), 2);
        // The minute passes on the rig's clock, so the page closes by its own time limit without a
        // real wait.
        rig.h.clock.advance(IncomingCallScreen::CloseAfterMs);
        QTRY_COMPARE(nav.depth(), 1);

        rig.deliver(dial("x2", std::nullopt, "d-pc", true));
        auto *screen = qobject_cast<IncomingCallScreen *>(nav.topRoute()->page());
        QVERIFY(screen);
        QVERIFY(screen->findChild<RoundButton *>(QStringLiteral("answerVideoButton")));
        screen->answer(true);
        // The depth stays at 2 because the call takes the place of the incoming page. Left
        // underneath, that page would make it 3.
        QTRY_COMPARE(nav.depth(), 2);
        auto *call = qobject_cast<CallScreen *>(nav.topRoute()->page());
        QVERIFY(call);
        QVERIFY(call->call()->answering());
        QVERIFY(call->call()->video());
        // The call carries the id of the dial it answers.
        QCOMPARE(call->call()->answerId(), std::optional<QString>(QStringLiteral("x2")));
        nav.pop();
        QTRY_COMPARE(nav.depth(), 1);

        // The result is dropped on purpose: this takes away what was sent so far, so the search
        // below looks at the messages that follow x3.
        rig.sent();
        rig.deliver(dial("x3", std::nullopt, "d-pc", false));
        screen = qobject_cast<IncomingCallScreen *>(nav.topRoute()->page());
        // A dial without video offers no answer with video.
        QVERIFY(!screen->findChild<RoundButton *>(QStringLiteral("answerVideoButton")));
        // The page refuses the pop, so maybePop returns false. It then sends the decline and
        // leaves by itself, which is why the depth is waited for.
        QVERIFY(nav.maybePop(nav.topRoute()) == false); // a back attempt declines
        QTRY_COMPARE(nav.depth(), 1);
        const auto sent = rig.sent();
        QVERIFY(std::any_of(sent.begin(), sent.end(), [](const Json &m) {
            // value() with a default lets messages that lack these fields count as no match.
            return m.value("t", std::string()) == "dial" && m.value("op", std::string()) == "decline"
                && m.value("id", std::string()) == "x3";
        }));
    }

    // A tapped notification waits for its device: found within the tries.
    void tappedNotification()
    {
        SessionRig rig;
        Navigator nav;
        nav.setRootPage(new QWidget);
        IncomingCalls calls(rig.context(), [&nav] { return &nav; });
        // show() has to look for the device, which the rig does not have. The task is kept, not
        // awaited, because the test must move the clock while it waits.
        auto showing = calls.show(dial("n1", std::nullopt, "not-yet"));
        // The clock moves one wait at a time, and settling in between lets the coroutine try again
        // and begin its next wait. One round more than the number of tries makes sure that the
        // last one has run out.
        for (int i = 0; i < IncomingCalls::DeviceWaitTries + 1; ++i) {
            rig.h.clock.advance(IncomingCalls::DeviceWaitMs);
            settle();
        }
        // The task ends without a page: a device that never turns up is given up quietly.
        run(std::move(showing));
        QCOMPARE(nav.depth(), 1);
        // With a known device the page opens without the clock being moved.
        auto again = calls.show(dial("n2", std::nullopt, "d-pc"));
        run(std::move(again));
        QCOMPARE(nav.depth(), 2);
        nav.pop();
    }

    // A member without edit rights: the camera shows view-only at once and
    // sends nothing; no talk on the chat page.
    void viewOnly()
    {
        SessionRig rig;
        Device shared = rig.device();
        // canEdit() answers for the selected device, so the selection comes first. The rig's
        // default device is one without edit rights.
        rig.h.store->select(shared.id);
        QVERIFY(!rig.h.store->canEdit());
        camera::CameraScreen cam(rig.context(), shared);
        // The reason is there as soon as the page is built; no message was delivered and the event
        // loop was not run.
        QCOMPARE(endKey(cam.cam()->why()), QStringLiteral("forbidden"));
        QCOMPARE(
            labelText(&cam, "cameraReason"), QStringLiteral("You have view-only access and can’t open the camera."));
        QVERIFY(!cam.findChild<QPushButton *>(QStringLiteral("cameraRetry"))->isVisibleTo(&cam));
        // The refusal is made on this side, before any request goes out.
        QVERIFY(rig.sent().empty());
        QVERIFY(!talk::ChatScreen::canTalk(*rig.h.store, shared));
    }

    // Talking from the camera page: an Android child's talk-back that cannot
    // open the microphone turns the toggle back off with the 8-second
    // message; a desktop child's talk session failing with "noMic" does the
    // same; the camera ending while talking ends the talk session.
    void cameraTalk()
    {
        SessionRig rig("no_pending.json");
        rig.h.store->select(QStringLiteral("n-1"));
        Navigator nav;
        nav.resize(420, 760);
        Device phone = rig.device("n-1");
        // The platform is changed in this local copy only. It decides the way talk works: through
        // the camera's own session here, through a separate TalkSession for the unchanged device
        // further down.
        phone.platform = DevicePlatform::android;
        auto *cam = new camera::CameraScreen(rig.context(), phone);
        nav.setRootPage(cam);
        rig.deliver(rig.started("camera", "ct1", "n-1"));
        rig.deliver(rcMessage("ready", Json { { "sid", "ct1" } }));
        rig.engine.lastPeer()->setState(PeerState::Connected);
        QVERIFY(cam->canTalk());
        // From here the engine has no microphone to give, so opening one fails after the toggle
        // has already turned on.
        rig.engine.microphone = false;
        cam->toggleTalk();
        QVERIFY(cam->talking()); // shown at once
        QTRY_VERIFY(!cam->talking());
        SnackBar *bar = currentSnackBar(cam);
        QVERIFY(bar);
        QVERIFY(bar->findChild<QLabel *>()->text().startsWith(QStringLiteral("Couldn’t open your microphone.")));

        Device pc = rig.device("n-1");
        auto *desk = new camera::CameraScreen(rig.context(), pc);
        nav.setRootPage(desk);
        rig.deliver(rig.started("camera", "ct2", "n-1"));
        rig.deliver(rcMessage("ready", Json { { "sid", "ct2" } }));
        rig.engine.lastPeer()->setState(PeerState::Connected);
        // Clears any message still showing, so the bar found at the end of this step comes from
        // the failure of the talk session.
        hideSnackBar(desk);
        desk->toggleTalk();
        // The session is created some time after the toggle, so it is waited for before its reason
        // is read.
        QTRY_VERIFY(desk->talkSession());
        QTRY_COMPARE(endKey(desk->talkSession()->why()), QStringLiteral("noMic"));
        QVERIFY(!desk->talking());
        QTRY_VERIFY(currentSnackBar(desk));

        rig.engine.microphone = true;
        desk->toggleTalk();
        // No "started" message is delivered, so the session stays in `starting`; the toggle
        // already counts as talking in that phase.
        QTRY_COMPARE(desk->talkSession()->phase(), rtc::TalkPhase::starting);
        QVERIFY(desk->talking());
        // Ending the camera turns the toggle off at once, while the talk session needs a little
        // longer to close.
        run(desk->cam()->end());
        QVERIFY(!desk->talking());
        QTRY_VERIFY(!desk->talkSession()->isActive());
    }

    // A chat whose history could not be read says so instead of "no messages
    // yet"; a message that arrives takes its place; an empty history is empty.
    void chatHistory_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        // `shown` is the object name of the label expected on the page.
        QTest::newRow("read, empty") << 200 << QStringLiteral("chatEmpty");
        QTest::newRow("server error") << 500 << QStringLiteral("chatLoadFailed");
        QTest::newRow("unreadable") << 200 << QStringLiteral("chatLoadFailed");
    }
    void chatHistory()
    {
        QFETCH(int, status);
        QFETCH(QString, shown);
        SessionRig rig;
        const Device pc = rig.device();
        // Three bodies: JSON cut off in the middle for the unreadable row, an empty list for the
        // other 200, and an empty object for the error. The unreadable row thus has a good status
        // and fails only when the body is parsed.
        const QByteArray body = QByteArray(QTest::currentDataTag()) == "unreadable" ? QByteArray("{\"chat\":")
            : status == 200                                                         ? QByteArray("[]")
                                                                                    : QByteArray("{}");
        // The answer is set before the chat page exists, because the page starts to load its
        // history without being told to.
        rig.h.service->control().answer(QStringLiteral("/v1/devices/d-pc/chat"), status, body, "GET");
        auto *t = new rtc::TalkSession(rig.context(), pc);
        talk::ChatScreen chat(*rig.h.store, pc, t);
        QTRY_VERIFY_WITH_TIMEOUT(!chat.isLoading(), 10000);
        auto *label = chat.findChild<QLabel *>(shown);
        QVERIFY(label);
        QVERIFY(!label->text().isEmpty());
        // Exactly one of the two labels may exist. An empty history must not look like a failure,
        // nor a failure like an empty history.
        const QString other
            = shown == QStringLiteral("chatEmpty") ? QStringLiteral("chatLoadFailed") : QStringLiteral("chatEmpty");
        QVERIFY(!chat.findChild<QLabel *>(other));
        rig.deliver(Json { { "t", "chat" },
            { "message",
                Json { { "id", 951 }, { "deviceId", "d-pc" }, { "from", "child" }, { "text", "hi" },
                    { "at", rig.h.clock.now().toIso().toStdString() } } } });
        QTRY_COMPARE(int(chat.log().items().size()), 1);
        // The label is removed from the page, not just hidden.
        QTRY_VERIFY(!chat.findChild<QLabel *>(shown));
    }

    // The child's video runs under the call's buttons: over a white picture
    // as over a black one, in either theme, each icon stands out from its
    // circle (3 to 1 at least) and each caption from what is around it (4.5
    // to 1).
    void buttonsReadOverAnyPicture_data()
    {
        QTest::addColumn<int>("brightness");
        QTest::addColumn<QColor>("picture");
        // Two themes by two pictures make four rows, with names such as "light theme, #ffffff
        // picture".
        for (const Brightness b : { Brightness::light, Brightness::dark })
            for (const QColor &c : { QColor(Qt::white), QColor(Qt::black) })
                QTest::newRow(qPrintable(
                    QStringLiteral("%1 theme, %2 picture").arg(b == Brightness::dark ? "dark" : "light", c.name())))
                    << int(b) << c;
    }
    void buttonsReadOverAnyPicture()
    {
        QFETCH(int, brightness);
        QFETCH(QColor, picture);
        useLanguage(QStringLiteral("en"));
        ThemeController::instance().setBrightness(Brightness(brightness));
        SessionRig rig("no_pending.json");
        rig.h.store->select(QStringLiteral("n-1"));
        CallScreen call(rig.context(), rig.device("n-1"), true, false, std::nullopt);
        call.resize(420, 760);
        call.show();
        rig.deliver(rig.started("call", "b1", "n-1"));
        rig.deliver(rcMessage("ready", Json { { "sid", "b1" } }));
        rig.engine.lastPeer()->setState(PeerState::Connected);
        // A frame of one flat colour makes the ground under the buttons known in advance.
        QImage frame(640, 480, QImage::Format_RGB32);
        frame.fill(picture);
        rig.engine.lastPeer()->sendChildVideo()->present(frame);
        QTRY_VERIFY(call.showsRemoteVideo());
        settle();
        const QImage shot = call.grab().toImage();
        // Makes sure that the picture really lies on the page before anything is measured.
        // Otherwise the contrasts would be those of the page's own background. The mask leaves
        // alpha out of the comparison.
        QCOMPARE(shot.pixel(call.width() / 2, call.height() / 2) & 0xFFFFFF, picture.rgb() & 0xFFFFFF);
        const QList<RoundButton *> buttons = call.findChildren<RoundButton *>();
        // A fixed count, so the loop cannot pass by finding no buttons or by missing one.
        QCOMPARE(buttons.size(), 5);
        for (RoundButton *b : buttons) {
            const QPoint at = b->mapTo(&call, QPoint(0, 0));
            const int d = b->diameter();
            // The circle sits at the top of the button with the caption below, and the button may
            // be wider than the circle. Hence half the width across, but half the diameter down.
            const QPoint centre = at + QPoint(b->width() / 2, d / 2);
            // The circle around the icon, clear of it, and the icon's box.
            QList<QPoint> ring;
            for (const QPoint &p : pointsOf(QRect(centre - QPoint(d / 2, d / 2), QSize(d, d)))) {
                const double r = std::hypot(p.x() - centre.x(), p.y() - centre.y());
                // The band lies between the icon and the circle's edge, so neither the icon nor
                // the smoothed rim is counted as ground. For a diameter of 64 it keeps the points
                // between 20.48 and 28.16 from the centre, inside a radius of 32.
                if (r > 0.32 * d && r < 0.44 * d)
                    ring.append(p);
            }
            // For a diameter of 64 this is 13, and the box reaches 13 pixels each way, 27 in all.
            // Its corners are about 18.4 from the centre, still inside the inner edge of the band,
            // so box and band never share a pixel.
            const int icon = int(0.21 * d);
            const QRect iconBox(centre - QPoint(icon, icon), centre + QPoint(icon, icon));
            const double iconContrast = inkContrast(shot, ring, iconBox);
            QVERIFY2(iconContrast >= 3,
                qPrintable(b->objectName() + QStringLiteral(" icon: ") + QString::number(iconContrast)));
            const QRect caption = b->captionRect().translated(at);
            // The caption's own rectangle serves as ground too: the letters cover less of it than
            // what lies behind them, so the most frequent colour is the background.
            const double captionContrast = inkContrast(shot, pointsOf(caption), caption);
            QVERIFY2(captionContrast >= 4.5,
                qPrintable(b->objectName() + QStringLiteral(" caption: ") + QString::number(captionContrast)));
        }
        ThemeController::instance().setBrightness(Brightness::light);
    }

    // Pressed from the keyboard, the microphone button keeps the focus as the
    // call changes: Space mutes, Space again unmutes.
    void micButtonKeepsTheKeyboardFocus()
    {
        SessionRig rig("no_pending.json");
        rig.h.store->select(QStringLiteral("n-1"));
        Navigator nav;
        nav.resize(420, 760);
        nav.show();
        auto *call = new CallScreen(rig.context(), rig.device("n-1"), true, false, std::nullopt);
        nav.setRootPage(call);
        rig.deliver(rig.started("call", "t1", "n-1"));
        rig.deliver(rcMessage("ready", Json { { "sid", "t1" } }));
        rig.engine.lastPeer()->setState(PeerState::Connected);
        settle();
        // A widget has the keyboard focus only while its window is the active one, so the window
        // is activated before the button's focus is checked.
        QApplication::setActiveWindow(&nav);
        auto *mic = call->findChild<RoundButton *>(QStringLiteral("micButton"));
        mic->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY_WITH_TIMEOUT(mic->hasFocus(), 2000);
        // The microphone starts live, so the first press must give false and the second true.
        for (bool expected : { false, true }) {
            QCOMPARE(QApplication::focusWidget(), mic);
            // keyClick sends the key straight to the button whether or not it has the focus. The
            // focus therefore needs its own check before each press, and once more after the last.
            QTest::keyClick(mic, Qt::Key_Space);
            settle();
            QCOMPARE(call->call()->mic(), expected);
        }
        QCOMPARE(QApplication::focusWidget(), mic);
    }

    // The round buttons whose caption follows a state name what a tap does in
    // that state ("Mute" while the microphone is live), and show it whole
    // under the button in the narrowest window, in every language.
    void toggleCaptions_data() { addLanguageRows(); }
    void toggleCaptions()
    {
        QFETCH(QString, language);
        useLanguage(language);
        SessionRig rig("no_pending.json");
        rig.h.store->select(QStringLiteral("n-1"));
        Navigator nav;
        nav.resize(420, 760);
        nav.show();
        // Settles first, so the caption is read after the page has laid itself out for the latest
        // state.
        auto caption = [](QWidget *page, const char *name) {
            settle();
            return shownCaption(page, name);
        };

        auto *call = new CallScreen(rig.context(), rig.device("n-1"), true, false, std::nullopt);
        nav.setRootPage(call);
        rig.deliver(rig.started("call", "t1", "n-1"));
        rig.deliver(rcMessage("ready", Json { { "sid", "t1" } }));
        rig.engine.lastPeer()->setState(PeerState::Connected);
        QVERIFY(call->call()->mic() && call->call()->camera());
        // The expected text is looked up in the same language, so this checks which caption is
        // chosen and not how it is worded.
        QCOMPARE(caption(call, "micButton"), callText(QStringLiteral("mute")));
        QCOMPARE(caption(call, "camButton"), callText(QStringLiteral("camOff")));
        call->findChild<RoundButton *>(QStringLiteral("micButton"))->click();
        call->findChild<RoundButton *>(QStringLiteral("camButton"))->click();
        QVERIFY(!call->call()->mic() && !call->call()->camera());
        QCOMPARE(caption(call, "micButton"), callText(QStringLiteral("unmute")));
        QCOMPARE(caption(call, "camButton"), callText(QStringLiteral("camOn")));

        // As an Android device the phone talks through the camera session, so the toggle below
        // needs no talk session to be started.
        Device phone = rig.device("n-1");
        phone.platform = DevicePlatform::android;
        auto *cam = new camera::CameraScreen(rig.context(), phone);
        nav.setRootPage(cam);
        rig.deliver(rig.started("camera", "t2", "n-1"));
        rig.deliver(rcMessage("ready", Json { { "sid", "t2" } }));
        rig.engine.lastPeer()->setState(PeerState::Connected);
        QVERIFY(!cam->cam()->audio() && !cam->talking());
        QCOMPARE(caption(cam, "listenButton"), pk(QStringLiteral("cam.listen")));
        QCOMPARE(caption(cam, "talkButton"), pk(QStringLiteral("cam.talk")));
        // Listening is turned on by the state the child reports, talking by this side's own
        // toggle; each caption must follow its own source.
        cam->cam()->applyState(QStringLiteral("{\"audio\":true}"));
        cam->toggleTalk();
        QVERIFY(cam->cam()->audio() && cam->talking());
        QCOMPARE(caption(cam, "listenButton"), pk(QStringLiteral("cam.mute")));
        QCOMPARE(caption(cam, "talkButton"), pk(QStringLiteral("cam.talkStop")));
        useLanguage(QStringLiteral("en"));
    }

    // The pages as a parent sees them.
    void gallery_data() { addGalleryLooks(); }
    void gallery()
    {
        QFETCH(int, brightness);
        QFETCH(QString, language);
        QFETCH(int, width);
        useLanguage(language);
        // Set in each row, because the direction of the row before would otherwise stay.
        QGuiApplication::setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        ThemeController::instance().setBrightness(Brightness(brightness));
        // A width of 420 in the dark theme and Vietnamese gives "420_dark_vi.png". With the page's
        // name in front, the picture is called, say, "call-muted-420_dark_vi.png".
        const QString suffix = QStringLiteral("%1_%2_%3.png")
                                   .arg(width)
                                   .arg(brightness == int(Brightness::dark) ? "dark" : "light")
                                   .arg(language);
        const int height = width < 600 ? 760 : 700;
        // Layout problems are gathered and checked at the very end, so one bad page does not keep
        // the later pictures from being saved.
        QStringList problems;
        auto saveAt = [&](const QString &what, QWidget *w, int h, const QString &size) {
            w->resize(width, h);
            w->show();
            settle();
            // Settling runs what is already pending; the short real wait leaves time for repaints
            // that come later.
            QTest::qWait(30);
            for (const QString &p : layoutProblems(w) + roundButtonProblems(w))
                problems << what + u'-' + size + suffix + QStringLiteral(": ") + p;
            w->grab().save(QStringLiteral(HVT_CALL_GALLERY_DIR "/") + what + u'-' + size + suffix);
        };
        auto save = [&](const QString &what, QWidget *w) { saveAt(what, w, height, QString()); };
        // The smallest window: pages scroll or wrap rather than cut a text.
        auto saveShort = [&](const QString &what, QWidget *w) {
            save(what, w);
            // Only the narrow looks get a second picture, 360 high. Its name has "short-" before
            // the width, so it does not replace the first one.
            if (width < 600)
                saveAt(what, w, 360, QStringLiteral("short-"));
        };

        SessionRig rig("no_pending.json");
        rig.h.store->select(QStringLiteral("n-1"));
        QVERIFY(rig.h.store->canEdit());
        Device pc = rig.device("n-1");
        pc.childName = QStringLiteral("Minh An");
        {
            // Each block closes its pages before the next one opens, so the sessions delivered
            // later do not meet a page from an earlier block.
            CallScreen ringing(rig.context(), pc, true, false, std::nullopt);
            // The screen has just asked for its capture, so the newest stream is its own. The
            // preview gets the brand picture, or a plain 320 by 240 colour if that resource cannot
            // be loaded.
            rig.engine.streams.back()->videoTracks().first()->preview()->present(QImage(QStringLiteral(":/hvt/kit/brand.png")).isNull()
                    ? [] { QImage i(320, 240, QImage::Format_RGB32); i.fill(QColor(60, 90, 120)); return i; }()
                    : QImage(QStringLiteral(":/hvt/kit/brand.png")));
            save(QStringLiteral("call-ringing"), &ringing);
            rig.deliver(rig.started("call", "g1", "n-1"));
            rig.deliver(rcMessage("ready", Json { { "sid", "g1" } }));
            rig.engine.lastPeer()->setState(PeerState::Connected);
            rig.h.clock.advance(75 * 1000);
            QImage child(640, 480, QImage::Format_RGB32);
            child.fill(QColor(40, 120, 90));
            rig.engine.lastPeer()->sendChildVideo()->present(child);
            QTRY_VERIFY(ringing.showsRemoteVideo());
            save(QStringLiteral("call-connected"), &ringing);
            // The captions a tap turns to ("Unmute", "Camera on").
            ringing.findChild<RoundButton *>(QStringLiteral("micButton"))->click();
            // Both clicks go through the real buttons, so the picture shows the captions as a tap
            // leaves them.
            ringing.findChild<RoundButton *>(QStringLiteral("camButton"))->click();
            save(QStringLiteral("call-muted"), &ringing);
            rig.deliver(rcMessage("end", Json { { "sid", "g1" }, { "reason", "device" } }));
            save(QStringLiteral("call-ended"), &ringing);
        }
        {
            CallScreen audio(rig.context(), pc, false, false, std::nullopt);
            rig.deliver(rig.started("call", "g2", "n-1"));
            rig.deliver(rcMessage("ready", Json { { "sid", "g2" } }));
            rig.engine.lastPeer()->setState(PeerState::Connected);
            QTRY_COMPARE(audio.call()->phase(), CallPhase::connected);
            save(QStringLiteral("call-audio"), &audio);
        }
        {
            // Must be off before the screen is built, as that is when the camera is asked for. It
            // is turned on again for the blocks that follow.
            rig.engine.camera = false;
            CallScreen noCamera(rig.context(), pc, true, false, std::nullopt);
            save(QStringLiteral("call-nocamera"), &noCamera);
            rig.engine.camera = true;
        }
        {
            IncomingCallScreen incoming(rig.context(), pc, QStringLiteral("g-dial"), true);
            saveShort(QStringLiteral("incoming"), &incoming);
        }
        // The ring outlives the page as a state of the process, so it is stopped before the
        // remaining pictures are taken.
        stopRing();
        {
            rtc::TalkSession *t = new rtc::TalkSession(rig.context(), pc);
            talk::ChatScreen chat(*rig.h.store, pc, t);
            // The history has to be read before the messages are delivered, so the page is past
            // its loading state when they arrive.
            QTRY_VERIFY(!chat.isLoading());
            // Taken from the rig's clock, so the messages carry the same time the page goes by.
            const QString today = rig.h.clock.now().toIso();
            rig.deliver(Json { { "t", "chat" },
                { "message",
                    Json { { "id", 901 }, { "deviceId", "n-1" }, { "from", "child" }, { "by", "Minh An" },
                        { "text", "Can I play one more game? I finished my homework." },
                        { "at", today.toStdString() } } } });
            rig.deliver(Json { { "t", "chat" },
                { "message",
                    Json { { "id", 902 }, { "deviceId", "n-1" }, { "from", "parent" }, { "by", "lan@example.test" },
                        { "text", "Twenty minutes, then dinner." }, { "at", today.toStdString() } } } });
            // Sent through the page's own input, which adds a message written here to the two that
            // came from the relay.
            chat.input()->setPlainText(QStringLiteral("Dinner is at 7, come down please"));
            chat.send();
            save(QStringLiteral("chat"), &chat);
            // start() runs to its end before the relay's "started" is delivered, so the session is
            // already expecting it.
            run(t->start());
            rig.deliver(rig.started("talk", "gt", "n-1"));
            rig.deliver(rcMessage("ready", Json { { "sid", "gt" } }));
            rig.engine.lastPeer()->setState(PeerState::Connected);
            t->setSpeaking(true);
            save(QStringLiteral("chat-talk"), &chat);
        }
        {
            camera::CameraScreen cam(rig.context(), pc);
            save(QStringLiteral("camera-starting"), &cam);
            rig.deliver(rig.started("camera", "gc", "n-1"));
            rig.deliver(rcMessage("ready", Json { { "sid", "gc" } }));
            FakePeer *peer = rig.engine.lastPeer();
            peer->setState(PeerState::Connected);
            QImage child(640, 480, QImage::Format_RGB32);
            child.fill(QColor(90, 70, 140));
            peer->sendChildVideo()->present(child);
            QTRY_VERIFY(cam.cam()->hasVideo());
            // Here the child's state arrives as text on its data channel, the way a real peer
            // sends it, and not through applyState(). The wait for audio() shows that it has been
            // taken in before the picture is made.
            peer->childChannel->sendText(QStringLiteral("{\"cameras\":2,\"facing\":\"front\",\"audio\":true}"));
            QTRY_VERIFY(cam.cam()->audio());
            save(QStringLiteral("camera-live"), &cam);
            run(cam.cam()->end());
            saveShort(QStringLiteral("camera-ended"), &cam);
        }
        // Reports the row's problems together, one on each line, each with the name of the picture
        // it belongs to.
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }
};

// The test class is declared in a .cpp file and uses Q_OBJECT, so the code moc generates for it
// has to be included here, after the class.
HVT_TEST_MAIN(TestCallScreens)
#include "test_call_screens.moc"
