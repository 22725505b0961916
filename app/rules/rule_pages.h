#pragma once

// The rule screens other features open: the dashboard's rule tiles, its
// header card's quick block and call choices, the most-used apps' limit, the
// iPhone usage card, the TV overview's rules, and the home screen's requests
// tab and uninstall code. The application makes one
// (makeRulePages) and hands it to the screens that open them; a screen given
// none leaves those tiles and buttons out. A rule page of a device whose
// rules the store has not read waits for them (RulesGate).

#include "device.h"

#include <QCoroTask>

#include <memory>

class QWidget;

namespace hvt {

class FamilyStore;
class SessionPages;

class RulePages {
public:
    virtual ~RulePages() = default;

    virtual QWidget *timeLimit(FamilyStore &store, const Device &device) const = 0;
    virtual QWidget *webFilter(FamilyStore &store, const Device &device) const = 0;
    // An iPhone's apps are ruled by its groups: its controls stand in for the app filter.
    virtual QWidget *appFilter(FamilyStore &store, const Device &device) const = 0;
    virtual QWidget *iosControls(FamilyStore &store, const Device &device) const = 0;
    virtual QWidget *schedules(FamilyStore &store, const Device &device) const = 0;
    virtual QWidget *pcPassword(FamilyStore &store, const Device &device) const = 0;
    virtual QWidget *iosUsageCard(FamilyStore &store, const Device &device) const = 0;
    // The quick-block sheet; completes when it closes.
    virtual QCoro::Task<void> quickBlock(QWidget *context, FamilyStore &store, Device device) const = 0;
    // The call choices of the header card: an iPhone's (in-app, FaceTime or
    // phone) and another device's in-app call; each completes when its flow ends.
    virtual QCoro::Task<void> iosCall(QWidget *context, FamilyStore &store, Device device) const = 0;
    virtual QCoro::Task<void> appCall(QWidget *context, FamilyStore &store, Device device) const = 0;
    // The children's requests of the whole family: the home screen's requests tab.
    virtual QWidget *requestsTab(FamilyStore &store) const = 0;
};

// The rule screens of this application; the call choices open the call page
// of `sessions` (none: only the computer's own applications), which outlives them.
std::unique_ptr<RulePages> makeRulePages(const SessionPages *sessions);

} // namespace hvt
