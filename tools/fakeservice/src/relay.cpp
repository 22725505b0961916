/*
 * Runs the child side of relayed sessions, driven by the text the live channel delivers. onText()
 * filters and parses each message, then start() makes a session, signal() feeds its peer and
 * close() ends it, with the open sessions kept in m_sessions under their sid. Peer callbacks and
 * timers hold the sid, not the session, and look it up again when they run, because the session
 * may have closed in between. Messages from the child go through push(), which falls silent once
 * the child is dropped. Every ending passes through close(), which writes the history entry before
 * taking the peer down.
 */
#include "relay.h"

#include "child_calls.h"
#include "child_files.h"
#include "child_peer.h"
#include "child_remote.h"
#include "family.h"
#include "instant.h"
#include "live_channel.h"
#include "models.h"
#include "peer_json.h"
#include "webrtc_sdp.h"

#include <QDateTime>

#include <QPointer>
#include <QTimer>

namespace hvt::fake {

// Owned by m_sessions until close() takes it out. Members are destroyed in reverse order, so the
// remote child and the file services, which were handed channels, go before the peer that reported
// those channels.
struct RelayArea::Session {
    QString sid;
    QString deviceId;
    std::optional<QString> family; // the socket family the parent spoke on
    std::unique_ptr<ChildPeer> peer;
    std::vector<std::unique_ptr<FilesService>> services;
    std::shared_ptr<ChildFiles> files;
    std::optional<QString> kind; // none: remote control
    std::unique_ptr<RemoteChild> remote;
    QString startedAt;
    // Set by the first channel that opens; stays empty when the link never came up.
    std::optional<QString> connectedAt;
    // The child's device went: nothing more of the child reaches the parent.
    bool dropped = false;
};

RelayArea::RelayArea(FamilyArea &family, LiveChannel &live, QObject *parent)
    : QObject(parent)
    , m_family(family)
    , m_live(live)
{
    // Both areas are kept as references, so they must outlive this object.
    connect(&live, &LiveChannel::textReceived, this, &RelayArea::onText);
}

// Defined here because Session is incomplete in the header, and the map of unique_ptr needs the
// full type to destroy it.
RelayArea::~RelayArea() = default;

void RelayArea::setFiles(const QString &deviceId, std::shared_ptr<ChildFiles> files)
{
    // Replaces an earlier source for later sessions only: a running session holds its own shared
    // pointer from start().
    m_files.insert(deviceId, std::move(files));
}

QString RelayArea::demoRoot()
{
    // Created once, so a size given to setDemoLargeMiB() after this point no longer has an effect.
    if (!m_demo)
        m_demo = std::make_unique<DemoFiles>(m_demoLargeMiB);
    return m_demo->root();
}

std::shared_ptr<ChildFiles> RelayArea::filesOf(const QString &deviceId)
{
    // A device without an entry and one whose entry is null both fall through to the demo files.
    if (auto own = m_files.value(deviceId))
        return own;
    // Called for its side effect: it makes sure m_demo exists before the next line uses it.
    demoRoot();
    return m_demo->source();
}

QStringList RelayArea::sessionIds() const
{
    QStringList out;
    // The order is that of the strings, not of the starts: "rc-10-a" comes before "rc-2-a".
    for (const auto &[sid, session] : m_sessions)
        out.append(sid);
    return out;
}

void RelayArea::onText(const QString &text, const QString &family)
{
    // Other traffic shares this channel, so text that cannot be a JSON object is left before the
    // cost of parsing.
    if (!text.startsWith(QLatin1Char('{')))
        return;
    Json message;
    try {
        message = json::parse(text.toUtf8());
    } catch (const std::exception &) {
        // Malformed JSON is ignored without an answer; the exception must not leave the slot.
        return;
    }
    if (json::textIfString(message, "t") != QLatin1String("rc"))
        return;
    const std::optional<QString> socketFamily = family.isEmpty() ? std::nullopt : std::optional(family);
    const QString op = json::textIfString(message, "op").value_or(QString());
    // Handled before the sid lookup, since a start has no session yet.
    if (op == QLatin1String("start"))
        return start(message, socketFamily);
    const auto sid = json::textIfString(message, "sid");
    // A missing sid and an unknown one both end up as end(), and the message is ignored.
    auto it = sid ? m_sessions.find(*sid) : m_sessions.end();
    if (it == m_sessions.end())
        return;
    if (op == QLatin1String("signal")) {
        const Json *data = json::member(message, "data");
        // A dropped child takes no more signals, while "end" below still works, so the parent can
        // close the session.
        if (data && data->is_object() && !it->second->dropped)
            signal(*it->second, *data);
    } else if (op == QLatin1String("end")) {
        close(*sid);
    }
}

void RelayArea::start(const Json &message, const std::optional<QString> &family)
{
    const QString deviceId = json::textIfString(message, "deviceId").value_or(QString());
    const auto kind = json::textIfString(message, "kind");
    Json answer = Json::object();
    answer["t"] = "rc";
    answer["deviceId"] = json::str(deviceId);
    if (kind)
        answer["kind"] = json::str(*kind);

    // The first case that applies decides. A refusal set by a test wins even for an unknown
    // device, and a device that is offline and also lacks "files" gets 409, not 400.
    int code = 0;
    const DemoDevice *device = m_family.device(deviceId);
    if (m_refusals.contains(deviceId))
        code = m_refusals.value(deviceId);
    else if (!device)
        code = 403;
    else if (device->status.connected != true)
        code = 409;
    else if (kind == QLatin1String("files") && !device->status.features.contains(QStringLiteral("files")))
        code = 400;
    if (code != 0) {
        answer["op"] = "error";
        answer["code"] = code;
        m_live.push(answer, family);
        return;
    }

    auto session = std::make_unique<Session>();
    // The counter moves only for accepted starts, so the first one for device "a" becomes "rc-1-a"
    // even after several errors.
    session->sid = QStringLiteral("rc-%1-%2").arg(++m_nextSid).arg(deviceId);
    session->deviceId = deviceId;
    session->family = family;
    session->files = filesOf(deviceId);
    session->kind = kind;
    session->startedAt = Instant(QDateTime::currentDateTimeUtc()).toIso();
    // Whether a kind was sent decides this, not what it says; signal() uses the same test to give
    // the peer a screen.
    if (!kind)
        session->remote
            = std::make_unique<RemoteChild>(QString::fromLatin1(wireName(device->platform)), device->childName);
    const QString sid = session->sid;
    answer["op"] = "started";
    answer["sid"] = json::str(sid);
    answer["ice"] = Json::array(); // loopback only: no STUN or TURN server
    // Stored before the answer and sessionStarted go out, so whoever reacts to either finds the
    // session.
    m_sessions.emplace(sid, std::move(session));
    m_live.push(answer, family);
    Q_EMIT sessionStarted(sid);
    if (!m_childJoins)
        return;
    // The delay is read now, so a later setReadyDelayMs() leaves this timer alone. The session may
    // end before it fires, hence the new lookup; with this object as context, nothing runs after
    // the area is destroyed.
    QTimer::singleShot(m_readyDelayMs, this, [this, sid] {
        auto it = m_sessions.find(sid);
        if (it == m_sessions.end())
            return;
        Json ready = Json::object();
        ready["t"] = "rc";
        ready["op"] = "ready";
        ready["sid"] = json::str(sid);
        push(*it->second, ready);
    });
}

void RelayArea::push(const Session &session, Json message)
{
    if (!session.dropped)
        m_live.push(message, session.family);
}

void RelayArea::signal(Session &session, const Json &data)
{
    // The peer is made by the first signal rather than by start(), so a session whose parent never
    // signals has none.
    if (!session.peer) {
        ChildPeer::Options options;
        options.screen = !session.kind;
        session.peer = std::make_unique<ChildPeer>(options);
        const QString sid = session.sid;
        connect(session.peer.get(), &ChildPeer::localCandidate, this,
            [this, sid](const QString &candidate, const QString &mid, int mline) {
                auto it = m_sessions.find(sid);
                if (it == m_sessions.end())
                    return;
                Json ice = Json::object();
                ice["candidate"] = json::str(candidate);
                // A candidate without a media id carries an explicit null instead of an empty
                // string.
                ice["sdpMid"] = mid.isEmpty() ? Json(nullptr) : json::str(mid);
                ice["sdpMLineIndex"] = mline;
                Json signal = Json::object();
                signal["t"] = "rc";
                signal["op"] = "signal";
                signal["sid"] = json::str(sid);
                signal["data"] = Json { { "ice", ice } };
                push(*it->second, signal);
            });
        connect(session.peer.get(), &ChildPeer::channelOpened, this, [this, sid](ChildChannel *channel) {
            Q_EMIT childChannelOpened(sid, channel->label(), channel->protocol());
            // Looked up only after the signal above, because a slot connected to it may have
            // closed the session.
            auto it = m_sessions.find(sid);
            if (it == m_sessions.end())
                return;
            Session &open = *it->second;
            // The first channel of any kind of session means the link came up.
            if (!open.connectedAt)
                open.connectedAt = Instant(QDateTime::currentDateTimeUtc()).toIso();
            // A channel served here goes no further, though it has already counted as the
            // session's first connection.
            if (serveLiveChannel(channel))
                return;
            // Remote control takes every remaining channel whatever its label, but only "ctl"
            // announces the child as ready.
            if (open.remote) {
                open.remote->addChannel(channel->label(), channel);
                if (channel->label() == QLatin1String("ctl"))
                    Q_EMIT remoteChildReady(sid);
                return;
            }
            if (channel->label() != QLatin1String("files"))
                return;
            // Each "files" channel gets its own service, all of them reading from the one source
            // chosen at the start.
            open.services.push_back(std::make_unique<FilesService>(channel, open.files));
        });
    }
    const Json *sdp = json::objectIfObject(data, "sdp");
    if (sdp && json::textIfString(*sdp, "type") == QLatin1String("offer")) {
        const QString sid = session.sid;
        // This callback has no context object that would disconnect it, so the guarded pointer
        // tells whether the area still exists.
        QPointer<RelayArea> self(this);
        session.peer->answer(
            json::textIfString(*sdp, "sdp").value_or(QString()), [self, sid](std::optional<QString> answer) {
                if (!self || !answer)
                    return;
                auto it = self->m_sessions.find(sid);
                if (it == self->m_sessions.end())
                    return;
                Json description = Json::object();
                description["type"] = "answer";
                description["sdp"] = json::str(*answer);
                Json signal = Json::object();
                signal["t"] = "rc";
                signal["op"] = "signal";
                signal["sid"] = json::str(sid);
                signal["data"] = Json { { "sdp", description } };
                self->push(*it->second, signal);
            });
    }
    // Not an else: one message may carry both parts, and the offer then reaches the peer before
    // the candidate.
    if (const Json *ice = json::objectIfObject(data, "ice")) {
        const auto mline = json::wholeIfInRange(*ice, "sdpMLineIndex", 0, MaxMediaSections - 1);
        session.peer->addCandidate(
            json::textIfString(*ice, "candidate").value_or(QString()), json::textIfString(*ice, "sdpMid"), mline);
    }
}

RemoteChild *RelayArea::remoteChild(const QString &sid) const
{
    auto it = m_sessions.find(sid);
    // Null for an unknown sid and for a session that has a kind. The session keeps ownership, so
    // the pointer must not be used after the session ends.
    return it == m_sessions.end() ? nullptr : it->second->remote.get();
}

// The session history keeps who opened the session, its kind, when it
// started, connected and ended, and the files that went to the child.
void RelayArea::logSession(const Session &session)
{
    Json entry = Json::object();
    entry["id"] = json::str(session.sid);
    entry["parentName"] = "Demo parent";
    entry["startedAt"] = json::str(session.startedAt);
    if (session.connectedAt)
        entry["connectedAt"] = json::str(*session.connectedAt);
    entry["endedAt"] = json::str(Instant(QDateTime::currentDateTimeUtc()).toIso());
    // The history names remote control explicitly, while the "started" answer simply leaves the
    // kind out.
    entry["kind"] = json::str(session.kind.value_or(QStringLiteral("control")));
    Json files = Json::array();
    if (session.remote) {
        const auto &received = session.remote->received();
        for (auto f = received.constBegin(); f != received.constEnd(); ++f)
            files.push_back(
                Json { { "dir", "toChild" }, { "name", json::str(f.key()) }, { "size", f.value().size() } });
    }
    entry["files"] = std::move(files);
    if (m_logSink)
        m_logSink(session.deviceId, entry);
    // Sent directly rather than through push(), so the entry of a dropped child is announced as
    // well.
    m_live.push(Json { { "t", "rcLog" }, { "deviceId", json::str(session.deviceId) } }, session.family);
}

void RelayArea::endFromChild(const QString &sid, const QString &reason)
{
    auto it = m_sessions.find(sid);
    if (it == m_sessions.end())
        return;
    Json end = Json::object();
    end["t"] = "rc";
    end["op"] = "end";
    end["sid"] = json::str(sid);
    end["reason"] = json::str(reason);
    // Must come before close(), which removes the entry that the iterator points to.
    push(*it->second, end);
    close(sid);
}

// The child's peer stays until the parent ends the session: a device that
// went is not there to take anything down, and the parent's side goes first.
void RelayArea::dropChild(const QString &sid)
{
    auto it = m_sessions.find(sid);
    // A second drop changes nothing, so lastSeen keeps the time of the first.
    if (it == m_sessions.end() || it->second->dropped)
        return;
    Session &session = *it->second;
    session.dropped = true;
    if (DemoDevice *device = m_family.device(session.deviceId)) {
        // From here on start() answers 409 for this device, until something sets it connected
        // again.
        device->status.connected = false;
        device->status.lastSeen = Instant(m_family.now());
        // The service itself reports this, so it bypasses push(), which the flag above has just
        // silenced.
        m_live.pushStatus(device->id, device->status.toJson(), true, session.family);
    }
}

void RelayArea::vanishChild(const QString &sid)
{
    auto it = m_sessions.find(sid);
    // Without a first signal there is no peer yet, and the call does nothing. Neither the dropped
    // flag nor the device's status changes.
    if (it != m_sessions.end() && it->second->peer)
        it->second->peer->vanish();
}

void RelayArea::close(const QString &sid)
{
    auto it = m_sessions.find(sid);
    if (it == m_sessions.end())
        return;
    // Taken out of the map first: callbacks that the peer triggers while closing then find no
    // session, and a nested close() for the same sid returns early.
    std::unique_ptr<Session> session = std::move(it->second);
    m_sessions.erase(it);
    // Needs the remote child alive, since the received files are read from it.
    logSession(*session);
    // The services work on the peer's channels, so they go before the peer closes.
    session->services.clear();
    if (session->peer)
        session->peer->close();
    Q_EMIT sessionEnded(sid);
}

} // namespace hvt::fake
