#pragma once

// Push-to-talk: the parent speaks through a child computer's loudspeakers.
// The microphone is captured once and kept silent; its sender is switched on
// only while the parent speaks (no renegotiation). The child may open its own
// microphone, which the parent then hears, and says so on the data channel
// "talk". The relay (kind "talk") sets the session up; it ends by itself after
// three minutes in which nobody spoke.
//
// An observable state object: `changed` follows every change of the phase,
// `speaking` or `childMic`, never after dispose().

#include "clock.h"
#include "device.h"

#include "media/rtc_engine.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <deque>
#include <memory>
#include <optional>

namespace hvt {
class DataChannel;
class FamilyStore;
} // namespace hvt
namespace hvt::media {
class RcRelay;
}

namespace hvt::talk {

enum class TalkPhase { idle, starting, connected, ended, failed };

class TalkController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 StartLimitMs = 30'000;
    static constexpr qint64 IdleLimitMs = 180'000;

    TalkController(FamilyStore &store, Device device, QObject *parent = nullptr);
    TalkController(FamilyStore &store, Device device, Clock &clock, media::RtcEngine &engine, QObject *parent = nullptr);
    ~TalkController() override;

    TalkPhase phase() const { return m_phase; }
    bool isActive() const { return m_phase == TalkPhase::starting || m_phase == TalkPhase::connected; }
    const std::optional<QString> &why() const { return m_why; }
    bool speaking() const { return m_speaking; }
    bool childMic() const { return m_childMic; }
    bool speakRequest() const { return m_speakRequest; }
    media::RtcPeer *peer() const { return m_peer.get(); }
    const Device &device() const { return m_device; }

    QCoro::Task<void> start(bool speak = false);
    void setSpeaking(bool on);
    void setVolume(double volume);
    QCoro::Task<void> end(QString why = QStringLiteral("parent"));
    void dispose();

    // One encoding, active or not (low priority): the sender goes quiet
    // without a new offer. Errors are ignored.
    static QCoro::Task<void> setAudioSendActive(media::RtpSender *sender, bool active);
    // The computer's microphone privacy settings.
    static void openMicSettings();

Q_SIGNALS:
    void changed();

private:
    void notify();
    void onStarted();
    void onReady(int count);
    QCoro::Task<void> offer();
    QCoro::Task<void> pumpSpeak();
    void sendSpeaking();
    void bumpIdle();
    void fail(const QString &reason);
    QCoro::Task<void> close(TalkPhase phase);

    FamilyStore &m_store;
    Device m_device;
    Clock &m_clock;
    media::RtcEngine &m_engine;

    TalkPhase m_phase = TalkPhase::idle;
    std::optional<QString> m_why;
    bool m_speaking = false;
    bool m_childMic = false;
    bool m_speakRequest = false;
    std::unique_ptr<media::RcRelay> m_relay;
    std::unique_ptr<media::RtcPeer> m_peer;
    QPointer<DataChannel> m_channel;
    media::StreamPtr m_micStream;
    media::RtpSender *m_sender = nullptr;
    std::deque<bool> m_speakQueue;
    bool m_speakPumping = false;
    bool m_offering = false;
    std::unique_ptr<Timer> m_startTimer;
    std::unique_ptr<Timer> m_idleTimer;
    bool m_disposed = false;
    quint64 m_generation = 0;
};

} // namespace hvt::talk
