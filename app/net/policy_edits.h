#pragma once

// Saves that change part of a device's policy on the device as the store
// holds it at the moment of saving (the given copy when it is gone): a rule
// screen replaces only its own fields, so a change made meanwhile (a quick
// block lifted on the same screen) is not undone by its Save.
//
// `savePart`'s edit is made on the rules of the given copy (what the page
// showed) and then made again on the rules held (Policy::rebased): a list the
// page sets whole keeps the entries of the held rules that it never showed.

#include "device.h"

#include <QCoroTask>

#include <functional>
#include <optional>

namespace hvt {

class FamilyStore;

QCoro::Task<void> savePart(FamilyStore &store, Device device, std::function<void(Policy &)> edit);

// Blocks exactly the wanted kinds from now on (withBlocks).
QCoro::Task<void> applyBlocks(
    FamilyStore &store, Device device, bool games, bool internet, std::optional<Instant> until);

} // namespace hvt
