#include "net/family_store.h"

#include "liveness.h"
#include "net/api.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QPointer>

namespace hvt {

Q_LOGGING_CATEGORY(lcStore, "hvt.store")

namespace detail {
void reportListenerError(const char *what)
{
    qCWarning(lcStore, "an event listener failed: %s", what);
}
} // namespace detail

namespace {

using json::fail;
using json::isTrue;

const Json &requiredList(const Json &document, const char *key)
{
    const Json *v = json::member(document, key);
    if (!v || !v->is_array())
        fail(key, "a list");
    return *v;
}

QString entryId(const Json &entry)
{
    const Json *id = json::member(entry, "id");
    if (!id || !id->is_string())
        fail("id", "a text");
    return json::toQString(id->get_ref<const std::string &>());
}

} // namespace

FamilyStore::FamilyStore(Api &api, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_remoteEvents(this)
    , m_chatEvents(this)
    , m_groupEvents(this)
    , m_dialEvents(this)
    , m_shotEvents(this)
    , m_lastMessageAt(clock.now())
{
}

FamilyStore::~FamilyStore()
{
    dispose();
}

QCoro::Task<Json> FamilyStore::request(
    QByteArray method, QString path, std::optional<Json> body, std::optional<Query> query)
{
    QPointer<FamilyStore> self(this);
    Json reply = co_await m_api.call(std::move(method), std::move(path), std::move(body), std::move(query));
    throwIfGone(self);
    co_return reply;
}

void FamilyStore::notify(const StoreChange &change)
{
    Q_EMIT updated(change);
    Q_EMIT changed();
}

bool FamilyStore::hasListeners() const
{
    return !m_disposed
        && (isSignalConnected(QMetaMethod::fromSignal(&FamilyStore::changed))
            || isSignalConnected(QMetaMethod::fromSignal(&FamilyStore::updated)));
}

void FamilyStore::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    if (m_liveSocket)
        m_liveSocket->disconnect(this);
    m_heartbeat.reset();
    if (m_groups)
        m_groups->dispose();
    m_liveSocket.reset();
    dropAllShared();
    m_reconnectTimer.reset();
    m_wakeWatch.reset();
    m_sharedRetries.clear();
    disconnect(this, &FamilyStore::changed, nullptr, nullptr);
    disconnect(this, &FamilyStore::updated, nullptr, nullptr);
}

// --- load --------------------------------------------------------------------

QCoro::Task<void> FamilyStore::load()
{
    std::optional<QString> error;
    std::exception_ptr failure;
    try {
        const Json document = co_await request("GET", QStringLiteral("/v1/family"));
        applyFamilyDocument(document);
        m_reloadWhenBack = false;
    } catch (const Cancelled &) {
        throw;
    } catch (const ApiException &e) {
        error = e.message();
        failure = std::current_exception();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        failure = std::current_exception();
    }
    if (m_disposed)
        co_return;
    m_loadError = error;
    m_loadFailure = failure;
    m_loading = false;
    notify(StoreChange::family(change_area::all));
    if (m_disposed)
        co_return;
    startConnectLive();
    syncSharedLive();
    startLoadInvitations();
}

void FamilyStore::startLoad()
{
    load(); // never fails; runs on by itself
}

// Each field takes its value as soon as it is read, so a document that fails
// part-way leaves the fields before the failure updated.
void FamilyStore::applyFamilyDocument(const Json &document)
{
    if (!document.is_object())
        fail("family", "an object");
    const Json *role = json::member(document, "role");
    if (role && !role->is_string())
        fail("role", "a text");
    m_role = memberRoleFrom(role);
    m_perms = permsFrom(json::member(document, "perms"));
    m_familyId = json::optText(document, "familyId");

    QList<SharedFamily> shared;
    if (const Json *list = json::member(document, "shared")) {
        if (!list->is_array())
            fail("shared", "a list");
        for (const auto &entry : *list)
            shared.append(SharedFamily::fromJson(entry));
    }
    m_shared = std::move(shared);
    m_mapTiles = json::optText(document, "mapTiles");
    applySmartThings(json::member(document, "smartThings"));
    m_locations.clear(); // even when the list turns out missing
    applyDevicesList(requiredList(document, "devices"));

    QList<PendingRequest> requests;
    const Instant now = m_clock.now();
    for (const auto &entry : requiredList(document, "pendingRequests"))
        requests.append(PendingRequest::fromJson(entry, now));
    m_pendingRequests = std::move(requests);
}

void FamilyStore::applyDevicesList(const Json &list)
{
    const Instant now = m_clock.now();
    for (const auto &entry : list) {
        if (!entry.is_object())
            fail("devices", "a list of objects");
        const Json *location = json::member(entry, "location");
        if (location && location->is_object())
            m_locations.insert(
                entryId(entry), std::make_shared<const DeviceLocation>(DeviceLocation::fromJson(*location, now)));
    }
    QList<Device> devices;
    devices.reserve(qsizetype(list.size()));
    for (const auto &entry : list) {
        const QString id = entryId(entry);
        if (m_removedIds.contains(id))
            continue;
        devices.append(Device::fromJson(id, entry));
        if (m_saving.contains(id))
            m_serverPolicies.insert(id, devices.last().policy); // a save that fails puts this back
    }
    m_devices = std::move(devices);
}

void FamilyStore::applySmartThings(const Json *value)
{
    if (!value || !value->is_object()) {
        m_smartThings = {};
        m_smartThingsReady = false;
        return;
    }
    m_smartThings = { isTrue(*value, "linked"), isTrue(*value, "lost") };
    m_smartThingsReady = isTrue(*value, "available");
}

QCoro::Task<void> FamilyStore::loadInvitations()
{
    try {
        const Json reply = co_await request("GET", QStringLiteral("/v1/family/invitations"));
        if (m_disposed)
            co_return;
        QList<FamilyInvitation> invitations;
        if (const Json *list = json::member(reply, "invitations")) {
            if (!list->is_array())
                fail("invitations", "a list");
            for (const auto &entry : *list)
                invitations.append(FamilyInvitation::fromJson(entry));
        }
        m_invitations = std::move(invitations);
        notify(StoreChange::family(ChangeArea::invitations));
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &) {
        // The list stays as it was; the next "invitation" message or load retries.
    }
}

void FamilyStore::startLoadInvitations()
{
    loadInvitations();
}

// --- queries -------------------------------------------------------------------

std::optional<Device> FamilyStore::selected() const
{
    if (m_devices.isEmpty())
        return std::nullopt;
    if (m_selectedId)
        if (const Device *d = device(*m_selectedId))
            return *d;
    return m_devices.first();
}

const Device *FamilyStore::device(const QString &id) const
{
    const qsizetype i = deviceIndex(id);
    return i < 0 ? nullptr : &m_devices[i];
}

qsizetype FamilyStore::deviceIndex(const QString &id) const
{
    const auto hit = m_deviceIndex.constFind(id);
    if (hit != m_deviceIndex.cend() && *hit < m_devices.size() && m_devices[*hit].id == id)
        return *hit;
    // Devices came, went or moved since the index was made. An unknown id
    // costs a search (as it always did); a known one makes the index again.
    const auto found = std::find_if(m_devices.cbegin(), m_devices.cend(), [&](const Device &d) { return d.id == id; });
    if (found == m_devices.cend())
        return -1;
    m_deviceIndex.clear();
    m_deviceIndex.reserve(m_devices.size());
    // Backwards, so that a repeated id keeps its first place, as a search finds it.
    for (qsizetype i = m_devices.size() - 1; i >= 0; --i)
        m_deviceIndex.insert(m_devices[i].id, i);
    return found - m_devices.cbegin();
}

void FamilyStore::select(std::optional<QString> id)
{
    m_selectedId = std::move(id);
    notify(StoreChange::family(ChangeArea::selection));
}

bool FamilyStore::isShared(const Device &device) const
{
    return device.familyId && m_familyId && *device.familyId != *m_familyId;
}

QList<Device> FamilyStore::ownDevices() const
{
    QList<Device> out;
    for (const auto &d : m_devices)
        if (!isShared(d))
            out.append(d);
    return out;
}

QList<Device> FamilyStore::devicesOf(const QString &childName) const
{
    QList<Device> out;
    for (const auto &d : m_devices)
        if (d.childName == childName)
            out.append(d);
    return out;
}

bool FamilyStore::canEditDevice(const Device &device) const
{
    return isShared(device) ? !device.viewOnly : m_role != MemberRole::view;
}

bool FamilyStore::canEdit() const
{
    const auto device = selected();
    return device ? canEditDevice(*device) : m_role != MemberRole::view;
}

const SharedFamily *FamilyStore::sharedFamily(const QString &familyId) const
{
    for (const auto &f : m_shared)
        if (f.familyId == familyId)
            return &f;
    return nullptr;
}

bool FamilyStore::has(const Device &device, const QString &key) const
{
    Perms perms = m_perms;
    if (isShared(device)) {
        const SharedFamily *family = sharedFamily(*device.familyId);
        perms = family ? family->perms : std::nullopt;
    }
    return !perms || perms->contains(key);
}

bool FamilyStore::can(const Device &device, const QString &key) const
{
    return canEditDevice(device) && has(device, key);
}

QCoro::Task<void> FamilyStore::reset()
{
    QPointer<FamilyStore> self(this);
    // The heartbeat stays until the next socket's replaces it; it ignores a
    // socket that is no longer current.
    if (m_liveSocket)
        m_liveSocket->disconnect(this);
    m_liveSocket.reset();
    dropAllShared();
    m_selectedId.reset();
    m_loading = true;
    notify(StoreChange::family(change_area::all));
    if (!self || m_disposed)
        co_return;
    co_await load();
}

} // namespace hvt
