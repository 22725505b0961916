#pragma once

// The one REST client of a signed-in session: a method, a path, an optional
// query and an optional JSON body become a request to the service's server
// that carries the bearer ID token and the interface language; the reply is
// the decoded JSON value or an ApiException. It also builds server addresses
// and opens the family live channel's sockets.
//
// A request in flight when its Api goes ends with Cancelled: the coroutine
// checks the Api after each co_await and touches nothing of it once it is gone.
//
// Every request has a time limit (a service that stops answering fails it
// with NetworkError, the no-connection sentence), and none is ever sent a
// second time by the network layer. A write that went out and got no answer,
// or whose connection closed before its answer, fails as an unconfirmed write
// (errors.h): the server may have made the change. So does a write answered
// with an unexplained server fault or an unreadable body. Replies larger than
// service_limits.h allows are refused as unreadable, and large ones are
// decoded off the UI thread.

#include "clock.h"
#include "errors.h"
#include "json_support.h"
#include "liveness.h"
#include "net/id_token.h"
#include "net/live_socket.h"
#include "pinning_io.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QNetworkAccessManager;

namespace hvt {

// The failure of a live message that cannot be sent: status 0 and "No
// internet connection. Please try again later." in the interface language.
ApiException noConnectionException();

// Query parameters in the order they are sent.
using Query = QList<std::pair<QString, QString>>;
using Headers = QList<std::pair<QByteArray, QByteArray>>;
using SocketConnector = std::function<LiveSocketPtr(const QUrl &)>;

// A server-supplied id as one path segment: "/", "?", "#", "%" and every other
// reserved character percent-encoded, so that no id can reach another path.
// ("." and ".." cannot be encoded past QUrl; call() refuses such paths.)
QString pathSegment(const QString &id);

// The HTTP client for the server: its own manager (a connection checked under
// one trust is never reused under another), redirects off, and the trust that
// pinning chooses for the base address.
class ServerHttpClient {
public:
    explicit ServerHttpClient(const QUrl &baseUrl);
    ~ServerHttpClient();

    QNetworkAccessManager &manager() { return *m_manager; }
    const HttpClient &trust() const { return m_trust; }

private:
    HttpClient m_trust;
    std::unique_ptr<QNetworkAccessManager> m_manager;
};

std::unique_ptr<ServerHttpClient> serverHttpClient(const QUrl &baseUrl);

class Api {
public:
    // A request fails after this long without an answer or a byte of it...
    static constexpr qint64 silenceLimitMs = 30'000;
    // ...and after this long in all, however its bytes trickle in.
    static constexpr qint64 totalLimitMs = 300'000;

    // `baseUrl`: scheme and host (and port), no path, no trailing slash.
    // `clock` times the requests' limits.
    Api(QUrl baseUrl, IdTokenProvider idToken, SocketConnector connectSocket = connectServerSocket,
        Clock &clock = Clock::system());
    ~Api();
    Api(const Api &) = delete;
    Api &operator=(const Api &) = delete;

    const QUrl &baseUrl() const { return m_baseUrl; }

    // The base address followed by `path` (which may carry its own query). A
    // given query replaces the whole query with exactly its parameters.
    QUrl uri(const QString &path, const std::optional<Query> &query = std::nullopt) const;

    // "authorization", "accept-language" and "content-type", the token awaited afresh.
    QCoro::Task<Headers> headers() const;

    // The decoded reply; JSON null stands for none (an empty body or a literal null).
    // Throws ApiException for a status of 300 or more, NetworkError when no
    // answer came in time, and FormatError for a good status with a body that
    // is not JSON or too large, or for a path with a "." or ".." segment
    // (nothing is sent then). A write (any method but GET) throws the same
    // failures marked Unconfirmed when the server may have made the change: no
    // answer in time once the request had gone, a connection that closed then,
    // a status of 500 without the server's own text, or an unreadable or too
    // large body.
    QCoro::Task<Json> call(QByteArray method, QString path, std::optional<Json> body = std::nullopt,
        std::optional<Query> query = std::nullopt) const;
    // A GET whose reply is kept as bytes (an image). The token is awaited when
    // the request is made, so a request made after a refresh carries the new one.
    QCoro::Task<QByteArray> fetch(QString path, std::optional<Query> query = std::nullopt) const;

    // The live-channel address: token, caps and, for a shared family, family.
    QCoro::Task<QUrl> liveChannelUrl(std::optional<QString> family = std::nullopt) const;
    // A socket to that address, returned at once; it becomes ready or fails later.
    QCoro::Task<LiveSocketPtr> liveChannel(std::optional<QString> family = std::nullopt) const;
    LiveSocketPtr connectSocket(const QUrl &url) const { return m_connectSocket(url); }

    // http(s) to ws(s), for sockets built from uri().
    static QUrl toSocketUrl(QUrl url);

    // Called when the server refuses the ID token (status 401), before the
    // call throws: the session renews the token or ends.
    void setOnRefused(std::function<void()> handler) { m_onRefused = std::move(handler); }

    // Alive while this Api is: for holders of a reference that may outlive it.
    Liveness::Watch watch() const { return m_liveness.watch(); }
    Clock &clock() const { return m_clock; }

private:
    // One request; the reply's bytes for a status below 300, else the failure call() describes.
    QCoro::Task<QByteArray> send(
        QByteArray method, QString path, std::optional<Json> body, std::optional<Query> query) const;

    QUrl m_baseUrl;
    IdTokenProvider m_idToken;
    std::function<void()> m_onRefused;
    SocketConnector m_connectSocket;
    Clock &m_clock;
    std::unique_ptr<ServerHttpClient> m_client;
    Liveness m_liveness;
};

} // namespace hvt
