#include "l10n/catalogue.h"

#include "l10n/locale_rules.h"

#include <atomic>
#include <stdexcept>

namespace hvt {

namespace {

std::unique_ptr<S> makeCatalogue(const QString &language)
{
    if (language == QLatin1String("ar"))
        return std::make_unique<SAr>();
    if (language == QLatin1String("de"))
        return std::make_unique<SDe>();
    if (language == QLatin1String("en"))
        return std::make_unique<SEn>();
    if (language == QLatin1String("es"))
        return std::make_unique<SEs>();
    if (language == QLatin1String("fr"))
        return std::make_unique<SFr>();
    if (language == QLatin1String("id"))
        return std::make_unique<SId>();
    if (language == QLatin1String("ja"))
        return std::make_unique<SJa>();
    if (language == QLatin1String("ko"))
        return std::make_unique<SKo>();
    if (language == QLatin1String("pt"))
        return std::make_unique<SPt>();
    if (language == QLatin1String("ru"))
        return std::make_unique<SRu>();
    if (language == QLatin1String("th"))
        return std::make_unique<STh>();
    if (language == QLatin1String("vi"))
        return std::make_unique<SVi>();
    if (language == QLatin1String("zh"))
        return std::make_unique<SZh>();
    return nullptr;
}

// One catalogue per language for the accessor, made once and never freed, so a
// reference obtained before a change of language never dangles.
const S &shared(const QString &language)
{
    static const struct All {
        std::unique_ptr<S> catalogues[13];
        All()
        {
            const QStringList &codes = l10n::supportedLanguages();
            for (qsizetype i = 0; i < codes.size(); ++i)
                catalogues[i] = makeCatalogue(codes[i]);
        }
    } all;
    const qsizetype index = l10n::supportedLanguages().indexOf(language);
    return *all.catalogues[index < 0 ? l10n::supportedLanguages().indexOf(QLatin1String("vi")) : index];
}

std::atomic<const S *> &currentCatalogue()
{
    static std::atomic<const S *> catalogue { nullptr };
    return catalogue;
}

} // namespace

std::unique_ptr<S> lookupS(const QString &locale)
{
    auto catalogue = makeCatalogue(l10n::languageOf(locale));
    if (!catalogue)
        throw std::invalid_argument(
            QStringLiteral("S.delegate failed to load unsupported locale \"%1\"").arg(locale).toStdString());
    return catalogue;
}

namespace l10n {

const S &texts()
{
    const S *catalogue = currentCatalogue().load(std::memory_order_acquire);
    return catalogue ? *catalogue : shared(QStringLiteral("vi"));
}

QString joinList(const QStringList &items)
{
    return items.join(texts().phanCachDanhSach());
}

QString joinGroups(const QStringList &items)
{
    return items.join(texts().phanCachNhom());
}

void setCurrentLanguage(const QString &language)
{
    if (supportedLanguages().contains(language))
        currentCatalogue().store(&shared(language), std::memory_order_release);
}

} // namespace l10n

} // namespace hvt
