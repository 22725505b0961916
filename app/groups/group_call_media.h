#pragma once

// What a group call needs of the WebRTC engine: the captured microphone and
// camera, and one peer connection per other participant. The call's
// controller only speaks to these; tests give it fakes, the app the engine.

#include "json_support.h"
#include "media/media_types.h"

#include <QCoroTask>
#include <QObject>

#include <memory>

namespace hvt::media {
class VideoFrames;
}

namespace hvt {

// The local microphone and camera of a call; every peer sends them.
class GroupLocalMedia {
public:
    virtual ~GroupLocalMedia() = default;
    virtual bool hasAudio() const = 0;
    virtual bool hasVideo() const = 0;
    virtual void setAudioEnabled(bool on) = 0;
    virtual void setVideoEnabled(bool on) = 0;
    // False when there is no other camera.
    virtual QCoro::Task<bool> switchCamera() = 0;
    // The camera's own picture (none without video).
    virtual media::VideoFrames *preview() = 0;
    virtual void stop() = 0;
};

// One participant's connection.
class GroupPeerLink : public QObject {
    Q_OBJECT
public:
    ~GroupPeerLink() override = default;

    // Before the offer: a video call whose camera is gone still receives video.
    virtual void addReceiveOnlyVideo() = 0;
    virtual QCoro::Task<media::SessionDescription> createOffer() = 0;
    virtual QCoro::Task<media::SessionDescription> createAnswer() = 0;
    virtual QCoro::Task<void> setLocalDescription(media::SessionDescription description) = 0;
    virtual QCoro::Task<void> setRemoteDescription(media::SessionDescription description) = 0;
    virtual void addIceCandidate(const media::IceCandidate &candidate) = 0;
    virtual void close() = 0;

Q_SIGNALS:
    void localCandidate(const hvt::media::IceCandidate &candidate);
    void connected();
    // The participant's video, once it arrives (the source lives as long as the link).
    void remoteVideo(hvt::media::VideoFrames *frames);
    // The first picture of the participant has been shown.
    void firstFrame();
};

class GroupCallMedia {
public:
    virtual ~GroupCallMedia() = default;
    // Throws when nothing could be captured.
    virtual QCoro::Task<std::unique_ptr<GroupLocalMedia>> capture(bool audio, bool video) = 0;
    // A connection with the ICE servers as the server gave them (a list of
    // RTCIceServer objects), sending every local track: the audio, and the
    // video when `video`.
    virtual std::unique_ptr<GroupPeerLink> createPeer(const Json &iceServers, GroupLocalMedia *local, bool video) = 0;
    // Errors are ignored.
    virtual void setSpeaker(bool on) = 0;
};

} // namespace hvt
