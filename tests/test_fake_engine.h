/*
 * Answers a session's calls from memory and records them, so a test can check what was asked and
 * in which order. FakeEngine hands out streams and peers, and each FakePeer creates and owns its
 * senders and in-memory channel pairs. Peers write their steps to one log shared through the
 * engine, while senders write to a separate log in their peer. The test drives the far side
 * through helpers that emit the peer's signals directly. The caller owns a created peer; the
 * engine only watches it, so its pointer turns null once the peer is gone.
 */
#pragma once

// A WebRTC engine without media for the session tests: captures succeed or
// fail as told (and can be held open, like a permission prompt), peers record
// what a session asks of them, and the test plays the other side: the
// connection's states, the child's tracks, its data channel end.

#include "data_channel.h"
#include "media/deferred.h"
#include "media/rtc_engine.h"
#include "media/video_frames.h"

#include <QMap>
#include <QUuid>

#include <deque>
#include <vector>

namespace hvt::testing {

class FakeTrack final : public media::MediaTrack {
public:
    // Only a video track gets a preview, created with the track as its parent; for audio preview()
    // returns null. The random id keeps tracks apart.
    explicit FakeTrack(media::MediaKind kind)
        : m_kind(kind)
        , m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        if (kind == media::MediaKind::Video)
            m_preview = new media::VideoFrames(this);
    }
    media::MediaKind kind() const override { return m_kind; }
    QString id() const override { return m_id; }
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    // Only sets a flag, so a test can see that the session let go of the track. Whether it is
    // enabled is tracked separately and does not change.
    void stop() override { m_stopped = true; }
    bool isStopped() const override { return m_stopped; }
    media::VideoFrames *preview() override { return m_preview; }

private:
    media::MediaKind m_kind;
    QString m_id;
    bool m_enabled = true;
    bool m_stopped = false;
    media::VideoFrames *m_preview = nullptr;
};

// Records each step with the state it left, in order.
class FakeSender final : public media::RtpSender {
public:
    // The log belongs to the peer and is shared by its senders, so it shows the order of steps
    // across them but not which sender made one.
    explicit FakeSender(std::vector<QString> &log)
        : m_log(log)
    {
    }
    // Nothing is awaited, and QCoro starts a task as soon as it is called, so the new state and
    // its log entry are there when the call returns.
    QCoro::Task<void> setActive(bool active) override
    {
        m_active = active;
        m_log.push_back(active ? QStringLiteral("active") : QStringLiteral("inactive"));
        co_return;
    }
    bool isActive() const override { return m_active; }
    QCoro::Task<void> replaceTrack(media::TrackPtr track) override
    {
        m_track = std::move(track);
        // Looks at the member because the parameter has been moved from. A null track is allowed
        // and is logged as "no track".
        m_log.push_back(m_track ? QStringLiteral("track") : QStringLiteral("no track"));
        co_return;
    }
    media::TrackPtr track() const override { return m_track; }

private:
    std::vector<QString> &m_log;
    bool m_active = true;
    media::TrackPtr m_track;
};

// What was set up on a peer, in order. The sender is not owned here; it lives in
// FakePeer::senders. The track is the one given to addTrack(), null for addTransceiver(), and does
// not follow later replacements; ask the sender for the current one.
struct FakeTransceiver {
    media::MediaKind kind;
    media::Direction direction;
    media::TrackPtr track;
    FakeSender *sender;
};

class FakePeer final : public media::RtcPeer {
public:
    explicit FakePeer(media::PeerConfig config)
        : config(std::move(config))
    {
    }
    bool isValid() const override { return true; }
    media::PeerState state() const override { return m_state; }
    media::RtpSender *addTrack(media::TrackPtr track, const QString &, media::Direction direction) override
    {
        note(track->kind() == media::MediaKind::Video ? QStringLiteral("send video") : QStringLiteral("send audio"));
        auto *sender = add(track->kind(), direction);
        transceivers.back().track = track;
        sender->replaceTrack(track); // settles at once
        // Removes the "track" entry that the setup itself just made, so the log begins with what
        // the session does later. The log is shared, so steps already recorded for the peer's
        // other senders go too.
        senderLog.clear();
        return sender;
    }
    media::RtpSender *addTransceiver(
        media::MediaKind kind, media::Direction direction, const QList<media::Codec> &codecs) override
    {
        // Filled only here and not by addTrack(), so its positions match those in transceivers
        // only if no track was added that way.
        transceiverCodecs.push_back(codecs);
        // Only receive-only transceivers are noted in the log; other directions show up in
        // transceivers alone.
        if (direction == media::Direction::RecvOnly)
            note(kind == media::MediaKind::Video ? QStringLiteral("recvonly video") : QStringLiteral("recvonly audio"));
        return add(kind, direction);
    }
    DataChannel *createDataChannel(const QString &label, const media::DataChannelOptions &) override
    {
        channelLabels << label;
        auto pair = std::make_unique<MemoryChannelPair>();
        // Both ends point into the pair, which m_pairs keeps until the peer is destroyed. These
        // two members follow the newest channel; the maps below find earlier ones by label.
        channel = pair->first();
        childChannel = pair->second();
        channelsByLabel.insert(label, channel);
        childEnds.insert(label, childChannel);
        m_pairs.push_back(std::move(pair));
        return channel;
    }
    QCoro::Task<media::SessionDescription> createOffer() override
    {
        ++offers;
        note(QStringLiteral("offer"));
        co_return media::SessionDescription { QStringLiteral("offer"), QStringLiteral("v=0 fake offer") };
    }
    QCoro::Task<media::SessionDescription> createAnswer() override
    {
        ++answers;
        note(QStringLiteral("answer"));
        co_return media::SessionDescription { QStringLiteral("answer"), QStringLiteral("v=0 fake answer") };
    }
    QCoro::Task<void> setLocalDescription(media::SessionDescription description) override
    {
        local = description.sdp;
        // The type is part of the entry, so the order of a negotiation can be read from the log: a
        // first peer that makes an offer and applies it leaves "1:offer" and then "1:local:offer".
        note(QStringLiteral("local:") + description.type);
        co_return;
    }
    QCoro::Task<void> setRemoteDescription(media::SessionDescription description) override
    {
        remote = description.sdp;
        remoteType = description.type;
        note(QStringLiteral("remote:") + description.type);
        co_return;
    }
    void addIceCandidate(const media::IceCandidate &candidate) override
    {
        // Accepted at any time, even before a remote description is set; the shared log shows
        // which came first.
        candidates << candidate.candidate;
        note(QStringLiteral("cand:") + candidate.candidate);
    }
    // Channels the session opened, by label (the last of a label wins).
    QMap<QString, MemoryChannel *> channelsByLabel;
    QMap<QString, MemoryChannel *> childEnds;
    void close() override
    {
        // Closing again is allowed and adds no second entry. No state signal is emitted here; a
        // test that wants one calls setState().
        if (!closed)
            note(QStringLiteral("close"));
        closed = true;
        m_state = media::PeerState::Closed;
    }
    quint64 framesDecoded() const override { return decoded; }

    // The test's side.
    void setState(media::PeerState state)
    {
        // Stored before the signal, so a slot that asks state() gets the new value.
        m_state = state;
        Q_EMIT stateChanged(state);
    }
    media::VideoFrames *sendChildVideo()
    {
        // The peer is the parent, so the returned pointer is valid only while the peer lives.
        auto *frames = new media::VideoFrames(this);
        media::RemoteTrack track;
        track.kind = media::MediaKind::Video;
        track.id = QStringLiteral("child-video");
        track.frames = frames;
        Q_EMIT remoteTrack(track);
        return frames;
    }
    // The channel opened (a memory channel is open from the start).
    void openChannel() { Q_EMIT channel->opened(); }
    // A channel the child opens; gives the child's end.
    MemoryChannel *openChildChannel(const QString &label)
    {
        auto pair = std::make_unique<MemoryChannelPair>();
        MemoryChannel *child = pair->second();
        // The session gets its end while the pair is still held locally. Moving the pair into
        // m_pairs afterwards does not move the channels, so both pointers stay valid. Such
        // channels are not added to the label maps.
        Q_EMIT dataChannel(label, pair->first());
        m_pairs.push_back(std::move(pair));
        return child;
    }
    void emitCandidate(const QString &text)
    {
        Q_EMIT localCandidate(media::IceCandidate { text, QStringLiteral("0"), 0 });
    }

    // What the session asked of it, as "N:what" in the engine's shared log
    // (N: the peer's number, from 1).
    void note(const QString &what)
    {
        // A peer made without the engine has no log and then records nothing here. With one, the
        // second peer's offer reads "2:offer".
        if (log)
            log->append(QString::number(number) + u':' + what);
    }

    media::PeerConfig config;
    std::shared_ptr<QStringList> log;
    int number = 0;
    std::vector<FakeTransceiver> transceivers;
    std::vector<std::unique_ptr<FakeSender>> senders;
    std::vector<QString> senderLog;
    QStringList channelLabels;
    QStringList candidates;
    QString local;
    QString remote;
    QString remoteType;
    int offers = 0;
    int answers = 0;
    std::vector<QList<media::Codec>> transceiverCodecs;
    bool closed = false;
    quint64 decoded = 0;
    MemoryChannel *channel = nullptr;
    MemoryChannel *childChannel = nullptr;

private:
    FakeSender *add(media::MediaKind kind, media::Direction direction)
    {
        // Senders are held by pointer so that their addresses survive when the vector grows; the
        // session and transceivers keep those addresses.
        senders.push_back(std::make_unique<FakeSender>(senderLog));
        transceivers.push_back({ kind, direction, nullptr, senders.back().get() });
        return senders.back().get();
    }
    media::PeerState m_state = media::PeerState::New;
    std::vector<std::unique_ptr<MemoryChannelPair>> m_pairs;
};

class FakeEngine final : public media::RtcEngine {
public:
    QCoro::Task<media::StreamPtr> getUserMedia(media::MediaConstraints constraints) override
    {
        // Recorded before any wait or refusal, so a test can see a request that is still held or
        // was denied.
        requests.push_back(constraints);
        if (holdCapture) {
            media::Deferred<media::Done> wait;
            // The copy kept in the list is the one releaseCapture() resolves, which lets this call
            // go on.
            held.push_back(wait);
            co_await wait;
        }
        // The flags are read after the wait, so a test can hold a capture, switch the camera off
        // and release it to play a refused prompt. Without a microphone even a video-only request
        // fails; a missing camera matters only when video is asked for.
        if (!microphone || (constraints.video && !camera))
            throw media::MediaError("denied");
        auto stream = std::make_shared<media::MediaStream>();
        // The number counts requests, refused ones included: after one refusal the next stream is
        // "own-2".
        stream->id = QStringLiteral("own-%1").arg(requests.size());
        if (constraints.audio)
            stream->tracks.append(std::make_shared<FakeTrack>(media::MediaKind::Audio));
        if (constraints.video)
            stream->tracks.append(std::make_shared<FakeTrack>(media::MediaKind::Video));
        // Shared with the session, so a test can check afterwards whether its tracks were stopped.
        streams.push_back(stream);
        co_return stream;
    }
    std::unique_ptr<media::RtcPeer> createPeer(media::PeerConfig config) override
    {
        auto peer = std::make_unique<FakePeer>(std::move(config));
        peers.push_back(peer.get());
        peer->log = log;
        // Taken after the peer was added, so the first is 1. Log and number must both be set
        // before the note below, or the entry would be lost or carry 0.
        peer->number = int(peers.size());
        peer->note(QStringLiteral("new"));
        return peer;
    }
    QCoro::Task<bool> switchCamera(media::TrackPtr) override
    {
        // Counts attempts, including those that return false because there is only one camera, the
        // default.
        ++switches;
        co_return cameras > 1;
    }
    void setSpeaker(bool on) override { speaker.push_back(on); }

    void releaseCapture()
    {
        // The list is emptied before the first one is resolved, so a capture that starts to wait
        // during the loop goes into a fresh list and stays held.
        for (auto &w : std::exchange(held, {}))
            w.resolve({});
    }
    // Null when no peer was made or when the newest one has been destroyed; it does not fall back
    // to an earlier peer.
    FakePeer *lastPeer() const { return peers.empty() ? nullptr : peers.back().data(); }

    bool microphone = true;
    bool camera = true;
    bool holdCapture = false;
    int cameras = 1;
    int switches = 0;
    std::vector<media::MediaConstraints> requests;
    std::vector<media::StreamPtr> streams;
    std::vector<media::Deferred<media::Done>> held;
    std::vector<QPointer<FakePeer>> peers;
    std::vector<bool> speaker;
    // What every peer was asked, in order (FakePeer::note).
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
};

// Every session made while it lives uses `engine` (a page that makes its
// own session, without a way to hand it one).
class EngineInPlace {
public:
    // Only the address is stored, so the engine must outlive this object.
    explicit EngineInPlace(media::RtcEngine &engine) { media::RtcEngine::setSystem(&engine); }
    // Goes back to no engine set, not to the one before, so these should not be nested.
    ~EngineInPlace() { media::RtcEngine::setSystem(nullptr); }
    // A copy would clear the engine in its own destructor while the original still relies on it.
    EngineInPlace(const EngineInPlace &) = delete;
    EngineInPlace &operator=(const EngineInPlace &) = delete;
};

} // namespace hvt::testing
