#include "policy_parts.h"

#include <QHash>

#include <algorithm>

namespace hvt {

namespace {

constexpr int MinutesPerDay = 24 * 60;
constexpr qint64 InstallWindowSecs = 30 * 60;

[[noreturn]] void badTime(const QString &text)
{
    throw FormatError(json::toStd(QStringLiteral("Giờ không hợp lệ: ") + text));
}

TimeOfDayMin timeOr00(const Json &object, const char *key)
{
    const auto text = json::optText(object, key);
    return text ? TimeOfDayMin::parse(*text) : TimeOfDayMin {};
}

Json daysJson(const std::set<int> &set)
{
    Json out = Json::array();
    for (int d : set)
        out.push_back(d);
    return out;
}

} // namespace

// --- TimeOfDayMin ---

TimeOfDayMin TimeOfDayMin::parse(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 2)
        badTime(text);
    const auto hour = wire::parseWhole(parts[0]);
    const auto minute = wire::parseWhole(parts[1]);
    if (!hour || !minute || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59)
        badTime(text);
    return TimeOfDayMin { *hour * 60 + *minute };
}

TimeOfDayMin TimeOfDayMin::of(const QDateTime &dateTime)
{
    const QTime t = dateTime.time();
    return TimeOfDayMin { t.hour() * 60 + t.minute() };
}

QString TimeOfDayMin::toString() const
{
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// --- AppWindow ---

AppWindow AppWindow::fromJson(const Json &value)
{
    AppWindow w;
    if (!value.is_object())
        return w;
    for (int d : json::wholeList(value, "days"))
        if (d >= 1 && d <= 7)
            w.days.insert(d);
    w.start = timeOr00(value, "start");
    w.end = timeOr00(value, "end");
    return w;
}

Json AppWindow::toJson() const
{
    Json out = Json::object();
    out["days"] = daysJson(days);
    out["start"] = json::str(start.toString());
    out["end"] = json::str(end.toString());
    return out;
}

size_t qHash(const AppWindow &window, size_t seed) noexcept
{
    return qHashMulti(
        seed, window.start.minutes, window.end.minutes, qHashRangeCommutative(window.days.begin(), window.days.end()));
}

// --- Schedule ---

Schedule Schedule::fromJson(const Json &value)
{
    Schedule s;
    if (!value.is_object())
        return s;
    s.id = json::text(value, "id");
    s.label = json::text(value, "label");
    for (int d : json::wholeList(value, "days"))
        s.days.insert(d);
    s.start = timeOr00(value, "start");
    s.end = timeOr00(value, "end");
    s.action = enumFromJson<ScheduleAction>(json::member(value, "action"));
    s.enabled = json::flag(value, "enabled", true);
    return s;
}

Json Schedule::toJson() const
{
    Json out = Json::object();
    out["id"] = json::str(id);
    out["label"] = json::str(label);
    out["days"] = daysJson(days);
    out["start"] = json::str(start.toString());
    out["end"] = json::str(end.toString());
    out["action"] = wireName(action);
    out["enabled"] = enabled;
    return out;
}

bool Schedule::isActiveAt(const QDateTime &t) const
{
    if (!enabled || start == end)
        return false;
    const TimeOfDayMin now = TimeOfDayMin::of(t);
    const int wd = t.date().dayOfWeek();
    if (start < end)
        return days.contains(wd) && start <= now && now < end;
    if (now >= start)
        return days.contains(wd);
    if (now < end)
        return days.contains(wd == 1 ? 7 : wd - 1);
    return false;
}

int Schedule::minutesUntilEnd(const QDateTime &t) const
{
    const int diff = end.minutes - TimeOfDayMin::of(t).minutes;
    return diff <= 0 ? diff + MinutesPerDay : diff;
}

// --- WebFilter ---

WebFilter WebFilter::fromJson(const Json &value)
{
    WebFilter f;
    if (!value.is_object())
        return f;
    f.enabled = json::flag(value, "enabled", false);
    f.level = enumFromJson<WebFilterLevel>(json::member(value, "level"));
    f.customCategories = wire::textSet(json::member(value, "customCategories"));
    f.blockList = json::strings(json::member(value, "blockList"));
    f.allowList = json::strings(json::member(value, "allowList"));
    f.forceSafeSearch = json::flag(value, "forceSafeSearch", true);
    f.blockOtherBrowsers = json::flag(value, "blockOtherBrowsers", true);
    f.siteLimits = json::intMap(json::member(value, "siteLimits"));
    f.siteWindows = wire::readWindowMap(json::member(value, "siteWindows"));
    f.allowOnly = json::flag(value, "allowOnly", false);
    f.youtubeStrict = json::flag(value, "youtubeStrict", false);
    f.blockShorts = json::flag(value, "blockShorts", false);
    f.blockFbVideo = json::flag(value, "blockFbVideo", false);
    f.blockZaloMedia = json::flag(value, "blockZaloMedia", false);
    f.youtubeChannels = json::strings(json::member(value, "youtubeChannels"));
    f.youtubeChannelsAllowOnly = json::flag(value, "youtubeChannelsAllowOnly", false);
    return f;
}

Json WebFilter::toJson() const
{
    Json out = Json::object();
    out["enabled"] = enabled;
    out["level"] = wireName(level);
    out["customCategories"] = json::sortedStrings(customCategories);
    out["blockList"] = json::strings(blockList);
    out["allowList"] = json::strings(allowList);
    out["forceSafeSearch"] = forceSafeSearch;
    out["blockOtherBrowsers"] = blockOtherBrowsers;
    if (!siteLimits.isEmpty())
        out["siteLimits"] = json::intMap(siteLimits);
    if (!siteWindows.isEmpty())
        out["siteWindows"] = wire::windowMapToJson(siteWindows);
    const std::pair<const char *, bool> switches[] = {
        { "allowOnly", allowOnly },
        { "youtubeStrict", youtubeStrict },
        { "blockShorts", blockShorts },
        { "blockFbVideo", blockFbVideo },
        { "blockZaloMedia", blockZaloMedia },
    };
    for (const auto &[key, on] : switches)
        if (on)
            out[key] = true;
    if (!youtubeChannels.isEmpty())
        out["youtubeChannels"] = json::strings(youtubeChannels);
    if (youtubeChannelsAllowOnly)
        out["youtubeChannelsAllowOnly"] = true;
    return out;
}

QStringList WebFilter::timedSites() const
{
    QStringList out;
    for (const auto &[site, windows] : siteWindows)
        out.append(site);
    for (const auto &[site, minutes] : siteLimits)
        if (!siteWindows.contains(site))
            out.append(site);
    return out;
}

// --- AppFilter ---

AppFilter AppFilter::fromJson(const Json &value)
{
    AppFilter f;
    if (!value.is_object())
        return f;
    f.enabled = json::flag(value, "enabled", false);
    f.blockedApps = wire::textSet(json::member(value, "blockedApps"));
    if (const Json *apps = json::member(value, "customApps")) {
        if (!apps->is_array())
            throw TypeError("\"customApps\" is not a list");
        for (const auto &e : *apps) {
            if (!e.is_object())
                throw TypeError("\"customApps\" holds a value that is not an app");
            f.customApps.append(KnownApp::fromJson(e));
        }
    }
    return f;
}

Json AppFilter::toJson() const
{
    Json out = Json::object();
    out["enabled"] = enabled;
    out["blockedApps"] = json::sortedStrings(blockedApps);
    out["customApps"] = wire::recordsToJson(customApps);
    return out;
}

// --- InstallRule ---

InstallRule InstallRule::fromJson(const Json &value)
{
    InstallRule r;
    if (!value.is_object())
        return r;
    r.block = json::flag(value, "block", false);
    r.since = wire::optInstant(value, "since");
    r.allowFrom = wire::optInstant(value, "allowFrom");
    r.allowUntil = wire::optInstant(value, "allowUntil");
    if (const Json *apps = json::member(value, "allowApps")) {
        if (!apps->is_array())
            throw TypeError("\"allowApps\" is not a list");
        for (const auto &e : *apps)
            if (e.is_string() && !e.get_ref<const std::string &>().empty())
                r.allowApps.insert(json::toQString(e.get_ref<const std::string &>()));
    }
    return r;
}

Json InstallRule::toJson() const
{
    Json out = Json::object();
    out["block"] = block;
    if (since)
        out["since"] = json::str(since->toIso());
    if (allowFrom)
        out["allowFrom"] = json::str(allowFrom->toIso());
    if (allowUntil)
        out["allowUntil"] = json::str(allowUntil->toIso());
    if (!allowApps.empty())
        out["allowApps"] = json::sortedStrings(allowApps);
    return out;
}

bool InstallRule::allowedAt(const Instant &t) const
{
    return allowUntil && t < *allowUntil;
}

InstallRule InstallRule::approve(const QString &appId) const
{
    InstallRule r = *this;
    r.allowApps.insert(appId);
    return r;
}

InstallRule InstallRule::allowFor(const Instant &now) const
{
    InstallRule r = *this;
    r.allowFrom = now.toUtcInstant();
    r.allowUntil = now.toUtcInstant().addSecs(InstallWindowSecs);
    return r;
}

InstallRule InstallRule::endAllow(const Instant &now) const
{
    InstallRule r = *this;
    if (allowUntil && *allowUntil > now)
        r.allowUntil = now.toUtcInstant();
    return r;
}

InstallRule InstallRule::withBlock(bool on, const Instant &now) const
{
    if (!on)
        return InstallRule {};
    InstallRule r;
    r.block = true;
    r.since = block ? since : std::optional<Instant>(now.toUtcInstant());
    r.allowApps = allowApps;
    return r;
}

// --- QuickBlock ---

std::optional<QuickBlock> QuickBlock::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    QuickBlock q;
    q.noInternet = json::flag(value, "noInternet", false);
    q.noGames = json::flag(value, "noGames", false);
    q.until = wire::optInstant(value, "until");
    if (!q.noInternet && !q.noGames)
        return std::nullopt;
    return q;
}

Json QuickBlock::toJson() const
{
    Json out = Json::object();
    out["noInternet"] = noInternet;
    out["noGames"] = noGames;
    if (until)
        out["until"] = json::str(until->toIso());
    return out;
}

bool QuickBlock::activeAt(const Instant &t) const
{
    if (!noInternet && !noGames)
        return false;
    return !until || t < *until;
}

// --- ScreenshotSettings ---

ScreenshotSettings ScreenshotSettings::fromJson(const Json &value)
{
    ScreenshotSettings s;
    if (!value.is_object())
        return s;
    s.enabled = json::flag(value, "enabled", false);
    s.intervalSec = json::whole(value, "intervalSec", 300);
    s.retentionDays = std::clamp(json::whole(value, "retentionDays", 7), 1, 7);
    return s;
}

Json ScreenshotSettings::toJson() const
{
    Json out = Json::object();
    out["enabled"] = enabled;
    out["intervalSec"] = intervalSec;
    out["retentionDays"] = retentionDays;
    return out;
}

} // namespace hvt
