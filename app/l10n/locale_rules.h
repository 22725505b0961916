#pragma once

// Which interface language applies: locale names, the automatic choice and the
// resolution against the thirteen languages. Pure functions, so that the
// controller and the tests share them.

#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

namespace hvt::l10n {

// The thirteen interface languages, in the order a locale is matched against
// them: ar, de, en, es, fr, id, ja, ko, pt, ru, th, vi, zh.
const QStringList &supportedLanguages();

// A locale name in its parts, with deprecated codes replaced ("in" → "id",
// "iw" → "he"; countries "BU" → "MM", "ZR" → "CD" and the like). Accepts BCP 47
// and POSIX forms: "pt_BR", "zh-Hant-TW", "en_US.UTF-8", "sr@latin".
struct LocaleParts {
    QString language; // lower case; empty for "C" and "POSIX", which name no language
    QString script; // title case, e.g. "Hant"
    QString country; // upper case, e.g. "BR"
};
LocaleParts parseLocale(const QString &name);

// The canonical language code of a locale name: "pt" for "pt_BR", "id" for "in".
QString languageOf(const QString &localeName);

bool isSupported(const QString &localeName);

// The automatic choice: "vi" when any preferred locale is Vietnamese or in
// Vietnam, or when the first preferred language is English or unsupported (or
// there is none) and the clock is at UTC+07:00; otherwise none, which leaves the
// choice to the computer's preferred languages.
std::optional<QString> autoLanguage(const QStringList &preferredLocales, int utcOffsetSeconds);

// The language in force: the first of `given` (when set) or else of the
// preferred locales whose language is supported. When nothing matches it is
// English: an unsupported computer language must not turn the whole interface
// right-to-left, as falling back to the first supported language (Arabic) would.
QString languageInForce(const std::optional<QString> &given, const QStringList &preferredLocales);

// The locale that writes dates, month and weekday names for one of the thirteen
// languages, for our formatters and Qt's own widgets alike: the language's
// own, but English day before month, as its texts write dates ("15/12"), and
// Arabic with ASCII digits (the Emirates'; Egypt's, Qt's default, writes
// Arabic-Indic ones, and every number the app shows is ASCII).
QLocale displayLocale(const QString &language);

// Each language's name in itself ("Tiếng Việt") and in English ("Vietnamese");
// empty for a code outside the thirteen.
QString nativeName(const QString &language);
QString englishName(const QString &language);

// Orders language codes by their native names (UTF-16 code units; a code
// without a name by the code itself). The child-language picker sorts the same way.
bool nativeNameLess(const QString &a, const QString &b);

// The rows of the language list: by native name, then English and Vietnamese
// moved to the front: vi, en, id, de, es, fr, pt, ru, ar, th, zh, ja, ko.
QStringList languageListOrder();

} // namespace hvt::l10n
