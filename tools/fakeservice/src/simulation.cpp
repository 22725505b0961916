#include "simulation.h"

#include "family.h"
#include "live_channel.h"

namespace hvt::fake {

namespace {

constexpr int macEveryTicks = 8;
constexpr int locationEveryTicks = 5;
constexpr int installEveryTicks = 12;
constexpr int requestEveryTicks = 30;
constexpr int maxPendingRequests = 5;

std::optional<QString> socketFamily(const DemoDevice &d)
{
    return d.familyId == QLatin1String(FamilyArea::demoFamilyId) ? std::nullopt : std::optional<QString>(d.familyId);
}

} // namespace

Simulation::Simulation(FamilyArea &family, LiveChannel &live, QObject *parent)
    : QObject(parent)
    , m_family(family)
    , m_live(live)
{
    connect(&m_timer, &QTimer::timeout, this, &Simulation::tick);
}

void Simulation::start(int intervalMs)
{
    m_timer.start(intervalMs);
}

void Simulation::tick()
{
    ++m_ticks;
    bool listChanged = false;
    if (m_ticks % macEveryTicks == 0)
        toggleMacOnline();
    if (m_ticks % installEveryTicks == 0) {
        toggleLaptopApp();
        listChanged = true;
    }
    reportStatuses(listChanged);
    if (m_ticks % locationEveryTicks == 0)
        moveThePhone();
    if (m_ticks % requestEveryTicks == 0)
        childAsks();
}

void Simulation::reportStatuses(bool listChanged)
{
    const Instant now(m_family.now());
    for (DemoDevice &d : m_family.devices()) {
        if (d.status.connected != true)
            continue;
        d.status.lastSeen = now;
        if (m_ticks % 15 == 0 && d.status.todayMin) {
            d.status.todayMin = *d.status.todayMin + 1;
            if (d.status.remainingMin && *d.status.remainingMin > 0)
                d.status.remainingMin = *d.status.remainingMin - 1;
        }
        m_live.pushStatus(d.id, d.status.toJson(), listChanged, socketFamily(d));
    }
}

void Simulation::toggleMacOnline()
{
    DemoDevice *mac = m_family.device(QStringLiteral("dev-ngoc-mac"));
    if (!mac)
        return;
    const bool online = mac->status.connected != true;
    mac->status.connected = online;
    mac->status.lastSeen = Instant(m_family.now());
    if (!online) // going offline is reported once by the service
        m_live.pushStatus(mac->id, mac->status.toJson(), true, socketFamily(*mac));
}

void Simulation::moveThePhone()
{
    DemoDevice *phone = m_family.device(QStringLiteral("dev-an-phone"));
    if (!phone || !phone->location)
        return;
    Json location = *phone->location;
    location["lat"] = location["lat"].get<double>() + (m_random.bounded(200) - 100) * 1e-5;
    location["lon"] = location["lon"].get<double>() + (m_random.bounded(200) - 100) * 1e-5;
    location["acc"] = 10 + m_random.bounded(40);
    const QString at = Instant(m_family.now()).toIso();
    location["at"] = json::str(at);
    location["until"] = json::str(at);
    location["battery"] = std::max(5, location.value("battery", 60) - 1);
    phone->location = location;
    m_live.push(Json { { "t", "location" }, { "deviceId", json::str(phone->id) }, { "location", location } },
        socketFamily(*phone));
}

void Simulation::toggleLaptopApp()
{
    DemoDevice *pc = m_family.device(QStringLiteral("dev-an-pc"));
    if (!pc)
        return;
    auto &apps = pc->status.installedApps;
    const QString id = QStringLiteral("scratch");
    const auto before = apps.size();
    apps.removeIf([&](const RunningApp &a) { return a.id == id; });
    if (apps.size() == before)
        apps.append(RunningApp { id, QStringLiteral("Scratch"), QStringLiteral("Scratch 3.exe") });
    pc->status.installedSig = installedSignature(apps);
}

void Simulation::childAsks()
{
    const bool internet = (m_requests % 2) == 1;
    const QString deviceId = internet ? QStringLiteral("dev-an-phone") : QStringLiteral("dev-an-pc");
    ++m_requests;
    const Json request {
        { "id", json::str(QStringLiteral("req-%1").arg(m_requests)) },
        { "device_id", json::str(deviceId) },
        { "minutes", internet ? 15 : 30 },
        { "message", internet ? "Con cần tra bài" : "Con xin thêm 30 phút nhé" },
        { "created_at", json::str(Instant(m_family.now()).toIso()) },
        { "kind", internet ? "internet" : "time" },
    };
    Json &pending = m_family.pendingRequests();
    pending.insert(pending.begin(), request);
    while (pending.size() > size_t(maxPendingRequests))
        pending.erase(pending.end() - 1);
    m_live.push(Json { { "t", "request" }, { "request", request } });
}

} // namespace hvt::fake
