#include "fake_service.h"

#include "control.h"
#include "family.h"
#include "live_channel.h"
#include "router.h"
#include "simulation.h"

#include <QHostAddress>

namespace hvt::fake {

FakeService::FakeService(QObject *parent)
    : FakeService(Options(), parent)
{
}

FakeService::FakeService(Options options, QObject *parent)
    : QObject(parent)
    , m_router(std::make_unique<Router>())
    , m_family(std::make_unique<FamilyArea>())
    , m_options(std::move(options))
{
    m_router->setToken(m_options.token);
    m_live = std::make_unique<LiveChannel>(*m_router);
    m_simulation = std::make_unique<Simulation>(*m_family, *m_live);
    m_control = std::make_unique<Control>(*m_router, *m_live);
    m_family->setLiveSink(
        [this](const Json &message, const std::optional<QString> &family) { m_live->push(message, family); });
    m_family->registerRoutes(*m_router);
}

FakeService::~FakeService() = default;

bool FakeService::listen(quint16 port)
{
    // Loopback only: nothing in the project listens on or talks to another address.
    m_port = m_router->listen(QHostAddress::LocalHost, port);
    if (m_port != 0 && m_options.simulate)
        m_simulation->start(m_options.simulationIntervalMs);
    return m_port != 0;
}

QUrl FakeService::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

} // namespace hvt::fake
