#pragma once

// What the family store's services may do to it beyond what every screen
// reads: send a request through it, change its records and say what changed.
// Only the store makes one, for the services and the group store it owns, so
// an operation suspended in one of them never outlives the store it writes to
// (the store's request() throws Cancelled when the store went away meanwhile;
// a failure handler checks guard() before it touches the store).

#include "clock.h"
#include "device.h"
#include "json_support.h"
#include "net/device_location.h"
#include "net/family_records.h"
#include "net/store_change.h"

#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <optional>

namespace hvt {

class Api;
class FamilyStore;
class LiveRouter;

class StoreAccess {
public:
    // The store as screens see it, and its public calls (load, reset, …).
    FamilyStore &store() const { return m_store; }
    // Checked after an awaited request that failed: the store may be gone.
    QPointer<FamilyStore> guard() const;
    bool disposed() const;
    Clock &clock() const;
    Api &api() const;
    LiveRouter &router() const;

    // The reply of one REST call; throws Cancelled when the store went away
    // while the call was in flight.
    QCoro::Task<Json> request(QByteArray method, QString path, std::optional<Json> body = std::nullopt,
        std::optional<QList<std::pair<QString, QString>>> query = std::nullopt) const;
    void notify(const StoreChange &change) const;
    // Reads the family again (the store's load) and throws the read's failure.
    QCoro::Task<void> readFamily() const;
    // Reads the family again once the live channel is up (at once when it is):
    // a write's outcome is not known, and what the server holds should show.
    void readAgainWhenOnline() const;

    // --- records ------------------------------------------------------------------
    QList<Device> &devices() const;
    // Adds the device or replaces the one with its id, and notifies.
    void replaceDevice(Device device, ChangeAreas areas = ChangeArea::device) const;
    // Whether a device record from the server carried its rules.
    void notePolicyRead(const QString &deviceId, const Json &record) const;
    QHash<QString, LocationRef> &locations() const;
    std::optional<QString> &selectedId() const;
    TextSet &removedIds() const;
    QList<PendingRequest> &pendingRequests() const;
    QList<FamilyInvitation> &invitations() const;
    QList<FamilyInvitation> &sentInvites() const;
    QList<SharedFamily> &sharedListed() const;

    // --- the pending marks screens read ----------------------------------------------
    // Devices with a policy save in flight: how many, and the server's copy to put back.
    QHash<QString, int> &saving() const;
    QHash<QString, Policy> &serverPolicies() const;
    TextSet &answering() const; // requests whose answer is in flight
    TextSet &unconfirmedPolicies() const; // devices whose last save's outcome is not known
    QHash<QString, int> &readingRules() const; // changes waiting for the family read their rules need

private:
    friend class FamilyStore;
    explicit StoreAccess(FamilyStore &store)
        : m_store(store)
    {
    }

    FamilyStore &m_store;
};

} // namespace hvt
