/*
 * Reads position reports from JSON, measures the distance between two points and thins a track.
 * Parsing insists on the coordinates and fills gaps in the rest. The thinning takes one pass in
 * time order: a report is merged into the last one kept, replaces a detour by extending the spot
 * before it, or is appended.
 */
#include "net/device_location.h"
#include "net/ops_support.h"

#include "clock.h"
#include "device.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace hvt {

namespace {

using json::fail;
using ops::lenientInstant;

constexpr double earthDiameterM = 12'742'000;
constexpr double spotFloorM = 40;
constexpr qint64 realStayMs = 20 * 60 * 1000;

double requiredNumber(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (!v || !v->is_number())
        fail(key, "a number");
    return v->get<double>();
}

std::optional<double> optNumber(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_number())
        fail(key, "a number");
    return v->get<double>();
}

bool sameSpot(const DeviceLocation &a, const DeviceLocation &b)
{
    // The accuracy radii are added, with 40 m as the least reach: 10 and 15 m give 25, so 40
    // counts, while two reports of 5000 m match up to 10 km apart.
    return distanceM(a.lat, a.lon, b.lat, b.lon) <= std::max(a.acc + b.acc, spotFloorM);
}

// `a` is the earlier report.
DeviceLocation merge(const DeviceLocation &a, const DeviceLocation &b)
{
    // Position, accuracy and source come from the more accurate report, the earlier one on a tie;
    // the battery state is the later report's where it has one.
    DeviceLocation m = b.acc < a.acc ? b : a;
    m.at = a.at;
    m.until = b.until > a.until ? b.until : a.until;
    m.battery = b.battery ? b.battery : a.battery;
    m.charging = b.charging ? b.charging : a.charging;
    return m;
}

bool isRealStay(const DeviceLocation &p)
{
    return p.until.msecsSinceEpoch() - p.at.msecsSinceEpoch() >= realStayMs;
}

} // namespace

DeviceLocation DeviceLocation::fromJson(const Json &value, const Instant &now)
{
    if (!value.is_object())
        fail("location", "an object");
    DeviceLocation l;
    l.lat = requiredNumber(value, "lat");
    l.lon = requiredNumber(value, "lon");
    l.acc = optNumber(value, "acc").value_or(5000);
    l.src = json::text(value, "src", QStringLiteral("network"));
    l.at = lenientInstant(value, "at").value_or(now).toLocalInstant();
    l.until = lenientInstant(value, "until").value_or(l.at).toLocalInstant();
    if (const Json *battery = json::member(value, "battery"))
        l.battery = json::truncateToInt(*battery, "battery");
    l.charging = json::optFlag(value, "charging");
    return l;
}

DeviceLocation DeviceLocation::fromJson(const Json &value)
{
    return fromJson(value, Clock::system().now());
}

double distanceM(double lat1, double lon1, double lat2, double lon2)
{
    constexpr double rad = std::numbers::pi / 180;
    const double dLat = (lat2 - lat1) * rad;
    const double dLon = (lon2 - lon1) * rad;
    const double s1 = std::sin(dLat / 2);
    const double s2 = std::sin(dLon / 2);
    const double h = s1 * s1 + std::cos(lat1 * rad) * std::cos(lat2 * rad) * s2 * s2;
    // Rounding can lift the root just above 1, where asin gives NaN; the cap prevents that for
    // points on opposite sides of the globe.
    return earthDiameterM * std::asin(std::min(1.0, std::sqrt(h)));
}

QList<DeviceLocation> cleanTrack(const QList<DeviceLocation> &points)
{
    QList<DeviceLocation> out;
    out.reserve(points.size());
    for (const auto &p : points) {
        if (out.isEmpty()) {
            out.append(p);
            continue;
        }
        DeviceLocation &last = out.last();
        if (sameSpot(last, p)) {
            last = merge(last, p);
        } else if (out.size() == 1 || last.src == QLatin1String("gps") || isRealStay(last)) {
            // Kept without looking further back: the first spot has none before it, and a GPS fix
            // or a stay of 20 minutes counts as a real visit.
            out.append(p);
        } else if (const DeviceLocation &prev = out.at(out.size() - 2); sameSpot(prev, p)) {
            // A short excursion between two reports of one spot is noise.
            out.removeLast();
            // `last` referred to the entry just removed, so the list is asked again. Home, five
            // minutes elsewhere by network, home again becomes one longer stay at home.
            out.last() = merge(out.last(), p);
        } else {
            out.append(p);
        }
    }
    return out;
}

bool locationSupported(const Device &device)
{
    return device.platform != DevicePlatform::samsungTv && device.status.hasHardware(QStringLiteral("location"));
}

} // namespace hvt
