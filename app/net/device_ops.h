#pragma once

// A child device's management and commands: renaming, moving and removing it,
// its codes, pairing a new one, and the commands the server passes on (lock
// screen, locate, ring, update, close an app, decline a call). Owned by the
// family store (`FamilyStore::deviceOps()`).

#include "clock.h"
#include "device.h"
#include "json_support.h"
#include "net/family_records.h"
#include "net/store_access.h"

#include <QCoroTask>
#include <QHash>

#include <optional>

namespace hvt {

// Results of single device operations.
struct LocateResult {
    bool online = false;
    Instant requestedAt; // local
};
struct UpdateRequestResult {
    bool online = true;
    std::optional<QString> requestedAt; // as the server sent it
};

class DeviceOps {
public:
    explicit DeviceOps(StoreAccess store)
        : m_store(store)
    {
    }

    QCoro::Task<Json> command(Device device, DeviceCommandType type);
    QCoro::Task<Json> askPermission(Device device, QString target);
    QCoro::Task<Json> closeApp(Device device, RunningApp app);
    QCoro::Task<void> renameDevice(Device device, QString name);
    QCoro::Task<void> renameChild(QString childName, QString newName);
    QCoro::Task<void> moveDevice(Device device, QString childName);
    // Gone from the store at once; put back where it was when the server refuses.
    QCoro::Task<void> removeDevice(Device device);
    QCoro::Task<QString> replaceDeviceCode(Device device);
    QCoro::Task<UninstallCode> uninstallCode(Device device);
    QCoro::Task<PairingCode> createPairing(QString childName, Policy policy);
    QCoro::Task<UpdateRequestResult> requestChildUpdate(Device device);
    QCoro::Task<LocateResult> locate(Device device);
    QCoro::Task<bool> ring(Device device);
    // Asks the server to wake a quiet iPhone, at most every five minutes; returns at once.
    void peekIfStale(const Device &device);
    // Declines a child's incoming call on the live channel. Never fails.
    QCoro::Task<void> declineDial(QString deviceId, QString callId);

private:
    StoreAccess m_store;
    QHash<QString, Instant> m_peekedAt;
};

} // namespace hvt
