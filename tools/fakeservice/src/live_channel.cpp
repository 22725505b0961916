/*
 * Accepts family WebSockets from the router, keeps one record per open socket, and sends messages
 * to the records whose family matches a filter. A socket enters through accept, which checks the
 * refusing flag and the token; after that its signals lead to onText and onClosed, and onClosed
 * removes the record. The silent flag stops sends but not receiving, so texts are still logged
 * while it is set. The logs of accepted families and received texts are separate from the open
 * sockets and outlive a disconnect.
 */
#include "live_channel.h"

#include "router.h"

#include <QUrlQuery>

#include <algorithm>

namespace hvt::fake {

namespace {

// Bounds the log of received texts: with 2000 stored, the oldest goes before the next is added.
constexpr size_t maxReceived = 2000;

// Signals carry a plain string, so no family and an empty family look the same to a listener.
QString familyName(const std::optional<QString> &family)
{
    return family.value_or(QString());
}

} // namespace

LiveChannel::LiveChannel(Router &router, QObject *parent)
    : QObject(parent)
    , m_router(router)
{
    router.webSocketRoute(
        QStringLiteral("/v1/family/ws"), [this](std::unique_ptr<QWebSocket> socket) { accept(std::move(socket)); });
}

LiveChannel::~LiveChannel()
{
    // The sockets are destroyed after this body, and closing them could emit disconnected. Without
    // this step onClosed could run while m_peers is being torn down.
    for (auto &p : m_peers)
        p->socket->disconnect(this);
}

bool LiveChannel::sameFamily(const std::optional<QString> &filter, const std::optional<QString> &family)
{
    // No filter matches only sockets without a family, not all of them; a named filter matches
    // that exact name.
    return filter == QLatin1String("*") || filter == family;
}

void LiveChannel::accept(std::unique_ptr<QWebSocket> socket)
{
    const QUrlQuery query(socket->requestUrl());
    const QString token = query.queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    // Refusing is tested first, so a valid token is also turned away with "unavailable".
    if (m_refusing || !m_router.acceptsToken(token)) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
            m_refusing ? QStringLiteral("unavailable") : QStringLiteral("unauthorized"));
        // Ownership goes to the event loop, so the socket is not destroyed inside this call, right
        // after close.
        socket.release()->deleteLater();
        return;
    }
    auto peer = std::make_unique<Peer>();
    // Tells a missing family from an empty one: "?family=" stores an empty string, which the
    // default filter does not match.
    if (query.hasQueryItem(QStringLiteral("family")))
        peer->family = query.queryItemValue(QStringLiteral("family"), QUrl::FullyDecoded);
    peer->installedSig
        = query.queryItemValue(QStringLiteral("caps")).split(QLatin1Char(',')).contains(QStringLiteral("installedSig"));
    // Taken before the move; the handlers use this pointer as the key to find their record.
    QWebSocket *raw = socket.get();
    peer->socket = std::move(socket);
    connect(raw, &QWebSocket::textMessageReceived, this, [this, raw](const QString &text) { onText(raw, text); });
    connect(raw, &QWebSocket::disconnected, this, [this, raw] { onClosed(raw); });
    m_accepted.push_back(peer->family);
    // Read before the record is moved into the list, as peer is null afterwards.
    const QString family = familyName(peer->family);
    m_peers.push_back(std::move(peer));
    // Emitted once the record is stored, so a listener can push to the new socket at once.
    Q_EMIT socketOpened(family);
}

void LiveChannel::onText(QWebSocket *socket, const QString &text)
{
    auto it = std::find_if(m_peers.begin(), m_peers.end(), [&](const auto &p) { return p->socket.get() == socket; });
    if (it == m_peers.end())
        return;
    if (m_received.size() >= maxReceived)
        m_received.erase(m_received.begin());
    // Logged before the ping check, so pings are kept too, even when silent.
    m_received.emplace_back((*it)->family, text);
    if (text == QLatin1String("ping") && !m_silent)
        socket->sendTextMessage(QStringLiteral("pong"));
    Q_EMIT textReceived(text, familyName((*it)->family));
}

void LiveChannel::onClosed(QWebSocket *socket)
{
    auto it = std::find_if(m_peers.begin(), m_peers.end(), [&](const auto &p) { return p->socket.get() == socket; });
    if (it == m_peers.end())
        return;
    // Copied because the erase below destroys the record that holds it.
    const QString family = familyName((*it)->family);
    (*it)->socket->disconnect(this);
    (*it)->socket.release()->deleteLater(); // we are inside its signal
    m_peers.erase(it);
    Q_EMIT socketClosed(family);
}

void LiveChannel::push(const Json &message, const std::optional<QString> &family)
{
    pushText(QString::fromUtf8(json::dump(message)), family);
}

void LiveChannel::pushText(const QString &text, const std::optional<QString> &family)
{
    if (m_silent)
        return;
    for (auto &p : m_peers)
        if (sameFamily(family, p->family))
            p->socket->sendTextMessage(text);
}

void LiveChannel::pushStatus(
    const QString &deviceId, const Json &status, bool listChanged, const std::optional<QString> &family)
{
    if (m_silent)
        return;
    const Json full { { "t", "status" }, { "deviceId", json::str(deviceId) }, { "status", status } };
    Json shortStatus = status;
    // The list is left out only if it is unchanged and a non-null signature stands in for it;
    // otherwise both texts are equal.
    if (!listChanged && shortStatus.contains("installedSig") && !shortStatus["installedSig"].is_null())
        shortStatus.erase("installedApps");
    const QString fullText = QString::fromUtf8(json::dump(full));
    const QString shortText = QString::fromUtf8(
        json::dump(Json { { "t", "status" }, { "deviceId", json::str(deviceId) }, { "status", shortStatus } }));
    for (auto &p : m_peers)
        if (sameFamily(family, p->family))
            p->socket->sendTextMessage(p->installedSig ? shortText : fullText);
}

int LiveChannel::openSockets(const std::optional<QString> &family) const
{
    return int(
        std::count_if(m_peers.begin(), m_peers.end(), [&](const auto &p) { return sameFamily(family, p->family); }));
}

int LiveChannel::acceptedCount(const std::optional<QString> &family) const
{
    return int(
        std::count_if(m_accepted.begin(), m_accepted.end(), [&](const auto &f) { return sameFamily(family, f); }));
}

void LiveChannel::drop(const std::optional<QString> &family)
{
    // abort can emit disconnected at once, and onClosed then erases from m_peers. Collecting the
    // pointers first keeps that from breaking the loop over the records.
    std::vector<QWebSocket *> cut;
    for (auto &p : m_peers)
        if (sameFamily(family, p->family))
            cut.push_back(p->socket.get());
    for (QWebSocket *s : cut)
        s->abort(); // disconnected follows and removes the peer
}

QStringList LiveChannel::received(const std::optional<QString> &family) const
{
    QStringList out;
    for (const auto &[f, text] : m_received)
        if (sameFamily(family, f))
            out.append(text);
    return out;
}

void LiveChannel::clearReceived()
{
    m_received.clear();
}

} // namespace hvt::fake
