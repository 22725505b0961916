#include "groups/group_call.h"

#include "rtc/call_slot.h"
#include "rtc/capture.h"
#include "rtc/peer_link.h"

#include "clock.h"
#include "errors.h"
#include "instant.h"
#include "media/ice_config.h"
#include "media/video_frames.h"
#include "net/group_call_socket.h"
#include "relay_messages.h"

namespace hvt {

using rtc::EndReason;

namespace {

QString peerText(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    return v ? json::textForm(*v) : QString();
}

bool flagTrue(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    return v && v->is_boolean() && v->get<bool>();
}

} // namespace

EndReason groupCallFailureReason(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        switch (e.callRefusal()) {
        case ApiException::CallRefusal::full:
            return EndReason::full;
        case ApiException::CallRefusal::gone:
            return EndReason::gone;
        case ApiException::CallRefusal::none:
            break;
        }
    } catch (...) {
        // Any other failure (no network, a time limit) is the kind's own
        // "failed"; the caller hands the failure itself to the error boundary.
    }
    return EndReason::failed;
}

GroupCallController::GroupCallController(rtc::SessionContext context, GroupCallConfig config, QObject *parent)
    : Session(context, parent)
    , m_config(std::move(config))
{
}

GroupCallController::~GroupCallController()
{
    dispose();
    // Whoever gave the ringback may be going too: it is not called again.
    m_config.ringback = nullptr;
    releaseSession();
}

const GroupCallPeer *GroupCallController::peer(const QString &id) const
{
    return find(id).get();
}

bool GroupCallController::hasCamera() const
{
    return m_local && !m_local->videoTracks().isEmpty();
}

media::VideoFrames *GroupCallController::localPreview() const
{
    return hasCamera() ? m_local->videoTracks().first()->preview() : nullptr;
}

Json GroupCallController::iceServers() const
{
    if (!m_ice.empty() || m_config.fallbackStun.isEmpty())
        return m_ice;
    return Json::array({ Json { { "urls", json::str(m_config.fallbackStun) } } });
}

QDateTime GroupCallController::now() const
{
    return context().clock.now().dateTime().toLocalTime();
}

// ------------------------------------------------------------------ starting

QCoro::Task<media::StreamPtr> GroupCallController::capture()
{
    QPointer<GroupCallController> self(this);
    // Small pictures: every peer of the mesh gets one.
    media::MediaConstraints constraints = rtc::callCapture(m_config.videoCall, 320, 240, 15);
    media::StreamPtr stream;
    try {
        stream = co_await context().engine.getUserMedia(constraints);
    } catch (const std::exception &) {
        // A video call tries the microphone alone next; no capture at all
        // ends the call with the "no media" text (start).
    }
    if (!self || stream || !m_config.videoCall)
        co_return stream;
    // Voice only when the camera cannot be opened.
    constraints.video = false;
    try {
        stream = co_await context().engine.getUserMedia(constraints);
    } catch (const std::exception &) {
        // No capture at all: start ends the call with the "no media" text.
    }
    if (self && stream)
        m_camOn = false;
    co_return stream;
}

QCoro::Task<void> GroupCallController::start()
{
    if (isActive() || isDisposed())
        co_return;
    const quint64 round = ++m_round;
    QPointer<GroupCallController> self(this);
    m_connectedAt.reset();
    m_socketLost = false;
    m_ice = Json::array();
    // One call at a time: a running one ends before this one opens the devices.
    rtc::CallSlot::instance().take(this, m_config.label, [this] { leave(); });

    media::StreamPtr local = co_await capture();
    if (!self || round != m_round || isDisposed()) {
        if (local)
            local->stopAll();
        co_return;
    }
    if (!local || local->tracks.isEmpty()) {
        close(rtc::Stage::failed, { EndReason::noMedia, nullptr });
        co_return;
    }
    m_local = std::move(local);
    m_local->setEnabled(media::MediaKind::Audio, m_micOn);
    m_local->setEnabled(media::MediaKind::Video, m_camOn);
    begin();
    notify();

    Json reply;
    try {
        auto task = m_config.requestCall();
        reply = co_await std::move(task);
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        const EndReason reason = groupCallFailureReason(failure);
        if (self && round == m_round && phase() == GroupCallPhase::calling)
            close(rtc::Stage::failed, { reason, reason == EndReason::failed ? failure : nullptr });
        co_return;
    }
    if (!self || isDisposed() || round != m_round || phase() != GroupCallPhase::calling)
        co_return;
    const Json *ice = reply.is_object() ? json::member(reply, "ice") : nullptr;
    m_ice = ice && ice->is_array() ? *ice : Json::array();

    const Json *token = reply.is_object() ? json::member(reply, "token") : nullptr;
    try {
        m_socket = m_config.openSocket(token ? json::textForm(*token) : QString());
    } catch (...) {
        m_socket.reset();
    }
    if (!m_socket) {
        close(rtc::Stage::failed, { EndReason::failed, nullptr });
        co_return;
    }
    connect(m_socket.get(), &GroupCallSocket::textReceived, this, &GroupCallController::receive);
    connect(m_socket.get(), &GroupCallSocket::closed, this, &GroupCallController::onSocketClosed);

    if (m_config.starting && !(reply.is_object() && flagTrue(reply, "joined"))) {
        if (m_config.ringback)
            m_config.ringback(true);
        m_noAnswer = context().clock.singleShot(m_config.noAnswerMs, [this] {
            if (m_peers.isEmpty() && isActive())
                leave(EndReason::noAnswer);
        });
    }
}

// ------------------------------------------------------------------ the socket

void GroupCallController::receive(const QString &text)
{
    if (!isActive())
        return;
    Json message;
    try {
        message = Json::parse(text.toStdString());
    } catch (const std::exception &) {
        return;
    }
    if (message.is_object())
        handle(std::move(message));
}

QCoro::Task<void> GroupCallController::handle(Json message)
{
    const Json *opValue = json::member(message, "op");
    if (!opValue || !opValue->is_string())
        co_return;
    const std::string op = opValue->get<std::string>();
    QPointer<GroupCallController> self(this);
    const quint64 round = m_round;

    if (op == "peers") {
        takeStartTime(json::member(message, "connectedAt"));
        const Json *list = json::member(message, "peers");
        if (list && list->is_array()) {
            for (const Json &entry : *list) {
                if (!entry.is_object() || !json::member(entry, "peer"))
                    continue;
                auto peer = getOrCreate(peerText(entry, "peer"), peerText(entry, "name"));
                auto task = offer(peer);
                co_await std::move(task);
                if (!self || round != m_round || !isActive())
                    co_return;
            }
        }
        if (!m_peers.isEmpty())
            goLive();
    } else if (op == "joined") {
        takeStartTime(json::member(message, "connectedAt"));
        if (!json::member(message, "peer"))
            co_return;
        auto peer = getOrCreate(peerText(message, "peer"), peerText(message, "name"));
        Q_EMIT toast(QStringLiteral("joined"), peer->name);
        goLive();
    } else if (op == "left") {
        if (const auto peer = find(peerText(message, "peer")))
            onLeft(peer);
        notify();
    } else if (op == "declined") {
        Q_EMIT toast(QStringLiteral("declined"), peerText(message, "name"));
        if (flagTrue(message, "all") && m_peers.isEmpty() && phase() == GroupCallPhase::calling)
            leave(EndReason::declined);
    } else if (op == "media") {
        if (const auto peer = find(peerText(message, "peer"))) {
            peer->videoOn = flagTrue(message, "video");
            peer->mic = flagTrue(message, "mic");
            notify();
        }
    } else if (op == "signal") {
        const Json *data = json::member(message, "data");
        auto task = onSignal(peerText(message, "from"), data && data->is_object() ? *data : Json::object());
        co_await std::move(task);
    }
}

// A participant that left, as the server says: its tile goes, and a live
// call with nobody else in it ends.
void GroupCallController::onLeft(const std::shared_ptr<GroupCallPeer> &peer)
{
    if (!m_peers.removeOne(peer))
        return;
    Q_EMIT toast(QStringLiteral("left"), peer->name);
    dropPeer(peer);
    if (m_peers.isEmpty() && phase() == GroupCallPhase::live)
        leave(EndReason::left);
}

// A participant whose link was lost while the server still counts it in (its
// network went): nobody left, so the notice and the end say that the
// connection was lost, as a one-to-one call does.
void GroupCallController::onLost(const std::shared_ptr<GroupCallPeer> &peer)
{
    if (!m_peers.removeOne(peer))
        return;
    Q_EMIT toast(QStringLiteral("lost"), peer->name);
    dropPeer(peer);
    if (m_peers.isEmpty() && phase() == GroupCallPhase::live)
        leave(EndReason::network);
}

void GroupCallController::onSocketClosed(bool opened)
{
    if (!isActive())
        return;
    m_socketLost = opened;
    close(rtc::Stage::failed, { opened ? EndReason::network : EndReason::failed, nullptr });
}

void GroupCallController::send(const Json &message)
{
    if (m_socket)
        m_socket->sendText(QString::fromStdString(message.dump()));
}

void GroupCallController::signalTo(const QString &id, const Json &data)
{
    send(Json { { "op", "signal" }, { "to", json::str(id) }, { "data", data } });
}

void GroupCallController::sendMedia()
{
    send(Json { { "op", "media" }, { "video", m_config.videoCall && m_camOn }, { "mic", m_micOn } });
}

// ------------------------------------------------------------------ the mesh

std::shared_ptr<GroupCallPeer> GroupCallController::find(const QString &id) const
{
    for (const auto &p : m_peers)
        if (p->id == id)
            return p;
    return nullptr;
}

bool GroupCallController::present(const std::shared_ptr<GroupCallPeer> &peer) const
{
    return m_peers.contains(peer);
}

std::shared_ptr<GroupCallPeer> GroupCallController::getOrCreate(const QString &id, const QString &name)
{
    if (auto existing = find(id)) {
        if (!name.isEmpty())
            existing->name = name;
        return existing;
    }
    auto peer = std::make_shared<GroupCallPeer>();
    peer->id = id;
    peer->name = name;
    m_peers.append(peer);
    media::PeerConfig config;
    const Json ice = iceServers();
    config.iceServers = media::iceServersFromRelay(&ice).value_or(QList<media::IceServer> {});
    peer->link = std::make_unique<rtc::PeerLink>(context().engine, std::move(config), context().clock);
    // The same encoded tracks go to every participant.
    if (m_local) {
        media::RtcPeer &connection = peer->link->peer();
        for (const auto &t : m_local->audioTracks())
            connection.addTrack(t, m_local->id, media::Direction::SendRecv);
        if (m_config.videoCall)
            for (const auto &t : m_local->videoTracks())
                connection.addTrack(t, m_local->id, media::Direction::SendRecv);
    }
    watch(peer);
    notify();
    return peer;
}

void GroupCallController::watch(const std::shared_ptr<GroupCallPeer> &peer)
{
    rtc::PeerLink *link = peer->link.get();
    const QString id = peer->id;
    std::weak_ptr<GroupCallPeer> weak = peer;
    connect(link, &rtc::PeerLink::localCandidate, this, [this, id](const media::IceCandidate &c) {
        if (auto data = relay::SignalData::candidate({ c.candidate, c.sdpMid, c.sdpMLineIndex }))
            signalTo(id, *data);
    });
    connect(link, &rtc::PeerLink::stateChanged, this, [this, weak](media::PeerState state) {
        const auto p = weak.lock();
        if (!p || !isActive() || state != media::PeerState::Connected)
            return;
        p->connected = true;
        goLive();
        sendMedia();
        notify();
    });
    connect(link, &rtc::PeerLink::remoteTrack, this, [this, weak](const media::RemoteTrack &track) {
        const auto p = weak.lock();
        if (!p || track.kind != media::MediaKind::Video || !track.frames)
            return;
        p->video = track.frames;
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(track.frames, &media::VideoFrames::frameReady, this, [this, weak, once] {
            disconnect(*once);
            if (const auto shown = weak.lock(); shown && !shown->hasVideo) {
                shown->hasVideo = true;
                notify();
            }
        });
        notify();
    });
    connect(link, &rtc::PeerLink::lost, this, [this, weak] {
        if (const auto p = weak.lock(); p && isActive()) {
            onLost(p);
            notify();
        }
    });
}

QCoro::Task<void> GroupCallController::offer(std::shared_ptr<GroupCallPeer> peer)
{
    if (!peer->link)
        co_return;
    QPointer<GroupCallController> self(this);
    QPointer<rtc::PeerLink> link(peer->link.get());
    try {
        if (m_config.videoCall && !hasCamera())
            link->peer().addTransceiver(media::MediaKind::Video, media::Direction::RecvOnly);
        auto made = link->offer();
        const std::optional<media::SessionDescription> description = co_await std::move(made);
        if (!self || !link || !description || !present(peer))
            co_return;
        signalTo(peer->id, relay::SignalData::description({ description->type, description->sdp }));
    } catch (const std::exception &) {
        // The participant's tile stays until the server says it left.
    }
}

QCoro::Task<void> GroupCallController::onSignal(QString from, Json data)
{
    const relay::SignalData signal = relay::SignalData::read(data);
    auto peer = find(from);
    if (!peer) {
        if (!signal.sdp || signal.sdp->type != QLatin1String("offer"))
            co_return;
        peer = getOrCreate(from, QString());
    }
    if (!peer->link)
        co_return;
    QPointer<GroupCallController> self(this);
    QPointer<rtc::PeerLink> link(peer->link.get());
    try {
        if (signal.sdp && signal.sdp->type == QLatin1String("offer")) {
            auto answering = link->answer(signal.sdp->sdp);
            const std::optional<media::SessionDescription> answer = co_await std::move(answering);
            if (self && link && answer && present(peer))
                signalTo(from, relay::SignalData::description({ answer->type, answer->sdp }));
        } else if (signal.sdp) {
            auto taking = link->applyAnswer(signal.sdp->sdp);
            co_await std::move(taking);
        } else if (signal.ice) {
            link->applyCandidate({ signal.ice->candidate, signal.ice->sdpMid, signal.ice->sdpMLineIndex });
        }
    } catch (const std::exception &) {
        // A description the engine refused: this participant stays unconnected.
    }
}

void GroupCallController::goLive()
{
    m_noAnswer.reset();
    if (m_config.ringback)
        m_config.ringback(false);
    if (!m_connectedAt)
        m_connectedAt = now();
    setConnected();
    notify();
}

void GroupCallController::takeStartTime(const Json *value)
{
    if (m_connectedAt || !value || !value->is_string())
        return;
    const std::optional<Instant> at = Instant::parse(json::toQString(value->get<std::string>()));
    if (!at)
        return;
    const QDateTime local = at->toLocal();
    m_connectedAt = std::min(local, now());
}

// ------------------------------------------------------------------ the parent's controls

void GroupCallController::setMic(bool on)
{
    m_micOn = on;
    if (m_local)
        m_local->setEnabled(media::MediaKind::Audio, on);
    sendMedia();
    notify();
}

void GroupCallController::setCam(bool on)
{
    if (!hasCamera())
        return;
    m_camOn = on;
    m_local->setEnabled(media::MediaKind::Video, on);
    sendMedia();
    notify();
}

QCoro::Task<void> GroupCallController::switchCamera()
{
    if (!hasCamera())
        co_return;
    QPointer<GroupCallController> self(this);
    bool switched = false;
    try {
        auto task = context().engine.switchCamera(m_local->videoTracks().first());
        switched = co_await std::move(task);
    } catch (...) {
        // The camera in use goes on sending and the flip button stays as it
        // was: a second camera that cannot be opened changes nothing.
    }
    if (self && switched) {
        m_frontCamera = !m_frontCamera;
        notify();
    }
}

void GroupCallController::setSpeaker(bool on)
{
    context().engine.setSpeaker(on);
}

// ------------------------------------------------------------------ ending

void GroupCallController::leave(EndReason why)
{
    if (!isActive())
        return;
    send(Json { { "op", "leave" } });
    const bool ended = why == EndReason::ended || why == EndReason::left;
    close(ended ? rtc::Stage::ended : rtc::Stage::failed, { why, nullptr });
}

// The page is going: the leave still goes out, but nobody is told.
void GroupCallController::endOnDispose()
{
    leave();
}

void GroupCallController::onDisposed()
{
    rtc::CallSlot::instance().release(this);
}

void GroupCallController::dropPeer(const std::shared_ptr<GroupCallPeer> &peer)
{
    rtc::retire(peer->link);
    peer->video.clear();
}

void GroupCallController::releaseSession()
{
    rtc::CallSlot::instance().release(this);
    ++m_round;
    m_noAnswer.reset();
    if (m_config.ringback)
        m_config.ringback(false);
    if (auto socket = std::move(m_socket)) {
        socket->disconnect(this);
        socket->close();
        socket.release()->deleteLater();
    }
    for (const auto &p : std::exchange(m_peers, {}))
        dropPeer(p);
    if (auto local = std::move(m_local))
        local->stopAll();
}

} // namespace hvt
