#pragma once

// The time-of-day picker of the rule screens: hours and minutes in the
// 24-hour form, opened at a given time; the chosen minutes since midnight, or
// none when cancelled.

#include "kit/pending.h"

#include <QWidget>

#include <optional>

namespace hvt {

Pending<std::optional<int>> pickTimeOfDay(QWidget *context, int minutes);

} // namespace hvt
