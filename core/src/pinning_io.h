#pragma once

// TLS settings for connections: the pinned one (only the built-in roots) or
// the system's trust, chosen once when a client is made.

#include <QNetworkRequest>
#include <QSslConfiguration>

class QSslSocket;

namespace hvt {

// The trust of one client. Pinned clients stay pinned for their whole life,
// even past pinningExpires. Give each client its own QNetworkAccessManager:
// a manager may reuse a connection whose certificate was checked under
// another client's trust.
class HttpClient {
public:
    bool isPinned() const { return m_pinned; }
    const QSslConfiguration &sslConfiguration() const { return m_ssl; }

    // A request for `url` that carries this client's trust (for a WebSocket,
    // pass sslConfiguration() to QWebSocket::setSslConfiguration).
    QNetworkRequest request(const QUrl &url) const;
    void applyTo(QNetworkRequest &request) const;
    void applyTo(QSslSocket &socket) const;

private:
    friend HttpClient pinnedHttpClient();
    friend HttpClient systemHttpClient();
    HttpClient(bool pinned, QSslConfiguration ssl);

    bool m_pinned = false;
    QSslConfiguration m_ssl;
};

// Trusts the certificates of pinnedRootBundle() and nothing else; made on the
// first call, the same object afterwards.
const QSslConfiguration &pinnedSecurityContext();

HttpClient pinnedHttpClient();
// The platform's default trust, as it stands when the client is made.
HttpClient systemHttpClient();

// pinnedHttpClient() when shouldPin(url, now), else systemHttpClient().
HttpClient httpClientFor(const QUrl &url, const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace hvt
