/*
 * Builds the wording of positions and stays, the web map addresses and the distance between two
 * points. The functions keep no state and take the current time as an argument, though their
 * results also follow the interface language and the local time zone. Both addresses share one
 * origin and one coordinate format, and the share text embeds the search link, so a change to
 * either reaches it too. The title and subtitle of a stop take their minutes from one helper.
 */
#include "location/location_format.h"

#include "location/location_texts.h"
#include "location/map_settings.h"

#include "kit/formatters.h"
#include "usage_day.h"

#include <QGuiApplication>
#include <QtMath>

#include <cmath>

namespace hvt {

namespace {

// QString::number ignores the locale, so the decimal sign is a dot in every language, and 'f'
// rules out exponents: 0.00005 gives "0.000050", not "5e-05".
QString coordinate(double degrees)
{
    return QString::number(degrees, 'f', 6);
}

// Latitude comes first. The comma separates the two numbers, which works because neither can
// contain one.
QString pair(double lat, double lon)
{
    return coordinate(lat) + u',' + coordinate(lon);
}

QString webMap()
{
    QString origin = QString::fromUtf8(map_settings::webMapOrigin).trimmed();
    // The callers append a path that starts with a slash, so trailing ones are cut to avoid a
    // double slash.
    while (origin.endsWith(u'/'))
        origin.chop(1);
    return origin;
}

// The key is made from the stored value, so a new kind of source needs its own text under "src.".
QString sourceText(const QString &src)
{
    return lk(QStringLiteral("src.") + src);
}

} // namespace

// Units are cut off, not rounded: 59 min 59 s is 59 minutes, 23 h 59 min is 23 hours, and 47 hours
// are 1 day.
QString ago(const Instant &time, const Instant &now)
{
    const qint64 ms = now.msecsSinceEpoch() - time.msecsSinceEpoch();
    const qint64 minutes = ms / 60'000; // toward zero
    if (minutes < 1)
        return lk(QStringLiteral("justNow"));
    if (minutes < 60)
        return lk(QStringLiteral("minAgo"), { { QStringLiteral("n"), QString::number(minutes) } });
    const qint64 hours = ms / 3'600'000;
    if (hours > 23)
        return lk(QStringLiteral("dayAgo"), { { QStringLiteral("n"), QString::number(ms / 86'400'000) } });
    return lk(QStringLiteral("hourAgo"), { { QStringLiteral("n"), QString::number(hours) } });
}

QString meters(double metres)
{
    // llround has no defined result for NaN or infinity, and NaN would fail the test below and
    // land in the kilometre branch.
    if (!std::isfinite(metres))
        metres = 0;
    if (metres < 1000)
        return QString::number(qint64(std::llround(metres))) + QStringLiteral(" m");
    const double km = metres / 1000;
    // The number of decimals is chosen before rounding: 9,960 m gives "10.0 km", while 10,400 m
    // gives "10 km".
    return QString::number(km, 'f', metres < 10000 ? 1 : 0) + QStringLiteral(" km");
}

QString whenText(const Instant &time, const Instant &now)
{
    // Compares local calendar days, not a span of 24 hours: at 00:10, a time 20 minutes earlier
    // already carries its date.
    const QDateTime local = time.toLocal();
    if (local.date() == now.toLocal().date())
        return hhmm(time);
    return hhmm(time) + u' ' + dayMonth(local.date(), DayDigits::twoDigits);
}

QString childOf(const Device &device)
{
    const QString child = device.childName.trimmed();
    return child.isEmpty() ? device.name : child;
}

QString locationDetail(const DeviceLocation &location)
{
    QStringList parts { sourceText(location.src),
        lk(QStringLiteral("acc"), { { QStringLiteral("m"), meters(location.acc) } }) };
    // Charging is mentioned just alongside a battery level, and an unknown charging state counts
    // as not charging.
    if (location.battery) {
        QString battery
            = lk(QStringLiteral("battery"), { { QStringLiteral("n"), QString::number(*location.battery) } });
        if (location.charging.value_or(false))
            battery += QStringLiteral(" · ") + lk(QStringLiteral("charging"));
        parts.append(battery);
    }
    // The line opens with the source's name, often a Latin one ("GPS"), which
    // would lay an Arabic line out left to right, its parts in the wrong order.
    const QString line = parts.join(QStringLiteral(" · "));
    // U+200F is the invisible right-to-left mark. As the first strong character it sets the
    // direction of the whole line.
    return QGuiApplication::isRightToLeft() ? QChar(0x200F) + line : line;
}

QUrl locationLink(const DeviceLocation &location)
{
    return QUrl(webMap() + QStringLiteral("/maps/search/?api=1&query=") + pair(location.lat, location.lon));
}

QString locationShareText(const QString &child, const DeviceLocation &location, const Instant &now)
{
    // The time given is the end of the stay, when the device was last reported there, not its
    // arrival.
    return lk(QStringLiteral("shareText"),
               { { QStringLiteral("child"), child }, { QStringLiteral("time"), whenText(location.until, now) },
                   { QStringLiteral("m"), meters(location.acc) } })
        + u'\n' + locationLink(location).toString(QUrl::FullyEncoded);
}

QUrl directionsUrl(const DeviceLocation &location, const std::optional<LatLon> &me)
{
    QString url = webMap() + QStringLiteral("/maps/dir/?api=1");
    if (me)
        url += QStringLiteral("&origin=") + pair(me->lat, me->lon);
    url += QStringLiteral("&destination=") + pair(location.lat, location.lon);
    return QUrl(url);
}

// Repeats the longitude step until it changes by less than 1e-12 radians, about 0.006 mm on the
// ground. Nearly opposite points on the globe may not settle; the loop then ends after 200 rounds
// and the last values are used.
double geodesicMetres(const LatLon &from, const LatLon &to)
{
    // Vincenty's inverse formula on the WGS-84 ellipsoid.
    constexpr double a = 6378137.0;
    constexpr double f = 1 / 298.257223563;
    constexpr double b = a * (1 - f);
    const double L = qDegreesToRadians(to.lon - from.lon);
    const double U1 = std::atan((1 - f) * std::tan(qDegreesToRadians(from.lat)));
    const double U2 = std::atan((1 - f) * std::tan(qDegreesToRadians(to.lat)));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
    const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);
    double lambda = L, sinSigma = 0, cosSigma = 0, sigma = 0, cosSqAlpha = 0, cos2SigmaM = 0;
    for (int i = 0; i < 200; ++i) {
        const double sinLambda = std::sin(lambda), cosLambda = std::cos(lambda);
        sinSigma = std::sqrt(std::pow(cosU2 * sinLambda, 2) + std::pow(cosU1 * sinU2 - sinU1 * cosU2 * cosLambda, 2));
        // Leaving here also keeps the division by sinSigma below from becoming 0 / 0.
        if (sinSigma == 0)
            return 0; // the same point
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cosSqAlpha = 1 - sinAlpha * sinAlpha;
        // On a path along the equator cosSqAlpha is 0 and the term drops out, so 0 stands in for
        // the division.
        cos2SigmaM = cosSqAlpha != 0 ? cosSigma - 2 * sinU1 * sinU2 / cosSqAlpha : 0;
        const double C = f / 16 * cosSqAlpha * (4 + f * (4 - 3 * cosSqAlpha));
        const double previous = lambda;
        lambda = L
            + (1 - C) * f * sinAlpha
                * (sigma + C * sinSigma * (cos2SigmaM + C * cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)));
        if (std::abs(lambda - previous) < 1e-12)
            break;
    }
    // Turns the angle on the sphere into a length on the ellipsoid. Along the equator uSq is 0, so
    // A is 1 and B is 0, and one degree of longitude comes to 111,319 m.
    const double uSq = cosSqAlpha * (a * a - b * b) / (b * b);
    const double A = 1 + uSq / 16384 * (4096 + uSq * (-768 + uSq * (320 - 175 * uSq)));
    const double B = uSq / 1024 * (256 + uSq * (-128 + uSq * (74 - 47 * uSq)));
    const double deltaSigma = B * sinSigma
        * (cos2SigmaM
            + B / 4
                * (cosSigma * (-1 + 2 * cos2SigmaM * cos2SigmaM)
                    - B / 6 * cos2SigmaM * (-3 + 4 * sinSigma * sinSigma) * (-3 + 4 * cos2SigmaM * cos2SigmaM)));
    const double s = b * A * (sigma - deltaSigma);
    return std::isfinite(s) ? std::round(s) : 0;
}

QString dayLabel(int daysAgo, const Instant &now)
{
    if (daysAgo == 0)
        return lk(QStringLiteral("today"));
    if (daysAgo == 1)
        return lk(QStringLiteral("yesterday"));
    // Widened to 64 bits before multiplying, as the seconds would leave the int range from 24,856
    // days on. The local date is taken after the subtraction.
    return dayMonth(now.addSecs(-qint64(daysAgo) * 24 * 3600).toLocal().date(), DayDigits::twoDigits);
}

namespace {

// Whole minutes, cut off: a stay of 4 min 59 s counts as 4 and stays below the limit of five used
// by the title and the subtitle.
qint64 stayMinutes(const DeviceLocation &stop)
{
    return (stop.until.msecsSinceEpoch() - stop.at.msecsSinceEpoch()) / 60'000;
}

} // namespace

QString stopTitle(const DeviceLocation &stop)
{
    if (stayMinutes(stop) < 5)
        return hhmm(stop.at);
    return hhmm(stop.at) + QStringLiteral(" – ") + hhmm(stop.until);
}

QString stopSubtitle(const DeviceLocation &stop)
{
    QStringList parts;
    const qint64 minutes = stayMinutes(stop);
    // The cap of 2^30 minutes is applied in 64 bits, before the cast, so a huge span cannot wrap
    // round to a negative int.
    if (minutes >= 5)
        parts.append(lk(QStringLiteral("stay"),
            { { QStringLiteral("d"), formatMinutes(int(std::min<qint64>(minutes, 1 << 30))) } }));
    parts.append(sourceText(stop.src));
    parts.append(lk(QStringLiteral("acc"), { { QStringLiteral("m"), meters(stop.acc) } }));
    return parts.join(QStringLiteral(" · "));
}

} // namespace hvt
