#pragma once

// The computer's own position, for the distance to a child's device and the
// directions to it, or why there is none: the computer has no position
// source, location is off or refused for the app, or the answer did not come
// in time. Never fails.

#include "location/tile_math.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace hvt {

struct OwnPosition {
    enum class Failure { none, noSource, denied, timedOut };
    std::optional<LatLon> position;
    Failure failure = Failure::none;
};

QCoro::Task<OwnPosition> myPosition();

// Tests answer in place of the computer (an empty source: the computer's).
using PositionSource = std::function<QCoro::Task<OwnPosition>()>;
void setPositionSource(PositionSource source);

} // namespace hvt
