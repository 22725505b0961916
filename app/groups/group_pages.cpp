/*
 * Implements GroupPages with the concrete group screens and a ring watcher that is already started
 * when returned and is owned by the home widget.
 */
#include "groups/group_pages.h"

#include "groups/group_chat_screen.h"
#include "groups/group_rings.h"
#include "groups/groups_screen.h"
#include "kit/navigator.h"

#include <QPointer>

namespace hvt {

namespace {

class GroupScreens final : public GroupPages {
public:
    QWidget *groups(FamilyStore &store) const override { return new GroupsScreen(store); }
    QWidget *groupChat(FamilyStore &store, QString groupId) const override
    {
        return new GroupChatScreen(store, std::move(groupId));
    }
    QObject *watchRings(FamilyStore &store, QWidget *home) const override
    {
        // The navigator is looked up when a ring needs it; once the home widget is gone the
        // QPointer makes that lookup null, and the ring is dropped.
        QPointer<QWidget> host(home);
        auto *rings = new GroupRings(
            store, [host] { return host ? Navigator::of(host) : nullptr; }, home);
        rings->start();
        return rings;
    }
};

} // namespace

std::unique_ptr<GroupPages> makeGroupPages()
{
    return std::make_unique<GroupScreens>();
}

} // namespace hvt
