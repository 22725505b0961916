/*
 * Turns family records and form input into the labels, menu entries, checks and requests that
 * widgets show or send. The functions keep no state of their own: they read their arguments and
 * the text catalogue, and the scope changes work on a copy that they return. For an invitation,
 * checkInvite runs before inviteRequest, which repeats none of its checks.
 */
#include "members/members_model.h"

#include "l10n/catalogue.h"

#include <QRegularExpression>

namespace hvt {

QString roleLabel(MemberRole role)
{
    const S &txt = l10n::texts();
    switch (role) {
    case MemberRole::owner:
        return txt.nguoiTao();
    case MemberRole::full:
        return txt.toanQuyen();
    case MemberRole::view:
        return txt.chiXem();
    }
    // A value outside the enum reads as the role with the least access.
    return txt.chiXem();
}

// The owner gets name, scope, perms, view, remove for a full member and name, scope, full, remove
// for a view member. Everyone, the owner included, can only rename on their own row.
QStringList memberMenuEntries(MemberRole myRole, const FamilyMember &member)
{
    const bool manage = myRole == MemberRole::owner && member.role != MemberRole::owner;
    if (!manage)
        return member.me ? QStringList { QStringLiteral("name") } : QStringList {};
    QStringList out { QStringLiteral("name"), QStringLiteral("scope") };
    if (member.role == MemberRole::full)
        out << QStringLiteral("perms") << QStringLiteral("view");
    else
        out << QStringLiteral("full");
    out << QStringLiteral("remove");
    return out;
}

QStringList scopeEntries(const MemberScope &scope, const QList<Device> &devices)
{
    QStringList out;
    QStringList seenChildren;
    for (const Device &d : devices) {
        const QString child = d.childName.trimmed();
        const QString key = MemberScope::childKey(d.childName);
        // The child is tested first, so a device that is also chosen by id adds no second line.
        if (scope.children.contains(key)) {
            if (!seenChildren.contains(key)) {
                seenChildren.append(key);
                out.append(child);
            }
        } else if (scope.devices.contains(d.id)) {
            out.append(child.isEmpty() ? d.name : l10n::texts().kemGhiChu(d.name, child));
        }
    }
    return out;
}

QStringList sharedDeviceLabels(const QString &familyId, const QList<Device> &devices)
{
    QStringList out;
    for (const Device &d : devices) {
        if (d.familyId != familyId)
            continue;
        const QString child = d.childName.trimmed();
        out.append(child.isEmpty() ? d.name : child + QStringLiteral(" · ") + d.name);
    }
    return out;
}

QString groupedInviteCode(const QString &code)
{
    // A short code has nothing to group.
    if (code.size() <= 4)
        return code;
    return code.left(4) + u'-' + code.mid(4);
}

int inviteDaysLeft(const QDateTime &now, const QDateTime &expiresAt)
{
    // Both divisions drop the remainder: 47 hours give 1 day, 49 give 2. A past date gives 1 as
    // well.
    const qint64 hours = now.secsTo(expiresAt) / 3600;
    return std::max<qint64>(1, hours / 24);
}

bool isInviteEmail(const QString &trimmed)
{
    static const QRegularExpression pattern(QStringLiteral("^[^\\s@]+@[^\\s@]+\\.[^\\s@]+$"));
    return pattern.match(trimmed).hasMatch();
}

InviteCheck checkInvite(
    const std::optional<QString> &email, MemberRole role, const Perms &perms, const std::optional<MemberScope> &scope)
{
    if (email && !isInviteEmail(email->trimmed()))
        return InviteCheck::email;
    // No scope at all passes; a scope that exists but names nothing is refused. The perms check
    // below draws the same line, for full access only.
    if (scope && scope->isEmpty())
        return InviteCheck::scope;
    if (role == MemberRole::full && perms && perms->empty())
        return InviteCheck::perms;
    return InviteCheck::ok;
}

InviteRequest inviteRequest(const std::optional<QString> &email, const QString &name, MemberRole role,
    const Perms &perms, const std::optional<MemberScope> &scope)
{
    InviteRequest out;
    if (email)
        out.email = email->trimmed();
    if (!name.trimmed().isEmpty())
        out.name = name.trimmed();
    out.role = role;
    // Perms picked before switching to view only are left out of the request.
    if (role == MemberRole::full)
        out.perms = perms;
    out.scope = scope;
    return out;
}

MemberScope scopeWithChild(MemberScope scope, const QString &childName, const QList<Device> &devices, bool on)
{
    const QString key = MemberScope::childKey(childName);
    // Switching a child off does not bring back the single devices that switching it on removed.
    if (!on) {
        scope.children.removeAll(key);
        return scope;
    }
    if (!scope.children.contains(key))
        scope.children.append(key);
    // The child covers its devices now, also ones added later.
    for (const Device &d : devices)
        if (MemberScope::childKey(d.childName) == key)
            scope.devices.removeAll(d.id);
    return scope;
}

MemberScope scopeWithDevice(MemberScope scope, const QString &deviceId, bool on)
{
    // Removing first keeps an id from standing twice when it is switched on again.
    scope.devices.removeAll(deviceId);
    if (on)
        scope.devices.append(deviceId);
    return scope;
}

QStringList scopeChildGroups(const QList<Device> &devices)
{
    QStringList out;
    // Devices without a child share one group, the empty string.
    for (const Device &d : devices)
        if (!out.contains(d.childName.trimmed()))
            out.append(d.childName.trimmed());
    return out;
}

QStringList nameSuggestions()
{
    QStringList out;
    for (const QString &piece : l10n::texts().goiYTenGoi().split(u','))
        if (!piece.trimmed().isEmpty())
            out.append(piece.trimmed());
    return out;
}

} // namespace hvt
