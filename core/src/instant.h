#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <optional>

namespace hvt {

// A point in time as the wire carries it: milliseconds always, microseconds
// when a peer sent them, and the zone it was read in (UTC, a fixed offset or
// local time). Comparisons look at the point in time only.
class Instant {
public:
    Instant() = default; // the epoch, in UTC
    explicit Instant(const QDateTime &dateTime, int extraMicros = 0);

    static Instant fromMsecsSinceEpoch(qint64 ms, Qt::TimeSpec zone = Qt::UTC);
    static Instant epoch() { return Instant(); }

    // ISO 8601: "2026-03-01T08:30:00.000Z", without fraction, with any number
    // of fraction digits, with "+07:00"/"+0700"/"+07", or a date alone.
    // No zone designator means local time. Anything else gives no value.
    static std::optional<Instant> parse(const QString &text);

    // UTC, milliseconds, "Z"; three more digits when microseconds are set.
    QString toIso() const;

    const QDateTime &dateTime() const { return m_dateTime; }
    QDateTime toLocal() const { return m_dateTime.toLocalTime(); }
    QDateTime toUtc() const { return m_dateTime.toUTC(); }
    qint64 msecsSinceEpoch() const { return m_dateTime.toMSecsSinceEpoch(); }
    // Sub-millisecond part, 0 to 999.
    int extraMicros() const { return m_extraMicros; }

    Instant addMSecs(qint64 ms) const { return Instant(m_dateTime.addMSecs(ms), m_extraMicros); }
    Instant addSecs(qint64 s) const { return addMSecs(s * 1000); }
    Instant toUtcInstant() const { return Instant(m_dateTime.toUTC(), m_extraMicros); }
    Instant toLocalInstant() const { return Instant(m_dateTime.toLocalTime(), m_extraMicros); }

    // Whole minutes from this instant to `later`, truncated toward zero.
    qint64 minutesTo(const Instant &later) const;

    std::strong_ordering operator<=>(const Instant &other) const;
    bool operator==(const Instant &other) const { return (*this <=> other) == 0; }

private:
    QDateTime m_dateTime = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    int m_extraMicros = 0;
};

} // namespace hvt
