// The desktop Google sign-in against the stand-in's OAuth endpoints, with the
// test playing the browser: it follows the consent page's redirect to the
// loopback server the flow listens on.
#include "test_main.h"
#include "auth/auth_error.h"
#include "auth/google_sign_in.h"
#include "errors.h"
#include "test_auth_support.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

using namespace hvt;
using namespace hvt::authtest;

namespace {

struct Page {
    int status = 0;
    QByteArray body;
    QByteArray contentType;
    QByteArray cacheControl;
    QByteArray location;
};

QCoro::Task<Page> fetch(QNetworkAccessManager &network, QUrl url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    QNetworkReply *reply = network.get(request);
    co_await reply;
    Page page;
    page.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    page.body = reply->readAll();
    page.contentType = reply->rawHeader("Content-Type");
    page.cacheControl = reply->rawHeader("Cache-Control");
    page.location = reply->rawHeader("Location");
    reply->deleteLater();
    co_return page;
}

// Plays the user's browser: opens the consent page and follows its answer to
// the loopback address, after the stray requests a real browser may send.
struct Browser {
    QNetworkAccessManager network;
    QList<QUrl> opened;
    QList<Page> strays;
    Page consent;
    Page result;
    bool finished = false; // the tab has its page
    bool visit = true;
    bool followWithWrongStateFirst = false;

    std::function<bool(const QUrl &)> opener()
    {
        return [this](const QUrl &url) {
            opened << url;
            if (visit)
                browse(url);
            return true;
        };
    }

    QCoro::Task<void> browse(QUrl url)
    {
        consent = co_await fetch(network, url);
        if (consent.status != 302)
            co_return;
        const QUrl answer = QUrl::fromEncoded(consent.location);
        const QUrl loopback = QUrl(answer.scheme() + QStringLiteral("://") + answer.authority());
        if (followWithWrongStateFirst) {
            strays << co_await fetch(network, loopback.resolved(QUrl(QStringLiteral("/favicon.ico"))));
            QUrl forged = answer;
            QUrlQuery query(answer);
            query.removeAllQueryItems(QStringLiteral("state"));
            query.addQueryItem(QStringLiteral("state"), QStringLiteral("not-the-state"));
            forged.setQuery(query);
            strays << co_await fetch(network, forged);
        }
        result = co_await fetch(network, answer);
        finished = true;
    }
};

DesktopSignInTexts englishTexts()
{
    DesktopSignInTexts texts;
    texts.lang = QStringLiteral("en");
    texts.okTitle = QStringLiteral("Signed in successfully");
    texts.okBody = QStringLiteral("Returning to Halvren Tavilo…");
    texts.failTitle = QStringLiteral("Couldn't sign in");
    texts.failBody = QStringLiteral("You cancelled, or Google didn't allow it. Go back to the app to try again.");
    texts.hint = QStringLiteral("You can close this tab.");
    return texts;
}

bool listening(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    return probe.waitForConnected(500);
}

} // namespace

class TestAuthGoogle : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signsInThroughTheBrowser()
    {
        IdentityFixture service;
        auto identity = service.client();
        Browser browser;
        int raised = 0;
        GoogleSignInOptions options { browser.opener(), [&] { ++raised; }, 10'000 };
        const AuthUser user = run(desktopGoogleSignIn(*identity, englishTexts(), options));

        QCOMPARE(user.email, QString::fromLatin1(fake::IdentityArea::demoGoogleEmail));
        QVERIFY(user.providerIds.contains("google.com"));
        QVERIFY(identity->currentUser());
        QCOMPARE(raised, 1);

        // The consent page's request: fixed order, select_account, S256.
        QCOMPARE(browser.opened.size(), 1);
        const QUrlQuery authorization(browser.opened.first());
        QStringList names;
        for (const auto &item : authorization.queryItems())
            names << item.first;
        QCOMPARE(names,
            (QStringList { "client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                "code_challenge_method", "state", "prompt" }));
        QCOMPARE(authorization.queryItemValue("prompt"), QStringLiteral("select_account"));
        QCOMPARE(authorization.queryItemValue("scope", QUrl::FullyDecoded), QStringLiteral("openid email profile"));
        const QString state = authorization.queryItemValue("state");
        const QString challenge = authorization.queryItemValue("code_challenge");
        QCOMPARE(state.size(), 22);
        QCOMPARE(challenge.size(), 43);
        QVERIFY(!state.contains('=') && !challenge.contains('='));

        // The redirect address is byte for byte the same in both requests.
        const QString redirect = service.area.lastAuthorization().queryItemValue("redirect_uri", QUrl::FullyDecoded);
        QVERIFY(redirect.startsWith("http://127.0.0.1:"));
        QVERIFY(!redirect.mid(QStringLiteral("http://127.0.0.1:").size()).contains('/'));
        QCOMPARE(service.area.lastTokenRequest().queryItemValue("redirect_uri", QUrl::FullyDecoded), redirect);
        const QString verifier = service.area.lastTokenRequest().queryItemValue("code_verifier", QUrl::FullyDecoded);
        QCOMPARE(verifier.size(), 64);
        QCOMPARE(codeChallengeFor(verifier), challenge);

        // The tab's page, and the loopback server is gone once the flow ends.
        QTRY_VERIFY(browser.finished);
        QCOMPARE(browser.result.status, 200);
        QCOMPARE(browser.result.contentType, QByteArray("text/html; charset=utf-8"));
        QCOMPARE(browser.result.cacheControl, QByteArray("no-store"));
        QVERIFY(browser.result.body.contains("<h1>Signed in successfully</h1>"));
        QVERIFY(!listening(QUrl(redirect).port()));
    }

    void otherRequestsGet404AndTheWaitGoesOn()
    {
        IdentityFixture service;
        auto identity = service.client();
        Browser browser;
        browser.followWithWrongStateFirst = true;
        GoogleSignInOptions options { browser.opener(), [] {}, 10'000 };
        run(desktopGoogleSignIn(*identity, englishTexts(), options));
        QCOMPARE(browser.strays.size(), 2);
        for (const Page &stray : browser.strays) {
            QCOMPARE(stray.status, 404);
            QVERIFY(stray.body.isEmpty());
        }
        QTRY_VERIFY(browser.finished);
        QCOMPARE(browser.result.status, 200);
        QVERIFY(identity->currentUser());
    }

    void declinedShowsTheFailurePage()
    {
        IdentityFixture service;
        service.area.setGoogleConsent(false);
        auto identity = service.client();
        Browser browser;
        int raised = 0;
        GoogleSignInOptions options { browser.opener(), [&] { ++raised; }, 10'000 };
        QCOMPARE(failureOf(desktopGoogleSignIn(*identity, englishTexts(), options)), "canceled");
        // The flow ends once the page is sent; the tab may still be reading it.
        QTRY_VERIFY(browser.finished);
        QCOMPARE(browser.result.status, 200);
        QVERIFY(browser.result.body.contains("<h1>Couldn't sign in</h1>"));
        QVERIFY(browser.result.body.contains("badge bad"));
        QCOMPARE(raised, 1);
        QVERIFY(!identity->currentUser());
    }

    void aRefusedExchangeIsInvalidCredential()
    {
        IdentityFixture service;
        service.router.answer(QStringLiteral("/identity/token"), 400, R"({"error":"invalid_grant"})", "POST");
        auto identity = service.client();
        Browser browser;
        GoogleSignInOptions options { browser.opener(), [] {}, 10'000 };
        QCOMPARE(failureOf(desktopGoogleSignIn(*identity, englishTexts(), options)), "invalid-credential");
        QVERIFY(!identity->currentUser());
        // The browser already saw the success page: the code did come back.
        QTRY_VERIFY(browser.finished);
        QVERIFY(browser.result.body.contains("badge ok"));
    }

    void aMalformedTokenReplyIsAnOrdinaryFailure()
    {
        IdentityFixture service;
        service.router.answer(QStringLiteral("/identity/token"), 200, R"(["not", "an", "object"])", "POST");
        auto identity = service.client();
        Browser browser;
        GoogleSignInOptions options { browser.opener(), [] {}, 10'000 };
        QCOMPARE(failureOf(desktopGoogleSignIn(*identity, englishTexts(), options)), "<other>");
    }

    // The identity client going while the flow waits for Google's answer: the
    // flow ends with Cancelled and never signs in on a client that is gone.
    void theClientGoneMidFlowCancelsIt()
    {
        IdentityFixture service;
        auto identity = service.client();
        const QString exchange = QStringLiteral("/identity/token");
        service.router.hold(exchange);
        Browser browser;
        GoogleSignInOptions options { browser.opener(), [] {}, 10'000 };
        auto out = start(desktopGoogleSignIn(*identity, englishTexts(), options));
        QTRY_COMPARE(service.router.held(exchange), 1);
        identity.reset();
        service.router.release(exchange, 200, R"({"id_token":"a.b.c","access_token":"t"})");
        QVERIFY(waitFor(out));
        QVERIFY(endedWith<Cancelled>(out));
        for (const auto &r : service.router.recorded())
            QVERIFY(!r.path.endsWith(QStringLiteral("accounts:signInWithIdp")));
    }

    void noBrowserNoAnswer()
    {
        IdentityFixture service;
        auto identity = service.client();
        GoogleSignInOptions refused { [](const QUrl &) { return false; }, [] {}, 10'000 };
        QCOMPARE(failureOf(desktopGoogleSignIn(*identity, englishTexts(), refused)), "web-context-canceled");

        // The page is opened but nobody comes back within the limit.
        Browser browser;
        browser.visit = false;
        GoogleSignInOptions abandoned { browser.opener(), [] {}, 300 };
        QCOMPARE(failureOf(desktopGoogleSignIn(*identity, englishTexts(), abandoned)), "canceled");
        const QUrl redirect(QUrlQuery(browser.opened.first()).queryItemValue("redirect_uri", QUrl::FullyDecoded));
        QVERIFY(!listening(quint16(redirect.port())));
    }

    void thePageEscapesEveryText()
    {
        DesktopSignInTexts texts;
        texts.lang = QStringLiteral("ar\"><script>");
        texts.rtl = true;
        texts.okTitle = QStringLiteral("A & B <b>\"bold\"</b> &amp;");
        texts.okBody = QStringLiteral("<img src=x onerror=alert(1)>");
        texts.failTitle = QStringLiteral("fail");
        texts.failBody = QStringLiteral("fail body");
        texts.hint = QStringLiteral("x > y");
        const QString page = desktopSignInPage(true, texts);
        QVERIFY(page.contains("<html lang=\"ar&quot;&gt;&lt;script&gt;\" dir=\"rtl\">"));
        QVERIFY(page.contains("<h1>A &amp; B &lt;b&gt;&quot;bold&quot;&lt;/b&gt; &amp;amp;</h1>"));
        QVERIFY(
            page.contains("<title>A &amp; B &lt;b&gt;&quot;bold&quot;&lt;/b&gt; &amp;amp; · Halvren Tavilo</title>"));
        QVERIFY(page.contains("<p>&lt;img src=x onerror=alert(1)&gt;</p>"));
        QVERIFY(page.contains("id=\"hint\">x &gt; y</p>"));
        QVERIFY(!page.contains("<b>") && !page.contains("<img"));
        QVERIFY(!page.contains("&amp;amp;amp;"));
        QVERIFY(page.contains("900") && page.contains("1300") && page.contains("badge ok"));

        texts.rtl = false;
        texts.lang = QStringLiteral("vi");
        const QString failed = desktopSignInPage(false, texts);
        QVERIFY(failed.contains("<html lang=\"vi\" dir=\"ltr\">"));
        QVERIFY(failed.contains("<h1>fail</h1>") && failed.contains("<p>fail body</p>"));
        QVERIFY(failed.contains("1500") && failed.contains("1900") && failed.contains("badge bad"));
    }

    void pkceValues()
    {
        for (int i = 0; i < 20; ++i) {
            const QString verifier = randomUrlSafe(48);
            QCOMPARE(verifier.size(), 64);
            QCOMPARE(randomUrlSafe(16).size(), 22);
            for (QChar c : verifier)
                QVERIFY(c.isLetterOrNumber() || c == '-' || c == '_');
        }
        // RFC 7636, appendix B.
        QCOMPARE(codeChallengeFor(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
            QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    }
};

HVT_TEST_MAIN(TestAuthGoogle)
#include "test_auth_google.moc"
