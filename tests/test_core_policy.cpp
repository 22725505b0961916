// A device's rules: times of day, schedules across midnight, windows, filters,
// the install and quick blocks, and the policy document that carries them all.
#include "policy.h"
#include "test_core_support.h"
#include "test_main.h"

#include <QTest>
#include <QTimeZone>

#include <unordered_set>

using namespace hvt;
using hvt::testing::at;
using hvt::testing::doc;
using hvt::testing::encode;

namespace {

// 2 March 2026 is a Monday, so day d of that week is 1 March + d.
QDateTime localAt(int weekday, int hour, int minute)
{
    // Weekdays run from 1 to 7 as in QDate::dayOfWeek(), so 5 gives Friday 6 March and 7 gives
    // Sunday 8 March.
    return QDateTime(QDate(2026, 3, 1).addDays(weekday), QTime(hour, minute), Qt::LocalTime);
}

// Sets only the times and days and leaves the other fields at their defaults. A time that does not
// parse throws a FormatError out of the helper.
Schedule schedule(const char *start, const char *end, std::set<int> days)
{
    Schedule s;
    s.start = TimeOfDayMin::parse(QString::fromLatin1(start));
    s.end = TimeOfDayMin::parse(QString::fromLatin1(end));
    s.days = std::move(days);
    return s;
}

// Compared as text, so the order of keys counts. It also fixes how missing values are written: the
// daily limit, bonus date and password as null, while parts such as quickBlock, appWindows and ios
// are left out.
const QString DefaultPolicy = QStringLiteral(
    R"({"dailyLimitMin":null,"bonusMin":0,"bonusDate":null,"lockedNow":false,)"
    R"("apps":{"enabled":false,"blockedApps":[],"customApps":[]},)"
    R"("web":{"enabled":false,"level":"moderate","customCategories":[],"blockList":[],"allowList":[],)"
    R"("forceSafeSearch":true,"blockOtherBrowsers":true},)"
    R"("appLimits":{},"schedules":[],"screenshots":{"enabled":false,"intervalSec":300,"retentionDays":7},)"
    R"("weeklyLimitsMin":{},"pcPassword":null,"location":{"enabled":true},)"
    R"("notify":{"powerOn":false,"powerOff":false},"install":{"block":false}})");

} // namespace

// The slots ending in _data supply rows to the slot they are named after; the others run once and
// build their own values. No state is kept between slots.
class TestCorePolicy : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void timeOfDay_data();
    void timeOfDay();
    void timeOfDayOf();

    void scheduleActive_data();
    void scheduleActive();
    void scheduleUsesOwnFieldsOfTheDateTime();
    void minutesUntilEnd_data();
    void minutesUntilEnd();
    void daysOfWindowsAndSchedules();
    void windowEqualityAndHash();

    void defaultEncodings();
    void reads_data();
    void reads();
    void iosControlsCarriedUnchanged();

    void webFilterSwitchesAndTimedSites();
    void appFilterEncodesSortedSets();
    void installRuleOperations();
    void quickBlockActive();

    void limitFor();
    void parentLock();
    void copyWithSetsAndClears();

    void rebasedKeepsWhatTheEditDidNotTouch_data();
    void rebasedKeepsWhatTheEditDidNotTouch();
};

void TestCorePolicy::timeOfDay_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("minutes"); // -1: a format error
    QTest::addColumn<QString>("written");
    QTest::newRow("midnight") << "00:00" << 0 << "00:00";
    // 23 * 60 + 59 is 1439, the highest value that a time of day can parse to.
    QTest::newRow("last minute") << "23:59" << 1439 << "23:59";
    // One digit is enough for the hour or the minute when reading, but writing pads both to two: 7
    // * 60 + 5 is 425, written "07:05".
    QTest::newRow("unpadded hour") << "7:05" << 425 << "07:05";
    QTest::newRow("unpadded both") << "7:5" << 425 << "07:05";
    // A plus sign is accepted and is gone once the time is written again.
    QTest::newRow("signed") << "+7:05" << 425 << "07:05";
    // Midnight at the end of a day has to be written "00:00"; an hour of 24 is refused.
    QTest::newRow("24:00") << "24:00" << -1 << "";
    QTest::newRow("12:60") << "12:60" << -1 << "";
    QTest::newRow("no colon") << "12" << -1 << "";
    QTest::newRow("three parts") << "1:2:3" << -1 << "";
    QTest::newRow("letters") << "ab:cd" << -1 << "";
    QTest::newRow("empty") << "" << -1 << "";
    QTest::newRow("negative hour") << "-1:00" << -1 << "";
    // Spaces are not trimmed, so one before the hour makes the text invalid.
    QTest::newRow("space inside") << " 7:05" << -1 << "";
    QTest::newRow("fraction") << "7.5:00" << -1 << "";
    // An hour too large for an int must be a format error and not wrap round to some valid hour.
    QTest::newRow("hour beyond int") << "99999999999:00" << -1 << "";
}

void TestCorePolicy::timeOfDay()
{
    QFETCH(QString, text);
    QFETCH(int, minutes);
    QFETCH(QString, written);
    if (minutes < 0) {
        try {
            TimeOfDayMin::parse(text);
            // Reached only when parse() did not throw, so a bad text that is accepted fails the
            // row.
            QFAIL("parsed");
        } catch (const FormatError &e) {
            // The message ends with the text exactly as it was given, the empty text included.
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Giờ không hợp lệ: ") + text);
        }
        return;
    }
    const TimeOfDayMin t = TimeOfDayMin::parse(text);
    QCOMPARE(t.minutes, minutes);
    QCOMPARE(t.toString(), written);
}

void TestCorePolicy::timeOfDayOf()
{
    QCOMPARE(TimeOfDayMin::of(localAt(1, 7, 5)).minutes, 425);
    // Seconds are dropped and not rounded: 23:59:59 stays at minute 1439 and does not become 1440.
    QCOMPARE(TimeOfDayMin::of(QDateTime(QDate(2026, 3, 2), QTime(23, 59, 59), Qt::UTC)).minutes, 1439);
    // The order is by minutes. As texts, "7:00" would sort after "07:01".
    QVERIFY(TimeOfDayMin::parse(QStringLiteral("7:00")) < TimeOfDayMin::parse(QStringLiteral("07:01")));
    QCOMPARE(TimeOfDayMin::parse(QStringLiteral("7:00")), TimeOfDayMin { 420 });
}

void TestCorePolicy::scheduleActive_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QList<int>>("days");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("weekday");
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("active");

    // In the rows below, days names the day on which a block begins, which matters for a block
    // that runs past midnight.
    const QList<int> friday { 5 };
    QTest::newRow("overnight: Friday evening") << "22:00"
                                               << "06:30" << friday << true << 5 << "23:00" << true;
    QTest::newRow("overnight: at the start") << "22:00"
                                             << "06:30" << friday << true << 5 << "22:00" << true;
    // Saturday 05:00 is inside the block that began on Friday at 22:00, although Saturday is not
    // in the days.
    QTest::newRow("overnight: Saturday morning") << "22:00"
                                                 << "06:30" << friday << true << 6 << "05:00" << true;
    // Friday 05:00 would belong to a block that began on Thursday, which is not in the days, so
    // Friday's own block is not active yet.
    QTest::newRow("overnight: Friday morning") << "22:00"
                                               << "06:30" << friday << true << 5 << "05:00" << false;
    // The start is inside the block and the end is outside it, for overnight and day blocks alike.
    QTest::newRow("overnight: Saturday at the end") << "22:00"
                                                    << "06:30" << friday << true << 6 << "06:30" << false;
    QTest::newRow("overnight: Saturday evening") << "22:00"
                                                 << "06:30" << friday << true << 6 << "23:00" << false;
    QTest::newRow("overnight: between end and start") << "22:00"
                                                      << "06:30" << friday << true << 5 << "12:00" << false;
    // The day before Monday, day 1, is Sunday, day 7, so the step back has to wrap round the week.
    QTest::newRow("Monday 01:00 belongs to Sunday") << "22:00"
                                                    << "06:00" << QList<int> { 7 } << true << 1 << "01:00" << true;
    QTest::newRow("Monday 01:00 not Monday's block") << "22:00"
                                                     << "06:00" << QList<int> { 1 } << true << 1 << "01:00" << false;
    QTest::newRow("Sunday night into Monday") << "22:00"
                                              << "06:00" << QList<int> { 7 } << true << 7 << "22:30" << true;
    // Equal start and end mean a block of no length, not one of 24 hours, even with all seven days
    // set.
    QTest::newRow("empty block") << "08:00"
                                 << "08:00" << QList<int> { 1, 2, 3, 4, 5, 6, 7 } << true << 3 << "08:00" << false;
    QTest::newRow("disabled") << "00:00"
                              << "23:59" << QList<int> { 1, 2, 3, 4, 5, 6, 7 } << false << 3 << "12:00" << false;
    QTest::newRow("day block: at the start") << "14:00"
                                             << "16:00" << QList<int> { 1, 2, 3, 4, 5 } << true << 2 << "14:00" << true;
    QTest::newRow("day block: at the end") << "14:00"
                                           << "16:00" << QList<int> { 1, 2, 3, 4, 5 } << true << 2 << "16:00" << false;
    QTest::newRow("day block: other day") << "14:00"
                                          << "16:00" << QList<int> { 1, 2, 3, 4, 5 } << true << 6 << "15:00" << false;
    // An end of 00:00 comes before the start in minutes, so this block is treated like one that
    // crosses midnight: it lasts from 20:00 to the end of Wednesday.
    QTest::newRow("to midnight") << "20:00"
                                 << "00:00" << QList<int> { 3 } << true << 3 << "23:59" << true;
    QTest::newRow("from midnight") << "00:00"
                                   << "06:00" << QList<int> { 3 } << true << 3 << "00:00" << true;
}

void TestCorePolicy::scheduleActive()
{
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QList<int>, days);
    QFETCH(bool, enabled);
    QFETCH(int, weekday);
    QFETCH(QString, time);
    QFETCH(bool, active);
    // The temporaries behind qPrintable() live until the end of this statement, and schedule() has
    // copied the texts by then.
    Schedule s = schedule(qPrintable(start), qPrintable(end), std::set<int>(days.begin(), days.end()));
    s.enabled = enabled;
    const TimeOfDayMin t = TimeOfDayMin::parse(time);
    const QDateTime when = localAt(weekday, t.minutes / 60, t.minutes % 60);
    // Checks the helper first, so that a wrong weekday cannot be mistaken for a fault in the
    // schedule.
    QCOMPARE(when.date().dayOfWeek(), weekday);
    QCOMPARE(s.isActiveAt(when), active);
}

void TestCorePolicy::scheduleUsesOwnFieldsOfTheDateTime()
{
    const Schedule s = schedule("22:00", "06:30", { 5 });
    // Friday 23:00 in UTC, and in a fixed zone far from it: the calendar fields
    // of the value given decide, whatever the machine's own zone.
    QVERIFY(s.isActiveAt(QDateTime(QDate(2026, 3, 6), QTime(23, 0), Qt::UTC)));
    // The same calendar fields, Friday 23:00, at five hours behind UTC. As an instant this is
    // Saturday 04:00 UTC, but the answer comes from the fields and not from the instant.
    QVERIFY(s.isActiveAt(QDateTime(QDate(2026, 3, 6), QTime(23, 0), QTimeZone(-5 * 3600))));
    QVERIFY(!s.isActiveAt(QDateTime(QDate(2026, 3, 6), QTime(12, 0), Qt::UTC)));
}

void TestCorePolicy::minutesUntilEnd_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("now");
    QTest::addColumn<int>("minutes");
    QTest::newRow("before the end") << "18:30"
                                    << "17:00" << 90;
    // At the end itself the next end is a whole day away, so the result is 1440 and not 0.
    QTest::newRow("at the end") << "18:30"
                                << "18:30" << 1440;
    // From 19:00 to 18:30 on the next day is 23.5 hours, or 1410 minutes.
    QTest::newRow("after the end") << "18:30"
                                   << "19:00" << 1410;
    // An end at midnight is read as the coming one: from 23:59 it is one minute away, not 1439
    // minutes back.
    QTest::newRow("one minute before") << "00:00"
                                       << "23:59" << 1;
}

void TestCorePolicy::minutesUntilEnd()
{
    QFETCH(QString, end);
    QFETCH(QString, now);
    QFETCH(int, minutes);
    // The empty set of days and the start at 03:00 must have no effect; only the end and the time
    // given count.
    Schedule s = schedule("03:00", qPrintable(end), {});
    s.enabled = false; // ignored, as are days and start
    const TimeOfDayMin t = TimeOfDayMin::parse(now);
    QCOMPARE(s.minutesUntilEnd(localAt(4, t.minutes / 60, t.minutes % 60)), minutes);
}

void TestCorePolicy::daysOfWindowsAndSchedules()
{
    const Json object = doc(R"({"days": [1, 9, 0, 7.9], "start": "08:00", "end": "09:00"})");
    // The same list is read in two ways. A window keeps only days from 1 to 7, so 9 and 0 go and
    // 7.9 is cut to 7, while a schedule keeps all four numbers.
    QCOMPARE(AppWindow::fromJson(object).days, (std::set<int> { 1, 7 }));
    QCOMPARE(Schedule::fromJson(object).days, (std::set<int> { 0, 1, 7, 9 }));

    const Schedule s = Schedule::fromJson(doc(R"({"days": [3, 1], "start": "7:00", "end": "8:00"})"));
    // The days come out sorted because they are held in a std::set, the times come out padded, and
    // the missing action and enabled flag are written as "lock" and true.
    QCOMPARE(encode(s.toJson()),
        QStringLiteral(R"({"id":"","label":"","days":[1,3],"start":"07:00","end":"08:00",)"
                       R"("action":"lock","enabled":true})"));
    // copyWith() hands the function a copy to change, so s itself keeps its enabled flag.
    const Schedule off = s.copyWith([](Schedule &c) { c.enabled = false; });
    QVERIFY(!off.enabled && s.enabled);
    QCOMPARE(off.start, s.start);

    // A day that is not a number is an error and is not dropped, unlike a number outside the week.
    QVERIFY_THROWS_EXCEPTION(TypeError, AppWindow::fromJson(doc(R"({"days": ["Mon"]})")));
    QVERIFY_THROWS_EXCEPTION(TypeError, Schedule::fromJson(doc(R"({"days": 1})")));
    // A window without times reads as 00:00 to 00:00 and is not refused.
    QCOMPARE(encode(AppWindow::fromJson(doc("{}")).toJson()),
        QStringLiteral(R"({"days":[],"start":"00:00","end":"00:00"})"));
}

void TestCorePolicy::windowEqualityAndHash()
{
    const AppWindow a = AppWindow::fromJson(doc(R"({"days": [1, 2], "start": "08:00", "end": "09:00"})"));
    // The same window with its days in another order and its times unpadded. Both differences are
    // gone after reading, so the two must be equal.
    const AppWindow b = AppWindow::fromJson(doc(R"({"days": [2, 1], "start": "8:00", "end": "9:00"})"));
    QCOMPARE(a, b);
    // Equal windows need equal hashes in both schemes: qHash serves Qt's containers and std::hash
    // the standard ones. Otherwise equal windows could both stay in one set, as the size check
    // below would show.
    QCOMPARE(qHash(a), qHash(b));
    QCOMPARE(std::hash<AppWindow> {}(a), std::hash<AppWindow> {}(b));
    QCOMPARE((std::unordered_set<AppWindow> { a, b }.size()), size_t(1));

    const AppWindow later = a.copyWith([](AppWindow &w) { w.end = TimeOfDayMin { 600 }; });
    QVERIFY(!(later == a));
    QCOMPARE(later.days, a.days);
    // 600 minutes is 10:00; the days and the start come over from the original.
    QCOMPARE(encode(later.toJson()), QStringLiteral(R"({"days":[1,2],"start":"08:00","end":"10:00"})"));
}

void TestCorePolicy::defaultEncodings()
{
    // An empty object, a JSON null and a Policy built in code must all be written the same, so
    // defaults used in reading and defaults of the fields cannot drift apart.
    QCOMPARE(encode(Policy::fromJson(doc("{}")).toJson()), DefaultPolicy);
    QCOMPARE(encode(Policy::fromJson(Json()).toJson()), DefaultPolicy);
    QCOMPARE(encode(Policy {}.toJson()), DefaultPolicy);
    QCOMPARE(Policy::fromJson(doc("{}")), Policy::fromJson(Json()));

    QCOMPARE(encode(ScreenshotSettings::fromJson(doc("{}")).toJson()),
        QStringLiteral(R"({"enabled":false,"intervalSec":300,"retentionDays":7})"));
    // A missing quick block reads as an empty optional, not as a block with both flags off.
    QVERIFY(!QuickBlock::fromJson(Json()));
    QCOMPARE(encode(InstallRule::fromJson(Json()).toJson()), QStringLiteral(R"({"block":false})"));
}

void TestCorePolicy::reads_data()
{
    QTest::addColumn<QString>("document");
    // A row names only the keys it is about, and the rest of the written policy is not compared.
    // An expected text ending in "Error" means that reading must throw.
    QTest::addColumn<QString>("expected"); // keys of the written policy, "<absent>", or the error's kind

    // The key "0" and a key that is not a number are dropped without an error, and the other
    // limits stay.
    QTest::newRow("weekday limits drop non-days") << R"({"weeklyLimitsMin": {"1": 60, "7": 240, "0": 30, "sun": 10}})"
                                                  << R"({"weeklyLimitsMin": {"1": 60, "7": 240}})";
    // The key "+3" is written back as "3", while 12 and -2 are kept although no weekday has those
    // numbers.
    QTest::newRow("weekday limit keys are whole numbers") << R"({"weeklyLimitsMin": {"+3": 5, "12": 9, "-2": 1}})"
                                                          << R"({"weeklyLimitsMin": {"3": 5, "12": 9, "-2": 1}})";
    // Only a bad key is dropped; a value of the wrong type under a good key refuses the whole
    // policy.
    QTest::newRow("weekday limit as a text") << R"({"weeklyLimitsMin": {"1": "60"}})"
                                             << "TypeError";
    // The fraction is cut off and not rounded, so 90.7 becomes 90.
    QTest::newRow("daily limit truncates") << R"({"dailyLimitMin": 90.7})"
                                           << R"({"dailyLimitMin": 90})";
    QTest::newRow("daily limit as a text") << R"({"dailyLimitMin": "90"})"
                                           << "TypeError";
    QTest::newRow("bonus date as a number") << R"({"bonusDate": 20260301})"
                                            << "TypeError";
    QTest::newRow("location off") << R"({"location": {"enabled": false}})"
                                  << R"({"location": {"enabled": false}})";
    // A location that is not an object counts as missing and gets its default, which is on. Inside
    // an object, an enabled flag of the wrong type is a TypeError, as the next row shows.
    QTest::newRow("location as a flag") << R"({"location": false})"
                                        << R"({"location": {"enabled": true}})";
    QTest::newRow("location enabled as a text") << R"({"location": {"enabled": "no"}})"
                                                << "TypeError";
    // Each flag has its own default, so setting one does not depend on the other being present.
    QTest::newRow("notify partly set") << R"({"notify": {"powerOff": true}})"
                                       << R"({"notify": {"powerOn": false, "powerOff": true}})";
    QTest::newRow("notify flag as a number") << R"({"notify": {"powerOn": 1}})"
                                             << "TypeError";
    QTest::newRow("schedule with unpadded times")
        << R"({"schedules": [{"start": "7:00", "end": "8:00"}]})"
        << R"({"schedules": [{"id": "", "label": "", "days": [], "start": "07:00", "end": "08:00", "action": "lock", "enabled": true}]})";
    // An action that is not known falls back to "lock" and the schedule is kept, so it is not lost
    // because of one word.
    QTest::newRow("schedule action outside the list")
        << R"({"schedules": [{"action": "sleep", "enabled": false}]})"
        << R"({"schedules": [{"id": "", "label": "", "days": [],)"
           R"( "start": "00:00", "end": "00:00", "action": "lock", "enabled": false}]})";
    // A schedule with a bad time refuses the whole policy, whereas the window maps below drop only
    // the window concerned.
    QTest::newRow("schedule time without minutes") << R"({"schedules": [{"start": "7"}]})"
                                                   << "FormatError";
    QTest::newRow("schedule that is not an object") << R"({"schedules": ["x"]})"
                                                    << "TypeError";
    QTest::newRow("schedules not a list") << R"({"schedules": {"a": {}}})"
                                          << "TypeError";
    QTest::newRow("schedule time as a number") << R"({"schedules": [{"start": 7}]})"
                                               << "TypeError";
    // The hour 25 makes the first window unreadable. It is dropped alone, and the window beside it
    // is kept.
    QTest::newRow("window map drops a bad window only")
        << R"({"appWindows": {"game": [{"start": "25:00", "end": "10:00", "days": [1]}, {"start": "08:00", "end": "09:00", "days": [2]}]}})"
        << R"({"appWindows": {"game": [{"days": [2], "start": "08:00", "end": "09:00"}]}})";
    // "game" loses its only window to a bad time, and "chat" loses one to a bad time and one for
    // not being an object. Both keys are then empty and go, and an empty map is not written at
    // all.
    QTest::newRow("window map drops an entry left empty")
        << R"({"appWindows": {"game": [{"start": "25:00"}], "chat": [{"end": "7:x"}, 5]}})"
        << R"({"appWindows": "<absent>"})";
    QTest::newRow("window map skips a non-list value") << R"({"appWindows": {"game": "08:00-09:00"}})"
                                                       << R"({"appWindows": "<absent>"})";
    QTest::newRow("window map not an object") << R"({"appWindows": [1]})"
                                              << R"({"appWindows": "<absent>"})";
    // The leniency covers times that do not parse and entries that are not objects. A day name or
    // a time given as a number is still a TypeError for the whole policy.
    QTest::newRow("window with a day name") << R"({"appWindows": {"game": [{"days": ["Mon"], "start": "08:00"}]}})"
                                            << "TypeError";
    QTest::newRow("window time as a number") << R"({"appWindows": {"game": [{"start": 800}]}})"
                                             << "TypeError";
    QTest::newRow("site windows follow the same rule")
        << R"({"web": {"siteWindows": {"a.com": [{"start": "24:00"}], "b.com": [{"start": "06:00", "end": "07:00"}]}}})"
        << R"({"web": {"enabled": false, "level": "moderate", "customCategories": [], "blockList": [], "allowList": [],)"
           R"( "forceSafeSearch": true, "blockOtherBrowsers": true,)"
           R"( "siteWindows": {"b.com": [{"days": [], "start": "06:00", "end": "07:00"}]}}})";
    // The level is matched with its case, so "STRICT" falls back to "moderate". Entries that are
    // not texts are turned into text, 5 into "5" and null into "null", and a value that is not a
    // list reads as an empty one.
    QTest::newRow("web lists in text form")
        << R"({"web": {"level": "STRICT", "customCategories": ["video", 5, "adult"], "blockList": "x", "allowList": [null]}})"
        << R"({"web": {"enabled": false, "level": "moderate", "customCategories": ["5", "adult", "video"], "blockList": [],)"
           R"( "allowList": ["null"], "forceSafeSearch": true, "blockOtherBrowsers": true}})";
    QTest::newRow("web switch as a text") << R"({"web": {"blockShorts": "yes"}})"
                                          << "TypeError";
    // A web part that is not an object gives the default filter, while a switch of the wrong type
    // inside an object is an error.
    QTest::newRow("web of another type")
        << R"({"web": "strict"})"
        << R"({"web": {"enabled": false, "level": "moderate", "customCategories": [],)"
           R"( "blockList": [], "allowList": [], "forceSafeSearch": true, "blockOtherBrowsers": true}})";
    QTest::newRow("custom apps not a list") << R"({"apps": {"customApps": {"id": "x"}}})"
                                            << "TypeError";
    QTest::newRow("custom app that is not an object") << R"({"apps": {"customApps": ["x"]}})"
                                                      << "TypeError";
    // Blocked apps are a set, so the second "zalo" disappears and the rest is written in sorted
    // order.
    QTest::newRow("blocked apps sorted")
        << R"({"apps": {"enabled": true, "blockedApps": ["zalo", "roblox", "zalo"]}})"
        << R"({"apps": {"enabled": true, "blockedApps": ["roblox", "zalo"], "customApps": []}})";
    // Approved apps drop the empty text and the number 5, where the web lists above would turn the
    // number into text.
    QTest::newRow("approved apps: non-empty texts only")
        << R"({"install": {"block": true, "allowApps": ["a", "", 5, "b", "a"]}})"
        << R"({"install": {"block": true, "allowApps": ["a", "b"]}})";
    QTest::newRow("approved apps not a list") << R"({"install": {"allowApps": "a"}})"
                                              << "TypeError";
    // An instant that cannot be parsed is left out and raises no error, so the block itself still
    // takes effect.
    QTest::newRow("install instants that do not parse") << R"({"install": {"block": true, "since": "last week"}})"
                                                        << R"({"install": {"block": true}})";
    // Retention is held between 1 and 7 days, so 30 becomes 7 and the 0 of the next row becomes 1.
    // The interval of 5 seconds passes through unchanged.
    QTest::newRow("retention above 7")
        << R"({"screenshots": {"retentionDays": 30, "intervalSec": 5}})"
        << R"({"screenshots": {"enabled": false, "intervalSec": 5, "retentionDays": 7}})";
    QTest::newRow("retention of 0") << R"({"screenshots": {"retentionDays": 0}})"
                                    << R"({"screenshots": {"enabled": false, "intervalSec": 300, "retentionDays": 1}})";
    // A quick block with both flags off blocks nothing, so it is read as absent even though it has
    // an end.
    QTest::newRow("quick block without flags")
        << R"({"quickBlock": {"noInternet": false, "noGames": false, "until": "2026-03-01T10:00:00Z"}})"
        << R"({"quickBlock": "<absent>"})";
    QTest::newRow("quick block of games") << R"({"quickBlock": {"noGames": true}})"
                                          << R"({"quickBlock": {"noInternet": false, "noGames": true}})";
    QTest::newRow("quick block flag as a text") << R"({"quickBlock": {"noGames": "true"}})"
                                                << "TypeError";
    // A password that is not an object counts as none and is written as null. An object without
    // its salt is refused, as the next row shows.
    QTest::newRow("password that is not an object") << R"({"pcPassword": "hunter2"})"
                                                    << R"({"pcPassword": null})";
    QTest::newRow("password without salt") << R"({"pcPassword": {"hash": "abc"}})"
                                           << "TypeError";
    QTest::newRow("ios of another type") << R"({"ios": "x"})"
                                         << R"({"ios": "<absent>"})";
    // 15:00 at seven hours ahead of UTC is written as 08:00 UTC with milliseconds, and "never" is
    // dropped. gamesOkUntil is not named in the expected text, so its value is not compared here.
    QTest::newRow("instants in other forms")
        << R"({"pauseEnd": "2026-03-01T15:00:00+07:00", "gamesOkUntil": "2026-03-01", "internetOkUntil": "never"})"
        << R"({"pauseEnd": "2026-03-01T08:00:00.000Z", "internetOkUntil": "<absent>"})";
    // A value that is not a text is a TypeError, unlike a text that does not parse, which only
    // leaves the instant out.
    QTest::newRow("lock instant not a text") << R"({"lockedUntil": true})"
                                             << "TypeError";
    // Written as a seven-digit year, this once failed to read back and the lock was lost.
    QTest::newRow("lock instant beyond year 9999") << R"({"lockedUntil": "999999-12-31T23:59:59-23:59"})"
                                                   << R"({"lockedUntil": "<absent>"})";
    // The last millisecond of year 9999 is still kept; only its zone is rewritten, from +00:00 to
    // Z.
    QTest::newRow("lock instant at the last moment") << R"({"lockedUntil": "9999-12-31T23:59:59.999+00:00"})"
                                                     << R"({"lockedUntil": "9999-12-31T23:59:59.999Z"})";
}

void TestCorePolicy::reads()
{
    QFETCH(QString, document);
    QFETCH(QString, expected);
    try {
        const Json written = Policy::fromJson(json::parse(document.toUtf8())).toJson();
        // A policy that reads although the row expects an error fails here, and the message shows
        // what was read.
        QVERIFY2(!expected.endsWith(QLatin1String("Error")), qPrintable(QStringLiteral("read: ") + encode(written)));
        QCOMPARE(encode(Policy::fromJson(written).toJson()), encode(written)); // a written policy reads back
        const Json want = json::parse(expected.toUtf8());
        for (auto it = want.begin(); it != want.end(); ++it) {
            // A value expected as "<absent>" means the key must not be written at all, which a
            // null would not satisfy. For other keys the fallback "<missing>" makes a lost key
            // show up as a readable difference.
            if (it.value() == "<absent>")
                QVERIFY2(!written.contains(it.key()), it.key().c_str());
            else
                QCOMPARE(encode(written.value(it.key(), Json("<missing>"))), encode(it.value()));
        }
    } catch (const TypeError &e) {
        // An error that the row did not expect fails it as well, with the error's own text as the
        // message.
        QVERIFY2(expected == QLatin1String("TypeError"), e.what());
    } catch (const FormatError &e) {
        QVERIFY2(expected == QLatin1String("FormatError"), e.what());
    }
}

void TestCorePolicy::iosControlsCarriedUnchanged()
{
    // The keys are out of alphabetical order, and nulls, a fraction and mixed lists are included,
    // so any sorting, dropping or conversion on the way through would change the text.
    const Json ios = doc(R"({"z": 1, "shield": {"apps": ["t2", "t1"], "n": null}, "ratio": 1.5, "a": [true, "x"]})");
    Json input = Json::object();
    input["ios"] = ios;
    const Policy p = Policy::fromJson(input);
    QVERIFY(p.ios.has_value());
    QCOMPARE(encode(p.toJson()["ios"]), encode(ios));
    // back() is the last member of the object, so this fixes the place of "install" in the written
    // policy.
    QCOMPARE(encode(p.toJson().back()), encode(p.install.toJson())); // "install" stays last, after "ios"
}

void TestCorePolicy::webFilterSwitchesAndTimedSites()
{
    // Left without its closing brace, so that each comparison can add just the members it expects
    // after the ones that are always there.
    const QString base
        = QStringLiteral(R"({"enabled":false,"level":"moderate","customCategories":[],"blockList":[],"allowList":[],)"
                         R"("forceSafeSearch":true,"blockOtherBrowsers":true)");
    QCOMPARE(encode(WebFilter {}.toJson()), base + QLatin1Char('}'));
    // A switch is written only when it is on, so a single one adds a single member to the base.
    const WebFilter shorts = WebFilter {}.copyWith([](WebFilter &w) { w.blockShorts = true; });
    QCOMPARE(encode(shorts.toJson()), base + QStringLiteral(R"(,"blockShorts":true})"));

    WebFilter all;
    all.allowOnly = all.youtubeStrict = all.blockShorts = all.blockFbVideo = all.blockZaloMedia = true;
    all.youtubeChannelsAllowOnly = true;
    all.youtubeChannels = { QStringLiteral("@kid") };
    all.siteLimits.insert(QStringLiteral("a.com"), 5);
    // The members set beyond the base must follow in this fixed order, whatever the order in which
    // they were assigned above.
    QCOMPARE(encode(all.toJson()),
        base
            + QStringLiteral(R"(,"siteLimits":{"a.com":5},"allowOnly":true,"youtubeStrict":true,"blockShorts":true,)"
                             R"("blockFbVideo":true,"blockZaloMedia":true,"youtubeChannels":["@kid"],)"
                             R"("youtubeChannelsAllowOnly":true})"));
    QCOMPARE(WebFilter::fromJson(all.toJson()), all);

    WebFilter timed;
    // The window is Monday, day 1, from minute 60 to minute 120, that is 01:00 to 02:00.
    timed.siteWindows.insert(QStringLiteral("a.com"), { AppWindow { { 1 }, { 60 }, { 120 } } });
    timed.siteLimits.insert(QStringLiteral("b.com"), 30);
    timed.siteLimits.insert(QStringLiteral("a.com"), 10);
    // The result joins the sites that have windows with those that have limits. "a.com" is in both
    // maps and must be listed once.
    QCOMPARE(timed.timedSites(), (QStringList { "a.com", "b.com" }));
    QVERIFY(WebFilter {}.timedSites().isEmpty());
}

void TestCorePolicy::appFilterEncodesSortedSets()
{
    // One filter is read with its apps out of order and the other is built in code; they hold the
    // same set.
    const AppFilter a = AppFilter::fromJson(doc(R"({"enabled": true, "blockedApps": ["zalo", "roblox"]})"));
    const AppFilter b = AppFilter {}.copyWith([](AppFilter &f) {
        f.enabled = true;
        f.blockedApps = { QStringLiteral("roblox"), QStringLiteral("zalo") };
    });
    // The app filter screen finds changes by comparing encodings.
    QCOMPARE(encode(a.toJson()), encode(b.toJson()));

    const AppFilter custom = AppFilter::fromJson(
        doc(R"({"customApps": [{"id": "osu", "name": "osu!", "isGame": true, "windowsProcesses": ["osu!.exe"]}]})"));
    QCOMPARE(custom.customApps.size(), 1);
    QCOMPARE(custom.customApps[0].windowsProcesses, QStringList { "osu!.exe" });
    // Reading back what was written must give an equal filter, custom apps included.
    QCOMPARE(AppFilter::fromJson(custom.toJson()), custom);
}

void TestCorePolicy::installRuleOperations()
{
    // The time is given at +07:00 on purpose: it is 08:00 UTC, and the checks below expect the
    // rule to hold and write it in UTC.
    const Instant now = at("2026-03-01T15:00:00+07:00");
    const Instant yesterday = now.addSecs(-86400);

    // Without a length given, the window lasts 30 minutes. It is still open at 29 minutes and
    // closed at 30, as its end is exclusive.
    const InstallRule open = InstallRule {}.allowFor(now);
    QVERIFY(open.allowedAt(now.addSecs(29 * 60)));
    QVERIFY(!open.allowedAt(now.addSecs(30 * 60)));
    QCOMPARE(encode(open.toJson()),
        QStringLiteral(R"({"block":false,"allowFrom":"2026-03-01T08:00:00.000Z",)"
                       R"("allowUntil":"2026-03-01T08:30:00.000Z"})"));
    // The time kept must itself be in UTC, not only its written form.
    QCOMPARE(open.allowFrom->dateTime().timeSpec(), Qt::UTC);

    // Ending early moves allowUntil to the given time, 10 minutes in, and leaves allowFrom alone.
    const InstallRule ended = open.endAllow(now.addSecs(10 * 60));
    QVERIFY(!ended.allowedAt(now.addSecs(11 * 60)));
    QCOMPARE(ended.allowUntil, now.addSecs(10 * 60));
    QCOMPARE(ended.allowFrom, open.allowFrom);
    // A window already over is left as it was.
    QCOMPARE(ended.endAllow(now.addSecs(20 * 60)), ended);
    // With no window open there is nothing to end, so the rule must come back without an
    // allowUntil.
    QCOMPARE(InstallRule {}.endAllow(now), InstallRule {});

    InstallRule blocking;
    blocking.block = true;
    blocking.since = yesterday;
    // Each operation returns a new rule, so the calls are chained and the result is assigned back.
    blocking = blocking.approve(QStringLiteral("zoom")).approve(QStringLiteral("khan")).allowFor(now);
    // Turning on a block that is already on keeps its original since and the approved apps, but
    // closes the window that allowed installs.
    const InstallRule kept = blocking.withBlock(true, now);
    QCOMPARE(kept.since, yesterday);
    QVERIFY(!kept.allowFrom && !kept.allowUntil);
    QCOMPARE(kept.allowApps, (TextSet { "khan", "zoom" }));

    // Turning on a block that was off sets since to the given time and clears the open window too.
    const InstallRule started = InstallRule {}.allowFor(now).withBlock(true, now);
    QCOMPARE(started.since, now);
    QVERIFY(!started.allowUntil);
    QCOMPARE(encode(started.toJson()), QStringLiteral(R"({"block":true,"since":"2026-03-01T08:00:00.000Z"})"));

    // Turning the block off clears the rest as well: the since, the window and both approved apps,
    // so only the flag is written.
    const InstallRule off = blocking.withBlock(false, now);
    QCOMPARE(encode(off.toJson()), QStringLiteral(R"({"block":false})"));
}

void TestCorePolicy::quickBlockActive()
{
    const Instant now = at("2026-03-01T08:00:00Z");
    const auto games = QuickBlock::fromJson(doc(R"({"noGames": true})"));
    QVERIFY(games.has_value());
    // Without an end the block stays active, here still a year later.
    QVERIFY(games->activeAt(now) && games->activeAt(now.addSecs(365LL * 86400)));

    const auto timed = QuickBlock::fromJson(doc(R"({"noInternet": true, "until": "2026-03-01T09:00:00Z"})"));
    // The end is one hour, 3600 seconds, after now: one second earlier the block is active, and at
    // the end it no longer is.
    QVERIFY(timed->activeAt(now.addSecs(3599)));
    QVERIFY(!timed->activeAt(now.addSecs(3600)));
    // No flag is set, so the block is never active, even without an end that could have passed.
    QVERIFY(!(QuickBlock { false, false, std::nullopt }.activeAt(now)));
    QCOMPARE(encode(timed->toJson()),
        QStringLiteral(R"({"noInternet":true,"noGames":false,"until":"2026-03-01T09:00:00.000Z"})"));
}

void TestCorePolicy::limitFor()
{
    Policy p;
    p.dailyLimitMin = 120;
    // Day 6 is Saturday. A limit of 0 minutes is a real limit, and it must not be taken for a
    // missing entry that falls back to 120.
    p.weeklyLimitsMin.insert(6, 0);
    QCOMPARE(p.limitFor(localAt(6, 10, 0)), std::optional<int>(0)); // a Saturday entry of 0 still wins
    QCOMPARE(p.limitFor(localAt(5, 23, 59)), std::optional<int>(120));
    // The date-time's own day decides: 23:30 UTC on Friday is Friday, wherever we are.
    QCOMPARE(p.limitFor(QDateTime(QDate(2026, 3, 6), QTime(23, 30), Qt::UTC)), std::optional<int>(120));
    QCOMPARE(p.limitFor(QDateTime(QDate(2026, 3, 7), QTime(0, 30), Qt::UTC)), std::optional<int>(0));

    p.dailyLimitMin.reset();
    // Without a daily limit, a day that has no entry of its own has no limit at all, which is an
    // empty optional and not 0.
    QCOMPARE(p.limitFor(localAt(5, 12, 0)), std::nullopt);
    QCOMPARE(p.limitFor(localAt(6, 12, 0)), std::optional<int>(0));

    const Policy read = Policy::fromJson(doc(R"({"dailyLimitMin": 60, "weeklyLimitsMin": {"7": 240, "sun": 10}})"));
    // Sunday, day 7, uses its own entry, and Monday falls back to the daily limit of 60.
    QCOMPARE(read.limitFor(localAt(7, 8, 0)), std::optional<int>(240));
    QCOMPARE(read.limitFor(localAt(1, 8, 0)), std::optional<int>(60));
}

void TestCorePolicy::parentLock()
{
    const Instant t = at("2026-03-01T08:00:00Z");
    Policy p;
    QVERIFY(!p.parentLockAt(t));

    // An unlock takes precedence over lockedNow until its end. At 60 seconds, the end itself, the
    // lock is back without any change to the rules.
    p.lockedNow = true;
    p.unlockUntil = t.addSecs(60);
    QVERIFY(p.unlockedAt(t));
    QVERIFY(!p.parentLockAt(t));
    QVERIFY(p.parentLockAt(t.addSecs(60)));

    Policy until;
    // A lock with an end holds up to that end and is over at the end itself.
    until.lockedUntil = t.addSecs(60);
    QVERIFY(until.parentLockAt(t));
    QVERIFY(!until.parentLockAt(t.addSecs(60)));
    // The unlock ends at 30 seconds and the lock at 60, so the device is unlocked at first and
    // locked again from the 30th second.
    until.unlockUntil = t.addSecs(30);
    QVERIFY(!until.parentLockAt(t));
    QVERIFY(until.parentLockAt(t.addSecs(30)));

    // lockedNow outlasts a lockedUntil that has passed.
    until.lockedNow = true;
    QVERIFY(until.parentLockAt(t.addSecs(3600)));
}

void TestCorePolicy::copyWithSetsAndClears()
{
    const Instant now = at("2026-03-01T08:00:00Z");
    const Policy base = Policy::fromJson(doc(R"({"quickBlock": {"noGames": true}, "dailyLimitMin": 60})"));
    QVERIFY(base.quickBlock);

    // A field set in the copy leaves the other fields as they were and does not reach back into
    // the base.
    const Policy paused = base.copyWith([&](Policy &p) { p.pauseEnd = now; });
    QCOMPARE(paused.pauseEnd, now);
    QCOMPARE(paused.dailyLimitMin, base.dailyLimitMin);
    QVERIFY(!base.pauseEnd);

    // Optional fields are cleared by resetting them on the copy; a block or limit read from the
    // document must not come back.
    const Policy cleared = base.copyWith([](Policy &p) {
        p.quickBlock.reset();
        p.dailyLimitMin.reset();
    });
    const Json written = cleared.toJson();
    // The two cleared fields are written differently: the quick block is left out, while the daily
    // limit stays as an explicit null.
    QVERIFY(!written.contains("quickBlock"));
    QVERIFY(written["dailyLimitMin"].is_null());
    QCOMPARE(base.copyWith([](Policy &) {}), base);
}

// A change made on rules that were not the server's (the defaults of rules
// never read, or an older copy), made again on the server's: lists, sets and
// maps are merged entry by entry, so no entry the change never saw is lost.
void TestCorePolicy::rebasedKeepsWhatTheEditDidNotTouch_data()
{
    QTest::addColumn<QString>("base"); // what the change was made on
    QTest::addColumn<QString>("edited");
    QTest::addColumn<QString>("onto"); // what the server holds
    QTest::addColumn<QString>("expected");

    const auto row
        = [](const char *name, const char *base, const char *edited, const char *onto, const char *expected) {
              // The texts go in as UTF-8 and are parsed into policies only by the test itself, so
              // a row needs to give just the parts it is about.
              QTest::newRow(name) << QString::fromUtf8(base) << QString::fromUtf8(edited) << QString::fromUtf8(onto)
                                  << QString::fromUtf8(expected);
          };
    // Schedules: records matched by id.
    row("schedule added beside the server's", "{}", R"({"schedules":[{"id":"new","start":"18:00"}]})",
        R"({"schedules":[{"id":"bed","start":"21:30"}]})",
        R"({"schedules":[{"id":"bed","start":"21:30"},{"id":"new","start":"18:00"}]})");
    // "a" was in the base and is missing from the edit, so it counts as removed. "c" was never in
    // the base, so its absence from the edit means nothing and it stays.
    row("schedule removed goes, the server's own stays", R"({"schedules":[{"id":"a"},{"id":"b"}]})",
        R"({"schedules":[{"id":"b"}]})", R"({"schedules":[{"id":"a"},{"id":"b"},{"id":"c"}]})",
        R"({"schedules":[{"id":"b"},{"id":"c"}]})");
    // The merge goes down to the fields of one schedule: the edit changed the start to 22:00, the
    // server turned the schedule off, and the result has both.
    row("schedule edited is merged with the server's copy of it", R"({"schedules":[{"id":"a","start":"21:00"}]})",
        R"({"schedules":[{"id":"a","start":"22:00"}]})",
        R"({"schedules":[{"id":"a","start":"21:00","enabled":false}]})",
        R"({"schedules":[{"id":"a","start":"22:00","enabled":false}]})");
    // "a" is the same in base and edit, so the server's removal stands. "b" was given a label by
    // the edit, so it comes back with it, and "n" is new and is added.
    row("schedule the server dropped stays dropped unless the edit changed it",
        R"({"schedules":[{"id":"a"},{"id":"b"}]})",
        R"({"schedules":[{"id":"a"},{"id":"b","label":"Mine"},{"id":"n"}]})", R"({"schedules":[]})",
        R"({"schedules":[{"id":"b","label":"Mine"},{"id":"n"}]})");
    // The app filter: a set, custom apps by id, maps by key in the server's order.
    row("blocked apps entry by entry", R"({"apps":{"blockedApps":["x"]}})",
        R"({"apps":{"enabled":true,"blockedApps":["game"]}})", R"({"apps":{"blockedApps":["x","tiktok"]}})",
        R"({"apps":{"enabled":true,"blockedApps":["game","tiktok"]}})");
    // The server's entries come first and the ones the edit added follow them.
    row("custom apps by id", "{}", R"({"apps":{"customApps":[{"id":"c1","name":"Mine"}]}})",
        R"({"apps":{"customApps":[{"id":"c2","name":"Theirs"}]}})",
        R"({"apps":{"customApps":[{"id":"c2","name":"Theirs"},{"id":"c1","name":"Mine"}]}})");
    // "b" is in both and takes the edit's 15 over the server's 45. The server's keys keep their
    // order, c then b, and the new key a goes last.
    row("app limits key by key", "{}", R"({"appLimits":{"a":30,"b":15}})", R"({"appLimits":{"c":60,"b":45}})",
        R"({"appLimits":{"c":60,"b":15,"a":30}})");
    row("windows written only when there are some", "{}",
        R"({"appWindows":{"a":[{"days":[1],"start":"08:00","end":"09:00"}]}})",
        R"({"appWindows":{"b":[{"days":[2],"start":"10:00","end":"11:00"}]}})",
        R"({"appWindows":{"b":[{"days":[2],"start":"10:00","end":"11:00"}],)"
        R"("a":[{"days":[1],"start":"08:00","end":"09:00"}]}})");
    // The edited rules have no appWindows member at all, because an empty map is not written. That
    // must still count as taking out "a", not as leaving the windows alone.
    row("the last window taken out, the server's others stay",
        R"({"appWindows":{"a":[{"days":[1],"start":"08:00","end":"09:00"}]}})", "{}",
        R"({"appWindows":{"a":[{"days":[1],"start":"08:00","end":"09:00"}],)"
        R"("b":[{"days":[2],"start":"10:00","end":"11:00"}]}})",
        R"({"appWindows":{"b":[{"days":[2],"start":"10:00","end":"11:00"}]}})");
    // Windows have no id, so under one app they are matched as whole values: the shared Monday
    // window stays single, the server's Tuesday window is kept, and the edit's Wednesday window is
    // added at the end.
    row("a window added beside the server's", R"({"appWindows":{"a":[{"days":[1],"start":"08:00","end":"09:00"}]}})",
        R"({"appWindows":{"a":[{"days":[1],"start":"08:00","end":"09:00"},{"days":[3],"start":"12:00","end":"13:00"}]}})",
        R"({"appWindows":{"a":[{"days":[1],"start":"08:00","end":"09:00"},{"days":[2],"start":"10:00","end":"11:00"}]}})",
        R"({"appWindows":{"a":[{"days":[1],"start":"08:00","end":"09:00"},{"days":[2],"start":"10:00","end":"11:00"},)"
        R"({"days":[3],"start":"12:00","end":"13:00"}]}})");
    // The web filter: the level taken, sites in the server's order, categories a set.
    row("web filter level, sites and categories", R"({"web":{"blockList":["a.com"],"customCategories":["c1"]}})",
        R"({"web":{"level":"strict","blockList":["a.com","x.com"],"customCategories":["c1","c2"]}})",
        R"({"web":{"blockList":["casino.com","a.com"],"customCategories":["c3"],"siteLimits":{"y.com":30}}})",
        R"({"web":{"level":"strict","blockList":["casino.com","a.com","x.com"],"customCategories":["c2","c3"],)"
        R"("siteLimits":{"y.com":30}}})");
    // "a.com" was taken out by the edit and goes. "c.com" was added on the server after the base
    // was read and stays.
    row("a site unblocked, the server's others stay", R"({"web":{"blockList":["a.com","b.com"]}})",
        R"({"web":{"blockList":["b.com"]}})", R"({"web":{"blockList":["a.com","b.com","c.com"]}})",
        R"({"web":{"blockList":["b.com","c.com"]}})");
    // The edit left day 1 at 60, as in the base, so the server's newer 90 stands. Day 6 is new in
    // the edit and is added after the server's day 3.
    row("weekday limits by day", R"({"weeklyLimitsMin":{"1":60}})", R"({"weeklyLimitsMin":{"1":60,"6":180}})",
        R"({"weeklyLimitsMin":{"1":90,"3":45}})", R"({"weeklyLimitsMin":{"1":90,"3":45,"6":180}})");
    // The controls are merged at each level of nesting, so both groups end up under "groups" and
    // the server's allowOnly is kept.
    row("an iPhone's controls member by member", "{}", R"({"ios":{"groups":{"g1":{"locked":true}}}})",
        R"({"ios":{"groups":{"g2":{"limitMin":30}},"allowOnly":true}})",
        R"({"ios":{"groups":{"g2":{"limitMin":30},"g1":{"locked":true}},"allowOnly":true}})");
    // Scalars and records: what the edit changed wins, the rest is the server's.
    row("changed values win, the others stay the server's", R"({"dailyLimitMin":60,"screenshots":{"intervalSec":300}})",
        R"({"dailyLimitMin":45,"screenshots":{"enabled":true,"intervalSec":300}})",
        R"({"dailyLimitMin":90,"screenshots":{"intervalSec":600},"pcPassword":{"salt":"cw==","hash":"aA==","iterations":1}})",
        R"({"dailyLimitMin":45,"screenshots":{"enabled":true,"intervalSec":600},)"
        R"("pcPassword":{"salt":"cw==","hash":"aA==","iterations":1}})");
    // Salt, hash and iterations belong together. The result must be the edit's set of three as a
    // whole, since a mixture of two sets would match neither password.
    row("a password set replaces the server's", "{}", R"({"pcPassword":{"salt":"bQ==","hash":"bQ==","iterations":2}})",
        R"({"pcPassword":{"salt":"cw==","hash":"aA==","iterations":1}})",
        R"({"pcPassword":{"salt":"bQ==","hash":"bQ==","iterations":2}})");
    // The edit's own since replaces the server's older one, while the approved apps, which the
    // edit did not touch, come from the server.
    row("install block keeps the server's approvals", "{}",
        R"({"install":{"block":true,"since":"2026-03-01T08:00:00Z"}})",
        R"({"install":{"block":true,"since":"2026-02-01T08:00:00Z","allowApps":["a"]}})",
        R"({"install":{"block":true,"since":"2026-03-01T08:00:00Z","allowApps":["a"]}})");
    // Where the server holds what the change was made on, the change is taken as it is.
    row("the server's copy unchanged: the edit, its order too",
        R"({"schedules":[{"id":"a"},{"id":"b"}],"web":{"blockList":["a.com","b.com"]}})",
        R"({"schedules":[{"id":"b"},{"id":"a"},{"id":"n"}],"web":{"blockList":["z.com","b.com"]}})",
        R"({"schedules":[{"id":"a"},{"id":"b"}],"web":{"blockList":["a.com","b.com"]}})",
        R"({"schedules":[{"id":"b"},{"id":"a"},{"id":"n"}],"web":{"blockList":["z.com","b.com"]}})");
    // With base and edit the same there is no change to apply, so even values that the edit lacks,
    // such as lockedNow, are not taken as removed.
    row("nothing edited: the server's copy whole", "{}", "{}",
        R"({"schedules":[{"id":"a"}],"apps":{"blockedApps":["x"]},"appLimits":{"y":5},"lockedNow":true})",
        R"({"schedules":[{"id":"a"}],"apps":{"blockedApps":["x"]},"appLimits":{"y":5},"lockedNow":true})");
}

void TestCorePolicy::rebasedKeepsWhatTheEditDidNotTouch()
{
    QFETCH(QString, base);
    QFETCH(QString, edited);
    QFETCH(QString, onto);
    QFETCH(QString, expected);
    // The rows' texts pass through Policy::fromJson(), so parts a row leaves out are present as
    // their defaults on all sides of the merge.
    const auto policy = [](const QString &text) { return Policy::fromJson(doc(text.toUtf8().constData())); };
    // Called on the edited rules, with first the rules the edit started from and then the
    // server's. Swapping the two arguments would make the server's changes look like the edit's.
    const Policy merged = policy(edited).rebased(policy(base), policy(onto));
    // Compared in wire form: the key order of maps is part of it.
    QCOMPARE(encode(merged.toJson()), encode(policy(expected).toJson()));
}

HVT_TEST_GUILESS_MAIN(TestCorePolicy)
#include "test_core_policy.moc"
