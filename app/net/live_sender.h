#pragma once

// What the app itself says on the live channel. Screens and sessions get this
// narrow sender, never the sockets: a message goes on the socket of the
// family that owns its device or session, which only the store knows.

#include "json_support.h"

#include <QCoroTask>

namespace hvt {

class FamilyStore;
class LiveConnection;

class LiveSender {
public:
    virtual ~LiveSender() = default;
    // One message of a real-time session's relay signalling: its "t" is "rc",
    // and its "deviceId" (else its "sid") chooses the family's socket. Throws
    // ApiException with status 0 when no socket could be used.
    virtual QCoro::Task<void> sendRelay(Json message) = 0;
};

// The store's sender: routes by the store's devices and sessions.
class LiveRouter final : public LiveSender {
public:
    LiveRouter(const FamilyStore &store, LiveConnection &connection);

    QCoro::Task<void> sendRelay(Json message) override;
    // Declines a child's incoming call; never fails (the child's ring times out on its own).
    QCoro::Task<void> declineDial(QString deviceId, QString callId);

private:
    QCoro::Task<void> route(Json message);

    const FamilyStore &m_store;
    LiveConnection &m_connection;
};

} // namespace hvt
