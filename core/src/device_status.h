#pragma once

// What a child device last reported about itself. Agents of every age send it,
// so the reader takes what it understands and skips unknown shapes inside lists
// and part records; only wrong-typed scalars and lists fail the read.

#include "models.h"

#include <QHashFunctions>

#include <functional>
#include <span>

namespace hvt {

struct RunningApp {
    QString id;
    QString name;
    QString process;

    static RunningApp fromJson(const Json &value);
    Json toJson() const;

    // The device matched the app to the catalogue (its id is not just the process name).
    bool known() const;
    bool isSystemComponent() const;

    bool operator==(const RunningApp &) const = default;
};

// A period in which the agent did not run.
struct AgentGap {
    Instant from; // the epoch when missing or unreadable
    Instant to;

    static AgentGap fromJson(const Json &value);
    Json toJson() const;

    bool operator==(const AgentGap &) const = default;
};

struct IosProtection {
    bool screenTime = false; // each flag is true only for JSON true
    std::optional<QString> auth;
    bool removalBlocked = false;
    bool passcodeDone = false;

    static IosProtection fromJson(const Json &value);
    Json toJson() const;

    bool childAccount() const;
    bool parentGuarded() const;
    // `protected` on the wire side; the word is reserved here.
    bool isProtected() const;

    bool operator==(const IosProtection &) const = default;
};

struct IosGroup {
    QString id;
    QString name;

    bool operator==(const IosGroup &) const = default;
};

// Screen Time totals of one day.
struct IosUsage {
    QString day;
    std::optional<int> total;
    IntMap groups; // group id to minutes

    static IosUsage fromJson(const Json &value);
    Json toJson() const;

    bool suspect() const;

    bool operator==(const IosUsage &) const = default;
};

// An app install that the agent blocked.
struct InstallAttempt {
    QString name; // falls back to the id when the agent sent no name
    std::optional<QString> id;
    std::optional<Instant> at;

    static InstallAttempt fromJson(const Json &value);
    Json toJson() const;

    bool operator==(const InstallAttempt &) const = default;
};

// The child app's self-update state.
struct ChildUpdateState {
    QString state;
    std::optional<QString> req;
    std::optional<QString> version;
    std::optional<QString> err;
    std::optional<Instant> at;

    static ChildUpdateState fromJson(const Json &value);
    Json toJson() const;

    bool operator==(const ChildUpdateState &) const = default;
};

struct DeviceStatus {
    std::optional<Instant> lastSeen;
    bool locked = false;
    std::optional<QString> lockReason;
    std::optional<int> remainingMin;
    std::optional<QString> agentVersion;
    std::optional<QString> appVersion;
    std::optional<QString> appSource;
    std::optional<QString> lastCommandId;
    std::optional<Instant> pausedUntil;
    std::optional<int> todayMin;
    IntMap todayTopApps;
    QList<RunningApp> runningApps;
    std::optional<Instant> uiClosedAt;
    QStringList warnings;
    QList<RunningApp> installedApps;
    std::optional<QString> installedSig;
    std::optional<bool> inUse;
    std::optional<AgentGap> agentGap;
    QStringList features;
    std::optional<QString> power;
    std::optional<QString> error;
    std::optional<QString> model;
    std::optional<Instant> lastAutoOffAt;
    FlagMap hw;
    std::optional<IosProtection> iosProtect;
    QList<IosGroup> iosGroups;
    std::optional<IosUsage> iosUsage;
    std::optional<int> iosDiagAllApps; // "iosDiag" → "usage" → "allApps"
    std::optional<bool> connected;
    std::optional<QString> shotsState;
    std::optional<ChildUpdateState> upd;
    std::optional<QString> deviceModel;
    std::optional<QString> osVersion;
    FlagMap perms;
    std::optional<QString> formFactor;
    QList<InstallAttempt> installBlocked;

    // A non-object (null included) gives the empty status.
    static DeviceStatus fromJson(const Json &value);
    Json toJson() const;

    bool isLite() const;
    // A reduced agent offers only the features it lists; a full agent offers all.
    bool supports(const QString &feature) const;
    // Hardware the agent did not mention is assumed present.
    bool hasHardware(const QString &key) const;
    bool canBrowseFiles() const;
    QStringList missingPerms() const;
    // A live connection not reported down and a report under 12 minutes old.
    bool isOnline(const Instant &now) const;

    bool operator==(const DeviceStatus &) const = default;
};

// Screen Time sometimes reports one figure of six hours or more for every app
// or group; such a day is not to be believed.
bool iosUsageSuspect(std::span<const int> minutes);
bool iosUsageSuspect(const IntMap &minutesByKey);

size_t qHash(const AgentGap &gap, size_t seed = 0) noexcept;

} // namespace hvt

template <> struct std::hash<hvt::AgentGap> {
    size_t operator()(const hvt::AgentGap &gap) const noexcept { return hvt::qHash(gap); }
};
