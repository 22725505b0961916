// Touch screens and trackpads over the remote-control picture, as the child
// receives them (taps click, a long press right-clicks, one finger scrolls,
// two zoom and pan the picture here), and the screenshot viewer on the same
// fingers (a pinch zooms around them, a drag turns pages, a double tap zooms,
// a trackpad's pan turns pages).

#include "test_main.h"

#include "data_channel.h"
#include "net/family_store.h"
#include "remote/remote_controller.h"
#include "remote/remote_video.h"
#include "reports/shot_images.h"
#include "reports/shot_viewer.h"
#include "test_fake_engine.h"
#include "test_family_store_support.h"

#include <QGuiApplication>
#include <QNativeGestureEvent>
#include <QScreen>
#include <QStyleHints>
#include <QtTest>

using namespace hvt;
using namespace hvt::remote;
using namespace hvt::testing;

namespace {

// A controller on the scripted store whose channels the test reads, and the
// picture over it: 800 × 600 (the test screen's size: a finger beyond it
// touches no window) with a 16:9 picture until the child's size is known, so
// the picture spans y 75 … 525.
struct GestureRig {
    GestureRig()
        : input(MemoryChannelPair::Delivery::Manual)
        , moves(MemoryChannelPair::Delivery::Manual)
        , ctl(MemoryChannelPair::Delivery::Manual)
    {
        h.serve("full.json");
        h.load();
        rc = std::make_unique<RemoteController>(
            rtc::SessionContext { *h.store, h.clock, engine }, *h.device(QStringLiteral("d-pc")), RemoteEnvironment {});
        rc->useChannels(input.first(), moves.first(), ctl.first());
        video = std::make_unique<RemoteVideo>(*rc);
        video->resize(800, 600);
        video->show();
        QVERIFY2(QTest::qWaitForWindowExposed(video.get()), "the picture never showed");
    }
    static QStringList received(MemoryChannelPair &pair)
    {
        QStringList out;
        QObject::connect(
            pair.second(), &DataChannel::textReceived, pair.second(), [&out](const QString &t) { out << t; });
        pair.deliverAll();
        QObject::disconnect(pair.second(), &DataChannel::textReceived, pair.second(), nullptr);
        return out;
    }
    // What the child got on its input channel, wheel steps merged as the
    // controller sends them.
    QStringList inputs()
    {
        h.clock.advance(RemoteController::WheelBatchMs);
        return received(input);
    }
    QStringList pointerMoves() { return received(moves); }

    Harness h;
    FakeEngine engine;
    MemoryChannelPair input;
    MemoryChannelPair moves;
    MemoryChannelPair ctl;
    std::unique_ptr<RemoteController> rc;
    std::unique_ptr<RemoteVideo> video;
};

// One finger's script: "p x y" presses, "m x y" moves, "r x y" lifts, "w ms"
// lets the fake clock run.
void playFinger(QPointingDevice *device, QWidget *target, FakeClock &clock, const QStringList &script)
{
    for (const QString &step : script) {
        const QStringList part = step.split(u' ');
        if (part[0] == QLatin1String("w")) {
            clock.advance(part[1].toInt());
            continue;
        }
        const QPoint at(part[1].toInt(), part[2].toInt());
        if (part[0] == QLatin1String("p"))
            QTest::touchEvent(target, device).press(0, at, target);
        else if (part[0] == QLatin1String("m"))
            QTest::touchEvent(target, device).move(0, at, target);
        else
            QTest::touchEvent(target, device).release(0, at, target);
    }
}

// Two fingers moved together, from (a, b) to (c, d), in one event each.
void pinch(QPointingDevice *device, QWidget *target, const QList<std::pair<QPoint, QPoint>> &steps)
{
    QTest::touchEvent(target, device).press(0, steps.first().first, target).press(1, steps.first().second, target);
    for (qsizetype i = 1; i < steps.size(); ++i)
        QTest::touchEvent(target, device).move(0, steps[i].first, target).move(1, steps[i].second, target);
    QTest::touchEvent(target, device).release(0, steps.last().first, target).release(1, steps.last().second, target);
}

QList<ScreenshotRef> threeShots()
{
    QList<ScreenshotRef> shots;
    for (int i = 0; i < 3; ++i)
        shots.append(ScreenshotRef { i + 1, Instant(QDateTime(QDate(2026, 12, 15), QTime(10, i))) });
    return shots;
}

// Three shots in the viewer, shown on the test screen.
struct ViewerRig {
    ViewerRig()
        : viewer(threeShots(), 0, std::make_shared<ShotImages>(*h.store, Device {}))
    {
        viewer.resize(800, 600);
        viewer.show();
        QVERIFY2(QTest::qWaitForWindowExposed(&viewer), "the viewer never showed");
    }
    QWidget *area() const { return viewer.pageArea(); }

    Harness h;
    ScreenshotViewer viewer;
};

} // namespace

class TestRemoteGestures : public QObject {
    Q_OBJECT

    // Registered with the window system; the test owns them.
    QPointingDevice *m_screen = nullptr;
    QPointingDevice *m_pad = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        m_screen = QTest::createTouchDevice(QInputDevice::DeviceType::TouchScreen);
        m_pad = QTest::createTouchDevice(QInputDevice::DeviceType::TouchPad);
        // A finger lands only on a window of the screen under it.
        QVERIFY(QGuiApplication::primaryScreen()->geometry().contains(QRect(0, 0, 800, 600)));
    }
    void cleanupTestCase()
    {
        delete m_pad;
        delete m_screen;
    }

    void tapsAndPresses_data()
    {
        QTest::addColumn<QStringList>("finger");
        QTest::addColumn<QStringList>("sent");
        const QString leftClick = R"({"t":"b","b":0,"down":%1,"x":0.5,"y":0.5})";
        const QString rightClick = R"({"t":"b","b":1,"down":%1,"x":0.5,"y":0.5})";
        QTest::newRow("tap clicks where the finger left") << QStringList { "p 400 300",
            "r 400 300" } << QStringList { leftClick.arg("true"), leftClick.arg("false") };
        QTest::newRow("a finger may wander 18 px") << QStringList { "p 390 290", "m 400 300", "r 400 300" }
                                                   << QStringList { leftClick.arg("true"), leftClick.arg("false") };
        QTest::newRow("held half a second: right click, at once")
            << QStringList { "p 400 300", "w 500" } << QStringList { rightClick.arg("true"), rightClick.arg("false") };
        QTest::newRow("lifted just before the long press: a tap") << QStringList { "p 400 300", "w 499", "r 400 300",
            "w 10" } << QStringList { leftClick.arg("true"), leftClick.arg("false") };
        QTest::newRow("the long press clicks once, lifting adds nothing") << QStringList { "p 400 300", "w 500",
            "m 405 305", "r 405 305", "w 500" } << QStringList { rightClick.arg("true"), rightClick.arg("false") };
        QTest::newRow("wandered 30 px: no tap, no long press")
            << QStringList { "p 400 300", "m 430 300", "w 600", "r 430 300" } << QStringList {};
        QTest::newRow("in the letterbox band: nothing")
            << QStringList { "p 400 40", "r 400 40", "p 400 560", "w 500", "r 400 560" } << QStringList {};
    }
    void tapsAndPresses()
    {
        QFETCH(QStringList, finger);
        QFETCH(QStringList, sent);
        GestureRig rig;
        playFinger(m_screen, rig.video.get(), rig.h.clock, finger);
        QCOMPARE(rig.inputs(), sent);
        // A touch is no mouse: no press or hover of its own reaches the child.
        const QStringList moves = rig.pointerMoves();
        QCOMPARE(moves.size(), sent.isEmpty() ? 0 : 1);
        QCOMPARE(rig.video->zoomPan().zoom, 1.0);
    }

    // One finger scrolls the child: every move goes with its pointer (none
    // thinned), and each wheel step is the finger's move / 40, at most 5.
    void oneFingerScrollsTheChild()
    {
        GestureRig rig;
        // The mouse's moves are thinned to one per 16 ms (the clock stands still here).
        QTest::mouseMove(rig.video.get(), QPoint(400, 300));
        QTest::mouseMove(rig.video.get(), QPoint(410, 300));
        QTest::mouseMove(rig.video.get(), QPoint(420, 300));
        QCOMPARE(rig.pointerMoves().size(), 1);
        rig.h.clock.advance(16);

        // 50 px up starts the scroll (past the 36-px slop); then 50 and 300 more.
        playFinger(m_screen, rig.video.get(), rig.h.clock,
            { "p 400 500", "m 400 450", "m 400 400", "m 400 100", "r 400 100" });
        QCOMPARE(rig.pointerMoves(),
            QStringList({ R"({"t":"m","x":0.5,"y":0.8333})", R"({"t":"m","x":0.5,"y":0.7222})",
                R"({"t":"m","x":0.5,"y":0.0556})" }));
        // Finger up, the child's content up: a positive dy, 1.25 + 1.25 + 5 (not 7.5).
        QCOMPARE(rig.inputs(), QStringList { R"({"t":"w","dx":0.0,"dy":7.5})" });
        QCOMPARE(rig.video->zoomPan().zoom, 1.0);
    }

    // Two fingers zoom the picture here around their centre and pan it as
    // they move; the child gets nothing.
    void pinchZoomsAndPansThePicture()
    {
        GestureRig rig;
        QWidget *v = rig.video.get();
        QTest::touchEvent(v, m_screen).press(0, QPoint(300, 300), v).press(1, QPoint(500, 300), v);
        // Spread from 100 to 200 px: past the slop, the zoom counts from here.
        QTest::touchEvent(v, m_screen).move(0, QPoint(200, 300), v).move(1, QPoint(600, 300), v);
        QCOMPARE(rig.video->zoomPan().zoom, 1.0);
        QTest::touchEvent(v, m_screen).move(0, QPoint(100, 300), v).move(1, QPoint(700, 300), v);
        QCOMPARE(rig.video->zoomPan().zoom, 1.5);
        QCOMPARE(rig.video->zoomPan().pan, QPointF(-200, -150));
        // Both fingers 100 px right: the picture follows them.
        QTest::touchEvent(v, m_screen).move(0, QPoint(200, 300), v).move(1, QPoint(800, 300), v);
        QCOMPARE(rig.video->zoomPan().pan, QPointF(-100, -150));
        // Pulled far apart: 5 at most; and the picture never uncovers the view.
        QTest::touchEvent(v, m_screen).move(0, QPoint(-5000, 300), v).move(1, QPoint(6000, 300), v);
        QCOMPARE(rig.video->zoomPan().zoom, 5.0);
        QVERIFY(rig.video->zoomPan().pan.x() <= 0 && rig.video->zoomPan().pan.x() >= -3200);
        QTest::touchEvent(v, m_screen).release(0, QPoint(-5000, 300), v).release(1, QPoint(6000, 300), v);
        QCOMPARE(rig.inputs(), QStringList {});
        QCOMPARE(rig.pointerMoves(), QStringList {});

        // Pinched shut again: back to the whole picture.
        pinch(m_screen, v,
            { { QPoint(100, 300), QPoint(700, 300) }, { QPoint(200, 300), QPoint(600, 300) },
                { QPoint(399, 300), QPoint(401, 300) } });
        QCOMPARE(rig.video->zoomPan().zoom, 1.0);
        QCOMPARE(rig.video->zoomPan().pan, QPointF(0, 0));
    }

    // Zoomed to 2 about the centre by a trackpad's pinch, a tap at the centre
    // still clicks the middle of the child's screen.
    void trackpadPinchThenTap()
    {
        GestureRig rig;
        QPointingDevice *pad = m_pad;
        const QPointF centre(400, 300);
        QNativeGestureEvent zoom(
            Qt::ZoomNativeGesture, pad, 2, centre, centre, rig.video->mapToGlobal(centre), 1.0, {});
        QApplication::sendEvent(rig.video.get(), &zoom);
        QCOMPARE(rig.video->zoomPan().zoom, 2.0);
        QCOMPARE(rig.video->zoomPan().pan, QPointF(-400, -300));
        // The trackpad's own fingers are no touch screen's: they click nothing.
        QTest::touchEvent(rig.video.get(), pad).press(0, QPoint(400, 300), rig.video.get());
        QTest::touchEvent(rig.video.get(), pad).release(0, QPoint(400, 300), rig.video.get());
        QCOMPARE(rig.inputs(), QStringList {});
        playFinger(m_screen, rig.video.get(), rig.h.clock, { "p 400 300", "r 400 300" });
        QCOMPARE(rig.inputs(),
            QStringList({ R"({"t":"b","b":0,"down":true,"x":0.5,"y":0.5})",
                R"({"t":"b","b":0,"down":false,"x":0.5,"y":0.5})" }));
    }

    // --- the screenshot viewer on the same fingers -----------------------------

    void viewerPinchZoomsAroundTheFingers()
    {
        ViewerRig rig;
        ScreenshotViewer &viewer = rig.viewer;
        QWidget *area = rig.area();
        const QPointF c(area->width() / 2.0, area->height() / 2.0);
        const int y = int(c.y());
        QTest::touchEvent(area, m_screen).press(0, QPoint(300, y), area).press(1, QPoint(500, y), area);
        QTest::touchEvent(area, m_screen).move(0, QPoint(200, y), area).move(1, QPoint(600, y), area);
        QTest::touchEvent(area, m_screen).move(0, QPoint(0, y), area).move(1, QPoint(800, y), area);
        QCOMPARE(int(viewer.mode()), int(ScreenshotViewer::Mode::zoom));
        QCOMPARE(viewer.zoom().scale, 2.0);
        // The page point under the fingers' centre stays under it.
        QCOMPARE(viewer.zoom().toPage(QPointF(400, y)), QPointF(400, y));
        // Then follows them.
        QTest::touchEvent(area, m_screen).move(0, QPoint(-50, y), area).move(1, QPoint(750, y), area);
        QCOMPARE(viewer.zoom().toPage(QPointF(350, y)), QPointF(400, y));
        QTest::touchEvent(area, m_screen).release(0, QPoint(-50, y), area).release(1, QPoint(750, y), area);
        QCOMPARE(int(viewer.mode()), int(ScreenshotViewer::Mode::none));
        QCOMPARE(viewer.index(), 0);
    }

    void viewerFingerTurnsPagesAndDoubleTapZooms()
    {
        ViewerRig rig;
        ScreenshotViewer &viewer = rig.viewer;
        QWidget *area = rig.area();
        FakeClock unused;
        // The pages follow the finger once the drag started (past the 36-px slop).
        playFinger(m_screen, area, unused, { "p 700 300", "m 650 300", "m 200 300" });
        QCOMPARE(int(viewer.mode()), int(ScreenshotViewer::Mode::swipe));
        QCOMPARE(viewer.pixels(), 450.0);
        QVERIFY(!viewer.zoom().zoomed());
        // Past half a page, slow or flung: the next shot.
        playFinger(m_screen, area, unused, { "r 200 300" });
        QTRY_COMPARE(viewer.index(), 1);
        QTRY_VERIFY(!viewer.isAnimating());

        // Two taps in a row zoom 2.5 around the second; two more, back to the whole shot.
        QStyleHints *hints = QGuiApplication::styleHints();
        const int interval = hints->mouseDoubleClickInterval();
        hints->setMouseDoubleClickInterval(60'000); // no test waits on the machine's speed
        playFinger(m_screen, area, unused, { "p 300 200", "r 300 200", "p 305 205", "r 305 205" });
        QCOMPARE(viewer.zoom().scale, 2.5);
        QCOMPARE(viewer.zoom().toPage(QPointF(305, 205)), QPointF(305, 205));
        QCOMPARE(viewer.index(), 1);
        // Taps far apart are two single taps.
        playFinger(m_screen, area, unused, { "p 100 100", "r 100 100", "p 700 500", "r 700 500" });
        QCOMPARE(viewer.zoom().scale, 2.5);
        playFinger(m_screen, area, unused, { "p 700 500", "r 700 500" });
        QVERIFY(!viewer.zoom().zoomed());
        hints->setMouseDoubleClickInterval(interval);
    }

    // A trackpad's two-finger pan on an unzoomed page turns it, where a mouse
    // wheel zooms.
    void viewerTrackpadPanTurnsPages()
    {
        ViewerRig rig;
        ScreenshotViewer &viewer = rig.viewer;
        QWidget *area = rig.area();
        QPointingDevice *pad = m_pad;
        const QPointF at(400, 300);
        auto scroll = [&](Qt::ScrollPhase phase, QPoint pixels) {
            QWheelEvent event(at, area->mapToGlobal(at), pixels, pixels, Qt::NoButton, Qt::NoModifier, phase, false,
                Qt::MouseEventNotSynthesized, pad);
            QApplication::sendEvent(area, &event);
        };
        scroll(Qt::ScrollBegin, {});
        scroll(Qt::ScrollUpdate, QPoint(-250, 0));
        scroll(Qt::ScrollUpdate, QPoint(-250, 0));
        QCOMPARE(int(viewer.mode()), int(ScreenshotViewer::Mode::swipe));
        QCOMPARE(viewer.pixels(), 500.0);
        scroll(Qt::ScrollEnd, {});
        QTRY_COMPARE(viewer.index(), 1);
        QCOMPARE(viewer.zoom().scale, 1.0);
        // The momentum after the fingers left moves nothing.
        QTRY_VERIFY(!viewer.isAnimating());
        scroll(Qt::ScrollMomentum, QPoint(-300, 0));
        QCOMPARE(viewer.pixels(), 800.0);

        QWheelEvent wheel(
            at, area->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(area, &wheel);
        QVERIFY(viewer.zoom().zoomed());
    }
};

HVT_TEST_MAIN(TestRemoteGestures)
#include "test_remote_gestures.moc"
