#pragma once

// The texts of the iOS controls, the iOS usage card and the call choice, in
// Vietnamese and English: the core language's text, else the English one,
// else the key itself.

#include <QString>
#include <QStringList>

namespace hvt {

QString iosText(const QString &key);
// The keys of the table (the same in both languages).
QStringList iosControlsTextKeys();

} // namespace hvt
