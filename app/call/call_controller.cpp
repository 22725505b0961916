/*
 * Runs one call to a device from opening the microphone and camera, through ringing, to a
 * connected peer and the final teardown. start() opens the media and sends the start request
 * through a relay; when the relay reports "started", an offer is made and sent, and the peer's
 * state then moves the call to connected or ends it. Endings go through close(), which releases
 * the relay, peer and stream. Media opening runs beside the signalling and shares its result
 * through m_mediaResult. Since a call can close during any await, coroutines check afterwards that
 * the controller still exists and, where it matters, that the call or peer is still current.
 */
#include "call/call_controller.h"

#include "data_channel.h"
#include "json_support.h"
#include "peer_json.h"
#include "media/rc_relay.h"
#include "media/ring.h"
#include "media/sound_player.h"
#include "media/video_frames.h"
#include "net/family_store.h"

#include <QHash>
#include <QJsonDocument>

namespace hvt::call {

namespace {

// Best effort: a failed send is swallowed, since the caller does not wait for the result. The
// session id is taken by value so that it lives in the coroutine's frame after the caller has
// returned.
QCoro::Task<void> sendEndQuietly(FamilyStore &store, QString sid)
{
    Json end = Json::object();
    end["t"] = "rc";
    end["op"] = "end";
    end["sid"] = json::str(sid);
    try {
        co_await store.sender().sendRelay(std::move(end));
    } catch (const std::exception &) {
    }
}

// A call given up before the relay said "started" still makes the child ring
// once "started" comes: this wait ends that session as soon as it starts. It
// belongs to the controller that gave up (it goes with it), and a new call to
// the same device cancels it, so it can never end the new call's session.
class LateStartedEnd final : public QObject {
public:
    LateStartedEnd(FamilyStore &store, QString deviceId, Clock &clock, QObject *owner)
        : QObject(owner)
        , m_store(store)
        , m_deviceId(std::move(deviceId))
    {
        registry().insert(m_deviceId, this);
        m_events = store.remoteEvents().listen(this, [this](const Json &m) { onMessage(m); });
        // If no "started" comes within LateStartedMs, the wait ends without sending anything.
        m_timer = clock.singleShot(CallController::LateStartedMs, [this] { finish(); });
    }
    // Covers deletion along with the owner, where finish() has not run; after finish() there is
    // nothing left to remove.
    ~LateStartedEnd() override { registry().remove(m_deviceId, this); }

    static void cancelFor(const QString &deviceId)
    {
        // values() returns a separate list, which matters because finish() removes entries from
        // the registry during the loop.
        const auto waits = registry().values(deviceId);
        for (const QPointer<LateStartedEnd> &w : waits)
            if (w)
                w->finish();
    }

private:
    // One registry for all controllers, so a new controller can cancel a wait that an earlier one
    // left for the same device.
    static QMultiHash<QString, QPointer<LateStartedEnd>> &registry()
    {
        static QMultiHash<QString, QPointer<LateStartedEnd>> waits;
        return waits;
    }
    void onMessage(const Json &message)
    {
        // Only a "started" for this device and of kind "call" counts; messages about other devices
        // or kinds leave the wait running.
        if (m_done || json::textIfString(message, "t") != QLatin1String("rc")
            || json::textIfString(message, "op") != QLatin1String("started")
            || json::textIfString(message, "deviceId") != m_deviceId
            || json::textIfString(message, "kind") != QLatin1String("call"))
            return;
        // A matching message without a session id still uses up the wait, but there is no session
        // to name in an "end".
        const auto sid = json::textIfString(message, "sid");
        if (sid)
            sendEndQuietly(m_store, *sid);
        finish();
    }
    // Runs at most once, whether the message, the timer or cancelFor() comes first. The object may
    // be inside its own callback here, so it is deleted on a later turn of the event loop.
    void finish()
    {
        if (m_done)
            return;
        m_done = true;
        m_events.cancel();
        m_timer.reset();
        registry().remove(m_deviceId, this);
        deleteLater();
    }

    FamilyStore &m_store;
    QString m_deviceId;
    Subscription m_events;
    std::unique_ptr<Timer> m_timer;
    bool m_done = false;
};

} // namespace

CallController::CallController(FamilyStore &store, Device device, std::optional<QString> answerId, bool answering,
    bool video, QObject *parent)
    : CallController(store, std::move(device), std::move(answerId), answering, video, Clock::system(),
          media::RtcEngine::system(), parent)
{
}

CallController::CallController(FamilyStore &store, Device device, std::optional<QString> answerId, bool answering,
    bool video, Clock &clock, media::RtcEngine &engine, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_device(std::move(device))
    , m_answerId(std::move(answerId))
    , m_answering(answering)
    , m_video(video)
    , m_clock(clock)
    , m_engine(engine)
    , m_ringback(std::make_unique<media::SoundPlayer>())
{
}

// Tears down locally and sends no "end"; dispose() is what ends an active call. The flag is set
// first so that notify() stays silent if stopping the relay or peer calls back.
CallController::~CallController()
{
    m_disposed = true;
    m_ringTimer.reset();
    if (m_relay)
        m_relay->stop();
    if (m_peer)
        m_peer->close();
    if (m_localStream)
        m_localStream->stopAll();
}

QString CallController::errorReason(std::optional<int> code)
{
    return media::RcRelay::errorReason(media::SessionKind::Call, code);
}

media::VideoFrames *CallController::localPreview() const
{
    if (!m_localStream)
        return nullptr;
    const auto video = m_localStream->videoTracks();
    return video.isEmpty() ? nullptr : video.first()->preview();
}

bool CallController::ringbackPlaying() const
{
    return m_ringback && m_ringback->isPlaying();
}

void CallController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

// Both start() and onStarted() may need the media result. Once it is known they get it at once;
// before that each caller leaves a Deferred for settleMedia() to resolve.
QCoro::Task<bool> CallController::waitMedia()
{
    if (m_mediaResult)
        co_return *m_mediaResult;
    media::Deferred<bool> wait;
    m_mediaWaiters.push_back(wait);
    co_return co_await wait;
}

// The result is stored and the list emptied before anyone is woken, so a waiter that resumes at
// once and asks again gets the answer and does not disturb the loop.
void CallController::settleMedia(bool ok)
{
    m_mediaResult = ok;
    for (auto &w : std::exchange(m_mediaWaiters, {}))
        w.resolve(ok);
}

QCoro::Task<void> CallController::start()
{
    if (isActive() || m_disposed)
        co_return;
    QPointer<CallController> self(this);
    m_why.reset();
    m_closed = false;
    // An earlier call given up before it started must not end this one.
    LateStartedEnd::cancelFor(m_device.id);
    // Cleared before the opening starts, because that may finish without suspending and store its
    // result straight away.
    m_mediaResult.reset();
    runMediaOpening();
    // When answering, the start request goes out while the media is still opening. An outgoing
    // call waits for the media first, so the device does not ring for a call that has no
    // microphone.
    if (m_answering) {
        listen();
        const bool sent = co_await sendStart();
        if (!self || !sent)
            co_return;
        const bool ok = co_await waitMedia();
        if (!self)
            co_return;
        // The start request is already out, so abort() also has to end the session on the other
        // side.
        if (!ok)
            co_await abort();
        co_return;
    }
    const bool ok = co_await waitMedia();
    // The call may have been ended while the media was opening; then nothing is sent.
    if (!self || m_disposed || m_closed)
        co_return;
    if (!ok) {
        // Nothing has been sent yet, so closing locally is enough.
        co_await fail(QStringLiteral("noMedia"));
        co_return;
    }
    listen();
    co_await sendStart();
}

QCoro::Task<void> CallController::runMediaOpening()
{
    QPointer<CallController> self(this);
    const bool ok = co_await openMedia();
    if (self)
        settleMedia(ok);
}

// Must come before sendStart(), which uses the relay made here. The signals are connected before
// the request goes out, so an early reply is not missed.
void CallController::listen()
{
    set(CallPhase::ringing);
    m_relay = std::make_unique<media::RcRelay>(m_store, m_device.id, media::SessionKind::Call);
    connect(m_relay.get(), &media::RcRelay::started, this, [this] { onStarted(); });
    connect(m_relay.get(), &media::RcRelay::error, this,
        [this](std::optional<int> code) { fail(errorReason(code)); });
    // Accepted is not yet connected: the ringback stops, but the phase stays ringing and the ring
    // limit keeps running until the peer connects.
    connect(m_relay.get(), &media::RcRelay::readied, this, [this](int) {
        m_accepted = true;
        m_ringback->stop();
        notify();
    });
    // The session has already ended on the relay, so this closes directly instead of going through
    // end(), which would send another "end".
    connect(m_relay.get(), &media::RcRelay::ended, this, [this](bool byParent) {
        m_why = byParent ? QStringLiteral("parent") : QStringLiteral("declined");
        close(CallPhase::ended);
    });
    m_ringTimer = m_clock.createTimer();
    m_ringTimer->setCallback([this] {
        if (m_phase == CallPhase::ringing)
            end(QStringLiteral("noAnswer"));
    });
    m_ringTimer->start(RingLimitMs);
}

// False means either that the controller is gone or that the request failed; in the second case
// fail() has already closed the call, so the caller just returns.
QCoro::Task<bool> CallController::sendStart()
{
    QPointer<CallController> self(this);
    Json extra = Json::object();
    extra["video"] = m_video;
    if (m_answerId)
        extra["answer"] = json::str(*m_answerId);
    // C++ does not allow co_await inside a catch block, so the failure is carried out in a flag
    // and handled below.
    bool ok = true;
    try {
        auto starting = m_relay->start(std::move(extra));
        co_await starting;
    } catch (const std::exception &) {
        ok = false;
    }
    if (!self)
        co_return false;
    if (!ok) {
        co_await fail(QStringLiteral("failed"));
        co_return false;
    }
    co_return true;
}

// Asks for microphone and camera together, then once more for sound alone if a video call got no
// stream. With a refused camera, for example, the second request can succeed: m_camera becomes
// false and m_cameraFailed true, while m_video stays true, so offer() still asks to receive video.
QCoro::Task<bool> CallController::openMedia()
{
    QPointer<CallController> self(this);
    media::MediaConstraints constraints;
    constraints.echoCancellation = true;
    constraints.noiseSuppression = true;
    constraints.video = m_video;
    constraints.facingUser = true;
    constraints.width = 640;
    constraints.height = 480;
    constraints.frameRate = 20;
    media::StreamPtr stream;
    try {
        stream = co_await m_engine.getUserMedia(constraints);
    } catch (const std::exception &) {
    }
    if (!self)
        co_return false;
    if (!stream && m_video) {
        constraints.video = false;
        try {
            stream = co_await m_engine.getUserMedia(constraints);
        } catch (const std::exception &) {
        }
        if (!self) {
            if (stream)
                stream->stopAll();
            co_return false;
        }
        if (stream) {
            m_camera = false;
            m_cameraFailed = true;
        }
    }
    if (!stream)
        co_return false;
    // The call ended while the devices were opening. close() found no stream to stop then, so the
    // new one is stopped here.
    if (m_closed || m_disposed) {
        stream->stopAll();
        co_return false;
    }
    m_localStream = std::move(stream);
    notify();
    co_return true;
}

QCoro::Task<void> CallController::onStarted()
{
    QPointer<CallController> self(this);
    // Media that is still opening is waited for; if it failed, this returns and leaves the closing
    // to start().
    bool ok = m_mediaResult.value_or(false);
    if (!m_mediaResult) {
        auto waiting = waitMedia();
        ok = co_await waiting;
    }
    // An existing peer or an offer under way means a repeated "started" is ignored and does not
    // build a second connection.
    if (!self || !ok || !isActive() || m_peer || m_offering)
        co_return;
    co_await offer();
}

QCoro::Task<void> CallController::offer()
{
    QPointer<CallController> self(this);
    m_offering = true;
    m_peer = m_engine.createPeer(m_relay->peerConfig());
    media::RtcPeer *peer = m_peer.get();
    const QString streamId = m_localStream ? m_localStream->id : QString();
    if (m_localStream)
        for (const auto &t : m_localStream->audioTracks())
            peer->addTrack(t, streamId, media::Direction::SendRecv);
    if (m_video) {
        const auto video = m_localStream ? m_localStream->videoTracks() : QList<media::TrackPtr>();
        for (const auto &t : video)
            peer->addTrack(t, streamId, media::Direction::SendRecv);
        // With no camera track to send, a receive-only transceiver keeps video in the offer, so
        // the other side's picture can still arrive.
        if (video.isEmpty())
            peer->addTransceiver(media::MediaKind::Video, media::Direction::RecvOnly);
    }
    // Tracks and channel are added before createOffer() because the offer describes only what the
    // peer holds at that moment; adding them later would need another negotiation.
    m_channel = peer->createDataChannel(QStringLiteral("call"));
    if (m_channel) {
        connect(m_channel, &DataChannel::textReceived, this, [this](const QString &text) { applyState(text); });
        connect(m_channel, &DataChannel::opened, this, [this] { sendState(); });
    }
    connect(peer, &media::RtcPeer::remoteTrack, this, [this](const media::RemoteTrack &t) { onTrack(t); });
    // An empty candidate only marks the end of gathering and is not passed on.
    connect(peer, &media::RtcPeer::localCandidate, this, [this](const media::IceCandidate &c) {
        if (m_relay && !c.candidate.isEmpty())
            m_relay->sendCandidate(c);
    });
    connect(peer, &media::RtcPeer::stateChanged, this, [this](media::PeerState state) {
        if (state == media::PeerState::Connected) {
            if (m_ringTimer)
                m_ringTimer->stop();
            // Set only the first time, so a peer that drops out and connects again keeps the
            // original connection time.
            if (!m_connectedAt)
                m_connectedAt = m_clock.now();
            set(CallPhase::connected);
        } else if (state == media::PeerState::Failed) {
            end(QStringLiteral("network"));
        }
    });
    m_relay->attach(peer, peer);
    bool refused = false;
    try {
        auto creating = peer->createOffer();
        media::SessionDescription description = co_await creating;
        // close() takes the peer out of m_peer, so a mismatch means this call was closed during
        // the await and the description must not be sent.
        if (!self || m_peer.get() != peer)
            co_return;
        auto setting = peer->setLocalDescription(description);
        co_await setting;
        if (!self || m_peer.get() != peer)
            co_return;
        m_relay->sendDescription(description);
    } catch (const std::exception &) {
        refused = true;
    }
    if (!self)
        co_return;
    m_offering = false;
    // If the call was closed meanwhile it already has its reason, which a late "failed" must not
    // overwrite.
    if (refused && m_peer.get() == peer)
        co_await fail(QStringLiteral("failed"));
}

void CallController::onTrack(const media::RemoteTrack &track)
{
    if (track.kind != media::MediaKind::Video || !track.frames)
        return;
    // The first video source is kept for the call. Its first frame sets m_remoteShown and
    // notifies; later frames return early, so listeners are not told about each one.
    if (!m_remoteFrames) {
        m_remoteFrames = track.frames;
        connect(m_remoteFrames, &media::VideoFrames::frameReady, this, [this] {
            if (m_remoteShown)
                return;
            m_remoteShown = true;
            notify();
        });
    }
    notify();
}

// Does nothing until the channel is open; the opened handler then calls it, so changes made
// earlier are sent with the current values. A sound-only call with the microphone on sends "video"
// false and "mic" true, whatever m_camera holds.
void CallController::sendState()
{
    if (!m_channel || !m_channel->isOpen())
        return;
    Json state = Json::object();
    state["video"] = m_video ? m_camera : false;
    state["mic"] = m_mic;
    m_channel->sendText(QString::fromUtf8(json::dump(state)));
}

// Text that does not parse or is not an object is dropped. A "video" that is missing or not a
// boolean, such as 1, leaves m_peerVideo as it was.
void CallController::applyState(const QString &text)
{
    Json state;
    try {
        state = json::parse(text.toUtf8());
    } catch (const std::exception &) {
        return;
    }
    if (!state.is_object())
        return;
    if (const Json *video = json::member(state, "video"); video && video->is_boolean())
        m_peerVideo = video->get<bool>();
    notify();
}

void CallController::setMic(bool on)
{
    m_mic = on;
    // Disabling a track keeps it in the connection, so switching the microphone back on needs no
    // new offer.
    if (m_localStream)
        for (const auto &t : m_localStream->audioTracks())
            t->setEnabled(on);
    sendState();
    notify();
}

void CallController::setCam(bool on)
{
    m_camera = on;
    if (m_localStream)
        for (const auto &t : m_localStream->videoTracks())
            t->setEnabled(on);
    sendState();
    notify();
}

void CallController::switchCamera()
{
    if (!m_localStream || m_localStream->videoTracks().isEmpty())
        return;
    QPointer<CallController> self(this);
    auto switching = m_engine.switchCamera(m_localStream->videoTracks().first());
    // The flag flips only when the engine reports a switch, so a failed attempt leaves
    // m_frontCamera matching the camera in use.
    switching.then([self](bool switched) {
        if (!self || !switched)
            return;
        self->m_frontCamera = !self->m_frontCamera;
        self->notify();
    });
}

void CallController::setSpeaker(bool on)
{
    m_engine.setSpeaker(on);
}

// Ends the call from this side. With a session id the relay is told first and then everything
// closes; without one, a wait is left behind for a late "started". The reason "parent" gives the
// phase ended, while others such as "noAnswer" or "network" give failed.
QCoro::Task<void> CallController::end(QString why)
{
    if (!isActive())
        co_return;
    QPointer<CallController> self(this);
    m_why = why;
    if (m_relay && m_relay->sid()) {
        auto ending = m_relay->end();
        co_await ending;
        if (!self)
            co_return;
    } else {
        endWhenStarted();
    }
    co_await close(why == QLatin1String("parent") ? CallPhase::ended : CallPhase::failed);
}

// Ends the session in the same way as end(), but closes through fail() so that the reason is
// "noMedia".
QCoro::Task<void> CallController::abort()
{
    if (!isActive())
        co_return;
    QPointer<CallController> self(this);
    if (m_relay && m_relay->sid()) {
        auto ending = m_relay->end();
        co_await ending;
        if (!self)
            co_return;
    } else {
        endWhenStarted();
    }
    co_await fail(QStringLiteral("noMedia"));
}

void CallController::endWhenStarted()
{
    // Outgoing calls too: a child that got the start rings until it is ended.
    new LateStartedEnd(m_store, m_device.id, m_clock, this);
}

void CallController::set(CallPhase phase)
{
    m_phase = phase;
    // The ringback is for the caller only: it loops while an outgoing call rings, and any other
    // phase stops it.
    if (phase == CallPhase::ringing && !m_answering && !m_disposed) {
        m_ringback->setLoop(true);
        m_ringback->play(media::ringbackResource);
    } else {
        m_ringback->stop();
    }
    notify();
}

QCoro::Task<void> CallController::close(CallPhase phase)
{
    // A second close of a finished call does nothing. An outgoing call that fails before it rings
    // still passes, because m_closed is false by then, and so it reaches the failed phase.
    if (m_closed && !isActive())
        co_return;
    // Also tells an openMedia() still in progress to stop the stream it receives.
    m_closed = true;
    if (m_ringTimer)
        m_ringTimer->stop();
    if (m_relay)
        m_relay->stop();
    // Moved out of m_peer before closing, so that code running during the close no longer sees it
    // as current. Deletion waits for a later turn because close() can be reached from the peer's
    // own stateChanged signal.
    if (auto peer = std::move(m_peer)) {
        peer->close();
        peer.release()->deleteLater();
    }
    m_channel = nullptr;
    if (auto stream = std::move(m_localStream))
        stream->stopAll();
    if (!m_disposed)
        m_remoteFrames = nullptr;
    set(phase);
    co_return;
}

// Closes on this side only; telling the other side is left to end() and abort().
QCoro::Task<void> CallController::fail(QString reason)
{
    m_why = reason;
    co_await close(CallPhase::failed);
}

void CallController::dispose()
{
    if (m_disposed)
        return;
    // Comes before the flag is set: end() runs at once up to its first wait, so ending the session
    // is under way before the controller goes silent.
    if (isActive())
        end();
    m_disposed = true;
    m_ringback->stop();
}

} // namespace hvt::call
