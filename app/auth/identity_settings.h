#pragma once

// Where the identity service and Google's OAuth endpoints live, and the
// project's cloud options. Build settings by default; the stand-in service
// serves all of them under one address.

#include <QString>
#include <QUrl>

namespace hvt {

struct CloudOptions {
    QString apiKey; // 39 characters
    QString appId;
    QString messagingSenderId;
    QString projectId;
    QString storageBucket;
    QString bundleId;
};

struct IdentitySettings {
    CloudOptions cloud;
    // Origins (optionally with a path prefix) of the account REST interface
    // ("/v1/accounts:<operation>") and of the token refresh ("/v1/token").
    QUrl toolkitUrl;
    QUrl secureTokenUrl;
    // Google's OAuth 2.0 endpoints and the desktop client of the browser sign-in.
    QUrl oauthAuthUrl;
    QUrl oauthTokenUrl;
    QString oauthClientId;
    QString oauthClientSecret;

    // "<toolkit>/v1/accounts:<operation>".
    QUrl accountsUrl(const QString &operation) const;
    QUrl tokenUrl() const;

    // The values fixed at build time.
    static IdentitySettings builtIn();
    // Every endpoint under one address (the stand-in service): <base>/v1/accounts:…,
    // <base>/v1/token, <base>/o/oauth2/v2/auth and <base>/token. The project
    // settings stay the built-in ones.
    static IdentitySettings under(const QUrl &base);
};

} // namespace hvt
