#include "groups/group_pages.h"

#include "groups/group_chat_screen.h"
#include "groups/group_rings.h"
#include "groups/groups_screen.h"
#include "kit/navigator.h"
#include "pages/feature_pages.h"

#include <QPointer>

namespace hvt {

void registerGroupsPages()
{
    FeaturePages &pages = FeaturePages::instance();
    pages.groups = [](FamilyStore &store) -> QWidget * { return new GroupsScreen(store); };
    pages.groupChat = [](FamilyStore &store, QString groupId) -> QWidget * {
        return new GroupChatScreen(store, std::move(groupId));
    };
    pages.groupRings = [](FamilyStore &store, QWidget *home) -> QObject * {
        QPointer<QWidget> host(home);
        auto *rings = new GroupRings(store, [host] { return host ? Navigator::of(host) : nullptr; }, home);
        rings->start();
        return rings;
    };
}

} // namespace hvt
