// What each live event does to the family store: state events change its
// fields and notify; feature events go on the event streams.

#include "net/family_store.h"

#include "live_events.h"
#include "net/off_thread.h"

#include <QLoggingCategory>
#include <QPointer>

#include <utility>

namespace hvt {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

// A live text longer than this is read on the thread pool (a status with
// thousands of apps, a group message of megabytes): read here it held the UI
// thread for 50 to 260 ms.
constexpr qsizetype readHereChars = 256 * 1024;

bool sameText(const Json *value, const std::optional<QString> &text)
{
    return value && value->is_string() && text && json::toQString(value->get_ref<const std::string &>()) == *text;
}

template <class... Ts> struct LiveVisit : Ts... {
    using Ts::operator()...;
};
template <class... Ts> LiveVisit(Ts...) -> LiveVisit<Ts...>;

} // namespace

void FamilyStore::liveText(const QString &text, const std::optional<QString> &familyId)
{
    if (!m_liveReading && text.size() <= readHereChars) {
        applyLive([&] { return readLive(text, false); }, familyId);
        return;
    }
    // Only the newest status of a device matters: while texts wait, one that
    // lists the apps makes an older one of the same device go unread (a burst
    // of 3.9 MB reports would otherwise wait here by the dozen, 7.8 MB each).
    std::optional<QString> statusOf = statusWithAppsHead(text);
    if (statusOf)
        std::erase_if(m_liveQueue, [&](const QueuedLive &queued) { return queued.statusOf == statusOf; });
    m_liveQueue.push_back({ text, familyId, std::move(statusOf) });
    if (!m_liveReading)
        applyQueuedLive();
}

QCoro::Task<void> FamilyStore::applyQueuedLive()
{
    QPointer<FamilyStore> self(this);
    m_liveReading = true;
    while (!m_liveQueue.empty() && !m_disposed) {
        QueuedLive next = std::move(m_liveQueue.front());
        m_liveQueue.pop_front();
        if (next.text.size() <= readHereChars) {
            applyLive([&] { return asHeadSaid(readLive(next.text, false), next.statusOf); }, next.familyId);
        } else {
            // The text goes with the work and is freed on the pool's thread.
            // (Made outside the awaited expression: GCC 12 destroys a temporary there twice.)
            auto reading = offThread([text = std::move(next.text), statusOf = next.statusOf] {
                return asHeadSaid(readLive(text, true), statusOf);
            });
            std::optional<LiveRead> event;
            std::exception_ptr failure;
            try {
                event = co_await reading;
            } catch (...) {
                failure = std::current_exception(); // reported as the message is applied, in its turn
            }
            if (!self || m_disposed)
                co_return;
            m_freedMemory.afterLargeRead();
            applyLive(
                [&] {
                    if (failure)
                        std::rethrow_exception(failure);
                    return std::move(*event);
                },
                next.familyId);
        }
        if (!self) // a listener may have destroyed the store
            co_return;
    }
    m_liveQueue.clear();
    m_liveReading = false;
}

FamilyStore::LiveRead FamilyStore::readLive(const QString &text, bool records)
{
    LiveRead read { decodeLiveEvent(text), std::nullopt, std::nullopt, nullptr };
    if (!records)
        return read;
    if (auto *e = std::get_if<live_event::Status>(&read.event)) {
        read.status = DeviceStatus::fromJson(e->status);
        // What applying it still reads: whether it lists the installed apps, and their signature.
        Json kept = Json::object();
        if (e->status.contains("installedApps"))
            kept["installedApps"] = Json::array();
        if (const Json *sig = json::member(e->status, "installedSig"))
            kept["installedSig"] = *sig;
        e->status = std::move(kept);
    } else if (auto *e = std::get_if<live_event::Device>(&read.event)) {
        try {
            read.device = Device::fromJson(e->deviceId, e->record);
        } catch (...) {
            read.deviceFailure = std::current_exception(); // thrown as the message is applied, after its position
        }
        for (const char *part : { "status", "policy" })
            if (Device::carries(e->record, part))
                e->record[part] = Json::object(); // read; the mark that it came stays
    }
    return read;
}

// A text that dropped an older one unread by what its head said is taken
// only if it reads as that; else both go, as a malformed message does.
FamilyStore::LiveRead FamilyStore::asHeadSaid(LiveRead read, const std::optional<QString> &statusOf)
{
    if (!statusOf)
        return read;
    const auto *status = std::get_if<live_event::Status>(&read.event);
    if (!status || status->deviceId != *statusOf || !status->status.contains("installedApps"))
        throw TypeError("live message: not the status its head said");
    return read;
}

void FamilyStore::applyLive(const std::function<LiveRead()> &read, const std::optional<QString> &familyId)
{
    // A malformed message is dropped; the socket keeps listening.
    try {
        LiveRead event = read();
        applyEvent(event, familyId);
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
    LiveRead read = readLive(text, false);
    applyEvent(read, familyId);
}

void FamilyStore::applyEvent(LiveRead &read, const std::optional<QString> &familyId)
{
    namespace ev = live_event;
    std::visit(LiveVisit {
                   [](ev::Ignored &) {},
                   [&](ev::Status &e) { onStatus(e, std::move(read.status)); },
                   [&](ev::Device &e) { onDevice(e, familyId, read); },
                   [&](ev::Removed &e) { onRemoved(e); },
                   [&](ev::Location &e) {
                       m_locations.insert(e.deviceId,
                           std::make_shared<const DeviceLocation>(DeviceLocation::fromJson(e.location, m_clock.now())));
                       notify(StoreChange::of(e.deviceId, ChangeArea::position));
                   },
                   [&](ev::SmartThings &e) {
                       applySmartThings(e.link ? &*e.link : nullptr);
                       notify(StoreChange::family(ChangeArea::smartThings));
                   },
                   [&](ev::Remote &e) { onRemote(e, familyId); },
                   [&](ev::Shots &e) { m_shotEvents.add(e.deviceId); },
                   [&](ev::Dial &e) { m_dialEvents.add(std::move(e.message)); },
                   [&](ev::Group &e) { m_groupEvents.add(std::move(e.message)); },
                   [&](ev::Chat &e) { onChat(e); },
                   [&](ev::Members &) {
                       ++m_membersVersion;
                       startLoad(); // notifies when it ends
                   },
                   [&](ev::Invitation &) { startLoadInvitations(); },
                   [&](ev::Request &e) {
                       PendingRequest request = PendingRequest::fromJson(e.request, m_clock.now());
                       if (m_rereadingRequests)
                           m_requestsArrived.append(request);
                       // A family read answered after the service filed the
                       // request may have brought it already: it counts once.
                       const QString &id = request.id;
                       m_pendingRequests.removeIf([&](const PendingRequest &r) { return r.id == id; });
                       m_pendingRequests.prepend(std::move(request));
                       notify(StoreChange::family(ChangeArea::requests));
                   },
               },
        read.event);
}

void FamilyStore::onRemoved(const live_event::Removed &event)
{
    const QString &deviceId = event.deviceId;
    m_removedIds.insert(deviceId);
    m_unreadPolicies.erase(deviceId);
    m_devices.removeIf([&](const Device &d) { return d.id == deviceId; });
    m_locations.remove(deviceId);
    if (m_selectedId == deviceId)
        m_selectedId.reset();
    notify(StoreChange::family(ChangeArea::deviceList | ChangeArea::selection));
}

void FamilyStore::onDevice(const live_event::Device &event, const std::optional<QString> &familyId, LiveRead &read)
{
    const Json &dev = event.record;
    const QString &id = event.deviceId;
    if (m_removedIds.contains(id))
        return;
    const Json *location = json::member(dev, "location");
    if (location && location->is_object())
        m_locations.insert(
            id, std::make_shared<const DeviceLocation>(DeviceLocation::fromJson(*location, m_clock.now())));
    else
        m_locations.remove(id);

    if (read.deviceFailure)
        std::rethrow_exception(read.deviceFailure);
    Device device = read.device ? std::move(*read.device) : Device::fromJson(id, dev);
    const bool withPolicy = Device::carries(dev, "policy");
    const Device *known = FamilyStore::device(id);
    // A part the record leaves out is not the server's word on it: a device
    // held here keeps its status and rules (a save in flight stays pending);
    // a new one shows the defaults, and its rules count as never read.
    if (known && !Device::carries(dev, "status"))
        device.status = known->status;
    if (known && !withPolicy) {
        device.policy = known->policy;
    } else {
        notePolicyRead(id, withPolicy);
        if (withPolicy)
            m_unconfirmedPolicies.erase(id); // the server's copy
        if (m_saving.contains(id))
            m_serverPolicies.insert(id, device.policy); // a save that fails puts this back
    }
    if (known) {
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
    // The message carries the record: its status, rules and position too.
    replaceDevice(std::move(device), change_area::ofDevice);
}

// The hottest message: every device reports every few seconds. The device
// changes in place.
void FamilyStore::onStatus(const live_event::Status &event, std::optional<DeviceStatus> read)
{
    const qsizetype at = deviceIndex(event.deviceId);
    if (at < 0)
        return;
    Device *const it = &m_devices[at];
    const Json &st = event.status;
    // A device that repeats the signature of the installed apps we hold leaves
    // the list out; it is the same list, so the one we hold stays.
    const bool keepInstalled
        = !st.contains("installedApps") && sameText(json::member(st, "installedSig"), it->status.installedSig);
    DeviceStatus status = read ? std::move(*read) : DeviceStatus::fromJson(st);
    if (keepInstalled)
        status.installedApps = it->status.installedApps;
    DeviceStatus replaced = std::exchange(it->status, std::move(status));
    notify(StoreChange::of(event.deviceId, ChangeArea::status, it->familyId));
    freeElsewhereOnceShown(std::move(replaced));
}

void FamilyStore::onChat(const live_event::Chat &event)
{
    ChatMessage chat = ChatMessage::fromJson(event.message, m_clock.now());
    const bool unread = chat.fromChild && m_openChatDeviceId != chat.deviceId;
    const QString deviceId = chat.deviceId;
    m_chatEvents.add(std::move(chat));
    if (unread) {
        ++m_unreadChats[deviceId];
        notify(StoreChange::of(deviceId, ChangeArea::chat));
    }
}

void FamilyStore::onRemote(live_event::Remote &event, const std::optional<QString> &familyId)
{
    if (familyId && event.op == QLatin1String("started") && event.sid)
        m_sessionFamilies.insert(*event.sid, *familyId);
    m_remoteEvents.add(std::move(event.message));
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
    DeviceStatus replaced = std::exchange(it->status, {});
    *it = std::move(device);
    notify(change);
    freeElsewhereOnceShown(std::move(replaced));
}

// A status that lists thousands of installed apps is as many small blocks,
// read on the thread of large reads and allocated in its heap: freed on the
// UI thread, where the views let go of the one they showed, they held it 40 ms
// and more, waiting on that heap while the next text was read there. The
// views let go of it as they redraw, in this turn's posted events (their
// `ChangeCoalescer`); once they have, the thread of large reads frees it.
void FamilyStore::freeElsewhereOnceShown(DeviceStatus status)
{
    constexpr qsizetype manyApps = 1'000;
    if (status.installedApps.size() < manyApps)
        return;
    auto held = std::make_shared<DeviceStatus>(std::move(status));
    QMetaObject::invokeMethod(
        this,
        [held] {
            // Handed over whole, so that no reference is left here to free it.
            auto *last = new DeviceStatus(std::move(*held));
            largeReads().start([last] { delete last; });
        },
        Qt::QueuedConnection);
}

} // namespace hvt
