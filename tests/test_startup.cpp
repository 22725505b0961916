// From start-up to the home screen: the authentication root following the
// sign-in state through the e-mail gate to a session (and back out), against
// the stand-in service.
#include "auth/login.h"
#include "auth/verify_email.h"
#include "build_config.h"
#include "control.h"
#include "dashboard/dashboard.h"
#include "dashboard/dashboard_pages.h"
#include "fake_service.h"
#include "family.h"
#include "home/home.h"
#include "kit/navigator.h"
#include "kit/splash.h"
#include "kit/window_banner.h"
#include "l10n/catalogue.h"
#include "lock/app_lock.h"
#include "lock/pin_screens.h"
#include "lock/security_screen.h"
#include "net/family_store.h"
#include "session/auth_root.h"
#include "session/session.h"
#include "test_auth_support.h"
#include "test_main.h"
#include "updates/app_updates.h"
#include "window/app_main.h"

#include <QAbstractButton> // widgets.h uses it without including it

#include "kit/widgets.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

using namespace hvt;
using namespace hvt::authtest;

namespace {

// The stand-in service with its own identity area, whose ID tokens it accepts.
struct Stage {
    Stage()
    {
        restart(0);
        LaunchOptions options;
        options.serverBaseUrl = family().baseUrl();
        options.identity = settings();
        setLaunchOptions(options);
        // The home screen checks for updates when it starts: against the stand-in.
        AppUpdates::instance().setManifestUrl(
            QUrl(family().baseUrl().toString() + QStringLiteral("/tai-ve/kids/latest.json")));
    }

    IdentitySettings settings() const { return IdentitySettings::under(family().identityUrl()); }
    fake::IdentityArea &area() { return family().identity(); }

    // A new instance on `port` (0: any free one): it knows none of the
    // previous instance's tokens, as a service restarted with a new key.
    void restart(quint16 port)
    {
        service.reset();
        service = std::make_unique<fake::FakeService>(
            fake::FakeService::Options { QString::fromLatin1(fake::FakeService::demoToken), false, 4000 });
        QVERIFY(service->listen(port));
        service->identity().setBaseUrl(service->identityUrl());
    }

    std::unique_ptr<IdentityClient> client(MemorySecretStore **storeOut = nullptr)
    {
        auto store = std::make_unique<MemorySecretStore>();
        if (storeOut)
            *storeOut = store.get();
        auto identity = std::make_unique<IdentityClient>(settings(), std::move(store));
        run(identity->initialize());
        return identity;
    }

    std::unique_ptr<fake::FakeService> service;
    fake::FakeService &family() const { return *service; }
};

// The pages the sessions' home screens open: the dashboard, without pages of its own.
HomePages startupHomePages()
{
    static const std::unique_ptr<DashboardPages> dashboard = makeDashboardPages({});
    return { .dashboard = dashboard.get() };
}

// The authentication root in a window, signed in as the demo parent.
AuthRoot *signedInRoot(Navigator &navigator, IdentityClient &identity)
{
    navigator.resize(1000, 700);
    auto *root = new AuthRoot(identity, startupHomePages());
    navigator.setRootPage(root);
    navigator.show();
    run(identity.signInWithPassword(demoEmail(), demoPassword()));
    settle();
    return root;
}

template <class T> T *shown(AuthRoot &root)
{
    return qobject_cast<T *>(root.current());
}

// How a sign-in ends.
enum class Ending {
    refusedAtStart,
    refusedAtRetry,
    refusedAtRenewal,
    deletedElsewhere,
    unconfirmedAtStart,
    signedOut,
    deletedHere
};

} // namespace

// The app lock stands before the home screen: a first PIN for a new parent,
// the same PIN again afterwards.
void passLock(Session *session)
{
    QVERIFY(session);
    AppLock *lock = session->lock();
    QVERIFY(lock);
    QTRY_VERIFY_WITH_TIMEOUT(lock->shows() != AppLock::Shows::loading, 10000);
    if (lock->shows() == AppLock::Shows::setup) {
        auto *setup = qobject_cast<PinSetupScreen *>(lock->current());
        QVERIFY(setup);
        setup->firstField()->setText(QStringLiteral("1234"));
        setup->repeatField()->setText(QStringLiteral("1234"));
        setup->saveButton()->click();
    } else if (lock->shows() == AppLock::Shows::locked) {
        auto *screen = qobject_cast<PinLockScreen *>(lock->current());
        QVERIFY(screen);
        screen->field()->setText(QStringLiteral("1234"));
        screen->unlockButton()->click();
    }
    QTRY_COMPARE_WITH_TIMEOUT(lock->shows(), AppLock::Shows::child, 10000);
    QVERIFY(session->home());
}

#define PASS_LOCK(session)                                                                                             \
    do {                                                                                                               \
        passLock(session);                                                                                             \
        if (QTest::currentTestFailed())                                                                                \
            return;                                                                                                    \
    } while (false)

class TestStartup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        l10n::setCurrentLanguage(QStringLiteral("en"));
        // The app lock keeps its PIN in the user's config folder: a private one here.
        QStandardPaths::setTestModeEnabled(true);
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
            + QString::fromUtf8(config::appName))
            .removeRecursively();
    }

    void rootFollowsTheSignInState()
    {
        Stage stage;
        IdentityClient identity(stage.settings(), std::make_unique<MemorySecretStore>());
        Navigator navigator;
        navigator.resize(1000, 700);
        auto *root = new AuthRoot(identity, startupHomePages());
        navigator.setRootPage(root);
        navigator.show();

        // Not initialised yet: the splash.
        QVERIFY(shown<Splash>(*root));
        run(identity.initialize());
        settle();
        QVERIFY(shown<LoginScreen>(*root));

        // A verified user passes the gate at once and the session's home screen loads the family.
        run(identity.signInWithPassword(demoEmail(), demoPassword()));
        settle();
        auto *gate = shown<EmailGate>(*root);
        QVERIFY(gate);
        QCOMPARE(gate->blocked(), std::optional(false));
        QPointer<Session> first = root->session();
        QVERIFY(first);
        PASS_LOCK(first);
        QTRY_COMPARE_WITH_TIMEOUT(first->home()->body(), HomeScreen::Body::devices, 10000);
        QVERIFY(!first->store().devices().isEmpty());
        // The overview tab is the dashboard feature's, reached through the page makers.
        QVERIFY(qobject_cast<Dashboard *>(first->home()->content()));
        // The session's requests carry the identity service's token.
        const auto &requests = stage.family().control().requests();
        QVERIFY(!requests.empty());
        QVERIFY(stage.area().verifyIdToken(QString::fromLatin1(requests.back().authorization.mid(7))));

        // A language change rebuilds the views; the session stays.
        QApplication::postEvent(root, new QEvent(QEvent::LanguageChange));
        settle();
        QCOMPARE(root->session(), first.data());

        // A page above the root must not outlive the session.
        navigator.pushPage(new QWidget);
        settle();
        QCOMPARE(navigator.depth(), 2);

        // Signing out: the sign-in screen, and the session with its store is gone.
        QPointer<FamilyStore> store1 = &first->store();
        run(first->signOut());
        settle();
        QVERIFY(shown<LoginScreen>(*root));
        QCOMPARE(navigator.depth(), 1);
        QTRY_VERIFY(!first);
        QVERIFY(!store1);

        // The same user again: a new session.
        run(identity.signInWithPassword(demoEmail(), demoPassword()));
        settle();
        QPointer<Session> second = root->session();
        QVERIFY(second);
        PASS_LOCK(second);
        QTRY_COMPARE_WITH_TIMEOUT(second->home()->body(), HomeScreen::Body::devices, 10000);

        // Another user without a sign-out: the old session goes, the gate holds the new one.
        run(identity.signInWithPassword(QString::fromLatin1(fake::IdentityArea::unverifiedEmail),
            QString::fromLatin1(fake::IdentityArea::unverifiedPassword)));
        settle();
        QTRY_VERIFY(!second);
        QVERIFY(shown<EmailGate>(*root));
        QTRY_COMPARE_WITH_TIMEOUT(shown<EmailGate>(*root)->blocked(), std::optional(true), 10000);
        QVERIFY(qobject_cast<VerifyEmailScreen *>(shown<EmailGate>(*root)->content()));
        QVERIFY(!root->session());

        // Once confirmed, "I've confirmed" opens the session.
        stage.area().account(QString::fromLatin1(fake::IdentityArea::unverifiedEmail))->emailVerified = true;
        run(qobject_cast<VerifyEmailScreen *>(shown<EmailGate>(*root)->content())->check());
        settle();
        QVERIFY(root->session());
    }

    void aSavedSignInReachesTheHomeScreen()
    {
        Stage stage;
        MemorySecretStore *saved = nullptr;
        auto first = stage.client(&saved);
        run(first->signInWithPassword(demoEmail(), demoPassword()));
        settle();

        IdentityClient identity(stage.settings(), std::make_unique<MemorySecretStore>(*saved));
        Navigator navigator;
        navigator.resize(420, 700);
        auto *root = new AuthRoot(identity, startupHomePages());
        navigator.setRootPage(root);
        navigator.show();
        QVERIFY(shown<Splash>(*root));
        run(identity.initialize());
        settle();
        QVERIFY(root->session());
        PASS_LOCK(root->session());
        QTRY_COMPARE_WITH_TIMEOUT(root->session()->home()->body(), HomeScreen::Body::devices, 10000);
    }

    void homeShowsTheFamilyStates()
    {
        Stage stage;
        auto identity = stage.client();
        run(identity->signInWithPassword(demoEmail(), demoPassword()));
        stage.family().control().answer("/v1/family", 500, R"({"error":"The family is resting."})", "GET", 1);
        Session session(*identity, identity->currentUser()->uid);
        session.resize(420, 700);
        session.show();
        PASS_LOCK(&session);
        QTRY_COMPARE_WITH_TIMEOUT(session.home()->body(), HomeScreen::Body::error, 10000);
        QVERIFY(session.home()->findChild<ErrorView *>());
        QCOMPARE(session.store().loadError().value_or(""), "The family is resting.");

        // Retry loads again and the devices appear.
        run(session.store().load());
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(session.home()->body(), HomeScreen::Body::devices, 10000);

        // A family without devices.
        stage.family().control().answer("/v1/family", 200,
            R"({"role":"owner","perms":null,"familyId":"f1","shared":[],"devices":[],"pendingRequests":[]})", "GET");
        run(session.store().load());
        settle();
        QTRY_COMPARE_WITH_TIMEOUT(session.home()->body(), HomeScreen::Body::empty, 10000);
    }

    // A saved sign-in opened while the service (identity included) is away:
    // the home screen says there is no connection, not that something went
    // wrong; with nothing known, the window's banner claims no devices shown
    // as last known above it.
    void aStartWithoutTheServiceSaysThereIsNoConnection()
    {
        WindowBanner banner;
        setAppBanner(&banner);
        const auto unset = qScopeGuard([] { setAppBanner(nullptr); });
        Stage stage;
        MemorySecretStore *saved = nullptr;
        auto first = stage.client(&saved);
        run(first->signInWithPassword(demoEmail(), demoPassword()));
        settle();
        auto keep = std::make_unique<MemorySecretStore>(*saved);
        const IdentitySettings settings = stage.settings();
        first.reset();
        stage.service.reset();

        IdentityClient identity(settings, std::move(keep));
        run(identity.initialize());
        QVERIFY(identity.currentUser());
        Session session(identity, identity.currentUser()->uid);
        session.resize(420, 700);
        session.show();
        PASS_LOCK(&session);
        QTRY_COMPARE_WITH_TIMEOUT(session.home()->body(), HomeScreen::Body::error, 40000);
        auto *error = session.home()->findChild<ErrorView *>();
        QVERIFY(error);
        QStringList texts;
        for (const QLabel *label : error->findChildren<QLabel *>())
            texts << label->text();
        QVERIFY2(texts.contains(l10n::texts().khongCoMangThuLai()), qPrintable(texts.join(" | ")));
        QTRY_VERIFY_WITH_TIMEOUT(session.store().offline(), 20000);
        settle();
        QVERIFY2(banner.isHidden(), qPrintable(banner.text()));
    }

    // A refused ID token is renewed once; when renewing fails, or the renewed
    // token is refused too, the next action fails (not done), the session
    // ends and the sign-in screen says why, instead of the stale home screen
    // staying. "restarted": the service came back with a new key and knows no
    // refresh token. "revoked": renewal works, but the server refuses every
    // token of this sign-in.
    void aRefusedSignInThatCannotBeRenewedEndsTheSession_data()
    {
        QTest::addColumn<bool>("restart");
        QTest::newRow("restarted") << true;
        QTest::newRow("revoked") << false;
    }
    void aRefusedSignInThatCannotBeRenewedEndsTheSession()
    {
        QFETCH(bool, restart);
        Stage stage;
        auto identity = stage.client();
        Navigator navigator;
        AuthRoot *root = signedInRoot(navigator, *identity);
        QPointer<Session> session = root->session();
        PASS_LOCK(session);
        QTRY_COMPARE_WITH_TIMEOUT(session->home()->body(), HomeScreen::Body::devices, 10000);
        const Device device = session->store().devices().first();

        if (restart) {
            const quint16 port = stage.family().port();
            stage.restart(port);
            QCOMPARE(stage.family().port(), port);
        } else {
            // Signed out everywhere: tokens issued before then, renewed ones too, are refused.
            stage.area().account(demoEmail())->validSinceSec = QDateTime::currentSecsSinceEpoch() + 3600;
        }
        auto renamed = start(session->store().deviceOps().renameDevice(device, QStringLiteral("Study tablet")));
        QVERIFY(waitFor(renamed));
        QVERIFY(renamed->error);

        QTRY_VERIFY_WITH_TIMEOUT(shown<LoginScreen>(*root), 10000);
        QCOMPARE(shown<LoginScreen>(*root)->error().value_or(QString()), l10n::texts().phienDangNhapDaHet());
        QVERIFY(!identity->currentUser());
        QTRY_VERIFY(!session);
        QCOMPARE(stage.family().family().device(device.id)->name, device.name);
    }

    // Every way a sign-in ends leads to the sign-in screen, and it says why
    // whenever the service ended it rather than the parent: a saved sign-in
    // the restarted service no longer knows, found at the start, at Retry
    // after a start without the service, or when the token is renewed during
    // the run; an account deleted on another computer; an address not yet
    // confirmed whose sign-in has run out. A parent who signs out or deletes
    // the account here is told nothing more.
    void everyEndOfASignInSaysWhy_data()
    {
        QTest::addColumn<int>("ending");
        QTest::addColumn<QString>("said");
        const S &txt = l10n::texts();
        QTest::newRow("refused at the start") << int(Ending::refusedAtStart) << txt.phienDangNhapDaHet();
        QTest::newRow("refused at Retry") << int(Ending::refusedAtRetry) << txt.phienDangNhapDaHet();
        QTest::newRow("refused at a renewal") << int(Ending::refusedAtRenewal) << txt.phienDangNhapDaHet();
        QTest::newRow("deleted elsewhere") << int(Ending::deletedElsewhere) << txt.taiKhoanKhongConDung();
        QTest::newRow("unconfirmed, refused at the start")
            << int(Ending::unconfirmedAtStart) << txt.phienDangNhapDaHet();
        QTest::newRow("signed out") << int(Ending::signedOut) << QString();
        QTest::newRow("deleted here") << int(Ending::deletedHere) << QString();
    }
    void everyEndOfASignInSaysWhy()
    {
        QFETCH(int, ending);
        QFETCH(QString, said);
        const Ending end = Ending(ending);
        Stage stage;
        const quint16 port = stage.family().port();
        // Tokens this short-lived are renewed before every use.
        if (end == Ending::refusedAtRenewal)
            stage.area().setTokenLifetimeSeconds(60);
        // An earlier run of the app on this computer signed in and kept the sign-in.
        MemorySecretStore *saved = nullptr;
        auto earlier = stage.client(&saved);
        if (end == Ending::unconfirmedAtStart)
            run(earlier->signInWithPassword(QString::fromLatin1(fake::IdentityArea::unverifiedEmail),
                QString::fromLatin1(fake::IdentityArea::unverifiedPassword)));
        else
            run(earlier->signInWithPassword(demoEmail(), demoPassword()));
        settle();
        auto kept = std::make_unique<MemorySecretStore>(*saved);
        earlier.reset();
        const IdentitySettings settings = stage.settings();

        if (end == Ending::refusedAtStart || end == Ending::unconfirmedAtStart)
            stage.restart(port);
        else if (end == Ending::refusedAtRetry)
            stage.service.reset();
        IdentityClient identity(settings, std::move(kept));
        Navigator navigator;
        navigator.resize(1000, 700);
        auto *root = new AuthRoot(identity, startupHomePages());
        navigator.setRootPage(root);
        navigator.show();
        run(identity.initialize());
        settle();

        if (end != Ending::refusedAtStart && end != Ending::unconfirmedAtStart) {
            QPointer<Session> session = root->session();
            PASS_LOCK(session);
            if (end == Ending::refusedAtRetry) {
                QTRY_COMPARE_WITH_TIMEOUT(session->home()->body(), HomeScreen::Body::error, 40000);
                stage.restart(port);
                QVERIFY(session);
                auto *error = session->home()->findChild<ErrorView *>();
                QVERIFY(error && error->retryButton());
                error->retryButton()->click();
            } else {
                QTRY_COMPARE_WITH_TIMEOUT(session->home()->body(), HomeScreen::Body::devices, 10000);
            }
            if (end == Ending::refusedAtRenewal) {
                stage.restart(port);
                session->store().load();
            } else if (end == Ending::deletedElsewhere) {
                auto other = stage.client();
                run(other->signInWithPassword(demoEmail(), demoPassword()));
                run(other->deleteUser());
                session->store().load();
            } else if (end == Ending::signedOut) {
                run(session->signOut());
            } else if (end == Ending::deletedHere) {
                run(session->deleteAccount());
            }
        }
        QTRY_VERIFY_WITH_TIMEOUT(shown<LoginScreen>(*root), 15000);
        QVERIFY(!identity.currentUser());
        QCOMPARE(shown<LoginScreen>(*root)->error().value_or(QString()), said);
    }

    void homeMenuSignsOut()
    {
        Stage stage;
        auto identity = stage.client();
        IdentityClient::setInstance(identity.get());
        Navigator navigator;
        AuthRoot *root = signedInRoot(navigator, *identity);
        QVERIFY(root->session());
        PASS_LOCK(root->session());
        root->session()->home()->runMenuAction("security");
        settle();
        QCOMPARE(navigator.depth(), 2);
        QVERIFY(navigator.findChild<SecurityScreen *>());
        navigator.pop();
        settle();
        QCOMPARE(navigator.depth(), 1);
        // The update check answers from the stand-in's manifest in a dialog.
        AppUpdates::instance().setManifestUrl(
            QUrl(stage.family().baseUrl().toString() + QStringLiteral("/tai-ve/kids/latest.json")));
        root->session()->home()->runMenuAction("checkUpdate");
        QTRY_COMPARE_WITH_TIMEOUT(navigator.depth(), 2, 10000);
        // The home screens of this run read a stand-in's manifest when they
        // started (the only manifests this process was given); the check
        // answers from that one while it is fresh.
        QTRY_VERIFY(!AppUpdates::instance().manifest().entries.isEmpty());
        navigator.pop();
        settle();
        QCOMPARE(navigator.depth(), 1);
        root->session()->home()->runMenuAction("deleteAccount");
        settle();
        QCOMPARE(navigator.depth(), 2);
        root->session()->home()->runMenuAction("logout");
        settle();
        QVERIFY(shown<LoginScreen>(*root));
        QCOMPARE(navigator.depth(), 1);
        IdentityClient::setInstance(nullptr);
    }
};

HVT_TEST_MAIN(TestStartup)
#include "test_startup.moc"
