/*
 * Forwards calls to the private members of one store and holds nothing but the reference to it, so
 * copies of a StoreAccess act on the same store. The record and mark getters return the store's
 * own containers: a write through them takes effect at once but notifies nobody, so a change that
 * views should show needs a notify() after it. An element's reference should not be kept across a
 * co_await, as the container may change meanwhile.
 */
#include "net/store_access.h"

#include "net/family_store.h"

namespace hvt {

// Take the guard before the await, while the store is surely alive; it turns null when the store
// is destroyed.
QPointer<FamilyStore> StoreAccess::guard() const
{
    return QPointer<FamilyStore>(&m_store);
}

// Reads through the reference, so it recognises a disposed store, not a destroyed one.
bool StoreAccess::disposed() const
{
    return m_store.m_disposed;
}

Clock &StoreAccess::clock() const
{
    return m_store.m_clock;
}

Api &StoreAccess::api() const
{
    return m_store.m_api;
}

LiveRouter &StoreAccess::router() const
{
    return *m_store.m_sender;
}

QCoro::Task<Json> StoreAccess::request(
    QByteArray method, QString path, std::optional<Json> body, std::optional<Query> query) const
{
    return m_store.request(std::move(method), std::move(path), std::move(body), std::move(query));
}

void StoreAccess::notify(const StoreChange &change) const
{
    m_store.notify(change);
}

QList<Device> &StoreAccess::devices() const
{
    return m_store.m_devices;
}

void StoreAccess::replaceDevice(Device device, ChangeAreas areas) const
{
    m_store.replaceDevice(std::move(device), areas);
}

void StoreAccess::notePolicyRead(const QString &deviceId, const Json &record) const
{
    m_store.notePolicyRead(deviceId, Device::carries(record, "policy"));
}

// loadFamily() hands a failure back inside its result; rethrowing it lets the caller's co_await
// throw. After the await only the local is used, not the store.
QCoro::Task<void> StoreAccess::readFamily() const
{
    const FamilyStore::LoadEnd end = co_await m_store.loadFamily();
    if (end.failure)
        std::rethrow_exception(end.failure);
}

void StoreAccess::readAgainWhenOnline() const
{
    m_store.m_live->readAgainWhenBack();
}

QHash<QString, LocationRef> &StoreAccess::locations() const
{
    return m_store.m_locations;
}

std::optional<QString> &StoreAccess::selectedId() const
{
    return m_store.m_selectedId;
}

TextSet &StoreAccess::removedIds() const
{
    return m_store.m_removedIds;
}

QList<PendingRequest> &StoreAccess::pendingRequests() const
{
    return m_store.m_pendingRequests;
}

QList<FamilyInvitation> &StoreAccess::invitations() const
{
    return m_store.m_invitations;
}

QList<FamilyInvitation> &StoreAccess::sentInvites() const
{
    return m_store.m_sentInvites;
}

QList<SharedFamily> &StoreAccess::sharedListed() const
{
    return m_store.m_sharedListed;
}

QHash<QString, int> &StoreAccess::saving() const
{
    return m_store.m_saving;
}

QHash<QString, Policy> &StoreAccess::serverPolicies() const
{
    return m_store.m_serverPolicies;
}

TextSet &StoreAccess::answering() const
{
    return m_store.m_answering;
}

TextSet &StoreAccess::unconfirmedPolicies() const
{
    return m_store.m_unconfirmedPolicies;
}

QHash<QString, int> &StoreAccess::readingRules() const
{
    return m_store.m_readingRules;
}

} // namespace hvt
