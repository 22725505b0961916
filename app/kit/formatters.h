#pragma once

// The display texts of times, minutes, last-seen instants, limits and filter
// levels that every screen shares. Stateless: the language is read on each call.

#include "kit/icons.h"

#include "clock.h"
#include "device.h"

#include <QDateTime>
#include <QFont>
#include <QMap>

#include <optional>

namespace hvt {

// "07:05": the instant in local time, hour and minute zero-padded.
QString hhmm(const QDateTime &time);
QString hhmm(const Instant &time);

// A date as the interface language writes it, never the system's language
// (Vietnamese "17/12/2026", German "17.12.26"): short, or with the weekday
// and the month's name for a date read aloud. Digits are ASCII, as every
// number the app shows.
QString shortDate(const QDate &date);
QString longDate(const QDate &date);

// A day and its month without the year, in the order and with the marks of
// the language's short date, so that a screen never shows two orders:
// "17/12" in Vietnamese and English, "12/17" in Japanese and Chinese,
// "12. 17." in Korean, "17.12." in German. Without leading zeros unless asked
// for (`twoDigits`: "07/03"); Russian always has them, as "7.3" reads as a number.
enum class DayDigits { asWritten, twoDigits };
QString dayMonth(const QDate &date, DayDigits digits = DayDigits::asWritten);

// Weekday 1 (Monday) … 7 (Sunday) to its short name in the interface language
// ("T2" … "CN" in Vietnamese).
QMap<int, QString> weekdayShort();
// The narrowest names, mostly one letter ("ن" … "ح" in Arabic, whose short
// names are its full ones), for where the short ones do not fit.
QMap<int, QString> weekdayNarrow();
// Whether every short name fits `room` pixels in `font`: the one choice
// between short and narrow names for every row of weekday captions.
bool weekdayShortFits(const QFont &font, int room);
// The short names where they fit `room` pixels in `font`, else the narrow ones.
QMap<int, QString> weekdayNames(const QFont &font, int room);

// Compact minutes: "45p", "2g", "1g05" in Vietnamese; "0:45", "1:30" otherwise.
QString shortMinutes(int minutes);

// "Not connected" without an instant, else how long the device has been off.
// An instant in the future counts as just now.
QString lastSeenText(const std::optional<Instant> &lastSeen, const Instant &now = Clock::system().now());
// While the app cannot reach the service: how old the device's last known state is.
QString lastKnownText(const std::optional<Instant> &lastSeen, const Instant &now);
// iPhones say when they last reported ("Updated 5 min ago"); others as above.
QString deviceSeenText(const Device &device, const Instant &now = Clock::system().now());
// A sentence that names the device by its kind: `computerText` for a computer,
// else the kit table's text `key` + "." + the kind ("phone", "tablet", or
// "device" when the child app does not say).
QString deviceKindText(const Device &device, const QString &computerText, const QString &key);
// A device's state in one line: "On" or when it was last seen; while the app
// cannot reach the service (not `live`), no state is live and the line says
// how old the last known one is.
QString deviceStateText(const Device &device, const Instant &now, bool live);

// One line of a policy's screen-time limits for the local day of `day`.
QString limitSummary(const Policy &policy, const QDateTime &day);

QString webLevelName(WebFilterLevel level);
QString webLevelShort(WebFilterLevel level);

// Computer, smartphone or television; none for a platform without an icon.
std::optional<Icon> platformIcon(DevicePlatform platform);

// The decimal mark of the interface language ("1.5" in English, "1,5" in Vietnamese).
QChar decimalMark();

// Whole minutes from `from` to `to`, never below 0.
qint64 ageMinutes(const Instant &from, const Instant &to);

} // namespace hvt
