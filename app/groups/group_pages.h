#pragma once

// What the family groups give the home screen: the groups list, a group's
// chat (from a message's snack bar) and the watcher of group calls that ring.
// The application makes one (makeGroupPages) and hands it down by
// constructor; a home screen given none has no groups button and no rings.

#include <QString>

#include <memory>

class QObject;
class QWidget;

namespace hvt {

class FamilyStore;

class GroupPages {
public:
    virtual ~GroupPages() = default;

    virtual QWidget *groups(FamilyStore &store) const = 0;
    virtual QWidget *groupChat(FamilyStore &store, QString groupId) const = 0;
    // Starts watching the rings of group calls while `home` lives; the
    // watcher is parented to it.
    virtual QObject *watchRings(FamilyStore &store, QWidget *home) const = 0;
};

std::unique_ptr<GroupPages> makeGroupPages();

} // namespace hvt
