// The family screens against the stand-in's demo family: the co-managers
// screen as the owner, a full co-manager and a view-only one sees it; the
// invitation form's checks in their order and the request it sends; joining
// by code and the invitation banner; pairing a device (a device that arrives
// during the request is the new one, one that existed before is not) and the
// countdown's colour at its boundary; replacing a device refused by the app
// lock; the help page shown once.
#include "devices/tv_texts.h"
#include "help/help_screen.h"
#include "i18n.h"
#include "kit/animation.h"
#include "kit/dialog.h"
#include "kit/external_url.h"
#include "kit/length_limit.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "lock/security.h"
#include "members/add_device.h"
#include "members/invite_sheets.h"
#include "members/join_family.h"
#include "members/members_model.h"
#include "members/members_screen.h"
#include "members/pairing_model.h"
#include "net/family_store.h"
#include "test_main.h"
#include "test_ops_support.h"
#include "tv/tv_pages.h"
#include "tv/tv_screens.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

using namespace hvt;
using namespace hvt::testing;

namespace {

// Used both to set canned answers and to filter the recorded requests. The filter also has to
// match longer paths: the rename test finds its PUT to /v1/family/members/uid-lan through it.
const QString membersPath = QStringLiteral("/v1/family/members");

// One window on one fake backend. A test first prepares the answers in `h`, then loads the store,
// then pushes the screen, because the screens here start their own requests as soon as they are
// shown.
struct MembersRig {
    MembersRig()
    {
        // Off before the first page is pushed, so that a check after settle() does not look at a
        // page halfway through a transition.
        setAnimationsEnabled(false);
        // Wide enough for the invitation banner to be a card; the narrow-window test resizes to
        // 420 to get the one-line form.
        nav.resize(1000, 760);
        // An empty page at the bottom gives a pushed screen something to close onto. Tests that
        // wait for `top() != screen` depend on it.
        nav.setRootPage(new QWidget);
        nav.show();
    }
    // Returns the page with its own type, so a test can call the screen's methods without a cast.
    // The loop has settled by then, so layout and visibility can be checked at once.
    template <class W> W *push(W *page)
    {
        nav.pushPage(page);
        settle();
        return page;
    }
    // The page of the uppermost route, dialogs and sheets included, which is why tests cast the
    // result to DialogBox or InviteForm. Null when there is no route.
    QWidget *top() const { return nav.topRoute() ? nav.topRoute()->page() : nullptr; }
    // Text of the message now showing. A bar that is already dismissed counts as none, so an empty
    // string means that nothing is being said to the user.
    QString snack() const
    {
        SnackBar *bar = currentSnackBar(&nav);
        return bar && !bar->isDismissed() ? bar->text() : QString();
    }
    // Waits until `done` holds or five seconds passed.
    template <class F> bool waitFor(F done)
    {
        QElapsedTimer t;
        t.start();
        // Events are handled in slices of at most 20 ms, so the condition is looked at again often
        // even while the loop is busy.
        while (!done() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // The condition is asked once more after settling. The result describes the settled state:
        // something that was true only for a moment gives false.
        settle();
        return done();
    }

    // Declared before `nav` on purpose: members are destroyed in reverse order, so the window goes
    // first and the store its screens refer to is still there.
    OpsHarness h;
    Navigator nav;
};

// The same three members whoever asks; only the `me` flag moves to the one whose role equals
// `myRole`. The gaps in the data are deliberate: u-full has an empty name, u-view has neither name
// nor e-mail, and inv-2 has no address, so each fallback text gets a row.
QByteArray membersReply(const char *myRole)
{
    return QByteArray(R"({"members":[)"
                      R"({"uid":"u-owner","email":"owner@example.test","name":"Mai","role":"owner","me":)")
        + (qstrcmp(myRole, "owner") == 0 ? "true" : "false")
        + R"(},{"uid":"u-full","email":"lan@example.test","name":"","role":"full","me":)"
        + (qstrcmp(myRole, "full") == 0 ? "true" : "false")
        + R"(,"perms":["rules","lock"]},{"uid":"u-view","role":"view","me":)"
        + (qstrcmp(myRole, "view") == 0 ? "true" : "false")
        + R"(,"perms":["lock"]}],"pending":[{"id":"inv-1","role":"view","email":"ba@example.test"},)"
          R"({"id":"inv-2","role":"full"}],"shared":[]})";
}

// A small family with one device, seen by a member of the given role. It says nothing of
// smartThings. The TV rows test inserts that key at index 1, so the body has to start with its
// opening brace and nothing before it.
QByteArray familyOfRole(const char *role)
{
    return QByteArray(R"({"role":")") + role
        + R"(","perms":null,"familyId":"fam-own","shared":[],"devices":[{"id":"d1","name":"Laptop","childName":"An",)"
          R"("platform":"windows","familyId":"fam-own"}],"pendingRequests":[]})";
}

// Titles in the order findChildren meets the labels. The role test compares them with the order of
// the reply, so it also checks the order of the cards.
QStringList titles(QWidget *screen)
{
    QStringList out;
    for (auto *label : screen->findChildren<QLabel *>(QStringLiteral("memberTitle")))
        out.append(label->text());
    return out;
}

// Cards are found by object name, such as "member:u-full" or "sentInvite:inv-1". The result is
// null when there is no such card, and some checks use just that to prove a card is absent.
QWidget *card(QWidget *root, const QString &name)
{
    return root->findChild<QWidget *>(name);
}

// Reads the entries from a property on the menu button, so no menu has to be opened. A missing
// card and a card without the button both give an empty list.
QStringList menuOf(QWidget *card)
{
    if (!card)
        return {};
    auto *button = card->findChild<QWidget *>(QStringLiteral("rowMenu"));
    return button ? button->property("entries").toStringList() : QStringList();
}

// TV pages that write down what the add-device page asked of them ("guide:lg",
// "add:<child>"); each page is an empty widget.
class AskedTvPages final : public TvPages {
public:
    QWidget *overview(FamilyStore &, const Device &d) const override
    {
        return made(QStringLiteral("overview:") + d.id);
    }
    // The policy and the store are ignored: the test wants to know only which child the page
    // handed over.
    QWidget *add(FamilyStore &, QString childName, Policy) const override
    {
        return made(QStringLiteral("add:") + childName);
    }
    QWidget *guide(bool lg) const override
    {
        return made(lg ? QStringLiteral("guide:lg") : QStringLiteral("guide:samsung"));
    }

    // Mutable because the page methods are const in the interface, yet each call has to leave a
    // trace. Entries stand in the order of the calls.
    mutable QStringList asked;

private:
    // Notes the request and hands out a new widget without a parent, so the caller has a real page
    // to push and takes charge of it.
    QWidget *made(const QString &what) const
    {
        asked << what;
        return new QWidget;
    }
};

} // namespace

// Pure decisions come first, then the screens. A test that needs a screen builds its own
// MembersRig, so store and service start afresh. Language, clipboard, app lock, URL opener and
// help preferences belong to the whole process, and a change to them can reach the tests that run
// later.
class TestMembers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Sends the standard paths to test locations, so that running the tests does not touch the
        // user's own settings. It has to come before anything looks up a path.
        QStandardPaths::setTestModeEnabled(true);
        setAnimationsEnabled(false);
        // Many expected texts below are English literals, so the language must not depend on the
        // machine.
        l10n::setCurrentLanguage(QStringLiteral("en"));
    }

    // --- decisions ----------------------------------------------------------

    void inviteChecks_data()
    {
        // Values are streamed by position, so each row must follow the order of these columns.
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("byEmail");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("emptyPerms");
        QTest::addColumn<bool>("emptyScope");
        QTest::addColumn<int>("refused");
        // The enums travel as int, which QTest can store and print without a registered type.
        const int full = int(MemberRole::full), view = int(MemberRole::view);
        // Spaces around the address are accepted, while the row with a space inside it is refused:
        // the check trims the ends and does not strip the middle.
        QTest::newRow("valid") << " a@b.co " << true << full << false << false << int(InviteCheck::ok);
        QTest::newRow("no dot after @") << "a@bco" << true << full << false << false << int(InviteCheck::email);
        QTest::newRow("space inside") << "a b@c.de" << true << full << false << false << int(InviteCheck::email);
        QTest::newRow("empty") << "" << true << full << false << false << int(InviteCheck::email);
        // The e-mail is checked first, the scope next, the features last.
        QTest::newRow("bad email and empty scope") << "x" << true << full << true << true << int(InviteCheck::email);
        // Both the scope and the features are empty here. The answer must be the scope, which
        // fixes the order of the two checks.
        QTest::newRow("empty scope then perms") << "a@b.co" << true << full << true << true << int(InviteCheck::scope);
        QTest::newRow("empty perms") << "a@b.co" << true << full << true << false << int(InviteCheck::perms);
        // The same empty feature set that stops a full co-manager passes here, because features do
        // not apply to a view-only one.
        QTest::newRow("view ignores perms") << "a@b.co" << true << view << true << false << int(InviteCheck::ok);
        QTest::newRow("code ignores the address") << "not an address" << false << full << false << false
                                                  << int(InviteCheck::ok);
    }
    void inviteChecks()
    {
        QFETCH(QString, email);
        QFETCH(bool, byEmail);
        QFETCH(int, role);
        QFETCH(bool, emptyPerms);
        QFETCH(bool, emptyScope);
        QFETCH(int, refused);
        // An empty set and no set are two different things: Perms() restricts nothing and passes,
        // while a set without entries would grant nothing and is refused.
        const Perms perms = emptyPerms ? Perms(TextSet {}) : Perms();
        // The same distinction for the scope: nullopt is accepted, a scope that is present but
        // holds no child and no device is not.
        const std::optional<MemberScope> scope = emptyScope ? std::optional(MemberScope()) : std::nullopt;
        // nullopt stands for inviting by code. The row's text is then not passed on at all, so
        // "not an address" cannot cause a refusal.
        const std::optional<QString> address = byEmail ? std::optional(email) : std::nullopt;
        QCOMPARE(int(checkInvite(address, MemberRole(role), perms, scope)), refused);
    }

    void menusByRole()
    {
        // Only role and `me` are set, as the menu is expected to follow from these two and from
        // the viewer's own role.
        const auto make = [](MemberRole role, bool me) {
            FamilyMember m;
            m.role = role;
            m.me = me;
            return m;
        };
        FamilyMember owner = make(MemberRole::owner, true);
        const FamilyMember full = make(MemberRole::full, false);
        FamilyMember view = make(MemberRole::view, false);
        // The first argument is the viewer's role, the second the member the row is about. On
        // their own row the owner may only rename.
        QCOMPARE(memberMenuEntries(MemberRole::owner, owner), QStringList { "name" });
        QCOMPARE(memberMenuEntries(MemberRole::owner, full), (QStringList { "name", "scope", "perms", "view", "remove" }));
        // The role entry offers the other role: "view" on a full co-manager, "full" on a view-only
        // one. "perms" is left out here because a view-only member has no features to choose.
        QCOMPARE(memberMenuEntries(MemberRole::owner, view), (QStringList { "name", "scope", "full", "remove" }));
        // Swaps the viewpoint by moving `me` to the view-only member, who then gets nothing on the
        // owner's row and only the rename on their own.
        owner.me = false;
        view.me = true;
        QCOMPARE(memberMenuEntries(MemberRole::view, owner), QStringList());
        QCOMPARE(memberMenuEntries(MemberRole::view, view), QStringList { "name" });
    }

    void codesAndCountdown()
    {
        QCOMPARE(groupedInviteCode(QStringLiteral("abcd2345")), QStringLiteral("abcd-2345"));
        QCOMPARE(spacedCode(QStringLiteral("12345678")), QStringLiteral("1234 5678"));
        // The gap follows the fourth character even when nothing comes after it, so a half-typed
        // or short code ends in a space.
        QCOMPARE(spacedCode(QStringLiteral("1234")), QStringLiteral("1234 "));
        QCOMPARE(countdownText(119), QStringLiteral("01:59"));
        // Minutes are not folded into hours: 7200 / 60 gives 120, shown as "120:00".
        QCOMPARE(countdownText(7200), QStringLiteral("120:00"));
        QVERIFY(countdownUrgent(119));
        // The limit itself is not urgent: 120 seconds is calm, 119 is the first urgent value.
        QVERIFY(!countdownUrgent(120));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Whole days, rounded down: seven days less five seconds is 604795 s, and divided by 86400
        // that gives 6.
        QCOMPARE(inviteDaysLeft(now, now.addDays(7).addSecs(-5)), 6);
        // An hour rounds down to 0 days, but an invitation that is still valid is shown with at
        // least 1.
        QCOMPARE(inviteDaysLeft(now, now.addSecs(3600)), 1);
    }

    void namesCountUserPerceivedCharacters()
    {
        // Each family emoji and each letter with a combining mark is one character.
        const QString family = QStringLiteral("👨‍👩‍👧");
        // A plain e followed by a combining acute accent: two code units that the user sees as one
        // letter.
        const QString accented = QStringLiteral("e\u0301");
        QCOMPARE(graphemeCount(family + accented), 2);
        // Fixes the limit at 40 characters as the user counts them. The family emoji takes eight
        // UTF-16 units, so counting units would cut after the fifth one.
        QCOMPARE(limitGraphemes(QString(family).repeated(41), maxNameLength), QString(family).repeated(40));
        // The cut falls between characters and keeps the accent with its letter.
        QCOMPARE(limitGraphemes(accented + accented, 1), accented);
    }

    void scopeChanges()
    {
        QList<Device> devices;
        // d1 and d2 belong to the same child although the names differ in case and outer spaces.
        // d3 belongs to another child.
        for (auto [id, child] : { std::pair { "d1", "An" }, std::pair { "d2", " an " }, std::pair { "d3", "Binh" } }) {
            Device d;
            d.id = QString::fromLatin1(id);
            d.name = QStringLiteral("Dev ") + d.id;
            d.childName = QString::fromLatin1(child);
            devices.append(d);
        }
        // Starts with single devices, so that ticking the child afterwards has something to
        // absorb.
        MemberScope scope = scopeWithDevice(MemberScope(), QStringLiteral("d1"), true);
        scope = scopeWithDevice(scope, QStringLiteral("d2"), true);
        // Ticking the child leaves only its key: both spellings share it.
        scope = scopeWithChild(scope, QStringLiteral("An"), devices, true);
        // The key is the trimmed, lower-case name. d1 and d2 leave the device list because the
        // child now covers them; keeping them would record the same access twice.
        QCOMPARE(scope.children, QStringList { "an" });
        QVERIFY(scope.devices.isEmpty());
        scope = scopeWithDevice(scope, QStringLiteral("d3"), true);
        // The child appears with the spelling used on its device, not with its key. A device
        // ticked alone is followed by its child's name in brackets.
        QCOMPARE(scopeEntries(scope, devices), (QStringList { "An", "Dev d3 (Binh)" }));
        // Unticking works by the same key as ticking, so the entry "an" goes when "An" is given.
        scope = scopeWithChild(scope, QStringLiteral("An"), devices, false);
        QCOMPARE(scope.children, QStringList());
        // An id that matches no present device is left out of the list and not shown as a raw id.
        QCOMPARE(scopeEntries(MemberScope { {}, { "gone" } }, devices), QStringList());
    }

    // --- the co-managers screen ---------------------------------------------------

    void membersScreenByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::newRow("owner") << "owner";
        QTest::newRow("full") << "full";
        QTest::newRow("view") << "view";
    }
    void membersScreenByRole()
    {
        QFETCH(QString, role);
        const QByteArray r = role.toLatin1();
        MembersRig rig;
        // The family reply decides the viewer's role in the store, the members reply marks the
        // same person with `me`. Both are built from one `role`, so they agree.
        rig.h.serveBody(familyOfRole(r));
        rig.h.load();
        // Must be in place before the push, because the screen asks for the members by itself when
        // it opens.
        rig.h.control().answer(membersPath, 200, membersReply(r), "GET");
        auto *screen = rig.push(new MembersScreen(*rig.h.store));
        QVERIFY(rig.waitFor([&] { return screen->members().has_value(); }));
        const bool owner = role == QLatin1String("owner");
        // The invite button is not created at all for the others, so its getter gives null instead
        // of a disabled button.
        QCOMPARE(screen->inviteButton() != nullptr, owner);
        // A member with an empty name shows the e-mail; one with neither, the hidden-account text.
        const QString you = QStringLiteral(" (you)");
        QCOMPARE(titles(screen),
            (QStringList { QStringLiteral("Mai") + (owner ? you : QString()),
                QStringLiteral("lan@example.test") + (role == QLatin1String("full") ? you : QString()),
                QStringLiteral("Account with hidden email") + (role == QLatin1String("view") ? you : QString()) }));
        QWidget *fullCard = card(screen, QStringLiteral("member:u-full"));
        // u-full is limited to the features "rules" and "lock", so the summary has to begin with
        // "Only: ".
        auto *summary = fullCard->findChild<QLabel *>(QStringLiteral("permsSummary"));
        QVERIFY(summary);
        QVERIFY(summary->text().startsWith(QStringLiteral("Only: ")));
        // A view-only member's features are not summed up.
        QVERIFY(!card(screen, QStringLiteral("member:u-view"))->findChild<QLabel *>(QStringLiteral("permsSummary")));
        // The reply lists the pending invitations for each of the three roles, so it is the screen
        // that keeps them from everyone but the owner.
        QCOMPARE(bool(card(screen, QStringLiteral("sentInvite:inv-1"))), owner);
        // An invitation asked for as a code has no address: its row says what it is.
        if (owner)
            QCOMPARE(card(screen, QStringLiteral("sentInvite:inv-2"))
                         ->findChild<QLabel *>(QStringLiteral("inviteTitle"))
                         ->text(),
                l10n::texts().maMoi(roleLabel(MemberRole::full).toLower()));
        // The owner cannot leave the family; the two other roles can.
        QCOMPARE(bool(screen->findChild<QPushButton *>(QStringLiteral("leaveFamily"))), !owner);
        const QStringList ownRow { "name" };
        if (owner) {
            QCOMPARE(menuOf(card(screen, QStringLiteral("member:u-owner"))), ownRow);
            // The five entries for a full co-manager: name, scope, perms, view and remove.
            QCOMPARE(menuOf(fullCard).size(), 5);
        } else {
            QCOMPARE(menuOf(card(screen, QStringLiteral("member:u-owner"))), QStringList());
            // The uid is put together as "u-" plus the role, so this finds the viewer's own card
            // both for "full" and for "view".
            QCOMPARE(menuOf(card(screen, QStringLiteral("member:u-") + role)), ownRow);
        }
        auto *intro = card(screen, QStringLiteral("membersIntro"));
        QVERIFY(intro);
        // Collects all labels of the intro, since the sentence about the access level may be any
        // one of them.
        const QStringList introTexts = [&] {
            QStringList out;
            for (auto *l : intro->findChildren<QLabel *>())
                out << l->text();
            return out;
        }();
        // The cast needs full to be 1 and view to be 2 in MemberRole. Renumbering that enum breaks
        // this expectation.
        if (!owner)
            QVERIFY(introTexts.contains(QStringLiteral("You co-manage this family with %1 access.")
                                            .arg(roleLabel(MemberRole(role == QLatin1String("view") ? 2 : 1)).toLower())));
    }

    void liveMembersMessageReloadsOnce()
    {
        MembersRig rig;
        rig.h.loadDemo();
        auto *screen = rig.push(new MembersScreen(*rig.h.store));
        QVERIFY(rig.waitFor([&] { return screen->members().has_value(); }));
        // Opening the screen costs exactly one request, the base for the count that follows.
        QCOMPARE(screen->requestsStarted(), 1);
        // The message carries no members, only the news that they changed, so the screen has to
        // ask again.
        rig.h.live(Json { { "t", "members" } });
        QVERIFY(rig.waitFor([&] { return screen->requestsStarted() == 2; }));
        // Further changes of the store with the same version ask nothing.
        rig.h.store->select(QStringLiteral("dev-an-pc"));
        // Gives an unwanted third request time to start before the count is compared.
        settle();
        QCOMPARE(screen->requestsStarted(), 2);
    }

    void failedLoadShowsErrorAndRetries()
    {
        MembersRig rig;
        rig.h.loadDemo();
        // Set before the push, so the very first load fails. The text of the "error" field is what
        // the user must see, word for word.
        rig.h.control().answer(membersPath, 500, R"({"error":"Members are resting."})", "GET");
        auto *screen = rig.push(new MembersScreen(*rig.h.store));
        QVERIFY(rig.waitFor([&] { return screen->errorText().has_value(); }));
        QCOMPARE(*screen->errorText(), QStringLiteral("Members are resting."));
        // Without the canned answer the retry reaches the demo service and can succeed.
        rig.h.control().clearAnswers();
        auto *retry = screen->findChild<QWidget *>(QStringLiteral("membersError"))->findChild<QAbstractButton *>();
        QVERIFY(retry);
        retry->click();
        QVERIFY(rig.waitFor([&] { return screen->members().has_value(); }));
        // A successful load also clears the old message, so list and error are not shown together.
        QVERIFY(!screen->errorText());
    }

    void removeAsksTwiceAndRenameSendsTrimmed()
    {
        MembersRig rig;
        rig.h.loadDemo();
        auto *screen = rig.push(new MembersScreen(*rig.h.store));
        QVERIFY(rig.waitFor([&] { return screen->members().has_value(); }));
        // Declining the question sends nothing.
        screen->runMenu(QStringLiteral("uid-binh"), QStringLiteral("remove"));
        settle();
        auto *dialog = qobject_cast<DialogBox *>(rig.top());
        QVERIFY(dialog);
        // Closes the question with the answer no. The removal may go out only after a yes.
        popRoute(dialog, false);
        settle();
        QVERIFY(!rig.h.lines().contains(QStringLiteral("DELETE /v1/family/members/uid-binh")));
        // Renaming to the same name with spaces around it sends nothing; a new name goes trimmed.
        screen->runMenu(QStringLiteral("uid-lan"), QStringLiteral("name"));
        settle();
        auto *field = rig.top()->findChild<QLineEdit *>(QStringLiteral("nameField"));
        QVERIFY(field);
        // Trimmed, this is the name the member already has, so pressing Return must not cause a
        // PUT.
        field->setText(QStringLiteral("  Lan  "));
        QTest::keyClick(field, Qt::Key_Return);
        settle();
        QVERIFY(rig.h.lines(membersPath).filter(QStringLiteral("PUT")).isEmpty());
        screen->runMenu(QStringLiteral("uid-lan"), QStringLiteral("name"));
        settle();
        field = rig.top()->findChild<QLineEdit *>(QStringLiteral("nameField"));
        field->setText(QStringLiteral("  Cô Lan "));
        QTest::keyClick(field, Qt::Key_Return);
        // Waits for the request itself, since the field's dialog can be gone before anything is
        // sent.
        QVERIFY(rig.waitFor([&] { return !rig.h.lines(membersPath).filter(QStringLiteral("PUT")).isEmpty(); }));
        bool found = false;
        for (const Sent &s : rig.h.sent())
            if (s.method == "PUT" && s.path == QLatin1String("/v1/family/members/uid-lan"))
                found = s.body == QStringLiteral(R"({"name":"Cô Lan"})");
        // The body holds the trimmed name and nothing else, so a rename cannot change role, scope
        // or features by accident.
        QVERIFY(found);
    }

    // --- inviting ------------------------------------------------------------------

    void inviteByEmailSendsTheFormsRequest()
    {
        MembersRig rig;
        rig.h.loadDemo();
        auto *screen = rig.push(new MembersScreen(*rig.h.store));
        QVERIFY(rig.waitFor([&] { return screen->members().has_value(); }));
        // Kept so that the end of the test can show that sending the invitation made the screen
        // load its list again.
        const int before = screen->requestsStarted();
        screen->inviteButton()->click();
        settle();
        auto *form = qobject_cast<InviteForm *>(rig.top());
        QVERIFY(form);
        form->emailField()->setText(QStringLiteral("bad"));
        form->sendButton()->click();
        settle();
        // The refusal stays in the form, next to the field, and no request goes out.
        QCOMPARE(form->emailError(), std::optional<QString>(QStringLiteral("Invalid email.")));
        QVERIFY(rig.h.lines(QStringLiteral("/v1/family/invites")).isEmpty());
        // Typing clears the message.
        QTest::keyClick(form->emailField(), Qt::Key_A);
        // The text is still no valid address after one more letter. The message goes because the
        // user is typing, not because the check now passes.
        QVERIFY(!form->emailError());
        // Given as lock, chat but expected as chat, lock in the body: the features are sent in
        // sorted order, not in the order they were chosen.
        form->setPerms(TextSet { QStringLiteral("lock"), QStringLiteral("chat") });
        form->setScope(MemberScope { { QStringLiteral("minh an") }, {} });
        form->nameField()->setText(QStringLiteral("  Bà  "));
        form->emailField()->setText(QStringLiteral("  ba@example.test "));
        form->sendButton()->click();
        QVERIFY(rig.waitFor([&] { return !rig.snack().isEmpty(); }));
        QString body;
        for (const Sent &s : rig.h.sent())
            if (s.path == QLatin1String("/v1/family/invites"))
                body = s.body;
        // Compared as text, so the order of the keys counts too. Address and name arrive trimmed,
        // and the scope keeps its empty device list.
        QCOMPARE(body,
            QStringLiteral(R"({"role":"full","email":"ba@example.test","name":"Bà","scope":{"children":["minh an"],)"
                           R"("devices":[]},"perms":["chat","lock"]})"));
        QVERIFY(rig.snack().startsWith(QStringLiteral("Invitation sent to ba@example.test.")));
        // An invitation by e-mail adds a row to the list of sent ones, hence the new load.
        // `before` was taken ahead of the form, so any later request satisfies this.
        QVERIFY(rig.waitFor([&] { return screen->requestsStarted() > before; }));
    }

    void inviteCodeShowsTheSheetWithoutReloading()
    {
        MembersRig rig;
        rig.h.loadDemo();
        auto *screen = rig.push(new MembersScreen(*rig.h.store));
        QVERIFY(rig.waitFor([&] { return screen->members().has_value(); }));
        screen->inviteButton()->click();
        settle();
        auto *form = qobject_cast<InviteForm *>(rig.top());
        QVERIFY(form);
        form->setRole(MemberRole::view);
        // Typed on purpose although the code button is pressed: the address must not slip into a
        // code invitation.
        form->emailField()->setText(QStringLiteral("ignored@example.test"));
        form->codeButton()->click();
        QVERIFY(rig.waitFor([&] { return rig.top() && rig.top()->objectName() == QLatin1String("inviteCodeSheet"); }));
        // Counted once the sheet is up, so the comparison at the end is about reading and copying
        // the code only.
        const int after = screen->requestsStarted();
        QString body;
        for (const Sent &s : rig.h.sent())
            if (s.path == QLatin1String("/v1/family/invites"))
                body = s.body;
        // Only the role is sent. Address, name, scope and features are left out entirely instead
        // of being sent empty.
        QCOMPARE(body, QStringLiteral(R"({"role":"view"})"));
        auto *code = rig.top()->findChild<QLabel *>(QStringLiteral("inviteCodeText"));
        QVERIFY(code);
        // Checks the display form: four characters, then the hyphen, as in "abcd-2345".
        QCOMPARE(code->text().indexOf(u'-'), 4);
        // The copied text is a message that contains the code as displayed and states the access
        // level, so the receiver knows what is offered.
        rig.top()->findChild<QPushButton *>(QStringLiteral("inviteCopy"))->click();
        QVERIFY(QGuiApplication::clipboard()->text().contains(code->text()));
        QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("(view only)")));
        settle();
        QCOMPARE(screen->requestsStarted(), after);
    }

    // --- joining and the banner --------------------------------------------------------

    void joinSendsTheCodeAsTyped()
    {
        MembersRig rig;
        rig.h.loadDemo();
        rig.h.ops().seedInvitations();
        auto *screen = rig.push(new JoinFamilyScreen(*rig.h.store));
        screen->codeField()->setText(QStringLiteral("nope"));
        QTest::keyClick(screen->codeField(), Qt::Key_Return);
        QVERIFY(rig.waitFor([&] { return !screen->errorText().isEmpty(); }));
        QCOMPARE(screen->errorText(), QStringLiteral("This code is not valid or has expired."));
        // After a refusal the form stays usable with the text still in it, so a typing error can
        // be corrected without starting again.
        QVERIFY(screen->joinButton()->isEnabled());
        QCOMPARE(screen->codeField()->text(), QStringLiteral("nope"));
        // The outer spaces are part of the test: they must still be there in the request, as the
        // page leaves reading the code to the server.
        screen->codeField()->setText(QStringLiteral(" hoaf-2345 "));
        screen->joinButton()->click();
        // A second press while the join runs sends nothing more.
        screen->joinButton()->click();
        QVERIFY(rig.waitFor([&] { return rig.top() != screen; }));
        // The join is said, not only the page closed.
        QCOMPARE(rig.snack(), l10n::texts().daThamGiaGiaDinh());
        QStringList bodies;
        for (const Sent &s : rig.h.sent())
            if (s.path == QLatin1String("/v1/family/join"))
                bodies << s.body;
        // Exactly two bodies: the refused code and the accepted one. A third would mean that the
        // second press had got through.
        QCOMPARE(bodies, (QStringList { R"({"code":"nope"})", R"({"code":" hoaf-2345 "})" }));
        // The store started over and now holds the joined family's device.
        QVERIFY(rig.waitFor([&] { return rig.h.device(QStringLiteral("dev-fam-co-hoa-pc")) != nullptr; }));
    }

    void bannerShowsFirstAndAnswers()
    {
        MembersRig rig;
        // Filled before loadDemo(), so the first family load already carries both invitations.
        auto &invitations = rig.h.service->family().invitations();
        invitations.push_back(Json { { "id", "i1" }, { "role", "full" }, { "fromName", "Hoa" },
            { "fromEmail", "hoa@example.test" }, { "partial", true } });
        // No name and no e-mail of the sender: once this one is shown, the text has to fall back
        // to "?".
        invitations.push_back(Json { { "id", "i2" }, { "role", "view" } });
        rig.h.loadDemo();
        auto *banner = new InvitationBanner(*rig.h.store);
        rig.push(banner);
        QVERIFY(!banner->isCompact());
        // Two invitations less the one on display leaves "+1".
        QCOMPARE(banner->moreText(), QStringLiteral("+1"));
        // The sentence about only some devices comes from `partial`; the address in brackets comes
        // from `fromEmail`.
        QCOMPARE(banner->bodyText(),
            QStringLiteral("Hoa (hoa@example.test) invited you to co-manage their children's devices (full access). "
                           "This invitation covers only some devices. The devices you already manage stay as they "
                           "are."));
        // Declining removes the first invitation and moves the next one up into the same banner,
        // with nothing left to count behind it.
        banner->declineButton()->click();
        QVERIFY(rig.waitFor([&] { return rig.h.store->invitations().size() == 1; }));
        QCOMPARE(banner->moreText(), QString());
        QVERIFY(banner->bodyText().startsWith(QStringLiteral("? invited you")));
        // A refused answer shows the server's message; the invitation is gone until the next load.
        rig.h.control().answer(QStringLiteral("/v1/family/invitations/i2/accept"), 409,
            R"({"error":"Already a member."})", "POST");
        banner->acceptButton()->click();
        QVERIFY(rig.waitFor([&] { return rig.snack() == QLatin1String("Already a member."); }));
        // The refused invitation leaves the store as well, so the user is not offered again what
        // the server has just turned down.
        QVERIFY(rig.h.store->invitations().isEmpty());
    }

    // On a narrow window the banner is a line that opens the invitation, not
    // a card that pushes the page down.
    void narrowBannerIsOneLineAndAnswersInADialog()
    {
        MembersRig rig;
        // Resized before the banner is created, so it is laid out narrow from the start.
        rig.nav.resize(420, 760);
        rig.h.service->family().invitations().push_back(
            Json { { "id", "i1" }, { "role", "full" }, { "fromName", "Hoa" }, { "familyId", "fam-hoa" } });
        rig.h.loadDemo();
        // The banner sits in a column above a stretch. Pushed alone it would fill the page, and
        // its height would say nothing about the banner.
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        auto *banner = new InvitationBanner(*rig.h.store);
        column->addWidget(banner);
        column->addStretch(1);
        rig.push(holder);
        QVERIFY(banner->isCompact());
        QVERIFY2(banner->height() <= 72, qPrintable(QString::number(banner->height())));
        // The button exists in the compact form too but is hidden, because answering moves to the
        // dialog.
        QVERIFY(!banner->acceptButton()->isVisible());
        static_cast<QAbstractButton *>(banner->head())->click();
        settle();
        // Looked up under the route and not under its page, so the dialog is found wherever in the
        // route it is placed.
        auto *dialog = rig.nav.topRoute()->findChild<QWidget *>(QStringLiteral("invitationDialog"));
        QVERIFY(dialog);
        dialog->findChild<QPushButton *>(QStringLiteral("invitationAccept"))->click();
        QVERIFY(rig.waitFor([&] { return rig.snack() == QLatin1String("You now co-manage with Hoa."); }));
    }

    void acceptedInvitationReportsAfterTheBannerWent()
    {
        MembersRig rig;
        rig.h.service->family().invitations().push_back(
            Json { { "id", "i1" }, { "role", "full" }, { "fromName", "Hoa" }, { "familyId", "fam-hoa" } });
        rig.h.loadDemo();
        // A guarded pointer, because answering the last invitation takes the banner off the page
        // while the request is still being reported.
        QPointer<InvitationBanner> banner = new InvitationBanner(*rig.h.store);
        rig.push(banner.data());
        banner->acceptButton()->click();
        QVERIFY(rig.waitFor([&] { return rig.snack() == QLatin1String("You now co-manage with Hoa."); }));
        // With no invitation left the banner hides, yet the message above still reached the user:
        // the report must not depend on the banner being visible.
        QVERIFY(banner->isHidden());
    }

    // --- pairing ---------------------------------------------------------------------------

    void pairingFindsTheNewDeviceOnly()
    {
        MembersRig rig;
        // Set before the load, so that the only devices meant to arrive are those the test sends
        // by hand.
        rig.h.ops().pairingCompletesAfterMs = -1;
        rig.h.loadDemo();
        auto *screen = rig.push(new AddDeviceScreen(*rig.h.store, QStringLiteral("  Nope ")));
        // A child that is not in the family preselects the first child.
        QCOMPARE(screen->chosenChild(), std::optional<QString>(screen->children().first()));
        // nullopt means a new child, whose name is then taken from the text field.
        screen->chooseChild(std::nullopt);
        screen->nameField()->setText(QStringLiteral("  Tí  "));
        // The code request is held: a device of that child arrives meanwhile.
        rig.h.control().hold(QStringLiteral("/v1/pairing"), "POST");
        // Not waited for: the request is held, so run() would not come back until the release
        // further down.
        screen->create();
        settle();
        QVERIFY(screen->isBusy());
        // It has not reported yet: no status, nor its rules.
        Json arriving = Json { { "t", "device" },
            { "device",
                Json { { "id", "dev-new" }, { "name", "Tab" }, { "childName", "tí" }, { "platform", "android" } } } };
        // Arrives before the code does, and spells the child "tí" instead of "Tí". The page has to
        // compare with the devices known before the request, not with those known when the reply
        // comes.
        rig.h.live(arriving);
        // Another child's new device, and a known device of the same child, are not it.
        rig.h.live(Json { { "t", "device" },
            { "device",
                Json { { "id", "dev-other" }, { "name", "X" }, { "childName", "Someone" }, { "platform", "ios" },
                    { "policy", Json::object() }, { "status", Json::object() } } } });
        // Only now does the page get its code. The device it was waiting for is already in the
        // store, so it closes at once.
        rig.h.control().release(QStringLiteral("/v1/pairing"), 200,
            R"({"code":"12345678","expiresAt":"2030-01-01T00:00:00Z"})");
        QVERIFY(rig.waitFor([&] { return rig.top() != screen; }));
        // The new device becomes the selected one; dev-other arrived in the same interval but
        // belongs to another child.
        QCOMPARE(rig.h.store->selectedId(), std::optional<QString>(QStringLiteral("dev-new")));
        // The message takes the device's name from the live data and the child's name as typed,
        // trimmed.
        QCOMPARE(rig.snack(), QStringLiteral("Linked Tab for Tí"));
        // The code has done its work, so none may remain stored for this child; otherwise the page
        // would offer it on the next visit.
        QVERIFY(!rig.h.store->pairingCodes().contains(QStringLiteral("Tí")));
        // The held request was answered by the control, so its body is found there.
        const auto bodies = rig.h.control().bodies("POST", QStringLiteral("/v1/pairing"));
        QCOMPARE(bodies.size(), 1);
        // The body starts with the trimmed name followed by the policy. Only this beginning is
        // compared, since the policy itself is long.
        QVERIFY2(compact(bodies.first()).startsWith(QStringLiteral(R"({"childName":"Tí","policy":)")),
            qPrintable(compact(bodies.first()).left(80)));
    }

    void existingDeviceIsNotTakenForTheNewOne()
    {
        MembersRig rig;
        rig.h.ops().pairingCompletesAfterMs = -1;
        rig.h.loadDemo();
        // A copy, so the values sent back below are those from before the pairing started.
        const Device known = rig.h.store->devices().first();
        auto *screen = rig.push(new AddDeviceScreen(*rig.h.store, known.childName));
        // Waits for the whole request, so the code is on the page before the known device is
        // announced again.
        run(screen->create());
        settle();
        QVERIFY(screen->code());
        // The same device announced again (its status changed) does not close the page.
        rig.h.live(Json { { "t", "device" },
            { "device", Json { { "id", json::str(known.id) }, { "name", json::str(known.name) },
                            { "childName", json::str(known.childName) }, { "platform", "windows" },
                            { "policy", known.policy.toJson() }, { "status", Json::object() } } } });
        settle();
        // Still the same page, with its code: news about an id that was known beforehand does not
        // end the pairing.
        QCOMPARE(rig.top(), screen);
        QVERIFY(screen->code());
        // An empty new child's name never reaches the server.
        auto *fresh = rig.push(new AddDeviceScreen(*rig.h.store));
        fresh->chooseChild(std::nullopt);
        run(fresh->create());
        // The name is checked before any request, and the page says what is missing.
        QCOMPARE(fresh->errorText(), std::optional<QString>(QStringLiteral("Enter your child's name.")));
    }

    // The TV rows come with the TV pages only: adding a Samsung TV where the TV
    // cloud can be used, and the guides, with the LG one first when it can.
    void tvRowsFollowTheTvPages_data()
    {
        QTest::addColumn<bool>("given");
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QStringList>("asked");
        // `cloud` is true here to show that it does not help: without TV pages neither row
        // appears.
        QTest::newRow("no TV pages") << false << true << QStringList {} << QStringList {};
        // Without the cloud a TV cannot be added, but the guide is still offered and opens on the
        // Samsung part.
        QTest::newRow("no TV cloud") << true << false << QStringList { "otherTv" } << QStringList { "guide:samsung" };
        QTest::newRow("TV cloud") << true << true << QStringList { "addSamsung", "otherTv" }
                                  << QStringList { "add:An", "guide:lg" };
    }
    void tvRowsFollowTheTvPages()
    {
        QFETCH(bool, given);
        QFETCH(bool, cloud);
        QFETCH(QStringList, rows);
        QFETCH(QStringList, asked);
        MembersRig rig;
        // The demo family has the TV cloud; this one has no word of it.
        QByteArray family = familyOfRole("owner");
        // Inserted right after the opening brace, with its own trailing comma, which keeps the
        // body valid JSON.
        if (cloud)
            family.insert(1, R"("smartThings":{"linked":true,"available":true},)");
        rig.h.serveBody(family);
        rig.h.load();
        const AskedTvPages tv;
        // The pages are optional: a null pointer stands for an app without them.
        auto *screen = rig.push(new AddDeviceScreen(*rig.h.store, QStringLiteral("An"), given ? &tv : nullptr));
        QStringList shown;
        for (const char *name : { "addSamsung", "otherTv" }) {
            auto *row = screen->findChild<QAbstractButton *>(QString::fromLatin1(name));
            // Asks whether the row would show within this screen. A row that exists but was hidden
            // counts as not shown.
            if (row && row->isVisibleTo(screen)) {
                shown << QString::fromLatin1(name);
                row->click();
                settle();
                QVERIFY(rig.top() != screen);
                // Back to the add-device page, so that the next row can be clicked from the same
                // place.
                rig.nav.pop();
                settle();
            }
        }
        QCOMPARE(shown, rows);
        // One entry for each row clicked, so a row that opened the wrong page, or opened it for
        // the wrong child, is noticed here.
        QCOMPARE(tv.asked, asked);
    }

    void countdownTurnsUrgentUnderTwoMinutes_data()
    {
        QTest::addColumn<int>("secondsLeft");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("urgent");
        // The two rows lie on either side of the limit: 120 seconds keeps the normal colour, 119
        // turns it.
        QTest::newRow("2:00") << 120 << "02:00" << false;
        QTest::newRow("1:59") << 119 << "01:59" << true;
    }
    void countdownTurnsUrgentUnderTwoMinutes()
    {
        QFETCH(int, secondsLeft);
        QFETCH(QString, shown);
        QFETCH(bool, urgent);
        MembersRig rig;
        rig.h.loadDemo();
        const QString child = pairingChildren(rig.h.store->devices()).first();
        // The extra 500 ms is slack: 120500 ms still reads as 02:00 while the page is being built,
        // where exactly 120000 ms could already have dropped to 01:59.
        rig.h.store->pairingCodes().insert(child,
            PairingCode { QStringLiteral("87654321"), rig.h.clock.now().addMSecs(qint64(secondsLeft) * 1000 + 500) });
        auto *screen = rig.push(new AddDeviceScreen(*rig.h.store, child));
        // The code was put into the store, not requested: a page opened for a child with a running
        // code picks it up again.
        QVERIFY(screen->code());
        QVERIFY(screen->countdownLine().startsWith(shown + QStringLiteral(" left")));
        QCOMPARE(screen->countdownIsUrgent(), urgent);
        screen->copyCode();
        // The clipboard gets the bare digits, without the gap used on screen.
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("87654321"));
        // Once the time is up the code is shown expired.
        rig.h.clock.jump(qint64(secondsLeft + 1) * 1000);
        // With 120 seconds the jump is 121000 ms, past the 120500 ms limit. A jump of the test
        // clock wakes nobody, so the loop runs for a little over a second of real time to let the
        // page look again.
        QTest::qWait(1100);
        QVERIFY(screen->codeExpired());
        QVERIFY(screen->findChild<QWidget *>(QStringLiteral("codeExpired")));
    }

    void replaceRefusedByTheAppLockSendsNothing()
    {
        MembersRig rig;
        rig.h.loadDemo();
        // The lock needs a PIN to ask for. With biometrics off and confirmation of sensitive
        // actions on, the PIN page is the step that follows the question.
        run(Security::instance().setPin(QStringLiteral("2468")));
        run(Security::instance().setUseBiometric(false));
        Security::instance().setConfirmSensitive(true);
        const Device device = rig.h.store->devices().first();
        auto *page = rig.push(new QLabel(QStringLiteral("caller")));
        bool ended = false;
        // The coroutine uses its captures after it is suspended, so the closure is kept in a named
        // variable that lives as long as the task.
        auto flow = [&]() -> QCoro::Task<void> {
            co_await showReplaceDevice(page, *rig.h.store, device);
            ended = true;
        };
        auto task = flow();
        settle();
        popRoute(rig.top(), true); // "OK" to the question
        settle();
        // The app lock asks for the PIN; dismissing it refuses.
        QVERIFY(rig.top() != page);
        // Leaves the PIN page without an answer, which must count as a refusal and not as an error
        // that keeps the flow waiting.
        rig.nav.pop();
        // The flow has to finish on its own. Only then does the missing request prove something,
        // since nothing is left that could still send it.
        QVERIFY(rig.waitFor([&] { return ended; }));
        QVERIFY(!rig.h.lines().contains(QStringLiteral("POST /v1/devices/%1/replace").arg(device.id)));
        // The app lock is one instance for the whole process, so a PIN left behind would stand in
        // the way of later tests.
        run(Security::instance().clearPin());
    }

    void replaceFailureTexts()
    {
        l10n::setCurrentLanguage(QStringLiteral("en"));
        // A 404 has two meanings here, told apart by the message: the server's text for an unknown
        // path means it does not know this request at all, hence the advice to update it.
        QCOMPARE(replaceFailureText(std::make_exception_ptr(ApiException(404, QStringLiteral("Không có đường dẫn")))),
            QStringLiteral("The server does not support switching yet: please update the server."));
        // Any other 404 text is about the device and is passed on unchanged.
        QCOMPARE(replaceFailureText(std::make_exception_ptr(ApiException(404, QStringLiteral("No such device.")))),
            QStringLiteral("No such device."));
    }

    // --- smart TVs ----------------------------------------------------------------------

    void tvLinkStates()
    {
        QStringList opened;
        // Records the address instead of starting a browser, and reports success. It holds a
        // reference to `opened`, so it has to be taken out again before this test returns.
        setUrlOpener([&opened](const QUrl &url) {
            opened << url.toString();
            return true;
        });
        MembersRig rig;
        rig.h.loadDemo();
        // Not configured on the server: the start is refused with 503.
        rig.h.ops().smartThingsConfigured = false;
        auto *screen = rig.push(new TvAddScreen(*rig.h.store, QStringLiteral("An"), Policy()));
        QVERIFY(!screen->linkWorks());
        run(screen->openLink());
        // The refusal becomes the page's own "notConfigured" text, and no browser is opened for an
        // address that was never given.
        QCOMPARE(screen->errorText(), std::optional<QString>(tvk(QStringLiteral("notConfigured"))));
        QVERIFY(opened.isEmpty());
        // Configured: the browser opens the server's address; back in the
        // window, the family load finds the account linked and lists its TVs.
        rig.h.ops().smartThingsConfigured = true;
        run(screen->openLink());
        QCOMPARE(opened.size(), 1);
        QVERIFY(opened.first().startsWith(rig.h.service->baseUrl().toString()));
        QVERIFY(screen->linkOpened());
        // Stands in for the user finishing the link in the browser. The page learns of it only
        // through check().
        rig.h.service->family().smartThingsLinked = true;
        run(screen->check());
        QVERIFY(screen->linkWorks());
        QVERIFY(rig.waitFor([&] { return screen->tvs().has_value(); }));
        QCOMPARE(screen->tvs()->size(), 2);
        // A lost link shows the error card with the way back on the TV's overview.
        rig.h.live(Json { { "t", "smartThings" }, { "smartThings", Json { { "linked", true }, { "lost", true }, { "available", true } } } });
        // `linked` is still true in that message; `lost` alone is enough to make the link count as
        // not working.
        QVERIFY(!screen->linkWorks());
        DeviceStatus status;
        status.error = QStringLiteral("stGone");
        // A lost link outranks the error reported for the TV itself: "stGone" turns into "stAuth",
        // and stays "stGone" when the link is sound.
        QCOMPARE(tvErrorCode(true, status), std::optional<QString>(QStringLiteral("stAuth")));
        QCOMPARE(tvErrorCode(false, status), std::optional<QString>(QStringLiteral("stGone")));
        // Removes the recorder, whose list is about to go out of scope.
        setUrlOpener({});
    }

    void tvTextsCoverEveryLanguage()
    {
        const FeatureTable &table = tvTexts();
        const auto english = table.value(QStringLiteral("en"));
        // A language added to or dropped from the table has to be matched here.
        QCOMPARE(table.size(), 13);
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            for (auto key = english.cbegin(); key != english.cend(); ++key) {
                // English is the reference for the keys. The message names language and key, so a
                // gap can be found without a debugger.
                QVERIFY2(it->contains(key.key()), qPrintable(it.key() + u' ' + key.key()));
                // The placeholders of each text are those of the English one.
                for (const QString &name : { QStringLiteral("{child}"), QStringLiteral("{time}") })
                    QCOMPARE(it->value(key.key()).contains(name), key.value().contains(name));
            }
    }

    // --- help ----------------------------------------------------------------------------

    void helpShowsOnce()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("prefs.ini"));
        // Keeps a copy of the process-wide factory, to be put back at the end.
        auto saved = HelpScreen::openPreferences();
        // Each call opens a new QSettings on the same temporary file, so "seen" has to survive
        // through the file's contents and not through one object. The path is captured by value.
        HelpScreen::openPreferences() = [file] { return std::make_unique<QSettings>(file, QSettings::IniFormat); };
        MembersRig rig;
        QWidget *root = rig.top();
        HelpScreen::showOnce(root);
        settle();
        QVERIFY(qobject_cast<HelpScreen *>(rig.top()));
        // Its Close button takes it away.
        auto *close = rig.top()->findChild<QPushButton *>(QStringLiteral("helpClose"));
        QVERIFY(close);
        close->click();
        settle();
        QCOMPARE(rig.top(), root);
        // The same call as before, which now finds the flag and leaves the page alone.
        HelpScreen::showOnce(root);
        settle();
        QCOMPARE(rig.top(), root);
        // Read through a separate settings object, which shows that the flag was stored under this
        // key.
        QVERIFY(QSettings(file, QSettings::IniFormat).value(QStringLiteral("hvt.helpSeen")).toBool());
        // Every language reads its own walkthrough, with the same steps.
        setCoreLanguage(QStringLiteral("de"));
        QCOMPARE(HelpScreen::menuLabel(), QStringLiteral("So funktioniert’s"));
        QCOMPARE(HelpScreen::steps().size(), 8);
        // The seventh step is compared in German and in Vietnamese, so a translation that loses a
        // line is noticed.
        QCOMPARE(HelpScreen::steps().at(6).lines.size(), 3);
        setCoreLanguage(QStringLiteral("vi"));
        QCOMPARE(HelpScreen::menuLabel(), QStringLiteral("Hướng dẫn sử dụng"));
        QCOMPARE(HelpScreen::steps().at(6).lines.size(), 3);
        setCoreLanguage(QStringLiteral("en"));
        // Puts the original factory back before the temporary directory is deleted.
        HelpScreen::openPreferences() = saved;
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its generated meta-object code has to be
// included at the end, after the class.
HVT_TEST_MAIN(TestMembers)
#include "test_members.moc"
