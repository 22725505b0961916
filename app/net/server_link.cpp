/*
 * Builds one REST client and lends it by reference to the PIN sync, the store and the push calls,
 * so a refusal handler set here covers the one client they share.
 */
#include "net/server_link.h"

#include "net/api.h"
#include "net/family_store.h"
#include "net/pin_sync.h"
#include "net/push.h"
#include "net/server_address.h"

namespace hvt {

ServerLink::ServerLink(IdTokenProvider idToken, QUrl baseUrl)
    : m_api(std::make_unique<Api>(baseUrl.isEmpty() ? serverBaseUrl() : baseUrl, std::move(idToken)))
    , m_pinSync(std::make_shared<ApiPinSync>(*m_api))
{
}

ServerLink::~ServerLink()
{
    // store() may never have been called, and then there is nothing to dispose.
    if (m_store)
        m_store->dispose();
}

void ServerLink::setOnTokenRefused(std::function<void()> handler)
{
    m_api->setOnRefused(std::move(handler));
}

FamilyStore &ServerLink::store()
{
    if (!m_store) {
        m_store = std::make_unique<FamilyStore>(*m_api);
        // The store shows its own loading state until the first load ends.
        m_store->load();
    }
    return *m_store;
}

void ServerLink::registerPushFor(const QString &uid)
{
    if (pushRegisteredUid() == uid)
        return;
    pushRegisteredUid() = uid;
    registerPush(*m_api);
}

QCoro::Task<void> ServerLink::releasePush()
{
    // Cleared before the await, so that a registerPushFor() arriving while the release is in
    // flight is not skipped as a repeat.
    pushRegisteredUid().reset();
    co_await unregisterPush(*m_api);
}

QCoro::Task<void> ServerLink::deleteAccount()
{
    co_await m_api->call("DELETE", QStringLiteral("/v1/account"));
}

} // namespace hvt
