#pragma once

// The relay signalling of every one-to-one real-time session (remote control,
// file browser, call, camera, talk) over the family live channel: "rc"
// messages through the store's LiveSender, and back through its remote-event
// stream.
//
// The controller starts the session, makes the peer connection when the relay
// reports it started, and attaches it here; the relay then
//  - keeps only this session's messages (the device and kind while it has no
//    session id, then that id only);
//  - holds outgoing signals until the child is ready, and local candidates
//    until the description they belong to went out, and sends them in order;
//  - applies the child's answer to the attached peer, and its candidates only
//    once the answer is set.

#include "media/ice_config.h"
#include "media/media_types.h"
#include "media/signal_peer.h"

#include "json_support.h"
#include "net/event_stream.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <deque>
#include <optional>

namespace hvt {
class FamilyStore;
}

namespace hvt::media {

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
    // Stops listening.
    void stop();

    // Outgoing signals, sent at once once the child is ready.
    void sendSignal(Json data);
    void sendDescription(const SessionDescription &description);
    // A candidate without text (the end of the candidates) is not sent.
    void sendCandidate(const IceCandidate &candidate);
    // Sends the end for the current id and waits for the send; errors ignored.
    QCoro::Task<void> end();
    // The same without waiting.
    void endDetached();

    // The peer that takes the child's answer and candidates; `lifetime` going
    // away detaches it. A new peer starts without a remote description.
    void attach(SignalPeer *peer, QObject *lifetime);
    void detach();

    const std::optional<QString> &sid() const { return m_sid; }
    const std::optional<QList<IceServer>> &ice() const { return m_ice; }
    bool isReady() const { return m_ready; }
    bool remoteSet() const { return m_remoteSet; }
    int readyCount() const { return m_readyCount; }
    qsizetype pendingSignalCount() const { return qsizetype(m_pendingSignals.size()); }
    qsizetype pendingCandidateCount() const { return qsizetype(m_pendingCandidates.size()); }

    // The peer-connection settings for this session's ICE servers.
    PeerConfig peerConfig() const;

    // The end reason a relay error gives for a kind (an error code that is
    // not a whole number matches no code).
    static QString errorReason(SessionKind kind, std::optional<int> code);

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
    bool mine(const Json &message) const;
    void onSignal(const Json &data);
    QCoro::Task<void> applyAnswer(QString sdp, quint64 generation);
    void enqueue(Json message);
    QCoro::Task<void> pump();
    Json envelope(const char *op) const;

    FamilyStore &m_store;
    QString m_deviceId;
    SessionKind m_kind;
    Subscription m_events;

    std::optional<QString> m_sid;
    std::optional<QList<IceServer>> m_ice;
    bool m_ready = false;
    int m_readyCount = 0;
    std::deque<Json> m_pendingSignals;
    std::deque<IceCandidate> m_pendingCandidates;
    bool m_remoteSet = false;

    SignalPeer *m_peer = nullptr;
    QPointer<QObject> m_peerLifetime;
    quint64 m_peerGeneration = 0;
    // Local candidates wait for their peer's description to go out first.
    bool m_descriptionSent = false;
    std::deque<IceCandidate> m_heldCandidates;

    // Messages go out one after the other, in the order they were produced.
    std::deque<Json> m_outbox;
    bool m_pumping = false;
};

} // namespace hvt::media
