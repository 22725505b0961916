#include "l10n/locale_controller.h"

#include "l10n/catalogue.h"
#include "l10n/locale_rules.h"

#include "build_config.h"
#include "i18n.h"

#include <QApplication>
#include <QDateTime>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QSettings>
#include <QTranslator>
#include <QWidget>

namespace hvt {

namespace {

bool usable(const std::unique_ptr<QSettings> &settings)
{
    return settings && settings->status() == QSettings::NoError;
}

void applyLayoutDirection(const QString &language)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        QGuiApplication::setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
}

// Qt's own widgets (the calendar's month and weekday names, a file dialog's
// dates) take the default locale when they are made, and the computer's until
// it is set; the windows already open take the new one, and pass it on to
// every widget in them that has none of its own.
void applyDisplayLocale(const QString &language)
{
    QLocale::setDefault(l10n::displayLocale(language));
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        if (!window->testAttribute(Qt::WA_SetLocale))
            window->unsetLocale();
}

void postLanguageChange()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        QCoreApplication::postEvent(window, new QEvent(QEvent::LanguageChange));
}

} // namespace

const QString LocaleController::settingsKey = QStringLiteral("hvt.locale");

LocaleController::System LocaleController::System::current()
{
    return { [] { return QLocale::system().uiLanguages(); },
        [] { return QDateTime::currentDateTime().offsetFromUtc(); } };
}

LocaleController::LocaleController(PreferencesOpener preferences, System system, QObject *parent)
    : QObject(parent)
    , m_openPreferences(std::move(preferences))
    , m_system(std::move(system))
{
}

LocaleController::~LocaleController() = default;

std::unique_ptr<QSettings> LocaleController::openDefaultPreferences()
{
    return std::make_unique<QSettings>(
        QSettings::UserScope, QString::fromUtf8(config::appName), QStringLiteral("preferences"));
}

LocaleController *LocaleController::instance()
{
    static QPointer<LocaleController> controller;
    if (!controller)
        controller = new LocaleController(&openDefaultPreferences, System::current(), QCoreApplication::instance());
    return controller;
}

void LocaleController::load()
{
    const auto settings = m_openPreferences ? m_openPreferences() : nullptr;
    if (usable(settings)) {
        const QVariant stored = settings->value(settingsKey);
        // An empty text names no language; like a missing key it means automatic.
        if (!stored.isValid() || (stored.typeId() == QMetaType::QString && stored.toString().isEmpty()))
            m_chosen.reset();
        else if (stored.typeId() == QMetaType::QString)
            m_chosen = stored.toString();
    }
    notifyAndApply();
}

void LocaleController::choose(const std::optional<QString> &language)
{
    m_chosen = language;
    notifyAndApply();
    const auto settings = m_openPreferences ? m_openPreferences() : nullptr;
    if (!usable(settings))
        return;
    if (language)
        settings->setValue(settingsKey, l10n::languageOf(*language));
    else
        settings->remove(settingsKey);
    settings->sync();
}

std::optional<QString> LocaleController::effective() const
{
    return m_chosen ? m_chosen : autoLocale();
}

std::optional<QString> LocaleController::autoLocale() const
{
    return l10n::autoLanguage(m_system.preferredLocales(), m_system.utcOffsetSeconds());
}

QString LocaleController::languageInForce() const
{
    return l10n::languageInForce(effective(), m_system.preferredLocales());
}

QString LocaleController::currentLanguageName() const
{
    const std::optional<QString> picked = effective();
    const QString inForce = l10n::texts().localeName();
    const QString code = picked ? l10n::languageOf(*picked) : inForce;
    for (const QString &candidate : { code, inForce }) {
        const QString name = l10n::nativeName(candidate);
        if (!name.isEmpty())
            return name;
    }
    return code;
}

void LocaleController::notifyAndApply()
{
    apply();
    Q_EMIT changed();
}

void LocaleController::apply()
{
    const QString language = languageInForce();
    l10n::setCurrentLanguage(language);
    setCoreLanguage(language);
    if (language == m_applied)
        return;
    const bool first = m_applied.isEmpty();
    m_applied = language;
    applyDisplayLocale(language);
    const bool qtPostedChange = installQtTranslation(language);
    applyLayoutDirection(language);
    // Swapping Qt's translation already makes Qt post one LanguageChange to every
    // window; a second one of ours would not be merged with it, so post only
    // when Qt did not (languages without Qt translations).
    if (!first && !qtPostedChange)
        postLanguageChange();
}

bool LocaleController::installQtTranslation(const QString &language)
{
    if (!QCoreApplication::instance())
        return false;
    bool posted = false;
    if (m_qtTranslator) {
        posted = QCoreApplication::removeTranslator(m_qtTranslator.get());
        m_qtTranslator.reset();
    }
    auto translator = std::make_unique<QTranslator>();
    // Debian's qt6-translations-l10n: qtbase_de.qm, qtbase_pt_BR.qm, qtbase_zh_CN.qm…
    if (translator->load(QLocale(language), QStringLiteral("qtbase"), QStringLiteral("_"),
            QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        posted = QCoreApplication::installTranslator(translator.get()) || posted;
        m_qtTranslator = std::move(translator);
    }
    return posted;
}

} // namespace hvt
