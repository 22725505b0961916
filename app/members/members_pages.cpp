// The family screens as other features open them.
#include "members/add_device.h"
#include "members/join_family.h"
#include "members/members_screen.h"
#include "pages/feature_pages.h"

namespace hvt {

// Fills the shared FeaturePages entries with functions that build a new page per call. They
// capture nothing: the store comes in with each call, and the widgets get no parent, so the caller
// has to place them.
void registerMembersPages()
{
    FeaturePages &pages = FeaturePages::instance();
    pages.members = [](FamilyStore &store) { return new MembersScreen(store); };
    pages.joinFamily = [](FamilyStore &store) { return new JoinFamilyScreen(store); };
    pages.invitationBanner = [](FamilyStore &store) { return new InvitationBanner(store); };
    pages.addDevice = [](FamilyStore &store, std::optional<QString> child) { return new AddDeviceScreen(store, child); };
    pages.addOrReplace = [](QWidget *context, FamilyStore &store, Device device) {
        return addOrReplaceDevice(context, store, std::move(device));
    };
}

} // namespace hvt
