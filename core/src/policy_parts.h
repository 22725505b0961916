#pragma once

// The rule records a policy is made of. Their JSON is what the child devices
// enforce, so key order and defaults are part of a shared format.

#include "catalog.h"
#include "models.h"

#include <QDateTime>
#include <QHashFunctions>

#include <compare>
#include <functional>
#include <set>

namespace hvt {

// Minutes since midnight; "HH:MM" on the wire.
struct TimeOfDayMin {
    int minutes = 0;

    // "7:05" or "07:05"; anything else (24:00, 12:60, 1:2:3, "") is a FormatError.
    static TimeOfDayMin parse(const QString &text);
    // From the date-time's own fields: local time gives the local time of day.
    static TimeOfDayMin of(const QDateTime &dateTime);
    QString toString() const;

    auto operator<=>(const TimeOfDayMin &) const = default;
};

// When an app or site is allowed. Days are kept sorted, so equality and the
// hash do not depend on the order a peer listed them in.
struct AppWindow {
    std::set<int> days; // 1 = Monday … 7 = Sunday
    TimeOfDayMin start;
    TimeOfDayMin end;

    static AppWindow fromJson(const Json &value);
    Json toJson() const;
    template <class Edit> [[nodiscard]] AppWindow copyWith(Edit &&edit) const
    {
        AppWindow copy = *this;
        edit(copy);
        return copy;
    }

    bool operator==(const AppWindow &) const = default;
};

// A recurring block. An end before the start runs past midnight; the part
// after midnight belongs to the day on which the block began.
struct Schedule {
    QString id;
    QString label;
    std::set<int> days; // not range-checked: kept as the peer sent them
    TimeOfDayMin start;
    TimeOfDayMin end;
    ScheduleAction action = ScheduleAction::lock;
    bool enabled = true;

    // A start or end that is not a time of day is a FormatError.
    static Schedule fromJson(const Json &value);
    Json toJson() const;
    template <class Edit> [[nodiscard]] Schedule copyWith(Edit &&edit) const
    {
        Schedule copy = *this;
        edit(copy);
        return copy;
    }

    // `t` is read by its own calendar fields (pass local time).
    bool isActiveAt(const QDateTime &t) const;
    // 1 to 1440; ignores days, start and enabled.
    int minutesUntilEnd(const QDateTime &t) const;

    bool operator==(const Schedule &) const = default;
};

struct WebFilter {
    bool enabled = false;
    WebFilterLevel level = WebFilterLevel::moderate;
    TextSet customCategories;
    QStringList blockList;
    QStringList allowList;
    bool forceSafeSearch = true;
    bool blockOtherBrowsers = true;
    IntMap siteLimits;
    WindowMap siteWindows;
    bool allowOnly = false;
    bool youtubeStrict = false;
    bool blockShorts = false;
    bool blockFbVideo = false;
    bool blockZaloMedia = false;
    QStringList youtubeChannels;
    bool youtubeChannelsAllowOnly = false;

    static WebFilter fromJson(const Json &value);
    Json toJson() const;
    template <class Edit> [[nodiscard]] WebFilter copyWith(Edit &&edit) const
    {
        WebFilter copy = *this;
        edit(copy);
        return copy;
    }

    // Keys of siteWindows, then the keys of siteLimits not already listed.
    QStringList timedSites() const;

    bool operator==(const WebFilter &) const = default;
};

struct AppFilter {
    bool enabled = false;
    TextSet blockedApps;
    QList<KnownApp> customApps;

    // "customApps" must be a list of objects; anything else is a TypeError.
    static AppFilter fromJson(const Json &value);
    Json toJson() const;
    template <class Edit> [[nodiscard]] AppFilter copyWith(Edit &&edit) const
    {
        AppFilter copy = *this;
        edit(copy);
        return copy;
    }

    bool operator==(const AppFilter &) const = default;
};

// Blocking of new app installs, with a short window in which installs pass.
struct InstallRule {
    bool block = false;
    std::optional<Instant> since;
    std::optional<Instant> allowFrom;
    std::optional<Instant> allowUntil;
    TextSet allowApps;

    static InstallRule fromJson(const Json &value);
    Json toJson() const;

    bool allowedAt(const Instant &t) const;
    [[nodiscard]] InstallRule approve(const QString &appId) const;
    // Installs pass for 30 minutes from `now`.
    [[nodiscard]] InstallRule allowFor(const Instant &now) const;
    [[nodiscard]] InstallRule endAllow(const Instant &now) const;
    // Switching off forgets the approvals; switching on ends any install window.
    [[nodiscard]] InstallRule withBlock(bool on, const Instant &now) const;

    bool operator==(const InstallRule &) const = default;
};

struct QuickBlock {
    bool noInternet = false;
    bool noGames = false;
    std::optional<Instant> until;

    // No quick block unless the object sets a flag.
    static std::optional<QuickBlock> fromJson(const Json &value);
    Json toJson() const;

    bool activeAt(const Instant &t) const;

    bool operator==(const QuickBlock &) const = default;
};

struct ScreenshotSettings {
    bool enabled = false;
    int intervalSec = 300;
    int retentionDays = 7; // 1 to 7 after reading

    static ScreenshotSettings fromJson(const Json &value);
    Json toJson() const;

    bool operator==(const ScreenshotSettings &) const = default;
};

size_t qHash(const AppWindow &window, size_t seed = 0) noexcept;

} // namespace hvt

template <> struct std::hash<hvt::AppWindow> {
    size_t operator()(const hvt::AppWindow &window) const noexcept { return hvt::qHash(window); }
};
