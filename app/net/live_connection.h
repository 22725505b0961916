#pragma once

// The family's live channel: one main socket for the user's own family and one
// per shared family, kept alive by a heartbeat, revived after silence or
// sleep, reconnected with a growing delay, and offline from the moment the
// main socket was lost until a new one is ready. It owns the sockets; what
// arrives on them and what a reload means belong to its host (the family
// store).

#include "clock.h"
#include "json_support.h"
#include "net/live_socket.h"
#include "net/store_change.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace hvt {

class Api;

class LiveConnection : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 heartbeatMs = 25'000;
    static constexpr qint64 sleepGapMs = 60'000;
    static constexpr qint64 silenceMs = 70'000;
    static constexpr qint64 staleMs = 40'000;
    static constexpr qint64 readyWaitMs = 8'000;
    static constexpr int sendAttempts = 2;
    static constexpr int firstBackoffSeconds = 10;
    static constexpr int maxBackoffSeconds = 120;
    static constexpr qint64 sharedRetryMs = 15'000;
    // A socket not ready this long after it was opened is given up (and the
    // main one counts as offline): a service that accepts the connection and
    // then says nothing must not leave the channel connecting forever.
    static constexpr qint64 connectLimitMs = 15'000;

    // What the connection asks of the one that owns it.
    class Host {
    public:
        virtual ~Host() = default;
        // One text received; `familyId` for a shared family's socket.
        virtual void liveText(const QString &text, const std::optional<QString> &familyId) = 0;
        // Reads the family again; its end brings the channel up (start() and
        // syncShared()). Never fails but for Cancelled.
        virtual QCoro::Task<void> reload() = 0;
        // Whether anyone still follows the family: without, nothing reconnects.
        virtual bool followed() const = 0;
        virtual bool sharesFamily(const QString &familyId) const = 0;
        // The connection state or the clock of the online states changed.
        virtual void liveChanged(ChangeAreas areas) = 0;
    };

    LiveConnection(Api &api, Clock &clock, Host &host, QObject *parent = nullptr);
    ~LiveConnection() override;

    // --- state, for the views that show it and for tests --------------------
    LiveSocket *socket() const { return m_socket.get(); }
    LiveSocket *sharedSocket(const QString &familyId) const;
    QStringList sharedSocketFamilies() const;
    std::optional<Instant> sharedLastMessageAt(const QString &familyId) const;
    int backoffSeconds() const { return m_backoffSeconds; }
    bool reconnectPending() const { return m_reconnectPending; }
    const Instant &lastMessageAt() const { return m_lastMessageAt; }
    bool reviving() const { return m_reviving; }
    bool hasHeartbeat() const { return bool(m_heartbeat); }
    bool offline() const { return m_offlineSince.has_value(); }
    // The main socket is open and ready: what the server changes from now on arrives on it.
    bool ready() const;
    const std::optional<Instant> &offlineSince() const { return m_offlineSince; }

    // --- driven by the host ----------------------------------------------------
    // Opens the main socket unless one is open (without waiting).
    void start();
    // One socket for each of these shared families, none for another.
    void syncShared(const TextSet &familyIds);
    // The family was read whole: coming back online needs no second read.
    void noteFamilyRead() { m_reloadWhenBack = false; }
    // Reads the family again once the main socket is ready, at once when it
    // is: a write's outcome is not known, and a read made before the socket
    // was back may predate the server carrying it out.
    void readAgainWhenBack();
    // Reconnects at once instead of waiting out the backoff. Does nothing while online.
    void retryNow();
    // The application was resumed: revives a main socket silent too long, else reloads.
    QCoro::Task<void> refreshOnResume();
    // A REST request sent at `sentAt` got no answer in time: when the channel
    // was silent all that while too, the service hangs, and the channel is revived.
    void noteUnanswered(const Instant &sentAt);
    // Closes every socket before a reload of another family; the heartbeat
    // stays until the next socket's replaces it (it ignores an old socket).
    void closeForReset();
    // Sends one text on the main socket or on the shared family's, opening
    // one if needed. Throws ApiException with status 0 when no socket could be used.
    QCoro::Task<void> send(QString text, std::optional<QString> familyId);
    // Releases sockets and timers; nothing reconnects afterwards. A second call does nothing.
    void dispose();

private:
    struct Heartbeat {
        std::unique_ptr<Timer> timer;
        quint64 socketSerial = 0;
        int ticks = 0;
        Instant lastTick;
    };
    struct SharedLink {
        LiveSocketPtr socket;
        std::optional<Instant> lastMessageAt;
        std::unique_ptr<Timer> connectLimit;
    };

    QCoro::Task<void> connectMain();
    void listenMain(LiveSocket *socket);
    void dropMain(quint64 socketSerial, bool quick = false);
    void closeMain();
    void startReload();
    void setOffline(bool offline);
    void watchForWake();
    void startHeartbeat(quint64 socketSerial);
    // Gives the socket connectLimitMs to become ready, then `giveUp`.
    std::unique_ptr<Timer> limitConnect(LiveSocket *socket, std::function<void(quint64 serial)> giveUp);
    void heartbeatTick();
    void pingShared();
    QCoro::Task<void> reviveNow();
    QCoro::Task<void> connectShared(QString familyId);
    void sharedLost(const QString &familyId, quint64 socketSerial);
    void dropShared(const QString &familyId);
    void dropAllShared();
    QCoro::Task<bool> sendOnMain(QString text);
    QCoro::Task<bool> sendOnShared(QString familyId, QString text);

    Api &m_api;
    Clock &m_clock;
    Host &m_host;
    LiveSocketPtr m_socket;
    std::unique_ptr<Timer> m_connectLimit; // of the main socket while it connects
    std::map<QString, SharedLink> m_sharedLinks;
    std::map<QString, std::unique_ptr<Timer>> m_sharedRetries;
    int m_backoffSeconds = firstBackoffSeconds;
    bool m_reconnectPending = false;
    std::unique_ptr<Timer> m_reconnectTimer;
    Instant m_lastMessageAt;
    std::unique_ptr<Heartbeat> m_heartbeat;
    bool m_reviving = false;
    bool m_disposed = false;
    std::optional<Instant> m_offlineSince;
    bool m_reloadWhenBack = false; // no family document was read since going offline
    bool m_readWhenReady = false; // readAgainWhenBack() waits for the main socket
    std::unique_ptr<Timer> m_wakeWatch; // while offline: a wall-clock jump means the machine slept
    Instant m_wakeLastTick;
};

} // namespace hvt
