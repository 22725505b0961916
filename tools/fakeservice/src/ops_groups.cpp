// Smart TVs of the linked TV account, and the family groups with their chat
// and calls.
#include "device_status.h"
#include "family.h"
#include "group_calls.h"
#include "http_util.h"
#include "operations.h"

#include <QUrlQuery>

namespace hvt::fake {

namespace {

using Status = QHttpServerResponse::StatusCode;

// Serves two separate things from JSON kept in memory. A listed TV is turned into an ordinary demo
// device once a child is chosen for it. Groups are kept per family, with the empty id for the
// user's own; handlers find a group, edit it in place and then push a bare "groups" message, which
// tells clients to read the list again. Call routes only check the group and pass the request on
// to the group-call area.
QStringList textsOf(const Json &object, const char *key)
{
    // A missing key, a value that isn't a list or a body that isn't an object all read as an empty
    // list, so callers need no checks of their own.
    const Json *v = object.is_object() ? json::member(object, key) : nullptr;
    return v && v->is_array() ? json::strings(v) : QStringList();
}

// The family a group request is about: the query's, or "" for the user's own.
QString familyOf(const Request &r)
{
    return QUrlQuery(r.http.url()).queryItemValue(QStringLiteral("family"), QUrl::FullyDecoded);
}

// Returns a pointer into the given array, or null when no group has the id. It holds only until
// the array grows or shrinks, so use it within the request and don't keep it.
Json *groupIn(Json &groups, const QString &id)
{
    for (auto &g : groups)
        if (textOf(g, "id") == id)
            return &g;
    return nullptr;
}

QHttpServerResponse noGroup()
{
    return errorReply(Status::NotFound, QStringLiteral("This group no longer exists."));
}

// A group's members are its children, each once with the devices of theirs
// that take part: a child's second device joins the child's entry.
Json groupChildren(FamilyArea &family, const QStringList &deviceIds)
{
    // Devices a and c of "An" and b of "Bo", given as a, b, c, become An with a and c, then Bo
    // with b. Children appear in the order of their first device, and ids of unknown devices are
    // skipped.
    Json children = Json::array();
    for (const QString &id : deviceIds) {
        const DemoDevice *d = family.device(id);
        if (!d)
            continue;
        // Searched afresh for each id, because adding a child may move the entries and leave an
        // older pointer dangling.
        Json *child = nullptr;
        for (auto &c : children)
            if (textOf(c, "child") == d->childName)
                child = &c;
        if (!child) {
            children.push_back(Json { { "child", json::str(d->childName) }, { "devices", Json::array() } });
            child = &children.back();
        }
        (*child)["devices"].push_back(Json { { "id", json::str(id) } });
    }
    return children;
}

} // namespace

void OperationsArea::registerTvRoutes(Router &router)
{
    router.addPublicPrefix(QStringLiteral("/tv"));
    // The browser lands here instead of the TV cloud's own sign-in.
    router.route("GET", QStringLiteral("/tv/st/link"), [this](const Request &) {
        // The flag is set before the push, so a client that reads the family on hearing the
        // message already finds the account linked.
        m_family.smartThingsLinked = true;
        m_family.pushLive(Json { { "t", "smartThings" },
            { "smartThings", Json { { "linked", true }, { "lost", false }, { "available", true } } } });
        return QHttpServerResponse(QByteArrayLiteral("text/html; charset=utf-8"),
            QByteArrayLiteral("<!doctype html><title>TV link</title><p>The demo TV account is linked. You can close "
                              "this page.</p>"));
    });
    route(router, "POST", QStringLiteral("/v1/tv/st/start"), [this](const Request &r) {
        if (!smartThingsConfigured)
            return errorReply(Status::ServiceUnavailable, QStringLiteral("The TV link is not set up on this server."));
        // Starting from the request's own URL keeps scheme, host and port, so the browser comes
        // back to this same server on whatever port it listens. Path and query are both replaced.
        QUrl url = r.http.url();
        url.setPath(QStringLiteral("/tv/st/link"));
        url.setQuery(QStringLiteral("state=") + nextCode(12));
        return jsonReply(Json { { "url", json::str(url.toString()) } });
    });
    route(router, "GET", QStringLiteral("/v1/tv/st/tvs"), [this](const Request &) {
        return jsonReply(Json { { "tvs", m_tvs } });
    });
    route(router, "POST", QStringLiteral("/v1/tv/st/tvs"), [this](const Request &r) {
        const Json body = r.json();
        const QString stId = textOf(body, "stId");
        Json *tv = nullptr;
        for (auto &t : m_tvs)
            if (textOf(t, "id") == stId)
                tv = &t;
        if (!tv)
            return errorReply(Status::NotFound, QStringLiteral("This TV is not in the linked account."));
        const QString child = textOf(body, "childName").trimmed();
        if (child.isEmpty())
            return errorReply(Status::BadRequest, QStringLiteral("Choose a child."));
        DemoDevice d;
        // The id is derived from the TV's own, "7" giving "dev-tv-7", so adding the same TV again
        // yields the same device id. The removal further down relies on this to replace the old
        // entry instead of leaving two.
        d.id = QStringLiteral("dev-tv-") + stId;
        d.name = textOf(body, "name");
        d.childName = child;
        d.platform = DevicePlatform::samsungTv;
        d.familyId = QString::fromLatin1(FamilyArea::demoFamilyId);
        // Parsed before the family is touched, so a policy that can't be read is refused without
        // leaving a half-added TV.
        try {
            d.policy = Policy::fromJson(body.contains("policy") ? body["policy"] : Json());
        } catch (const std::exception &) {
            return errorReply(Status::BadRequest, QStringLiteral("The policy cannot be read."));
        }
        // With a fresh time and the connected flag, the TV counts as online to the command routes
        // straight away.
        d.status.lastSeen = Instant(now());
        d.status.connected = true;
        d.status.power = QStringLiteral("on");
        if (!textOf(*tv, "model").isEmpty())
            d.status.model = textOf(*tv, "model");
        m_family.devices().removeIf([&](const DemoDevice &x) { return x.id == d.id; });
        m_family.devices().append(d);
        (*tv)["deviceId"] = json::str(d.id);
        m_family.announceDevice(d);
        return jsonReply(Json { { "device", m_family.deviceEntry(d) } });
    });
}

// The members named by their account ids, as a group lists its parents.
Json OperationsArea::groupParents(const QStringList &uids) const
{
    // The result follows the order of the ids given, and ids that match no member are dropped.
    // Names are copied, so a group shows the name a member had when its parents were last set.
    Json parents = Json::array();
    for (const QString &uid : uids)
        for (const auto &m : m_members)
            if (textOf(m, "uid") == uid)
                parents.push_back(Json { { "uid", m["uid"] }, { "name", m.value("name", "") } });
    return parents;
}

void OperationsArea::registerGroupRoutes(Router &router)
{
    route(router, "GET", QStringLiteral("/v1/groups"), [this](const Request &r) {
        const QString family = familyOf(r);
        // Counts down once per failed list: set to 2, the next two own-family lists answer 500 and
        // the third succeeds. Lists for a shared family neither fail nor use up the count.
        if (family.isEmpty() && failOwnGroupLists > 0) {
            --failOwnGroupLists;
            return errorReply(Status::InternalServerError, QStringLiteral("The groups cannot be read right now."));
        }
        if (family.isEmpty()) {
            Json parents = Json::array();
            for (const auto &m : m_members)
                parents.push_back(Json { { "uid", m["uid"] }, { "name", m.value("name", "") } });
            Json devices = Json::array();
            // The device list also holds devices of other families; only those of the demo family
            // may be offered for its groups.
            for (const auto &d : m_family.devices())
                if (d.familyId == QLatin1String(FamilyArea::demoFamilyId))
                    devices.push_back(Json { { "id", json::str(d.id) }, { "name", json::str(d.name) },
                        { "child", json::str(d.childName) }, { "platform", wireName(d.platform) } });
            return jsonReply(Json { { "canEdit", groupsEditable }, { "me", demoUid }, { "groups", groups(family) },
                { "candidates", Json { { "parents", parents }, { "devices", devices } } } });
        }
        // Another family's groups are shown only when that family is among the shared ones. That
        // answer is read-only and has no candidates to choose from.
        bool known = false;
        for (const auto &s : m_family.shared())
            known = known || textOf(s, "familyId") == family;
        if (!known)
            return errorReply(Status::Forbidden, QStringLiteral("You are not in this family."));
        return jsonReply(Json { { "canEdit", false }, { "me", demoUid }, { "groups", groups(family) } });
    });
    route(router, "POST", QStringLiteral("/v1/groups"), [this](const Request &r) {
        if (!groupsEditable)
            return errorReply(Status::Forbidden, QStringLiteral("Only the family owner can make groups."));
        const Json body = r.json();
        const QString name = textOf(body, "name").trimmed();
        if (name.isEmpty())
            return errorReply(Status::BadRequest, QStringLiteral("Enter a name for the group."));
        // Unknown parents and devices are dropped rather than refused, so a group can come out
        // with no one in it; only the name is required.
        const Json parents = groupParents(textsOf(body, "parents"));
        const Json children = groupChildren(m_family, textsOf(body, "devices"));
        const QString id = QStringLiteral("g-%1").arg(nextId());
        groups(QString()).push_back(Json { { "id", json::str(id) }, { "name", json::str(name) }, { "parents", parents },
            { "children", children }, { "pending", Json::array() }, { "joined", true } });
        m_family.pushLive(Json { { "t", "groups" } });
        return jsonReply(Json { { "id", json::str(id) } });
    });
    route(router, "PUT", QStringLiteral("/v1/groups/{id}"), [this](const Request &r) {
        Json *g = groupIn(groups(familyOf(r)), r.captures.at(0));
        if (!g)
            return noGroup();
        const Json body = r.json();
        // Keys that are absent leave their part of the group as it is. A list that is present
        // replaces the old one entirely, so sending an empty "devices" removes all children.
        if (body.contains("name"))
            (*g)["name"] = body["name"];
        if (body.contains("parents"))
            (*g)["parents"] = groupParents(textsOf(body, "parents"));
        if (body.contains("devices"))
            (*g)["children"] = groupChildren(m_family, textsOf(body, "devices"));
        // A pending device is settled by being declined or by being taken into the group. With a,
        // b and c pending, "devices" holding a and "declined" holding b, only c stays.
        const QStringList settled = textsOf(body, "declined") + textsOf(body, "devices");
        Json pending = Json::array();
        for (const auto &p : (*g)["pending"])
            if (!settled.contains(textOf(p, "id")))
                pending.push_back(p);
        (*g)["pending"] = pending;
        m_family.pushLive(Json { { "t", "groups" } });
        return jsonReply(Json { { "ok", true } });
    });
    route(router, "DELETE", QStringLiteral("/v1/groups/{id}"), [this](const Request &r) {
        Json &list = groups(familyOf(r));
        const QString id = r.captures.at(0);
        // Looked up first so that an unknown id gets 404; the removal alone would quietly succeed
        // and announce a change that never happened.
        if (!groupIn(list, id))
            return noGroup();
        list.erase(
            std::remove_if(list.begin(), list.end(), [&](const Json &g) { return textOf(g, "id") == id; }), list.end());
        m_family.pushLive(Json { { "t", "groups" } });
        return jsonReply(Json { { "ok", true } });
    });
    route(router, "GET", QStringLiteral("/v1/groups/{id}/chat"), [this](const Request &r) {
        if (!groupIn(groups(familyOf(r)), r.captures.at(0)))
            return noGroup();
        return jsonReply(groupChat(r.captures.at(0)));
    });
    route(router, "POST", QStringLiteral("/v1/groups/{id}/chat"), [this](const Request &r) {
        const QString family = familyOf(r);
        Json *g = groupIn(groups(family), r.captures.at(0));
        if (!g)
            return noGroup();
        const QString text = textOf(r.json(), "text");
        // Trimming serves the test only: the message is stored with the spaces it was sent with.
        if (text.trimmed().isEmpty())
            return errorReply(Status::BadRequest, QStringLiteral("Write a message."));
        Json message { { "id", nextId() }, { "groupId", (*g)["id"] }, { "from", "parent" }, { "uid", demoUid },
            { "by", "Demo parent" }, { "text", json::str(text) }, { "at", json::str(Instant(now()).toIso()) } };
        // The message goes into the group's chat, and a copy becomes the group's "last", so the
        // group list can show it without loading the chat.
        groupChat(r.captures.at(0)).push_back(message);
        (*g)["last"] = message;
        // A message in the user's own group is pushed without a family id, one in a shared
        // family's group with that family's.
        m_family.pushLive(Json { { "t", "gchat" }, { "message", message } },
            family.isEmpty() ? std::nullopt : std::optional<QString>(family));
        return jsonReply(message);
    });
}

void OperationsArea::registerGroupCallRoutes(Router &router)
{
    // The call itself runs on the group-call area's socket; these routes admit to it.
    auto answer = [](const GroupCallArea::Reply &reply) {
        // Fullness is tested first, so a full call answers 409 whether or not the reply has a
        // body; a missing body otherwise means that the call is over, with 410.
        if (reply.full)
            return errorReply(Status::Conflict, QStringLiteral("Cuộc gọi đã đủ 6 người."));
        if (!reply.body)
            return errorReply(Status::Gone, QStringLiteral("Cuộc gọi đã kết thúc."));
        return jsonReply(*reply.body);
    };
    route(router, "POST", QStringLiteral("/v1/groups/{id}/call"), [this, answer](const Request &r) {
        // When no group-call area is set, the answer is the same 404 as for an unknown group, and
        // the pointer is never followed.
        if (!groupIn(groups(familyOf(r)), r.captures.at(0)) || !groupCalls)
            return noGroup();
        const Json body = r.json(); // a value: a member of the temporary would dangle
        const Json *video = json::member(body, "video");
        // Video is on unless the body holds a literal false. A missing key, null, 0 or the text
        // "false" all start a video call.
        return answer(groupCalls->start(
            r.captures.at(0), !(video && video->is_boolean() && !video->get<bool>()), QStringLiteral("Demo parent")));
    });
    route(router, "POST", QStringLiteral("/v1/groups/{id}/call/{callId}/join"), [this, answer](const Request &r) {
        if (!groupIn(groups(familyOf(r)), r.captures.at(0)) || !groupCalls)
            return noGroup();
        // The first capture is the group and the second the call, in the order they stand in the
        // pattern.
        return answer(groupCalls->join(r.captures.at(0), r.captures.at(1), QStringLiteral("Demo parent")));
    });
    // Declining is only acknowledged: the call isn't told and goes on for the others, which is why
    // this route works without a group-call area.
    route(router, "POST", QStringLiteral("/v1/groups/{id}/call/{callId}/decline"), [this](const Request &r) {
        if (!groupIn(groups(familyOf(r)), r.captures.at(0)))
            return noGroup();
        return jsonReply(Json { { "ok", true } });
    });
}

} // namespace hvt::fake
