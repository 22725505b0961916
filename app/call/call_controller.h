#pragma once

// One audio or video call between this computer and one child device, either
// placed by the parent or answering a call the child placed (a dial). A relay
// session of kind "call" on the session core; the parent always offers one
// peer connection carrying the microphone (and the camera in a video call)
// both ways, and a data channel "call" on which both sides say whether camera
// and microphone are on. While an outgoing call rings, a ringback tone loops.
//
// An observable state object: `changed` follows every change of the public
// state, never after dispose(). A controller serves one call attempt.

#include "rtc/relay_session.h"

#include "instant.h"
#include "media/deferred.h"
#include "media/rtc_engine.h"
#include "media/video_frames.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>
#include <vector>

namespace hvt {
class DataChannel;
}
namespace hvt::media {
class SoundPlayer;
}

namespace hvt::call {

enum class CallPhase { idle, ringing, connected, ended, failed };

class CallController : public rtc::RelaySession {
    Q_OBJECT
public:
    static constexpr qint64 RingLimitMs = 55'000;
    static constexpr qint64 LateStartedMs = 10'000;

    CallController(rtc::SessionContext context, Device device, std::optional<QString> answerId, bool answering,
        bool video, QObject *parent = nullptr);
    ~CallController() override;

    CallPhase phase() const { return rtc::phaseOf<CallPhase>(stage()); }
    std::optional<rtc::EndReason> why() const { return endReason(); }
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
    // The child's video and the own camera's picture (none until there is one).
    media::VideoFrames *remoteVideo() const { return m_remoteFrames; }
    media::VideoFrames *localPreview() const;
    bool ringbackPlaying() const;
    const media::StreamPtr &localStream() const { return m_localStream; }

    QCoro::Task<void> start();
    QCoro::Task<void> end(rtc::EndReason why = rtc::EndReason::parent);
    void setMic(bool on);
    void setCam(bool on);
    void switchCamera();
    void setSpeaker(bool on);
    void applyState(const QString &text);

private:
    // Own camera and microphone, opened before the child rings.
    QCoro::Task<bool> openMedia();
    QCoro::Task<void> runMediaOpening();
    QCoro::Task<bool> waitMedia();
    void settleMedia(bool ok);

    // Ringing: the ringback tone and its limit.
    void listen();
    void ringback(bool on);
    void onGuard() override;
    void onReady(int count) override;

    // The offer, once "started" came and the media are open.
    void onStarted() override;
    QCoro::Task<void> offerWhenMedia();
    QCoro::Task<bool> buildPeer(rtc::PeerLink &link) override;
    void onTrack(const media::RemoteTrack &track);
    void sendState();
    void onLinkState(media::PeerState state) override;

    // Ending: by the child, a lost link, a call given up before it started.
    void onRelayEnded(bool byParent) override;
    void onLost(const rtc::Loss &loss) override;
    void abort();
    void endWhenStarted();
    void endOnDispose() override;
    void releaseKind() override;
    void onDisposed() override;

    std::optional<QString> m_answerId;
    bool m_answering;
    bool m_video;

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
    QPointer<DataChannel> m_channel;
    media::StreamPtr m_localStream;
    std::optional<bool> m_mediaResult;
    std::vector<media::Deferred<bool>> m_mediaWaiters;
    bool m_closed = false;
};

} // namespace hvt::call
