#pragma once

// One WebSocket of the live channel as the family store sees it: it becomes
// ready or fails, delivers text frames, and ends once. Tests put a fake in its
// place behind the same interface.

#include <QObject>
#include <QString>
#include <QUrl>

#include <memory>

class QWebSocket;

namespace hvt {

class LiveSocket : public QObject {
    Q_OBJECT
public:
    enum class Readiness { pending, ready, failed };

    ~LiveSocket() override;

    Readiness readiness() const { return m_readiness; }
    bool isEnded() const { return m_ended; }
    // Distinguishes sockets even when a later one reuses a freed address.
    quint64 serial() const { return m_serial; }

    // False when the frame could not be handed to the connection.
    virtual bool sendText(const QString &text) = 0;
    // Closes the connection; `ended` follows unless the socket already ended.
    virtual void close() = 0;

Q_SIGNALS:
    // The ready signal completed or failed (readiness() tells which); at most once.
    void readinessChanged();
    void textReceived(const QString &text);
    // The end of the stream, after a close, a drop or a failed connect; at most once.
    void ended();

protected:
    LiveSocket();
    void markReady();
    void markFailed();
    void markEnded();

private:
    Readiness m_readiness = Readiness::pending;
    bool m_ended = false;
    quint64 m_serial;
};

// Closes the socket without letting its end reach anyone, and deletes it on a
// later turn (it may be in the middle of emitting).
struct LiveSocketCloser {
    void operator()(LiveSocket *socket) const;
};
using LiveSocketPtr = std::unique_ptr<LiveSocket, LiveSocketCloser>;

// A real WebSocket to `url`, opened at once. wss addresses get the TLS trust
// that pinning chooses for their host. No subprotocol, no extra header and no
// protocol-level ping: liveness is the store's heartbeat, and the store gives
// the connect its time limit. A message larger than limits::liveMessageBytes
// ends the connection.
LiveSocketPtr connectServerSocket(const QUrl &url);

} // namespace hvt
