/*
 * Turns raw usage days into the figures the report and day log show, with no widgets involved.
 * byDay indexes the days by key, and weekFigures, topApps and topSites then walk calendar dates
 * and look each one up through dateKey, so a date without data adds nothing. Sums run in 64 bits
 * and pass through clampInt only where an int is handed out. appHours and siteHours instead split
 * a single day into 24 buckets, then list the non-empty ones from 23 down to 0. The functions
 * share no state and can be called in any order.
 */
#include "reports/report_model.h"

#include "catalog.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <limits>

namespace hvt::reports {

namespace {

int clampInt(qint64 v)
{
    return int(std::clamp<qint64>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Running totals that keep the order in which their keys were first met.
class Totals {
public:
    // m_index maps a key to its position in m_values, so a repeated key is found by hash while the
    // list keeps its order.
    void add(const QString &key, qint64 value)
    {
        auto it = m_index.constFind(key);
        if (it == m_index.cend()) {
            // The size is read before the append, so it is the position the new entry is about to
            // take; swapping the two lines would make the index point one too far.
            m_index.insert(key, m_values.size());
            m_values.append({ key, value });
        } else {
            m_values[*it].second += value;
        }
    }
    const QList<std::pair<QString, qint64>> &values() const { return m_values; }

private:
    QHash<QString, qsizetype> m_index;
    QList<std::pair<QString, qint64>> m_values;
};

} // namespace

QList<QDate> weekDays(const QDate &today)
{
    QList<QDate> out;
    // Counts back from six days ago to today: for the 14th this gives the 8th to the 14th, and
    // previousWeekDays gives the 1st to the 7th.
    for (int back = 6; back >= 0; --back)
        out.append(today.addDays(-back));
    return out;
}

QList<QDate> previousWeekDays(const QDate &today)
{
    QList<QDate> out;
    for (int back = 13; back >= 7; --back)
        out.append(today.addDays(-back));
    return out;
}

QString dateKey(const QDate &date)
{
    // Noon rather than midnight, because in some time zones a clock change removes midnight from a
    // day, while noon stays on the intended date.
    return dayKey(QDateTime(date, QTime(12, 0)));
}

QHash<QString, UsageDay> byDay(const QList<UsageDay> &days)
{
    QHash<QString, UsageDay> out;
    for (const UsageDay &d : days)
        out.insert(d.day, d);
    return out;
}

QString Trend::arrow() const
{
    if (percent > 0)
        return QStringLiteral("▲");
    if (percent < 0)
        return QStringLiteral("▼");
    return QStringLiteral("=");
}

WeekFigures weekFigures(const QHash<QString, UsageDay> &usage, const QDate &today)
{
    WeekFigures f;
    for (const QDate &day : weekDays(today)) {
        const auto it = usage.constFind(dateKey(day));
        // A missing day counts as 0 but is still appended, so minutes lines up index by index with
        // weekDays, which the chart relies on.
        const qint64 minutes = it == usage.cend() ? 0 : it->totalMin;
        f.total += minutes;
        f.minutes.append(clampInt(minutes));
    }
    for (const QDate &day : previousWeekDays(today)) {
        const auto it = usage.constFind(dateKey(day));
        f.previous += it == usage.cend() ? 0 : it->totalMin;
    }
    // Whole-number division drops the remainder: 100 minutes give 14 a day.
    f.averagePerDay = f.total / 7;
    if (f.previous > 0) {
        // From 200 minutes to 150 gives -50 × 100 / 200 = -25. The check above keeps a previous
        // week of 0 from being divided by and leaves the trend unset.
        const double p = double(f.total - f.previous) * 100.0 / double(f.previous);
        f.trend = Trend { clampInt(qint64(std::round(p))) }; // std::round: halves away from zero
    }
    return f;
}

QString minutesText(qint64 minutes)
{
    return formatMinutes(clampInt(minutes));
}

std::optional<int> limitFor(const Policy &policy, const QDate &day)
{
    // The key is Qt's weekday number, Monday 1 to Sunday 7.
    if (const auto own = policy.weeklyLimitsMin.value(day.dayOfWeek()))
        return own;
    return policy.dailyLimitMin;
}

int chartScale(const QList<int> &minutes, const QList<std::optional<int>> &limits)
{
    qint64 m = 60;
    for (int v : minutes)
        m = std::max<qint64>(m, v);
    for (const auto &l : limits)
        if (l)
            m = std::max<qint64>(m, *l);
    // Rounds up to a multiple of 60: 61 becomes 120, while 120 stays 120. The sum is 64-bit, so
    // adding 59 cannot overflow for the largest int.
    return clampInt((m + 59) / 60 * 60);
}

qreal ChartGeometry::barHeight(int minutes, int scale)
{
    if (minutes <= 0 || scale <= 0)
        return 0;
    // 90 minutes on a scale of 120 give 105 px. One minute on a scale of 60 would be 2.3 px and is
    // raised to 3 so that it stays visible.
    return std::clamp(qreal(minutes) * barArea / scale, qreal(3), qreal(barArea));
}

qreal ChartGeometry::limitBottom(int limit, int scale)
{
    if (scale <= 0)
        return 0;
    // The upper bound leaves room for the marker's own 2 px: a limit equal to the scale gives 138
    // instead of 140.
    return std::clamp(qreal(limit) * barArea / scale, qreal(0), qreal(barArea - 2));
}

QColor barColour(int minutes, std::optional<int> limit, bool today)
{
    // Going over the limit outranks the colour for today; exactly reaching the limit does not
    // count as over.
    if (limit && minutes > *limit)
        return QColor::fromRgba(overLimitRed);
    return QColor::fromRgba(today ? todayOrange : withinGreen);
}

QString appName(const Device &device, const QString &id)
{
    // An installed entry with an empty name is passed over, so the lookup falls through to the
    // catalogue instead of showing a blank label.
    for (const RunningApp &app : device.status.installedApps)
        if (app.id == id && !app.name.isEmpty())
            return app.name;
    return appDisplayName(id, device.policy.apps.customApps);
}

QList<Entry> topApps(const QHash<QString, UsageDay> &usage, const QList<QDate> &week, const Device &device)
{
    Totals totals;
    for (const QDate &day : week) {
        const auto it = usage.constFind(dateKey(day));
        if (it == usage.cend())
            continue;
        for (const auto &[key, minutes] : it->apps)
            if (!isShellProcess(key))
                totals.add(key, minutes);
    }
    QList<Entry> out;
    for (const auto &[key, total] : totals.values())
        out.append({ appName(device, key), clampInt(total) });
    return out;
}

TopSites topSites(const QHash<QString, UsageDay> &usage, const QList<QDate> &week, const Policy &policy)
{
    Totals totals;
    for (const QDate &day : week) {
        const auto it = usage.constFind(dateKey(day));
        if (it == usage.cend())
            continue;
        // The browser filter is applied per day: a site may count on one day and be left out on
        // another. A day with an empty browsed set counts all its sites.
        for (const SiteVisit &site : groupSites(it->domains, it->visits))
            if (it->browsed.empty() || it->browsed.count(site.key))
                totals.add(site.key, site.minutes);
    }
    TopSites out;
    const BlockedDomains blocked = blockedDomainsFor(policy);
    for (const auto &[key, total] : totals.values()) {
        out.entries.append({ key, clampInt(total) });
        if (isDomainBlocked(key, blocked))
            out.blocked.insert(key);
    }
    return out;
}

AppHours appHours(const UsageDay &day)
{
    QList<QList<Entry>> perHour(24);
    for (const auto &[app, hours] : day.appHours)
        for (const auto &[hour, minutes] : hours)
            if (hour >= 0 && hour < 24 && minutes > 0)
                perHour[hour].append({ app, minutes });
    AppHours out;
    for (int h = 0; h < 24; ++h) {
        // Without a device figure the bar takes the largest app value, not the sum: apps with 12
        // and 30 minutes give a bar of 30.
        int bar = day.hourMin[size_t(h)];
        if (bar < 1) {
            bar = 0;
            for (const Entry &e : perHour[h])
                bar = std::max(bar, e.second);
        }
        out.counts.append(bar);
    }
    for (int h = 23; h >= 0; --h) {
        // An hour with a device figure but no apps is still listed, with an empty app list; only
        // an hour with neither is dropped.
        if (perHour[h].isEmpty() && day.hourMin[size_t(h)] <= 0)
            continue;
        QList<Entry> apps = perHour[h];
        // Stable, so apps with equal minutes keep the order in which they were collected.
        std::stable_sort(apps.begin(), apps.end(), [](const Entry &a, const Entry &b) { return a.second > b.second; });
        out.hours.append({ h, std::max(0, day.hourMin[size_t(h)]), apps });
    }
    return out;
}

SiteHours siteHours(const QList<SiteVisit> &sites)
{
    QList<QList<SiteHourRow>> perHour(24);
    SiteHours out;
    for (qsizetype i = 0; i < sites.size(); ++i) {
        const SiteVisit &site = sites[i];
        if (site.visits.isEmpty()) {
            out.unknown.append(i);
            continue;
        }
        // Holds each hour of this site once, so the site adds one row per hour however many visits
        // fall in it. That makes the row count below a count of sites, not of visits.
        QList<int> order;
        QHash<int, QList<int>> minutesByHour;
        for (int minute : site.visits) {
            // Floor division: a hostile negative minute must not land in hour 0.
            const int hour = int(std::floor(minute / 60.0));
            // Minute -1 gives hour -1 and 1440 gives hour 24, and both are skipped; 1439 is the
            // last minute kept, in hour 23.
            if (hour < 0 || hour > 23)
                continue;
            if (!minutesByHour.contains(hour))
                order.append(hour);
            minutesByHour[hour].append(minute);
        }
        for (int hour : order)
            perHour[hour].append({ i, minutesByHour.value(hour) });
    }
    for (int h = 0; h < 24; ++h)
        out.counts.append(int(perHour[h].size()));
    for (int h = 23; h >= 0; --h) {
        if (perHour[h].isEmpty())
            continue;
        QList<SiteHourRow> rows = perHour[h];
        std::stable_sort(rows.begin(), rows.end(),
            [](const SiteHourRow &a, const SiteHourRow &b) { return a.minutes.size() > b.minutes.size(); });
        out.hours.append({ h, rows });
    }
    return out;
}

WebFilterView filterBrowsed(const QList<SiteVisit> &sites, const TextSet &browsed, bool showAll)
{
    WebFilterView out;
    for (const SiteVisit &site : sites) {
        // An empty set means nothing is known about browsers, so every site counts as opened. The
        // hidden count does not depend on showAll, so it stays the same when those sites are
        // listed too.
        const bool opened = browsed.empty() || browsed.count(site.key);
        if (!opened)
            ++out.hidden;
        if (opened || showAll)
            out.kept.append(site);
    }
    return out;
}

QString visitSpan(const SiteVisit &site)
{
    const auto first = site.first();
    const auto last = site.last();
    if (!first || !last)
        return {};
    if (*first == *last)
        return hhmmOfMinute(*first);
    return hhmmOfMinute(*first) + QStringLiteral(" – ") + hhmmOfMinute(*last);
}

QList<SessionRow> sessionRows(const SiteVisit &site)
{
    QList<SessionRow> out;
    for (const auto &[start, end] : site.sessions()) {
        if (start == end) {
            out.append({ hhmmOfMinute(start), {} });
            continue;
        }
        // In 64 bits: the end plus five and the length must not wrap for hostile minutes.
        const qint64 shownEnd = qint64(end) + 5;
        // A session from 598 to 640 reads 09:58 – 10:45 with a length of 47 minutes, whereas
        // visitSpan shows the last visit itself, 10:40.
        out.append({ hhmmOfMinute(start) + QStringLiteral(" – ") + hhmmOfMinute(clampInt(shownEnd)),
            minutesText(shownEnd - start) });
    }
    return out;
}

Policy withBlockedSite(const Policy &policy, const QString &site)
{
    return policy.copyWith([&site](Policy &p) {
        p.web.enabled = true;
        // A site already on the list is not added again, but the filter is switched on all the
        // same.
        if (!p.web.blockList.contains(site))
            p.web.blockList.append(site);
    });
}

QString hourLabel(int hour, const QString &unknownText)
{
    if (hour < 0)
        return unknownText;
    return twoDigits(hour) + QStringLiteral(":00 – ") + twoDigits(hour) + QStringLiteral(":59");
}

QString twoDigits(int v)
{
    // Pads but does not cut: 7 becomes "07" and 123 stays "123".
    return QString::number(v).rightJustified(2, QLatin1Char('0'));
}

} // namespace hvt::reports
