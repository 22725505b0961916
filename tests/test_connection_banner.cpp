// The window's banner follows the session's store against the stand-in
// service stopped and restarted on the same port: it says the app is offline
// and since when, "Retry now" reconnects at once, and it clears when the live
// channel is back.
#include "kit/window_banner.h"
#include "session/connection_banner.h"
#include "test_family_store_support.h"

#include <QPushButton>
#include <QTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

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

class TestConnectionBanner : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void offlineIsSaidAndRetryNowBringsTheChannelBack()
    {
        l10n::setCurrentLanguage(QStringLiteral("en"));
        auto service = startService();
        QVERIFY(service);
        const quint16 port = service->port();
        Api api(service->baseUrl(), tokenProvider(QString::fromLatin1(fake::FakeService::demoToken)));
        FakeClock clock;
        FamilyStore store(api, clock);
        WindowBanner banner;
        auto follower = std::make_unique<ConnectionBanner>(store, &banner);
        run(store.load());
        QTRY_VERIFY(store.liveSocket() && store.liveSocket()->readiness() == LiveSocket::Readiness::ready);
        settle();
        QVERIFY(banner.isHidden());

        service.reset();
        QTRY_VERIFY(!banner.isHidden());
        const QString at = clock.now().toLocal().toString(QStringLiteral("HH:mm"));
        QCOMPARE(banner.text(), QStringLiteral("Offline since %1. Devices show what was last known.").arg(at));
        QCOMPARE(banner.actionButton()->text(), QStringLiteral("Retry now"));
        QCOMPARE(store.devices().size(), 5); // the family as last known stays

        service = startService(port);
        QVERIFY(service);
        QTest::mouseClick(banner.actionButton(), Qt::LeftButton);
        QTRY_VERIFY(banner.isHidden());
        QVERIFY(!store.offline());

        // A session that ends leaves no stale word for the next one.
        service.reset();
        QTRY_VERIFY(!banner.isHidden());
        follower.reset();
        QVERIFY(banner.isHidden());
    }
};

QTEST_MAIN(TestConnectionBanner)
#include "test_connection_banner.moc"
