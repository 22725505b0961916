#pragma once

// What the pairing screens decide: the one-time code's display form, the
// countdown, the children a new device may join, the rules it starts from
// and how the new device is recognised when it appears.

#include "device.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace hvt {

// The first four characters, a space, the rest ("1234 5678").
QString spacedCode(const QString &code);
// Minutes (not capped) and seconds, two digits each: "01:59", "120:00".
QString countdownText(qint64 secondsLeft);
// The countdown turns urgent under two whole minutes.
inline bool countdownUrgent(qint64 secondsLeft)
{
    return secondsLeft < 120;
}

// The distinct trimmed child names of the devices, empty ones left out,
// sorted by character code.
QStringList pairingChildren(const QList<Device> &devices);
// The rules a new device of the child starts from: those of the child's first
// device, else the age's preset.
Policy pairingPolicy(const QList<Device> &devices, const std::optional<QString> &chosenChild, int age);
// The first device not among `known` whose child is `childName` (letter case aside).
std::optional<Device> newDeviceOf(const QList<Device> &devices, const QSet<QString> &known, const QString &childName);
QSet<QString> deviceIds(const QList<Device> &devices);

} // namespace hvt
