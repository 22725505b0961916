// The stand-in service answers over real HTTP on 127.0.0.1 with documents the
// application's own readers accept.
#include "test_main.h"
#include "device.h"
#include "fake_service.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

using namespace hvt;

namespace {

// The stand-in checks the bearer token as the service does.
QNetworkRequest authorized(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader("authorization", "Bearer " + QByteArray(fake::FakeService::demoToken));
    return request;
}

} // namespace

// Each slot starts its own service and network manager, so no test depends on what another left
// behind or on the order they run in.
class TestFakeService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void familyDocumentReadsAsDevices()
    {
        fake::FakeService service;
        QVERIFY(service.listen());
        QVERIFY(service.port() != 0);

        QNetworkAccessManager net;
        // The caller owns the reply. Declared after the manager, it is destroyed first, while the
        // manager still exists.
        std::unique_ptr<QNetworkReply> reply(net.get(authorized(service.baseUrl().resolved(QUrl("/v1/family")))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // The reply makes progress only while the event loop runs, which this wait does. It gives
        // up after five seconds.
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);

        const Json doc = json::parse(reply->readAll());
        QList<Device> devices;
        for (const auto &entry : doc.at("devices"))
            devices.append(Device::fromJson(json::toQString(entry.at("id").get<std::string>()), entry));

        QCOMPARE(devices.size(), 4);
        QSet<DevicePlatform> platforms;
        QSet<QString> children;
        int online = 0;
        // One instant for the whole loop, so every device is judged online or not at the same
        // moment.
        const Instant now(QDateTime::currentDateTimeUtc());
        for (const Device &d : devices) {
            platforms.insert(d.platform);
            children.insert(d.childName);
            online += d.isOnline(now) ? 1 : 0;
            QVERIFY(!d.name.isEmpty());
        }
        // Four platforms among four devices means that no two share one.
        QCOMPARE(platforms.size(), 4);
        QCOMPARE(children.size(), 2);
        // Three devices are live (the iPhone by the hour rule), the Mac is not.
        QCOMPARE(online, 3);
        // Only the type is checked: an empty list passes too.
        QVERIFY(doc.at("pendingRequests").is_array());
    }

    void missingTokenIsRefused()
    {
        fake::FakeService service;
        QVERIFY(service.listen());
        QNetworkAccessManager net;
        // The same path as in the family test but without the header, so the missing token alone
        // accounts for the 401.
        std::unique_ptr<QNetworkReply> reply(net.get(QNetworkRequest(service.baseUrl().resolved(QUrl("/v1/family")))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        // An HTTP error status also ends in finished, so the wait succeeds and the status can be
        // read.
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 401);
    }

    void unknownPathIsNotFound()
    {
        fake::FakeService service;
        QVERIFY(service.listen());
        QNetworkAccessManager net;
        // The token is sent here so that the refusal comes from the path and not from a 401.
        std::unique_ptr<QNetworkReply> reply(net.get(authorized(service.baseUrl().resolved(QUrl("/v1/nothing")))));
        QSignalSpy finished(reply.get(), &QNetworkReply::finished);
        QVERIFY(finished.wait(5000));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
    }
};

HVT_TEST_GUILESS_MAIN(TestFakeService)
#include "test_fakeservice.moc"
