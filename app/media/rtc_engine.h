#pragma once

// What the call, talk and camera sessions use of the WebRTC engine, in the
// shape they think in: captured tracks grouped in streams, peers with senders
// and receivers, a data channel, and the decoded video of the other side.
// The engine behind it is GStreamer's (RtcEngine::system()); session tests
// put a fake engine in its place, so no test needs a camera or a microphone.
//
// Sending: a captured track is encoded once. Each sender of each peer takes
// the encoded track (so one encoder serves every peer of a group call); a
// sender can be switched off without renegotiation, and the encoder itself
// stands still (a valve in front of it) while the track is disabled or no
// sender takes it.

#include "media/ice_config.h"
#include "media/media_types.h"
#include "media/signal_peer.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

namespace hvt {
class DataChannel;
}

namespace hvt::media {

class VideoFrames;

// One captured track (microphone or camera) of this computer.
class MediaTrack : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual MediaKind kind() const = 0;
    virtual QString id() const = 0;
    // A disabled track sends nothing; its encoder stands still.
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    // Releases the device; the track sends nothing any more.
    virtual void stop() = 0;
    virtual bool isStopped() const = 0;
    // The camera's own picture for the preview; none for audio.
    virtual VideoFrames *preview() { return nullptr; }
};
using TrackPtr = std::shared_ptr<MediaTrack>;

struct MediaStream {
    QString id;
    QList<TrackPtr> tracks;

    QList<TrackPtr> ofKind(MediaKind kind) const
    {
        QList<TrackPtr> out;
        for (const TrackPtr &t : tracks)
            if (t && t->kind() == kind)
                out.append(t);
        return out;
    }
    QList<TrackPtr> audioTracks() const { return ofKind(MediaKind::Audio); }
    QList<TrackPtr> videoTracks() const { return ofKind(MediaKind::Video); }
    // Switches every track of a kind on or off (a track switched off sends nothing).
    void setEnabled(MediaKind kind, bool enabled) const
    {
        for (const TrackPtr &t : ofKind(kind))
            t->setEnabled(enabled);
    }
    // Stops every track, each on its own.
    void stopAll() const
    {
        for (const TrackPtr &t : tracks)
            if (t)
                t->stop();
    }
};
using StreamPtr = std::shared_ptr<MediaStream>;

// What to capture. Audio processing flags follow the browsers' constraints.
struct MediaConstraints {
    bool audio = true;
    bool echoCancellation = true;
    bool noiseSuppression = true;
    bool autoGainControl = false;
    bool video = false;
    bool facingUser = true;
    int width = 640;
    int height = 480;
    int frameRate = 20;
};

// The sending half of one transceiver. Its steps are asynchronous in the
// engines the sessions were designed for; here they settle at once, but the
// sessions still await them in order.
class RtpSender {
public:
    virtual ~RtpSender() = default;
    // One encoding with the active flag (and a low priority: voice of a call
    // goes before it). Inactive: nothing is sent, the section stays.
    virtual QCoro::Task<void> setActive(bool active) = 0;
    virtual bool isActive() const = 0;
    // None detaches the sender from its track.
    virtual QCoro::Task<void> replaceTrack(TrackPtr track) = 0;
    virtual TrackPtr track() const = 0;
};

// A track of the other side, as its peer reports it.
struct RemoteTrack {
    MediaKind kind = MediaKind::Audio;
    QString id;
    // Decoded pictures for video; none for audio (which plays by itself).
    QPointer<VideoFrames> frames;
};

class RtcPeer : public QObject, public SignalPeer {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual bool isValid() const = 0;
    virtual PeerState state() const = 0;
    // A transceiver that sends `track` (and receives when the direction says
    // so); the sender lives as long as the peer.
    virtual RtpSender *addTrack(TrackPtr track, const QString &streamId, Direction direction) = 0;
    // A transceiver of `kind` that sends nothing yet (a receive-only one, or a
    // send-and-receive one whose sender gets a track later). A receive-only
    // one offers `codecs` in that order (none: the engine's one for the kind).
    virtual RtpSender *addTransceiver(MediaKind kind, Direction direction, const QList<Codec> &codecs = {}) = 0;
    virtual DataChannel *createDataChannel(const QString &label, const DataChannelOptions &options = {}) = 0;
    virtual QCoro::Task<SessionDescription> createOffer() = 0;
    // The answer to a remote offer (a group call's participants answer the
    // newcomer); an engine that only ever offers refuses.
    virtual QCoro::Task<SessionDescription> createAnswer()
    {
        throw MediaError("this peer only offers");
        co_return SessionDescription {};
    }
    virtual QCoro::Task<void> setLocalDescription(SessionDescription description) = 0;
    virtual QCoro::Task<void> setRemoteDescription(SessionDescription description) = 0;
    virtual void addIceCandidate(const IceCandidate &candidate) = 0;
    // Returns at once: whatever the engine still has to take down goes on
    // without the caller, and no signal follows.
    virtual void close() = 0;
    // Video frames decoded so far over every incoming video section (the
    // "framesDecoded" of an inbound-rtp statistics report).
    virtual quint64 framesDecoded() const = 0;

    // SignalPeer
    QCoro::Task<void> applyAnswer(QString sdp) override
    {
        SessionDescription answer { QStringLiteral("answer"), std::move(sdp) };
        return setRemoteDescription(std::move(answer));
    }
    void applyCandidate(const IceCandidate &candidate) override { addIceCandidate(candidate); }

Q_SIGNALS:
    void localCandidate(const hvt::media::IceCandidate &candidate);
    void stateChanged(hvt::media::PeerState state);
    void remoteTrack(const hvt::media::RemoteTrack &track);
    // A channel the other side opened, with its label; it lives as long as the peer.
    void dataChannel(const QString &label, hvt::DataChannel *channel);
};

class RtcEngine {
public:
    virtual ~RtcEngine() = default;

    // Captures what `constraints` ask for; throws MediaError when a device
    // cannot be opened (then nothing stays open).
    virtual QCoro::Task<StreamPtr> getUserMedia(MediaConstraints constraints) = 0;
    virtual std::unique_ptr<RtcPeer> createPeer(PeerConfig config) = 0;
    // Moves a camera track to the next camera; false when there is no other.
    virtual QCoro::Task<bool> switchCamera(TrackPtr track) = 0;
    // Call audio to the loudspeaker or not. A computer has one output; the
    // choice only matters where the platform routes audio.
    virtual void setSpeaker(bool on) = 0;

    // The GStreamer engine, unless a test replaced it.
    static RtcEngine &system();
    // Tests: every session made afterwards uses `engine` (none: the system one).
    static void setSystem(RtcEngine *engine);
};

// Where capture comes from and where sound goes: the computer's devices, or
// test patterns and a silent output (tests, and a computer without devices
// when the program is started so).
enum class DeviceMode { Devices, Test };
void setDeviceMode(DeviceMode mode);
DeviceMode deviceMode();

} // namespace hvt::media

Q_DECLARE_METATYPE(hvt::media::RemoteTrack)
