#pragma once

// Find phone: the header card's action that makes a lost phone or tablet ring
// after the parent confirms, and says in a snack bar whether it rings now or
// will when it is back online.

#include "device.h"

#include <QCoroTask>
#include <QString>

class QWidget;

namespace hvt {

class FamilyStore;

enum class RingOutcome { cancelled, sent, sentOffline, failed };

// The whole flow: the dialog, the request, the snack bar.
QCoro::Task<RingOutcome> showFindPhone(QWidget *context, FamilyStore &store, Device device);
// The find-phone texts (all thirteen languages).
QString findPhoneText(const QString &key);

} // namespace hvt
