#include "family.h"

#include "device_status.h"
#include "http_util.h"
#include "models.h"
#include "policy.h"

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

Json deviceEntry(const char *id, const char *name, const char *child, DevicePlatform platform, const Policy &policy,
    const DeviceStatus &status)
{
    return Json {
        { "id", id },
        { "name", name },
        { "childName", child },
        { "platform", wireName(platform) },
        { "policy", policy.toJson() },
        { "status", status.toJson() },
        { "familyId", "fam-demo" },
    };
}

} // namespace

FamilyArea::FamilyArea(Clock clock)
    : m_clock(std::move(clock))
{
}

void FamilyArea::registerRoutes(QHttpServer &server)
{
    server.route(QStringLiteral("/v1/family"), QHttpServerRequest::Method::Get,
        [this](const QHttpServerRequest &) { return jsonReply(familyDocument()); });
}

Json FamilyArea::familyDocument() const
{
    return Json {
        { "role", "owner" },
        { "perms", nullptr },
        { "familyId", "fam-demo" },
        { "shared", Json::array() },
        { "smartThings", Json { { "linked", false }, { "lost", false }, { "available", true } } },
        { "devices", demoDevices() },
        { "pendingRequests", Json::array() },
    };
}

// Built on every request so that "last seen" stays a realistic few minutes old.
Json FamilyArea::demoDevices() const
{
    const Instant now(m_clock());
    Json devices = Json::array();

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
    pc.features = allFeatures;
    pc.deviceModel = QStringLiteral("Dell Inspiron 14");
    pc.osVersion = QStringLiteral("Windows 11 23H2");
    devices.push_back(
        deviceEntry("dev-an-pc", "An's laptop", "Minh An", DevicePlatform::windows, youngerChildPolicy(), pc));

    DeviceStatus phone;
    phone.lastSeen = now.addSecs(-3 * 60);
    phone.connected = true;
    phone.agentVersion = QStringLiteral("2.8.0");
    phone.appVersion = QStringLiteral("2.8.0");
    phone.appSource = QStringLiteral("play");
    phone.todayMin = 48;
    phone.remainingMin = 72;
    phone.todayTopApps = { { QStringLiteral("youtube"), 30 }, { QStringLiteral("zalo"), 18 } };
    phone.features = allFeatures;
    phone.perms = { { QStringLiteral("usage"), true }, { QStringLiteral("overlay"), false },
        { QStringLiteral("location"), true } };
    phone.deviceModel = QStringLiteral("Samsung Galaxy A54");
    phone.osVersion = QStringLiteral("Android 14");
    phone.formFactor = QStringLiteral("phone");
    devices.push_back(
        deviceEntry("dev-an-phone", "An's phone", "Minh An", DevicePlatform::android, youngerChildPolicy(), phone));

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
    devices.push_back(
        deviceEntry("dev-ngoc-iphone", "Ngọc's iPhone", "Bảo Ngọc", DevicePlatform::ios, olderChildPolicy(), iphone));

    DeviceStatus mac;
    mac.lastSeen = now.addSecs(-3 * 3600);
    mac.connected = false;
    mac.agentVersion = QStringLiteral("3.4.0");
    mac.todayMin = 35;
    mac.todayTopApps = { { QStringLiteral("minecraft"), 35 } };
    mac.features = allFeatures;
    mac.deviceModel = QStringLiteral("MacBook Air M2");
    mac.osVersion = QStringLiteral("macOS 14.4");
    devices.push_back(
        deviceEntry("dev-ngoc-mac", "Ngọc's MacBook", "Bảo Ngọc", DevicePlatform::macos, olderChildPolicy(), mac));
    return devices;
}

} // namespace hvt::fake
