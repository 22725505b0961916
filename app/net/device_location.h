#pragma once

// One position report of a device, the distance between two positions, and the
// thinning that turns a day's raw reports into a readable track.

#include "instant.h"
#include "json_support.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace hvt {

struct Device;

// Deliberately without equality: the location views tell a new latest position
// by a new object (see LocationRef), not by comparing fields.
struct DeviceLocation {
    double lat = 0;
    double lon = 0;
    double acc = 5000; // accuracy radius, metres
    QString src = QStringLiteral("network"); // "gps", "network", "wifi", "ip" or whatever the device sent
    Instant at; // local: first report at this spot
    Instant until; // local: last report at this spot
    std::optional<int> battery;
    std::optional<bool> charging;

    // Fails with TypeError on a missing or non-number "lat"/"lon" and on an
    // optional key of the wrong JSON type. `now` stands in for a missing "at".
    static DeviceLocation fromJson(const Json &value, const Instant &now);
    static DeviceLocation fromJson(const Json &value);
};

using LocationRef = std::shared_ptr<const DeviceLocation>;

// Great-circle distance in metres (haversine, mean Earth radius 6,371 km).
double distanceM(double lat1, double lon1, double lat2, double lon2);

// One day's reports, oldest first, thinned: reports at one spot are merged and
// a short non-GPS detour between two reports of one spot is dropped.
QList<DeviceLocation> cleanTrack(const QList<DeviceLocation> &points);

// Whether the device can report a position at all.
bool locationSupported(const Device &device);

} // namespace hvt
