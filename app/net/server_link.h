#pragma once

// The network side of one signed-in session: the REST client for the service's
// server, the family store on it, the server's copy of the PIN record and the
// push registration. The session owns one and alone reaches it; views see the
// store and the account actions the session gives them, never the client.

#include "net/id_token.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

namespace hvt {

class Api;
class FamilyStore;
class PinSync;

class ServerLink : public QObject {
    Q_OBJECT
public:
    // `baseUrl`: the service's server (scheme, host, port), by default the one of this run.
    explicit ServerLink(IdTokenProvider idToken, QUrl baseUrl = {});
    // The store goes first (it disposes its sockets and timers), the client last.
    ~ServerLink() override;

    // Made on first use, which starts its first load without waiting.
    FamilyStore &store();
    // The app lock's link to the PIN record on the server.
    const std::shared_ptr<PinSync> &pinSync() const { return m_pinSync; }

    // `handler` runs when the server refuses the session's ID token.
    void setOnTokenRefused(std::function<void()> handler);

    // Push registration runs once per user id, without waiting.
    void registerPushFor(const QString &uid);
    // The network step of signing out: forgets the registration and releases
    // push, so that signing in again registers anew.
    QCoro::Task<void> releasePush();
    // The server's step of deleting the account: DELETE /v1/account. Throws
    // ApiException when the server refuses, NetworkError without an answer.
    QCoro::Task<void> deleteAccount();

private:
    // In the order they depend on each other.
    std::unique_ptr<Api> m_api;
    std::shared_ptr<PinSync> m_pinSync;
    std::unique_ptr<FamilyStore> m_store;
};

} // namespace hvt
