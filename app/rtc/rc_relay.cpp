/*
 * Carries one session's signalling in both directions. Incoming events go through onMessage, which
 * drops what is not this session's, then waits for the session id, and after that handles ready,
 * signal and end. Outgoing candidates wait for their description, signals wait for the child to be
 * ready, and both then share one outbox that a single pump empties. Start and end messages skip
 * the outbox and go straight to the store's sender. A generation number, raised with each attach,
 * keeps a late answer from touching a newer peer.
 */
#include "rtc/rc_relay.h"

#include "clock.h"
#include "net/family_store.h"

#include <QDebug>

namespace hvt::rtc {

namespace {

media::IceCandidate iceCandidateOf(const relay::Candidate &c)
{
    return media::IceCandidate { c.candidate, c.sdpMid, c.sdpMLineIndex };
}

// Sent on its own: whoever asked may be gone by the time the socket takes it.
QCoro::Task<void> sendEndOf(QPointer<FamilyStore> store, QString sid)
{
    if (!store)
        co_return;
    try {
        auto sending = store->sender().sendRelay(relay::endMessage(sid));
        co_await std::move(sending);
    } catch (const std::exception &e) {
        qDebug("relay: the end of the session could not be sent: %s", e.what());
    }
}

} // namespace

std::optional<QString> kindName(SessionKind kind)
{
    switch (kind) {
    case SessionKind::Remote:
        return std::nullopt;
    case SessionKind::Files:
        return QStringLiteral("files");
    case SessionKind::Call:
        return QStringLiteral("call");
    case SessionKind::Camera:
        return QStringLiteral("camera");
    case SessionKind::Talk:
        return QStringLiteral("talk");
    }
    return std::nullopt;
}

RcRelay::RcRelay(FamilyStore &store, QString deviceId, SessionKind kind, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_deviceId(std::move(deviceId))
    , m_kind(kind)
{
}

RcRelay::~RcRelay() = default;

QCoro::Task<void> RcRelay::start(Json extra)
{
    // Listening comes before sending, so that a quick "started" is not missed. The subscription
    // outlives reset(), so a start after startOver() finds it active and keeps it.
    if (!m_events.isActive())
        m_events = m_store.remoteEvents().listen(this, [this](const Json &message) { onMessage(message); });
    auto sending = m_store.sender().sendRelay(relay::startMessage(m_deviceId, kindName(m_kind), extra));
    co_await std::move(sending);
}

void RcRelay::startOver()
{
    // The end needs the id that reset() clears, so it goes first.
    endDetached();
    reset();
}

// Leaves the subscription, the attached peer and the outbox as they are: messages already in the
// outbox were built with the old id and still go out under it.
void RcRelay::reset()
{
    m_sid.reset();
    m_ice.reset();
    m_ready = false;
    m_readyCount = 0;
    m_pendingSignals.clear();
    m_candidates.reset();
    m_heldCandidates.clear();
    m_descriptionSent = false;
}

void RcRelay::stop()
{
    // A wait for a late "started" goes on by itself.
    if (!m_endOnStart)
        m_events.cancel();
}

// ------------------------------------------------------------------ incoming

bool RcRelay::mine(const relay::Message &message) const
{
    // Once the id is known it decides alone, and a message without an id no longer matches. Until
    // then device and kind decide: a Call session takes "call" messages of its own device and
    // skips "camera" ones.
    if (m_sid)
        return message.sid == m_sid;
    if (message.deviceId != m_deviceId)
        return false;
    if (const auto own = kindName(m_kind))
        return message.kind == own;
    // Remote control sends no kind; it takes what is none of the others'.
    for (SessionKind other : { SessionKind::Files, SessionKind::Call, SessionKind::Camera, SessionKind::Talk })
        if (message.kind == kindName(other))
            return false;
    return true;
}

void RcRelay::onMessage(const Json &json)
{
    const std::optional<relay::Message> message = relay::Message::read(json);
    if (!message || message->op == relay::Op::log || !mine(*message))
        return;
    // Without an id only "started" and "error" count; a "ready" or "signal" that comes now is
    // dropped.
    if (!m_sid) {
        // The session was given up while its start was under way. The end goes to the id in the
        // message, which is not stored, and started() is not emitted.
        if (message->op == relay::Op::started && m_endOnStart) {
            cancelEndWhenStarted();
            if (message->sid)
                sendEndOf(&m_store, *message->sid);
            return;
        }
        if (message->op == relay::Op::started) {
            // A "started" without a usable id is passed over, and the relay goes on waiting for
            // one.
            if (!message->sid || message->sid->isEmpty())
                return;
            m_sid = message->sid;
            const Json ice = message->ice.value_or(Json());
            m_ice = media::iceServersFromRelay(message->ice ? &ice : nullptr);
            Q_EMIT started();
        } else if (message->op == relay::Op::error) {
            Q_EMIT error(message->code);
        }
        return;
    }
    switch (message->op) {
    case relay::Op::ready:
        // Ready is set and the waiting signals are queued before readied() is emitted, so what a
        // listener sends in reply comes after them. With two signals waiting, the first "ready"
        // queues both and reports 1; a second "ready" finds none and reports 2.
        m_ready = true;
        ++m_readyCount;
        for (Json &data : std::exchange(m_pendingSignals, {}))
            enqueue(relay::signalMessage(*m_sid, std::move(data)));
        Q_EMIT readied(m_readyCount);
        break;
    case relay::Op::signal:
        onSignal(message->data);
        break;
    case relay::Op::end:
        // The id stays set after an end; reset() is what clears it.
        Q_EMIT ended(message->endedByParent());
        break;
    default:
        break;
    }
}

void RcRelay::onSignal(const Json &data)
{
    const relay::SignalData signal = relay::SignalData::read(data);
    // Lite messages need no peer, so they are handled before the check for one.
    if ((m_kind == SessionKind::Remote || m_kind == SessionKind::Camera) && signal.lite) {
        Q_EMIT liteSignal(data);
        return;
    }
    if (!m_peer || !m_peerLifetime)
        return; // nothing to apply it to
    // The parent only offers: any other description is not for it.
    if (signal.sdp && signal.sdp->type == QLatin1String("answer"))
        applyAnswer(signal.sdp->sdp, m_peerGeneration);
    // One message may carry both an answer and a candidate. The candidate waits in the gate if the
    // answer is still being applied.
    if (signal.ice)
        m_candidates.add(
            iceCandidateOf(*signal.ice), [this](const media::IceCandidate &c) { m_peer->applyCandidate(c); });
}

QCoro::Task<void> RcRelay::applyAnswer(QString sdp, quint64 generation)
{
    QPointer<RcRelay> self(this);
    media::SignalPeer *peer = m_peer;
    QString failure;
    try {
        co_await peer->applyAnswer(std::move(sdp));
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    // While the answer was being applied the relay may have gone or another peer been attached.
    // The old result must then neither report a failure nor open the new peer's gate.
    if (!self || m_peerGeneration != generation || !m_peerLifetime)
        co_return;
    if (!failure.isEmpty()) {
        Q_EMIT answerFailed(failure);
        co_return;
    }
    m_candidates.open([this](const media::IceCandidate &c) { m_peer->applyCandidate(c); });
}

// ------------------------------------------------------------------ outgoing

void RcRelay::sendSignal(Json data)
{
    // Signals wait in the order they were given until "ready" arrives, because building the
    // message needs the session id.
    if (!m_ready || !m_sid) {
        m_pendingSignals.push_back(std::move(data));
        return;
    }
    enqueue(relay::signalMessage(*m_sid, std::move(data)));
}

void RcRelay::sendDescription(const media::SessionDescription &description)
{
    sendSignal(relay::SignalData::description({ description.type, description.sdp }));
    // Set before the loop: sendCandidate() would otherwise put each candidate back on hold. Three
    // held candidates thus follow the description in their order, and if the child is not ready
    // yet, all four wait together in m_pendingSignals.
    m_descriptionSent = true;
    for (const media::IceCandidate &candidate : std::exchange(m_heldCandidates, {}))
        sendCandidate(candidate);
}

void RcRelay::sendCandidate(const media::IceCandidate &candidate)
{
    std::optional<Json> data
        = relay::SignalData::candidate({ candidate.candidate, candidate.sdpMid, candidate.sdpMLineIndex });
    // Checked before the hold, so an end-of-candidates marker is not kept either.
    if (!data)
        return;
    if (!m_descriptionSent) {
        m_heldCandidates.push_back(candidate);
        return;
    }
    sendSignal(std::move(*data));
}

QCoro::Task<void> RcRelay::end()
{
    if (!m_sid)
        co_return;
    auto sending = sendEndOf(&m_store, *m_sid);
    co_await std::move(sending);
}

void RcRelay::endDetached()
{
    // The task is not awaited. It holds its own copy of the id and a guarded pointer to the store,
    // and does not use this object again.
    if (m_sid)
        sendEndOf(&m_store, *m_sid);
}

void RcRelay::enqueue(Json message)
{
    m_outbox.push_back(std::move(message));
    // A running pump picks the new message up itself; a second one would have two sends under way
    // at once and could lose the order.
    if (!m_pumping)
        pump();
}

QCoro::Task<void> RcRelay::pump()
{
    QPointer<RcRelay> self(this);
    m_pumping = true;
    // The guard is tested again after each send, before any member is read. If the relay is
    // deleted during a send, the rest of the outbox goes with it.
    while (self && !m_outbox.empty()) {
        Json message = std::move(m_outbox.front());
        m_outbox.pop_front();
        try {
            co_await m_store.sender().sendRelay(std::move(message));
        } catch (const std::exception &e) {
            // Signals are not sent again: the session's own guards end it.
            qDebug("relay: a signal could not be sent: %s", e.what());
        }
    }
    if (self)
        m_pumping = false;
}

void RcRelay::endWhenStarted(Clock &clock, qint64 ms)
{
    // With an id there is nothing to wait for: end() or endDetached() can end the session
    // directly.
    if (m_sid)
        return;
    // stop() may already have cancelled the subscription, and this wait needs one.
    if (!m_events.isActive())
        m_events = m_store.remoteEvents().listen(this, [this](const Json &message) { onMessage(message); });
    m_endOnStart = clock.singleShot(ms, [this] { cancelEndWhenStarted(); });
}

void RcRelay::cancelEndWhenStarted()
{
    if (!m_endOnStart)
        return;
    m_endOnStart.reset();
    // Both ways out of the wait, the time running out and "started" arriving, stop the listening
    // here. A later start() subscribes again.
    m_events.cancel();
}

// ------------------------------------------------------------------ peer

void RcRelay::attach(media::SignalPeer *peer, QObject *lifetime)
{
    // Raised on detach too, since detach() comes through here, so an answer still being applied to
    // the earlier peer is ignored. Signals waiting for "ready" are not touched.
    ++m_peerGeneration;
    m_peer = peer;
    m_peerLifetime = lifetime;
    m_candidates.reset();
    m_descriptionSent = false;
    m_heldCandidates.clear();
}

void RcRelay::detach()
{
    attach(nullptr, nullptr);
}

media::PeerConfig RcRelay::peerConfig() const
{
    media::PeerConfig config;
    config.iceServers = media::effectiveIceServers(m_ice);
    return config;
}

} // namespace hvt::rtc
