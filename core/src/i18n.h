#pragma once

// The core package's own small text table and the process-wide core language.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>
#include <vector>

namespace hvt {

// Placeholder name and value, substituted in the order given.
using TextParams = std::vector<std::pair<QString, QVariant>>;

// The thirteen language codes, in the table's order: vi, en, zh, ja, ko, th, id, es, fr, de, pt, ru, ar.
const QStringList &coreLanguages();

// The current core language code; always one of coreLanguages().
QString coreLanguage();

// Sets the core language from a locale name such as "pt_BR", "zh-Hant" or "vi";
// a language without texts becomes "en".
void setCoreLanguage(const QString &localeName);

// The text of `key` in the core language, then English, then Vietnamese, then
// the key itself; every "{name}" replaced by its value's plain text.
QString ct(const QString &key, const TextParams &params = {});

} // namespace hvt
