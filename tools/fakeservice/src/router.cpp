/*
 * Takes each HTTP request through a fixed series of gates: it is recorded, checked for a token,
 * possibly held, possibly given a prepared answer, and only then matched against the routes. Tests
 * steer the gates through lists of holds, answers and drops, which are searched in the order they
 * were added and, where counted, used up by the requests that match. Held requests leave their
 * socket behind, and release() or releaseNewest() later writes the response to it directly.
 * WebSocket upgrades skip these gates and reach their handler through acceptWebSockets().
 */
#include "router.h"

#include "http_util.h"

#include <QHttpServerResponder>

namespace hvt::fake {

namespace {

constexpr size_t maxRecorded = 2000;

QStringList decodedSegments(const QString &encodedPath)
{
    QStringList out;
    // Split before decoding, so an encoded slash stays inside its segment: "/a%2Fb/c" gives "a/b"
    // and "c". Empty parts vanish, which makes "/a/" equal to "/a".
    const QStringList parts = encodedPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &p : parts)
        out.append(QUrl::fromPercentEncoding(p.toLatin1()));
    return out;
}

bool matches(const QStringList &pattern, const QStringList &segments, QStringList *captures)
{
    if (pattern.size() != segments.size())
        return false;
    // Collected aside, so a pattern that fails halfway leaves the caller's captures untouched. The
    // pattern "devices/{id}" against "devices/d1" captures just "d1"; the name in braces is not
    // used.
    QStringList found;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern[i].startsWith(QLatin1Char('{')))
            found.append(segments[i]);
        else if (pattern[i] != segments[i])
            return false;
    }
    *captures = found;
    return true;
}

} // namespace

QByteArray methodName(QHttpServerRequest::Method method)
{
    using M = QHttpServerRequest::Method;
    switch (method) {
    case M::Get:
        return "GET";
    case M::Put:
        return "PUT";
    case M::Delete:
        return "DELETE";
    case M::Post:
        return "POST";
    case M::Head:
        return "HEAD";
    case M::Options:
        return "OPTIONS";
    case M::Patch:
        return "PATCH";
    default:
        return "OTHER";
    }
}

Json Request::json() const
{
    // The last argument turns exceptions off, so a handler has to test for a discarded value
    // instead of catching.
    return Json::parse(http.body().constData(), http.body().constData() + http.body().size(), nullptr, false);
}

Router::Router(QObject *parent)
    : QAbstractHttpServer(parent)
{
    // The server only upgrades connections while someone listens to this signal.
    connect(this, &QAbstractHttpServer::newWebSocketConnection, this, &Router::acceptWebSockets);
}

void Router::webSocketRoute(const QString &path, SocketHandler handler)
{
    m_socketRoutes.emplace_back(path, std::move(handler));
}

void Router::acceptWebSockets()
{
    // One signal may stand for several waiting connections, so the queue is emptied each time.
    while (hasPendingWebSocketConnections()) {
        std::unique_ptr<QWebSocket> socket = nextPendingWebSocketConnection();
        if (!socket)
            continue;
        const QString path = socket->requestUrl().path(QUrl::FullyEncoded);
        // Paths are compared in encoded form and without the query; when a path was registered
        // twice, the first handler gets the socket.
        auto it = std::find_if(
            m_socketRoutes.begin(), m_socketRoutes.end(), [&](const auto &r) { return r.first == path; });
        if (it == m_socketRoutes.end()) {
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("no such socket"));
            // Deletion waits for the event loop instead of destroying the socket right behind
            // close().
            socket.release()->deleteLater();
            continue;
        }
        it->second(std::move(socket));
    }
}

void Router::route(const QByteArray &method, const QString &pattern, Handler handler)
{
    // Only split, not decoded, while requests are matched by decoded segments: literal parts of a
    // pattern must be written in decoded form.
    m_routes.push_back({ method, pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts), std::move(handler) });
}

void Router::answer(const QString &path, int status, const QByteArray &body, const QByteArray &method, int times,
    const QList<std::pair<QByteArray, QByteArray>> &headers)
{
    // Added at the end, so an earlier answer for the same path and method goes first. One without
    // a limit hides this one until clearAnswers().
    m_answers.push_back({ path, method, status, body, times, headers });
}

void Router::hold(const QString &path, const QByteArray &method)
{
    m_holds.emplace_back(path, method);
}

void Router::release(const QString &path, int status, const QByteArray &body)
{
    // Lifts the holds on this path for all methods, including one placed several times.
    std::erase_if(m_holds, [&](const auto &h) { return h.first == path; });
    // Written by hand: the request was handled, unanswered, long ago.
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Held\r\n";
    if (!body.isEmpty())
        head += "Content-Type: application/json\r\n";
    // Written even for an empty body, so the client knows the response is complete and does not
    // wait for more.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    for (const Held &h : m_held)
        if (h.path == path && h.socket && h.socket->state() == QAbstractSocket::ConnectedState)
            h.socket->write(head + body);
    // Entries whose client hung up are removed too, though nothing was written for them.
    std::erase_if(m_held, [&](const Held &h) { return h.path == path; });
}

void Router::releaseNewest(const QString &path, int status, const QByteArray &body)
{
    // Held requests are appended as they arrive, so searching from the back finds the newest
    // first.
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it) {
        if (it->path != path)
            continue;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Held\r\n";
        if (!body.isEmpty())
            head += "Content-Type: application/json\r\n";
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
        // If the newest client is gone, its entry is still the one removed; the call does not move
        // on to an older request.
        if (it->socket && it->socket->state() == QAbstractSocket::ConnectedState)
            it->socket->write(head + body);
        // A reverse iterator's base() points one past its element. With a, b, c held and `it` at
        // c, it.base() is the end and std::next(it).base() is c itself.
        m_held.erase(std::next(it).base());
        return;
    }
}

void Router::dropAnswers(const QString &path, const QByteArray &method, int times)
{
    m_drops.push_back({ path, method, times });
}

bool Router::takeDrop(const QByteArray &method, const QString &path)
{
    for (auto it = m_drops.begin(); it != m_drops.end(); ++it) {
        if (it->path != path || (!it->method.isEmpty() && it->method != method))
            continue;
        // With `times` at 2, the first request leaves 1 and the second reaches 0 and removes the
        // entry.
        if (--it->remaining <= 0)
            m_drops.erase(it);
        return true;
    }
    return false;
}

int Router::held(const QString &path) const
{
    // Entries of clients that hung up stay in m_held until a release, so they are filtered out
    // here rather than counted.
    return int(std::count_if(m_held.begin(), m_held.end(), [&](const Held &h) {
        return h.path == path && h.socket && h.socket->state() == QAbstractSocket::ConnectedState;
    }));
}

std::optional<QHttpServerResponse> Router::cannedAnswer(const QByteArray &method, const QString &path)
{
    for (auto it = m_answers.begin(); it != m_answers.end(); ++it) {
        if (it->path != path || (!it->method.isEmpty() && it->method != method))
            continue;
        QHttpServerResponse response(it->body.isEmpty() ? QByteArray() : QByteArrayLiteral("application/json"),
            it->body, QHttpServerResponse::StatusCode(it->status));
        for (const auto &[name, value] : it->headers)
            response.setHeader(name, value);
        // The default of -1 is never counted down and stays. With 2, the first use leaves 1 and
        // the second removes the entry, after the response was built from it.
        if (it->remaining > 0 && --it->remaining == 0)
            m_answers.erase(it);
        return response;
    }
    return std::nullopt;
}

void Router::record(const QHttpServerRequest &request, const QByteArray &method, const QString &path)
{
    // Keeps the newest requests: at the limit, the oldest makes room, so an index into recorded()
    // can shift.
    if (m_recorded.size() >= maxRecorded)
        m_recorded.erase(m_recorded.begin());
    m_recorded.push_back({ method, path, request.body(), request.value("content-type"), request.value("authorization"),
        request.value("accept-language") });
}

bool Router::handleRequest(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Qt 6.4 shows a WebSocket upgrade here as well before it completes the
    // handshake itself: an answer written now would reach the client first.
    if (request.value("upgrade").compare("websocket", Qt::CaseInsensitive) == 0)
        return true;
    const QByteArray method = methodName(request.method());
    const QString path = request.url().path(QUrl::FullyEncoded);
    // Comes before the gates, so refused and held requests show up in the record as well.
    record(request, method, path);

    auto respond = [&](const QHttpServerResponse &response) {
        response.write(makeResponder(request, socket));
        return true;
    };
    const QByteArray authorization = request.value("authorization");
    // The scheme is compared case-sensitively, and the rest of the header after the space is the
    // token.
    const bool bearer = authorization.startsWith("Bearer ")
        && acceptsToken(QString::fromUtf8(authorization.mid(int(qstrlen("Bearer ")))));
    // With neither a token nor a check set, requests pass even without the header.
    const bool checked = !m_token.isEmpty() || m_tokenCheck;
    if (checked && !bearer && !isPublic(path))
        return respond(
            errorReply(QHttpServerResponse::StatusCode::Unauthorized, QStringLiteral("Please sign in again.")));
    // Tested before the prepared answers and the routes: a held request never reaches its handler,
    // and only release() or releaseNewest() supplies its response.
    const bool hold = std::any_of(m_holds.begin(), m_holds.end(),
        [&](const auto &h) { return h.first == path && (h.second.isEmpty() || h.second == method); });
    if (hold) {
        // The guarded pointer becomes null if the socket is deleted while the request waits.
        m_held.push_back({ path, QPointer<QTcpSocket>(socket) });
        return true;
    }
    // Returns before takeDrop(), so a prepared answer does not use up a drop.
    if (auto canned = cannedAnswer(method, path))
        return respond(*canned);

    // Refers to the request instead of copying it, so a handler must not keep this object beyond
    // its call.
    Request r { request, method, path, decodedSegments(path), {} };
    const bool drop = takeDrop(method, path);
    // The first registered match wins, so a route with a literal segment has to be added before
    // one with a placeholder in the same position.
    for (const auto &route : m_routes) {
        if (route.method != method || !matches(route.pattern, r.segments, &r.captures))
            continue;
        // Runs even when the answer will be dropped, so that the handler's changes take effect.
        QHttpServerResponse response = route.handler(r);
        if (!drop)
            return respond(response);
        // Queued, so the connection is cut from the event loop after this call has returned, not
        // in the middle of handling the request.
        QMetaObject::invokeMethod(socket, &QTcpSocket::disconnectFromHost, Qt::QueuedConnection);
        return true;
    }
    // A known path with another method ends here too, as 404 rather than 405.
    return respond(errorReply(QHttpServerResponse::StatusCode::NotFound, QStringLiteral("Not found")));
}

bool Router::acceptsToken(const QString &token) const
{
    // Without any check configured, every token is accepted, even an empty one.
    if (m_token.isEmpty() && !m_tokenCheck)
        return true;
    // Either source is enough. When only the check is set, the empty m_token must not count as a
    // match for an empty token.
    return (!m_token.isEmpty() && token == m_token) || (m_tokenCheck && m_tokenCheck(token));
}

bool Router::isPublic(const QString &path) const
{
    // The prefix must end at a boundary: "/v1" covers "/v1", "/v1/x" and "/v1:x", but not "/v10".
    for (const QString &prefix : m_publicPrefixes)
        if (path == prefix || path.startsWith(prefix + QLatin1Char('/')) || path.startsWith(prefix + QLatin1Char(':')))
            return true;
    return false;
}

void Router::missingHandler(const QHttpServerRequest &request, QTcpSocket *socket)
{
    // Gives the same reply as an unmatched route, for requests the server passes on as unhandled;
    // handleRequest() itself always returns true.
    errorReply(QHttpServerResponse::StatusCode::NotFound, QStringLiteral("Not found"))
        .write(makeResponder(request, socket));
}

} // namespace hvt::fake
