// A child that goes away in the middle of a session, against the stand-in on
// 127.0.0.1 with real peers: every session kind notices it within ten
// seconds and says so in its own words, and a file that was arriving ends as
// failed with nothing left under a temporary name.

#include "test_call_live.h"
#include "test_files_support.h"
#include "test_main.h"

#include "call/call_screen.h"
#include "camera/camera_screen.h"
#include "files/files_screen.h"
#include "group_calls.h"
#include "groups/group_call_screen.h"
#include "kit/navigator.h"
#include "l10n/catalogue.h"
#include "net/group_store.h"
#include "remote/remote_controller.h"
#include "remote/remote_screen.h"
#include "remote/remote_status.h"
#include "rtc/talk_session.h"
#include "talk/chat_screen.h"

#include <QDirIterator>
#include <QLabel>
#include <QtTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

constexpr int NoticedWithinMs = 10'000;

// The session's relay id on the stand-in, once it started.
QString onlySession(fake::FakeService &service)
{
    const QStringList ids = service.relay().sessionIds();
    return ids.size() == 1 ? ids.first() : QString();
}

// Files under the save folder whose name says they are not complete.
QStringList partialFiles(const QString &folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".part")))
            out << path;
    }
    return out;
}

// The child's end of each kind, with the page the parent looks at.
struct Seen {
    QString reason;
    QString text;
};

// The files page of a child with a 400 MB video, its download under way.
void downloadInFlight(Live &live, Navigator &nav, files::FilesScreen *&page)
{
    QDir(live.childRoot.path()).mkpath(QStringLiteral("Videos"));
    QFile big(live.childRoot.filePath(QStringLiteral("Videos/holiday.mov")));
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(400LL * 1024 * 1024));
    big.close();
    live.service->relay().setFiles(PhoneId, std::make_shared<fake::DiskFiles>(live.childRoot.path()));
    page = new files::FilesScreen(rtc::SessionContext::of(*live.store), live.device);
    nav.pushPage(page);
    FilesController *c = page->controller();
    QVERIFY(waitUntil([&] { return c->phase() == FilesPhase::Connected; }, 30000));
    const FsListing videos = run(c->list(QStringLiteral("/Videos")));
    c->get(entryIn(videos, QStringLiteral("holiday.mov")));
    QVERIFY(waitUntil([&] { return !c->transfers().isEmpty() && c->transfers().first()->bytes() > 0; }, 30000));
}

} // namespace

class TestSessionLiveness : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        l10n::setCurrentLanguage(QStringLiteral("en"));
        media::setLoopbackOnly(true);
        media::setDeviceMode(media::DeviceMode::Test);
    }

    // The child's device goes (no end, its peer stops, the service reports
    // it offline): each kind ends with its reason and its page's text.
    void childGoesAway_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("text");
        QTest::newRow("remote control") << "remote"
                                        << "offline"
                                        << "The computer is off or offline";
        QTest::newRow("call") << "call"
                              << "network"
                              << "The connection between the devices was lost.";
        QTest::newRow("camera") << "camera"
                                << "offline"
                                << "Your child’s device is off, offline, or the phone screen is off.";
        QTest::newRow("talk") << "talk"
                              << "offline"
                              << "Your child’s computer is off or offline.";
    }
    void childGoesAway()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QFETCH(QString, text);
        LiveCall live;
        const rtc::SessionContext context = rtc::SessionContext::of(*live.store);
        Navigator nav;
        nav.setRootPage(new QWidget);
        std::function<bool()> connected;
        std::function<Seen()> seen;
        if (kind == QLatin1String("remote")) {
            auto *page = new remote::RemoteScreen(context, live.device);
            nav.pushPage(page);
            connected = [page] { return page->controller()->phase() == remote::RcPhase::Connected; };
            seen = [page, &live] {
                const remote::RemoteController &rc = *page->controller();
                return Seen { rtc::reasonKey(rc.reason()), remote::statusTitle(rc, live.device.childName) };
            };
        } else if (kind == QLatin1String("call")) {
            auto *page = new call::CallScreen(context, live.device, true);
            nav.pushPage(page);
            connected = [page] { return page->call()->phase() == call::CallPhase::connected; };
            seen = [page] { return Seen { rtc::reasonKey(page->call()->why()), page->status() }; };
        } else if (kind == QLatin1String("camera")) {
            auto *page = new camera::CameraScreen(context, live.device);
            nav.pushPage(page);
            connected = [page] { return page->cam()->hasVideo(); };
            seen = [page] { return Seen { rtc::reasonKey(page->cam()->why()), page->reasonText() }; };
        } else {
            auto *t = new rtc::TalkSession(context, live.device);
            auto *page = new talk::ChatScreen(*live.store, live.device, t);
            nav.pushPage(page);
            t->start();
            connected = [t] { return t->phase() == rtc::TalkPhase::connected; };
            seen = [page, t] {
                auto *label = page->findChild<QLabel *>(QStringLiteral("talkEndedText"));
                return Seen { rtc::reasonKey(t->why()), label ? label->text() : QString() };
            };
        }
        QVERIFY2(waitUntil(connected, 20000), "the session connects");
        const QString sid = onlySession(*live.service);
        QVERIFY(!sid.isEmpty());

        live.service->relay().dropChild(sid);
        QElapsedTimer noticed;
        noticed.start();
        QVERIFY2(waitUntil([&] { return seen().reason == reason; }, NoticedWithinMs),
            qPrintable(QStringLiteral("noticed as \"%1\", seen \"%2\"").arg(reason, seen().reason)));
        QVERIFY(noticed.elapsed() < NoticedWithinMs);
        QVERIFY(waitUntil([&] { return seen().text == text; }, 2000));
    }

    // A file arriving from a child that goes: the session fails, the transfer
    // ends as failed, and its partial file is gone.
    void fileArrivingFromAChildThatGoes()
    {
        Live live;
        Navigator nav;
        nav.setRootPage(new QWidget);
        files::FilesScreen *page = nullptr;
        downloadInFlight(live, nav, page);
        if (QTest::currentTestFailed())
            return;
        FilesController *c = page->controller();
        QVERIFY(!partialFiles(live.saveFolder()).isEmpty());

        live.service->relay().dropChild(onlySession(*live.service));
        QVERIFY(waitUntil([&] { return c->phase() == FilesPhase::Failed; }, NoticedWithinMs));
        QCOMPARE(rtc::reasonKey(c->reason()), QStringLiteral("offline"));
        QCOMPARE(page->endText(), QStringLiteral("The child’s device is off or offline."));
        QCOMPARE(c->transfers().first()->state(), TransferState::Failed);
        QVERIFY(waitUntil([&] { return partialFiles(live.saveFolder()).isEmpty(); }, 2000));
    }

    // The child's peer stops answering in the middle of a download while its
    // device stays online: End returns at once, and without End the session
    // is lost within the limit; either way the transfer fails and leaves no
    // partial file.
    void filesChildThatVanishes_data()
    {
        QTest::addColumn<bool>("parentEnds");
        QTest::newRow("the parent ends") << true;
        QTest::newRow("noticed") << false;
    }
    void filesChildThatVanishes()
    {
        QFETCH(bool, parentEnds);
        Live live;
        Navigator nav;
        nav.setRootPage(new QWidget);
        files::FilesScreen *page = nullptr;
        downloadInFlight(live, nav, page);
        if (QTest::currentTestFailed())
            return;
        FilesController *c = page->controller();
        const TransferPtr transfer = c->transfers().first();

        live.service->relay().vanishChild(onlySession(*live.service));
        QElapsedTimer clock;
        clock.start();
        if (parentEnds) {
            run(c->end(), 5000);
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
            QCOMPARE(c->phase(), FilesPhase::Ended);
        } else {
            QVERIFY(waitUntil([&] { return c->phase() != FilesPhase::Connected; }, NoticedWithinMs));
            QVERIFY(clock.elapsed() < NoticedWithinMs);
            QCOMPARE(c->phase(), FilesPhase::Failed);
            QCOMPARE(rtc::reasonKey(c->reason()), QStringLiteral("network"));
            QCOMPARE(page->endText(), QStringLiteral("The connection between the devices was lost."));
        }
        QCOMPARE(transfer->state(), TransferState::Failed);
        QVERIFY(waitUntil([&] { return partialFiles(live.saveFolder()).isEmpty(); }, 5000));
    }

    // The stand-in stops while a group call runs: the call's socket closes,
    // and the page says the call could not go on.
    void groupCallWhenTheServiceStops()
    {
        fake::FakeService::Options options;
        options.simulate = false;
        auto service = std::make_unique<fake::FakeService>(options);
        QVERIFY(service->listen());
        service->groupCalls().startDemoRings(3'600'000, QStringLiteral("g-family"));
        Api api(service->baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        FamilyStore store(api);
        run(store.load());
        run(store.groups().load());
        const FamilyGroup group = *store.groups().byId(QStringLiteral("g-family"));
        Navigator nav;
        nav.setRootPage(new QWidget);
        auto *page = new GroupCallScreen(store, group, true, std::nullopt);
        nav.pushPage(page);
        QVERIFY2(waitUntil([&] { return page->call()->phase() == GroupCallPhase::live; }, 20000), "a child joins");
        service.reset();
        QVERIFY(waitUntil([&] { return page->call()->phase() == GroupCallPhase::failed; }, NoticedWithinMs));
        QCOMPARE(rtc::reasonKey(page->call()->why()), QStringLiteral("network"));
        QCOMPARE(page->statusText(), QStringLiteral("Couldn't call. Check your connection and try again."));
    }
};

HVT_TEST_MAIN(TestSessionLiveness)
#include "test_session_liveness.moc"
