// A whole remote-control session against the stand-in's child peer on
// 127.0.0.1: the first frame and its size, input JSON on its channels, a file
// each way over the file link, the clipboard both ways without an echo, and
// the session logged in the history when it ends.

#include "child_remote.h"
#include "fake_service.h"
#include "frame_stamp.h"
#include "media/ice_config.h"
#include "media/video_frames.h"
#include "net/api.h"
#include "net/family_records.h"
#include "net/family_store.h"
#include "peer_json.h"
#include "relay.h"
#include "remote/remote_controller.h"
#include "test_family_store_support.h"
#include "test_main.h"
#include "test_media_support.h"
#include "transfer_sink.h"

#include <QtTest>

using namespace hvt;
using namespace hvt::remote;
using namespace hvt::testing;

namespace {

// Keeps what it was given where the test can read it after the link let go.
class KeptSink final : public TransferSink {
public:
    // The array belongs to the caller and must outlive the sink, because add() writes straight
    // into it.
    explicit KeptSink(QByteArray *out)
        : m_out(out)
    {
    }
    void add(const QByteArray &bytes, std::function<void(bool ok)> done) override
    {
        *m_out += bytes;
        // Reports success before add() returns, so no chunk is ever left pending.
        done(true);
    }
    void close(std::function<void(bool ok, std::optional<QString> path)> done) override
    {
        // A fixed path whatever the name, as nothing goes to disk here.
        done(true, QStringLiteral("/downloads/file"));
    }
    void abort(std::function<void()> done) override { done(); }

private:
    QByteArray *m_out;
};

// Members are destroyed in reverse order: the controller first, then the clipboard and the
// received files its callbacks reach through this, then the store, the Api it refers to, and last
// the service.
struct LiveRemote {
    explicit LiveRemote(const QString &deviceId = QStringLiteral("dev-an-pc"))
    {
        media::setLoopbackOnly(true);
        fake::FakeService::Options options;
        options.simulate = false;
        service = std::make_unique<fake::FakeService>(options);
        // QVERIFY would only leave the constructor and let the test run on with half a fixture, so
        // a failure to listen ends the process.
        if (!service->listen())
            qFatal("the stand-in service cannot listen");
        api = std::make_unique<Api>(
            service->baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        store = std::make_unique<FamilyStore>(*api);
        // The load has to finish before devices() is read below. If no id matches, device stays
        // default-constructed.
        run(store->load());
        for (const Device &d : store->devices())
            if (d.id == deviceId)
                device = d;
        RemoteEnvironment env;
        env.readClipboard = [this] { return clipboard; };
        env.writeClipboard = [this](const QString &text) {
            clipboard = text;
            written << text;
        };
        // A std::map keeps its values in place when other names are added, so the pointer handed
        // to a sink stays good. Two files of the same name would be appended to one array.
        env.openSink = [this](const QString &name) -> std::unique_ptr<TransferSink> {
            return std::make_unique<KeptSink>(&received[name]);
        };
        rc = std::make_unique<RemoteController>(rtc::SessionContext::of(*store), device, env);
        // Connected before any test calls start(), so the child's ready signal cannot be missed.
        QObject::connect(
            &service->relay(), &fake::RelayArea::remoteChildReady, [this](const QString &sid) { this->sid = sid; });
    }
    ~LiveRemote()
    {
        // The session is closed while everything the callbacks use still exists.
        if (rc)
            rc->dispose();
    }
    // Null until the relay has announced the child and sid is known.
    fake::RemoteChild *child() const { return sid.isEmpty() ? nullptr : service->relay().remoteChild(sid); }
    // Each channel is tested for null before isOpen(), since this is polled while the session is
    // still being set up.
    bool linkOpen() const
    {
        return rc->phase() == RcPhase::Connected && rc->inputChannel() && rc->inputChannel()->isOpen()
            && rc->moveChannel() && rc->moveChannel()->isOpen() && rc->ctlChannel() && rc->ctlChannel()->isOpen()
            && child();
    }

    std::unique_ptr<fake::FakeService> service;
    std::unique_ptr<Api> api;
    std::unique_ptr<FamilyStore> store;
    Device device;
    std::optional<QString> clipboard;
    QStringList written;
    std::map<QString, QByteArray> received;
    std::unique_ptr<RemoteController> rc;
    QString sid;
};

} // namespace

class TestRemoteLoopback : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // One session runs through all the steps, so the counts below build on each other: five
    // events, then one transfer, then two.
    void wholeSession()
    {
        LiveRemote s;
        s.rc->start();
        QVERIFY(waitUntil([&] { return s.linkOpen(); }, 20000));
        // The first frame: its size and the child's stamp read back.
        QVERIFY(waitUntil([&] { return s.rc->videoSize().has_value(); }, 10000));
        QCOMPARE(*s.rc->videoSize(), QSize(960, 540));
        QVERIFY(s.rc->renderer());
        // A size alone does not prove that a picture came through; a readable stamp does.
        QVERIFY(waitUntil([&] { return fake::readFrameStamp(s.rc->renderer()->frame()).has_value(); }, 10000));
        // The child reported its two displays.
        QVERIFY(waitUntil([&] { return s.rc->screens().size() == 2; }));

        // Input on its channels, as the child reads it.
        s.rc->input(PointerMove(0.5, 0.25));
        s.rc->input(PointerButton(0, true, 0.5, 0.25));
        s.rc->input(PointerButton(0, false, 0.5, 0.25));
        s.rc->input(TypeText(QStringLiteral("héllo")));
        s.rc->input(KeyPress(QStringLiteral("Enter")));
        // One move and four other events make five. With >= a surplus event shows up in the
        // comparisons below and not as a timeout.
        QVERIFY(waitUntil([&] { return s.child()->events().size() >= 5; }));
        // The two channels are separate streams: order holds within each.
        QStringList moves;
        QStringList inputs;
        for (const auto &e : s.child()->events())
            (e.channel == QLatin1String("move") ? moves : inputs) << QString::fromUtf8(json::dump(e.event));
        QCOMPARE(moves, QStringList { R"({"t":"m","x":0.5,"y":0.25})" });
        QCOMPARE(inputs,
            QStringList(
                { R"({"t":"b","b":0,"down":true,"x":0.5,"y":0.25})", R"({"t":"b","b":0,"down":false,"x":0.5,"y":0.25})",
                    R"({"t":"txt","s":"héllo"})", R"({"t":"k","k":"Enter"})" }));

        // The clipboard both ways: the child's echo of the parent's text does
        // not come back to the parent's clipboard; its own copy does.
        s.clipboard = QStringLiteral("a link from the parent");
        s.rc->pasteToChild();
        QVERIFY(waitUntil([&] { return s.child()->clipboard() == QLatin1String("a link from the parent"); }));
        // An echo that should not come cannot be waited for, so it gets time to arrive before
        // written is checked.
        QTest::qWait(200);
        QCOMPARE(s.written, QStringList {});
        // Ctrl+C makes the child copy a text of its own, which then has to reach writeClipboard.
        s.rc->input(KeyPress(QStringLiteral("c"), { QStringLiteral("ctrl") }));
        QVERIFY(waitUntil([&] { return !s.written.isEmpty(); }));
        QCOMPARE(s.written, QStringList { QStringLiteral("Copied on Minh An's computer") });

        // A file each way.
        const QByteArray bytes = randomBytes(300 * 1024 + 7);
        // 307207 bytes is no multiple of 1024, so the transfer does not end on a round block.
        s.rc->sendFile(QStringLiteral("notes.bin"), bytes.size(), ByteStream::fromBytes(bytes));
        QVERIFY(waitUntil([&] { return s.child()->received().contains(QStringLiteral("notes.bin")); }, 20000));
        QCOMPARE(s.child()->received().value(QStringLiteral("notes.bin")), bytes);
        // The child holds the bytes before the parent hears of it, so Done needs its own wait.
        QVERIFY(waitUntil(
            [&] { return !s.rc->transfers().isEmpty() && s.rc->transfers().first()->state() == TransferState::Done; }));
        // The path is the one the child reports, on the child's computer.
        QCOMPARE(s.rc->transfers().first()->path().value_or(QString()),
            QStringLiteral("C:\\Users\\Minh An\\Downloads\\notes.bin"));
        s.rc->requestChildFile();
        // The size is checked first: until the second transfer is listed, last() is still the sent
        // file, which is already Done.
        QVERIFY(waitUntil(
            [&] { return s.rc->transfers().size() == 2 && s.rc->transfers().last()->state() == TransferState::Done; },
            20000));
        QCOMPARE(s.rc->transfers().last()->dir(), TransferDir::Incoming);
        // Only incoming files go through openSink. The size is compared before the lookup below,
        // because operator[] would add a missing name.
        QCOMPARE(s.received.size(), size_t(1));
        QCOMPARE(s.received[QString::fromLatin1(fake::RemoteChild::demoFileName)], fake::RemoteChild::demoFile());

        // The end is logged: "rcLog" arrives, and the history holds the session.
        int logs = 0;
        // Listening starts before end(), or the event could pass unseen.
        auto sub = s.store->remoteEvents().listen(s.store.get(), [&](const Json &e) {
            if (json::textIfString(e, "t") == QLatin1String("rcLog"))
                ++logs;
        });
        run(s.rc->end());
        QCOMPARE(s.rc->phase(), RcPhase::Ended);
        QVERIFY(waitUntil([&] { return logs == 1; }));
        // Asked for once the event has come, when the service has logged the session.
        const QList<RemoteSessionLog> history = run(s.store->historyOps().remoteSessions(s.device));
        QVERIFY(!history.isEmpty());
        QCOMPARE(history.first().kind, QStringLiteral("control"));
        QVERIFY(history.first().connectedAt.has_value());
        // Two transfers were made, but the record is expected to list just the file that was sent.
        QCOMPARE(history.first().files.size(), 1);
        QCOMPARE(history.first().files.first().name, QStringLiteral("notes.bin"));
    }

private:
    // Despite its name the content is the same on each run, so a failure repeats. The bytes start
    // 7, 138, 13 (2 * 131 + 7 = 269, less 256).
    static QByteArray randomBytes(qsizetype size)
    {
        QByteArray out(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            out[i] = char((i * 131 + 7) & 0xFF);
        return out;
    }
};

// The class has Q_OBJECT in a .cpp file, so its generated .moc has to be included after it.
HVT_TEST_MAIN(TestRemoteLoopback)
#include "test_remote_loopback.moc"
