#pragma once

// The family pages other features open: adding a device (from the home
// screen, its menu and the dashboard), adding or replacing one, joining a
// family, the co-managers and the invitations banner. The application makes
// one (makeMemberPages) and hands it down by constructor; a screen given none
// leaves those entries, buttons and the banner out.

#include "device.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace hvt {

class FamilyStore;
class TvPages;

class MemberPages {
public:
    virtual ~MemberPages() = default;

    // For `childName`, or with the child still to choose.
    virtual QWidget *addDevice(FamilyStore &store, std::optional<QString> childName) const = 0;
    // Asks whether to add another device for the child or replace this one,
    // and runs the choice; completes when the flow ends.
    virtual QCoro::Task<void> addOrReplace(QWidget *context, FamilyStore &store, Device device) const = 0;
    virtual QWidget *joinFamily(FamilyStore &store) const = 0;
    virtual QWidget *members(FamilyStore &store) const = 0;
    // Shown above the home screen's body while invitations wait for an answer.
    virtual QWidget *invitationBanner(FamilyStore &store) const = 0;
};

// The family pages of this application; the add-device page offers the TV
// pages of `tv` (none: no TV rows), which outlives them.
std::unique_ptr<MemberPages> makeMemberPages(const TvPages *tv);

} // namespace hvt
