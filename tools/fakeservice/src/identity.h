#pragma once

// The stand-in's identity service and Google's OAuth endpoints, under one
// prefix ("/identity"): e-mail and password accounts, verification and reset
// mails (kept in an outbox, with a link that confirms), ID tokens signed by
// this instance and their refresh, account lookup and deletion, and the
// authorization and token endpoints of the browser sign-in, whose consent page
// answers at once for a demo Google account.
//
// Demo accounts: a verified parent and one that has not confirmed its address.

#include "clock.h"
#include "json_support.h"

#include <QHash>
#include <QHttpServerResponse>
#include <QObject>
#include <QUrl>
#include <QUrlQuery>

#include <optional>

namespace hvt::fake {

class Router;
struct Request;

class IdentityArea : public QObject {
    Q_OBJECT
public:
    static constexpr const char *demoParentEmail = "parent@demo.halvrentavilo.app";
    static constexpr const char *demoParentPassword = "demo-parent-1";
    static constexpr const char *unverifiedEmail = "new.parent@demo.halvrentavilo.app";
    static constexpr const char *unverifiedPassword = "demo-parent-2";
    // The Google account the consent page signs in.
    static constexpr const char *demoGoogleEmail = "google.parent@demo.halvrentavilo.app";

    struct Account {
        QString uid;
        QString email;
        QString password; // a stand-in: kept as given
        QString displayName;
        bool emailVerified = false;
        qint64 createdAtMs = 0;
        QStringList providers; // "password", "google.com"
        qint64 validSinceSec = 0; // tokens issued before this are refused
    };

    struct Mail {
        QString to;
        QString kind; // "VERIFY_EMAIL" or "PASSWORD_RESET"
        QUrl link;
    };

    explicit IdentityArea(Clock &clock = Clock::system(), QObject *parent = nullptr);
    ~IdentityArea() override;

    // Every route under `prefix`; the identity routes carry no bearer token.
    void registerRoutes(Router &router, const QString &prefix = QStringLiteral("/identity"));
    // DELETE /v1/account of the service: the account's data goes (bearer token of this area).
    void registerAccountRoute(Router &router);

    // The uid an ID token of this area stands for: none when it is forged,
    // expired, or its account is gone or was signed out everywhere.
    std::optional<QString> verifyIdToken(const QString &token) const;

    // The identity base the app is given (--identity), once the router listens.
    void setBaseUrl(const QUrl &base) { m_baseUrl = base; }

    Account *account(const QString &email);
    Account *accountById(const QString &uid);
    Account &addAccount(
        const QString &email, const QString &password, bool verified, std::optional<qint64> createdAtMs = std::nullopt);

    void setTokenLifetimeSeconds(int seconds) { m_tokenLifetime = seconds; }
    // False: the consent page answers "access_denied" (the user declined).
    void setGoogleConsent(bool allow) { m_googleConsent = allow; }

    const QList<Mail> &outbox() const { return m_outbox; }
    QList<QString> deletedAccounts() const { return m_deletedData; }
    // What the last authorization and token requests carried.
    const QUrlQuery &lastAuthorization() const { return m_lastAuthorization; }
    const QUrlQuery &lastTokenRequest() const { return m_lastTokenRequest; }

Q_SIGNALS:
    void mailSent(const QString &to, const QString &kind, const QUrl &link);

private:
    struct Grant {
        QString challenge;
        QString redirectUri;
        QString googleEmail;
    };

    QHttpServerResponse signUp(const Request &r);
    QHttpServerResponse signInWithPassword(const Request &r);
    QHttpServerResponse signInWithIdp(const Request &r);
    QHttpServerResponse sendOobCode(const Request &r);
    QHttpServerResponse lookup(const Request &r);
    QHttpServerResponse deleteAccount(const Request &r);
    QHttpServerResponse refresh(const Request &r);
    QHttpServerResponse authorize(const Request &r);
    QHttpServerResponse exchange(const Request &r);
    QHttpServerResponse emailAction(const Request &r);

    Json sessionReply(Account &account, const QString &provider);
    QString issueIdToken(const Account &account, const QString &provider);
    QString sign(const QByteArray &headerAndPayload) const;
    Json userRecord(const Account &account) const;
    qint64 nowSeconds() const;

    Clock &m_clock;
    QByteArray m_secret;
    QUrl m_baseUrl;
    int m_tokenLifetime = 3600;
    bool m_googleConsent = true;
    QList<Account> m_accounts;
    QHash<QString, QString> m_refreshTokens; // token → uid
    QHash<QString, QString> m_oobCodes; // code → uid (verification)
    QHash<QString, qint64> m_lastVerifyMail; // uid → seconds
    QHash<QString, Grant> m_grants; // authorization code → grant
    QHash<QString, QString> m_googleIdTokens; // Google ID token → e-mail
    QList<Mail> m_outbox;
    QList<QString> m_deletedData;
    QUrlQuery m_lastAuthorization;
    QUrlQuery m_lastTokenRequest;
};

} // namespace hvt::fake
