#pragma once

// The interface language: the user's choice, kept on the computer, or the
// automatic choice from the computer's languages. Applying a language puts its
// catalogue in force (l10n::texts()), sets the core language, gives Qt's widgets
// the language's locale (l10n::displayLocale), loads Qt's own control texts,
// mirrors the layout for Arabic and, after a change, delivers one
// QEvent::LanguageChange to every window on the next turn of the event loop.
// Views retranslate in changeEvent(); views that list languages follow changed().

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QSettings;
class QTranslator;

namespace hvt {

class LocaleController : public QObject {
    Q_OBJECT
public:
    // The preferences key that holds the chosen language code; no key means automatic.
    static const QString settingsKey;

    // What the computer reports; tests give fixed values.
    struct System {
        std::function<QStringList()> preferredLocales;
        std::function<int()> utcOffsetSeconds;
        static System current();
    };
    // Opens the preferences store; null, or a store whose status() is an error,
    // counts as a failure of the store.
    using PreferencesOpener = std::function<std::unique_ptr<QSettings>()>;

    LocaleController(PreferencesOpener preferences, System system, QObject *parent = nullptr);
    ~LocaleController() override;

    // The one controller of the process, made on first use with the user's
    // preferences and the computer's languages.
    static LocaleController *instance();
    static std::unique_ptr<QSettings> openDefaultPreferences();

    // Reads the stored choice. A failing store keeps the current choice.
    // Notifies in every case.
    void load();
    // Sets the choice (none = automatic), applies and notifies at once, then
    // stores it. A failing store keeps the choice for this run only.
    void choose(const std::optional<QString> &language);

    // The chosen language code exactly as picked or stored; none when automatic.
    const std::optional<QString> &chosen() const { return m_chosen; }
    // chosen(), else the automatic choice; none leaves it to the computer's languages.
    std::optional<QString> effective() const;
    // "vi" by the Vietnamese rule, else none.
    std::optional<QString> autoLocale() const;
    // One of the thirteen codes: what the interface shows.
    QString languageInForce() const;
    // The native name of the chosen or automatic language, for the language
    // button and the automatic row.
    QString currentLanguageName() const;

Q_SIGNALS:
    void changed();

private:
    void apply();
    bool installQtTranslation(const QString &language);
    void notifyAndApply();

    PreferencesOpener m_openPreferences;
    System m_system;
    std::optional<QString> m_chosen;
    QString m_applied; // empty until the first language is applied
    std::unique_ptr<QTranslator> m_qtTranslator;
};

} // namespace hvt
