#pragma once

// The screens of other features that the home screen, its menu and the device
// dashboard open: a feature reaches another only through these makers, never
// by including it. Each feature registers its makers once at start-up (the
// dashboard's: registerDashboardPages); while a maker is empty, the tab, menu
// entry, tile action or button that would open it is left out, so the parent
// never meets a page that does nothing. The makers take the family store;
// the account's actions come from the session (account_actions.h).

#include "device.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QObject;
class QWidget;

namespace hvt {

class DeviceView;
class FamilyStore;
class Navigator;

struct FeaturePages {
    using DevicePage = std::function<QWidget *(FamilyStore &, const Device &)>;
    using StorePage = std::function<QWidget *(FamilyStore &)>;
    using DeviceFlow = std::function<QCoro::Task<void>(QWidget *context, FamilyStore &, Device)>;

    // Tabs of the selected device on the home screen. The overview follows each
    // newer copy of its device in place; `onOpenRequests` opens the requests tab.
    std::function<DeviceView *(FamilyStore &, const Device &, std::function<void()> onOpenRequests)> dashboard;
    DevicePage reportTab;
    DevicePage screenshotsTab;
    StorePage requestsTab;
    // Above the home screen's body while invitations wait for an answer.
    StorePage invitationBanner;

    // Pages of the home screen and its menu.
    std::function<QWidget *(FamilyStore &, std::optional<QString> childName)> addDevice;
    StorePage joinFamily;
    StorePage groups;
    StorePage members;
    DevicePage chat;
    std::function<QWidget *(FamilyStore &, QString groupId)> groupChat;
    // Watches the rings of group calls while the home screen lives: made and
    // started by the home screen, parented to it.
    std::function<QObject *(FamilyStore &, QWidget *home)> groupRings;
    std::function<QWidget *()> help;
    // Shows the help page the first time the home screen appears.
    std::function<void(QWidget *context)> helpShowOnce;
    DevicePage pcPassword;
    DevicePage remoteHistory;
    // Asks whether to add another device for the child or replace this one, and runs the choice.
    DeviceFlow addOrReplace;

    // The smart-TV pages of the add-device screen: adding a TV of the linked
    // account for a child with the rules it starts from (the page closes with
    // true once a TV was added), and the setup guides (`lg`: the LG guide first).
    std::function<QWidget *(FamilyStore &, QString childName, Policy policy)> tvAdd;
    std::function<QWidget *(bool lg)> tvGuide;

    // The device dashboard's pages and cards.
    // (The rule, session and location pages come to it by constructor:
    // RulePages, SessionPages, LocationPages.)
    DevicePage tvDashboard;
    DevicePage screenshotSettings;

    // The watcher of calls the child devices place, for the home screen's
    // session: made with the store, a getter of the root navigator and its
    // owner (it goes with the owner).
    std::function<QObject *(FamilyStore &, std::function<Navigator *()> navigator, QObject *owner)> incomingCalls;

    static FeaturePages &instance();
};

} // namespace hvt
