#pragma once

// The computer's own position, for the distance to a child's device and the
// directions to it, or why there is none: the computer has no position
// source, location is off or refused for the app, or the answer did not come
// in time. Never fails.

#include "location/tile_math.h"

#include <QCoroTask>

#include <functional>
#include <optional>

class QGeoPositionInfoSource;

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

// Tests make the platform's position source in place of Qt Positioning's
// default one (an empty maker: Qt's); the maker may give null, as Qt does on
// a computer without any. The question takes the source it is given.
using PlatformSourceMaker = std::function<QGeoPositionInfoSource *()>;
void setPlatformSourceMaker(PlatformSourceMaker maker);

} // namespace hvt
