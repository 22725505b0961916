#include "media/ice_config.h"

#include "build_config.h"

#include <QUrl>

#include <atomic>

namespace hvt::media {

namespace {

std::atomic<bool> pinnedToLoopback { false };

struct ParsedUrl {
    QString scheme;
    QString host; // IPv6 in brackets
    int port = -1;
    QString transport;
};

// "stun:host:port", "turn:[::1]:3478?transport=tcp": not hierarchical URLs, so
// QUrl does not read them.
std::optional<ParsedUrl> parseIceUrl(const QString &text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    ParsedUrl url;
    url.scheme = text.left(colon).toLower();
    QString rest = text.mid(colon + 1);
    const qsizetype query = rest.indexOf(QLatin1Char('?'));
    if (query >= 0) {
        const QString q = rest.mid(query + 1);
        rest = rest.left(query);
        for (const QString &pair : q.split(QLatin1Char('&'))) {
            if (pair.startsWith(QLatin1String("transport=")))
                url.transport = pair.mid(10).toLower();
        }
    }
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    qsizetype portAt = -1;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return std::nullopt;
        url.host = rest.left(close + 1);
        if (close + 1 < rest.size()) {
            if (rest.at(close + 1) != QLatin1Char(':'))
                return std::nullopt;
            portAt = close + 2;
        }
    } else {
        const qsizetype c = rest.lastIndexOf(QLatin1Char(':'));
        url.host = c < 0 ? rest : rest.left(c);
        if (c >= 0)
            portAt = c + 1;
    }
    if (portAt >= 0) {
        bool ok = false;
        url.port = rest.mid(portAt).toInt(&ok);
        if (!ok || url.port <= 0 || url.port > 65535)
            return std::nullopt;
    }
    if (url.host.isEmpty() || url.host.contains(QLatin1Char('@')) || url.host.contains(QLatin1Char('/')))
        return std::nullopt;
    return url;
}

QString userInfoPart(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

std::optional<QList<IceServer>> iceServersFromRelay(const Json *ice)
{
    if (!ice || !ice->is_array())
        return std::nullopt;
    QList<IceServer> out;
    for (const Json &entry : *ice) {
        if (!entry.is_object())
            continue;
        IceServer server;
        if (const Json *urls = json::member(entry, "urls")) {
            if (urls->is_string())
                server.urls.append(json::toQString(urls->get<std::string>()));
            else if (urls->is_array())
                for (const Json &u : *urls)
                    if (u.is_string())
                        server.urls.append(json::toQString(u.get<std::string>()));
        }
        if (server.urls.isEmpty())
            continue;
        server.username = json::optText(entry, "username").value_or(QString());
        server.credential = json::optText(entry, "credential").value_or(QString());
        out.append(server);
    }
    return out;
}

QList<IceServer> effectiveIceServers(const std::optional<QList<IceServer>> &fromRelay)
{
    if (fromRelay)
        return *fromRelay;
    const QString fallback = QString::fromUtf8(config::defaultStunUrl);
    if (fallback.isEmpty())
        return {};
    return { IceServer { { fallback }, {}, {} } };
}

WebrtcbinIce toWebrtcbin(const QList<IceServer> &servers)
{
    WebrtcbinIce out;
    for (const IceServer &server : servers) {
        for (const QString &text : server.urls) {
            const auto url = parseIceUrl(text);
            if (!url)
                continue;
            if (url->scheme == QLatin1String("stun")) {
                if (out.stunServer.isEmpty())
                    out.stunServer = QStringLiteral("stun://") + url->host + QLatin1Char(':')
                        + QString::number(url->port > 0 ? url->port : 3478);
            } else if (url->scheme == QLatin1String("turn") || url->scheme == QLatin1String("turns")) {
                // webrtcbin refuses a TURN server without both halves of the login.
                if (server.username.isEmpty() || server.credential.isEmpty())
                    continue;
                const bool tls = url->scheme == QLatin1String("turns");
                // Concatenated, not QString::arg: a percent-encoded login holds "%4"-like text.
                QString uri = url->scheme + QStringLiteral("://") + userInfoPart(server.username) + QLatin1Char(':')
                    + userInfoPart(server.credential) + QLatin1Char('@') + url->host + QLatin1Char(':')
                    + QString::number(url->port > 0 ? url->port : (tls ? 5349 : 3478));
                if (url->transport == QLatin1String("udp") || url->transport == QLatin1String("tcp"))
                    uri += QStringLiteral("?transport=") + url->transport;
                if (!out.turnServers.contains(uri))
                    out.turnServers.append(uri);
            }
        }
    }
    return out;
}

void setLoopbackOnly(bool pinned)
{
    pinnedToLoopback = pinned;
}

bool loopbackOnly()
{
    return pinnedToLoopback;
}

} // namespace hvt::media
