#pragma once

// The root screen of a signed-in session and the hub of the application: the
// family's children and devices, the tabs of the selected device, the app bar
// with the family-groups, language and menu buttons, the invitations banner,
// and the loading, error and empty states of the family.
//
// Two layouts, chosen on every drawing by the window's width: a side bar of
// children and devices on wide windows, a child picker in the app bar and a
// bottom bar on narrow ones. The screen draws from the store at most once per
// loop turn and updates what it shows in place (rows, picker, the dashboard
// through setDevice), so a live status keeps open lists, focus and scroll
// positions; a change of single devices' own (a status report) updates only
// their rows and, for the selected device, the title and its page. It reports children's chat and group-chat messages
// in snack bars, refreshes the family when the application comes back to the foreground, and leaves the store to the
// session that owns it. Signing out and deleting the account are the session's: the menu runs the account actions it
// was given.

#include "device.h"
#include "home/home_pages.h"
#include "home/home_popup.h"
#include "net/event_stream.h"
#include "pages/account_actions.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <optional>

class QStackedLayout;
class QVBoxLayout;

namespace hvt {

class ChildPicker;
class DeviceTitle;
class ErrorView;
class FamilyStore;
class HomeSideBar;
class HvtNavBar;
class IconButton;
class Label;
struct ChatMessage;
struct GroupMessage;
class StoreChanges;

class HomeScreen : public QWidget {
    Q_OBJECT
public:
    enum class Body { loading, error, empty, devices };

    // Opens the pages of `pages`, which outlive it; each one missing leaves its
    // tab, menu entry, button or banner out.
    explicit HomeScreen(
        FamilyStore &store, HomePages pages = {}, AccountActions account = {}, QWidget *parent = nullptr);
    ~HomeScreen() override;

    Body body() const { return m_body; }
    bool isWideLayout() const { return m_wide; }
    int selectedTab() const { return m_tab; }
    // Chooses a tab by its number (0 overview … 3 requests).
    void setSelectedTab(int tab);
    // The tabs of the selected device as shown, and the marked position.
    const QList<int> &tabs() const { return m_tabs; }
    int navPosition() const;
    // The tab whose content shows.
    int shownTab() const;
    QWidget *content() const { return m_content; }

    IconButton *menuButton() const { return m_menu; }
    IconButton *groupsButton() const { return m_groups; }
    HomeSideBar *sideBar() const { return m_sideBar; }
    ChildPicker *picker() const { return m_picker; }
    DeviceTitle *wideTitle() const { return m_wideTitle; }
    HvtNavBar *navBar() const { return m_navBar; }
    QWidget *emptyView() const { return m_empty; }
    QWidget *banner() const { return m_banner; }
    // The open menu, if any.
    PopupList *menuList() const { return m_menuList; }

    // The menu's values for the store and the selected device as they are now.
    QStringList menuEntries() const;
    void openMenu();
    // Runs a menu entry by its value ("logout", "deleteAccount", "move", …).
    void runMenuAction(const QString &value);
    // Acts on a child-picker value: a device id or "lockall:" and a child's name.
    void choosePickerValue(const QString &value);
    // Reads the family again (the menu's Refresh, F5 and Ctrl+R); a failure is
    // said in a snack bar while the devices already shown stay.
    void refresh();
    bool isRefreshing() const { return m_refreshing; }

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildAppBar(QVBoxLayout *column);
    void buildBody(QVBoxLayout *column);
    void follow(const StoreChanges &changes);
    void draw();
    void drawDevices(const StoreChanges &changes);
    void drawBody(const std::optional<Device> &selected);
    void drawContent(const Device &device);
    void drawEmpty();
    void drawError();
    void drawBanner();
    void drawBars(const std::optional<Device> &selected, const Instant &now);
    void drawTitle(const Device &selected);
    void drawGroupsButton();
    void retranslate();
    void scheduleDraw();

    void onChat(const ChatMessage &message);
    void onGroupChat(const GroupMessage &message);
    QCoro::Task<void> lockAll(QString childName);
    void push(QWidget *page);
    void pushFull(QWidget *page);
    void addDevice();
    void signOut();
    void deleteAccount();
    void renameDevice(const QString &deviceId);
    void renameChild(const QString &childName);
    std::optional<Device> selectedDevice() const;

    FamilyStore &m_store;
    HomePages m_pages;
    AccountActions m_account;
    Body m_body = Body::loading;
    bool m_wide = false;
    bool m_drawPending = false;
    bool m_helpOffered = false;
    bool m_refreshing = false;
    int m_tab = 0;
    QList<int> m_tabs;
    // The family's devices as last seen: what shows one that leaves is closed.
    QSet<QString> m_deviceIds;
    Subscription m_chatSubscription;
    Subscription m_groupSubscription;

    HomeSideBar *m_sideBar = nullptr;
    QWidget *m_divider = nullptr;
    // App bar.
    QWidget *m_appBar = nullptr;
    QWidget *m_brandTitle = nullptr;
    DeviceTitle *m_wideTitle = nullptr;
    Label *m_overviewTitle = nullptr;
    ChildPicker *m_picker = nullptr;
    IconButton *m_groups = nullptr;
    IconButton *m_language = nullptr;
    IconButton *m_menu = nullptr;
    QPointer<PopupList> m_menuList;
    // Body.
    QVBoxLayout *m_bannerSlot = nullptr;
    QWidget *m_banner = nullptr;
    QStackedLayout *m_stack = nullptr;
    QWidget *m_loading = nullptr;
    QWidget *m_errorPage = nullptr;
    ErrorView *m_errorView = nullptr;
    QString m_errorText;
    QWidget *m_emptyPage = nullptr;
    QWidget *m_empty = nullptr;
    std::pair<bool, bool> m_emptyActions { false, false };
    QWidget *m_contentPage = nullptr;
    QVBoxLayout *m_contentSlot = nullptr;
    QWidget *m_content = nullptr;
    // What m_content shows: its tab, its device and, for the screenshots tab, whether it may.
    struct ContentKey {
        int tab = -1;
        QString deviceId;
        bool allowed = true;
        bool operator==(const ContentKey &) const = default;
    };
    ContentKey m_contentKey;
    HvtNavBar *m_navBar = nullptr;
};

} // namespace hvt
