// The window's banner follows the session's store against the stand-in
// service stopped and restarted on the same port: it says the app is offline
// and since when, "Retry now" reconnects at once, and it clears when the live
// channel is back.
#include "kit/theme.h"
#include "kit/window_banner.h"
#include "session/connection_banner.h"
#include "test_family_store_support.h"
#include "test_main.h"

#include <QDir>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

using namespace hvt;
using namespace hvt::testing;

namespace {

// Port 0 leaves the choice of a free port to the system. A test that wants the service back passes
// the port of the first one, so that an Api built on the old base URL reaches the new service. The
// result is null when listening fails, so callers check it before use.
std::unique_ptr<fake::FakeService> startService(quint16 port = 0)
{
    fake::FakeService::Options options;
    options.simulate = false;
    auto service = std::make_unique<fake::FakeService>(options);
    if (!service->listen(port))
        return nullptr;
    return service;
}

} // namespace

// The banner over a stand-in page, light and dark, English, Vietnamese and
// Arabic, narrow and wide, saved under the build folder for a look.
void savePictures(FamilyStore &store, const QString &state = QStringLiteral("offline"))
{
    QDir().mkpath(QStringLiteral(HVT_BANNER_GALLERY_DIR));
    for (const char *language : { "en", "vi", "ar" }) {
        l10n::setCurrentLanguage(QString::fromLatin1(language));
        for (Brightness brightness : { Brightness::light, Brightness::dark }) {
            ThemeController::instance().setBrightness(brightness);
            for (int width : { 420, 1100 }) {
                // Window, banner and follower are built afresh for each picture. The follower is
                // declared after the window, so it is destroyed first, while the banner owned by
                // the window still exists.
                QWidget window;
                const bool rtl = QString::fromLatin1(language) == QLatin1String("ar");
                window.setLayoutDirection(rtl ? Qt::RightToLeft : Qt::LeftToRight);
                auto *column = new QVBoxLayout(&window);
                column->setContentsMargins(0, 0, 0, 0);
                auto *banner = new WindowBanner;
                column->addWidget(banner);
                column->addStretch(1);
                ConnectionBanner follower(store, banner);
                window.resize(width, 160);
                window.show();
                settle();
                const QString shade = brightness == Brightness::dark ? QStringLiteral("dark") : QStringLiteral("light");
                const QString name
                    = QStringLiteral("%1/banner_%2_%3_%4_%5.png")
                          .arg(QStringLiteral(HVT_BANNER_GALLERY_DIR), state, QString::fromLatin1(language), shade)
                          .arg(width);
                QVERIFY(window.grab().save(name));
            }
        }
    }
    // Language and brightness are process-wide, so both are put back for whatever runs next.
    l10n::setCurrentLanguage(QStringLiteral("en"));
    ThemeController::instance().setBrightness(Brightness::light);
}

class TestConnectionBanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void offlineIsSaidAndRetryNowBringsTheChannelBack()
    {
        l10n::setCurrentLanguage(QStringLiteral("en"));
        auto service = startService();
        QVERIFY(service);
        // Read while the service still exists; the restart below needs the same number.
        const quint16 port = service->port();
        Api api(service->baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        FakeClock clock;
        FamilyStore store(api, clock);
        WindowBanner banner;
        // Held by pointer so that the test can end the follower while the banner lives on.
        auto follower = std::make_unique<ConnectionBanner>(store, &banner);
        run(store.load());
        QTRY_VERIFY(store.live().socket() && store.live().socket()->readiness() == LiveSocket::Readiness::ready);
        settle();
        QVERIFY(banner.isHidden());
        const qsizetype known = store.devices().size();
        // Without at least one device, the later check that the count is unchanged would compare 0
        // with 0 and prove nothing.
        QVERIFY(known > 0);

        service.reset();
        QTRY_VERIFY(!banner.isHidden());
        // The store was given this same clock, so the expected minute comes from the source the
        // store uses and not from the real time of the run.
        const QString at = clock.now().toLocal().toString(QStringLiteral("HH:mm"));
        QCOMPARE(banner.text(), QStringLiteral("Offline since %1. Devices show what was last known.").arg(at));
        QCOMPARE(banner.actionButton()->text(), QStringLiteral("Retry now"));
        QCOMPARE(store.devices().size(), known); // the family as last known stays

        // A switch of the interface language says it again in the new one.
        l10n::setCurrentLanguage(QStringLiteral("vi"));
        QEvent change(QEvent::LanguageChange);
        // sendEvent delivers before it returns, so the new text can be compared at once, without
        // waiting.
        QCoreApplication::sendEvent(&banner, &change);
        QCOMPARE(banner.text(), l10n::texts().offlineSince(at));
        QCOMPARE(banner.actionButton()->text(), l10n::texts().thuLaiNgay());
        // Guards the comparison above: if the Vietnamese table still held the English sentence,
        // that one would pass although nothing was translated.
        QVERIFY(banner.text() != QStringLiteral("Offline since %1. Devices show what was last known.").arg(at));
        l10n::setCurrentLanguage(QStringLiteral("en"));
        QCoreApplication::sendEvent(&banner, &change);

        // The Api keeps the base URL it was built with, so only a service on the old port can be
        // reached by the retry.
        service = startService(port);
        QVERIFY(service);
        QTest::mouseClick(banner.actionButton(), Qt::LeftButton);
        // The click only starts the reconnection, so the hidden state is polled for.
        QTRY_VERIFY(banner.isHidden());
        QVERIFY(!store.offline());

        // A session that ends leaves no stale word for the next one.
        service.reset();
        QTRY_VERIFY(!banner.isHidden());
        follower.reset();
        // Checked without polling: the banner must already be hidden when the follower's
        // destructor returns.
        QVERIFY(banner.isHidden());
        // The service is still down here, so each follower made for a picture starts on a store
        // that is already offline.
        savePictures(store);
    }

    // A family without devices shows none as last known: offline, the banner
    // says only since when.
    void anEmptyFamilyOfflineClaimsNoDevicesLastKnown()
    {
        l10n::setCurrentLanguage(QStringLiteral("en"));
        auto service = startService();
        QVERIFY(service);
        service->control().answer(QStringLiteral("/v1/family"), 200,
            QByteArray(
                R"({"role":"owner","perms":null,"familyId":"fam-own","shared":[],"devices":[],"pendingRequests":[]})"),
            "GET");
        Api api(service->baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        FakeClock clock;
        FamilyStore store(api, clock);
        WindowBanner banner;
        ConnectionBanner follower(store, &banner);
        run(store.load());
        QTRY_VERIFY(store.live().socket() && store.live().socket()->readiness() == LiveSocket::Readiness::ready);
        QVERIFY(store.devices().isEmpty());
        // An empty device list must come from a good load. A failed one would also leave the list
        // empty, and the test would then cover the wrong case.
        QVERIFY2(!store.loadFailure(), qPrintable(store.loadError().value_or(QString())));

        service.reset();
        QTRY_VERIFY(!banner.isHidden());
        const QString at = clock.now().toLocal().toString(QStringLiteral("HH:mm"));
        // The whole text is compared, so a trailing sentence about devices would fail here.
        QCOMPARE(banner.text(), QStringLiteral("Offline since %1.").arg(at));
        QCOMPARE(banner.actionButton()->text(), QStringLiteral("Retry now"));
        savePictures(store, QStringLiteral("empty"));
    }

    // A reload that fails while the family is shown says so, keeps the
    // family, and its retry loads again; a good load clears it.
    void aFailedReloadIsSaidAndRetried_data()
    {
        // Three ways to fail: an error status with well-formed JSON, a good status with a body
        // that is not JSON, and a good status with JSON of the wrong shape. The last two show that
        // status 200 alone does not make a load good.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("a server error") << 500 << QByteArray(R"({"error":"Database is down"})");
        QTest::newRow("an unreadable reply") << 200 << QByteArray("<html>");
        QTest::newRow("devices not a list") << 200 << QByteArray(R"({"devices":"many"})");
    }
    void aFailedReloadIsSaidAndRetried()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        l10n::setCurrentLanguage(QStringLiteral("en"));
        auto service = startService();
        QVERIFY(service);
        Api api(service->baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        FakeClock clock;
        FamilyStore store(api, clock);
        WindowBanner banner;
        ConnectionBanner follower(store, &banner);
        run(store.load());
        QTRY_VERIFY(store.live().socket() && store.live().socket()->readiness() == LiveSocket::Readiness::ready);
        settle();
        // The full list is kept, not just its size, so a failed reload that altered a single
        // device would be noticed.
        const QList<Device> known = store.devices();
        QVERIFY(banner.isHidden());

        // Set after the first load, so that one succeeds. The final 1 limits the bad answer to one
        // request, which lets the retry get the ordinary family. The service stays up throughout,
        // so the banner comes from the failed load and not from a lost channel.
        service->control().answer(QStringLiteral("/v1/family"), status, body, "GET", 1);
        run(store.load());
        QTRY_VERIFY(!banner.isHidden());
        QCOMPARE(banner.text(), QStringLiteral("Couldn't refresh. Devices show what was last known."));
        QCOMPARE(banner.actionButton()->text(), QStringLiteral("Retry now"));
        QCOMPARE(store.devices(), known);
        // The banner says the same in all three rows, so one row is enough for the pictures.
        if (QTest::currentDataTag() == QLatin1String("a server error"))
            savePictures(store, QStringLiteral("refresh"));

        // Counted after the failed reload, so the difference measured below belongs to the click
        // alone: exactly one new request, neither none nor a double load.
        const qsizetype loads = service->control().bodies("GET", QStringLiteral("/v1/family")).size();
        QTest::mouseClick(banner.actionButton(), Qt::LeftButton);
        QTRY_VERIFY(banner.isHidden());
        QCOMPARE(service->control().bodies("GET", QStringLiteral("/v1/family")).size(), loads + 1);
        QVERIFY(!store.loadFailure());
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// after it.
HVT_TEST_MAIN(TestConnectionBanner)
#include "test_connection_banner.moc"
