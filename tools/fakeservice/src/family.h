#pragma once

#include "day_use.h"
#include "demo_places.h"
#include "device_status.h"
#include "json_support.h"
#include "policy.h"

#include <QDateTime>
#include <QList>

#include <functional>
#include <optional>

namespace hvt::fake {

class Router;

// One device of the stand-in's family, kept as the core records so that what
// the service sends always reads back with the application's own readers.
struct DemoDevice {
    QString id;
    QString name;
    QString childName;
    DevicePlatform platform = DevicePlatform::windows;
    Policy policy;
    DeviceStatus status;
    QString familyId;
    std::optional<Json> location;
    bool viewOnly = false; // for a device of a shared family
    std::optional<QString> sharedBy;
    // When the pause in the status began: a parent's "resume" (the policy's
    // pauseEnd) ends only a pause that began before it.
    std::optional<Instant> pausedAt;
    // The apps the child uses day after day, which its days are made of.
    QStringList usualApps;
    // The minutes of the local day it is awake in, as [from, to) pairs (a
    // computer that sleeps while its owner is at school or in bed); none: it
    // never sleeps, and its connection alone says whether it is online.
    QList<std::pair<int, int>> awakeHours;
    // Where it is through its days (demo_places.h): its position reports follow them.
    DayPlaces places;
    // Today's use so far (day_use.h): the status's figures of the day are its sums.
    DayUse today;
};

// What a child agent does with its rules at `now`: ends a pause that ran out
// or that the parent ended, closes apps the app filter blocks, works out the
// minutes left today and whether (and why) the device is locked. iPhones and
// iPads report through Screen Time and are left as they are.
void followRules(DemoDevice &device, const Instant &now);

// The family document, the invitations and policy saves. The demo family has
// two children and four devices that between them show every state the home
// screen and the dashboard can show; tests may add shared families, and a
// benchmark may grow the family to hundreds of devices.
class FamilyArea {
public:
    using Clock = std::function<QDateTime()>;
    // Live messages the area wants sent: the message and the family whose
    // socket carries it (none: the owner's own family).
    using LiveSink = std::function<void(const Json &message, const std::optional<QString> &familyId)>;

    static constexpr const char *demoFamilyId = "fam-demo";

    explicit FamilyArea(Clock clock = [] { return QDateTime::currentDateTimeUtc(); });

    void registerRoutes(Router &router);
    void setLiveSink(LiveSink sink) { m_live = std::move(sink); }
    // The map-tile template the family document names (none: no "mapTiles").
    void setMapTiles(std::optional<QString> urlTemplate) { m_mapTiles = std::move(urlTemplate); }

    // GET /v1/family as the service answers it now.
    Json familyDocument() const;
    Json deviceEntry(const DemoDevice &device) const;

    QList<DemoDevice> &devices() { return m_devices; }
    DemoDevice *device(const QString &id);
    Json &pendingRequests() { return m_pendingRequests; }
    Json &invitations() { return m_invitations; }

    // Makes the own family `count` devices: the demo devices first, then
    // generated children with a laptop, a phone and now and then a tablet or a Mac.
    void setDeviceCount(int count);

    // A family whose owner shares it with the demo user, with one device of its own.
    void addSharedFamily(const QString &familyId, const QString &ownerName, bool viewOnly);
    const Json &shared() const { return m_shared; }
    Json &shared() { return m_shared; }

    QDateTime now() const { return m_clock(); }
    // Whether the family's TV cloud account is linked (the link page sets it).
    bool smartThingsLinked = false;

    // Tells every parent of the device's family about its new state.
    void announceDevice(const DemoDevice &device);
    // Sends a live message to the family's parents (none: the owner's own family).
    void pushLive(const Json &message, const std::optional<QString> &familyId = std::nullopt);
    // None for the owner's own family, else the device's family id.
    static std::optional<QString> liveFamilyOf(const DemoDevice &device);

private:
    void savePolicy(DemoDevice &device, const Json &body);

    Clock m_clock;
    QList<DemoDevice> m_devices;
    Json m_shared = Json::array();
    Json m_pendingRequests = Json::array();
    Json m_invitations = Json::array();
    LiveSink m_live;
    std::optional<QString> m_mapTiles;
};

// A stable signature of an installed-app list, as child agents announce it.
QString installedSignature(const QList<RunningApp> &apps);

} // namespace hvt::fake
