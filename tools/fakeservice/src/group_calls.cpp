/*
 * Runs group calls in memory, from admission to the end of the call. start and join hand out a
 * token, accept trades it for a place on the call's socket, and onText relays signalling between
 * peer ids until remove and endIfEmpty take the call down. A scripted participant has no socket,
 * so its frames go to ChildPeer links it holds, and their results come back through callbacks.
 * Those callbacks and the timers carry ids instead of pointers and look the call up again, because
 * calls and people can be erased in between.
 */
#include "group_calls.h"

#include "child_peer.h"
#include "family.h"
#include "instant.h"
#include "router.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace hvt::fake {

// One person in a call. `links` is keyed by the remote peer's id and is filled only for scripted
// participants; remove drops the entries that point at someone who leaves.
struct GroupCallArea::Participant {
    QString peer;
    QString name;
    std::unique_ptr<QWebSocket> socket; // none for a scripted participant
    // A scripted participant's connection to each other participant.
    std::map<QString, std::unique_ptr<ChildPeer>> links;
};

// A person is first in `admitted`, then moves to `people` once the socket arrives. Both lists
// count towards maxPeople, but only `people` receives broadcasts.
struct GroupCallArea::Call {
    QString id;
    QString groupId;
    bool video = true;
    // Stays unset while a person waits alone. It is set once, when a second one arrives, or at
    // creation for a demo ring.
    std::optional<QString> connectedAt;
    std::vector<std::unique_ptr<Participant>> people;
    std::vector<std::pair<QString, QString>> admitted; // peer and name, not yet on the socket
};

namespace {

QString frameText(const Json &frame)
{
    return QString::fromStdString(frame.dump());
}

QString nowIso()
{
    return Instant(QDateTime::currentDateTimeUtc()).toIso();
}

// Two 64-bit numbers in base 36, at most 13 characters each and not padded, so the length varies.
// Only digits and lower-case letters occur, which need no escaping in the socket's URL.
QString randomToken()
{
    return QString::number(QRandomGenerator::global()->generate64(), 36)
        + QString::number(QRandomGenerator::global()->generate64(), 36);
}

} // namespace

GroupCallArea::GroupCallArea(Router &router, FamilyArea &family, QObject *parent)
    : QObject(parent)
    , m_router(router)
    , m_family(family)
{
    router.webSocketRoute(
        QStringLiteral("/v1/gcall/ws"), [this](std::unique_ptr<QWebSocket> socket) { accept(std::move(socket)); });
    // The timer is only connected here; startDemoRings starts it. A tick that finds a call of the
    // demo group running does nothing.
    connect(&m_demoRings, &QTimer::timeout, this, [this] {
        if (!callOf(m_demoGroup))
            ringFromDemo(m_demoGroup, QStringLiteral("Minh An"), { QStringLiteral("Minh An"), QStringLiteral("Bảo Ngọc") });
    });
}

// The sockets' signals are cut first because the QObject base drops connections only after the
// members are gone. Without this, a socket closing during its own destruction could call remove on
// a map being torn down.
GroupCallArea::~GroupCallArea()
{
    for (auto &[id, c] : m_calls)
        for (auto &p : c->people)
            if (p->socket)
                p->socket->disconnect(this);
}

// Gives a borrowed pointer, or null for an unknown id. It survives insertions into the map, which
// holds unique_ptrs, but not the erasing of that call.
GroupCallArea::Call *GroupCallArea::call(const QString &callId)
{
    const auto it = m_calls.find(callId);
    return it == m_calls.end() ? nullptr : it->second.get();
}

GroupCallArea::Participant *GroupCallArea::participant(Call &c, const QString &peer)
{
    for (auto &p : c.people)
        if (p->peer == peer)
            return p.get();
    return nullptr;
}

// start uses this to keep one call per group, while ringFromDemo creates its call without asking,
// so its callers check first. Were there several, the first id in text order would win: gc-10
// before gc-9.
std::optional<QString> GroupCallArea::callOf(const QString &groupId) const
{
    for (const auto &[id, c] : m_calls)
        if (c->groupId == groupId)
            return id;
    return std::nullopt;
}

// Reserves a place in the call and fills the reply. The caller must have checked the limit
// already, since none is checked here.
QString GroupCallArea::admit(Call &c, const QString &name, Json &reply)
{
    const QString peer = QStringLiteral("p-%1").arg(++m_lastId);
    const QString token = randomToken();
    // Someone admitted before counts as in the call, on the socket or still on the way to it.
    const bool someone = !c.people.empty() || !c.admitted.empty();
    m_tokens[token] = { c.id, peer };
    // Must come after `someone` is worked out, otherwise the first person would be told that
    // others had joined.
    c.admitted.emplace_back(peer, name);
    reply = Json { { "callId", json::str(c.id) }, { "peer", json::str(peer) }, { "group", json::str(c.groupId) },
        { "ice", Json::array() }, { "token", json::str(token) }, { "joined", someone } };
    return peer;
}

// When the group already has a call this becomes a join: the running call keeps its own video
// setting, and the reply can be "full".
GroupCallArea::Reply GroupCallArea::start(const QString &groupId, bool video, const QString &name)
{
    if (const auto running = callOf(groupId))
        return join(groupId, *running, name);
    auto c = std::make_unique<Call>();
    c->id = QStringLiteral("gc-%1").arg(++m_lastId);
    c->groupId = groupId;
    c->video = video;
    // The reference is taken before ownership moves to the map. The Call itself stays where it is,
    // so `made` remains valid while `c` becomes null.
    Call &made = *c;
    m_calls[c->id] = std::move(c);
    Json reply;
    admit(made, name, reply);
    return { reply, false };
}

// An unknown call and a call of another group get the same empty reply, without the full flag.
GroupCallArea::Reply GroupCallArea::join(const QString &groupId, const QString &callId, const QString &name)
{
    Call *c = call(callId);
    if (!c || c->groupId != groupId)
        return {};
    // People still on the way to their socket take up places too: four connected and two admitted
    // make six, so a seventh is refused.
    if (int(c->people.size() + c->admitted.size()) >= maxPeople)
        return { std::nullopt, true };
    Json reply;
    admit(*c, name, reply);
    return { reply, false };
}

// Scripted people go straight into `people`, without a token or the admitted list. The call must
// be in m_calls before the ring is pushed, so that anyone who reacts can join it.
QString GroupCallArea::ringFromDemo(const QString &groupId, const QString &by, const QStringList &scripted, bool video)
{
    auto c = std::make_unique<Call>();
    c->id = QStringLiteral("gc-%1").arg(++m_lastId);
    c->groupId = groupId;
    c->video = video;
    c->connectedAt = nowIso();
    for (const QString &name : scripted) {
        auto p = std::make_unique<Participant>();
        p->peer = QStringLiteral("p-%1").arg(++m_lastId);
        p->name = name;
        c->people.push_back(std::move(p));
    }
    const QString id = c->id;
    // The id was copied beforehand because `c` is empty after this line, while the ring frame, the
    // timer and the return value still need the id.
    m_calls[id] = std::move(c);
    m_family.pushLive(Json { { "t", "gcall" }, { "op", "ring" }, { "callId", json::str(id) },
        { "groupId", json::str(groupId) }, { "by", json::str(by) }, { "video", video }, { "at", json::str(nowIso()) } });
    // Nobody answered: the demo gives up as a real caller would.
    QTimer::singleShot(55'000, this, [this, id] {
        // The call may have ended within the 55 seconds, so it is looked up by id and not kept as
        // a pointer.
        Call *c = call(id);
        if (!c)
            return;
        // One participant with a socket means somebody answered; from then on endIfEmpty decides
        // when the call is over.
        for (const auto &p : c->people)
            if (p->socket)
                return;
        m_family.pushLive(Json { { "t", "gcall" }, { "op", "end" }, { "callId", json::str(id) },
            { "groupId", json::str(c->groupId) } });
        // Erased last, as the end frame above still reads the group id from the call.
        m_calls.erase(id);
    });
    return id;
}

// The group is stored even when the rings are being stopped. Calling this again replaces both
// group and interval.
void GroupCallArea::startDemoRings(int intervalMs, QString groupId)
{
    m_demoGroup = std::move(groupId);
    if (intervalMs <= 0) {
        m_demoRings.stop();
        return;
    }
    // With an interval of 600000 ms the first ring comes after 90000 ms from the single shot
    // below, and this timer follows at 600000 ms. With 60000 ms both fall due together, and the
    // callOf check lets only one ring.
    m_demoRings.start(intervalMs);
    // The first ring comes sooner, so that someone trying the demo meets it.
    QTimer::singleShot(std::min(intervalMs, 90'000), this, [this] {
        // The single shot cannot be taken back, so a stop in the meantime is noticed here through
        // isActive.
        if (m_demoRings.isActive() && !callOf(m_demoGroup))
            ringFromDemo(m_demoGroup, QStringLiteral("Minh An"), { QStringLiteral("Minh An"), QStringLiteral("Bảo Ngọc") });
    });
}

// Counts connected and scripted people, not those merely admitted. An unknown or ended call gives
// 0.
int GroupCallArea::participants(const QString &callId) const
{
    const auto it = m_calls.find(callId);
    return it == m_calls.end() ? 0 : int(it->second->people.size());
}

int GroupCallArea::socketsOpen() const
{
    int n = 0;
    for (const auto &[id, c] : m_calls)
        for (const auto &p : c->people)
            n += p->socket ? 1 : 0;
    return n;
}

// Turns an admitted person into a participant. The order matters: the token is checked, the list
// of others is built, the newcomer hears of them, they hear of the newcomer, and only then does
// the newcomer enter `people`.
void GroupCallArea::accept(std::unique_ptr<QWebSocket> socket)
{
    const QString token = QUrlQuery(socket->requestUrl()).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    const auto admitted = m_tokens.find(token);
    // A known token is not enough, as its call may have ended since; both cases are refused alike.
    Call *c = admitted == m_tokens.end() ? nullptr : call(admitted->second.first);
    if (!c) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown call"));
        // Deletion is left to the event loop, so the socket is not destroyed in the middle of
        // closing.
        socket.release()->deleteLater();
        return;
    }
    // Copied before the erase below, which makes the iterator invalid.
    const QString peer = admitted->second.second;
    m_tokens.erase(admitted); // a token admits once
    QString name;
    // Moves the person out of the waiting list, so that the place is not counted twice, and picks
    // up the name given at admission.
    for (auto it = c->admitted.begin(); it != c->admitted.end(); ++it)
        if (it->first == peer) {
            name = it->second;
            c->admitted.erase(it);
            break;
        }
    Json others = Json::array();
    for (const auto &p : c->people)
        others.push_back(Json { { "peer", json::str(p->peer) }, { "name", json::str(p->name) } });
    // Someone is already there, so this arrival is the second and the call counts as connected
    // from now.
    if (!c->people.empty() && !c->connectedAt)
        c->connectedAt = nowIso();
    auto p = std::make_unique<Participant>();
    p->peer = peer;
    p->name = name;
    p->socket = std::move(socket);
    // Kept because `p` is moved into the call before this function is done; the socket object
    // itself does not move.
    QWebSocket *raw = p->socket.get();
    const QString callId = c->id;
    // The peer id is bound to the socket here, so later frames are attributed by connection and
    // not by what they claim.
    connect(raw, &QWebSocket::textMessageReceived, this,
        [this, callId, peer](const QString &text) { onText(callId, peer, text); });
    connect(raw, &QWebSocket::disconnected, this, [this, callId, peer] { remove(callId, peer); });
    Json peers { { "op", "peers" }, { "peers", others } };
    if (c->connectedAt)
        peers["connectedAt"] = json::str(*c->connectedAt);
    raw->sendTextMessage(frameText(peers));
    Json joined { { "op", "joined" }, { "peer", json::str(peer) }, { "name", json::str(name) } };
    if (c->connectedAt)
        joined["connectedAt"] = json::str(*c->connectedAt);
    broadcast(*c, peer, joined);
    c->people.push_back(std::move(p));
    // Someone trying the demo who starts a call of the demo group meets two
    // demo children, who join a few seconds later as newcomers do.
    if (m_demoRings.isActive() && c->groupId == m_demoGroup && c->people.size() == 1)
        QTimer::singleShot(3000, this, [this, callId] { joinDemoChildren(callId); });
}

// Each child checks the call anew. With five places taken the first child fits, and the second
// finds six and stops. An ended or empty call gets nobody.
void GroupCallArea::joinDemoChildren(const QString &callId)
{
    for (const QString &name : { QStringLiteral("Minh An"), QStringLiteral("Bảo Ngọc") }) {
        Call *c = call(callId);
        if (!c || c->people.empty() || int(c->people.size() + c->admitted.size()) >= maxPeople)
            return;
        auto p = std::make_unique<Participant>();
        p->peer = QStringLiteral("p-%1").arg(++m_lastId);
        p->name = name;
        if (!c->connectedAt)
            c->connectedAt = nowIso();
        broadcast(*c, p->peer,
            Json { { "op", "joined" }, { "peer", json::str(p->peer) }, { "name", json::str(name) },
                { "connectedAt", json::str(*c->connectedAt) } });
        // Taken before `p` gives up ownership; offerFrom needs the participant after it has joined
        // the list.
        Participant &newcomer = *p;
        c->people.push_back(std::move(p));
        // Only people on a socket get an offer; scripted participants set up no links among
        // themselves.
        for (const auto &other : c->people)
            if (other->socket)
                offerFrom(*c, newcomer, *other);
    }
}

// The newcomer makes the offer and keeps the link under the target's id, where toScripted later
// finds it for the answer and the candidates.
void GroupCallArea::offerFrom(Call &c, Participant &newcomer, Participant &target)
{
    const QString callId = c.id;
    const QString from = newcomer.peer;
    const QString to = target.peer;
    auto &link = newcomer.links[to];
    link = std::make_unique<ChildPeer>(ChildPeer::Options {});
    // Connected before the offer is made, so that no candidate is missed.
    connect(link.get(), &ChildPeer::localCandidate, this,
        [this, callId, from, to](const QString &candidate, const QString &mid, int mline) {
            // This `c` hides the parameter on purpose: by the time a candidate turns up, the
            // referenced call may no longer exist.
            Call *c = call(callId);
            Participant *t = c ? participant(*c, to) : nullptr;
            if (t && t->socket)
                sendTo(*t, Json { { "op", "signal" }, { "from", json::str(from) },
                               { "data", Json { { "ice", Json { { "candidate", json::str(candidate) },
                                                             { "sdpMid", json::str(mid) }, { "sdpMLineIndex", mline } } } } } });
        });
    // Nothing is sent if no description came back or the target has left meanwhile. The media
    // state follows the offer on the same socket, so it arrives second.
    link->offer([this, callId, from, to](std::optional<QString> sdp) {
        Call *c = call(callId);
        Participant *t = c ? participant(*c, to) : nullptr;
        if (!sdp || !t || !t->socket)
            return;
        sendTo(*t, Json { { "op", "signal" }, { "from", json::str(from) },
                       { "data", Json { { "sdp", Json { { "type", "offer" }, { "sdp", json::str(*sdp) } } } } } });
        sendTo(*t, Json { { "op", "media" }, { "peer", json::str(from) }, { "video", c->video }, { "mic", true } });
    });
}

// Handles one frame from a person's socket. Text that does not parse, a frame that is no object
// and an unknown op are dropped without a reply.
void GroupCallArea::onText(const QString &callId, const QString &peer, const QString &text)
{
    Call *c = call(callId);
    if (!c)
        return;
    Json frame;
    try {
        frame = Json::parse(text.toStdString());
    } catch (const std::exception &) {
        return;
    }
    if (!frame.is_object())
        return;
    const std::string op = frame.value("op", "");
    if (op == "signal") {
        const Json *to = json::member(frame, "to");
        const Json *data = json::member(frame, "data");
        Participant *target = to ? participant(*c, json::textForm(*to)) : nullptr;
        if (!target || !data || !data->is_object())
            return;
        // A target with a socket gets the data unchanged with the sender's id added; one without
        // is played by toScripted.
        if (target->socket)
            sendTo(*target, Json { { "op", "signal" }, { "from", json::str(peer) }, { "data", *data } });
        else
            toScripted(*c, *target, peer, *data);
    } else if (op == "media") {
        // A missing video or mic is passed on as off.
        broadcast(*c, peer,
            Json { { "op", "media" }, { "peer", json::str(peer) }, { "video", frame.value("video", false) },
                { "mic", frame.value("mic", false) } });
    } else if (op == "leave") {
        // This may erase the whole call, so `c` must not be used after it.
        remove(callId, peer);
    }
}

// Plays the receiving side for a scripted participant. An offer builds a new link, while an answer
// or a candidate needs one that exists under the sender's id and is otherwise ignored, though
// still recorded in m_relayed.
void GroupCallArea::toScripted(Call &c, Participant &target, const QString &from, const Json &data)
{
    const Json *sdp = json::member(data, "sdp");
    const Json *ice = json::member(data, "ice");
    const QString targetPeer = target.peer;
    const QString callId = c.id;
    if (sdp && sdp->is_object() && sdp->value("type", "") == "offer") {
        m_relayed.append(QStringLiteral("offer"));
        auto &link = target.links[from];
        // A repeated offer from the same person replaces the link, so the old one is closed first.
        if (link)
            link->close();
        link = std::make_unique<ChildPeer>(ChildPeer::Options {});
        connect(link.get(), &ChildPeer::localCandidate, this,
            [this, callId, targetPeer, from](const QString &candidate, const QString &mid, int mline) {
                Call *c = call(callId);
                Participant *to = c ? participant(*c, from) : nullptr;
                if (to && to->socket)
                    sendTo(*to, Json { { "op", "signal" }, { "from", json::str(targetPeer) },
                                    { "data", Json { { "ice", Json { { "candidate", json::str(candidate) },
                                                                  { "sdpMid", json::str(mid) }, { "sdpMLineIndex", mline } } } } } });
            });
        // The roles swap in the reply: the scripted participant becomes `from` and the one who
        // offered receives the frame.
        link->answer(json::toQString(sdp->value("sdp", "")), [this, callId, targetPeer, from](std::optional<QString> answer) {
            Call *c = call(callId);
            Participant *to = c ? participant(*c, from) : nullptr;
            if (!answer || !to || !to->socket)
                return;
            sendTo(*to, Json { { "op", "signal" }, { "from", json::str(targetPeer) },
                            { "data", Json { { "sdp", Json { { "type", "answer" }, { "sdp", json::str(*answer) } } } } } });
            // The scripted participant's camera and microphone are on.
            sendTo(*to, Json { { "op", "media" }, { "peer", json::str(targetPeer) }, { "video", c->video }, { "mic", true } });
        });
    } else if (sdp && sdp->is_object() && sdp->value("type", "") == "answer") {
        m_relayed.append(QStringLiteral("answer"));
        const auto it = target.links.find(from);
        if (it != target.links.end())
            it->second->acceptAnswer(json::toQString(sdp->value("sdp", "")));
    } else if (ice && ice->is_object()) {
        m_relayed.append(QStringLiteral("ice"));
        const auto it = target.links.find(from);
        if (it == target.links.end())
            return;
        // Both stay unset when missing or of another type, which keeps "not given" apart from an
        // empty text or index 0.
        std::optional<QString> mid;
        if (const Json *m = json::member(*ice, "sdpMid"); m && m->is_string())
            mid = json::toQString(m->get<std::string>());
        std::optional<int> mline;
        if (const Json *m = json::member(*ice, "sdpMLineIndex"); m && m->is_number_integer())
            mline = m->get<int>();
        it->second->addCandidate(json::toQString(ice->value("candidate", "")), mid, mline);
    }
}

// Both a leave frame and a lost connection end here. A second call for the same peer finds nobody
// and returns.
void GroupCallArea::remove(const QString &callId, const QString &peer)
{
    Call *c = call(callId);
    if (!c)
        return;
    auto it = std::find_if(c->people.begin(), c->people.end(), [&](const auto &p) { return p->peer == peer; });
    if (it == c->people.end())
        return;
    // Taken out of the list first, so that the participant outlives the erase and its socket can
    // still be closed.
    std::unique_ptr<Participant> gone = std::move(*it);
    c->people.erase(it);
    if (gone->socket) {
        // Cut before closing, so that the close does not bring up remove a second time.
        gone->socket->disconnect(this);
        gone->socket->close();
        // This can run inside one of the socket's own signals, so it must not be deleted on the
        // spot.
        gone->socket.release()->deleteLater();
    }
    // Scripted participants may hold a link to the one who left; it is closed and dropped.
    for (auto &p : c->people) {
        const auto link = p->links.find(peer);
        if (link != p->links.end()) {
            link->second->close();
            p->links.erase(link);
        }
    }
    broadcast(*c, peer, Json { { "op", "left" }, { "peer", json::str(peer) } });
    endIfEmpty(callId);
}

// A call lives as long as someone has a socket or an admitted person is still on the way.
// Otherwise the family is told first, as the frame reads the group id from the call about to be
// erased.
void GroupCallArea::endIfEmpty(const QString &callId)
{
    Call *c = call(callId);
    if (!c)
        return;
    for (const auto &p : c->people)
        if (p->socket)
            return;
    if (!c->admitted.empty())
        return;
    // The last person on a socket left: scripted participants leave with them.
    m_family.pushLive(Json { { "t", "gcall" }, { "op", "end" }, { "callId", json::str(callId) },
        { "groupId", json::str(c->groupId) } });
    for (auto &p : c->people)
        for (auto &[remote, link] : p->links)
            link->close();
    m_calls.erase(callId);
}

void GroupCallArea::sendTo(Participant &p, const Json &frame)
{
    if (p.socket)
        p.socket->sendTextMessage(frameText(frame));
}

// `except` is the peer the frame is about. Scripted participants may be in the list, as sendTo
// skips anyone without a socket.
void GroupCallArea::broadcast(Call &c, const QString &except, const Json &frame)
{
    for (auto &p : c.people)
        if (p->peer != except)
            sendTo(*p, frame);
}

} // namespace hvt::fake
