#include "instant.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <algorithm>

namespace hvt {

namespace {

// The whole range plus one: a step longer than this leaves it from any instant
// in it, and shorter steps cannot overflow.
constexpr qint64 SpanMsecs = Instant::MaxMsecs - Instant::MinMsecs + 1;

// `ms` in the zone `like` was read in.
QDateTime sameZone(const QDateTime &like, qint64 ms)
{
    switch (like.timeSpec()) {
    case Qt::OffsetFromUTC:
        return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, like.offsetFromUtc());
    case Qt::TimeZone:
        return QDateTime::fromMSecsSinceEpoch(ms, like.timeZone());
    case Qt::LocalTime:
    case Qt::UTC:
        break;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, like.timeSpec());
}

} // namespace

Instant::Instant(const QDateTime &dateTime, int extraMicros)
    : m_dateTime(dateTime)
    , m_extraMicros(extraMicros)
    , m_msecs(dateTime.toMSecsSinceEpoch())
{
    if (!m_dateTime.isValid())
        return;
    if (m_msecs < MinMsecs) {
        m_dateTime = sameZone(dateTime, MinMsecs);
        m_extraMicros = 0;
        m_msecs = MinMsecs;
    } else if (m_msecs > MaxMsecs) {
        m_dateTime = sameZone(dateTime, MaxMsecs);
        m_extraMicros = 999;
        m_msecs = MaxMsecs;
    }
}

Instant Instant::fromMsecsSinceEpoch(qint64 ms, Qt::TimeSpec zone)
{
    return Instant(QDateTime::fromMSecsSinceEpoch(std::clamp(ms, MinMsecs - 1, MaxMsecs + 1), zone));
}

Instant Instant::addMSecs(qint64 ms) const
{
    return Instant(m_dateTime.addMSecs(std::clamp(ms, -SpanMsecs, SpanMsecs)), m_extraMicros);
}

Instant Instant::addSecs(qint64 s) const
{
    return addMSecs(std::clamp(s, -SpanMsecs / 1000 - 1, SpanMsecs / 1000 + 1) * 1000);
}

std::optional<Instant> Instant::parse(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*([+-]?\d{4,6})-(\d{2})-(\d{2}))"
                       R"((?:[Tt ](\d{2})(?::?(\d{2})(?::?(\d{2})(?:[.,](\d{1,9}))?)?)?)?)"
                       R"(\s*(?:([Zz])|([+-])(\d{2})(?::?(\d{2}))?)?\s*$)"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;

    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const int hour = m.captured(4).toInt();
    const int minute = m.captured(5).toInt();
    const int second = m.captured(6).toInt();
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    // Up to nine fraction digits: milliseconds go to QDateTime, microseconds beside it.
    const QString fraction = m.captured(7).leftJustified(6, QLatin1Char('0')).left(6);
    const int micros = fraction.toInt();
    const QTime time(hour, minute, second, micros / 1000);

    QDateTime dt;
    if (!m.captured(8).isEmpty()) {
        dt = QDateTime(date, time, Qt::UTC);
    } else if (!m.captured(9).isEmpty()) {
        const int sign = m.captured(9) == QLatin1String("-") ? -1 : 1;
        const int offH = m.captured(10).toInt();
        const int offM = m.captured(11).toInt();
        if (offH > 23 || offM > 59)
            return std::nullopt;
        dt = QDateTime(date, time, Qt::OffsetFromUTC, sign * (offH * 3600 + offM * 60));
    } else {
        dt = QDateTime(date, time, Qt::LocalTime);
    }
    if (!dt.isValid())
        return std::nullopt;
    // Years beyond four digits (or a far offset) would not read back once written.
    const qint64 ms = dt.toMSecsSinceEpoch();
    if (ms < MinMsecs || ms > MaxMsecs)
        return std::nullopt;
    return Instant(dt, micros % 1000);
}

QString Instant::toIso() const
{
    const QDateTime utc = m_dateTime.toUTC();
    QString out = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    if (m_extraMicros != 0)
        out += QStringLiteral("%1").arg(m_extraMicros, 3, 10, QLatin1Char('0'));
    out += QLatin1Char('Z');
    return out;
}

qint64 Instant::minutesTo(const Instant &later) const
{
    // Both lie within the years 1 to 9999, so the microseconds fit easily.
    const qint64 us = (later.msecsSinceEpoch() - msecsSinceEpoch()) * 1000 + (later.m_extraMicros - m_extraMicros);
    return us / 60'000'000; // C++ division truncates toward zero
}

std::strong_ordering Instant::operator<=>(const Instant &other) const
{
    if (auto c = msecsSinceEpoch() <=> other.msecsSinceEpoch(); c != 0)
        return c;
    return m_extraMicros <=> other.m_extraMicros;
}

} // namespace hvt
