#pragma once

// Clock times of the computer's zone placed on real moments. A change to
// summer time skips clock times and a change back shows some twice, so a date
// and a time of day do not always name one moment. Every clock time the rules
// build (a schedule's end, a block "until", the start of a day) comes from
// here: a skipped time moves forward by the length of the gap, and a time the
// clock shows twice is its first showing unless the caller asks for one after
// a given moment.

#include <QDateTime>
#include <QList>

#include <optional>

namespace hvt {

// Every moment the local clock shows `time` on `date`, earliest first: two in
// the hour a change back repeats, else one. A skipped time gives the moment
// it would have been shown by the clock before the change (02:30 in a gap from
// 02:00 to 03:00 is 03:30). None for an invalid date or time.
QList<QDateTime> localOccurrences(const QDate &date, const QTime &time);

// The first of them; invalid for an invalid date or time.
QDateTime localDateTime(const QDate &date, const QTime &time);

// The first of them later than `after`; none when the clock does not show
// `time` on `date` after it.
std::optional<QDateTime> localDateTimeAfter(const QDate &date, const QTime &time, const QDateTime &after);

// The first moment of `date`: its midnight, or where a change skipped
// midnight, the first clock time after the gap.
QDateTime localStartOfDay(const QDate &date);

} // namespace hvt
