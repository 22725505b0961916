/*
 * Creates the family screens, the invitation banner and the add-or-replace flow behind the
 * MemberPages interface, so a caller needs only the interface and a FamilyStore. One TvPages
 * pointer, given to makeMemberPages, is held for the object's life and handed to both
 * device-adding calls.
 */
#include "members/member_pages.h"

#include "members/add_device.h"
#include "members/join_family.h"
#include "members/members_screen.h"

namespace hvt {

namespace {

class MemberScreens final : public MemberPages {
public:
    explicit MemberScreens(const TvPages *tv)
        : m_tv(tv)
    {
    }

    QWidget *addDevice(FamilyStore &store, std::optional<QString> childName) const override
    {
        // Like the other widgets made here, it gets no parent, so the caller has to place it.
        return new AddDeviceScreen(store, std::move(childName), m_tv);
    }
    QCoro::Task<void> addOrReplace(QWidget *context, FamilyStore &store, Device device) const override
    {
        return addOrReplaceDevice(context, store, std::move(device), m_tv);
    }
    QWidget *joinFamily(FamilyStore &store) const override { return new JoinFamilyScreen(store); }
    QWidget *members(FamilyStore &store) const override { return new MembersScreen(store); }
    QWidget *invitationBanner(FamilyStore &store) const override { return new InvitationBanner(store); }

private:
    const TvPages *m_tv;
};

} // namespace

std::unique_ptr<MemberPages> makeMemberPages(const TvPages *tv)
{
    return std::make_unique<MemberScreens>(tv);
}

} // namespace hvt
