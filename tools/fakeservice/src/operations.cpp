/*
 * Keeps the demo family's members, sent invitations, chats, groups and TVs in memory, and answers
 * the routes for child requests, membership and joining. The constructor seeds this state;
 * registerRoutes then attaches the handlers, each through route, which logs a request before
 * handling it. Devices, pending requests, shared families and received invitations belong to
 * FamilyArea, and handlers change them in place through its references. Entries are found by a
 * text field, edited through a pointer into the list, and removed by comparing a copied id.
 */
#include "operations.h"

#include "family.h"
#include "http_util.h"
#include "live_channel.h"
#include "router.h"
#include "usage_day.h"

#include <QUrlQuery>

namespace hvt::fake {

namespace {

using Status = QHttpServerResponse::StatusCode;

// A missing field and one that is not a string both read as empty, so callers can compare without
// checking types. A numeric id 5 therefore does not match "5".
QString text(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    return v && v->is_string() ? json::toQString(v->get_ref<const std::string &>()) : QString();
}

Json member(const char *uid, const char *email, const char *name, const char *role, bool me)
{
    return Json { { "uid", uid }, { "email", email }, { "name", name }, { "role", role }, { "me", me } };
}

// The result points into the list itself, so writing through it changes the stored entry. Erasing
// from or adding to the list can invalidate it; callers therefore finish with the pointer before
// they erase.
Json *findById(Json &list, const QString &key, const char *field = "id")
{
    for (auto &entry : list)
        if (entry.is_object() && text(entry, field) == key)
            return &entry;
    return nullptr;
}

} // namespace

OperationsArea::OperationsArea(FamilyArea &family, LiveChannel &live, QObject *parent)
    : QObject(parent)
    , m_family(family)
    , m_live(live)
{
    // Seeding reads the time through m_family, so that member has to be set before this body runs.
    seedDemo();
}

OperationsArea::~OperationsArea() = default;

QDateTime OperationsArea::now() const
{
    return m_family.now();
}

// The owner and two co-parents: one who may do everything but is limited to
// one child, and one who may only look.
void OperationsArea::seedDemo()
{
    // The role "owner" is what the member routes check before they refuse a change or a removal.
    m_members.push_back(member(demoUid, "demo.parent@example.test", "Demo parent", "owner", true));
    Json lan = member("uid-lan", "lan@example.test", "Lan", "full", false);
    lan["perms"] = Json::array({ "lock", "location", "chat" });
    // A scope names a child by its key (the name trimmed, in lower case), not
    // as the name is shown: "Minh An" is "minh an".
    lan["scope"] = Json { { "children", Json::array({ "minh an" }) }, { "devices", Json::array() } };
    m_members.push_back(lan);
    Json binh = member("uid-binh", "binh@example.test", "Bình", "view", false);
    binh["perms"] = nullptr;
    m_members.push_back(binh);

    m_tvs.push_back(Json { { "id", "st-tv-living" }, { "label", "Living room TV" }, { "model", "QE55Q80C" } });
    m_tvs.push_back(Json { { "id", "st-tv-bedroom" }, { "model", "UE43CU7100" } });

    // The sample talk starts 50 minutes ago and the parent's reply follows 120 seconds later, so
    // both messages lie in the past whenever the demo starts.
    const Instant at(now().addSecs(-50 * 60));
    chat(QStringLiteral("dev-an-pc")) = Json::array({
        Json { { "id", nextId() }, { "deviceId", "dev-an-pc" }, { "from", "child" },
            { "text", "Can I play 15 more minutes?" }, { "at", json::str(at.toIso()) } },
        Json { { "id", nextId() }, { "deviceId", "dev-an-pc" }, { "from", "parent" }, { "by", "Demo parent" },
            { "text", "After your homework." }, { "at", json::str(at.addSecs(120).toIso()) } },
    });

    // The empty family id is the key of the own family's groups. The reference must be kept as
    // one: a copy would leave the stored list empty.
    Json &own = groups(QString());
    own.push_back(Json { { "id", "g-family" }, { "name", "Whole family" },
        { "parents",
            Json::array({ Json { { "uid", demoUid }, { "name", "Demo parent" } },
                Json { { "uid", "uid-lan" }, { "name", "Lan" } } }) },
        { "children",
            Json::array(
                { Json { { "child", "Minh An" }, { "devices", Json::array({ Json { { "id", "dev-an-phone" } } }) } },
                    Json { { "child", "Bảo Ngọc" },
                        { "devices", Json::array({ Json { { "id", "dev-ngoc-iphone" } } }) } } }) },
        // Ngọc's MacBook came after the group: a parent decides whether it joins.
        { "pending",
            Json::array({ Json { { "id", "dev-ngoc-mac" }, { "name", "Ngọc's MacBook" }, { "child", "Bảo Ngọc" } } }) },
        { "joined", true } });
    groupChat(QStringLiteral("g-family"))
        = Json::array({ Json { { "id", nextId() }, { "groupId", "g-family" }, { "from", "child" }, { "by", "Minh An" },
            { "deviceId", "dev-an-phone" }, { "text", "I'm home!" }, { "at", json::str(at.toIso()) } } });
}

// The first use of an id stores an empty array, so callers can append or serialise without a null
// check. Even a plain read adds the entry.
Json &OperationsArea::groups(const QString &familyId)
{
    auto it = m_groups.find(familyId);
    if (it == m_groups.end())
        it = m_groups.emplace(familyId, Json::array()).first;
    return it->second;
}

// Creates the device's log on first use, as groups does, and returns the stored array for editing
// in place.
Json &OperationsArea::remoteLog(const QString &deviceId)
{
    auto it = m_remoteLogs.find(deviceId);
    if (it == m_remoteLogs.end())
        it = m_remoteLogs.emplace(deviceId, Json::array()).first;
    return it->second;
}

Json &OperationsArea::chat(const QString &deviceId)
{
    auto it = m_chats.find(deviceId);
    if (it == m_chats.end())
        it = m_chats.emplace(deviceId, Json::array()).first;
    return it->second;
}

// Keyed by group id and kept apart from the device chats, so a group and a device with equal ids
// would not share messages.
Json &OperationsArea::groupChat(const QString &groupId)
{
    auto it = m_groupChats.find(groupId);
    if (it == m_groupChats.end())
        it = m_groupChats.emplace(groupId, Json::array()).first;
    return it->second;
}

QString OperationsArea::nextCode(int digits)
{
    // A fixed sequence: demo runs and tests see the same codes.
    QString out;
    // The state carries over between calls, so the next code continues the sequence instead of
    // repeating it. Digits come from bit 16 upwards because the low bits of such a generator
    // repeat quickly. From a state of 1 the next is 1103527590; shifted it is 16838, which gives
    // the digit 8.
    for (int i = 0; i < digits; ++i) {
        m_codeSeed = m_codeSeed * 1103515245u + 12345u;
        out.append(QChar(u'0' + int((m_codeSeed >> 16) % 10)));
    }
    return out;
}

void OperationsArea::route(Router &router, const QByteArray &method, const QString &pattern, Body handler)
{
    router.route(method, pattern, [this, handler = std::move(handler)](const Request &r) {
        // Logged before the handler runs, so requests that end in an error reply are recorded as
        // well. The query stays in its encoded form.
        m_seen.append(Seen { r.method, r.path, r.http.url().query(QUrl::FullyEncoded), r.http.body() });
        return handler(r);
    });
}

DemoDevice *OperationsArea::deviceOf(const Request &request)
{
    // Relies on the device id being the first capture of the pattern. With no capture, value(0)
    // yields an empty id where at(0) would fail.
    return m_family.device(request.captures.value(0));
}

void OperationsArea::registerRoutes(Router &router)
{
    registerRequestRoutes(router);
    registerMemberRoutes(router);
    registerDeviceRoutes(router);
    registerCommandRoutes(router);
    registerHistoryRoutes(router);
    registerShotRoutes(router);
    registerTvRoutes(router);
    registerGroupRoutes(router);
    registerGroupCallRoutes(router);
}

// --- request answers ------------------------------------------------------------

namespace {

// A grant runs on from the end of one still running, or from now.
Instant grantStart(const std::optional<Instant> &until, const Instant &now)
{
    // At 15:00, a grant until 15:20 makes the new one start at 15:20, while one that ended at
    // 14:50 makes it start at 15:00. No earlier grant also means now.
    return until && now < *until ? *until : now;
}

// An approved answer grants as a parent's app does: internet time runs on
// from a grant still running; screen time adds to the day's earlier bonus (a
// bonus of another day is dropped) and the unlock runs on from its end. The
// device takes the rules at once when connected, and every parent is told.
void grantAnswer(FamilyArea &family, DemoDevice &d, bool internet, int minutes, const QString &day)
{
    const Instant at(family.now());
    // Only the upper end is limited: 2000 minutes become 1440. The caller must pass a positive
    // number, as the request route does.
    minutes = std::min(minutes, 24 * 60); // no day has more
    const qint64 seconds = qint64(minutes) * 60;
    if (internet) {
        d.policy.internetOkUntil = grantStart(d.policy.internetOkUntil, at).addSecs(seconds).toUtcInstant();
    } else {
        // The day sent with the answer wins; without one, the local date is used, since a bonus
        // belongs to a calendar day and not to a UTC one.
        const QString today = day.isEmpty() ? dayKey(family.now().toLocalTime()) : day;
        // Must be read before bonusDate is overwritten, or an old bonus would count as today's.
        // With 15 minutes already given today, 30 more make 45; if the 15 were from yesterday, the
        // result is 30.
        const int earlier = d.policy.bonusDate == today ? d.policy.bonusMin : 0;
        d.policy.bonusMin = earlier + minutes;
        d.policy.bonusDate = today;
        // The unlock grows by the new minutes only, not by the day's total: one until 15:20 plus
        // 30 minutes ends at 15:50.
        d.policy.unlockUntil = grantStart(d.policy.unlockUntil, at).addSecs(seconds).toUtcInstant();
    }
    // A device that is not connected keeps the changed policy, but its status is not brought in
    // line here.
    if (d.status.connected == true)
        followRules(d, at);
    // Comes last, so the announcement follows both the policy change and its effect on the device.
    family.announceDevice(d);
}

} // namespace

void OperationsArea::registerRequestRoutes(Router &router)
{
    route(router, "POST", QStringLiteral("/v1/requests/{id}"), [this](const Request &r) {
        Json &requests = m_family.pendingRequests();
        const QString id = r.captures.at(0);
        Json *request = findById(requests, id);
        // Answered requests are removed below, so a second answer to the same id, for example from
        // another parent, ends here.
        if (!request)
            return errorReply(Status::NotFound, QStringLiteral("This request was already answered."));
        const Json body = r.json();
        // A body that is not an object counts as a refusal with 0 minutes, and the request is
        // still removed.
        const bool approve = body.is_object() && json::flag(body, "approve", false);
        const int minutes = body.is_object() ? json::whole(body, "minutes", 0) : 0;
        // Minutes 0: the parent's app granted already; the service only files the answer.
        if (DemoDevice *d = m_family.device(text(*request, "device_id")); d && approve && minutes > 0)
            grantAnswer(m_family, *d, text(*request, "kind") == QLatin1String("internet"), minutes, text(body, "day"));
        // Runs for refusals and unknown devices too, so any answer closes the request. The request
        // pointer must not be used from here on.
        requests.erase(
            std::remove_if(requests.begin(), requests.end(), [&](const Json &e) { return text(e, "id") == id; }),
            requests.end());
        return jsonReply(Json { { "ok", true } });
    });
}

// --- members, invitations and sharing -----------------------------------------------

void OperationsArea::registerMemberRoutes(Router &router)
{
    route(router, "GET", QStringLiteral("/v1/family/members"), [this](const Request &) {
        return jsonReply(
            Json { { "members", m_members }, { "pending", m_sentInvites }, { "shared", m_family.shared() } });
    });
    route(router, "POST", QStringLiteral("/v1/family/invites"), [this](const Request &r) {
        const Json body = r.json();
        // The role is the one required field; the others are copied below only if sent.
        if (!body.is_object() || !body.contains("role"))
            return errorReply(Status::BadRequest, QStringLiteral("Choose a role."));
        // The id names the invitation in the delete route, while the code is what an invited
        // person types. They are separate, and the members list shows only the id.
        const QString id = QStringLiteral("inv-%1").arg(nextId());
        const QString code = nextCode(8);
        Json invite { { "id", json::str(id) }, { "role", body["role"] } };
        // Copies just these fields, so anything else in the body is not stored or shown later.
        for (const char *key : { "email", "name", "scope" })
            if (body.contains(key))
                invite[key] = body[key];
        m_sentInvites.push_back(invite);
        m_joinCodes[code] = id;
        const QString email = text(body, "email");
        // Counts as having an account: the address of a current member, or one ending in the demo
        // domain, even if no member uses it. The check for empty keeps an invitation without an
        // address from matching a member without one.
        const bool hasAccount = std::any_of(m_members.begin(), m_members.end(), [&](const Json &m) {
            return !email.isEmpty() && text(m, "email") == email;
        }) || email.endsWith(QLatin1String("@example.test"));
        m_family.pushLive(Json { { "t", "members" } });
        return jsonReply(Json { { "code", json::str(code) },
            { "expiresAt", json::str(Instant(now().addDays(7)).toIso()) }, { "hasAccount", hasAccount } });
    });
    route(router, "DELETE", QStringLiteral("/v1/family/invites/{id}"), [this](const Request &r) {
        // The size before and after shows whether anything was removed, which spares a separate
        // search.
        const auto before = m_sentInvites.size();
        m_sentInvites.erase(std::remove_if(m_sentInvites.begin(), m_sentInvites.end(),
                                [&](const Json &e) { return text(e, "id") == r.captures.at(0); }),
            m_sentInvites.end());
        if (before == m_sentInvites.size())
            return errorReply(Status::NotFound, QStringLiteral("This invitation no longer exists."));
        return jsonReply(Json { { "ok", true } });
    });
    route(router, "PUT", QStringLiteral("/v1/family/members/{uid}"), [this](const Request &r) {
        Json *m = findById(m_members, r.captures.at(0), "uid");
        if (!m)
            return errorReply(Status::NotFound, QStringLiteral("This person is no longer in the family."));
        // Tested before the body is read, so a request on the owner gets Forbidden even when its
        // body is unusable.
        if (text(*m, "role") == QLatin1String("owner"))
            return errorReply(Status::Forbidden, QStringLiteral("The family owner cannot be changed."));
        const Json body = r.json();
        if (!body.is_object())
            return errorReply(Status::BadRequest, QStringLiteral("Nothing to change."));
        // Only these four fields can change. A "uid", "email" or "me" in the body is ignored, so a
        // member keeps its identity; fields that are not sent keep their values.
        for (auto it = body.begin(); it != body.end(); ++it)
            if (it.key() == "role" || it.key() == "perms" || it.key() == "scope" || it.key() == "name")
                (*m)[it.key()] = it.value();
        m_family.pushLive(Json { { "t", "members" } });
        return jsonReply(Json { { "ok", true } });
    });
    route(router, "DELETE", QStringLiteral("/v1/family/members/{uid}"), [this](const Request &r) {
        Json *m = findById(m_members, r.captures.at(0), "uid");
        if (!m)
            return errorReply(Status::NotFound, QStringLiteral("This person is no longer in the family."));
        if (text(*m, "role") == QLatin1String("owner"))
            return errorReply(Status::Forbidden, QStringLiteral("The family owner cannot leave the family."));
        // The comparison below needs its own copy of the id, because m points into the list being
        // erased from.
        const QString uid = r.captures.at(0);
        m_members.erase(
            std::remove_if(m_members.begin(), m_members.end(), [&](const Json &e) { return text(e, "uid") == uid; }),
            m_members.end());
        return jsonReply(Json { { "ok", true } });
    });
    route(router, "DELETE", QStringLiteral("/v1/family/shared/{familyId}"), [this](const Request &r) {
        const QString familyId = r.captures.at(0);
        Json &shared = m_family.shared();
        if (!findById(shared, familyId, "familyId"))
            return errorReply(Status::NotFound, QStringLiteral("You are not in this family."));
        shared.erase(std::remove_if(
                         shared.begin(), shared.end(), [&](const Json &e) { return text(e, "familyId") == familyId; }),
            shared.end());
        // The shared family's devices sit in the same list as the own ones, so they have to go
        // with it or they would still be listed after leaving.
        m_family.devices().removeIf([&](const DemoDevice &d) { return d.familyId == familyId; });
        return jsonReply(Json { { "ok", true } });
    });
    route(router, "POST", QStringLiteral("/v1/family/join"), [this](const Request &r) {
        // Codes match whatever the case, the dash or the spaces around them.
        const auto plain = [](QString code) { return code.remove(u'-').remove(u' ').toUpper(); };
        // Both sides are normalised the same way: "ab-12 cd" becomes "AB12CD" and matches a code
        // stored as "AB12-CD".
        const QString typed = plain(text(r.json(), "code"));
        const auto it = std::find_if(
            m_joinCodes.begin(), m_joinCodes.end(), [&](const auto &entry) { return plain(entry.first) == typed; });
        // Input of only dashes and spaces is empty after normalising and is refused like an
        // unknown code.
        if (typed.isEmpty() || it == m_joinCodes.end())
            return errorReply(Status::NotFound, QStringLiteral("This code is not valid or has expired."));
        // Only the code mapped to this id adds a family. One made by the invites route maps to an
        // "inv-" id, so it is accepted and used up without adding one.
        if (it->second == QLatin1String("demo-join"))
            joinFamilyOf(Json { { "familyId", "fam-co-hoa" }, { "fromName", "Cô Hoa" }, { "role", "full" } });
        // A code works once; typing it again gives the NotFound reply above.
        m_joinCodes.erase(it);
        return jsonReply(Json { { "ok", true } });
    });
    for (const char *op : { "accept", "decline" }) {
        // Worked out here and captured by value, so the two routes share one handler but each
        // keeps its own answer.
        const bool accept = QLatin1String(op) == QLatin1String("accept");
        route(router, "POST", QStringLiteral("/v1/family/invitations/{id}/") + QLatin1String(op),
            [this, accept](const Request &r) {
                Json &invitations = m_family.invitations();
                const QString id = r.captures.at(0);
                const Json *invitation = findById(invitations, id);
                if (!invitation)
                    return errorReply(Status::NotFound, QStringLiteral("This invitation no longer exists."));
                // Joining comes before the erase because invitation points into that list.
                // Declining skips this step and only removes the entry.
                if (accept)
                    joinFamilyOf(*invitation);
                invitations.erase(std::remove_if(invitations.begin(), invitations.end(),
                                      [&](const Json &e) { return text(e, "id") == id; }),
                    invitations.end());
                return jsonReply(Json { { "ok", true } });
            });
    }
}

} // namespace hvt::fake
