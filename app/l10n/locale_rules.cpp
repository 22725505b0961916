#include "l10n/locale_rules.h"

#include <QHash>
#include <QRegularExpression>

#include <algorithm>

namespace hvt::l10n {

namespace {

// ISO 639 codes withdrawn in favour of new ones; systems still report some.
QString replaceDeprecatedLanguage(const QString &code)
{
    static const QHash<QString, QString> replaced = {
        { QStringLiteral("in"), QStringLiteral("id") },
        { QStringLiteral("iw"), QStringLiteral("he") },
        { QStringLiteral("ji"), QStringLiteral("yi") },
        { QStringLiteral("jw"), QStringLiteral("jv") },
        { QStringLiteral("mo"), QStringLiteral("ro") },
    };
    return replaced.value(code, code);
}

QString replaceDeprecatedCountry(const QString &code)
{
    static const QHash<QString, QString> replaced = {
        { QStringLiteral("BU"), QStringLiteral("MM") },
        { QStringLiteral("DD"), QStringLiteral("DE") },
        { QStringLiteral("FX"), QStringLiteral("FR") },
        { QStringLiteral("TP"), QStringLiteral("TL") },
        { QStringLiteral("YD"), QStringLiteral("YE") },
        { QStringLiteral("ZR"), QStringLiteral("CD") },
    };
    return replaced.value(code, code);
}

bool isAlpha(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isLetter() && c.unicode() < 128; });
}

bool isDigits(const QString &s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
}

struct Names {
    const char *code;
    const char *native;
    const char *english;
};

const Names *namesOf(const QString &language)
{
    static const Names names[] = {
        { "vi", "Tiếng Việt", "Vietnamese" },
        { "en", "English", "English" },
        { "zh", "中文", "Chinese" },
        { "ja", "日本語", "Japanese" },
        { "ko", "한국어", "Korean" },
        { "th", "ไทย", "Thai" },
        { "id", "Bahasa Indonesia", "Indonesian" },
        { "es", "Español", "Spanish" },
        { "fr", "Français", "French" },
        { "de", "Deutsch", "German" },
        { "pt", "Português", "Portuguese" },
        { "ru", "Русский", "Russian" },
        { "ar", "العربية", "Arabic" },
    };
    for (const auto &n : names)
        if (language == QLatin1String(n.code))
            return &n;
    return nullptr;
}

} // namespace

const QStringList &supportedLanguages()
{
    static const QStringList list = { QStringLiteral("ar"), QStringLiteral("de"), QStringLiteral("en"),
        QStringLiteral("es"), QStringLiteral("fr"), QStringLiteral("id"), QStringLiteral("ja"), QStringLiteral("ko"),
        QStringLiteral("pt"), QStringLiteral("ru"), QStringLiteral("th"), QStringLiteral("vi"), QStringLiteral("zh") };
    return list;
}

LocaleParts parseLocale(const QString &name)
{
    QString core = name.trimmed();
    // POSIX names carry an encoding and a modifier: "en_US.UTF-8", "sr_RS@latin".
    core = core.section(QLatin1Char('.'), 0, 0).section(QLatin1Char('@'), 0, 0);
    const QStringList parts = core.split(QRegularExpression(QStringLiteral("[-_]")), Qt::SkipEmptyParts);
    LocaleParts result;
    if (parts.isEmpty())
        return result;
    const QString language = parts.first().toLower();
    if (language != QLatin1String("c") && language != QLatin1String("posix"))
        result.language = replaceDeprecatedLanguage(language);
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString &part = parts[i];
        if (part.size() == 4 && isAlpha(part) && result.script.isEmpty() && result.country.isEmpty())
            result.script = part.left(1).toUpper() + part.mid(1).toLower();
        else if (((part.size() == 2 && isAlpha(part)) || (part.size() == 3 && isDigits(part)))
            && result.country.isEmpty())
            result.country = replaceDeprecatedCountry(part.toUpper());
    }
    return result;
}

QString languageOf(const QString &localeName)
{
    return parseLocale(localeName).language;
}

bool isSupported(const QString &localeName)
{
    return supportedLanguages().contains(languageOf(localeName));
}

std::optional<QString> autoLanguage(const QStringList &preferredLocales, int utcOffsetSeconds)
{
    QString first;
    bool seenFirst = false;
    for (const QString &name : preferredLocales) {
        const LocaleParts parts = parseLocale(name);
        if (parts.language == QLatin1String("vi") || parts.country == QLatin1String("VN"))
            return QStringLiteral("vi");
        // "C" and "POSIX" name no language: the computer reports no locale.
        if (!seenFirst && !parts.language.isEmpty()) {
            first = parts.language;
            seenFirst = true;
        }
    }
    if (seenFirst && first != QLatin1String("en") && supportedLanguages().contains(first))
        return std::nullopt;
    constexpr int indochinaOffset = 7 * 3600;
    if (utcOffsetSeconds == indochinaOffset)
        return QStringLiteral("vi");
    return std::nullopt;
}

QString languageInForce(const std::optional<QString> &given, const QStringList &preferredLocales)
{
    const QStringList candidates = given ? QStringList { *given } : preferredLocales;
    for (const QString &name : candidates) {
        const QString language = languageOf(name);
        if (supportedLanguages().contains(language))
            return language;
    }
    return QStringLiteral("en");
}

QLocale displayLocale(const QString &language)
{
    if (language == QLatin1String("en"))
        return QLocale(QLocale::English, QLocale::UnitedKingdom);
    if (language == QLatin1String("ar"))
        return QLocale(QLocale::Arabic, QLocale::UnitedArabEmirates);
    return QLocale(language);
}

QString nativeName(const QString &language)
{
    const Names *n = namesOf(language);
    return n ? QString::fromUtf8(n->native) : QString();
}

QString englishName(const QString &language)
{
    const Names *n = namesOf(language);
    return n ? QString::fromUtf8(n->english) : QString();
}

bool nativeNameLess(const QString &a, const QString &b)
{
    const QString na = nativeName(a);
    const QString nb = nativeName(b);
    return QString::compare(na.isEmpty() ? a : na, nb.isEmpty() ? b : nb) < 0;
}

QStringList languageListOrder()
{
    QStringList order = supportedLanguages();
    std::stable_sort(order.begin(), order.end(), nativeNameLess);
    for (const char *front : { "en", "vi" }) {
        const QString code = QString::fromLatin1(front);
        if (order.removeOne(code))
            order.prepend(code);
    }
    return order;
}

} // namespace hvt::l10n
