#include "call/call_controller.h"

#include "call/call_texts.h"
#include "rtc/call_slot.h"
#include "rtc/capture.h"
#include "rtc/peer_link.h"

#include "clock.h"
#include "data_channel.h"
#include "json_support.h"
#include "media/ring.h"
#include "media/sound_player.h"
#include "media/video_frames.h"

#include <QMultiHash>

namespace hvt::call {

using rtc::EndReason;

namespace {

// The relays of calls given up before "started", by device: a new call to the
// same device cancels their wait, so that it can never end the new call's session.
QMultiHash<QString, QPointer<rtc::RcRelay>> &givenUpCalls()
{
    static QMultiHash<QString, QPointer<rtc::RcRelay>> relays;
    return relays;
}

} // namespace

CallController::CallController(rtc::SessionContext context, Device device, std::optional<QString> answerId,
    bool answering, bool video, QObject *parent)
    : RelaySession(context, std::move(device), rtc::SessionKind::Call, parent)
    , m_answerId(std::move(answerId))
    , m_answering(answering)
    , m_video(video)
    , m_ringback(std::make_unique<media::SoundPlayer>())
{
}

CallController::~CallController()
{
    rtc::CallSlot::instance().release(this);
    givenUpCalls().remove(device().id, relay());
    if (m_localStream)
        m_localStream->stopAll();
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

void CallController::ringback(bool on)
{
    if (on && !m_answering && !isDisposed()) {
        m_ringback->setLoop(true);
        m_ringback->play(media::ringbackResource);
    } else {
        m_ringback->stop();
    }
}

// ------------------------------------------------------------------ media

QCoro::Task<bool> CallController::waitMedia()
{
    if (m_mediaResult)
        co_return *m_mediaResult;
    media::Deferred<bool> wait;
    m_mediaWaiters.push_back(wait);
    co_return co_await wait;
}

void CallController::settleMedia(bool ok)
{
    m_mediaResult = ok;
    for (auto &w : std::exchange(m_mediaWaiters, {}))
        w.resolve(ok);
}

QCoro::Task<void> CallController::runMediaOpening()
{
    QPointer<CallController> self(this);
    const bool ok = co_await openMedia();
    if (self)
        settleMedia(ok);
}

QCoro::Task<bool> CallController::openMedia()
{
    QPointer<CallController> self(this);
    media::MediaConstraints constraints = rtc::callCapture(m_video, 640, 480, 20);
    media::StreamPtr stream;
    try {
        stream = co_await context().engine.getUserMedia(constraints);
    } catch (const std::exception &) {
        // Shown below: a video call tries the microphone alone, and no
        // capture at all ends the call with the kind's "no media" text.
    }
    if (!self)
        co_return false;
    if (!stream && m_video) {
        constraints.video = false;
        try {
            stream = co_await context().engine.getUserMedia(constraints);
        } catch (const std::exception &) {
            // Shown below: without a microphone either, the call ends with
            // the "no media" text.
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
    if (m_closed || isDisposed()) {
        stream->stopAll();
        co_return false;
    }
    m_localStream = std::move(stream);
    notify();
    co_return true;
}

// ------------------------------------------------------------------ the call

QCoro::Task<void> CallController::start()
{
    if (isActive() || isDisposed())
        co_return;
    QPointer<CallController> self(this);
    m_closed = false;
    // One call at a time: a running one ends before this one opens the camera
    // and the microphone.
    const QString label = callText(m_video ? QStringLiteral("video") : QStringLiteral("audio")) + QStringLiteral(" · ")
        + childDisplayName(device().childName, device().name);
    rtc::CallSlot::instance().take(this, label, [this] { end(EndReason::parent); });
    // An earlier call given up before it started must not end this one.
    for (const QPointer<rtc::RcRelay> &given : givenUpCalls().values(device().id))
        if (given)
            given->cancelEndWhenStarted();
    givenUpCalls().remove(device().id);
    m_mediaResult.reset();
    runMediaOpening();
    if (m_answering) {
        listen();
        Json extra = Json::object();
        extra["video"] = m_video;
        if (m_answerId)
            extra["answer"] = json::str(*m_answerId);
        const bool sent = co_await sendStart(std::move(extra));
        if (!self || !sent)
            co_return;
        const bool ok = co_await waitMedia();
        if (self && !ok)
            abort();
        co_return;
    }
    const bool ok = co_await waitMedia();
    if (!self || isDisposed() || m_closed)
        co_return;
    if (!ok) {
        // No relay message at all: the child never rings.
        close(rtc::Stage::failed, { EndReason::noMedia, nullptr });
        co_return;
    }
    listen();
    Json extra = Json::object();
    extra["video"] = m_video;
    co_await sendStart(std::move(extra));
}

void CallController::listen()
{
    beginAttempt();
    ringback(true);
    armGuard(RingLimitMs);
    notify();
}

void CallController::onGuard()
{
    if (phase() == CallPhase::ringing)
        end(EndReason::noAnswer);
}

void CallController::onStarted()
{
    offerWhenMedia();
}

QCoro::Task<void> CallController::offerWhenMedia()
{
    QPointer<CallController> self(this);
    const bool ok = co_await waitMedia();
    if (self && ok && isActive() && !link() && !isOffering())
        co_await offer();
}

void CallController::onReady(int)
{
    m_accepted = true;
    m_ringback->stop();
    notify();
}

void CallController::onRelayEnded(bool byParent)
{
    close(rtc::Stage::ended, { byParent ? EndReason::parent : EndReason::declined, nullptr });
}

QCoro::Task<bool> CallController::buildPeer(rtc::PeerLink &link)
{
    media::RtcPeer &peer = link.peer();
    const QString streamId = m_localStream ? m_localStream->id : QString();
    if (m_localStream)
        for (const auto &t : m_localStream->audioTracks())
            peer.addTrack(t, streamId, media::Direction::SendRecv);
    if (m_video) {
        const auto video = m_localStream ? m_localStream->videoTracks() : QList<media::TrackPtr>();
        for (const auto &t : video)
            peer.addTrack(t, streamId, media::Direction::SendRecv);
        if (video.isEmpty())
            peer.addTransceiver(media::MediaKind::Video, media::Direction::RecvOnly);
    }
    m_channel = peer.createDataChannel(QStringLiteral("call"), media::DataChannelOptions::reliable());
    if (m_channel) {
        connect(m_channel, &DataChannel::textReceived, this, &CallController::applyState);
        connect(m_channel, &DataChannel::opened, this, &CallController::sendState);
    }
    connect(&link, &rtc::PeerLink::remoteTrack, this, &CallController::onTrack);
    co_return true;
}

void CallController::onLinkState(media::PeerState state)
{
    if (state != media::PeerState::Connected)
        return;
    cancelGuard();
    if (!m_connectedAt)
        m_connectedAt = context().clock.now();
    setConnected();
    m_ringback->stop();
    notify();
}

void CallController::onLost(const rtc::Loss &)
{
    end(EndReason::network);
}

void CallController::onTrack(const media::RemoteTrack &track)
{
    if (track.kind != media::MediaKind::Video || !track.frames)
        return;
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

void CallController::sendState()
{
    if (!m_channel || !m_channel->isOpen())
        return;
    Json state = Json::object();
    state["video"] = m_video ? m_camera : false;
    state["mic"] = m_mic;
    m_channel->sendText(QString::fromUtf8(json::dump(state)));
}

void CallController::applyState(const QString &text)
{
    const std::optional<Json> state = rtc::channelMessage(text);
    if (!state)
        return;
    if (const Json *video = json::member(*state, "video"); video && video->is_boolean())
        m_peerVideo = video->get<bool>();
    notify();
}

void CallController::setMic(bool on)
{
    m_mic = on;
    if (m_localStream)
        m_localStream->setEnabled(media::MediaKind::Audio, on);
    sendState();
    notify();
}

void CallController::setCam(bool on)
{
    m_camera = on;
    if (m_localStream)
        m_localStream->setEnabled(media::MediaKind::Video, on);
    sendState();
    notify();
}

void CallController::switchCamera()
{
    if (!m_localStream || m_localStream->videoTracks().isEmpty())
        return;
    QPointer<CallController> self(this);
    auto switching = context().engine.switchCamera(m_localStream->videoTracks().first());
    switching.then([self](bool switched) {
        if (!self || !switched)
            return;
        self->m_frontCamera = !self->m_frontCamera;
        self->notify();
    });
}

void CallController::setSpeaker(bool on)
{
    context().engine.setSpeaker(on);
}

// ------------------------------------------------------------------ ending

QCoro::Task<void> CallController::end(EndReason why)
{
    if (!isActive())
        co_return;
    if (!relay()->sid())
        endWhenStarted();
    endNow(why, why == EndReason::parent ? rtc::Stage::ended : rtc::Stage::failed);
}

void CallController::abort()
{
    if (!isActive())
        return;
    if (!relay()->sid())
        endWhenStarted();
    fail(EndReason::noMedia);
}

// A call given up before "started" still makes the child ring once "started"
// comes: answering or calling out, that session ends as soon as it starts.
void CallController::endWhenStarted()
{
    relay()->endWhenStarted(context().clock, LateStartedMs);
    givenUpCalls().insert(device().id, relay());
}

void CallController::endOnDispose()
{
    end(EndReason::parent);
}

void CallController::releaseKind()
{
    m_closed = true;
    rtc::CallSlot::instance().release(this);
    m_channel = nullptr;
    if (auto stream = std::move(m_localStream))
        stream->stopAll();
    if (!isDisposed())
        m_remoteFrames = nullptr;
    m_ringback->stop();
}

void CallController::onDisposed()
{
    m_ringback->stop();
    rtc::CallSlot::instance().release(this);
}

} // namespace hvt::call
