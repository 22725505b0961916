// The message catalogue: lookup by locale, the accessor, insertion of values,
// counted texts and the languages' plural rules, the locale rules and the
// feature text tables.

#include "l10n/catalogue.h"
#include "l10n/feature_texts.h"
#include "l10n/group_texts.h"
#include "l10n/locale_rules.h"
#include "l10n/talk_texts.h"
#include "test_main.h"

#include "feature_tables.h"
#include "i18n.h"
#include "policy_parts.h"

#include <QTest>

#include <optional>

using namespace hvt;

// Lets languageInForce carry an optional as a test column, since addColumn and QFETCH store values
// through the meta-type system. An empty optional there means that no language was chosen.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestL10n : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Must run first: nothing has applied a language yet.
    void accessorStartsVietnameseThenFollowsLanguage();
    // Qt Test runs the slots in the order they are declared here, and calls a slot's _data partner
    // first to build its rows. The tests share the process-wide language settings, so moving a
    // declaration can change what a later test starts from.
    void lookupByLocale_data();
    void lookupByLocale();
    void lookupRefusesUnsupportedLocale();
    void valuesAreInsertedInOnePass();
    void valueOrderFollowsLanguage();
    void buildValuesAreWrittenIn();
    void languageInForce_data();
    void languageInForce();
    void languageNamesAndListOrder();
    void pluralRules_data();
    void pluralRules();
    void countedTextsTakeTheirNumbersForm();
    void featureTables();
    void typedAccessorsFillInOnePass();
};

// Works on process-wide state and leaves English current. The catalogue tests below build their
// own language classes (SEn, SVi) or call lookupS, so they don't depend on what this one leaves
// behind.
void TestL10n::accessorStartsVietnameseThenFollowsLanguage()
{
    QCOMPARE(l10n::texts().luu(), QStringLiteral("Lưu"));
    QCOMPARE(l10n::texts().localeName(), QStringLiteral("vi"));
    // Must be a reference, not a copy: the check after the switch then proves that a catalogue
    // handed out earlier stays alive and unchanged.
    const S &before = l10n::texts();
    l10n::setCurrentLanguage(QStringLiteral("en"));
    QCOMPARE(l10n::texts().luu(), QStringLiteral("Save"));
    // A reference taken before the change still reads its own language.
    QCOMPARE(before.luu(), QStringLiteral("Lưu"));
    // An unknown code must neither throw nor leave the accessor without a catalogue: English,
    // current before the call, is still in force after it.
    l10n::setCurrentLanguage(QStringLiteral("xx"));
    QCOMPARE(l10n::texts().localeName(), QStringLiteral("en"));
}

// Each row gives a locale as a system might spell it and the bare code of the catalogue it must
// reach. Together they cover a region, a script, both at once, a withdrawn code, a POSIX name with
// its encoding, and upper case, with both "_" and "-" as separators.
void TestL10n::lookupByLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("localeName");
    QTest::newRow("Brazilian Portuguese") << "pt_BR"
                                          << "pt";
    QTest::newRow("traditional Chinese") << "zh-Hant"
                                         << "zh";
    QTest::newRow("Taiwan Chinese") << "zh-Hant-TW"
                                    << "zh";
    // "in" is the withdrawn ISO 639 code for Indonesian, which some systems still report; it must
    // lead to the catalogue named "id".
    QTest::newRow("deprecated Indonesian") << "in"
                                           << "id";
    QTest::newRow("POSIX name") << "vi_VN.UTF-8"
                                << "vi";
    QTest::newRow("upper-case language") << "AR"
                                         << "ar";
    QTest::newRow("English") << "en-US"
                             << "en";
}

void TestL10n::lookupByLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, localeName);
    const auto catalogue = lookupS(locale);
    QVERIFY(catalogue);
    QCOMPARE(catalogue->localeName(), localeName);
    // The name alone would not show which class was built, so the Portuguese and Indonesian rows
    // also check the concrete type.
    if (localeName == QLatin1String("pt"))
        QVERIFY(dynamic_cast<const SPt *>(catalogue.get()));
    if (localeName == QLatin1String("id"))
        QVERIFY(dynamic_cast<const SId *>(catalogue.get()));
    // isSupported and lookupS must agree on each locale: what one accepts, the other must load.
    // The next test checks the refusing side.
    QVERIFY(l10n::isSupported(locale));
}

void TestL10n::lookupRefusesUnsupportedLocale()
{
    // A real language without a catalogue, the C locale and an empty name: none of them may
    // quietly fall back to a default here. Falling back is the job of languageInForce, not of the
    // lookup.
    for (const QString &locale : { QStringLiteral("it_IT"), QStringLiteral("C"), QString() }) {
        QVERIFY(!l10n::isSupported(locale));
        // QFAIL returns from the test when nothing is thrown. An exception of another type is not
        // caught here and fails the run as well.
        try {
            lookupS(locale);
            QFAIL("an unsupported locale gave a catalogue");
        } catch (const std::invalid_argument &e) {
            // Only the start of the message is fixed, with the refused locale quoted as it was
            // given; the wording after it may change freely.
            const QString expected = QStringLiteral("S.delegate failed to load unsupported locale \"%1\"").arg(locale);
            QVERIFY2(QString::fromUtf8(e.what()).startsWith(expected), e.what());
        }
    }
}

void TestL10n::valuesAreInsertedInOnePass()
{
    const SEn en;
    QCOMPARE(en.chuaLuuDuoc(QStringLiteral("timeout")), QStringLiteral("Could not save: timeout"));
    // A value that looks like a placeholder is not filled in again.
    QCOMPARE(en.chuyenMayHoi(QStringLiteral("{2}"), QStringLiteral("Lan")),
        QStringLiteral("Move {2} to Lan? The device keeps its own rules."));
    // The mirror of the case above, so both filling orders are covered. Filling {1} and then {2}
    // in separate passes would make the first text "Move Lan to Lan"; filling {2} and then {1}
    // would make this one "Move PC to PC".
    QCOMPARE(en.chuyenMayHoi(QStringLiteral("PC"), QStringLiteral("{1}")),
        QStringLiteral("Move PC to {1}? The device keeps its own rules."));
    QCOMPARE(en.pinWrong(3), QStringLiteral("Wrong PIN. 3 tries left."));
    QCOMPARE(en.loi(-1), QStringLiteral("Error -1"));
    // Numbers go in as plain digits, without a thousands separator, and a zero is written out
    // rather than left empty.
    QCOMPARE(en.chanGioiHan(1234567, 0), QStringLiteral("1234567 blocked · 0 limited"));
    // The time is a count of minutes since midnight: 7 * 60 + 5 = 425 is written 07:05, with both
    // parts padded to two digits.
    QCOMPARE(en.tu(TimeOfDayMin { 7 * 60 + 5 }), QStringLiteral("From 07:05"));
    // 1439, the last minute of a day.
    QCOMPARE(en.den(TimeOfDayMin { 23 * 60 + 59 }), QStringLiteral("To 23:59"));
    // An empty second value leaves nothing after the first.
    QCOMPARE(en.ngayThuong(QStringLiteral("2 h"), QString()), QStringLiteral("• Weekdays: 2 h"));
    // Texts can be nested: the finished text of coThem goes into duoc as its second value.
    QCOMPARE(en.duoc(QStringLiteral("1 h"), en.coThem(QStringLiteral("15 min"))),
        QStringLiteral("allowed 1 h (incl. 15 min extra)"));
    // The leading space belongs to the text and must survive generation.
    QCOMPARE(SVi().ban(), QStringLiteral(" (bạn)"));
}

// Callers pass the values in one fixed order, and each language's text decides where they appear.
// For the same date, log and device, English shows log, device, date; Vietnamese date, log,
// device; Russian device, log, date.
void TestL10n::valueOrderFollowsLanguage()
{
    const SEn en;
    const SVi vi;
    // The date comes written (kit/formatters: dayMonth); the texts place it.
    QCOMPARE(en.ngayKhongCoNhatKy(QStringLiteral("7/3"), en.truyCapWeb(), QStringLiteral("Laptop")),
        QStringLiteral("No web log on Laptop for 7/3"));
    QCOMPARE(vi.ngayKhongCoNhatKy(QStringLiteral("7/3"), vi.truyCapWeb(), QStringLiteral("Laptop")),
        QStringLiteral("Ngày 7/3 không có nhật ký truy cập web trên Laptop"));
    QCOMPARE(en.khongCoAnhNgay(QStringLiteral("7/3")), QStringLiteral("No screenshots for 7/3"));
    QCOMPARE(vi.khongCoAnhNgay(QStringLiteral("7/3")), QStringLiteral("Không có ảnh ngày 7/3"));
    // The log name is given as "{1}" to check the single pass again, in a text that shows its
    // values in reverse order.
    QCOMPARE(SRu().ngayKhongCoNhatKy(QStringLiteral("25.12"), QStringLiteral("{1}"), QStringLiteral("Tab")),
        QStringLiteral("На устройстве Tab нет журнала {1} за 25.12"));
    QCOMPARE(vi.soVoiTuanTruoc(QStringLiteral("▲"), 12), QStringLiteral("▲ 12% so với tuần trước"));
}

void TestL10n::buildValuesAreWrittenIn()
{
    const SEn en;
    // A build value is put into the text when the tables are generated, so the accessor takes no
    // argument for it. A brace left in the result would mean a placeholder that was never filled.
    QVERIFY(en.viDuYoutubeCom().startsWith(QStringLiteral("e.g. ")));
    QVERIFY(!en.viDuYoutubeCom().contains(QLatin1Char('{')));
    // This text mixes both kinds of value: the code and the time are passed at run time, while the
    // download address is written in at build time. Only "http" is checked, so the address itself
    // may change with the build.
    const QString message = en.loiNhanMaLienKet(QStringLiteral("12345678"), QStringLiteral("18:30"));
    QVERIFY(message.startsWith(QStringLiteral("Halvren Tavilo link code: 12345678\n")));
    QVERIFY(message.contains(QStringLiteral("(expires at 18:30).\nDownload: http")));
    // The child's-computer steps name the page without its scheme.
    QVERIFY(!en.n1TrenMayCuaCon().contains(QStringLiteral("://")));
    QVERIFY(!en.n1TrenMayCuaCon().contains(QLatin1Char('{')));
}

// A row holds the preferred locales in order, the offset from UTC in seconds, the user's choice if
// any, and the language that must result.
void TestL10n::languageInForce_data()
{
    QTest::addColumn<QStringList>("preferred");
    QTest::addColumn<int>("offset");
    QTest::addColumn<std::optional<QString>>("chosen");
    QTest::addColumn<QString>("expected");
    const std::optional<QString> automatic;
    const int ict = 7 * 3600;
    const int cet = 3600;
    // At UTC+7 a first preference for English gives Vietnamese, and so does an unsupported first
    // language such as Italian or C. French and Chinese keep their own language there.
    QTest::newRow("English at UTC+7") << QStringList { "en-US" } << ict << automatic << "vi";
    QTest::newRow("English at UTC+1") << QStringList { "en-US" } << cet << automatic << "en";
    // 25200 + 1800 = 27000 seconds: half an hour off is no longer UTC+7, so the match is exact and
    // not a range.
    QTest::newRow("English at UTC+7:30") << QStringList { "en-US" } << ict + 1800 << automatic << "en";
    QTest::newRow("French at UTC+7") << QStringList { "fr-FR" } << ict << automatic << "fr";
    // Away from UTC+7 an unsupported language is skipped and the next supported one in the list is
    // taken.
    QTest::newRow("Italian then German") << QStringList { "it-IT", "de-DE" } << cet << automatic << "de";
    QTest::newRow("Italian at UTC+7") << QStringList { "it-IT", "de-DE" } << ict << automatic << "vi";
    // Not Arabic: an unsupported language must not turn the interface right-to-left.
    QTest::newRow("Italian alone") << QStringList { "it-IT" } << cet << automatic << "en";
    QTest::newRow("C locale") << QStringList { "C" } << cet << automatic << "en";
    QTest::newRow("C locale at UTC+7") << QStringList { "C" } << ict << automatic << "vi";
    QTest::newRow("no locale") << QStringList {} << 0 << automatic << "en";
    // The region VN counts even on a later English entry, at another offset, and ahead of German,
    // which is supported and comes first.
    QTest::newRow("English in Vietnam") << QStringList { "de-DE", "en-VN" } << cet << automatic << "vi";
    // Vietnamese anywhere in the list wins over a supported language before it.
    QTest::newRow("Vietnamese second") << QStringList { "fr", "vi" } << cet << automatic << "vi";
    QTest::newRow("Brazilian Portuguese") << QStringList { "pt-BR", "pt" } << cet << automatic << "pt";
    QTest::newRow("traditional Chinese") << QStringList { "zh-Hant-TW" } << ict << automatic << "zh";
    QTest::newRow("deprecated Indonesian") << QStringList { "in_ID" } << cet << automatic << "id";
    QTest::newRow("Arabic asked for") << QStringList { "ar-EG" } << cet << automatic << "ar";
    QTest::newRow("chosen wins") << QStringList { "vi-VN" } << ict << std::optional<QString>("ja") << "ja";
    // A chosen code is normalised like a system locale, so a stored "in" still selects Indonesian.
    QTest::newRow("chosen deprecated code") << QStringList { "en" } << cet << std::optional<QString>("in") << "id";
    // An unsupported choice falls back to English and not to the preferred German: a choice, even
    // a useless one, switches the automatic rules off.
    QTest::newRow("chosen unsupported") << QStringList { "de" } << cet << std::optional<QString>("xx") << "en";
}

void TestL10n::languageInForce()
{
    QFETCH(QStringList, preferred);
    QFETCH(int, offset);
    QFETCH(std::optional<QString>, chosen);
    QFETCH(QString, expected);
    // autoLanguage is asked only when nothing was chosen. Its answer then goes through
    // languageInForce just as a choice would, so the rows test the two functions as a pair.
    const auto given = chosen ? chosen : l10n::autoLanguage(preferred, offset);
    QCOMPARE(l10n::languageInForce(given, preferred), expected);
}

void TestL10n::languageNamesAndListOrder()
{
    // Vietnamese and English lead, and the rest do not follow the order of their codes: "ar" comes
    // after "ru". A new language needs its place in this list.
    QCOMPARE(l10n::languageListOrder(),
        QStringList({ "vi", "en", "id", "de", "es", "fr", "pt", "ru", "ar", "th", "zh", "ja", "ko" }));
    QCOMPARE(l10n::nativeName(QStringLiteral("vi")), QStringLiteral("Tiếng Việt"));
    QCOMPARE(l10n::englishName(QStringLiteral("ar")), QStringLiteral("Arabic"));
    // A code without a catalogue gives an empty name rather than an error.
    QCOMPARE(l10n::nativeName(QStringLiteral("it")), QString());
    // A code without a name sorts by the code itself.
    QVERIFY(l10n::nativeNameLess(QStringLiteral("en"), QStringLiteral("it")));
    QVERIFY(l10n::nativeNameLess(QStringLiteral("it"), QStringLiteral("ru")));
}

// numbers[i] must take the form forms[i], so the two lists of a row need the same length.
void TestL10n::pluralRules_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QList<qint64>>("numbers");
    QTest::addColumn<QStringList>("forms");
    // -1 takes "one": the sign is ignored when the form is chosen.
    QTest::newRow("en") << "en" << QList<qint64> { 0, 1, 2, 11, 21, -1 }
                        << QStringList { "other", "one", "other", "other", "other", "one" };
    QTest::newRow("de") << "de" << QList<qint64> { 1, 0, 5 } << QStringList { "one", "other", "other" };
    // French and Brazilian Portuguese count 0 as singular; a whole million takes "de".
    QTest::newRow("fr") << "fr" << QList<qint64> { 0, 1, 2, 1000000, 3000000, 1000001 }
                        << QStringList { "one", "one", "other", "many", "many", "other" };
    QTest::newRow("pt") << "pt" << QList<qint64> { 0, 1, 2, 1000000 } << QStringList { "one", "one", "other", "many" };
    QTest::newRow("es") << "es" << QList<qint64> { 0, 1, 2, 1000000 }
                        << QStringList { "other", "one", "other", "many" };
    // The last digits decide in Russian: 1, 21 and 101 take "one", 2, 4 and 22 take "few". Numbers
    // ending in 11 to 14 are the exception and take "many", so 111 differs from 101 and 112 from
    // 22.
    QTest::newRow("ru") << "ru" << QList<qint64> { 1, 21, 101, 2, 4, 22, 0, 5, 11, 12, 14, 111, 112, 1000 }
                        << QStringList { "one", "one", "one", "few", "few", "few", "many", "many", "many", "many",
                               "many", "many", "many", "many" };
    // Arabic looks at the last two digits: 103 counts as 3 and takes "few", 111 counts as 11 and
    // takes "many". "one" and "two" are for exactly 1 and 2, so 101 and 102 take "other", as 100
    // does.
    QTest::newRow("ar") << "ar" << QList<qint64> { 0, 1, 2, 3, 10, 103, 11, 99, 111, 100, 101, 102 }
                        << QStringList { "zero", "one", "two", "few", "few", "few", "many", "many", "many", "other",
                               "other", "other" };
    // These languages have a single form, so 0, 1 and 2 must all give "other".
    for (const char *code : { "ja", "ko", "zh", "th", "vi", "id" })
        QTest::newRow(code) << code << QList<qint64> { 0, 1, 2 } << QStringList { "other", "other", "other" };
}

void TestL10n::pluralRules()
{
    QFETCH(QString, language);
    QFETCH(QList<qint64>, numbers);
    QFETCH(QStringList, forms);
    const int index = l10n::languageIndex(language);
    QVERIFY(index >= 0);
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        const int form = l10n::pluralForm(index, numbers[i]);
        // A form is an index into the language's own list of forms, so its range is checked before
        // formName uses it.
        QVERIFY(form >= 0 && form < l10n::formCount(index));
        // The number is added to both sides only so that a failure shows which number took the
        // wrong form.
        QCOMPARE(QString::fromLatin1(l10n::formName(index, form)) + u' ' + QString::number(numbers[i]),
            forms[i] + u' ' + QString::number(numbers[i]));
    }
}

void TestL10n::countedTextsTakeTheirNumbersForm()
{
    QCOMPARE(SEn().pinWrong(1), QStringLiteral("Wrong PIN. 1 try left."));
    QCOMPARE(SEn().pinWrong(3), QStringLiteral("Wrong PIN. 3 tries left."));
    // A counted text may hold other values too; only the number picks the form.
    QCOMPARE(SEn().coMay(QStringLiteral("An"), 1), QStringLiteral("An has 1 device"));
    const SRu ru;
    QCOMPARE(ru.pinWrong(1), QStringLiteral("Неверный PIN-код. Осталась 1 попытка."));
    QCOMPARE(ru.pinWrong(2), QStringLiteral("Неверный PIN-код. Осталось 2 попытки."));
    QCOMPARE(ru.pinWrong(5), QStringLiteral("Неверный PIN-код. Осталось 5 попыток."));
    // 21 takes the same form as 1, so the Russian "one" text has to show the number and cannot
    // spell out "one".
    QCOMPARE(ru.pinWrong(21), QStringLiteral("Неверный PIN-код. Осталась 21 попытка."));
    // Arabic spells one and two out and agrees the noun with the rest.
    const SAr ar;
    QCOMPARE(ar.lan2(1), QStringLiteral("زيارة واحدة"));
    QCOMPARE(ar.lan2(2), QStringLiteral("زيارتان"));
    // A text that begins with its number says it reads right to left, and the
    // number stands apart from the words.
    QCOMPARE(ar.lan2(3), QStringLiteral("\u200F\u20683\u2069 زيارات"));
    // 11 takes the form "many" and 100 the form "other"; the noun is spelled alike in both, but
    // each form has to carry the marks itself.
    QCOMPARE(ar.lan2(11), QStringLiteral("\u200F\u206811\u2069 زيارة"));
    QCOMPARE(ar.lan2(100), QStringLiteral("\u200F\u2068100\u2069 زيارة"));
    // A language with one form shows the number in it whatever it is.
    QCOMPARE(SJa().pinWrong(1), QStringLiteral("PINが違います。あと1回入力できます。"));
}

// Feature texts are found by a key at run time and filled with named values given as strings,
// unlike the catalogue's typed methods. Even the count arrives as text and has to be read as a
// number before a form can be picked.
void TestL10n::featureTables()
{
    const l10n::FeatureTableData &group = feature_text::groupTable();
    const FeatureArgs three = { { QStringLiteral("n"), QStringLiteral("3") } };
    QCOMPARE(l10n::featureText(group, u"grp.people", three, QStringLiteral("en")), QStringLiteral("3 people"));
    // The count picks the form, in the language's own rules.
    QCOMPARE(
        l10n::featureText(group, u"grp.people", { { QStringLiteral("n"), QStringLiteral("1") } }, QStringLiteral("en")),
        QStringLiteral("1 person"));
    // The Arabic dual says "two people" in one word, so the value n is accepted but not shown.
    QCOMPARE(
        l10n::featureText(group, u"grp.people", { { QStringLiteral("n"), QStringLiteral("2") } }, QStringLiteral("ar")),
        QStringLiteral("شخصان"));
    QCOMPARE(
        l10n::featureText(group, u"grp.people", { { QStringLiteral("n"), QStringLiteral("5") } }, QStringLiteral("ru")),
        QStringLiteral("5 человек"));
    // Without a number (or with one that is none) the general form stays, placeholder and all.
    QCOMPARE(l10n::featureText(group, u"grp.people", {}, QStringLiteral("en")), QStringLiteral("{n} people"));
    // A count that is no number still replaces its placeholder; it only fails to pick a form.
    QCOMPARE(l10n::featureText(
                 group, u"grp.people", { { QStringLiteral("n"), QStringLiteral("many") } }, QStringLiteral("en")),
        QStringLiteral("many people"));
    // A language without texts reads English; a key no table has reads as itself.
    QCOMPARE(l10n::featureText(group, u"grp.people", three, QStringLiteral("xx")), QStringLiteral("3 people"));
    // German does have this table, so a missing key is not looked for in another language's texts:
    // the key itself comes back.
    QCOMPARE(l10n::featureText(group, u"grp.nothing", three, QStringLiteral("de")), QStringLiteral("grp.nothing"));
    // One pass per entry, in order: an earlier value holding a later placeholder is filled too.
    QCOMPARE(
        l10n::featureText(group, u"gcall.incoming",
            { { QStringLiteral("by"), QStringLiteral("{group}") }, { QStringLiteral("group"), QStringLiteral("G") } },
            QStringLiteral("en")),
        QStringLiteral("G is calling the group “G”"));

    // The keyed lookups read the core language.
    setCoreLanguage(QStringLiteral("de"));
    // pk and gk take no language argument, so setCoreLanguage alone decides what they return. The
    // count still picks the German singular in the next check.
    QCOMPARE(pk(QStringLiteral("qb.internet")), QStringLiteral("Internet blockieren"));
    QCOMPARE(
        gk(QStringLiteral("grp.people"), { { QStringLiteral("n"), QStringLiteral("1") } }), QStringLiteral("1 Person"));
    // The core language is process-wide; English is put back for whatever runs next.
    setCoreLanguage(QStringLiteral("en"));
    QVERIFY(l10n::hasFeatureKey(group, u"grp.people"));
    // Only a whole key matches, not the beginning of one.
    QVERIFY(!l10n::hasFeatureKey(group, u"grp.peopl"));
    const FeatureTable view = l10n::featureTableView(group);
    // The view has an entry for each language and holds the general form with its placeholder
    // unfilled, so a reader of it has to insert the values itself.
    QCOMPARE(view.size(), l10n::languageCount());
    QCOMPARE(view.value(QStringLiteral("vi")).value(QStringLiteral("grp.people")), QStringLiteral("{n} người"));
}

// The typed accessors read the core language and fill all values in one pass. featureText above
// works differently: it goes through its values one after another, so there a value can be filled
// again.
void TestL10n::typedAccessorsFillInOnePass()
{
    setCoreLanguage(QStringLiteral("en"));
    // Values never become placeholders of their own: a child named "{device}" stays so.
    QCOMPARE(feature_text::talk::qbOnDevice(QStringLiteral("{device}"), QStringLiteral("Tab")),
        QStringLiteral("Applies only to “Tab”. {device}’s other devices are not blocked."));
    QCOMPARE(feature_text::group::grpPeople(1), QStringLiteral("1 person"));
    QCOMPARE(feature_text::group::grpPeople(2), QStringLiteral("2 people"));
    setCoreLanguage(QStringLiteral("ru"));
    // 2 takes the Russian form "few", hence "дня"; the typed accessors follow the same plural
    // rules as the catalogue.
    QCOMPARE(feature_text::kit::updatedDays(2), QStringLiteral("Обновлено 2 дня назад"));
    setCoreLanguage(QStringLiteral("en"));
}

// The class with Q_OBJECT is defined in this source file, so the moc output has to be included
// after it.
HVT_TEST_GUILESS_MAIN(TestL10n)
#include "test_l10n.moc"
