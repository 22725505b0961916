// Members and sharing, device management and smart TVs against the stand-in's
// demo family: each call's request and body, the reply read into its record,
// the store's local changes, and the error replies.
#include "test_main.h"
#include "test_ops_support.h"

#include <QTest>

using namespace hvt;
using namespace hvt::testing;

namespace {

// Fills in just the uid and leaves every other field at its default. That is enough for the member
// calls below, whose path carries the uid and whose body carries the changed field.
FamilyMember memberWith(const char *uid)
{
    FamilyMember m;
    m.uid = QString::fromLatin1(uid);
    return m;
}

// Keeps the store's order, so comparing the result with a full list checks each device's place as
// well as its presence.
QStringList deviceIds(const FamilyStore &store)
{
    QStringList out;
    for (const auto &d : store.devices())
        out.append(d.id);
    return out;
}

using Call = std::function<QCoro::Task<void>(FamilyStore &)>;

} // namespace

// Lets a std::function travel in a QVariant, which the Call columns and QFETCH need. The macro has
// to stand at global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Call)

class TestOpsFamily : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs one call with the exact request line and body it must produce. The bodies are
    // compared as text, so key order and spacing count too.
    void memberRequests_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("body");

        QTest::newRow("invite: view, no e-mail, blank name, all, no scope")
            << Call([](FamilyStore &s) -> QCoro::Task<void> {
                   // Absent optionals leave their keys out altogether, and a name of three spaces
                   // trims to nothing and is left out as well, so the role is all that remains.
                   co_await s.memberOps().invite(MemberRole::view, std::nullopt, QStringLiteral("   "));
               })
            << "POST /v1/family/invites"
            << R"({"role":"view"})";
        QTest::newRow("invite: empty e-mail stays, owner goes as full, trimmed name, scope, perms")
            << Call([](FamilyStore &s) -> QCoro::Task<void> {
                   // Given as rules, lock but expected as lock, rules: the set goes out sorted,
                   // which keeps the body text the same whatever order the caller used.
                   const TextSet perms { "rules", "lock" };
                   const MemberScope scope { { "minh an" }, { "dev-an-pc" } };
                   // An engaged but empty e-mail differs from nullopt: it is sent as "". The owner
                   // role is never sent as such here but becomes "full", and " Lan " loses its
                   // outer spaces.
                   co_await s.memberOps().invite(MemberRole::owner, QString(""), QStringLiteral(" Lan "), perms, scope);
               })
            << "POST /v1/family/invites"
            << R"({"role":"full","email":"","name":"Lan","scope":{"children":["minh an"],"devices":["dev-an-pc"]},"perms":["lock","rules"]})";
        QTest::newRow("cancel invite") << Call([](FamilyStore &s) -> QCoro::Task<void> {
            FamilyInvitation i;
            // The slash must be sent as %2F. Left raw, it would split the id into two path
            // segments and address another resource.
            i.id = QStringLiteral("inv/1");
            try {
                co_await s.memberOps().cancelInvite(i);
            } catch (const ApiException &) {
                // No such invitation at the stand-in: only the request matters here.
            }
        }) << "DELETE /v1/family/invites/inv%2F1"
                                       << "";
        QTest::newRow("role") << Call([](FamilyStore &s) -> QCoro::Task<void> {
            co_await s.memberOps().setMemberRole(memberWith("uid-lan"), MemberRole::view);
        }) << "PUT /v1/family/members/uid-lan"
                              << R"({"role":"view"})";
        // For a member update nullopt is written as an explicit null, meaning no restriction.
        // Leaving the key out, as invite does, would not tell the server to lift an existing one.
        QTest::newRow("every permission") << Call([](FamilyStore &s) -> QCoro::Task<void> {
            co_await s.memberOps().setMemberPerms(memberWith("uid-lan"), std::nullopt);
        }) << "PUT /v1/family/members/uid-lan"
                                          << R"({"perms":null})";
        // The opposite extreme of the row above: an empty set goes out as [], so "none" and "all"
        // must not be merged when the argument is turned into JSON.
        QTest::newRow("no permission") << Call([](FamilyStore &s) -> QCoro::Task<void> {
            co_await s.memberOps().setMemberPerms(memberWith("uid-lan"), TextSet());
        }) << "PUT /v1/family/members/uid-lan"
                                       << R"({"perms":[]})";
        // Scope follows the same rule as permissions: nullopt becomes null and lifts the limit.
        QTest::newRow("whole family in scope") << Call([](FamilyStore &s) -> QCoro::Task<void> {
            co_await s.memberOps().setMemberScope(memberWith("uid-lan"), std::nullopt);
        }) << "PUT /v1/family/members/uid-lan"
                                               << R"({"scope":null})";
        QTest::newRow("name trimmed") << Call([](FamilyStore &s) -> QCoro::Task<void> {
            co_await s.memberOps().setMemberName(memberWith("uid-lan"), QStringLiteral("  Cô Lan "));
        }) << "PUT /v1/family/members/uid-lan"
                                      << R"({"name":"Cô Lan"})";
        QTest::newRow("remove") << Call([](FamilyStore &s) -> QCoro::Task<void> {
            co_await s.memberOps().removeMember(memberWith("uid-binh"));
        }) << "DELETE /v1/family/members/uid-binh"
                                << "";
    }
    // Comparing the whole list of lines, not just the first, also proves that the call sends no
    // second request, such as a reload. The demo family is loaded beforehand and its own requests
    // do not show up in the list.
    void memberRequests()
    {
        QFETCH(Call, call);
        QFETCH(QString, line);
        QFETCH(QString, body);
        OpsHarness h;
        h.loadDemo();
        run(call(*h.store));
        QCOMPARE(h.lines(), QStringList { line });
        QCOMPARE(h.sent().first().body, body);
    }

    void membersReadsThreeListsAndFailsWithoutMembers()
    {
        OpsHarness h;
        h.service->family().addSharedFamily("fam-lan", "Lan", false);
        h.loadDemo();
        // Sent before members() is called so that the invites list in the reply has one entry to
        // read.
        const InviteCode code = run(h.store->memberOps().invite(MemberRole::full, QStringLiteral("new@example.test")));
        QCOMPARE(code.code.size(), 8);
        QVERIFY(code.hasAccount);
        // Checked against the real clock, with six days as a lower bound, so the time the test
        // itself takes cannot tip the result.
        QVERIFY(code.expiresAt > Instant(QDateTime::currentDateTimeUtc().addDays(6)));
        // Taken after the invite, so the later comparison covers members() alone.
        const int seen = h.notifications;
        const QList<FamilyMember> members = run(h.store->memberOps().members());
        QCOMPARE(members.size(), 3);
        QVERIFY(members[0].me);
        // The member's permissions are optional, and a limited member must have them set, since
        // the value is dereferenced here.
        QCOMPARE(*members[1].perms, (TextSet { "chat", "location", "lock" }));
        QCOMPARE(h.store->sentInvites().size(), 1);
        QCOMPARE(h.store->sentInvites()[0].email, QStringLiteral("new@example.test"));
        QCOMPARE(h.store->sharedListed().size(), 1);
        QCOMPARE(h.notifications, seen); // no notification

        // The reply has an empty shared list, no invites and no members. The first two are treated
        // as empty lists, while a missing members key raises an error that names it.
        h.control().answer("/v1/family/members", 200, R"({"shared":[]})", "GET");
        QVERIFY(failureText([&] { run(h.store->memberOps().members()); }).contains("members"));
        QVERIFY(h.store->sentInvites().isEmpty()); // replaced before the failure
        QVERIFY(h.store->sharedListed().isEmpty());
        h.control().clearAnswers();
        // The code itself is readable but "soon" is no timestamp, so the whole reply has to be
        // rejected rather than returned with an invalid expiry.
        h.control().answer("/v1/family/invites", 200, R"({"code":"1","expiresAt":"soon"})", "POST");
        QVERIFY(!failureText([&] { run(h.store->memberOps().invite(MemberRole::view)); }).isEmpty());
    }

    void invitationsAndFamilyChanges()
    {
        OpsHarness h;
        // The invitations must be in place before loadDemo, because the store picks them up from
        // that load.
        h.service->family().invitations().push_back(Json { { "id", "i-1" }, { "fromName", "Lan" } });
        h.service->family().invitations().push_back(Json { { "id", "i-2" }, { "fromName", "Binh" } });
        h.loadDemo();
        QCOMPARE(h.store->invitations().size(), 2);

        // Declining one the server refuses still takes it off the banner.
        h.control().answer("/v1/family/invitations/i-1/decline", 404, R"({"error":"Gone"})", "POST");
        // A copy, because answering removes the entry from the store's own list while the call is
        // still using the invitation.
        FamilyInvitation first = h.store->invitations()[0];
        QCOMPARE(
            failureText([&] { run(h.store->memberOps().answerInvitation(first, false)); }), QStringLiteral("Gone"));
        QCOMPARE(h.store->invitations().size(), 1);

        // Accepting one that fails does not reset the store.
        h.control().answer("/v1/family/invitations/i-2/accept", 500, {}, "POST");
        // The number of GET /v1/family requests serves as the measure of a reset: a reset reloads
        // the family, so an unchanged count means none took place.
        const int familyLoads = int(h.control().bodies("GET", "/v1/family").size());
        QVERIFY(!failureText([&] {
            run(h.store->memberOps().answerInvitation(h.store->invitations()[0], true));
        }).isEmpty());
        QVERIFY(h.store->invitations().isEmpty());
        QCOMPARE(int(h.control().bodies("GET", "/v1/family").size()), familyLoads);

        // A refused code: no reset; a good one resets and reloads.
        QCOMPARE(failureText([&] { run(h.store->memberOps().join(QStringLiteral("000000"))); }),
            QStringLiteral("This code is not valid or has expired."));
        QCOMPARE(int(h.control().bodies("GET", "/v1/family").size()), familyLoads);
        const InviteCode code = run(h.store->memberOps().invite(MemberRole::full));
        run(h.store->memberOps().join(code.code));
        QCOMPARE(int(h.control().bodies("GET", "/v1/family").size()), familyLoads + 1);
        // join() does not complete until the reload it starts has finished, so callers can read
        // the new family straight afterwards.
        QVERIFY(!h.store->loading());

        // Leaving: a failed removal does not reset.
        QVERIFY(!failureText([&] { run(h.store->memberOps().leave(memberWith("uid-demo"))); }).isEmpty());
        QCOMPARE(int(h.control().bodies("GET", "/v1/family").size()), familyLoads + 1);
        run(h.store->memberOps().leave(memberWith("uid-lan")));
        QCOMPARE(int(h.control().bodies("GET", "/v1/family").size()), familyLoads + 2);
    }

    void leavingASharedFamilyDropsItsDevices()
    {
        OpsHarness h;
        h.service->family().addSharedFamily("fam-lan", "Lan", false);
        h.loadDemo();
        // Reads the shared list into the store, from which first() takes its entry below; first()
        // needs a list that is not empty.
        run(h.store->memberOps().members());
        QVERIFY(deviceIds(*h.store).contains("dev-fam-lan-pc"));
        // Copied, since leaving drops the entry from the store and the same family is used again
        // at the end.
        SharedFamily family = h.store->sharedListed().first();
        h.ops().clearSeen();
        run(h.store->memberOps().leaveShared(family));
        QCOMPARE(h.lines().first(), QStringLiteral("DELETE /v1/family/shared/fam-lan"));
        QVERIFY(h.store->sharedListed().isEmpty());
        QVERIFY(!deviceIds(*h.store).contains("dev-fam-lan-pc"));
        // Leaving a second time fails because the family is already gone at the server. The error
        // reaches the caller instead of being taken for success.
        QVERIFY(!failureText([&] { run(h.store->memberOps().leaveShared(family)); }).isEmpty());
    }

    void deviceCommands_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("body");
        // Looks the device up when the call runs, not when the table is built, as no store exists
        // yet at that point. The result is dereferenced unchecked, so the demo family must be
        // loaded and contain dev-an-pc.
        auto pc = [](FamilyStore &s) {
            return *std::find_if(
                s.devices().begin(), s.devices().end(), [](const Device &d) { return d.id == "dev-an-pc"; });
        };
        QTest::newRow("shutdown") << Call([pc](FamilyStore &s) -> QCoro::Task<void> {
            co_await s.deviceOps().command(pc(s), DeviceCommandType::shutdown);
        }) << "POST /v1/devices/dev-an-pc/command"
                                  << R"({"type":"shutdown"})";
        QTest::newRow("ask permission") << Call([pc](FamilyStore &s) -> QCoro::Task<void> {
            co_await s.deviceOps().askPermission(pc(s), QStringLiteral("accessibility"));
        }) << "POST /v1/devices/dev-an-pc/command"
                                        << R"({"type":"askPermission","target":"accessibility"})";
        // Of the three texts in RunningApp the first, "roblox", becomes the target; neither the
        // display name nor the executable is sent.
        QTest::newRow("close app") << Call([pc](FamilyStore &s) -> QCoro::Task<void> {
            const RunningApp app { "roblox", "Roblox", "RobloxPlayerBeta.exe" };
            co_await s.deviceOps().closeApp(pc(s), app);
        }) << "POST /v1/devices/dev-an-pc/command"
                                   << R"({"type":"closeApp","target":"roblox"})";
        // tvPower is a thin layer over the device command path: true maps to powerOn and false to
        // the same shutdown type that computers get.
        QTest::newRow("TV on") << Call([pc](FamilyStore &s) -> QCoro::Task<void> {
            co_await s.tvOps().tvPower(pc(s), true);
        }) << "POST /v1/devices/dev-an-pc/command"
                               << R"({"type":"powerOn"})";
        QTest::newRow("TV off") << Call([pc](FamilyStore &s) -> QCoro::Task<void> {
            co_await s.tvOps().tvPower(pc(s), false);
        }) << "POST /v1/devices/dev-an-pc/command"
                                << R"({"type":"shutdown"})";
        // Reply checks inside these coroutines throw, because QCOMPARE and QVERIFY contain a plain
        // return, which a coroutine does not allow. The expected body is built from Policy's own
        // serialisation, so a changed default does not break the row.
        QTest::newRow("pairing") << Call([](FamilyStore &s) -> QCoro::Task<void> {
            const Policy policy;
            const PairingCode code = co_await s.deviceOps().createPairing(QStringLiteral("Khang"), policy);
            if (code.code.size() != 8)
                throw std::runtime_error("bad code");
        }) << "POST /v1/pairing"
                                 << QString(R"({"childName":"Khang","policy":)")
                + QString::fromUtf8(json::dump(Policy {}.toJson())) + "}";
        QTest::newRow("replace code") << Call([pc](FamilyStore &s) -> QCoro::Task<void> {
            if ((co_await s.deviceOps().replaceDeviceCode(pc(s))).size() != 8)
                throw std::runtime_error("bad code");
        }) << "POST /v1/devices/dev-an-pc/replace"
                                      << "";
        QTest::newRow("uninstall code") << Call([pc](FamilyStore &s) -> QCoro::Task<void> {
            const UninstallCode code = co_await s.deviceOps().uninstallCode(pc(s));
            // The expiry must already be converted to local time, so that it can be shown as it
            // is.
            if (code.validUntil.dateTime().timeSpec() != Qt::LocalTime || code.code.size() != 8)
                throw std::runtime_error("not local or not 8 digits");
        }) << "POST /v1/devices/dev-an-pc/uninstall-code"
                                        << "";
    }
    void deviceCommands()
    {
        QFETCH(Call, call);
        QFETCH(QString, line);
        QFETCH(QString, body);
        OpsHarness h;
        h.loadDemo();
        // The coroutine reads the lambda's captures through the function object, not from its own
        // frame. call must therefore stay alive until run() returns; invoking a temporary would
        // leave pc dangling.
        run(call(*h.store));
        QCOMPARE(h.lines(), QStringList { line });
        QCOMPARE(h.sent().first().body, body);
    }

    // When the online flag is missing or is not a boolean, the calls fall back differently: an
    // update request assumes true, locate and ring assume false. The text "yes" counts as missing
    // and is not converted.
    void replyFlags_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("updateOnline");
        QTest::addColumn<bool>("locateOnline");
        QTest::newRow("no online key") << QByteArray("{}") << true << false;
        QTest::newRow("online false") << QByteArray(R"({"online":false})") << false << false;
        QTest::newRow("online true") << QByteArray(R"({"online":true,"requestedAt":"2026-01-01T10:00:00Z"})") << true
                                     << true;
        QTest::newRow("online as text") << QByteArray(R"({"online":"yes"})") << true << false;
    }
    void replyFlags()
    {
        QFETCH(QByteArray, reply);
        QFETCH(bool, updateOnline);
        QFETCH(bool, locateOnline);
        OpsHarness h;
        h.loadDemo();
        const Device pc = *h.device("dev-an-pc");
        // All three endpoints get the same reply, so differing results can come only from how each
        // call reads it.
        for (const char *tail : { "update", "locate", "ring" })
            h.control().answer(QStringLiteral("/v1/devices/dev-an-pc/") + tail, 200, reply, "POST");
        QCOMPARE(run(h.store->deviceOps().requestChildUpdate(pc)).online, updateOnline);
        const LocateResult located = run(h.store->deviceOps().locate(pc));
        QCOMPARE(located.online, locateOnline);
        // Holds for both sources of the time: the UTC text of the last "online true" row and the
        // clock used when the key is absent.
        QCOMPARE(located.requestedAt.dateTime().timeSpec(), Qt::LocalTime);
        if (!reply.contains("requestedAt"))
            QCOMPARE(located.requestedAt, h.clock.now());
        QCOMPARE(run(h.store->deviceOps().ring(pc)), locateOnline);
    }

    void renamesAndMoves()
    {
        OpsHarness h;
        h.service->family().addSharedFamily("fam-lan", "Lan", false);
        // The shared device was added last, so last() is that one. Giving it the child name of an
        // own device makes a match by name alone rename it wrongly.
        h.service->family().devices().last().childName = QStringLiteral("Minh An");
        h.loadDemo();
        // Renaming a child: one request, both own devices renamed; the shared one keeps its name.
        run(h.store->deviceOps().renameChild(QStringLiteral("Minh An"), QStringLiteral(" An ")));
        QCOMPARE(h.lines(), QStringList { "POST /v1/devices/dev-an-pc/child-name" });
        // The typed name goes out untrimmed as " An ", while the store keeps "An".
        QCOMPARE(h.sent().first().body, QStringLiteral(R"({"name":" An "})"));
        QCOMPARE(h.device("dev-an-pc")->childName, QStringLiteral("An"));
        QCOMPARE(h.device("dev-an-phone")->childName, QStringLiteral("An"));
        QCOMPARE(h.device("dev-fam-lan-pc")->childName, QStringLiteral("Minh An"));
        // Only shared devices: nothing sent.
        h.ops().clearSeen();
        // After the first rename the shared device is the last one called "Minh An", so no own
        // device is left to send the request through.
        run(h.store->deviceOps().renameChild(QStringLiteral("Minh An"), QStringLiteral("X")));
        QVERIFY(h.lines().isEmpty());

        // The server's name wins; without one the typed name, trimmed.
        run(h.store->deviceOps().renameDevice(*h.device("dev-an-pc"), QStringLiteral(" Laptop ")));
        QCOMPARE(h.device("dev-an-pc")->name, QStringLiteral("Laptop"));
        // This reply carries no name, which forces the fallback to the typed one.
        h.control().answer("/v1/devices/dev-an-pc/name", 200, R"({"ok":true})", "POST");
        run(h.store->deviceOps().renameDevice(*h.device("dev-an-pc"), QStringLiteral(" Old laptop ")));
        QCOMPARE(h.device("dev-an-pc")->name, QStringLiteral("Old laptop"));
        // A device that left the list is not put back, but listeners hear of it.
        Device gone = *h.device("dev-an-pc");
        gone.id = QStringLiteral("dev-gone");
        h.control().answer("/v1/devices/dev-gone/name", 200, "{}", "POST");
        const int seen = h.notifications;
        run(h.store->deviceOps().renameDevice(gone, QStringLiteral("Ghost")));
        QCOMPARE(h.notifications, seen + 1);
        QVERIFY(!h.device("dev-gone"));

        // The server normalises the child's name on a move.
        run(h.store->deviceOps().moveDevice(*h.device("dev-ngoc-mac"), QStringLiteral("  Bảo Ngọc 2 ")));
        QCOMPARE(h.device("dev-ngoc-mac")->childName, QStringLiteral("Bảo Ngọc 2"));
        // Without a name in the reply, a move stores the typed text as it is, spaces included.
        // This differs from renameDevice, which trims in the same situation.
        h.control().answer("/v1/devices/dev-ngoc-mac/move", 200, R"({})", "POST");
        run(h.store->deviceOps().moveDevice(*h.device("dev-ngoc-mac"), QStringLiteral(" Ngọc ")));
        QCOMPARE(h.device("dev-ngoc-mac")->childName, QStringLiteral(" Ngọc "));
        h.control().answer("/v1/devices/dev-ngoc-iphone/move", 500, {}, "POST");
        QVERIFY(
            !failureText([&] { run(h.store->deviceOps().moveDevice(*h.device("dev-ngoc-iphone"), "Y")); }).isEmpty());
        QCOMPARE(h.device("dev-ngoc-iphone")->childName, QStringLiteral("Bảo Ngọc"));
    }

    void removalRollsBackOnFailure()
    {
        OpsHarness h;
        h.loadDemo();
        // Selected up front so that the rollback has a selection to restore.
        h.store->select(QStringLiteral("dev-an-phone"));
        const Device phone = *h.device("dev-an-phone");
        h.control().answer("/v1/devices/dev-an-phone", 500, R"({"error":"Try later"})", "DELETE");
        // start() does not wait for the end, unlike run(). The checks that follow see the store
        // after the local removal but before the event loop has delivered the 500 reply.
        auto pending = start(h.store->deviceOps().removeDevice(phone));
        // Gone at once.
        QCOMPARE(deviceIds(*h.store), (QStringList { "dev-an-pc", "dev-ngoc-iphone", "dev-ngoc-mac" }));
        QVERIFY(!h.store->locations().contains("dev-an-phone"));
        QVERIFY(!h.store->selectedId());
        QVERIFY(h.store->removedIds().contains("dev-an-phone"));
        QTRY_VERIFY(pending->done);
        QVERIFY(pending->error);
        // Back at its place, with its position and selection.
        QCOMPARE(deviceIds(*h.store), (QStringList { "dev-an-pc", "dev-an-phone", "dev-ngoc-iphone", "dev-ngoc-mac" }));
        QVERIFY(h.store->locations().contains("dev-an-phone"));
        QCOMPARE(h.store->selectedId(), QStringLiteral("dev-an-phone"));
        QVERIFY(!h.store->removedIds().contains("dev-an-phone"));

        // Put back meanwhile by a policy save: not added twice.
        auto again = start(h.store->deviceOps().removeDevice(phone));
        run(h.store->policyOps().savePolicy(phone, phone.policy));
        QTRY_VERIFY(again->done);
        QCOMPARE(deviceIds(*h.store).count("dev-an-phone"), 1);

        // Success: stays out of later loads even when the server still lists it.
        h.control().clearAnswers();
        run(h.store->deviceOps().removeDevice(*h.device("dev-ngoc-mac")));
        // The stand-in dropped it; a server that still lists it:
        Json doc = h.service->family().familyDocument();
        fake::DemoDevice mac;
        mac.id = QStringLiteral("dev-ngoc-mac");
        mac.familyId = QString::fromLatin1(fake::FamilyArea::demoFamilyId);
        // Adds the removed Mac to an otherwise current document, as a server lagging behind would
        // send it. The load must drop it by its id.
        doc["devices"].push_back(h.service->family().deviceEntry(mac));
        h.serveBody(json::dump(doc));
        h.load();
        QVERIFY(!h.device("dev-ngoc-mac"));
    }

    void peekWakesQuietIphonesEveryFiveMinutes()
    {
        OpsHarness h;
        h.loadDemo();
        // Returns changed copies and leaves the store alone, which shows that peekIfStale judges
        // by the device it is handed. Two hours of silence makes each one stale.
        auto quiet = [&](const char *id, DevicePlatform platform) {
            Device d = *h.device(QString::fromLatin1(id));
            d.platform = platform;
            d.status.connected = false;
            d.status.lastSeen = h.clock.now().addSecs(-2 * 3600);
            return d;
        };
        const Device iphone = quiet("dev-ngoc-iphone", DevicePlatform::ios);
        const Device other = quiet("dev-an-phone", DevicePlatform::ios);
        // Stale but not an iPhone, so nothing is sent. The online iPhone below is skipped too,
        // leaving the three requests expected at the end to the two quiet iPhones.
        h.store->deviceOps().peekIfStale(quiet("dev-an-pc", DevicePlatform::android));
        Device online = iphone;
        online.status.lastSeen = h.clock.now();
        online.status.connected = true;
        h.store->deviceOps().peekIfStale(online);
        h.store->deviceOps().peekIfStale(iphone);
        // 4 * 60 * 1000 + 59 * 1000 is 299000 ms, one second short of five minutes. The repeat for
        // the first iPhone is held back, while the other one is sent, because the wait is counted
        // per device.
        h.clock.jump(4 * 60 * 1000 + 59 * 1000);
        h.store->deviceOps().peekIfStale(iphone);
        h.store->deviceOps().peekIfStale(other);
        // Brings the gap to exactly 300000 ms, at which the next request is already allowed: the
        // limit is inclusive.
        h.clock.jump(1000);
        h.store->deviceOps().peekIfStale(iphone);
        // peekIfStale returns nothing to wait for, so the test polls until the requests have
        // arrived.
        QTRY_COMPARE(h.lines().size(), 3);
        // Fire-and-forget requests travel on parallel connections: their arrival order is not theirs to keep.
        QStringList arrived = h.lines();
        arrived.sort();
        QCOMPARE(arrived,
            (QStringList { "POST /v1/devices/dev-an-phone/peek", "POST /v1/devices/dev-ngoc-iphone/peek",
                "POST /v1/devices/dev-ngoc-iphone/peek" }));
    }

    void smartTvs()
    {
        OpsHarness h;
        h.loadDemo();
        const QString url = run(h.store->tvOps().smartThingsStart());
        QVERIFY(url.startsWith(h.service->baseUrl().toString() + "/tv/st/link?state="));
        h.ops().smartThingsConfigured = false;
        bool unavailable = false;
        try {
            run(h.store->tvOps().smartThingsStart());
        } catch (const ApiException &e) {
            // The status code is read here by hand, because failureText yields just the message.
            unavailable = e.statusCode() == 503;
        }
        QVERIFY(unavailable);

        const QList<SmartTv> tvs = run(h.store->tvOps().smartThingsTvs());
        QCOMPARE(tvs.size(), 2);
        QCOMPARE(tvs[1].label, QStringLiteral("TV")); // no label
        // An entry that is not an object, here the plain text "b", is skipped without failing the
        // list; the one with an id and no label is kept.
        h.control().answer("/v1/tv/st/tvs", 200, R"({"tvs":[{"id":"a"},"b"]})", "GET", 1);
        QCOMPARE(run(h.store->tvOps().smartThingsTvs()).size(), 1);
        // A missing tvs key reads as no TVs, unlike members(), which treats its missing list as an
        // error.
        h.control().answer("/v1/tv/st/tvs", 200, R"({})", "GET", 1);
        QVERIFY(run(h.store->tvOps().smartThingsTvs()).isEmpty());

        h.ops().clearSeen();
        const Device tv = run(h.store->tvOps().addTv(tvs[0], QStringLiteral("Minh An"), Policy {}));
        const Json body = json::parse(h.sent().first().body.toUtf8());
        QStringList keys;
        // Walks the keys in the order they were sent. The check needs a Json type that keeps
        // insertion order; a sorting one would put childName first.
        for (auto it = body.begin(); it != body.end(); ++it)
            keys.append(QString::fromStdString(it.key()));
        QCOMPARE(keys, (QStringList { "stId", "childName", "name", "tz", "policy" }));
        // The name comes from the TV's own label, as addTv is given a child's name but none for
        // the device.
        QCOMPARE(body.at("name").get<std::string>(), std::string("Living room TV"));
        QCOMPARE(QString::fromStdString(body.at("tz").get<std::string>()), TvOps::tvZoneName());
        QCOMPARE(tv.platform, DevicePlatform::samsungTv);
        QCOMPARE(deviceIds(*h.store).count(tv.id), 1);
        run(h.store->tvOps().addTv(tvs[0], QStringLiteral("Minh An"), Policy {})); // same TV again: replaced
        QCOMPARE(deviceIds(*h.store).count(tv.id), 1);
    }
};

HVT_TEST_GUILESS_MAIN(TestOpsFamily)
#include "test_ops_family.moc"
