#pragma once

// The relay signalling of every one-to-one real-time session (remote control,
// file browser, call, camera, talk) over the family live channel: "rc"
// messages through the store's LiveSender, and back through its remote-event
// stream, read as typed relay messages.
//
// The session starts, makes its peer connection when the relay reports it
// started, and attaches it here; the relay then
//  - keeps only this session's messages (the device and kind while it has no
//    session id, then that id only);
//  - holds outgoing signals until the child is ready, and local candidates
//    until the description they belong to went out, and sends them in order;
//  - applies the child's answer to the attached peer, and its candidates only
//    once the answer is set.

#include "rtc/candidate_gate.h"

#include "media/ice_config.h"
#include "media/media_types.h"
#include "media/signal_peer.h"

#include "json_support.h"
#include "net/event_stream.h"
#include "relay_messages.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>
#include <optional>

namespace hvt {
class Clock;
class FamilyStore;
class Timer;
} // namespace hvt

namespace hvt::rtc {

enum class SessionKind { Remote, Files, Call, Camera, Talk };

// The "kind" of start messages: none for remote control.
std::optional<QString> kindName(SessionKind kind);

class RcRelay : public QObject {
    Q_OBJECT
public:
    RcRelay(FamilyStore &store, QString deviceId, SessionKind kind, QObject *parent = nullptr);
    ~RcRelay() override;

    SessionKind kind() const { return m_kind; }

    // Listens to the store's remote events and sends the start message: "t",
    // "op", "deviceId", the kind, then the fields of `extra` in their order.
    // Throws what LiveSender::sendRelay throws (ApiException when no socket can be used).
    QCoro::Task<void> start(Json extra = Json::object());
    // Forgets the current session to start a new one: sends the end for its id
    // (without waiting) and clears the id, readiness and both pending lists.
    void startOver();
    // The same without the end (the session already said it).
    void reset();
    // Stops listening.
    void stop();

    // Outgoing signals, sent at once once the child is ready.
    void sendSignal(Json data);
    void sendDescription(const media::SessionDescription &description);
    // A candidate without text (the end of the candidates) is not sent.
    void sendCandidate(const media::IceCandidate &candidate);
    // Sends the end for the current id and waits for the send; errors ignored.
    QCoro::Task<void> end();
    // The same without waiting. The end goes out even when the relay is gone
    // by then (a page closing ends its session on the way out).
    void endDetached();

    // Gives up a session whose "started" has not come yet: a child that got
    // the start would still ring, so when "started" comes within `ms` its end
    // goes out. Listens on its own, also after stop().
    void endWhenStarted(Clock &clock, qint64 ms);
    void cancelEndWhenStarted();
    bool endsWhenStarted() const { return bool(m_endOnStart); }

    // The peer that takes the child's answer and candidates; `lifetime` going
    // away detaches it. A new peer starts without a remote description.
    void attach(media::SignalPeer *peer, QObject *lifetime);
    void detach();

    const std::optional<QString> &sid() const { return m_sid; }
    const std::optional<QList<media::IceServer>> &ice() const { return m_ice; }
    bool isReady() const { return m_ready; }
    bool remoteSet() const { return m_candidates.isOpen(); }
    int readyCount() const { return m_readyCount; }
    qsizetype pendingSignalCount() const { return qsizetype(m_pendingSignals.size()); }
    qsizetype pendingCandidateCount() const { return m_candidates.pendingCount(); }

    // The peer-connection settings for this session's ICE servers.
    media::PeerConfig peerConfig() const;

Q_SIGNALS:
    // "started": sid() and ice() are set.
    void started();
    void error(std::optional<int> code);
    // The child is ready; pending signals went out. `count` is 1 for the first "ready".
    void readied(int count);
    // A lite message (remote control and camera only).
    void liteSignal(const hvt::Json &data);
    // "end" from the relay; `byParent` when its reason is "parent".
    void ended(bool byParent);
    // The attached peer refused the child's answer.
    void answerFailed(const QString &why);

private:
    void onMessage(const Json &message);
    bool mine(const relay::Message &message) const;
    void onSignal(const Json &data);
    QCoro::Task<void> applyAnswer(QString sdp, quint64 generation);
    void enqueue(Json message);
    QCoro::Task<void> pump();

    FamilyStore &m_store;
    QString m_deviceId;
    SessionKind m_kind;
    Subscription m_events;

    std::optional<QString> m_sid;
    std::optional<QList<media::IceServer>> m_ice;
    bool m_ready = false;
    int m_readyCount = 0;
    std::deque<Json> m_pendingSignals;
    CandidateGate m_candidates;

    media::SignalPeer *m_peer = nullptr;
    QPointer<QObject> m_peerLifetime;
    quint64 m_peerGeneration = 0;
    // Local candidates wait for their peer's description to go out first.
    bool m_descriptionSent = false;
    std::deque<media::IceCandidate> m_heldCandidates;

    std::unique_ptr<Timer> m_endOnStart;

    // Messages go out one after the other, in the order they were produced.
    std::deque<Json> m_outbox;
    bool m_pumping = false;
};

} // namespace hvt::rtc
