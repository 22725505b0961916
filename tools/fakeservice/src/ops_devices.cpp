// Device management and commands on the demo family, and how the demo
// devices react to commands and update requests.
#include "ops_devices.h"

#include "account.h"
#include "app_update.h"
#include "family.h"
#include "http_util.h"
#include "live_channel.h"
#include "operations.h"

#include <QTimer>

namespace hvt::fake {

namespace {

using Status = QHttpServerResponse::StatusCode;

// Route handlers here look a demo device up by id, refuse the request if it is missing or, on some
// routes, view-only, then change the stored device in place and announce the change. What a device
// does by itself later runs through DeviceReactions: single-shot timers carry ids rather than
// pointers, find the device again when they fire, edit its status and end in report(). The command
// and update routes share one such object. Whether a device counts as online decides if a reaction
// starts at all.
QHttpServerResponse noDevice()
{
    return errorReply(Status::NotFound, QStringLiteral("No such device."));
}

QHttpServerResponse viewOnly()
{
    return errorReply(Status::Forbidden, QStringLiteral("You can only view this device."));
}

// Both parts must hold: the connected flag is set and the last report is less than 120 seconds
// old. A device last seen at 12:00:00 is online at 12:01:59 and offline at 12:02:00, even with the
// flag still set. A missing flag or a missing time counts as offline.
bool connectedNow(const DemoDevice &d, const QDateTime &now)
{
    return d.status.connected.value_or(false) && d.status.lastSeen
        && d.status.lastSeen->msecsSinceEpoch() > now.toMSecsSinceEpoch() - 120'000;
}

// The command route answers 400 to any type outside this list. Being listed does not mean that
// something happens: restart and signOut, for example, are only echoed back.
const QStringList commandTypes { QStringLiteral("shutdown"), QStringLiteral("restart"), QStringLiteral("signOut"),
    QStringLiteral("closeApp"), QStringLiteral("powerOn"), QStringLiteral("askPermission") };

// A full agent on Windows and a child app installed outside an app store
// update themselves; a Lite agent and a store install do not.
bool updatesItself(const DemoDevice &d)
{
    // Windows is decided by the Lite flag alone, so the app source matters only on Android. An
    // Android device without a known source counts as installed outside a store; a TV never
    // updates itself.
    if (d.platform == DevicePlatform::windows)
        return !d.status.isLite();
    return d.platform == DevicePlatform::android && d.status.appSource != QLatin1String("play");
}

// The newest child app the download host offers the device, when newer than its own.
std::optional<QString> newerChildApp(const DemoDevice &d, const QByteArray &document)
{
    const UpdateManifest manifest = UpdateManifest::parse(QString::fromUtf8(document));
    // The platform is tested before the Lite flag, so an Android device gets its own key whatever
    // that flag says; every other platform falls through to one of the two computer keys.
    const QString key = d.platform == DevicePlatform::android ? QStringLiteral("child-android")
        : d.status.isLite()                                   ? QStringLiteral("child-lite")
                                                              : QStringLiteral("child-windows");
    const auto newer = manifest.newerThan(key, d.status.appVersion.value_or(QString()));
    return newer ? std::optional<QString>(newer->version) : std::nullopt;
}

} // namespace

DeviceReactions::DeviceReactions(FamilyArea &family, LiveChannel &live, QObject *parent)
    : QObject(parent)
    , m_family(family)
    , m_live(live)
{
}

// Marking the device as just seen comes before the push, so the pushed status carries the new time
// and the device stays online for another 120 seconds. A device that was removed in the meantime
// is passed over in silence.
void DeviceReactions::report(const QString &deviceId)
{
    DemoDevice *d = m_family.device(deviceId);
    if (!d)
        return;
    d->status.lastSeen = Instant(m_family.now());
    m_live.pushStatus(d->id, d->status.toJson(), false, FamilyArea::liveFamilyOf(*d));
}

void DeviceReactions::closeApp(const QString &deviceId, const QString &appId)
{
    // The ids are captured by value because the device may be deleted during the pause. With this
    // object as the timer's context, the callback is dropped if the object is destroyed first.
    QTimer::singleShot(closeAppMs, this, [this, deviceId, appId] {
        DemoDevice *d = m_family.device(deviceId);
        if (!d)
            return;
        // An app that is no longer running removes nothing, yet the report still goes out.
        d->status.runningApps.removeIf([&](const RunningApp &a) { return a.id == appId; });
        report(deviceId);
    });
}

void DeviceReactions::grantPermission(const QString &deviceId, const QString &key)
{
    QTimer::singleShot(permissionMs, this, [this, deviceId, key] {
        DemoDevice *d = m_family.device(deviceId);
        // The permission is read when the timer fires, not when the reminder was sent, so one that
        // was turned on during the pause brings no second report.
        if (!d || d->status.perms.value(key) != false)
            return;
        // The child turned it on where the reminder took them.
        d->status.perms.insert(key, true);
        // The warning's name is the permission's key with "Off" added: key "mic" clears "micOff".
        // Setting the permission without this would leave a status that contradicts itself.
        d->status.warnings.removeAll(key + QStringLiteral("Off"));
        report(deviceId);
    });
}

// Schedules every step of the update at once, as separate timers marked with this request's
// serial. The target version is settled here, so all steps agree on it even if the manifest
// changes while they play.
void DeviceReactions::playUpdate(const QString &deviceId, const QString &requestedAt)
{
    const DemoDevice *d = m_family.device(deviceId);
    if (!d)
        return;
    // The first request for a device gets serial 1. A second raises it to 2, and the first one's
    // remaining timers then find a number that isn't theirs and do nothing.
    const quint64 serial = ++m_updateSerials[deviceId];
    const std::optional<QString> version = newerChildApp(*d, manifest ? manifest() : AccountArea::demoManifest());
    QStringList states { QStringLiteral("checking") };
    if (version) {
        states << QStringLiteral("downloading");
        // An Android phone asks the child to tap its notification first.
        if (d->platform == DevicePlatform::android)
            states << QStringLiteral("notified");
        states << QStringLiteral("updating");
    }
    states << QStringLiteral("upToDate");
    // Installing takes longest: the last report comes at the fifth step.
    for (qsizetype i = 0; i < states.size(); ++i) {
        // With 3000 ms a step and a newer version, Windows reports at 3, 6, 9 and 15 seconds;
        // Android's extra state fills the gap at 12. Without a newer version there are two
        // reports, "checking" at 3 seconds and "upToDate" at 15.
        const int step = i + 1 == states.size() ? 5 : int(i) + 1;
        QTimer::singleShot(updateStepMs * step, this,
            [=, this, state = states[i]] { updateStep(deviceId, serial, state, requestedAt, version); });
    }
}

void DeviceReactions::updateStep(const QString &deviceId, quint64 serial, const QString &state,
    const QString &requestedAt, const std::optional<QString> &version)
{
    DemoDevice *d = m_family.device(deviceId);
    if (!d || m_updateSerials.value(deviceId) != serial)
        return;
    ChildUpdateState upd;
    upd.state = state;
    upd.req = requestedAt;
    upd.at = Instant(m_family.now());
    // While checking, the device doesn't know yet what it will find, so the version stays unset.
    if (state != QLatin1String("checking"))
        upd.version = version;
    // The agent's version has to be compared before the app's is overwritten. With both at 1.2 and
    // an update to 1.3, the reverse order would compare 1.2 with 1.3 and leave the agent behind.
    // An agent whose version already differs keeps its own.
    if (state == QLatin1String("upToDate") && version) {
        // The agent is the child app on a computer: both report the new version.
        if (d->status.agentVersion == d->status.appVersion)
            d->status.agentVersion = version;
        d->status.appVersion = version;
    }
    // The whole update record is replaced, so nothing from the previous step lingers in it.
    d->status.upd = upd;
    report(deviceId);
}

void OperationsArea::registerDeviceRoutes(Router &router)
{
    route(router, "POST", QStringLiteral("/v1/devices/{id}/name"), [this](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return noDevice();
        const QString name = textOf(r.json(), "name").trimmed();
        if (name.isEmpty())
            return errorReply(Status::BadRequest, QStringLiteral("Enter a name."));
        d->name = name;
        m_family.announceDevice(*d);
        return jsonReply(Json { { "device", m_family.deviceEntry(*d) } });
    });
    route(router, "POST", QStringLiteral("/v1/devices/{id}/child-name"), [this](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return noDevice();
        const QString name = textOf(r.json(), "name").trimmed();
        if (name.isEmpty())
            return errorReply(Status::BadRequest, QStringLiteral("Enter a name."));
        // Old name and family are copied because the loop also renames the device that d points
        // to. Comparing with d->childName would stop matching from there on: of two devices of
        // "An", the second would keep the old name.
        const QString old = d->childName;
        const QString family = d->familyId;
        Json changed = Json::array();
        // A child is known by name within one family, so a child of the same name in another
        // family is left alone.
        for (auto &other : m_family.devices()) {
            if (other.familyId != family || other.childName != old)
                continue;
            other.childName = name;
            changed.push_back(Json { { "id", json::str(other.id) }, { "childName", json::str(name) } });
            m_family.announceDevice(other);
        }
        return jsonReply(Json { { "devices", changed } });
    });
    route(router, "POST", QStringLiteral("/v1/devices/{id}/move"), [this](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return noDevice();
        // Names are filed without surrounding spaces.
        const QString child = textOf(r.json(), "childName").trimmed();
        if (child.isEmpty())
            return errorReply(Status::BadRequest, QStringLiteral("Choose a child."));
        // Only this device changes hands; the child's other devices stay, unlike in the child-name
        // route, which renames them all.
        d->childName = child;
        m_family.announceDevice(*d);
        return jsonReply(Json { { "device", m_family.deviceEntry(*d) } });
    });
    route(router, "DELETE", QStringLiteral("/v1/devices/{id}"), [this](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return noDevice();
        if (d->viewOnly)
            return viewOnly();
        // Id and live family are taken before the removal, since d points into the list and must
        // not be used once its entry is gone.
        const QString id = d->id;
        const auto family = FamilyArea::liveFamilyOf(*d);
        m_family.devices().removeIf([&](const DemoDevice &x) { return x.id == id; });
        m_family.pushLive(Json { { "t", "removed" }, { "deviceId", json::str(id) } }, family);
        return jsonReply(Json { { "ok", true } });
    });
    route(router, "POST", QStringLiteral("/v1/devices/{id}/replace"), [this](const Request &r) {
        if (!deviceOf(r))
            return noDevice();
        return jsonReply(Json { { "code", json::str(nextCode(8)) } });
    });
    route(router, "POST", QStringLiteral("/v1/devices/{id}/uninstall-code"), [this](const Request &r) {
        if (!deviceOf(r))
            return noDevice();
        return jsonReply(Json {
            { "code", json::str(nextCode(8)) }, { "validUntil", json::str(Instant(now().addSecs(3600)).toIso()) } });
    });
    route(router, "POST", QStringLiteral("/v1/pairing"), [this](const Request &r) {
        const Json body = r.json();
        // This check also protects the lookups below: the body is const, and reading a missing key
        // from a const JSON object is undefined.
        if (textOf(body, "childName").trimmed().isEmpty() || !body.contains("policy"))
            return errorReply(Status::BadRequest, QStringLiteral("Enter the child's name."));
        // Starts the timer that adds the new device. It runs from this request and does not wait
        // for the code to be used.
        completePairing(textOf(body, "childName").trimmed(), body["policy"]);
        return jsonReply(Json { { "code", json::str(nextCode(8)) },
            { "expiresAt", json::str(Instant(now().addSecs(15 * 60)).toIso()) }, { "childName", body["childName"] } });
    });
}

void OperationsArea::registerCommandRoutes(Router &router)
{
    // Parented to the area, it lives as long as the handlers that capture it, and
    // DeviceReactions::of() finds it through that same parent link.
    auto *reactions = new DeviceReactions(m_family, m_live, this);
    route(router, "POST", QStringLiteral("/v1/devices/{id}/command"), [this, reactions](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return noDevice();
        if (d->viewOnly)
            return viewOnly();
        const Json body = r.json();
        const QString type = textOf(body, "type");
        if (!commandTypes.contains(type))
            return errorReply(Status::BadRequest, QStringLiteral("Unknown command."));
        Json command { { "type", json::str(type) }, { "at", json::str(Instant(now()).toIso()) } };
        if (body.contains("target"))
            command["target"] = body["target"];
        // Taken once, before anything changes, so the reactions and the answer agree. A command to
        // an offline device still gets "ok", with "online" false to tell the difference.
        const bool online = connectedNow(*d, now());
        // A device that is off finds nothing to do when it is back: the moment has passed.
        if (online && type == QLatin1String("closeApp"))
            reactions->closeApp(d->id, textOf(body, "target"));
        if (online && type == QLatin1String("askPermission"))
            reactions->grantPermission(d->id, textOf(body, "target"));
        // The TV cloud switches a TV at once; a locked TV stays off.
        if (d->platform == DevicePlatform::samsungTv
            && (type == QLatin1String("powerOn") || type == QLatin1String("shutdown"))) {
            // This branch doesn't ask whether the TV is online, so one that has not reported
            // lately switches too.
            const bool on = type == QLatin1String("powerOn") && !d->status.locked;
            d->status.power = on ? QStringLiteral("on") : QStringLiteral("off");
            m_family.announceDevice(*d);
        }
        return jsonReply(Json { { "ok", true }, { "online", online }, { "command", command } });
    });
    route(router, "POST", QStringLiteral("/v1/devices/{id}/update"), [this, reactions](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return noDevice();
        if (d->viewOnly)
            return viewOnly();
        const bool online = connectedNow(*d, now());
        // The same string goes into the answer and into each step's "req", which lets a client
        // tell its own request's progress from another's.
        const QString requestedAt = Instant(now()).toIso();
        // A device that cannot update itself gets the same answer, but no progress follows it.
        if (online && updatesItself(*d))
            reactions->playUpdate(d->id, requestedAt);
        return jsonReply(Json { { "online", online }, { "requestedAt", json::str(requestedAt) } });
    });
    route(router, "POST", QStringLiteral("/v1/devices/{id}/locate"), [this](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return noDevice();
        const bool online = connectedNow(*d, now());
        // An online device answers with a fresh fix where its day has it: at
        // the same stay, the stay is longer, not a new arrival.
        if (const auto fix = online && d->location ? latestPosition(*d, Instant(now())) : std::nullopt) {
            // Stored before it is pushed, so later reads agree with the live message. A device
            // that had no location before gets none here, and the answer carries only the time,
            // never the position.
            d->location = fix;
            m_family.pushLive(Json { { "t", "location" }, { "deviceId", json::str(d->id) }, { "location", *fix } },
                FamilyArea::liveFamilyOf(*d));
        }
        return jsonReply(Json { { "online", online }, { "requestedAt", json::str(Instant(now()).toIso()) } });
    });
    route(router, "POST", QStringLiteral("/v1/devices/{id}/ring"), [this](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return noDevice();
        return jsonReply(Json { { "online", connectedNow(*d, now()) } });
    });
    route(router, "POST", QStringLiteral("/v1/devices/{id}/peek"), [this](const Request &r) {
        if (!deviceOf(r))
            return noDevice();
        return jsonReply(Json { { "ok", true } });
    });
}

} // namespace hvt::fake
