#include "auth/auth_error.h"

#include <utility>

namespace hvt {

namespace {

struct CodeName {
    const char *serverName;
    const char *code;
};

// The names the REST interface sends and the codes its client libraries use for them.
constexpr CodeName codeNames[] = {
    { "EMAIL_NOT_FOUND", "user-not-found" },
    { "INVALID_PASSWORD", "wrong-password" },
    { "INVALID_LOGIN_CREDENTIALS", "invalid-credential" },
    { "INVALID_IDP_RESPONSE", "invalid-credential" },
    { "INVALID_CREDENTIAL", "invalid-credential" },
    { "USER_DISABLED", "user-disabled" },
    { "EMAIL_EXISTS", "email-already-in-use" },
    { "WEAK_PASSWORD", "weak-password" },
    { "INVALID_EMAIL", "invalid-email" },
    { "MISSING_EMAIL", "missing-email" },
    { "MISSING_PASSWORD", "missing-password" },
    { "TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests" },
    { "CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "requires-recent-login" },
    { "TOKEN_EXPIRED", "user-token-expired" },
    { "INVALID_ID_TOKEN", "invalid-user-token" },
    { "USER_NOT_FOUND", "user-not-found" },
    { "INVALID_REFRESH_TOKEN", "invalid-refresh-token" },
    { "MISSING_REFRESH_TOKEN", "internal-error" },
    { "OPERATION_NOT_ALLOWED", "operation-not-allowed" },
    { "PASSWORD_LOGIN_DISABLED", "operation-not-allowed" },
    { "FEDERATED_USER_ID_ALREADY_LINKED", "credential-already-in-use" },
    { "NEED_CONFIRMATION", "account-exists-with-different-credential" },
    { "INVALID_API_KEY", "invalid-api-key" },
    { "API_KEY_INVALID", "invalid-api-key" },
    { "QUOTA_EXCEEDED", "quota-exceeded" },
    { "RESET_PASSWORD_EXCEED_LIMIT", "too-many-requests" },
};

} // namespace

AuthException::AuthException(QString code, QString message)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_what(m_code.toUtf8())
{
}

QString authCodeForServerError(const QString &serverMessage)
{
    // "WEAK_PASSWORD : Password should be at least 6 characters": the name is the first word.
    QString name = serverMessage.section(QLatin1Char(':'), 0, 0).trimmed();
    if (name.startsWith(QLatin1String("API key not valid")))
        return QStringLiteral("invalid-api-key");
    for (const CodeName &entry : codeNames) {
        if (name == QLatin1String(entry.serverName))
            return QString::fromLatin1(entry.code);
    }
    return QStringLiteral("internal-error");
}

bool endsSession(const QString &code)
{
    return code == QLatin1String("user-token-expired") || code == QLatin1String("invalid-refresh-token")
        || code == QLatin1String("user-not-found") || code == QLatin1String("user-disabled")
        || code == QLatin1String("invalid-user-token");
}

} // namespace hvt
