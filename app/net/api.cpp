#include "net/api.h"

#include "l10n/catalogue.h"
#include "net/off_thread.h"
#include "net/request_deadline.h"
#include "reply_wait.h"
#include "service_limits.h"

#include <QIODevice>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <cstring>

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

// Replies up to this size are decoded where they arrive; larger ones off the UI thread.
constexpr qsizetype decodeHereBytes = 256 * 1024;

// The server's "error" text when the body is a JSON object that has one.
std::optional<QString> serverErrorText(const QByteArray &body)
{
    if (body.size() > limits::errorBodyBytes)
        return std::nullopt; // read here, on the UI thread: only a small one
    try {
        const Json decoded = json::parse(body, json::serviceLimits());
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

// A write's body that the network layer can read once only. Qt sends a
// request again by itself when its connection closes before the answer, and
// for a write the server may already have made the change: with a body that
// cannot be rewound the second sending fails instead (ContentReSendError).
// Used for every write, an empty body too.
class SendOnceBody final : public QIODevice {
public:
    explicit SendOnceBody(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    // Rewinding happens only to send the request again.
    bool reset() override { return false; }
    bool seek(qint64 position) override { return position == pos() && QIODevice::seek(position); }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_bytes.size() - pos());
        if (n <= 0)
            return n < 0 ? -1 : 0;
        std::memcpy(data, m_bytes.constData() + pos(), size_t(n));
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
};

bool isWrite(const QByteArray &method)
{
    return method != "GET" && method != "HEAD";
}

// The transport's failures after which the request may have reached the server.
bool closedAfterSending(QNetworkReply::NetworkError error)
{
    return error == QNetworkReply::RemoteHostClosedError || error == QNetworkReply::ContentReSendError;
}

// A failure of the connection itself, even when part of an answer came (a
// reply cut short keeps its status but is not the server's whole answer).
bool isTransportFailure(QNetworkReply::NetworkError error)
{
    return (error > QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ContentReSendError;
}

// A failure after which the server may have made the change all the same: a
// fault of its own that it did not explain. One that says what went wrong
// refused the change, and its text is shown as it stands.
bool mayHaveApplied(int status, const std::optional<QString> &serverText)
{
    return status == 500 && !serverText;
}

template <class Failure, class... Args> [[noreturn]] void fail(bool unconfirmed, Args &&...args)
{
    if (unconfirmed)
        throw Unconfirmed<Failure>(std::forward<Args>(args)...);
    throw Failure(std::forward<Args>(args)...);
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

Api::Api(QUrl baseUrl, IdTokenProvider idToken, SocketConnector connectSocket, Clock &clock)
    : m_baseUrl(std::move(baseUrl))
    , m_idToken(std::move(idToken))
    , m_connectSocket(std::move(connectSocket))
    , m_clock(clock)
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
    const Liveness::Watch alive = m_liveness.watch();
    const bool write = isWrite(method);
    QCoro::Task<QByteArray> sent = send(std::move(method), std::move(path), std::move(body), std::move(query));
    const QByteArray bytes = co_await std::move(sent);
    if (bytes.isEmpty())
        co_return Json();
    std::optional<Json> decoded;
    try {
        if (bytes.size() <= decodeHereBytes) {
            decoded = json::parse(bytes, json::serviceLimits());
        } else {
            // Made outside the awaited expression: GCC 12 destroys a temporary there twice.
            auto decoding = offThread([bytes] { return json::parse(bytes, json::serviceLimits()); });
            decoded = co_await decoding;
            alive.check();
        }
    } catch (const FormatError &e) {
        fail<FormatError>(write, e.what());
    }
    co_return std::move(*decoded);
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
    RequestDeadline deadline(m_clock, silenceLimitMs, totalLimitMs);
    const Headers sent = co_await deadline.within(headers());
    alive.check();
    QNetworkRequest request = m_client->trust().request(url);
    for (const auto &[name, value] : sent) {
        // A content type only goes with a body.
        if (name == "content-type" && !body)
            continue;
        request.setRawHeader(name, name == "content-type" ? value + "; charset=utf-8" : value);
    }
    const QByteArray payload = body ? json::dump(*body) : QByteArray();
    const bool write = isWrite(method);

    QPointer<QNetworkReply> reply;
    if (write) {
        // Read as it goes, never buffered: only so can a second sending be refused.
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        request.setHeader(QNetworkRequest::ContentLengthHeader, payload.size());
        auto *once = new SendOnceBody(payload);
        reply = m_client->manager().sendCustomRequest(request, method, once);
        once->setParent(reply);
    } else {
        reply = m_client->manager().sendCustomRequest(request, method);
    }
    deadline.watch(reply);
    bool tooLarge = false;
    auto refuseLarge = [reply, &tooLarge](qint64 received, qint64 total) {
        if (tooLarge || (received <= limits::replyBytes && total <= limits::replyBytes))
            return;
        tooLarge = true;
        QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    };
    const QMetaObject::Connection sizeWatch
        = QObject::connect(reply, &QNetworkReply::downloadProgress, reply, refuseLarge);
    ReplyFinished finished(reply.get());
    co_await finished;
    QObject::disconnect(sizeWatch);
    alive.check();
    if (!reply)
        throw NetworkError(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply.get(), [](QNetworkReply *r) { r->deleteLater(); });

    if (tooLarge)
        fail<TooLargeError>(write, "the reply is larger than accepted");
    // A write that went out and got no answer may have been made all the same
    // (a service that hangs can take it later): its outcome is not known.
    if (deadline.passed())
        fail<NetworkError>(write, timedOutError().code(), timedOutError().text());
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!statusAttribute.isValid() || isTransportFailure(reply->error()))
        fail<NetworkError>(write && closedAfterSending(reply->error()), reply->error(), reply->errorString());
    const int status = statusAttribute.toInt();
    const QByteArray bytes = reply->readAll();
    if (status == 401 && m_onRefused) {
        const auto onRefused = m_onRefused; // it may replace itself
        onRefused();
    }
    if (status >= 300) {
        const std::optional<QString> serverText = serverErrorText(bytes);
        fail<ApiException>(
            write && mayHaveApplied(status, serverText), status, serverText.value_or(fallbackMessage(status)));
    }
    co_return bytes;
}

QCoro::Task<QUrl> Api::liveChannelUrl(std::optional<QString> family) const
{
    const Liveness::Watch alive = m_liveness.watch();
    // Not in a conditional expression: GCC 12 destroys a co_await result there twice.
    std::optional<QString> token;
    if (m_idToken) {
        // A socket is opened only with a token: its wait has the requests' limit.
        RequestDeadline deadline(m_clock, silenceLimitMs, silenceLimitMs);
        token = co_await deadline.within(m_idToken());
    }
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
