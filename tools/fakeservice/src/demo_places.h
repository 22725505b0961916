#pragma once

// Where the demo devices are through their days, told the same way on the
// location card and in the history: a plan of stays and ways for a school day
// and for a day off, made into position reports from the device and the date
// alone, so that two reads of a day agree. A device reports nothing while it
// sleeps; a stay is one report from its first fix to its last, cut at local
// midnight, and a way is a fix every few minutes.

#include "instant.h"
#include "json_support.h"

#include <QList>
#include <QString>

#include <optional>

namespace hvt::fake {

struct DemoDevice;

// A place, as the device's reports there read.
struct Spot {
    double lat = 0;
    double lon = 0;
    double acc = 30; // metres
    QString src = QStringLiteral("wifi");
};

// Minutes [from, to) of the local day: a stay at `at`, or, with `towards`,
// the way from `at` there.
struct Leg {
    int from = 0;
    int to = 24 * 60;
    Spot at;
    std::optional<Spot> towards;
};

struct DayPlaces {
    QList<Leg> schoolDay; // Monday to Friday
    QList<Leg> dayOff; // the weekend; none: as a school day
    std::optional<int> battery;
    std::optional<bool> charging;

    // A device that stays at one spot all day, every day.
    static DayPlaces stay(const Spot &spot, std::optional<int> battery = std::nullopt);
};

// The device's reports from `from` to `to` (at most two weeks), oldest first:
// each one that ends at or after `from` and began by `to` (both included), cut
// at `to`.
Json positionReports(const DemoDevice &device, const Instant &from, const Instant &to);

// The latest position at `t`: the report being made then, or the last one of
// the week before when the device reported nothing today.
std::optional<Json> positionAt(const DemoDevice &device, const Instant &t);

// Its latest position as the service holds it at `now`: up to now while it is
// connected, else up to when it was last seen.
std::optional<Json> latestPosition(const DemoDevice &device, const Instant &now);

} // namespace hvt::fake
