// Device management and commands on the demo family.
#include "family.h"
#include "http_util.h"
#include "operations.h"

namespace hvt::fake {

namespace {

using Status = QHttpServerResponse::StatusCode;

QString textOf(const Json &body, const char *key)
{
    const Json *v = body.is_object() ? json::member(body, key) : nullptr;
    return v && v->is_string() ? json::toQString(v->get_ref<const std::string &>()) : QString();
}

QHttpServerResponse noDevice()
{
    return errorReply(Status::NotFound, QStringLiteral("No such device."));
}

QHttpServerResponse viewOnly()
{
    return errorReply(Status::Forbidden, QStringLiteral("You can only view this device."));
}

bool connectedNow(const DemoDevice &d, const QDateTime &now)
{
    return d.status.connected.value_or(false) && d.status.lastSeen
        && d.status.lastSeen->msecsSinceEpoch() > now.toMSecsSinceEpoch() - 120'000;
}

const QStringList commandTypes { QStringLiteral("shutdown"), QStringLiteral("restart"), QStringLiteral("signOut"),
    QStringLiteral("closeApp"), QStringLiteral("powerOn"), QStringLiteral("askPermission") };

} // namespace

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
        const QString old = d->childName;
        const QString family = d->familyId;
        Json changed = Json::array();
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
            { "code", json::str(nextCode(6)) }, { "validUntil", json::str(Instant(now().addSecs(3600)).toIso()) } });
    });
    route(router, "POST", QStringLiteral("/v1/pairing"), [this](const Request &r) {
        const Json body = r.json();
        if (textOf(body, "childName").trimmed().isEmpty() || !body.contains("policy"))
            return errorReply(Status::BadRequest, QStringLiteral("Enter the child's name."));
        return jsonReply(Json { { "code", json::str(nextCode(6)) },
            { "expiresAt", json::str(Instant(now().addSecs(15 * 60)).toIso()) }, { "childName", body["childName"] } });
    });
}

void OperationsArea::registerCommandRoutes(Router &router)
{
    route(router, "POST", QStringLiteral("/v1/devices/{id}/command"), [this](const Request &r) {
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
        return jsonReply(Json { { "ok", true }, { "online", connectedNow(*d, now()) }, { "command", command } });
    });
    route(router, "POST", QStringLiteral("/v1/devices/{id}/update"), [this](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return noDevice();
        return jsonReply(
            Json { { "online", connectedNow(*d, now()) }, { "requestedAt", json::str(Instant(now()).toIso()) } });
    });
    route(router, "POST", QStringLiteral("/v1/devices/{id}/locate"), [this](const Request &r) {
        DemoDevice *d = deviceOf(r);
        if (!d)
            return noDevice();
        const bool online = connectedNow(*d, now());
        // An online phone answers with a fresh fix at the spot it last reported.
        if (online && d->location) {
            Json fix = *d->location;
            fix["at"] = json::str(Instant(now()).toIso());
            fix["until"] = fix["at"];
            d->location = fix;
            m_family.pushLive(Json { { "t", "location" }, { "deviceId", json::str(d->id) }, { "location", fix } },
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
