#include "net/live_socket.h"

#include "pinning_io.h"
#include "service_limits.h"

#include <QTimer>
#include <QWebSocket>

#include <atomic>

namespace hvt {

namespace {

std::atomic<quint64> nextSerial { 1 };

// A frame's head at its longest: two bytes, a length of eight, a mask of four.
constexpr qint64 frameHeadBytes = 14;

class WebSocketChannel final : public LiveSocket {
public:
    explicit WebSocketChannel(const QUrl &url)
    {
        connect(&m_socket, &QWebSocket::connected, this, [this] { markReady(); });
        connect(&m_socket, &QWebSocket::disconnected, this, [this] { finish(); });
        connect(&m_socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this] { finish(); });
        connect(&m_socket, &QWebSocket::textMessageReceived, this, &LiveSocket::textReceived);
        // A larger message closes the connection before it is read.
        m_socket.setMaxAllowedIncomingMessageSize(quint64(limits::liveMessageBytes));
        m_socket.setMaxAllowedIncomingFrameSize(quint64(limits::liveMessageBytes));
        // The socket takes in no more than one whole message at a time: a
        // frame is decoded once all of it is in, and every frame in is decoded
        // in one go. Unbounded, a burst of large messages that came while the
        // thread was busy was decoded in one stretch (40 of 3.9 MB: half a
        // second); bounded, one a turn of the loop.
        m_socket.setReadBufferSize(limits::liveMessageBytes + frameHeadBytes);
#ifndef QT_NO_SSL
        if (url.scheme() == QLatin1String("wss"))
            m_socket.setSslConfiguration(httpClientFor(url).sslConfiguration());
#endif
        m_socket.open(url);
    }
    ~WebSocketChannel() override
    {
        m_socket.disconnect(this);
        m_socket.abort();
    }

    bool sendText(const QString &text) override
    {
        if (m_socket.state() != QAbstractSocket::ConnectedState)
            return false;
        return m_socket.sendTextMessage(text) > 0 || text.isEmpty();
    }
    void close() override
    {
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            finish();
        else
            m_socket.close();
    }

private:
    // A failed connect reports both an error and a disconnect; the stream ends once.
    void finish()
    {
        if (readiness() == Readiness::pending)
            markFailed();
        markEnded();
    }

    QWebSocket m_socket;
};

} // namespace

LiveSocket::LiveSocket()
    : m_serial(nextSerial++)
{
}

LiveSocket::~LiveSocket() = default;

void LiveSocket::markReady()
{
    if (m_readiness != Readiness::pending)
        return;
    m_readiness = Readiness::ready;
    Q_EMIT readinessChanged();
}

void LiveSocket::markFailed()
{
    if (m_readiness != Readiness::pending)
        return;
    m_readiness = Readiness::failed;
    Q_EMIT readinessChanged();
}

void LiveSocket::markEnded()
{
    if (m_ended)
        return;
    m_ended = true;
    Q_EMIT ended();
}

void LiveSocketCloser::operator()(LiveSocket *socket) const
{
    if (!socket)
        return;
    // Waiters on readiness still learn that the socket is gone; the store's
    // own listeners were cut before, so no drop or reconnect follows.
    socket->close();
    if (socket->isEnded()) {
        socket->deleteLater();
        return;
    }
    // Give the close frame a moment to leave before the connection is cut.
    QObject::connect(socket, &LiveSocket::ended, socket, &QObject::deleteLater);
    QTimer::singleShot(2000, socket, &QObject::deleteLater);
}

LiveSocketPtr connectServerSocket(const QUrl &url)
{
    return LiveSocketPtr(new WebSocketChannel(url));
}

} // namespace hvt
