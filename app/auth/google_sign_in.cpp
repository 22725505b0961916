#include "auth/google_sign_in.h"

#include "auth/auth_error.h"
#include "errors.h"
#include "kit/external_url.h"
#include "kit/window_focus.h"
#include "liveness.h"
#include "pinning_io.h"

#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpSocket>
#include <QUrlQuery>

#include <chrono>
#include <stdexcept>

namespace hvt {

namespace {

constexpr qsizetype maxHeadBytes = 16 * 1024;
constexpr int sendWaitMs = 5000;

QByteArray base64Url(const QByteArray &bytes)
{
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QString esc(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    out.replace(QLatin1Char('"'), QLatin1String("&quot;"));
    return out;
}

// Parameters in the given order, each value percent-encoded in full.
QString encodeFields(const QList<std::pair<QString, QString>> &fields)
{
    QStringList parts;
    for (const auto &[name, value] : fields)
        parts << name + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(value));
    return parts.join(QLatin1Char('&'));
}

const char *reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

const char *pageStyle
    = R"css(:root{--bg:#FAF6EF;--card:#fff;--ink:#13201D;--muted:#5B6B66;--line:#E7E0D3;--ok:#0E6B5C;--bad:#C2502A}
@media (prefers-color-scheme:dark){:root{--bg:#0E1513;--card:#17211E;--ink:#EEF3F1;--muted:#9FB1AB;--line:#24332F;--ok:#1C8C77;--bad:#D9653B}}
*{box-sizing:border-box}
html,body{height:100%;margin:0}
body{display:flex;align-items:center;justify-content:center;padding:24px;background:var(--bg);color:var(--ink);font-family:"Be Vietnam Pro","Segoe UI",system-ui,-apple-system,sans-serif;font-size:16px;line-height:1.5}
.card{width:100%;max-width:420px;margin:0 auto;padding:32px 28px;background:var(--card);border:1px solid var(--line);border-radius:20px;text-align:center;box-shadow:0 12px 32px rgba(0,0,0,.08);animation:in .35s ease-out both}
@keyframes in{from{opacity:0;transform:translateY(8px)}to{opacity:1;transform:none}}
.logo{position:relative;display:inline-block;width:72px;height:72px;margin-bottom:18px}
.logo svg{display:block}
.badge{position:absolute;right:-8px;bottom:-6px;width:30px;height:30px;border-radius:50%;border:3px solid var(--card);display:flex;align-items:center;justify-content:center;animation:pop .4s .2s ease-out both}
.badge.ok{background:var(--ok)}
.badge.bad{background:var(--bad)}
@keyframes pop{from{transform:scale(0)}to{transform:scale(1)}}
h1{margin:0 0 8px;font-size:22px;font-weight:700;line-height:1.3;color:var(--ink)}
p{margin:0;color:var(--muted)}
.hint{margin-top:20px;padding-top:16px;border-top:1px solid var(--line);font-size:14px;opacity:0;transition:opacity .3s}
.hint.show{opacity:1}
.brand{margin-top:16px;font-size:13px;letter-spacing:.02em;color:var(--muted)}
@media (prefers-reduced-motion:reduce){.card,.badge{animation:none}})css";

const char *brandMarkSvg
    = R"svg(<svg viewBox="0 0 64 64" width="72" height="72" aria-hidden="true" focusable="false">)svg"
      R"svg(<defs><linearGradient id="hvtg" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#14957C"/><stop offset="1" stop-color="#0A5C4E"/></linearGradient></defs>)svg"
      R"svg(<rect x="2" y="2" width="60" height="60" rx="14" fill="url(#hvtg)"/>)svg"
      R"svg(<line x1="32" y1="27" x2="17.5" y2="54" stroke="#fff" stroke-width="5.2" stroke-linecap="round"/>)svg"
      R"svg(<line x1="32" y1="27" x2="46.5" y2="54" stroke="#fff" stroke-width="5.2" stroke-linecap="round"/>)svg"
      R"svg(<circle cx="32" cy="41.6" r="3.7" fill="#fff"/>)svg"
      R"svg(<path d="M25.5 54 Q32 45.5 38.5 54" fill="none" stroke="#fff" stroke-width="4" stroke-linecap="round" opacity="0.9"/>)svg"
      R"svg(<polygon points="32.00,9.00 34.35,15.76 41.51,15.91 35.80,20.24 37.88,27.09 32.00,23.00 26.12,27.09 28.20,20.24 22.49,15.91 29.65,15.76" fill="#FFCD00"/>)svg"
      R"svg(</svg>)svg";

const char *checkSvg
    = R"svg(<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" focusable="false"><polyline points="7,12.5 10.2,15.7 17,9" fill="none" stroke="#fff" stroke-width="2.6" stroke-linecap="round" stroke-linejoin="round"/></svg>)svg";

const char *crossSvg
    = R"svg(<svg viewBox="0 0 24 24" width="18" height="18" aria-hidden="true" focusable="false"><line x1="8.5" y1="8.5" x2="15.5" y2="15.5" stroke="#fff" stroke-width="2.6" stroke-linecap="round"/><line x1="15.5" y1="8.5" x2="8.5" y2="15.5" stroke="#fff" stroke-width="2.6" stroke-linecap="round"/></svg>)svg";

} // namespace

QString randomUrlSafe(int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        bytes[i] = char(QRandomGenerator::system()->bounded(256));
    return QString::fromLatin1(base64Url(bytes));
}

QString codeChallengeFor(const QString &verifier)
{
    return QString::fromLatin1(base64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)));
}

QString desktopSignInPage(bool ok, const DesktopSignInTexts &texts)
{
    const QString title = esc(ok ? texts.okTitle : texts.failTitle);
    const QString body = esc(ok ? texts.okBody : texts.failBody);
    QString page;
    page += QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\" dir=\"%2\">\n<head>\n")
                .arg(esc(texts.lang), texts.rtl ? QStringLiteral("rtl") : QStringLiteral("ltr"));
    page += QStringLiteral("<meta charset=\"utf-8\">\n");
    page += QStringLiteral("<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n");
    page += QStringLiteral("<meta name=\"color-scheme\" content=\"light dark\">\n");
    page += QStringLiteral("<title>") + title + QStringLiteral(" · Halvren Tavilo</title>\n");
    page
        += QStringLiteral("<style>\n") + QString::fromUtf8(pageStyle) + QStringLiteral("\n</style>\n</head>\n<body>\n");
    page += QStringLiteral("<main class=\"card\" role=\"status\">\n");
    page += QStringLiteral("<div class=\"logo\">") + QString::fromUtf8(brandMarkSvg)
        + QStringLiteral("<span class=\"badge %1\">").arg(ok ? QStringLiteral("ok") : QStringLiteral("bad"))
        + QString::fromUtf8(ok ? checkSvg : crossSvg) + QStringLiteral("</span></div>\n");
    page += QStringLiteral("<h1>") + title + QStringLiteral("</h1>\n");
    page += QStringLiteral("<p>") + body + QStringLiteral("</p>\n");
    page += QStringLiteral("<p class=\"hint\" id=\"hint\">") + esc(texts.hint) + QStringLiteral("</p>\n");
    page += QStringLiteral("<div class=\"brand\">Halvren Tavilo</div>\n</main>\n");
    page += QStringLiteral(
        "<script>\n"
        "setTimeout(function(){try{window.open('','_self');window.close();}catch(e){}},%1);\n"
        "setTimeout(function(){var h=document.getElementById('hint');if(h){h.className='hint show';}},%2);\n"
        "</script>\n</body>\n</html>\n")
                .arg(ok ? 900 : 1500)
                .arg(ok ? 1300 : 1900);
    return page;
}

// --- loopback server ---------------------------------------------------------------

LoopbackServer::LoopbackServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackServer::accept);
}

LoopbackServer::~LoopbackServer()
{
    close();
}

bool LoopbackServer::listen()
{
    return m_server.listen(QHostAddress::LocalHost, 0);
}

quint16 LoopbackServer::port() const
{
    return m_server.serverPort();
}

QString LoopbackServer::redirectUri() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void LoopbackServer::close()
{
    m_server.close();
    m_queue.clear();
    // Every connection is a child of this object; drop them now.
    for (QTcpSocket *socket : findChildren<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly)) {
        socket->abort();
        socket->deleteLater();
    }
}

void LoopbackServer::accept()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        socket->setProperty("hvtHead", QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        readHead(socket);
    }
}

void LoopbackServer::readHead(QTcpSocket *socket)
{
    QByteArray head = socket->property("hvtHead").toByteArray() + socket->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (head.size() > maxHeadBytes)
            socket->abort();
        else
            socket->setProperty("hvtHead", head);
        return;
    }
    // One request per connection: the answer closes it.
    disconnect(socket, &QTcpSocket::readyRead, this, nullptr);
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    QUrl target;
    if (requestLine.size() == 3)
        target = QUrl::fromEncoded(requestLine[1]);
    m_queue.push_back({ socket, target });
    Q_EMIT requestQueued();
}

QCoro::Task<std::optional<LoopbackServer::Request>> LoopbackServer::nextRequest(int idleMs)
{
    QPointer<LoopbackServer> self(this);
    if (m_queue.empty()) {
        const auto arrived = co_await qCoro(this, &LoopbackServer::requestQueued, std::chrono::milliseconds(idleMs));
        if (!self || !arrived || m_queue.empty())
            co_return std::nullopt;
    }
    Request request = m_queue.front();
    m_queue.pop_front();
    co_return request;
}

QCoro::Task<void> LoopbackServer::respond(Request request, int status, QByteArray contentType, QByteArray body,
    QList<std::pair<QByteArray, QByteArray>> headers)
{
    QPointer<QTcpSocket> socket = request.socket;
    if (!socket)
        co_return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    if (!contentType.isEmpty())
        head += "Content-Type: " + contentType + "\r\n";
    for (const auto &[name, value] : headers)
        head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + body);
    while (socket && socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() > 0) {
        const auto written
            = co_await qCoro(socket.data(), &QTcpSocket::bytesWritten, std::chrono::milliseconds(sendWaitMs));
        if (!written)
            break;
    }
    if (socket)
        socket->disconnectFromHost();
}

// --- the flow --------------------------------------------------------------------

QCoro::Task<std::optional<QString>> waitForGoogleRedirect(
    LoopbackServer &server, QString state, DesktopSignInTexts texts, int idleMs, std::function<void()> bringToFront)
{
    QPointer<LoopbackServer> guard(&server);
    while (guard) {
        std::optional<LoopbackServer::Request> request = co_await server.nextRequest(idleMs);
        if (!request || !guard)
            co_return std::nullopt;
        const QUrlQuery query(request->target);
        if (!query.hasQueryItem(QStringLiteral("state"))
            || query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state) {
            co_await server.respond(*request, 404, {}, {});
            continue;
        }
        std::optional<QString> code;
        if (query.hasQueryItem(QStringLiteral("code")))
            code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        const QByteArray contentType = QByteArrayLiteral("text/html; charset=utf-8");
        const QByteArray page = desktopSignInPage(code.has_value(), texts).toUtf8();
        const QList<std::pair<QByteArray, QByteArray>> headers { { QByteArrayLiteral("Cache-Control"),
            QByteArrayLiteral("no-store") } };
        co_await server.respond(*request, 200, contentType, page, headers);
        if (bringToFront)
            bringToFront();
        else
            bringAppToFront();
        co_return code;
    }
    co_return std::nullopt;
}

QCoro::Task<AuthUser> desktopGoogleSignIn(
    IdentityClient &identity, DesktopSignInTexts texts, GoogleSignInOptions options)
{
    const IdentitySettings settings = identity.settings();
    const QString verifier = randomUrlSafe(48);
    const QString challenge = codeChallengeFor(verifier);
    const QString state = randomUrlSafe(16);

    // Closed, with every open connection, when this run ends in any way.
    auto server = std::make_unique<LoopbackServer>();
    if (!server->listen())
        throw std::runtime_error("the loopback server could not start");
    const QString redirectUri = server->redirectUri();

    QUrl consent = settings.oauthAuthUrl;
    consent.setQuery(encodeFields({
                         { QStringLiteral("client_id"), settings.oauthClientId },
                         { QStringLiteral("redirect_uri"), redirectUri },
                         { QStringLiteral("response_type"), QStringLiteral("code") },
                         { QStringLiteral("scope"), QStringLiteral("openid email profile") },
                         { QStringLiteral("code_challenge"), challenge },
                         { QStringLiteral("code_challenge_method"), QStringLiteral("S256") },
                         { QStringLiteral("state"), state },
                         { QStringLiteral("prompt"), QStringLiteral("select_account") },
                     }),
        QUrl::StrictMode);
    const bool opened = options.openBrowser ? options.openBrowser(consent) : openExternalUrl(consent);
    if (!opened)
        throw AuthException(QStringLiteral("web-context-canceled"));

    QPointer<IdentityClient> guard(&identity);
    const std::optional<QString> code
        = co_await waitForGoogleRedirect(*server, state, texts, options.idleMs, options.bringToFront);
    throwIfGone(guard);
    if (!code)
        throw AuthException(QStringLiteral("canceled"));

    // Resumed from inside the reply's own signal: the reply and its manager go
    // on a later turn of the loop, never under that signal's feet.
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager *)> network(
        new QNetworkAccessManager, [](QNetworkAccessManager *m) { m->deleteLater(); });
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // Google's hosts: the platform's ordinary trust, never the pinned bundle.
    QNetworkRequest request = systemHttpClient().request(settings.oauthTokenUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    const QByteArray form = encodeFields({
                                             { QStringLiteral("client_id"), settings.oauthClientId },
                                             { QStringLiteral("client_secret"), settings.oauthClientSecret },
                                             { QStringLiteral("code"), *code },
                                             { QStringLiteral("code_verifier"), verifier },
                                             { QStringLiteral("redirect_uri"), redirectUri },
                                             { QStringLiteral("grant_type"), QStringLiteral("authorization_code") },
                                         })
                                .toLatin1();
    QPointer<QNetworkReply> reply = network->post(request, form);
    co_await reply.get();
    if (!reply)
        throw NetworkError(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(
        reply.get(), [](QNetworkReply *r) { r->deleteLater(); });
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NetworkError(reply->error(), reply->errorString());
    if (status.toInt() != 200)
        throw AuthException(QStringLiteral("invalid-credential"));
    const Json tokens = json::parse(reply->readAll());
    if (!tokens.is_object())
        throw FormatError("the token reply is not a JSON object");
    const std::optional<QString> idToken = json::optText(tokens, "id_token");
    const std::optional<QString> accessToken = json::optText(tokens, "access_token");
    throwIfGone(guard);
    co_return co_await identity.signInWithGoogle(idToken, accessToken);
}

} // namespace hvt
