#include "simulation.h"

#include "family.h"
#include "live_channel.h"
#include "usage_day.h"

#include <algorithm>

namespace hvt::fake {

namespace {

constexpr int phoneStoryTick = 1;
constexpr int switchEveryTicks = 6;
constexpr qint64 positionEveryMs = 5 * 60'000; // a device still at one spot reports it again
constexpr int installEveryTicks = 12;
constexpr int usageEveryTicks = 15; // a minute at the default interval
constexpr int requestEveryTicks = 30;
constexpr int maxPendingRequests = 5;
constexpr int maxRunningApps = 3;

std::optional<QString> socketFamily(const DemoDevice &d)
{
    return d.familyId == QLatin1String(FamilyArea::demoFamilyId) ? std::nullopt : std::optional<QString>(d.familyId);
}

QStringList ids(const QList<RunningApp> &apps)
{
    QStringList out;
    for (const auto &a : apps)
        out.append(a.id);
    return out;
}

bool usesApps(const DemoDevice &d)
{
    return d.platform != DevicePlatform::ios && d.platform != DevicePlatform::samsungTv;
}

bool blocked(const DemoDevice &d, const QString &appId)
{
    return d.policy.apps.enabled && d.policy.apps.blockedApps.contains(appId);
}

} // namespace

Simulation::Simulation(FamilyArea &family, LiveChannel &live, QObject *parent)
    : QObject(parent)
    , m_family(family)
    , m_live(live)
    , m_day(dayKey(family.now().toLocalTime()))
{
    connect(&m_timer, &QTimer::timeout, this, &Simulation::tick);
    m_flood.setTimerType(Qt::PreciseTimer);
    connect(&m_flood, &QTimer::timeout, this, &Simulation::floodStep);
    for (const DemoDevice &d : family.devices())
        m_lastRunning.insert(d.id, ids(d.status.runningApps));
}

void Simulation::start(int intervalMs)
{
    m_timer.start(intervalMs);
}

void Simulation::tick()
{
    ++m_ticks;
    startNewDayIfDue();
    if (m_ticks == phoneStoryTick)
        phoneLosesAccessibility();
    bool listChanged = false;
    followSleep();
    if (m_ticks % installEveryTicks == 0) {
        toggleLaptopApp();
        listChanged = true;
    }
    if (m_ticks % switchEveryTicks == 0)
        switchApps();
    if (m_ticks % usageEveryTicks == 0)
        countUsage();
    reportStatuses(listChanged);
    reportPositions();
    if (m_ticks % requestEveryTicks == 0)
        childAsks();
}

void Simulation::startNewDayIfDue()
{
    const QString today = dayKey(m_family.now().toLocalTime());
    if (today == m_day)
        return;
    m_day = today;
    m_closedToday.clear();
    const Instant now(m_family.now());
    for (DemoDevice &d : m_family.devices())
        if (d.platform != DevicePlatform::samsungTv)
            beginDay(d, now);
}

void Simulation::reportStatuses(bool listChanged)
{
    const Instant now(m_family.now());
    for (DemoDevice &d : m_family.devices()) {
        if (d.status.connected != true)
            continue;
        noteParentClosings(d);
        d.status.lastSeen = now;
        followRules(d, now);
        m_lastRunning.insert(d.id, ids(d.status.runningApps));
        m_live.pushStatus(d.id, d.status.toJson(), listChanged, socketFamily(d));
    }
}

// An app that left the list since the simulation last set it was closed by a
// parent (the device reacts to the command); the child leaves it closed today.
void Simulation::noteParentClosings(const DemoDevice &device)
{
    const QStringList now = ids(device.status.runningApps);
    QStringList &closed = m_closedToday[device.id];
    for (const QString &id : m_lastRunning.value(device.id))
        if (!now.contains(id) && !closed.contains(id))
            closed.append(id);
}

// Each connected, unlocked child brings another installed app to the front;
// the oldest of more than three is closed.
void Simulation::switchApps()
{
    for (DemoDevice &d : m_family.devices()) {
        if (d.status.connected != true || !usesApps(d))
            continue;
        noteParentClosings(d);
        if (d.status.locked || d.status.installedApps.isEmpty())
            continue;
        const QStringList running = ids(d.status.runningApps);
        const QStringList closed = m_closedToday.value(d.id);
        QList<RunningApp> candidates;
        // A child opens games and programs, not the runtimes and drivers installed beside them.
        for (const RunningApp &a : d.status.installedApps)
            if (!running.contains(a.id) && !closed.contains(a.id) && !blocked(d, a.id)
                && !looksLikeSystemComponent(a.name, a.process))
                candidates.append(a);
        if (candidates.isEmpty())
            continue;
        d.status.runningApps.prepend(candidates.at(int(m_random.bounded(quint32(candidates.size())))));
        while (d.status.runningApps.size() > maxRunningApps)
            d.status.runningApps.removeLast();
        m_lastRunning.insert(d.id, ids(d.status.runningApps));
    }
}

// A minute of use for every connected, unlocked device, counted for the app in front.
void Simulation::countUsage()
{
    const Instant now(m_family.now());
    for (DemoDevice &d : m_family.devices()) {
        if (d.status.connected != true || !usesApps(d) || !d.status.todayMin || d.status.locked)
            continue;
        useMinute(d, now);
    }
}

// A device that sleeps wakes and goes to sleep in the hours its day says: it
// is last seen as it fell asleep, and the service tells the parents once.
void Simulation::followSleep()
{
    const Instant now(m_family.now());
    for (DemoDevice &d : m_family.devices()) {
        if (d.awakeHours.isEmpty())
            continue;
        const bool awake = awakeAt(d, now);
        if (awake == (d.status.connected == true))
            continue;
        d.status.connected = awake;
        d.status.lastSeen = awake ? now : fellAsleep(d, now);
        if (awake) // it applies the rules saved while it slept before the child sits down
            followRules(d, now);
        else
            m_live.pushStatus(d.id, d.status.toJson(), true, socketFamily(d));
    }
}

// The devices that report their position send where their day has them: a
// new stop or fix at once, the same stay every few minutes, and what they
// sent last before they went to sleep.
void Simulation::reportPositions()
{
    const Instant now(m_family.now());
    for (DemoDevice &d : m_family.devices()) {
        if (!d.location)
            continue;
        const std::optional<Json> position = latestPosition(d, now);
        if (!position || *position == *d.location)
            continue;
        const auto until = [](const Json &p) { return Instant::parse(json::text(p, "until")); };
        const auto was = until(*d.location);
        const bool sameStay = json::text(*position, "at") == json::text(*d.location, "at")
            && position->value("lat", 0.0) == d.location->value("lat", 0.0)
            && position->value("lon", 0.0) == d.location->value("lon", 0.0);
        if (sameStay && d.status.connected == true && was
            && until(*position)->msecsSinceEpoch() - was->msecsSinceEpoch() < positionEveryMs)
            continue;
        d.location = position;
        m_live.push(
            Json { { "t", "location" }, { "deviceId", json::str(d.id) }, { "location", *position } }, socketFamily(d));
    }
}

void Simulation::toggleLaptopApp()
{
    DemoDevice *pc = m_family.device(QStringLiteral("dev-an-pc"));
    if (!pc)
        return;
    noteParentClosings(*pc);
    auto &apps = pc->status.installedApps;
    const QString id = QStringLiteral("scratch");
    const auto before = apps.size();
    apps.removeIf([&](const RunningApp &a) { return a.id == id; });
    if (apps.size() == before)
        apps.append(RunningApp { id, QStringLiteral("Scratch"), QStringLiteral("Scratch 3.exe") });
    else // an app that is gone no longer runs
        pc->status.runningApps.removeIf([&](const RunningApp &a) { return a.id == id; });
    pc->status.installedSig = installedSignature(apps);
    m_lastRunning.insert(pc->id, ids(pc->status.runningApps));
}

// Soon after the start, Android turns the phone's Accessibility service off
// (as it does after an update from an APK file): the dashboard shows the lost
// permission until the parent reminds the child to turn it back on.
void Simulation::phoneLosesAccessibility()
{
    DemoDevice *phone = m_family.device(QStringLiteral("dev-an-phone"));
    if (!phone)
        return;
    phone->status.perms.insert(QStringLiteral("accessibility"), false);
    if (!phone->status.warnings.contains(QStringLiteral("accessibilityOff")))
        phone->status.warnings.append(QStringLiteral("accessibilityOff"));
}

// The children wait for an answer once a few requests are open: the service
// keeps every request until a parent answers it, as the parents' apps count them.
void Simulation::childAsks()
{
    Json &pending = m_family.pendingRequests();
    if (pending.size() >= size_t(maxPendingRequests))
        return;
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
    pending.insert(pending.begin(), request);
    m_live.push(Json { { "t", "request" }, { "request", request } });
}

void Simulation::startFlood(int perSecond, int seconds)
{
    m_floodRate = std::max(1, perSecond);
    m_floodTotal = std::max(0, perSecond) * std::max(0, seconds);
    m_floodSent = 0;
    m_floodClock.start();
    // Often enough that reports leave evenly, not in bursts.
    m_flood.start(std::clamp(1000 / m_floodRate, 1, 10));
}

void Simulation::stopFlood()
{
    if (!m_flood.isActive())
        return;
    m_flood.stop();
    Q_EMIT floodFinished(m_floodSent);
}

// Catches up with the schedule, so a late timer does not lower the rate.
void Simulation::floodStep()
{
    const qint64 due = std::min<qint64>(m_floodTotal, m_floodClock.elapsed() * m_floodRate / 1000);
    while (m_floodSent < due && !m_family.devices().isEmpty())
        floodOne();
    if (m_floodSent >= m_floodTotal || m_family.devices().isEmpty())
        stopFlood();
}

// The next device reports: the app in front changes and its minutes move by
// one, up on one round and back on the next, so every report differs from the
// one before and the figures stay where they were.
void Simulation::floodOne()
{
    QList<DemoDevice> &devices = m_family.devices();
    const qsizetype index = m_floodNext % devices.size();
    const bool up = (m_floodNext / devices.size()) % 2 == 0;
    ++m_floodNext;
    DemoDevice &d = devices[index];
    noteParentClosings(d);
    const Instant now(m_family.now());
    d.status.lastSeen = now;
    d.status.connected = true;
    if (d.status.todayMin)
        d.status.todayMin = std::max(0, *d.status.todayMin + (up ? 1 : -1));
    if (d.status.runningApps.size() > 1)
        d.status.runningApps.move(0, d.status.runningApps.size() - 1);
    followRules(d, now);
    m_lastRunning.insert(d.id, ids(d.status.runningApps));
    m_live.pushStatus(d.id, d.status.toJson(), false, socketFamily(d));
    ++m_floodSent;
}

} // namespace hvt::fake
