// The sign-in screen's error tables and actions, the verification screen, and
// the order of an account deletion, against the stand-in identity service.
#include "account/delete_account.h"
#include "auth/auth_error.h"
#include "auth/login.h"
#include "auth/verify_email.h"
#include "errors.h"
#include "kit/animation.h"
#include "kit/external_url.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "net/server_link.h"
#include "session/account_deletion.h"
#include "test_auth_support.h"
#include "test_gallery_support.h"
#include "test_main.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace hvt;
using namespace hvt::authtest;

namespace {

// Counts the recorded requests whose method and path both match. The path is compared whole, so
// callers pass it with its leading slash, and each match adds the comparison's true as 1. A result
// of 0 is how the tests show that a step was never reached.
int requestsTo(const fake::Router &router, const QByteArray &method, const QString &path)
{
    int n = 0;
    for (const auto &r : router.recorded())
        n += r.method == method && r.path == path;
    return n;
}

// The session's deletion on a server link of its own, without a session around it.
struct DeletionRig {
    // The link's token callback holds a QPointer to the client and not this rig, so it stays
    // callable after the client is gone. In the initialisers `identity` is the constructor's
    // parameter, which hides the member of the same name.
    explicit DeletionRig(IdentityClient &identity, const QUrl &base)
        : identity(&identity)
        , link([who = QPointer<IdentityClient>(&identity)] { return tokenOf(who); }, base)
    {
    }
    // A static coroutine with a parameter, not a capturing lambda: the QPointer is copied into the
    // coroutine's frame and stays valid while the token is awaited, even if the calling lambda is
    // gone.
    static QCoro::Task<std::optional<QString>> tokenOf(QPointer<IdentityClient> identity)
    {
        // Without a client there is no token to ask for, so the link gets nullopt instead of a
        // call through a null pointer.
        if (!identity)
            co_return std::nullopt;
        co_return co_await identity->idToken();
    }
    DeleteAccountScreen::Deletion deletion()
    {
        // The callable holds guarded pointers to the client and the link and owns neither. The rig
        // has to outlive the screen that runs it, or the link pointer turns null; the tests
        // declare the rig before the screen for that reason.
        return [who = identity, on = QPointer<ServerLink>(&link)] { return deleteSignedInAccount(who, on); };
    }

    QPointer<IdentityClient> identity;
    ServerLink link;
};

// Waits until the screen is idle again.
template <class Screen> bool idle(Screen &screen)
{
    settle();
    // Polls while the event loop runs, so replies can arrive, and gives up after 10000 ms with
    // false, which fails the caller's QVERIFY. An idle screen passes at once, so a test that cares
    // whether work began checks isBusy() first.
    return QTest::qWaitFor([&] { return !screen.isBusy(); }, 10000);
}

} // namespace

// Each test that needs the service builds its own IdentityFixture and client, so accounts, mails
// and recorded requests do not carry over. Language, theme, layout direction and the URL opener
// belong to the whole process, so a test that changes one of them sets it back as its last step.
class TestAuthScreens : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs this once before the first test. Most expectations are literal English
    // sentences, so the language must not depend on the machine.
    void initTestCase() { l10n::setCurrentLanguage(QStringLiteral("en")); }

    // Each row gives a code and the sentence expected for it in both modes of the screen. The
    // first four codes share one sentence, so the page does not tell an unknown account from a
    // wrong password.
    void signInTable_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("signingIn");
        QTest::addColumn<QString>("creating");
        const QString wrong = "Wrong email or password, or this account doesn't exist yet.";
        QTest::newRow("invalid-credential") << "invalid-credential" << wrong << wrong;
        QTest::newRow("wrong-password") << "wrong-password" << wrong << wrong;
        QTest::newRow("user-not-found") << "user-not-found" << wrong << wrong;
        QTest::newRow("invalid-login-credentials") << "invalid-login-credentials" << wrong << wrong;
        // The mode matters for this code and the next: when signing in they read as wrong
        // credentials, when creating an account they fall through to the general sentence with the
        // code in brackets.
        QTest::newRow("internal-error") << "internal-error" << wrong << "Could not sign in (internal-error).";
        QTest::newRow("unknown-error") << "unknown-error" << wrong << "Could not sign in (unknown-error).";
        QTest::newRow("email-already-in-use") << "email-already-in-use"
                                              << "This email already has an account."
                                              << "This email already has an account.";
        QTest::newRow("weak-password") << "weak-password"
                                       << "The password needs at least 6 characters."
                                       << "The password needs at least 6 characters.";
        QTest::newRow("invalid-email") << "invalid-email"
                                       << "Invalid email."
                                       << "Invalid email.";
        // Stands for codes without a sentence of their own: the code itself is put into the
        // general text, so too-many-requests gives "Could not sign in (too-many-requests)." in
        // both modes.
        QTest::newRow("other") << "too-many-requests"
                               << "Could not sign in (too-many-requests)."
                               << "Could not sign in (too-many-requests).";
    }

    void signInTable()
    {
        QFETCH(QString, code);
        QFETCH(QString, signingIn);
        QFETCH(QString, creating);
        // The second argument is the mode, false for signing in and true for creating an account.
        // Both calls use the same code, so a difference between the columns can come only from the
        // mode.
        QCOMPARE(loginErrorText(code, false), signingIn);
        QCOMPARE(loginErrorText(code, true), creating);
    }

    // Four codes mean that the user backed out, and these must give no text at all rather than an
    // empty one. The remaining rows each expect a sentence.
    void providerTable_data()
    {
        QTest::addColumn<QString>("code"); // "-": not the identity service's
        QTest::addColumn<QString>("message"); // "-": nothing shown
        QTest::newRow("canceled") << "canceled"
                                  << "-";
        QTest::newRow("web-context-canceled") << "web-context-canceled"
                                              << "-";
        QTest::newRow("popup-closed-by-user") << "popup-closed-by-user"
                                              << "-";
        QTest::newRow("cancelled-popup-request") << "cancelled-popup-request"
                                                 << "-";
        QTest::newRow("other method") << "account-exists-with-different-credential"
                                      << "This email was registered with another sign-in method. Please sign in with "
                                         "email and password.";
        QTest::newRow("network") << "network-request-failed"
                                 << "No internet connection. Please try again later.";
        // The same code has a sentence of its own in the sign-in table. From a provider it gets
        // the general text, since no email or password was typed here.
        QTest::newRow("other code") << "invalid-credential"
                                    << "Could not sign in (invalid-credential).";
        QTest::newRow("ordinary failure") << "-"
                                          << "Could not sign in. Please try again later.";
    }

    void providerTable()
    {
        QFETCH(QString, code);
        QFETCH(QString, message);
        // The mark "-" works in both directions: as a code it becomes nullopt going in, and
        // value_or turns a missing message back into "-" coming out. For "canceled" the function
        // returns nullopt, which compares equal to the row's "-".
        const auto text = socialErrorText(code == "-" ? std::nullopt : std::optional(code));
        QCOMPARE(text.value_or("-"), message);
    }

    void signInThroughTheScreen()
    {
        IdentityFixture service;
        auto identity = service.client();
        LoginScreen screen(*identity);
        screen.emailField()->setText("  " + demoEmail() + " ");
        screen.passwordField()->setText("not it");
        screen.submit();
        // Checked before any event is processed: submit() must mark the screen busy before it
        // returns, or a second press could start another sign-in.
        QVERIFY(screen.isBusy());
        QVERIFY(!screen.primaryButton()->isEnabled() && !screen.googleButton()->isEnabled());
        // Only the buttons that start a sign-in are locked while one runs; asking for a reset mail
        // and switching modes stay possible.
        QVERIFY(screen.forgotButton()->isEnabled() && screen.modeButton()->isEnabled());
        QVERIFY(idle(screen));
        // With value_or a missing error becomes an empty string, so the comparison fails with a
        // readable message instead of reading an empty optional.
        QCOMPARE(screen.error().value_or(""), loginErrorText("invalid-credential", false));
        QVERIFY(screen.primaryButton()->isEnabled());

        // The address is trimmed; the password goes as typed.
        screen.passwordField()->setText(demoPassword());
        // Goes through the key handling of the password field instead of calling submit(), so it
        // also proves that Return sends the form.
        QTest::keyClick(screen.passwordField(), Qt::Key_Return);
        QVERIFY(idle(screen));
        QVERIFY(!screen.error());
        QVERIFY(identity->currentUser());
        QCOMPARE(identity->currentUser()->email, demoEmail());
        // The recording still holds the first, failed attempt, so the loop ORs its findings: one
        // request carrying both the right password and the address is enough.
        bool sentPassword = false;
        for (const auto &r : service.router.recorded()) {
            // The address is searched for together with its JSON quotes. Left untrimmed, it would
            // have a space between quote and address and would not match.
            if (r.path.endsWith("accounts:signInWithPassword"))
                sentPassword
                    |= r.body.contains(demoPassword().toUtf8()) && r.body.contains("\"" + demoEmail().toUtf8() + "\"");
        }
        QVERIFY(sentPassword);

        // A password with spaces is not trimmed.
        run(identity->signOut());
        // If the screen trimmed the password, this would be the correct one and the sign-in would
        // succeed. The expected error therefore proves that the leading space was sent.
        screen.passwordField()->setText(" " + demoPassword());
        screen.submit();
        QVERIFY(idle(screen));
        QCOMPARE(screen.error().value_or(""), loginErrorText("invalid-credential", false));
    }

    void internalErrorDependsOnTheMode()
    {
        IdentityFixture service;
        auto identity = service.client();
        // Both endpoints fail in the same way, with status 500 and an empty body, which the client
        // reports as internal-error. Only the screen's mode is left to explain the two different
        // sentences below.
        service.router.answer("/identity/v1/accounts:signInWithPassword", 500, "");
        service.router.answer("/identity/v1/accounts:signUp", 500, "");
        LoginScreen screen(*identity);
        screen.emailField()->setText("someone@example.com");
        screen.passwordField()->setText("secret1");
        screen.submit();
        QVERIFY(idle(screen));
        QCOMPARE(screen.error().value_or(""), "Wrong email or password, or this account doesn't exist yet.");

        // Switching modes keeps the fields and the error; the labels follow at once.
        screen.modeButton()->click();
        QVERIFY(screen.isCreating());
        QCOMPARE(screen.primaryButton()->text(), "Create account");
        QVERIFY(screen.forgotButton()->isHidden());
        QCOMPARE(screen.emailField()->text(), "someone@example.com");
        // Only the presence of the error is checked here; its new wording is compared after the
        // next submit, which fails in creating mode.
        QVERIFY(screen.error());
        screen.submit();
        QVERIFY(idle(screen));
        QCOMPARE(screen.error().value_or(""), "Could not sign in (internal-error).");
    }

    void creatingSendsTheVerificationMail()
    {
        IdentityFixture service;
        auto identity = service.client();
        LoginScreen screen(*identity);
        screen.modeButton()->click();
        screen.emailField()->setText(" new.family@example.com ");
        screen.passwordField()->setText("secret1");
        // In creating mode the same submit() registers the account and then has the verification
        // mail sent. The outbox must hold one mail once the screen is idle.
        screen.submit();
        QVERIFY(idle(screen));
        QVERIFY(!screen.error());
        QCOMPARE(identity->currentUser()->email, "new.family@example.com");
        QCOMPARE(service.area.outbox().size(), 1);
        QCOMPARE(service.area.outbox().first().kind, "VERIFY_EMAIL");

        // The screen is still in creating mode, so the demo address, which already has an account,
        // is refused as taken instead of being signed in.
        screen.emailField()->setText(demoEmail());
        screen.submit();
        QVERIFY(idle(screen));
        QCOMPARE(screen.error().value_or(""), "This email already has an account.");
    }

    void forgotPassword()
    {
        IdentityFixture service;
        auto identity = service.client();
        Navigator navigator;
        navigator.resize(400, 700);
        auto *screen = new LoginScreen(*identity);
        navigator.setRootPage(screen);
        navigator.show();

        // Spaces alone count as an empty address. The screen must answer by itself, which the
        // request count of 0 below confirms.
        screen->emailField()->setText("   ");
        run(screen->forgot());
        QCOMPARE(screen->error().value_or(""), "Enter your email to receive a password reset link.");
        QCOMPARE(requestsTo(service.router, "POST", "/identity/v1/accounts:sendOobCode"), 0);

        screen->emailField()->setText(" " + demoEmail() + "  ");
        // run() waits for the returned task itself, so no idle() is needed. The mail goes to the
        // trimmed address, and the snack bar names that same trimmed form.
        run(screen->forgot());
        settle();
        QCOMPARE(service.area.outbox().size(), 1);
        QCOMPARE(service.area.outbox().first().to, demoEmail());
        QVERIFY(currentSnackBar(screen));
        QCOMPARE(currentSnackBar(screen)->text(), "Password reset email sent to " + demoEmail() + ".");
        // The earlier error stays.
        QCOMPARE(screen->error().value_or(""), "Enter your email to receive a password reset link.");

        // For a malformed address the screen shows a fixed sentence without any code, and it
        // replaces the error that the successful request had left standing.
        screen->emailField()->setText("not-an-address");
        run(screen->forgot());
        QCOMPARE(screen->error().value_or(""), "Could not send the email. Check the email address and try again.");
    }

    void providers()
    {
        IdentityFixture service;
        auto identity = service.client();
        // The test plays the browser: it follows the consent page to the loopback server.
        QNetworkAccessManager browser;
        GoogleSignInOptions google;
        google.bringToFront = [] {};
        // Stands in for opening a browser and returns before the page has answered, as a real one
        // would. It captures the access manager by reference, which works because that is declared
        // before the screen and so outlives it.
        google.openBrowser = [&browser](const QUrl &consent) {
            QNetworkRequest request(consent);
            // The consent page hands over its result by redirecting to the loopback server. If
            // redirects were not followed, that server would never be called and the sign-in would
            // go on waiting.
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
            QNetworkReply *reply = browser.get(request);
            QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
            return true;
        };
        LoginScreen screen(*identity, google);
        // No Apple sign-in in this build: its button is not offered at all.
        screen.show();
        // isVisible() is true only once the window is shown. Without the show() above, this check
        // would fail and the one for the Apple button would pass for the wrong reason.
        QVERIFY(screen.googleButton()->isVisible());
        QVERIFY(!screen.appleButton()->isVisible());

        screen.googleButton()->click();
        QVERIFY(screen.isBusy());
        QVERIFY(!screen.error()); // cleared when a provider starts
        QVERIFY(idle(screen));
        QVERIFY(!screen.error());
        QCOMPARE(identity->currentUser()->email, QString::fromLatin1(fake::IdentityArea::demoGoogleEmail));

        // Declining at Google ends the busy state with no message.
        run(identity->signOut());
        // From here the consent page answers with a refusal. The screen must treat it as the
        // user's choice: idle again, no error and nobody signed in.
        service.area.setGoogleConsent(false);
        screen.googleButton()->click();
        QVERIFY(idle(screen));
        QVERIFY(!screen.error());
        QVERIFY(!identity->currentUser());
    }

    // No browser opens: the legal pages and the Google sign-in say so and
    // offer the address to copy; the sign-in keeps waiting for the copied
    // address to be opened by hand.
    void withoutABrowserTheAddressCanBeCopied()
    {
        IdentityFixture service;
        auto identity = service.client();
        LaunchOptions options;
        options.serverBaseUrl = QUrl("http://127.0.0.1:8123/");
        setLaunchOptions(options);
        QList<QUrl> tried;
        // Returning false reports that no browser opened, and the list records each address that
        // was tried. The lambda refers to this local list, so the opener has to be reset before
        // the test returns.
        setUrlOpener([&tried](const QUrl &url) {
            tried << url;
            return false;
        });
        // openBrowser is left unset here, so the Google sign-in uses the global opener above,
        // which is why the count of tried addresses rises to 2 later.
        GoogleSignInOptions google;
        google.bringToFront = [] {};
        Navigator nav;
        auto *screen = new LoginScreen(*identity, google);
        nav.setRootPage(screen);
        nav.resize(420, 760);
        nav.show();
        // Finds the address field only while exactly one page lies above the sign-in screen, and
        // returns null otherwise. It searches anew on each call because the page, and its field
        // with it, comes and goes.
        auto copyOffered = [&nav]() -> QLineEdit * {
            return nav.depth() == 2 ? nav.topRoute()->findChild<QLineEdit *>(QStringLiteral("urlAddress")) : nullptr;
        };

        screen->findChild<QPushButton *>(QStringLiteral("termsButton"))->click();
        QCOMPARE(tried.size(), 1);
        QLineEdit *address = copyOffered();
        QVERIFY(address);
        QCOMPARE(address->text(), QStringLiteral("http://127.0.0.1:8123/terms?lang=en"));
        QStringList said;
        for (const QLabel *label : nav.topRoute()->findChildren<QLabel *>())
            said << label->text();
        QVERIFY(said.contains(QStringLiteral("Could not open a browser")));
        // Emptied first, so that the text found afterwards can only have come from the copy
        // button.
        QApplication::clipboard()->clear();
        nav.topRoute()->findChild<QPushButton *>(QStringLiteral("copyAddressButton"))->click();
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("http://127.0.0.1:8123/terms?lang=en"));
        // The page closes itself after copying, but not necessarily within the click, so the depth
        // is polled until only the sign-in screen is left.
        QTRY_COMPARE(nav.depth(), 1);
        QVERIFY(currentSnackBar(screen));
        QCOMPARE(currentSnackBar(screen)->text(), QStringLiteral("Address copied."));

        screen->googleButton()->click();
        QTRY_VERIFY(copyOffered());
        QCOMPARE(tried.size(), 2);
        // The consent address is shown with its percent escapes intact, so the copied text parses
        // back to the same URL. The request below depends on that.
        QCOMPARE(copyOffered()->text(), tried.last().toString(QUrl::FullyEncoded));
        QVERIFY(screen->isBusy());
        // The parent opens the copied address in a browser of their own.
        QNetworkAccessManager browser;
        QNetworkRequest request(QUrl(copyOffered()->text()));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        // The reply must live until the sign-in is done, since deleting it earlier would abort the
        // request. Declared after the access manager, it is also destroyed before it.
        std::unique_ptr<QNetworkReply> reply(browser.get(request));
        QVERIFY(idle(*screen));
        QVERIFY(!screen->error());
        QCOMPARE(identity->currentUser()->email, QString::fromLatin1(fake::IdentityArea::demoGoogleEmail));
        // Puts back the default opener, because the one set above refers to a list that ends with
        // this test.
        setUrlOpener({});
    }

    // Pictures under the build folder: the sign-in screen (also saying why a
    // sign-in ended), the address to copy when no browser opens, and the
    // language page it opens; light and dark, narrow and wide, English,
    // Vietnamese and Arabic, and German, Japanese and Russian light. Each is
    // checked for a text cut by its box or drawn over another.
    void pictures_data() { testing::addGalleryLooks(); }
    // Runs once per look. Theme, language and direction are set before the screen is built, so
    // each picture shows a page created in its look and not one switched afterwards.
    void pictures()
    {
        QFETCH(int, brightness);
        QFETCH(QString, language);
        QFETCH(int, width);
        const QDir dir(QStringLiteral(HVT_AUTH_GALLERY_DIR));
        // Creates the gallery folder itself, with its parents, and also succeeds when it already
        // exists.
        QVERIFY(dir.mkpath(QStringLiteral(".")));
        const QString look = QString::fromLatin1(QTest::currentDataTag());
        // Without this a grab could catch a page halfway through its transition.
        setAnimationsEnabled(false);
        ThemeController::instance().setBrightness(Brightness(brightness));
        l10n::setCurrentLanguage(language);
        // Set in both directions on purpose: the value is application-wide, so a row after the
        // Arabic one would otherwise stay mirrored.
        QApplication::setLayoutDirection(language == QLatin1String("ar") ? Qt::RightToLeft : Qt::LeftToRight);
        IdentityFixture service;
        auto identity = service.client();
        setUrlOpener([](const QUrl &) { return false; });
        Navigator nav;
        auto *screen = new LoginScreen(*identity);
        nav.setRootPage(screen);
        nav.resize(width, 860);
        nav.show();
        settle();
        // Lets the layout settle, saves the whole window under the page's name plus the row's tag,
        // then checks the top page for cut or overlapping text. The picture is saved before that
        // check, so it is there to look at when the check fails.
        auto save = [&](const QString &name) {
            settle();
            const QString file = name + QLatin1Char('_') + look;
            QVERIFY(nav.grab().save(dir.filePath(file + QStringLiteral(".png"))));
            HVT_VERIFY_WHOLE(nav.topRoute(), file);
        };
        save(QStringLiteral("login"));
        // Why the sign-in ended, with the longest of those sentences.
        screen->showError([] { return signInEndedText(QStringLiteral("user-not-found")); });
        save(QStringLiteral("ended"));
        // Since the opener always refuses, this click brings up the page with the address to copy,
        // which save() then finds as the top route.
        screen->findChild<QPushButton *>(QStringLiteral("privacyButton"))->click();
        save(QStringLiteral("copyaddress"));
        nav.pop();
        settle();
        screen->findChild<QPushButton *>(QStringLiteral("languageButton"))->click();
        save(QStringLiteral("language"));
        // The tests that follow compare English sentences and may open addresses, so the opener,
        // theme, language and direction all go back to their defaults.
        setUrlOpener({});
        ThemeController::instance().setBrightness(Brightness::light);
        l10n::setCurrentLanguage(QStringLiteral("en"));
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }

    // A failure that is no identity-service code shows by its kind, never its own text.
    void providerFailuresOutsideTheServiceCodes_data()
    {
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QString>("error"); // "-": none
        QTest::newRow("lost connection") << "network"
                                         << "No internet connection. Please try again later.";
        QTest::newRow("anything else") << "other"
                                       << "Could not sign in. Please try again later.";
        QTest::newRow("cancelled") << "cancelled"
                                   << "-";
    }
    void providerFailuresOutsideTheServiceCodes()
    {
        QFETCH(QString, failure);
        QFETCH(QString, error);
        IdentityFixture service;
        auto identity = service.client();
        GoogleSignInOptions google;
        google.bringToFront = [] {};
        // Throws on every path, so the return type has to be written out: deduced, it would be
        // void and would not fit the callback's bool.
        google.openBrowser = [failure](const QUrl &consent) -> bool {
            // Each failure that carries a text has the consent address put into it. If the screen
            // ever showed the exception's own words, the comparison at the end would fail.
            if (failure == "network")
                throw NetworkError(99, consent.toString());
            if (failure == "cancelled")
                throw Cancelled();
            throw std::runtime_error("the browser crashed at " + consent.toString().toStdString());
        };
        LoginScreen screen(*identity, google);
        screen.googleButton()->click();
        QVERIFY(idle(screen));
        QCOMPARE(screen.error().value_or("-"), error);
    }

    // An error on the page is said again in the new language after a switch:
    // one of a sign-in that failed here, and why the service ended the last.
    void errorsFollowALanguageSwitch()
    {
        IdentityFixture service;
        auto identity = service.client();
        LoginScreen screen(*identity);
        screen.emailField()->setText(demoEmail());
        screen.passwordField()->setText(QStringLiteral("not-the-password"));
        screen.submit();
        QVERIFY(idle(screen));
        QCOMPARE(screen.error().value_or(""), loginErrorText("invalid-credential", false));
        // The event is delivered by hand with sendEvent, which returns after the screen has
        // handled it, so the new wording can be checked on the next line.
        QEvent change(QEvent::LanguageChange);
        l10n::setCurrentLanguage("vi");
        QCoreApplication::sendEvent(&screen, &change);
        const QString vietnamese = loginErrorText("invalid-credential", false);
        QCOMPARE(screen.error().value_or(""), vietnamese);
        l10n::setCurrentLanguage("en");
        // Guards the check above: if both languages had the same sentence, an error that never
        // changed would pass as well.
        QVERIFY(vietnamese != loginErrorText("invalid-credential", false));

        // The screen is given a function that makes the sentence, not the sentence itself, so it
        // can ask again after each switch.
        screen.showError([] { return signInEndedText(QStringLiteral("user-disabled")); });
        l10n::setCurrentLanguage("ar");
        QCoreApplication::sendEvent(&screen, &change);
        QCOMPARE(screen.error().value_or(""), signInEndedText(QStringLiteral("user-disabled")));
        // Compares the label as well, so that the text on the page, and not just the stored error,
        // is known to have changed.
        QVERIFY(screen.findChild<QLabel *>(QStringLiteral("loginError"))->text() == *screen.error());
        l10n::setCurrentLanguage("en");
        QCoreApplication::sendEvent(&screen, &change);
        QCOMPARE(screen.error().value_or(""), signInEndedText(QStringLiteral("user-disabled")));
    }

    void pageTextsFollowTheLanguage()
    {
        l10n::setCurrentLanguage("ar");
        // The returned texts are a snapshot in the language current at the call. After the next
        // switch they have to be fetched again, as below.
        DesktopSignInTexts texts = desktopSignInTexts();
        QCOMPARE(texts.lang, "ar");
        QVERIFY(texts.rtl);
        l10n::setCurrentLanguage("vi");
        texts = desktopSignInTexts();
        QCOMPARE(texts.lang, "vi");
        QVERIFY(!texts.rtl);
        QCOMPARE(texts.okTitle, l10n::texts().dangNhapThanhCong());
        l10n::setCurrentLanguage("en");
    }

    void verificationScreen()
    {
        IdentityFixture service;
        auto identity = service.client();
        // An unconfirmed address does not prevent signing in; the user returned here is what the
        // verification screen starts from.
        const AuthUser user = run(identity->signInWithPassword(QString::fromLatin1(fake::IdentityArea::unverifiedEmail),
            QString::fromLatin1(fake::IdentityArea::unverifiedPassword)));
        int verified = 0;
        // The callback only counts, so the test can tell that it does not run while the address is
        // unconfirmed and runs exactly once afterwards.
        VerifyEmailScreen screen(*identity, user, [&] { ++verified; });

        screen.doneButton()->click();
        QVERIFY(screen.isBusy() && !screen.resendButton()->isEnabled());
        QVERIFY(idle(screen));
        QCOMPARE(
            screen.message().value_or(""), "Your email isn't confirmed yet. Tap the link in the email and try again.");
        QVERIFY(screen.messageIsError());
        QCOMPARE(verified, 0);

        run(screen.resend());
        QCOMPARE(screen.message().value_or(""), "Sent again. Check your Spam or Promotions folder too.");
        QVERIFY(!screen.messageIsError());
        // Too often: the same words, not an error.
        run(screen.resend());
        QCOMPARE(screen.message().value_or(""), "Sent again. Check your Spam or Promotions folder too.");
        QVERIFY(!screen.messageIsError());
        // Two resends, one mail: the second was turned down by the service, yet the screen gave
        // the same friendly answer.
        QCOMPARE(service.area.outbox().size(), 1);

        // Another failure of the service shows its code as an error.
        service.router.answer(
            "/identity/v1/accounts:sendOobCode", 400, R"({"error":{"message":"QUOTA_EXCEEDED"}})", "POST", 1);
        // The prepared answer counts for one request. Its QUOTA_EXCEEDED reaches the screen as
        // quota-exceeded, in lower case with hyphens, inside the general sentence.
        run(screen.resend());
        QCOMPARE(screen.message().value_or(""), "Could not sign in (quota-exceeded).");
        QVERIFY(screen.messageIsError());

        // Changes the account on the service's side, as following the link would. The user handed
        // to the screen is still unconfirmed, so check() can succeed only by asking the service
        // again.
        service.area.account(QString::fromLatin1(fake::IdentityArea::unverifiedEmail))->emailVerified = true;
        run(screen.check());
        QCOMPARE(verified, 1);

        screen.signOutButton()->click();
        // Read straight after the click, without waiting: signing out must clear the user at once.
        QVERIFY(!identity->currentUser());
    }

    void deletionNeedsTheBoxAndBothConfirmations()
    {
        IdentityFixture service;
        auto identity = service.client();
        run(identity->signInWithPassword(demoEmail(), demoPassword()));
        DeletionRig rig(*identity, service.base);
        // Counters and answers are captured by reference, so the test can change an answer between
        // two runs of the same screen and see how far each run came.
        int typedAsked = 0;
        int lockAsked = 0;
        bool typedAnswer = false;
        bool lockAnswer = false;
        DeleteAccountScreen::Confirmations confirmations;
        QStringList typedQuestion;
        confirmations.typed = [&](QWidget *, const QString &title, const QString &message) {
            ++typedAsked;
            typedQuestion = { title, message };
            return resolved(typedAnswer);
        };
        confirmations.appLock = [&](QWidget *, const QString &) -> QCoro::Task<bool> {
            ++lockAsked;
            co_return lockAnswer;
        };
        DeleteAccountScreen screen(rig.deletion(), true, confirmations);
        QVERIFY(!screen.deleteButton()->isEnabled());
        screen.understoodBox()->setChecked(true);
        // The button follows the box in both directions; clearing the tick must lock it again.
        QVERIFY(screen.deleteButton()->isEnabled());
        screen.understoodBox()->setChecked(false);
        QVERIFY(!screen.deleteButton()->isEnabled());
        screen.understoodBox()->setChecked(true);

        // The typed word refused: nothing is asked further, nothing sent.
        run(screen.deleteAccount());
        QCOMPARE(typedAsked, 1);
        // Fixes the order of the questions: the typed word comes first, and a refusal there ends
        // the run before the app lock is asked.
        QCOMPARE(lockAsked, 0);
        QCOMPARE(typedQuestion.value(0), "Delete account");
        QVERIFY(typedQuestion.value(1).startsWith("The whole family will be permanently deleted"));
        // The app lock refused.
        typedAnswer = true;
        run(screen.deleteAccount());
        QCOMPARE(lockAsked, 1);
        // Neither the server nor the identity service may hear of a deletion that was refused.
        // Declining is not a failure either, so no error appears and the button stays ready.
        QCOMPARE(requestsTo(service.router, "DELETE", "/v1/account"), 0);
        QCOMPARE(requestsTo(service.router, "POST", "/identity/v1/accounts:delete"), 0);
        QVERIFY(screen.deleteButton()->isEnabled());
        QVERIFY(!screen.error());
        QVERIFY(identity->currentUser());
    }

    void aServerFailureKeepsTheUserSignedIn()
    {
        IdentityFixture service;
        auto identity = service.client();
        run(identity->signInWithPassword(demoEmail(), demoPassword()));
        DeletionRig rig(*identity, service.base);
        DeleteAccountScreen::Confirmations yes;
        yes.typed = [](QWidget *, const QString &, const QString &) { return resolved(true); };
        yes.appLock = [](QWidget *, const QString &) -> QCoro::Task<bool> { co_return true; };
        DeleteAccountScreen screen(rig.deletion(), false, yes);
        screen.understoodBox()->setChecked(true);
        // Fails just the first DELETE. The second attempt further down meets the normal answer,
        // which lets one test cover both the failure and the retry.
        service.router.answer(
            "/v1/account", 500, R"({"error":"The family could not be deleted right now."})", "DELETE", 1);
        run(screen.deleteAccount());
        QCOMPARE(screen.error().value_or(""), "The family could not be deleted right now.");
        QVERIFY(identity->currentUser());
        QVERIFY(service.area.account(demoEmail()));
        // The sign-in account is deleted only after the server has deleted the family. Otherwise a
        // failure here would leave data behind with nobody able to sign in and try again.
        QCOMPARE(requestsTo(service.router, "POST", "/identity/v1/accounts:delete"), 0);
        // The tick survives the failure, so the user can press the button again straight away.
        QVERIFY(screen.understoodBox()->isChecked());
        QVERIFY(screen.deleteButton()->isEnabled());

        // Pressing again repeats the whole sequence, and this time it goes through.
        run(screen.deleteAccount());
        QVERIFY(!identity->currentUser());
        QVERIFY(!service.area.account(demoEmail()));
        QCOMPARE(service.area.deletedAccounts().size(), 1);
    }

    void deletionOrderAndTheWayBack()
    {
        IdentityFixture service;
        auto identity = service.client();
        run(identity->signInWithPassword(demoEmail(), demoPassword()));
        DeletionRig rig(*identity, service.base);
        Navigator navigator;
        navigator.resize(1000, 700);
        navigator.setRootPage(new QWidget);
        navigator.show();
        DeleteAccountScreen::Confirmations yes;
        yes.typed = [](QWidget *, const QString &, const QString &) { return resolved(true); };
        yes.appLock = [](QWidget *, const QString &) -> QCoro::Task<bool> { co_return true; };
        auto *screen = new DeleteAccountScreen(rig.deletion(), true, yes);
        // A page between the root and the deletion screen makes the depth 3, so the way back has
        // to remove more than the screen itself to reach 1.
        navigator.pushPage(new QWidget);
        navigator.pushPage(screen);
        settle();
        QCOMPARE(navigator.depth(), 3);
        // The identity service refusing its own deletion does not stop the sign-out.
        service.router.answer("/identity/v1/accounts:delete", 400,
            R"({"error":{"message":"CREDENTIAL_TOO_OLD_LOGIN_AGAIN"}})", "POST", 1);
        // Drops the requests made by the sign-in, so the order read below belongs to the deletion
        // alone.
        service.router.clearRecorded();
        screen->understoodBox()->setChecked(true);
        run(screen->deleteAccount());
        settle();

        QStringList order;
        for (const auto &r : service.router.recorded()) {
            // Other requests may fall in between, so only the two deletions are kept and compared
            // in sequence.
            if (r.path == "/v1/account" || r.path.endsWith("accounts:delete"))
                order << r.method + " " + r.path;
        }
        QCOMPARE(order, (QStringList { "DELETE /v1/account", "POST /identity/v1/accounts:delete" }));
        // The family's data is already gone by now, so the user is signed out even though the
        // identity service refused to delete the account.
        QVERIFY(!identity->currentUser());
        QCOMPARE(navigator.depth(), 1);
        // Looked up from the navigator, since the deletion screen has been taken off the stack and
        // its pointer must no longer be used.
        QVERIFY(currentSnackBar(&navigator));
        QCOMPARE(currentSnackBar(&navigator)->text(), "Your account and data have been deleted.");
    }
};

// The moc file is included after this because the Q_OBJECT class is defined in a .cpp file, and
// its generated code has to see the full class.
HVT_TEST_MAIN(TestAuthScreens)
#include "test_auth_screens.moc"
