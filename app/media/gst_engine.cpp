#include "media/local_media.h"
#include "media/peer_connection.h"
#include "media/rtc_data_channel.h"
#include "media/video_frames.h"

#include <QUuid>

#include <vector>

namespace hvt::media {

namespace {

// A sender of a transceiver that cannot send (receive-only, or an engine
// without the payloader): it only keeps its flags.
class IdleSender final : public RtpSender {
public:
    QCoro::Task<void> setActive(bool active) override
    {
        m_active = active;
        co_return;
    }
    bool isActive() const override { return m_active; }
    QCoro::Task<void> replaceTrack(TrackPtr track) override
    {
        m_track = std::move(track);
        co_return;
    }
    TrackPtr track() const override { return m_track; }

private:
    bool m_active = true;
    TrackPtr m_track;
};

class GstPeer final : public RtcPeer {
public:
    explicit GstPeer(PeerConfig config)
        : m_pc(new PeerConnection(std::move(config), this))
    {
        connect(m_pc, &PeerConnection::localCandidate, this, &RtcPeer::localCandidate);
        connect(m_pc, &PeerConnection::stateChanged, this, &RtcPeer::stateChanged);
        connect(m_pc, &PeerConnection::dataChannel, this,
            [this](RtcDataChannel *channel) { Q_EMIT dataChannel(channel->label(), channel); });
        connect(m_pc, &PeerConnection::remoteVideo, this, [this](int mline, VideoFrames *frames) {
            m_frames.push_back(frames);
            RemoteTrack track;
            track.kind = MediaKind::Video;
            track.id = QStringLiteral("video-%1").arg(mline);
            track.frames = frames;
            Q_EMIT remoteTrack(track);
        });
    }
    ~GstPeer() override { close(); }

    bool isValid() const override { return m_pc->isValid(); }
    PeerState state() const override { return m_pc->state(); }

    RtpSender *addTrack(TrackPtr track, const QString &, Direction direction) override
    {
        RtpSender *sender = addTransceiver(track ? track->kind() : MediaKind::Audio, direction, {});
        if (track)
            sender->replaceTrack(std::move(track)); // settles at once
        return sender;
    }
    RtpSender *addTransceiver(MediaKind kind, Direction direction, const QList<Codec> &codecs) override
    {
        if (direction == Direction::RecvOnly || direction == Direction::Inactive) {
            QList<Codec> offered = codecs;
            if (offered.isEmpty())
                offered = { kind == MediaKind::Video ? Codec::vp8() : Codec::opus() };
            m_pc->addTransceiver(kind, direction, offered);
            m_senders.push_back(std::make_unique<IdleSender>());
            return m_senders.back().get();
        }
        const int payload = m_pc->takePayloadType();
        m_senders.push_back(std::make_unique<GstSender>(*m_pc, kind, direction, payload));
        return m_senders.back().get();
    }
    DataChannel *createDataChannel(const QString &label, const DataChannelOptions &options) override
    {
        return m_pc->createDataChannel(label, options);
    }
    QCoro::Task<SessionDescription> createOffer() override { return m_pc->createOffer(); }
    QCoro::Task<SessionDescription> createAnswer() override { return m_pc->createAnswer(); }
    QCoro::Task<void> setLocalDescription(SessionDescription description) override
    {
        return m_pc->setLocalDescription(std::move(description));
    }
    QCoro::Task<void> setRemoteDescription(SessionDescription description) override
    {
        return m_pc->setRemoteDescription(std::move(description));
    }
    void addIceCandidate(const IceCandidate &candidate) override { m_pc->addIceCandidate(candidate); }
    void close() override
    {
        // Senders first: nothing is pushed into a stopping pipeline.
        m_senders.clear();
        m_pc->close();
    }
    quint64 framesDecoded() const override
    {
        quint64 total = 0;
        for (const auto &f : m_frames)
            if (f)
                total += f->framesDecoded();
        return total;
    }

private:
    PeerConnection *m_pc;
    std::vector<std::unique_ptr<RtpSender>> m_senders;
    std::vector<QPointer<VideoFrames>> m_frames;
};

class GstEngine final : public RtcEngine {
public:
    QCoro::Task<StreamPtr> getUserMedia(MediaConstraints constraints) override
    {
        auto stream = std::make_shared<MediaStream>();
        stream->id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        try {
            if (constraints.audio)
                stream->tracks.append(co_await GstTrack::open(MediaKind::Audio, constraints));
            if (constraints.video)
                stream->tracks.append(co_await GstTrack::open(MediaKind::Video, constraints));
        } catch (const MediaError &) {
            stream->stopAll();
            throw;
        }
        co_return stream;
    }
    std::unique_ptr<RtcPeer> createPeer(PeerConfig config) override
    {
        return std::make_unique<GstPeer>(std::move(config));
    }
    QCoro::Task<bool> switchCamera(TrackPtr track) override
    {
        auto *t = dynamic_cast<GstTrack *>(track.get());
        co_return t && t->switchCamera();
    }
    void setSpeaker(bool) override { }
};

RtcEngine *replacementEngine = nullptr;

} // namespace

RtcEngine &RtcEngine::system()
{
    if (replacementEngine)
        return *replacementEngine;
    static GstEngine engine;
    return engine;
}

void RtcEngine::setSystem(RtcEngine *engine)
{
    replacementEngine = engine;
}

} // namespace hvt::media
