// The filter screens' rules without widgets: what the web filter's edits do
// to its lists, channel input, the filter levels, and the iOS rules object,
// whose unknown keys must survive every change exactly.
#include "test_core_support.h"
#include "test_main.h"

#include "ios_rules.h"
#include "web_filter_edits.h"

#include <QTest>

using namespace hvt;
using hvt::testing::doc;

namespace {

// Comparing dumped text instead of Json values also catches a changed key order or number form,
// such as 45.0 turning into 45. Expected values written as JSON go through doc() and this same
// dump, so spacing in a literal does not matter.
QString text(const Json &value)
{
    return QString::fromUtf8(json::dump(value));
}

// "op:argument" steps: block, allow, quick, unblock, unallow, limit (domain=minutes
// or domain=none), window (domain), unsite.
WebFilter run(WebFilter f, const QStringList &steps, QStringList *ignored)
{
    for (const QString &step : steps) {
        const QString op = step.section(u':', 0, 0);
        const QString arg = step.section(u':', 1);
        std::optional<WebFilter> next;
        if (op == QLatin1String("block") || op == QLatin1String("allow"))
            next = addDomain(f, arg, op == QLatin1String("block"));
        else if (op == QLatin1String("quick"))
            next = quickBlock(f, arg);
        else if (op == QLatin1String("unblock"))
            next = withoutBlocked(f, arg);
        else if (op == QLatin1String("unallow"))
            next = withoutAllowed(f, arg);
        else if (op == QLatin1String("limit")) {
            const QString minutes = arg.section(u'=', 1);
            const std::optional<int> limit
                = minutes == QLatin1String("none") ? std::nullopt : std::optional<int>(minutes.toInt());
            next = withSiteRule(f, arg.section(u'=', 0, 0), limit, {});
        } else if (op == QLatin1String("window")) {
            // The hours are fixed because the rows check which sites are timed, not when: 540 to
            // 660 minutes after midnight, 9:00 to 11:00.
            AppWindow w;
            w.days = { 6, 7 };
            w.start = TimeOfDayMin { 9 * 60 };
            w.end = TimeOfDayMin { 11 * 60 };
            next = withSiteRule(f, arg, std::nullopt, { w });
        } else if (op == QLatin1String("unsite"))
            next = withoutSiteRule(f, arg);
        // An empty result means the edit was refused: the filter stays as it was and the whole
        // step is recorded. A misspelt op also leaves next empty, so it shows up as an unexpected
        // ignored step instead of passing silently.
        if (next)
            f = *next;
        else
            ignored->append(step);
    }
    return f;
}

} // namespace

// Qt Test runs the private slots as tests and calls a slot ending in _data to fill the table for
// the slot of the same name, so such a pair must be renamed together.
class TestCoreFilters : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- the web filter ----

    void webEdits_data()
    {
        // Row values are streamed in the order of these columns, and the test reads them back by
        // name, so a new column has to be added to the rows at the same position.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("block");
        QTest::addColumn<QStringList>("allow");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QStringList>("timed");
        QTest::addColumn<QStringList>("ignored");
        const QStringList none;
        // Spaces, letter case, scheme, www, port, path, query and fragment are stripped, leaving
        // youtube.com. That equals the entry allowed first, so blocking it also empties the allow
        // list.
        QTest::newRow("full address to bare host")
            << QStringList { "allow:youtube.com", "block:  HTTPS://WWW.YouTube.COM:443/watch?v=1#t " }
            << QStringList { "youtube.com" } << none << true << none << none;
        // The dot ends the host, not the typed text, so it can be dropped only once the path and
        // query are separated from it.
        QTest::newRow("trailing dot and query") << QStringList { "block:tiktok.com./?x=1" }
                                                << QStringList { "tiktok.com" } << none << true << none << none;
        // A.com becomes a.com, which is already listed. The step still succeeds, so it is not
        // reported as ignored, and the entry keeps its place before b.com.
        QTest::newRow("block twice keeps one entry in place")
            << QStringList { "block:a.com", "block:b.com", "block:A.com" } << QStringList { "a.com", "b.com" } << none
            << true << none << none;
        // The filter stays on because the earlier block step switched it on; moving the domain to
        // the allow list does not switch it off again.
        QTest::newRow("allow after block moves it")
            << QStringList { "block:a.com", "allow:a.com" } << none << QStringList { "a.com" } << true << none << none;
        QTest::newRow("allow alone leaves the filter off")
            << QStringList { "allow:khanacademy.org" } << none << QStringList { "khanacademy.org" } << false << none
            << none;
        QTest::newRow("single-label and empty names are ignored")
            << QStringList { "block:localhost", "allow:youtube", "block:   ", "block:http://", "limit:intranet=30" }
            << none << none << false << none
            << QStringList { "block:localhost", "allow:youtube", "block:   ", "block:http://", "limit:intranet=30" };
        // Unlike addDomain, quickBlock leaves the allow list alone, so a domain can stand in both
        // lists. Repeating it adds no second entry and is not a refusal.
        QTest::newRow("quick chip keeps the allowed entry")
            << QStringList { "allow:youtube.com", "quick:youtube.com", "quick:youtube.com" }
            << QStringList { "youtube.com" } << QStringList { "youtube.com" } << true << none << none;
        // The filter remains on with both lists empty: removing the last blocked domain does not
        // undo the switch made by adding it.
        QTest::newRow("deleting a chip touches nothing else")
            << QStringList { "block:a.com", "unblock:a.com", "allow:b.com", "unallow:b.com" } << none << none << true
            << none << none;
        // A site with a limit or a window is taken out of whichever list held it. The expected
        // names are in sorted order, not in the order of the steps.
        QTest::newRow("a limited site leaves both lists")
            << QStringList { "block:youtube.com", "allow:tiktok.com", "limit:https://www.youtube.com/=60",
                   "window:tiktok.com" }
            << none << none << true << QStringList { "tiktok.com", "youtube.com" } << none;
        // The last step leaves neither a limit nor a window, so the site is no longer timed. With
        // no rule to enforce, the edit must not pull youtube.com out of the block list.
        QTest::newRow("a site left without rules changes only the maps")
            << QStringList { "limit:youtube.com=60", "block:youtube.com", "limit:youtube.com=none" }
            << QStringList { "youtube.com" } << none << true << none << none;
        // No block step runs here and allow does not switch the filter on, so enabled comes from
        // the timed steps.
        QTest::newRow("removing a timed site keeps the lists")
            << QStringList { "limit:b.com=30", "window:a.com", "unsite:b.com", "allow:b.com" } << none
            << QStringList { "b.com" } << true << QStringList { "a.com" } << none;
    }

    void webEdits()
    {
        QFETCH(QStringList, steps);
        QStringList ignored;
        const WebFilter f = run(WebFilter {}, steps, &ignored);
        QTEST(f.blockList, "block");
        QTEST(f.allowList, "allow");
        QTEST(f.enabled, "enabled");
        QTEST(sortedTimedSites(f), "timed");
        QTEST(ignored, "ignored");
    }

    void timedSitesSortByCodeUnit()
    {
        // Names come from both maps and are sorted together. Z is code 90 and a is 97, so Z.com
        // comes first, where a sort that ignores case would put it last. A site whose window list
        // is empty is still listed.
        WebFilter f;
        f.siteLimits.insert(QStringLiteral("b.com"), 10);
        f.siteWindows.insert(QStringLiteral("Z.com"), {});
        f.siteLimits.insert(QStringLiteral("a.com"), 5);
        QCOMPARE(sortedTimedSites(f), (QStringList { "Z.com", "a.com", "b.com" }));
    }

    void channels_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("channels");
        // The mobile host is accepted, the page after the handle is dropped and the handle is
        // lowercased. The id row below keeps its case, since changing a letter would name a
        // different channel.
        QTest::newRow("handle link") << "https://m.youtube.com/@Kid.Channel/videos" << QStringList { "@kid.channel" };
        QTest::newRow("bare name gets the at sign") << "  SciShow " << QStringList { "@scishow" };
        QTest::newRow("channel id kept as typed")
            << "youtube.com/channel/UCsooa4yRKGN_zEE8iknghZA" << QStringList { "UCsooa4yRKGN_zEE8iknghZA" };
        QTest::newRow("legacy user path") << "http://www.youtube.com/user/NASA" << QStringList { "user/nasa" };
        // An empty list in this column means that addChannel must return no filter.
        QTest::newRow("a video link is no channel") << "https://youtube.com/watch?v=abc" << QStringList {};
        QTest::newRow("one letter is too short") << "@a" << QStringList {};
        QTest::newRow("blank") << "   " << QStringList {};
    }

    void channels()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, channels);
        WebFilter start;
        // Starting with this entry makes the bare name row a duplicate: "  SciShow " becomes
        // @scishow, and the list must still hold it once.
        start.youtubeChannels = { QStringLiteral("@scishow") };
        const std::optional<WebFilter> next = addChannel(start, typed);
        QCOMPARE(next.has_value(), !channels.isEmpty());
        if (!next)
            return;
        // The starting filter is off by default, so adding a channel is what switches it on, even
        // when that channel was already listed.
        QVERIFY(next->enabled);
        // Already listed: listed once.
        QStringList expected { QStringLiteral("@scishow") };
        if (!expected.contains(channels.first()))
            expected.append(channels.first());
        QCOMPARE(next->youtubeChannels, expected);
        // Removing the last channel leaves the channels-only switch alone.
        WebFilter only = *next;
        only.youtubeChannelsAllowOnly = true;
        for (const QString &c : expected)
            only = withoutChannel(only, c);
        QVERIFY(only.youtubeChannels.isEmpty());
        QVERIFY(only.youtubeChannelsAllowOnly);
    }

    void levels()
    {
        WebFilter f;
        QCOMPARE(webMode(f), WebMode::moderate);
        QCOMPARE(blockedCategoryIds(f), (QStringList { "adult", "gambling", "online_games", "proxy" }));
        // The category is added twice to show that the second call changes nothing. It then has to
        // survive the moves to allow-only and strict, so that going back to custom finds it again.
        f = withCategory(withMode(f, WebMode::custom), QStringLiteral("social"), true);
        f = withCategory(f, QStringLiteral("social"), true);
        f = withMode(withMode(f, WebMode::allowOnly), WebMode::strict);
        QVERIFY(!f.allowOnly);
        QVERIFY(!f.enabled); // the level never switches the filter on
        QCOMPARE(f.customCategories, (TextSet { "social" }));
        QCOMPARE(blockedCategoryIds(f).size(), 6);
        // Allow-only is a flag beside the level, not a level of its own: turning it on keeps
        // strict underneath, and choosing another mode clears it.
        f = withMode(f, WebMode::allowOnly);
        QCOMPARE(f.level, WebFilterLevel::strict);
        QCOMPARE(webMode(withMode(f, WebMode::custom)), WebMode::custom);
        QCOMPARE(blockedCategoryIds(withMode(f, WebMode::custom)), QStringList { "social" });
    }

    void accessibilityWarning_data()
    {
        QTest::addColumn<int>("platform");
        QTest::addColumn<bool>("shorts");
        QTest::addColumn<bool>("channels");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<bool>("shown");
        // A warning is shown when three things hold: the device is Android, Shorts blocking or a
        // channel list is in use, and the device reports accessibility as lite or off. The last
        // three rows each break one of them.
        QTest::newRow("shorts, lite") << int(DevicePlatform::android) << true << false << "accessibilityLite" << true;
        QTest::newRow("channels, off") << int(DevicePlatform::android) << false << true << "accessibilityOff" << true;
        QTest::newRow("nothing needs it") << int(DevicePlatform::android) << false << false << "accessibilityOff"
                                          << false;
        QTest::newRow("accessibility on") << int(DevicePlatform::android) << true << true << "vpnOff" << false;
        QTest::newRow("not android") << int(DevicePlatform::windows) << true << true << "accessibilityOff" << false;
    }

    void accessibilityWarning()
    {
        QFETCH(int, platform);
        QFETCH(bool, shorts);
        QFETCH(bool, channels);
        QFETCH(QString, warning);
        WebFilter f;
        f.blockShorts = shorts;
        if (channels)
            f.youtubeChannels = { QStringLiteral("@kid") };
        QTEST(needsAccessibilityWarning(DevicePlatform(platform), f, { warning }), "shown");
    }

    void quickSitesAreTheCatalogueDomains()
    {
        QCOMPARE(quickBlockSites(), (QStringList { "youtube.com", "facebook.com", "tiktok.com", "zalo.me" }));
        // The timed choices are the first three blocking choices in the same order, so zalo.me can
        // be blocked quickly but gets no quick time rule. Reordering the catalogue changes both
        // lists.
        QCOMPARE(quickTimedSites(), quickBlockSites().mid(0, 3));
    }

    // ---- the iOS rules ----

    // Every change copies the object and touches only its own keys: the text
    // of everything else stays byte for byte (numbers like 45.0 included).
    void iosUnknownKeysRoundTrip()
    {
        // The sample mixes unknown keys (v, x, note) with known keys holding odd values: a
        // fractional limit, a junk window, a group that is a string, a text switch and a padded
        // contact.
        const char *original = R"({"v":2,"x":{"deep":[1,2.5,null]},"groups":{"g1":{"locked":false,"limitMin":45.0,)"
                               R"("note":"x","windows":[{"days":[6,7],"start":"09:00","end":"11:00"},"junk"]},)"
                               R"("g2":"not an object"},"allowOnly":"yes","contact":"  +84 912 345 678 "})";
        Policy p = Policy::fromJson(Json { { "ios", doc(original) } });
        QCOMPARE(text(*Policy::fromJson(p.toJson()).ios), text(doc(original)));
        // Edits return a new object, so most checks below start again from these same rules. The
        // exception is the second withGroupTime call, which builds on the first.
        const Json rules = ios::rulesOf(p);

        // The key was absent, so it is appended at the end with an explicit false.
        Json changed = ios::withSwitch(rules, ios::denyInstallKey, false);
        QCOMPARE(text(changed),
            text(doc(R"({"v":2,"x":{"deep":[1,2.5,null]},"groups":{"g1":{"locked":false,"limitMin":45.0,"note":"x",)"
                     R"("windows":[{"days":[6,7],"start":"09:00","end":"11:00"},"junk"]},"g2":"not an object"},)"
                     R"("allowOnly":"yes","contact":"  +84 912 345 678 ","denyInstall":false})")));

        // Locking overwrites the value in place, so locked stays first in the group, and the junk
        // window survives because this edit does not touch the windows.
        changed = ios::withGroupLocked(rules, QStringLiteral("g1"), true);
        QCOMPARE(text(changed["groups"]["g1"]),
            text(doc(R"({"locked":true,"limitMin":45.0,"note":"x",)"
                     R"("windows":[{"days":[6,7],"start":"09:00","end":"11:00"},"junk"]})")));
        QCOMPARE(text(changed["x"]), text(rules["x"]));

        AppWindow evening;
        // Days given out of order are written sorted, as 1 and 5, and 1230 minutes is written as
        // 20:30.
        evening.days = { 5, 1 };
        evening.start = TimeOfDayMin { 19 * 60 };
        evening.end = TimeOfDayMin { 20 * 60 + 30 };
        // No limit means limitMin is removed, not set to zero. The window list is replaced as a
        // whole, so here the junk entry does go.
        changed = ios::withGroupTime(rules, QStringLiteral("g1"), std::nullopt, { evening });
        QCOMPARE(text(changed["groups"]["g1"]),
            text(doc(R"({"locked":false,"note":"x","windows":[{"days":[1,5],"start":"19:00","end":"20:30"}]})")));
        // An empty window list removes the windows key. limitMin now follows note, because it was
        // removed by the previous edit and is added again at the end.
        changed = ios::withGroupTime(changed, QStringLiteral("g1"), 30, {});
        QCOMPARE(text(changed["groups"]["g1"]), text(doc(R"({"locked":false,"note":"x","limitMin":30})")));
        // A group entry that is not an object is an empty rule.
        changed = ios::withGroupLocked(rules, QStringLiteral("g2"), false);
        QCOMPARE(text(changed["groups"]["g2"]), QStringLiteral(R"({"locked":false})"));

        // Readers of the same object.
        const Json g1 = ios::groupRule(rules, QStringLiteral("g1"));
        // Readers are more lenient than the stored text: 45.0 reads as 45, the junk window is
        // skipped and the contact is trimmed, while the object itself keeps its original values.
        QCOMPARE(ios::groupLimit(g1), std::optional<int>(45));
        QCOMPARE(ios::groupWindows(g1).size(), 1);
        QVERIFY(!ios::switchOn(rules, ios::allowOnlyKey)); // only JSON true counts
        QCOMPARE(ios::contactOf(rules), std::optional<QString>(QStringLiteral("+84 912 345 678")));
        QCOMPARE(text(ios::withContact(rules, QStringLiteral("kid@example.com"))["contact"]),
            QStringLiteral("\"kid@example.com\""));
    }

    void iosHostileValues()
    {
        // Values of the wrong type or size must read as absent: 1e300 does not fit an int, "60" is
        // text and is not converted, and the window has a bad day and an impossible hour.
        const Json odd = doc(R"({"groups":{"a":{"limitMin":1e300,"windows":{"not":"a list"}},)"
                             R"("b":{"limitMin":"60","windows":[{"days":["x"],"start":"25:00"}]}},"contact":42})");
        QCOMPARE(ios::groupLimit(ios::groupRule(odd, QStringLiteral("a"))), std::nullopt);
        QCOMPARE(ios::groupLimit(ios::groupRule(odd, QStringLiteral("b"))), std::nullopt);
        QVERIFY(ios::groupWindows(ios::groupRule(odd, QStringLiteral("b"))).isEmpty());
        QCOMPARE(ios::contactOf(odd), std::nullopt);
        // A limit that is present counts as a rule in force, whatever its type.
        QVERIFY(ios::appsOn(odd));
        // Groups that are not an object hold no rules, and allowOnly set to 1 is not JSON true, so
        // nothing is in force.
        QVERIFY(!ios::appsOn(doc(R"({"groups":"x","allowOnly":1})")));
        QVERIFY(!ios::appsOn(doc("[1,2]")));
        Policy p;
        p.ios = doc("[1,2]");
        QCOMPARE(text(ios::rulesOf(p)), QStringLiteral("{}"));
    }

    void iosAppsOnOffKeepsAStash()
    {
        const QList<IosGroup> reported { { QStringLiteral("g1"), QStringLiteral("Games") } };
        // The saved key already holds older content, which shows that switching off replaces a
        // stash instead of merging into it.
        const Json start = doc(R"({"allowOnly":true,"groups":{"g1":{"locked":true,"note":"x"}},)"
                               R"("saved":{"old":true},"v":1})");
        QVERIFY(ios::appsOn(start));
        // The allow-only state and the lock move into saved, while the note stays in the group.
        // The two switches are written as false but are not put in the stash, so switching on
        // again leaves them false.
        const Json off = ios::withAppsOn(start, reported, false);
        QCOMPARE(text(off),
            text(doc(R"({"allowOnly":false,"groups":{"g1":{"note":"x"}},"saved":{"allowOnly":true,)"
                     R"("groups":{"g1":{"locked":true}}},"v":1,"denyInstall":false,"noPrivate":false})")));
        QVERIFY(!ios::appsOn(off));
        // Restoring uses up the stash and removes saved. The lock returns after note because its
        // key was taken out and added again, so the round trip keeps the rules but not the key
        // order.
        const Json on = ios::withAppsOn(off, reported, true);
        QCOMPARE(text(on),
            text(doc(R"({"allowOnly":true,"groups":{"g1":{"note":"x","locked":true}},"v":1,)"
                     R"("denyInstall":false,"noPrivate":false})")));
    }

    void iosAppsOnWithoutStashLocksReportedGroups()
    {
        const QList<IosGroup> reported { { QStringLiteral("g1"), QStringLiteral("Games") },
            { QStringLiteral("g2"), QStringLiteral("Social") } };
        // The second start has a stash with nothing in force: allowOnly is false and g1 is empty.
        // It must act like no stash at all, otherwise switching on would leave no rule active.
        for (const char *start : { R"({"noPrivate":true,"groups":{"old":{"limitMin":5}}})",
                 R"({"noPrivate":true,"groups":{"old":{"limitMin":5}},"saved":{"allowOnly":false,"groups":{"g1":{}}}})" }) {
            const Json on = ios::withAppsOn(doc(start), reported, true);
            QVERIFY(ios::switchOn(on, ios::noPrivateKey));
            QVERIFY(!on.contains("saved"));
            // The group named old is not among the reported ones, so it keeps its limit and gets
            // no lock.
            QCOMPARE(text(on["groups"]), QStringLiteral(R"({"old":{"limitMin":5},"g1":{"locked":true},"g2":{"locked":true}})"));
            QCOMPARE(ios::lockedGroupCount(on, reported), 2);
        }
        // A group the device no longer reports still counts as a rule in force.
        QVERIFY(ios::appsOn(doc(R"({"groups":{"gone":{"locked":true}}})")));
    }

    void phoneContacts_data()
    {
        QTest::addColumn<QString>("contact");
        QTest::addColumn<bool>("phone");
        QTest::addColumn<QString>("dial");
        // Spaces, dots and hyphens are accepted as separators and dropped for dialling, while a
        // leading plus is kept.
        QTest::newRow("international") << "+84 912.345-678" << true << "+84912345678";
        QTest::newRow("national") << "0912345678" << true << "0912345678";
        QTest::newRow("six digits") << "123456" << true << "123456";
        QTest::newRow("five digits") << "12345" << false << "";
        QTest::newRow("apple account") << "kid@example.com" << false << "";
        QTest::newRow("plus in the middle") << "12+345678" << false << "";
        // A newline is not one of the separators. A regular expression ending in a plain dollar
        // sign would let this one through, since that also matches just before a final newline.
        QTest::newRow("trailing newline") << "0912345678\n" << false << "";
    }

    void phoneContacts()
    {
        QFETCH(QString, contact);
        QFETCH(bool, phone);
        QCOMPARE(ios::isPhoneNumber(contact), phone);
        // Rows that are not phone numbers leave the dial column empty as filler, so dialTarget is
        // not called for them.
        if (phone)
            QTEST(ios::dialTarget(contact), "dial");
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header; without it the test would not link.
HVT_TEST_GUILESS_MAIN(TestCoreFilters)
#include "test_core_filters.moc"
