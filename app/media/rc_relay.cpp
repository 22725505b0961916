#include "media/rc_relay.h"

#include "net/family_store.h"

#include <QDebug>

namespace hvt::media {

namespace {

std::optional<QString> textOf(const Json &message, const char *key)
{
    const Json *v = json::member(message, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return json::toQString(v->get_ref<const std::string &>());
}

const Json *objectOf(const Json &message, const char *key)
{
    const Json *v = json::member(message, key);
    return v && v->is_object() ? v : nullptr;
}

std::optional<int> codeOf(const Json &message)
{
    const Json *v = json::member(message, "code");
    if (!v || !v->is_number_integer())
        return std::nullopt;
    const qint64 code = v->is_number_unsigned() ? qint64(std::min<quint64>(v->get<quint64>(), 100000))
                                                 : v->get<qint64>();
    if (code < 0 || code > 999)
        return std::nullopt;
    return int(code);
}

IceCandidate candidateOf(const Json &ice)
{
    IceCandidate c;
    c.candidate = textOf(ice, "candidate").value_or(QString());
    c.sdpMid = textOf(ice, "sdpMid");
    if (const Json *index = json::member(ice, "sdpMLineIndex"); index && index->is_number_integer()) {
        const qint64 i = index->is_number_unsigned() ? -1 : index->get<qint64>();
        if (i >= 0 && i < 1024)
            c.sdpMLineIndex = int(i);
    }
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
    co_await m_store.sendLive(std::move(message));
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
        return textOf(message, "sid") == m_sid;
    if (textOf(message, "deviceId") != m_deviceId)
        return false;
    const auto kind = textOf(message, "kind");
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
    if (textOf(message, "t") != QLatin1String("rc") || !mine(message))
        return;
    const QString op = textOf(message, "op").value_or(QString());
    if (!m_sid) {
        if (op == QLatin1String("started")) {
            const auto sid = textOf(message, "sid");
            if (!sid || sid->isEmpty())
                return;
            m_sid = sid;
            m_ice = iceServersFromRelay(json::member(message, "ice"));
            Q_EMIT started();
        } else if (op == QLatin1String("error")) {
            Q_EMIT error(codeOf(message));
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
        const Json *data = objectOf(message, "data");
        onSignal(data ? *data : Json::object());
    } else if (op == QLatin1String("end")) {
        Q_EMIT ended(textOf(message, "reason") == QLatin1String("parent"));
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
    if (const Json *sdp = objectOf(data, "sdp")) {
        const auto type = textOf(*sdp, "type");
        const auto text = textOf(*sdp, "sdp");
        // The parent only offers: any other description is not for it.
        if (type == QLatin1String("answer") && text)
            applyAnswer(*text, m_peerGeneration);
    }
    if (const Json *ice = objectOf(data, "ice")) {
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
        co_await m_store.sendLive(envelope("end"));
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
            co_await m_store.sendLive(std::move(message));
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
