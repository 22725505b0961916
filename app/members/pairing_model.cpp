/*
 * Stateless helpers over a device list and a seconds count; the set deviceIds takes before pairing
 * is what newDeviceOf later compares a fresh list against.
 */
#include "members/pairing_model.h"

#include "presets.h"

#include <algorithm>

namespace hvt {

QString spacedCode(const QString &code)
{
    return code.left(4) + u' ' + code.mid(4);
}

QString countdownText(qint64 secondsLeft)
{
    // Clamped so an expired countdown stays at "00:00"; 75 seconds gives 1 and 15, shown as
    // "01:15".
    const qint64 left = std::max<qint64>(0, secondsLeft);
    return QStringLiteral("%1:%2").arg(left / 60, 2, 10, QLatin1Char('0')).arg(left % 60, 2, 10, QLatin1Char('0'));
}

QStringList pairingChildren(const QList<Device> &devices)
{
    QStringList out;
    for (const Device &d : devices) {
        const QString name = d.childName.trimmed();
        if (!name.isEmpty() && !out.contains(name))
            out.append(name);
    }
    // QString's operator< compares UTF-16 code units: upper case before lower case.
    std::sort(out.begin(), out.end());
    return out;
}

Policy pairingPolicy(const QList<Device> &devices, const std::optional<QString> &chosenChild, int age)
{
    // The comparison is exact in letter case, unlike newDeviceOf. A chosen name that no device
    // carries falls through to the age's preset.
    if (chosenChild)
        for (const Device &d : devices)
            if (d.childName.trimmed() == *chosenChild)
                return d.policy;
    return presetForAge(age);
}

std::optional<Device> newDeviceOf(const QList<Device> &devices, const QSet<QString> &known, const QString &childName)
{
    // Only the device's name is trimmed below, so childName must arrive without outer spaces to
    // match.
    const QString wanted = childName.toLower();
    for (const Device &d : devices)
        if (!known.contains(d.id) && d.childName.trimmed().toLower() == wanted)
            return d;
    return std::nullopt;
}

QSet<QString> deviceIds(const QList<Device> &devices)
{
    QSet<QString> out;
    for (const Device &d : devices)
        out.insert(d.id);
    return out;
}

} // namespace hvt
