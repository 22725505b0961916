#pragma once

// Small pieces the device cards share: a text button in the error colour.

#include "json_support.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QPushButton;

namespace hvt {

// A text button whose label takes the theme's error colour (a destructive choice).
QPushButton *makeErrorTextButton(const QString &text, QWidget *parent = nullptr);

} // namespace hvt
