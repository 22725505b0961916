#include "family.h"

#include "device_status.h"
#include "http_util.h"
#include "models.h"
#include "policy.h"
#include "router.h"

#include <QCryptographicHash>

namespace hvt::fake {

namespace {

Schedule schedule(
    const char *id, const char *label, std::set<int> days, int startMin, int endMin, ScheduleAction action)
{
    Schedule s;
    s.id = QString::fromLatin1(id);
    s.label = QString::fromUtf8(label);
    s.days = std::move(days);
    s.start = TimeOfDayMin { startMin };
    s.end = TimeOfDayMin { endMin };
    s.action = action;
    return s;
}

RunningApp app(const char *id, const char *name, const char *process)
{
    return RunningApp { QString::fromLatin1(id), QString::fromUtf8(name), QString::fromLatin1(process) };
}

QStringList texts(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out.append(QString::fromLatin1(i));
    return out;
}

// A ten-year-old's rules: a school-night bedtime, homework hours without games,
// a daily limit with longer weekends, one app blocked and one app limited.
Policy youngerChildPolicy()
{
    Policy p;
    p.dailyLimitMin = 120;
    p.weeklyLimitsMin.insert(6, 180);
    p.weeklyLimitsMin.insert(7, 180);
    p.schedules = {
        schedule("1760000000001", "Bedtime", { 1, 2, 3, 4, 5, 6, 7 }, 21 * 60 + 30, 6 * 60 + 30, ScheduleAction::lock),
        schedule("1760000000002", "Homework time", { 1, 2, 3, 4, 5 }, 14 * 60, 16 * 60, ScheduleAction::noGames),
    };
    p.web.enabled = true;
    p.web.level = WebFilterLevel::moderate;
    p.web.blockList = texts({ "example-casino.com" });
    p.apps.enabled = true;
    p.apps.blockedApps = { QStringLiteral("tiktok") };
    p.appLimits.insert(QStringLiteral("roblox"), 60);
    p.screenshots.enabled = true;
    p.screenshots.intervalSec = 600;
    return p;
}

// A teenager's rules: a later bedtime and a strict web filter, no daily limit.
Policy olderChildPolicy()
{
    Policy p;
    p.schedules
        = { schedule("1760000000003", "Bedtime", { 7, 1, 2, 3, 4 }, 22 * 60 + 30, 6 * 60, ScheduleAction::lock) };
    p.web.enabled = true;
    p.web.level = WebFilterLevel::strict;
    p.web.allowList = texts({ "khanacademy.org" });
    return p;
}

const QStringList allFeatures = texts({ "remote", "screenshots", "chat", "camera", "call", "ring", "files",
    "quickBlock", "noInstall", "siteApps", "usage" });

RunningApp installedApp(const char *id, const char *name, const char *process)
{
    return app(id, name, process);
}

DemoDevice demoDevice(
    const char *id, const char *name, const char *child, DevicePlatform platform, Policy policy, DeviceStatus status)
{
    DemoDevice d;
    d.id = QString::fromLatin1(id);
    d.name = QString::fromUtf8(name);
    d.childName = QString::fromUtf8(child);
    d.platform = platform;
    d.policy = std::move(policy);
    d.status = std::move(status);
    d.familyId = QString::fromLatin1(FamilyArea::demoFamilyId);
    return d;
}

Json locationAt(double lat, double lon, double acc, const char *src, const Instant &at, int battery)
{
    return Json { { "lat", lat }, { "lon", lon }, { "acc", acc }, { "src", src }, { "at", json::str(at.toIso()) },
        { "until", json::str(at.toIso()) }, { "battery", battery } };
}

} // namespace

QString installedSignature(const QList<RunningApp> &apps)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const auto &a : apps)
        hash.addData((a.id + QLatin1Char('\n') + a.process + QLatin1Char('\n')).toUtf8());
    return QString::fromLatin1(hash.result().toHex().left(16));
}

FamilyArea::FamilyArea(Clock clock)
    : m_clock(std::move(clock))
{
    const Instant now(m_clock());

    DeviceStatus pc;
    pc.lastSeen = now.addSecs(-40);
    pc.connected = true;
    pc.agentVersion = QStringLiteral("3.4.2");
    pc.appVersion = QStringLiteral("3.4.2");
    pc.todayMin = 95;
    pc.remainingMin = 25;
    pc.todayTopApps
        = { { QStringLiteral("roblox"), 41 }, { QStringLiteral("chrome.exe"), 32 }, { QStringLiteral("zalo"), 22 } };
    pc.runningApps
        = { app("roblox", "Roblox", "RobloxPlayerBeta.exe"), app("chrome.exe", "Google Chrome", "chrome.exe") };
    pc.installedApps = { installedApp("roblox", "Roblox", "RobloxPlayerBeta.exe"),
        installedApp("chrome.exe", "Google Chrome", "chrome.exe"), installedApp("zalo", "Zalo", "Zalo.exe"),
        installedApp("minecraft", "Minecraft", "Minecraft.exe"),
        installedApp("word", "Microsoft Word", "WINWORD.EXE") };
    pc.installedSig = installedSignature(pc.installedApps);
    pc.features = allFeatures;
    pc.deviceModel = QStringLiteral("Dell Inspiron 14");
    pc.osVersion = QStringLiteral("Windows 11 23H2");
    m_devices.append(
        demoDevice("dev-an-pc", "An's laptop", "Minh An", DevicePlatform::windows, youngerChildPolicy(), pc));

    DeviceStatus phone;
    phone.lastSeen = now.addSecs(-3 * 60);
    phone.connected = true;
    phone.agentVersion = QStringLiteral("2.8.0");
    phone.appVersion = QStringLiteral("2.8.0");
    phone.appSource = QStringLiteral("play");
    phone.todayMin = 48;
    phone.remainingMin = 72;
    phone.todayTopApps = { { QStringLiteral("youtube"), 30 }, { QStringLiteral("zalo"), 18 } };
    phone.installedApps = { installedApp("youtube", "YouTube", "com.google.android.youtube"),
        installedApp("zalo", "Zalo", "com.zing.zalo") };
    phone.installedSig = installedSignature(phone.installedApps);
    phone.features = allFeatures;
    phone.perms = { { QStringLiteral("usage"), true }, { QStringLiteral("overlay"), false },
        { QStringLiteral("location"), true } };
    phone.deviceModel = QStringLiteral("Samsung Galaxy A54");
    phone.osVersion = QStringLiteral("Android 14");
    phone.formFactor = QStringLiteral("phone");
    DemoDevice anPhone
        = demoDevice("dev-an-phone", "An's phone", "Minh An", DevicePlatform::android, youngerChildPolicy(), phone);
    // Hoan Kiem lake, Hanoi.
    anPhone.location = locationAt(21.0287, 105.8524, 18, "gps", now.addSecs(-5 * 60), 64);
    m_devices.append(anPhone);

    // An iPhone reports without keeping a live connection: online by the hour rule only.
    DeviceStatus iphone;
    iphone.lastSeen = now.addSecs(-25 * 60);
    iphone.connected = false;
    iphone.agentVersion = QStringLiteral("1.9.1");
    iphone.iosProtect = IosProtection { true, QStringLiteral("child"), true, true };
    iphone.iosUsage = IosUsage { now.toLocal().date().toString(Qt::ISODate), 134,
        { { QStringLiteral("social"), 62 }, { QStringLiteral("games"), 40 } } };
    iphone.deviceModel = QStringLiteral("iPhone 13");
    iphone.osVersion = QStringLiteral("iOS 17.5");
    DemoDevice ngocPhone
        = demoDevice("dev-ngoc-iphone", "Ngọc's iPhone", "Bảo Ngọc", DevicePlatform::ios, olderChildPolicy(), iphone);
    ngocPhone.location = locationAt(21.0368, 105.8342, 65, "wifi", now.addSecs(-25 * 60), 88);
    m_devices.append(ngocPhone);

    DeviceStatus mac;
    mac.lastSeen = now.addSecs(-3 * 3600);
    mac.connected = false;
    mac.agentVersion = QStringLiteral("3.4.0");
    mac.todayMin = 35;
    mac.todayTopApps = { { QStringLiteral("minecraft"), 35 } };
    mac.features = allFeatures;
    mac.deviceModel = QStringLiteral("MacBook Air M2");
    mac.osVersion = QStringLiteral("macOS 14.4");
    m_devices.append(
        demoDevice("dev-ngoc-mac", "Ngọc's MacBook", "Bảo Ngọc", DevicePlatform::macos, olderChildPolicy(), mac));
}

void FamilyArea::registerRoutes(Router &router)
{
    router.route("GET", QStringLiteral("/v1/family"), [this](const Request &) { return jsonReply(familyDocument()); });
    router.route("GET", QStringLiteral("/v1/family/invitations"), [this](const Request &) {
        return jsonReply(Json { { "invitations", m_invitations } });
    });
    router.route("PUT", QStringLiteral("/v1/devices/{id}/policy"), [this](const Request &r) {
        DemoDevice *d = device(r.captures.at(0));
        if (!d)
            return errorReply(QHttpServerResponse::StatusCode::NotFound, QStringLiteral("No such device."));
        if (d->viewOnly)
            return errorReply(
                QHttpServerResponse::StatusCode::Forbidden, QStringLiteral("You can only view this device."));
        const Json body = r.json();
        if (!body.is_object())
            return errorReply(
                QHttpServerResponse::StatusCode::BadRequest, QStringLiteral("The policy is not an object."));
        try {
            savePolicy(*d, body);
        } catch (const std::exception &) {
            return errorReply(
                QHttpServerResponse::StatusCode::BadRequest, QStringLiteral("The policy cannot be read."));
        }
        return jsonReply(Json { { "ok", true } });
    });
}

// The child device takes the new rules and reports back; the service tells
// every parent of the family.
void FamilyArea::savePolicy(DemoDevice &device, const Json &body)
{
    device.policy = Policy::fromJson(body);
    announceDevice(device);
}

std::optional<QString> FamilyArea::liveFamilyOf(const DemoDevice &device)
{
    return device.familyId == QLatin1String(demoFamilyId) ? std::nullopt : std::optional<QString>(device.familyId);
}

void FamilyArea::announceDevice(const DemoDevice &device)
{
    pushLive(Json { { "t", "device" }, { "device", deviceEntry(device) } }, liveFamilyOf(device));
}

void FamilyArea::pushLive(const Json &message, const std::optional<QString> &familyId)
{
    if (m_live)
        m_live(message, familyId);
}

DemoDevice *FamilyArea::device(const QString &id)
{
    for (auto &d : m_devices)
        if (d.id == id)
            return &d;
    return nullptr;
}

void FamilyArea::addSharedFamily(const QString &familyId, const QString &ownerName, bool viewOnly)
{
    m_shared.push_back(Json { { "familyId", json::str(familyId) }, { "role", viewOnly ? "view" : "full" },
        { "ownerName", json::str(ownerName) }, { "perms", nullptr } });
    DeviceStatus status;
    status.lastSeen = Instant(m_clock()).addSecs(-60);
    status.connected = true;
    status.features = allFeatures;
    DemoDevice d = demoDevice("", "Laptop", "Khang", DevicePlatform::windows, olderChildPolicy(), status);
    d.id = QStringLiteral("dev-%1-pc").arg(familyId);
    d.familyId = familyId;
    d.viewOnly = viewOnly;
    d.sharedBy = ownerName;
    m_devices.append(d);
}

Json FamilyArea::deviceEntry(const DemoDevice &d) const
{
    Json entry {
        { "id", json::str(d.id) },
        { "name", json::str(d.name) },
        { "childName", json::str(d.childName) },
        { "platform", wireName(d.platform) },
        { "policy", d.policy.toJson() },
        { "status", d.status.toJson() },
        { "familyId", json::str(d.familyId) },
    };
    if (d.viewOnly)
        entry["access"] = "view";
    if (d.sharedBy)
        entry["sharedBy"] = json::str(*d.sharedBy);
    if (d.location)
        entry["location"] = *d.location;
    return entry;
}

Json FamilyArea::familyDocument() const
{
    Json devices = Json::array();
    for (const auto &d : m_devices)
        devices.push_back(deviceEntry(d));
    return Json {
        { "role", "owner" },
        { "perms", nullptr },
        { "familyId", demoFamilyId },
        { "shared", m_shared },
        { "smartThings", Json { { "linked", false }, { "lost", false }, { "available", true } } },
        { "devices", devices },
        { "pendingRequests", m_pendingRequests },
    };
}

} // namespace hvt::fake
