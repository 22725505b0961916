#include "rtc/talk_session.h"

#include "rtc/capture.h"
#include "rtc/peer_link.h"

#include "clock.h"
#include "data_channel.h"
#include "json_support.h"

#include <QDesktopServices>
#include <QUrl>

namespace hvt::rtc {

TalkSession::TalkSession(SessionContext context, Device device, QObject *parent)
    : RelaySession(context, std::move(device), SessionKind::Talk, parent)
{
}

TalkSession::~TalkSession()
{
    m_idleTimer.reset();
    if (m_micStream)
        m_micStream->stopAll();
}

void TalkSession::openMicSettings()
{
    // The desktop's own privacy page of the microphone where there is one.
    QDesktopServices::openUrl(
        QUrl(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone")));
}

QCoro::Task<void> TalkSession::start(bool speak)
{
    if (isActive() || isDisposed())
        co_return;
    QPointer<TalkSession> self(this);
    const quint64 generation = ++m_generation;
    beginAttempt();
    m_speaking = false;
    m_childMic = false;
    m_speakQueue.clear();
    m_speakRequest = speak;
    notify();

    media::StreamPtr stream;
    try {
        auto capturing = context().engine.getUserMedia(voiceCapture());
        stream = co_await std::move(capturing);
    } catch (const std::exception &) {
        // Shown below: without a stream the session ends as "noMic".
    }
    if (!self || generation != m_generation || !isActive()) {
        if (stream)
            stream->stopAll();
        co_return;
    }
    if (!stream) {
        fail(EndReason::noMic);
        co_return;
    }
    m_micStream = stream;
    stream->setEnabled(media::MediaKind::Audio, false);
    armGuard(StartLimitMs);
    bumpIdle();
    co_await sendStart();
}

void TalkSession::onGuard()
{
    if (stage() == Stage::starting)
        fail(EndReason::timeout);
}

// The relay already sent what waited for the child. A later "ready" is a child
// that started its side again: the old connection goes, with every candidate
// it had, and a new one is offered.
void TalkSession::onReady(int count)
{
    if (count <= 1 && (link() || isOffering()))
        return;
    m_channel = nullptr;
    m_sender = nullptr;
    offer();
}

QCoro::Task<bool> TalkSession::buildPeer(PeerLink &link)
{
    QPointer<PeerLink> guard(&link);
    media::RtcPeer &peer = link.peer();
    m_sender = nullptr;
    if (m_micStream)
        for (const auto &t : m_micStream->audioTracks()) {
            media::RtpSender *sender = peer.addTrack(t, m_micStream->id, media::Direction::SendRecv);
            m_sender = sender;
            if (m_speaking)
                continue;
            // Nothing goes out until the parent speaks.
            co_await setSendActive(sender, false);
            if (!guard)
                co_return false;
            try {
                auto detaching = sender->replaceTrack(nullptr);
                co_await std::move(detaching);
            } catch (const std::exception &) {
                // The sender was made inactive above: it sends nothing either way.
            }
            if (!guard)
                co_return false;
        }
    m_channel = peer.createDataChannel(QStringLiteral("talk"), media::DataChannelOptions::reliable());
    if (m_channel) {
        connect(m_channel, &DataChannel::textReceived, this, &TalkSession::onChannelText);
        connect(m_channel, &DataChannel::opened, this, &TalkSession::sendSpeaking);
    }
    co_return true;
}

void TalkSession::onChannelText(const QString &text)
{
    const std::optional<Json> message = channelMessage(text);
    const Json *mic = message ? json::member(*message, "mic") : nullptr;
    if (!mic || !mic->is_boolean())
        return;
    m_childMic = mic->get<bool>();
    bumpIdle();
    notify();
}

void TalkSession::onLinkState(media::PeerState state)
{
    if (state != media::PeerState::Connected)
        return;
    cancelGuard();
    setConnected();
    notify();
    if (m_speakRequest) {
        m_speakRequest = false;
        setSpeaking(true);
    }
}

void TalkSession::onLost(const Loss &loss)
{
    fail(loss.reason(EndReason::failed), loss.failure);
}

void TalkSession::setSpeaking(bool on)
{
    if (!on)
        m_speakRequest = false;
    if (stage() != Stage::connected || on == m_speaking)
        return;
    m_speaking = on;
    if (m_micStream)
        m_micStream->setEnabled(media::MediaKind::Audio, on);
    if (m_sender) {
        m_speakQueue.push_back(on);
        if (!m_speakPumping)
            pumpSpeak();
    }
    sendSpeaking();
    bumpIdle();
    notify();
}

// The sender's steps keep the order of the taps: off makes the encoding
// inactive before the track goes, on sets the track before it becomes active.
QCoro::Task<void> TalkSession::pumpSpeak()
{
    QPointer<TalkSession> self(this);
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
                media::TrackPtr track = tracks.isEmpty() ? nullptr : tracks.first();
                auto attaching = sender->replaceTrack(std::move(track));
                co_await std::move(attaching);
                if (!self || m_sender != sender)
                    continue;
                co_await setSendActive(sender, true);
            } else {
                co_await setSendActive(sender, false);
                if (!self || m_sender != sender)
                    continue;
                auto detaching = sender->replaceTrack(nullptr);
                co_await std::move(detaching);
            }
        } catch (const std::exception &) {
            // A sender the engine refused: the button shows what was asked and
            // the next press asks again; the session's end lets the track go.
        }
    }
    if (self)
        m_speakPumping = false;
}

void TalkSession::sendSpeaking()
{
    if (m_channel && m_channel->isOpen())
        m_channel->sendText(QString::fromUtf8(json::dump(Json { { "speaking", m_speaking } })));
}

void TalkSession::setVolume(double volume)
{
    if (!m_channel || !m_channel->isOpen())
        return;
    m_channel->sendText(QString::fromUtf8(json::dump(Json { { "volume", volume } })));
    bumpIdle();
}

void TalkSession::bumpIdle()
{
    m_idleTimer = context().clock.singleShot(IdleLimitMs, [this] {
        if (m_speaking || m_childMic) {
            bumpIdle();
            return;
        }
        if (isActive())
            end(EndReason::idle);
    });
}

void TalkSession::releaseKind()
{
    m_idleTimer.reset();
    m_channel = nullptr;
    m_sender = nullptr;
    m_speakQueue.clear();
    m_speaking = false;
    m_childMic = false;
    if (auto stream = std::move(m_micStream))
        stream->stopAll();
}

void TalkSession::onDisposed()
{
    m_idleTimer.reset();
}

} // namespace hvt::rtc
