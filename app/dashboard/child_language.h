#pragma once

// The language of the child app on one device: a dialog that lists "as chosen
// at install / device language" and the thirteen languages by their own names.

#include "kit/pending.h"

#include "device.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <optional>

namespace hvt {

class FamilyStore;

// Asks for the language and saves it on the device as the store holds it when
// the dialog closes (cleared for the first entry); a dismissed dialog or a
// device that has gone changes nothing. The choice is saved even when
// `context` has closed meanwhile; a failure is shown while it lives. A
// view-only member gets the view-only notice and no dialog.
QCoro::Task<void> pickChildLanguage(QPointer<QWidget> context, FamilyStore *store, Device device);

// The dialog alone: the chosen code, "" for the device's own language, or no
// value when dismissed. `current` marks the language in force.
Pending<QVariant> showChildLanguageDialog(QWidget *context, const std::optional<QString> &current);

} // namespace hvt
