// Core texts, the app catalogue, site grouping and web-filter blocking.
#include "../bench/blocking_by_scan.h"
#include "build_config.h"
#include "catalog.h"
#include "i18n.h"
#include "pinning.h"
#include "policy.h"
#include "presets.h"
#include "sites.h"
#include "test_main.h"
#include "web_categories.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace hvt;

namespace {

// The texts checked in every language. The list is kept by hand: a key added to the core texts is
// covered only once it is entered here too.
const QStringList coreKeys = { "min", "hour", "hourMin", "preset.bedtime", "preset.homework", "cat.adult",
    "cat.gambling", "cat.online_games", "cat.social", "cat.proxy", "cat.video", "app.opera", "app.vpn_apps" };

// Collects the {name} marks of a text, for example "{h}" and "{m}". They are sorted because a
// translation may put them in another order, and repeats are kept, so a mark used twice must be
// used twice in both texts.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("\\{[a-z]+\\}"));
    QStringList out;
    for (auto it = re.globalMatch(text); it.hasNext();)
        out.append(it.next().captured());
    out.sort();
    return out;
}

// A policy with the web filter on and everything not named here left at its default. With the
// custom level and no categories, what is blocked by name comes from the block list alone, which
// makes single rules easy to test.
Policy webPolicy(WebFilterLevel level, QStringList block = {}, QStringList allow = {})
{
    Policy p;
    p.web.enabled = true;
    p.web.level = level;
    p.web.blockList = std::move(block);
    p.web.allowList = std::move(allow);
    return p;
}

// Puts a prefix before the service's own domain, so own("api.") is a name below it. Taking the
// domain from serviceDomain() keeps the tests right when the configured domain changes.
QString own(const char *prefix = "")
{
    return QString::fromLatin1(prefix) + serviceDomain();
}

} // namespace

// Lets TextParams travel through a QTest data column. The macro has to stand outside any namespace
// and before the first use of the type in addColumn or QFETCH.
Q_DECLARE_METATYPE(hvt::TextParams)

class TestCoreCatalogs : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this after each test function and each data row. The core language is
    // process-wide and many tests change it, so without this the outcome of a test would depend on
    // the one before.
    void cleanup() { setCoreLanguage(QStringLiteral("en")); }

    // core texts
    void setCoreLanguageNormalises_data();
    void setCoreLanguageNormalises();
    void everyLanguageHasEveryKeyWithEnglishPlaceholders();
    void ctSubstitutes_data();
    void ctSubstitutes();

    // app catalogue
    void builtInAppsMatchTheTable();
    void nameComesFromCoreTextsThenStoredName();
    void customAppWinsInFindApp();
    void knownAppFromJson();
    void knownAppFromJsonRejectsWrongTypes();
    void knownAppJsonRoundTripKeepsKeyOrder();
    void prettyProcessName_data();
    void prettyProcessName();
    void appDisplayName_data();
    void appDisplayName();
    void isShellProcess_data();
    void isShellProcess();

    // sites
    void siteKey_data();
    void siteKey();
    void backgroundSetHoldsRegistrableNames();
    void isBackgroundDomain_data();
    void isBackgroundDomain();
    void groupSitesMergesDomainsAndDropsBackground();
    void sessions_data();
    void sessions();
    void groupSitesHoldsTheSumInRange_data();
    void groupSitesHoldsTheSumInRange();
    void hhmmOfMinute_data();
    void hhmmOfMinute();

    // web filter
    void categoriesMatchTheTable();
    void normalizeDomain_data();
    void normalizeDomain();
    void domainMatches_data();
    void domainMatches();
    void categoriesForLevel();
    void blockedDomainsByPolicy();
    void isDomainBlockedCases_data();
    void isDomainBlockedCases();
    void indexedLookupAgreesWithScan();

    // age presets
    void presetBands_data();
    void presetBands();
    void presetCommonValuesAndWireForm();
};

// ---- core texts ----

void TestCoreCatalogs::setCoreLanguageNormalises_data()
{
    // A locale is cut to its language part and lowercased: "pt_BR" and "zh-Hant" show both
    // separators. A language that has no texts, and an empty locale, end up as English.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("region") << "pt_BR"
                            << "pt";
    QTest::newRow("script") << "zh-Hant"
                            << "zh";
    QTest::newRow("capitals") << "VI"
                              << "vi";
    QTest::newRow("arabic") << "ar_EG"
                            << "ar";
    QTest::newRow("unknown") << "xx"
                             << "en";
    QTest::newRow("empty") << ""
                           << "en";
    QTest::newRow("leading separator") << "_en"
                                       << "en";
}

void TestCoreCatalogs::setCoreLanguageNormalises()
{
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    setCoreLanguage(QStringLiteral("ko")); // a value the expected result never is
    setCoreLanguage(locale);
    QCOMPARE(coreLanguage(), expected);
}

void TestCoreCatalogs::everyLanguageHasEveryKeyWithEnglishPlaceholders()
{
    // The order is compared as well as the content, so adding or moving a language means a change
    // here.
    QCOMPARE(
        coreLanguages(), QStringList({ "vi", "en", "zh", "ja", "ko", "th", "id", "es", "fr", "de", "pt", "ru", "ar" }));
    // Taken before the loop switches languages, since ct() answers in the language current at the
    // time of the call.
    QHash<QString, QString> english;
    for (const QString &key : coreKeys)
        english.insert(key, ct(key));
    for (const QString &lang : coreLanguages()) {
        setCoreLanguage(lang);
        for (const QString &key : coreKeys) {
            const QString text = ct(key);
            // ct() gives back the key itself when it finds no text, so a result equal to the key
            // means the entry is lacking.
            QVERIFY2(text != key, qPrintable(lang + " lacks " + key));
            // A translation that dropped or misspelt a mark would show a raw "{n}" or lose the
            // number.
            QCOMPARE(placeholders(text), placeholders(english[key]));
        }
    }
}

void TestCoreCatalogs::ctSubstitutes_data()
{
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("key");
    QTest::addColumn<TextParams>("params");
    QTest::addColumn<QString>("expected");
    QTest::newRow("vi minutes") << "vi"
                                << "min" << TextParams { { "n", 5 } } << QString::fromUtf8("5 phút");
    QTest::newRow("en minutes") << "en"
                                << "min" << TextParams { { "n", 5 } } << "5 min";
    QTest::newRow("hours and minutes") << "en"
                                       << "hourMin" << TextParams { { "h", 2 }, { "m", 5 } } << "2 h 5 min";
    // Begun by a right-to-left mark, as every Arabic text that begins with a
    // value, and the value in an isolate of its own.
    QTest::newRow("arabic keeps ascii digits")
        << "ar"
        << "hour" << TextParams { { "h", 3 } } << QString::fromUtf8("\u200F\u20683\u2069 س");
    // An unknown key is returned as it is, even in a language that has texts.
    QTest::newRow("unknown key") << "de"
                                 << "app.roblox" << TextParams {} << "app.roblox";
    // A mark with no value stays visible in the result instead of becoming empty.
    QTest::newRow("placeholder without entry") << "en"
                                               << "min" << TextParams {} << "{n} min";
    // An entry the text has no mark for is passed over, and the next one is still applied.
    QTest::newRow("entry without placeholder") << "en"
                                               << "min" << TextParams { { "x", 1 }, { "n", 7 } } << "7 min";
    // Entries are applied one after another to the whole text. "{n} min" first becomes "{h} min",
    // and the second entry then finds that {h} and makes it "3 min".
    QTest::newRow("later entry fills earlier value") << "en"
                                                     << "min" << TextParams { { "n", "{h}" }, { "h", 3 } } << "3 min";
    // The same two entries the other way round: {h} is looked for before it exists, so the "{h}"
    // brought in by n stays as it is.
    QTest::newRow("earlier entry does not fill later value")
        << "en"
        << "min" << TextParams { { "h", 3 }, { "n", "{h}" } } << "{h} min";
}

void TestCoreCatalogs::ctSubstitutes()
{
    QFETCH(QString, lang);
    QFETCH(QString, key);
    QFETCH(TextParams, params);
    QFETCH(QString, expected);
    setCoreLanguage(lang);
    QCOMPARE(ct(key, params), expected);
}

// ---- app catalogue ----

void TestCoreCatalogs::builtInAppsMatchTheTable()
{
    // The table holds only the number of names in each list. It catches an entry lost or added by
    // accident without repeating the whole catalogue.
    struct Row {
        const char *id;
        bool game, browser;
        int win, android, mac, domains;
    };
    // Rows stand in catalogue order, because they are compared by index. The first one reads:
    // roblox, a game, not an unfiltered browser, 3 Windows processes, 1 Android package, 3 Mac
    // apps and 2 domains.
    const Row rows[] = { { "roblox", 1, 0, 3, 1, 3, 2 }, { "minecraft", 1, 0, 3, 1, 2, 0 },
        { "discord", 0, 0, 1, 1, 1, 3 }, { "among_us", 1, 0, 1, 1, 1, 0 }, { "lien_quan", 1, 0, 0, 1, 0, 0 },
        { "free_fire", 1, 0, 0, 2, 0, 0 }, { "pubg", 1, 0, 2, 2, 0, 0 }, { "lol", 1, 0, 3, 0, 2, 0 },
        { "valorant", 1, 0, 2, 0, 0, 0 }, { "fc_online", 1, 0, 2, 1, 0, 0 }, { "genshin", 1, 0, 2, 1, 1, 0 },
        { "fortnite", 1, 0, 2, 0, 1, 0 }, { "cs2", 1, 0, 1, 0, 1, 0 }, { "dota2", 1, 0, 1, 0, 1, 0 },
        { "steam", 1, 0, 2, 0, 1, 2 }, { "epic", 1, 0, 1, 0, 1, 0 }, { "tiktok", 0, 0, 1, 2, 1, 2 },
        { "youtube", 0, 0, 0, 2, 0, 6 }, { "facebook", 0, 0, 0, 2, 0, 2 }, { "zalo", 0, 0, 1, 1, 1, 2 },
        { "tor", 0, 1, 1, 1, 1, 1 }, { "opera", 0, 1, 2, 3, 2, 0 }, { "brave", 0, 1, 1, 1, 1, 0 },
        { "uc_browser", 0, 1, 1, 2, 0, 0 }, { "vpn_apps", 0, 1, 9, 7, 10, 4 } };
    const auto &apps = builtInApps();
    // Comes before the loop, which indexes rows by the catalogue's size and would otherwise read
    // past the table's end.
    QCOMPARE(apps.size(), qsizetype(std::size(rows)));
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const KnownApp &a = apps[i];
        const Row &r = rows[i];
        QCOMPARE(a.id, QString::fromLatin1(r.id));
        QCOMPARE(a.isGame, r.game);
        QCOMPARE(a.isUnfilteredBrowser, r.browser);
        QCOMPARE(int(a.windowsProcesses.size()), r.win);
        QCOMPARE(int(a.androidPackages.size()), r.android);
        QCOMPARE(int(a.macApps.size()), r.mac);
        QCOMPARE(int(a.domains.size()), r.domains);
        // Catalogue domains must be stored in normal form already, so normalising one has to leave
        // it unchanged.
        for (const QString &d : a.domains)
            QCOMPARE(hvt::normalizeDomain(d), d);
    }
    // Counts can't notice a wrong name, so a few names are checked directly. Index 24 is vpn_apps,
    // the last row.
    QCOMPARE(apps[0].windowsProcesses,
        QStringList({ "RobloxPlayerBeta.exe", "RobloxPlayerLauncher.exe", "Windows10Universal.exe" }));
    QVERIFY(apps[24].windowsProcesses.contains("ultrasurf.exe"));
    QVERIFY(apps[24].macApps.contains("Tunnelblick.app"));
}

void TestCoreCatalogs::nameComesFromCoreTextsThenStoredName()
{
    setCoreLanguage("en");
    // A core text exists for this id, so name() follows the language, while storedName keeps the
    // fixed text of the catalogue.
    QCOMPARE(findApp("opera")->name(), QStringLiteral("Opera / Opera GX (built-in VPN)"));
    QCOMPARE(findApp("opera")->storedName, QString::fromUtf8("Opera / Opera GX (có VPN dựng sẵn)"));
    // No core text exists for this id, so the stored name is shown.
    QCOMPARE(findApp("roblox")->name(), QStringLiteral("Roblox"));
    setCoreLanguage("ja");
    QCOMPARE(
        findApp("vpn_apps")->name(), QString::fromUtf8("VPN アプリ（Psiphon、WARP、Proton、Hotspot Shield など）"));
}

void TestCoreCatalogs::customAppWinsInFindApp()
{
    // Takes the id of a built-in app on purpose: a family's own entry must hide the catalogue's.
    KnownApp custom;
    custom.id = "roblox";
    custom.storedName = "Roblox (school build)";
    QCOMPARE(findApp("roblox", { custom })->storedName, custom.storedName);
    QCOMPARE(hvt::appDisplayName("roblox", { custom }), custom.storedName);
    // Without the custom list the built-in entry is found again, so the earlier call has not
    // altered the catalogue.
    QCOMPARE(findApp("roblox")->storedName, QStringLiteral("Roblox"));
    QVERIFY(!findApp("no_such_app").has_value());
}

void TestCoreCatalogs::knownAppFromJson()
{
    // Only the id is given, which shows the defaults: an app counts as a game unless told
    // otherwise, is not an unfiltered browser, and has empty lists.
    const KnownApp bare = KnownApp::fromJson(json::parse(R"({"id":"x"})"));
    QCOMPARE(bare.id, QStringLiteral("x"));
    QVERIFY(bare.isGame);
    QVERIFY(!bare.isUnfilteredBrowser);
    QVERIFY(bare.storedName.isEmpty() && bare.windowsProcesses.isEmpty() && bare.domains.isEmpty());

    // List fields are read leniently. A value that is not a list gives an empty list, and the
    // number 7 inside a list becomes the text "7". A null id is read as if it were absent.
    const KnownApp odd = KnownApp::fromJson(json::parse(
        R"({"id":null,"name":"N","isGame":false,"windowsProcesses":"a.exe","androidPackages":[7,"p"],"macApps":{}})"));
    QVERIFY(odd.id.isEmpty());
    QVERIFY(!odd.isGame);
    QVERIFY(odd.windowsProcesses.isEmpty()); // a single text is not a list
    QCOMPARE(odd.androidPackages, QStringList({ "7", "p" }));
    QVERIFY(odd.macApps.isEmpty());
}

void TestCoreCatalogs::knownAppFromJsonRejectsWrongTypes()
{
    // Single fields are strict, unlike the lists: a number for a text or a text for a bool throws.
    // Even 1 is refused for a bool, so numbers are not read as true or false.
    for (const char *text :
        { R"({"id":5})", R"({"name":true})", R"({"isGame":"yes"})", R"({"isUnfilteredBrowser":1})" })
        QVERIFY_THROWS_EXCEPTION(TypeError, KnownApp::fromJson(json::parse(text)));
}

void TestCoreCatalogs::knownAppJsonRoundTripKeepsKeyOrder()
{
    // The optional is kept in a variable because the reference below points into it. Dereferencing
    // the temporary result of findApp directly would leave that reference dangling.
    const std::optional<KnownApp> found = findApp("zalo");
    QVERIFY(found);
    const KnownApp &zalo = *found;
    const QByteArray text = json::dump(zalo.toJson());
    // Bytes are compared, not parsed values, so a change in the order of the keys fails even
    // though the JSON would mean the same.
    QCOMPARE(text,
        QByteArray(R"({"id":"zalo","name":"Zalo","isGame":false,"isUnfilteredBrowser":false,)"
                   R"("windowsProcesses":["Zalo.exe"],"androidPackages":["com.zing.zalo"],"macApps":["Zalo.app"],)"
                   R"("domains":["zalo.me","zaloapp.com"]})"));
    QCOMPARE(KnownApp::fromJson(zalo.toJson()), zalo);
}

void TestCoreCatalogs::prettyProcessName_data()
{
    QTest::addColumn<QString>("process");
    QTest::addColumn<QString>("expected");
    // Only the last part of the path is looked up, and the row below shows that the lookup ignores
    // case.
    QTest::newRow("windows path, known") << R"(C:\Program Files\Google\Chrome\Application\chrome.exe)"
                                         << "Google Chrome";
    QTest::newRow("known in capitals") << "MSEDGE.EXE"
                                       << "Microsoft Edge";
    // The slash at the end must not count as an empty last component.
    QTest::newRow("mac bundle with slash") << "/Applications/Some App.app/"
                                           << "Some App";
    // A component ending in .app wins over what follows it, so the name comes from "Zoom.us.app"
    // and not from the program inside the bundle. Only the .app ending goes; the dot in "Zoom.us"
    // stays.
    QTest::newRow("bundle not the last component") << "/Applications/Zoom.us.app/Contents/MacOS/zoom.us"
                                                   << "Zoom.us";
    // For an unknown program the ending is dropped, "_" and "-" separate words, and each word gets
    // a capital.
    QTest::newRow("words") << "my_cool-game.exe"
                           << "My Cool Game";
    // Nothing is left once the separators are gone, so the input is returned whole, ending
    // included, instead of an empty name.
    QTest::newRow("only separators") << "___.exe"
                                     << "___.exe";
    // Only the first letter is raised; the capital S inside the word is neither lowered nor taken
    // as a new word.
    QTest::newRow("keeps inner case") << "obsStudio64.EXE"
                                      << "ObsStudio64";
    // Leading white space and runs of it make no empty words.
    QTest::newRow("white space runs") << "  tiny   tool.exe"
                                      << "Tiny Tool";
}

void TestCoreCatalogs::prettyProcessName()
{
    QFETCH(QString, process);
    QFETCH(QString, expected);
    QCOMPARE(hvt::prettyProcessName(process), expected);
}

void TestCoreCatalogs::appDisplayName_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // An id of the catalogue is tried as such, and the stored name is given even while the core
    // language is English.
    QTest::newRow("catalogue id") << "lol" << QString::fromUtf8("Liên Minh Huyền Thoại");
    // The app's own program goes by several names. With or without the ending, in any of the cases
    // given here, they all show as the configured app name.
    QTest::newRow("agent ui in capitals") << "HVT_CHILD_UI.EXE" << QString::fromUtf8(config::appName);
    QTest::newRow("agent ui bare") << "hvt_child_ui" << QString::fromUtf8(config::appName);
    QTest::newRow("product name") << "Halvren Tavilo" << QString::fromUtf8(config::appName);
    // Neither an id nor a known program, so the name is made by the same rules as in
    // prettyProcessName; a drive path with forward slashes is split too.
    QTest::newRow("unknown path") << "D:/games/super_kart-racer.exe"
                                  << "Super Kart Racer";
    QTest::newRow("known process") << "zoom.exe"
                                   << "Zoom";
}

void TestCoreCatalogs::appDisplayName()
{
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(hvt::appDisplayName(input), expected);
}

void TestCoreCatalogs::isShellProcess_data()
{
    QTest::addColumn<QString>("process");
    QTest::addColumn<bool>("shell");
    QTest::newRow("explorer path") << R"(C:\Windows\explorer.exe)" << true;
    // As with bundles above, a slash at the end is ignored before the last component is taken.
    QTest::newRow("finder with slash") << "/System/Library/CoreServices/Finder.app/" << true;
    // The product name need only begin the component, so helper programs named after it are
    // covered too.
    QTest::newRow("product prefix") << "Halvren Tavilo Helper" << true;
    QTest::newRow("agent") << "HVT_AGENT.EXE" << true;
    QTest::newRow("other agent") << "/Applications/Orbinet.app" << true;
    QTest::newRow("chrome") << "chrome.exe" << false;
    // Only the last component is judged. A game started from a folder with the product's name is
    // still a game.
    QTest::newRow("product name mid-path only") << "/opt/halvren tavilo/bin/game.exe" << false;
    // No component is left to judge, and the answer is then false.
    QTest::newRow("only slashes") << "///" << false;
}

void TestCoreCatalogs::isShellProcess()
{
    QFETCH(QString, process);
    QFETCH(bool, shell);
    QCOMPARE(hvt::isShellProcess(process), shell);
}

// ---- sites ----

void TestCoreCatalogs::siteKey_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("key");
    // White space, capitals and one final dot go first, then the last two labels are kept.
    QTest::newRow("trim, case, dot") << "  WWW.Example.COM. "
                                     << "example.com";
    // "com.vn" is a listed suffix, so three labels are kept instead of two. With two, every site
    // under it would merge into one.
    QTest::newRow("listed suffix, four labels") << "m.news.tuoitre.com.vn"
                                                << "tuoitre.com.vn";
    QTest::newRow("listed suffix, three labels") << "bbc.co.uk"
                                                 << "bbc.co.uk";
    // A suffix with nothing before it has no third label to take, so it stands as its own key.
    QTest::newRow("suffix alone") << "com.vn"
                                  << "com.vn";
    QTest::newRow("single label") << "localhost"
                                  << "localhost";
    QTest::newRow("unlisted ending") << "a.b.example.de"
                                     << "example.de";
    // One dot is dropped, leaving "x.example.com." with an empty last label. The last two labels
    // are then "com" and the empty one, which gives "com.".
    QTest::newRow("only one dot dropped") << "x.example.com.."
                                          << "com.";
}

void TestCoreCatalogs::siteKey()
{
    QFETCH(QString, host);
    QFETCH(QString, key);
    QCOMPARE(hvt::siteKey(host), key);
}

void TestCoreCatalogs::backgroundSetHoldsRegistrableNames()
{
    // A fixed count, to be changed together with the set.
    QCOMPARE(backgroundDomains().size(), 148);
    // An entry must be its own site key. A deeper name such as "a.example.com" would never equal a
    // key, so looking up a host by its site key could not find it.
    for (const QString &d : backgroundDomains())
        QVERIFY2(hvt::siteKey(d) == d, qPrintable(d));
}

void TestCoreCatalogs::isBackgroundDomain_data()
{
    // Taken from the configured address, so the rows follow it when it changes.
    const QString apiHost = QUrl(QString::fromUtf8(config::serverBaseUrl)).host();
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("background");
    QTest::newRow("local") << "printer.local" << true;
    QTest::newRow("reverse lookup") << "4.3.2.1.in-addr.arpa" << true;
    QTest::newRow("lan") << "router.lan" << true;
    // A name without any dot is taken for a local machine, not a site.
    QTest::newRow("single label") << "intranet" << true;
    QTest::newRow("ipv4") << "192.168.1.10" << true;
    // Four numbers at the start don't make an address when more labels follow.
    QTest::newRow("digits then labels") << "1.2.3.4.example.com" << false;
    QTest::newRow("api host") << apiHost << true;
    QTest::newRow("api host capitals") << apiHost.toUpper() << true;
    QTest::newRow("below api host") << "ws." + apiHost << true;
    // "cdn" counts inside the label that names the site, here "fastcdn". In the next row it stands
    // only in a subdomain, and the site remains an ordinary one.
    QTest::newRow("cdn in site label") << "img.fastcdn.io" << true;
    QTest::newRow("cdn only in subdomain") << "cdn.wikipedia.org" << false;
    QTest::newRow("in the set") << "update.microsoft.com" << true;
    QTest::newRow("set under listed suffix") << "s1.zadn.vn" << true;
    QTest::newRow("ordinary site") << "vnexpress.net" << false;
}

void TestCoreCatalogs::isBackgroundDomain()
{
    QFETCH(QString, domain);
    QFETCH(bool, background);
    QCOMPARE(hvt::isBackgroundDomain(domain), background);
}

void TestCoreCatalogs::groupSitesMergesDomainsAndDropsBackground()
{
    // The two wikipedia hosts share one key and add up to 5 + 7 = 12 minutes. The gstatic host has
    // the most minutes of all, yet it must vanish because it is background traffic.
    IntMap minutes { { "www.wikipedia.org", 5 }, { "en.wikipedia.org", 7 }, { "fonts.gstatic.com", 40 },
        { "vnexpress.net", 20 } };
    // Holds hosts that have no minutes entry, repeats the value 605 across two hosts, and gives
    // one list out of order and one empty.
    OrderedMap<QString, QList<int>> visits { { "en.wikipedia.org", { 600, 605 } },
        { "www.wikipedia.org", { 605, 601 } }, { "scratch.mit.edu", { 900, 901, 902 } }, { "quiet.example.com", {} } };
    const QList<SiteVisit> sites = groupSites(minutes, visits);
    QCOMPARE(sites.size(), 4);
    // Sites come with the most minutes first: 20, 12, 3, 0.
    QCOMPARE(sites[0].key, QStringLiteral("vnexpress.net"));
    QCOMPARE(sites[1].key, QStringLiteral("wikipedia.org"));
    QCOMPARE(sites[1].minutes, 12);
    // Domains keep the order of the minutes map, not that of the visits map, which begins with
    // "en".
    QCOMPARE(sites[1].domains, QStringList({ "www.wikipedia.org", "en.wikipedia.org" }));
    // Visits of all the site's hosts are merged, sorted and freed of repeats: 600, 605, 605, 601
    // become 600, 601, 605.
    QCOMPARE(sites[1].visits, QList<int>({ 600, 601, 605 }));
    // No visit here is -1, so a missing value fails the comparison instead of passing unseen.
    QCOMPARE(sites[1].first().value_or(-1), 600);
    QCOMPARE(sites[1].last().value_or(-1), 605);
    QCOMPARE(sites[2].key, QStringLiteral("mit.edu"));
    QCOMPARE(sites[2].minutes, 3); // no minutes entry: one per visit
    QCOMPARE(sites[3].key, QStringLiteral("example.com"));
    // A host with neither minutes nor visits is still listed, with 0 minutes and no first or last
    // visit.
    QCOMPARE(sites[3].minutes, 0);
    QCOMPARE(sites[3].domains, QStringList({ "quiet.example.com" }));
    QVERIFY(!sites[3].first().has_value());
    QVERIFY(!sites[3].last().has_value());
}

void TestCoreCatalogs::groupSitesHoldsTheSumInRange_data()
{
    QTest::addColumn<QList<int>>("minutes"); // of a.example.com, b.example.com, ...
    QTest::addColumn<int>("sum");
    constexpr int lo = std::numeric_limits<int>::min();
    constexpr int hi = std::numeric_limits<int>::max();
    QTest::newRow("plain") << QList<int> { 5, 7 } << 12;
    QTest::newRow("above the top") << QList<int> { hi, hi } << hi;
    QTest::newRow("below the bottom") << QList<int> { lo, -5 } << lo;
    // The sum is held in range after each addition, not once at the end. hi + 1 stays at hi, and
    // then -10 gives hi - 10; a wide sum cut at the end would give hi - 9.
    QTest::newRow("back from the top") << QList<int> { hi, 1, -10 } << hi - 10;
}

void TestCoreCatalogs::groupSitesHoldsTheSumInRange()
{
    QFETCH(QList<int>, minutes);
    QFETCH(int, sum);
    IntMap byDomain;
    // Different hosts below one site, so all the values land in a single sum, added in the order
    // given.
    for (qsizetype i = 0; i < minutes.size(); ++i)
        byDomain.insert(QStringLiteral("d%1.example.com").arg(i), minutes[i]);
    const QList<SiteVisit> sites = groupSites(byDomain, {});
    QCOMPARE(sites.size(), 1);
    QCOMPARE(sites[0].minutes, sum);
}

void TestCoreCatalogs::sessions_data()
{
    using Ranges = QList<std::pair<int, int>>;
    QTest::addColumn<QList<int>>("visits");
    QTest::addColumn<Ranges>("expected");
    // A gap of up to ten minutes continues a session: 605 to 615 is 10 and joins, 615 to 626 is 11
    // and opens a new one. A session of one visit begins and ends at the same minute.
    QTest::newRow("ten joins, eleven opens")
        << QList<int> { 600, 605, 615, 626 } << Ranges { { 600, 615 }, { 626, 626 } };
    QTest::newRow("none") << QList<int> {} << Ranges {};
    QTest::newRow("single") << QList<int> { 0 } << Ranges { { 0, 0 } };
    constexpr int lo = std::numeric_limits<int>::min();
    constexpr int hi = std::numeric_limits<int>::max();
    // The gap between these two doesn't fit an int. Computed in int it would overflow, and the
    // visits could wrongly be joined.
    QTest::newRow("ends of the int range") << QList<int> { lo, hi } << Ranges { { lo, lo }, { hi, hi } };
    // The gap is exactly ten at the very top of the range, so the two still join.
    QTest::newRow("near the top") << QList<int> { hi - 10, hi } << Ranges { { hi - 10, hi } };
}

void TestCoreCatalogs::sessions()
{
    using Ranges = QList<std::pair<int, int>>;
    QFETCH(QList<int>, visits);
    // The alias is needed here: the comma inside std::pair<int, int> would be read by the macro as
    // one more argument.
    QFETCH(Ranges, expected);
    SiteVisit site;
    site.visits = visits;
    QCOMPARE(site.sessions(), expected);
}

void TestCoreCatalogs::hhmmOfMinute_data()
{
    QTest::addColumn<int>("minute");
    QTest::addColumn<QString>("text");
    QTest::newRow("65") << 65 << "01:05";
    QTest::newRow("0") << 0 << "00:00";
    QTest::newRow("1439") << 1439 << "23:59";
    // Hours run on past 24, so 1500 minutes is 25:00 and not 01:00 of the next day.
    QTest::newRow("no wrap") << 1500 << "25:00";
    // The hour is rounded down, which keeps the minutes between 0 and 59: -1 is hour -1 plus 59
    // minutes.
    QTest::newRow("negative floors") << -1 << "-1:59";
    // -35791395 * 60 + 52 is the lowest int. Its positive counterpart doesn't fit an int, so the
    // result can't be had by negating the input first.
    QTest::newRow("lowest int") << std::numeric_limits<int>::min() << "-35791395:52";
    QTest::newRow("highest int") << std::numeric_limits<int>::max() << "35791394:07";
}

void TestCoreCatalogs::hhmmOfMinute()
{
    QFETCH(int, minute);
    QFETCH(QString, text);
    QCOMPARE(hvt::hhmmOfMinute(minute), text);
}

// ---- web filter ----

void TestCoreCatalogs::categoriesMatchTheTable()
{
    const auto &cats = builtInCategories();
    const QStringList ids = { "adult", "gambling", "online_games", "social", "video", "proxy" };
    const QList<qsizetype> counts = { 9, 9, 10, 8, 5, 6 };
    // Guards the loop, which indexes the two lists above by the number of categories.
    QCOMPARE(cats.size(), 6);
    for (qsizetype i = 0; i < cats.size(); ++i) {
        QCOMPARE(cats[i].id, ids[i]);
        QCOMPARE(cats[i].domains.size(), counts[i]);
        for (const QString &d : cats[i].domains)
            QCOMPARE(hvt::normalizeDomain(d), d);
    }
    QCOMPARE(dohHosts().size(), 12);
    // The categories were fetched before this switch, and name() still answers in French: the text
    // is looked up at each call and not stored with the category.
    setCoreLanguage("fr");
    QCOMPARE(cats[1].name(), QString::fromUtf8("Jeux d’argent et paris"));
    // An id without a core text falls back to the stored name, as with apps.
    const WebCategory unnamed { "knitting", "Đan len", {} };
    QCOMPARE(unnamed.name(), QString::fromUtf8("Đan len"));
}

void TestCoreCatalogs::normalizeDomain_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("host");
    // All the steps at once: white space, scheme, path with query, port, capitals and the leading
    // www all go.
    QTest::newRow("everything") << "  HTTPS://WWW.Example.com:8443/path/x?q=1 "
                                << "example.com";
    // The cut is made at the "?" although a "/" comes later, so the query doesn't end up in the
    // host.
    QTest::newRow("query before path") << "example.com?next=/a"
                                       << "example.com";
    QTest::newRow("spaces only") << "   "
                                 << "";
    QTest::newRow("trailing dot") << "example.com."
                                  << "example.com";
    // Only a www at the front is dropped; inside the name it is a label like any other.
    QTest::newRow("inner www stays") << "m.www.example.com"
                                     << "m.www.example.com";
    QTest::newRow("scheme needs letters") << "1://example.com"
                                          << "1";
    // A step can uncover what another removes; the result is final all the same.
    QTest::newRow("two trailing dots") << "example.com.."
                                       << "example.com";
    // Cutting the path leaves "example.com " with a space at its end, so trimming once at the
    // start is not enough.
    QTest::newRow("space left by the cut") << "example.com /path"
                                           << "example.com";
    QTest::newRow("space before the dot") << "example.com ."
                                          << "example.com";
    QTest::newRow("space after the scheme") << "https:// example.com"
                                            << "example.com";
    QTest::newRow("www twice") << "www.www.example.com"
                               << "example.com";
    // The no-break space counts as white space and is uncovered only when the dot has gone.
    QTest::newRow("no-break space") << QString::fromUtf8("example.com\xc2\xa0.") << "example.com";
}

void TestCoreCatalogs::normalizeDomain()
{
    QFETCH(QString, typed);
    QFETCH(QString, host);
    QCOMPARE(hvt::normalizeDomain(typed), host);
    // A normal form must be stable: normalising it again changes nothing. Domains already stored
    // can then be passed through once more without harm.
    QCOMPARE(hvt::normalizeDomain(host), host);
}

void TestCoreCatalogs::domainMatches_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("rule");
    QTest::addColumn<bool>("matches");
    // An empty rule matches nothing, not even an empty host, so a blank line in a list can't block
    // anything.
    QTest::newRow("empty rule, empty host") << ""
                                            << "" << false;
    QTest::newRow("empty rule") << "example.com"
                                << "" << false;
    QTest::newRow("equal") << "example.com"
                           << "example.com" << true;
    QTest::newRow("subdomain") << "a.b.example.com"
                               << "example.com" << true;
    // The host ends with the letters of the rule, but a match must begin at a dot.
    QTest::newRow("letters only") << "badexample.com"
                                  << "example.com" << false;
    QTest::newRow("rule is normalised") << "m.example.com"
                                        << "https://www.EXAMPLE.com/" << true;
    // Rules reach downwards only: blocking a subdomain leaves its parent open.
    QTest::newRow("parent does not match child rule") << "example.com"
                                                      << "m.example.com" << false;
    QTest::newRow("rule with two trailing dots") << "example.com"
                                                 << "example.com.." << true;
    // The host is normalised as well as the rule.
    QTest::newRow("host with two trailing dots") << "m.example.com.."
                                                 << "example.com" << true;
}

void TestCoreCatalogs::domainMatches()
{
    QFETCH(QString, host);
    QFETCH(QString, rule);
    QFETCH(bool, matches);
    QCOMPARE(hvt::domainMatches(host, rule), matches);
    // A block-list entry blocks exactly the hosts the rule matches.
    QCOMPARE(isDomainBlocked(host, blockedDomainsFor(webPolicy(WebFilterLevel::custom, { rule }))), matches);
}

void TestCoreCatalogs::categoriesForLevel()
{
    WebFilter f;
    f.level = WebFilterLevel::light;
    // The proxy category belongs to the lightest level too.
    QCOMPARE(hvt::categoriesForLevel(f), TextSet({ "adult", "proxy" }));
    f.level = WebFilterLevel::moderate;
    QCOMPARE(hvt::categoriesForLevel(f), TextSet({ "adult", "gambling", "online_games", "proxy" }));
    f.level = WebFilterLevel::strict;
    QCOMPARE(hvt::categoriesForLevel(f).size(), size_t(6));
    f.level = WebFilterLevel::custom;
    f.customCategories = { "video", "nonexistent" };
    // Addresses are compared: for the custom level the filter's own set is returned by reference,
    // not a copy, so the filter must outlive the result. The unknown id is still in it, and
    // blockedDomainsFor has to cope with that.
    QCOMPARE(&hvt::categoriesForLevel(f), &f.customCategories);
}

void TestCoreCatalogs::blockedDomainsByPolicy()
{
    // These hosts are expected in every set built from an enabled filter, even when no category is
    // chosen.
    const TextSet doh(dohHosts().cbegin(), dohHosts().cend());

    Policy disabled = webPolicy(WebFilterLevel::strict, { "example.com" });
    // Switching the filter off empties the set altogether, the resolver hosts and the block list
    // included.
    disabled.web.enabled = false;
    QVERIFY(blockedDomainsFor(disabled).isEmpty());
    QVERIFY(!isDomainBlocked("example.com", blockedDomainsFor(disabled)));

    Policy custom = webPolicy(WebFilterLevel::custom, { " HTTP://Games.Example.com/play ", "", "www." });
    custom.web.customCategories = { "nonexistent" };
    TextSet expected = doh;
    expected.insert("games.example.com");
    QCOMPARE(blockedDomainsFor(custom).domains(), expected);

    Policy light = webPolicy(WebFilterLevel::light);
    expected = doh;
    for (const auto &c : builtInCategories())
        if (c.id == "adult" || c.id == "proxy")
            expected.insert(c.domains.cbegin(), c.domains.cend());
    // The whole set is compared, so a domain from a category outside this level would fail too.
    QCOMPARE(blockedDomainsFor(light).domains(), expected);

    // An app is pulled in by its first domain (or a parent of it), never by a later one.
    const auto roblox = findApp("roblox")->domains;
    QVERIFY(blockedDomainsFor(webPolicy(WebFilterLevel::custom, { roblox[0] })).domains().count(roblox[1]));
    QVERIFY(!blockedDomainsFor(webPolicy(WebFilterLevel::custom, { roblox[1] })).domains().count(roblox[0]));
    // "com" is a parent of the app's first domain, so it pulls the app in just as the domain
    // itself does.
    QVERIFY(blockedDomainsFor(webPolicy(WebFilterLevel::custom, { "com" })).domains().count(roblox[1]));

    KnownApp mine;
    mine.id = "homework_cheat";
    // Written in capitals, while the rule below is in small letters: a family's own entries aren't
    // in normal form as the catalogue's are, and must match all the same.
    mine.domains = { "Cheat.Example.ORG", "cheatcdn.example.net" };
    Policy withCustomApp = webPolicy(WebFilterLevel::custom, { "cheat.example.org" });
    withCustomApp.apps.customApps = { mine };
    QVERIFY(blockedDomainsFor(withCustomApp).domains().count("cheatcdn.example.net"));

    // The allow list and the service's own domain are taken out of the set.
    Policy allowed
        = webPolicy(WebFilterLevel::strict, { "news.example.com", own("api.") }, { "example.com", "youtube.com" });
    const TextSet got = blockedDomainsFor(allowed).domains();
    // Stands in the block list, but the allowed example.com covers the names below it.
    QVERIFY(!got.count("news.example.com"));
    QVERIFY(!got.count("youtube.com"));
    QVERIFY(!got.count(own("api.")));
    // Shows that the strict categories were really put in, so the absences above are due to the
    // removals.
    QVERIFY(got.count("twitch.tv"));
}

void TestCoreCatalogs::isDomainBlockedCases_data()
{
    QTest::addColumn<QString>("domain");
    QTest::addColumn<bool>("blocked");
    // Each row is judged under the one policy built in isDomainBlockedCases: strict level, three
    // names blocked and facebook.com allowed.
    QTest::newRow("listed") << "bet365.com" << true;
    QTest::newRow("subdomain, capitals, port, path") << "https://WWW.Sports.Bet365.com:443/live" << true;
    QTest::newRow("label boundary") << "notbet365.com" << false;
    QTest::newRow("resolver") << "dns.google" << true;
    // The allowance for facebook.com reaches its subdomains.
    QTest::newRow("allow wins over block") << "m.facebook.com" << false;
    QTest::newRow("block list") << "ads.tracker.example" << true;
    QTest::newRow("app domain pulled in") << "cdn.discordapp.com" << true;
    // The policy lists this domain as blocked on purpose, and it must stay open even so, as must
    // the names below it in the next row.
    QTest::newRow("service's own domain") << own() << false;
    QTest::newRow("below service's own domain") << own("api.") << false;
    QTest::newRow("unrelated") << "wikipedia.org" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCoreCatalogs::isDomainBlockedCases()
{
    QFETCH(QString, domain);
    QFETCH(bool, blocked);
    const Policy p = webPolicy(WebFilterLevel::strict, { "tracker.example", "discord.com", own() }, { "facebook.com" });
    const BlockedDomains set = blockedDomainsFor(p);
    QCOMPARE(isDomainBlocked(domain, set), blocked);
    // The plain scan has to give the same answer, which ties the reference used in the random test
    // to results written out by hand.
    QCOMPARE(reference::isDomainBlockedByScan(domain, set.domains(), p), blocked);
}

void TestCoreCatalogs::indexedLookupAgreesWithScan()
{
    // Random rules and hosts over a small alphabet of labels, so that equal
    // names, parents, children and near-misses all occur.
    QRandomGenerator rng(7);
    // The service's own domain is among the labels so that its exemption is exercised as well.
    // "com.vn" holds a dot, so a name can have more labels than were drawn.
    const QStringList labels = { "a", "b", "ab", "www", "x", "com", "vn", "com.vn", serviceDomain() };
    const auto name = [&](int maxLabels) {
        QStringList parts;
        // bounded() excludes its limit, so this gives 1 to maxLabels parts and never an empty
        // name.
        const int n = 1 + int(rng.bounded(maxLabels));
        for (int i = 0; i < n; ++i)
            parts.append(labels[int(rng.bounded(int(labels.size())))]);
        QString text = parts.join('.');
        // About one name in eight is dressed up as a typed address, and about one in ten gets a
        // final dot, sometimes both, so normalising is tested along with matching.
        if (rng.bounded(8) == 0)
            text = "HTTP://" + text.toUpper() + ":80/p";
        if (rng.bounded(10) == 0)
            text += '.';
        return text;
    };
    for (int round = 0; round < 40; ++round) {
        // Draws one of the values 0 to 3 as the level. Categories stay empty, so a custom level
        // leaves the block list to do the work.
        Policy p = webPolicy(WebFilterLevel(rng.bounded(4)));
        // The count is drawn once, in the loop's first part. Drawn in the condition it would
        // change at each pass.
        for (int i = 0, n = int(rng.bounded(30)); i < n; ++i)
            p.web.blockList.append(name(3));
        for (int i = 0, n = int(rng.bounded(4)); i < n; ++i)
            p.web.allowList.append(name(2));
        const BlockedDomains set = blockedDomainsFor(p);
        for (int i = 0; i < 200; ++i) {
            const QString host = name(4);
            // Both sides work on the same set of domains, so this compares the two ways of looking
            // up, not how the set is built. The message names the host that made them differ.
            QVERIFY2(isDomainBlocked(host, set) == reference::isDomainBlockedByScan(host, set.domains(), p),
                qPrintable(host));
        }
    }
}

// ---- age presets ----

void TestCoreCatalogs::presetBands_data()
{
    QTest::addColumn<int>("age");
    QTest::addColumn<int>("daily");
    QTest::addColumn<int>("weekend"); // 0: no weekday entries
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("appFilter");
    QTest::addColumn<QString>("schedules"); // id start-end action, one per schedule
    // Read as: id, start and end, action, then the days as digits. An end earlier than the start
    // runs past midnight.
    const QString youngest = "bed 20:00-07:00 lock 1234567";
    // Bedtime is split in two: days 5 and 6, the evenings before a weekend day, start and end
    // later than the others. Homework covers days 1 to 5 only.
    const QString second
        = "bed 21:00-06:30 lock 12347|bed_weekend 22:00-07:30 lock 56|homework 19:00-20:30 noGames 12345";
    const QString third = "bed 22:00-06:30 lock 12347|homework 19:30-21:00 noGames 12345";
    const QString oldest = "bed 23:00-06:00 lock 12347";
    const int strict = int(WebFilterLevel::strict), moderate = int(WebFilterLevel::moderate),
              light = int(WebFilterLevel::light);
    // The ages sit on both sides of each change of band: 6 and 7, 10 and 11, 13 and 14. An age
    // below zero gets the youngest band and a very high one the oldest, so no age is refused.
    QTest::newRow("-3") << -3 << 60 << 90 << strict << true << youngest;
    QTest::newRow("0") << 0 << 60 << 90 << strict << true << youngest;
    QTest::newRow("6") << 6 << 60 << 90 << strict << true << youngest;
    QTest::newRow("7") << 7 << 90 << 150 << strict << true << second;
    QTest::newRow("10") << 10 << 90 << 150 << strict << true << second;
    QTest::newRow("11") << 11 << 120 << 180 << moderate << true << third;
    QTest::newRow("13") << 13 << 120 << 180 << moderate << true << third;
    QTest::newRow("14") << 14 << 180 << 0 << light << false << oldest;
    QTest::newRow("99") << 99 << 180 << 0 << light << false << oldest;
}

void TestCoreCatalogs::presetBands()
{
    QFETCH(int, age);
    QFETCH(int, daily);
    QFETCH(int, weekend);
    QFETCH(int, level);
    QFETCH(bool, appFilter);
    QFETCH(QString, schedules);
    // Has to come before presetForAge, which writes the schedule labels in the language current at
    // that moment.
    setCoreLanguage("en");
    const Policy p = presetForAge(age);
    QCOMPARE(p.dailyLimitMin.value_or(-1), daily);
    // Holds the limits for days 6 and 7, or nothing for the oldest band. The maps are compared
    // whole, so an extra entry for another day would fail.
    WeekdayLimits expectedWeek;
    if (weekend) {
        expectedWeek.insert(6, weekend);
        expectedWeek.insert(7, weekend);
    }
    QVERIFY(p.weeklyLimitsMin == expectedWeek);
    QCOMPARE(int(p.web.level), level);
    QCOMPARE(p.apps.enabled, appFilter);
    // The schedules are flattened into one text, so a failure shows them all at once, and their
    // order and number are checked too.
    QStringList got;
    for (const Schedule &s : p.schedules) {
        QString days;
        for (int d : s.days)
            days += QString::number(d);
        got.append(QStringLiteral("%1 %2-%3 %4 %5")
                       .arg(s.id, s.start.toString(), s.end.toString(),
                           s.action == ScheduleAction::lock ? "lock" : "noGames", days));
        QVERIFY(s.enabled);
        QCOMPARE(s.label, s.id == "homework" ? QStringLiteral("Homework time") : QStringLiteral("Bedtime"));
    }
    QCOMPARE(got.join('|'), schedules);
}

void TestCoreCatalogs::presetCommonValuesAndWireForm()
{
    setCoreLanguage("vi");
    const Policy young = presetForAge(8);
    // The label is stored in the policy as Vietnamese text, not as a key, so a later change of
    // language would not translate it.
    QCOMPARE(young.schedules[0].label, QString::fromUtf8("Giờ ngủ"));
    QVERIFY(young.web.enabled && young.web.forceSafeSearch && young.web.blockOtherBrowsers);
    QVERIFY(young.web.customCategories.empty() && young.web.blockList.isEmpty() && young.web.allowList.isEmpty());
    QVERIFY(!young.web.allowOnly && !young.web.youtubeStrict && !young.web.blockShorts);
    QVERIFY(young.appLimits.isEmpty() && young.appWindows.isEmpty());
    QVERIFY(!young.screenshots.enabled);
    QCOMPARE(young.screenshots.intervalSec, 300);
    QCOMPARE(young.screenshots.retentionDays, 7);
    QVERIFY(young.locationEnabled && !young.notifyPowerOn && !young.notifyPowerOff);
    QVERIFY(!young.install.block && young.install.allowApps.empty());
    QVERIFY(!young.pcPassword && !young.language && !young.quickBlock && !young.lockedUntil && !young.bonusDate);
    QCOMPARE(young.bonusMin, 0);
    QVERIFY(!young.lockedNow);
    // Equality covers the whole policy, so the result depends on nothing but the age and the
    // language.
    QVERIFY(presetForAge(8) == young); // a fresh, equal value each call

    const Json wire = young.toJson();
    // Schedule 0 at age 8 is the weekday bedtime; its days go out as a list of numbers in rising
    // order.
    QCOMPARE(json::dump(wire["schedules"][0]["days"]), QByteArray("[1,2,3,4,7]"));
    const Json oldest = presetForAge(15).toJson();
    // No weekday limits are written as an empty object, not as null.
    QCOMPARE(json::dump(oldest["weeklyLimitsMin"]), QByteArray("{}"));
    // A filter that is off still writes its empty lists, so the form of the object doesn't depend
    // on its state.
    QCOMPARE(json::dump(oldest["apps"]), QByteArray(R"({"enabled":false,"blockedApps":[],"customApps":[]})"));
}

// These tests need no widgets, so they run without a graphical application.
HVT_TEST_GUILESS_MAIN(TestCoreCatalogs)
#include "test_core_catalogs.moc"
