#include "media/rc_relay.h"

#include "net/family_store.h"
#include "peer_json.h"
#include "webrtc_sdp.h"

#include <QDebug>

namespace hvt::media {

namespace {

IceCandidate candidateOf(const Json &ice)
{
    IceCandidate c;
    c.candidate = json::textIfString(ice, "candidate").value_or(QString());
    c.sdpMid = json::textIfString(ice, "sdpMid");
    // JSON reads every non-negative index as unsigned: the range alone decides.
    c.sdpMLineIndex = json::wholeIfInRange(ice, "sdpMLineIndex", 0, MaxMediaSections - 1);
    return c;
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

QString RcRelay::errorReason(SessionKind kind, std::optional<int> code)
{
    const int c = code.value_or(-1);
    if (c == 403)
        return QStringLiteral("forbidden");
    if (c == 409 && kind != SessionKind::Call)
        return QStringLiteral("offline");
    if (c == 400 && (kind == SessionKind::Files || kind == SessionKind::Call || kind == SessionKind::Camera))
        return QStringLiteral("unsupported");
    if (c == 410 && kind == SessionKind::Call)
        return QStringLiteral("missed");
    return QStringLiteral("failed");
}

QCoro::Task<void> RcRelay::start(Json extra)
{
    if (!m_events.isActive())
        m_events = m_store.remoteEvents().listen(this, [this](const Json &message) { onMessage(message); });
    Json message = Json::object();
    message["t"] = "rc";
    message["op"] = "start";
    message["deviceId"] = json::str(m_deviceId);
    if (const auto kind = kindName(m_kind))
        message["kind"] = json::str(*kind);
    if (extra.is_object())
        for (auto it = extra.begin(); it != extra.end(); ++it)
            message[it.key()] = it.value();
    co_await m_store.sender().sendRelay(std::move(message));
}

void RcRelay::startOver()
{
    endDetached();
    m_sid.reset();
    m_ice.reset();
    m_ready = false;
    m_readyCount = 0;
    m_pendingSignals.clear();
    m_pendingCandidates.clear();
    m_remoteSet = false;
    m_heldCandidates.clear();
    m_descriptionSent = false;
}

void RcRelay::stop()
{
    m_events.cancel();
}

Json RcRelay::envelope(const char *op) const
{
    Json message = Json::object();
    message["t"] = "rc";
    message["op"] = op;
    message["sid"] = json::str(m_sid.value_or(QString()));
    return message;
}

// ------------------------------------------------------------------ incoming

bool RcRelay::mine(const Json &message) const
{
    if (m_sid)
        return json::textIfString(message, "sid") == m_sid;
    if (json::textIfString(message, "deviceId") != m_deviceId)
        return false;
    const auto kind = json::textIfString(message, "kind");
    if (const auto own = kindName(m_kind))
        return kind == own;
    // Remote control sends no kind; it takes what is none of the others'.
    for (SessionKind other : { SessionKind::Files, SessionKind::Call, SessionKind::Camera, SessionKind::Talk })
        if (kind == kindName(other))
            return false;
    return true;
}

void RcRelay::onMessage(const Json &message)
{
    if (json::textIfString(message, "t") != QLatin1String("rc") || !mine(message))
        return;
    const QString op = json::textIfString(message, "op").value_or(QString());
    if (!m_sid) {
        if (op == QLatin1String("started")) {
            const auto sid = json::textIfString(message, "sid");
            if (!sid || sid->isEmpty())
                return;
            m_sid = sid;
            m_ice = iceServersFromRelay(json::member(message, "ice"));
            Q_EMIT started();
        } else if (op == QLatin1String("error")) {
            Q_EMIT error(json::wholeIfInRange(message, "code", 0, 999));
        }
        return;
    }
    if (op == QLatin1String("ready")) {
        m_ready = true;
        ++m_readyCount;
        for (Json &data : std::exchange(m_pendingSignals, {})) {
            Json signal = envelope("signal");
            signal["data"] = std::move(data);
            enqueue(std::move(signal));
        }
        Q_EMIT readied(m_readyCount);
    } else if (op == QLatin1String("signal")) {
        const Json *data = json::objectIfObject(message, "data");
        onSignal(data ? *data : Json::object());
    } else if (op == QLatin1String("end")) {
        Q_EMIT ended(json::textIfString(message, "reason") == QLatin1String("parent"));
    }
}

void RcRelay::onSignal(const Json &data)
{
    if ((m_kind == SessionKind::Remote || m_kind == SessionKind::Camera) && json::member(data, "lite")) {
        Q_EMIT liteSignal(data);
        return;
    }
    if (!m_peer || !m_peerLifetime)
        return; // nothing to apply it to
    if (const Json *sdp = json::objectIfObject(data, "sdp")) {
        const auto type = json::textIfString(*sdp, "type");
        const auto text = json::textIfString(*sdp, "sdp");
        // The parent only offers: any other description is not for it.
        if (type == QLatin1String("answer") && text)
            applyAnswer(*text, m_peerGeneration);
    }
    if (const Json *ice = json::objectIfObject(data, "ice")) {
        const IceCandidate candidate = candidateOf(*ice);
        if (m_remoteSet)
            m_peer->applyCandidate(candidate);
        else
            m_pendingCandidates.push_back(candidate);
    }
}

QCoro::Task<void> RcRelay::applyAnswer(QString sdp, quint64 generation)
{
    QPointer<RcRelay> self(this);
    SignalPeer *peer = m_peer;
    QString failure;
    try {
        co_await peer->applyAnswer(std::move(sdp));
    } catch (const std::exception &e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self || m_peerGeneration != generation || !m_peerLifetime)
        co_return;
    if (!failure.isEmpty()) {
        Q_EMIT answerFailed(failure);
        co_return;
    }
    m_remoteSet = true;
    for (const IceCandidate &candidate : std::exchange(m_pendingCandidates, {}))
        m_peer->applyCandidate(candidate);
}

// ------------------------------------------------------------------ outgoing

void RcRelay::sendSignal(Json data)
{
    if (!m_ready || !m_sid) {
        m_pendingSignals.push_back(std::move(data));
        return;
    }
    Json signal = envelope("signal");
    signal["data"] = std::move(data);
    enqueue(std::move(signal));
}

void RcRelay::sendDescription(const SessionDescription &description)
{
    Json sdp = Json::object();
    sdp["type"] = json::str(description.type);
    sdp["sdp"] = json::str(description.sdp);
    Json data = Json::object();
    data["sdp"] = std::move(sdp);
    sendSignal(std::move(data));
    m_descriptionSent = true;
    for (const IceCandidate &candidate : std::exchange(m_heldCandidates, {}))
        sendCandidate(candidate);
}

void RcRelay::sendCandidate(const IceCandidate &candidate)
{
    if (candidate.candidate.isEmpty())
        return;
    if (!m_descriptionSent) {
        m_heldCandidates.push_back(candidate);
        return;
    }
    Json ice = Json::object();
    ice["candidate"] = json::str(candidate.candidate);
    ice["sdpMid"] = candidate.sdpMid ? json::str(*candidate.sdpMid) : Json(nullptr);
    ice["sdpMLineIndex"] = candidate.sdpMLineIndex ? Json(*candidate.sdpMLineIndex) : Json(nullptr);
    Json data = Json::object();
    data["ice"] = std::move(ice);
    sendSignal(std::move(data));
}

QCoro::Task<void> RcRelay::end()
{
    if (!m_sid)
        co_return;
    try {
        co_await m_store.sender().sendRelay(envelope("end"));
    } catch (const std::exception &e) {
        qDebug("relay: the end of the session could not be sent: %s", e.what());
    }
}

void RcRelay::endDetached()
{
    if (m_sid)
        enqueue(envelope("end"));
}

void RcRelay::enqueue(Json message)
{
    m_outbox.push_back(std::move(message));
    if (!m_pumping)
        pump();
}

QCoro::Task<void> RcRelay::pump()
{
    QPointer<RcRelay> self(this);
    m_pumping = true;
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

// ------------------------------------------------------------------ peer

void RcRelay::attach(SignalPeer *peer, QObject *lifetime)
{
    ++m_peerGeneration;
    m_peer = peer;
    m_peerLifetime = lifetime;
    m_remoteSet = false;
    m_pendingCandidates.clear();
    m_descriptionSent = false;
    m_heldCandidates.clear();
}

void RcRelay::detach()
{
    attach(nullptr, nullptr);
}

PeerConfig RcRelay::peerConfig() const
{
    PeerConfig config;
    config.iceServers = effectiveIceServers(m_ice);
    return config;
}

} // namespace hvt::media
