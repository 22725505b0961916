// What each live message does to the family store: state messages change its
// fields and notify; feature messages go on the event streams.

#include "net/family_store.h"

#include "service_limits.h"

#include <QLoggingCategory>

namespace hvt {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

using json::fail;

std::optional<QString> textMember(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (!v || !v->is_string())
        return std::nullopt;
    return json::toQString(v->get_ref<const std::string &>());
}

const Json &objectMember(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (!v || !v->is_object())
        fail(key, "an object");
    return *v;
}

bool sameText(const Json *value, const std::optional<QString> &text)
{
    return value && value->is_string() && text && json::toQString(value->get_ref<const std::string &>()) == *text;
}

} // namespace

void FamilyStore::liveText(const QString &text, const std::optional<QString> &familyId)
{
    // A malformed message is dropped; the socket keeps listening.
    try {
        onLive(text, familyId);
    } catch (const TypeError &e) {
        qCWarning(lcStore, "a live message was dropped: %s", e.what()); // names a field, never its value
    } catch (const TooLargeError &e) {
        qCWarning(lcStore, "a live message was dropped: %s", e.what()); // names the limit
    } catch (const std::exception &) {
        // A parser's text quotes the message: not for the log.
        qCWarning(lcStore, "a live message was dropped: not a JSON object");
    }
}

void FamilyStore::onLive(const QString &text, const std::optional<QString> &familyId)
{
    if (text == QLatin1String("pong"))
        return;
    // Measured before it is converted: a UTF-8 text is never shorter in bytes.
    if (text.size() > limits::liveMessageBytes)
        throw TooLargeError("a live message is larger than accepted");
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > limits::liveMessageBytes)
        throw TooLargeError("a live message is larger than accepted");
    const Json message = json::parse(utf8, json::serviceLimits());
    if (!message.is_object())
        fail("live message", "an object");
    const Json *typeValue = json::member(message, "t");
    if (!typeValue || !typeValue->is_string())
        return;
    const std::string &t = typeValue->get_ref<const std::string &>();

    if (t == "status") {
        onStatus(message);
    } else if (t == "device") {
        onDevice(message, familyId);
    } else if (t == "removed") {
        onRemoved(message);
    } else if (t == "location") {
        onLocation(message);
    } else if (t == "smartThings") {
        applySmartThings(json::member(message, "smartThings"));
        notify(StoreChange::family(ChangeArea::smartThings));
    } else if (t == "rc" || t == "rcLog") {
        onRemote(message, familyId);
    } else if (t == "shots") {
        if (const auto deviceId = textMember(message, "deviceId"))
            m_shotEvents.add(*deviceId);
    } else if (t == "dial") {
        if (textMember(message, "deviceId"))
            m_dialEvents.add(message);
    } else if (t == "gchat" || t == "groups" || t == "gcall") {
        m_groupEvents.add(message);
    } else if (t == "chat") {
        onChat(message);
    } else if (t == "members" || t == "scope") {
        ++m_membersVersion;
        startLoad(); // notifies when it ends
    } else if (t == "invitation") {
        startLoadInvitations();
    } else if (t == "request") {
        PendingRequest request = PendingRequest::fromJson(objectMember(message, "request"), m_clock.now());
        if (m_rereadingRequests)
            m_requestsArrived.append(request);
        m_pendingRequests.prepend(std::move(request));
        notify(StoreChange::family(ChangeArea::requests));
    }
}

void FamilyStore::onRemoved(const Json &message)
{
    const auto deviceId = textMember(message, "deviceId");
    if (!deviceId)
        return;
    m_removedIds.insert(*deviceId);
    m_devices.removeIf([&](const Device &d) { return d.id == *deviceId; });
    m_locations.remove(*deviceId);
    if (m_selectedId == deviceId)
        m_selectedId.reset();
    notify(StoreChange::family(ChangeArea::deviceList | ChangeArea::selection));
}

void FamilyStore::onDevice(const Json &message, const std::optional<QString> &familyId)
{
    const Json &dev = objectMember(message, "device");
    const Json *idValue = json::member(dev, "id");
    if (!idValue || !idValue->is_string())
        fail("id", "a text");
    // The message replaces the whole record: one without a part of it (an id
    // alone, say) would show an unnamed device with default rules, and a save
    // built on those would wipe the child's rules on the server.
    if (const char *missing = Device::missingPart(dev))
        fail(missing, "in the device record");
    const QString id = json::toQString(idValue->get_ref<const std::string &>());
    if (m_removedIds.contains(id))
        return;
    const Json *location = json::member(dev, "location");
    if (location && location->is_object())
        m_locations.insert(
            id, std::make_shared<const DeviceLocation>(DeviceLocation::fromJson(*location, m_clock.now())));
    else
        m_locations.remove(id);

    Device device = Device::fromJson(id, dev);
    notePolicyRead(id, dev);
    if (m_saving.contains(id))
        m_serverPolicies.insert(id, device.policy); // a save that fails puts this back
    if (const Device *known = FamilyStore::device(id)) {
        // Sharing tags come from the family the device was first seen in.
        if (known->familyId)
            device.familyId = known->familyId;
        device.viewOnly = known->viewOnly;
        device.sharedBy = known->sharedBy;
    } else if (!familyId) {
        if (m_familyId)
            device.familyId = m_familyId;
    } else {
        const SharedFamily *family = sharedFamily(*familyId);
        device.familyId = familyId;
        device.viewOnly = family && family->role == MemberRole::view;
        device.sharedBy = family ? std::optional<QString>(family->ownerLabel()) : std::nullopt;
    }
    // The message carries the whole record: its status, rules and position too.
    replaceDevice(std::move(device), change_area::ofDevice);
}

// The hottest message: every device reports every few seconds. The status is
// read straight from the message and the device changed in place.
void FamilyStore::onStatus(const Json &message)
{
    const auto deviceId = textMember(message, "deviceId");
    if (!deviceId)
        return;
    const qsizetype at = deviceIndex(*deviceId);
    if (at < 0)
        return;
    Device *const it = &m_devices[at];
    // Without a status object the message is malformed and dropped; reading
    // it as the empty status would show the device offline and without apps.
    const Json &st = objectMember(message, "status");
    // A device that repeats the signature of the installed apps we hold leaves
    // the list out; it is the same list, so the one we hold stays.
    const bool keepInstalled
        = !st.contains("installedApps") && sameText(json::member(st, "installedSig"), it->status.installedSig);
    DeviceStatus status = DeviceStatus::fromJson(st);
    if (keepInstalled)
        status.installedApps = it->status.installedApps;
    it->status = std::move(status);
    notify(StoreChange::of(*deviceId, ChangeArea::status, it->familyId));
}

void FamilyStore::onLocation(const Json &message)
{
    const auto deviceId = textMember(message, "deviceId");
    if (!deviceId)
        fail("deviceId", "a text");
    m_locations.insert(*deviceId,
        std::make_shared<const DeviceLocation>(
            DeviceLocation::fromJson(objectMember(message, "location"), m_clock.now())));
    notify(StoreChange::of(*deviceId, ChangeArea::position));
}

void FamilyStore::onChat(const Json &message)
{
    ChatMessage chat = ChatMessage::fromJson(objectMember(message, "message"), m_clock.now());
    const bool unread = chat.fromChild && m_openChatDeviceId != chat.deviceId;
    const QString deviceId = chat.deviceId;
    m_chatEvents.add(std::move(chat));
    if (unread) {
        ++m_unreadChats[deviceId];
        notify(StoreChange::of(deviceId, ChangeArea::chat));
    }
}

void FamilyStore::onRemote(const Json &message, const std::optional<QString> &familyId)
{
    if (familyId) {
        const auto op = textMember(message, "op");
        const auto sid = textMember(message, "sid");
        if (op == QLatin1String("started") && sid)
            m_sessionFamilies.insert(*sid, *familyId);
    }
    m_remoteEvents.add(message);
}

void FamilyStore::replaceDevice(Device device, ChangeAreas areas)
{
    const qsizetype at = deviceIndex(device.id);
    if (at < 0) {
        m_devices.append(std::move(device));
        notify(StoreChange::family(ChangeArea::deviceList));
        return;
    }
    // A new child name moves the device to another child's group.
    Device *const it = &m_devices[at];
    const bool regrouped = it->childName != device.childName;
    const StoreChange change
        = regrouped ? StoreChange::family(ChangeArea::deviceList) : StoreChange::of(device.id, areas, device.familyId);
    *it = std::move(device);
    notify(change);
}

} // namespace hvt
