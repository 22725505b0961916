#pragma once

// Time granted on this computer for a child's request. The answer then goes
// to the service without minutes, so that it does not grant a second time;
// until the service has taken that answer, the parent may answer again, and
// the grant follows the last answer: another amount replaces it, a decline
// takes it back. Either changes exactly what the grant added, and leaves time
// given by other means (extra minutes from the device page, another request)
// where it is.

#include "device.h"

#include <optional>

namespace hvt {

struct RequestGrant {
    bool internet = false;
    int minutes = 0;
    // The stretch of unlocked (or internet) time it added, and where that
    // time ended before it.
    Instant start;
    Instant end;
    std::optional<Instant> untilBefore;
    // A time grant adds to one day's bonus.
    QString day;
    int bonusBefore = 0;
    std::optional<QString> bonusDateBefore;
};

struct Granted {
    Policy policy;
    RequestGrant grant;
};

// `minutes` more screen time today: today's bonus grows by them (another
// day's is dropped) and the unlock runs on from its end, or from now.
Granted withTimeGranted(const Policy &policy, int minutes, const Instant &now);
// `minutes` more internet from the end of a running grant, or from now.
Granted withInternetGranted(const Policy &policy, int minutes, const Instant &now);
// The policy without `grant`, or none when nothing of it can be taken back:
// a time grant whose day is over or whose bonus is no longer there, an
// internet grant whose stretch has run out or was cut short meanwhile. What
// has run of the stretch stays run.
std::optional<Policy> withoutGrant(const Policy &policy, const RequestGrant &grant, const Instant &now);

} // namespace hvt
