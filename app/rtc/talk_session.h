#pragma once

// Push-to-talk: the parent speaks through a child computer's loudspeakers.
// The device chat's talk panel and the camera page (for a child computer)
// each run one, so it lives with the session core.
// The microphone is captured once and kept silent; its sender is switched on
// only while the parent speaks (no renegotiation). The child may open its own
// microphone, which the parent then hears, and says so on the data channel
// "talk". A relay session of kind "talk" on the session core; it ends by
// itself after three minutes in which nobody spoke.
//
// An observable state object: `changed` follows every change of the phase,
// `speaking` or `childMic`, never after dispose().

#include "rtc/relay_session.h"

#include "media/rtc_engine.h"

#include <QCoroTask>
#include <QPointer>

#include <deque>
#include <memory>
#include <optional>

namespace hvt {
class DataChannel;
}

namespace hvt::rtc {

enum class TalkPhase { idle, starting, connected, ended, failed };

class TalkSession : public RelaySession {
    Q_OBJECT
public:
    static constexpr qint64 StartLimitMs = 30'000;
    static constexpr qint64 IdleLimitMs = 180'000;

    TalkSession(SessionContext context, Device device, QObject *parent = nullptr);
    ~TalkSession() override;

    TalkPhase phase() const { return phaseOf<TalkPhase>(stage()); }
    std::optional<EndReason> why() const { return endReason(); }
    bool speaking() const { return m_speaking; }
    bool childMic() const { return m_childMic; }
    bool speakRequest() const { return m_speakRequest; }

    QCoro::Task<void> start(bool speak = false);
    void setSpeaking(bool on);
    void setVolume(double volume);

    // The computer's microphone privacy settings.
    static void openMicSettings();

private:
    // A peer with the silent microphone and the "talk" channel; a child that
    // starts over gets a new one.
    QCoro::Task<bool> buildPeer(PeerLink &link) override;
    void onChannelText(const QString &text);
    void onReady(int count) override;
    void onLinkState(media::PeerState state) override;

    QCoro::Task<void> pumpSpeak();
    void sendSpeaking();
    // Thirty seconds to connect, three minutes of nobody speaking.
    void onGuard() override;
    void bumpIdle();
    void onLost(const Loss &loss) override;
    void releaseKind() override;
    void onDisposed() override;

    bool m_speaking = false;
    bool m_childMic = false;
    bool m_speakRequest = false;
    QPointer<DataChannel> m_channel;
    media::StreamPtr m_micStream;
    media::RtpSender *m_sender = nullptr;
    std::deque<bool> m_speakQueue;
    bool m_speakPumping = false;
    std::unique_ptr<Timer> m_idleTimer;
    quint64 m_generation = 0;
};

} // namespace hvt::rtc
