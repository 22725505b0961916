#include "block_now.h"

#include "local_time.h"

namespace hvt {

namespace {

// `at` cut to its minute, in local time. Cut on the moment itself: read back
// from its clock time, a moment in the hour a change back repeats could come
// out as the other showing of that hour.
QDateTime toMinute(const QDateTime &at)
{
    const qint64 ms = at.toMSecsSinceEpoch();
    const qint64 intoMinute = ((ms % 60'000) + 60'000) % 60'000;
    return QDateTime::fromMSecsSinceEpoch(ms - intoMinute, Qt::LocalTime);
}

QList<Schedule> activeOf(const Policy &policy, ScheduleAction action, const QDateTime &at)
{
    QList<Schedule> out;
    for (const Schedule &s : policy.schedules)
        if (s.action == action && s.isActiveAt(at))
            out.append(s);
    return out;
}

std::optional<QDateTime> latestEnd(const QList<Schedule> &schedules, const QDateTime &at)
{
    std::optional<QDateTime> latest;
    for (const Schedule &s : schedules) {
        const QDateTime end = scheduleEnd(s, at);
        if (!latest || end > *latest)
            latest = end;
    }
    return latest;
}

bool inForce(const std::optional<Instant> &okUntil, const Instant &at)
{
    return okUntil && at < *okUntil;
}

std::optional<Instant> utc(const std::optional<QDateTime> &local)
{
    if (!local)
        return std::nullopt;
    return Instant(local->toUTC());
}

// What an unwanted kind's override becomes: to the end of its running
// schedules; left alone when nothing blocks the kind; dropped when only the
// quick block did (the quick block goes).
std::optional<Instant> overrideFor(const std::optional<Instant> &current, const QList<Schedule> &running,
    const std::optional<QDateTime> &runningEnd, bool blocked)
{
    if (!running.isEmpty())
        return utc(runningEnd);
    if (!blocked)
        return current;
    return std::nullopt;
}

} // namespace

QDateTime scheduleEnd(const Schedule &schedule, const QDateTime &at)
{
    const QDateTime minute = toMinute(at);
    const int m = TimeOfDayMin::of(minute).minutes;
    const QTime end(schedule.end.minutes / 60, schedule.end.minutes % 60);
    if (schedule.end.minutes > m) {
        // In the repeated hour the first showing of the end may be gone already.
        if (const auto today = localDateTimeAfter(minute.date(), end, minute))
            return *today;
    }
    return localDateTime(minute.date().addDays(1), end);
}

BlockNow BlockNow::of(const Policy &policy, const Instant &at)
{
    BlockNow b;
    b.at = at.toLocal();
    if (policy.quickBlock && policy.quickBlock->activeAt(at))
        b.quick = policy.quickBlock;
    const bool netOk = inForce(policy.internetOkUntil, at);
    const bool gamesOk = inForce(policy.gamesOkUntil, at);
    if (!netOk)
        b.netSchedules = activeOf(policy, ScheduleAction::noInternet, b.at);
    if (!gamesOk)
        b.gameSchedules = activeOf(policy, ScheduleAction::noGames, b.at);
    b.quickNet = !netOk && b.quick && b.quick->noInternet;
    b.quickGames = !gamesOk && b.quick && b.quick->noGames;
    return b;
}

std::optional<QDateTime> BlockNow::netScheduleEnd() const
{
    return latestEnd(netSchedules, at);
}

std::optional<QDateTime> BlockNow::gameScheduleEnd() const
{
    return latestEnd(gameSchedules, at);
}

Policy withBlocks(const Policy &policy, const Instant &now, bool games, bool internet, std::optional<Instant> until)
{
    const BlockNow b = BlockNow::of(policy, now);
    // A kind that a schedule already blocks stays with the schedule.
    const bool noInternet = internet && (b.quickNet || b.netSchedules.isEmpty());
    const bool noGames = games && (b.quickGames || b.gameSchedules.isEmpty());
    return policy.copyWith([&](Policy &q) {
        if (noInternet || noGames)
            q.quickBlock = QuickBlock { noInternet, noGames,
                until ? std::optional<Instant>(until->toUtcInstant()) : std::nullopt };
        else
            q.quickBlock.reset();
        q.internetOkUntil = internet ? std::nullopt
                                     : overrideFor(policy.internetOkUntil, b.netSchedules, b.netScheduleEnd(), b.net());
        q.gamesOkUntil
            = games ? std::nullopt : overrideFor(policy.gamesOkUntil, b.gameSchedules, b.gameScheduleEnd(), b.games());
    });
}

bool quickBlockSupported(const Device &device)
{
    if (device.platform == DevicePlatform::ios || device.platform == DevicePlatform::samsungTv)
        return false;
    return device.status.features.contains(QStringLiteral("quickBlock"));
}

bool netBlockActive(const Device &device, const Instant &at)
{
    return BlockNow::of(device.policy, at).any();
}

QDateTime nextClockTime(const Instant &now, int minutes)
{
    const QDateTime local = now.toLocal();
    const QTime time(minutes / 60, minutes % 60);
    if (const auto today = localDateTimeAfter(local.date(), time, local))
        return *today;
    return localDateTime(local.date().addDays(1), time);
}

} // namespace hvt
