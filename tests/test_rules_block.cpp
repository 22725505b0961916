// What is blocked on a device now, and the policy that blocks exactly what a
// parent wants; read in the computer's local zone, so the test runs once more
// in a zone with summer time (New York), one whose clocks change at midnight
// (Santiago) and one without (Ho Chi Minh City).

#include "block_now.h"
#include "i18n.h"
#include "kit/block_texts.h"
#include "l10n/catalogue.h"
#include "local_time.h"
#include "rules/schedules.h"
#include "rules/time_rule.h"
#include "test_main.h"
#include "usage_day.h"

#include <QTest>
#include <QTimeZone>

// Qt Test keeps data columns in QVariant, so each type used with addColumn and QFETCH here has to
// be known to the meta-type system. The macro must stand at global scope, before the first use of
// the type.
Q_DECLARE_METATYPE(std::set<int>)
Q_DECLARE_METATYPE(hvt::Policy)
Q_DECLARE_METATYPE(hvt::Instant)
Q_DECLARE_METATYPE(std::optional<hvt::QuickBlock>)
Q_DECLARE_METATYPE(std::optional<hvt::Instant>)

using namespace hvt;

namespace {

QDateTime localTime(int y, int mo, int d, int h, int mi, int s = 0)
{
    // The clock reading is resolved in the zone of the running process, so the same row stands for
    // a different UTC moment in each run of the test.
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s), Qt::LocalTime);
}

Instant at(int y, int mo, int d, int h, int mi, int s = 0)
{
    return Instant(localTime(y, mo, d, h, mi, s));
}

// The label doubles as the id. Days count from 1 for Monday to 7 for Sunday, and start and end are
// minutes since midnight. The text goes through Latin-1, so labels passed here must stay within
// it.
Schedule schedule(const char *label, std::set<int> days, int start, int end, ScheduleAction action, bool on = true)
{
    Schedule s;
    s.id = QString::fromLatin1(label);
    s.label = QString::fromLatin1(label);
    s.days = std::move(days);
    s.start = TimeOfDayMin { start };
    s.end = TimeOfDayMin { end };
    s.action = action;
    s.enabled = on;
    return s;
}

// Minutes since midnight, the unit schedules and app windows are built from: hm(21, 30) is 1290.
constexpr int hm(int h, int m)
{
    return h * 60 + m;
}

// For rows that must name one exact moment, where a local clock reading would be ambiguous or
// missing. The parse result is dereferenced unchecked, so pass only well-formed ISO text.
Instant utcAt(const char *iso)
{
    return *Instant::parse(QString::fromLatin1(iso));
}

// The rows about changes of summer time hold in one zone each; the test runs
// once per zone (TZ), and the rows of the other zones are skipped.
bool inZone(const QString &zone)
{
    // The ids are compared as exact text. An alias of the same zone in TZ does not match, and the
    // rows of that zone would then be skipped rather than run.
    return QTimeZone::systemTimeZoneId() == zone.toLatin1();
}

} // namespace

// Qt Test runs the private slots in order of declaration and calls a test once for each row of the
// function of the same name ending in _data. Policies are built in memory and the current moment
// is passed in, so no result depends on the real clock. The class lives in a .cpp file, which is
// why the moc output is included after it.
class TestRulesBlock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Rule texts and core texts each have their own language setting. Both are fixed to
        // English because later tests compare whole sentences; a test that switches language has
        // to switch back.
        l10n::setCurrentLanguage(QStringLiteral("en"));
        setCoreLanguage(QStringLiteral("en"));
    }

    // 2026-03-02 is a Monday.
    void overnightSchedule_data()
    {
        // All rows run against one schedule, 21:30 to 06:30. The chosen day is the day the night
        // begins on, and the end minute no longer belongs to the block.
        QTest::addColumn<std::set<int>>("days");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<bool>("blocked");
        const std::set<int> monday { 1 };
        QTest::newRow("Monday 23:00") << monday << localTime(2026, 3, 2, 23, 0) << true;
        QTest::newRow("Tuesday 02:00, begun Monday") << monday << localTime(2026, 3, 3, 2, 0) << true;
        // At 02:00 on Monday only a night begun on Sunday could be running. With day 1 alone
        // nothing blocks; the next row adds day 7 and the same moment is blocked.
        QTest::newRow("Monday 02:00, Sunday not chosen") << monday << localTime(2026, 3, 2, 2, 0) << false;
        QTest::newRow("Monday 02:00, begun Sunday") << std::set<int> { 1, 7 } << localTime(2026, 3, 2, 2, 0) << true;
        QTest::newRow("06:29") << monday << localTime(2026, 3, 3, 6, 29) << true;
        // Seconds count: the block holds through the whole of 06:29 and is gone at 06:30:00
        // exactly.
        QTest::newRow("06:29:59") << monday << localTime(2026, 3, 3, 6, 29, 59) << true;
        QTest::newRow("06:30:00") << monday << localTime(2026, 3, 3, 6, 30) << false;
        QTest::newRow("Monday 21:29") << monday << localTime(2026, 3, 2, 21, 29) << false;
    }

    void overnightSchedule()
    {
        QFETCH(std::set<int>, days);
        QFETCH(QDateTime, when);
        QFETCH(bool, blocked);
        Policy p;
        p.schedules = { schedule("Night", days, hm(21, 30), hm(6, 30), ScheduleAction::noInternet) };
        const BlockNow b = BlockNow::of(p, Instant(when));
        QCOMPARE(b.net(), blocked);
        // An internet schedule must leave games alone; the two kinds are decided separately.
        QVERIFY(!b.games());
    }

    void schedulesThatNeverBlock()
    {
        Policy p;
        // Three ways to have no effect: equal start and end is an empty span for a schedule, not a
        // whole day; a disabled schedule is ignored; and the lock action counts as neither an
        // internet nor a games block.
        p.schedules = { schedule("Same", { 1, 2, 3, 4, 5, 6, 7 }, hm(9, 0), hm(9, 0), ScheduleAction::noInternet),
            schedule("Off", { 1, 2, 3, 4, 5, 6, 7 }, hm(0, 0), hm(23, 59), ScheduleAction::noGames, false),
            schedule("Lock", { 1, 2, 3, 4, 5, 6, 7 }, hm(0, 0), hm(23, 59), ScheduleAction::lock) };
        // 09:00 is the one minute where the empty span could be mistaken for running. Both moments
        // lie inside the disabled and the lock schedule.
        QVERIFY(!BlockNow::of(p, at(2026, 3, 2, 9, 0)).any());
        QVERIFY(!BlockNow::of(p, at(2026, 3, 2, 12, 0)).any());
    }

    void overrideLiftsScheduleAndQuickBlock()
    {
        Policy p;
        p.schedules = { schedule("Homework", { 1 }, hm(19, 0), hm(21, 0), ScheduleAction::noInternet) };
        // Both kinds blocked with no end, so the internet has two reasons to be blocked at 20:00:
        // this and the schedule. The one override has to beat both, while games stay blocked.
        p.quickBlock = QuickBlock { true, true, std::nullopt };
        // The override ends before the schedule does, at 20:30 against 21:00. The last check asks
        // at 20:30 exactly, so the end moment itself must already count as run out.
        p.internetOkUntil = at(2026, 3, 2, 20, 30).toUtcInstant();
        const BlockNow b = BlockNow::of(p, at(2026, 3, 2, 20, 0));
        QVERIFY(!b.net());
        QVERIFY(b.games());
        QCOMPARE(blockRows(b), QStringList { QStringLiteral("Games until you turn it off (you blocked it)") });
        // Once the override has run out, both block again.
        QVERIFY(BlockNow::of(p, at(2026, 3, 2, 20, 30)).net());
    }

    // The end of a running schedule is its clock time on the calendar day it
    // falls on, also across a change of summer time (New York, 8 March 2026).
    void scheduleEnds_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("tonight's 06:30") << hm(21, 30) << hm(6, 30) << localTime(2026, 3, 2, 23, 0)
                                         << localTime(2026, 3, 3, 6, 30);
        // The start minute belongs to the schedule: at 21:30 exactly it is running, and its end is
        // already known.
        QTest::newRow("starting now") << hm(21, 30) << hm(22, 0) << localTime(2026, 3, 2, 21, 30)
                                      << localTime(2026, 3, 2, 22, 0);
        // In New York 23:00 to 06:30 is 7.5 hours on the clock but only 6.5 in real time. Adding
        // the clock difference as elapsed time would give 07:30.
        QTest::newRow("over a spring change")
            << hm(21, 30) << hm(6, 30) << localTime(2026, 3, 7, 23, 0) << localTime(2026, 3, 8, 6, 30);
        // The reverse case: 8.5 hours on the clock take 9.5 real hours in New York, so adding
        // elapsed time would stop at 05:30.
        QTest::newRow("over an autumn change")
            << hm(21, 30) << hm(6, 30) << localTime(2026, 10, 31, 22, 0) << localTime(2026, 11, 1, 6, 30);
    }

    void scheduleEnds()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QDateTime, when);
        QFETCH(QDateTime, expected);
        const Schedule s = schedule("S", { 1, 2, 3, 4, 5, 6, 7 }, start, end, ScheduleAction::noGames);
        // The end is asked for only while the schedule runs. This check proves that precondition
        // before scheduleEnd is called.
        QVERIFY(s.isActiveAt(when));
        QCOMPARE(scheduleEnd(s, when), expected);
        Policy p;
        p.schedules = { s };
        // The same end must come out through the policy. The optional can be dereferenced because
        // the games schedule was just shown to be active.
        QCOMPARE(*BlockNow::of(p, Instant(when)).gameScheduleEnd(), expected);
    }

    void rowsNameScheduleAndParent()
    {
        Policy p;
        // Two overlapping internet schedules, both running at 19:45. The second has a label of
        // blanks only, so its row names it by its times, 19:30–20:00, instead.
        p.schedules = { schedule("Homework time", { 1 }, hm(19, 0), hm(21, 0), ScheduleAction::noInternet),
            schedule("  ", { 1 }, hm(19, 30), hm(20, 0), ScheduleAction::noInternet) };
        // A quick block without an end outlasts every schedule, so the row says "until you turn it
        // off" although the schedules end at 21:00 and 20:00.
        p.quickBlock = QuickBlock { true, false, std::nullopt };
        const BlockNow b = BlockNow::of(p, at(2026, 3, 2, 19, 45));
        QCOMPARE(blockRows(b),
            QStringList { QStringLiteral("Internet until you turn it off (schedule \"Homework time\", "
                                         "schedule \"19:30–20:00\", you blocked it)") });
        // With an end, the later of the quick block's and the schedules' ends.
        p.quickBlock->until = at(2026, 3, 2, 20, 30).toUtcInstant();
        // The candidates are now 21:00 and 20:00 from the schedules and 20:30 from the quick
        // block; the latest, 21:00, is when the internet really comes back.
        const BlockNow timed = BlockNow::of(p, at(2026, 3, 2, 19, 45));
        QVERIFY(blockRowNet(timed).startsWith(QStringLiteral("Internet until 21:00 (")));
        QCOMPARE(blockSummary(timed).left(9), QStringLiteral("Blocked: "));
    }

    // The block line and a rule's time windows are built from parts in code;
    // Japanese and Chinese set them off with their own full-width marks.
    void linesBuiltInTheirLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("blockLine");
        QTest::addColumn<QString>("windows");
        QTest::newRow("en") << "en" << QStringLiteral("Blocked: Internet until you turn it off (you blocked it)")
                            << QStringLiteral("Mon–Fri 19:00–20:30; Sat, Sun all day");
        QTest::newRow("ja") << "ja" << QStringLiteral("ブロック中：インターネット オフにするまで（あなたがブロック）")
                            << QStringLiteral("月–金 19:00–20:30；土、日 終日");
        QTest::newRow("zh") << "zh" << QStringLiteral("已屏蔽：网络 直到你关闭（你设置的屏蔽）")
                            << QStringLiteral("周一–周五 19:00–20:30；周六、周日 全天");
    }
    void linesBuiltInTheirLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, blockLine);
        QFETCH(QString, windows);
        Policy p;
        p.quickBlock = QuickBlock { true, false, std::nullopt };
        const AppWindow evening { { 1, 2, 3, 4, 5 }, TimeOfDayMin { hm(19, 0) }, TimeOfDayMin { hm(20, 30) } };
        // For an app window, 0 to 0 means the whole day. That differs from a schedule, where equal
        // start and end never block.
        const AppWindow weekend { { 6, 7 }, TimeOfDayMin { 0 }, TimeOfDayMin { 0 } };
        l10n::setCurrentLanguage(language);
        setCoreLanguage(language);
        // Both texts are built while the language is switched and compared only after English is
        // back. A failing QCOMPARE returns at once, so comparing earlier could leave the wrong
        // language for the tests that follow.
        const QString shown = blockSummary(BlockNow::of(p, at(2026, 3, 2, 19, 45)));
        const QString summary = appRuleSummary(std::nullopt, { evening, weekend });
        l10n::setCurrentLanguage(QStringLiteral("en"));
        setCoreLanguage(QStringLiteral("en"));
        QCOMPARE(shown, blockLine);
        QCOMPARE(summary, windows);
    }

    // Each row of the decision table: what is wanted, what blocks now, what is written.
    void withBlocksTable_data()
    {
        // The columns before and internet are the input; quick and netOk are what the returned
        // policy must hold. The test asks at Monday 20:00, inside the 19:00 to 21:00 schedule, and
        // never wants games blocked.
        QTest::addColumn<Policy>("before");
        QTest::addColumn<bool>("internet");
        QTest::addColumn<std::optional<QuickBlock>>("quick");
        QTest::addColumn<std::optional<Instant>>("netOk");

        const Instant later = at(2026, 3, 2, 22, 0).toUtcInstant();
        const Instant past = at(2026, 3, 1, 8, 0).toUtcInstant();
        const Instant until = at(2026, 3, 2, 21, 15).toUtcInstant();
        Policy free;
        Policy overridden;
        overridden.schedules = { schedule("Night", { 1 }, hm(19, 0), hm(21, 0), ScheduleAction::noInternet) };
        overridden.internetOkUntil = later;
        Policy byQuick;
        byQuick.quickBlock = QuickBlock { true, false, std::nullopt };
        Policy bySchedule;
        bySchedule.schedules = overridden.schedules;
        Policy stale;
        stale.internetOkUntil = past;
        // The end must equal the 21:15 that withBlocksTable passes in; change the two together.
        const QuickBlock wantNet { true, false, until };

        QTest::newRow("want, free") << free << true << std::optional<QuickBlock>(wantNet) << std::optional<Instant>();
        // The override hides the running schedule, so the internet is open at this moment.
        // Blocking it therefore drops the override and writes a quick block.
        QTest::newRow("want, overridden")
            << overridden << true << std::optional<QuickBlock>(wantNet) << std::optional<Instant>();
        // The existing quick block has no end. It is replaced by one ending at 21:15, so the newly
        // chosen end wins.
        QTest::newRow("want, quick block")
            << byQuick << true << std::optional<QuickBlock>(wantNet) << std::optional<Instant>();
        // The schedule already blocks the internet, so the wish is met and nothing is written. The
        // chosen end of 21:15 does not extend the schedule's 21:00.
        QTest::newRow("want, schedule only")
            << bySchedule << true << std::optional<QuickBlock>() << std::optional<Instant>();
        // Nothing blocks, so there is nothing to lift, and even a run-out override stays as it was
        // instead of being tidied away.
        QTest::newRow("lift, free, past override kept")
            << stale << false << std::optional<QuickBlock>() << std::optional<Instant>(past);
        // The internet is already open, so the longer override until 22:00 must survive; writing
        // the schedule's end would shorten it to 21:00.
        QTest::newRow("lift, overridden")
            << overridden << false << std::optional<QuickBlock>() << std::optional<Instant>(later);
        // A schedule is lifted by an override up to its own end, not by changing the schedule, so
        // it blocks again the next time it runs.
        QTest::newRow("lift, schedule") << bySchedule << false << std::optional<QuickBlock>()
                                        << std::optional<Instant>(at(2026, 3, 2, 21, 0).toUtcInstant());
        // Removing the quick block is enough here. An override would be left over, since no
        // schedule is running.
        QTest::newRow("lift, quick block only")
            << byQuick << false << std::optional<QuickBlock>() << std::optional<Instant>();
    }

    void withBlocksTable()
    {
        QFETCH(Policy, before);
        QFETCH(bool, internet);
        QFETCH(std::optional<QuickBlock>, quick);
        QFETCH(std::optional<Instant>, netOk);
        const Instant now = at(2026, 3, 2, 20, 0);
        const Instant until = at(2026, 3, 2, 21, 15);
        const Policy after = withBlocks(before, now, false, internet, until);
        QCOMPARE(after.quickBlock, quick);
        QCOMPARE(after.internetOkUntil, netOk);
        QVERIFY(!after.gamesOkUntil);
        // Every other field is carried over.
        QCOMPARE(after.copyWith([&](Policy &q) {
            q.quickBlock = before.quickBlock;
            q.internetOkUntil = before.internetOkUntil;
        }),
            before);
    }

    void liftingGamesDuringTheirSchedule()
    {
        Policy p;
        p.schedules = { schedule("Homework", { 1 }, hm(19, 0), hm(21, 0), ScheduleAction::noGames) };
        // No end is passed, as lifting needs none: the override takes its end from the running
        // schedule, 21:00.
        const Policy after = withBlocks(p, at(2026, 3, 2, 20, 0), false, false, std::nullopt);
        QVERIFY(!after.quickBlock);
        QCOMPARE(*after.gamesOkUntil, at(2026, 3, 2, 21, 0));
        // The moment is written in UTC although now was given in local time.
        QVERIFY(after.gamesOkUntil->dateTime().timeSpec() == Qt::UTC);
        QVERIFY(!after.internetOkUntil);
    }

    void partialUnblockKeepsTheOtherKindAndItsEnd()
    {
        // The app filter's card lifts games only: the internet stays, until 18:00.
        Policy p;
        const Instant end = at(2026, 3, 2, 18, 0).toUtcInstant();
        p.quickBlock = QuickBlock { true, true, end };
        const Instant now = at(2026, 3, 2, 16, 0);
        const BlockNow b = BlockNow::of(p, now);
        // withBlocks takes the wanted state of both kinds, not a change to one. The caller must
        // pass the current internet state and the current end back in, or lifting games would also
        // lift the internet or replace its 18:00.
        const Policy after = withBlocks(p, now, false, b.net(), b.quick->until);
        QCOMPARE(after.quickBlock, std::optional<QuickBlock>(QuickBlock { true, false, end }));
    }

    void nextClockTimes_data()
    {
        QTest::addColumn<Instant>("now");
        QTest::addColumn<int>("picked");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("07:00 at 22:00") << at(2026, 3, 2, 22, 0) << hm(7, 0) << localTime(2026, 3, 3, 7, 0);
        QTest::newRow("22:30 at 22:00") << at(2026, 3, 2, 22, 0) << hm(22, 30) << localTime(2026, 3, 2, 22, 30);
        // At 22:00:20 the minute 22:00 has already begun, so picking it means tomorrow, never a
        // moment in the past.
        QTest::newRow("the current minute") << at(2026, 3, 2, 22, 0, 20) << hm(22, 0) << localTime(2026, 3, 3, 22, 0);
        // The clock must read 07:00, although in New York only 8 real hours pass from 22:00 that
        // night instead of 9.
        QTest::newRow("over a spring change") << at(2026, 3, 7, 22, 0) << hm(7, 0) << localTime(2026, 3, 8, 7, 0);
    }

    void nextClockTimes()
    {
        QFETCH(Instant, now);
        QFETCH(int, picked);
        QFETCH(QDateTime, expected);
        const QDateTime got = nextClockTime(now, picked);
        QCOMPARE(got, expected);
        // Checks the clock reading on its own: 1350 splits into 22 and 30. It holds because no row
        // here picks a skipped time.
        QCOMPARE(got.time(), QTime(picked / 60, picked % 60));
    }

    // ---- clock times on the days the clocks change ----

    // New York skips 02:00-03:00 on 8 March 2026 and shows 01:00-02:00 twice on
    // 1 November; Santiago skips midnight to 01:00 on 6 September and shows
    // 23:00-24:00 twice on 4 April; Ho Chi Minh City keeps one offset.
    void clockTimesOnRealMoments_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QStringList>("moments");
        const QString ny = QStringLiteral("America/New_York");
        const QString scl = QStringLiteral("America/Santiago");
        const QString hcm = QStringLiteral("Asia/Ho_Chi_Minh");
        QTest::newRow("NY, before the gap")
            << ny << QDate(2026, 3, 8) << QTime(1, 59) << QStringList { QStringLiteral("2026-03-08T06:59:00.000Z") };
        // 02:30 does not exist that night. It is read with the offset from before the gap, UTC-5,
        // giving 07:30Z, which the clock shows as 03:30. That is later than the moment for 03:00
        // in the next row, so order on the clock is not always order in time.
        QTest::newRow("NY, in the gap: forward by an hour")
            << ny << QDate(2026, 3, 8) << QTime(2, 30) << QStringList { QStringLiteral("2026-03-08T07:30:00.000Z") };
        QTest::newRow("NY, the gap's end")
            << ny << QDate(2026, 3, 8) << QTime(3, 0) << QStringList { QStringLiteral("2026-03-08T07:00:00.000Z") };
        // A repeated time has two moments, the earlier first: 01:30 at UTC-4 is 05:30Z and at
        // UTC-5 is 06:30Z.
        QTest::newRow("NY, shown twice") << ny << QDate(2026, 11, 1) << QTime(1, 30)
                                         << QStringList { QStringLiteral("2026-11-01T05:30:00.000Z"),
                                                QStringLiteral("2026-11-01T06:30:00.000Z") };
        QTest::newRow("NY, after the repeat")
            << ny << QDate(2026, 11, 1) << QTime(2, 0) << QStringList { QStringLiteral("2026-11-01T07:00:00.000Z") };
        // Midnight at the old offset, UTC-4, is 04:00Z, when the clock already reads 01:00. The
        // day therefore starts at 01:00.
        QTest::newRow("Santiago, a skipped midnight")
            << scl << QDate(2026, 9, 6) << QTime(0, 0) << QStringList { QStringLiteral("2026-09-06T04:00:00.000Z") };
        // The local date is 4 April but both moments fall on 5 April in UTC: 23:30 is 02:30Z at
        // UTC-3 and 03:30Z at UTC-4.
        QTest::newRow("Santiago, shown twice before midnight")
            << scl << QDate(2026, 4, 4) << QTime(23, 30)
            << QStringList { QStringLiteral("2026-04-05T02:30:00.000Z"), QStringLiteral("2026-04-05T03:30:00.000Z") };
        QTest::newRow("Santiago, the midnight after the repeat")
            << scl << QDate(2026, 4, 5) << QTime(0, 0) << QStringList { QStringLiteral("2026-04-05T04:00:00.000Z") };
        QTest::newRow("HCM, New York's gap")
            << hcm << QDate(2026, 3, 8) << QTime(2, 30) << QStringList { QStringLiteral("2026-03-07T19:30:00.000Z") };
        QTest::newRow("HCM, New York's repeat")
            << hcm << QDate(2026, 11, 1) << QTime(1, 30) << QStringList { QStringLiteral("2026-10-31T18:30:00.000Z") };
    }

    void clockTimesOnRealMoments()
    {
        QFETCH(QString, zone);
        QFETCH(QDate, date);
        QFETCH(QTime, time);
        QFETCH(QStringList, moments);
        if (!inZone(zone))
            QSKIP("a row of another zone");
        // Compared as UTC text, so that the two passes of a repeated hour, alike on the local
        // clock, stay apart.
        QStringList got;
        for (const QDateTime &at : localOccurrences(date, time))
            got.append(Instant(at).toIso());
        QCOMPARE(got, moments);
        // Where a time occurs twice, the single-value helper must agree with the first entry of
        // the list.
        QCOMPARE(Instant(localDateTime(date, time)).toIso(), moments.first());
        if (time == QTime(0, 0))
            QCOMPARE(Instant(localStartOfDay(date)).toIso(), moments.first());
    }

    // "Unblock" while a games schedule runs writes an override up to the
    // schedule's end: always a real moment after now, so the games open.
    void unblockEndsAfterNow_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<Instant>("now");
        QTest::addColumn<Instant>("until");
        const QString ny = QStringLiteral("America/New_York");
        const QString scl = QStringLiteral("America/Santiago");
        const QString hcm = QStringLiteral("Asia/Ho_Chi_Minh");
        // Now is 01:30 in New York, half an hour before the gap. The end, 02:30, is skipped and
        // falls at 07:30Z, shown as 03:30.
        QTest::newRow("NY, the end is skipped")
            << ny << hm(22, 0) << hm(2, 30) << utcAt("2026-03-08T06:30:00Z") << utcAt("2026-03-08T07:30:00Z");
        QTest::newRow("NY, the end is shown twice: the first")
            << ny << hm(22, 0) << hm(1, 30) << utcAt("2026-11-01T05:10:00Z") << utcAt("2026-11-01T05:30:00Z");
        // 06:10Z is 01:10 in the second pass. The first 01:30 was at 05:30Z, so taking it would
        // put the override in the past and leave games blocked; the second, 06:30Z, is the end.
        QTest::newRow("NY, the end is shown twice, the first gone")
            << ny << hm(22, 0) << hm(1, 30) << utcAt("2026-11-01T06:10:00Z") << utcAt("2026-11-01T06:30:00Z");
        QTest::newRow("NY, the evening before the gap")
            << ny << hm(21, 0) << hm(2, 30) << utcAt("2026-03-08T03:00:00Z") << utcAt("2026-03-08T07:30:00Z");
        QTest::newRow("Santiago, the end is a skipped midnight")
            << scl << hm(21, 0) << hm(0, 0) << utcAt("2026-09-06T03:30:00Z") << utcAt("2026-09-06T04:00:00Z");
        // 03:20Z is 23:20 in the second pass, at UTC-4. The first 23:45 was at 02:45Z, so the end
        // is the one at 03:45Z.
        QTest::newRow("Santiago, in the repeated hour")
            << scl << hm(21, 0) << hm(23, 45) << utcAt("2026-04-05T03:20:00Z") << utcAt("2026-04-05T03:45:00Z");
        QTest::newRow("HCM, New York's gap")
            << hcm << hm(22, 0) << hm(2, 30) << utcAt("2026-03-07T18:30:00Z") << utcAt("2026-03-07T19:30:00Z");
    }

    void unblockEndsAfterNow()
    {
        QFETCH(QString, zone);
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(Instant, now);
        QFETCH(Instant, until);
        if (!inZone(zone))
            QSKIP("a row of another zone");
        Policy p;
        p.schedules = { schedule("Night", { 1, 2, 3, 4, 5, 6, 7 }, start, end, ScheduleAction::noGames) };
        const BlockNow b = BlockNow::of(p, now);
        QVERIFY(b.games());
        QCOMPARE(Instant(*b.gameScheduleEnd()), until);
        const Policy after = withBlocks(p, now, false, false, std::nullopt);
        QCOMPARE(after.gamesOkUntil, std::optional<Instant>(until));
        // The written override is fed back in: games must be open at once and still open a minute
        // before the end, so a wrong end shows up as a real block.
        QVERIFY(!BlockNow::of(after, now).games());
        QVERIFY(!BlockNow::of(after, until.addSecs(-60)).games());
    }

    // A quick block "until" a clock time ends at a real moment after it starts.
    void untilClockTimeEndsAfterNow_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<Instant>("now");
        QTest::addColumn<int>("picked");
        QTest::addColumn<Instant>("until");
        const QString ny = QStringLiteral("America/New_York");
        const QString scl = QStringLiteral("America/Santiago");
        const QString hcm = QStringLiteral("Asia/Ho_Chi_Minh");
        QTest::newRow("NY, a skipped time tonight")
            << ny << utcAt("2026-03-08T03:00:00Z") << hm(2, 30) << utcAt("2026-03-08T07:30:00Z");
        QTest::newRow("NY, a time shown twice tonight: the first")
            << ny << utcAt("2026-11-01T02:00:00Z") << hm(1, 30) << utcAt("2026-11-01T05:30:00Z");
        // 05:40Z is 01:40 in the first pass. 01:30 has gone by, but the clock will show it again
        // at 06:30Z, so the answer is 50 minutes away and not tomorrow.
        QTest::newRow("NY, a time shown twice, the first gone")
            << ny << utcAt("2026-11-01T05:40:00Z") << hm(1, 30) << utcAt("2026-11-01T06:30:00Z");
        // Now is 22:00 on 5 September. 00:15 is skipped with the rest of that hour and lands at
        // 04:15Z, when the clock reads 01:15.
        QTest::newRow("Santiago, past a skipped midnight")
            << scl << utcAt("2026-09-06T02:00:00Z") << hm(0, 15) << utcAt("2026-09-06T04:15:00Z");
        QTest::newRow("Santiago, a time shown twice tonight")
            << scl << utcAt("2026-04-05T01:00:00Z") << hm(23, 30) << utcAt("2026-04-05T02:30:00Z");
        QTest::newRow("HCM, New York's gap")
            << hcm << utcAt("2026-03-07T15:00:00Z") << hm(2, 30) << utcAt("2026-03-07T19:30:00Z");
    }

    void untilClockTimeEndsAfterNow()
    {
        QFETCH(QString, zone);
        QFETCH(Instant, now);
        QFETCH(int, picked);
        QFETCH(Instant, until);
        if (!inZone(zone))
            QSKIP("a row of another zone");
        const Instant end(nextClockTime(now, picked));
        QCOMPARE(end, until);
        // Starts from an empty policy and blocks games only, so the quick block is the one thing
        // that can close games in the checks below.
        const Policy after = withBlocks(Policy {}, now, true, false, end);
        QVERIFY(after.quickBlock && after.quickBlock->until);
        QCOMPARE(*after.quickBlock->until, until);
        QVERIFY(BlockNow::of(after, now).games());
        QVERIFY(BlockNow::of(after, until.addSecs(-60)).games());
        // The end is exclusive: blocked a minute before it, open at the moment itself.
        QVERIFY(!BlockNow::of(after, until).games());
    }

    void supportAndActivity()
    {
        Device d;
        d.platform = DevicePlatform::android;
        QVERIFY(!quickBlockSupported(d));
        // An Android device counts as supported only once it reports the feature. The flag stays
        // set for the next check, where iOS is refused in spite of it.
        d.status.features = { QStringLiteral("quickBlock") };
        QVERIFY(quickBlockSupported(d));
        d.platform = DevicePlatform::ios;
        QVERIFY(!quickBlockSupported(d));
        d.platform = DevicePlatform::windows;
        d.policy.quickBlock = QuickBlock { false, true, std::nullopt };
        QVERIFY(netBlockActive(d, at(2026, 3, 2, 10, 0))); // games alone count too
    }

    // ---- the one-line texts of rules ----

    void daysSummaries_data()
    {
        QTest::addColumn<std::set<int>>("days");
        QTest::addColumn<QString>("text");
        QTest::newRow("all") << std::set<int> { 1, 2, 3, 4, 5, 6, 7 } << QStringLiteral("Every day");
        QTest::newRow("weekdays") << std::set<int> { 1, 2, 3, 4, 5 } << QStringLiteral("Mon–Fri");
        // Two neighbouring days stay a list; a dash appears from three in a row, as in the next
        // row's Mon–Wed.
        QTest::newRow("two") << std::set<int> { 1, 2 } << QStringLiteral("Mon, Tue");
        QTest::newRow("mixed") << std::set<int> { 1, 2, 3, 5, 7 } << QStringLiteral("Mon–Wed, Fri, Sun");
        // The set sorts itself to 1, 6, 7. Saturday to Monday is not joined across the end of the
        // week, and Monday comes first.
        QTest::newRow("no wrap") << std::set<int> { 6, 7, 1 } << QStringLiteral("Mon, Sat, Sun");
        QTest::newRow("none") << std::set<int> {} << QString();
    }

    void daysSummaries()
    {
        QFETCH(std::set<int>, days);
        QFETCH(QString, text);
        QCOMPARE(daysSummary(days), text);
    }

    // A list of weekdays reads with the language's own separator (Arabic "، ",
    // Japanese "、"), in the rule summaries and the schedules alike.
    void daysSummariesInTheirLanguage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("schedule");
        QTest::newRow("ar") << "ar" << QStringLiteral("الاثنين–الأربعاء، الجمعة، الأحد")
                            << QStringLiteral("الثلاثاء، الخميس");
        QTest::newRow("ja") << "ja" << QStringLiteral("月–水、金、日") << QStringLiteral("火、木");
        QTest::newRow("en") << "en" << QStringLiteral("Mon–Wed, Fri, Sun") << QStringLiteral("Tue, Thu");
    }
    void daysSummariesInTheirLanguage()
    {
        QFETCH(QString, language);
        QFETCH(QString, summary);
        QFETCH(QString, schedule);
        // Only the text catalogue is switched, since these two functions are expected to follow it
        // alone. As above, English is restored before comparing.
        l10n::setCurrentLanguage(language);
        const QString shown = daysSummary({ 1, 2, 3, 5, 7 });
        const QString scheduled = scheduleDays({ 2, 4 });
        l10n::setCurrentLanguage(QStringLiteral("en"));
        QCOMPARE(shown, summary);
        QCOMPARE(scheduled, schedule);
    }

    void ruleSummaries()
    {
        // No daily limit and no windows give an empty text, not a placeholder.
        QCOMPARE(appRuleSummary(std::nullopt, {}), QString());
        const AppWindow weekend { { 6, 7 }, TimeOfDayMin { 0 }, TimeOfDayMin { 0 } };
        // The limit comes first, then the windows after a middle dot. The limit's wording is taken
        // from the catalogue, so this checks how the parts are joined, not the phrase itself.
        QCOMPARE(appRuleSummary(60, { weekend }),
            l10n::texts().gioiHanNgay(formatMinutes(60)) + QStringLiteral(" · Sat, Sun all day"));
        const AppWindow evening { { 1, 2, 3, 4, 5 }, TimeOfDayMin { hm(19, 0) }, TimeOfDayMin { hm(20, 30) } };
        QCOMPARE(appRuleSummary(std::nullopt, { evening, weekend }),
            QStringLiteral("Mon–Fri 19:00–20:30; Sat, Sun all day"));
        l10n::setCurrentLanguage(QStringLiteral("vi"));
        QCOMPARE(daysSummary({ 1, 2, 3, 4, 5 }), QStringLiteral("T2–T6"));
        l10n::setCurrentLanguage(QStringLiteral("en"));
    }
};

HVT_TEST_GUILESS_MAIN(TestRulesBlock)
#include "test_rules_block.moc"
