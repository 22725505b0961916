#include "policy.h"

#include <map>
#include <unordered_set>

namespace hvt {

namespace {

WeekdayLimits readWeekdayLimits(const Json *value)
{
    WeekdayLimits out;
    for (const auto &[key, minutes] : json::intMap(value))
        out.insert(wire::parseWhole(key).value_or(0), minutes);
    // Keys that are not days (and "0" itself) all collapse onto 0.
    out.remove(0);
    return out;
}

Json weekdayLimitsJson(const WeekdayLimits &limits)
{
    Json out = Json::object();
    for (const auto &[day, minutes] : limits)
        out[std::to_string(day)] = minutes;
    return out;
}

QList<Schedule> readSchedules(const Json *value)
{
    QList<Schedule> out;
    if (!value)
        return out;
    if (!value->is_array())
        throw TypeError("\"schedules\" is not a list");
    for (const auto &e : *value) {
        if (!e.is_object())
            throw TypeError("\"schedules\" holds a value that is not a schedule");
        out.append(Schedule::fromJson(e));
    }
    return out;
}

} // namespace

Policy Policy::fromJson(const Json &value)
{
    Policy p;
    if (!value.is_object())
        return p;
    p.dailyLimitMin = json::optWhole(value, "dailyLimitMin");
    p.bonusMin = json::whole(value, "bonusMin", 0);
    p.bonusDate = json::optText(value, "bonusDate");
    p.lockedNow = json::flag(value, "lockedNow", false);
    p.lockedUntil = wire::optInstant(value, "lockedUntil");
    p.unlockUntil = wire::optInstant(value, "unlockUntil");
    p.apps = AppFilter::fromJson(wire::field(value, "apps"));
    p.web = WebFilter::fromJson(wire::field(value, "web"));
    p.appLimits = json::intMap(json::member(value, "appLimits"));
    p.appWindows = wire::readWindowMap(json::member(value, "appWindows"));
    p.schedules = readSchedules(json::member(value, "schedules"));
    p.screenshots = ScreenshotSettings::fromJson(wire::field(value, "screenshots"));
    p.weeklyLimitsMin = readWeekdayLimits(json::member(value, "weeklyLimitsMin"));
    if (const Json *hash = json::member(value, "pcPassword"); hash && hash->is_object())
        p.pcPassword = PasswordHash::fromJson(*hash);
    p.language = json::optText(value, "language");
    if (const Json *location = json::member(value, "location"); location && location->is_object())
        p.locationEnabled = json::flag(*location, "enabled", true);
    if (const Json *notify = json::member(value, "notify"); notify && notify->is_object()) {
        p.notifyPowerOn = json::flag(*notify, "powerOn", false);
        p.notifyPowerOff = json::flag(*notify, "powerOff", false);
    }
    if (const Json *ios = json::member(value, "ios"); ios && ios->is_object())
        p.ios = *ios;
    p.pauseEnd = wire::optInstant(value, "pauseEnd");
    p.quickBlock = QuickBlock::fromJson(wire::field(value, "quickBlock"));
    p.internetOkUntil = wire::optInstant(value, "internetOkUntil");
    p.gamesOkUntil = wire::optInstant(value, "gamesOkUntil");
    p.install = InstallRule::fromJson(wire::field(value, "install"));
    return p;
}

Json Policy::toJson() const
{
    Json out = Json::object();
    out["dailyLimitMin"] = json::optInt(dailyLimitMin);
    out["bonusMin"] = bonusMin;
    out["bonusDate"] = json::optStr(bonusDate);
    out["lockedNow"] = lockedNow;
    if (lockedUntil)
        out["lockedUntil"] = json::str(lockedUntil->toIso());
    if (unlockUntil)
        out["unlockUntil"] = json::str(unlockUntil->toIso());
    out["apps"] = apps.toJson();
    out["web"] = web.toJson();
    out["appLimits"] = json::intMap(appLimits);
    if (!appWindows.isEmpty())
        out["appWindows"] = wire::windowMapToJson(appWindows);
    out["schedules"] = wire::recordsToJson(schedules);
    out["screenshots"] = screenshots.toJson();
    out["weeklyLimitsMin"] = weekdayLimitsJson(weeklyLimitsMin);
    out["pcPassword"] = pcPassword ? pcPassword->toJson() : Json(nullptr);
    if (language)
        out["language"] = json::str(*language);
    out["location"] = Json { { "enabled", locationEnabled } };
    out["notify"] = Json { { "powerOn", notifyPowerOn }, { "powerOff", notifyPowerOff } };
    if (ios)
        out["ios"] = *ios;
    if (pauseEnd)
        out["pauseEnd"] = json::str(pauseEnd->toIso());
    if (quickBlock)
        out["quickBlock"] = quickBlock->toJson();
    if (internetOkUntil)
        out["internetOkUntil"] = json::str(internetOkUntil->toIso());
    if (gamesOkUntil)
        out["gamesOkUntil"] = json::str(gamesOkUntil->toIso());
    out["install"] = install.toJson();
    return out;
}

namespace {

const Json *memberOf(const Json *object, const std::string &key)
{
    if (!object || !object->is_object())
        return nullptr;
    const auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

bool isContainer(const Json &value)
{
    return value.is_object() || value.is_array();
}

Json emptyLike(const Json &value)
{
    return value.is_object() ? Json::object() : Json::array();
}

Json merged(const Json *base, const Json &edited, const Json *onto);

std::optional<std::string> entryId(const Json &entry)
{
    const Json *id = memberOf(&entry, "id");
    if (!id || !id->is_string())
        return std::nullopt;
    return id->get<std::string>();
}

// The list's entries by their "id"; none unless every entry has one of its own.
std::optional<std::map<std::string, const Json *>> entriesById(const Json &list)
{
    std::map<std::string, const Json *> out;
    for (const Json &entry : list) {
        const std::optional<std::string> id = entryId(entry);
        if (!id || !out.emplace(*id, &entry).second)
            return std::nullopt;
    }
    return out;
}

// Records with ids (schedules, custom apps) are matched by id, so an edited
// record is merged with the server's copy of it; anything else by value.
// The server's order is kept, and what the edit added follows it.
Json mergedList(const Json &base, const Json &edited, const Json &onto)
{
    Json out = Json::array();
    const auto baseIds = entriesById(base);
    const auto editedIds = entriesById(edited);
    const auto ontoIds = entriesById(onto);
    if (baseIds && editedIds && ontoIds) {
        for (const Json &entry : onto) {
            const std::string id = *entryId(entry);
            const auto was = baseIds->find(id);
            const auto mine = editedIds->find(id);
            if (mine != editedIds->end())
                out.push_back(merged(was == baseIds->end() ? nullptr : was->second, *mine->second, &entry));
            else if (was == baseIds->end())
                out.push_back(entry); // the server's own, which the edit never saw
        }
        for (const Json &entry : edited) {
            const std::string id = *entryId(entry);
            if (ontoIds->count(id))
                continue;
            // Added by the edit, or changed by it after the server dropped it.
            const auto was = baseIds->find(id);
            if (was == baseIds->end() || *was->second != entry)
                out.push_back(entry);
        }
        return out;
    }
    const std::unordered_set<Json> before(base.begin(), base.end());
    const std::unordered_set<Json> after(edited.begin(), edited.end());
    std::unordered_set<Json> kept;
    for (const Json &entry : onto) {
        if (before.count(entry) && !after.count(entry))
            continue; // the edit took it out
        out.push_back(entry);
        kept.insert(entry);
    }
    for (const Json &entry : edited)
        if (!before.count(entry) && kept.insert(entry).second)
            out.push_back(entry);
    return out;
}

Json mergedObject(const Json &base, const Json &edited, const Json &onto)
{
    Json out = onto;
    for (auto it = base.begin(); it != base.end(); ++it) {
        if (edited.contains(it.key()))
            continue;
        // The edit took the member out, or emptied a map or a list that is
        // written only while it holds something: what the server added stays.
        const Json *now = memberOf(&onto, it.key());
        if (now && isContainer(*it) && now->type() == it->type()) {
            Json rest = merged(&*it, emptyLike(*it), now);
            if (!rest.empty()) {
                out[it.key()] = std::move(rest);
                continue;
            }
        }
        out.erase(it.key());
    }
    for (auto it = edited.begin(); it != edited.end(); ++it) {
        const Json *was = memberOf(&base, it.key());
        if (was && *was == it.value())
            continue; // not changed: `onto` keeps its own, or none
        out[it.key()] = merged(was, it.value(), memberOf(&onto, it.key()));
    }
    return out;
}

// `edited`, made from `base`, made again on `onto`; `base` and `onto` may
// lack the value, which for a map or a list means an empty one.
Json merged(const Json *base, const Json &edited, const Json *onto)
{
    const Json empty = emptyLike(edited);
    if (!onto) {
        if (!base || !isContainer(edited) || base->type() != edited.type())
            return edited;
        onto = &empty;
    }
    if (base && *base == edited)
        return *onto;
    if (base && *base == *onto)
        return edited;
    if (!isContainer(edited) || onto->type() != edited.type() || (base && base->type() != edited.type()))
        return edited;
    const Json &from = base ? *base : empty;
    return edited.is_object() ? mergedObject(from, edited, *onto) : mergedList(from, edited, *onto);
}

} // namespace

Policy Policy::rebased(const Policy &base, const Policy &onto) const
{
    const Json from = base.toJson();
    const Json on = onto.toJson();
    return fromJson(merged(&from, toJson(), &on));
}

std::optional<int> Policy::limitFor(const QDateTime &day) const
{
    if (const int *minutes = weeklyLimitsMin.find(day.date().dayOfWeek()))
        return *minutes;
    return dailyLimitMin;
}

bool Policy::unlockedAt(const Instant &t) const
{
    return unlockUntil && t < *unlockUntil;
}

bool Policy::parentLockAt(const Instant &t) const
{
    if (unlockedAt(t))
        return false;
    if (lockedNow)
        return true;
    return lockedUntil && t < *lockedUntil;
}

} // namespace hvt
