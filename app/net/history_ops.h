#pragma once

// History, reports, screenshots and chat of one device: fetched on demand,
// nothing kept in the store. Owned by the family store
// (`FamilyStore::historyOps()`).

#include "device.h"
#include "net/device_location.h"
#include "net/family_records.h"
#include "net/store_access.h"
#include "usage_day.h"

#include <QCoroTask>
#include <QDate>

namespace hvt {

// Day keys with screenshots (local days) and with usage (the device's days).
struct HistoryDays {
    TextSet shots;
    TextSet usage;
};

// The one or two UTC day keys that the local calendar day of `date` overlaps,
// the start's first.
QStringList utcDaysFor(const QDate &date);

class HistoryOps {
public:
    explicit HistoryOps(StoreAccess store)
        : m_store(store)
    {
    }

    // Never fails (but for Cancelled): a failure gives two empty sets.
    QCoro::Task<HistoryDays> historyDays(Device device);
    QCoro::Task<QList<UsageDay>> usage(Device device, QString from, QString to);
    QCoro::Task<QList<ScreenshotRef>> screenshots(Device device, QString utcDay);
    QCoro::Task<QList<ScreenshotRef>> screenshotsOn(Device device, QDate date);
    QCoro::Task<void> deleteScreenshots(Device device);
    // The image of one screenshot as stored; a device of a family shared with
    // the user names itself ("d") so the server finds it.
    QCoro::Task<QByteArray> screenshotImage(Device device, qint64 id);
    QCoro::Task<QList<DeviceLocation>> locationHistory(Device device, Instant from, Instant to);
    QCoro::Task<QList<RemoteSessionLog>> remoteSessions(Device device);
    QCoro::Task<QList<ChatMessage>> chatHistory(Device device);
    QCoro::Task<ChatMessage> sendChat(Device device, QString text);

private:
    StoreAccess m_store;
};

} // namespace hvt
