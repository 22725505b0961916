/*
 * Builds the signed-in root screen: a bar with brand, language button and menu above a stack of
 * four pages, for loading, error, no device and the device list. The constructor makes the pages
 * once; after that rebuild() reads the store, picks the page and fills the error or device page.
 * Store changes reach rebuild() through a ChangeCoalescer, and a language change calls it directly
 * after the fixed texts are set anew. Taps on rows and the retry button go back to the store, and
 * menu entries are dispatched by a string value kept in each action.
 */
#include "screens/home.h"

#include "adaptive.h"
#include "auth/auth_icons.h"
#include "auth/identity_client.h"
#include "brand/brand_mark.h"
#include "formatters.h"
#include "kit/buttons.h"
#include "kit/icons.h"
#include "kit/label.h"
#include "kit/spinner.h"
#include "kit/tappable.h"
#include "l10n/catalogue.h"
#include "lock/security.h"
#include "lock/security_screen.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"
#include "push.h"
#include "screens/delete_account.h"
#include "screens/language.h"
#include "theme.h"
#include "updates/app_updates.h"
#include "widgets.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace hvt {

namespace {

// One device row: platform icon, name, the "seen" line; marked when selected.
QWidget *deviceRow(const Device &device, bool selected, const Instant &now)
{
    // The row is created without a parent; the layout the caller adds it to takes it over.
    auto *row = new QWidget;
    row->setObjectName(QStringLiteral("deviceRow_") + device.id);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    const bool online = device.isOnline(now);
    // A platform without an icon gets no placeholder, so its texts start at the left margin.
    if (const auto icon = platformIcon(device.platform))
        layout->addWidget(new IconView(*icon, 24, online ? role::onSurface : role::onSurfaceVariant));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *name = new Label(device.name, currentTheme().bodyLarge.withWeight(selected ? 700 : 400),
        selected ? role::primary : role::onSurface);
    name->setElided(true);
    texts->addWidget(name);
    // An online computer or Android phone is simply active; the others say when they were last heard from.
    const QString seenText
        = online && device.platform != DevicePlatform::ios ? l10n::tr().dangBat() : deviceSeenText(device, now);
    auto *seen = new Label(seenText, currentTheme().bodySmall, role::onSurfaceVariant);
    seen->setElided(true);
    texts->addWidget(seen);
    // The stretch of 1 gives the texts all the spare width, which keeps the check mark at the far
    // edge and leaves long names room before they are elided.
    layout->addLayout(texts, 1);
    if (selected)
        layout->addWidget(new IconView(Icon::check, 20, role::primary));
    return row;
}

} // namespace

HomeScreen::HomeScreen(FamilyStore &store, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
{
    setObjectName(QStringLiteral("homeScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // The bar: the brand row, the language button and the menu.
    auto *bar = new QWidget;
    bar->setObjectName(QStringLiteral("homeBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(16, 8, 8, 8);
    barRow->setSpacing(10);
    barRow->addWidget(new BrandMark(32));
    barRow->addWidget(new Label(QStringLiteral("Halvren Tavilo"), currentTheme().appBarTitle, role::onSurface));
    barRow->addStretch(1);
    barRow->addWidget(new LanguageButton);
    // The button starts without a text; retranslate() supplies its tooltip and accessible name, so
    // that a language change can replace them.
    m_menu = new IconButton(Icon::moreVert, {});
    m_menu->setObjectName(QStringLiteral("homeMenu"));
    connect(m_menu, &QAbstractButton::clicked, this, &HomeScreen::openMenu);
    barRow->addWidget(m_menu);
    outer->addWidget(bar);

    auto *content = new QWidget;
    m_stack = new QStackedLayout(content);
    outer->addWidget(content, 1);

    m_loading = new QWidget;
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new Spinner(36, 4), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    m_errorHolder = new QWidget;
    // Passing the holder to the constructor installs the layout on it. rebuild() fetches it again
    // with layout() and relies on it being there.
    new QVBoxLayout(m_errorHolder);
    m_stack->addWidget(m_errorHolder);

    m_empty = new QWidget;
    auto *emptyLayout = new QVBoxLayout(m_empty);
    emptyLayout->setContentsMargins(32, 32, 32, 32);
    emptyLayout->addStretch(1);
    emptyLayout->addWidget(new BrandMark(88), 0, Qt::AlignHCenter);
    emptyLayout->addSpacing(20);
    m_emptyTitle = new Label({}, currentTheme().titleLarge.withWeight(700), role::onSurface);
    m_emptyTitle->setAlignment(Qt::AlignCenter);
    m_emptyTitle->setWordWrap(true);
    emptyLayout->addWidget(m_emptyTitle);
    emptyLayout->addSpacing(8);
    m_emptyText = new Label({}, currentTheme().bodyMedium, role::onSurfaceVariant);
    m_emptyText->setAlignment(Qt::AlignCenter);
    m_emptyText->setWordWrap(true);
    m_emptyText->setMaximumWidth(480);
    emptyLayout->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    emptyLayout->addStretch(1);
    m_stack->addWidget(m_empty);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_devices = new QWidget;
    m_deviceList = new QVBoxLayout(m_devices);
    m_deviceList->setContentsMargins(16, 8, 16, 16);
    m_deviceList->setSpacing(4);
    scroll->setWidget(m_devices);
    // The stack's page is this wrapper around the scroll area, not m_devices inside it. Switching
    // pages therefore has to name m_devicesPage, while rows go into m_deviceList.
    m_devicesPage = new MaxWidth(720, scroll);
    m_stack->addWidget(m_devicesPage);

    auto *coalescer = new ChangeCoalescer(&m_store, this);
    connect(coalescer, &ChangeCoalescer::refresh, this, &HomeScreen::rebuild);
    // Back in the foreground: the family may have moved on meanwhile.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Other state changes, such as going inactive or hidden, ask for nothing.
        if (state == Qt::ApplicationActive)
            m_store.refreshOnResume();
    });
    // Both calls need the widgets made above: retranslate() writes to the labels and the menu
    // button, rebuild() to the stack. The first rebuild also sets the page without waiting for a
    // signal from the store.
    retranslate();
    rebuild();
}

HomeScreen::~HomeScreen()
{
    // The session disposes the store too; a second call does nothing.
    m_store.dispose();
}

// Covers just the texts of widgets that live as long as the screen. Device rows take their texts
// while they are built, which is why changeEvent() calls rebuild() after this.
void HomeScreen::retranslate()
{
    const S &tr = l10n::tr();
    m_emptyTitle->setText(tr.batDauDongHanhCung());
    m_emptyText->setText(tr.themMayTinhDienThoai());
    m_menu->setToolTip(tr.them());
    m_menu->setAccessibleName(tr.them());
}

void HomeScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        rebuild();
    }
    QWidget::changeEvent(event);
}

// The order of the tests decides the page. Loading wins over everything; an error takes the page
// only while no device is known, so a failed refresh with two known devices goes on to the list as
// long as one is selected. No selection leads to the welcome page.
void HomeScreen::rebuild()
{
    // A coalesced change can still arrive after the store was disposed; it must not be read then.
    if (m_store.isDisposed())
        return;
    if (m_store.loading()) {
        m_body = Body::loading;
        m_stack->setCurrentWidget(m_loading);
    } else if (m_store.loadError() && m_store.devices().isEmpty()) {
        m_body = Body::error;
        QLayout *layout = m_errorHolder->layout();
        // takeAt() hands over the layout item but deleting that item leaves its widget alive, so
        // the old error view is deleted first, while the item can still name it.
        while (QLayoutItem *item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        QPointer<HomeScreen> self(this);
        layout->addWidget(new ErrorView(*m_store.loadError(), [self] {
            if (self)
                self->m_store.load();
        }));
        m_stack->setCurrentWidget(m_errorHolder);
    } else if (!m_store.selected()) {
        m_body = Body::empty;
        m_stack->setCurrentWidget(m_empty);
    } else {
        m_body = Body::devices;
        rebuildDevices();
        m_stack->setCurrentWidget(m_devicesPage);
    }
}

void HomeScreen::rebuildDevices()
{
    while (QLayoutItem *item = m_deviceList->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // One instant serves all rows, so that online state and "seen" times are judged against the
    // same moment.
    const Instant now = Clock::system().now();
    const std::optional<Device> selected = m_store.selected();
    QStringList children;
    // Collects each child name once, in order of first appearance: devices of A, B and A give the
    // headings A, B. The name is the key, so children with equal names share one heading.
    for (const Device &device : m_store.devices()) {
        if (!children.contains(device.childName))
            children.append(device.childName);
    }
    for (const QString &child : children) {
        auto *header = new QHBoxLayout;
        header->setContentsMargins(0, 12, 0, 4);
        header->setSpacing(10);
        header->addWidget(new ChildAvatar(child, 28));
        auto *name = new Label(child, currentTheme().titleMedium.withWeight(700), role::onSurface);
        name->setElided(true);
        header->addWidget(name, 1);
        m_deviceList->addLayout(header);
        for (const Device &device : m_store.devicesOf(child)) {
            auto *tap = new Tappable;
            auto *tapLayout = new QVBoxLayout(tap);
            tapLayout->setContentsMargins(0, 0, 0, 0);
            tapLayout->addWidget(deviceRow(device, selected && selected->id == device.id, now));
            // The tap handler runs long after this loop, so it keeps its own copy of the id
            // instead of a reference to the device.
            const QString id = device.id;
            QPointer<HomeScreen> self(this);
            tap->setOnTap([self, id] {
                if (self)
                    self->m_store.select(id);
            });
            m_deviceList->addWidget(tap);
        }
    }
    // Takes up the spare height, so a short list stays at the top.
    m_deviceList->addStretch(1);
}

// The menu is made anew at each opening, which gives it the current language and theme colours.
void HomeScreen::openMenu()
{
    const S &tr = l10n::tr();
    auto *menu = new QMenu(this);
    // The screen is the menu's parent, so without this every opened menu would stay in memory
    // until the screen goes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *security = menu->addAction(makeIcon(Icon::lock, currentTheme().scheme.onSurface, 20), tr.baoMat());
    // The data value, not the translated title, is what runMenuAction() compares; the two strings
    // must match exactly.
    security->setData(QStringLiteral("security"));
    QAction *updates = menu->addAction(makeIcon(Icon::info, currentTheme().scheme.onSurface, 20), tr.kiemTraCapNhat());
    updates->setData(QStringLiteral("updates"));
    QAction *logout
        = menu->addAction(makeAuthIcon(AuthIcon::logout, currentTheme().scheme.onSurface, 20), tr.dangXuat());
    logout->setData(QStringLiteral("logout"));
    menu->addSeparator();
    QAction *remove
        = menu->addAction(makeAuthIcon(AuthIcon::deleteForever, currentTheme().scheme.error, 20), tr.xoaTaiKhoan());
    remove->setData(QStringLiteral("deleteAccount"));
    QPointer<HomeScreen> self(this);
    connect(menu, &QMenu::triggered, this, [self](QAction *action) {
        if (self)
            self->runMenuAction(action->data().toString());
    });
    // The anchor is the button's lower right corner, or the lower left one in right-to-left
    // layouts. For a button 40 wide and 40 high at (300, 8) it is (340, 48); a menu 180 wide then
    // opens at (160, 48), its right edge in line with the button's. The size hint stands in for
    // the width, as the menu has not been shown yet.
    const QPoint at
        = m_menu->mapToGlobal(QPoint(layoutDirection() == Qt::RightToLeft ? 0 : m_menu->width(), m_menu->height()));
    menu->popup(layoutDirection() == Qt::RightToLeft ? at : at - QPoint(menu->sizeHint().width(), 0));
}

// A value that matches no branch does nothing.
void HomeScreen::runMenuAction(const QString &value)
{
    if (value == QLatin1String("logout"))
        signOut();
    else if (value == QLatin1String("deleteAccount"))
        deleteAccount();
    else if (value == QLatin1String("security"))
        openPage(this, new SecurityScreen(IdentityClient::instance(), &Security::instance()));
    else if (value == QLatin1String("updates"))
        showUpdateCheck(this);
}

void HomeScreen::signOut()
{
    // The same steps as the session's sign-out: push is forgotten and released
    // first (so that signing in again registers anew), then the identity
    // service signs out and the session ends by itself.
    pushRegisteredUid().reset();
    QPointer<IdentityClient> identity = IdentityClient::instance();
    Api &api = m_store.api();
    // The lambda captures nothing and takes its values as parameters, because parameters are kept
    // in the coroutine's frame while captures would die with the temporary lambda at the end of
    // this statement. The Api is still held by reference and has to outlive the wait. The returned
    // task is dropped, which does not stop the coroutine.
    [](Api &api, QPointer<IdentityClient> identity) -> QCoro::Task<void> {
        co_await unregisterPush(api);
        // Checked after the wait, since the client may have been destroyed in the meantime.
        if (identity)
            co_await identity->signOut();
    }(api, identity);
}

void HomeScreen::deleteAccount()
{
    // The deletion screen takes the client by reference, so without one no page is opened.
    IdentityClient *identity = IdentityClient::instance();
    if (!identity)
        return;
    openPage(this, new DeleteAccountScreen(m_store.api(), m_store.role() == MemberRole::owner, *identity));
}

} // namespace hvt
