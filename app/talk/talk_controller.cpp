/*
 * Runs a push-to-talk call: it captures the microphone, has the relay open a session, offers a
 * peer connection and switches the outgoing audio as the parent starts and stops speaking. start()
 * enters the starting phase, the peer's Connected state makes it connected, and close() leaves it
 * ended or failed. The longer steps are coroutines, so after waiting they check that the
 * controller still exists and that the generation or peer they began with is still current.
 * Timers, relay signals and public calls act on the same phase, and notify() reports changes to
 * listeners.
 */
#include "talk/talk_controller.h"

#include "data_channel.h"
#include "json_support.h"
#include "media/rc_relay.h"
#include "net/family_store.h"

#include <QDesktopServices>
#include <QUrl>

namespace hvt::talk {

TalkController::TalkController(FamilyStore &store, Device device, QObject *parent)
    : TalkController(store, std::move(device), Clock::system(), media::RtcEngine::system(), parent)
{
}

// The store, clock and engine are kept as references, so they must outlive the controller.
TalkController::TalkController(
    FamilyStore &store, Device device, Clock &clock, media::RtcEngine &engine, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_device(std::move(device))
    , m_clock(clock)
    , m_engine(engine)
{
}

TalkController::~TalkController()
{
    // Set first, so a callback that reaches notify() during the teardown emits nothing.
    m_disposed = true;
    if (m_relay)
        m_relay->stop();
    if (m_peer)
        m_peer->close();
    if (m_micStream)
        m_micStream->stopAll();
}

void TalkController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

// A null sender does nothing. Exceptions stop here, which lets offer() await this outside a try
// block.
QCoro::Task<void> TalkController::setAudioSendActive(media::RtpSender *sender, bool active)
{
    if (!sender)
        co_return;
    try {
        auto setting = sender->setActive(active);
        co_await setting;
    } catch (const std::exception &) {
    }
}

void TalkController::openMicSettings()
{
    // The desktop's own privacy page of the microphone where there is one.
    QDesktopServices::openUrl(QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone")));
}

QCoro::Task<void> TalkController::start(bool speak)
{
    // A running call is left as it is: start(true) during setup does not turn a silent start into
    // a speaking one.
    if (isActive() || m_disposed)
        co_return;
    // Becomes null when the controller is destroyed during a wait; members may be touched only
    // after testing it.
    QPointer<TalkController> self(this);
    const quint64 generation = ++m_generation;
    m_why.reset();
    m_speaking = false;
    m_childMic = false;
    m_speakQueue.clear();
    // Remembered until the peer connects, then turned into setSpeaking(true), unless
    // setSpeaking(false) withdraws it first.
    m_speakRequest = speak;
    m_relay = std::make_unique<media::RcRelay>(m_store, m_device.id, media::SessionKind::Talk);
    m_phase = TalkPhase::starting;
    notify();

    media::MediaConstraints constraints;
    constraints.echoCancellation = true;
    constraints.noiseSuppression = true;
    constraints.autoGainControl = true;
    constraints.video = false;
    media::StreamPtr stream;
    try {
        auto capturing = m_engine.getUserMedia(constraints);
        stream = co_await capturing;
    } catch (const std::exception &) {
    }
    if (!self)
        co_return;
    // Example: the first start() has generation 1 and is ended while capture is pending, and a
    // second start() takes 2. When the first resumes, 1 differs from 2, so it stops its own
    // stream, which close() never knew. This test precedes the missing-stream one so that a stale
    // attempt cannot fail the newer call.
    if (generation != m_generation || !isActive()) {
        if (stream)
            stream->stopAll();
        co_return;
    }
    if (!stream) {
        fail(QStringLiteral("noMic"));
        co_return;
    }
    m_micStream = stream;
    for (const auto &t : stream->audioTracks())
        t->setEnabled(false);

    // Connected before the relay starts, so that no early signal is missed.
    connect(m_relay.get(), &media::RcRelay::started, this, [this] { onStarted(); });
    connect(m_relay.get(), &media::RcRelay::error, this,
        [this](std::optional<int> code) { fail(media::RcRelay::errorReason(media::SessionKind::Talk, code)); });
    connect(m_relay.get(), &media::RcRelay::readied, this, [this](int count) { onReady(count); });
    connect(m_relay.get(), &media::RcRelay::ended, this, [this](bool byParent) {
        m_why = byParent ? QStringLiteral("parent") : QStringLiteral("device");
        close(TalkPhase::ended);
    });
    // The 30 seconds begin once the microphone is captured, so time spent waiting for it does not
    // count.
    m_startTimer = m_clock.singleShot(StartLimitMs, [this] {
        if (m_phase == TalkPhase::starting)
            fail(QStringLiteral("timeout"));
    });
    bumpIdle();
    bool sent = true;
    try {
        auto starting = m_relay->start();
        co_await starting;
    } catch (const std::exception &) {
        // Touches only a local, because the controller may be gone by now.
        sent = false;
    }
    if (self && !sent && generation == m_generation && isActive())
        fail(QStringLiteral("failed"));
}

void TalkController::onStarted()
{
    if (!isActive())
        return;
    offer();
}

void TalkController::onReady(int count)
{
    // The relay already sent what waited for the child. A later "ready" is a
    // child that started its side again: the old connection goes, with every
    // candidate it had, and a new one is offered.
    if (count <= 1 && (m_peer || m_offering))
        return;
    if (!isActive())
        return;
    // With m_peer emptied first, the old peer's handlers no longer match it and ignore whatever
    // its closing reports.
    if (auto old = std::move(m_peer)) {
        m_relay->detach();
        old->close();
        old.release()->deleteLater();
    }
    m_channel = nullptr;
    m_sender = nullptr;
    offer();
}

// The raw peer pointer identifies this attempt: after each wait it is compared with m_peer,
// because close() or a later ready may have taken the peer away.
QCoro::Task<void> TalkController::offer()
{
    QPointer<TalkController> self(this);
    m_offering = true;
    std::unique_ptr<media::RtcPeer> made = m_engine.createPeer(m_relay->peerConfig());
    if (!isActive()) {
        made->close();
        m_offering = false;
        co_return;
    }
    m_peer = std::move(made);
    media::RtcPeer *peer = m_peer.get();
    if (m_micStream)
        for (const auto &t : m_micStream->audioTracks()) {
            // Adding the track as SendRecv puts audio in both directions into the offer. The track
            // is then detached while the parent is silent, and speaking later needs only
            // replaceTrack().
            m_sender = peer->addTrack(t, m_micStream->id, media::Direction::SendRecv);
            if (!m_speaking) {
                auto quiet = setAudioSendActive(m_sender, false);
                co_await quiet;
                if (!self || m_peer.get() != peer)
                    co_return;
                try {
                    auto detaching = m_sender->replaceTrack(nullptr);
                    co_await detaching;
                } catch (const std::exception &) {
                }
                if (!self || m_peer.get() != peer)
                    co_return;
            }
        }
    // Created before the offer, so that the offer already covers the data channel.
    m_channel = peer->createDataChannel(QStringLiteral("talk"));
    if (m_channel) {
        connect(m_channel, &DataChannel::textReceived, this, [this](const QString &text) {
            Json message;
            try {
                message = json::parse(text.toUtf8());
            } catch (const std::exception &) {
                return;
            }
            // Only an object with a boolean counts: {"mic": true} is taken, {"mic": 1} is ignored.
            const Json *mic = message.is_object() ? json::member(message, "mic") : nullptr;
            if (!mic || !mic->is_boolean())
                return;
            m_childMic = mic->get<bool>();
            bumpIdle();
            notify();
        });
        // Reports the current state, since sendSpeaking() drops anything sent before the channel
        // is open.
        connect(m_channel, &DataChannel::opened, this, [this] { sendSpeaking(); });
    }
    connect(peer, &media::RtcPeer::localCandidate, this, [this, peer](const media::IceCandidate &c) {
        if (m_peer.get() == peer && m_relay && !c.candidate.isEmpty())
            m_relay->sendCandidate(c);
    });
    connect(peer, &media::RtcPeer::stateChanged, this, [this, peer](media::PeerState state) {
        if (m_peer.get() != peer || !isActive())
            return;
        if (state == media::PeerState::Connected) {
            m_startTimer.reset();
            m_phase = TalkPhase::connected;
            notify();
            // The phase must already be connected here, or setSpeaking() would return without
            // effect.
            if (m_speakRequest) {
                m_speakRequest = false;
                setSpeaking(true);
            }
        } else if (state == media::PeerState::Failed) {
            fail(QStringLiteral("failed"));
        }
    });
    // Handlers and relay are in place before setLocalDescription(), which starts the gathering of
    // candidates.
    m_relay->attach(peer, peer);
    try {
        auto creating = peer->createOffer();
        media::SessionDescription description = co_await creating;
        if (!self || m_peer.get() != peer)
            co_return;
        auto setting = peer->setLocalDescription(description);
        co_await setting;
        if (!self || m_peer.get() != peer)
            co_return;
        m_relay->sendDescription(description);
    } catch (const std::exception &) {
    }
    if (self)
        m_offering = false;
}

// A release also withdraws the request made by start(true), so letting go during setup keeps the
// microphone closed after connecting.
void TalkController::setSpeaking(bool on)
{
    if (!on)
        m_speakRequest = false;
    if (m_phase != TalkPhase::connected || on == m_speaking)
        return;
    m_speaking = on;
    if (m_micStream)
        for (const auto &t : m_micStream->audioTracks())
            t->setEnabled(on);
    if (m_sender) {
        // A running pump picks this up itself; starting a second one would let sender operations
        // overlap.
        m_speakQueue.push_back(on);
        if (!m_speakPumping)
            pumpSpeak();
    }
    sendSpeaking();
    bumpIdle();
    notify();
}

// Applies the switches strictly in order. A quick press and release queues true, false: the track
// is attached and activated, then deactivated and detached. A continue after a wait is safe
// because the loop condition tests self first.
QCoro::Task<void> TalkController::pumpSpeak()
{
    QPointer<TalkController> self(this);
    m_speakPumping = true;
    while (self && !m_speakQueue.empty()) {
        const bool on = m_speakQueue.front();
        m_speakQueue.pop_front();
        media::RtpSender *sender = m_sender;
        if (!sender)
            continue;
        try {
            if (on) {
                const auto tracks = m_micStream ? m_micStream->audioTracks() : QList<media::TrackPtr>();
                auto attaching = sender->replaceTrack(tracks.isEmpty() ? nullptr : tracks.first());
                co_await attaching;
                if (!self || m_sender != sender)
                    continue;
                auto activating = setAudioSendActive(sender, true);
                co_await activating;
            } else {
                auto quieting = setAudioSendActive(sender, false);
                co_await quieting;
                if (!self || m_sender != sender)
                    continue;
                auto detaching = sender->replaceTrack(nullptr);
                co_await detaching;
            }
        } catch (const std::exception &) {
        }
    }
    if (self)
        m_speakPumping = false;
}

void TalkController::sendSpeaking()
{
    if (!m_channel || !m_channel->isOpen())
        return;
    m_channel->sendText(QString::fromUtf8(json::dump(Json { { "speaking", m_speaking } })));
}

void TalkController::setVolume(double volume)
{
    if (!m_channel || !m_channel->isOpen())
        return;
    m_channel->sendText(QString::fromUtf8(json::dump(Json { { "volume", volume } })));
    bumpIdle();
}

// Replacing the timer restarts the three minutes. If the parent stops speaking at 100 s and
// nothing follows, the call ends at 280 s; while either microphone is open, the timer only rearms.
void TalkController::bumpIdle()
{
    m_idleTimer = m_clock.singleShot(IdleLimitMs, [this] {
        if (m_speaking || m_childMic) {
            bumpIdle();
            return;
        }
        if (isActive())
            end(QStringLiteral("idle"));
    });
}

QCoro::Task<void> TalkController::end(QString why)
{
    QPointer<TalkController> self(this);
    m_why = why;
    // Without a sid there is no relay session to end, so the call closes at once.
    if (m_relay && m_relay->sid() && isActive()) {
        auto ending = m_relay->end();
        co_await ending;
        if (!self)
            co_return;
    }
    co_await close(TalkPhase::ended);
}

// Does not wait for the relay, unlike end(). The reason is stored first because close() emits
// changed.
void TalkController::fail(const QString &reason)
{
    m_why = reason;
    if (m_relay && m_relay->sid())
        m_relay->endDetached();
    close(TalkPhase::failed);
}

// Has no co_await, and QCoro tasks start immediately, so callers that drop the task still find
// everything closed on return. The first final phase stays: a later close() changes nothing.
QCoro::Task<void> TalkController::close(TalkPhase phase)
{
    if (m_phase == TalkPhase::ended || m_phase == TalkPhase::failed)
        co_return;
    if (m_phase == TalkPhase::idle) {
        m_phase = phase;
        notify();
        co_return;
    }
    m_startTimer.reset();
    m_idleTimer.reset();
    if (m_relay)
        m_relay->stop();
    // Members are emptied before notify(), so a listener sees a finished state and may even call
    // start() without this close touching the new call's peer or stream.
    std::unique_ptr<media::RtcPeer> peer = std::move(m_peer);
    media::StreamPtr stream = std::move(m_micStream);
    m_channel = nullptr;
    m_sender = nullptr;
    m_speakQueue.clear();
    m_speaking = false;
    m_childMic = false;
    m_phase = phase;
    notify();
    if (stream)
        stream->stopAll();
    if (peer) {
        peer->close();
        peer.release()->deleteLater();
    }
}

void TalkController::dispose()
{
    if (m_disposed)
        return;
    // Runs before m_disposed is set: a call without a sid still announces its end, while one
    // waiting for the relay closes silently later.
    if (isActive())
        end();
    m_disposed = true;
    m_startTimer.reset();
    m_idleTimer.reset();
    if (m_relay)
        m_relay->stop();
}

} // namespace hvt::talk
