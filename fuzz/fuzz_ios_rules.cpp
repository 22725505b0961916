// The iOS rules object of a policy, as the server (or a child app of any age)
// sends it: no reader or writer may fail on it, every writer leaves the keys
// it does not own as they were, and switching the rules off and on again
// leaves no stash behind.

#include "fuzz_support.h"

#include "ios_rules.h"

using namespace hvt;

namespace {

QList<IosGroup> reportedGroups(const Json &rules)
{
    QList<IosGroup> out;
    const Json groups = ios::groupsOf(rules);
    for (const auto &[id, entry] : groups.items())
        out.append(IosGroup { json::toQString(id), QStringLiteral("group") });
    out.append(IosGroup { QStringLiteral("unnamed"), QString() });
    return out;
}

// Every top-level key but `owned` reads back as it was.
void keepsOthers(const Json &before, const Json &after, std::initializer_list<const char *> owned)
{
    if (!before.is_object())
        return;
    for (const auto &[key, value] : before.items()) {
        bool mine = false;
        for (const char *k : owned)
            mine |= key == k;
        if (!mine)
            HVT_FUZZ_CHECK(after.contains(key) && json::dump(after[key]) == json::dump(value));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto doc = fuzz::document(data, size);
    if (!doc)
        return 0;
    Policy policy;
    policy.ios = *doc;
    const Json rules = ios::rulesOf(policy);
    const QList<IosGroup> groups = reportedGroups(rules);
    (void)ios::appsOn(rules);
    (void)ios::lockedGroupCount(rules, groups);
    if (const auto contact = ios::contactOf(rules)) {
        (void)ios::isPhoneNumber(*contact);
        (void)ios::dialTarget(*contact);
    }
    for (const IosGroup &g : groups) {
        const Json rule = ios::groupRule(rules, g.id);
        (void)ios::groupLocked(rule);
        (void)ios::groupLimit(rule);
        const QList<AppWindow> windows = ios::groupWindows(rule);
        const Json timed = ios::withGroupTime(rules, g.id, ios::groupLimit(rule), windows);
        keepsOthers(rules, timed, { "groups" });
        keepsOthers(ios::groupRule(rules, g.id), ios::groupRule(timed, g.id), { "limitMin", "windows" });
        keepsOthers(rules, ios::withGroupLocked(rules, g.id, true), { "groups" });
    }
    keepsOthers(rules, ios::withSwitch(rules, ios::noPrivateKey, true), { "noPrivate" });
    keepsOthers(rules, ios::withContact(rules, QStringLiteral("+84 912 345 678")), { "contact" });
    const Json off = ios::withAppsOn(rules, groups, false);
    HVT_FUZZ_CHECK(!ios::appsOn(off));
    keepsOthers(rules, off, { "allowOnly", "denyInstall", "noPrivate", "groups", "saved" });
    const Json on = ios::withAppsOn(off, groups, true);
    HVT_FUZZ_CHECK(!on.contains("saved"));
    keepsOthers(rules, on, { "allowOnly", "denyInstall", "noPrivate", "groups", "saved" });
    // The policy carries the object whole.
    const Policy written = ios::withRules(policy, on);
    HVT_FUZZ_CHECK(json::dump(*Policy::fromJson(written.toJson()).ios) == json::dump(on));
    return 0;
}
