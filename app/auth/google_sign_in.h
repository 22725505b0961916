#pragma once

// Google sign-in on the desktop, as a native app does it: the consent page in
// the user's browser, the answer on a short-lived HTTP server on the loopback
// interface, PKCE (S256) to prove the request, the code exchanged for tokens,
// and a Google credential for the identity service. The browser tab shows a
// small result page in the user's language.

#include "auth/identity_client.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QUrl>

#include <deque>
#include <functional>
#include <optional>

class QTcpSocket;

namespace hvt {

struct DesktopSignInTexts {
    QString lang;
    bool rtl = false;
    QString okTitle, okBody;
    QString failTitle, failBody;
    QString hint;
};

// `n` secure random bytes in base64url without "=".
QString randomUrlSafe(int n);
// base64url of the SHA-256 of the verifier's ASCII bytes, without "=".
QString codeChallengeFor(const QString &verifier);

// The result page (UTF-8 HTML); every text from `texts` is escaped.
QString desktopSignInPage(bool ok, const DesktopSignInTexts &texts);

// The loopback server: 127.0.0.1 on a port the system picks. It reads each
// connection's request head and queues the requests in arrival order; closing
// it (or destroying it) drops every open connection.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    struct Request {
        QPointer<QTcpSocket> socket;
        QUrl target; // path and query as the browser sent them
    };

    explicit LoopbackServer(QObject *parent = nullptr);
    ~LoopbackServer() override;

    bool listen();
    quint16 port() const;
    // "http://127.0.0.1:<port>": no path, no trailing slash.
    QString redirectUri() const;

    // The next request, or none when `idleMs` pass without one.
    QCoro::Task<std::optional<Request>> nextRequest(int idleMs);
    // Answers and closes; waits until the bytes are sent (or the peer left).
    QCoro::Task<void> respond(Request request, int status, QByteArray contentType, QByteArray body,
        QList<std::pair<QByteArray, QByteArray>> headers = {});
    void close();

Q_SIGNALS:
    void requestQueued();

private:
    void accept();
    void readHead(QTcpSocket *socket);

    QTcpServer m_server;
    std::deque<Request> m_queue;
};

// Serves the server until the request that carries `state` arrives; answers
// others with 404. The code of that request (none when it has none), or none
// when `idleMs` pass without any request.
QCoro::Task<std::optional<QString>> waitForGoogleRedirect(LoopbackServer &server, QString state,
    DesktopSignInTexts texts, int idleMs = 180'000, std::function<void()> bringToFront = {});

struct GoogleSignInOptions {
    // Opens the consent page; false when no browser could be opened.
    std::function<bool(const QUrl &)> openBrowser;
    std::function<void()> bringToFront;
    int idleMs = 180'000;
};

// Runs the whole flow. Fails with AuthException "web-context-canceled" (no
// browser), "canceled" (no code came back), "invalid-credential" (the exchange
// was refused) or the identity service's own code, with an ordinary error for
// network, server-socket and reply-format problems, and with Cancelled when
// the identity client goes meanwhile.
QCoro::Task<AuthUser> desktopGoogleSignIn(
    IdentityClient &identity, DesktopSignInTexts texts, GoogleSignInOptions options = {});

} // namespace hvt
