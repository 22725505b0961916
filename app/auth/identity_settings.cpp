/*
 * Builds the addresses of the identity and OAuth endpoints and the project's options from
 * build-time constants, or moves the endpoints under one other address.
 */
#include "auth/identity_settings.h"

#include "build_config.h"

namespace hvt {

namespace {

QUrl joined(const QUrl &base, const QString &path)
{
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    // Strict parsing turns a malformed result into an invalid QUrl instead of a silently corrected
    // one.
    return QUrl(text + path, QUrl::StrictMode);
}

QString setting(const char *value)
{
    return QString::fromUtf8(value);
}

} // namespace

QUrl IdentitySettings::accountsUrl(const QString &operation) const
{
    return joined(toolkitUrl, QStringLiteral("/v1/accounts:") + operation);
}

QUrl IdentitySettings::tokenUrl() const
{
    return joined(secureTokenUrl, QStringLiteral("/v1/token"));
}

IdentitySettings IdentitySettings::builtIn()
{
    IdentitySettings s;
    s.cloud.apiKey = setting(config::firebaseApiKey);
    s.cloud.appId = setting(config::firebaseAppId);
    s.cloud.messagingSenderId = setting(config::firebaseMessagingSenderId);
    s.cloud.projectId = setting(config::firebaseProjectId);
    s.cloud.storageBucket = setting(config::firebaseStorageBucket);
    s.cloud.bundleId = setting(config::bundleId);
    s.toolkitUrl = QUrl(setting(config::identityToolkitUrl));
    s.secureTokenUrl = QUrl(setting(config::secureTokenUrl));
    s.oauthAuthUrl = QUrl(setting(config::oauthAuthUrl));
    s.oauthTokenUrl = QUrl(setting(config::oauthTokenUrl));
    s.oauthClientId = setting(config::oauthClientId);
    s.oauthClientSecret = setting(config::oauthClientSecret);
    return s;
}

IdentitySettings IdentitySettings::under(const QUrl &base)
{
    IdentitySettings s = builtIn();
    s.toolkitUrl = base;
    s.secureTokenUrl = base;
    // These two fields hold complete addresses; the two origins above get their paths in
    // accountsUrl and tokenUrl.
    s.oauthAuthUrl = joined(base, QStringLiteral("/o/oauth2/v2/auth"));
    s.oauthTokenUrl = joined(base, QStringLiteral("/token"));
    return s;
}

} // namespace hvt
