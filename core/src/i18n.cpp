#include "i18n.h"

#include "core_texts.h"

#include <QHash>
#include <QRegularExpression>

#include <atomic>

namespace hvt {

namespace {

// The order callers see (coreLanguages); the texts are generated from
// app/l10n/tables/core, where the build checks them with every other text.
constexpr const char *kCodes[] = { "vi", "en", "zh", "ja", "ko", "th", "id", "es", "fr", "de", "pt", "ru", "ar" };

using Texts = QHash<QString, QString>;

// Decoded once: ct runs while views are built, so it must not look through the
// generated table on every call.
const QList<Texts> &decoded()
{
    static const QList<Texts> all = [] {
        QList<Texts> out;
        for (const char *code : kCodes) {
            const int language = core_text::languageIndex(QString::fromLatin1(code));
            Texts texts;
            for (const QString &key : core_text::keys())
                if (const QString text = core_text::text(language, key); !text.isNull())
                    texts.insert(key, text);
            out.append(texts);
        }
        return out;
    }();
    return all;
}

constexpr int English = 1;
constexpr int Vietnamese = 0;

// An index rather than a QString: readers on any thread see a whole value.
std::atomic<int> current { English };

const QString *lookup(int language, const QString &key)
{
    const Texts &texts = decoded().at(language);
    auto it = texts.constFind(key);
    return it == texts.cend() ? nullptr : &it.value();
}

} // namespace

const QStringList &coreLanguages()
{
    static const QStringList codes = [] {
        QStringList out;
        for (const char *code : kCodes)
            out.append(QString::fromLatin1(code));
        return out;
    }();
    return codes;
}

QString coreLanguage()
{
    return coreLanguages().at(current.load());
}

void setCoreLanguage(const QString &localeName)
{
    const QString code = localeName.toLower().split(QRegularExpression(QStringLiteral("[_-]"))).first();
    const qsizetype index = coreLanguages().indexOf(code);
    current.store(index < 0 ? English : int(index));
}

QString ct(const QString &key, const TextParams &params)
{
    const QString *found = lookup(current.load(), key);
    if (!found)
        found = lookup(English, key);
    if (!found)
        found = lookup(Vietnamese, key);
    QString result = found ? *found : key;
    // One entry after another on the growing text: a value holding a later
    // entry's placeholder is filled by that later entry.
    for (const auto &[name, value] : params)
        result.replace(QLatin1Char('{') + name + QLatin1Char('}'), value.toString());
    return result;
}

} // namespace hvt
