#pragma once

// The stand-in's HTTP front: a small router over QAbstractHttpServer, so that
// tests can put a chosen answer in front of any path, every request is checked
// for the bearer token, and request bodies are recorded for inspection.

#include "json_support.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>

#include <QPointer>
#include <QTcpSocket>
#include <QWebSocket>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace hvt::fake {

struct Request {
    const QHttpServerRequest &http;
    QByteArray method; // "GET", "PUT", ...
    QString path; // percent-encoded, as sent
    QStringList segments; // decoded, one per path segment
    QStringList captures; // the decoded segments that matched "{…}" in the route

    // The body as JSON; a body that is not JSON gives a discarded value.
    Json json() const;
};

using Handler = std::function<QHttpServerResponse(const Request &)>;
// Takes over an upgraded connection; its request URL carries path and query.
using SocketHandler = std::function<void(std::unique_ptr<QWebSocket>)>;

struct RecordedRequest {
    QByteArray method;
    QString path; // percent-encoded
    QByteArray body;
    QByteArray contentType; // empty when none was sent
    QByteArray authorization;
    QByteArray acceptLanguage;
};

class Router : public QAbstractHttpServer {
    Q_OBJECT
public:
    explicit Router(QObject *parent = nullptr);

    // `pattern` is a path whose "{name}" segments match any one segment.
    void route(const QByteArray &method, const QString &pattern, Handler handler);

    // Upgrades to a WebSocket are routed by exact path; any other path is closed.
    void webSocketRoute(const QString &path, SocketHandler handler);

    // The bearer token every request must carry (an empty token disables the check).
    void setToken(const QString &token) { m_token = token; }
    const QString &token() const { return m_token; }
    // Further tokens to accept, such as ID tokens an identity area issued.
    void setTokenCheck(std::function<bool(const QString &token)> check) { m_tokenCheck = std::move(check); }
    bool acceptsToken(const QString &token) const;
    // Paths under the prefix need no bearer token (the identity service's own).
    void addPublicPrefix(const QString &prefix) { m_publicPrefixes.append(prefix); }

    // Answers `path` (percent-encoded, exact; any method when `method` is empty)
    // with `status` and `body` until cleared, or `times` times.
    void answer(const QString &path, int status, const QByteArray &body = {}, const QByteArray &method = {},
        int times = -1, const QList<std::pair<QByteArray, QByteArray>> &headers = {});
    void clearAnswers() { m_answers.clear(); }

    // Requests to `path` (percent-encoded, exact; any method when `method` is
    // empty) get no answer until release(): a request stays in flight for as
    // long as a test needs.
    void hold(const QString &path, const QByteArray &method = {});
    // Stops holding `path` and answers its held requests with `status` and
    // `body`; one whose client hung up meanwhile is dropped.
    void release(const QString &path, int status = 200, const QByteArray &body = {});
    // Answers only the newest held request of `path` and keeps holding it:
    // answers then come back in another order than their requests went.
    void releaseNewest(const QString &path, int status = 200, const QByteArray &body = {});
    // The held requests of `path` whose client still waits.
    int held(const QString &path) const;

    // The next `times` requests to `path` (percent-encoded, exact; any method
    // when `method` is empty) are handled as usual, and then their connection
    // is cut instead of answered: the change is made and its answer is lost.
    void dropAnswers(const QString &path, const QByteArray &method = {}, int times = 1);

    const std::vector<RecordedRequest> &recorded() const { return m_recorded; }
    void clearRecorded() { m_recorded.clear(); }

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Route {
        QByteArray method;
        QStringList pattern;
        Handler handler;
    };
    struct Answer {
        QString path;
        QByteArray method;
        int status;
        QByteArray body;
        int remaining;
        QList<std::pair<QByteArray, QByteArray>> headers;
    };

    void acceptWebSockets();
    std::optional<QHttpServerResponse> cannedAnswer(const QByteArray &method, const QString &path);
    void record(const QHttpServerRequest &request, const QByteArray &method, const QString &path);

    std::vector<Route> m_routes;
    std::vector<std::pair<QString, SocketHandler>> m_socketRoutes;
    struct Held {
        QString path;
        QPointer<QTcpSocket> socket;
    };

    std::vector<Answer> m_answers;
    std::vector<std::pair<QString, QByteArray>> m_holds; // path, method
    struct Drop {
        QString path;
        QByteArray method;
        int remaining;
    };
    std::vector<Drop> m_drops;
    bool takeDrop(const QByteArray &method, const QString &path);
    std::vector<Held> m_held;
    std::vector<RecordedRequest> m_recorded;
    bool isPublic(const QString &path) const;

    QString m_token;
    std::function<bool(const QString &)> m_tokenCheck;
    QStringList m_publicPrefixes;
};

QByteArray methodName(QHttpServerRequest::Method method);

} // namespace hvt::fake
