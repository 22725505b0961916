// The family store's live channel: one main socket for the user's own family
// and one per shared family, kept alive by a heartbeat, revived after silence
// or sleep, and reconnected with a growing delay.

#include "liveness.h"
#include "net/api.h"
#include "net/family_store.h"
#include "net/ready_wait.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace hvt {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

const QString pingText = QStringLiteral("ping");

qint64 msBetween(const Instant &earlier, const Instant &later)
{
    return later.msecsSinceEpoch() - earlier.msecsSinceEpoch();
}

} // namespace

LiveSocket *FamilyStore::sharedSocket(const QString &familyId) const
{
    const auto it = m_sharedLinks.find(familyId);
    return it == m_sharedLinks.end() ? nullptr : it->second.socket.get();
}

QStringList FamilyStore::sharedSocketFamilies() const
{
    QStringList out;
    for (const auto &[id, link] : m_sharedLinks)
        out.append(id);
    return out;
}

std::optional<Instant> FamilyStore::sharedLastMessageAt(const QString &familyId) const
{
    const auto it = m_sharedLinks.find(familyId);
    return it == m_sharedLinks.end() ? std::nullopt : it->second.lastMessageAt;
}

// --- main socket -----------------------------------------------------------------

QCoro::Task<void> FamilyStore::connectLive()
{
    if (m_liveSocket || m_disposed)
        co_return;
    QPointer<FamilyStore> self(this);
    QUrl url;
    try {
        url = co_await m_api.liveChannelUrl();
    } catch (const std::exception &) {
        if (self)
            dropLive(0);
        co_return;
    }
    // Another connect may have recorded its socket while this one waited for
    // the token: one socket per family, so this one opens none.
    if (!self || m_disposed || m_liveSocket)
        co_return;
    m_liveSocket = m_api.connectSocket(url);
    m_lastMessageAt = m_clock.now();
    LiveSocket *socket = m_liveSocket.get();
    listenLive(socket);
    startHeartbeat(socket->serial());
    m_connectLimit = limitConnect(socket, [this](quint64 serial) { dropLive(serial); });
    auto whenReady = [this] {
        m_connectLimit.reset();
        m_backoffSeconds = firstBackoffSeconds;
        setOffline(false);
    };
    if (socket->readiness() == LiveSocket::Readiness::ready)
        whenReady();
    else
        connect(socket, &LiveSocket::readinessChanged, this, [socket, whenReady] {
            if (socket->readiness() == LiveSocket::Readiness::ready)
                whenReady();
        });
    if (socket->isEnded())
        dropLive(socket->serial());
}

void FamilyStore::startConnectLive()
{
    connectLive();
}

void FamilyStore::listenLive(LiveSocket *socket)
{
    const quint64 serial = socket->serial();
    connect(socket, &LiveSocket::textReceived, this, [this](const QString &text) {
        m_lastMessageAt = m_clock.now();
        receive(text, std::nullopt);
    });
    connect(socket, &LiveSocket::ended, this, [this, serial] { dropLive(serial); });
}

void FamilyStore::dropLive(quint64 socketSerial, bool quick)
{
    if (socketSerial && m_liveSocket && m_liveSocket->serial() != socketSerial)
        return; // about an older socket
    if (m_liveSocket)
        m_liveSocket->disconnect(this);
    m_heartbeat.reset();
    m_connectLimit.reset();
    m_liveSocket.reset();
    if (quick)
        m_backoffSeconds = firstBackoffSeconds;
    if (m_disposed)
        return;
    setOffline(true); // a listener may dispose the store
    if (m_reconnectPending || m_disposed)
        return;
    m_reconnectPending = true;
    const int delay = m_backoffSeconds;
    m_backoffSeconds = std::clamp(delay * 2, firstBackoffSeconds, maxBackoffSeconds);
    m_reconnectTimer = m_clock.singleShot(qint64(delay) * 1000, [this] {
        m_reconnectPending = false;
        if (hasListeners())
            startLoad();
    });
}

void FamilyStore::retryNow()
{
    if (m_disposed || !offline())
        return;
    m_reconnectTimer.reset();
    m_reconnectPending = false;
    closeLive();
    startLoad(); // the family, then the channel
}

void FamilyStore::setOffline(bool offline)
{
    if (offline == this->offline())
        return;
    if (offline) {
        m_offlineSince = m_clock.now();
        m_reloadWhenBack = true;
        watchForWake();
    } else {
        m_offlineSince.reset();
        m_wakeWatch.reset();
    }
    notify(StoreChange::family(ChangeArea::connection));
    // Back on a socket opened without a load (a send while offline): what
    // changed meanwhile came on no channel, so read the family once.
    if (!offline && m_reloadWhenBack && !m_disposed) {
        m_reloadWhenBack = false;
        startLoad();
    }
}

// The reconnect delay runs on a timer that stands still while the machine
// sleeps; the wall clock does not, so a jump in it retries at once.
void FamilyStore::watchForWake()
{
    m_wakeLastTick = m_clock.now();
    m_wakeWatch = m_clock.createTimer();
    m_wakeWatch->setSingleShot(false);
    m_wakeWatch->setCallback([this] {
        const Instant now = m_clock.now();
        const bool slept = msBetween(m_wakeLastTick, now) > sleepGapMs;
        m_wakeLastTick = now;
        if (slept)
            retryNow();
    });
    m_wakeWatch->start(heartbeatMs);
}

void FamilyStore::closeLive()
{
    if (m_liveSocket)
        m_liveSocket->disconnect(this);
    m_heartbeat.reset();
    m_connectLimit.reset();
    m_backoffSeconds = firstBackoffSeconds;
    m_liveSocket.reset();
}

std::unique_ptr<Timer> FamilyStore::limitConnect(LiveSocket *socket, std::function<void(quint64 serial)> giveUp)
{
    if (socket->readiness() != LiveSocket::Readiness::pending)
        return nullptr;
    QPointer<LiveSocket> watched(socket);
    const quint64 serial = socket->serial();
    return m_clock.singleShot(connectLimitMs, [watched, serial, giveUp = std::move(giveUp)] {
        if (!watched || watched->readiness() != LiveSocket::Readiness::pending)
            return;
        qCWarning(lcStore, "a live socket did not connect in time: given up");
        giveUp(serial);
    });
}

void FamilyStore::startHeartbeat(quint64 socketSerial)
{
    m_heartbeat = std::make_unique<Heartbeat>();
    m_heartbeat->socketSerial = socketSerial;
    m_heartbeat->lastTick = m_clock.now();
    m_heartbeat->timer = m_clock.createTimer();
    m_heartbeat->timer->setSingleShot(false);
    m_heartbeat->timer->setCallback([this] { heartbeatTick(); });
    m_heartbeat->timer->start(heartbeatMs);
}

void FamilyStore::heartbeatTick()
{
    Heartbeat &beat = *m_heartbeat;
    const quint64 serial = beat.socketSerial;
    if (!m_liveSocket || m_liveSocket->serial() != serial)
        return;
    const Instant now = m_clock.now();
    const bool slept = msBetween(beat.lastTick, now) > sleepGapMs;
    beat.lastTick = now;
    if (slept || msBetween(m_lastMessageAt, now) > silenceMs) {
        reviveNow(); // closes the socket and with it this heartbeat
        return;
    }
    if (++beat.ticks % 2 == 0) {
        notify(StoreChange::family(ChangeArea::clock)); // online states age: let the views redraw every 50 s
        // A listener may have disposed the store or replaced the socket.
        if (!m_liveSocket || m_liveSocket->serial() != serial)
            return;
    }
    if (!m_liveSocket->sendText(pingText))
        dropLive(serial, true); // this heartbeat is gone from here on
    pingShared();
}

void FamilyStore::pingShared()
{
    const Instant now = m_clock.now();
    bool dropped = false;
    for (const QString &familyId : sharedSocketFamilies()) {
        auto it = m_sharedLinks.find(familyId);
        const Instant last = it->second.lastMessageAt.value_or(now);
        if (msBetween(last, now) <= silenceMs && it->second.socket->sendText(pingText))
            continue;
        dropShared(familyId);
        dropped = true;
    }
    if (dropped)
        startLoad(); // its end reopens the sockets of the families still shared
    for (auto &[id, link] : m_sharedLinks)
        link.socket->sendText(pingText);
}

QCoro::Task<void> FamilyStore::reviveNow()
{
    if (m_reviving)
        co_return;
    QPointer<FamilyStore> self(this);
    m_reviving = true;
    closeLive();
    dropAllShared();
    // The channel went quiet or the machine slept: until a new socket is
    // ready nothing shown is known to be current.
    setOffline(true); // a listener may dispose the store
    if (!self || m_disposed)
        co_return;
    co_await load();
    if (self)
        m_reviving = false;
}

QCoro::Task<void> FamilyStore::refreshOnResume()
{
    if (offline()) {
        retryNow();
        co_return;
    }
    if (m_liveSocket && msBetween(m_lastMessageAt, m_clock.now()) > staleMs)
        co_await reviveNow();
    else
        co_await load();
}

// --- shared sockets ------------------------------------------------------------------

void FamilyStore::syncSharedLive()
{
    TextSet ids;
    for (const auto &f : m_shared)
        ids.insert(f.familyId);
    for (const QString &familyId : sharedSocketFamilies())
        if (!ids.contains(familyId))
            dropShared(familyId);
    for (const QString &familyId : ids)
        if (!m_sharedLinks.contains(familyId))
            startConnectShared(familyId);
}

QCoro::Task<void> FamilyStore::connectShared(QString familyId)
{
    QPointer<FamilyStore> self(this);
    QUrl url;
    try {
        url = co_await m_api.liveChannelUrl(familyId);
    } catch (const std::exception &) {
        if (self)
            sharedLost(familyId, 0);
        co_return;
    }
    if (!self || m_disposed || m_sharedLinks.contains(familyId))
        co_return; // an overlapping connect already opened this family's socket
    SharedLink &link = m_sharedLinks[familyId];
    link.socket = m_api.connectSocket(url);
    link.lastMessageAt = m_clock.now();
    LiveSocket *socket = link.socket.get();
    const quint64 serial = socket->serial();
    link.connectLimit = limitConnect(socket, [this, familyId](quint64 given) { sharedLost(familyId, given); });
    connect(socket, &LiveSocket::textReceived, this, [this, familyId](const QString &text) {
        if (auto it = m_sharedLinks.find(familyId); it != m_sharedLinks.end())
            it->second.lastMessageAt = m_clock.now();
        receive(text, familyId);
    });
    connect(socket, &LiveSocket::ended, this, [this, familyId, serial] { sharedLost(familyId, serial); });
    if (socket->isEnded())
        sharedLost(familyId, serial);
}

void FamilyStore::startConnectShared(const QString &familyId)
{
    connectShared(familyId);
}

void FamilyStore::sharedLost(const QString &familyId, quint64 socketSerial)
{
    LiveSocket *current = sharedSocket(familyId);
    if (socketSerial && (!current || current->serial() != socketSerial))
        return; // the end of an older socket of that family
    dropShared(familyId);
    if (m_disposed)
        return;
    m_sharedRetries[familyId] = m_clock.singleShot(sharedRetryMs, [this, familyId] {
        auto timer = std::move(m_sharedRetries[familyId]); // freed when this callback returns
        m_sharedRetries.erase(familyId);
        if (hasListeners() && sharedFamily(familyId) && !m_sharedLinks.contains(familyId))
            startConnectShared(familyId);
    });
}

void FamilyStore::dropShared(const QString &familyId)
{
    auto it = m_sharedLinks.find(familyId);
    if (it == m_sharedLinks.end())
        return;
    SharedLink link = std::move(it->second);
    m_sharedLinks.erase(it);
    link.socket->disconnect(this);
    // `link` closes the socket as it goes.
}

void FamilyStore::dropAllShared()
{
    for (const QString &familyId : sharedSocketFamilies())
        dropShared(familyId);
}

// --- sending ------------------------------------------------------------------------

QCoro::Task<bool> FamilyStore::opened(LiveSocket *socket)
{
    co_return co_await ReadyWait(socket, m_clock, readyWaitMs);
}

QCoro::Task<void> FamilyStore::sendLive(Json message)
{
    QPointer<FamilyStore> self(this);
    const QString text = QString::fromUtf8(json::dump(message));
    const auto deviceId = json::member(message, "deviceId");
    const auto sid = json::member(message, "sid");

    std::optional<QString> family;
    if (deviceId && deviceId->is_string()) {
        const QString id = json::toQString(deviceId->get_ref<const std::string &>());
        for (const auto &d : m_devices) {
            if (d.id == id) {
                if (isShared(d))
                    family = d.familyId;
                break;
            }
        }
    }
    if (!family && sid && sid->is_string()) {
        const auto it = m_sessionFamilies.constFind(json::toQString(sid->get_ref<const std::string &>()));
        if (it != m_sessionFamilies.constEnd())
            family = *it;
    }

    bool sent = false;
    if (family)
        sent = co_await sendOnShared(*family, text);
    else
        sent = co_await sendOnMain(text);
    throwIfGone(self);
    if (sent)
        co_return;
    // Giving up must not leave the main channel dead with nothing scheduled:
    // status, chat and incoming calls would stop until a restart.
    if (!family && !m_liveSocket)
        dropLive(0);
    throw noConnectionException();
}

QCoro::Task<bool> FamilyStore::sendOnMain(QString text)
{
    QPointer<FamilyStore> self(this);
    if (m_liveSocket && msBetween(m_lastMessageAt, m_clock.now()) > staleMs)
        closeLive();
    for (int attempt = 0; attempt < sendAttempts; ++attempt) {
        co_await connectLive();
        if (!self || m_disposed)
            co_return false;
        QPointer<LiveSocket> socket = m_liveSocket.get();
        if (socket && co_await opened(socket)) {
            if (self && socket && socket == m_liveSocket.get() && socket->sendText(text))
                co_return true;
        }
        if (!self)
            co_return false;
        if (socket && socket == m_liveSocket.get())
            closeLive();
    }
    co_return false;
}

QCoro::Task<bool> FamilyStore::sendOnShared(QString familyId, QString text)
{
    QPointer<FamilyStore> self(this);
    for (int attempt = 0; attempt < sendAttempts; ++attempt) {
        if (!m_sharedLinks.contains(familyId))
            co_await connectShared(familyId);
        if (!self || m_disposed)
            co_return false;
        QPointer<LiveSocket> socket = sharedSocket(familyId);
        if (socket && co_await opened(socket)) {
            if (self && socket && socket == sharedSocket(familyId) && socket->sendText(text))
                co_return true;
        }
        if (!self)
            co_return false;
        if (socket && socket == sharedSocket(familyId))
            dropShared(familyId);
    }
    co_return false;
}

void FamilyStore::receive(const QString &text, const std::optional<QString> &familyId)
{
    // A malformed message is dropped; the socket keeps listening.
    try {
        onLive(text, familyId);
    } catch (const TypeError &e) {
        qCWarning(lcStore, "a live message was dropped: %s", e.what()); // names a field, never its value
    } catch (const TooLargeError &e) {
        qCWarning(lcStore, "a live message was dropped: %s", e.what()); // names the limit
    } catch (const std::exception &) {
        // A parser's text quotes the message: not for the log.
        qCWarning(lcStore, "a live message was dropped: not a JSON object");
    }
}

} // namespace hvt
