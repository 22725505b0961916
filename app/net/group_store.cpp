#include "net/group_store.h"

#include "l10n/catalogue.h"
#include "net/api.h"
#include "net/ops_support.h"

#include <QPointer>

#include <cmath>

namespace hvt {

namespace {

using namespace ops;

const Json *optList(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (v && !v->is_array())
        fail(key, "a list");
    return v;
}

template <class T, class Read> QList<T> listOf(const Json &object, const char *key, Read read)
{
    QList<T> out;
    if (const Json *list = optList(object, key))
        for (const auto &entry : *list)
            out.append(read(requireObject(entry, key)));
    return out;
}

GroupParent parentFrom(const Json &o)
{
    return GroupParent { json::text(o, "name"), requiredText(o, "uid") };
}

qint64 messageId(const Json &object)
{
    const Json *v = json::member(object, "id");
    if (!v || !v->is_number())
        fail("id", "a number");
    if (v->is_number_integer() || v->is_number_unsigned())
        return v->get<qint64>();
    const double d = std::trunc(v->get<double>());
    if (!std::isfinite(d) || std::abs(d) > 9.0e18)
        fail("id", "a number in range");
    return qint64(d);
}

// Fire-and-forget reloads must not throw out of the loop.
QCoro::Task<void> quietly(QCoro::Task<void> task)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &) {
        // A reload in the background that fails keeps the groups as last
        // read; the next change or reload reads them again.
    }
}

} // namespace

// --- records -------------------------------------------------------------------

GroupMessage GroupMessage::fromJson(const Json &object, const Instant &now)
{
    requireObject(object, "group message");
    GroupMessage m;
    m.id = messageId(object);
    m.groupId = json::text(object, "groupId");
    m.fromChild = json::optText(object, "from") == QLatin1String("child");
    m.uid = json::optText(object, "uid");
    m.by = json::text(object, "by");
    m.text = json::text(object, "text");
    json::optText(object, "deviceId"); // accepted, not kept
    const auto at = json::optText(object, "at");
    const auto parsed = at ? Instant::parse(*at) : std::nullopt;
    m.at = (parsed ? *parsed : now).toLocalInstant();
    return m;
}

FamilyGroup FamilyGroup::fromJson(const Json &object, std::optional<QString> familyId, bool canEdit, const Instant &now)
{
    requireObject(object, "group");
    FamilyGroup g;
    g.id = requiredText(object, "id");
    g.familyId = std::move(familyId);
    g.name = json::text(object, "name");
    g.parents = listOf<GroupParent>(object, "parents", parentFrom);
    g.children = listOf<GroupChild>(object, "children", [](const Json &o) {
        GroupChild c { json::text(o, "child"), {} };
        for (const auto &d : listOf<QString>(o, "devices", [](const Json &e) { return requiredText(e, "id"); }))
            c.devices.append(d);
        return c;
    });
    g.pending = listOf<GroupPendingDevice>(object, "pending", [](const Json &o) {
        return GroupPendingDevice { json::text(o, "child"), requiredText(o, "id"), json::text(o, "name") };
    });
    g.joined = json::flag(object, "joined", true);
    g.canEdit = canEdit;
    if (const Json *last = json::member(object, "last"); last && last->is_object())
        g.last = GroupMessage::fromJson(*last, now);
    return g;
}

QString FamilyGroup::memberLine() const
{
    QStringList names;
    for (const auto &p : parents)
        names.append(p.name);
    for (const auto &c : children)
        names.append(c.child);
    return l10n::joinList(names);
}

QStringList FamilyGroup::deviceIds() const
{
    QStringList ids;
    for (const auto &c : children)
        ids += c.devices;
    return ids;
}

GroupCandidates GroupCandidates::fromJson(const Json &object)
{
    GroupCandidates c;
    c.parents = listOf<GroupParent>(object, "parents", parentFrom);
    c.devices = listOf<GroupCandidateDevice>(object, "devices", [](const Json &o) {
        return GroupCandidateDevice { json::text(o, "child"), requiredText(o, "id"), json::text(o, "name"),
            json::text(o, "platform") };
    });
    return c;
}

// --- store ---------------------------------------------------------------------

GroupStore &FamilyStore::groups()
{
    if (!m_groups)
        m_groups = std::make_unique<GroupStore>(StoreAccess(*this));
    return static_cast<GroupStore &>(*m_groups);
}

GroupStore::GroupStore(StoreAccess store)
    : m_family(store.store())
    , m_access(store)
    , m_messages(this)
    , m_callEvents(this)
{
    m_subscription = m_family.groupEvents().listen(this, [this](const Json &message) { onEvent(message); });
}

GroupStore::~GroupStore() = default;

void GroupStore::notify()
{
    if (!m_disposed)
        Q_EMIT changed();
}

void GroupStore::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_subscription.cancel();
    disconnect(this, &GroupStore::changed, nullptr, nullptr);
}

std::optional<Query> GroupStore::familyQuery(const FamilyGroup &group) const
{
    if (!group.familyId || group.familyId == m_family.familyId())
        return std::nullopt;
    return Query { { QStringLiteral("family"), *group.familyId } };
}

QString GroupStore::groupPath(const FamilyGroup &group, const QString &tail) const
{
    return QStringLiteral("/v1/groups/") + pathSegment(group.id) + tail;
}

QCoro::Task<void> GroupStore::load()
{
    QPointer<GroupStore> self(this);
    const quint64 serial = ++m_loadSerial;
    const Instant now = m_family.clock().now();
    QList<FamilyGroup> result;
    std::optional<QString> error;
    bool canEdit = m_canEdit;
    std::optional<QString> me = m_me;
    std::optional<GroupCandidates> candidates;
    try {
        const Json reply = co_await m_access.request("GET", QStringLiteral("/v1/groups"));
        requireObject(reply, "groups reply");
        canEdit = isTrue(reply, "canEdit");
        me = json::optText(reply, "me");
        const bool editable = canEdit;
        result = listOf<FamilyGroup>(
            reply, "groups", [&](const Json &o) { return FamilyGroup::fromJson(o, std::nullopt, editable, now); });
        if (const Json *c = json::member(reply, "candidates"); c && c->is_object())
            candidates = GroupCandidates::fromJson(*c);
    } catch (const ApiException &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    throwIfGone(self);
    if (m_disposed)
        co_return;
    if (!error) {
        // A family reload may replace the list while this one waits.
        const QList<SharedFamily> sharedFamilies = m_family.shared();
        for (const SharedFamily &family : sharedFamilies) {
            try {
                const Json reply = co_await m_access.request(
                    "GET", QStringLiteral("/v1/groups"), std::nullopt, query("family", family.familyId));
                requireObject(reply, "groups reply");
                const bool editable = isTrue(reply, "canEdit");
                for (auto &g : listOf<FamilyGroup>(reply, "groups",
                         [&](const Json &o) { return FamilyGroup::fromJson(o, family.familyId, editable, now); }))
                    if (g.joined)
                        result.append(std::move(g));
            } catch (const std::exception &) {
                // One shared family's groups missing is not worth an error.
            }
            throwIfGone(self);
            if (m_disposed)
                co_return;
        }
    }
    // An older load that ends after a newer one must not overwrite it.
    if (serial != m_loadSerial)
        co_return;
    m_canEdit = canEdit;
    m_me = me;
    if (error) {
        m_error = error;
    } else {
        m_candidates = std::move(candidates);
        m_groups = std::move(result);
        m_error.reset();
        // Counts of groups that are gone would keep the badge up for ever.
        QSet<QString> listed;
        for (const auto &g : m_groups)
            listed.insert(g.id);
        m_unread.removeIf([&](const auto &entry) { return !listed.contains(entry.key()); });
    }
    m_loaded = true;
    notify();
}

void GroupStore::startLoad()
{
    quietly(load());
}

QCoro::Task<std::optional<FamilyGroup>> GroupStore::create(QString name, QStringList parents, QStringList devices)
{
    QPointer<GroupStore> self(this);
    const Json reply = co_await m_access.request("POST", QStringLiteral("/v1/groups"),
        body("name", json::str(name), "parents", json::strings(parents), "devices", json::strings(devices)));
    std::optional<QString> id;
    if (const Json *v = json::member(reply, "id"); v && v->is_string())
        id = json::toQString(v->get_ref<const std::string &>());
    throwIfGone(self);
    co_await load();
    throwIfGone(self);
    // Without an id there is nothing to match, and another group would be wrong.
    if (!id)
        co_return std::nullopt;
    co_return byId(*id);
}

QCoro::Task<void> GroupStore::update(FamilyGroup group, std::optional<QString> name, std::optional<QStringList> parents,
    std::optional<QStringList> devices, std::optional<QStringList> declined)
{
    QPointer<GroupStore> self(this);
    Json body = Json::object();
    if (name)
        body["name"] = json::str(*name);
    if (parents)
        body["parents"] = json::strings(*parents);
    if (devices)
        body["devices"] = json::strings(*devices);
    if (declined)
        body["declined"] = json::strings(*declined);
    const QString id = group.id;
    ++m_updating[id];
    notify();
    std::exception_ptr failure;
    try {
        co_await m_access.request("PUT", groupPath(group), std::move(body), familyQuery(group));
        throwIfGone(self);
        co_await load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        if (--m_updating[id] <= 0)
            m_updating.remove(id);
        notify();
    }
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> GroupStore::remove(FamilyGroup group)
{
    QPointer<GroupStore> self(this);
    co_await m_access.request("DELETE", groupPath(group), std::nullopt, familyQuery(group));
    throwIfGone(self);
    m_unread.remove(group.id);
    co_await load();
}

QCoro::Task<QList<GroupMessage>> GroupStore::history(FamilyGroup group)
{
    const Json reply
        = co_await m_access.request("GET", groupPath(group, QStringLiteral("/chat")), std::nullopt, familyQuery(group));
    const Instant now = m_family.clock().now();
    QList<GroupMessage> out;
    for (const auto &entry : requireList(reply, "group chat"))
        out.append(GroupMessage::fromJson(entry, now));
    co_return out;
}

QCoro::Task<GroupMessage> GroupStore::send(FamilyGroup group, QString text)
{
    const Json reply = co_await m_access.request(
        "POST", groupPath(group, QStringLiteral("/chat")), body("text", json::str(text)), familyQuery(group));
    co_return GroupMessage::fromJson(reply, m_family.clock().now());
}

QCoro::Task<Json> GroupStore::startCall(FamilyGroup group, bool video)
{
    co_return co_await m_access.request(
        "POST", groupPath(group, QStringLiteral("/call")), body("video", video), familyQuery(group));
}

QCoro::Task<Json> GroupStore::joinCall(FamilyGroup group, QString callId)
{
    co_return co_await m_access.request("POST",
        groupPath(group, QStringLiteral("/call/") + pathSegment(callId) + QStringLiteral("/join")), std::nullopt,
        familyQuery(group));
}

QCoro::Task<void> GroupStore::declineCall(FamilyGroup group, QString callId)
{
    try {
        co_await m_access.request("POST",
            groupPath(group, QStringLiteral("/call/") + pathSegment(callId) + QStringLiteral("/decline")), std::nullopt,
            familyQuery(group));
    } catch (const std::exception &) {
        // The ring stops on its own; nothing to tell the user.
    }
}

LiveSocketPtr GroupStore::connectCallSocket(const QString &token) const
{
    const Api &api = m_access.api();
    return api.connectSocket(
        Api::toSocketUrl(api.uri(QStringLiteral("/v1/gcall/ws"), Query { { QStringLiteral("token"), token } })));
}

std::optional<FamilyGroup> GroupStore::byId(const QString &id) const
{
    for (const auto &g : m_groups)
        if (g.id == id)
            return g;
    return std::nullopt;
}

void GroupStore::markRead(const QString &id)
{
    if (m_unread.take(id) > 0)
        notify();
}

int GroupStore::unreadTotal() const
{
    int total = 0;
    for (int n : m_unread)
        total += n;
    return total;
}

// --- live messages ---------------------------------------------------------------

void GroupStore::onEvent(const Json &message)
{
    if (m_disposed || !message.is_object())
        return;
    const auto type = json::member(message, "t");
    if (!type || !type->is_string())
        return;
    const std::string &t = type->get_ref<const std::string &>();
    if (t == "gchat")
        onChatMessage(message);
    else if (t == "groups" && m_loaded)
        startLoad();
    else if (t == "gcall")
        onCall(message);
}

void GroupStore::onChatMessage(const Json &message)
{
    const Json *object = json::member(message, "message");
    if (!object || !object->is_object())
        return;
    GroupMessage m;
    try {
        m = GroupMessage::fromJson(*object, m_family.clock().now());
    } catch (const std::exception &) {
        return; // malformed: dropped
    }
    if (m.groupId != m_openGroupId)
        ++m_unread[m.groupId];
    notify();
    m_messages.add(std::move(m));
}

void GroupStore::onCall(const Json &message)
{
    const Json *groupValue = json::member(message, "groupId");
    const QString groupId = groupValue ? json::textForm(*groupValue) : QString();
    const Json *op = json::member(message, "op");
    const Json *callId = json::member(message, "callId");
    const bool hasCallId = callId && callId->is_string();
    const QString call = hasCallId ? json::toQString(callId->get_ref<const std::string &>()) : QString();
    if (op && op->is_string() && *op == "ring" && hasCallId) {
        const Json *by = json::member(message, "by");
        const Json *video = json::member(message, "video");
        m_activeCalls.insert(groupId,
            ActiveGroupCall {
                by ? json::textForm(*by) : QString(), call, !(video && video->is_boolean() && !video->get<bool>()) });
        notify();
    } else if (op && op->is_string() && *op == "end") {
        const auto it = m_activeCalls.constFind(groupId);
        if (it != m_activeCalls.constEnd() && hasCallId && it->callId == call) {
            m_activeCalls.remove(groupId);
            notify();
        }
    }
    m_callEvents.add(message);
}

} // namespace hvt
