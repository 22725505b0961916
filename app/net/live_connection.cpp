/*
 * Keeps one main socket for the user's own family and one per shared family, passing received text
 * to the host and sending text on the socket that fits. The host's reload reads the family;
 * offline changes, reconnect timers and revivals all end in such a reload. Socket callbacks carry
 * the serial of the socket they were made for, so a late one can't close its successor. Sockets
 * are disconnected from this object before they are destroyed, so an intended close doesn't come
 * back as a loss. Coroutines check a guarded pointer and the disposed flag after a wait, because
 * either may have changed meanwhile.
 */
#include "net/live_connection.h"

#include "liveness.h"
#include "net/api.h"
#include "net/ready_wait.h"

#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>

namespace hvt {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

const QString pingText = QStringLiteral("ping");

// Wall-clock difference, negative if the clock was set back. Callers test it with "greater than a
// limit", so a backward jump counts neither as sleep nor as silence.
qint64 liveMsBetween(const Instant &earlier, const Instant &later)
{
    return later.msecsSinceEpoch() - earlier.msecsSinceEpoch();
}

} // namespace

// The last-message time starts at now so that comparisons have a valid instant before the first
// socket exists.
LiveConnection::LiveConnection(Api &api, Clock &clock, Host &host, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_host(host)
    , m_lastMessageAt(clock.now())
{
}

LiveConnection::~LiveConnection()
{
    dispose();
}

// May be called early and again from the destructor; the second call returns at once. The flag is
// set before anything is torn down, so code reached during the teardown already sees a disposed
// object and schedules nothing new.
void LiveConnection::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_socket)
        m_socket->disconnect(this);
    m_heartbeat.reset();
    m_connectLimit.reset();
    m_socket.reset();
    dropAllShared();
    m_reconnectTimer.reset();
    m_wakeWatch.reset();
    m_sharedRetries.clear();
}

void LiveConnection::startReload()
{
    m_host.reload(); // never fails; runs on by itself
}

// Closes all sockets without reporting offline or scheduling a reconnect, unlike dropMain. The
// heartbeat object stays, but its tick returns while there is no main socket, and the next
// connectMain replaces it.
void LiveConnection::closeForReset()
{
    if (m_socket)
        m_socket->disconnect(this);
    m_connectLimit.reset();
    m_socket.reset();
    dropAllShared();
}

bool LiveConnection::ready() const
{
    return m_socket && m_socket->readiness() == LiveSocket::Readiness::ready;
}

// Asks for one more read of the family. With a ready socket and no revival under way it starts
// now; otherwise a flag holds it until a socket becomes ready, and several requests in that time
// merge into one read.
void LiveConnection::readAgainWhenBack()
{
    if (m_disposed)
        return;
    if (ready() && !m_reviving) {
        startReload();
        return;
    }
    m_readWhenReady = true;
}

// Takes the time an unanswered request was sent. A message received after that proves the channel
// works: sent at 10:00:05 with the last message at 10:00:07 does nothing, while a last message at
// 10:00:01 leads to a revival.
void LiveConnection::noteUnanswered(const Instant &sentAt)
{
    if (m_disposed || !m_socket || offline() || m_reviving || sentAt < m_lastMessageAt)
        return;
    qCWarning(lcStore, "the service answers neither a request nor on the live channel: reviving the channel");
    reviveNow();
}

LiveSocket *LiveConnection::sharedSocket(const QString &familyId) const
{
    const auto it = m_sharedLinks.find(familyId);
    return it == m_sharedLinks.end() ? nullptr : it->second.socket.get();
}

// Returns a copy of the keys, so callers can drop links while looping over it; erasing from the
// map during a loop over the map itself would invalidate the iterator.
QStringList LiveConnection::sharedSocketFamilies() const
{
    QStringList out;
    for (const auto &[id, link] : m_sharedLinks)
        out.append(id);
    return out;
}

std::optional<Instant> LiveConnection::sharedLastMessageAt(const QString &familyId) const
{
    const auto it = m_sharedLinks.find(familyId);
    return it == m_sharedLinks.end() ? std::nullopt : it->second.lastMessageAt;
}

// --- main socket -----------------------------------------------------------------

QCoro::Task<void> LiveConnection::connectMain()
{
    if (m_socket || m_disposed)
        co_return;
    QPointer<LiveConnection> self(this);
    QUrl url;
    try {
        url = co_await m_api.liveChannelUrl();
    } catch (const std::exception &) {
        if (self)
            dropMain(0);
        co_return;
    }
    // Another connect may have recorded its socket while this one waited for
    // the token: one socket per family, so this one opens none.
    if (!self || m_disposed || m_socket)
        co_return;
    m_socket = m_api.connectSocket(url);
    // Silence is counted from the opening of this socket. With the time left over from an earlier
    // socket, the first heartbeat or send could judge the new one stale and close it.
    m_lastMessageAt = m_clock.now();
    LiveSocket *socket = m_socket.get();
    listenMain(socket);
    startHeartbeat(socket->serial());
    m_connectLimit = limitConnect(socket, [this](quint64 serial) { dropMain(serial); });
    auto whenReady = [this] {
        m_connectLimit.reset();
        m_backoffSeconds = firstBackoffSeconds;
        setOffline(false); // a listener may dispose the store
        // Reached with the flag still set only when setOffline changed nothing, as on a first
        // connect that was never offline. When it did go from offline to online, it has already
        // cleared the flag and started the read.
        if (m_readWhenReady && !m_disposed) {
            m_readWhenReady = false;
            startReload();
        }
    };
    if (socket->readiness() == LiveSocket::Readiness::ready)
        whenReady();
    else
        connect(socket, &LiveSocket::readinessChanged, this, [socket, whenReady] {
            if (socket->readiness() == LiveSocket::Readiness::ready)
                whenReady();
        });
    // A socket can end before the signal is connected, and that signal would not be repeated, so
    // the state is checked once by hand.
    if (socket->isEnded())
        dropMain(socket->serial());
}

void LiveConnection::start()
{
    connectMain();
}

void LiveConnection::listenMain(LiveSocket *socket)
{
    const quint64 serial = socket->serial();
    connect(socket, &LiveSocket::textReceived, this, [this](const QString &text) {
        m_lastMessageAt = m_clock.now();
        m_host.liveText(text, std::nullopt);
    });
    connect(socket, &LiveSocket::ended, this, [this, serial] { dropMain(serial); });
}

// Serial 0 means no particular socket, as after a failed address request, and passes the check
// below. `quick` restarts the delay from its first value, for a socket that had been working.
void LiveConnection::dropMain(quint64 socketSerial, bool quick)
{
    if (socketSerial && m_socket && m_socket->serial() != socketSerial)
        return; // about an older socket
    if (m_socket)
        m_socket->disconnect(this);
    m_heartbeat.reset();
    m_connectLimit.reset();
    m_socket.reset();
    if (quick)
        m_backoffSeconds = firstBackoffSeconds;
    if (m_disposed)
        return;
    setOffline(true); // a listener may dispose the store
    if (m_reconnectPending || m_disposed)
        return;
    m_reconnectPending = true;
    const int delay = m_backoffSeconds;
    // Each loss uses the current delay and doubles the next one up to the maximum: if the first
    // were 2 and the maximum 60, the delays would run 2, 4, 8, 16, 32, 60, 60. A ready socket sets
    // it back to the first.
    m_backoffSeconds = std::clamp(delay * 2, firstBackoffSeconds, maxBackoffSeconds);
    m_reconnectTimer = m_clock.singleShot(qint64(delay) * 1000, [this] {
        m_reconnectPending = false;
        if (m_host.followed())
            startReload();
    });
}

void LiveConnection::retryNow()
{
    if (m_disposed || !offline())
        return;
    // Destroying the timer means its callback will not clear the pending flag, so that is done
    // here; left set, it would keep dropMain from scheduling any further reconnect.
    m_reconnectTimer.reset();
    m_reconnectPending = false;
    closeMain();
    startReload(); // the family, then the channel
}

// Acts on a change of state only, so repeated losses keep the first offline time. State and wake
// watch are updated before the host is told, so its listeners read the new value.
void LiveConnection::setOffline(bool offline)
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
    m_host.liveChanged(ChangeArea::connection);
    // Back on a socket opened without a load (a send while offline): what
    // changed meanwhile came on no channel, so read the family once.
    if (!offline && (m_reloadWhenBack || m_readWhenReady) && !m_disposed) {
        // Both flags are cleared before the one reload that serves them, so whenReady doesn't
        // start a second one right after.
        m_reloadWhenBack = false;
        m_readWhenReady = false;
        startReload();
    }
}

// The reconnect delay runs on a timer that stands still while the machine
// sleeps; the wall clock does not, so a jump in it retries at once.
void LiveConnection::watchForWake()
{
    m_wakeLastTick = m_clock.now();
    m_wakeWatch = m_clock.createTimer();
    m_wakeWatch->setSingleShot(false);
    m_wakeWatch->setCallback([this] {
        const Instant now = m_clock.now();
        const bool slept = liveMsBetween(m_wakeLastTick, now) > sleepGapMs;
        m_wakeLastTick = now;
        if (slept)
            retryNow();
    });
    m_wakeWatch->start(heartbeatMs);
}

// Closes the main socket without going offline or scheduling a reconnect; the caller must open a
// new one or call dropMain. The delay restarts from its first value.
void LiveConnection::closeMain()
{
    if (m_socket)
        m_socket->disconnect(this);
    m_heartbeat.reset();
    m_connectLimit.reset();
    m_backoffSeconds = firstBackoffSeconds;
    m_socket.reset();
}

// Returns no timer for a socket that is already ready or has ended. The timer holds a guarded
// pointer and the serial, so it does nothing if the socket is gone or has left the pending state
// by then.
std::unique_ptr<Timer> LiveConnection::limitConnect(LiveSocket *socket, std::function<void(quint64 serial)> giveUp)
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

void LiveConnection::startHeartbeat(quint64 socketSerial)
{
    m_heartbeat = std::make_unique<Heartbeat>();
    m_heartbeat->socketSerial = socketSerial;
    m_heartbeat->lastTick = m_clock.now();
    m_heartbeat->timer = m_clock.createTimer();
    m_heartbeat->timer->setSingleShot(false);
    m_heartbeat->timer->setCallback([this] { heartbeatTick(); });
    m_heartbeat->timer->start(heartbeatMs);
}

void LiveConnection::heartbeatTick()
{
    Heartbeat &beat = *m_heartbeat;
    // Copied because `beat` dies with the heartbeat when a listener or a drop below replaces or
    // closes the socket.
    const quint64 serial = beat.socketSerial;
    if (!m_socket || m_socket->serial() != serial)
        return;
    const Instant now = m_clock.now();
    const bool slept = liveMsBetween(beat.lastTick, now) > sleepGapMs;
    beat.lastTick = now;
    // Two separate signs of a dead channel: a gap between ticks means the timer stood still during
    // sleep, and a long time without messages means the peer no longer answers the pings.
    if (slept || liveMsBetween(m_lastMessageAt, now) > silenceMs) {
        reviveNow(); // closes the socket and with it this heartbeat
        return;
    }
    if (++beat.ticks % 2 == 0) {
        m_host.liveChanged(ChangeArea::clock); // online states age: let the views redraw every 50 s
        // A listener may have disposed the store or replaced the socket.
        if (!m_socket || m_socket->serial() != serial)
            return;
    }
    if (!m_socket->sendText(pingText))
        dropMain(serial, true); // this heartbeat is gone from here on
    pingShared();
}

void LiveConnection::pingShared()
{
    const Instant now = m_clock.now();
    bool dropped = false;
    for (const QString &familyId : sharedSocketFamilies()) {
        auto it = m_sharedLinks.find(familyId);
        // A link without a recorded message counts as heard from just now, giving a silence of 0.
        // A link past the limit is dropped without a ping, since the second condition is then not
        // evaluated.
        const Instant last = it->second.lastMessageAt.value_or(now);
        if (liveMsBetween(last, now) <= silenceMs && it->second.socket->sendText(pingText))
            continue;
        dropShared(familyId);
        dropped = true;
    }
    if (dropped)
        startReload(); // its end reopens the sockets of the families still shared
    for (auto &[id, link] : m_sharedLinks)
        link.socket->sendText(pingText);
}

// The flag stays set until the reload ends, so heartbeats or unanswered requests in that time
// don't start a second revival, and readAgainWhenBack defers its read.
QCoro::Task<void> LiveConnection::reviveNow()
{
    if (m_reviving)
        co_return;
    QPointer<LiveConnection> self(this);
    m_reviving = true;
    closeMain();
    dropAllShared();
    // The channel went quiet or the machine slept: until a new socket is
    // ready nothing shown is known to be current.
    setOffline(true); // a listener may dispose the store
    if (!self || m_disposed)
        co_return;
    co_await m_host.reload();
    if (self)
        m_reviving = false;
}

// While offline, this skips the rest of the reconnect delay. Otherwise a channel silent for longer
// than the stale limit is rebuilt along with the reload, and a fresher one is kept.
QCoro::Task<void> LiveConnection::refreshOnResume()
{
    if (offline()) {
        retryNow();
        co_return;
    }
    if (m_socket && liveMsBetween(m_lastMessageAt, m_clock.now()) > staleMs)
        co_await reviveNow();
    else
        co_await m_host.reload();
}

// --- shared sockets ------------------------------------------------------------------

void LiveConnection::syncShared(const TextSet &ids)
{
    for (const QString &familyId : sharedSocketFamilies())
        if (!ids.contains(familyId))
            dropShared(familyId);
    for (const QString &familyId : ids)
        if (!m_sharedLinks.contains(familyId))
            connectShared(familyId);
}

// The id is taken by value because the coroutine uses it after waiting, when a caller's reference
// might no longer be valid.
QCoro::Task<void> LiveConnection::connectShared(QString familyId)
{
    QPointer<LiveConnection> self(this);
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
        m_host.liveText(text, familyId);
    });
    connect(socket, &LiveSocket::ended, this, [this, familyId, serial] { sharedLost(familyId, serial); });
    if (socket->isEnded())
        sharedLost(familyId, serial);
}

// Unlike the main socket, a lost shared one leaves the offline state alone and is retried after a
// fixed delay. A non-zero serial must match the current socket; 0 is for a connect that never got
// one. A new loss replaces that family's waiting retry.
void LiveConnection::sharedLost(const QString &familyId, quint64 socketSerial)
{
    LiveSocket *current = sharedSocket(familyId);
    if (socketSerial && (!current || current->serial() != socketSerial))
        return; // the end of an older socket of that family
    dropShared(familyId);
    if (m_disposed)
        return;
    m_sharedRetries[familyId] = m_clock.singleShot(sharedRetryMs, [this, familyId] {
        // The timer owns this callback and its captured id. Erasing the map entry directly would
        // destroy both while they are in use, so the timer is first moved into a local.
        auto timer = std::move(m_sharedRetries[familyId]); // freed when this callback returns
        m_sharedRetries.erase(familyId);
        if (m_host.followed() && m_host.sharesFamily(familyId) && !m_sharedLinks.contains(familyId))
            connectShared(familyId);
    });
}

// The link leaves the map before its socket closes, so lookups made during the close no longer
// find it.
void LiveConnection::dropShared(const QString &familyId)
{
    auto it = m_sharedLinks.find(familyId);
    if (it == m_sharedLinks.end())
        return;
    SharedLink link = std::move(it->second);
    m_sharedLinks.erase(it);
    link.socket->disconnect(this);
    // `link` closes the socket as it goes.
}

void LiveConnection::dropAllShared()
{
    for (const QString &familyId : sharedSocketFamilies())
        dropShared(familyId);
}

// --- sending ------------------------------------------------------------------------

QCoro::Task<void> LiveConnection::send(QString text, std::optional<QString> family)
{
    QPointer<LiveConnection> self(this);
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
    if (!family && !m_socket)
        dropMain(0);
    throw noConnectionException();
}

QCoro::Task<bool> LiveConnection::sendOnMain(QString text)
{
    QPointer<LiveConnection> self(this);
    // A long-silent socket may still accept text that never arrives, so it is replaced before the
    // first attempt.
    if (m_socket && liveMsBetween(m_lastMessageAt, m_clock.now()) > staleMs)
        closeMain();
    for (int attempt = 0; attempt < sendAttempts; ++attempt) {
        co_await connectMain();
        if (!self || m_disposed)
            co_return false;
        QPointer<LiveSocket> socket = m_socket.get();
        if (socket && co_await ReadyWait(socket, m_clock, readyWaitMs)) {
            // During the wait the socket may have been destroyed or replaced, so it must still be
            // the current one before the text goes out.
            if (self && socket && socket == m_socket.get() && socket->sendText(text))
                co_return true;
        }
        if (!self)
            co_return false;
        // Only the socket that failed is closed, not a newer one opened by another caller
        // meanwhile. With none left, the next attempt connects afresh.
        if (socket && socket == m_socket.get())
            closeMain();
    }
    co_return false;
}

// Same scheme as sendOnMain, without the check for staleness at the start: an existing link is
// used as it is, and dropped only if it doesn't become ready or refuses the text.
QCoro::Task<bool> LiveConnection::sendOnShared(QString familyId, QString text)
{
    QPointer<LiveConnection> self(this);
    for (int attempt = 0; attempt < sendAttempts; ++attempt) {
        if (!m_sharedLinks.contains(familyId))
            co_await connectShared(familyId);
        if (!self || m_disposed)
            co_return false;
        QPointer<LiveSocket> socket = sharedSocket(familyId);
        if (socket && co_await ReadyWait(socket, m_clock, readyWaitMs)) {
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

} // namespace hvt
