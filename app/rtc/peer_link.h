#pragma once

// One peer connection of a session, through the engine interface only. It
// makes the offer (or answers one), keeps the other side's candidates until
// its description is set, passes on what the connection reports, and says
// when the link is lost: the connection failed, or stayed disconnected
// longer than a short grace. Closing returns at once and nothing follows it;
// whatever the engine still has to take down goes on without the session.

#include "rtc/candidate_gate.h"

#include "media/rtc_engine.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace hvt {
class Clock;
class DataChannel;
class Timer;
} // namespace hvt

namespace hvt::rtc {

class PeerLink : public QObject, public media::SignalPeer {
    Q_OBJECT
public:
    // A link that reports "disconnected" this long is lost (ICE may come back
    // from a short interruption by itself).
    static constexpr qint64 DisconnectGraceMs = 4'000;

    PeerLink(media::RtcEngine &engine, media::PeerConfig config, Clock &clock, QObject *parent = nullptr);
    ~PeerLink() override;

    media::RtcPeer &peer() const { return *m_peer; }
    media::PeerState state() const { return m_state; }
    bool isClosed() const { return m_closed; }
    bool remoteSet() const { return m_gate.isOpen(); }

    // The local description for a new offer; `rewrite` changes its SDP first.
    // None when the link closed meanwhile; the engine's refusal is thrown.
    QCoro::Task<std::optional<media::SessionDescription>> offer(std::function<QString(const QString &)> rewrite = {});
    // Takes the other side's offer and gives the answer to send back.
    QCoro::Task<std::optional<media::SessionDescription>> answer(QString offerSdp);

    // SignalPeer: the other side's answer and candidates.
    QCoro::Task<void> applyAnswer(QString sdp) override;
    void applyCandidate(const media::IceCandidate &candidate) override;

    void close();

Q_SIGNALS:
    // Only candidates with a text; the end-of-candidates marker is not passed on.
    void localCandidate(const hvt::media::IceCandidate &candidate);
    void stateChanged(hvt::media::PeerState state);
    void remoteTrack(const hvt::media::RemoteTrack &track);
    void dataChannel(const QString &label, hvt::DataChannel *channel);
    void lost();

private:
    void onState(media::PeerState state);
    QCoro::Task<void> setRemote(media::SessionDescription description);

    std::unique_ptr<media::RtcPeer> m_peer;
    Clock &m_clock;
    media::PeerState m_state = media::PeerState::New;
    CandidateGate m_gate;
    std::unique_ptr<Timer> m_grace;
    bool m_closed = false;
    bool m_lost = false;
};

// Closes a link and lets it go on a later turn of the loop: it may be in the
// middle of telling its session something.
void retire(std::unique_ptr<PeerLink> &link);

// Switches a sender on or off without a new offer (one encoding, active or
// not); a failure leaves it as it was.
QCoro::Task<void> setSendActive(media::RtpSender *sender, bool active);

} // namespace hvt::rtc
