#pragma once

// What the dashboard's controls share when they act: the device as the store
// holds it now, the view-only refusal, opening a page of a feature, and running
// a one-tap save on the device as the store holds it at the tap.

#include "rules/rule_pages.h"

#include "device.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

namespace hvt {

class FamilyStore;

// A page of another feature about one device.
using DevicePage = std::function<QWidget *(FamilyStore &, const Device &)>;

// The first device of the store with this id, or none when it is gone.
std::optional<Device> currentDevice(const FamilyStore &store, const QString &id);

// The 4-second notice of a view-only member.
void showViewOnly(QWidget *context);
// A 4-second snack bar over `context`.
void showNotice(QWidget *context, const QString &text);

// Opens a rule screen as a side sheet or a full page when the member may
// change the device; otherwise the view-only notice. Makes the page only when
// it opens.
void openRuleScreen(QWidget *context, FamilyStore &store, const Device &device, const DevicePage &maker);
// One of the rule screens as a maker, or none without rule pages.
using RuleScreen = QWidget *(RulePages::*)(FamilyStore &, const Device &) const;
DevicePage rulePage(const RulePages *rules, RuleScreen screen);
// Opens a feature's page over the whole window.
void openFullPage(QWidget *context, QWidget *page);

// Builds the save on the store's current copy of the device and runs it for
// `context` (runAction: the store has already shown the change, a failure
// shows over `context`); nothing happens when the device is gone.
void oneTapOnCurrent(QWidget *context, FamilyStore &store, const QString &deviceId,
    std::function<QCoro::Task<void>(FamilyStore &, const Device &)> save);

} // namespace hvt
