#include "day_use.h"

#include "family.h"

#include <algorithm>

namespace hvt::fake {

namespace {

constexpr int dayMinutes = 24 * 60;

// When children use their devices: before school, after homework, before
// dinner and in the evening, all before the demo's bedtimes.
constexpr std::pair<int, int> useHours[] = {
    { 6 * 60 + 40, 7 * 60 + 10 },
    { 16 * 60 + 5, 17 * 60 + 30 },
    { 17 * 60 + 45, 18 * 60 + 25 },
    { 19 * 60 + 20, 21 * 60 + 10 },
};

// Sites by the minutes of the day they were opened at (shifted a little from
// day to day), and the minutes each one took; some are only reached by apps
// in the background, never opened in a browser.
struct Site {
    const char *domain;
    int minutes;
    int openings;
    std::array<int, 5> openedAt;
};

const Site sites[] = {
    { "www.youtube.com", 12, 5, { 985, 991, 998, 1182, 1186 } },
    { "en.wikipedia.org", 4, 2, { 1000, 1015 } },
    { "scratch.mit.edu", 6, 4, { 1075, 1079, 1086, 1092 } },
    { "khanacademy.org", 3, 1, { 1170 } },
    { "roblox.com", 5, 3, { 1175, 1180, 1240 } },
    { "discord.com", 2, 1, { 1200 } },
    { "tiktokv.com", 9, 0, {} },
    { "graph.facebook.com", 4, 0, {} },
};

const char *const browsedSites[] = { "youtube.com", "wikipedia.org", "mit.edu", "khanacademy.org", "roblox.com" };

// The iPhone's app groups its apps count for in Screen Time.
QString screenTimeGroup(const QString &app)
{
    if (app == QLatin1String("com.duolingo"))
        return QStringLiteral("study");
    if (app == QLatin1String("youtube") || app == QLatin1String("zalo") || app == QLatin1String("tiktok"))
        return QStringLiteral("social");
    return QStringLiteral("games");
}

int minuteOfDay(const QDateTime &local)
{
    return local.time().msecsSinceStartOfDay() / 60'000;
}

// Where the device's day stops for now: the present, or the moment a device
// that is away was last seen.
Instant usedUntil(const DemoDevice &device, const Instant &now)
{
    if (device.status.connected != true && device.status.lastSeen && *device.status.lastSeen < now)
        return *device.status.lastSeen;
    return now;
}

// A number of the id that the next run of the service finds again (qHash
// mixes in a seed each process draws): FNV-1a over its UTF-16 units.
quint32 sameInEveryRun(const QString &id)
{
    quint32 h = 2166136261u;
    for (const QChar c : id) {
        h ^= c.unicode();
        h *= 16777619u;
    }
    return h;
}

bool awakeInMinute(const DemoDevice &device, int minute)
{
    if (device.awakeHours.isEmpty())
        return true;
    return std::any_of(device.awakeHours.begin(), device.awakeHours.end(),
        [minute](const std::pair<int, int> &hours) { return minute >= hours.first && minute < hours.second; });
}

} // namespace

bool awakeAt(const DemoDevice &device, const Instant &t)
{
    return awakeInMinute(device, minuteOfDay(t.toLocal()));
}

Instant fellAsleep(const DemoDevice &device, const Instant &t)
{
    const QDate today = t.toLocal().date();
    for (int back = 0; back < 7 && !device.awakeHours.isEmpty(); ++back)
        for (auto it = device.awakeHours.crbegin(); it != device.awakeHours.crend(); ++it) {
            const Instant end(QDateTime(today.addDays(-back), QTime(0, 0)).addSecs(qint64(it->second) * 60));
            if (end <= t)
                return end;
        }
    return t;
}

void DayUse::add(const QString &app, int minute)
{
    const int hour = std::clamp(minute / 60, 0, 23);
    hourMin[size_t(hour)] += 1;
    lastMinute = std::max(lastMinute, minute);
    if (app.isEmpty())
        return;
    HourMinutes hours = appHours.value(app).value_or(HourMinutes {});
    hours.insert(hour, hours.value(hour).value_or(0) + 1);
    appHours.insert(app, hours);
}

int DayUse::total() const
{
    int sum = 0;
    for (int minutes : hourMin)
        sum += minutes;
    return sum;
}

IntMap DayUse::apps() const
{
    QList<std::pair<QString, int>> sums;
    for (const auto &[app, hours] : appHours) {
        int sum = 0;
        for (const auto &[hour, minutes] : hours)
            sum += minutes;
        sums.append({ app, sum });
    }
    std::stable_sort(sums.begin(), sums.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    IntMap out;
    for (const auto &[app, minutes] : sums)
        out.insert(app, minutes);
    return out;
}

DayUse plannedDay(const DemoDevice &device, const QDate &date, int untilMinute)
{
    DayUse use;
    use.day = date.toString(Qt::ISODate);
    if (device.usualApps.isEmpty())
        return use;
    // From the device and the date alone: the same day on every read.
    quint32 state = sameInEveryRun(device.id) ^ (quint32(date.toJulianDay()) * 2654435761u);
    const auto next = [&state](int span) {
        state = state * 1103515245u + 12345u;
        return int((state >> 8) % quint32(std::max(1, span)));
    };
    // Children stop a little before two hours on a school day and three at
    // the weekend, the demo's limits: no day of the history is over a limit.
    const int most = date.dayOfWeek() >= 6 ? 170 : 115;
    int planned = 0;
    for (const auto &[from, to] : useHours) {
        for (int start = from + next(10); start + 5 <= to && planned < most;) {
            const int length = std::min({ to - start, 6 + next(18), most - planned });
            const QString &app = device.usualApps.at(next(int(device.usualApps.size())));
            for (int minute = start; minute < start + length && minute < untilMinute; ++minute)
                if (awakeInMinute(device, minute))
                    use.add(app, minute);
            planned += length;
            start += length + 10 + next(30);
        }
    }
    return use;
}

void beginDay(DemoDevice &device, const Instant &now)
{
    const QDateTime local = now.toLocal();
    const QDateTime until = usedUntil(device, now).toLocal();
    const int untilMinute = until.date() == local.date() ? minuteOfDay(until) : 0;
    device.today = plannedDay(device, local.date(), untilMinute);
    reportDay(device);
}

void useMinute(DemoDevice &device, const Instant &now)
{
    const QDateTime local = now.toLocal();
    if (device.today.day != local.date().toString(Qt::ISODate))
        beginDay(device, now);
    // The minute that ends now; the one just begun has not been used yet, and
    // the last one of yesterday belongs to a day that is over. A device that
    // woke meanwhile slept through it.
    const int minute = minuteOfDay(local) - 1;
    if (minute < 0 || !awakeInMinute(device, minute))
        return;
    const QString front = device.status.runningApps.isEmpty() ? QString() : device.status.runningApps.first().id;
    device.today.add(front, minute);
    reportDay(device);
}

void reportDay(DemoDevice &device)
{
    const DayUse &use = device.today;
    if (device.platform == DevicePlatform::ios) {
        if (!device.status.iosUsage)
            return;
        IosUsage screenTime { use.day, use.total(), {} };
        for (const auto &[app, minutes] : use.apps()) {
            const QString group = screenTimeGroup(app);
            screenTime.groups.insert(group, screenTime.groups.value(group).value_or(0) + minutes);
        }
        device.status.iosUsage = screenTime;
        return;
    }
    device.status.todayMin = use.total();
    device.status.todayTopApps = use.apps();
}

Json usageReport(const DemoDevice &device, const QDate &date, const Instant &now)
{
    const bool today = date == now.toLocal().date();
    const DayUse use = today ? device.today : plannedDay(device, date);
    // Today's sites so far: those opened before the latest use, and the
    // background traffic in the share of the day's use that has happened.
    const int opened = today ? use.lastMinute : dayMinutes;
    const int whole = today ? plannedDay(device, date).total() : 0;
    const int seed = int(date.toJulianDay() % 7);

    Json domains = Json::object();
    Json visits = Json::object();
    // A site is opened only in an hour the device was used: a device asleep
    // or paired since opened none.
    const auto inUse = [&use](int minute) { return minute < dayMinutes && use.hourMin[size_t(minute / 60)] > 0; };
    for (const Site &site : sites) {
        if (use.total() == 0)
            break;
        Json times = Json::array();
        for (int i = 0; i < site.openings; ++i) {
            const int at = site.openedAt[size_t(i)] + seed;
            if (at <= opened && inUse(at))
                times.push_back(at);
        }
        int minutes = site.minutes + (site.openings > 0 ? seed % 3 : 0);
        if (site.openings > 0) {
            if (times.empty())
                continue;
            minutes = (minutes * int(times.size()) + site.openings - 1) / site.openings;
            visits[site.domain] = times;
        } else if (today) {
            minutes = whole > 0 ? minutes * std::min(use.total(), whole) / whole : 0;
        }
        if (minutes > 0)
            domains[site.domain] = minutes;
    }
    Json browsed = Json::array();
    if (!visits.empty())
        for (const char *site : browsedSites)
            browsed.push_back(site);

    Json appHours = Json::object();
    for (const auto &[app, hours] : use.appHours) {
        Json byHour = Json::object();
        for (const auto &[hour, minutes] : hours)
            byHour[std::to_string(hour)] = minutes;
        appHours[json::toStd(app)] = byHour;
    }
    Json hourList = Json::array();
    for (int minutes : use.hourMin)
        hourList.push_back(minutes);
    return Json { { "day", json::str(use.day) }, { "totalMin", use.total() }, { "apps", json::intMap(use.apps()) },
        { "domains", domains }, { "visits", visits }, { "appHours", appHours }, { "browsed", browsed },
        { "hourMin", hourList } };
}

} // namespace hvt::fake
