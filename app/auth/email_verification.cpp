#include "auth/email_verification.h"

#include "liveness.h"
#include "pinning_io.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrlQuery>

namespace hvt {

const Instant &emailVerificationSince()
{
    static const Instant since
        = Instant::fromMsecsSinceEpoch(QDateTime(QDate(2026, 11, 16), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch());
    return since;
}

std::optional<AccountInfo> AccountInfo::parse(const Json &value)
{
    const Json *users = json::member(value, "users");
    if (!value.is_object() || !users || !users->is_array() || users->empty() || !(*users)[0].is_object())
        return std::nullopt;
    const Json &first = (*users)[0];
    AccountInfo info;
    const Json *verified = json::member(first, "emailVerified");
    info.emailVerified = verified && verified->is_boolean() && verified->get<bool>();
    if (const Json *created = json::member(first, "createdAt")) {
        bool ok = false;
        const qint64 ms = json::textForm(*created).toLongLong(&ok);
        if (ok)
            info.createdAt = Instant::fromMsecsSinceEpoch(ms);
    }
    return info;
}

bool needsEmailVerification(const std::optional<Instant> &createdAt, bool emailVerified, const QStringList &providerIds)
{
    if (emailVerified)
        return false;
    if (!providerIds.contains(QLatin1String("password")))
        return false;
    if (providerIds.contains(QLatin1String("google.com")) || providerIds.contains(QLatin1String("apple.com")))
        return false;
    if (createdAt && *createdAt < emailVerificationSince())
        return false;
    return true;
}

bool userNeedsEmailVerification(
    const AuthUser &user, const std::optional<Instant> &createdAt, const std::optional<bool> &verified)
{
    return needsEmailVerification(
        createdAt ? createdAt : user.createdAt, verified.value_or(user.emailVerified), user.providerIds);
}

QCoro::Task<std::optional<AccountInfo>> lookupAccount(QString idToken, QString apiKey, QUrl lookupUrl)
{
    // Resumed from inside the reply's own signal: the reply and its manager go
    // on a later turn of the loop.
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager *)> network(
        new QNetworkAccessManager, [](QNetworkAccessManager *m) { m->deleteLater(); });
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QUrlQuery query(lookupUrl);
    query.addQueryItem(QStringLiteral("key"), QString::fromLatin1(QUrl::toPercentEncoding(apiKey)));
    lookupUrl.setQuery(query);
    // The platform's ordinary trust: the identity service is not one of our hosts.
    QNetworkRequest request = systemHttpClient().request(lookupUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setTransferTimeout(15'000);
    QPointer<QNetworkReply> reply = network->post(request, json::dump(Json { { "idToken", json::toStd(idToken) } }));
    co_await reply.get();
    if (!reply)
        co_return std::nullopt;
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply.get(), [](QNetworkReply *r) { r->deleteLater(); });
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 200)
        co_return std::nullopt;
    try {
        co_return AccountInfo::parse(json::parse(reply->readAll()));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> stillNeedsVerification(IdentityClient &identity, AuthUser user)
{
    QPointer<IdentityClient> guard(&identity);
    try {
        co_await identity.reload();
    } catch (const std::exception &) {
        // One source fewer.
    }
    throwIfGone(guard);
    const AuthUser current = identity.currentUser().value_or(user);
    std::optional<QString> token;
    std::optional<bool> claim;
    try {
        const IdTokenResult result = co_await identity.idTokenResult();
        token = result.token;
        if (const Json *verified = json::member(result.claims, "email_verified"); verified && verified->is_boolean())
            claim = verified->get<bool>();
    } catch (const std::exception &) {
        // Neither token nor claim.
    }
    throwIfGone(guard);
    std::optional<AccountInfo> info;
    if (token) {
        const IdentitySettings &settings = identity.settings();
        info = co_await lookupAccount(*token, settings.cloud.apiKey, settings.accountsUrl(QStringLiteral("lookup")));
    }
    const bool verified = current.emailVerified || claim.value_or(false) || (info && info->emailVerified);
    co_return userNeedsEmailVerification(current, info ? info->createdAt : std::nullopt, verified);
}

} // namespace hvt
