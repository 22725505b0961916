/*
 * Turns a device's plan of legs into JSON position reports, one local day at a time. dayReports
 * does the work for both ways of reading: positionReports runs it over a range of dates and keeps
 * what reaches into the range, while positionAt goes back day by day and takes the last report it
 * finds. latestPosition only chooses the moment to ask positionAt about. Nothing is stored between
 * calls, so the answers follow from the device's fields and the times given.
 */
#include "demo_places.h"

#include "family.h"

#include <algorithm>

namespace hvt::fake {

namespace {

constexpr int wholeDay = 24 * 60;
constexpr int fixEveryMinutes = 5; // on the way
constexpr int reportDays = 15;

Instant minuteAt(const QDate &date, int minute)
{
    // The minute has to be 0 to 1439: 1440 would give QTime(24, 0), which is invalid. This is why
    // a stay is passed by its last minute and not by its end.
    return Instant(QDateTime(date, QTime(minute / 60, minute % 60)));
}

const QList<Leg> &legsOf(const DayPlaces &places, const QDate &date)
{
    return date.dayOfWeek() >= 6 && !places.dayOff.isEmpty() ? places.dayOff : places.schoolDay;
}

Json report(const DemoDevice &d, double lat, double lon, double acc, const QString &src, const Instant &at,
    const Instant &until)
{
    Json out { { "lat", lat }, { "lon", lon }, { "acc", acc }, { "src", json::str(src) },
        { "at", json::str(at.toUtcInstant().toIso()) }, { "until", json::str(until.toUtcInstant().toIso()) } };
    if (d.places.battery)
        out["battery"] = *d.places.battery;
    if (d.places.charging)
        out["charging"] = *d.places.charging;
    return out;
}

// The minutes of [from, to) the device is awake in: the first and the last, or none.
std::optional<std::pair<int, int>> awakeSpan(const DemoDevice &d, int from, int to)
{
    if (d.awakeHours.isEmpty())
        return from < to ? std::optional<std::pair<int, int>>({ from, to - 1 }) : std::nullopt;
    std::optional<std::pair<int, int>> span;
    for (const auto &[wake, sleep] : d.awakeHours) {
        const int lo = std::max(from, wake);
        const int hi = std::min(to, sleep);
        if (lo >= hi)
            continue;
        // Separate awake hours are joined into one span: 390 to 435 and 960 to 1110 over a whole
        // day give 390 to 1109, with the sleep between them inside it.
        span = span ? std::pair<int, int>(std::min(span->first, lo), std::max(span->second, hi - 1))
                    : std::pair<int, int>(lo, hi - 1);
    }
    return span;
}

// The reports of one local day up to and with `lastMinute`.
void dayReports(const DemoDevice &d, const QDate &date, int lastMinute, Json &out)
{
    for (const Leg &leg : legsOf(d.places, date)) {
        // lastMinute is included and leg.to is not, hence the + 1. A leg that has not begun gets
        // an end at or before its start and so makes no report.
        const int end = std::min(leg.to, lastMinute + 1);
        if (!leg.towards) {
            if (const auto span = awakeSpan(d, leg.from, end))
                out.push_back(report(d, leg.at.lat, leg.at.lon, leg.at.acc, leg.at.src, minuteAt(date, span->first),
                    minuteAt(date, span->second)));
            continue;
        }
        // Halfway through each stretch of the way: no fix falls on either end.
        const double length = std::max(1, leg.to - leg.from);
        for (int m = leg.from; m < end; m += fixEveryMinutes) {
            if (!awakeSpan(d, m, m + 1))
                continue;
            // On a way of 20 minutes the four fixes lie at 2.5 / 20 = 0.125, then 0.375, 0.625 and
            // 0.875 of it.
            const double f = (m - leg.from + fixEveryMinutes / 2.0) / length;
            const Instant at = minuteAt(date, m);
            out.push_back(report(d, leg.at.lat + f * (leg.towards->lat - leg.at.lat),
                leg.at.lon + f * (leg.towards->lon - leg.at.lon), 12, QStringLiteral("gps"), at, at));
        }
    }
}

int minuteOfLocalDay(const QDateTime &local)
{
    return local.time().msecsSinceStartOfDay() / 60'000;
}

} // namespace

DayPlaces DayPlaces::stay(const Spot &spot, std::optional<int> battery)
{
    DayPlaces places;
    places.schoolDay = { Leg { 0, wholeDay, spot, std::nullopt } };
    places.battery = battery;
    return places;
}

Json positionReports(const DemoDevice &device, const Instant &from, const Instant &to)
{
    Json out = Json::array();
    if (to < from)
        return out;
    const QDateTime last = to.toLocal();
    const QDate first = std::max(from.toLocal().date(), last.date().addDays(-reportDays));
    for (QDate date = first; date <= last.date(); date = date.addDays(1)) {
        Json day = Json::array();
        dayReports(device, date, date == last.date() ? minuteOfLocalDay(last) : wholeDay - 1, day);
        // Chosen by the end of the report and not its start, so a stay that began before the range
        // and lasts into it is kept.
        for (auto &r : day)
            if (Instant::parse(json::text(r, "until"))->msecsSinceEpoch() >= from.msecsSinceEpoch())
                out.push_back(std::move(r));
    }
    return out;
}

std::optional<Json> positionAt(const DemoDevice &device, const Instant &t)
{
    const QDateTime local = t.toLocal();
    for (int back = 0; back < 7; ++back) {
        Json day = Json::array();
        dayReports(device, local.date().addDays(-back), back == 0 ? minuteOfLocalDay(local) : wholeDay - 1, day);
        // The last report is the latest one only as long as the legs of a day are listed in order
        // of time.
        if (!day.empty())
            return day.back();
    }
    return std::nullopt;
}

std::optional<Json> latestPosition(const DemoDevice &device, const Instant &now)
{
    const bool away = device.status.connected != true && device.status.lastSeen && *device.status.lastSeen < now;
    return positionAt(device, away ? *device.status.lastSeen : now);
}

} // namespace hvt::fake
