#pragma once

// The bottom sheet of the power alerts: whether the parent's phone hears when
// the child turns the device on or off. Each switch saves at once on the
// store's newest copy of the device; a failed save puts both switches back and
// says why.

#include "kit/pending.h"

#include "device.h"

#include <QVariant>
#include <QWidget>

namespace hvt {

class FamilyStore;
class Switch;

class PowerNotifySheet : public QWidget {
    Q_OBJECT
public:
    PowerNotifySheet(FamilyStore &store, const Device &device, QWidget *parent = nullptr);

    Switch *onSwitch() const { return m_onSwitch; }
    Switch *offSwitch() const { return m_offSwitch; }
    bool on() const { return m_on; }
    bool off() const { return m_off; }

private:
    QWidget *switchRow(bool powerOn);
    void changed(bool powerOn, bool value);
    void setFlags(bool on, bool off);

    FamilyStore &m_store;
    Device m_device;
    bool m_on;
    bool m_off;
    Switch *m_onSwitch = nullptr;
    Switch *m_offSwitch = nullptr;
};

// Opens the sheet over `context`; completes when it closes. A view-only member
// gets the view-only notice instead.
Pending<QVariant> showPowerNotifySheet(QWidget *context, FamilyStore &store, const Device &device);

} // namespace hvt
