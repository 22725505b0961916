// The identity client against the stand-in identity service, its error codes,
// the e-mail verification rules and the secret store.
#include "test_main.h"
#include "auth/auth_error.h"
#include "auth/email_verification.h"
#include "auth/identity_client.h"
#include "auth/secret_store.h"
#include "errors.h"
#include "kit/external_url.h"
#include "l10n/catalogue.h"
#include "legal/legal.h"
#include "test_auth_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace hvt;
using namespace hvt::authtest;

namespace {

Instant utc(int y, int mo, int d, int h = 0, int mi = 0)
{
    return Instant::fromMsecsSinceEpoch(QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC).toMSecsSinceEpoch());
}

// Requests of the identity client by name; "refresh" runs two token renewals
// at once, the second waiting for the first's answer.
std::vector<QCoro::Task<void>> identityRequests(IdentityClient &identity, const QString &name)
{
    std::vector<QCoro::Task<void>> tasks;
    if (name == "signIn")
        tasks.push_back(discard(identity.signInWithPassword(demoEmail(), demoPassword())));
    if (name == "refresh") {
        tasks.push_back(discard(identity.idToken(true)));
        tasks.push_back(discard(identity.idToken(true)));
    }
    if (name == "reload")
        tasks.push_back(identity.reload());
    if (name == "deleteUser")
        tasks.push_back(identity.deleteUser());
    if (name == "verification")
        tasks.push_back(discard(stillNeedsVerification(identity, *identity.currentUser())));
    return tasks;
}

} // namespace

class TestAuth : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void serverErrorNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("code");
        QTest::newRow("unknown address") << "EMAIL_NOT_FOUND"
                                         << "user-not-found";
        QTest::newRow("wrong password") << "INVALID_PASSWORD"
                                        << "wrong-password";
        QTest::newRow("protected project") << "INVALID_LOGIN_CREDENTIALS"
                                           << "invalid-credential";
        QTest::newRow("taken") << "EMAIL_EXISTS"
                               << "email-already-in-use";
        QTest::newRow("weak, with detail") << "WEAK_PASSWORD : Password should be at least 6 characters"
                                           << "weak-password";
        QTest::newRow("bad address") << "INVALID_EMAIL"
                                     << "invalid-email";
        QTest::newRow("too many") << "TOO_MANY_ATTEMPTS_TRY_LATER"
                                  << "too-many-requests";
        QTest::newRow("old sign-in") << "CREDENTIAL_TOO_OLD_LOGIN_AGAIN"
                                     << "requires-recent-login";
        QTest::newRow("refresh revoked") << "INVALID_REFRESH_TOKEN"
                                         << "invalid-refresh-token";
        QTest::newRow("api key") << "API key not valid. Please pass a valid API key."
                                 << "invalid-api-key";
        QTest::newRow("never heard of") << "SOMETHING_NEW"
                                        << "internal-error";
        QTest::newRow("empty") << ""
                               << "internal-error";
    }

    void serverErrorNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, code);
        QCOMPARE(authCodeForServerError(name), code);
    }

    void accountInfoParse_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<qint64>("createdMs"); // -1: none
        QTest::newRow("text millis") << QByteArray(R"({"users":[{"emailVerified":true,"createdAt":"1763251200000"}]})")
                                     << true << true << qint64(1763251200000);
        QTest::newRow("number millis") << QByteArray(R"({"users":[{"emailVerified":false,"createdAt":1763251200000}]})")
                                       << true << false << qint64(1763251200000);
        QTest::newRow("verified must be exactly true")
            << QByteArray(R"({"users":[{"emailVerified":"true"}]})") << true << false << qint64(-1);
        QTest::newRow("unreadable time") << QByteArray(R"({"users":[{"createdAt":"soon"}]})") << true << false
                                         << qint64(-1);
        QTest::newRow("fraction is not whole")
            << QByteArray(R"({"users":[{"createdAt":1.5}]})") << true << false << qint64(-1);
        QTest::newRow("only the first user")
            << QByteArray(R"({"users":[{"emailVerified":false},{"emailVerified":true}]})") << true << false
            << qint64(-1);
        QTest::newRow("empty users") << QByteArray(R"({"users":[]})") << false << false << qint64(-1);
        QTest::newRow("users not a list") << QByteArray(R"({"users":{}})") << false << false << qint64(-1);
        QTest::newRow("first not an object") << QByteArray(R"({"users":[7]})") << false << false << qint64(-1);
        QTest::newRow("not an object") << QByteArray(R"([{"users":[]}])") << false << false << qint64(-1);
        QTest::newRow("null") << QByteArray("null") << false << false << qint64(-1);
    }

    void accountInfoParse()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, parsed);
        QFETCH(bool, verified);
        QFETCH(qint64, createdMs);
        const auto info = AccountInfo::parse(json::parse(body));
        QCOMPARE(info.has_value(), parsed);
        if (!info)
            return;
        QCOMPARE(info->emailVerified, verified);
        QCOMPARE(info->createdAt.has_value(), createdMs >= 0);
        if (info->createdAt)
            QCOMPARE(info->createdAt->msecsSinceEpoch(), createdMs);
    }

    void needsVerification_data()
    {
        QTest::addColumn<std::optional<Instant>>("createdAt");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QStringList>("providers");
        QTest::addColumn<bool>("needs");
        const QStringList password { "password" };
        QTest::newRow("verified") << std::optional(utc(2026, 12, 1)) << true << password << false;
        QTest::newRow("no password method")
            << std::optional(utc(2026, 12, 1)) << false << QStringList { "google.com" } << false;
        QTest::newRow("password and google")
            << std::optional(utc(2026, 12, 1)) << false << QStringList { "password", "google.com" } << false;
        QTest::newRow("password and apple")
            << std::optional(utc(2026, 12, 1)) << false << QStringList { "apple.com", "password" } << false;
        QTest::newRow("before the cut-over") << std::optional(utc(2026, 11, 15, 23, 59)) << false << password << false;
        QTest::newRow("at the cut-over") << std::optional(utc(2026, 11, 16)) << false << password << true;
        QTest::newRow("after") << std::optional(utc(2027, 1, 1)) << false << password << true;
        QTest::newRow("creation unknown") << std::optional<Instant>() << false << password << true;
    }

    void needsVerification()
    {
        QFETCH(std::optional<Instant>, createdAt);
        QFETCH(bool, verified);
        QFETCH(QStringList, providers);
        QFETCH(bool, needs);
        QCOMPARE(needsEmailVerification(createdAt, verified, providers), needs);
        // The cached user's values stand in unless given.
        AuthUser user;
        user.createdAt = createdAt;
        user.emailVerified = verified;
        user.providerIds = providers;
        QCOMPARE(userNeedsEmailVerification(user), needs);
        QVERIFY(!userNeedsEmailVerification(user, std::nullopt, true));
        QCOMPARE(userNeedsEmailVerification(user, utc(2020, 1, 1)), false);
    }

    void signInKeepsTheUserAcrossRestarts()
    {
        IdentityFixture service;
        MemorySecretStore *store = nullptr;
        auto identity = service.client(&store);
        QVERIFY(identity->isInitialized());
        QVERIFY(!identity->currentUser());
        int stateChanges = 0;
        connect(identity.get(), &IdentityClient::authStateChanged, this, [&] { ++stateChanges; });

        const AuthUser user = run(identity->signInWithPassword(demoEmail(), demoPassword()));
        QCOMPARE(user.email, demoEmail());
        QVERIFY(user.emailVerified);
        QCOMPARE(user.providerIds, QStringList { "password" });
        QVERIFY(user.createdAt.has_value());
        QCOMPARE(stateChanges, 1);
        const QString token = run(identity->idToken());
        QCOMPARE(service.area.verifyIdToken(token), std::optional(user.uid));
        settle();

        // The saved record holds the refresh token, not the ID token.
        const QByteArray saved = store->values.value(IdentityClient::sessionKey);
        QVERIFY(saved.contains("refreshToken"));
        QVERIFY(!saved.contains(token.toUtf8()));

        // A new client restores the user and fetches a fresh ID token on first use.
        auto restarted
            = std::make_unique<IdentityClient>(service.settings(), std::make_unique<MemorySecretStore>(*store));
        QVERIFY(!restarted->isInitialized());
        run(restarted->initialize());
        QVERIFY(restarted->currentUser());
        QCOMPARE(restarted->currentUser()->uid, user.uid);
        QVERIFY(service.area.verifyIdToken(run(restarted->idToken())));

        run(identity->signOut());
        QCOMPARE(stateChanges, 2);
        settle();
        QVERIFY(!store->values.contains(IdentityClient::sessionKey));
        QVERIFY_THROWS_EXCEPTION(AuthException, run(identity->idToken()));
    }

    void serviceFailuresBecomeCodes()
    {
        IdentityFixture service;
        auto identity = service.client();
        QCOMPARE(failureOf(identity->signInWithPassword(demoEmail(), QStringLiteral("not it"))), "invalid-credential");
        QCOMPARE(
            failureOf(identity->signInWithPassword(QStringLiteral("nobody@example.com"), QStringLiteral("secret1"))),
            "invalid-credential");
        QCOMPARE(failureOf(identity->createUserWithPassword(demoEmail(), QStringLiteral("secret1"))),
            "email-already-in-use");
        QCOMPARE(failureOf(identity->createUserWithPassword(QStringLiteral("a@b.example"), QStringLiteral("12345"))),
            "weak-password");
        QCOMPARE(
            failureOf(identity->createUserWithPassword(QStringLiteral("not-an-address"), QStringLiteral("secret1"))),
            "invalid-email");
        QVERIFY(!identity->currentUser());

        // A server fault without the service's error shape.
        service.router.answer(QStringLiteral("/identity/v1/accounts:signInWithPassword"), 500, "<html>oops</html>");
        QCOMPARE(failureOf(identity->signInWithPassword(demoEmail(), demoPassword())), "internal-error");
        service.router.clearAnswers();

        // Nobody listens: the network's code.
        IdentitySettings nowhere = IdentitySettings::under(QUrl(QStringLiteral("http://127.0.0.1:1/identity")));
        IdentityClient offline(nowhere, std::make_unique<MemorySecretStore>());
        run(offline.initialize());
        QCOMPARE(failureOf(offline.signInWithPassword(demoEmail(), demoPassword())), "network-request-failed");

        // The wrong API key.
        IdentitySettings wrongKey = service.settings();
        wrongKey.cloud.apiKey = QStringLiteral("AIzaSyWrongWrongWrongWrongWrongWrongWro");
        IdentityClient misconfigured(wrongKey, std::make_unique<MemorySecretStore>());
        run(misconfigured.initialize());
        QCOMPARE(failureOf(misconfigured.signInWithPassword(demoEmail(), demoPassword())), "invalid-api-key");
    }

    void tokensAreRenewedNearTheirEnd()
    {
        FakeClock clock(Instant::fromMsecsSinceEpoch(QDateTime::currentMSecsSinceEpoch()));
        IdentityFixture service(clock);
        auto identity = service.client(nullptr, clock);
        run(identity->signInWithPassword(demoEmail(), demoPassword()));
        const QString first = run(identity->idToken());
        QCOMPARE(run(identity->idToken()), first); // still fresh: no request
        service.router.clearRecorded();

        clock.advance(56 * 60 * 1000); // inside the last five minutes
        // Two callers at once share one refresh.
        auto a = start(identity->idToken());
        auto b = start(identity->idToken());
        QVERIFY(waitFor(a) && waitFor(b));
        QVERIFY(!a->error && !b->error);
        QCOMPARE(*a->value, *b->value);
        QVERIFY(*a->value != first);
        QVERIFY(service.area.verifyIdToken(*a->value));
        int refreshes = 0;
        for (const auto &r : service.router.recorded())
            refreshes += r.path == QLatin1String("/identity/v1/token");
        QCOMPARE(refreshes, 1);
        // A forced renewal asks again even while the token is fresh.
        clock.advance(1000);
        QVERIFY(run(identity->idToken(true)) != *a->value);
    }

    void aRevokedSessionSignsOut()
    {
        IdentityFixture service;
        auto identity = service.client();
        const AuthUser user = run(identity->signInWithPassword(demoEmail(), demoPassword()));
        // Deleted elsewhere: the next renewal is refused and the user is signed out.
        QVERIFY(service.area.accountById(user.uid));
        run(identity->deleteUser());
        QVERIFY(!identity->currentUser());
        QVERIFY(!service.area.account(demoEmail()));

        IdentityFixture other;
        MemorySecretStore *store = nullptr;
        auto first = other.client(&store);
        run(first->signInWithPassword(demoEmail(), demoPassword()));
        settle();
        other.area.account(demoEmail())->uid = QStringLiteral("someone-else");
        auto second = std::make_unique<IdentityClient>(other.settings(), std::make_unique<MemorySecretStore>(*store));
        run(second->initialize());
        QVERIFY(second->currentUser());
        QCOMPARE(failureOf(second->idToken()), "user-not-found");
        QVERIFY(!second->currentUser());
    }

    void verificationAgainstTheService()
    {
        IdentityFixture service;
        auto identity = service.client();
        const AuthUser user = run(identity->signInWithPassword(QString::fromLatin1(fake::IdentityArea::unverifiedEmail),
            QString::fromLatin1(fake::IdentityArea::unverifiedPassword)));
        QVERIFY(userNeedsEmailVerification(user));
        QVERIFY(run(stillNeedsVerification(*identity, user)));

        run(identity->sendEmailVerification());
        QCOMPARE(service.area.outbox().size(), 1);
        // Again within the minute: the service's limit.
        QCOMPARE(failureOf(identity->sendEmailVerification()), "too-many-requests");

        // The link in the mail confirms the address; the gate then lets the user through.
        QNetworkAccessManager browser;
        QNetworkReply *reply = browser.get(QNetworkRequest(service.area.outbox().first().link));
        QTRY_VERIFY(reply->isFinished());
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
        reply->deleteLater();
        QVERIFY(!run(stillNeedsVerification(*identity, user)));
        QVERIFY(identity->currentUser()->emailVerified);

        // The lookup alone, and with a token the service does not know.
        const QString token = run(identity->idToken());
        const auto info = run(lookupAccount(
            token, service.settings().cloud.apiKey, service.settings().accountsUrl(QStringLiteral("lookup"))));
        QVERIFY(info && info->emailVerified && info->createdAt);
        QVERIFY(!run(lookupAccount(QStringLiteral("forged.token.here"), service.settings().cloud.apiKey,
            service.settings().accountsUrl(QStringLiteral("lookup")))));
        QVERIFY(!run(lookupAccount(
            token, service.settings().cloud.apiKey, QUrl(QStringLiteral("http://127.0.0.1:1/v1/accounts:lookup")))));
    }

    void withoutNetworkTheCachedFlagDecides()
    {
        // A confirmed user whose service is gone passes on the cached flag.
        IdentityFixture service;
        MemorySecretStore *store = nullptr;
        auto identity = service.client(&store);
        const AuthUser user = run(identity->signInWithPassword(demoEmail(), demoPassword()));
        settle();
        IdentityClient offline(IdentitySettings::under(QUrl(QStringLiteral("http://127.0.0.1:1/identity"))),
            std::make_unique<MemorySecretStore>(*store));
        run(offline.initialize());
        QVERIFY(!run(stillNeedsVerification(offline, user)));
    }

    void fileStoreIsTheUsersAlone()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/secrets");
        FileSecretStore store(folder);
        QVERIFY(!run(store.read(QStringLiteral("identity-session"))));
        QVERIFY(run(store.write(QStringLiteral("identity-session"), "first")));
        QVERIFY(run(store.write(QStringLiteral("identity-session"), "second")));
        QCOMPARE(*run(store.read(QStringLiteral("identity-session"))), QByteArray("second"));

        struct stat info { };
        QCOMPARE(::stat(QFile::encodeName(store.pathFor(QStringLiteral("identity-session"))).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0600);
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1); // no temporary file left

        // A file others could read is not trusted, nor is a link in its place.
        QVERIFY(QFile::setPermissions(store.pathFor(QStringLiteral("identity-session")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        QVERIFY(!run(store.read(QStringLiteral("identity-session"))));
        run(store.remove(QStringLiteral("identity-session")));
        QFile decoy(dir.path() + QStringLiteral("/decoy"));
        QVERIFY(decoy.open(QIODevice::WriteOnly));
        decoy.write("planted");
        decoy.close();
        QVERIFY(QFile::link(decoy.fileName(), store.pathFor(QStringLiteral("identity-session"))));
        QVERIFY(!run(store.read(QStringLiteral("identity-session"))));
        // Writing replaces the link itself, never the file it points to.
        QVERIFY(run(store.write(QStringLiteral("identity-session"), "mine")));
        QVERIFY(decoy.open(QIODevice::ReadOnly));
        QCOMPARE(decoy.readAll(), QByteArray("planted"));

        // A folder left open to others is closed again.
        QVERIFY(QFile::setPermissions(
            folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(run(store.write(QStringLiteral("identity-session"), "again")));
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
        QCOMPARE(int(info.st_mode & 0777), 0700);
    }

    void noSecretServiceMeansTheFile()
    {
        // Tests run without a session bus: the choice falls back to the file.
        if (secretServiceRunning())
            QSKIP("a secret service runs on this machine");
        QVERIFY(dynamic_cast<FileSecretStore *>(platformSecretStore().get()));
    }

    void legalPages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Only Vietnamese gets its own pages; every other language reads English.
        QTest::newRow("vi") << "vi"
                            << "terms"
                            << "http://127.0.0.1:8123/terms?lang=vi";
        QTest::newRow("de") << "de"
                            << "privacy"
                            << "http://127.0.0.1:8123/privacy?lang=en";
        QTest::newRow("es") << "es"
                            << "about"
                            << "http://127.0.0.1:8123/about?lang=en";
        QTest::newRow("zh") << "zh"
                            << "terms"
                            << "http://127.0.0.1:8123/terms?lang=en";
    }

    void legalPages()
    {
        QFETCH(QString, language);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        LaunchOptions options;
        options.serverBaseUrl = QUrl("http://127.0.0.1:8123/");
        setLaunchOptions(options);
        l10n::setCurrentLanguage(language);
        QList<QUrl> opened;
        setUrlOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        QVERIFY(openLegal(nullptr, key));
        setUrlOpener({});
        l10n::setCurrentLanguage("en");
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().toString(QUrl::FullyEncoded), expected);
    }

    void onlyWebAddressesOpen()
    {
        QList<QUrl> opened;
        setUrlOpener([&](const QUrl &url) {
            opened << url;
            return true;
        });
        for (const char *refused :
            { "file:///etc/passwd", "javascript:alert(1)", "mailto:x@example.com", "http:nohost", "smb://host/share" })
            QVERIFY2(!openExternalUrl(QUrl(refused)), refused);
        QVERIFY(openExternalUrl(QUrl("https://example.com/a")));
        setUrlOpener({});
        QCOMPARE(opened, QList<QUrl> { QUrl("https://example.com/a") });
    }

    // The client destroyed while its request is in flight: every awaiting
    // caller sees Cancelled once the client is gone, none waits for ever.
    void aClientGoneMidRequestCancelsIt_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("answer"); // what the client would have applied
        const QByteArray tokens = R"({"idToken":"a.b.c","refreshToken":"r","expiresIn":"3600",)"
                                  R"("id_token":"a.b.c","refresh_token":"r","expires_in":"3600"})";
        QTest::newRow("sign-in") << "signIn" << false << "/identity/v1/accounts:signInWithPassword" << tokens;
        QTest::newRow("token renewal") << "refresh" << true << "/identity/v1/token" << tokens;
        QTest::newRow("user reload") << "reload" << true << "/identity/v1/accounts:lookup"
                                     << QByteArray(R"({"users":[{"localId":"u"}]})");
        QTest::newRow("user deletion") << "deleteUser" << true << "/identity/v1/accounts:delete" << QByteArray("{}");
        QTest::newRow("verification check")
            << "verification" << true << "/identity/v1/accounts:lookup" << QByteArray(R"({"users":[{"localId":"u"}]})");
    }
    void aClientGoneMidRequestCancelsIt()
    {
        QFETCH(QString, request);
        QFETCH(bool, signedIn);
        QFETCH(QString, path);
        QFETCH(QByteArray, answer);
        IdentityFixture service;
        auto identity = service.client();
        if (signedIn)
            run(identity->signInWithPassword(demoEmail(), demoPassword()));
        service.router.hold(path);
        std::vector<std::shared_ptr<Outcome<Nothing>>> outs;
        for (auto &task : identityRequests(*identity, request))
            outs.push_back(start(std::move(task)));
        QTRY_COMPARE(service.router.held(path), 1);
        identity.reset();
        service.router.release(path, 200, answer);
        for (const auto &out : outs) {
            QVERIFY(waitFor(out));
            QVERIFY(endedWith<Cancelled>(out));
        }
    }
};

HVT_TEST_MAIN(TestAuth)
#include "test_auth.moc"
