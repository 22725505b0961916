/*
 * Builds the home screen's frame once, a side bar, an app bar, a stack of four pages and a bottom
 * bar, and from then on fills it from the FamilyStore it refers to. Changes in the store arrive
 * gathered through a ChangeCoalescer in follow(), which either updates the rows and page of the
 * changed devices or calls draw() for everything. draw() first settles m_wide and m_tabs, because
 * the body, the bars and the titles drawn after it read both. Clicks and shortcuts take the other
 * way: they select in the store, change m_tab, open a page or start a coroutine. Closures and
 * coroutines that may outlive the screen hold it in a QPointer and test it before use.
 */
#include "home/home.h"

#include "call/call_pages.h"
#include "dashboard/dashboard_pages.h"
#include "groups/group_pages.h"
#include "help/help_pages.h"
#include "home/device_management.h"
#include "home/home_icons.h"
#include "home/home_model.h"
#include "home/home_popup.h"
#include "home/home_sidebar.h"
#include "home/home_title.h"
#include "kit/adaptive.h"
#include "kit/brand_mark.h"
#include "kit/buttons.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/nav_bar.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/snack_bar_clear.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "l10n/group_texts.h"
#include "l10n/talk_texts.h"
#include "language/language.h"
#include "members/member_pages.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"
#include "net/group_store.h"
#include "net/perms.h"
#include "pages/device_view.h"
#include "pages/session_pages.h"
#include "reports/report_pages.h"
#include "rules/rule_pages.h"
#include "updates/app_updates.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace hvt {

namespace {

constexpr int sideBarWidth = 272;
constexpr int contentMaxWidth = 980;
constexpr int chatNoticeMs = 5000;
constexpr int noticeTextWidth = 2 * 330; // about two lines of a snack bar

// A round app-bar button with a home or kit icon and an optional count badge.
class BarButton : public IconButton {
public:
    BarButton(Glyph icon, const QString &tooltip, QWidget *parent = nullptr)
        : IconButton(icon, tooltip, parent)
    {
    }
    // Each drawing of the screen sets the count again, so an unchanged one returns before it costs
    // a repaint. The count is also kept as a dynamic property, readable without knowing this
    // class. Zero or less paints no badge.
    void setBadge(int count)
    {
        if (count == m_badge)
            return;
        m_badge = count;
        setProperty("badge", count);
        update();
    }
    int badge() const { return m_badge; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // The button paints itself first, so that the pill lies on top of its icon.
        IconButton::paintEvent(event);
        if (m_badge <= 0)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QString number = QString::number(m_badge);
        const QFont font = TextStyle { 10, 700 }.font();
        // The pill is the text plus 8 px but at least 16 px, its own height, so one digit gets a
        // circle: 7 px of text gives 15, raised to 16, while 14 px gives a pill of 22.
        const qreal w = std::max<qreal>(16, QFontMetricsF(font).horizontalAdvance(number) + 8);
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        // The pill sits 2 px from the trailing edge, which is the left one in a right-to-left
        // layout. On a button 48 px wide a 16 px pill starts at 48 - 16 - 2 = 30, or at 2 when
        // mirrored.
        QRectF pill(rtl ? 2 : width() - w - 2, 3, w, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(Hvt::orange));
        p.drawRoundedRect(pill, 8, 8);
        p.setPen(Qt::white);
        p.setFont(font);
        p.drawText(pill, Qt::AlignCenter, number);
    }

private:
    int m_badge = 0;
};

// The colour is read from the theme at each paint, so a repaint is enough to follow a new theme.
// The widget is returned without a parent; the layout it is added to gives it one.
QWidget *verticalRule()
{
    class Rule : public QWidget {
    public:
        Rule() { setFixedWidth(1); }

    protected:
        void paintEvent(QPaintEvent *) override
        {
            QPainter(this).fillRect(rect(), currentTheme().scheme.outlineVariant);
        }
    };
    return new Rule;
}

// The request count goes to the requests tab alone; the other tabs carry 0 and so no badge. An
// unknown tab value is shown as the overview.
NavItem tabItem(int tab, int requests)
{
    const S &txt = l10n::texts();
    switch (tab) {
    case home_tab::reports:
        return { 0, Icon::barChart, txt.baoCao() };
    case home_tab::screenshots:
        return { 0, Icon::computer, txt.anhChup() };
    case home_tab::requests:
        return { requests, Icon::chatUnread, txt.yeuCau() };
    default:
        return { 0, Icon::home, txt.tongQuan() };
    }
}

// The empty view's join button is a text button on one line; on a window too
// narrow for that line its text breaks in two at the space nearest the middle.
class EmptyView : public QWidget {
public:
    // Null when the view has no join button, and then resizing does nothing more.
    QPushButton *join = nullptr;
    // The text on one line, kept apart because the button's own text may hold a line break. Each
    // resize starts again from this one, so a widened window gets the single line back.
    QString joinText;

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QWidget::resizeEvent(event);
        if (!join)
            return;
        // The first 64 are the 32 px margins that makeEmptyView sets on both sides. A view 400 px
        // wide leaves 272 px for the text.
        const int room = width() - 64 - 64; // the view's margins and the button's own
        const bool fits = join->fontMetrics().horizontalAdvance(joinText) <= room;
        QString text = joinText;
        if (!fits) {
            const int middle = int(joinText.size() / 2);
            int at = -1;
            // Searches outwards from the middle, the right side first at each distance. "one two
            // three" has 13 characters and its middle at 6: nothing at 6, then the space at 7 is
            // found, giving "one two" and "three". As d stays below middle, index 0 is not
            // reached; a text without a space keeps at = -1 and stays on one line.
            for (int d = 0; d < middle && at < 0; ++d) {
                if (middle + d < joinText.size() && joinText.at(middle + d) == QLatin1Char(' '))
                    at = middle + d;
                else if (joinText.at(middle - d) == QLatin1Char(' '))
                    at = middle - d;
            }
            // The break replaces the space, hence at + 1 for the rest: otherwise the second line
            // would begin with a blank.
            if (at > 0)
                text = joinText.left(at) + QLatin1Char('\n') + joinText.mid(at + 1);
        }
        // A new text changes the button's size hint and can lay the view out again, so it is set
        // only when it differs.
        if (join->text() != text)
            join->setText(text);
    }
};

// The family has no device yet: the mark, a welcome and the ways to begin.
QWidget *makeEmptyView(std::function<void()> add, std::function<void()> join)
{
    const Theme &t = currentTheme();
    const S &txt = l10n::texts();
    auto *view = new EmptyView;
    view->setObjectName(QStringLiteral("homeEmpty"));
    auto *column = new QVBoxLayout(view);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(0);
    column->addStretch(1);
    column->addWidget(new BrandMark(88), 0, Qt::AlignHCenter);
    column->addSpacing(20);
    auto *title = new Label(txt.batDauDongHanhCung(), t.titleLarge, role::onSurface);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(8);
    auto *text = new Label(txt.themMayTinhDienThoai(), t.bodyMedium, role::onSurfaceVariant);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(new MaxWidth(480, text));
    // An empty function means that the action is not offered, and its button is left out
    // altogether.
    if (add) {
        column->addSpacing(24);
        auto *button = makeButton(ButtonKind::filled, txt.themThietBi());
        button->setObjectName(QStringLiteral("emptyAddDevice"));
        setButtonIcon(button, Icon::add);
        QObject::connect(button, &QPushButton::clicked, view, [add] { add(); });
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    if (join) {
        column->addSpacing(8);
        auto *button = makeButton(ButtonKind::text, txt.nguoiThanDaMoiBan());
        button->setObjectName(QStringLiteral("emptyJoin"));
        // The glyph fills its box: a margin keeps it off the text.
        const QColor ink = t.scheme.primary;
        button->setIcon(paintedIcon(22,
            [ink](QPainter &p, const QRectF &r) { paintIcon(p, HomeIcon::groupAdd, r.adjusted(2, 2, -2, -2), ink); }));
        button->setIconSize(QSize(22, 22));
        QObject::connect(button, &QPushButton::clicked, view, [join] { join(); });
        column->addWidget(button, 0, Qt::AlignHCenter);
        // Set once the button is in the column; the resize that comes with the first layout then
        // decides about the line break.
        view->join = button;
        view->joinText = txt.nguoiThanDaMoiBan();
    }
    // With a stretch of 1 above the mark and 2 here, spare height is split one to two: of 300 px,
    // 100 lie above and 200 below.
    column->addStretch(2);
    return view;
}

// Stands in for the screenshots page when the member may not see the device's pictures;
// drawContent chooses it.
QWidget *centredText(const QString &text)
{
    auto *holder = new QWidget;
    holder->setObjectName(QStringLiteral("permDenied"));
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(32, 32, 32, 32);
    auto *label = new Label(text, currentTheme().bodyLarge, role::onSurfaceVariant);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    column->addWidget(label, 0, Qt::AlignCenter);
    return holder;
}

// A chat line for a snack bar: one paragraph, cut to about two lines.
QString noticeText(const QString &text)
{
    QString flat = text;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The text is measured as if on one line of 660 px and wrapped by the snack bar afterwards, so
    // the cut is an estimate: words that wrap early use up some of that width.
    return QFontMetrics(currentTheme().bodyMedium.font()).elidedText(flat, Qt::ElideRight, noticeTextWidth);
}

// The cast is unchecked, so the button must have been made as a BarButton. That holds for m_groups
// and m_language; m_menu is a plain IconButton and must not be passed here.
BarButton *asBarButton(IconButton *button)
{
    return static_cast<BarButton *>(button);
}

} // namespace

HomeScreen::HomeScreen(FamilyStore &store, HomePages pages, AccountActions account, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_pages(pages)
    , m_account(std::move(account))
{
    setObjectName(QStringLiteral("homeScreen"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    HomeSideBar::Actions actions;
    QPointer<HomeScreen> self(this);
    actions.chooseTab = [self](int position) {
        // A position is an index into m_tabs as last drawn, not a tab value. If m_tabs holds the
        // overview and the requests, position 1 means the requests, and a position past the end
        // falls back to the overview.
        if (self)
            self->setSelectedTab(self->m_tabs.value(position, home_tab::overview));
    };
    actions.select = [self](const QString &id) {
        if (self)
            self->m_store.select(id);
    };
    actions.renameChild = [self](const QString &child) {
        if (self)
            self->renameChild(child);
    };
    actions.renameDevice = [self](const QString &id) {
        if (self)
            self->renameDevice(id);
    };
    // Without member pages the action stays unset, as there would be no page to open.
    if (m_pages.members)
        actions.addDevice = [self] {
            if (self)
                self->addDevice();
        };
    m_sideBar = new HomeSideBar(m_store, std::move(actions));
    m_sideBar->setFixedWidth(sideBarWidth);
    keepSnackBarsClear(m_sideBar);
    row->addWidget(m_sideBar);
    m_divider = verticalRule();
    row->addWidget(m_divider);

    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildAppBar(column);
    buildBody(column);
    // Starts without items at position 0; drawBars hands it the selected device's tabs.
    m_navBar = new HvtNavBar(0,
        [self](int position) {
            if (self)
                self->setSelectedTab(self->m_tabs.value(position, home_tab::overview));
        },
        {});
    m_navBar->setObjectName(QStringLiteral("homeNavBar"));
    column->addWidget(m_navBar);
    row->addLayout(column, 1);

    for (const QKeySequence &keys : { QKeySequence(Qt::Key_F5), QKeySequence(Qt::CTRL | Qt::Key_R) }) {
        auto *shortcut = new QShortcut(keys, this);
        // The keys work while the focus is in this screen or one of its children, so they do not
        // reload the family from another window.
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        connect(shortcut, &QShortcut::activated, this, &HomeScreen::refresh);
    }
    auto *coalescer = new ChangeCoalescer(&m_store, this);
    connect(coalescer, &ChangeCoalescer::refresh, this, &HomeScreen::follow);
    // Back in the foreground: the family and the manifest may have moved on meanwhile.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // The application outlives the session, so its signal can arrive when the store has
        // already been disposed.
        if (state != Qt::ApplicationActive || m_store.isDisposed())
            return;
        m_store.refreshOnResume();
        AppUpdates::instance().init();
    });
    m_chatSubscription = m_store.chatEvents().listen(this, [this](const ChatMessage &m) { onChat(m); });
    GroupStore &groups = m_store.groups();
    m_groupSubscription = groups.messages().listen(this, [this](const GroupMessage &m) { onGroupChat(m); });
    // Connected before load(), so that a change reported during the call already reaches the
    // badge.
    connect(&groups, &GroupStore::changed, this, &HomeScreen::drawGroupsButton);
    groups.load();
    if (m_pages.groups)
        m_pages.groups->watchRings(m_store, this);
    AppUpdates::instance().init();
    // The starting set against which follow() later tells which devices have gone. It has to be
    // taken before the first change is handled.
    m_deviceIds = familyDeviceIds(m_store);
    // The texts come before the first drawing: retranslate() clears what the empty and error views
    // are compared with, and draw() then makes the one it needs.
    retranslate();
    draw();
    // Calls the children place ring in front of whatever is shown, for as
    // long as this screen's session lasts.
    if (m_pages.calls) {
        QPointer<HomeScreen> self(this);
        // The navigator is looked up at each call and not now, because in the constructor the
        // screen may not yet be placed inside one. Once the screen is gone the function returns
        // null.
        m_pages.calls->watchIncoming(
            store, [self]() -> Navigator * { return self ? Navigator::of(self) : nullptr; }, this);
    }
}

// The store belongs to the session: the lock may close this screen and make a
// new one on the same store.
HomeScreen::~HomeScreen() = default;

// Four titles share the stretching place at the start of the bar: brand, wide device title,
// overview title and child picker. They are all created here, and drawBars shows the one that
// fits.
void HomeScreen::buildAppBar(QVBoxLayout *column)
{
    m_appBar = new QWidget;
    m_appBar->setObjectName(QStringLiteral("homeBar"));
    m_appBar->setFixedHeight(64);
    auto *bar = new QHBoxLayout(m_appBar);
    bar->setContentsMargins(12, 0, 8, 0);
    bar->setSpacing(4);

    m_brandTitle = new QWidget;
    auto *brand = new QHBoxLayout(m_brandTitle);
    brand->setContentsMargins(4, 0, 0, 0);
    brand->setSpacing(10);
    brand->addWidget(new BrandMark(32));
    auto *brandName = new Label(QStringLiteral("Halvren Tavilo"), currentTheme().appBarTitle, role::onSurface);
    brandName->setElided(true);
    brand->addWidget(brandName, 1);
    bar->addWidget(m_brandTitle, 1);

    m_wideTitle = new DeviceTitle;
    bar->addWidget(m_wideTitle, 1);
    m_overviewTitle = new Label({}, currentTheme().appBarTitle, role::onSurface);
    m_overviewTitle->setContentsMargins(8, 0, 0, 0);
    bar->addWidget(m_overviewTitle, 1);
    QPointer<HomeScreen> self(this);
    // The picker's value is either a device id or an entry that locks a child's devices;
    // choosePickerValue tells them apart.
    m_picker = new ChildPicker(m_store, [self](const QString &value) {
        if (self)
            self->choosePickerValue(value);
    });
    bar->addWidget(m_picker, 1);

    m_groups = new BarButton(Icon::group, {});
    m_groups->setObjectName(QStringLiteral("homeGroups"));
    connect(m_groups, &QAbstractButton::clicked, this, [this] {
        if (m_pages.groups)
            push(m_pages.groups->groups(m_store));
    });
    bar->addWidget(m_groups);
    m_language = new BarButton(HomeIcon::translate, {});
    m_language->setObjectName(QStringLiteral("homeLanguage"));
    connect(m_language, &QAbstractButton::clicked, this, [this] { showLanguagePicker(this); });
    bar->addWidget(m_language);
    m_menu = new IconButton(Icon::moreVert, {});
    m_menu->setObjectName(QStringLiteral("homeMenu"));
    connect(m_menu, &QAbstractButton::clicked, this, &HomeScreen::openMenu);
    bar->addWidget(m_menu);
    column->addWidget(m_appBar);
}

// The pages for error, empty and content are made as bare shells. drawError, drawEmpty and
// drawContent fill them when first needed, and drawBody picks the one in front.
void HomeScreen::buildBody(QVBoxLayout *column)
{
    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    m_bannerSlot = new QVBoxLayout;
    m_bannerSlot->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addLayout(m_bannerSlot);
    auto *stackHolder = new QWidget;
    m_stack = new QStackedLayout(stackHolder);
    bodyColumn->addWidget(stackHolder, 1);

    m_loading = new QWidget;
    auto *loading = new QVBoxLayout(m_loading);
    loading->addWidget(new Spinner(36, 4), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);
    m_errorPage = new QWidget;
    // The layout installs itself on the page given as parent, so no pointer is kept; drawError
    // finds it again through layout().
    new QVBoxLayout(m_errorPage);
    m_stack->addWidget(m_errorPage);
    m_emptyPage = new QWidget;
    auto *empty = new QVBoxLayout(m_emptyPage);
    empty->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_emptyPage);
    m_contentPage = new QWidget;
    m_contentSlot = new QVBoxLayout(m_contentPage);
    m_contentSlot->setContentsMargins(0, 0, 0, 0);
    m_stack->addWidget(m_contentPage);

    column->addWidget(new MaxWidth(contentMaxWidth, body), 1);
}

// Sets the texts of the parts that are made once. Tab labels, the empty view and the error view
// take theirs while drawing, so a call here has to be followed by draw().
void HomeScreen::retranslate()
{
    const S &txt = l10n::texts();
    m_menu->setToolTip(txt.them());
    m_menu->setAccessibleName(txt.them());
    m_language->setToolTip(txt.languageMenu());
    m_language->setAccessibleName(txt.languageMenu());
    const QString groups = gk(QStringLiteral("grp.title"));
    m_groups->setToolTip(groups);
    m_groups->setAccessibleName(groups);
    m_overviewTitle->setText(txt.tongQuan());
    // The empty view and the error view are made again with the new texts.
    m_empty = nullptr;
    // The cleared text no longer matches the failure's sentence, so drawError builds a new view.
    // m_errorView keeps its pointer, because drawError deletes the old view through it.
    m_errorText.clear();
}

void HomeScreen::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        draw();
    }
    QWidget::changeEvent(event);
}

void HomeScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Crossing between narrow and wide needs a drawing, other sizes only a layout. It is queued so
    // that bars are not shown and hidden in the middle of the resize.
    if (isWide(this) != m_wide)
        scheduleDraw();
}

void HomeScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The constructor drew before the screen had its final size. Drawing here at once, not queued,
    // gives the first frame the right layout.
    if (isWide(this) != m_wide)
        draw();
    if (m_helpOffered)
        return;
    // Set before the timer runs, so that showing the screen again does not queue a second offer.
    // If the screen is hidden when the timer fires, this instance does not offer the help again.
    m_helpOffered = true;
    // After the first frame, and only while the screen is still shown; the
    // help page itself remembers whether it was seen.
    QPointer<HomeScreen> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->isVisible() && self->m_pages.help)
            self->m_pages.help->showOnce(self);
    });
}

// Several requests before the next turn of the event loop end in one drawing. A direct draw() in
// between clears m_drawPending, and the queued call then finds nothing to do.
void HomeScreen::scheduleDraw()
{
    if (m_drawPending)
        return;
    m_drawPending = true;
    QPointer<HomeScreen> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self && self->m_drawPending)
                self->draw();
        },
        Qt::QueuedConnection);
}

std::optional<Device> HomeScreen::selectedDevice() const
{
    return m_store.selected();
}

void HomeScreen::setSelectedTab(int tab)
{
    if (tab == m_tab)
        return;
    // m_tab is the tab asked for, which the selected device need not have. What shows is worked
    // out from m_tabs and m_tab together, so the wish survives a change of device.
    m_tab = tab;
    draw();
}

int HomeScreen::navPosition() const
{
    return hvt::navPosition(m_tabs, m_tab);
}

int HomeScreen::shownTab() const
{
    return hvt::shownTab(m_tabs, m_tab);
}

void HomeScreen::draw()
{
    // Cleared before anything else, so that a request made during this drawing queues a new one.
    m_drawPending = false;
    if (m_store.isDisposed())
        return;
    // One moment for every online test of this drawing.
    const Instant now = m_store.clock().now();
    m_wide = isWide(this);
    const std::optional<Device> selected = selectedDevice();
    // Must come before drawBody and drawBars, which read m_tabs for the page, the items and the
    // position. With no device selected the list is empty.
    m_tabs = selected ? homeTabs(*selected, m_pages) : QList<int>();
    drawBody(selected);
    drawBars(selected, now);
    drawBanner();
    drawGroupsButton();
}

void HomeScreen::follow(const StoreChanges &changes)
{
    // What a device holds of its own: its status, record, rules, position and
    // unread chat. The family's lists and counts stay as they are.
    const bool devicesOnly = changes.onlyDevices(change_area::ofDevice);
    // The short way only updates what the last drawing put up, so that drawing must still hold:
    // devices shown, same width class, none queued, nothing loading. A change that arrives while
    // the spinner shows, for instance, needs draw() to bring another page to the front.
    if (devicesOnly && m_body == Body::devices && !m_drawPending && m_wide == isWide(this) && !m_store.loading())
        drawDevices(changes);
    else
        draw();
    // After the drawing, so that a closed page gives the focus back to what shows now.
    if (changes.touches(ChangeArea::deviceList))
        closeWhatShowsGoneDevices(this, m_store, m_deviceIds);
}

// Only the rows of the devices that changed and, when the selected device is
// one of them, its title and page: a status report costs the same for a family
// of five devices or five hundred.
void HomeScreen::drawDevices(const StoreChanges &changes)
{
    const Instant now = m_store.clock().now();
    const std::optional<Device> selected = selectedDevice();
    if (!selected) {
        draw();
        return;
    }
    // The changed devices are few: each is looked up, the family is not walked.
    for (const QString &id : changes.devices()) {
        const Device *device = m_store.device(id);
        // An id whose device is gone has no row data to draw from. The selected device is left for
        // later, because a change in its tabs leads to a full drawing anyway.
        if (!device || id == selected->id)
            continue;
        // A hidden side bar may fall behind, since drawBars draws it whole when the screen turns
        // wide. The picker is kept up to date in both layouts.
        if (m_wide)
            m_sideBar->drawDevice(*device, selected->id, now);
        m_picker->drawDevice(*device, selected->id, now);
    }
    if (!changes.of(selected->id))
        return;
    // A device whose tabs change redraws the whole screen, its bars with it.
    if (homeTabs(*selected, m_pages) != m_tabs) {
        draw();
        return;
    }
    if (m_wide)
        m_sideBar->drawDevice(*selected, selected->id, now);
    m_picker->drawDevice(*selected, selected->id, now);
    drawContent(*selected);
    drawTitle(*selected);
}

void HomeScreen::drawBody(const std::optional<Device> &selected)
{
    // The order of the tests matters. Loading wins over an old error; an error takes the page only
    // while there are no devices, so a failed reload leaves the known ones on show; without
    // either, a missing selection means the empty view. Each page is filled before it is brought
    // to the front.
    if (m_store.loading()) {
        m_body = Body::loading;
        m_stack->setCurrentWidget(m_loading);
    } else if (m_store.loadError() && m_store.devices().isEmpty()) {
        m_body = Body::error;
        drawError();
        m_stack->setCurrentWidget(m_errorPage);
    } else if (!selected) {
        m_body = Body::empty;
        drawEmpty();
        m_stack->setCurrentWidget(m_emptyPage);
    } else {
        m_body = Body::devices;
        drawContent(*selected);
        m_stack->setCurrentWidget(m_contentPage);
    }
}

namespace {

QCoro::Task<void> reloadFamily(QPointer<FamilyStore> store)
{
    // The store can be destroyed during the wait, so the pointer is tested again before it is
    // asked for its failure.
    co_await store->load();
    // The store keeps a failed reload to itself while devices are shown.
    if (store && !store->isDisposed() && store->loadFailure())
        std::rethrow_exception(store->loadFailure());
}

} // namespace

void HomeScreen::refresh()
{
    // A second F5 during a running reload is ignored; the flag falls when runAction has finished.
    if (m_refreshing || m_store.isDisposed())
        return;
    m_refreshing = true;
    QPointer<HomeScreen> self(this);
    // The lambda captures nothing on purpose. Its closure is a temporary that dies at the end of
    // this statement, while parameters are copied into the coroutine's frame and live until it
    // ends.
    [](QPointer<HomeScreen> self, QPointer<FamilyStore> store) -> QCoro::Task<void> {
        QPointer<QWidget> host = snackHost(self.data());
        QCoro::Task<bool> action = runAction(
            host, [store] { return reloadFamily(store); }, ActionReport {});
        co_await std::move(action);
        if (self)
            self->m_refreshing = false;
    }(self, &m_store);
}

void HomeScreen::drawError()
{
    // A reply the app could not read is told in the catalogue's words, never
    // with the reader's own message.
    const QString text = failureSentence(m_store.loadFailure());
    // The same sentence keeps the view as it is, so repeated drawings do not replace a retry
    // button under the pointer.
    if (m_errorView && text == m_errorText)
        return;
    delete m_errorView;
    m_errorText = text;
    QPointer<HomeScreen> self(this);
    // The failure is copied into the closure, so the view can form its sentence without going back
    // to the store.
    m_errorView = new ErrorView([failure = m_store.loadFailure()] { return failureSentence(failure); },
        [self] {
            if (self && !self->m_store.isDisposed())
                self->m_store.load();
        });
    m_errorPage->layout()->addWidget(m_errorView);
}

void HomeScreen::drawEmpty()
{
    // Adding is open to every role but view, joining another family to the owner alone. Both also
    // need the member pages, which supply the page to open.
    const bool add = m_store.role() != MemberRole::view && m_pages.members;
    const bool join = m_store.role() == MemberRole::owner && m_pages.members;
    // The view is kept while the same pair of buttons applies. A change of role alters the pair,
    // and retranslate() sets m_empty to null; both lead to a new view.
    if (m_empty && m_emptyActions == std::pair(add, join))
        return;
    // The old view is found as a child of the page and not through m_empty, which retranslate()
    // may have cleared while the widget was still there. deleteLater lets a click handler of the
    // old view return first.
    for (QWidget *old : m_emptyPage->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        old->deleteLater();
    QPointer<HomeScreen> self(this);
    std::function<void()> addAction;
    std::function<void()> joinAction;
    if (add)
        addAction = [self] {
            if (self)
                self->addDevice();
        };
    if (join)
        joinAction = [self] {
            if (self && self->m_pages.members)
                self->push(self->m_pages.members->joinFamily(self->m_store));
        };
    m_empty = makeEmptyView(addAction, joinAction);
    m_emptyActions = { add, join };
    m_emptyPage->layout()->addWidget(m_empty);
}

void HomeScreen::drawContent(const Device &device)
{
    const int tab = hvt::shownTab(m_tabs, m_tab);
    // The key says what the page depends on. The requests cover the whole family, so their key has
    // no device id and the page survives a change of device; on the reports tab, going from device
    // "a" to "b" gives a different key and a new page.
    ContentKey key { tab, tab == home_tab::requests ? QString() : device.id, true };
    // Part of the key, so that granting or withdrawing the permission swaps the pictures and the
    // refusal even on the same tab and device.
    if (tab == home_tab::screenshots)
        key.allowed = m_store.has(device, QStringLiteral("shots"));
    if (m_content && key == m_contentKey) {
        // The same page for the same device: it follows the new copy in place.
        if (auto *view = qobject_cast<DeviceView *>(m_content))
            view->setDevice(device);
        return;
    }
    if (m_content) {
        // The overview's callback can lead here through setSelectedTab while the old page's code
        // is still running. The page is therefore hidden now and deleted later from the event
        // loop.
        m_content->hide();
        m_content->deleteLater();
    }
    // The service may drop a request without a word: the requests are read
    // again when they are shown, on their tab or on the page of their device.
    const auto &requests = m_store.pendingRequests();
    const auto ofDevice = [&](const PendingRequest &r) { return r.deviceId == device.id; };
    // Placed after the early return above, so the requests are read again when a page is made and
    // not at each redraw of the same page.
    if (tab == home_tab::requests || std::any_of(requests.cbegin(), requests.cend(), ofDevice))
        m_store.rereadRequests();
    const HomePages &pages = m_pages;
    QPointer<HomeScreen> self(this);
    QWidget *page = nullptr;
    if (tab == home_tab::requests && pages.rules)
        page = pages.rules->requestsTab(m_store);
    else if (tab == home_tab::screenshots && !key.allowed)
        page = centredText(permDenied());
    else if (tab == home_tab::screenshots && pages.reports)
        page = pages.reports->screenshotsTab(m_store, device);
    else if (tab == home_tab::reports && pages.reports)
        page = pages.reports->reportTab(m_store, device);
    if (!page) {
        key.tab = home_tab::overview;
        if (pages.dashboard)
            page = pages.dashboard->overview(m_store, device, [self] {
                if (self)
                    self->setSelectedTab(home_tab::requests);
            });
        else
            page = new QWidget;
    }
    // What opens from a device's page is about that device.
    if (!key.deviceId.isEmpty())
        setRouteSubject(page, device.id);
    m_content = page;
    m_contentKey = key;
    m_contentSlot->addWidget(page);
}

void HomeScreen::drawBars(const std::optional<Device> &selected, const Instant &now)
{
    const int requests = int(m_store.pendingRequests().size());
    QList<NavItem> items;
    // The items follow the order of m_tabs, so one position is valid for m_tabs, the side bar and
    // the bottom bar alike.
    for (int tab : std::as_const(m_tabs))
        items.append(tabItem(tab, requests));
    const int position = navPosition();

    m_sideBar->setVisible(m_wide);
    m_divider->setVisible(m_wide);
    if (m_wide) {
        QList<HomeSideBar::Tab> tabs;
        for (const NavItem &item : std::as_const(items))
            tabs.append({ item.icon, item.label, item.badge });
        m_sideBar->draw(tabs, position, selected ? std::optional<QString>(selected->id) : std::nullopt, now,
            m_store.role() != MemberRole::view);
    }

    // Exactly one of the four titles shows: narrow without a device the brand, narrow with one the
    // picker, wide with one the device title, wide without the overview title.
    m_brandTitle->setVisible(!m_wide && !selected);
    m_picker->setVisible(!m_wide && selected);
    m_wideTitle->setVisible(m_wide && selected);
    m_overviewTitle->setVisible(m_wide && !selected);
    if (selected)
        drawTitle(*selected);

    m_navBar->setVisible(!m_wide && selected);
    if (!m_wide && selected) {
        // The lengths are compared first, so that at(i) below is within range in both lists. Equal
        // items are left alone, as this runs at each full drawing.
        if (m_navBar->items().size() != items.size() || m_navBar->items().isEmpty()) {
            m_navBar->setItems(items);
        } else {
            bool same = true;
            for (int i = 0; i < items.size(); ++i) {
                const NavItem &a = items.at(i);
                const NavItem &b = m_navBar->items().at(i);
                same = same && a.badge == b.badge && a.icon == b.icon && a.label == b.label;
            }
            if (!same)
                m_navBar->setItems(items);
        }
        // Set after the items, because the position refers to the new list.
        if (m_navBar->selected() != position)
            m_navBar->setSelected(position);
    }
}

void HomeScreen::drawTitle(const Device &selected)
{
    // In the narrow layout the picker is the title, and it gets no rename action here.
    if (!m_wide) {
        m_picker->setDevice(selected);
        return;
    }
    QPointer<HomeScreen> self(this);
    const QString child = selected.childName;
    // Stays empty when canRename refuses, and the title is then given no action to run.
    std::function<void()> rename;
    if (canRename(m_store, selected))
        rename = [self, child] {
            if (self)
                self->renameChild(child);
        };
    m_wideTitle->setDevice(selected, rename);
}

void HomeScreen::drawBanner()
{
    const bool wanted = m_pages.members && !m_store.invitations().isEmpty();
    // Only the presence of the banner is decided here. From one invitation to two nothing happens;
    // from none to one it is made, and from one to none it is removed.
    if (wanted == bool(m_banner))
        return;
    if (m_banner) {
        m_banner->hide();
        m_banner->deleteLater();
        m_banner = nullptr;
        return;
    }
    m_banner = m_pages.members->invitationBanner(m_store);
    m_bannerSlot->addWidget(m_banner);
}

void HomeScreen::drawGroupsButton()
{
    // Also called straight from GroupStore::changed, outside draw(), so it needs its own test for
    // a disposed store.
    if (m_store.isDisposed())
        return;
    m_groups->setVisible(m_pages.groups != nullptr);
    asBarButton(m_groups)->setBadge(m_store.groups().unreadTotal());
}

void HomeScreen::choosePickerValue(const QString &value)
{
    if (const std::optional<QString> child = lockAllChild(value)) {
        lockAll(*child);
        return;
    }
    m_store.select(value);
}

// The name is taken by value: the caller's string is gone once the coroutine has been suspended.
QCoro::Task<void> HomeScreen::lockAll(QString childName)
{
    const std::optional<LockAllTarget> target = lockAllTarget(m_store, childName);
    if (!target)
        co_return;
    // Chosen before the wait, and nothing after the wait uses this screen, so it may close while
    // the devices are being locked.
    const QPointer<QWidget> host = Navigator::of(this) ? static_cast<QWidget *>(Navigator::of(this)) : window();
    // No question and no success message: the devices show locked at once.
    auto saves = m_store.policyOps().lockChild(childName, true, target->familyId);
    co_await runAction(host, std::move(saves));
}

void HomeScreen::onChat(const ChatMessage &message)
{
    // No notice for what a parent wrote, for the chat that is already open, or while the screen is
    // not visible.
    if (!message.fromChild || m_store.openChatDeviceId() == message.deviceId || !isVisible())
        return;
    std::optional<Device> device;
    for (const Device &d : m_store.devices()) {
        if (d.id == message.deviceId) {
            device = d;
            break;
        }
    }
    // Chat stays private to members the family lets chat.
    if (!device || !m_store.has(*device, QStringLiteral("chat")))
        return;
    const QString label = device->childName.isEmpty() ? device->name : device->childName;
    SnackBarOptions options;
    options.durationMs = chatNoticeMs;
    options.showClose = true;
    options.icon = Icon::chat;
    options.maxLines = 2;
    if (m_pages.sessions) {
        options.actionLabel = pk(QStringLiteral("chat.action"));
        QPointer<HomeScreen> self(this);
        // The closure keeps its own copy of the device, as the store's list may have changed by
        // the time the button is pressed.
        const Device shown = *device;
        options.action = [self, shown] {
            if (self)
                self->pushFull(self->m_pages.sessions->chat(self->m_store, shown));
        };
    }
    // The bar shown before is put away first, so that the newest message takes its place.
    hideSnackBar(this);
    showSnackBar(this, noticeText(l10n::texts().nhanVaNoiDung(label, message.text)), options);
}

void HomeScreen::onGroupChat(const GroupMessage &message)
{
    if (m_store.isDisposed())
        return;
    const GroupStore &groups = m_store.groups();
    if (groups.openGroupId() == message.groupId)
        return;
    // The user's own message is not announced. A message without a uid does not count as their own
    // and passes on.
    if (!message.fromChild && message.uid && message.uid == groups.me())
        return;
    if (!isVisible())
        return;
    const std::optional<FamilyGroup> group = groups.byId(message.groupId);
    // A group the store does not know yet still gets its notice, under the general title, whereas
    // onChat drops a message from an unknown device.
    const QString label = group ? group->name : gk(QStringLiteral("grp.title"));
    SnackBarOptions options;
    options.durationMs = chatNoticeMs;
    options.showClose = true;
    options.icon = Icon::group;
    options.maxLines = 2;
    if (m_pages.groups) {
        options.actionLabel = pk(QStringLiteral("chat.action"));
        QPointer<HomeScreen> self(this);
        const QString groupId = message.groupId;
        options.action = [self, groupId] {
            if (self)
                self->pushFull(self->m_pages.groups->groupChat(self->m_store, groupId));
        };
    }
    hideSnackBar(this);
    showSnackBar(this,
        noticeText(l10n::texts().nhanVaNoiDung(label + QStringLiteral(" · ") + message.by, message.text)), options);
}

void HomeScreen::push(QWidget *page)
{
    if (page)
        openPage(this, page);
}

// Takes ownership of the page: the navigator receives it, or it is deleted here when the screen is
// in none, since nothing else would free it.
void HomeScreen::pushFull(QWidget *page)
{
    if (!page)
        return;
    if (Navigator *nav = Navigator::of(this))
        nav->pushPage(page);
    else
        delete page;
}

void HomeScreen::addDevice()
{
    if (m_pages.members)
        push(m_pages.members->addDevice(m_store, std::nullopt));
}

void HomeScreen::renameDevice(const QString &deviceId)
{
    // The returned task is not awaited: a QCoro task starts at once and runs on after its Task
    // object is gone. The flow gets the id and not a Device, which could be out of date after its
    // dialog.
    runAction(this, renameDeviceFlow(this, &m_store, deviceId));
}

void HomeScreen::renameChild(const QString &childName)
{
    runAction(this, renameChildFlow(this, &m_store, childName));
}

} // namespace hvt
