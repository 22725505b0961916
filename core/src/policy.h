#pragma once

// Every rule a parent sets for one child device. It travels whole: each change
// builds a new Policy and the whole document is sent, so the key order and the
// "always written" keys are a format shared with the child apps.

#include "password.h"
#include "policy_parts.h"

namespace hvt {

// Minutes per day of the week (1 = Monday … 7 = Sunday), keys as decimal texts on the wire.
using WeekdayLimits = OrderedMap<int, int>;

struct Policy {
    std::optional<int> dailyLimitMin;
    int bonusMin = 0;
    std::optional<QString> bonusDate; // day key the bonus applies to
    bool lockedNow = false;
    std::optional<Instant> lockedUntil;
    std::optional<Instant> unlockUntil;
    AppFilter apps;
    WebFilter web;
    IntMap appLimits;
    WindowMap appWindows;
    QList<Schedule> schedules;
    ScreenshotSettings screenshots;
    WeekdayLimits weeklyLimitsMin;
    std::optional<PasswordHash> pcPassword;
    std::optional<QString> language;
    bool locationEnabled = true;
    bool notifyPowerOn = false;
    bool notifyPowerOff = false;
    std::optional<Json> ios; // an object, carried unchanged for the iOS controls screen
    std::optional<Instant> pauseEnd;
    std::optional<QuickBlock> quickBlock;
    std::optional<Instant> internetOkUntil;
    std::optional<Instant> gamesOkUntil;
    InstallRule install;

    // A non-object (null included) gives the default policy. Fails with
    // TypeError on wrong-typed fields and FormatError on a schedule time.
    static Policy fromJson(const Json &value);
    Json toJson() const;
    template <class Edit> [[nodiscard]] Policy copyWith(Edit &&edit) const
    {
        Policy copy = *this;
        edit(copy);
        return copy;
    }

    // The weekday entry for `day`'s own day of the week (pass local time),
    // else the daily limit; no value means no limit.
    std::optional<int> limitFor(const QDateTime &day) const;
    bool unlockedAt(const Instant &t) const;
    bool parentLockAt(const Instant &t) const;

    // The change from `base` to this policy, made on `onto` instead (a change
    // made on rules that were not the server's, made again on the server's):
    // what the change set takes its new value, everything else keeps
    // `onto`'s. Fields are compared in their wire form, objects member by
    // member; maps, sets and lists entry by entry (records with ids by id):
    // the entries the change added go in, those it took out go, and those of
    // `onto` that `base` lacked stay. A map or list that is left out of the
    // wire form while empty counts as empty.
    Policy rebased(const Policy &base, const Policy &onto) const;

    bool operator==(const Policy &) const = default;
};

} // namespace hvt
