#pragma once

// A page that shows one device, such as the dashboard of the home screen's
// overview tab. The home screen hands it each newer copy of its device and it
// updates in place, so a live status keeps its scroll position, focus, open
// sheets and half-typed text.

#include "device.h"

#include <QWidget>

namespace hvt {

class DeviceView : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;

    // The same device (same id) as the store holds it now.
    virtual void setDevice(const Device &device) = 0;
};

} // namespace hvt
