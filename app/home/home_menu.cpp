// The home screen's menu: its entries as the member, the selected device and
// the application's updates allow them when it opens, and what each one does.
#include "home/home.h"

#include "account/delete_account.h"
#include "auth/identity_client.h"
#include "help/help_pages.h"
#include "home/device_management.h"
#include "home/home_icons.h"
#include "home/home_model.h"
#include "home/home_pages.h"
#include "home/home_popup.h"
#include "kit/adaptive.h"
#include "kit/buttons.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "language/language.h"
#include "legal/legal.h"
#include "legal/licences_page.h"
#include "lock/security.h"
#include "lock/security_screen.h"
#include "members/member_pages.h"
#include "net/family_store.h"
#include "pages/session_pages.h"
#include "rules/rule_pages.h"
#include "updates/app_updates.h"

#include "feature_tables.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hvt {

namespace {

// A light green for dark backgrounds and a dark one for light backgrounds, so the update entry
// stays readable in both. It is handed on as a function of the theme, not as a finished colour.
QColor updateGreen(const Theme &t)
{
    return t.isDark() ? QColor(0xFF6FDC9D) : QColor(0xFF17693F);
}

// The widest line a menu entry asks for: the widest menu (400) less its margins.
constexpr int maxLineWidth = 320;

// One menu row: an optional icon, the label and an optional smaller second line.
QWidget *menuFace(const QString &text, ThemeColor color, const std::optional<HomeIcon> &icon = std::nullopt,
    const QString &sub = {}, int weight = 400)
{
    // The text styles come from the theme at the moment the menu is built, while the colour
    // travels on as a function of the theme.
    const Theme &t = currentTheme();
    auto *face = new QWidget;
    auto *row = new QHBoxLayout(face);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    if (icon)
        row->addWidget(new IconView(*icon, 20, color), 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(1);
    auto *label = new Label(text, t.bodyLarge.withWeight(weight), color);
    // One line as a rule: the menu widens for its longest entry; one longer
    // than the widest menu takes a second line rather than lose its end.
    label->setWordWrap(true);
    // The extra pixel keeps a label from wrapping at exactly the width of its own text. A text 180
    // wide asks for 181 and stays on one line; one 500 wide asks for 320 and wraps.
    label->setMinimumWidth(std::min(label->fontMetrics().horizontalAdvance(text) + 1, maxLineWidth));
    lines->addWidget(label);
    // The second line sets no minimum width here and wraps instead, so a long explanation does not
    // ask for a wider menu as a long label does.
    if (!sub.isEmpty()) {
        auto *second = new Label(sub, t.bodySmall, role::onSurfaceVariant);
        second->setWordWrap(true);
        lines->addWidget(second);
    }
    row->addLayout(lines, 1);
    return face;
}

// Entries with an icon, a second line, a special colour or a text that depends on the device have
// their own branch; the rest are looked up in the table at the end. A device entry asked for
// without a device matches no branch and no table row, so it would show its raw value.
QWidget *entryFace(const QString &value, const std::optional<Device> &device)
{
    const S &txt = l10n::texts();
    const AppUpdates &updates = AppUpdates::instance();
    const ThemeColor plain = role::onSurface;
    if (value == QLatin1String("update")) {
        // The update is asked for again here, after the list of entries was made, so the case of
        // none is covered with an empty version.
        const QString version = updates.available() ? updates.available()->version : QString();
        return menuFace(txt.coBanMoi(version) + QStringLiteral(" · ") + txt.capNhatApp(), ThemeColor(updateGreen),
            HomeIcon::update, {}, 600);
    }
    if (value == QLatin1String("refresh"))
        return menuFace(txt.lamMoi(), plain, HomeIcon::update);
    if (value == QLatin1String("help"))
        return menuFace(feature_text::help::title(), plain);
    if (value == QLatin1String("linkCode") && device) {
        // A name of blanks counts as no name: with the child "  " and the device "Laptop" the
        // entry speaks of "Laptop".
        const QString child = device->childName.trimmed();
        return menuFace(
            txt.lienKetMayCho(child.isEmpty() ? device->name : child), plain, std::nullopt, txt.lienKetMayChoSub());
    }
    if (value == QLatin1String("uninstallCode") && device)
        return menuFace(isDesktop(device->platform) ? txt.matKhauMayTinh() : txt.matKhauThietBi(), plain);
    if (value == QLatin1String("deleteAccount"))
        return menuFace(txt.xoaTaiKhoan(), role::error);
    if (value == QLatin1String("checkUpdate"))
        return menuFace(txt.kiemTraCapNhat(), plain, HomeIcon::update, txt.phienBanApp(updates.display()));
    // The table holds pointers to the text getters, not the texts. It is built once, on first use,
    // yet each menu reads its words from the catalogue passed by then, so a change of language
    // needs no rebuild.
    static const QHash<QString, QString (S::*)() const> simple {
        { QStringLiteral("add"), &S::themThietBi },
        { QStringLiteral("renameChild"), &S::doiTenCon },
        { QStringLiteral("renameDevice"), &S::doiTenMay },
        { QStringLiteral("move"), &S::chuyenMaySangCon },
        { QStringLiteral("remove"), &S::goThietBiNay },
        { QStringLiteral("members"), &S::nguoiCungQuanLy },
        { QStringLiteral("rcHistory"), &S::rcHistory },
        { QStringLiteral("join"), &S::nhapMaMoi },
        { QStringLiteral("language"), &S::languageMenu },
        { QStringLiteral("security"), &S::baoMatFaceIdVan },
        { QStringLiteral("about"), &S::gioiThieuVaHoTro },
        { QStringLiteral("privacy"), &S::chinhSachBaoMat },
        { QStringLiteral("terms"), &S::dieuKhoanSuDung },
        { QStringLiteral("oss"), &S::giayPhepMaNguonMo },
        { QStringLiteral("logout"), &S::dangXuat },
    };
    // An unknown value gives a null getter, and the row then shows the value itself. A new entry
    // therefore needs a table row or a branch above to get a proper label.
    const auto getter = simple.value(value);
    return menuFace(getter ? (txt.*getter)() : value, plain);
}

} // namespace

QStringList HomeScreen::menuEntries() const
{
    // Two filters in turn: first what the member's rights, the device and the updates allow, then
    // what the given pages can open. Both openMenu and runMenuAction rely on this one list, so
    // what is shown and what may run follow the same rules.
    const QStringList all = homeMenuEntries(m_store, selectedDevice(), MenuUpdateState::of(AppUpdates::instance()));
    QStringList entries = availableMenuEntries(all, m_pages);
    // A desktop has no pull to refresh: the menu offers it, after a waiting update.
    entries.insert(entries.value(0) == QLatin1String("update") ? 1 : 0, QStringLiteral("refresh"));
    return entries;
}

void HomeScreen::openMenu()
{
    // At most one menu is open: an earlier one is closed before the new one is built. The pointer
    // is guarded, so it reads as null once that popup has been destroyed.
    if (m_menuList)
        m_menuList->close();
    // Read once, so that the labels of all rows speak of the same device.
    const std::optional<Device> device = selectedDevice();
    auto *list = new PopupList(m_menu);
    list->setObjectName(QStringLiteral("homeMenuList"));
    for (const QString &value : menuEntries()) {
        if (value == menuDivider)
            list->addDivider();
        else
            list->addRow(value, entryFace(value, device));
    }
    QPointer<HomeScreen> self(this);
    connect(list, &PopupList::chosen, this, [self](const QString &value) {
        if (self)
            self->runMenuAction(value);
    });
    // Remembered before it is shown, so menuList() already answers while the popup opens.
    m_menuList = list;
    list->popUnder(m_menu, true);
}

// The entries are worked out afresh at the moment of the choice, since the menu may have been open
// while the store changed: "remove" chosen after the right to manage devices was withdrawn ends at
// the first check. That check is also what allows the page pointers below to be used without a
// null test, because availableMenuEntries drops the entries whose pages are missing. An entry that
// opens a further page must be added there too.
void HomeScreen::runMenuAction(const QString &value)
{
    // Only what the menu offers now: a stale value does nothing.
    if (value == menuDivider || !menuEntries().contains(value))
        return;
    const HomePages &pages = m_pages;
    // A copy of the device as it is now; the branches that need one test it before they use it.
    const std::optional<Device> device = selectedDevice();
    // Guarded pointers for the flows, which may still be waiting for an answer when the screen or
    // the store is destroyed; both then read as null instead of dangling.
    QPointer<QWidget> self(this);
    const QPointer<FamilyStore> store(&m_store);
    if (value == QLatin1String("update"))
        runAction(self, installUpdateFlow(self));
    else if (value == QLatin1String("refresh"))
        refresh();
    else if (value == QLatin1String("help"))
        push(pages.help->page());
    else if (value == QLatin1String("add"))
        addDevice();
    else if (value == QLatin1String("linkCode") && device)
        runAction(
            self, [members = pages.members, this, d = *device] { return members->addOrReplace(this, m_store, d); });
    else if (value == QLatin1String("uninstallCode") && device)
        push(pages.rules->pcPassword(m_store, *device));
    else if (value == QLatin1String("renameChild") && device)
        renameChild(device->childName);
    else if (value == QLatin1String("renameDevice") && device)
        renameDevice(device->id);
    else if (value == QLatin1String("move") && device)
        runAction(self, moveDeviceFlow(self, store, device->id));
    else if (value == QLatin1String("remove") && device)
        runAction(self, removeDeviceFlow(self, store, device->id));
    else if (value == QLatin1String("members"))
        push(pages.members->members(m_store));
    else if (value == QLatin1String("rcHistory") && device)
        push(pages.sessions->remoteHistory(m_store, *device));
    else if (value == QLatin1String("join"))
        push(pages.members->joinFamily(m_store));
    else if (value == QLatin1String("language"))
        push(new LanguageScreen);
    else if (value == QLatin1String("security"))
        push(new SecurityScreen(IdentityClient::instance(), &Security::instance()));
    else if (value == QLatin1String("about") || value == QLatin1String("privacy") || value == QLatin1String("terms"))
        openLegal(this, value);
    else if (value == QLatin1String("oss") && isVisible())
        push(new LicencesPage(AppUpdates::instance().display()));
    else if (value == QLatin1String("logout"))
        signOut();
    else if (value == QLatin1String("deleteAccount"))
        deleteAccount();
    else if (value == QLatin1String("checkUpdate") && isVisible())
        showUpdateCheck(this);
}

// The action is tied to the snack host, not to this screen as the menu's other flows are. Without
// a sign-out action from the session, the entry does nothing.
void HomeScreen::signOut()
{
    // The session's sign-out; the session then ends by itself.
    if (m_account.signOut)
        runAction(snackHost(this), m_account.signOut());
}

void HomeScreen::deleteAccount()
{
    // Whether the member owns the family is decided when the page opens and handed over as a plain
    // value. With no delete action given, no page opens.
    if (m_account.deleteAccount)
        push(new DeleteAccountScreen(m_account.deleteAccount, m_store.role() == MemberRole::owner));
}

} // namespace hvt
