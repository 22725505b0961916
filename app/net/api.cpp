#include "net/api.h"

#include "l10n/catalogue.h"
#include "reply_wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

namespace hvt {

namespace {

// The interface language in force: the catalogue's, which also gives the texts.
QString interfaceLanguage()
{
    return l10n::texts().localeName();
}

QString fallbackMessage(int status)
{
    if (status >= 502 && status <= 504)
        return l10n::texts().mayChuTamGianDoan();
    return l10n::texts().loi(status);
}

// The server's "error" text when the body is a JSON object that has one.
std::optional<QString> serverErrorText(const QByteArray &body)
{
    try {
        const Json decoded = json::parse(body);
        const Json *error = json::member(decoded, "error");
        if (error && error->is_string())
            return json::toQString(error->get_ref<const std::string &>());
    } catch (const std::exception &) {
        // Not JSON: the fallback text stands.
    }
    return std::nullopt;
}

// QUrl decodes "%2E", so an id of "." or ".." cannot be made one segment: a
// path holding one would address another resource once a server resolves it.
bool hasDotSegment(const QString &path)
{
    const QStringList segments = path.split(QLatin1Char('/'));
    return segments.contains(QStringLiteral(".")) || segments.contains(QStringLiteral(".."));
}

QString encodeQuery(const Query &query)
{
    QString out;
    for (const auto &[key, value] : query) {
        if (!out.isEmpty())
            out += QLatin1Char('&');
        out += QString::fromLatin1(QUrl::toPercentEncoding(key)) + QLatin1Char('=')
            + QString::fromLatin1(QUrl::toPercentEncoding(value));
    }
    return out;
}

} // namespace

ApiException noConnectionException()
{
    return ApiException(0, l10n::texts().khongCoMangThuLai());
}

QString pathSegment(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

ServerHttpClient::ServerHttpClient(const QUrl &baseUrl)
    : m_trust(httpClientFor(baseUrl))
    , m_manager(std::make_unique<QNetworkAccessManager>())
{
    m_manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ServerHttpClient::~ServerHttpClient() = default;

std::unique_ptr<ServerHttpClient> serverHttpClient(const QUrl &baseUrl)
{
    return std::make_unique<ServerHttpClient>(baseUrl);
}

Api::Api(QUrl baseUrl, IdTokenProvider idToken, SocketConnector connectSocket)
    : m_baseUrl(std::move(baseUrl))
    , m_idToken(std::move(idToken))
    , m_connectSocket(std::move(connectSocket))
    , m_client(serverHttpClient(m_baseUrl))
{
}

Api::~Api() = default;

QUrl Api::uri(const QString &path, const std::optional<Query> &query) const
{
    QUrl url(m_baseUrl.toString(QUrl::FullyEncoded) + path);
    if (query)
        url.setQuery(encodeQuery(*query), QUrl::StrictMode);
    return url;
}

QCoro::Task<Headers> Api::headers() const
{
    // Not in a conditional expression: GCC 12 destroys a co_await result there twice.
    std::optional<QString> token;
    if (m_idToken)
        token = co_await m_idToken();
    co_return Headers {
        { "authorization", "Bearer " + token.value_or(QString()).toUtf8() },
        { "accept-language", interfaceLanguage().toLatin1() },
        { "content-type", "application/json" },
    };
}

QCoro::Task<Json> Api::call(QByteArray method, QString path, std::optional<Json> body, std::optional<Query> query) const
{
    QCoro::Task<QByteArray> sent = send(std::move(method), std::move(path), std::move(body), std::move(query));
    const QByteArray bytes = co_await std::move(sent);
    if (bytes.isEmpty())
        co_return Json();
    co_return json::parse(bytes);
}

QCoro::Task<QByteArray> Api::fetch(QString path, std::optional<Query> query) const
{
    QCoro::Task<QByteArray> sent = send("GET", std::move(path), std::nullopt, std::move(query));
    co_return co_await std::move(sent);
}

QCoro::Task<QByteArray> Api::send(
    QByteArray method, QString path, std::optional<Json> body, std::optional<Query> query) const
{
    const Liveness::Watch alive = m_liveness.watch();
    const QUrl url = uri(path, query);
    if (hasDotSegment(url.path(QUrl::FullyEncoded)))
        throw FormatError("a path segment is \".\" or \"..\"");
    const Headers sent = co_await headers();
    alive.check();
    QNetworkRequest request = m_client->trust().request(url);
    for (const auto &[name, value] : sent) {
        // A content type only goes with a body.
        if (name == "content-type" && !body)
            continue;
        request.setRawHeader(name, name == "content-type" ? value + "; charset=utf-8" : value);
    }
    const QByteArray payload = body ? json::dump(*body) : QByteArray();

    QPointer<QNetworkReply> reply = body ? m_client->manager().sendCustomRequest(request, method, payload)
                                         : m_client->manager().sendCustomRequest(request, method);
    ReplyFinished finished(reply.get());
    co_await finished;
    alive.check();
    if (!reply)
        throw NetworkError(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply.get(), [](QNetworkReply *r) { r->deleteLater(); });

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid())
        throw NetworkError(reply->error(), reply->errorString());
    const int status = statusAttribute.toInt();
    const QByteArray bytes = reply->readAll();
    if (status == 401 && m_onRefused) {
        const auto onRefused = m_onRefused; // it may replace itself
        onRefused();
    }
    if (status >= 300)
        throw ApiException(status, serverErrorText(bytes).value_or(fallbackMessage(status)));
    co_return bytes;
}

QCoro::Task<QUrl> Api::liveChannelUrl(std::optional<QString> family) const
{
    const Liveness::Watch alive = m_liveness.watch();
    // Not in a conditional expression: GCC 12 destroys a co_await result there twice.
    std::optional<QString> token;
    if (m_idToken)
        token = co_await m_idToken();
    alive.check();
    Query query { { QStringLiteral("token"), token.value_or(QString()) },
        { QStringLiteral("caps"), QStringLiteral("installedSig") } };
    if (family)
        query.append({ QStringLiteral("family"), *family });
    co_return toSocketUrl(uri(QStringLiteral("/v1/family/ws"), query));
}

QCoro::Task<LiveSocketPtr> Api::liveChannel(std::optional<QString> family) const
{
    const Liveness::Watch alive = m_liveness.watch();
    const QUrl url = co_await liveChannelUrl(std::move(family));
    alive.check();
    co_return connectSocket(url);
}

QUrl Api::toSocketUrl(QUrl url)
{
    url.setScheme(url.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    return url;
}

} // namespace hvt
