#pragma once

// The games-and-apps rule of an iPhone or iPad, which the dashboard's tile and
// the iOS controls both read and switch: whether any iOS rule is in force, its
// subtitle ("3 app groups · 1 locked"), and its switch (off keeps a stash).

#include "device.h"

#include <QCoroTask>
#include <QString>

namespace hvt {

class FamilyStore;

bool iosAppsOn(const Device &device);
QString iosGroupsSummary(const Device &device);
QCoro::Task<void> setIosAppsOn(FamilyStore &store, Device device, bool on);

// Saves the device's policy with its iOS object replaced.
QCoro::Task<void> saveIosRules(FamilyStore &store, Device device, Json rules);

} // namespace hvt
