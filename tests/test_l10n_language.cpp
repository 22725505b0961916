// The interface-language controller and its views: the stored choice, applying
// a language (catalogue, core language, Qt's texts, layout direction, one
// retranslation of every window) and the list, picker and button.

#include "test_main.h"
#include "l10n/catalogue.h"
#include "l10n/locale_controller.h"
#include "kit/navigator.h"
#include "language/language.h"

#include "i18n.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLibraryInfo>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace hvt;

namespace {

// Counts the retranslations a window and its child receive.
class Counting : public QWidget {
public:
    explicit Counting(QWidget *parent = nullptr)
        : QWidget(parent)
    {
    }
    // Public so that the test can zero the counters after setup and between languages, which makes
    // each comparison about one change.
    int languageChanges = 0;

protected:
    // Counts only LanguageChange, then passes every event on to QWidget. Qt hands a language
    // change from a window down to its children, so a child's counter also shows whether its
    // parent was reached more than once.
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::LanguageChange)
            ++languageChanges;
        QWidget::changeEvent(event);
    }
};

// Stands in for the device's settings, so results don't depend on the machine running the tests.
// Both lambdas capture by value because they outlive this call's arguments.
LocaleController::System fixedSystem(const QStringList &locales, int utcOffset = 3600)
{
    return { [locales] { return locales; }, [utcOffset] { return utcOffset; } };
}

// Searches the whole tree below the list by exact object name and returns null if there is no such
// row. The code "auto" finds the row for the device language.
LanguageTile *row(QWidget *list, const QString &code)
{
    return list->findChild<LanguageTile *>(QStringLiteral("languageRow_") + code);
}

// Returns codes instead of a count, so a failure shows which rows are marked. Cutting the 12
// characters of the prefix turns "languageRow_de" into "de"; an empty result means no row is
// marked.
QStringList selectedRows(QWidget *list)
{
    QStringList codes;
    const auto rows = list->findChildren<LanguageTile *>();
    for (const LanguageTile *tile : rows)
        if (tile->isSelected())
            codes << tile->objectName().mid(int(qstrlen("languageRow_")));
    return codes;
}

} // namespace

class TestL10nLanguage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void choiceIsStoredAndLoaded();
    void failingStoreKeepsChoice();
    void storedUnknownCodeFallsBackToEnglish();
    void applyingSetsCatalogueCoreLanguageAndDirection();
    void loadsQtOwnTexts();
    void oneRetranslationAfterEachChange();
    void listMarksFollowController();
    void pickerClosesAfterStoringChoice();
    void screenTitleFollowsLanguage();

private:
    std::unique_ptr<LocaleController> makeController(const QStringList &locales, int utcOffset = 3600);
    // The caller owns the returned object and wraps it in a unique_ptr at once. A new QSettings on
    // the same path sees what another one in this process has set, so tests can check the store
    // independently of the controller.
    QSettings *openStore() { return new QSettings(m_store, QSettings::IniFormat); }

    // Owns the directory that m_store points into; replacing it deletes the old directory with its
    // settings file.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_store;
};

// Qt Test runs this before each test function, so each one starts with a new directory and no
// stored choice. The path must be set here, before makeController or openStore uses it.
void TestL10nLanguage::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_store = m_dir->filePath(QStringLiteral("preferences.ini"));
}

std::unique_ptr<LocaleController> TestL10nLanguage::makeController(const QStringList &locales, int utcOffset)
{
    // Copied so that the factory lambda keeps its own path and needs no pointer to the test
    // object. Calling makeController twice within one test gives two controllers on the same file,
    // which is how a restart is imitated.
    const QString store = m_store;
    return std::make_unique<LocaleController>(
        [store] { return std::make_unique<QSettings>(store, QSettings::IniFormat); }, fixedSystem(locales, utcOffset));
}

void TestL10nLanguage::choiceIsStoredAndLoaded()
{
    auto controller = makeController({ "en-US" });
    QSignalSpy changed(controller.get(), &LocaleController::changed);
    controller->load();
    // Loading notifies even when nothing is stored, so the choice below brings the count to 2.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(controller->chosen(), std::nullopt);

    controller->choose(QStringLiteral("vi"));
    QCOMPARE(changed.count(), 2);
    QCOMPARE(std::unique_ptr<QSettings>(openStore())->value(LocaleController::settingsKey).toString(), "vi");

    // After a restart the same choice is in force.
    auto restarted = makeController({ "en-US" });
    restarted->load();
    QCOMPARE(restarted->chosen(), std::optional<QString>("vi"));
    QCOMPARE(restarted->languageInForce(), "vi");

    // A deprecated code is stored by its replacement.
    restarted->choose(QStringLiteral("in"));
    QCOMPARE(std::unique_ptr<QSettings>(openStore())->value(LocaleController::settingsKey).toString(), "id");

    // "Use device language" removes the key.
    restarted->choose(std::nullopt);
    QVERIFY(!std::unique_ptr<QSettings>(openStore())->contains(LocaleController::settingsKey));
    auto again = makeController({ "en-US" });
    again->load();
    QCOMPARE(again->chosen(), std::nullopt);
    QCOMPARE(again->languageInForce(), "en");
}

void TestL10nLanguage::failingStoreKeepsChoice()
{
    // The factory returns a null pointer, which stands for a store that can't be opened. The
    // choice must then live in the controller's memory alone.
    LocaleController controller([] { return std::unique_ptr<QSettings>(); }, fixedSystem({ "en-US" }));
    QSignalSpy changed(&controller, &LocaleController::changed);
    controller.choose(QStringLiteral("de"));
    QCOMPARE(controller.languageInForce(), "de");
    controller.load();
    // Loading from a failing store keeps the choice of this run and still notifies.
    QCOMPARE(controller.chosen(), std::optional<QString>("de"));
    // One notification came from choose and one from load.
    QCOMPARE(changed.count(), 2);
}

void TestL10nLanguage::storedUnknownCodeFallsBackToEnglish()
{
    // The temporary QSettings is destroyed at the end of this statement, which writes the value
    // out before the controller loads it.
    std::unique_ptr<QSettings>(openStore())->setValue(LocaleController::settingsKey, QStringLiteral("it"));
    // The device is French on purpose: ending up with "en" below shows that an unknown stored code
    // falls back to English and not to the device's language.
    auto controller = makeController({ "fr-FR" });
    controller->load();
    // The unknown code itself is kept as the choice; only the language in force differs. That is
    // why no row is marked below: "it" has no row, and the automatic row stands for having no
    // choice.
    QCOMPARE(controller->chosen(), std::optional<QString>("it"));
    QCOMPARE(controller->languageInForce(), "en");
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QCOMPARE(controller->currentLanguageName(), QStringLiteral("English"));
    LanguageList list(controller.get());
    QCOMPARE(selectedRows(&list), QStringList());
}

void TestL10nLanguage::applyingSetsCatalogueCoreLanguageAndDirection()
{
    auto controller = makeController({ "en-US" });
    controller->load();
    // The catalogue, the core language and the layout direction are global to the process, so they
    // are read directly here and not through the controller.
    QCOMPARE(l10n::texts().luu(), QStringLiteral("Save"));
    QCOMPARE(coreLanguage(), QStringLiteral("en"));

    controller->choose(QStringLiteral("ar"));
    QCOMPARE(l10n::texts().localeName(), QStringLiteral("ar"));
    QCOMPARE(coreLanguage(), QStringLiteral("ar"));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);

    // Going from Arabic to a left-to-right language shows that the direction is set back, not
    // merely switched once.
    controller->choose(QStringLiteral("pt"));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    QCOMPARE(controller->currentLanguageName(), QStringLiteral("Português"));
}

void TestL10nLanguage::loadsQtOwnTexts()
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // The German file is looked up first because Qt's translations may be installed separately;
    // without it the test is skipped, not failed.
    if (!QFile::exists(dir + QStringLiteral("/qtbase_de.qm")))
        QSKIP("qt6-translations-l10n is not installed");
    auto controller = makeController({ "en-US" });
    controller->load();
    controller->choose(QStringLiteral("de"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
    controller->choose(QStringLiteral("vi"));
    // With no Vietnamese text from Qt, translate returns the source string. Seeing "Cancel" again
    // shows that the German translator was removed and not left active underneath.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
}

void TestL10nLanguage::oneRetranslationAfterEachChange()
{
    auto controller = makeController({ "en-US" });
    controller->load();
    Counting window;
    auto *child = new Counting(&window);
    // Never shown, yet it must be retranslated too, or it would appear later in the old language.
    Counting hidden;
    window.show();
    // Delivers the events left over from load and show, so that they can't be counted against the
    // first language in the loop.
    QCoreApplication::processEvents();
    window.languageChanges = child->languageChanges = hidden.languageChanges = 0;

    // de and fr have Qt translations, vi, th and id none: every kind of swap.
    for (const char *language : { "de", "fr", "vi", "th", "id", "en" }) {
        controller->choose(QString::fromLatin1(language));
        QCOMPARE(window.languageChanges, 0); // one turn of the event loop later
        QCoreApplication::processEvents();
        // The second round catches a retranslation that the first one may have posted; with a
        // single round, a duplicate could go unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(window.languageChanges, 1);
        QCOMPARE(child->languageChanges, 1);
        QCOMPARE(hidden.languageChanges, 1);
        window.languageChanges = child->languageChanges = hidden.languageChanges = 0;
    }

    // Choosing the language already in force retranslates nothing.
    controller->choose(QStringLiteral("en"));
    // The loop ended on "en", and a device set to en-US also resolves to "en". Dropping the
    // explicit choice therefore changes the stored value but not the language in force.
    controller->choose(std::nullopt);
    QCoreApplication::processEvents();
    QCOMPARE(window.languageChanges, 0);
}

void TestL10nLanguage::listMarksFollowController()
{
    auto controller = makeController({ "fr-FR" });
    controller->load();
    LanguageList list(controller.get());
    LanguageTile *automatic = row(&list, QStringLiteral("auto"));
    QVERIFY(automatic);

    QStringList order;
    // findChildren follows the order in which the rows were created, so this compares the sequence
    // as well as the set of codes.
    for (const LanguageTile *tile : list.findChildren<LanguageTile *>())
        order << tile->objectName().mid(int(qstrlen("languageRow_")));
    QCOMPARE(
        order, QStringList({ "auto", "vi", "en", "id", "de", "es", "fr", "pt", "ru", "ar", "th", "zh", "ja", "ko" }));
    QCOMPARE(row(&list, QStringLiteral("en"))->subtitle(), QString());
    QCOMPARE(row(&list, QStringLiteral("de"))->subtitle(), QStringLiteral("German"));

    // Automatic: the first row is marked and names the language in force.
    QCOMPARE(selectedRows(&list), QStringList { "auto" });
    QCOMPARE(automatic->subtitle(), QStringLiteral("Français"));
    // The title is compared with the French texts directly, since the automatic choice puts French
    // in force on this device.
    QCOMPARE(automatic->title(), SFr().followDevice());

    row(&list, QStringLiteral("de"))->click();
    // Checked without running the event loop: marks, subtitle and store must all be up to date
    // when click returns.
    QCOMPARE(selectedRows(&list), QStringList { "de" });
    QCOMPARE(automatic->subtitle(), QString());
    QCOMPARE(std::unique_ptr<QSettings>(openStore())->value(LocaleController::settingsKey).toString(), "de");

    automatic->click();
    QCOMPARE(selectedRows(&list), QStringList { "auto" });
    QVERIFY(!std::unique_ptr<QSettings>(openStore())->contains(LocaleController::settingsKey));
}

// Every opener (the sign-in and lock screens' button, the home title) opens
// the page the menu opens, over a barrier with its shadow, not a bare window.
void TestL10nLanguage::pickerClosesAfterStoringChoice()
{
    auto controller = makeController({ "en-US" });
    controller->load();
    Navigator nav;
    auto *root = new QWidget;
    auto *button = new LanguageButton(controller.get(), root);
    nav.setRootPage(root);
    nav.resize(1000, 700);
    nav.show();
    QCOMPARE(button->objectName(), QStringLiteral("languageButton"));
    QCOMPARE(button->text(), QStringLiteral("English"));
    // Taken after the navigator is shown, so an unchanged count below proves that the picker
    // opened inside it and not as a new top-level window.
    const auto windowsBefore = QApplication::topLevelWidgets().size();

    // Dismissed: nothing is chosen.
    QPointer<LanguageScreen> sheet = showLanguagePicker(button, controller.get());
    QVERIFY(sheet);
    QCOMPARE(nav.depth(), 2);
    QCOMPARE(sheet->window(), &nav);
    QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
    QTest::keyClick(nav.topRoute(), Qt::Key_Escape);
    // Waits, because closing may need turns of the event loop; the QPointer turns null once the
    // page is really deleted.
    QTRY_COMPARE(nav.depth(), 1);
    QCOMPARE(controller->chosen(), std::nullopt);
    QTRY_VERIFY(!sheet); // deleted once closed

    // Narrow or wide, the same page; a choice closes it once it is stored.
    nav.resize(420, 700);
    button->click();
    QCOMPARE(nav.depth(), 2);
    // The button's click returns nothing, so the page is found by its object name.
    sheet = nav.findChild<LanguageScreen *>(QStringLiteral("languagePicker"));
    QVERIFY(sheet);
    bool storedWhenClosed = false;
    // Reads the store at the moment the page is destroyed. Checking only after the test's waits
    // would also pass if the choice were written after closing.
    connect(sheet.data(), &QObject::destroyed, this, [&] {
        storedWhenClosed
            = std::unique_ptr<QSettings>(openStore())->value(LocaleController::settingsKey).toString() == "ja";
    });
    row(sheet, QStringLiteral("ja"))->click();
    QTRY_COMPARE(nav.depth(), 1);
    QTRY_VERIFY(!sheet);
    QVERIFY(storedWhenClosed);
    QCOMPARE(button->text(), QStringLiteral("日本語"));
}

void TestL10nLanguage::screenTitleFollowsLanguage()
{
    auto controller = makeController({ "en-US" });
    controller->load();
    LanguageScreen screen(controller.get());
    // Shown so that the visibility check at the end means something: choosing a language on this
    // page, unlike in the picker, must not close it.
    screen.show();
    auto *title = screen.findChild<QLabel *>(QStringLiteral("languageScreenTitle"));
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Language"));
    controller->choose(QStringLiteral("vi"));
    QCOMPARE(title->text(), QStringLiteral("Language")); // retranslated one turn later
    QTRY_COMPARE(title->text(), QStringLiteral("Ngôn ngữ"));
    QVERIFY(screen.isVisible()); // the page stays open after a choice
}

HVT_TEST_MAIN(TestL10nLanguage)
#include "test_l10n_language.moc"
