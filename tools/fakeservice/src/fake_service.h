#pragma once

#include <QDateTime>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>

namespace hvt::fake {

class AccountArea;
class Control;
class FamilyArea;
class IdentityArea;
class GroupCallArea;
class LiveChannel;
class OperationsArea;
class RelayArea;
class DialRinger;
class Router;
class Simulation;
class TileArea;

// The stand-in for the service: REST under /v1 and the live channel on
// 127.0.0.1, one area per part of the service, each owning its demo data and
// its routes, and a control interface for tests.
class FakeService : public QObject {
    Q_OBJECT
public:
    // The ID token the stand-in accepts unless told otherwise.
    static constexpr const char *demoToken = "demo-id-token";

    struct Options {
        QString token = QString::fromLatin1(demoToken);
        bool simulate = true; // the demo children's devices report on their own
        int simulationIntervalMs = 4000;
        // A demo child rings the family group this often (0: never); the first
        // ring comes after a minute and a half, apart from the one-to-one ring.
        int groupRingIntervalMs = 600'000;
        // The family's clock (empty: the computer's), for a demo day at a chosen time.
        std::function<QDateTime()> clock;
    };

    FakeService(QObject *parent = nullptr);
    explicit FakeService(Options options, QObject *parent = nullptr);
    ~FakeService() override;

    // Listens on 127.0.0.1; port 0 picks a free one. False when the port is taken.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;

    FamilyArea &family() { return *m_family; }
    LiveChannel &live() { return *m_live; }
    Simulation &simulation() { return *m_simulation; }
    Control &control() { return *m_control; }
    IdentityArea &identity() { return *m_identity; }
    OperationsArea &operations() { return *m_operations; }
    AccountArea &account() { return *m_account; }
    // The session relay and the children's side of real-time sessions.
    RelayArea &relay() { return *m_relay; }
    // The demo children call the parent now and then (with simulate).
    DialRinger &dials() { return *m_dials; }
    // The map tiles it draws, and how it fails them when told to.
    TileArea &tiles() { return *m_tiles; }
    // Group calls: their socket and the scripted participants.
    GroupCallArea &groupCalls() { return *m_groupCalls; }
    // Where the identity service and the OAuth endpoints answer (--identity).
    QUrl identityUrl() const;

private:
    std::unique_ptr<Router> m_router;
    std::unique_ptr<FamilyArea> m_family;
    std::unique_ptr<LiveChannel> m_live;
    std::unique_ptr<Simulation> m_simulation;
    std::unique_ptr<Control> m_control;
    std::unique_ptr<IdentityArea> m_identity;
    std::unique_ptr<OperationsArea> m_operations;
    std::unique_ptr<AccountArea> m_account;
    std::unique_ptr<RelayArea> m_relay;
    std::unique_ptr<DialRinger> m_dials;
    std::unique_ptr<TileArea> m_tiles;
    std::unique_ptr<GroupCallArea> m_groupCalls;
    Options m_options;
    quint16 m_port = 0;
};

} // namespace hvt::fake
