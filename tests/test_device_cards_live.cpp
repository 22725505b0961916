// The stand-in's demo devices answer the cards over the real live channel: a
// closed app leaves the next report, a reminded permission turns on, and an
// update request plays out in the device's status until the card goes away.
// The stand-in's update route: offline devices, devices that do not update
// themselves, view-only members, and a newer request that stops an older one.
#include "test_device_cards_support.h"
#include "test_family_store_support.h"
#include "test_main.h"

#include "account.h"
#include "dashboard/child_update_card.h"
#include "dashboard/missing_perms.h"
#include "dashboard/running_apps.h"
#include "family.h"
#include "i18n.h"
#include "kit/animation.h"
#include "kit/theme.h"
#include "operations.h"
#include "ops_devices.h"
#include "updates/app_updates.h"

#include <QTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

const QString livePcId = QStringLiteral("dev-an-pc");
const QString livePhoneId = QStringLiteral("dev-an-phone");
const QString macId = QStringLiteral("dev-ngoc-mac");

// (moc misreads a raw string with "//" in it: plain literals here.)
const QByteArray liveNewerManifest = "{\"child-windows\": {\"version\": \"3.5.0\", \"url\": "
                                     "\"https://download.halvrentavilo.app/tai-ve/kids/w.exe\"},"
                                     "\"child-lite\": {\"version\": \"1.4.0\", \"url\": "
                                     "\"https://download.halvrentavilo.app/tai-ve/kids/l.exe\"},"
                                     "\"child-android\": {\"version\": \"2.9.0\", \"url\": "
                                     "\"https://download.halvrentavilo.app/tai-ve/kids/a.apk\"}}";

// One report of a device's update, as the store received it.
struct Step {
    // Compared as plain text with names such as "checking" and "upToDate".
    QString state;
    // Identifies the request this report answers, or is empty when the report names none.
    QString req;
    // Empty when the report carries no version. It is kept for reference and plays no part in
    // deciding whether a report is a new step.
    QString version;
};

// Everything a live test needs: the service, a store connected to it over the live channel, and a
// log of each device's update reports. Tests change a device on the service side through demo(),
// act through a card or deviceOps(), then read the result back from the store through device() and
// states().
struct LiveRig {
    LiveRig()
    {
        // Sent updates are static to the card class, so they outlive a rig. They are cleared here
        // and in the destructor, so one test's request cannot show up in the next.
        ChildUpdateCard::clearSentUpdates();
        fake::FakeService::Options options;
        options.simulate = false;
        service = std::make_unique<fake::FakeService>(options);
        if (!service->listen())
            qFatal("the stand-in service cannot listen");
        reactions = fake::DeviceReactions::of(service->operations());
        if (!reactions)
            qFatal("the operations area has no device reactions");
        // Delays in milliseconds, kept short so a whole play fits well inside the waits below.
        // Tests that wait for silence derive their pause from updateStepMs.
        reactions->closeAppMs = 30;
        reactions->permissionMs = 60;
        reactions->updateStepMs = 40;
        // The manifest is read when it is asked for, so the one set on the next line is what the
        // devices see. The lambda holds this, so the rig must stay where it was built.
        reactions->manifest = [this] { return service->account().manifest(); };
        service->account().setManifest(liveNewerManifest);
        api = std::make_unique<Api>(
            service->baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        store = std::make_unique<FamilyStore>(*api);
        run(store->load());
        // The socket may not exist yet, so the pointer is tested before its readiness. Later
        // checks depend on reports that arrive over this channel, so no test starts before it is
        // ready.
        if (!QTest::qWaitFor(
                [this] {
                    return store->live().socket()
                        && store->live().socket()->readiness() == LiveSocket::Readiness::ready;
                },
                5000))
            qFatal("the live channel did not open");
        // The app's own update check reads the same manifest from the service, so the card and the
        // simulated devices agree on what is newest.
        AppUpdates::Options o;
        o.manifestUrl = QUrl(service->baseUrl().toString() + QString::fromLatin1(fake::AccountArea::manifestPath));
        // Fixed versions stand in for those of an installed package, which a test binary does not
        // have.
        o.packageInfo = [] {
            return std::optional<AppUpdates::PackageInfo>({ QStringLiteral("2.1.0"), QStringLiteral("2.1.0") });
        };
        updates = std::make_unique<AppUpdates>(std::move(o));
        run(updates->init());
        // Connected last, so changes signalled while the store first loads are not logged and
        // steps starts out empty.
        QObject::connect(store.get(), &FamilyStore::changed, [this] { noteSteps(); });
    }
    ~LiveRig() { ChildUpdateCard::clearSentUpdates(); }

    // Returns a reference into the store's list, so look the device up again after a report rather
    // than keeping the old reference. An unknown id ends the run.
    const Device &device(const QString &id) const
    {
        for (const auto &d : store->devices())
            if (d.id == id)
                return d;
        qFatal("no such device");
    }
    // The service's own copy of the device, open to changes. Writing to it does not alter the
    // store, which sees the change only after a load or a report. The id must exist.
    fake::DemoDevice &demo(const QString &id) { return *service->family().device(id); }
    // The phone last reported minutes ago; the stand-in takes it for connected
    // (and passes it commands) only after a fresh report.
    void phoneReportsNow()
    {
        demo(livePhoneId).status.lastSeen = Instant(QDateTime::currentDateTimeUtc());
        // Reloading also brings over whatever the test changed through demo() beforehand, so make
        // those changes first.
        run(store->load());
    }
    // Keeps a card drawn from the store, as the dashboard does.
    template <class Card, class Draw> Card *follow(Card *card, Draw draw)
    {
        // The card is the context of the connection, so redrawing stops when the card is
        // destroyed. draw runs only on later changes; the first picture comes from the card's
        // constructor.
        w.hold(card);
        QObject::connect(store.get(), &FamilyStore::changed, card, [card, draw] { draw(card); });
        QCoreApplication::processEvents(); // the layout shows its new card on the next turn
        return card;
    }
    void noteSteps()
    {
        for (const auto &d : store->devices()) {
            if (!d.status.upd)
                continue;
            const ChildUpdateState &u = *d.status.upd;
            const Step step { u.state, u.req.value_or(QString()), u.version.value_or(QString()) };
            QList<Step> &list = steps[d.id];
            // The store may signal a change several times for one report, so a step is added only
            // when state or request differs from the last one. "checking" for request A seen twice
            // gives one entry; "checking" for request B then gives a second.
            if (list.isEmpty() || list.last().state != step.state || list.last().req != step.req)
                list.append(step);
        }
    }
    QStringList states(const QString &id) const
    {
        QStringList out;
        // A device that never reported an update has no entry, and value() then gives an empty
        // list, which is what the rows without a play expect.
        for (const Step &s : steps.value(id))
            out.append(s.state);
        return out;
    }

    std::unique_ptr<fake::FakeService> service;
    fake::DeviceReactions *reactions = nullptr;
    std::unique_ptr<Api> api;
    std::unique_ptr<FamilyStore> store;
    std::unique_ptr<AppUpdates> updates;
    QHash<QString, QList<Step>> steps;
    // Declared last and so destroyed first, while the store and updates that the cards refer to
    // still exist.
    CardWindow w;
};

} // namespace

class TestDeviceCardsLive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The tests compare whole English sentences and check visibility, so language and theme are
    // fixed and animations are off.
    void initTestCase()
    {
        setAnimationsEnabled(false);
        ThemeController::instance().setBrightness(Brightness::light);
        l10n::setCurrentLanguage(QStringLiteral("en"));
        setCoreLanguage(QStringLiteral("en"));
    }

    void closedAppLeavesTheNextReport()
    {
        LiveRig r;
        auto *card = r.follow(new RunningApps(*r.store, r.device(livePcId), true),
            [&r](RunningApps *c) { c->setDevice(r.device(livePcId), true); });
        QCOMPARE(shownTexts(card, QStringLiteral("appName")), (QStringList { "Roblox", "Google Chrome" }));
        // The first button belongs to the first row, Roblox, as the order checked above shows.
        QPushButton *close = shown<QPushButton>(card, QStringLiteral("closeApp")).first();
        QTest::mouseClick(close, Qt::LeftButton);
        QTRY_COMPARE(r.w.snack(), QStringLiteral("Sent a command to close Roblox."));
        // The row goes only once the device's next report reaches the store, so this is polled.
        // The service's own list is then checked to have shrunk too.
        QTRY_COMPARE(shownTexts(card, QStringLiteral("appName")), QStringList { "Google Chrome" });
        QCOMPARE(r.demo(livePcId).status.runningApps.size(), 1);
    }

    void remindedPermissionTurnsOn()
    {
        LiveRig r;
        // Set before the report below, so that the store, and the card built from it, already hold
        // the warning.
        r.demo(livePhoneId).status.warnings.append(QStringLiteral("overlayOff"));
        r.phoneReportsNow();
        auto *card = r.follow(new MissingPerms(*r.store, r.device(livePhoneId)),
            [&r](MissingPerms *c) { c->setDevice(r.device(livePhoneId)); });
        QCOMPARE(shownTexts(card, QStringLiteral("permName")), QStringList { "Lock screen" });
        QTest::mouseClick(shown<QPushButton>(card, QStringLiteral("remind")).first(), Qt::LeftButton);
        QTRY_COMPARE(r.w.snack(), QStringLiteral("Reminded your child to turn on: Lock screen"));
        QTRY_VERIFY(shownTexts(card, QStringLiteral("permName")).isEmpty());
        // The report must both set the permission and drop its warning; an empty card alone would
        // not show that both happened.
        QCOMPARE(r.device(livePhoneId).status.perms.value(QStringLiteral("overlay")), std::optional<bool>(true));
        QVERIFY(!r.device(livePhoneId).status.warnings.contains(QStringLiteral("overlayOff")));
    }

    // The laptop checks, downloads, installs and reports its new version; the
    // card follows each step and goes away when the device is up to date.
    void updatePlaysOutOnTheCard()
    {
        LiveRig r;
        QStringList lines;
        auto *card = r.follow(
            new ChildUpdateCard(*r.store, r.device(livePcId), r.updates.get()), [&r, &lines](ChildUpdateCard *c) {
                c->setDevice(r.device(livePcId));
                const QStringList shownLines = shownTexts(c, QStringLiteral("updateLineText"));
                // Redraws for unrelated changes repeat the same text, so only a new line is kept.
                // A card that shows no line adds nothing, which is why "upToDate" leaves no fourth
                // entry.
                if (!shownLines.isEmpty() && (lines.isEmpty() || lines.last() != shownLines.first()))
                    lines.append(shownLines.first());
            });
        QVERIFY(card->isVisibleTo(r.w.root));
        QTest::mouseClick(shown<QPushButton>(card, QStringLiteral("updateNow")).first(), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!card->isVisibleTo(r.w.root), 5000);
        QCOMPARE(lines,
            (QStringList { "The child device is checking for the new version…",
                "The child device is downloading version 3.5.0…",
                "The child device is installing version 3.5.0. The child app reopens in about 1–2 minutes." }));
        const Device &pc = r.device(livePcId);
        QCOMPARE(pc.status.appVersion, std::optional<QString>("3.5.0"));
        QCOMPARE(pc.status.agentVersion, std::optional<QString>("3.5.0"));
        QCOMPARE(pc.status.upd->state, QStringLiteral("upToDate"));
        // Ties the final report to the very request the click sent.
        QCOMPARE(pc.status.upd->req, ChildUpdateCard::sentUpdates().value(livePcId).req);
        QVERIFY(ChildUpdateCard::sentUpdates().value(livePcId).online);
    }

    // An Android phone installed outside a store shows its notification first.
    void androidAsksTheChildToTap()
    {
        LiveRig r;
        // Without a store as its source the phone plays the update itself; the "store install" row
        // below leaves the source in place and sees no steps.
        r.demo(livePhoneId).status.appSource.reset();
        r.phoneReportsNow();
        const UpdateRequestResult sent = run(r.store->deviceOps().requestChildUpdate(r.device(livePhoneId)));
        QVERIFY(sent.online);
        // Waits for the number of steps first, then compares their order, so a wrong sequence is
        // reported in full.
        QTRY_COMPARE_WITH_TIMEOUT(r.states(livePhoneId).size(), 5, 5000);
        QCOMPARE(
            r.states(livePhoneId), (QStringList { "checking", "downloading", "notified", "updating", "upToDate" }));
        for (const Step &s : r.steps.value(livePhoneId))
            QCOMPARE(s.req, *sent.requestedAt);
        QCOMPARE(r.device(livePhoneId).status.appVersion, std::optional<QString>("2.9.0"));
    }

    // Devices that are off, that update by other means, or that are up to date
    // already: the request is answered and nothing (more) is played.
    void devicesThatDoNotPlay_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("online");
        QTest::addColumn<QStringList>("states");
        QTest::newRow("offline Mac") << macId << "" << false << QStringList {};
        QTest::newRow("store install") << livePhoneId << "" << true << QStringList {};
        QTest::newRow("lite agent") << livePcId << "lite" << true << QStringList {};
        // A device already on 3.5.0 still answers with a check, but skips downloading and
        // installing.
        QTest::newRow("already up to date") << livePcId << "current" << true << QStringList { "checking", "upToDate" };
    }
    void devicesThatDoNotPlay()
    {
        QFETCH(QString, id);
        QFETCH(QString, change);
        QFETCH(bool, online);
        QFETCH(QStringList, states);
        LiveRig r;
        // These changes must come before phoneReportsNow(), whose reload carries them into the
        // store for the PC and the Mac as well.
        if (change == "lite")
            r.demo(id).status.agentVersion = QStringLiteral("1.3.0-lite");
        if (change == "current")
            r.demo(id).status.appVersion = r.demo(id).status.agentVersion = QStringLiteral("3.5.0");
        if (!online) // asleep whatever the hour of the test (the Mac wakes in its owner's hours)
            r.demo(id).status.connected = false;
        r.phoneReportsNow();
        QCOMPARE(run(r.store->deviceOps().requestChildUpdate(r.device(id))).online, online);
        // Silence cannot be polled for, so the empty rows wait a fixed time: 6 × 40 + 100 = 340
        // ms, long enough for a wrongly started play to show. The comparison below is then the
        // real check.
        if (states.isEmpty())
            QTest::qWait(6 * r.reactions->updateStepMs + 100);
        else
            QTRY_COMPARE_WITH_TIMEOUT(r.states(id), states, 5000);
        QCOMPARE(r.states(id), states);
        QCOMPARE(r.demo(id).status.appVersion, r.device(id).status.appVersion);
    }

    void viewOnlyMembersCannotAsk()
    {
        LiveRig r;
        r.service->family().addSharedFamily(QStringLiteral("fam-b"), QStringLiteral("Bình"), true);
        // The shared family's device is found in the store only after this reload.
        run(r.store->load());
        const Device &shared = r.device(QStringLiteral("dev-fam-b-pc"));
        try {
            run(r.store->deviceOps().requestChildUpdate(shared));
            QFAIL("a view-only member's request was accepted");
        } catch (const ApiException &e) {
            QCOMPARE(e.statusCode(), 403);
        }
    }

    // A second request takes over: the first one's steps stop where they are.
    void aNewerRequestTakesOver()
    {
        LiveRig r;
        // Ten times slower than the rig's 40 ms, which leaves room to send the second request
        // while the first is still at its first step.
        r.reactions->updateStepMs = 400;
        const QString first = *run(r.store->deviceOps().requestChildUpdate(r.device(livePcId))).requestedAt;
        QTRY_COMPARE_WITH_TIMEOUT(r.states(livePcId).size(), 1, 5000);
        const QString second = *run(r.store->deviceOps().requestChildUpdate(r.device(livePcId))).requestedAt;
        // Steps are told apart by request alone, so the two must differ for the counts below to
        // mean anything.
        QVERIFY(first != second);
        QTRY_COMPARE_WITH_TIMEOUT(r.device(livePcId).status.upd->state, QStringLiteral("upToDate"), 10000);
        // Leaves 6 × 400 = 2400 ms for any leftover steps of the first request to arrive after the
        // second has finished.
        QTest::qWait(6 * r.reactions->updateStepMs);
        const QList<Step> steps = r.steps.value(livePcId);
        QCOMPARE(steps.first().req, first);
        qsizetype fromFirst = 0;
        for (const Step &s : steps)
            fromFirst += s.req == first ? 1 : 0;
        // Just the step seen before the second request belongs to the first. A play that had
        // carried on would raise this count, or add a second "upToDate" below.
        QCOMPARE(fromFirst, 1);
        QCOMPARE(steps.last().req, second);
        QCOMPARE(r.states(livePcId).count("upToDate"), 1);
    }
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here as well.
HVT_TEST_MAIN(TestDeviceCardsLive)
#include "test_device_cards_live.moc"
