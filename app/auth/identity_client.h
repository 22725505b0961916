#pragma once

// A small client of the hosted identity service over its REST interface:
// e-mail and password sign-in and sign-up, verification and reset e-mails,
// account lookup and reload, ID tokens and their refresh, Google credentials,
// and deletion. It keeps the signed-in user (with the refresh token) in the
// secret store so that a restart finds the user signed in. Failures of the
// service arrive as AuthException with the codes the screens know; a request
// in flight when the client goes ends with Cancelled.
//
// Nothing here logs a token, a password, a code or a URL that carries one.

#include "auth/identity_settings.h"
#include "clock.h"
#include "instant.h"
#include "json_support.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace hvt {

class SecretStore;

// The signed-in user as the identity service's client caches it.
struct AuthUser {
    QString uid;
    QString email;
    QString displayName;
    bool emailVerified = false;
    std::optional<Instant> createdAt;
    QStringList providerIds; // "password", "google.com", "apple.com"

    bool operator==(const AuthUser &) const = default;
};

struct IdTokenResult {
    QString token;
    Json claims; // the token's payload; an object, empty when unreadable
    Instant expiresAt;
};

class IdentityClient : public QObject {
    Q_OBJECT
public:
    // The key under which the session is kept in the secret store.
    static const QString sessionKey;
    // A token this close to its end is renewed before use.
    static constexpr qint64 refreshMarginMs = 5 * 60 * 1000;

    IdentityClient(IdentitySettings settings, std::unique_ptr<SecretStore> store, Clock &clock = Clock::system(),
        QObject *parent = nullptr);
    ~IdentityClient() override;

    // The client of the process (the one appMain made); null before.
    static IdentityClient *instance();
    static void setInstance(IdentityClient *client);

    const IdentitySettings &settings() const { return m_settings; }

    // Reads the saved session. Until it has run the sign-in state is unknown.
    QCoro::Task<void> initialize();
    bool isInitialized() const { return m_initialized; }

    const std::optional<AuthUser> &currentUser() const { return m_user; }
    // The code of the identity service's refusal that ended the last sign-in
    // ("invalid-refresh-token", "user-not-found", …): none once the user signed
    // out or someone signed in.
    const std::optional<QString> &endedBy() const { return m_endedBy; }

    QCoro::Task<AuthUser> signInWithPassword(QString email, QString password);
    QCoro::Task<AuthUser> createUserWithPassword(QString email, QString password);
    // Signs in with a Google credential (either token may be missing).
    QCoro::Task<AuthUser> signInWithGoogle(std::optional<QString> idToken, std::optional<QString> accessToken);

    // The current user's verification e-mail.
    QCoro::Task<void> sendEmailVerification();
    QCoro::Task<void> sendPasswordResetEmail(QString email);

    // Reads the current user's record again (verified flag, providers).
    QCoro::Task<void> reload();

    // The current user's ID token, renewed when it is near its end or when forced.
    QCoro::Task<QString> idToken(bool forceRefresh = false);
    QCoro::Task<IdTokenResult> idTokenResult(bool forceRefresh = false);

    // Deletes the current user in the identity service; the user is then signed out.
    QCoro::Task<void> deleteUser();
    QCoro::Task<void> signOut();

    // The payload of a JSON Web Token (not verified: the server verifies).
    static Json tokenClaims(const QString &token);

Q_SIGNALS:
    // The state became known, or the signed-in user changed (another uid or none).
    void authStateChanged();
    // Any change of the cached user record.
    void userChanged();

private:
    struct Tokens {
        QString idToken;
        QString refreshToken;
        Instant expiresAt;
    };
    struct Refresh;

    QCoro::Task<Json> post(QUrl url, QByteArray body, QByteArray contentType);
    QCoro::Task<Json> postJson(const QString &operation, Json body);
    QCoro::Task<AuthUser> finishSignIn(Json reply);
    QCoro::Task<AuthUser> lookup(QString idToken);
    QCoro::Task<void> refreshTokens(quint64 generation);
    void setSession(AuthUser user, Tokens tokens);
    void clearSession(std::optional<QString> endedBy = std::nullopt);
    void persist();
    QCoro::Task<void> runStoreWrites();

    IdentitySettings m_settings;
    std::unique_ptr<SecretStore> m_store;
    Clock &m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;
    bool m_initialized = false;
    std::optional<AuthUser> m_user;
    std::optional<QString> m_endedBy;
    Tokens m_tokens;
    // Bumped on every sign-in and sign-out: late answers for an older session are dropped.
    quint64 m_generation = 0;
    std::shared_ptr<Refresh> m_refresh;
    // Store writes run one after another, in order; the last one wins.
    std::optional<std::optional<QByteArray>> m_pendingWrite;
    bool m_writing = false;
};

} // namespace hvt
