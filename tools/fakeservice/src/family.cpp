#include "family.h"

#include "demo_filters.h"

#include "device_status.h"
#include "http_util.h"
#include "models.h"
#include "policy.h"
#include "router.h"
#include "usage_day.h"

#include <QCryptographicHash>

#include <algorithm>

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
        schedule(
            "1760000000001", "Giờ đi ngủ", { 1, 2, 3, 4, 5, 6, 7 }, 21 * 60 + 30, 6 * 60 + 30, ScheduleAction::lock),
        schedule("1760000000002", "Giờ học bài", { 1, 2, 3, 4, 5 }, 14 * 60, 16 * 60, ScheduleAction::noGames),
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
        = { schedule("1760000000003", "Giờ đi ngủ", { 7, 1, 2, 3, 4 }, 22 * 60 + 30, 6 * 60, ScheduleAction::lock) };
    p.web.enabled = true;
    p.web.level = WebFilterLevel::strict;
    p.web.allowList = texts({ "khanacademy.org" });
    return p;
}

// A device password record in the form PasswordHash::create makes, of a
// random password nobody kept: the stand-in only carries it, as the service does.
PasswordHash demoPassword()
{
    PasswordHash h;
    h.salt = QStringLiteral("1Eb82SZnigSxbGcQc9atEA==");
    h.hash = QStringLiteral("FocL5shC/eVwUJnFdb/kS6DW1p+jZPMgIYsbqRf6PvQ=");
    return h;
}

// The laptop is shared by homework and games: Minecraft only on weekend
// mornings, the family's power alerts, no new installs, and a quarter of an
// hour granted today on top of the limit.
Policy laptopPolicy(const Instant &now)
{
    Policy p = youngerChildPolicy();
    AppWindow weekendMorning;
    weekendMorning.days = { 6, 7 };
    weekendMorning.start = TimeOfDayMin { 9 * 60 };
    weekendMorning.end = TimeOfDayMin { 11 * 60 };
    p.appWindows.insert(QStringLiteral("minecraft"), { weekendMorning });
    p.schedules.append(schedule(
        "1760000000004", "Bữa tối cả nhà", { 1, 2, 3, 4, 5, 6, 7 }, 18 * 60 + 30, 19 * 60 + 15, ScheduleAction::lock));
    p.schedules.last().enabled = false;
    p.bonusMin = 15;
    p.bonusDate = dayKey(now.toLocal());
    p.pcPassword = demoPassword();
    p.notifyPowerOn = true;
    p.notifyPowerOff = true;
    p.install.block = true;
    p.install.since = now.addSecs(-3 * 24 * 3600);
    return p;
}

// The phone: the same rules, a game limited to 45 minutes, the device password
// (a parent typed it to pause management), and the child app in Vietnamese.
Policy phonePolicy()
{
    Policy p = youngerChildPolicy();
    p.appLimits.insert(QStringLiteral("lien_quan"), 45);
    p.pcPassword = demoPassword();
    p.language = QStringLiteral("vi");
    return p;
}

// The Mac of the teenager, who practises English on it, locked by a parent
// until later today.
Policy macPolicy(const Instant &lockedUntil)
{
    Policy p = olderChildPolicy();
    p.language = QStringLiteral("en");
    p.lockedUntil = lockedUntil;
    p.notifyPowerOff = true;
    return p;
}

// `t` rounded up to a whole number of `minutes` (local times stay whole too:
// zone offsets are whole quarters of an hour).
Instant roundedUp(const Instant &t, int minutes)
{
    const qint64 step = qint64(minutes) * 60'000;
    const qint64 ms = t.msecsSinceEpoch();
    return Instant::fromMsecsSinceEpoch((ms + step - 1) / step * step);
}

// A time later today, about an hour and a half from now.
Instant laterToday(const Instant &now)
{
    const Instant wanted = roundedUp(now.addSecs(80 * 60), 15);
    const QDateTime local = now.toLocal();
    const Instant lastMinute(QDateTime(local.date(), QTime(23, 59)));
    if (wanted.toLocal().date() == local.date())
        return wanted;
    return lastMinute > now.addSecs(5 * 60) ? lastMinute : now.addSecs(30 * 60);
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

// Children of a large family (a benchmark's hundreds of devices): each has a
// laptop or a Mac and a phone, every third one a tablet too.
const char *const givenNames[] = { "Gia Huy", "Khánh Linh", "Minh Khôi", "Bảo Châu", "Tuấn Kiệt", "Ngọc Hân", "Đức Anh",
    "Thảo Vy", "Quang Minh", "Phương Anh", "Hoàng Nam", "Mai Chi", "Thanh Tùng", "Hà My", "Nhật Minh", "Diệu Linh",
    "Trung Kiên", "Yến Nhi", "Việt Hoàng", "Tường Vi" };
constexpr int nameCount = int(std::size(givenNames));

QString generatedChild(int child)
{
    const QString name = QString::fromUtf8(givenNames[child % nameCount]);
    return child < nameCount ? name : name + QStringLiteral(" %1").arg(child / nameCount + 1);
}

// The device at `index` of a generated family (counting the four demo devices
// first), its child and its kind follow from the index alone.
DemoDevice generatedDevice(int index, const Instant &now)
{
    constexpr int devicesPerThreeChildren = 7; // laptop + phone each, one tablet
    const int group = index / devicesPerThreeChildren;
    const int slot = index % devicesPerThreeChildren; // 0-1, 2-3, 4-6: three children
    const int child = group * 3 + std::min(slot / 2, 2);
    const int kind = slot == 6 ? 2 : slot % 2; // 0 computer, 1 phone, 2 tablet
    const QString childName = generatedChild(child);
    const QString shortName = childName.section(QLatin1Char(' '), -1);

    DevicePlatform platform = DevicePlatform::android;
    QString name;
    DeviceStatus st;
    st.connected = index % 6 != 5;
    st.lastSeen = st.connected == true ? now.addSecs(-(index % 9) * 20) : now.addSecs(-(2 + index % 30) * 3600);
    st.features = allFeatures;
    QStringList usualApps;
    if (kind == 0) {
        const bool mac = child % 4 == 3;
        platform = mac ? DevicePlatform::macos : DevicePlatform::windows;
        name = (mac ? QStringLiteral("MacBook của ") : QStringLiteral("Laptop của ")) + shortName;
        st.agentVersion = st.appVersion = QStringLiteral("3.4.2");
        st.installedApps = { installedApp("roblox", "Roblox", mac ? "Roblox.app" : "RobloxPlayerBeta.exe"),
            installedApp("minecraft", "Minecraft", mac ? "Minecraft.app" : "Minecraft.exe"),
            installedApp("zalo", "Zalo", mac ? "Zalo.app" : "Zalo.exe") };
        st.runningApps = st.installedApps.mid(index % 3, 2);
        usualApps = { QStringLiteral("minecraft"), QStringLiteral("zalo") };
    } else if (kind == 1 && child % 3 == 1) {
        platform = DevicePlatform::ios;
        name = QStringLiteral("iPhone của ") + shortName;
        st.connected = false;
        st.agentVersion = QStringLiteral("1.9.1");
        st.iosProtect = IosProtection { true, QStringLiteral("child"), index % 5 != 0, true };
        st.features.clear();
    } else {
        name = (kind == 2 ? QStringLiteral("Máy tính bảng của ") : QStringLiteral("Điện thoại của ")) + shortName;
        st.agentVersion = st.appVersion = QStringLiteral("2.8.0");
        st.formFactor = kind == 2 ? QStringLiteral("tablet") : QStringLiteral("phone");
        st.installedApps = { installedApp("youtube", "YouTube", "com.google.android.youtube"),
            installedApp("zalo", "Zalo", "com.zing.zalo"),
            installedApp("lien_quan", "Liên Quân Mobile", "com.garena.game.kgvn") };
        st.runningApps = st.installedApps.mid(index % 2, 2);
        usualApps = { QStringLiteral("youtube"), QStringLiteral("zalo") };
        st.perms = { { QStringLiteral("usage"), true }, { QStringLiteral("overlay"), index % 4 != 0 },
            { QStringLiteral("accessibility"), true } };
    }
    st.installedSig = installedSignature(st.installedApps);

    DemoDevice d = demoDevice("", "", "", platform, child % 2 == 0 ? youngerChildPolicy() : olderChildPolicy(), st);
    d.id = QStringLiteral("dev-g%1").arg(index, 4, 10, QLatin1Char('0'));
    d.name = name;
    d.childName = childName;
    d.usualApps = usualApps;
    beginDay(d, now);
    if (st.connected == true)
        followRules(d, now);
    return d;
}

} // namespace

QString installedSignature(const QList<RunningApp> &apps)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const auto &a : apps)
        hash.addData((a.id + QLatin1Char('\n') + a.process + QLatin1Char('\n')).toUtf8());
    return QString::fromLatin1(hash.result().toHex().left(16));
}

void followRules(DemoDevice &device, const Instant &now)
{
    if (device.platform == DevicePlatform::ios || device.platform == DevicePlatform::samsungTv)
        return;
    DeviceStatus &st = device.status;
    const Policy &rules = device.policy;
    if (st.pausedUntil) {
        // The parent's "resume" reaches the device: it ends a pause that began before it.
        const bool resumed = rules.pauseEnd && (!device.pausedAt || *rules.pauseEnd >= *device.pausedAt);
        if (resumed || *st.pausedUntil <= now) {
            st.pausedUntil.reset();
            device.pausedAt.reset();
        }
    }
    const bool paused = st.pausedUntil.has_value();
    const QDateTime local = now.toLocal();

    if (const std::optional<int> limit = rules.limitFor(local)) {
        const int bonus = rules.bonusDate == dayKey(local) ? rules.bonusMin : 0;
        st.remainingMin = std::max(0, *limit + bonus - st.todayMin.value_or(0));
    } else {
        st.remainingMin.reset();
    }

    if (!paused && rules.apps.enabled)
        st.runningApps.removeIf([&](const RunningApp &a) { return rules.apps.blockedApps.contains(a.id); });

    QString reason;
    if (paused || rules.unlockedAt(now))
        reason.clear();
    else if (rules.parentLockAt(now))
        reason = QStringLiteral("parent");
    else if (std::any_of(rules.schedules.begin(), rules.schedules.end(),
                 [&](const Schedule &s) { return s.action == ScheduleAction::lock && s.isActiveAt(local); }))
        reason = QStringLiteral("schedule");
    else if (st.remainingMin == 0)
        reason = QStringLiteral("dailyLimit");
    st.locked = !reason.isEmpty();
    st.lockReason = reason.isEmpty() ? std::nullopt : std::optional<QString>(reason);
}

FamilyArea::FamilyArea(Clock clock)
    : m_clock(std::move(clock))
{
    const Instant now(m_clock());
    // The family's flat: the phones see its Wi-Fi.
    const Spot home { 21.0245, 105.8412, 20, QStringLiteral("wifi") };

    // Minh An, ten: the laptop is on, with a game and a browser open. The child
    // account is an administrator, so the child could remove the app.
    DeviceStatus pc;
    pc.lastSeen = now.addSecs(-40);
    pc.connected = true;
    pc.agentVersion = QStringLiteral("3.4.2");
    pc.appVersion = QStringLiteral("3.4.2");
    pc.runningApps
        = { app("roblox", "Roblox", "RobloxPlayerBeta.exe"), app("chrome.exe", "Google Chrome", "chrome.exe") };
    pc.installedApps = { installedApp("roblox", "Roblox", "RobloxPlayerBeta.exe"),
        installedApp("chrome.exe", "Google Chrome", "chrome.exe"), installedApp("zalo", "Zalo", "Zalo.exe"),
        installedApp("minecraft", "Minecraft", "Minecraft.exe"),
        installedApp("word", "Microsoft Word", "WINWORD.EXE") };
    pc.installedSig = installedSignature(pc.installedApps);
    pc.installBlocked
        = { InstallAttempt { QStringLiteral("Fortnite"), QStringLiteral("fortnite"), now.addSecs(-50 * 60) } };
    pc.warnings = texts({ "childIsAdmin" });
    pc.features = allFeatures;
    pc.deviceModel = QStringLiteral("Dell Inspiron 14");
    pc.osVersion = QStringLiteral("Windows 11 23H2");
    Policy laptop = laptopPolicy(now);
    addLaptopFilterDemo(pc, laptop, now);
    pc.installedSig = installedSignature(pc.installedApps);
    DemoDevice anPc = demoDevice("dev-an-pc", "An's laptop", "Minh An", DevicePlatform::windows, laptop, pc);
    anPc.usualApps = { QStringLiteral("roblox"), QStringLiteral("chrome.exe"), QStringLiteral("zalo") };
    // At home, by Wi-Fi, on its charger.
    anPc.places = DayPlaces::stay(Spot { home.lat, home.lon, 40, QStringLiteral("wifi") }, 71);
    anPc.places.charging = true;
    m_devices.append(anPc);

    // The phone: a parent typed the device password to pause management for
    // a video call with the grandparents; the web filter's VPN is off.
    DeviceStatus phone;
    phone.lastSeen = now.addSecs(-25); // it reports every few seconds
    phone.connected = true;
    phone.agentVersion = QStringLiteral("2.8.0");
    phone.appVersion = QStringLiteral("2.8.0");
    phone.appSource = QStringLiteral("play");
    phone.runningApps
        = { app("zalo", "Zalo", "com.zing.zalo"), app("youtube", "YouTube", "com.google.android.youtube") };
    phone.installedApps = { installedApp("youtube", "YouTube", "com.google.android.youtube"),
        installedApp("zalo", "Zalo", "com.zing.zalo"),
        installedApp("lien_quan", "Liên Quân Mobile", "com.garena.game.kgvn"),
        installedApp("tiktok", "TikTok", "com.zhiliaoapp.musically"),
        installedApp("com.duolingo", "Duolingo", "com.duolingo") };
    phone.installedSig = installedSignature(phone.installedApps);
    phone.features = allFeatures;
    phone.perms = { { QStringLiteral("usage"), true }, { QStringLiteral("overlay"), false },
        { QStringLiteral("location"), true } };
    phone.warnings = texts({ "vpnOff" });
    phone.pausedUntil = roundedUp(now.addSecs(45 * 60), 5);
    phone.deviceModel = QStringLiteral("Samsung Galaxy A54");
    phone.osVersion = QStringLiteral("Android 14");
    phone.formFactor = QStringLiteral("phone");
    DemoDevice anPhone
        = demoDevice("dev-an-phone", "An's phone", "Minh An", DevicePlatform::android, phonePolicy(), phone);
    anPhone.pausedAt = now.addSecs(-15 * 60);
    anPhone.usualApps = { QStringLiteral("youtube"), QStringLiteral("zalo") };
    // A walk to school and back on school days, to the lake on a day off.
    const Spot anSchool { 21.0312, 105.8468, 18, QStringLiteral("gps") };
    const Spot lake { 21.0336, 105.8524, 15, QStringLiteral("gps") };
    anPhone.places.schoolDay = { Leg { 0, 420, home, {} }, Leg { 420, 440, home, anSchool },
        Leg { 440, 990, anSchool, {} }, Leg { 990, 1010, anSchool, home }, Leg { 1010, 24 * 60, home, {} } };
    anPhone.places.dayOff = { Leg { 0, 570, home, {} }, Leg { 570, 590, home, lake }, Leg { 590, 700, lake, {} },
        Leg { 700, 720, lake, home }, Leg { 720, 24 * 60, home, {} } };
    anPhone.places.battery = 64;
    m_devices.append(anPhone);

    // Bảo Ngọc, fifteen. An iPhone reports without keeping a live connection:
    // online by the hour rule only.
    DeviceStatus iphone;
    iphone.lastSeen = now.addSecs(-25 * 60);
    iphone.connected = false;
    iphone.agentVersion = QStringLiteral("1.9.1");
    iphone.iosProtect = IosProtection { true, QStringLiteral("child"), true, true };
    iphone.iosUsage = IosUsage {}; // Screen Time of today, from the day's use
    iphone.deviceModel = QStringLiteral("iPhone 13");
    iphone.osVersion = QStringLiteral("iOS 17.5");
    Policy iphoneRules = olderChildPolicy();
    addIphoneFilterDemo(iphone, iphoneRules);
    DemoDevice ngocPhone
        = demoDevice("dev-ngoc-iphone", "Ngọc's iPhone", "Bảo Ngọc", DevicePlatform::ios, iphoneRules, iphone);
    ngocPhone.usualApps = { QStringLiteral("youtube"), QStringLiteral("zalo"), QStringLiteral("com.duolingo") };
    // By bus to a school farther away on school days; at home on a day off.
    const Spot ngocSchool { 21.0368, 105.8342, 65, QStringLiteral("wifi") };
    const Spot ngocHome { home.lat, home.lon, 25, QStringLiteral("wifi") };
    ngocPhone.places.schoolDay
        = { Leg { 0, 405, ngocHome, {} }, Leg { 405, 435, ngocHome, ngocSchool }, Leg { 435, 1020, ngocSchool, {} },
              Leg { 1020, 1050, ngocSchool, ngocHome }, Leg { 1050, 24 * 60, ngocHome, {} } };
    ngocPhone.places.dayOff = { Leg { 0, 24 * 60, ngocHome, {} } };
    ngocPhone.places.battery = 88;
    m_devices.append(ngocPhone);

    // The Mac is awake only before school and in the afternoon until dinner,
    // its Screen Recording permission was never given, and a parent locked it
    // until later today.
    DeviceStatus mac;
    mac.agentVersion = QStringLiteral("3.4.0");
    mac.installedApps = { installedApp("minecraft", "Minecraft", "Minecraft.app"),
        installedApp("zalo", "Zalo", "Zalo.app"), installedApp("safari", "Safari", "Safari.app") };
    mac.installedSig = installedSignature(mac.installedApps);
    mac.warnings = texts({ "macScreenOff" });
    mac.features = allFeatures;
    mac.deviceModel = QStringLiteral("MacBook Air M2");
    mac.osVersion = QStringLiteral("macOS 14.4");
    DemoDevice ngocMac = demoDevice(
        "dev-ngoc-mac", "Ngọc's MacBook", "Bảo Ngọc", DevicePlatform::macos, macPolicy(laterToday(now)), mac);
    ngocMac.usualApps = { QStringLiteral("minecraft"), QStringLiteral("safari") };
    ngocMac.awakeHours = { { 6 * 60 + 30, 7 * 60 + 15 }, { 16 * 60, 18 * 60 + 30 } };
    ngocMac.status.connected = awakeAt(ngocMac, now);
    ngocMac.status.lastSeen = *ngocMac.status.connected ? now : fellAsleep(ngocMac, now);
    // It stays at home, located by its address on the Internet.
    ngocMac.places = DayPlaces::stay(Spot { home.lat, home.lon, 120, QStringLiteral("ip") }, 35);
    m_devices.append(ngocMac);

    // Each device's day so far, and what the connected ones report follows
    // their rules from the start.
    for (DemoDevice &d : m_devices) {
        beginDay(d, now);
        if (d.status.connected == true)
            followRules(d, now);
        d.location = latestPosition(d, now);
    }
}

void FamilyArea::setDeviceCount(int count)
{
    QList<DemoDevice> own;
    QList<DemoDevice> shared;
    for (const DemoDevice &d : std::as_const(m_devices))
        (d.familyId == QLatin1String(demoFamilyId) ? own : shared).append(d);
    own.resize(std::min<qsizetype>(own.size(), std::max(0, count)));
    const Instant now(m_clock());
    for (int index = int(own.size()); index < count; ++index)
        own.append(generatedDevice(index, now));
    m_devices = own + shared;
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
    // A device that is connected applies the rules at once; another one when
    // it next reports.
    if (device.status.connected == true)
        followRules(device, Instant(m_clock()));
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
    d.usualApps = { QStringLiteral("minecraft"), QStringLiteral("youtube") };
    beginDay(d, Instant(m_clock()));
    d.places = DayPlaces::stay(Spot { 21.0065, 105.8430, 35, QStringLiteral("wifi") }, 52);
    d.location = latestPosition(d, Instant(m_clock()));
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
    Json document {
        { "role", "owner" },
        { "perms", nullptr },
        { "familyId", demoFamilyId },
        { "shared", m_shared },
        { "smartThings", Json { { "linked", smartThingsLinked }, { "lost", false }, { "available", true } } },
        { "devices", devices },
        { "pendingRequests", m_pendingRequests },
    };
    if (m_mapTiles)
        document["mapTiles"] = json::str(*m_mapTiles);
    return document;
}

} // namespace hvt::fake
