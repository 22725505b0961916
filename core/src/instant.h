#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <optional>

namespace hvt {

// A point in time as the wire carries it: milliseconds always, microseconds
// when a peer sent them, and the zone it was read in (UTC, a fixed offset or
// local time). Comparisons look at the point in time only.
//
// An instant lies between the first moment of year 1 and the last of year 9999
// in UTC, the years the written form holds in four digits: a time outside is
// held at the nearer end, so everything written reads back and differences
// between two instants cannot overflow.
class Instant {
public:
    static constexpr qint64 MinMsecs = -62'135'596'800'000; // 0001-01-01T00:00:00.000Z
    static constexpr qint64 MaxMsecs = 253'402'300'799'999; // 9999-12-31T23:59:59.999Z

    Instant() = default; // the epoch, in UTC
    explicit Instant(const QDateTime &dateTime, int extraMicros = 0);

    static Instant fromMsecsSinceEpoch(qint64 ms, Qt::TimeSpec zone = Qt::UTC);
    static Instant epoch() { return Instant(); }

    // ISO 8601: "2026-03-01T08:30:00.000Z", without fraction, with any number
    // of fraction digits, with "+07:00"/"+0700"/"+07", or a date alone.
    // No zone designator means local time. Anything else, and a time outside
    // the years 1 to 9999 in UTC, gives no value.
    static std::optional<Instant> parse(const QString &text);

    // UTC, milliseconds, "Z"; three more digits when microseconds are set.
    QString toIso() const;

    const QDateTime &dateTime() const { return m_dateTime; }
    QDateTime toLocal() const { return m_dateTime.toLocalTime(); }
    QDateTime toUtc() const { return m_dateTime.toUTC(); }
    qint64 msecsSinceEpoch() const { return m_msecs; }
    // Sub-millisecond part, 0 to 999.
    int extraMicros() const { return m_extraMicros; }

    // Any step: the result is held within the years 1 to 9999 like every instant.
    Instant addMSecs(qint64 ms) const;
    Instant addSecs(qint64 s) const;
    Instant toUtcInstant() const { return Instant(m_dateTime.toUTC(), m_extraMicros); }
    Instant toLocalInstant() const { return Instant(m_dateTime.toLocalTime(), m_extraMicros); }

    // Whole minutes from this instant to `later`, truncated toward zero.
    qint64 minutesTo(const Instant &later) const;

    std::strong_ordering operator<=>(const Instant &other) const;
    bool operator==(const Instant &other) const { return (*this <=> other) == 0; }

private:
    QDateTime m_dateTime = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    int m_extraMicros = 0;
    // Read once: an instant in local time would go through the time zone on
    // every comparison (a day's track compares each of its reports several times).
    qint64 m_msecs = 0;
};

} // namespace hvt
