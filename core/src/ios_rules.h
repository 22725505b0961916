#pragma once

// The rules of an iPhone or iPad: one free JSON object under the policy's
// "ios" key, read and written by the child app as well. Apps cannot be picked
// from here: the child device gathers them into groups and reports each
// group's id and name; the rules set per group whether it is locked, a daily
// maximum and its allowed windows, plus three device-wide switches.
//
// Every writer copies the whole object and changes only the keys it names, so
// keys this app does not know (the child app's own, a newer app's) survive.
// Readers take any JSON: a value of the wrong type counts as absent.

#include "device_status.h"
#include "json_support.h"
#include "policy.h"

#include <optional>

namespace hvt::ios {

// The three device-wide switches.
inline constexpr const char *allowOnlyKey = "allowOnly";
inline constexpr const char *denyInstallKey = "denyInstall";
inline constexpr const char *noPrivateKey = "noPrivate";

// A copy of the policy's object, or an empty object when it holds none.
Json rulesOf(const Policy &policy);
Policy withRules(const Policy &policy, Json rules);

// Only JSON true counts as on.
bool switchOn(const Json &rules, const char *key);
Json withSwitch(const Json &rules, const char *key, bool on);

// A copy of "groups", or an empty object when it is missing or not an object.
Json groupsOf(const Json &rules);
// The rule of one group; an empty object when it has none or it is not an object.
Json groupRule(const Json &rules, const QString &groupId);
bool groupLocked(const Json &rule);
// A number, truncated; none for anything else (or a number no minute count can be).
std::optional<int> groupLimit(const Json &rule);
// The windows that read as windows; others are skipped.
QList<AppWindow> groupWindows(const Json &rule);

Json withGroupLocked(const Json &rules, const QString &groupId, bool locked);
// No limit removes "limitMin", no window removes "windows".
Json withGroupTime(
    const Json &rules, const QString &groupId, std::optional<int> limitMin, const QList<AppWindow> &windows);

// Whether any rule is in force: a switch, or a group (reported or not) that is
// locked, limited or has windows.
bool appsOn(const Json &rules);
// Off moves the switches and the group rules into the stash ("saved"); on
// brings the stash back, or, with nothing stashed, locks every reported group.
Json withAppsOn(const Json &rules, const QList<IosGroup> &reported, bool on);

// The reported groups whose rule is locked.
int lockedGroupCount(const Json &rules, const QList<IosGroup> &reported);

// The child device's phone number or Apple Account, trimmed; none when blank.
std::optional<QString> contactOf(const Json &rules);
Json withContact(const Json &rules, const QString &contact);

// "+84 912.345-678": an optional plus and six or more digits, spaces, dots or hyphens.
bool isPhoneNumber(const QString &contact);
// The number as a phone address wants it: the plus and the digits only.
QString dialTarget(const QString &contact);

} // namespace hvt::ios
