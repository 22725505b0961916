#include "ios_rules.h"

#include <QRegularExpression>

#include <limits>

namespace hvt::ios {

namespace {

constexpr const char *switchKeys[] = { allowOnlyKey, denyInstallKey, noPrivateKey };
constexpr const char *ruleKeys[] = { "locked", "limitMin", "windows" };

const Json *memberOf(const Json &object, const char *key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The stash and group entries are only of use as objects.
Json objectOr(const Json *value)
{
    return value && value->is_object() ? *value : Json::object();
}

std::string key(const QString &text)
{
    return json::toStd(text);
}

bool isTrue(const Json *value)
{
    return value && value->is_boolean() && value->get<bool>();
}

Json withGroups(const Json &rules, Json groups)
{
    Json out = rules.is_object() ? rules : Json::object();
    out["groups"] = std::move(groups);
    return out;
}

// Off: what each group entry held of the three rule keys, with a value.
Json stashOf(const Json &rules)
{
    Json stash = Json::object();
    for (const char *k : switchKeys)
        if (isTrue(memberOf(rules, k)))
            stash[k] = true;
    Json groups = Json::object();
    const Json current = groupsOf(rules);
    for (const auto &[id, entry] : current.items()) {
        if (!entry.is_object())
            continue;
        Json kept = Json::object();
        for (const char *k : ruleKeys)
            if (const Json *v = memberOf(entry, k); v && !v->is_null())
                kept[k] = *v;
        groups[id] = kept;
    }
    stash["groups"] = groups;
    return stash;
}

Json switchedOff(const Json &rules)
{
    Json out = rules;
    for (const char *k : switchKeys)
        out[k] = false;
    Json groups = Json::object();
    const Json current = groupsOf(rules);
    for (const auto &[id, entry] : current.items()) {
        Json bare = objectOr(&entry);
        for (const char *k : ruleKeys)
            bare.erase(k);
        groups[id] = bare;
    }
    out["groups"] = groups;
    out["saved"] = stashOf(rules);
    return out;
}

bool stashHoldsRules(const Json &stash)
{
    for (const char *k : switchKeys)
        if (isTrue(memberOf(stash, k)))
            return true;
    const Json stashed = objectOr(memberOf(stash, "groups"));
    for (const auto &[id, entry] : stashed.items())
        if (entry.is_object() && !entry.empty())
            return true;
    return false;
}

Json switchedOn(const Json &rules, const QList<IosGroup> &reported)
{
    const Json *saved = memberOf(rules, "saved");
    Json out = rules;
    out.erase("saved");
    Json groups = groupsOf(rules);
    if (saved && saved->is_object() && stashHoldsRules(*saved)) {
        for (const char *k : switchKeys)
            out[k] = isTrue(memberOf(*saved, k));
        const Json stash = objectOr(memberOf(*saved, "groups"));
        for (const auto &[id, stashed] : stash.items()) {
            if (!stashed.is_object())
                continue;
            Json entry = objectOr(memberOf(groups, id.c_str()));
            for (const auto &[k, v] : stashed.items())
                entry[k] = v;
            groups[id] = entry;
        }
    } else {
        for (const IosGroup &g : reported) {
            Json entry = objectOr(memberOf(groups, key(g.id).c_str()));
            entry["locked"] = true;
            groups[key(g.id)] = entry;
        }
    }
    out["groups"] = groups;
    return out;
}

} // namespace

Json rulesOf(const Policy &policy)
{
    return policy.ios && policy.ios->is_object() ? *policy.ios : Json::object();
}

Policy withRules(const Policy &policy, Json rules)
{
    return policy.copyWith([&](Policy &p) { p.ios = std::move(rules); });
}

bool switchOn(const Json &rules, const char *key)
{
    return isTrue(memberOf(rules, key));
}

Json withSwitch(const Json &rules, const char *key, bool on)
{
    Json out = rules.is_object() ? rules : Json::object();
    out[key] = on;
    return out;
}

Json groupsOf(const Json &rules)
{
    return objectOr(memberOf(rules, "groups"));
}

Json groupRule(const Json &rules, const QString &groupId)
{
    return objectOr(memberOf(groupsOf(rules), key(groupId).c_str()));
}

bool groupLocked(const Json &rule)
{
    return isTrue(memberOf(rule, "locked"));
}

std::optional<int> groupLimit(const Json &rule)
{
    const Json *v = memberOf(rule, "limitMin");
    if (!v || !v->is_number())
        return std::nullopt;
    try {
        return json::truncateToInt(*v, "limitMin");
    } catch (const TypeError &) {
        return std::nullopt;
    }
}

QList<AppWindow> groupWindows(const Json &rule)
{
    QList<AppWindow> out;
    const Json *list = memberOf(rule, "windows");
    if (!list || !list->is_array())
        return out;
    for (const Json &element : *list) {
        if (!element.is_object())
            continue;
        try {
            out.append(AppWindow::fromJson(element));
        } catch (const std::exception &) {
            // a window a newer or broken writer made: skipped
        }
    }
    return out;
}

Json withGroupLocked(const Json &rules, const QString &groupId, bool locked)
{
    Json groups = groupsOf(rules);
    Json entry = groupRule(rules, groupId);
    entry["locked"] = locked;
    groups[key(groupId)] = entry;
    return withGroups(rules, std::move(groups));
}

Json withGroupTime(
    const Json &rules, const QString &groupId, std::optional<int> limitMin, const QList<AppWindow> &windows)
{
    Json groups = groupsOf(rules);
    Json entry = groupRule(rules, groupId);
    if (limitMin)
        entry["limitMin"] = *limitMin;
    else
        entry.erase("limitMin");
    if (windows.isEmpty()) {
        entry.erase("windows");
    } else {
        Json list = Json::array();
        for (const AppWindow &w : windows)
            list.push_back(w.toJson());
        entry["windows"] = list;
    }
    groups[key(groupId)] = entry;
    return withGroups(rules, std::move(groups));
}

bool appsOn(const Json &rules)
{
    for (const char *k : switchKeys)
        if (switchOn(rules, k))
            return true;
    const Json groups = groupsOf(rules);
    for (const auto &[id, entry] : groups.items()) {
        if (groupLocked(entry))
            return true;
        if (const Json *limit = memberOf(entry, "limitMin"); limit && !limit->is_null())
            return true;
        if (const Json *windows = memberOf(entry, "windows"); windows && windows->is_array() && !windows->empty())
            return true;
    }
    return false;
}

Json withAppsOn(const Json &rules, const QList<IosGroup> &reported, bool on)
{
    const Json base = rules.is_object() ? rules : Json::object();
    return on ? switchedOn(base, reported) : switchedOff(base);
}

int lockedGroupCount(const Json &rules, const QList<IosGroup> &reported)
{
    int count = 0;
    for (const IosGroup &g : reported)
        if (groupLocked(groupRule(rules, g.id)))
            ++count;
    return count;
}

std::optional<QString> contactOf(const Json &rules)
{
    const Json *v = memberOf(rules, "contact");
    if (!v || !v->is_string())
        return std::nullopt;
    const QString contact = json::toQString(v->get<std::string>()).trimmed();
    return contact.isEmpty() ? std::nullopt : std::optional<QString>(contact);
}

Json withContact(const Json &rules, const QString &contact)
{
    Json out = rules.is_object() ? rules : Json::object();
    out["contact"] = json::str(contact);
    return out;
}

bool isPhoneNumber(const QString &contact)
{
    static const QRegularExpression phone(QRegularExpression::anchoredPattern(QStringLiteral("\\+?[0-9 .\\-]{6,}")));
    return phone.match(contact).hasMatch();
}

QString dialTarget(const QString &contact)
{
    QString out;
    for (const QChar c : contact)
        if (c != u' ' && c != u'.' && c != u'-')
            out.append(c);
    return out;
}

} // namespace hvt::ios
