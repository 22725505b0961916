/*
 * Keeps the family's records in memory and refreshes them from the server. A load runs as a chain:
 * request() fetches the document, readDocument() parses it, applyFamilyDocument() moves the result
 * into the members, and the query methods answer from those. Fields are set first and notify()
 * runs after, so a listener that reads the store finds the new state. Other code runs during a
 * wait or a notification and may dispose the store, so the coroutines check for that before they
 * go on. dispose() ends the live channel and the timers, and the destructor runs it too.
 */
#include "net/family_store.h"

#include "liveness.h"
#include "net/api.h"
#include "net/off_thread.h"

#include <QLoggingCategory>
#include <QMetaMethod>
#include <QNetworkReply>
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

// A family this small is read where its document arrives; a larger one off the UI thread.
constexpr qsizetype readHereDevices = 64;

// What the log may keep of a failed read: the kind and, for our own errors,
// their text (a field or a limit); never a parser's text, which quotes the reply.
QByteArray failureForLog(const std::exception &e)
{
    // The kinds with a code of their own are tested first; an exception that matches none of the
    // tests falls through to the fixed text at the end, so its own wording stays out of the log.
    if (const auto *network = dynamic_cast<const NetworkError *>(&e))
        return "no answer (network error " + QByteArray::number(network->code()) + ")";
    if (const auto *refused = dynamic_cast<const ApiException *>(&e))
        return "status " + QByteArray::number(refused->statusCode());
    if (dynamic_cast<const TypeError *>(&e) || dynamic_cast<const TooLargeError *>(&e))
        return e.what();
    return "an unreadable reply";
}

// Counts the devices before anything is parsed. A missing list or a value that is not an array
// counts as 0, so such a document is read on the spot and the reader deals with it.
qsizetype documentDevices(const Json &document)
{
    const Json *devices = json::member(document, "devices");
    return devices && devices->is_array() ? qsizetype(devices->size()) : 0;
}

} // namespace

// Members are built in the order the header declares them, which puts m_live before m_sender; the
// router is handed *m_live and depends on that. The cast to Host works only inside the class,
// because that base is private.
FamilyStore::FamilyStore(Api &api, Clock &clock, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_clock(clock)
    , m_freedMemory(clock)
    , m_remoteEvents(this)
    , m_chatEvents(this)
    , m_groupEvents(this)
    , m_dialEvents(this)
    , m_shotEvents(this)
    , m_live(std::make_unique<LiveConnection>(api, clock, static_cast<LiveConnection::Host &>(*this)))
    , m_sender(std::make_unique<LiveRouter>(*this, *m_live))
    , m_deviceOps(StoreAccess(*this))
    , m_historyOps(StoreAccess(*this))
    , m_memberOps(StoreAccess(*this))
    , m_policyOps(StoreAccess(*this))
    , m_tvOps(StoreAccess(*this))
{
}

FamilyStore::~FamilyStore()
{
    // Runs while the members still exist, since it reaches into m_groups and m_live.
    dispose();
}

QCoro::Task<Json> FamilyStore::request(
    QByteArray method, QString path, std::optional<Json> body, std::optional<Query> query)
{
    QPointer<FamilyStore> self(this);
    // Taken before the call, so that after a timeout the channel's silence is judged over the
    // whole wait and not from the moment the error came.
    const Instant sentAt = m_clock.now();
    std::optional<Json> reply;
    try {
        reply = co_await m_api.call(std::move(method), std::move(path), std::move(body), std::move(query));
    } catch (const NetworkError &e) {
        // When the live channel was silent all that while too, the service
        // hangs, and the channel is revived (the app shows offline until it is back).
        if (self && e.code() == QNetworkReply::TimeoutError)
            m_live->noteUnanswered(sentAt);
        throw;
    }
    // Other code ran during the wait. Throwing here keeps a caller from resuming with a reply for
    // a store that was destroyed.
    throwIfGone(self);
    co_return std::move(*reply);
}

// Listeners run inside this call and may dispose the store, so a caller that goes on working
// afterwards has to check m_disposed first.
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
    // Set before anything is torn down, so a call that comes back in from one of the steps below
    // returns at once, and hasListeners() already says no.
    m_disposed = true;
    m_rulesSoon.reset();
    m_rulesRetry.reset();
    if (m_groups)
        m_groups->dispose();
    m_live->dispose();
    // Drops the listeners of these two signals only; other connections, such as those to
    // QObject::destroyed, stay.
    disconnect(this, &FamilyStore::changed, nullptr, nullptr);
    disconnect(this, &FamilyStore::updated, nullptr, nullptr);
}

// --- load --------------------------------------------------------------------

QCoro::Task<void> FamilyStore::load()
{
    co_await loadFamily(); // its failure is kept in loadError() and loadFailure()
}

// Success and failure share the second half: the outcome is stored, the views are told and the
// live channel is started either way. Only Cancelled leaves early, by the rethrow, without
// touching a member.
QCoro::Task<FamilyStore::LoadEnd> FamilyStore::loadFamily()
{
    QPointer<FamilyStore> self(this);
    std::optional<QString> error;
    std::exception_ptr failure;
    // Numbers this read, so that familyReadEnded() can tell which of several overlapping reads has
    // ended.
    const quint64 serial = ++m_familyReads;
    familyReadStarted();
    try {
        // Sampled before the request goes out. A channel that came up only during the wait could
        // have missed a change made after the document was written, so that read must not count as
        // current.
        const bool current = m_live->ready();
        Json document = co_await request("GET", QStringLiteral("/v1/family"));
        FamilyDocument read = co_await readDocument(std::move(document));
        throwIfGone(self);
        applyFamilyDocument(std::move(read), current);
        // Reached only when the whole document was applied: applyFamilyDocument() throws for one
        // that failed part-way, and this call is then skipped.
        m_live->noteFamilyRead();
    } catch (const Cancelled &) {
        throw;
    } catch (const ApiException &e) {
        error = e.message();
        failure = std::current_exception();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
        failure = std::current_exception();
    }
    --m_familyReadsInFlight;
    if (m_disposed)
        co_return LoadEnd { failure };
    // On success both values are empty, so a good load clears the failure of the one before. They
    // are set together with m_loading before notify(), so views never see an ended load with the
    // old error.
    m_loadError = error;
    m_loadFailure = failure;
    m_loading = false;
    familyReadEnded(serial);
    notify(StoreChange::family(change_area::all));
    // A listener may have disposed the store during notify(); starting the channel after that
    // would open it again.
    if (m_disposed)
        co_return LoadEnd { failure };
    m_live->start();
    // The channel gets the complete set of shared families, not a difference. After a failed load,
    // m_shared may still be the earlier list.
    TextSet shared;
    for (const auto &f : m_shared)
        shared.insert(f.familyId);
    m_live->syncShared(shared);
    startLoadInvitations();
    co_return LoadEnd { failure };
}

QCoro::Task<FamilyDocument> FamilyStore::readDocument(Json document)
{
    const Instant now = m_clock.now();
    // With the limit at 64, a family of 64 devices is parsed here and one of 65 goes to the pool.
    if (documentDevices(document) <= readHereDevices)
        co_return readFamilyDocument(document, now);
    // The document goes with the work and is freed on the pool's thread. (Made
    // outside the awaited expression: GCC 12 destroys a temporary there twice.)
    auto reading = offThread([document = std::move(document), now] { return readFamilyDocument(document, now); });
    QPointer<FamilyStore> self(this);
    FamilyDocument read = co_await reading;
    // The store may have been destroyed while the pool worked. The document is still returned
    // then, and the caller's throwIfGone() ends the load.
    if (self)
        m_freedMemory.afterLargeRead();
    co_return read;
}

QCoro::Task<void> FamilyStore::reload()
{
    return load();
}

void FamilyStore::startLoad()
{
    load(); // never fails; runs on by itself
}

// Each field takes its value as it was read, so a document that failed
// part-way leaves the fields before the failure updated.
void FamilyStore::applyFamilyDocument(FamilyDocument document, bool current)
{
    // An empty optional means the document did not give the field, so the stored value stays. The
    // same holds for the fields below.
    if (document.role)
        m_role = *document.role;
    if (document.perms)
        m_perms = std::move(*document.perms);
    if (document.familyId)
        m_familyId = std::move(*document.familyId);
    if (document.shared)
        m_shared = std::move(*document.shared);
    if (document.mapTiles)
        m_mapTiles = std::move(*document.mapTiles);
    if (document.smartThings)
        std::tie(m_smartThings, m_smartThingsReady) = *document.smartThings;
    // Must come before the inserts, which would otherwise be wiped. Without the clear, the new
    // positions are merged over the old ones.
    if (document.clearLocations)
        m_locations.clear();
    for (auto &[id, location] : document.locations)
        m_locations.insert(id, std::move(location));
    if (document.devices) {
        QList<Device> devices;
        devices.reserve(qsizetype(document.devices->size()));
        m_unreadPolicies.clear(); // of the devices listed here only
        for (auto &entry : *document.devices) {
            // Copied, because entry.device is moved from further down while the id is still
            // needed.
            const QString id = entry.device.id;
            // A document made before a removal can still list the device. With A, B and C listed
            // and B in m_removedIds, the new list is A and C.
            if (m_removedIds.contains(id))
                continue;
            if (!entry.policyRead)
                m_unreadPolicies.insert(id);
            devices.append(std::move(entry.device));
            if (m_saving.contains(id))
                m_serverPolicies.insert(id, devices.last().policy); // a save that fails puts this back
        }
        // Replaces the list as a whole, so pointers that device() gave out earlier are no longer
        // valid. m_deviceIndex may now be stale; deviceIndex() notices that at the next lookup.
        m_devices = std::move(devices);
        // What the server holds of every device, saves whose answer was lost included.
        if (current)
            m_unconfirmedPolicies.clear();
    }
    if (document.pendingRequests)
        m_pendingRequests = std::move(*document.pendingRequests);
    // Last on purpose: what was read before the failure is already in place, and loadFamily()
    // turns the exception into loadError().
    if (document.failure)
        std::rethrow_exception(document.failure);
}

void FamilyStore::notePolicyRead(const QString &deviceId, bool carried)
{
    if (carried) {
        m_unreadPolicies.erase(deviceId);
        return;
    }
    // Marked before wantRules() is called, so the device already counts as lacking its rules when
    // the read is arranged.
    m_unreadPolicies.insert(deviceId);
    wantRules();
}

void FamilyStore::applySmartThings(const Json *value)
{
    std::tie(m_smartThings, m_smartThingsReady) = readSmartThings(value);
}

QCoro::Task<void> FamilyStore::rereadRequests()
{
    const Instant now = m_clock.now();
    // With requestsRereadMs at 10,000, a call 9,999 ms after the last read began does nothing and
    // one at 10,000 ms reads again.
    if (m_disposed || m_rereadingRequests
        || (m_requestsReadAt && now.msecsSinceEpoch() - m_requestsReadAt->msecsSinceEpoch() < requestsRereadMs))
        co_return;
    QPointer<FamilyStore> self(this);
    m_rereadingRequests = true;
    // Noted at the start, so a read that fails holds back the next one just as a good one does.
    m_requestsReadAt = now;
    // Leftovers from an earlier read that failed must not be merged into this one.
    m_requestsArrived.clear();
    std::optional<QList<PendingRequest>> read;
    try {
        Json document = co_await request("GET", QStringLiteral("/v1/family"));
        read = readPendingRequests(document, m_clock.now());
    } catch (const Cancelled &) {
        throw;
    } catch (const std::exception &e) {
        qCWarning(lcStore, "the requests could not be read again: %s", failureForLog(e).constData());
    }
    if (!self)
        co_return;
    m_rereadingRequests = false;
    if (!read || m_disposed)
        co_return;
    // A request that came live meanwhile may be missing from a document made before it.
    for (auto it = m_requestsArrived.crbegin(); it != m_requestsArrived.crend(); ++it) {
        const QString &id = it->id;
        if (std::none_of(read->cbegin(), read->cend(), [&](const PendingRequest &r) { return r.id == id; }))
            read->prepend(*it);
    }
    m_requestsArrived.clear();
    // An unchanged list sends no notification, so views are not redrawn for nothing.
    if (*read == m_pendingRequests)
        co_return;
    m_pendingRequests = std::move(*read);
    notify(StoreChange::family(ChangeArea::requests));
}

QCoro::Task<void> FamilyStore::loadInvitations()
{
    try {
        const Json reply = co_await request("GET", QStringLiteral("/v1/family/invitations"));
        if (m_disposed)
            co_return;
        // Gathered in a local list, so one bad entry throws before m_invitations is touched. A
        // reply without the field leaves this list empty and so clears the stored one.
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
    // The task is not awaited: a QCoro task starts at once and runs on after its handle is
    // dropped.
    loadInvitations();
}

// --- queries -------------------------------------------------------------------

std::optional<Device> FamilyStore::selected() const
{
    if (m_devices.isEmpty())
        return std::nullopt;
    // A selected id that is no longer listed falls back to the first device. m_selectedId itself
    // is kept, so the choice holds again if that device comes back.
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
    // The entry is trusted only if the device at that place still has this id. With A, B, C
    // indexed and A removed, C is still noted at 2, past the end of a list of two, so the search
    // below finds it at 1 and the index is made again.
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

void FamilyStore::markChatRead(const QString &deviceId)
{
    // take() removes the entry and gives 0 for a device without one, so marking a read chat again
    // notifies nobody.
    const int count = m_unreadChats.take(deviceId);
    if (count > 0)
        notify(StoreChange::of(deviceId, ChangeArea::chat));
}

void FamilyStore::select(std::optional<QString> id)
{
    // The id is not checked against the devices; selected() copes with an unknown one.
    m_selectedId = std::move(id);
    notify(StoreChange::family(ChangeArea::selection));
}

bool FamilyStore::isShared(const Device &device) const
{
    // A device counts as shared only when both family ids are known and differ. If either is
    // missing, it is treated as the family's own.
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
    // For a shared device its own viewOnly mark decides and the user's role here plays no part;
    // for an own device it is the role alone.
    return isShared(device) ? !device.viewOnly : m_role != MemberRole::view;
}

bool FamilyStore::canEdit() const
{
    const auto device = selected();
    // Without any device the role alone decides.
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
    // An absent set of permissions means no restriction, while a set that is present but empty
    // refuses every key.
    return !perms || perms->contains(key);
}

bool FamilyStore::can(const Device &device, const QString &key) const
{
    return canEditDevice(device) && has(device, key);
}

QCoro::Task<void> FamilyStore::reset()
{
    QPointer<FamilyStore> self(this);
    // The channel is closed before the listeners hear of the reset, and load() starts it again
    // once the new document has been dealt with.
    m_live->closeForReset();
    m_selectedId.reset();
    m_loading = true;
    notify(StoreChange::family(change_area::all));
    // A listener may have destroyed or disposed the store during notify(). The pointer is tested
    // first, since m_disposed cannot be read from a store that is gone.
    if (!self || m_disposed)
        co_return;
    co_await load();
}

} // namespace hvt
