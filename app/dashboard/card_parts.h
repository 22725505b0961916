#pragma once

// Small pieces the device cards share: a text button in the error colour, and
// the report of a one-tap action.

#include "json_support.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace hvt {

// A text button whose label takes the theme's error colour (a destructive choice).
QPushButton *makeErrorTextButton(const QString &text, QWidget *parent = nullptr);

// Awaits an action the server must accept, then shows a 4-second snack bar
// over `context` (while it lives): `success`, or the failure's own text. Every
// failure is caught here: transport errors are not ApiException, and nothing
// may escape the slot or the detached coroutine that runs this.
QCoro::Task<void> reportOutcome(QPointer<QWidget> context, QCoro::Task<void> action, QString success);
QCoro::Task<void> reportOutcome(QPointer<QWidget> context, QCoro::Task<Json> action, QString success);

} // namespace hvt
