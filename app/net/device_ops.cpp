/*
 * Sends device commands and changes to the server and brings the store's device list into line.
 * Renames and moves wait for the reply, then edit the list and notify; a removal edits first and
 * undoes it on failure. The store may be disposed during a wait, so these methods check for that
 * before touching the list again. Commands and code requests leave the list alone.
 */
#include "net/device_ops.h"

#include "net/api.h"
#include "net/family_store.h"
#include "net/live_sender.h"
#include "net/ops_support.h"

#include <QPointer>

namespace hvt {

namespace {

using namespace ops;

constexpr qint64 peekSpacingMs = 5 * 60 * 1000;

// The text at object[outer][key], when the reply has one.
std::optional<QString> nestedText(const Json &reply, const char *outer, const char *key)
{
    // A reply of another shape gives nothing rather than an error, so that callers can fall back
    // on the name they sent.
    const Json *inner = json::member(reply, outer);
    if (!inner || !inner->is_object())
        return std::nullopt;
    const Json *v = json::member(*inner, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return json::toQString(v->get_ref<const std::string &>());
}

// Edits the entry now in the list, not the caller's Device, which dates from before the request
// and may lack later changes. Returns false when no entry has the id.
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

// Arguments are taken by value in these coroutines: the frame keeps its copies across the wait,
// when the caller's objects may be gone.
QCoro::Task<Json> DeviceOps::command(Device device, DeviceCommandType type)
{
    co_return co_await m_store.request("POST", devicePath(device.id, "/command"), body("type", wireName(type)));
}

QCoro::Task<Json> DeviceOps::askPermission(Device device, QString target)
{
    co_return co_await m_store.request(
        "POST", devicePath(device.id, "/command"), body("type", "askPermission", "target", json::str(target)));
}

QCoro::Task<Json> DeviceOps::closeApp(Device device, RunningApp app)
{
    co_return co_await m_store.request(
        "POST", devicePath(device.id, "/command"), body("type", "closeApp", "target", json::str(app.id)));
}

QCoro::Task<void> DeviceOps::renameDevice(Device device, QString name)
{
    const Json reply = co_await m_store.request("POST", devicePath(device.id, "/name"), body("name", json::str(name)));
    if (m_store.disposed())
        co_return;
    // The server's name wins when the reply carries one; otherwise the sent name is used, trimmed.
    const QString newName = nestedText(reply, "device", "name").value_or(name.trimmed());
    patchDevice(m_store.devices(), device.id, [&](Device &d) { d.name = newName; });
    m_store.notify(StoreChange::of(device.id, ChangeArea::device, device.familyId));
}

QCoro::Task<void> DeviceOps::renameChild(QString childName, QString newName)
{
    QList<Device> own;
    for (const auto &d : m_store.store().devicesOf(childName))
        if (!m_store.store().isShared(d))
            own.append(d);
    if (own.isEmpty())
        co_return;
    // One request covers the child: it goes to the first of the devices gathered above, and the
    // reply may list names for several.
    const Json reply
        = co_await m_store.request("POST", devicePath(own.first().id, "/child-name"), body("name", json::str(newName)));
    if (m_store.disposed())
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
    // Goes by the list gathered before the wait; patchDevice passes over a device removed since.
    // One that the reply doesn't name gets the trimmed new name.
    for (const auto &d : own) {
        const QString child = given.value(d.id, newName.trimmed());
        patchDevice(m_store.devices(), d.id, [&](Device &x) { x.childName = child; });
    }
    // The children's grouping changed: the lists of children are drawn again.
    m_store.notify(StoreChange::family(ChangeArea::deviceList));
}

QCoro::Task<void> DeviceOps::moveDevice(Device device, QString childName)
{
    const Json reply
        = co_await m_store.request("POST", devicePath(device.id, "/move"), body("childName", json::str(childName)));
    if (m_store.disposed())
        co_return;
    const QString child = nestedText(reply, "device", "childName").value_or(childName);
    patchDevice(m_store.devices(), device.id, [&](Device &d) { d.childName = child; });
    m_store.notify(StoreChange::family(ChangeArea::deviceList));
}

QCoro::Task<void> DeviceOps::removeDevice(Device device)
{
    // The store owns this object, so after the wait m_store itself may be gone; the guard lives in
    // the coroutine's frame and can still be asked.
    const QPointer<FamilyStore> self = m_store.guard();
    const QString id = device.id;
    QList<Device> &devices = m_store.devices();
    const auto at = std::find_if(devices.cbegin(), devices.cend(), [&](const Device &d) { return d.id == id; });
    // Place, location and selection are noted before anything is removed, because the undo below
    // needs them.
    const std::optional<qsizetype> index
        = at == devices.cend() ? std::nullopt : std::optional<qsizetype>(at - devices.cbegin());
    const LocationRef location = m_store.locations().value(id);
    const bool wasSelected = m_store.selectedId() == id;

    m_store.removedIds().insert(id);
    devices.removeIf([&](const Device &d) { return d.id == id; });
    m_store.locations().remove(id);
    if (wasSelected)
        m_store.selectedId().reset();
    m_store.notify(StoreChange::family(ChangeArea::deviceList | ChangeArea::selection));
    try {
        co_await m_store.request("DELETE", devicePath(id));
    } catch (...) {
        // The guard is tested first: with the store gone, m_store must not be read. Any exception
        // leads here, a timeout as well as a refusal.
        if (self && !m_store.disposed()) {
            QList<Device> &shown = m_store.devices();
            m_store.removedIds().erase(id);
            // The device may have come back into the list during the wait; inserting it then would
            // show it twice. The old index is capped because the list may have shrunk: index 4
            // with 2 devices left inserts at 2.
            const bool back = std::any_of(shown.cbegin(), shown.cend(), [&](const Device &d) { return d.id == id; });
            if (!back)
                shown.insert(index ? std::min(*index, shown.size()) : shown.size(), device);
            if (location)
                m_store.locations().insert(id, location);
            if (wasSelected)
                m_store.selectedId() = id;
            m_store.notify(StoreChange::family(ChangeArea::deviceList | ChangeArea::selection));
        }
        throw;
    }
}

QCoro::Task<QString> DeviceOps::replaceDeviceCode(Device device)
{
    const Json reply = co_await m_store.request("POST", devicePath(device.id, "/replace"));
    co_return requiredText(requireObject(reply, "replace reply"), "code");
}

QCoro::Task<UninstallCode> DeviceOps::uninstallCode(Device device)
{
    const Json reply = co_await m_store.request("POST", devicePath(device.id, "/uninstall-code"));
    requireObject(reply, "uninstall code");
    co_return UninstallCode { requiredText(reply, "code"), strictInstant(reply, "validUntil").toLocalInstant() };
}

QCoro::Task<PairingCode> DeviceOps::createPairing(QString childName, Policy policy)
{
    const Json reply = co_await m_store.request(
        "POST", QStringLiteral("/v1/pairing"), body("childName", json::str(childName), "policy", policy.toJson()));
    requireObject(reply, "pairing code");
    co_return PairingCode { requiredText(reply, "code"), strictInstant(reply, "expiresAt").toLocalInstant() };
}

QCoro::Task<UpdateRequestResult> DeviceOps::requestChildUpdate(Device device)
{
    const Json reply = co_await m_store.request("POST", devicePath(device.id, "/update"));
    const Json object = reply.is_object() ? reply : Json::object();
    const Json *online = json::member(object, "online");
    // Only an explicit false counts as offline: {} gives online true and no time. The member test
    // guards the [] after it, which on a const Json needs an existing key.
    co_return UpdateRequestResult { !(online && online->is_boolean() && !online->get<bool>()),
        json::member(object, "requestedAt") && object["requestedAt"].is_string()
            ? std::optional<QString>(json::toQString(object["requestedAt"].get_ref<const std::string &>()))
            : std::nullopt };
}

QCoro::Task<LocateResult> DeviceOps::locate(Device device)
{
    const Json reply = co_await m_store.request("POST", devicePath(device.id, "/locate"));
    requireObject(reply, "locate reply");
    std::optional<Instant> at;
    if (const Json *v = json::member(reply, "requestedAt"); v && v->is_string())
        at = Instant::parse(json::toQString(v->get_ref<const std::string &>()));
    // Without a text time in the reply, the store's clock supplies the moment.
    co_return LocateResult { isTrue(reply, "online"), (at ? *at : m_store.clock().now()).toLocalInstant() };
}

QCoro::Task<bool> DeviceOps::ring(Device device)
{
    const Json reply = co_await m_store.request("POST", devicePath(device.id, "/ring"));
    co_return isTrue(requireObject(reply, "ring reply"), "online");
}

namespace {
// The caller drops this task, so a failure has no one to reach and ends here.
QCoro::Task<void> sendAndForget(Api &api, QString path)
{
    try {
        co_await api.call("POST", path);
    } catch (const std::exception &) {
        // A failed wake-up still counts for the spacing; the next one tries again.
    }
}
} // namespace

QCoro::Task<void> DeviceOps::declineDial(QString deviceId, QString callId)
{
    return m_store.router().declineDial(std::move(deviceId), std::move(callId));
}

void DeviceOps::peekIfStale(const Device &device)
{
    if (device.platform != DevicePlatform::ios)
        return;
    const Instant now = m_store.clock().now();
    if (device.status.isOnline(now))
        return;
    // With the last peek at 10:00:00, a call at 10:04:59 is 299,000 ms later and returns; at
    // 10:05:00 the 300,000 ms are reached and it goes on.
    const auto last = m_peekedAt.constFind(device.id);
    if (last != m_peekedAt.constEnd() && now.msecsSinceEpoch() - last->msecsSinceEpoch() < peekSpacingMs)
        return;
    // Noted before the request goes out, so calls made while it is in flight are held back too.
    m_peekedAt.insert(device.id, now);
    // QCoro starts the task at once and lets it run on after the returned Task is dropped, so
    // nothing here waits for the reply.
    sendAndForget(m_store.api(), devicePath(device.id, "/peek"));
}

} // namespace hvt
