#pragma once

// The computer's own position, for the distance to a child's device and the
// directions to it: none when the computer has no position source, location
// services are off or the answer does not come. Never fails.

#include "location/tile_math.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace hvt {

QCoro::Task<std::optional<LatLon>> myPosition();

// Tests answer in place of the computer (an empty source: the computer's).
using PositionSource = std::function<QCoro::Task<std::optional<LatLon>>()>;
void setPositionSource(PositionSource source);

} // namespace hvt
