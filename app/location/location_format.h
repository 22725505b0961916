#pragma once

// How the location screens word a position: its age, distances, the time of a
// stay, the one-line detail, and the addresses of the public web map that
// show a position or the way to it.

#include "location/tile_math.h"

#include "device.h"
#include "instant.h"
#include "net/device_location.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace hvt {

// "just now", "5 min ago", "3 h ago", "2 days ago"; a time in the future is just now.
QString ago(const Instant &time, const Instant &now);
// "999 m", "1000 m" (999.6 rounds after the test), "1.5 km", "10.0 km", "12 km".
QString meters(double metres);
// "18:05" today, "18:05 03/07" on another day (local time; the day and month
// in the interface language's order).
QString whenText(const Instant &time, const Instant &now);
// The child's name, or the device's when the child's is blank.
QString childOf(const Device &device);
// "GPS · ±12 m · Battery 80% · charging".
QString locationDetail(const DeviceLocation &location);
// The web map's search address of the position (6 decimals).
QUrl locationLink(const DeviceLocation &location);
// "{child}'s location at 18:05 (±12 m):", a line break, the link.
QString locationShareText(const QString &child, const DeviceLocation &location, const Instant &now);
// The web map's directions to the position, from `me` when known.
QUrl directionsUrl(const DeviceLocation &location, const std::optional<LatLon> &me);
// Metres on the WGS-84 ellipsoid (Vincenty), rounded; 0 when the formula gives no finite result.
double geodesicMetres(const LatLon &from, const LatLon &to);
// "Today", "Yesterday", then the day and month of now minus i × 24 hours, two
// digits each, in the interface language's order ("28/02", "02/28" in Japanese).
QString dayLabel(int daysAgo, const Instant &now);
// A stop of the history list: "08:10" under five minutes, else "08:10 – 09:40".
QString stopTitle(const DeviceLocation &stop);
// "here 1 h 30 min · GPS · ±20 m" (no stay under five minutes).
QString stopSubtitle(const DeviceLocation &stop);

} // namespace hvt
