#include "groups/group_call_engine.h"

#include "media/ice_config.h"
#include "media/peer_connection.h"
#include "media/video_frames.h"

#include <QPointer>

namespace hvt {

namespace {

class EnginePeerLink final : public GroupPeerLink {
public:
    EnginePeerLink(media::PeerConfig config, bool video)
        : m_peer(std::move(config))
    {
        connect(&m_peer, &media::PeerConnection::localCandidate, this, &GroupPeerLink::localCandidate);
        connect(&m_peer, &media::PeerConnection::stateChanged, this, [this](media::PeerState state) {
            if (state == media::PeerState::Connected)
                Q_EMIT connected();
        });
        connect(&m_peer, &media::PeerConnection::remoteVideo, this, [this](int, media::VideoFrames *frames) {
            QPointer<media::VideoFrames> source(frames);
            Q_EMIT remoteVideo(frames);
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(frames, &media::VideoFrames::frameReady, this, [this, once] {
                disconnect(*once);
                Q_EMIT firstFrame();
            });
        });
        // What the participant sends arrives here; sending waits for the capture path.
        if (video)
            m_peer.addTransceiver(media::MediaKind::Video, media::Direction::RecvOnly, { media::Codec::vp8() });
    }

    void addReceiveOnlyVideo() override { }
    QCoro::Task<media::SessionDescription> createOffer() override { return m_peer.createOffer(); }
    QCoro::Task<media::SessionDescription> createAnswer() override { return m_peer.createAnswer(); }
    QCoro::Task<void> setLocalDescription(media::SessionDescription d) override
    {
        return m_peer.setLocalDescription(std::move(d));
    }
    QCoro::Task<void> setRemoteDescription(media::SessionDescription d) override
    {
        return m_peer.setRemoteDescription(std::move(d));
    }
    void addIceCandidate(const media::IceCandidate &c) override { m_peer.addIceCandidate(c); }
    void close() override { m_peer.close(); }

private:
    media::PeerConnection m_peer;
};

} // namespace

EngineGroupMedia::EngineGroupMedia(Capture capture)
    : m_capture(std::move(capture))
{
}

QCoro::Task<std::unique_ptr<GroupLocalMedia>> EngineGroupMedia::capture(bool audio, bool video)
{
    if (!m_capture)
        throw media::MediaError("no capture on this engine");
    auto task = m_capture(audio, video);
    co_return co_await std::move(task);
}

std::unique_ptr<GroupPeerLink> EngineGroupMedia::createPeer(const Json &iceServers, GroupLocalMedia *, bool video)
{
    media::PeerConfig config;
    config.iceServers = media::iceServersFromRelay(&iceServers).value_or(QList<media::IceServer> {});
    return std::make_unique<EnginePeerLink>(std::move(config), video);
}

} // namespace hvt
