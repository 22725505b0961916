#pragma once

// What is blocked on a device at one moment, and why: the quick block, the
// internet and games schedules, and the two overrides that lift them. Read by
// the header card, the quick-block sheet and the block-now cards; a change is
// one whole policy made by withBlocks. All of it reads the parent computer's
// local time, to the minute.

#include "device.h"

#include <QDateTime>

#include <optional>

namespace hvt {

struct BlockNow {
    QDateTime at; // local, as evaluated
    std::optional<QuickBlock> quick; // the quick block, when active at `at`
    QList<Schedule> netSchedules; // active internet schedules, policy order; none under an override
    QList<Schedule> gameSchedules;
    bool quickNet = false; // the quick block takes the internet (no override in force)
    bool quickGames = false;

    static BlockNow of(const Policy &policy, const Instant &at);

    bool net() const { return quickNet || !netSchedules.isEmpty(); }
    bool games() const { return quickGames || !gameSchedules.isEmpty(); }
    bool any() const { return net() || games(); }
    // The latest end of the active schedules of the kind, local; none without one.
    std::optional<QDateTime> netScheduleEnd() const;
    std::optional<QDateTime> gameScheduleEnd() const;
};

// The end of the occurrence of `schedule` that is running at `at` (local): its
// end time on the same calendar day, or on the next one when the end is not
// after `at`'s minute. Calendar days, so a change of summer time on the way
// does not move the end off its clock time; an end the change skips moves
// forward by the gap, and in the repeated hour it is the next showing of the
// end time, never one already past.
QDateTime scheduleEnd(const Schedule &schedule, const QDateTime &at);

// The policy that blocks exactly the wanted kinds from `now` on, reusing the
// schedules that already block a kind and overriding those of a kind that is
// not wanted. `until` ends the quick block (none: no end).
Policy withBlocks(const Policy &policy, const Instant &now, bool games, bool internet, std::optional<Instant> until);

// The child agent can block the internet and games on its own (not on iPhones and TVs).
bool quickBlockSupported(const Device &device);
// Either kind is blocked on the device at `at`.
bool netBlockActive(const Device &device, const Instant &at);

// The local moment of the clock time `minutes` after midnight that comes
// next after `now`: today when that is later than `now`, else tomorrow
// (calendar days; the current minute itself gives tomorrow). A clock time a
// change of summer time skips moves forward by the gap; one the clock shows
// twice is the next showing after `now`.
QDateTime nextClockTime(const Instant &now, int minutes);

} // namespace hvt
