#include "l10n/feature_texts.h"

#include <algorithm>

namespace hvt::l10n {

namespace {

QStringView view(std::u16string_view text)
{
    return QStringView(text.data(), qsizetype(text.size()));
}

int keyIndex(const FeatureTableData &table, QStringView key)
{
    const std::u16string_view *end = table.keys + table.size;
    const auto it = std::lower_bound(table.keys, end, key,
        [](std::u16string_view entry, QStringView wanted) { return view(entry).compare(wanted) < 0; });
    return it != end && view(*it) == key ? int(it - table.keys) : -1;
}

std::u16string_view textOf(const FeatureTableData &table, int index, int language, std::optional<qint64> count)
{
    const LanguageTexts &texts = table.languages[language];
    const int counted = table.counted[index];
    if (counted < 0 || !count)
        return texts.texts[index];
    return texts.forms[counted * formCount(language) + pluralForm(language, *count)];
}

int languageOrEnglish(const QString &language)
{
    const int index = languageIndex(language);
    return index < 0 ? englishIndex() : index;
}

} // namespace

QString featureText(const FeatureTableData &table, QStringView key, const FeatureArgs &args, const QString &language)
{
    const int index = keyIndex(table, key);
    if (index < 0)
        return key.toString();
    std::optional<qint64> count;
    if (const std::u16string_view name = table.countNames[index]; !name.empty()) {
        for (const auto &[arg, value] : args) {
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            if (arg == view(name) && ok)
                count = n;
        }
    }
    QString text = view(textOf(table, index, languageOrEnglish(language), count)).toString();
    for (const auto &[name, value] : args)
        text.replace(QLatin1Char('{') + name + QLatin1Char('}'), value);
    return text;
}

QString featureTextAt(const FeatureTableData &table, int index,
    std::initializer_list<std::pair<QStringView, QStringView>> values, std::optional<qint64> count)
{
    const std::u16string_view pattern = textOf(table, index, languageOrEnglish(coreLanguage()), count);
    QString out;
    out.reserve(qsizetype(pattern.size()) + 16 * qsizetype(values.size()));
    const QStringView text = view(pattern);
    qsizetype from = 0;
    for (qsizetype open = text.indexOf(u'{'); open >= 0; open = text.indexOf(u'{', open + 1)) {
        const qsizetype close = text.indexOf(u'}', open);
        if (close < 0)
            break;
        const QStringView name = text.mid(open + 1, close - open - 1);
        const auto value = std::find_if(values.begin(), values.end(), [&](const auto &v) { return v.first == name; });
        if (value == values.end())
            continue;
        out.append(text.mid(from, open - from));
        out.append(value->second);
        from = close + 1;
        open = close;
    }
    out.append(text.mid(from));
    return out;
}

bool hasFeatureKey(const FeatureTableData &table, QStringView key)
{
    return keyIndex(table, key) >= 0;
}

FeatureTable featureTableView(const FeatureTableData &table)
{
    FeatureTable out;
    for (int language = 0; language < languageCount(); ++language) {
        QHash<QString, QString> texts;
        for (int i = 0; i < table.size; ++i)
            texts.insert(view(table.keys[i]).toString(), view(table.languages[language].texts[i]).toString());
        out.insert(languageCode(language), texts);
    }
    return out;
}

} // namespace hvt::l10n
