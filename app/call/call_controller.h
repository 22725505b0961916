#pragma once

// One audio or video call between this computer and one child device, either
// placed by the parent or answering a call the child placed (a dial). The
// relay (kind "call") sets it up; the parent always offers one peer connection
// carrying the microphone (and the camera in a video call) both ways, and a
// data channel "call" on which both sides say whether camera and microphone
// are on. While an outgoing call rings, a ringback tone loops.
//
// An observable state object: `changed` follows every change of the public
// state, never after dispose(). A controller serves one call attempt.

#include "clock.h"
#include "device.h"
#include "instant.h"

#include "media/deferred.h"
#include "media/rtc_engine.h"
#include "media/video_frames.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace hvt {
class DataChannel;
class FamilyStore;
} // namespace hvt
namespace hvt::media {
class RcRelay;
class SoundPlayer;
class VideoFrames;
} // namespace hvt::media

namespace hvt::call {

enum class CallPhase { idle, ringing, connected, ended, failed };

class CallController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 RingLimitMs = 55'000;
    static constexpr qint64 LateStartedMs = 10'000;

    CallController(FamilyStore &store, Device device, std::optional<QString> answerId, bool answering, bool video,
        QObject *parent = nullptr);
    CallController(FamilyStore &store, Device device, std::optional<QString> answerId, bool answering, bool video,
        Clock &clock, media::RtcEngine &engine, QObject *parent = nullptr);
    ~CallController() override;

    CallPhase phase() const { return m_phase; }
    bool isActive() const { return m_phase == CallPhase::ringing || m_phase == CallPhase::connected; }
    const std::optional<QString> &why() const { return m_why; }
    bool mic() const { return m_mic; }
    bool camera() const { return m_camera; }
    bool cameraFailed() const { return m_cameraFailed; }
    bool frontCamera() const { return m_frontCamera; }
    bool peerVideo() const { return m_peerVideo; }
    bool remoteShown() const { return m_remoteShown; }
    bool accepted() const { return m_accepted; }
    const std::optional<Instant> &connectedAt() const { return m_connectedAt; }
    bool answering() const { return m_answering; }
    bool video() const { return m_video; }
    const std::optional<QString> &answerId() const { return m_answerId; }
    const Device &device() const { return m_device; }
    // The child's video and the own camera's picture (none until there is one).
    media::VideoFrames *remoteVideo() const { return m_remoteFrames; }
    media::VideoFrames *localPreview() const;
    bool ringbackPlaying() const;
    media::RtcPeer *peer() const { return m_peer.get(); }
    const media::StreamPtr &localStream() const { return m_localStream; }

    QCoro::Task<void> start();
    QCoro::Task<void> end(QString why = QStringLiteral("parent"));
    void setMic(bool on);
    void setCam(bool on);
    void switchCamera();
    void setSpeaker(bool on);
    void applyState(const QString &text);
    void dispose();
    bool isDisposed() const { return m_disposed; }

    // The reason an ended or failed call gives for a relay error code.
    static QString errorReason(std::optional<int> code);

Q_SIGNALS:
    void changed();

private:
    void notify();
    void listen();
    QCoro::Task<bool> sendStart();
    QCoro::Task<bool> openMedia();
    QCoro::Task<void> runMediaOpening();
    QCoro::Task<bool> waitMedia();
    void settleMedia(bool ok);
    QCoro::Task<void> onStarted();
    QCoro::Task<void> offer();
    void onTrack(const media::RemoteTrack &track);
    void sendState();
    QCoro::Task<void> abort();
    void endWhenStarted();
    void set(CallPhase phase);
    QCoro::Task<void> close(CallPhase phase);
    QCoro::Task<void> fail(QString reason);

    FamilyStore &m_store;
    Device m_device;
    std::optional<QString> m_answerId;
    bool m_answering;
    bool m_video;
    Clock &m_clock;
    media::RtcEngine &m_engine;

    CallPhase m_phase = CallPhase::idle;
    std::optional<QString> m_why;
    bool m_mic = true;
    bool m_camera = true;
    bool m_cameraFailed = false;
    bool m_frontCamera = true;
    bool m_peerVideo = true;
    bool m_remoteShown = false;
    bool m_accepted = false;
    std::optional<Instant> m_connectedAt;

    std::unique_ptr<media::SoundPlayer> m_ringback;
    QPointer<media::VideoFrames> m_remoteFrames;
    std::unique_ptr<media::RcRelay> m_relay;
    std::unique_ptr<media::RtcPeer> m_peer;
    QPointer<DataChannel> m_channel;
    media::StreamPtr m_localStream;
    std::unique_ptr<Timer> m_ringTimer;
    std::optional<bool> m_mediaResult;
    std::vector<media::Deferred<bool>> m_mediaWaiters;
    bool m_closed = false;
    bool m_disposed = false;
    bool m_offering = false;
};

} // namespace hvt::call
