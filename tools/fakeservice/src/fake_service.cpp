#include "fake_service.h"

#include "family.h"

#include <QHostAddress>

namespace hvt::fake {

FakeService::FakeService(QObject *parent)
    : QObject(parent)
    , m_family(std::make_unique<FamilyArea>())
{
    m_family->registerRoutes(m_server);
}

FakeService::~FakeService() = default;

bool FakeService::listen(quint16 port)
{
    // Loopback only: nothing in the project listens on or talks to another address.
    m_port = m_server.listen(QHostAddress::LocalHost, port);
    return m_port != 0;
}

QUrl FakeService::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

} // namespace hvt::fake
