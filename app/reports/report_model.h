#pragma once

// The figures of the usage report and the day log, worked out without
// widgets: the fourteen calendar days and their totals, the trend, the chart's
// scale, bars and limits, the top apps and sites, and a day's apps and sites
// by hour. Minutes from the device can be anything an int holds, so sums are
// kept in 64 bits and shown clamped.

#include "device.h"
#include "sites.h"
#include "usage_day.h"
#include "web_categories.h"

#include <QColor>
#include <QDate>
#include <QHash>

#include <optional>
#include <set>
#include <utility>

namespace hvt::reports {

// A number of at least two digits ("07").
QString twoDigits(int v);

// Colours that carry meaning in the chart and the trend chip.
inline constexpr QRgb overLimitRed = 0xFFD9363E;
inline constexpr QRgb todayOrange = 0xFFD9653B;
inline constexpr QRgb withinGreen = 0xFF1C8C77;
inline constexpr QRgb limitAmber = 0xFFE08A1E;

// The week that ends on `today` (oldest first, seven calendar days) and the
// seven before it. Calendar days, so a change to or from summer time neither
// drops nor repeats a day.
QList<QDate> weekDays(const QDate &today);
QList<QDate> previousWeekDays(const QDate &today);

// The day key of a calendar date.
QString dateKey(const QDate &date);

// The reply by day key; a later entry of the same key wins.
QHash<QString, UsageDay> byDay(const QList<UsageDay> &days);

struct Trend {
    int percent = 0; // signed, rounded half away from zero
    QString arrow() const; // "▲", "▼" or "="
    QRgb colour() const { return percent > 0 ? todayOrange : withinGreen; }
};

struct WeekFigures {
    qint64 total = 0;
    qint64 previous = 0;
    qint64 averagePerDay = 0; // total / 7, always by seven
    std::optional<Trend> trend; // only when the previous week had use
    QList<int> minutes; // the seven week days, 0 without data (clamped to int)
};

WeekFigures weekFigures(const QHash<QString, UsageDay> &usage, const QDate &today);

// Minutes as the catalogue writes them, for a 64-bit figure.
QString minutesText(qint64 minutes);

// The limit of a day: the weekday's own limit, else the daily one, else none.
std::optional<int> limitFor(const Policy &policy, const QDate &day);

// The chart's scale: the largest of 60, the minutes and the set limits,
// raised to the next whole hour.
int chartScale(const QList<int> &minutes, const QList<std::optional<int>> &limits);

struct ChartGeometry {
    static constexpr int labelRow = 18;
    static constexpr int barArea = 140;
    static constexpr int bodyHeight = 196;
    static constexpr int axisWidth = 34;
    static constexpr int barWidth = 22;

    // 0 for no use, else minutes × 140 / scale within 3 … 140.
    static qreal barHeight(int minutes, int scale);
    // The limit marker's bottom above the bar area's bottom, within 0 … 138.
    static qreal limitBottom(int limit, int scale);
};

QColor barColour(int minutes, std::optional<int> limit, bool today);

using Entry = std::pair<QString, int>;

// The week's apps by use (shell and system processes left out), labelled by
// the device's installed apps, then the catalogue; keys keep the order in
// which they were first met, and two keys with one name stay two rows.
QList<Entry> topApps(const QHash<QString, UsageDay> &usage, const QList<QDate> &week, const Device &device);

struct TopSites {
    QList<Entry> entries;
    std::set<QString> blocked;
};

// The week's sites by visits: per day only the sites opened in a browser when
// the day says which; marked blocked by the device's current policy.
TopSites topSites(const QHash<QString, UsageDay> &usage, const QList<QDate> &week, const Policy &policy);

// The name of an app of the device: its installed name, else the catalogue's.
QString appName(const Device &device, const QString &id);

// ---- the day log ----

// The apps of a day by hour: bar values and, latest hour first, each hour's
// use and its apps (largest first).
struct AppHour {
    int hour = 0;
    int usedMinutes = 0; // the device's figure for the hour, 0 when not reported
    QList<Entry> apps; // app id and minutes
};
struct AppHours {
    QList<int> counts; // 24
    QList<AppHour> hours;
};
AppHours appHours(const UsageDay &day);

// The sites of a day by hour; `unknown` holds the sites without visit times.
struct SiteHourRow {
    qsizetype site = 0; // index into the sites given
    QList<int> minutes; // that hour's visit minutes
};
struct SiteHour {
    int hour = 0;
    QList<SiteHourRow> rows;
};
struct SiteHours {
    QList<int> counts; // 24: sites with a visit in the hour
    QList<SiteHour> hours; // latest first
    QList<qsizetype> unknown;
};
SiteHours siteHours(const QList<SiteVisit> &sites);

// The sites to list and how many a browser filter hides.
struct WebFilterView {
    QList<SiteVisit> kept;
    int hidden = 0;
};
WebFilterView filterBrowsed(const QList<SiteVisit> &sites, const TextSet &browsed, bool showAll);

// "09:58" or "09:58 – 10:40"; empty without visit times.
QString visitSpan(const SiteVisit &site);

// One row of the site sheet: the session's time and its length (empty for a
// single visit). Each session reads five minutes longer than its last visit.
struct SessionRow {
    QString title;
    QString length;
};
QList<SessionRow> sessionRows(const SiteVisit &site);

// The policy with the site added at the end of the web filter's block list
// (once) and the filter on.
Policy withBlockedSite(const Policy &policy, const QString &site);

// "07:00 – 07:59", or the text for an unknown hour below 0.
QString hourLabel(int hour, const QString &unknownText);

} // namespace hvt::reports
