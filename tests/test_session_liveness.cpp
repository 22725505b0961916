// A child that goes away in the middle of a session, against the stand-in on
// 127.0.0.1 with real peers: every session kind notices it within ten
// seconds and says so in its own words, and a file that was arriving ends as
// failed with nothing left under a temporary name.

#include "test_call_live.h"
#include "test_files_support.h"
#include "test_main.h"

#include "call/call_screen.h"
#include "camera/camera_screen.h"
#include "child_network.h"
#include "files/files_screen.h"
#include "group_calls.h"
#include "groups/group_call_screen.h"
#include "kit/navigator.h"
#include "l10n/catalogue.h"
#include "net/group_store.h"
#include "net/history_ops.h"
#include "remote/remote_controller.h"
#include "remote/remote_screen.h"
#include "remote/remote_status.h"
#include "remote/remote_video.h"
#include "rtc/talk_session.h"
#include "talk/chat_screen.h"

#include <QDirIterator>
#include <QLabel>
#include <QRegularExpression>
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

    // The network between the parent and the child drops every packet while
    // the service stays up (the device still reads online): every kind says
    // within ten seconds that the child is gone, in its own words, and goes
    // on as its own rules say. Remote control is back at its waiting panel,
    // never a stopped or blank picture; its retries end in "Couldn't connect",
    // and the history holds one row per relay session: the one that was
    // connected and a "Couldn't connect" one per retry.
    void networkCutWhileTheServiceStaysUp_data()
    {
        QTest::addColumn<QString>("kind");
        for (const char *kind : { "remote", "files", "camera", "call", "talk", "group call" })
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }
    void networkCutWhileTheServiceStaysUp()
    {
        QFETCH(QString, kind);
        struct Cut {
            ~Cut() { fake::setChildNetworkCut(false); }
        } mend;
        LiveCall live;
        const qint64 began = QDateTime::currentMSecsSinceEpoch() - 1000;
        const rtc::SessionContext context = rtc::SessionContext::of(*live.store);
        QStringList notices; // a group call's, as "kind name"
        Navigator nav;
        nav.setRootPage(new QWidget);
        std::function<bool()> connected;
        std::function<QString()> says; // what the page says once the child is gone, "" before
        QStringList expected; // any of these

        remote::RemoteScreen *remotePage = nullptr;
        if (kind == QLatin1String("remote")) {
            remotePage = new remote::RemoteScreen(context, live.device);
            nav.pushPage(remotePage);
            connected = [remotePage] { return remotePage->controller()->phase() == remote::RcPhase::Connected; };
            says = [remotePage, &live] {
                const remote::RemoteController &rc = *remotePage->controller();
                auto *panel = remotePage->findChild<remote::StatusPanel *>();
                const bool picture = remotePage->findChild<remote::RemoteVideo *>() != nullptr;
                return rc.phase() == remote::RcPhase::Connected || !panel || !panel->isVisibleTo(remotePage) || picture
                    ? QString()
                    : remote::statusTitle(rc, live.device.childName);
            };
            expected << QStringLiteral("Waiting for %1's computer to answer...").arg(live.device.childName);
        } else if (kind == QLatin1String("files")) {
            auto *page = new files::FilesScreen(context, live.device);
            nav.pushPage(page);
            connected = [page] { return page->controller()->phase() == FilesPhase::Connected; };
            says = [page] { return page->endText(); };
            expected << QStringLiteral("The connection between the devices was lost.");
        } else if (kind == QLatin1String("camera")) {
            auto *page = new camera::CameraScreen(context, live.device);
            nav.pushPage(page);
            connected = [page] { return page->cam()->hasVideo(); };
            // Its picture gives way to the reconnect's progress, as its rules say.
            says = [page] {
                return page->cam()->reconnects() > 0 && !page->cam()->hasVideo() ? page->stageText() : QString();
            };
            expected << QStringLiteral("Calling %1’s device…").arg(live.device.childName)
                     << QStringLiteral("Connecting to %1’s device…").arg(live.device.childName);
        } else if (kind == QLatin1String("call")) {
            auto *page = new call::CallScreen(context, live.device, true);
            nav.pushPage(page);
            connected = [page] { return page->call()->phase() == call::CallPhase::connected; };
            says = [page] { return page->call()->isActive() ? QString() : page->status(); };
            expected << QStringLiteral("The connection between the devices was lost.");
        } else if (kind == QLatin1String("talk")) {
            auto *t = new rtc::TalkSession(context, live.device);
            auto *page = new talk::ChatScreen(*live.store, live.device, t);
            nav.pushPage(page);
            t->start();
            connected = [t] { return t->phase() == rtc::TalkPhase::connected; };
            says = [page] {
                auto *label = page->findChild<QLabel *>(QStringLiteral("talkEndedText"));
                return label && label->isVisibleTo(page) ? label->text() : QString();
            };
        } else {
            live.service->groupCalls().startDemoRings(3'600'000, QStringLiteral("g-family"));
            run(live.store->groups().load());
            auto *page = new GroupCallScreen(
                *live.store, *live.store->groups().byId(QStringLiteral("g-family")), true, std::nullopt);
            nav.pushPage(page);
            connected = [page] { return page->call()->phase() == GroupCallPhase::live; };
            says = [page] { return page->call()->isActive() ? QString() : page->statusText(); };
            expected << QStringLiteral("The connection between the devices was lost.");
            QObject::connect(page->call(), &GroupCallController::toast, page,
                [&notices](const QString &kind, const QString &name) { notices << kind + u' ' + name; });
        }
        QVERIFY2(waitUntil(connected, 30000), "the session connects");
        QTest::qWait(3000); // past the first heartbeats of a new association: idle

        fake::setChildNetworkCut(true);
        QElapsedTimer clock;
        clock.start();
        QVERIFY2(waitUntil([&] { return !says().isEmpty(); }, NoticedWithinMs + 5000), qPrintable(kind));
        qInfo("%s: \"%s\" after %lld ms", qPrintable(kind), qPrintable(says()), clock.elapsed());
        QVERIFY2(clock.elapsed() < NoticedWithinMs, qPrintable(QString::number(clock.elapsed())));
        QVERIFY2(expected.isEmpty() || expected.contains(says()), qPrintable(says()));
        // Nobody left a group call whose children's network went: the service never said so.
        QVERIFY2(
            notices.filter(QRegularExpression(QStringLiteral("^left "))).isEmpty(), qPrintable(notices.join(u',')));
        if (!remotePage)
            return;

        remote::RemoteController *rc = remotePage->controller();
        QVERIFY(waitUntil([&] { return rc->phase() == remote::RcPhase::Failed; }, 120000));
        QCOMPARE(remote::statusTitle(*rc, live.device.childName),
            QStringLiteral("Couldn't connect to the computer. Try again later."));
        const int retries = rc->retries();
        QVERIFY(retries >= 1);
        QList<RemoteSessionLog> rows;
        QVERIFY(waitUntil(
            [&] {
                rows.clear();
                for (const RemoteSessionLog &row : run(live.store->historyOps().remoteSessions(live.device)))
                    if (row.startedAt.msecsSinceEpoch() >= began)
                        rows << row;
                return rows.size() == retries + 1;
            },
            10000));
        int unconnected = 0;
        for (const RemoteSessionLog &row : rows)
            unconnected += row.connectedAt ? 0 : 1;
        QCOMPARE(unconnected, retries);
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
