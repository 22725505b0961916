#include "local_time.h"

#include <algorithm>

namespace hvt {

namespace {

constexpr qint64 dayMs = 24LL * 3600 * 1000;

qint64 localOffsetMsAt(qint64 utcMs)
{
    return qint64(QDateTime::fromMSecsSinceEpoch(utcMs, Qt::LocalTime).offsetFromUtc()) * 1000;
}

} // namespace

QList<QDateTime> localOccurrences(const QDate &date, const QTime &time)
{
    if (!date.isValid() || !time.isValid())
        return {};
    // The clock reading as if it were UTC; each offset in force around it
    // gives a candidate that holds when that offset is in force at it.
    const qint64 wall = QDateTime(date, time, Qt::UTC).toMSecsSinceEpoch();
    const qint64 before = localOffsetMsAt(wall - dayMs);
    const qint64 after = localOffsetMsAt(wall + dayMs);
    QList<qint64> found;
    for (const qint64 offset : { before, after }) {
        const qint64 at = wall - offset;
        if (localOffsetMsAt(at) == offset && !found.contains(at))
            found.append(at);
    }
    // In a gap neither holds: read with the offset before the change, the
    // time lands as far past the gap's end as it was past its start.
    if (found.isEmpty())
        found.append(wall - before);
    std::sort(found.begin(), found.end());
    QList<QDateTime> out;
    for (const qint64 at : found)
        out.append(QDateTime::fromMSecsSinceEpoch(at, Qt::LocalTime));
    return out;
}

QDateTime localDateTime(const QDate &date, const QTime &time)
{
    const QList<QDateTime> all = localOccurrences(date, time);
    return all.isEmpty() ? QDateTime() : all.first();
}

std::optional<QDateTime> localDateTimeAfter(const QDate &date, const QTime &time, const QDateTime &after)
{
    for (const QDateTime &at : localOccurrences(date, time)) {
        if (at > after)
            return at;
    }
    return std::nullopt;
}

QDateTime localStartOfDay(const QDate &date)
{
    return localDateTime(date, QTime(0, 0));
}

} // namespace hvt
