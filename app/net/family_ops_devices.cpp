// Device management and commands.
#include "net/family_store.h"
#include "net/ops_support.h"

#include "net/live_sender.h"

#include <QPointer>

namespace hvt {

namespace {

using namespace ops;

constexpr qint64 peekSpacingMs = 5 * 60 * 1000;

// The text at object[outer][key], when the reply has one.
std::optional<QString> nestedText(const Json &reply, const char *outer, const char *key)
{
    const Json *inner = json::member(reply, outer);
    if (!inner || !inner->is_object())
        return std::nullopt;
    const Json *v = json::member(*inner, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return json::toQString(v->get_ref<const std::string &>());
}

template <class Edit> bool patchDevice(QList<Device> &devices, const QString &id, Edit &&edit)
{
    for (auto &d : devices) {
        if (d.id == id) {
            d = d.copyWith(edit);
            return true;
        }
    }
    return false;
}

} // namespace

QCoro::Task<Json> FamilyStore::command(Device device, DeviceCommandType type)
{
    co_return co_await request("POST", devicePath(device.id, "/command"), body("type", wireName(type)));
}

QCoro::Task<Json> FamilyStore::askPermission(Device device, QString target)
{
    co_return co_await request(
        "POST", devicePath(device.id, "/command"), body("type", "askPermission", "target", json::str(target)));
}

QCoro::Task<Json> FamilyStore::closeApp(Device device, RunningApp app)
{
    co_return co_await request(
        "POST", devicePath(device.id, "/command"), body("type", "closeApp", "target", json::str(app.id)));
}

QCoro::Task<void> FamilyStore::renameDevice(Device device, QString name)
{
    const Json reply = co_await request("POST", devicePath(device.id, "/name"), body("name", json::str(name)));
    if (m_disposed)
        co_return;
    const QString newName = nestedText(reply, "device", "name").value_or(name.trimmed());
    patchDevice(m_devices, device.id, [&](Device &d) { d.name = newName; });
    notify(StoreChange::of(device.id, ChangeArea::device, device.familyId));
}

QCoro::Task<void> FamilyStore::renameChild(QString childName, QString newName)
{
    QList<Device> own;
    for (const auto &d : devicesOf(childName))
        if (!isShared(d))
            own.append(d);
    if (own.isEmpty())
        co_return;
    const Json reply
        = co_await request("POST", devicePath(own.first().id, "/child-name"), body("name", json::str(newName)));
    if (m_disposed)
        co_return;
    QHash<QString, QString> given;
    if (const Json *list = json::member(reply, "devices"); list && list->is_array()) {
        for (const auto &entry : *list) {
            if (!entry.is_object())
                continue;
            const auto id = json::optText(entry, "id");
            const auto child = json::optText(entry, "childName");
            if (id && child)
                given.insert(*id, *child);
        }
    }
    for (const auto &d : own) {
        const QString child = given.value(d.id, newName.trimmed());
        patchDevice(m_devices, d.id, [&](Device &x) { x.childName = child; });
    }
    // The children's grouping changed: the lists of children are drawn again.
    notify(StoreChange::family(ChangeArea::deviceList));
}

QCoro::Task<void> FamilyStore::moveDevice(Device device, QString childName)
{
    const Json reply
        = co_await request("POST", devicePath(device.id, "/move"), body("childName", json::str(childName)));
    if (m_disposed)
        co_return;
    const QString child = nestedText(reply, "device", "childName").value_or(childName);
    patchDevice(m_devices, device.id, [&](Device &d) { d.childName = child; });
    notify(StoreChange::family(ChangeArea::deviceList));
}

QCoro::Task<void> FamilyStore::removeDevice(Device device)
{
    QPointer<FamilyStore> self(this);
    const QString id = device.id;
    const auto at = std::find_if(m_devices.cbegin(), m_devices.cend(), [&](const Device &d) { return d.id == id; });
    const std::optional<qsizetype> index
        = at == m_devices.cend() ? std::nullopt : std::optional<qsizetype>(at - m_devices.cbegin());
    const LocationRef location = m_locations.value(id);
    const bool wasSelected = m_selectedId == id;

    m_removedIds.insert(id);
    m_devices.removeIf([&](const Device &d) { return d.id == id; });
    m_locations.remove(id);
    if (wasSelected)
        m_selectedId.reset();
    notify(StoreChange::family(ChangeArea::deviceList | ChangeArea::selection));
    try {
        co_await request("DELETE", devicePath(id));
    } catch (...) {
        if (self && !m_disposed) {
            m_removedIds.erase(id);
            const bool back
                = std::any_of(m_devices.cbegin(), m_devices.cend(), [&](const Device &d) { return d.id == id; });
            if (!back)
                m_devices.insert(index ? std::min(*index, m_devices.size()) : m_devices.size(), device);
            if (location)
                m_locations.insert(id, location);
            if (wasSelected)
                m_selectedId = id;
            notify(StoreChange::family(ChangeArea::deviceList | ChangeArea::selection));
        }
        throw;
    }
}

QCoro::Task<QString> FamilyStore::replaceDeviceCode(Device device)
{
    const Json reply = co_await request("POST", devicePath(device.id, "/replace"));
    co_return requiredText(requireObject(reply, "replace reply"), "code");
}

QCoro::Task<UninstallCode> FamilyStore::uninstallCode(Device device)
{
    const Json reply = co_await request("POST", devicePath(device.id, "/uninstall-code"));
    requireObject(reply, "uninstall code");
    co_return UninstallCode { requiredText(reply, "code"), strictInstant(reply, "validUntil").toLocalInstant() };
}

QCoro::Task<PairingCode> FamilyStore::createPairing(QString childName, Policy policy)
{
    const Json reply = co_await request(
        "POST", QStringLiteral("/v1/pairing"), body("childName", json::str(childName), "policy", policy.toJson()));
    requireObject(reply, "pairing code");
    co_return PairingCode { requiredText(reply, "code"), strictInstant(reply, "expiresAt").toLocalInstant() };
}

QCoro::Task<UpdateRequestResult> FamilyStore::requestChildUpdate(Device device)
{
    const Json reply = co_await request("POST", devicePath(device.id, "/update"));
    const Json object = reply.is_object() ? reply : Json::object();
    const Json *online = json::member(object, "online");
    co_return UpdateRequestResult { !(online && online->is_boolean() && !online->get<bool>()),
        json::member(object, "requestedAt") && object["requestedAt"].is_string()
            ? std::optional<QString>(json::toQString(object["requestedAt"].get_ref<const std::string &>()))
            : std::nullopt };
}

QCoro::Task<LocateResult> FamilyStore::locate(Device device)
{
    const Json reply = co_await request("POST", devicePath(device.id, "/locate"));
    requireObject(reply, "locate reply");
    std::optional<Instant> at;
    if (const Json *v = json::member(reply, "requestedAt"); v && v->is_string())
        at = Instant::parse(json::toQString(v->get_ref<const std::string &>()));
    co_return LocateResult { isTrue(reply, "online"), (at ? *at : m_clock.now()).toLocalInstant() };
}

QCoro::Task<bool> FamilyStore::ring(Device device)
{
    const Json reply = co_await request("POST", devicePath(device.id, "/ring"));
    co_return isTrue(requireObject(reply, "ring reply"), "online");
}

namespace {
QCoro::Task<void> sendAndForget(Api &api, QString path)
{
    try {
        co_await api.call("POST", path);
    } catch (const std::exception &) {
        // A failed wake-up still counts for the spacing; the next one tries again.
    }
}
} // namespace

QCoro::Task<void> FamilyStore::declineDial(QString deviceId, QString callId)
{
    return m_sender->declineDial(std::move(deviceId), std::move(callId));
}

void FamilyStore::peekIfStale(const Device &device)
{
    if (device.platform != DevicePlatform::ios)
        return;
    const Instant now = m_clock.now();
    if (device.status.isOnline(now))
        return;
    const auto last = m_peekedAt.constFind(device.id);
    if (last != m_peekedAt.constEnd() && now.msecsSinceEpoch() - last->msecsSinceEpoch() < peekSpacingMs)
        return;
    m_peekedAt.insert(device.id, now);
    sendAndForget(m_api, devicePath(device.id, "/peek"));
}

} // namespace hvt
