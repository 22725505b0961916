#pragma once

// What the family screens decide, apart from their widgets: role names, the
// row menu of a member, the lines that name a member's devices, the invite
// code's grouping and days left, the invitation form's checks and the scope
// picker's changes.

#include "device.h"
#include "instant.h"
#include "net/family_records.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace hvt {

// "Owner", "Full access", "View only" in the interface language.
QString roleLabel(MemberRole role);

// The entries of a member's row menu, in order ("name", "scope", "perms",
// "full", "view", "remove"); empty when the row has no menu.
QStringList memberMenuEntries(MemberRole myRole, const FamilyMember &member);

// The devices a scope names, in device order: a chosen child once by its
// trimmed name, a chosen device as "name (child)". Empty when none matches.
QStringList scopeEntries(const MemberScope &scope, const QList<Device> &devices);
// "child · device" for every device of the shared family, in list order.
QStringList sharedDeviceLabels(const QString &familyId, const QList<Device> &devices);

// The code as it is shown and copied: four characters, a dash, the rest.
QString groupedInviteCode(const QString &code);
// Whole days from `now` until `expiresAt`, at least 1.
int inviteDaysLeft(const QDateTime &now, const QDateTime &expiresAt);

// The invitation form's record.
struct InviteRequest {
    std::optional<QString> email;
    std::optional<QString> name;
    Perms perms;
    MemberRole role = MemberRole::full;
    std::optional<MemberScope> scope;
};

// Which check of the form refused it, in the order they run.
enum class InviteCheck { ok, email, scope, perms };

bool isInviteEmail(const QString &trimmed);
// `email` none for a code invitation (the address field is not read then).
InviteCheck checkInvite(const std::optional<QString> &email, MemberRole role, const Perms &perms,
    const std::optional<MemberScope> &scope);
// The record the form closes with once the checks passed.
InviteRequest inviteRequest(const std::optional<QString> &email, const QString &name, MemberRole role,
    const Perms &perms, const std::optional<MemberScope> &scope);

// The scope picker's changes; each gives a new scope.
MemberScope scopeWithChild(MemberScope scope, const QString &childName, const QList<Device> &devices, bool on);
MemberScope scopeWithDevice(MemberScope scope, const QString &deviceId, bool on);

// The child groups of the picker: trimmed child names in first-seen order.
QStringList scopeChildGroups(const QList<Device> &devices);

// The suggested display names of the catalogue, split and trimmed.
QStringList nameSuggestions();

} // namespace hvt
