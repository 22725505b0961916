/*
 * Imitates an email and Google sign-in service, with accounts, codes and tokens held in members.
 * Signing in by any route ends in sessionReply, which issues a signed ID token and a refresh
 * token; verifyIdToken checks the former and refresh renews from the latter. Google sign-in is a
 * chain: authorize stores a grant, exchange trades it for a Google token, and signInWithIdp looks
 * that token up to find or create the account. The signing secret is drawn at construction, so ID
 * tokens from an earlier instance do not verify.
 */
#include "identity.h"

#include "build_config.h"
#include "http_util.h"
#include "router.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace hvt::fake {

namespace {

using Status = QHttpServerResponse::StatusCode;

// Gives URL-safe text without padding: 21 bytes become 28 characters, 30 become 40 and 32 become
// 43. The array starts uninitialized because the loop writes each byte.
QString randomText(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    for (int i = 0; i < bytes; ++i)
        raw[i] = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The unpadded URL-safe alphabet is the form that both JWT parts and PKCE challenges use; padding
// would make the comparisons fail.
QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The identity service's error shape: {"error": {"code": 400, "message": NAME, …}}.
QHttpServerResponse identityError(const QString &name, Status status = Status::BadRequest)
{
    // The HTTP status is repeated as a number in the body, so the two agree for whatever status is
    // passed.
    const Json body { { "error",
        { { "code", int(status) }, { "message", json::toStd(name) },
            { "errors",
                Json::array(
                    { { { "message", json::toStd(name) }, { "domain", "global" }, { "reason", "invalid" } } }) } } } };
    return jsonReply(body, status);
}

bool plausibleEmail(const QString &email)
{
    static const QRegularExpression shape(QStringLiteral("^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"));
    return shape.match(email).hasMatch();
}

// The key travels in the query, also for POST requests, and must equal the configured one exactly.
bool keyOk(const Request &r)
{
    return r.http.query().queryItemValue(QStringLiteral("key"), QUrl::FullyDecoded)
        == QString::fromUtf8(config::firebaseApiKey);
}

// Reads a form-encoded body by the rules of a URL query. Values are decoded by formValue, not
// here.
QUrlQuery formOf(const Request &r)
{
    return QUrlQuery(QString::fromUtf8(r.http.body()));
}

QString formValue(const QUrlQuery &form, const char *name)
{
    return form.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded);
}

// A missing member and one that is not a string both give the empty text, so callers need a single
// isEmpty check.
QString jsonText(const Json &body, const char *key)
{
    const Json *value = json::member(body, key);
    return value && value->is_string() ? json::toQString(value->get<std::string>()) : QString();
}

} // namespace

IdentityArea::IdentityArea(Clock &clock, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_secret(randomText(32).toLatin1())
{
    // The reference points into m_accounts and is used before the next addAccount, which appends
    // to the same list and may move its elements.
    Account &parentAccount
        = addAccount(QString::fromLatin1(demoParentEmail), QString::fromLatin1(demoParentPassword), true);
    parentAccount.displayName = QStringLiteral("Demo Parent");
    addAccount(QString::fromLatin1(unverifiedEmail), QString::fromLatin1(unverifiedPassword), false);
}

IdentityArea::~IdentityArea() = default;

// Whole seconds from the injected clock, so token expiry and the mail limit follow that clock and
// not the system's.
qint64 IdentityArea::nowSeconds() const
{
    return m_clock.now().msecsSinceEpoch() / 1000;
}

IdentityArea::Account *IdentityArea::account(const QString &email)
{
    for (Account &a : m_accounts) {
        if (a.email.compare(email, Qt::CaseInsensitive) == 0)
            return &a;
    }
    return nullptr;
}

// Uids are compared exactly, unlike addresses. Null also covers an account that was deleted after
// its uid went into a token or code.
IdentityArea::Account *IdentityArea::accountById(const QString &uid)
{
    for (Account &a : m_accounts) {
        if (a.uid == uid)
            return &a;
    }
    return nullptr;
}

// Does not look for an existing account with the address; signUp and signInWithIdp do that before
// calling. The reference returned is good until the list next changes.
IdentityArea::Account &IdentityArea::addAccount(
    const QString &email, const QString &password, bool verified, std::optional<qint64> createdAtMs)
{
    Account a;
    // 21 random bytes encode to exactly 28 characters, so the cut removes nothing.
    a.uid = randomText(21).left(28);
    a.email = email;
    a.password = password;
    a.emailVerified = verified;
    a.createdAtMs = createdAtMs.value_or(m_clock.now().msecsSinceEpoch());
    // An empty password means the account has no password sign-in; signInWithPassword refuses it
    // too.
    if (!password.isEmpty())
        a.providers << QStringLiteral("password");
    m_accounts.append(a);
    // Refers to the copy in the list, not to the local `a`, so changes by the caller are kept.
    return m_accounts.last();
}

// --- tokens ------------------------------------------------------------------------

QString IdentityArea::sign(const QByteArray &headerAndPayload) const
{
    // HMAC with SHA-256 gives 32 bytes, hence a signature of 43 characters.
    return QString::fromLatin1(
        base64Url(QMessageAuthenticationCode::hash(headerAndPayload, m_secret, QCryptographicHash::Sha256)));
}

// Builds a JWT of three parts joined by dots: header, payload and signature. The account's state
// is copied in, so a later change shows only in tokens issued after it.
QString IdentityArea::issueIdToken(const Account &account, const QString &provider)
{
    // Read once, so that iat and exp differ by exactly the token lifetime.
    const qint64 now = nowSeconds();
    Json identities = Json::object();
    identities["email"] = Json::array({ json::toStd(account.email) });
    const Json header { { "alg", "HS256" }, { "typ", "JWT" } };
    const Json payload {
        { "iss", "https://securetoken.google.com/" + std::string(config::firebaseProjectId) },
        { "aud", config::firebaseProjectId },
        { "auth_time", now },
        { "user_id", json::toStd(account.uid) },
        { "sub", json::toStd(account.uid) },
        { "iat", now },
        { "exp", now + m_tokenLifetime },
        { "email", json::toStd(account.email) },
        { "email_verified", account.emailVerified },
        { "firebase", { { "identities", identities }, { "sign_in_provider", json::toStd(provider) } } },
    };
    // The signature covers the encoded text, not the JSON, so verifyIdToken can check it without
    // writing the JSON again.
    const QByteArray signedPart = base64Url(json::dump(header)) + '.' + base64Url(json::dump(payload));
    return QString::fromLatin1(signedPart) + QLatin1Char('.') + sign(signedPart);
}

// Returns the uid of a token that is signed by this instance, not expired and owned by an existing
// account, and nothing in every other case. Callers cannot tell the reasons apart.
std::optional<QString> IdentityArea::verifyIdToken(const QString &token) const
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    // Rebuilt from the text as received. The signature is compared before the payload is decoded,
    // so only content signed here gets parsed.
    const QByteArray signedPart = (parts[0] + QLatin1Char('.') + parts[1]).toLatin1();
    // Constant-time enough for a stand-in: both are our own fixed-length signatures.
    if (sign(signedPart) != parts[2])
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    if (!decoded)
        return std::nullopt;
    Json payload;
    try {
        payload = json::parse(*decoded);
    } catch (const std::exception &) {
        return std::nullopt;
    }
    const QString uid = jsonText(payload, "user_id");
    const Json *exp = json::member(payload, "exp");
    const Json *iat = json::member(payload, "iat");
    // The times must be JSON integers; a number written as a string is refused.
    if (uid.isEmpty() || !exp || !exp->is_number_integer() || !iat || !iat->is_number_integer())
        return std::nullopt;
    // The second of expiry already counts as expired: with exp at 1000, the token works at 999 and
    // fails at 1000.
    if (exp->get<qint64>() <= nowSeconds())
        return std::nullopt;
    // The cast is needed only because accountById is not const; the account is just read here.
    const Account *owner = const_cast<IdentityArea *>(this)->accountById(uid);
    // A deleted account ends its tokens at once. Raising validSinceSec ends those issued earlier,
    // while one from that same second still passes.
    if (!owner || iat->get<qint64>() < owner->validSinceSec)
        return std::nullopt;
    return uid;
}

Json IdentityArea::userRecord(const Account &a) const
{
    Json providers = Json::array();
    // The federated id is the address for the password provider and the uid for others.
    for (const QString &p : a.providers)
        providers.push_back({ { "providerId", json::toStd(p) }, { "email", json::toStd(a.email) },
            { "federatedId", json::toStd(p == QLatin1String("password") ? a.email : a.uid) } });
    Json record { { "localId", json::toStd(a.uid) }, { "email", json::toStd(a.email) } };
    // Left out entirely when empty, instead of being sent as an empty text.
    if (!a.displayName.isEmpty())
        record["displayName"] = json::toStd(a.displayName);
    record["emailVerified"] = a.emailVerified;
    record["providerUserInfo"] = providers;
    // The times are sent as strings and in different units: validSince in seconds, the other two
    // in milliseconds.
    record["validSince"] = std::to_string(a.validSinceSec);
    record["lastLoginAt"] = std::to_string(m_clock.now().msecsSinceEpoch());
    record["createdAt"] = std::to_string(a.createdAtMs);
    return record;
}

// Each call adds one more refresh token and leaves earlier ones valid, so several sessions of an
// account can exist side by side.
Json IdentityArea::sessionReply(Account &account, const QString &provider)
{
    const QString refreshToken = randomText(48);
    // Stores the uid and not a pointer, because accounts move or vanish when the list changes.
    m_refreshTokens.insert(refreshToken, account.uid);
    return Json {
        { "kind", "identitytoolkit#VerifyPasswordResponse" },
        { "localId", json::toStd(account.uid) },
        { "email", json::toStd(account.email) },
        { "displayName", json::toStd(account.displayName) },
        { "idToken", json::toStd(issueIdToken(account, provider)) },
        { "registered", true },
        { "refreshToken", json::toStd(refreshToken) },
        { "expiresIn", std::to_string(m_tokenLifetime) },
    };
}

// --- routes --------------------------------------------------------------------------

void IdentityArea::registerRoutes(Router &router, const QString &prefix)
{
    router.addPublicPrefix(prefix);
    // Wraps a handler in the API key check, so the handlers themselves need not make it. The inner
    // lambda captures only `this` and the handler, since it is called long after this function's
    // locals are gone.
    const auto accounts = [&](const char *operation, QHttpServerResponse (IdentityArea::*handler)(const Request &)) {
        router.route("POST", prefix + QStringLiteral("/v1/accounts:") + QString::fromLatin1(operation),
            [this, handler](const Request &r) {
                if (!keyOk(r))
                    return identityError(QStringLiteral("API key not valid. Please pass a valid API key."));
                return (this->*handler)(r);
            });
    };
    accounts("signUp", &IdentityArea::signUp);
    accounts("signInWithPassword", &IdentityArea::signInWithPassword);
    accounts("signInWithIdp", &IdentityArea::signInWithIdp);
    accounts("sendOobCode", &IdentityArea::sendOobCode);
    accounts("lookup", &IdentityArea::lookup);
    accounts("delete", &IdentityArea::deleteAccount);
    // Registered by hand because its path does not follow the accounts pattern; it needs the same
    // key check.
    router.route("POST", prefix + QStringLiteral("/v1/token"), [this](const Request &r) {
        if (!keyOk(r))
            return identityError(QStringLiteral("API key not valid. Please pass a valid API key."));
        return refresh(r);
    });
    // These last three routes take no API key. authorize and exchange check the OAuth client
    // instead, and emailAction relies on the mailed code.
    router.route(
        "GET", prefix + QStringLiteral("/o/oauth2/v2/auth"), [this](const Request &r) { return authorize(r); });
    router.route("POST", prefix + QStringLiteral("/token"), [this](const Request &r) { return exchange(r); });
    router.route("GET", prefix + QStringLiteral("/emailAction"), [this](const Request &r) { return emailAction(r); });
}

// Only notes the uid in m_deletedData; the account itself stays until deleteAccount. A client has
// to call this route first, because once the account is gone its token no longer verifies and the
// answer is 401.
void IdentityArea::registerAccountRoute(Router &router)
{
    router.route("DELETE", QStringLiteral("/v1/account"), [this](const Request &r) {
        const QByteArray bearer = r.http.value("authorization");
        // Seven is the length of "Bearer " with its space. The prefix must match in case; without
        // it the request counts as not signed in.
        const auto uid
            = bearer.startsWith("Bearer ") ? verifyIdToken(QString::fromLatin1(bearer.mid(7))) : std::nullopt;
        if (!uid)
            return errorReply(Status::Unauthorized, QStringLiteral("Please sign in again."));
        m_deletedData.append(*uid);
        return QHttpServerResponse(Status::NoContent);
    });
}

// The order of the checks decides which error a request with several problems gets. Success signs
// the new account in straight away, with its address still unverified.
QHttpServerResponse IdentityArea::signUp(const Request &r)
{
    const Json body = r.json();
    const QString email = jsonText(body, "email");
    const QString password = jsonText(body, "password");
    if (email.isEmpty())
        return identityError(QStringLiteral("MISSING_EMAIL"));
    if (!plausibleEmail(email))
        return identityError(QStringLiteral("INVALID_EMAIL"));
    if (password.isEmpty())
        return identityError(QStringLiteral("MISSING_PASSWORD"));
    // Six characters are enough, five are refused.
    if (password.size() < 6)
        return identityError(QStringLiteral("WEAK_PASSWORD : Password should be at least 6 characters"));
    // The lookup ignores case, so an address that differs only in capitals counts as taken.
    if (account(email))
        return identityError(QStringLiteral("EMAIL_EXISTS"));
    Account &created = addAccount(email, password, false);
    return jsonReply(sessionReply(created, QStringLiteral("password")));
}

// Missing or malformed input gets its own error before any account is looked up. An account
// created through Google has no password and is answered like an unknown address.
QHttpServerResponse IdentityArea::signInWithPassword(const Request &r)
{
    const Json body = r.json();
    const QString email = jsonText(body, "email");
    const QString password = jsonText(body, "password");
    if (email.isEmpty())
        return identityError(QStringLiteral("INVALID_EMAIL"));
    if (password.isEmpty())
        return identityError(QStringLiteral("MISSING_PASSWORD"));
    if (!plausibleEmail(email))
        return identityError(QStringLiteral("INVALID_EMAIL"));
    Account *a = account(email);
    // Like a project with e-mail enumeration protection: one answer for both.
    if (!a || a->password.isEmpty() || a->password != password)
        return identityError(QStringLiteral("INVALID_LOGIN_CREDENTIALS"));
    return jsonReply(sessionReply(*a, QStringLiteral("password")));
}

// Signs in with a Google token from exchange. An account that already has the address is linked,
// not duplicated, and keeps its password.
QHttpServerResponse IdentityArea::signInWithIdp(const Request &r)
{
    const Json body = r.json();
    // The JSON member holds a form-encoded text of its own, which is parsed a second time here.
    const QUrlQuery post(jsonText(body, "postBody"));
    if (formValue(post, "providerId") != QLatin1String("google.com"))
        return identityError(QStringLiteral("INVALID_IDP_RESPONSE : unsupported provider"));
    // An unknown token gives the empty text. A known one is read without being removed, so it can
    // be presented again.
    const QString googleEmail = m_googleIdTokens.value(formValue(post, "id_token"));
    if (googleEmail.isEmpty())
        return identityError(QStringLiteral("INVALID_IDP_RESPONSE : the Google token is not valid"));
    Account *a = account(googleEmail);
    // The empty password leaves the account without password sign-in; the Google provider is added
    // below.
    if (!a)
        a = &addAccount(googleEmail, {}, true);
    // Google vouches for the address: the account is linked and verified.
    if (!a->providers.contains(QLatin1String("google.com")))
        a->providers << QStringLiteral("google.com");
    // Must be set before sessionReply, because the ID token carries the verified flag as it stands
    // at that moment.
    a->emailVerified = true;
    Json reply = sessionReply(*a, QStringLiteral("google.com"));
    // Replaces the kind that sessionReply set for password sign-in.
    reply["kind"] = "identitytoolkit#VerifyAssertionResponse";
    reply["providerId"] = "google.com";
    reply["federatedId"] = "https://accounts.google.com/" + json::toStd(a->uid);
    reply["emailVerified"] = true;
    return jsonReply(reply);
}

// Sends two kinds of mail. Verification needs a valid ID token and mails a link with a code; a
// password reset needs only an address and mails no link. Any other type is an error.
QHttpServerResponse IdentityArea::sendOobCode(const Request &r)
{
    const Json body = r.json();
    const QString type = jsonText(body, "requestType");
    if (type == QLatin1String("VERIFY_EMAIL")) {
        const auto uid = verifyIdToken(jsonText(body, "idToken"));
        Account *a = uid ? accountById(*uid) : nullptr;
        if (!a)
            return identityError(QStringLiteral("INVALID_ID_TOKEN"));
        // One mail a minute per account, as the real service limits it.
        const qint64 now = nowSeconds();
        // A second request after 59 seconds is refused and one after 60 passes. A refused request
        // does not restart the minute, as the time is stored only below.
        if (m_lastVerifyMail.contains(a->uid) && now - m_lastVerifyMail.value(a->uid) < 60)
            return identityError(QStringLiteral("TOO_MANY_ATTEMPTS_TRY_LATER"));
        m_lastVerifyMail.insert(a->uid, now);
        const QString code = randomText(24);
        // An earlier code of the same account stays valid; each is used up on its own in
        // emailAction.
        m_oobCodes.insert(code, a->uid);
        QUrl link = m_baseUrl;
        // Appended to the base path, so a prefix in the base URL is kept.
        link.setPath(m_baseUrl.path() + QStringLiteral("/emailAction"));
        // The code consists of URL-safe characters, so it can go into the query without escaping.
        link.setQuery(QStringLiteral("mode=verifyEmail&oobCode=") + code);
        // The outbox keeps the mail for later reading, and the signal reports the same mail at
        // once.
        m_outbox.append({ a->email, type, link });
        Q_EMIT mailSent(a->email, type, link);
        return jsonReply(
            Json { { "kind", "identitytoolkit#GetOobConfirmationCodeResponse" }, { "email", json::toStd(a->email) } });
    }
    if (type == QLatin1String("PASSWORD_RESET")) {
        const QString email = jsonText(body, "email");
        if (!plausibleEmail(email))
            return identityError(QStringLiteral("INVALID_EMAIL"));
        // An unknown address gets the same answer and no mail.
        if (Account *a = account(email)) {
            m_outbox.append({ a->email, type, {} });
            Q_EMIT mailSent(a->email, type, {});
        }
        return jsonReply(
            Json { { "kind", "identitytoolkit#GetOobConfirmationCodeResponse" }, { "email", json::toStd(email) } });
    }
    return identityError(QStringLiteral("INVALID_REQ_TYPE"));
}

// Reads the account afresh, so a client sees a confirmed address here even while its older ID
// token still says otherwise.
QHttpServerResponse IdentityArea::lookup(const Request &r)
{
    const auto uid = verifyIdToken(jsonText(r.json(), "idToken"));
    const Account *a = uid ? accountById(*uid) : nullptr;
    if (!a)
        return identityError(QStringLiteral("INVALID_ID_TOKEN"));
    return jsonReply(
        Json { { "kind", "identitytoolkit#GetAccountInfoResponse" }, { "users", Json::array({ userRecord(*a) }) } });
}

// Removing the account also ends its ID tokens, because verifyIdToken requires an existing owner.
QHttpServerResponse IdentityArea::deleteAccount(const Request &r)
{
    const auto uid = verifyIdToken(jsonText(r.json(), "idToken"));
    if (!uid)
        return identityError(QStringLiteral("INVALID_ID_TOKEN"));
    // Its refresh tokens stay known: a renewal elsewhere is answered
    // USER_NOT_FOUND, as the service answers it for an account that is gone.
    m_accounts.removeIf([&](const Account &a) { return a.uid == *uid; });
    return jsonReply(Json { { "kind", "identitytoolkit#DeleteAccountResponse" } });
}

// Issues new ID tokens for a refresh token, which is returned unchanged and stays usable. Unlike
// the account routes, it takes a form body and answers with underscored names.
QHttpServerResponse IdentityArea::refresh(const Request &r)
{
    const QUrlQuery form = formOf(r);
    if (formValue(form, "grant_type") != QLatin1String("refresh_token"))
        return identityError(QStringLiteral("INVALID_GRANT_TYPE"));
    const QString token = formValue(form, "refresh_token");
    if (token.isEmpty())
        return identityError(QStringLiteral("MISSING_REFRESH_TOKEN"));
    if (!m_refreshTokens.contains(token))
        return identityError(QStringLiteral("INVALID_REFRESH_TOKEN"));
    // The token can outlive its account, so knowing the token does not mean that there is a user.
    Account *a = accountById(m_refreshTokens.value(token));
    if (!a)
        return identityError(QStringLiteral("USER_NOT_FOUND"));
    // The refresh token does not record how the session began. An account with both providers is
    // therefore reported as password, even after a Google sign-in.
    const QString provider
        = a->providers.contains(QLatin1String("password")) ? QStringLiteral("password") : QStringLiteral("google.com");
    return jsonReply(Json {
        { "access_token", json::toStd(issueIdToken(*a, provider)) },
        { "expires_in", std::to_string(m_tokenLifetime) },
        { "token_type", "Bearer" },
        { "refresh_token", json::toStd(token) },
        { "id_token", json::toStd(issueIdToken(*a, provider)) },
        { "user_id", json::toStd(a->uid) },
        { "project_id", config::firebaseProjectId },
    });
}

// Plays the consent page without showing one: m_googleConsent decides whether the redirect carries
// a code or access_denied. A request with wrong parameters gets a plain 400 and no redirect.
QHttpServerResponse IdentityArea::authorize(const Request &r)
{
    const QUrlQuery query = r.http.query();
    // Kept before any check, so refused requests are recorded as well.
    m_lastAuthorization = query;
    const QString redirect = formValue(query, "redirect_uri");
    // In strict mode a malformed address yields an invalid URL with an empty scheme, which the
    // test below refuses.
    const QUrl redirectUrl(redirect, QUrl::StrictMode);
    // Only a loopback address of the desktop client may receive the answer.
    if (formValue(query, "client_id") != QString::fromUtf8(config::oauthClientId)
        || redirectUrl.scheme() != QLatin1String("http") || redirectUrl.host() != QLatin1String("127.0.0.1")
        || formValue(query, "response_type") != QLatin1String("code")
        || formValue(query, "code_challenge_method") != QLatin1String("S256")
        || formValue(query, "code_challenge").size() != 43)
        return QHttpServerResponse(
            QByteArrayLiteral("text/plain"), QByteArrayLiteral("invalid_request"), Status::BadRequest);
    QUrlQuery answer;
    if (m_googleConsent) {
        const QString code = QStringLiteral("4/") + randomText(30);
        // The challenge and the redirect address are stored with the code, so that exchange can
        // compare them with what the client sends later.
        m_grants.insert(code, { formValue(query, "code_challenge"), redirect, QString::fromLatin1(demoGoogleEmail) });
        // Encoded beforehand, since addQueryItem would leave the slash of "4/" alone; it travels
        // as %2F.
        answer.addQueryItem(QStringLiteral("code"), QString::fromLatin1(QUrl::toPercentEncoding(code)));
    } else {
        answer.addQueryItem(QStringLiteral("error"), QStringLiteral("access_denied"));
    }
    // The state goes back in both outcomes, so the client can match a refusal to its request too.
    answer.addQueryItem(
        QStringLiteral("state"), QString::fromLatin1(QUrl::toPercentEncoding(formValue(query, "state"))));
    QUrl target = redirectUrl;
    // Replaces any query that the redirect address already had.
    target.setQuery(answer.query(QUrl::FullyEncoded), QUrl::StrictMode);
    QHttpServerResponse response(Status::Found);
    response.setHeader("Location", target.toEncoded());
    return response;
}

// Trades a code from authorize for tokens. The client id and secret are checked before the code is
// touched, so a wrong client does not use it up.
QHttpServerResponse IdentityArea::exchange(const Request &r)
{
    const QUrlQuery form = formOf(r);
    m_lastTokenRequest = form;
    // One answer for all refusals; it does not tell which check failed.
    const auto refuse = [] {
        return jsonReply(
            Json { { "error", "invalid_grant" }, { "error_description", "Bad Request" } }, Status::BadRequest);
    };
    if (formValue(form, "grant_type") != QLatin1String("authorization_code")
        || formValue(form, "client_id") != QString::fromUtf8(config::oauthClientId)
        || formValue(form, "client_secret") != QString::fromUtf8(config::oauthClientSecret))
        return refuse();
    const QString code = formValue(form, "code");
    if (!m_grants.contains(code))
        return refuse();
    // Taken before the verifier is checked, so a wrong verifier or redirect address spends the
    // code as well.
    const Grant grant = m_grants.take(code); // a code works once
    const QString verifier = formValue(form, "code_verifier");
    // The S256 method of PKCE: the verifier's SHA-256 hash, encoded without padding, must equal
    // the challenge sent to authorize. Only the client that made the challenge knows the verifier.
    const QString challenge
        = QString::fromLatin1(base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)));
    if (challenge != grant.challenge || formValue(form, "redirect_uri") != grant.redirectUri)
        return refuse();
    const QString idToken = QStringLiteral("google.") + randomText(32);
    // The token is plain random text without any content, so this entry is the only link to the
    // address and signInWithIdp has to look it up.
    m_googleIdTokens.insert(idToken, grant.googleEmail);
    return jsonReply(Json {
        { "access_token", json::toStd(QStringLiteral("ya29.") + randomText(32)) },
        { "expires_in", 3599 },
        { "scope", "openid email profile" },
        { "token_type", "Bearer" },
        { "id_token", json::toStd(idToken) },
    });
}

// Opened from the mailed link. The code is taken out on first use, so opening the link again gives
// the error, as does a code whose account has been deleted.
QHttpServerResponse IdentityArea::emailAction(const Request &r)
{
    const QString code = r.http.query().queryItemValue(QStringLiteral("oobCode"), QUrl::FullyDecoded);
    Account *a = m_oobCodes.contains(code) ? accountById(m_oobCodes.take(code)) : nullptr;
    if (!a)
        return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"),
            QByteArrayLiteral("This link has expired or was already used."), Status::BadRequest);
    // ID tokens issued earlier still carry the old flag; the client sees the change after a
    // refresh or through lookup.
    a->emailVerified = true;
    return QHttpServerResponse(QByteArrayLiteral("text/plain; charset=utf-8"),
        QByteArrayLiteral("Your email is confirmed. You can go back to the app."));
}

} // namespace hvt::fake
