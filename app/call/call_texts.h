#pragma once

// The call screen's and the incoming-call screen's own small tables
// (l10n/tables/features/call.json and incoming.json): the current core
// language, then English, then the key.

#include <QString>

namespace hvt::call {

QString callText(const QString &key);
QString incomingText(const QString &key);
// The device's child name, or its name when the child name is empty.
QString childDisplayName(const QString &childName, const QString &deviceName);

} // namespace hvt::call
