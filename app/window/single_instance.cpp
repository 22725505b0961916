#include "window/single_instance.h"

#include "build_config.h"

#include <QDir>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace hvt {

namespace {

constexpr int connectWaitMs = 1000;
constexpr QByteArrayView showRequest = "show\n";

} // namespace

QString SingleInstance::identifier()
{
    const QString bundle = QString::fromUtf8(config::bundleId);
    return bundle.isEmpty() ? QStringLiteral("vn.orbinet") : bundle;
}

QString SingleInstance::showName()
{
    return identifier() + QStringLiteral(".show");
}

#ifndef Q_OS_MACOS

struct SingleInstance::Native { };

SingleInstance::SingleInstance(QString name, QObject *parent)
    : QObject(parent)
    , m_name(std::move(name))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() const
{
    // The runtime folder is the user's own (0700): no other user can take the
    // name first or reach the socket.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QLatin1Char('/') + m_name;
}

SingleInstance::Claim SingleInstance::claim()
{
    const QString path = socketPath();
    // Two copies started together must not both decide they are first.
    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(10'000);
    lock.tryLock(5000);

    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(connectWaitMs)) {
        probe.write(showRequest.data(), showRequest.size());
        probe.waitForBytesWritten(connectWaitMs);
        probe.disconnectFromServer();
        return Claim::otherNotified;
    }

    // Nobody answers: a socket left by a copy that crashed goes.
    QLocalServer::removeServer(path);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::onConnection);
    m_server->listen(path);
    return Claim::first;
}

void SingleInstance::onConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto read = [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > 64)
                    socket->disconnectFromServer();
                return;
            }
            // Only the one request is known; anything else is dropped.
            if (socket->readLine(64) == QByteArray(showRequest.data(), showRequest.size()))
                Q_EMIT showRequested();
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        if (socket->bytesAvailable() > 0)
            read();
    }
}

#endif

} // namespace hvt
