#include "device_status.h"

#include "usage_day.h"

#include <QHash>

#include <algorithm>
#include <array>

namespace hvt {

namespace {

using json::isTrue;

constexpr int MinutesOnline = 12;
constexpr int SuspectMinutes = 360;

const std::array<const char *, 10> PermissionKeys {
    "admin",
    "overlay",
    "usage",
    "camera",
    "mic",
    "micToggle",
    "camToggle",
    "location",
    "notifications",
    "accessibility",
};

// A value converted to its text form; missing or null gives the empty text.
QString anyText(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    return v ? json::textForm(*v) : QString();
}

template <class T> std::optional<T> partRecord(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (!v || !v->is_object())
        return std::nullopt;
    return T::fromJson(*v);
}

QList<IosGroup> readIosGroups(const Json &object)
{
    QList<IosGroup> out;
    const Json *v = json::member(object, "iosGroups");
    if (!v)
        return out;
    if (!v->is_array())
        throw TypeError("\"iosGroups\" is not a list");
    for (const auto &e : *v) {
        const Json *id = json::member(e, "id");
        if (!id || !id->is_string())
            continue;
        out.append({ json::toQString(id->get_ref<const std::string &>()), anyText(e, "name") });
    }
    return out;
}

// {"iosDiag": {"usage": {"allApps": n}}}; each level, when present, must have its shape.
std::optional<int> readIosDiag(const Json &object)
{
    const Json *diag = json::member(object, "iosDiag");
    if (!diag)
        return std::nullopt;
    if (!diag->is_object())
        throw TypeError("\"iosDiag\" is not an object");
    const Json *usage = json::member(*diag, "usage");
    if (!usage)
        return std::nullopt;
    if (!usage->is_object())
        throw TypeError("\"usage\" is not an object");
    return json::optWhole(*usage, "allApps");
}

Json groupsJson(const QList<IosGroup> &groups)
{
    Json out = Json::array();
    for (const auto &g : groups)
        out.push_back(Json { { "id", json::str(g.id) }, { "name", json::str(g.name) } });
    return out;
}

void putText(Json &out, const char *key, const std::optional<QString> &text)
{
    if (text)
        out[key] = json::str(*text);
}

void putInstant(Json &out, const char *key, const std::optional<Instant> &instant)
{
    if (instant)
        out[key] = json::str(instant->toIso());
}

} // namespace

// --- RunningApp ---

RunningApp RunningApp::fromJson(const Json &value)
{
    RunningApp a;
    if (!value.is_object())
        return a;
    a.id = json::text(value, "id");
    a.name = json::text(value, "name");
    a.process = json::text(value, "process");
    return a;
}

Json RunningApp::toJson() const
{
    return Json { { "id", json::str(id) }, { "name", json::str(name) }, { "process", json::str(process) } };
}

bool RunningApp::known() const
{
    return id != process.toLower();
}

bool RunningApp::isSystemComponent() const
{
    return looksLikeSystemComponent(name, process);
}

// --- AgentGap ---

AgentGap AgentGap::fromJson(const Json &value)
{
    AgentGap g;
    if (!value.is_object())
        return g;
    g.from = wire::instantOr(value, "from", Instant::epoch());
    g.to = wire::instantOr(value, "to", Instant::epoch());
    return g;
}

Json AgentGap::toJson() const
{
    return Json { { "from", json::str(from.toIso()) }, { "to", json::str(to.toIso()) } };
}

size_t qHash(const AgentGap &gap, size_t seed) noexcept
{
    return qHashMulti(
        seed, gap.from.msecsSinceEpoch(), gap.from.extraMicros(), gap.to.msecsSinceEpoch(), gap.to.extraMicros());
}

// --- IosProtection ---

IosProtection IosProtection::fromJson(const Json &value)
{
    IosProtection p;
    if (!value.is_object())
        return p;
    p.screenTime = isTrue(value, "screenTime");
    p.auth = json::optText(value, "auth");
    p.removalBlocked = isTrue(value, "removalBlocked");
    p.passcodeDone = isTrue(value, "passcodeDone");
    return p;
}

Json IosProtection::toJson() const
{
    Json out = Json::object();
    out["screenTime"] = screenTime;
    out["auth"] = json::optStr(auth);
    out["removalBlocked"] = removalBlocked;
    out["passcodeDone"] = passcodeDone;
    return out;
}

bool IosProtection::childAccount() const
{
    return auth == QStringLiteral("child");
}
bool IosProtection::parentGuarded() const
{
    return childAccount() || passcodeDone;
}
bool IosProtection::isProtected() const
{
    return screenTime && removalBlocked && parentGuarded();
}

// --- IosUsage ---

IosUsage IosUsage::fromJson(const Json &value)
{
    IosUsage u;
    if (!value.is_object())
        return u;
    u.day = anyText(value, "day");
    u.total = json::optWhole(value, "total");
    if (const Json *groups = json::member(value, "groups")) {
        if (!groups->is_object())
            throw TypeError("\"groups\" is not an object");
        for (auto it = groups->begin(); it != groups->end(); ++it)
            if (it.value().is_number())
                u.groups.insert(json::toQString(it.key()), json::truncateToInt(it.value(), "groups"));
    }
    return u;
}

Json IosUsage::toJson() const
{
    Json out = Json::object();
    out["day"] = json::str(day);
    if (total)
        out["total"] = *total;
    out["groups"] = json::intMap(groups);
    return out;
}

bool IosUsage::suspect() const
{
    return iosUsageSuspect(groups);
}

// --- InstallAttempt ---

InstallAttempt InstallAttempt::fromJson(const Json &value)
{
    InstallAttempt a;
    if (!value.is_object())
        return a;
    a.name = json::member(value, "name") ? anyText(value, "name") : anyText(value, "id");
    a.id = json::optText(value, "id");
    a.at = wire::optInstant(value, "at");
    return a;
}

Json InstallAttempt::toJson() const
{
    Json out = Json::object();
    out["name"] = json::str(name);
    putText(out, "id", id);
    putInstant(out, "at", at);
    return out;
}

// --- ChildUpdateState ---

ChildUpdateState ChildUpdateState::fromJson(const Json &value)
{
    ChildUpdateState s;
    if (!value.is_object())
        return s;
    s.state = anyText(value, "state");
    s.req = json::optText(value, "req");
    s.version = json::optText(value, "version");
    s.err = json::optText(value, "err");
    s.at = wire::optInstant(value, "at");
    return s;
}

Json ChildUpdateState::toJson() const
{
    Json out = Json::object();
    out["state"] = json::str(state);
    putText(out, "req", req);
    putText(out, "version", version);
    putText(out, "err", err);
    putInstant(out, "at", at);
    return out;
}

// --- DeviceStatus ---

DeviceStatus DeviceStatus::fromJson(const Json &value)
{
    DeviceStatus s;
    if (!value.is_object())
        return s;
    s.lastSeen = wire::optInstant(value, "lastSeen");
    s.locked = json::flag(value, "locked", false);
    s.lockReason = json::optText(value, "lockReason");
    s.remainingMin = json::optWhole(value, "remainingMin");
    s.agentVersion = json::optText(value, "agentVersion");
    s.appVersion = json::optText(value, "appVersion");
    s.appSource = json::optText(value, "appSource");
    s.lastCommandId = json::optText(value, "lastCommandId");
    s.pausedUntil = wire::optInstant(value, "pausedUntil");
    s.todayMin = json::optWhole(value, "todayMin");
    s.todayTopApps = json::intMap(json::member(value, "todayTopApps"));
    s.runningApps = wire::recordList<RunningApp>(value, "runningApps", RunningApp::fromJson);
    s.uiClosedAt = wire::optInstant(value, "uiClosedAt");
    s.warnings = json::textsOnly(value, "warnings");
    s.installedApps = wire::recordList<RunningApp>(value, "installedApps", RunningApp::fromJson);
    s.installedSig = json::optText(value, "installedSig");
    s.inUse = json::optFlag(value, "inUse");
    s.agentGap = partRecord<AgentGap>(value, "agentGap");
    s.features = json::textsOnly(value, "features");
    s.power = json::optText(value, "power");
    s.error = json::optText(value, "error");
    s.model = json::optText(value, "model");
    s.lastAutoOffAt = wire::optInstant(value, "lastAutoOffAt");
    s.hw = json::flagMap(json::member(value, "hw"));
    s.iosProtect = partRecord<IosProtection>(value, "iosProtect");
    s.iosGroups = readIosGroups(value);
    s.iosUsage = partRecord<IosUsage>(value, "iosUsage");
    s.iosDiagAllApps = readIosDiag(value);
    s.connected = json::optFlag(value, "connected");
    s.shotsState = json::optText(value, "shotsState");
    s.upd = partRecord<ChildUpdateState>(value, "upd");
    s.deviceModel = json::optText(value, "deviceModel");
    s.osVersion = json::optText(value, "osVersion");
    s.perms = json::flagMap(json::member(value, "perms"));
    s.formFactor = json::optText(value, "formFactor");
    s.installBlocked = wire::recordList<InstallAttempt>(value, "installBlocked", InstallAttempt::fromJson);
    return s;
}

Json DeviceStatus::toJson() const
{
    Json out = Json::object();
    out["lastSeen"] = wire::instantOrNull(lastSeen);
    out["locked"] = locked;
    out["lockReason"] = json::optStr(lockReason);
    out["remainingMin"] = json::optInt(remainingMin);
    out["agentVersion"] = json::optStr(agentVersion);
    putText(out, "appVersion", appVersion);
    putText(out, "appSource", appSource);
    out["lastCommandId"] = json::optStr(lastCommandId);
    out["pausedUntil"] = wire::instantOrNull(pausedUntil);
    out["todayMin"] = json::optInt(todayMin);
    out["todayTopApps"] = json::intMap(todayTopApps);
    out["runningApps"] = wire::recordsToJson(runningApps);
    putInstant(out, "uiClosedAt", uiClosedAt);
    if (!warnings.isEmpty())
        out["warnings"] = json::strings(warnings);
    if (!installedApps.isEmpty())
        out["installedApps"] = wire::recordsToJson(installedApps);
    putText(out, "installedSig", installedSig);
    if (inUse)
        out["inUse"] = *inUse;
    if (agentGap)
        out["agentGap"] = agentGap->toJson();
    if (!features.isEmpty())
        out["features"] = json::strings(features);
    putText(out, "power", power);
    putText(out, "error", error);
    putText(out, "model", model);
    putInstant(out, "lastAutoOffAt", lastAutoOffAt);
    if (!hw.isEmpty())
        out["hw"] = json::flagMap(hw);
    if (iosProtect)
        out["iosProtect"] = iosProtect->toJson();
    if (!iosGroups.isEmpty())
        out["iosGroups"] = groupsJson(iosGroups);
    if (iosUsage)
        out["iosUsage"] = iosUsage->toJson();
    if (iosDiagAllApps)
        out["iosDiag"] = Json { { "usage", Json { { "allApps", *iosDiagAllApps } } } };
    if (connected)
        out["connected"] = *connected;
    putText(out, "shotsState", shotsState);
    if (upd)
        out["upd"] = upd->toJson();
    putText(out, "deviceModel", deviceModel);
    putText(out, "osVersion", osVersion);
    if (!perms.isEmpty())
        out["perms"] = json::flagMap(perms);
    putText(out, "formFactor", formFactor);
    if (!installBlocked.isEmpty())
        out["installBlocked"] = wire::recordsToJson(installBlocked);
    return out;
}

bool DeviceStatus::isLite() const
{
    return agentVersion && agentVersion->endsWith(QStringLiteral("-lite"));
}

bool DeviceStatus::supports(const QString &feature) const
{
    return !isLite() || features.contains(feature);
}

bool DeviceStatus::hasHardware(const QString &key) const
{
    return hw.value(key).value_or(true);
}

bool DeviceStatus::canBrowseFiles() const
{
    return features.contains(QStringLiteral("files"));
}

QStringList DeviceStatus::missingPerms() const
{
    QStringList out;
    for (const char *key : PermissionKeys)
        if (perms.value(QLatin1String(key)) == false)
            out.append(QLatin1String(key));
    return out;
}

bool DeviceStatus::isOnline(const Instant &now) const
{
    if (connected == false || !lastSeen)
        return false;
    return lastSeen->minutesTo(now) < MinutesOnline;
}

bool iosUsageSuspect(std::span<const int> minutes)
{
    if (minutes.size() < 2 || minutes.front() < SuspectMinutes)
        return false;
    return std::all_of(minutes.begin(), minutes.end(), [&](int m) { return m == minutes.front(); });
}

bool iosUsageSuspect(const IntMap &minutesByKey)
{
    QList<int> values;
    for (const auto &[key, minutes] : minutesByKey)
        values.append(minutes);
    return iosUsageSuspect(std::span<const int>(values.constData(), size_t(values.size())));
}

} // namespace hvt
