/*
 * Turns each membership action into one REST request made through the store's access object, with
 * failures thrown to the awaiting caller. Edits of a member's role, permissions, scope or name PUT
 * a single key to the same member path and change nothing in the store themselves. Actions that
 * change which families the user belongs to go on to reset() or load() the store, but only after
 * checking that it was not disposed during the request.
 */
#include "net/member_ops.h"

#include "net/family_store.h"
#include "net/ops_support.h"

#include <QPointer>

namespace hvt {

namespace {

using namespace ops;

QString memberPath(const FamilyMember &member)
{
    return QStringLiteral("/v1/family/members/") + pathSegment(member.uid);
}

// None, meaning every feature, is sent as an explicit null, so the key is still in the body.
Json permsJson(const Perms &perms)
{
    return perms ? json::sortedStrings(*perms) : Json(nullptr);
}

// A key that json::member does not find gives an empty list; one that is present but holds the
// wrong kind fails the read.
template <class T> QList<T> optionalObjects(const Json &reply, const char *key)
{
    QList<T> out;
    if (const Json *list = json::member(reply, key))
        for (const auto &entry : requireList(*list, key))
            out.append(T::fromJson(requireObject(entry, key)));
    return out;
}

} // namespace

QCoro::Task<QList<FamilyMember>> MemberOps::members()
{
    const Json reply = co_await m_store.request("GET", QStringLiteral("/v1/family/members"));
    requireObject(reply, "members reply");
    // Both lists are replaced whole, so a reply without "pending" or "shared" empties the one it
    // lacks.
    m_store.sentInvites() = optionalObjects<FamilyInvitation>(reply, "pending");
    m_store.sharedListed() = optionalObjects<SharedFamily>(reply, "shared");
    const Json *list = json::member(reply, "members");
    if (!list)
        fail("members", "a list");
    QList<FamilyMember> out;
    for (const auto &entry : requireList(*list, "members"))
        out.append(FamilyMember::fromJson(requireObject(entry, "members")));
    co_return out;
}

QCoro::Task<InviteCode> MemberOps::invite(MemberRole role, std::optional<QString> email, std::optional<QString> name,
    Perms perms, std::optional<MemberScope> scope)
{
    // Optional values are left out when not given, where the PUT edits send null. The name " Ann "
    // goes as "Ann", and one of blanks only adds no key.
    Json body { { "role", roleWireName(role) } };
    if (email)
        body["email"] = json::str(*email);
    if (name && !name->trimmed().isEmpty())
        body["name"] = json::str(name->trimmed());
    if (scope)
        body["scope"] = scope->toJson();
    if (perms)
        body["perms"] = json::sortedStrings(*perms);
    const Json reply = co_await m_store.request("POST", QStringLiteral("/v1/family/invites"), std::move(body));
    requireObject(reply, "invite reply");
    co_return InviteCode { requiredText(reply, "code"), strictInstant(reply, "expiresAt"),
        isTrue(reply, "hasAccount") };
}

QCoro::Task<void> MemberOps::cancelInvite(FamilyInvitation invitation)
{
    co_await m_store.request("DELETE", QStringLiteral("/v1/family/invites/") + pathSegment(invitation.id));
}

QCoro::Task<void> MemberOps::setMemberRole(FamilyMember member, MemberRole role)
{
    co_await m_store.request("PUT", memberPath(member), body("role", roleWireName(role)));
}

QCoro::Task<void> MemberOps::setMemberPerms(FamilyMember member, Perms perms)
{
    co_await m_store.request("PUT", memberPath(member), body("perms", permsJson(perms)));
}

QCoro::Task<void> MemberOps::setMemberScope(FamilyMember member, std::optional<MemberScope> scope)
{
    // Worked out before the await: GCC 12 mis-evaluates a conditional inside one.
    Json value = scope ? scope->toJson() : Json(nullptr);
    co_await m_store.request("PUT", memberPath(member), body("scope", std::move(value)));
}

QCoro::Task<void> MemberOps::setMemberName(FamilyMember member, QString name)
{
    // Sent even when trimming leaves nothing, unlike in invite(): a name of blanks goes out as "".
    co_await m_store.request("PUT", memberPath(member), body("name", json::str(name.trimmed())));
}

QCoro::Task<void> MemberOps::removeMember(FamilyMember member)
{
    co_await m_store.request("DELETE", memberPath(member));
}

QCoro::Task<void> MemberOps::leave(FamilyMember member)
{
    // A failed removal throws here, so the store is reset only once the request has succeeded.
    co_await removeMember(std::move(member));
    if (!m_store.disposed())
        co_await m_store.store().reset();
}

QCoro::Task<void> MemberOps::leaveShared(SharedFamily family)
{
    const QString id = family.familyId;
    co_await m_store.request("DELETE", QStringLiteral("/v1/family/shared/") + pathSegment(id));
    if (m_store.disposed())
        co_return;
    // members() fills this list, so the family just left is taken out here instead of staying
    // until that is called again.
    m_store.sharedListed().removeIf([&](const SharedFamily &f) { return f.familyId == id; });
    co_await m_store.store().load();
}

QCoro::Task<void> MemberOps::join(QString code)
{
    co_await m_store.request("POST", QStringLiteral("/v1/family/join"), body("code", json::str(code)));
    if (!m_store.disposed())
        co_await m_store.store().reset();
}

QCoro::Task<void> MemberOps::answerInvitation(FamilyInvitation invitation, bool accept)
{
    const QPointer<FamilyStore> self = m_store.guard();
    const QString path = QStringLiteral("/v1/family/invitations/") + pathSegment(invitation.id)
        + (accept ? QStringLiteral("/accept") : QStringLiteral("/decline"));
    // Held back so that the invitation is dropped and the change announced after a failed request
    // too; rethrown below.
    std::exception_ptr failure;
    try {
        co_await m_store.request("POST", path);
    } catch (...) {
        failure = std::current_exception();
    }
    // Must precede any further use of m_store: the store may have been destroyed while the request
    // was under way.
    throwIfGone(self);
    // An invitation the server no longer knows must leave the banner too.
    m_store.invitations().removeIf([&](const FamilyInvitation &i) { return i.id == invitation.id; });
    m_store.notify(StoreChange::family(ChangeArea::invitations));
    if (failure)
        std::rethrow_exception(failure);
    // Reached only when the request succeeded; a decline joins no family, so nothing is loaded
    // again.
    if (accept && !m_store.disposed())
        co_await m_store.store().reset();
}

} // namespace hvt
