/*
 * Drives one engine peer through its life. The offer and answer coroutines set the descriptions,
 * setRemote opens the candidate gate once the engine has the other side's, and onState turns the
 * engine's states into stateChanged and at most one lost. The closed flag ties them together: a
 * coroutine that goes on after an await first checks that the link still exists and is open, and
 * an event that comes after closing is dropped.
 */
#include "rtc/peer_link.h"

#include "clock.h"
#include "data_channel.h"

#include <QPointer>

namespace hvt::rtc {

PeerLink::PeerLink(media::RtcEngine &engine, media::PeerConfig config, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_peer(engine.createPeer(std::move(config)))
    , m_clock(clock)
{
    media::RtcPeer *peer = m_peer.get();
    connect(peer, &media::RtcPeer::localCandidate, this, [this](const media::IceCandidate &candidate) {
        if (!m_closed && !candidate.candidate.isEmpty())
            Q_EMIT localCandidate(candidate);
    });
    connect(peer, &media::RtcPeer::stateChanged, this, &PeerLink::onState);
    connect(peer, &media::RtcPeer::remoteTrack, this, [this](const media::RemoteTrack &track) {
        if (!m_closed)
            Q_EMIT remoteTrack(track);
    });
    connect(peer, &media::RtcPeer::dataChannel, this, [this](const QString &label, DataChannel *channel) {
        if (!m_closed)
            Q_EMIT dataChannel(label, channel);
    });
}

PeerLink::~PeerLink()
{
    // Closing first cuts the engine's signals to this object; the peer itself is then left to the
    // event loop, not deleted here.
    close();
    // Its last events may still be on their way to it.
    if (m_peer)
        m_peer.release()->deleteLater();
}

// Disconnected starts the grace and any other state ends it. With 4'000 ms, a link that drops at 0
// s and is Connected again at 3 s is not lost; one still down at 4 s comes back through here as
// Failed, as if the engine had said so.
void PeerLink::onState(media::PeerState state)
{
    if (m_closed)
        return;
    m_state = state;
    if (state == media::PeerState::Disconnected) {
        // A repeated Disconnected keeps the running timer, so the grace counts from the first one.
        if (!m_grace)
            m_grace = m_clock.singleShot(DisconnectGraceMs, [this] {
                m_grace.reset();
                onState(media::PeerState::Failed);
            });
    } else {
        m_grace.reset();
    }
    // A listener of stateChanged may close or delete this link, hence the check before lost is
    // emitted. The exchange stands last in the condition, so m_lost is set only when the signal
    // really goes out.
    QPointer<PeerLink> self(this);
    Q_EMIT stateChanged(state);
    if (self && !m_closed && state == media::PeerState::Failed && !std::exchange(m_lost, true))
        Q_EMIT lost();
}

QCoro::Task<std::optional<media::SessionDescription>> PeerLink::offer(std::function<QString(const QString &)> rewrite)
{
    QPointer<PeerLink> self(this);
    auto creating = m_peer->createOffer();
    media::SessionDescription description = co_await std::move(creating);
    if (!self || m_closed)
        co_return std::nullopt;
    if (rewrite)
        description.sdp = rewrite(description.sdp);
    // The rewritten text is what the engine gets and what the caller sends, so both sides work
    // from the same description.
    auto setting = m_peer->setLocalDescription(description);
    co_await std::move(setting);
    if (!self || m_closed)
        co_return std::nullopt;
    co_return description;
}

QCoro::Task<std::optional<media::SessionDescription>> PeerLink::answer(QString offerSdp)
{
    QPointer<PeerLink> self(this);
    media::SessionDescription offer { QStringLiteral("offer"), std::move(offerSdp) };
    // The offer has to be set before an answer can be created. This step also lets through the
    // candidates that came ahead of it.
    auto taking = setRemote(std::move(offer));
    co_await std::move(taking);
    if (!self || m_closed)
        co_return std::nullopt;
    auto creating = m_peer->createAnswer();
    media::SessionDescription description = co_await std::move(creating);
    if (!self || m_closed)
        co_return std::nullopt;
    auto setting = m_peer->setLocalDescription(description);
    co_await std::move(setting);
    if (!self || m_closed)
        co_return std::nullopt;
    co_return description;
}

QCoro::Task<void> PeerLink::applyAnswer(QString sdp)
{
    media::SessionDescription answer { QStringLiteral("answer"), std::move(sdp) };
    auto taking = setRemote(std::move(answer));
    co_await std::move(taking);
}

QCoro::Task<void> PeerLink::setRemote(media::SessionDescription description)
{
    QPointer<PeerLink> self(this);
    auto setting = m_peer->setRemoteDescription(std::move(description));
    // A refusal is thrown from here, before the gate opens: the candidates stay waiting.
    co_await std::move(setting);
    if (!self || m_closed)
        co_return;
    m_gate.open([this](const media::IceCandidate &c) { m_peer->addIceCandidate(c); });
}

void PeerLink::applyCandidate(const media::IceCandidate &candidate)
{
    if (!m_closed)
        m_gate.add(candidate, [this](const media::IceCandidate &c) { m_peer->addIceCandidate(c); });
}

void PeerLink::close()
{
    if (m_closed)
        return;
    m_closed = true;
    m_grace.reset();
    m_gate.reset();
    if (m_peer) {
        // Disconnected before it closes, so that what the peer reports while closing does not come
        // back here. m_peer itself stays until the destructor, which keeps peer() usable on a
        // closed link.
        m_peer->disconnect(this);
        m_peer->close();
    }
}

void retire(std::unique_ptr<PeerLink> &link)
{
    if (!link)
        return;
    link->close();
    // The owner's pointer is null as soon as this returns, while the object lives on until the
    // loop deletes it.
    link.release()->deleteLater();
}

QCoro::Task<void> setSendActive(media::RtpSender *sender, bool active)
{
    if (!sender)
        co_return;
    try {
        auto setting = sender->setActive(active);
        co_await std::move(setting);
    } catch (const std::exception &) {
        // A peer that is closing refuses; what it sends no longer matters.
    }
}

} // namespace hvt::rtc
