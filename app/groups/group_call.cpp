#include "groups/group_call.h"

#include "errors.h"
#include "instant.h"
#include "net/group_call_socket.h"

namespace hvt {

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

Json sdpJson(const media::SessionDescription &d)
{
    return Json { { "sdp", Json { { "type", json::str(d.type) }, { "sdp", json::str(d.sdp) } } } };
}

} // namespace

QString groupCallFailureReason(std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const ApiException &e) {
        // The status decides; the words are for servers that do not say it with one.
        if (e.statusCode() == 409)
            return QStringLiteral("full");
        if (e.statusCode() == 410)
            return QStringLiteral("gone");
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromUtf8(e.what());
    } catch (...) {
    }
    if (text.contains(QLatin1String("409")) || text.contains(QStringLiteral("đủ")))
        return QStringLiteral("full");
    if (text.contains(QLatin1String("410")) || text.contains(QStringLiteral("kết thúc")))
        return QStringLiteral("gone");
    return QStringLiteral("failed");
}

GroupCallController::GroupCallController(GroupCallConfig config, QObject *parent)
    : QObject(parent)
    , m_config(std::move(config))
{
    m_noAnswer.setSingleShot(true);
    connect(&m_noAnswer, &QTimer::timeout, this, [this] {
        if (m_peers.isEmpty() && isActive())
            leave(QStringLiteral("noAnswer"));
    });
}

GroupCallController::~GroupCallController()
{
    dispose();
    for (const auto &p : m_peers)
        if (p->connection)
            p->connection->close();
}

const GroupCallPeer *GroupCallController::peer(const QString &id) const
{
    return find(id).get();
}

bool GroupCallController::hasCamera() const
{
    return m_local && m_local->hasVideo();
}

media::VideoFrames *GroupCallController::localPreview() const
{
    return m_local ? m_local->preview() : nullptr;
}

Json GroupCallController::iceServers() const
{
    if (!m_ice.empty() || m_config.fallbackStun.isEmpty())
        return m_ice;
    return Json::array({ Json { { "urls", json::str(m_config.fallbackStun) } } });
}

void GroupCallController::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

QCoro::Task<void> GroupCallController::start()
{
    if (isActive() || m_disposed)
        co_return;
    const quint64 round = ++m_round;
    QPointer<GroupCallController> self(this);
    m_why.reset();
    m_connectedAt.reset();
    m_ice = Json::array();

    std::unique_ptr<GroupLocalMedia> local;
    try {
        auto task = m_config.media->capture(true, m_config.videoCall);
        local = co_await std::move(task);
    } catch (...) {
    }
    if (!self || round != m_round)
        co_return;
    if (!local && m_config.videoCall) {
        try {
            auto task = m_config.media->capture(true, false);
            local = co_await std::move(task);
        } catch (...) {
        }
        if (!self || round != m_round)
            co_return;
        if (local)
            m_camOn = false;
    }
    if (!local) {
        fail(QStringLiteral("noMedia"));
        co_return;
    }
    m_local = std::move(local);
    m_local->setAudioEnabled(m_micOn);
    if (m_local->hasVideo())
        m_local->setVideoEnabled(m_camOn);
    m_phase = GroupCallPhase::calling;
    notify();

    Json reply;
    try {
        auto task = m_config.requestCall();
        reply = co_await std::move(task);
    } catch (...) {
        const QString reason = groupCallFailureReason(std::current_exception());
        if (self && round == m_round && m_phase == GroupCallPhase::calling)
            fail(reason);
        co_return;
    }
    if (!self || m_disposed || round != m_round || m_phase != GroupCallPhase::calling)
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
        fail(QStringLiteral("failed"));
        co_return;
    }
    connect(m_socket.get(), &GroupCallSocket::textReceived, this, &GroupCallController::receive);
    connect(m_socket.get(), &GroupCallSocket::closed, this, &GroupCallController::onSocketClosed);

    if (m_config.starting && !(reply.is_object() && flagTrue(reply, "joined"))) {
        if (m_config.ringback)
            m_config.ringback(true);
        m_noAnswer.start(m_config.noAnswerMs);
    }
}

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
        const auto peer = find(peerText(message, "peer"));
        if (peer) {
            m_peers.removeOne(peer);
            Q_EMIT toast(QStringLiteral("left"), peer->name);
            dropPeer(peer);
        }
        if (m_peers.isEmpty() && m_phase == GroupCallPhase::live)
            leave(QStringLiteral("left"));
        notify();
    } else if (op == "declined") {
        Q_EMIT toast(QStringLiteral("declined"), peerText(message, "name"));
        if (flagTrue(message, "all") && m_peers.isEmpty() && m_phase == GroupCallPhase::calling)
            leave(QStringLiteral("declined"));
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
    peer->connection = m_config.media->createPeer(iceServers(), m_local.get(), m_config.videoCall);
    if (GroupPeerLink *link = peer->connection.get()) {
        std::weak_ptr<GroupCallPeer> weak = peer;
        connect(link, &GroupPeerLink::localCandidate, this, [this, id](const media::IceCandidate &c) {
            if (c.candidate.isEmpty())
                return;
            Json ice { { "candidate", json::str(c.candidate) },
                { "sdpMid", c.sdpMid ? Json(json::str(*c.sdpMid)) : Json(nullptr) },
                { "sdpMLineIndex", c.sdpMLineIndex ? Json(*c.sdpMLineIndex) : Json(nullptr) } };
            signalTo(id, Json { { "ice", ice } });
        });
        connect(link, &GroupPeerLink::connected, this, [this, weak] {
            const auto p = weak.lock();
            if (!p || !isActive())
                return;
            p->connected = true;
            goLive();
            sendMedia();
            notify();
        });
        connect(link, &GroupPeerLink::remoteVideo, this, [this, weak](media::VideoFrames *frames) {
            if (const auto p = weak.lock()) {
                p->video = frames;
                notify();
            }
        });
        connect(link, &GroupPeerLink::firstFrame, this, [this, weak] {
            if (const auto p = weak.lock(); p && !p->hasVideo) {
                p->hasVideo = true;
                notify();
            }
        });
    }
    notify();
    return peer;
}

QCoro::Task<void> GroupCallController::offer(std::shared_ptr<GroupCallPeer> peer)
{
    if (!peer->connection)
        co_return;
    QPointer<GroupCallController> self(this);
    QPointer<GroupPeerLink> link(peer->connection.get());
    try {
        if (m_config.videoCall && !hasCamera())
            link->addReceiveOnlyVideo();
        auto made = link->createOffer();
        const media::SessionDescription description = co_await std::move(made);
        if (!self || !link || !present(peer))
            co_return;
        auto set = link->setLocalDescription(description);
        co_await std::move(set);
        if (!self || !link || !present(peer))
            co_return;
        signalTo(peer->id, sdpJson(description));
    } catch (const std::exception &) {
        // The participant's tile stays until the server says it left.
    }
}

QCoro::Task<void> GroupCallController::onSignal(QString from, Json data)
{
    const Json *sdp = json::member(data, "sdp");
    const Json *ice = json::member(data, "ice");
    auto peer = find(from);
    if (!peer) {
        const bool offerSdp = sdp && sdp->is_object() && peerText(*sdp, "type") == QLatin1String("offer");
        if (!offerSdp)
            co_return;
        peer = getOrCreate(from, QString());
    }
    if (!peer->connection)
        co_return;
    QPointer<GroupCallController> self(this);
    QPointer<GroupPeerLink> link(peer->connection.get());
    try {
        if (sdp && sdp->is_object()) {
            const QString type = peerText(*sdp, "type");
            auto setRemote = link->setRemoteDescription({ type, peerText(*sdp, "sdp") });
            co_await std::move(setRemote);
            if (!self || !link || !present(peer))
                co_return;
            peer->remoteSet = true;
            if (type == QLatin1String("offer")) {
                auto made = link->createAnswer();
                const media::SessionDescription answer = co_await std::move(made);
                if (!self || !link || !present(peer))
                    co_return;
                auto setLocal = link->setLocalDescription(answer);
                co_await std::move(setLocal);
                if (!self || !link || !present(peer))
                    co_return;
                signalTo(from, sdpJson(answer));
            }
            const QList<media::IceCandidate> pending = std::exchange(peer->pendingCandidates, {});
            for (const auto &c : pending)
                link->addIceCandidate(c);
        } else if (ice && ice->is_object()) {
            media::IceCandidate c;
            c.candidate = peerText(*ice, "candidate");
            if (const Json *mid = json::member(*ice, "sdpMid"); mid && mid->is_string())
                c.sdpMid = json::toQString(mid->get<std::string>());
            if (const Json *index = json::member(*ice, "sdpMLineIndex"); index && index->is_number_integer())
                c.sdpMLineIndex = index->get<int>();
            if (peer->remoteSet)
                link->addIceCandidate(c);
            else
                peer->pendingCandidates.append(c);
        }
    } catch (const std::exception &) {
        // A description the engine refused: this participant stays unconnected.
    }
}

void GroupCallController::goLive()
{
    m_noAnswer.stop();
    if (m_config.ringback)
        m_config.ringback(false);
    if (!m_connectedAt)
        m_connectedAt = m_config.now();
    if (m_phase == GroupCallPhase::calling)
        m_phase = GroupCallPhase::live;
    notify();
}

void GroupCallController::takeStartTime(const Json *value)
{
    if (m_connectedAt || !value || !value->is_string())
        return;
    const std::optional<Instant> at = Instant::parse(json::toQString(value->get<std::string>()));
    if (!at)
        return;
    const QDateTime now = m_config.now();
    const QDateTime local = at->toLocal();
    m_connectedAt = local > now ? now : local;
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

void GroupCallController::leave(const QString &why)
{
    if (!isActive())
        return;
    send(Json { { "op", "leave" } });
    const bool ended = why == QLatin1String("ended") || why == QLatin1String("left");
    close(ended ? GroupCallPhase::ended : GroupCallPhase::failed, why);
}

void GroupCallController::setMic(bool on)
{
    m_micOn = on;
    if (m_local)
        m_local->setAudioEnabled(on);
    sendMedia();
    notify();
}

void GroupCallController::setCam(bool on)
{
    if (!hasCamera())
        return;
    m_camOn = on;
    m_local->setVideoEnabled(on);
    sendMedia();
    notify();
}

QCoro::Task<void> GroupCallController::switchCamera()
{
    if (!m_local || !m_local->hasVideo())
        co_return;
    QPointer<GroupCallController> self(this);
    bool switched = false;
    try {
        auto task = m_local->switchCamera();
        switched = co_await std::move(task);
    } catch (...) {
    }
    if (self && switched) {
        m_frontCamera = !m_frontCamera;
        notify();
    }
}

void GroupCallController::setSpeaker(bool on)
{
    if (m_config.media)
        m_config.media->setSpeaker(on);
}

void GroupCallController::dropPeer(const std::shared_ptr<GroupCallPeer> &peer)
{
    if (peer->connection) {
        peer->connection->disconnect(this);
        peer->connection->close();
        peer->connection.release()->deleteLater();
    }
    peer->video.clear();
}

void GroupCallController::close(GroupCallPhase phase, const QString &reason)
{
    ++m_round;
    m_why = reason;
    m_noAnswer.stop();
    if (m_config.ringback)
        m_config.ringback(false);
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket.release()->deleteLater();
    }
    const auto peers = std::exchange(m_peers, {});
    for (const auto &p : peers)
        dropPeer(p);
    if (m_local) {
        m_local->stop();
        m_local.reset();
    }
    m_phase = phase;
    notify();
}

void GroupCallController::onSocketClosed(bool opened)
{
    if (isActive())
        fail(opened ? QStringLiteral("network") : QStringLiteral("failed"));
}

void GroupCallController::dispose()
{
    if (m_disposed)
        return;
    // The page is going: the leave still goes out, but nobody is told.
    m_disposed = true;
    if (isActive())
        leave();
}

} // namespace hvt
