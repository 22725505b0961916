#pragma once

// Co-managers, invitations and shared families: who manages the family, with
// which role, permissions and scope, and joining or leaving a family. Owned
// by the family store (`FamilyStore::memberOps()`).

#include "net/family_records.h"
#include "net/store_access.h"

#include <QCoroTask>

namespace hvt {

class MemberOps {
public:
    explicit MemberOps(StoreAccess store)
        : m_store(store)
    {
    }

    // The family's members; the invitations sent and the families shared with
    // the user come with them (the store's sentInvites() and sharedListed()).
    QCoro::Task<QList<FamilyMember>> members();
    QCoro::Task<InviteCode> invite(MemberRole role, std::optional<QString> email = std::nullopt,
        std::optional<QString> name = std::nullopt, Perms perms = std::nullopt,
        std::optional<MemberScope> scope = std::nullopt);
    QCoro::Task<void> cancelInvite(FamilyInvitation invitation);
    QCoro::Task<void> setMemberRole(FamilyMember member, MemberRole role);
    QCoro::Task<void> setMemberPerms(FamilyMember member, Perms perms);
    QCoro::Task<void> setMemberScope(FamilyMember member, std::optional<MemberScope> scope);
    QCoro::Task<void> setMemberName(FamilyMember member, QString name);
    QCoro::Task<void> removeMember(FamilyMember member);
    // Joining, leaving or accepting a family loads the family again (the store's reset()).
    QCoro::Task<void> leave(FamilyMember member);
    QCoro::Task<void> leaveShared(SharedFamily family);
    QCoro::Task<void> join(QString code);
    QCoro::Task<void> answerInvitation(FamilyInvitation invitation, bool accept);

private:
    StoreAccess m_store;
};

} // namespace hvt
