// The remote-control views: the picture's geometry (fitting, normalising,
// zoom and pan), the typing row's diff and shortcuts, the key bar's held
// modifiers, the status titles, the command menu, the history's sizes and
// durations, and pictures of the page, the status panel and the history in
// light and dark, wide and narrow, English, Vietnamese and Arabic.

#include "data_channel.h"
#include "fake_service.h"
#include "frame_stamp.h"
#include "i18n.h"
#include "kit/formatters.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "l10n/rc_texts.h"
#include "media/call_icons.h"
#include "media/ice_config.h"
#include "net/api.h"
#include "net/family_records.h"
#include "net/family_store.h"
#include "relay.h"
#include "remote/remote_controller.h"
#include "remote/remote_history.h"
#include "remote/remote_icons.h"
#include "remote/remote_keys.h"
#include "remote/remote_screen.h"
#include "remote/remote_status.h"
#include "remote/remote_texts.h"
#include "remote/remote_video.h"
#include "remote/remote_view_math.h"
#include "test_call_live.h"
#include "test_gallery_support.h"
#include "test_language.h"
#include "test_main.h"
#include "test_media_support.h"
#include "test_session_support.h"
#include "transfer_sink.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>

using namespace hvt;
using namespace hvt::remote;
using namespace hvt::testing;

namespace {

// A controller on the scripted store, its input on memory channels.
struct Wired {
    // With Manual delivery a message waits in its pair until deliverAll(), so a test decides when
    // the child's end sees it. The controller is put on the first ends directly, without start();
    // the second ends play the child.
    explicit Wired(const char *deviceId = "d-pc")
        : input(MemoryChannelPair::Delivery::Manual)
        , move(MemoryChannelPair::Delivery::Manual)
        , ctl(MemoryChannelPair::Delivery::Manual)
    {
        h.serve("full.json");
        h.load();
        RemoteEnvironment env;
        env.readClipboard = [] { return std::optional<QString>(QStringLiteral("clip")); };
        rc = std::make_unique<RemoteController>(
            rtc::SessionContext { *h.store, h.clock, engine }, *h.device(QString::fromLatin1(deviceId)), env);
        rc->useChannels(input.first(), move.first(), ctl.first());
    }
    // Returns what was sent on the input channel since the last call and empties it, so a call
    // whose result is dropped clears earlier traffic. The move and ctl channels are not read.
    QStringList sent()
    {
        QStringList out;
        QObject::connect(
            input.second(), &DataChannel::textReceived, input.second(), [&out](const QString &t) { out << t; });
        input.deliverAll();
        // The lambda refers to the local list, so it has to be disconnected before that list goes
        // out of scope.
        QObject::disconnect(input.second(), &DataChannel::textReceived, input.second(), nullptr);
        return out;
    }
    // The controller is declared last and so destroyed first, while the store, clock, engine and
    // channels it was given still exist.
    Harness h;
    FakeEngine engine;
    MemoryChannelPair input;
    MemoryChannelPair move;
    MemoryChannelPair ctl;
    std::unique_ptr<RemoteController> rc;
};

// What the session's picture paints first, seen as its paint event arrives.
struct FirstPaint : QObject {
    // A filter on the application sees events before the widget they are meant for, so the picture
    // need not exist yet when this is installed.
    FirstPaint() { qApp->installEventFilter(this); }
    ~FirstPaint() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // This runs ahead of the widget's own paint handler, so currentImage() is what that paint
        // is about to draw. Once image holds a value, later paints leave it alone.
        if (auto *video = qobject_cast<RemoteVideo *>(watched); video && event->type() == QEvent::Paint && !image)
            image = video->currentImage();
        // False lets the event go on to the widget; true would swallow the paint.
        return false;
    }
    std::optional<QImage> image;
};

// The remote page on the scripted store and a fake engine, its session
// connected: the child's video track is there, no picture yet.
struct ConnectedPage {
    // The order matters. The pushed page begins the session, the "started" message answers it and
    // brings the peer into being, and only then can that peer send the child's video. Each
    // settle() lets one step take effect before the next.
    ConnectedPage()
    {
        h.serve("full.json");
        h.load();
        nav.resize(1000, 700);
        // An empty root page, so that the remote page is pushed on top of something as it is in
        // use.
        nav.setRootPage(new QWidget);
        nav.show();
        screen = new RemoteScreen(rtc::SessionContext { *h.store, h.clock, engine }, *h.device(QStringLiteral("d-pc")));
        nav.pushPage(screen);
        settle();
        // The message names the device the page was opened for, and its empty ice list brings no
        // servers.
        h.live(rcMessage("started", { { "deviceId", "d-pc" }, { "sid", "s1" }, { "ice", Json::array() } }));
        settle();
        // Tests present frames through this pointer. Nothing is presented here, so the session is
        // connected but still without a picture.
        frames = engine.lastPeer()->sendChildVideo();
        settle();
    }
    Harness h;
    FakeEngine engine;
    // Declared after the harness and the engine, so the navigator and the page inside it are
    // destroyed while the store and engine they use still exist.
    Navigator nav;
    RemoteScreen *screen = nullptr;
    media::VideoFrames *frames = nullptr;
};

// Both offsets count from the start of the session, not from each other: (1000, 21000) means
// connected after one second and ended twenty seconds later. An absent offset leaves its field
// unset.
RemoteSessionLog sessionLog(std::optional<qint64> connectedAfterMs, std::optional<qint64> endedAfterMs)
{
    RemoteSessionLog log;
    log.startedAt = Instant::fromMsecsSinceEpoch(1767225600000);
    if (connectedAfterMs)
        log.connectedAt = log.startedAt.addMSecs(*connectedAfterMs);
    if (endedAfterMs)
        log.endedAt = log.startedAt.addMSecs(*endedAfterMs);
    return log;
}

} // namespace

// Language, theme and layout direction are shared by the whole process. The expected texts are
// English unless a test says otherwise, so a test that changes one of these puts it back for those
// that follow.
class TestRemoteScreen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls this once, before the first test.
    void initTestCase() { useLanguage(QStringLiteral("en")); }

    void normalising_data()
    {
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QSizeF>("video");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("expected"); // (-1, -1): outside the picture
        // The picture is scaled to the view's width: 1000 wide and 1000 * 1080 / 1920 = 562.5
        // high. That leaves bands of 218.75 above and below, so it covers y from 218.75 to 781.25.
        QTest::newRow("centre of a letterboxed picture")
            << QSizeF(1000, 1000) << QSizeF(1920, 1080) << QPointF(500, 500) << QPointF(0.5, 0.5);
        QTest::newRow("top edge is inside")
            << QSizeF(1000, 1000) << QSizeF(1920, 1080) << QPointF(0, 218.75) << QPointF(0, 0);
        // The far edges are exclusive: 781.25 is where the lower band begins. This keeps a
        // normalised coordinate below 1.
        QTest::newRow("bottom edge is outside")
            << QSizeF(1000, 1000) << QSizeF(1920, 1080) << QPointF(10, 781.25) << QPointF(-1, -1);
        QTest::newRow("letterbox band") << QSizeF(1000, 1000) << QSizeF(1920, 1080) << QPointF(500, 100)
                                        << QPointF(-1, -1);
        // In a 1600 by 1000 view a 16 by 9 picture is 900 high and covers y from 50 to 950, so 950
        // is already the excluded edge.
        QTest::newRow("size unknown: 16 by 9")
            << QSizeF(1600, 1000) << QSizeF(16, 9) << QPointF(800, 950) << QPointF(-1, -1);
        // A view without area gives no scale to divide by, so the answer has to be no point at
        // all.
        QTest::newRow("empty view") << QSizeF(0, 0) << QSizeF(16, 9) << QPointF(0, 0) << QPointF(-1, -1);
    }
    void normalising()
    {
        QFETCH(QSizeF, view);
        QFETCH(QSizeF, video);
        QFETCH(QPointF, point);
        QFETCH(QPointF, expected);
        const auto p = normalizePoint(point, view, video);
        // A negative value can serve as the marker because a point inside the picture lies between
        // 0 and 1.
        if (expected.x() < 0) {
            QVERIFY(!p);
        } else {
            QVERIFY(p);
            QCOMPARE(*p, expected);
        }
    }

    // A point of the unzoomed view appears at point * zoom + pan. Zooming about a position picks
    // the pan that keeps what lies under it in place, then limits it so that the picture still
    // covers the view.
    void zoomAndPan()
    {
        const QSizeF view(1000, 1000);
        const QSizeF video(1920, 1080);
        ZoomPan zp;
        zp = zoomAbout(zp, 2, QPointF(500, 500), view);
        QCOMPARE(zp.zoom, 2.0);
        // From zoom 1 to 2 about 500: 500 - 500 * 2 = -500 on each axis.
        QCOMPARE(zp.pan, QPointF(-500, -500));
        // The way back: (500 + 500) / 2 = 500, the middle of the view and so the middle of the
        // picture.
        QCOMPARE(*viewToChild(QPointF(500, 500), zp, view, video), QPointF(0.5, 0.5));
        // Zooming at a corner never uncovers the view's edges.
        zp = zoomAbout(ZoomPan {}, 3, QPointF(0, 0), view);
        QCOMPARE(zp.pan, QPointF(0, 0));
        zp = zoomAbout(ZoomPan {}, 3, QPointF(1000, 1000), view);
        // 1000 - 1000 * 3 = -2000, which is also the lowest pan allowed at zoom 3, where the
        // picture's far edge meets the view's.
        QCOMPARE(zp.pan, QPointF(-2000, -2000));
        // At zoom 3 the pan may run from -2000 to 0, so 300 comes down to 0 and -5000 comes up to
        // -2000.
        QCOMPARE(clampPan(QPointF(300, -5000), 3, view), QPointF(0, -2000));
        // Held in 1..5.
        QCOMPARE(zoomAbout(ZoomPan {}, 9, QPointF(10, 10), view).zoom, 5.0);
        // Below 1 the picture would be smaller than its fitted size, so 0.2 is raised to 1.
        QCOMPARE(zoomAbout(ZoomPan {}, 0.2, QPointF(10, 10), view).zoom, 1.0);
    }

    void clickModifiers_data()
    {
        QTest::addColumn<bool>("childIsMac");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("sent");
        // Ctrl does on a PC what Command does on a Mac, so meta is translated for a child that is
        // not a Mac and kept for one that is.
        QTest::newRow("Command-click on a PC") << false << QStringList { "meta" } << QStringList { "ctrl" };
        QTest::newRow("Command-click on a Mac") << true << QStringList { "meta" } << QStringList { "meta" };
        QTest::newRow("Shift-click") << false << QStringList { "shift" } << QStringList { "shift" };
    }
    void clickModifiers()
    {
        QFETCH(bool, childIsMac);
        QFETCH(QStringList, held);
        QFETCH(QStringList, sent);
        // The last argument is true for all the rows; only the child's side varies.
        const TextSet out = clickMods(TextSet(held.begin(), held.end()), childIsMac, true);
        QCOMPARE(QStringList(out.begin(), out.end()), sent);
    }

    // The typing row sends what changed: backspaces for what went, then the text that came.
    void typingRow_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QStringList>("mods");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("fieldAfter");
        const QString bs = QStringLiteral(R"({"t":"k","k":"Backspace"})");
        // "hello" and "hep" share "he". The three letters after it are taken back one by one, then
        // "p" is sent as text.
        QTest::newRow("replace the last three letters")
            << "hello"
            << "hep" << QStringList {} << QStringList { bs, bs, bs, R"({"t":"txt","s":"p"})" } << "hep";
        // The letter went out as a key press and not as text, so the row drops it and shows "hi"
        // again.
        QTest::newRow("ctrl held: a letter is a shortcut")
            << "hi"
            << "hia" << QStringList { "ctrl" } << QStringList { R"({"t":"k","k":"a","mods":["ctrl"]})" } << "hi";
        // With alt held as well this is not the paste shortcut: both modifiers go out unchanged
        // and no clipboard is involved.
        QTest::newRow("ctrl and alt held: v is a key")
            << ""
            << "v" << QStringList { "alt", "ctrl" } << QStringList { R"({"t":"k","k":"v","mods":["alt","ctrl"]})" }
            << "";
        // A letter outside the plain alphabet makes no shortcut. It is typed as text, and the row
        // keeps it although ctrl is held.
        QTest::newRow("ctrl held: é is text")
            << ""
            << "é" << QStringList { "ctrl" } << QStringList { R"({"t":"txt","s":"é"})" } << "é";
        // The capital is sent as the key "v", and meta becomes ctrl because this child is a PC.
        QTest::newRow("meta held: V pastes")
            << ""
            << "V" << QStringList { "meta" } << QStringList { R"({"t":"k","k":"v","mods":["ctrl"]})" } << "";
    }
    void typingRow()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QStringList, mods);
        QFETCH(QStringList, sent);
        QFETCH(QString, fieldAfter);
        Wired w;
        TypeRow row(*w.rc);
        row.field()->setText(before);
        // Filling in the first text counts as typing and sends it. That is cleared here, before
        // the modifiers are held, so the comparison below sees only the change under test.
        w.sent();
        w.rc->setStickyMods(TextSet(mods.begin(), mods.end()));
        row.field()->setText(after);
        // A paste sends its key press only after this delay on the harness clock. The other rows
        // have sent theirs already.
        w.h.clock.advance(RemoteController::PasteSettleMs);
        QCOMPARE(w.sent(), sent);
        QCOMPARE(row.field()->text(), fieldAfter);
    }

    // A pasted block of 600 characters: the first 500 are typed, the row keeps the last 30.
    void typingRowLongPaste()
    {
        Wired w;
        TypeRow row(*w.rc);
        QString text;
        for (int i = 0; i < 600; ++i)
            text += QChar(u'a' + i % 26);
        row.field()->setText(text);
        const QStringList sent = w.sent();
        // The 500 characters travel as one text message, not as one message for each letter.
        QCOMPARE(sent.size(), 1);
        // The letters are all ASCII, so the byte count of the std::string equals the number of
        // characters.
        QCOMPARE(json::parse(sent.first().toUtf8())["s"].get<std::string>().size(), size_t(500));
        QCOMPARE(row.field()->text(), text.right(30));
        // The remembered text is cut along with the field. If it still held all 600 characters,
        // the next change would look like a large deletion and send backspaces for it.
        QCOMPARE(row.lastText(), text.right(30));
    }

    // Modifiers on the bar stay held after a key: ctrl is clicked once and goes out with both
    // presses that follow.
    void keyBar()
    {
        Wired w;
        KeyBar bar(*w.rc);
        bar.findChild<QPushButton *>(QStringLiteral("rcMod_ctrl"))->click();
        bar.findChild<QPushButton *>(QStringLiteral("rcKey_Tab"))->click();
        bar.findChild<QPushButton *>(QStringLiteral("rcKey_Alt+Tab"))->click();
        // Alt+Tab adds its own alt to the held ctrl. The set's order decides how they are written,
        // so alt comes first although ctrl was pressed first.
        QCOMPARE(w.sent(),
            QStringList({ R"({"t":"k","k":"Tab","mods":["ctrl"]})", R"({"t":"k","k":"Tab","mods":["alt","ctrl"]})" }));
        bar.findChild<QPushButton *>(QStringLiteral("rcMod_meta"))->click();
        // The label names meta as the child's keyboard does, "Win" for this PC.
        QCOMPARE(heldModsLabel(w.rc->stickyMods()), QStringLiteral("Ctrl + Win"));
        // The bar is never shown, so isVisible() would be false whatever its state. isVisibleTo()
        // tells whether the note would appear along with the bar.
        QVERIFY(bar.findChild<QWidget *>(QStringLiteral("rcModsNote"))->isVisibleTo(&bar));
        QVERIFY(bar.findChild<QPushButton *>(QStringLiteral("rcKey_Ctrl+Alt+Del")));
        // A lite child has no Ctrl+Alt+Del.
        Wired lite("d-tab");
        KeyBar liteBar(*lite.rc);
        QVERIFY(!liteBar.findChild<QPushButton *>(QStringLiteral("rcKey_Ctrl+Alt+Del")));
    }

    // The tile of each kind of transfer, on two file links joined in memory.
    void transferTiles()
    {
        // Queued delivery goes through the event loop, so the test can look at a transfer just
        // after send() and before the other side has answered.
        MemoryChannelPair pair(MemoryChannelPair::Delivery::Queued);
        QList<TransferPtr> parentSide;
        QList<TransferPtr> childSide;
        std::optional<QString> childPath;
        // The test keeps the sink alive past the transfer, which lets it go
        // when it ends: completing its writes then touches nothing freed.
        struct KeptSink final : TransferSink {
            std::shared_ptr<MemorySink> inner;
            void add(const QByteArray &bytes, std::function<void(bool ok)> done) override
            {
                inner->add(bytes, std::move(done));
            }
            void close(std::function<void(bool ok, std::optional<QString> path)> done) override
            {
                inner->close(std::move(done));
            }
            void abort(std::function<void()> done) override { inner->abort(std::move(done)); }
        };
        std::shared_ptr<MemorySink> deferred;
        FileLink::Io parentIo = FileLink::channelIo(*pair.first());
        // The link may report one transfer several times as it changes, so it is listed only once.
        parentIo.onTransfer = [&](const TransferPtr &t) {
            if (!parentSide.contains(t))
                parentSide << t;
        };
        // The sink holds back its completions until completeAll(). That keeps the incoming
        // transfer running long enough to look at its tile.
        parentIo.openSink = [&](const QString &, qint64, FileLink::SinkReady ready) {
            deferred = std::make_shared<MemorySink>(QStringLiteral("/home/parent/Downloads/photo.png"));
            deferred->setDeferred(true);
            auto sink = std::make_unique<KeptSink>();
            sink->inner = deferred;
            ready(std::move(sink));
        };
        FileLink parent(std::move(parentIo));
        FileLink::Io childIo = FileLink::channelIo(*pair.second());
        childIo.onTransfer = [&](const TransferPtr &t) {
            if (!childSide.contains(t))
                childSide << t;
        };
        // childPath is never set, so the child confirms without a path and the tile has to use its
        // general sentence.
        childIo.openSink = [&](const QString &, qint64, FileLink::SinkReady ready) {
            ready(std::make_unique<MemorySink>(childPath));
        };
        FileLink child(std::move(childIo));
        // The links do not listen by themselves. Text and binary messages are passed on
        // separately, in both directions, and each link gets what arrives at its own end.
        QObject::connect(
            pair.first(), &DataChannel::textReceived, pair.first(), [&](const QString &t) { parent.onText(t); });
        QObject::connect(
            pair.first(), &DataChannel::binaryReceived, pair.first(), [&](const QByteArray &b) { parent.onBinary(b); });
        QObject::connect(
            pair.second(), &DataChannel::textReceived, pair.second(), [&](const QString &t) { child.onText(t); });
        QObject::connect(pair.second(), &DataChannel::binaryReceived, pair.second(),
            [&](const QByteArray &b) { child.onBinary(b); });

        // Builds a new tile from the transfer's state at that moment, with two callbacks that do
        // nothing.
        auto tileOf = [](const TransferPtr &t) {
            return std::make_unique<TransferTile>(
                t, [] {}, [] {});
        };
        auto progress
            = [](QWidget *tile) { return tile->findChild<QProgressBar *>(QStringLiteral("rcTransferProgress")); };

        // Sent, the child's confirmation without a path.
        const TransferPtr sent = parent.send(QStringLiteral("notes.txt"), 5, ByteStream::fromBytes("hello"));
        auto running = tileOf(sent);
        // Checked before the event loop runs again, while the transfer is still under way.
        QCOMPARE(TransferTile::mainText(*sent), QStringLiteral("Sending notes.txt"));
        QVERIFY(running->findChild<QWidget *>(QStringLiteral("rcTransferCancel")));
        // A second file while one is running: refused as busy, hidden with Hide.
        const TransferPtr busy = parent.send(QStringLiteral("more.txt"), 1, ByteStream::fromBytes("x"));
        // The refusal is there as soon as send() returns, so nothing is waited for.
        QCOMPARE(TransferTile::mainText(*busy), QStringLiteral("Another file is transferring, try again."));
        QVERIFY(tileOf(busy)->findChild<QWidget *>(QStringLiteral("rcTransferDismiss")));
        QVERIFY(waitUntil([&] { return sent->state() == TransferState::Done; }));
        QCOMPARE(TransferTile::detailText(*sent), QStringLiteral("Your child's computer received the file."));
        // A finished transfer has no bar at all, so the lookup gives null. The temporary tile
        // lives until the end of this statement.
        QVERIFY(!progress(tileOf(sent).get()));

        // Received: an empty file still being written shows an indeterminate bar.
        child.send(QStringLiteral("photo.png"), 0, ByteStream::fromBytes({}));
        // The list is tested for being empty first, as last() on an empty list is not allowed.
        QVERIFY(waitUntil([&] { return !parentSide.isEmpty() && parentSide.last()->dir() == TransferDir::Incoming; }));
        const TransferPtr incoming = parentSide.last();
        QVERIFY(incoming->isRunning());
        // In Qt a progress bar whose minimum and maximum are both 0 shows a busy indicator. With 0
        // bytes in all there is no percentage to give.
        QCOMPARE(progress(tileOf(incoming).get())->maximum(), 0);
        // Writing and closing may be held back at different moments, so each pass completes what
        // has gathered since the last one.
        QVERIFY(waitUntil([&] {
            if (deferred)
                deferred->completeAll();
            return incoming->state() == TransferState::Done;
        }));
        auto done = tileOf(incoming);
        QCOMPARE(TransferTile::mainText(*incoming), QStringLiteral("Received photo.png"));
        QCOMPARE(TransferTile::detailText(*incoming), QStringLiteral("Saved to: /home/parent/Downloads/photo.png"));
        QVERIFY(done->findChild<QWidget *>(QStringLiteral("rcOpenFolder")));
        QVERIFY(done->findChild<QWidget *>(QStringLiteral("rcOpenFile")));
        // The finished transfer gives way to the later one; a single tile is shown.
        QCOMPARE(shownTransfers({ sent, busy }), QList<TransferPtr> { busy });
        // Both links are closed while the lists and lambdas they call back into still exist.
        parent.close();
        child.close();
    }

    // Every frame the child's video brings reaches the screen, not only the
    // first: stamped frames go to the session's renderer one after the other,
    // and each one's stamp is read back from what the window shows.
    void pictureFollowsEveryFrame()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        FakeEngine engine;
        RemoteController rc(rtc::SessionContext { *h.store, h.clock, engine }, *h.device(QStringLiteral("d-pc")));
        rc.start();
        settle();
        h.live(rcMessage("started", { { "deviceId", "d-pc" }, { "sid", "s1" }, { "ice", Json::array() } }));
        settle();
        // The peer comes with the "started" message; without it the next line would follow a null
        // pointer.
        QVERIFY(engine.lastPeer());
        media::VideoFrames *frames = engine.lastPeer()->sendChildVideo();
        QCOMPARE(rc.phase(), RcPhase::Connected);

        // Wide enough for the whole stamp with 40 pixels to spare. The view gets the same size, so
        // the picture is not scaled and the stamp's cells stay readable.
        const QSize size(fake::StampCells * fake::StampCell + 40, 480);
        auto stamped = [&](quint32 n) {
            QImage image(size, QImage::Format_RGB32);
            image.fill(QColor(0x30, 0x50, 0x70));
            // Number and time both change with n, so a picture left over from an earlier frame
            // cannot pass for the new one.
            fake::drawFrameStamp(image, { 1767225600000 + n, n });
            return image;
        };
        RemoteVideo view(rc);
        view.resize(size);
        view.show();
        // Before the window is exposed there is nothing on the screen to grab.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Reads the window from the screen. QWidget::grab() would render the widget again and so
        // show a new frame even if no repaint had been requested.
        auto shown = [&]() -> std::optional<fake::FrameStamp> {
            const QPixmap grabbed = view.screen()->grabWindow(view.winId());
            return fake::readFrameStamp(grabbed.toImage().convertToFormat(QImage::Format_RGB32));
        };
        // A frame is presented only after the one before it was seen, so a frame that never
        // reached the screen cannot be covered up by the next.
        for (quint32 n = 1; n <= 5; ++n) {
            frames->present(stamped(n));
            QVERIFY2(waitUntil([&] { return shown() && shown()->frame == n; }, 5000),
                qPrintable(QStringLiteral("frame %1 on screen").arg(n)));
        }
        rc.dispose();
    }

    // A connected session keeps the waiting panel up until the child's first
    // picture is here (no empty or half-drawn picture in between), and the
    // first thing the picture paints is that frame.
    void waitingPanelUntilTheFirstPicture()
    {
        ConnectedPage page;
        RemoteScreen *screen = page.screen;
        QCOMPARE(screen->controller()->phase(), RcPhase::Connected);
        auto *status = screen->findChild<QWidget *>(QStringLiteral("rcStatus"));
        QVERIFY(status && status->isVisible());
        QCOMPARE(status->findChild<QLabel *>(QStringLiteral("rcStatusTitle"))->text(),
            l10n::texts().rcWaiting(page.h.device(QStringLiteral("d-pc"))->childName));
        // The picture widget does not exist yet, which is stronger than being hidden: there is
        // nothing that could paint an empty frame.
        QVERIFY(!screen->findChild<RemoteVideo *>());

        // Installed before the frame is presented, so the very first paint is caught.
        FirstPaint firstPaint;
        QImage picture(fake::StampCells * fake::StampCell + 40, 480, QImage::Format_RGB32);
        picture.fill(QColor(0x30, 0x50, 0x70));
        fake::drawFrameStamp(picture, { 1767225600000, 7 });
        page.frames->present(picture);
        QVERIFY(waitUntil([&] { return firstPaint.image.has_value(); }, 5000));
        const auto stamp = fake::readFrameStamp(*firstPaint.image);
        QVERIFY(stamp);
        // The number ties the painted image to the frame presented above.
        QCOMPARE(stamp->frame, 7u);
        // The panel has left the page; a hidden one would still be found.
        QVERIFY(!screen->findChild<QWidget *>(QStringLiteral("rcStatus")));
    }

    // The same against the stand-in's child on 127.0.0.1: the first picture
    // a new session paints is a whole frame of the child's screen.
    void firstPaintedPictureIsWhole()
    {
        LiveCall live;
        // In place before the screen is built, because the live session may bring its picture at
        // any time after that.
        FirstPaint firstPaint;
        RemoteScreen screen(rtc::SessionContext::of(*live.store), live.device);
        screen.resize(1000, 700);
        screen.show();
        QVERIFY(waitUntil([&] { return firstPaint.image.has_value(); }, 20000));
        // The stamp can be read only if the part of the picture that holds it arrived intact.
        QVERIFY(fake::readFrameStamp(*firstPaint.image));
        // The session is ended and waited for while the service behind it still runs.
        run(screen.controller()->end());
    }

    // "Paste to child" puts the parent's clipboard on the child's and says
    // what went.
    void pasteToChildIsConfirmed()
    {
        ConnectedPage page;
        RemoteScreen *screen = page.screen;
        FakeEngine &engine = page.engine;
        QCOMPARE(screen->controller()->phase(), RcPhase::Connected);
        QStringList atChild;
        // Listens on the child's end of the control channel before anything is pasted, so the
        // first message recorded is the first one sent.
        QObject::connect(engine.lastPeer()->childEnds.value(QStringLiteral("ctl")), &DataChannel::textReceived,
            [&atChild](const QString &text) { atChild << text; });
        // The page reads the real clipboard, so the text is put there and not into a callback as
        // in the other tests.
        QGuiApplication::clipboard()->setText(QStringLiteral("homework page 12"));
        screen->findChild<QAbstractButton *>(QStringLiteral("rcMoreMenu"))->click();
        QMenu *menu = nullptr;
        // The menu is made after the click has been handled, so it is looked for repeatedly, and
        // the pointer is kept from the pass that finds it.
        QVERIFY(waitUntil([&] { return (menu = screen->findChild<QMenu *>()) != nullptr; }));
        QAction *paste = menu->findChild<QAction *>(QStringLiteral("rcMenu_paste"));
        QVERIFY(paste);
        paste->trigger();
        QVERIFY(waitUntil([&] { return currentSnackBar(screen) != nullptr; }));
        // The message quotes the text that went, in curly quotes, where other messages have a
        // file's name.
        QCOMPARE(currentSnackBar(screen)->findChild<QLabel *>()->text(),
            rk("sent", { { QStringLiteral("name"), QStringLiteral("“homework page 12”") } }));
        // The toast stands above the keys and the typing row, not over them.
        settle();
        auto *typing = screen->findChild<TypeRow *>();
        QVERIFY(typing && typing->isVisibleTo(screen));
        // Both rectangles are mapped to the navigator; in their own parents' coordinates they
        // could not be compared.
        const QRect toast(currentSnackBar(screen)->mapTo(&page.nav, QPoint(0, 0)), currentSnackBar(screen)->size());
        // The parent of the typing row also holds the keys, so its rectangle covers both.
        QWidget *keys = typing->parentWidget();
        const QRect bar(keys->mapTo(&page.nav, QPoint(0, 0)), keys->size());
        QVERIFY2(!toast.intersects(bar),
            qPrintable(QStringLiteral("toast %1,%2 %3×%4 over the keys at %5")
                           .arg(toast.x())
                           .arg(toast.y())
                           .arg(toast.width())
                           .arg(toast.height())
                           .arg(bar.y())));
        QVERIFY(waitUntil([&] { return !atChild.isEmpty(); }));
        QCOMPARE(atChild.first(), QStringLiteral(R"({"t":"clip","text":"homework page 12"})"));
    }

    // Keys and the mouse over the picture, as the child receives them.
    void videoInput()
    {
        Wired w;
        RemoteVideo video(*w.rc);
        // The square view leaves bands above and below the picture, which the mouse part of this
        // test needs.
        video.resize(1000, 1000);
        video.show();
        // A plain letter goes out as text, while Return and letters with a modifier go out as
        // named keys.
        QTest::keyClick(&video, Qt::Key_A);
        QTest::keyClick(&video, Qt::Key_Return);
        QTest::keyClick(&video, Qt::Key_Z, Qt::ControlModifier);
        // With meta held too, this V is an ordinary key press: it is sent at once, with no wait
        // for the clipboard.
        QTest::keyClick(&video, Qt::Key_V, Qt::ControlModifier | Qt::MetaModifier);
        QCOMPARE(w.sent(),
            QStringList({ R"({"t":"txt","s":"a"})", R"({"t":"k","k":"Enter"})", R"({"t":"k","k":"z","mods":["ctrl"]})",
                R"({"t":"k","k":"v","mods":["ctrl","meta"]})" }));
        // Ctrl+V: the clipboard first, the press after it.
        QTest::keyClick(&video, Qt::Key_V, Qt::ControlModifier);
        // Nothing yet: the press waits on the clock, so that the child has the new clipboard
        // before it pastes.
        QCOMPARE(w.sent(), QStringList {});
        w.h.clock.advance(RemoteController::PasteSettleMs);
        QCOMPARE(w.sent(), QStringList { R"({"t":"k","k":"v","mods":["ctrl"]})" });
        // Until the child's size is known the picture is 16:9: (500, 100) is in
        // the band above it, so the press sends nothing; the release goes
        // where the pointer last was over the picture.
        QTest::mouseMove(&video, QPoint(250, 500));
        QTest::mousePress(&video, Qt::LeftButton, {}, QPoint(500, 100));
        QTest::mouseRelease(&video, Qt::LeftButton, {}, QPoint(500, 100));
        QCOMPARE(w.sent(), QStringList { R"({"t":"b","b":0,"down":false,"x":0.25,"y":0.5})" });
    }

    void menuItems()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        // The order counts as well, since the lists are compared item by item. The second device
        // is offered no commands.
        QCOMPARE(remoteMenuItems(*h.device(QStringLiteral("d-pc"))),
            QStringList({ "send", "get", "paste", "sas", "restart" }));
        QCOMPARE(remoteMenuItems(*h.device(QStringLiteral("d-tab"))), QStringList {});
    }

    void statusTitles_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("retry");
        QTest::newRow("offline") << 409 << "The computer is off or offline" << true;
        // Trying again would not change the access, so this is the one row without a retry.
        QTest::newRow("view-only") << 403 << "You have view-only access, so you can't control this computer." << false;
        // Stands for any code without a sentence of its own.
        QTest::newRow("other") << 500 << "Couldn't connect to the computer. Try again later." << true;
    }
    void statusTitles()
    {
        QFETCH(int, code);
        QFETCH(QString, title);
        QFETCH(bool, retry);
        Wired w;
        w.rc->start();
        settle();
        QCOMPARE(statusTitle(*w.rc, QStringLiteral("An")), QStringLiteral("Starting remote control..."));
        // The refusal comes before a session exists, so it names the device and has no sid.
        w.h.live(Json { { "t", "rc" }, { "op", "error" }, { "deviceId", "d-pc" }, { "code", code } });
        settle();
        QCOMPARE(statusTitle(*w.rc, QStringLiteral("An")), title);
        QCOMPARE(statusOffersRetry(*w.rc), retry);
        StatusPanel panel(*w.rc, QStringLiteral("An"), [] {});
        // Without a retry the button is not made at all.
        QCOMPARE(bool(panel.findChild<QPushButton *>(QStringLiteral("rcRetry"))), retry);
        QVERIFY(panel.findChild<QWidget *>(QStringLiteral("rcIconFailed")));
    }

    void macNotice()
    {
        Wired w("c-mac");
        // Sent from the child's end of the control channel: the screen may be seen, but "ax" is
        // refused. Two lines follow from that, one for the refusal and one for a stale permission.
        w.ctl.second()->sendText(QStringLiteral(R"({"t":"perm","screen":true,"ax":false})"));
        w.ctl.deliverAll();
        QCOMPARE(
            macPermLines(*w.rc), QStringList({ rck(QStringLiteral("mac.noAx")), rck(QStringLiteral("mac.stale")) }));
        // The child's desktop name picks the notice; these two names have sentences of their own.
        QCOMPARE(deskNotice(QStringLiteral("UAC-Desktop")), rck(QStringLiteral("onUac")));
        QCOMPARE(deskNotice(QStringLiteral("Winlogon")), rck(QStringLiteral("onLock")));
    }

    void texts()
    {
        useLanguage(QStringLiteral("de"));
        QCOMPARE(rck(QStringLiteral("keys")), QStringLiteral("Tastatur"));
        QCOMPARE(rck(QStringLiteral("screen")), QStringLiteral("Bildschirm"));
        // An unknown key comes back as it is, so a missing text is visible on the page and not
        // blank.
        QCOMPARE(rck(QStringLiteral("no.such.key")), QStringLiteral("no.such.key"));
        // The lookup leaves the placeholder alone; filling in the name is a separate step.
        QCOMPARE(rck(QStringLiteral("sending")), QStringLiteral("Sende {name}"));
        useLanguage(QStringLiteral("en"));
        // Every language has the page's own keys.
        for (const QString &language : rcTexts().keys())
            for (const char *key : { "sendFile", "restartAsk", "a.locked", "rc.noA11yHint", "childSavedAt" })
                QVERIFY2(rcTexts().value(language).contains(QString::fromLatin1(key)),
                    qPrintable(language + QLatin1Char(' ') + QString::fromLatin1(key)));
    }

    void historyFigures_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("1023") << "en" << qint64(1023) << "1023 B";
        // The unit is chosen from the byte count before rounding. 1048575 is below 1048576, so it
        // stays in KB, and 1023.999 is rounded to 1024.
        QTest::newRow("just under a MiB") << "en" << qint64(1048575) << "1024 KB";
        QTest::newRow("a MiB") << "en" << qint64(1048576) << "1.0 MB";
        QTest::newRow("a GiB") << "en" << qint64(1073741824) << "1.0 GB";
        // 1572864 / 1048576 = 1.5, written with the decimal comma of the language.
        QTest::newRow("a MiB in Vietnamese") << "vi" << qint64(1572864) << "1,5 MB";
    }
    void historyFigures()
    {
        QFETCH(QString, language);
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        useLanguage(language);
        QCOMPARE(shortBytes(bytes), text);
        useLanguage(QStringLiteral("en"));
    }

    // A session's kind reads as words: the texts' own, or for a kind they do
    // not know yet its word, never the key.
    void historyKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("control") << "control"
                                 << "Remote control";
        QTest::newRow("files") << "files"
                               << "Get files";
        // A kind without a text is shown as its own word with a capital letter.
        QTest::newRow("not in the texts") << "whiteboard"
                                          << "Whiteboard";
        // An entry that gives no kind counts as remote control.
        QTest::newRow("none") << ""
                              << "Remote control";
    }
    void historyKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        QCOMPARE(sessionKindName(kind), shown);
    }

    // Each kind of session shows its own icon on its row: a call a call's.
    void historyKindIcons()
    {
        QCOMPARE(sessionKindGlyph(QStringLiteral("call")), glyph(CallIcon::call));
        QCOMPARE(sessionKindGlyph(QStringLiteral("camera")), Glyph(RemoteIcon::camera));
        QCOMPARE(sessionKindGlyph(QStringLiteral("control")), Glyph(RemoteIcon::screenShare));
        // An unknown kind falls back to the screen icon, so a row is never without one.
        QCOMPARE(sessionKindGlyph(QStringLiteral("whiteboard")), Glyph(RemoteIcon::screenShare));
    }

    // A row's date is written as the interface language writes dates, with
    // ASCII digits: never the system's language ("15 Jun 2026"); and it shows
    // whole, also on a narrow window beside "Couldn't connect".
    void historyDatesFollowTheLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("date");
        QTest::newRow("vi") << "vi"
                            << "15/06/2026";
        QTest::newRow("de") << "de"
                            << "15.06.26";
        // The Arabic format puts an invisible right-to-left mark after the day and after the
        // month. They are part of the text and have to match too.
        QTest::newRow("ar") << "ar"
                            << "15\u200F/6\u200F/2026";
        QTest::newRow("ja") << "ja"
                            << "2026/06/15";
        // Day before month, as the English texts and the day strip write it.
        QTest::newRow("en") << "en"
                            << "15/06/2026";
    }
    void historyDatesFollowTheLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, date);
        Harness h;
        // Set before the page is built, so that its texts and dates are made in this language from
        // the start.
        useLanguage(language);
        h.serve("full.json");
        h.load();
        // There is no connectedAt, which puts "Couldn't connect" on the row. The start at noon UTC
        // keeps the date on 15 June in time zones less than twelve hours ahead.
        h.service->control().answer(QStringLiteral("/v1/devices/d-pc/remote-sessions"), 200,
            R"([{"id":"r1","parentName":"Lan","startedAt":"2026-06-15T12:00:00Z","endedAt":"2026-06-15T12:01:00Z",)"
            R"("kind":"call","files":[]}])",
            "GET");
        Navigator nav;
        nav.resize(420, 700); // narrow, beside "Couldn't connect"
        nav.setRootPage(new QWidget);
        nav.pushPage(new RemoteHistoryScreen(*h.store, *h.device(QStringLiteral("d-pc"))));
        QLabel *when = nullptr;
        // The list is loaded asynchronously, so the label exists only once the answer is in.
        QVERIFY(waitUntil([&] { return when = nav.findChild<QLabel *>(QStringLiteral("rcHistoryKind")); }));
        nav.show();
        settle();
        const QString shown = when->text();
        // Text can be cut in two ways: shortened with an ellipsis, or wrapped onto more lines than
        // the label is high. One pixel is allowed for rounding.
        const bool whole
            = !static_cast<Label *>(when)->isElided() && when->heightForWidth(when->width()) <= when->height() + 1;
        // Restored before the checks, because a failing QVERIFY2 leaves the function at once.
        useLanguage(QStringLiteral("en"));
        QVERIFY2(shown.contains(date), qPrintable(shown));
        QVERIFY2(whole, qPrintable(shown));
    }

    void historyDurations()
    {
        // Counted from the connection, not from the start: 21 - 1 = 20 seconds. Anything under a
        // minute still shows as 1.
        QCOMPARE(sessionDuration(sessionLog(1000, 21'000)), shortMinutes(1));
        QCOMPARE(sessionDuration(sessionLog(std::nullopt, 5000)), l10n::texts().rcNotConnected());
        QCOMPARE(sessionDuration(sessionLog(1000, std::nullopt)), l10n::texts().rcOngoing());
        // 60 minutes and 59 seconds give 60: whole minutes, rounded down.
        QCOMPARE(sessionDuration(sessionLog(0, 3'600'000 + 59'000)), shortMinutes(60));
    }

    // "rcLog" of this device reloads the list; another device's does not.
    void historyReloads()
    {
        Harness h;
        h.serve("full.json");
        h.load();
        h.service->control().answer(QStringLiteral("/v1/devices/d-pc/remote-sessions"), 200,
            R"([{"id":"r1","parentName":"Lan","startedAt":"2026-01-01T08:00:00Z","kind":"control","files":[]}])",
            "GET");
        Navigator nav;
        nav.resize(600, 700);
        nav.setRootPage(new QWidget);
        auto *page = new RemoteHistoryScreen(*h.store, *h.device(QStringLiteral("d-pc")));
        nav.pushPage(page);
        QVERIFY(waitUntil([&] { return page->findChild<QWidget *>(QStringLiteral("rcHistoryRow")); }));
        // Opening the page loads once; this is the base for the two counts below.
        QCOMPARE(page->loadCount(), 1);
        h.live(Json { { "t", "rcLog" }, { "deviceId", "a-pc" } });
        // Gives a wrong reload time to happen before the count is checked.
        settle();
        QCOMPARE(page->loadCount(), 1);
        h.live(Json { { "t", "rcLog" }, { "deviceId", "d-pc" } });
        settle();
        QCOMPARE(page->loadCount(), 2);
    }

    void gallery_data() { addGalleryLooks(); }
    // Each look runs a session of its own against a local service and saves a picture at each
    // stage, in a folder below the working directory. The checks on the way guard the layout; the
    // pictures are for looking at.
    void gallery()
    {
        QFETCH(int, brightness);
        QFETCH(QString, language);
        QFETCH(int, width);
        useLanguage(language);
        // Changing the language does not turn the layout round for this test, so the direction is
        // set here as well.
        QGuiApplication::setLayoutDirection(language == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
        ThemeController::instance().setBrightness(Brightness(brightness));
        const QString dir = QStringLiteral("remote_gallery");
        QDir().mkpath(dir);
        const QString suffix
            = QStringLiteral("%1-%2-%3.png")
                  .arg(language, brightness == int(Brightness::dark) ? QStringLiteral("dark") : QStringLiteral("light"))
                  .arg(width);
        const int height = width > 800 ? 760 : 820;
        media::setLoopbackOnly(true);
        fake::FakeService::Options options;
        options.simulate = false;
        fake::FakeService service(options);
        QVERIFY(service.listen());
        Api api(service.baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        FamilyStore store(api);
        run(store.load());
        Device pc;
        for (const Device &d : store.devices())
            if (d.id == QLatin1String("dev-an-pc"))
                pc = d;
        Navigator nav;
        nav.resize(width, height);
        nav.setRootPage(new QWidget);
        nav.show();
        auto *screen = new RemoteScreen(rtc::SessionContext::of(store), pc);
        nav.pushPage(screen);
        // A short fixed wait, so that the page is painted but still starting when it is grabbed.
        QTest::qWait(100);
        nav.grab().save(dir + QStringLiteral("/starting-") + suffix);
        // Being connected is not enough for the picture; the size shows that video has arrived.
        QVERIFY(waitUntil(
            [&] { return screen->controller()->phase() == RcPhase::Connected && screen->controller()->videoSize(); },
            20000));
        // The channel may open later than the video, and the file needs it.
        QVERIFY(waitUntil(
            [&] { return screen->controller()->ctlChannel() && screen->controller()->ctlChannel()->isOpen(); }, 10000));
        // A long name with accents, to show how the tile copes with its text.
        screen->controller()->sendFile(
            QStringLiteral("Bài tập về nhà - tuần 12.pdf"), 200'000, ByteStream::fromBytes(QByteArray(200'000, 'x')));
        // Waits only for the transfer to stop running; how it ended is not checked here.
        QVERIFY(waitUntil(
            [&] {
                return !screen->controller()->transfers().isEmpty()
                    && !screen->controller()->transfers().first()->isRunning();
            },
            20000));
        // Held modifiers make the key bar show its note in the saved picture.
        screen->controller()->setStickyMods({ QStringLiteral("ctrl"), QStringLiteral("shift") });
        QTest::qWait(300);
        screen->refreshNow();
        QTest::qWait(100);
        nav.grab().save(dir + QStringLiteral("/connected-") + suffix);
        int tiles = 0;
        // A tile squeezed to 30 pixels or less does not count, so this also fails if the tile is
        // there but has collapsed.
        for (QWidget *tile : screen->findChildren<QWidget *>(QStringLiteral("rcTransferTile")))
            tiles += tile->isVisibleTo(screen) && tile->height() > 30 ? 1 : 0;
        QCOMPARE(tiles, 1);
        // Compared with an empty list, so that a failure prints the texts that were cut off.
        QCOMPARE(clippedTexts(screen), QStringList {});
        screen->setFull(true);
        QTest::qWait(150);
        nav.grab().save(dir + QStringLiteral("/full-") + suffix);
        screen->setFull(false);
        // Waited for, so that the next picture shows the ended state; the history opened below
        // needs the finished session too.
        run(screen->controller()->end());
        screen->refreshNow();
        QTest::qWait(100);
        nav.grab().save(dir + QStringLiteral("/ended-") + suffix);

        auto *history = new RemoteHistoryScreen(store, pc);
        nav.pushPage(history);
        QVERIFY(waitUntil([&] { return history->findChild<QWidget *>(QStringLiteral("rcHistoryRow")); }));
        QTest::qWait(350);
        nav.grab().save(dir + QStringLiteral("/history-") + suffix);

        // Back to the common settings, for the next look and the tests after it.
        ThemeController::instance().setBrightness(Brightness::light);
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        useLanguage(QStringLiteral("en"));
    }
};

HVT_TEST_MAIN(TestRemoteScreen)
#include "test_remote_screen.moc"
