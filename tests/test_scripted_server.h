#pragma once

// A raw HTTP/1.1 server on 127.0.0.1 whose replies go wrong on purpose: held
// for ever or for a while, dropped once the request is in, cut short, or larger
// than any client should take. It counts the requests that
// reached it, so a test sees whether the client sent one twice.

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <vector>

namespace hvt::testing {

class ScriptedServer : public QObject {
public:
    enum class Reply {
        answer, // `status` and `body`
        hold, // nothing, the connection stays open
        drop, // the connection closes once the request is in
        partial, // the head announces `body`'s length and half of it comes
        oversized, // a head announcing `bigBytes` of body, which then flows
        oversizedUnannounced, // the same without a length: the body ends with the connection
        delay, // nothing until answerHeld()
    };
    struct Received {
        QByteArray method;
        QByteArray path;
        QByteArray body;
    };

    ScriptedServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            }
        });
    }
    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort())); }

    // Answers the requests held by `delay` with `status` and `body`.
    void answerHeld()
    {
        for (const auto &socket : std::as_const(m_delayed))
            if (socket)
                socket->write(head() + body);
        m_delayed.clear();
    }

    Reply reply = Reply::answer;
    int status = 200;
    QByteArray body;
    qint64 bigBytes = 17 * 1024 * 1024;
    std::vector<Received> requests;

private:
    void read(QTcpSocket *socket)
    {
        QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0) {
            socket->setProperty("buffer", buffer);
            return;
        }
        const QByteArray head = buffer.left(headEnd);
        qsizetype length = 0;
        for (const QByteArray &line : head.split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < headEnd + 4 + length) {
            socket->setProperty("buffer", buffer);
            return;
        }
        socket->setProperty("buffer", buffer.mid(headEnd + 4 + length));
        const QList<QByteArray> first = head.left(head.indexOf("\r\n")).split(' ');
        requests.push_back({ first.value(0), first.value(1), buffer.mid(headEnd + 4, length) });
        respond(socket);
    }

    QByteArray head() const
    {
        return "HTTP/1.1 " + QByteArray::number(status)
            + " Scripted\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    }

    void respond(QTcpSocket *socket)
    {
        const QByteArray statusLine = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\n";
        switch (reply) {
        case Reply::answer:
            socket->write(head() + body);
            return;
        case Reply::hold:
            return;
        case Reply::drop:
            socket->disconnectFromHost();
            return;
        case Reply::partial:
            socket->write(head() + body.left(body.size() / 2));
            socket->disconnectFromHost();
            return;
        case Reply::oversized:
        case Reply::oversizedUnannounced: {
            const bool announced = reply == Reply::oversized;
            socket->write(statusLine
                + (announced ? "Content-Length: " + QByteArray::number(bigBytes) : QByteArray("Connection: close"))
                + "\r\n\r\n");
            // Written as the client takes it, as a server that streams would.
            auto written = std::make_shared<qint64>(0);
            const QByteArray chunk(256 * 1024, ' ');
            auto more = [socket, written, chunk, total = bigBytes] {
                while (*written < total && socket->bytesToWrite() < 4 * chunk.size()) {
                    socket->write(chunk);
                    *written += chunk.size();
                }
                if (*written >= total)
                    socket->disconnectFromHost();
            };
            connect(socket, &QTcpSocket::bytesWritten, socket, more);
            more();
            return;
        }
        case Reply::delay:
            m_delayed.append(socket);
            return;
        }
    }

    QTcpServer m_server;
    QList<QPointer<QTcpSocket>> m_delayed;
};

} // namespace hvt::testing
