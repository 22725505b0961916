#pragma once

#include <QHttpServer>
#include <QObject>
#include <QUrl>

#include <memory>

namespace hvt::fake {

class FamilyArea;

// The stand-in for the service: REST under /v1 on 127.0.0.1, one area per
// part of the service, each owning its demo data and its routes.
class FakeService : public QObject {
    Q_OBJECT
public:
    explicit FakeService(QObject *parent = nullptr);
    ~FakeService() override;

    // Listens on 127.0.0.1; port 0 picks a free one. False when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;

    FamilyArea &family() { return *m_family; }

private:
    QHttpServer m_server;
    std::unique_ptr<FamilyArea> m_family;
    quint16 m_port = 0;
};

} // namespace hvt::fake
