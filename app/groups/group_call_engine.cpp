/*
 * Adapts the WebRTC engine to the interfaces a group call's controller speaks to. A captured
 * stream is wrapped in a local-media object, and createPeer() hands that object to a new link,
 * which adds the stream's tracks to its connection while being constructed. Capture therefore has
 * to finish before the links that should send are made. From then on the link passes descriptions
 * and candidates down to its peer and turns the peer's events into its own signals.
 */
#include "groups/group_call_engine.h"

#include "media/ice_config.h"
#include "media/rtc_engine.h"
#include "media/video_frames.h"

#include <QPointer>

namespace hvt {

namespace {

// The constraints of a group call: small pictures, since every peer gets one.
media::MediaConstraints groupConstraints(bool audio, bool video)
{
    // The cost is paid per participant: with four others in the call, the 320 by 240 picture at 15
    // frames a second goes out four times. Capture starts on the user-facing camera, which agrees
    // with the controller's initial m_frontCamera.
    media::MediaConstraints c;
    c.audio = audio;
    c.echoCancellation = true;
    c.noiseSuppression = true;
    c.video = video;
    c.facingUser = true;
    c.width = 320;
    c.height = 240;
    c.frameRate = 15;
    return c;
}

class EngineLocalMedia final : public GroupLocalMedia {
public:
    EngineLocalMedia(media::RtcEngine &engine, media::StreamPtr stream)
        : m_engine(engine)
        , m_stream(std::move(stream))
    {
    }
    // Tells whether a track exists, not whether it is on. After setAudioEnabled(false) this still
    // returns true, so a muted microphone stays distinct from a missing one; hasVideo() works the
    // same way.
    bool hasAudio() const override { return !m_stream->audioTracks().isEmpty(); }
    bool hasVideo() const override { return !m_stream->videoTracks().isEmpty(); }
    void setAudioEnabled(bool on) override
    {
        for (const auto &t : m_stream->audioTracks())
            t->setEnabled(on);
    }
    void setVideoEnabled(bool on) override
    {
        for (const auto &t : m_stream->videoTracks())
            t->setEnabled(on);
    }
    QCoro::Task<bool> switchCamera() override
    {
        const auto video = m_stream->videoTracks();
        if (video.isEmpty())
            co_return false;
        auto task = m_engine.switchCamera(video.first());
        co_return co_await std::move(task);
    }
    media::VideoFrames *preview() override
    {
        const auto video = m_stream->videoTracks();
        return video.isEmpty() ? nullptr : video.first()->preview();
    }
    void stop() override { m_stream->stopAll(); }
    const media::MediaStream &stream() const { return *m_stream; }

private:
    media::RtcEngine &m_engine;
    media::StreamPtr m_stream;
};

class EnginePeerLink final : public GroupPeerLink {
public:
    // A null `local` gives a connection that sends nothing, and `video` false holds back the
    // camera tracks even when the stream has them. `local` is read only during construction and
    // not kept.
    EnginePeerLink(std::unique_ptr<media::RtcPeer> peer, const EngineLocalMedia *local, bool video)
        : m_peer(std::move(peer))
    {
        connect(m_peer.get(), &media::RtcPeer::localCandidate, this, &GroupPeerLink::localCandidate);
        connect(m_peer.get(), &media::RtcPeer::stateChanged, this, [this](media::PeerState state) {
            if (state == media::PeerState::Connected)
                Q_EMIT connected();
        });
        // Audio tracks raise no signal here. For video, remoteVideo goes out before firstFrame
        // can, so a listener already has the source when it hears that a picture exists.
        connect(m_peer.get(), &media::RtcPeer::remoteTrack, this, [this](const media::RemoteTrack &track) {
            if (track.kind != media::MediaKind::Video || !track.frames)
                return;
            media::VideoFrames *frames = track.frames;
            Q_EMIT remoteVideo(frames);
            // The handler needs its own connection handle to disconnect itself, but connect()
            // returns that handle only after the lambda is made. The shared holder is filled
            // afterwards and makes firstFrame fire once per track.
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(frames, &media::VideoFrames::frameReady, this, [this, once] {
                disconnect(*once);
                Q_EMIT firstFrame();
            });
        });
        // The same encoded tracks go to every participant.
        if (local) {
            const media::MediaStream &stream = local->stream();
            for (const auto &t : stream.audioTracks())
                m_peer->addTrack(t, stream.id, media::Direction::SendRecv);
            if (video)
                for (const auto &t : stream.videoTracks())
                    m_peer->addTrack(t, stream.id, media::Direction::SendRecv);
        }
    }
    ~EnginePeerLink() override { m_peer->close(); }

    void addReceiveOnlyVideo() override { m_peer->addTransceiver(media::MediaKind::Video, media::Direction::RecvOnly); }
    QCoro::Task<media::SessionDescription> createOffer() override { return m_peer->createOffer(); }
    QCoro::Task<media::SessionDescription> createAnswer() override { return m_peer->createAnswer(); }
    QCoro::Task<void> setLocalDescription(media::SessionDescription d) override
    {
        return m_peer->setLocalDescription(std::move(d));
    }
    QCoro::Task<void> setRemoteDescription(media::SessionDescription d) override
    {
        return m_peer->setRemoteDescription(std::move(d));
    }
    void addIceCandidate(const media::IceCandidate &c) override { m_peer->addIceCandidate(c); }
    void close() override { m_peer->close(); }

private:
    std::unique_ptr<media::RtcPeer> m_peer;
};

} // namespace

EngineGroupMedia::EngineGroupMedia(media::RtcEngine *engine)
    : m_engine(engine)
{
}

media::RtcEngine &EngineGroupMedia::engine() const
{
    return m_engine ? *m_engine : media::RtcEngine::system();
}

QCoro::Task<std::unique_ptr<GroupLocalMedia>> EngineGroupMedia::capture(bool audio, bool video)
{
    // The engine is held by reference across the wait and then inside the returned object, so it
    // must outlive both.
    media::RtcEngine &e = engine();
    auto task = e.getUserMedia(groupConstraints(audio, video));
    media::StreamPtr stream = co_await std::move(task);
    // A stream without tracks counts as a failure too, so whoever awaits this gets an exception
    // and not a media object that could send nothing.
    if (!stream || stream->tracks.isEmpty())
        throw media::MediaError("nothing captured");
    co_return std::unique_ptr<GroupLocalMedia>(std::make_unique<EngineLocalMedia>(e, std::move(stream)));
}

std::unique_ptr<GroupPeerLink> EngineGroupMedia::createPeer(const Json &iceServers, GroupLocalMedia *local, bool video)
{
    media::PeerConfig config;
    // When no server list can be read from the reply, the peer is still created, with an empty
    // list.
    config.iceServers = media::iceServersFromRelay(&iceServers).value_or(QList<media::IceServer> {});
    return std::make_unique<EnginePeerLink>(
        engine().createPeer(std::move(config)), dynamic_cast<EngineLocalMedia *>(local), video);
}

void EngineGroupMedia::setSpeaker(bool on)
{
    engine().setSpeaker(on);
}

} // namespace hvt
