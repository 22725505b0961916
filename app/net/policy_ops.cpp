#include "net/policy_ops.h"

#include "net/api.h"
#include "net/family_store.h"
#include "net/ops_support.h"

#include <QLoggingCategory>
#include <QNetworkReply>
#include <QPointer>

namespace hvt {

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace {

using ops::devicePath;

int statusOf(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return e.statusCode();
    } catch (...) {
        return 0;
    }
}

// A failed answer that the server may have taken all the same.
bool answerMayHaveArrived(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const UnconfirmedWrite &) {
        return true;
    } catch (const NetworkError &e) {
        return e.code() == QNetworkReply::TimeoutError;
    } catch (...) {
        return false;
    }
}

// A custom entry for a program the catalogue does not know, listed where the
// device reports it: macOS bundles by their ".app" name, everything else as a
// Windows process.
KnownApp customEntryFor(const RunningApp &app)
{
    KnownApp entry;
    entry.id = app.id;
    entry.storedName = app.name;
    entry.isGame = false;
    entry.isUnfilteredBrowser = false;
    if (app.process.toLower().endsWith(QLatin1String(".app")))
        entry.macApps = { app.process };
    else
        entry.windowsProcesses = { app.process };
    return entry;
}

} // namespace

QCoro::Task<void> PolicyOps::savePolicy(Device device, Policy policy)
{
    // Made on the rules the caller was shown. Where those are not the rules
    // held here (the defaults of rules never read, or a copy the server or
    // another save changed since), the change is made again on the held ones,
    // so that no entry the parent never saw is sent away.
    const Policy base = device.policy;
    if (!m_store.store().policyRead(device.id))
        device = co_await withRules(std::move(device));
    else if (const Device *held = m_store.store().device(device.id))
        device = *held;
    if (!(device.policy == base))
        policy = policy.rebased(base, device.policy);
    co_await send(std::move(device), std::move(policy));
}

QCoro::Task<void> PolicyOps::changePolicy(Device device, PolicyEdit edit)
{
    if (!m_store.store().policyRead(device.id))
        device = co_await withRules(std::move(device));
    Policy next = edit(device.policy);
    co_await send(std::move(device), std::move(next));
}

QCoro::Task<Device> PolicyOps::withRules(Device device)
{
    const QString id = device.id;
    // The change is on its way while its rules are read: the device shows it
    // as pending, so a second tap does not start a second one.
    ++m_store.readingRules()[id];
    m_store.notify(StoreChange::of(id, ChangeArea::policy));
    const QPointer<FamilyStore> self = m_store.guard();
    std::exception_ptr failure;
    try {
        co_await m_store.readFamily();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        throw Cancelled();
    if (--m_store.readingRules()[id] <= 0)
        m_store.readingRules().remove(id);
    m_store.notify(StoreChange::of(id, ChangeArea::policy));
    if (failure)
        std::rethrow_exception(failure);
    const Device *read = m_store.store().device(id);
    if (!read || !m_store.store().policyRead(id)) {
        qCWarning(lcStore, "a policy change was not made: the device's rules have not arrived from the server");
        throw RulesNotArrived();
    }
    co_return *read;
}

QCoro::Task<void> PolicyOps::send(Device device, Policy policy)
{
    const QString id = device.id;
    const bool locationOff = !policy.locationEnabled;
    Json body = policy.toJson();
    if (!m_store.saving().contains(id)) {
        const Device *known = m_store.store().device(id);
        m_store.serverPolicies().insert(id, known ? known->policy : device.policy);
    }
    ++m_store.saving()[id];
    const quint64 serial = ++m_saveSerial;
    Policy sent = policy;
    if (locationOff)
        m_store.locations().remove(id);
    m_store.replaceDevice(device.copyWith([&](Device &d) { d.policy = std::move(policy); }),
        locationOff ? ChangeArea::policy | ChangeArea::position : ChangeAreas(ChangeArea::policy));
    const QPointer<FamilyStore> self = m_store.guard();
    try {
        co_await m_store.request("PUT", devicePath(id, "/policy"), std::move(body));
    } catch (...) {
        if (self) {
            // The server may have made the change: the card says so instead of
            // passing the rules put back for its answer.
            if (answerMayHaveArrived(std::current_exception())) {
                m_store.unconfirmedPolicies().insert(id);
                m_store.readAgainWhenOnline();
            }
            endSave(id, serial, std::nullopt);
        }
        throw;
    }
    endSave(id, serial, sent);
}

// Saves of one device may overlap: the shown policy stays pending until the
// last one ends, then shows what the server holds (the latest save it took,
// or the copy it had or sent meanwhile).
void PolicyOps::endSave(const QString &deviceId, quint64 serial, const std::optional<Policy> &accepted)
{
    if (m_store.disposed() || !m_store.saving().contains(deviceId))
        return;
    if (accepted && serial > m_acceptedSerial.value(deviceId)) {
        m_acceptedSerial.insert(deviceId, serial);
        m_store.serverPolicies().insert(deviceId, *accepted);
        m_store.unconfirmedPolicies().erase(deviceId); // the server holds what it took
    }
    if (--m_store.saving()[deviceId] > 0) {
        m_store.notify(StoreChange::of(deviceId, ChangeArea::policy));
        return;
    }
    m_store.saving().remove(deviceId);
    m_acceptedSerial.remove(deviceId);
    const Policy server = m_store.serverPolicies().take(deviceId);
    const Device *shown = m_store.store().device(deviceId);
    if (shown && !(shown->policy == server)) {
        m_store.replaceDevice(shown->copyWith([&](Device &d) { d.policy = server; }), ChangeArea::policy);
        return;
    }
    m_store.notify(StoreChange::of(deviceId, ChangeArea::policy));
}

QCoro::Task<void> PolicyOps::grantMinutes(Device device, int minutes)
{
    Clock &clock = m_store.clock();
    // Each edit is made outside the awaited expression: GCC 12 destroys a temporary there twice.
    PolicyEdit edit = [&clock, minutes](const Policy &p) { return withTimeGranted(p, minutes, clock.now()).policy; };
    co_await changePolicy(std::move(device), std::move(edit));
}

QCoro::Task<void> PolicyOps::grantInternet(Device device, int minutes)
{
    Clock &clock = m_store.clock();
    PolicyEdit edit
        = [&clock, minutes](const Policy &p) { return withInternetGranted(p, minutes, clock.now()).policy; };
    co_await changePolicy(std::move(device), std::move(edit));
}

QCoro::Task<void> PolicyOps::lockChild(QString childName, bool lock, std::optional<QString> familyId)
{
    // Children of different families may share a name: only the chosen family's
    // devices, and only those the member may lock.
    std::vector<QCoro::Task<void>> saves;
    for (const Device &d : m_store.store().devicesOf(childName)) {
        const std::optional<QString> family = m_store.store().isShared(d) ? d.familyId : std::nullopt;
        if (family != familyId || !m_store.store().can(d, QStringLiteral("lock")))
            continue;
        saves.push_back(changePolicy(d, [lock](const Policy &p) {
            return p.copyWith([&](Policy &q) {
                q.lockedNow = lock;
                q.lockedUntil.reset();
                q.unlockUntil.reset();
            });
        }));
    }
    std::exception_ptr first;
    for (auto &save : saves) {
        try {
            co_await std::move(save);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    }
    if (first)
        std::rethrow_exception(first);
}

QCoro::Task<void> PolicyOps::lockUntil(Device device, std::optional<Instant> until)
{
    PolicyEdit edit = [until](const Policy &p) {
        return p.copyWith([&](Policy &q) {
            q.lockedNow = false;
            q.lockedUntil = until ? std::optional<Instant>(until->toUtcInstant()) : std::nullopt;
            q.unlockUntil.reset();
        });
    };
    co_await changePolicy(std::move(device), std::move(edit));
}

QCoro::Task<void> PolicyOps::endPause(Device device)
{
    Clock &clock = m_store.clock();
    PolicyEdit edit = [&clock](const Policy &p) {
        const Instant now = clock.now().toUtcInstant();
        return p.copyWith([&](Policy &q) { q.pauseEnd = now; });
    };
    co_await changePolicy(std::move(device), std::move(edit));
}

QCoro::Task<void> PolicyOps::blockApp(Device device, RunningApp app)
{
    PolicyEdit edit = [app](const Policy &p) {
        QList<KnownApp> custom = p.apps.customApps;
        const bool listed
            = std::any_of(custom.begin(), custom.end(), [&](const KnownApp &k) { return k.id == app.id; });
        if (!app.known() && !listed)
            custom.append(customEntryFor(app));
        TextSet blocked = p.apps.blockedApps;
        blocked.insert(app.id);
        return p.copyWith([&](Policy &q) { q.apps = AppFilter { true, std::move(blocked), std::move(custom) }; });
    };
    co_await changePolicy(std::move(device), std::move(edit));
}

QCoro::Task<EarlierGrant> PolicyOps::answer(PendingRequest request, bool approve, std::optional<int> minutes)
{
    const QString id = request.id;
    // A second tap while the first answer travels would grant twice.
    if (m_store.answering().contains(id))
        co_return EarlierGrant();
    m_store.answering().insert(id);
    const QPointer<FamilyStore> self = m_store.guard();
    EarlierGrant earlier;
    try {
        const int m = minutes.value_or(request.minutes);
        earlier = co_await answerNow(std::move(request), approve, m);
    } catch (...) {
        if (self)
            m_store.answering().erase(id);
        throw;
    }
    if (self)
        m_store.answering().erase(id);
    co_return earlier;
}

QCoro::Task<EarlierGrant> PolicyOps::answerNow(PendingRequest request, bool approve, int minutes)
{
    const QString id = request.id;
    const QPointer<FamilyStore> self = m_store.guard();
    const EarlierGrant changed = co_await grantFor(request, approve, minutes);
    if (!self)
        throw Cancelled();
    std::optional<RequestGrant> standing;
    if (const auto found = m_localGrants.constFind(id); found != m_localGrants.cend())
        standing = found->grant;
    const bool grantedHere = approve && standing && standing->minutes == minutes;
    // Granted here: the server must not grant a second time.
    const Answer given { approve, grantedHere ? 0 : minutes };
    Json body { { "approve", approve }, { "minutes", given.minutes },
        { "day", json::str(dayKey(m_store.clock().now().toLocal())) } };
    std::exception_ptr failure;
    try {
        co_await m_store.request("POST", QStringLiteral("/v1/requests/") + pathSegment(id), std::move(body));
    } catch (...) {
        failure = std::current_exception(); // told apart below
    }
    if (failure) {
        if (!self)
            std::rethrow_exception(failure);
        // No such request: after this same answer of ours that may have
        // arrived, that answer did. Otherwise another parent answered it,
        // or another answer of ours arrived, or the service dropped it.
        const QList<Answer> unsure = m_unsureAnswers.value(id);
        const bool ours = !unsure.isEmpty()
            && std::all_of(unsure.begin(), unsure.end(), [&](const Answer &a) { return a == given; });
        if (statusOf(failure) != 404) {
            if (answerMayHaveArrived(failure) && !unsure.contains(given))
                m_unsureAnswers[id].append(given);
            std::rethrow_exception(failure);
        }
        if (!ours) {
            // What the child keeps of the time given here, as this answer left it.
            EarlierGrant told = changed;
            if (approve)
                told = standing ? EarlierGrant { EarlierGrant::Fate::kept, standing->minutes } : EarlierGrant();
            forget(id);
            try {
                co_await m_store.store().load(); // what the service holds now: the request gone, its grant or none
            } catch (...) {
                // The refusal is what the parent is told; the next read shows the rest.
            }
            if (!self)
                throw Cancelled();
            try {
                std::rethrow_exception(failure);
            } catch (const ApiException &e) {
                throw RequestAnswered(e, told);
            }
        }
    }
    forget(id);
    m_store.pendingRequests().removeIf([&](const PendingRequest &r) { return r.id == id; });
    m_store.notify(StoreChange::family(ChangeArea::requests));
    co_return changed;
}

QCoro::Task<EarlierGrant> PolicyOps::grantFor(PendingRequest request, bool approve, int minutes)
{
    const QString id = request.id;
    settleUnsureGrant(id);
    const auto found = m_localGrants.constFind(id);
    if (found == m_localGrants.cend()) {
        const Device *known = m_store.store().device(request.deviceId);
        if (approve && known && !serverDecides(id)) {
            const Device device = *known;
            co_await regrant(id, device, request.isInternet(), std::nullopt, minutes);
        }
        co_return EarlierGrant();
    }
    const LocalGrant earlier = *found;
    if (approve && earlier.grant.minutes == minutes)
        co_return EarlierGrant(); // given already
    const EarlierGrant kept { EarlierGrant::Fate::kept, earlier.grant.minutes };
    const Device *known = m_store.store().device(earlier.deviceId);
    if (!known)
        co_return kept; // nothing here to change: the server grants another amount
    // A decline that can take nothing back sends no rules.
    const bool read = m_store.store().policyRead(earlier.deviceId);
    if (!approve && read && !withoutGrant(known->policy, earlier.grant, m_store.clock().now()))
        co_return kept;
    const Device device = *known;
    std::optional<int> next;
    if (approve)
        next = minutes;
    const bool takenBack = co_await regrant(id, device, earlier.grant.internet, earlier.grant, next);
    if (!takenBack)
        co_return kept;
    co_return EarlierGrant { EarlierGrant::Fate::takenBack, earlier.grant.minutes };
}

QCoro::Task<bool> PolicyOps::regrant(
    QString requestId, Device device, bool internet, std::optional<RequestGrant> earlier, std::optional<int> minutes)
{
    const QString deviceId = device.id;
    Clock &clock = m_store.clock();
    bool takenBack = true;
    UnsureGrant made { deviceId, device.policy, earlier };
    PolicyEdit edit = [&](const Policy &p) {
        const Instant now = clock.now();
        Policy next = p;
        if (earlier) {
            std::optional<Policy> without = withoutGrant(p, *earlier, now);
            takenBack = without.has_value();
            if (without)
                next = std::move(*without);
        }
        if (!takenBack)
            made.grant = earlier; // it stays, and a decline leaves it standing
        else
            made.grant.reset();
        if (minutes) {
            Granted granted
                = internet ? withInternetGranted(next, *minutes, now) : withTimeGranted(next, *minutes, now);
            next = std::move(granted.policy);
            made.grant = std::move(granted.grant);
        }
        made.sent = next;
        return next;
    };
    const QPointer<FamilyStore> self = m_store.guard();
    try {
        co_await changePolicy(std::move(device), std::move(edit));
    } catch (...) {
        // The server may hold the change: the next answer asks the rules the store then holds.
        if (self && answerMayHaveArrived(std::current_exception()))
            m_unsureGrants.insert(requestId, made);
        throw;
    }
    if (!self)
        throw Cancelled();
    m_unsureGrants.remove(requestId);
    if (made.grant)
        m_localGrants.insert(requestId, LocalGrant { deviceId, *made.grant });
    else
        m_localGrants.remove(requestId);
    co_return takenBack;
}

void PolicyOps::settleUnsureGrant(const QString &requestId)
{
    const auto unsure = m_unsureGrants.constFind(requestId);
    if (unsure == m_unsureGrants.cend())
        return;
    const Device *device = m_store.store().device(unsure->deviceId);
    if (!device || !m_store.store().policyRead(unsure->deviceId))
        return;
    const Policy &held = device->policy;
    const Policy &sent = unsure->sent;
    const bool made = held.bonusMin == sent.bonusMin && held.bonusDate == sent.bonusDate
        && held.unlockUntil == sent.unlockUntil && held.internetOkUntil == sent.internetOkUntil;
    // Not made (or not known yet): the grant as it was stands, and the next
    // change is made again from the rules shown.
    if (!made)
        return;
    if (unsure->grant)
        m_localGrants.insert(requestId, LocalGrant { unsure->deviceId, *unsure->grant });
    else
        m_localGrants.remove(requestId);
    m_unsureGrants.erase(unsure);
}

bool PolicyOps::serverDecides(const QString &requestId) const
{
    const QList<Answer> unsure = m_unsureAnswers.value(requestId);
    return std::any_of(unsure.begin(), unsure.end(), [](const Answer &a) { return !a.approve || a.minutes > 0; });
}

void PolicyOps::forget(const QString &requestId)
{
    TextSet pending;
    for (const PendingRequest &r : m_store.pendingRequests())
        if (r.id != requestId)
            pending.insert(r.id);
    const auto answered = [&](const QString &id) { return !pending.contains(id); };
    m_localGrants.removeIf([&](const auto &entry) { return answered(entry.key()); });
    m_unsureGrants.removeIf([&](const auto &entry) { return answered(entry.key()); });
    m_unsureAnswers.removeIf([&](const auto &entry) { return answered(entry.key()); });
}

} // namespace hvt
