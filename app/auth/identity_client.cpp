/*
 * Signs users in against a web identity service and keeps the resulting session: the user, a
 * short-lived ID token and the refresh token that renews it. Requests go through post(), which
 * turns bad answers into AuthException codes; sign-ins end in finishSignIn(), which looks the user
 * up and installs the session. The methods are coroutines, so the client or its session may change
 * during a wait: QPointer guards detect the first, and m_generation, raised whenever a session is
 * set, restored or cleared, detects the second. The user and refresh token are also written to the
 * secret store, from which initialize() restores them at start.
 */
#include "auth/identity_client.h"

#include "auth/auth_error.h"
#include "auth/secret_store.h"
#include "kit/pending.h"
#include "liveness.h"
#include "pinning_io.h"
#include "reply_wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

namespace hvt {

namespace {

// Qt counts this from the last bytes transferred, so it ends a stalled request, not a slow one
// that still makes progress.
constexpr int requestTimeoutMs = 30'000;

// Not owned: the destructor resets it when it points at the dying client.
IdentityClient *s_instance = nullptr;

// Escapes everything except letters, digits and "-._~", so a value cannot break a form or query
// apart. "a+b&c" becomes "a%2Bb%26c"; a bare "+" would be read as a space in a form.
QString formValue(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Seconds as the service writes them ("3600" or 3600); an hour when unreadable.
qint64 lifetimeSeconds(const Json &reply, const char *key)
{
    const Json *value = json::member(reply, key);
    if (!value)
        return 3600;
    bool ok = false;
    const qint64 seconds = json::textForm(*value).toLongLong(&ok);
    // Zero and negative lifetimes count as unreadable too: "0" gives 3600, "1800" gives 1800.
    return ok && seconds > 0 ? seconds : 3600;
}

// Milliseconds since the epoch, written as text or as a number; an absent or unparsable value
// gives none instead of 1970.
std::optional<Instant> millisInstant(const Json *value)
{
    if (!value)
        return std::nullopt;
    bool ok = false;
    const qint64 ms = json::textForm(*value).toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return Instant::fromMsecsSinceEpoch(ms);
}

// Builds the user from one entry of the lookup reply. Provider ids keep the service's order, and
// duplicates and empty ids are dropped, so two "password" entries give one.
AuthUser userFromRecord(const Json &record)
{
    AuthUser user;
    user.uid = json::text(record, "localId");
    user.email = json::text(record, "email");
    user.displayName = json::text(record, "displayName");
    user.emailVerified = json::optFlag(record, "emailVerified").value_or(false);
    user.createdAt = millisInstant(json::member(record, "createdAt"));
    if (const Json *providers = json::member(record, "providerUserInfo"); providers && providers->is_array()) {
        for (const Json &entry : *providers) {
            if (const QString id = json::text(entry, "providerId"); !id.isEmpty() && !user.providerIds.contains(id))
                user.providerIds.append(id);
        }
    }
    return user;
}

// The record persist() stores. initialize() reads these same keys back, so a key renamed here must
// be renamed there, and records already stored would lose that field. The ID token and its expiry
// are left out because a restored session fetches a new one.
Json savedForm(const AuthUser &user, const QString &refreshToken)
{
    Json providers = Json::array();
    for (const QString &id : user.providerIds)
        providers.push_back(json::toStd(id));
    return Json {
        { "uid", json::toStd(user.uid) },
        { "email", json::toStd(user.email) },
        { "displayName", json::toStd(user.displayName) },
        { "emailVerified", user.emailVerified },
        { "createdAt", user.createdAt ? Json(user.createdAt->msecsSinceEpoch()) : Json() },
        { "providers", providers },
        { "refreshToken", json::toStd(refreshToken) },
    };
}

} // namespace

const QString IdentityClient::sessionKey = QStringLiteral("identity-session");

// One refresh in flight; every caller that needs a token waits for it. The
// answer is the failure's code, empty on success.
struct IdentityClient::Refresh {
    Completer<QString> done;
};

IdentityClient::IdentityClient(
    IdentitySettings settings, std::unique_ptr<SecretStore> store, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_store(std::move(store))
    , m_clock(clock)
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    // A redirect is not followed, so tokens and passwords are not sent on to another address; a
    // 3xx status then falls into the failure branch of post().
    m_network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

IdentityClient::~IdentityClient()
{
    // A client that has already been replaced must not unset its successor.
    if (s_instance == this)
        s_instance = nullptr;
}

IdentityClient *IdentityClient::instance()
{
    return s_instance;
}

void IdentityClient::setInstance(IdentityClient *client)
{
    s_instance = client;
}

// Reads the claims from the middle of the token's three dot-separated parts; the other two are not
// examined. A wrong part count, bad base64, bad JSON or a payload that is no object gives an empty
// object, so callers need no error handling.
Json IdentityClient::tokenClaims(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return Json::object();
    // Without the abort flag Qt skips invalid characters and would return altered bytes as if they
    // had decoded.
    const auto decoded = QByteArray::fromBase64Encoding(parts[1].toLatin1(),
        QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return Json::object();
    try {
        Json claims = json::parse(*decoded);
        return claims.is_object() ? claims : Json::object();
    } catch (const std::exception &) {
        return Json::object();
    }
}

// --- requests ------------------------------------------------------------------

QCoro::Task<Json> IdentityClient::post(QUrl url, QByteArray body, QByteArray contentType)
{
    QUrlQuery query(url);
    query.addQueryItem(QStringLiteral("key"), formValue(m_settings.cloud.apiKey));
    url.setQuery(query);
    // The service's hosts are not ours: the platform's trust (plain http on loopback).
    QNetworkRequest request = httpClientFor(url).request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    request.setTransferTimeout(requestTimeoutMs);
    QPointer<IdentityClient> self(this);
    QPointer<QNetworkReply> reply = m_network->post(request, body);
    ReplyFinished finished(reply.get());
    co_await finished;
    // Must come before members are touched again: destroying the client destroys the network
    // manager, and the reply with it.
    throwIfGone(self);
    if (!reply)
        throw AuthException(QStringLiteral("network-request-failed"));
    // Frees the reply on each way out, including the throws below. deleteLater is used because
    // this code may be running inside one of the reply's own signals.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply.get(), [](QNetworkReply *r) { r->deleteLater(); });
    // No status means no HTTP answer arrived, for instance after a timeout or a refused
    // connection.
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw AuthException(QStringLiteral("network-request-failed"));
    const QByteArray bytes = reply->readAll();
    Json decoded;
    try {
        decoded = json::parse(bytes);
    } catch (const std::exception &) {
        // A body that is not JSON becomes null here, so the status still decides: a failed request
        // reports its error with an empty name, a successful one ends in "internal-error" below.
        decoded = Json();
    }
    if (status.toInt() < 200 || status.toInt() >= 300) {
        // {"error": {"code": 400, "message": "EMAIL_EXISTS", …}}
        QString name;
        if (const Json *error = json::member(decoded, "error"))
            name = json::text(*error, "message");
        // "WEAK_PASSWORD : Password should be at least 6 characters": the words after the name are for people.
        throw AuthException(authCodeForServerError(name), name.section(QLatin1Char(':'), 1).trimmed());
    }
    if (!decoded.is_object())
        throw AuthException(QStringLiteral("internal-error"));
    co_return decoded;
}

QCoro::Task<Json> IdentityClient::postJson(const QString &operation, Json body)
{
    const QByteArray contentType = QByteArrayLiteral("application/json");
    co_return co_await post(m_settings.accountsUrl(operation), json::dump(body), contentType);
}

QCoro::Task<AuthUser> IdentityClient::lookup(QString idToken)
{
    const Json body = Json { { "idToken", json::toStd(idToken) } };
    const Json reply = co_await postJson(QStringLiteral("lookup"), body);
    // An account that no longer exists can come back as a successful reply without users, hence
    // the check of the list before taking its first entry.
    const Json *users = json::member(reply, "users");
    if (!users || !users->is_array() || users->empty() || !(*users)[0].is_object())
        throw AuthException(QStringLiteral("user-not-found"));
    co_return userFromRecord((*users)[0]);
}

// Common end of the sign-in methods. The tokens stay local until the lookup succeeds, so a failure
// at any step leaves the previous session as it was.
QCoro::Task<AuthUser> IdentityClient::finishSignIn(Json reply)
{
    QPointer<IdentityClient> self(this);
    Tokens tokens;
    tokens.idToken = json::text(reply, "idToken");
    tokens.refreshToken = json::text(reply, "refreshToken");
    if (tokens.idToken.isEmpty() || tokens.refreshToken.isEmpty())
        throw AuthException(QStringLiteral("internal-error"));
    // Counted from before the lookup, so the time that request takes does not lengthen the assumed
    // lifetime.
    tokens.expiresAt = m_clock.now().addSecs(lifetimeSeconds(reply, "expiresIn"));
    AuthUser user = co_await lookup(tokens.idToken);
    throwIfGone(self);
    setSession(user, std::move(tokens));
    co_return user;
}

// --- session -------------------------------------------------------------------

void IdentityClient::setSession(AuthUser user, Tokens tokens)
{
    // Compared before m_user is overwritten. Signing in again as the same uid emits userChanged
    // alone.
    const bool otherUser = !m_user || m_user->uid != user.uid;
    ++m_generation;
    // Only detaches the running refresh: its coroutine holds its own reference and still answers
    // its waiters, while the new session can start a refresh of its own.
    m_refresh.reset();
    m_endedBy.reset();
    m_user = std::move(user);
    m_tokens = std::move(tokens);
    persist();
    if (otherUser)
        Q_EMIT authStateChanged();
    Q_EMIT userChanged();
}

// Ends the session in memory at once and queues removal of the stored record, even when nobody is
// signed in. The signals come last, so their handlers see the cleared state, and are skipped if
// there was no user.
void IdentityClient::clearSession(std::optional<QString> endedBy)
{
    ++m_generation;
    m_refresh.reset();
    m_endedBy = std::move(endedBy);
    m_tokens = {};
    m_pendingWrite = std::optional<QByteArray>(); // remove
    if (!m_writing)
        runStoreWrites();
    if (!m_user)
        return;
    m_user.reset();
    Q_EMIT authStateChanged();
    Q_EMIT userChanged();
}

void IdentityClient::persist()
{
    if (!m_user)
        return;
    // Replaces a write that is still waiting, since only the newest state matters. The outer
    // optional says that work is pending, the inner one whether to write a value or remove the
    // record.
    m_pendingWrite = std::optional<QByteArray>(json::dump(savedForm(*m_user, m_tokens.refreshToken)));
    if (!m_writing)
        runStoreWrites();
}

// Runs store operations one at a time, so an older write cannot land after a newer one. If A is
// being written while B and then C are queued, C follows A and B is never written. Callers start
// it only while m_writing is false and do not wait for it.
QCoro::Task<void> IdentityClient::runStoreWrites()
{
    QPointer<IdentityClient> self(this);
    m_writing = true;
    while (self && m_pendingWrite) {
        // Emptied before the wait, so that a value queued during the store operation is seen by
        // the next loop test.
        const std::optional<QByteArray> value = *std::exchange(m_pendingWrite, std::nullopt);
        SecretStore *store = m_store.get();
        if (value)
            co_await store->write(sessionKey, *value);
        else
            co_await store->remove(sessionKey);
    }
    if (self)
        m_writing = false;
}

QCoro::Task<void> IdentityClient::initialize()
{
    QPointer<IdentityClient> self(this);
    std::optional<QByteArray> saved = co_await m_store->read(sessionKey);
    throwIfGone(self);
    // A sign-in that finished while the store was being read takes precedence over the saved
    // session.
    if (saved && !m_user) {
        try {
            const Json record = json::parse(*saved);
            AuthUser user;
            user.uid = json::text(record, "uid");
            user.email = json::text(record, "email");
            user.displayName = json::text(record, "displayName");
            user.emailVerified = json::optFlag(record, "emailVerified").value_or(false);
            user.createdAt = millisInstant(json::member(record, "createdAt"));
            user.providerIds = json::strings(json::member(record, "providers"));
            const QString refreshToken = json::text(record, "refreshToken");
            // Both are required: without a refresh token no ID token could be obtained, and
            // without a uid reload() could not match the user.
            if (!user.uid.isEmpty() && !refreshToken.isEmpty()) {
                ++m_generation;
                m_user = std::move(user);
                m_tokens.refreshToken = refreshToken; // the ID token is fetched on first use
            }
        } catch (const std::exception &) {
            // An unreadable record counts as no saved session.
        }
    }
    m_initialized = true;
    // Emitted even when nothing was restored, so listeners learn that the start-up state is now
    // known.
    Q_EMIT authStateChanged();
    if (m_user)
        Q_EMIT userChanged();
}

// --- operations ------------------------------------------------------------------

QCoro::Task<AuthUser> IdentityClient::signInWithPassword(QString email, QString password)
{
    const Json body = Json { { "email", json::toStd(email) }, { "password", json::toStd(password) },
        { "returnSecureToken", true } };
    QPointer<IdentityClient> self(this);
    const Json reply = co_await postJson(QStringLiteral("signInWithPassword"), body);
    throwIfGone(self);
    co_return co_await finishSignIn(reply);
}

QCoro::Task<AuthUser> IdentityClient::createUserWithPassword(QString email, QString password)
{
    const Json body = Json { { "email", json::toStd(email) }, { "password", json::toStd(password) },
        { "returnSecureToken", true } };
    QPointer<IdentityClient> self(this);
    const Json reply = co_await postJson(QStringLiteral("signUp"), body);
    throwIfGone(self);
    co_return co_await finishSignIn(reply);
}

QCoro::Task<AuthUser> IdentityClient::signInWithGoogle(
    std::optional<QString> idToken, std::optional<QString> accessToken)
{
    QStringList fields;
    if (idToken)
        fields << QStringLiteral("id_token=") + formValue(*idToken);
    if (accessToken)
        fields << QStringLiteral("access_token=") + formValue(*accessToken);
    // The credential travels as a form-encoded string inside the JSON body, which is why the
    // tokens are escaped first. With only an ID token it reads
    // "id_token=...&providerId=google.com".
    fields << QStringLiteral("providerId=google.com");
    const Json body = Json {
        { "postBody", json::toStd(fields.join(QLatin1Char('&'))) },
        { "requestUri", "http://localhost" },
        { "returnIdpCredential", true },
        { "returnSecureToken", true },
    };
    QPointer<IdentityClient> self(this);
    const Json reply = co_await postJson(QStringLiteral("signInWithIdp"), body);
    throwIfGone(self);
    // The account exists with another sign-in method and is not linked.
    if (json::optFlag(reply, "needConfirmation").value_or(false))
        throw AuthException(QStringLiteral("account-exists-with-different-credential"));
    // This operation can report a refusal inside a successful HTTP reply, which post() lets
    // through.
    if (const QString error = json::text(reply, "errorMessage"); !error.isEmpty())
        throw AuthException(authCodeForServerError(error), error.section(QLatin1Char(':'), 1).trimmed());
    co_return co_await finishSignIn(reply);
}

QCoro::Task<void> IdentityClient::sendEmailVerification()
{
    QPointer<IdentityClient> self(this);
    // Throws "no-current-user" when signed out, and renews an expired token first.
    const QString token = co_await idToken();
    throwIfGone(self);
    const Json body = Json { { "requestType", "VERIFY_EMAIL" }, { "idToken", json::toStd(token) } };
    co_await postJson(QStringLiteral("sendOobCode"), body);
}

QCoro::Task<void> IdentityClient::sendPasswordResetEmail(QString email)
{
    const Json body = Json { { "requestType", "PASSWORD_RESET" }, { "email", json::toStd(email) } };
    co_await postJson(QStringLiteral("sendOobCode"), body);
}

QCoro::Task<void> IdentityClient::reload()
{
    QPointer<IdentityClient> self(this);
    const QString token = co_await idToken();
    throwIfGone(self);
    // Lets the code below tell whether the session that was looked up is still the current one; a
    // result for an earlier session is dropped.
    const quint64 generation = m_generation;
    AuthUser fresh;
    try {
        fresh = co_await lookup(token);
    } catch (const AuthException &error) {
        // Only codes that endsSession() accepts sign the user out; after others, the session
        // stays. The caller gets the error either way.
        if (self && generation == m_generation && endsSession(error.code()))
            clearSession(error.code());
        throw;
    }
    throwIfGone(self);
    if (generation != m_generation || !m_user || m_user->uid != fresh.uid)
        co_return;
    // An unchanged user causes neither a store write nor a signal.
    if (*m_user != fresh) {
        m_user = std::move(fresh);
        persist();
        Q_EMIT userChanged();
    }
}

// Renews the ID token for the session numbered `generation`. The first caller sends the request
// and later ones share its outcome, so one refresh token is not spent by parallel requests.
QCoro::Task<void> IdentityClient::refreshTokens(quint64 generation)
{
    QPointer<IdentityClient> self(this);
    if (m_refresh) {
        // A local reference, because m_refresh may be reset while this caller waits.
        const std::shared_ptr<Refresh> running = m_refresh;
        const QString code = co_await running->done.pending();
        throwIfGone(self);
        if (!code.isEmpty())
            throw AuthException(code);
        co_return;
    }
    const auto running = std::make_shared<Refresh>();
    m_refresh = running;
    const QByteArray form = "grant_type=refresh_token&refresh_token=" + QUrl::toPercentEncoding(m_tokens.refreshToken);
    QString failure;
    try {
        const QByteArray contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
        const Json reply = co_await post(m_settings.tokenUrl(), form, contentType);
        // If the session changed meanwhile, the reply is ignored, as its tokens belong to the
        // former one. That counts as success here; idTokenResult() then notices the changed
        // generation and throws.
        if (generation == m_generation) {
            const QString idToken = json::text(reply, "id_token");
            if (idToken.isEmpty())
                throw AuthException(QStringLiteral("internal-error"));
            m_tokens.idToken = idToken;
            m_tokens.expiresAt = m_clock.now().addSecs(lifetimeSeconds(reply, "expires_in"));
            // The service may hand out a new refresh token. Only then is the record saved again,
            // because the ID token is not part of it.
            if (const QString next = json::text(reply, "refresh_token");
                !next.isEmpty() && next != m_tokens.refreshToken) {
                m_tokens.refreshToken = next;
                persist();
            }
        }
    } catch (const AuthException &error) {
        failure = error.code();
    } catch (const Cancelled &) {
        // The client went meanwhile: the waiters must not wait for ever; they
        // see for themselves that it is gone.
        running->done.complete(QStringLiteral("no-current-user"));
        throw;
    }
    // Reached after success and after failure, so waiters are released in both cases.
    running->done.complete(failure);
    // After a session change m_refresh may already hold the new session's refresh, which must
    // stay.
    if (m_refresh == running)
        m_refresh.reset();
    if (!failure.isEmpty()) {
        // A refresh token the service no longer honours ends the session.
        if (generation == m_generation && endsSession(failure))
            clearSession(failure);
        throw AuthException(failure);
    }
}

QCoro::Task<IdTokenResult> IdentityClient::idTokenResult(bool forceRefresh)
{
    QPointer<IdentityClient> self(this);
    if (!m_user)
        throw AuthException(QStringLiteral("no-current-user"));
    const quint64 generation = m_generation;
    // A token counts as stale refreshMarginMs before it expires, so it does not run out on its way
    // to a server. A restored session has an empty ID token and therefore refreshes on first use.
    const bool fresh = !m_tokens.idToken.isEmpty()
        && m_clock.now().msecsSinceEpoch() < m_tokens.expiresAt.msecsSinceEpoch() - refreshMarginMs;
    if (forceRefresh || !fresh)
        co_await refreshTokens(generation);
    throwIfGone(self);
    // The wait may have spanned a sign-out or another sign-in; the caller must not receive a
    // different user's token.
    if (generation != m_generation || !m_user || m_tokens.idToken.isEmpty())
        throw AuthException(QStringLiteral("no-current-user"));
    co_return IdTokenResult { m_tokens.idToken, tokenClaims(m_tokens.idToken), m_tokens.expiresAt };
}

QCoro::Task<QString> IdentityClient::idToken(bool forceRefresh)
{
    const IdTokenResult result = co_await idTokenResult(forceRefresh);
    co_return result.token;
}

QCoro::Task<void> IdentityClient::deleteUser()
{
    QPointer<IdentityClient> self(this);
    const QString token = co_await idToken();
    throwIfGone(self);
    const quint64 generation = m_generation;
    const Json body = Json { { "idToken", json::toStd(token) } };
    co_await postJson(QStringLiteral("delete"), body);
    throwIfGone(self);
    // A session begun while the deletion was under way is left alone.
    if (generation == m_generation)
        clearSession();
}

QCoro::Task<void> IdentityClient::signOut()
{
    // Takes effect in memory before the task returns; removal from the store may still be running
    // when it completes.
    clearSession();
    co_return;
}

} // namespace hvt
