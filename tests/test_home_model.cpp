// What the home screen decides without widgets: the menu's entries for each
// role, permission, platform and shared family; the tabs and the navigation
// position; the children; who may rename; the move candidates; "lock all".
#include "test_main.h"
#include "home/device_management.h"
#include "home/home_model.h"
#include "test_home_support.h"

#include <QApplication>

using namespace hvt;
using namespace hvt::testing;

namespace {

// A store filled from one JSON document. The body is set first, because load() fetches it. Without
// `select` the store's own choice of device stands. store() refers into the harness, so the Family
// must outlive its use; device() returns a copy and needs an id that the document holds.
struct Family {
    explicit Family(const QByteArray &document, const char *select = nullptr)
    {
        h.serveBody(document);
        h.load();
        if (select)
            h.store->select(QString::fromLatin1(select));
    }
    FamilyStore &store() { return *h.store; }
    Device device(const char *id) { return *h.device(QString::fromLatin1(id)); }
    OpsHarness h;
};

// The entries near the end of the menu that depend on neither role nor device, so the rows spell
// out just what differs. "checkUpdate" can still follow them.
QStringList tail()
{
    return { "language", "security", "about", "privacy", "terms", "oss", "logout", "divider", "deleteAccount" };
}

// Returns ids, not display names, in the order given, so that a comparison checks the order too.
QStringList names(const QList<Device> &devices)
{
    QStringList out;
    for (const auto &d : devices)
        out.append(d.id);
    return out;
}

} // namespace

// Each test describes its families or devices as data and asks the free functions of the home
// model, so no state passes from one row to the next. Lists are compared whole, order included.
class TestHomeModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void menuEntries_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("updateAvailable");
        QTest::addColumn<bool>("versionKnown");
        QTest::addColumn<QStringList>("expected");

        const QByteArray pc
            = deviceJson("pc", "PC", "An", "windows", "fam-own", R"("status":{"agentVersion":"4.2.0"})");
        const QByteArray mac = deviceJson("mac", "Mac", "An", "macos");
        // An empty feature list says that the agent has no remote control. A missing status does
        // not: the mac above has none and still gets "rcHistory".
        const QByteArray litePc = deviceJson(
            "pc", "PC", "An", "windows", "fam-own", R"("status":{"agentVersion":"2.1-lite","features":[]})");
        const QByteArray liteRemotePc = deviceJson(
            "pc", "PC", "An", "windows", "fam-own", R"("status":{"agentVersion":"2.1-lite","features":["remote"]})");
        const QByteArray phone = deviceJson("phone", "Phone", "An", "android");
        const QByteArray iphone = deviceJson("iphone", "iPhone", "An", "ios");
        const QByteArray tv = deviceJson("tv", "TV", "An", "samsungTv");
        const QByteArray sharedPc = deviceJson("s-pc", "Khang PC", "Khang", "windows", "fam-sh");
        const QByteArray sharedViewPc
            = deviceJson("s-pc", "Khang PC", "Khang", "windows", "fam-sh", R"("access":"view")");
        // The entries for the selected device and its child, in menu order. A smart TV gets three
        // of the six: it has no "linkCode", "uninstallCode" or "move".
        const QStringList deviceAll { "linkCode", "uninstallCode", "renameChild", "renameDevice", "move", "remove" };

        // The two flags add entries at opposite ends: "update" leads the menu and "checkUpdate"
        // follows the tail. The row "full, every permission, computer" sets the second flag alone
        // and gets the second entry alone.
        QTest::newRow("owner, no device, update and version")
            << familyJson("owner", "null", {}) << true << true
            << (QStringList { "update", "help", "add", "members", "join" } + tail() + QStringList { "checkUpdate" });
        QTest::newRow("owner, no device, nothing known") << familyJson("owner", "null", {}) << false << false
                                                         << (QStringList { "help", "add", "members", "join" } + tail());
        // A view-only member loses "add" and "join" but keeps "members". "join" goes with the
        // owner role: the rows with the full role lack it too.
        QTest::newRow("view, no device") << familyJson("view", "null", {}) << false << false
                                         << (QStringList { "help", "members" } + tail());
        QTest::newRow("owner, computer") << familyJson("owner", "null", { pc }) << false << false
                                         << (QStringList { "help", "add" } + deviceAll
                                                + QStringList { "members", "rcHistory", "join" } + tail());
        QTest::newRow("owner, mac") << familyJson("owner", "null", { mac }) << false << false
                                    << (QStringList { "help", "add" } + deviceAll
                                           + QStringList { "members", "rcHistory", "join" } + tail());
        QTest::newRow("owner, lite agent without remote")
            << familyJson("owner", "null", { litePc }) << false << false
            << (QStringList { "help", "add" } + deviceAll + QStringList { "members", "join" } + tail());
        // Differs from the row before in the feature list alone, which ties "rcHistory" to the
        // "remote" feature and not to the version string.
        QTest::newRow("owner, lite agent with remote")
            << familyJson("owner", "null", { liteRemotePc }) << false << false
            << (QStringList { "help", "add" } + deviceAll + QStringList { "members", "rcHistory", "join" } + tail());
        QTest::newRow("owner, android") << familyJson("owner", "null", { phone }) << false << false
                                        << (QStringList { "help", "add" } + deviceAll
                                               + QStringList { "members", "join" } + tail());
        QTest::newRow("owner, iphone") << familyJson("owner", "null", { iphone }) << false << false
                                       << (QStringList { "help", "add" } + deviceAll + QStringList { "members", "join" }
                                              + tail());
        QTest::newRow("owner, smart TV")
            << familyJson("owner", "null", { tv }) << false << false
            << (QStringList { "help", "add", "renameChild", "renameDevice", "remove", "members", "join" } + tail());
        QTest::newRow("full, every permission, computer")
            << familyJson("full", "null", { pc }) << false << true
            << (QStringList { "help", "add" } + deviceAll + QStringList { "members", "rcHistory" } + tail()
                   + QStringList { "checkUpdate" });
        // Permissions narrow a role. Without "devices", "add" and all six device entries go, while
        // "remote" keeps "rcHistory". The next row is the reverse: "devices" alone keeps the seven
        // and loses the history.
        QTest::newRow("full, without devices permission") << familyJson("full", R"(["lock","remote"])",
            { pc }) << false << false << (QStringList { "help", "members", "rcHistory" } + tail());
        QTest::newRow("full, devices permission only")
            << familyJson("full", R"(["devices"])", { pc }) << false << false
            << (QStringList { "help", "add" } + deviceAll + QStringList { "members" } + tail());
        // Remote history depends on permission, not on role: a view-only member has it with a null
        // list and loses it in the next row, where the list names "lock" alone.
        QTest::newRow("view, computer") << familyJson("view", "null", { pc }) << false << false
                                        << (QStringList { "help", "members", "rcHistory" } + tail());
        QTest::newRow("view, no remote permission") << familyJson("view", R"(["lock"])", { pc }) << false << false
                                                    << (QStringList { "help", "members" } + tail());
        // For another family's device the role in the own family is not enough: the owner keeps
        // "add", "members" and "join", but of the six device entries only "uninstallCode" is left.
        // With "view" access, as in the next row, that goes too.
        QTest::newRow("owner, shared family with full access")
            << familyJson("owner", "null", { sharedPc }, { sharedJson("fam-sh", "full") }) << false << false
            << (QStringList { "help", "add", "uninstallCode", "members", "rcHistory", "join" } + tail());
        QTest::newRow("owner, shared family view-only")
            << familyJson("owner", "null", { sharedViewPc }, { sharedJson("fam-sh", "view") }) << false << false
            << (QStringList { "help", "add", "members", "rcHistory", "join" } + tail());
        // These permissions come with the shared family. "devices" keeps "uninstallCode", and the
        // lack of "remote" removes "rcHistory" even though the user owns a family.
        QTest::newRow("owner, shared family without remote")
            << familyJson("owner", "null", { sharedPc }, { sharedJson("fam-sh", "full", R"(["devices"])") }) << false
            << false << (QStringList { "help", "add", "uninstallCode", "members", "join" } + tail());
    }
    void menuEntries()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, updateAvailable);
        QFETCH(bool, versionKnown);
        QFETCH(QStringList, expected);
        // No device is selected by hand. Each document holds one at most, so the menu is asked for
        // that device or for none.
        Family f(document);
        QCOMPARE(homeMenuEntries(f.store(), f.store().selected(), { updateAvailable, versionKnown }), expected);
    }

    void menuLeavesOutPagesNotBuilt()
    {
        Family f(familyJson("owner", "null", { deviceJson("pc", "PC", "An", "windows") }));
        // The menu is made in two steps: homeMenuEntries() decides by rights and device, then
        // availableMenuEntries() drops what has no page. With no pages, renaming, moving, removing
        // and the tail remain; with all pages the list passes unchanged.
        const QStringList all = homeMenuEntries(f.store(), f.store().selected(), { false, false });
        const HomePages none;
        QCOMPARE(availableMenuEntries(all, none),
            (QStringList { "renameChild", "renameDevice", "move", "remove" } + tail()));
        StandInPages pages;
        QCOMPARE(availableMenuEntries(all, pages.all()), all);
    }

    void tabs_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<QList<int>>("tabs");
        QTest::newRow("windows") << "windows" << QList<int> { 0, 1, 2, 3 };
        QTest::newRow("android") << "android" << QList<int> { 0, 1, 2, 3 };
        QTest::newRow("macos") << "macos" << QList<int> { 0, 1, 2, 3 };
        // Tabs are fixed numbers, not positions: without tab 2 the list is { 0, 1, 3 } and the
        // last tab keeps its 3. That is why a position has to be worked out apart from the tab.
        QTest::newRow("ios") << "ios" << QList<int> { 0, 1, 3 };
    }
    void tabs()
    {
        QFETCH(QString, platform);
        QFETCH(QList<int>, tabs);
        // A device with just its platform set is enough, since both functions take the device
        // without a store.
        Device d;
        d.platform = enumFromName<DevicePlatform>(platform);
        QCOMPARE(deviceTabs(d), tabs);
        StandInPages pages;
        QCOMPARE(homeTabs(d, pages.all()), tabs);
        // Without the later features' pages only the overview stays.
        QCOMPARE(homeTabs(d, HomePages()), QList<int> { 0 });
    }

    void navigationPosition()
    {
        // navPosition() gives the index in the list of offered tabs, shownTab() the tab's number.
        // For { 0, 1, 3 } and chosen tab 3 the index is 2. A chosen tab that is not offered gives
        // 0 from both.
        const QList<int> iphone { 0, 1, 3 };
        const QList<int> computer { 0, 1, 2, 3 };
        // Screenshots chosen, then an iPhone selected: the overview shows and is marked.
        QCOMPARE(navPosition(iphone, 2), 0);
        QCOMPARE(shownTab(iphone, 2), 0);
        // The chosen tab is kept: a computer shows the screenshots again.
        QCOMPARE(navPosition(computer, 2), 2);
        QCOMPARE(shownTab(computer, 2), 2);
        QCOMPARE(navPosition(iphone, 3), 2);
        QCOMPARE(shownTab(QList<int> { 0 }, 3), 0);
    }

    void childrenKeepCaseAndSpaces()
    {
        Family f(familyJson("owner", "null",
            { deviceJson("a", "A", "An", "windows"), deviceJson("b", "B", "an", "android"),
                deviceJson("c", "C", "An ", "ios"), deviceJson("d", "D", "An", "android"),
                deviceJson("e", "E", "Mai", "windows", "fam-sh") },
            { sharedJson("fam-sh", "full") }));
        // Names are compared as exact strings, so "An", "an" and "An " are three children. They
        // come in order of first appearance, and "An" comes once although devices a and d both
        // carry it.
        QCOMPARE(homeChildren(f.store().devices()), (QStringList { "An", "an", "An ", "Mai" }));
        QCOMPARE(names(f.store().devicesOf("An")), (QStringList { "a", "d" }));
    }

    // Two families' children never merge, even under one name.
    void childrenOfTwoFamiliesStayApart()
    {
        // Four devices, each with a child "An", from three families. Device s stands between a and
        // d, so grouping neighbours alone would split the own family's child in two.
        Family f(familyJson("owner", "null",
            { deviceJson("a", "A", "An", "windows"),
                deviceJson("s", "S", "An", "android", "fam-sh", R"("sharedBy":"Lan")"),
                deviceJson("d", "D", "An", "android"), deviceJson("t", "T", "An", "ios", "fam-other") },
            { sharedJson("fam-sh", "full"), sharedJson("fam-other", "view") }));
        const QList<HomeChild> children = homeChildGroups(f.store());
        QCOMPARE(children.size(), 3);
        QCOMPARE(children.at(0).deviceIds, (QStringList { "a", "d" }));
        QVERIFY(!children.at(0).shared());
        QCOMPARE(children.at(1).deviceIds, QStringList { "s" });
        // value_or("") turns a missing family id into a plain mismatch in the test's report
        // instead of a read from an empty optional.
        QCOMPARE(children.at(1).familyId.value_or(""), "fam-sh");
        QCOMPARE(children.at(1).sharedBy, "Lan");
        QCOMPARE(children.at(2).deviceIds, QStringList { "t" });
        QCOMPARE(children.at(2).name, "An");
    }

    void renamePermissions()
    {
        // The role is full, but its one permission is "lock", which does not cover renaming.
        Family f(familyJson("full", R"(["lock"])",
            { deviceJson("a", "A", "An", "windows"), deviceJson("s", "S", "Mai", "windows", "fam-sh") },
            { sharedJson("fam-sh", "full") }));
        QVERIFY(!canRename(f.store(), f.device("a")));
        QVERIFY(!canRenameChild(f.store(), "An"));
        QVERIFY(!canRenameFromSideBar(f.store(), f.device("a")));
        // A shared family's device is never renamed here, whatever that family allows.
        QVERIFY(!canRename(f.store(), f.device("s")));
        QVERIFY(!canRenameFromSideBar(f.store(), f.device("s")));

        // Here both families have a child "An". The owner may rename the child because of the own
        // device a, while device s under the same name is still refused.
        Family owner(familyJson("owner", "null",
            { deviceJson("a", "A", "An", "windows"), deviceJson("s", "S", "An", "windows", "fam-sh") },
            { sharedJson("fam-sh", "full") }));
        QVERIFY(canRename(owner.store(), owner.device("a")));
        QVERIFY(canRenameChild(owner.store(), "An"));
        QVERIFY(canRenameFromSideBar(owner.store(), owner.device("a")));
        QVERIFY(!canRename(owner.store(), owner.device("s")));
    }

    void moveCandidates_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("moved");
        QTest::addColumn<QStringList>("expected");
        // The device's present child is not a place to move it to. "anna" and "Anna " count as
        // that same child, so this comparison ignores case and outer spaces, unlike the exact one
        // in childrenKeepCaseAndSpaces().
        QTest::newRow("the own child written otherwise") << familyJson("owner", "null",
            { deviceJson("m", "M", "Anna", "windows"), deviceJson("b", "B", "anna", "android"),
                deviceJson("c", "C", "Ben", "android"), deviceJson("d", "D", "Anna ", "ios") })
                                                         << "m" << QStringList { "Ben" };
        // Capitals sort before small letters: 'B' is 66 and 'a' is 97, so "Bob" precedes "alice"
        // whatever the locale. Cat is the device's own child and drops out.
        QTest::newRow("code-unit order") << familyJson("owner", "null",
            { deviceJson("m", "M", "Cat", "windows"), deviceJson("a", "A", "alice", "android"),
                deviceJson("b", "B", "Bob", "android") })
                                         << "m" << QStringList { "Bob", "alice" };
        // " Dan " and "Dan" become one name after trimming, the two spaces become an empty name
        // and are dropped, and Eve belongs to fam-sh. One candidate is left.
        QTest::newRow("trimmed, once, no empty name, not another family's child") << familyJson("owner", "null",
            { deviceJson("m", "M", "Cat", "windows"), deviceJson("a", "A", " Dan ", "android"),
                deviceJson("b", "B", "Dan", "android"), deviceJson("c", "C", "  ", "android"),
                deviceJson("s", "S", "Eve", "windows", "fam-sh") },
            { sharedJson("fam-sh", "full") }) << "m" << QStringList { "Dan" };
    }
    void moveCandidates()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, moved);
        QFETCH(QStringList, expected);
        Family f(document);
        // The hvt:: is needed: inside this class the plain name finds the test slot
        // moveCandidates(), which takes no arguments.
        QCOMPARE(hvt::moveCandidates(f.store(), *f.h.device(moved)), expected);
    }

    void lockAll()
    {
        Family f(familyJson("owner", "null",
            { deviceJson("a1", "A1", "An", "windows"), deviceJson("b1", "B1", "Binh", "windows"),
                deviceJson("a2", "A2", "An", "android"), deviceJson("s1", "S1", "An", "windows", "fam-sh"),
                deviceJson("s2", "S2", "Lan", "windows", "fam-sh"),
                deviceJson("s3", "S3", "Lan", "android", "fam-sh") },
            { sharedJson("fam-sh", "full") }));
        // One device: no entry.
        QVERIFY(!lockAllTarget(f.store(), "Binh"));
        // The own family's An: both own devices, never the shared family's An.
        const auto own = lockAllTarget(f.store(), "An");
        // An empty optional means that there is no entry, so this comes before the dereferences
        // below. A target without a familyId stands for the own family.
        QVERIFY(own);
        QVERIFY(!own->familyId);
        QCOMPARE(names(own->devices), (QStringList { "a1", "a2" }));
        // A shared family's child can be a target too: Lan has s2 and s3, both in fam-sh, where
        // the access is full.
        const auto shared = lockAllTarget(f.store(), "Lan");
        QVERIFY(shared);
        QCOMPARE(shared->familyId.value_or(""), "fam-sh");
        // The value must give the name back unchanged, trailing space included, because "An " and
        // "An" are different children. A plain device id such as "a1" yields nothing, which tells
        // the two kinds of value apart.
        QCOMPARE(lockAllChild(lockAllValue("An ")).value_or(""), "An ");
        QVERIFY(!lockAllChild("a1"));

        // A member who may not lock every device of the child gets no entry.
        Family noLock(familyJson("full", R"(["rules"])",
            { deviceJson("a1", "A1", "An", "windows"), deviceJson("a2", "A2", "An", "android") }));
        // Two own devices would be enough for an entry, but the permissions name "rules" and not
        // "lock".
        QVERIFY(!lockAllTarget(noLock.store(), "An"));
        // The null list sets no limit of its own here, so it is the view role that rules the entry
        // out.
        Family viewOnly(familyJson(
            "view", "null", { deviceJson("a1", "A1", "An", "windows"), deviceJson("a2", "A2", "An", "android") }));
        QVERIFY(!lockAllTarget(viewOnly.store(), "An"));
    }

    // The function is given the text before and after one edit. A single letter added at the start
    // or after a space becomes a capital; the other edits in these rows leave the text as it is.
    void capitalisesLettersTypedAtWordStarts_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first letter") << ""
                                      << "a"
                                      << "A";
        QTest::newRow("after a space") << "Minh "
                                       << "Minh a"
                                       << "Minh A";
        QTest::newRow("inside a word") << "Mi"
                                       << "Min"
                                       << "Min";
        // The letter is added at index 0 and not at the end, so looking at the last character
        // would miss it: the place of the edit has to come from comparing both texts.
        QTest::newRow("inserted at the start") << "nh"
                                               << "anh"
                                               << "Anh";
        // Eight characters arrive in one edit, so the text is kept as written although a small b
        // stands at the start.
        QTest::newRow("paste stays") << ""
                                     << "bao ngoc"
                                     << "bao ngoc";
        QTest::newRow("a digit") << ""
                                 << "1"
                                 << "1";
        // The letter lies outside ASCII, so a change of case limited to a to z would leave it
        // small.
        QTest::newRow("Vietnamese letter") << ""
                                           << "đ"
                                           << "Đ";
        QTest::newRow("deleting") << "Ab"
                                  << "A"
                                  << "A";
    }
    void capitalisesLettersTypedAtWordStarts()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, expected);
        QCOMPARE(capitaliseTyped(before, after), expected);
    }
};

HVT_TEST_MAIN(TestHomeModel)
#include "test_home_model.moc"
