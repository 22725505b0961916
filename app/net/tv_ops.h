#pragma once

// Smart TVs linked through the TV cloud account, reached only via the server:
// linking the account, the account's TVs, adding one as a child's device and
// switching it on or off. Owned by the family store (`FamilyStore::tvOps()`).

#include "device.h"
#include "json_support.h"
#include "net/family_records.h"
#include "net/store_access.h"

#include <QCoroTask>

namespace hvt {

class TvOps {
public:
    explicit TvOps(StoreAccess store)
        : m_store(store)
    {
    }

    // The address where the parent links the TV cloud account.
    QCoro::Task<QString> smartThingsStart();
    QCoro::Task<QList<SmartTv>> smartThingsTvs();
    // The TV as the server made it a device, shown at once in the store.
    QCoro::Task<Device> addTv(SmartTv tv, QString childName, Policy policy);
    QCoro::Task<Json> tvPower(Device device, bool on);

    // The zone sent with a new TV: the computer's IANA zone id when it has one,
    // else a name made from its current offset.
    static QString tvZoneName();
    // The zone name for an offset from UTC in whole minutes.
    static QString ianaOffsetZone(int offsetMinutes);

private:
    StoreAccess m_store;
};

} // namespace hvt
