#pragma once

// The labels of a device's header-card buttons that open another feature's
// page or flow: the dashboard draws the button, the feature behind it owns the
// page, and the label is shared by both.

#include <QString>

namespace hvt {

QString findPhoneLabel();
QString filesActionLabel();
// The call button, an iPhone's choices and another device's in-app call alike.
QString callActionLabel();

} // namespace hvt
