/*
 * Builds the areas of the service around one router and one live channel, then opens them to
 * clients in a second step. The constructor creates each area after the ones it refers to,
 * registers routes and ties areas together with callbacks. listen binds the port and, when that
 * succeeds, hands out the addresses that depend on it and starts the simulated activity if the
 * options ask for it.
 */
#include "fake_service.h"

#include "child_calls.h"
#include "group_calls.h"

#include "account.h"
#include "control.h"
#include "family.h"
#include "identity.h"
#include "live_channel.h"
#include "operations.h"
#include "ops_location.h"
#include "relay.h"
#include "router.h"
#include "simulation.h"

#include <QHostAddress>

namespace hvt::fake {

FakeService::FakeService(QObject *parent)
    : FakeService(Options(), parent)
{
}

// The clock is read before options is moved from because m_family is declared before m_options,
// and members are initialised in the order of their declaration.
FakeService::FakeService(Options options, QObject *parent)
    : QObject(parent)
    , m_router(std::make_unique<Router>())
    , m_family(options.clock ? std::make_unique<FamilyArea>(options.clock) : std::make_unique<FamilyArea>())
    , m_options(std::move(options))
{
    m_router->setToken(m_options.token);
    m_live = std::make_unique<LiveChannel>(*m_router);
    m_simulation = std::make_unique<Simulation>(*m_family, *m_live);
    m_control = std::make_unique<Control>(*m_router, *m_live);
    // Until this sink is set, FamilyArea::pushLive drops its messages.
    m_family->setLiveSink(
        [this](const Json &message, const std::optional<QString> &family) { m_live->push(message, family); });
    m_family->registerRoutes(*m_router);

    // Signed-in users carry ID tokens of the identity area; the fixed demo
    // token stays accepted for tests that skip signing in.
    m_identity = std::make_unique<IdentityArea>();
    m_identity->registerRoutes(*m_router);
    m_identity->registerAccountRoute(*m_router);
    m_router->setTokenCheck([this](const QString &token) { return m_identity->verifyIdToken(token).has_value(); });

    m_operations = std::make_unique<OperationsArea>(*m_family, *m_live);
    m_operations->registerRoutes(*m_router);
    m_account = std::make_unique<AccountArea>();
    m_account->registerRoutes(*m_router);
    m_relay = std::make_unique<RelayArea>(*m_family, *m_live);
    m_dials = std::make_unique<DialRinger>(*m_family, *m_live);
    m_relay->setLogSink([this](const QString &deviceId, Json entry) {
        Json &log = m_operations->remoteLog(deviceId);
        // Inserted at the front, so the newest entry comes first.
        log.insert(log.begin(), std::move(entry));
    });
    m_tiles = std::make_unique<TileArea>();
    m_tiles->registerRoutes(*m_router);
    m_groupCalls = std::make_unique<GroupCallArea>(*m_router, *m_family);
    // A borrowed pointer: m_groupCalls keeps the ownership.
    m_operations->groupCalls = m_groupCalls.get();
}

// Defined here because the header only forward-declares the areas, and unique_ptr needs their full
// types to delete them.
FakeService::~FakeService() = default;

bool FakeService::listen(quint16 port)
{
    // Loopback only: nothing in the project listens on or talks to another address.
    m_port = m_router->listen(QHostAddress::LocalHost, port);
    // The addresses are built from m_port, which for port 0 is known only once the router has
    // bound one.
    if (m_port != 0)
        m_identity->setBaseUrl(identityUrl());
    if (m_port != 0)
        m_family->setMapTiles(baseUrl().toString() + QStringLiteral("/tiles/{z}/{x}/{y}.png"));
    if (m_port != 0 && m_options.simulate) {
        m_simulation->start(m_options.simulationIntervalMs);
        m_operations->startShotFeed();
        m_groupCalls->startDemoRings(m_options.groupRingIntervalMs, QStringLiteral("g-family"));
        m_dials->start();
    }
    return m_port != 0;
}

QUrl FakeService::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl FakeService::identityUrl() const
{
    return QUrl(baseUrl().toString() + QStringLiteral("/identity"));
}

} // namespace hvt::fake
