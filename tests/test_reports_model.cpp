// The reports' figures without widgets: the week, its trend and chart, the
// top lists, a day's apps and sites by hour with their sessions, the
// gallery's groups, geometry and gaps, and the viewer's zoom, keys and swipes.
// Run once more in zones east and west of UTC and in one with summer time.

#include "test_main.h"

#include "i18n.h"
#include "l10n/catalogue.h"
#include "reports/report_model.h"
#include "reports/report_texts.h"
#include "reports/shots_model.h"

#include <QTest>

#include <limits>

using namespace hvt;
using namespace hvt::reports;

namespace {

// A day with its date key and total only; tests that need apps, domains or hours fill them in
// afterwards.
UsageDay day(const QDate &date, int total)
{
    UsageDay d;
    d.day = dateKey(date);
    d.totalMin = total;
    return d;
}

ScreenshotRef shotAt(qint64 id, const QDateTime &local)
{
    return ScreenshotRef { id, Instant(local) };
}

} // namespace

class TestReportsModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The catalogue and the core texts each keep a language of their own. The expected strings
        // below are English, so both are set.
        l10n::setCurrentLanguage(QStringLiteral("en"));
        setCoreLanguage(QStringLiteral("en"));
    }

    // Calendar days: a change to or from summer time neither drops nor repeats a day.
    void weekIsSevenCalendarDays_data()
    {
        // The change days are 8 March and 1 November 2026 in the United States and 29 March in
        // Europe; each lies within the seven days ending on its row's date. A row tests the change
        // only in a zone that has it. The last row crosses from 2026 into 2027.
        QTest::addColumn<QDate>("today");
        QTest::newRow("spring forward in the week") << QDate(2026, 3, 10);
        QTest::newRow("fall back in the week") << QDate(2026, 11, 3);
        QTest::newRow("europe spring") << QDate(2026, 3, 31);
        QTest::newRow("new year") << QDate(2027, 1, 2);
    }
    void weekIsSevenCalendarDays()
    {
        QFETCH(QDate, today);
        const QList<QDate> week = weekDays(today);
        const QList<QDate> before = previousWeekDays(today);
        QCOMPARE(week.size(), 7);
        QCOMPARE(week.last(), today);
        // The week starts at today − 6, so the earlier one has to end at today − 7, without
        // overlap or hole.
        QCOMPARE(before.last(), today.addDays(-7));
        // Joined into one list, so that the step from the older week to the newer is checked like
        // the others.
        QList<QDate> all = before + week;
        for (int i = 1; i < all.size(); ++i)
            QCOMPARE(all[i - 1].daysTo(all[i]), 1);
        // Every key of the fourteen days is met once.
        QSet<QString> keys;
        for (const QDate &d : all)
            keys.insert(dateKey(d));
        QCOMPARE(keys.size(), 14);
    }

    void weekFiguresTable_data()
    {
        QTest::addColumn<int>("week");
        QTest::addColumn<int>("previous");
        QTest::addColumn<QString>("chip"); // empty: no chip
        QTest::addColumn<QRgb>("colour");
        // Against a previous total of zero no percentage can be formed, so there is no trend at
        // all. The colour in this row is a filler: it is compared only when a trend exists.
        QTest::newRow("no previous use") << 300 << 0 << QString() << QRgb(0);
        QTest::newRow("grew by half") << 150 << 100 << QStringLiteral("▲ 50% vs last week") << todayOrange;
        QTest::newRow("none this week") << 0 << 100 << QStringLiteral("▼ 100% vs last week") << withinGreen;
        QTest::newRow("equal") << 100 << 100 << QStringLiteral("= 0% vs last week") << withinGreen;
        // (100 − 300) / 300 is −66.7 %, rounded to −67. The arrow carries the sign and the chip
        // shows the size alone.
        QTest::newRow("two thirds less, rounded") << 100 << 300 << QStringLiteral("▼ 67% vs last week") << withinGreen;
        // 1 / 200 is +0.5 % here and −0.5 % in the next row. Both have to show 1: rounding by
        // adding a half and taking the floor would turn −0.5 into 0.
        QTest::newRow("half a percent rounds away from zero")
            << 201 << 200 << QStringLiteral("▲ 1% vs last week") << todayOrange;
        QTest::newRow("minus half rounds away from zero")
            << 199 << 200 << QStringLiteral("▼ 1% vs last week") << withinGreen;
    }
    void weekFiguresTable()
    {
        QFETCH(int, week);
        QFETCH(int, previous);
        QFETCH(QString, chip);
        QFETCH(QRgb, colour);
        const QDate today(2026, 12, 15);
        QList<UsageDay> days;
        // The whole week's use sits on one day, since only the sums matter. Nine days back falls
        // in the previous week, which runs from today − 13 to today − 7.
        days.append(day(today, week));
        if (previous)
            days.append(day(today.addDays(-9), previous));
        const WeekFigures f = weekFigures(byDay(days), today);
        QCOMPARE(f.total, qint64(week));
        QCOMPARE(f.previous, qint64(previous));
        // A trend must exist exactly when the row expects a chip, so a surplus trend fails as much
        // as a missing one.
        QCOMPARE(f.trend.has_value(), !chip.isEmpty());
        if (f.trend) {
            QCOMPARE(l10n::texts().soVoiTuanTruoc(f.trend->arrow(), std::abs(f.trend->percent)), chip);
            QCOMPARE(f.trend->colour(), colour);
        }
    }

    void averageDividesBySevenAndDuplicateDaysKeepTheLater()
    {
        const QDate today(2026, 12, 15);
        // 41 minutes over the week: 5 a day; a repeated day counts once, the later entry.
        const QList<UsageDay> days = { day(today, 30), day(today.addDays(-2), 999), day(today.addDays(-2), 11) };
        // 30 + 11 is 41, and 41 / 7 = 5.86 is cut to 5, not rounded to 6. Adding up the repeated
        // day would give 1040, keeping its first entry 1029.
        const WeekFigures f = weekFigures(byDay(days), today);
        QCOMPARE(f.total, qint64(41));
        QCOMPARE(f.averagePerDay, qint64(5));
        // The minutes run from the oldest day to today: today is at index 6 and the repeated day,
        // two back, at index 4.
        QCOMPARE(f.minutes, (QList<int> { 0, 0, 0, 0, 11, 0, 30 }));
        QCOMPARE(minutesText(f.averagePerDay), formatMinutes(5));
    }

    void hostileTotalsNeitherWrapNorGoNegative()
    {
        const QDate today(2026, 12, 15);
        QList<UsageDay> days;
        // Both weeks get the largest int every day. One week's sum is 15032385529, far past 32
        // bits, so totals have to be added as 64-bit numbers; equal weeks then give a trend of 0
        // %.
        for (int i = 0; i < 14; ++i)
            days.append(day(today.addDays(-i), std::numeric_limits<int>::max()));
        const WeekFigures f = weekFigures(byDay(days), today);
        QCOMPARE(f.total, 7 * qint64(std::numeric_limits<int>::max()));
        QVERIFY(f.trend && f.trend->percent == 0);
        // The largest int rounded up to a whole hour would be 35791395 × 60 = 2147483700, more
        // than an int holds. The scale must still come out positive, and the bar drawn against it
        // has the full 140 px.
        QVERIFY(chartScale(f.minutes, {}) > 0);
        QCOMPARE(ChartGeometry::barHeight(std::numeric_limits<int>::max(), chartScale(f.minutes, {})), 140.0);
    }

    void chartScaleBarsAndLimits_data()
    {
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("limit"); // -1: none
        QTest::addColumn<int>("scale");
        // The scale is the larger of use and limit, rounded up to whole hours and no less than
        // one: 1 gives 60, 61 gives 120, a limit of 150 gives 180, and 120 stays 120.
        QTest::newRow("nothing over an hour") << 1 << -1 << 60;
        QTest::newRow("61 minutes") << 61 << -1 << 120;
        QTest::newRow("limit raises the scale") << 30 << 150 << 180;
        QTest::newRow("whole hours stay") << 120 << 60 << 120;
    }
    void chartScaleBarsAndLimits()
    {
        QFETCH(int, largest);
        QFETCH(int, limit);
        QFETCH(int, scale);
        // The limit is put on index 3 and the use on index 1, so a limit has to count even on a
        // day without use.
        QList<std::optional<int>> limits(7);
        if (limit >= 0)
            limits[3] = limit;
        QCOMPARE(chartScale({ 0, largest, 0, 0, 0, 0, 0 }, limits), scale);
    }

    void barHeightsMarkersAndColours()
    {
        // Heights are shares of 140 px: 30 of 60 gives 70. The lift to 3 px applies to use above
        // zero only; a day without use keeps no bar.
        QCOMPARE(ChartGeometry::barHeight(0, 60), 0.0);
        QCOMPARE(ChartGeometry::barHeight(1, 60), 3.0); // 2.3 px raised so any use shows
        QCOMPARE(ChartGeometry::barHeight(30, 60), 70.0);
        // 60 of 60 would be 140; it is held at 138, which leaves 2 px for the marker inside the
        // chart.
        QCOMPARE(ChartGeometry::limitBottom(60, 60), 138.0); // a limit at the scale sits below the top
        QCOMPARE(ChartGeometry::limitBottom(0, 60), 0.0);
        // Exactly at the limit is still within it. The flag for today picks orange over green only
        // while within the limit; one minute over is red, today or not.
        QCOMPARE(barColour(60, 60, false).rgba(), withinGreen);
        QCOMPARE(barColour(60, 60, true).rgba(), todayOrange);
        QCOMPARE(barColour(61, 60, true).rgba(), overLimitRed);
        // A limit of 0 is a real limit, so the first minute is over it, while no limit at all
        // never turns a bar red.
        QCOMPARE(barColour(1, 0, false).rgba(), overLimitRed);
        QCOMPARE(barColour(500, std::nullopt, false).rgba(), withinGreen);
    }

    void weeklyLimitWinsOverDaily()
    {
        Policy p;
        p.dailyLimitMin = 60;
        // Keys follow QDate::dayOfWeek(), where Monday is 1 and Sunday 7. The next day, a Monday,
        // has no entry and falls back to the daily 60.
        p.weeklyLimitsMin.insert(7, 120);
        const QDate sunday(2026, 12, 13);
        QCOMPARE(sunday.dayOfWeek(), 7);
        QCOMPARE(limitFor(p, sunday), std::optional<int>(120));
        QCOMPARE(limitFor(p, sunday.addDays(1)), std::optional<int>(60));
        QCOMPARE(limitFor(Policy {}, sunday), std::optional<int>());
    }

    // One fixture for both top lists: shells left out, names from the device,
    // browsed filtering per day, blocked marks from the policy.
    void topListsFromOneFixture()
    {
        const QDate today(2026, 12, 15);
        Device device;
        // Two keys with the same display name. The list is kept by key, so they stay two rows
        // called Minecraft instead of becoming one of 55.
        device.status.installedApps = { RunningApp { QStringLiteral("minecraft"), QStringLiteral("Minecraft"), {} },
            RunningApp { QStringLiteral("mc-launcher"), QStringLiteral("Minecraft"), {} } };
        device.policy.web.enabled = true;
        device.policy.web.blockList = { QStringLiteral("roblox.com") };
        UsageDay a = day(today, 90);
        a.apps.insert(QStringLiteral("minecraft"), 40);
        a.apps.insert(QStringLiteral("explorer.exe"), 500);
        a.apps.insert(QStringLiteral("mc-launcher"), 10);
        a.domains.insert(QStringLiteral("www.roblox.com"), 3);
        a.domains.insert(QStringLiteral("wikipedia.org"), 2);
        // Only this day has a browsed set. It filters this day's domains and no other's; the day
        // below has none, so all of its domains count.
        a.browsed = { QStringLiteral("roblox.com") };
        UsageDay b = day(today.addDays(-1), 30);
        b.apps.insert(QStringLiteral("minecraft"), 5);
        b.domains.insert(QStringLiteral("wikipedia.org"), 4);
        UsageDay old = day(today.addDays(-8), 30); // the week before: not counted
        old.apps.insert(QStringLiteral("minecraft"), 1000);
        const auto usage = byDay({ a, b, old });
        const QList<Entry> apps = topApps(usage, weekDays(today), device);
        // 40 + 5 makes 45. The shell's 500 minutes would have led the list, and the 1000 of eight
        // days ago fall outside the seven days.
        QCOMPARE(apps, (QList<Entry> { { "Minecraft", 45 }, { "Minecraft", 10 } }));
        const TopSites sites = topSites(usage, weekDays(today), device.policy);
        // wikipedia.org is not in a's browsed set: only b's 4 visits count; the
        // older day is walked first, so its site comes first.
        QCOMPARE(sites.entries, (QList<Entry> { { "wikipedia.org", 4 }, { "roblox.com", 3 } }));
        QCOMPARE(sites.blocked, (std::set<QString> { "roblox.com" }));
    }

    void appsByHour()
    {
        UsageDay d;
        // A zero in hourMin counts as no figure, so hour 14 takes the fallback to the largest app.
        d.hourMin[9] = 30;
        d.hourMin[14] = 0;
        d.appHours.insert(QStringLiteral("chrome"), HourMinutes { { 9, 20 }, { 14, 12 } });
        d.appHours.insert(QStringLiteral("word"), HourMinutes { { 9, 25 }, { 14, 0 } });
        const AppHours h = appHours(d);
        // The apps of hour 9 add up to 45 minutes, since they may overlap. Neither their sum nor
        // the largest of them replaces the 30 the device reported.
        QCOMPARE(h.counts[9], 30); // the device's figure for the hour
        QCOMPARE(h.counts[14], 12); // else the largest app of the hour
        QCOMPARE(h.hours.size(), 2);
        QCOMPARE(h.hours[0].hour, 14); // latest first
        // Within an hour the longest use comes first, whatever order the apps were stored in.
        QCOMPARE(h.hours[1].apps, (QList<Entry> { { "word", 25 }, { "chrome", 20 } }));
        QCOMPARE(h.hours[1].usedMinutes, 30);
        // usedMinutes carries the device's figure alone: hour 14 stays 0 here although its count
        // above fell back to 12.
        QCOMPARE(h.hours[0].usedMinutes, 0);
    }

    void sitesByHourAndSessions()
    {
        // Minutes are counted from midnight: 598 is 09:58, 603 is 10:03 and 650 is 10:50.
        SiteVisit youtube { QStringLiteral("youtube.com"), 4, { 598, 603 }, { QStringLiteral("youtube.com") } };
        SiteVisit wiki { QStringLiteral("wikipedia.org"), 2, { 600, 605, 620, 650 },
            { QStringLiteral("wikipedia.org") } };
        SiteVisit nowhen { QStringLiteral("example.com"), 7, {}, { QStringLiteral("example.com") } };
        // In C++ −5 / 60 is 0, so a division without a range check would file this visit under
        // midnight; 1443 would give an hour 24.
        SiteVisit hostile { QStringLiteral("bad.com"), 1, { -5, 24 * 60 + 3 }, { QStringLiteral("bad.com") } };
        const SiteHours h = siteHours({ youtube, wiki, nowhen, hostile });
        QCOMPARE(h.counts[9], 1);
        // The count is of sites and not of visits: hour 10 holds five visits, four of one site and
        // one of the other.
        QCOMPARE(h.counts[10], 2); // 09:58 and 10:03: youtube in both hours
        QCOMPARE(h.counts[0], 0); // a negative minute is not hour 0
        // Sites are named by their index in the list passed in. Only the one without any minutes
        // is unknown; the one whose minutes are all out of range is not.
        QCOMPARE(h.unknown, (QList<qsizetype> { 2 }));
        QCOMPARE(h.hours.first().hour, 10);
        QCOMPARE(h.hours.first().rows.first().site, qsizetype(1)); // wiki has more visits in hour 10
        // A site that spans two hours shows in each only the minutes of that hour, so 598 is
        // missing here.
        QCOMPARE(h.hours.first().rows.last().minutes, (QList<int> { 603 }));

        // A visit at most 10 minutes after a session's end extends it; each
        // session reads five minutes past its last visit.
        SiteVisit reading { QStringLiteral("r.org"), 4, { 600, 605, 612, 650 }, {} };
        const QList<SessionRow> sessions = sessionRows(reading);
        QCOMPARE(sessions.size(), 2);
        // 600, 605 and 612 are 5 and 7 minutes apart and form one session; 612 + 5 is 617, or
        // 10:17.
        QCOMPARE(sessions[0].title, QStringLiteral("10:00 – 10:17"));
        QCOMPARE(sessions[0].length, formatMinutes(17));
        // A session of one visit shows its start alone, without an end or a length.
        QCOMPARE(sessions[1].title, QStringLiteral("10:50"));
        QVERIFY(sessions[1].length.isEmpty());
        // The ten minutes are measured from the last visit, not from the shown end: 620 is only
        // ten minutes past 10:10 and still opens a session.
        QCOMPARE(sessionRows(wiki).size(), 3); // 605 to 620 is 15 minutes: a new session
        // The span runs from first to last visit, without the five minutes that sessions add and
        // regardless of the breaks between them.
        QCOMPARE(visitSpan(wiki), QStringLiteral("10:00 – 10:50"));
        QCOMPARE(visitSpan(nowhen), QString());
        // The largest minute an int holds: the shown end does not wrap.
        SiteVisit edge { QStringLiteral("x.com"), 1,
            { std::numeric_limits<int>::max() - 3, std::numeric_limits<int>::max() }, {} };
        // Five minutes added to the largest int would overflow, and a negative time would show a
        // minus sign. The range itself is written with an en dash, so it does not trip this check.
        QVERIFY(!sessionRows(edge).first().title.contains(QLatin1Char('-')));
    }

    void browsedFilter()
    {
        QList<SiteVisit> sites;
        for (const char *k : { "a.com", "b.com", "c.com", "d.com", "e.com" })
            sites.append(SiteVisit { QString::fromLatin1(k), 1, {}, {} });
        const TextSet browsed = { "a.com", "b.com" };
        QCOMPARE(filterBrowsed(sites, browsed, false).kept.size(), 2);
        QCOMPARE(filterBrowsed(sites, browsed, false).hidden, 3);
        QCOMPARE(filterBrowsed(sites, browsed, true).kept.size(), 5);
        // An empty browsed set means that nothing is known about browsing, so it must hide no site
        // instead of all five.
        QCOMPARE(filterBrowsed(sites, {}, false).hidden, 0);
        QCOMPARE(filterBrowsed(sites, {}, false).kept.size(), 5);
        QCOMPARE(lt(QStringLiteral("showAll"), { { QStringLiteral("n"), QStringLiteral("3") } }),
            QStringLiteral("Show 3 app / system domains too"));
    }

    void blockingASiteAppendsOnce()
    {
        Policy p;
        p.web.blockList = { QStringLiteral("a.com") };
        // Blocking a site also has to leave the web rules switched on. The result is a new Policy,
        // and further sites go to the end of the list.
        const Policy once = withBlockedSite(p, QStringLiteral("b.com"));
        QVERIFY(once.web.enabled);
        QCOMPARE(once.web.blockList, (QStringList { "a.com", "b.com" }));
        // A site already listed leaves the list as it was, order included.
        QCOMPARE(withBlockedSite(once, QStringLiteral("a.com")).web.blockList, once.web.blockList);
    }

    void shotGroupsAndGaps()
    {
        const QDate d(2026, 12, 15);
        // Sorted, the ids are 2 (14:59:30), 3 (14:00:10) and 1 (13:45). Groups follow the clock
        // hour, so shots 59 minutes apart share one, while 14:00 and 13:45 do not.
        const QList<ScreenshotRef> sorted = newestFirst({ shotAt(1, QDateTime(d, QTime(13, 45))),
            shotAt(2, QDateTime(d, QTime(14, 59, 30))), shotAt(3, QDateTime(d, QTime(14, 0, 10))) });
        QCOMPARE(sorted.first().id, qint64(2));
        const QList<ShotGroup> groups = groupShots(sorted);
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].hour, 14);
        QCOMPARE(groups[0].count, 2);
        QCOMPARE(groups[1].hour, 13);
        // start is an index into the sorted list: the older group begins after the two shots of
        // the newer one.
        QCOMPARE(groups[1].start, qsizetype(2));

        const QList<ScreenshotRef> gaps = newestFirst({ shotAt(1, QDateTime(d, QTime(10, 0))),
            shotAt(2, QDateTime(d, QTime(10, 8))), shotAt(3, QDateTime(d, QTime(10, 15))) });
        // The gap at an index is the time back to the next older shot. The threshold here is one
        // and a half intervals, 450 s for 300 s; index 1 is 480 s after the oldest and so gets a
        // caption.
        QCOMPARE(gapMinutes(gaps, 0, 300), 0); // 7 minutes: 420 s ≤ 450 s
        QCOMPARE(gapMinutes(gaps, 1, 300), 8);
        QCOMPARE(gapMinutes(gaps, 2, 300), 0); // the oldest
        QCOMPARE(gapMinutes(gaps, 1, 0), 0); // no interval: no captions
        QCOMPARE(gapMinutes(gaps, 1, 60), 8); // threshold 120 s
        QCOMPARE(gapMinutes(gaps, 1, 600), 0); // threshold 900 s
    }

    void galleryGeometry()
    {
        const GalleryGeometry g(500);
        // 500 less 24 of padding and two gaps of 8 leaves 460, or 153.333 for each of three tiles;
        // the height is 11/16 of that.
        QCOMPARE(g.columns, 3);
        QVERIFY(qAbs(g.tileWidth - 153.333) < 0.01);
        QVERIFY(qAbs(g.tileHeight - 105.417) < 0.01);
        // Seven tiles in three columns need three rows, so two gaps of 8 and the 24 of padding are
        // added: 356.25 in all.
        QVERIFY(qAbs(g.gridHeight(7) - (3 * g.tileHeight + 16 + 24)) < 0.001);
        // Each group is given as count, hour and start. The second starts at 7, right after the
        // seven tiles of the first.
        const QList<ShotGroup> groups = { { 7, 14, 0 }, { 2, 13, 7 } };
        // The first group takes 44 px besides its grid, which puts the second at 400.25.
        QVERIFY(qAbs(g.offsetOf(groups, 1) - (44 + g.gridHeight(7))) < 0.001);
        QCOMPARE(g.groupAt(groups, 0), 0);
        QCOMPARE(g.groupAt(groups, g.offsetOf(groups, 1) - 1), 1); // within a pixel counts as there
        QCOMPARE(g.groupAt(groups, g.offsetOf(groups, 1) - 2), 0);
        // A width of 24 is used up by the padding; the height must then be 0 and not negative.
        QCOMPARE(GalleryGeometry(24).gridHeight(7), 0.0);
        QCOMPARE(GalleryGeometry(1000).columns, 5);
    }

    // Index clamps, right-to-left keys, zoom limits, pan clamps and swipe ends.
    void viewerKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("rtl");
        QTest::addColumn<bool>("repeat");
        QTest::addColumn<int>("action");
        QTest::newRow("left") << int(Qt::Key_Left) << false << false << int(ViewerKey::previous);
        // Only the arrow keys swap sides from right to left; Page Up means previous in both
        // directions.
        QTest::newRow("left rtl") << int(Qt::Key_Left) << true << false << int(ViewerKey::next);
        QTest::newRow("right rtl") << int(Qt::Key_Right) << true << false << int(ViewerKey::previous);
        QTest::newRow("right repeated") << int(Qt::Key_Right) << false << true << int(ViewerKey::next);
        QTest::newRow("page up") << int(Qt::Key_PageUp) << true << false << int(ViewerKey::previous);
        QTest::newRow("space") << int(Qt::Key_Space) << false << false << int(ViewerKey::next);
        QTest::newRow("home") << int(Qt::Key_Home) << false << false << int(ViewerKey::first);
        QTest::newRow("end") << int(Qt::Key_End) << false << false << int(ViewerKey::last);
        QTest::newRow("equals") << int(Qt::Key_Equal) << false << false << int(ViewerKey::zoomIn);
        // A key held down goes on stepping through shots but does not repeat zoom or Escape. The
        // viewer's first Escape undoes the zoom and the next closes it, so repeats would do both
        // in one press.
        QTest::newRow("equals repeated") << int(Qt::Key_Equal) << false << true << int(ViewerKey::none);
        QTest::newRow("minus") << int(Qt::Key_Minus) << false << false << int(ViewerKey::zoomOut);
        QTest::newRow("escape repeated") << int(Qt::Key_Escape) << false << true << int(ViewerKey::none);
        QTest::newRow("other") << int(Qt::Key_A) << false << false << int(ViewerKey::none);
    }
    void viewerKeys()
    {
        QFETCH(int, key);
        QFETCH(bool, rtl);
        QFETCH(bool, repeat);
        QFETCH(int, action);
        QCOMPARE(int(viewerKey(key, Qt::NoModifier, rtl, repeat)), action);
    }

    void zoomLimitsAndPanClamps()
    {
        const QSizeF area(1000, 600);
        Zoom z;
        // A factor of about 2.718 around x = 300 moves the page by 300 − 815.5 = −515.5, which
        // lies within the pan limits, so no clamp disturbs the focus.
        z = z.around(QPointF(300, 200), std::exp(1.0), area);
        QVERIFY(qAbs(z.scale - std::exp(1.0)) < 1e-9);
        // The point under the focus stays there.
        QVERIFY(qAbs(z.toPage(QPointF(300, 200)).x() - 300) < 1e-6);
        // Six steps would multiply to about 403; the scale stops at 6.
        for (int i = 0; i < 5; ++i)
            z = z.around(QPointF(300, 200), std::exp(1.0), area);
        QCOMPARE(z.scale, 6.0);
        // 6 × 0.01 is 0.06, held at 1. Back at full size the offset has to be exactly zero, or the
        // page would sit askew.
        z = z.around(QPointF(300, 200), 0.01, area);
        QVERIFY(!z.zoomed());
        QCOMPARE(z.offset, QPointF());
        // At scale 2 on 1000 wide, the translation stays within −1000 … 0.
        const Zoom far = Zoom::clamped(QPointF(-5000, 900), 2, area);
        QCOMPARE(far.offset, QPointF(-1000, 0));
        // The offset becomes (−750, −450), inside the limits of −1500 and −900, so the tapped
        // point stays put.
        const Zoom tap = Zoom().around(QPointF(500, 300), 2.5, area);
        QCOMPARE(tap.scale, 2.5);
        QCOMPARE(tap.toPage(QPointF(500, 300)), QPointF(500, 300));
    }

    void swipeEnds_data()
    {
        // The page is a position between shots, 1.6 being 60 % of the way from index 1 to 2. A
        // negative velocity is a finger moving left, towards higher indexes.
        QTest::addColumn<qreal>("page");
        QTest::addColumn<qreal>("velocity");
        QTest::addColumn<int>("target");
        QTest::newRow("slow, past half") << 1.6 << 0.0 << 2;
        QTest::newRow("slow, short of half") << 1.4 << 0.0 << 1;
        // A fling settles the direction however little was dragged: 1.1 goes up to 2 and, in the
        // next row, 1.9 goes back to 1. The result stays within 0 … 4 for five shots.
        QTest::newRow("fling forward") << 1.1 << -400.0 << 2;
        QTest::newRow("fling back") << 1.9 << 400.0 << 1;
        QTest::newRow("past the end") << 4.2 << -400.0 << 4;
        QTest::newRow("before the start") << 0.0 << 400.0 << 0;
    }
    void swipeEnds()
    {
        QFETCH(qreal, page);
        QFETCH(qreal, velocity);
        QFETCH(int, target);
        QCOMPARE(swipeTarget(page, velocity, 5), target);
    }

    void shotsReasons_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("contains"); // empty: no reason
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("ok") << "ok" << QString();
        QTest::newRow("net") << "net"
                             << "no internet";
        // The state is a word with an optional number after a colon. The number is carried into
        // the text, except that upload:403 has a wording of its own.
        QTest::newRow("take") << "take:7"
                              << "(code 7)";
        QTest::newRow("upload 403") << "upload:403"
                                    << "screenshots are off";
        QTest::newRow("upload other") << "upload:500"
                                      << "(code 500)";
        // A state the code does not know gives no reason, rather than showing the raw word to the
        // parent.
        QTest::newRow("unknown") << "weird" << QString();
    }
    void shotsReasons()
    {
        QFETCH(QString, state);
        QFETCH(QString, contains);
        Device d;
        // The first row leaves the field as a new Device has it.
        if (!state.isEmpty())
            d.status.shotsState = state;
        const auto reason = shotsReason(d);
        QCOMPARE(reason.has_value(), !contains.isEmpty());
        if (reason)
            QVERIFY2(reason->contains(contains), qPrintable(*reason));
    }

    void logTextsHaveEveryLanguageAndKey()
    {
        const FeatureTable &table = logTexts();
        // The same number of languages, and each of them found below, together mean that the table
        // has no stray language.
        QCOMPARE(table.size(), coreLanguages().size());
        for (const QString &lang : coreLanguages()) {
            QVERIFY2(table.contains(lang), qPrintable(lang));
            QCOMPARE(table.value(lang).size(), table.value(QStringLiteral("en")).size());
            // Placeholders have to agree both ways: one lost in a translation drops the number
            // from the text, and one that English lacks would stay on screen in its braces.
            for (auto it = table.value(QStringLiteral("en")).cbegin(); it != table.value(QStringLiteral("en")).cend();
                 ++it)
                for (const char *placeholder : { "{n}", "{m}", "{code}" })
                    QCOMPARE(table.value(lang).value(it.key()).contains(QLatin1String(placeholder)),
                        it.value().contains(QLatin1String(placeholder)));
        }
    }
};

HVT_TEST_MAIN(TestReportsModel)
#include "test_reports_model.moc"
