#pragma once

// The demo children's days, told the same way on every screen: what a device
// was used for, by app and hour, from midnight up to now and never beyond.
// The days before today are made up from the device and the date alone, so
// two reads of the history agree; today starts from the same story up to the
// moment the service starts (or the device was last seen) and then grows a
// minute at a time as the simulation counts the use. The status's minutes
// today and most used apps, an iPhone's Screen Time and the day's usage report
// are all sums of that one record.

#include "instant.h"
#include "usage_day.h"

#include <QDate>
#include <QStringList>

#include <array>

namespace hvt::fake {

struct DemoDevice;

struct DayUse {
    QString day; // day key of the local day
    OrderedMap<QString, HourMinutes> appHours;
    std::array<int, 24> hourMin {};
    int lastMinute = -1; // minute of the day of the latest use; -1 before the first

    // One minute of use at `minute` of the day, for `app` (empty: counted for the hour only).
    void add(const QString &app, int minute);
    int total() const;
    // Minutes by app, the most used first.
    IntMap apps() const;
};

// Whether the device is awake at `t` by its day (`DemoDevice::awakeHours`).
bool awakeAt(const DemoDevice &device, const Instant &t);
// When a device asleep at `t` went to sleep: the end of its latest awake
// hours before `t`.
Instant fellAsleep(const DemoDevice &device, const Instant &t);

// The day the device had on `date`, up to `untilMinute` of it (a whole day by
// default): its usual apps in the hours children use devices, while it is awake.
DayUse plannedDay(const DemoDevice &device, const QDate &date, int untilMinute = 24 * 60);

// Starts the device's day at `now`: the day's story up to now, or up to when a
// device that is away was last seen.
void beginDay(DemoDevice &device, const Instant &now);

// The child used the device for a minute, up to `now`, on the app in front.
void useMinute(DemoDevice &device, const Instant &now);

// Sets what the device reports from its day: the minutes today and the most
// used apps, or an iPhone's Screen Time.
void reportDay(DemoDevice &device);

// The day as GET /v1/devices/{id}/usage gives it; today as far as it went at `now`.
Json usageReport(const DemoDevice &device, const QDate &date, const Instant &now);

} // namespace hvt::fake
