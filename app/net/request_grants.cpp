#include "net/request_grants.h"

#include "usage_day.h"

#include <algorithm>

namespace hvt {

namespace {

QString today(const Instant &now)
{
    return dayKey(now.toLocal());
}

// A grant starts where a running stretch ends, or now.
Instant startOf(const std::optional<Instant> &until, const Instant &now)
{
    return until && now < *until ? *until : now;
}

RequestGrant stretch(bool internet, int minutes, const std::optional<Instant> &until, const Instant &now)
{
    RequestGrant grant;
    grant.internet = internet;
    grant.minutes = minutes;
    grant.start = startOf(until, now);
    grant.end = grant.start.addSecs(qint64(minutes) * 60).toUtcInstant();
    grant.untilBefore = until;
    return grant;
}

// The running stretch without what is left of the grant's part of it. Later
// grants made the stretch longer and keep their length; one that ends before
// the grant's end was cut (a lock, another parent) and is left as it is.
std::optional<Instant> shortened(const std::optional<Instant> &until, const RequestGrant &grant, const Instant &now)
{
    const qint64 from = std::max(now.msecsSinceEpoch(), grant.start.msecsSinceEpoch());
    const qint64 left = std::clamp<qint64>(grant.end.msecsSinceEpoch() - from, 0, qint64(grant.minutes) * 60'000);
    if (!until || *until < grant.end || left == 0)
        return until;
    const Instant end = until->addMSecs(-left);
    // Nothing of the stretch is left: as it was before the grant (none, or past).
    if (end <= now)
        return grant.untilBefore;
    return end.toUtcInstant();
}

} // namespace

Granted withTimeGranted(const Policy &policy, int minutes, const Instant &now)
{
    RequestGrant grant = stretch(false, minutes, policy.unlockUntil, now);
    grant.day = today(now);
    grant.bonusBefore = policy.bonusMin;
    grant.bonusDateBefore = policy.bonusDate;
    const int earlier = policy.bonusDate == grant.day ? policy.bonusMin : 0;
    Policy granted = policy.copyWith([&](Policy &q) {
        q.bonusMin = minutes + earlier;
        q.bonusDate = grant.day;
        q.unlockUntil = grant.end;
    });
    return { std::move(granted), std::move(grant) };
}

Granted withInternetGranted(const Policy &policy, int minutes, const Instant &now)
{
    RequestGrant grant = stretch(true, minutes, policy.internetOkUntil, now);
    Policy granted = policy.copyWith([&](Policy &q) { q.internetOkUntil = grant.end; });
    return { std::move(granted), std::move(grant) };
}

std::optional<Policy> withoutGrant(const Policy &policy, const RequestGrant &grant, const Instant &now)
{
    if (grant.internet) {
        const bool running = policy.internetOkUntil && *policy.internetOkUntil >= grant.end && now < grant.end;
        if (!running)
            return std::nullopt;
        return policy.copyWith([&](Policy &q) { q.internetOkUntil = shortened(policy.internetOkUntil, grant, now); });
    }
    if (grant.day != today(now) || policy.bonusDate != grant.day || policy.bonusMin < grant.minutes)
        return std::nullopt;
    return policy.copyWith([&](Policy &q) {
        q.bonusMin -= grant.minutes;
        // Today's bonus held only this grant: the bonus as it was before (another day's).
        if (q.bonusMin == 0 && grant.bonusDateBefore != grant.day) {
            q.bonusMin = grant.bonusBefore;
            q.bonusDate = grant.bonusDateBefore;
        }
        q.unlockUntil = shortened(policy.unlockUntil, grant, now);
    });
}

} // namespace hvt
