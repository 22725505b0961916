#pragma once

// Member permissions: the nine feature keys in their fixed order, the lookup
// of the feature's own small text table (l10n/tables/features/perms.json), and
// the texts the member screens build from it. A permission value is none (every feature) or
// a set of keys (Perms, in family_records.h).

#include <QString>
#include <QStringList>

#include <set>

namespace hvt {

// lock, rules, location, chat, call, remote, shots, power, devices.
const QStringList &permKeys();

// A text of the permissions table in the core language; the key itself when
// the table lacks it.
QString permText(const QString &key);

// The heading above the picker.
QString permsTitle();
// Shown in place of a feature the member may not use.
QString permDenied();
// "Only: " and the labels of the keys the set holds, in the fixed order, each
// cut before its first " (".
QString permsSummary(const std::set<QString> &perms);

} // namespace hvt
