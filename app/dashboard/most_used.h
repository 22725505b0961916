#pragma once

// Today's most-used apps of a device as bars, and the sheet that blocks one or
// leads to its time limit.

#include "device.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

namespace hvt {

class FamilyStore;
class KeyedSlot;
class RulePages;
class UsageBars;

class MostUsedCard : public QWidget {
    Q_OBJECT
public:
    MostUsedCard(FamilyStore &store, const RulePages *rules, QWidget *parent = nullptr);

    void setDevice(const Device &device);
    UsageBars *bars() const;
    // What a tap on the row named `name` does (the rows call it).
    void tapRow(const QString &name);

private:
    FamilyStore &m_store;
    const RulePages *m_rules;
    Device m_device;
    KeyedSlot *m_slot;
};

// The action sheet of one app: "Block" (when not blocked yet) and "Set a time
// limit" (when the app filter screen exists). Blocks on the store's current
// copy of the device and reports the outcome while `context` is shown.
QCoro::Task<void> appActions(
    QPointer<QWidget> context, FamilyStore *store, const RulePages *rules, Device device, QString appId, QString name);

} // namespace hvt
