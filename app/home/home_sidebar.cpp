/*
 * Builds the side column once and afterwards refreshes it in place. Data comes in through draw(),
 * which keeps the selected id and the time in members before anything else, because the list calls
 * back into drawTile() through its hooks whenever it fills a row, and drawTile() reads both. Taps
 * go the other way, out through the Actions callbacks: nothing here changes the selection or the
 * family itself. The footer stands apart from this path and refreshes itself on signals from
 * AppUpdates and ThemeController.
 */
#include "home/home_sidebar.h"

#include "home/home_icons.h"
#include "home/home_model.h"
#include "home/home_side_list.h"
#include "kit/brand_mark.h"
#include "kit/buttons.h"
#include "kit/formatters.h"
#include "kit/label.h"
#include "kit/snack_bar.h"
#include "kit/spinner.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"
#include "updates/app_updates.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

// How long the left button has to stay down on a tile before its secondary action runs.
constexpr int longPressMs = 500;

// A small round status dot.
class Dot : public QWidget {
public:
    explicit Dot(int size, QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(size, size);
        // Presses pass through to the tile beneath, so a click on the dot still counts as a tap on
        // the row.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    void setColor(const QColor &color)
    {
        m_color = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(m_color);
        p.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_color;
};

// Dark themes get a green of their own, light ones the shared Hvt::green.
QColor onlineGreen(const Theme &t)
{
    return t.isDark() ? QColor(0xFF4CC38A) : QColor(Hvt::green);
}

} // namespace

// ---- SideTile ----

SideTile::SideTile(Icon icon, bool compact, QWidget *parent)
    : Tappable(parent)
    , m_compact(compact)
    , m_iconShown(icon)
{
    setRadius(12);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, compact ? 6 : 10, 12, compact ? 6 : 10);
    row->setSpacing(compact ? 10 : 12);
    m_icon = new IconView(icon, compact ? 18 : 22, role::onSurfaceVariant);
    row->addWidget(m_icon);
    m_label = new Label({}, compact ? currentTheme().bodyMedium : currentTheme().labelLarge, role::onSurface);
    m_label->setElided(true);
    // The stretch gives the label all spare width, so badge and dot sit at the trailing edge and a
    // long name is elided instead of pushing them out.
    row->addWidget(m_label, 1);
    m_badgeLabel = new Label({}, TextStyle { 11, 700 }, QColor(Qt::white));
    m_badgeLabel->setAlignment(Qt::AlignCenter);
    m_badgeLabel->setMinimumWidth(20);
    m_badgeLabel->setContentsMargins(6, 1, 6, 1);
    m_badgeLabel->setStyleSheet(QStringLiteral("background: %1; border-radius: 9px;").arg(QColor(Hvt::orange).name()));
    m_badgeLabel->hide();
    row->addWidget(m_badgeLabel);
    m_dotView = new Dot(8);
    m_dotView->hide();
    row->addWidget(m_dotView);
    // Single shot, so one press held for seconds still runs the action once.
    m_longPress.setSingleShot(true);
    m_longPress.setInterval(longPressMs);
    // The flag is set before the action runs: if the action spins its own event loop, a release
    // that arrives meanwhile is already swallowed by mouseReleaseEvent(). The tile is let up by
    // hand because the base class will not see that release.
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        setDown(false);
        runSecondary();
    });
    restyle();
}

void SideTile::setIcon(Icon icon)
{
    if (icon == m_iconShown)
        return;
    m_iconShown = icon;
    m_icon->setIcon(icon);
}

void SideTile::setLabel(const QString &text)
{
    if (m_label->text() != text)
        m_label->setText(text);
    setAccessibleName(text);
}

void SideTile::setStatus(const QString &text)
{
    setToolTip(text);
    setAccessibleDescription(text);
}

QString SideTile::label() const
{
    return m_label->text();
}

void SideTile::setSelected(bool selected)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    restyle();
}

// Derives the whole look of selection from m_selected. The fill is given as a function of the
// theme, not as a finished colour, so it can be worked out again for another theme.
void SideTile::restyle()
{
    const TextStyle base = m_compact ? currentTheme().bodyMedium : currentTheme().labelLarge;
    m_label->setStyle(m_selected ? base.withWeight(700) : base);
    m_label->setColor(m_selected ? ThemeColor(role::primary) : ThemeColor(role::onSurface));
    m_icon->setColor(m_selected ? ThemeColor(role::primary) : ThemeColor(role::onSurfaceVariant));
    setFill(m_selected ? ThemeColor([](const Theme &t) { return withOpacity(t.scheme.primary, 0.12); }) : ThemeColor());
    // This has to come before setChecked(), which Qt ignores on a button that is not checkable.
    // The checked state is what tells screen readers which row is selected.
    setCheckable(true);
    setChecked(m_selected);
}

// Zero and negative counts hide the badge, while badge() still returns the number as given.
void SideTile::setBadge(int count)
{
    m_badge = count;
    m_badgeLabel->setText(QString::number(count));
    m_badgeLabel->setVisible(count > 0);
}

void SideTile::setDot(std::optional<QColor> color)
{
    if (color == m_dot)
        return;
    m_dot = color;
    // The cast holds because the constructor puts a Dot here; the header can name only a QWidget,
    // as Dot is local to this file. Without a colour the dot keeps its last one and is merely
    // hidden.
    if (color)
        static_cast<Dot *>(m_dotView)->setColor(*color);
    m_dotView->setVisible(color.has_value());
}

void SideTile::setOnSecondary(std::function<void()> action)
{
    m_secondary = std::move(action);
}

void SideTile::runSecondary()
{
    if (m_secondary) {
        // A copy runs, not the member: the action may lead to this tile being drawn again, and
        // setOnSecondary() would then destroy the function while it is still executing.
        auto action = m_secondary;
        action();
    }
}

// Clears what an earlier press left behind, then starts the timer only for the left button and
// only if there is an action to run. Tiles without one, such as the tabs, therefore never turn a
// slow press into a long press.
void SideTile::mousePressEvent(QMouseEvent *event)
{
    m_longPressed = false;
    if (event->button() == Qt::LeftButton && m_secondary)
        m_longPress.start();
    Tappable::mousePressEvent(event);
}

// Stopping the timer first makes an early release a plain tap: let go after 200 ms, the flag is
// still false and the base class handles the click. After 500 ms the flag is set and the base
// class never hears of the release.
void SideTile::mouseReleaseEvent(QMouseEvent *event)
{
    m_longPress.stop();
    if (m_longPressed) {
        // The long press was the action; the release is not a tap.
        m_longPressed = false;
        setDown(false);
        event->accept();
        return;
    }
    Tappable::mouseReleaseEvent(event);
}

void SideTile::contextMenuEvent(QContextMenuEvent *event)
{
    if (!m_secondary) {
        Tappable::contextMenuEvent(event);
        return;
    }
    // Accepting keeps the event from travelling on to the parent widgets. The keyboard's menu key
    // arrives here too, so the action can be reached without a mouse.
    event->accept();
    runSecondary();
}

// ---- VersionFooter ----

VersionFooter::VersionFooter(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("versionFooter"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 12);
    column->setSpacing(4);
    m_update = makeButton(ButtonKind::tonal, {});
    m_update->setObjectName(QStringLiteral("updateAppButton"));
    column->addWidget(m_update);
    m_version = new Label({}, currentTheme().bodySmall, role::onSurfaceVariant);
    m_version->setAlignment(Qt::AlignCenter);
    column->addWidget(m_version);
    m_check = makeButton(ButtonKind::text, {});
    m_check->setObjectName(QStringLiteral("checkUpdatesButton"));
    column->addWidget(m_check, 0, Qt::AlignHCenter);

    // The returned task is not kept: a QCoro task starts at once and runs on without its handle,
    // so install() has to cope with the footer being gone when it resumes.
    connect(m_update, &QPushButton::clicked, this, [this] { install(); });
    connect(m_check, &QPushButton::clicked, this, [this] { showUpdateCheck(this); });
    connect(&AppUpdates::instance(), &AppUpdates::changed, this, &VersionFooter::refresh);
    connect(&ThemeController::instance(), &ThemeController::changed, this, &VersionFooter::refresh);
    refresh();
}

void VersionFooter::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

// Fills in every text again from AppUpdates and the catalogue; the constructor leaves them empty
// and calls this last. Update, theme and language changes all end here, so it has to stay cheap
// and repeatable.
void VersionFooter::refresh()
{
    const AppUpdates &updates = AppUpdates::instance();
    const S &txt = l10n::texts();
    const QString display = updates.display();
    // Without a version text the whole footer goes, the update button included.
    setVisible(!display.isEmpty());
    const std::optional<UpdateInfo> update = updates.available();
    m_update->setVisible(update.has_value());
    if (update) {
        m_update->setText(txt.capNhatApp() + QLatin1Char(' ') + update->version);
        // Disabled while an install runs, so a second press cannot start another from here.
        m_update->setEnabled(!updates.installing());
        // The icon is made in this fixed colour, which is why a theme change has to come through
        // refresh() as well.
        const QColor ink = currentTheme().scheme.onSecondaryContainer;
        // While installing, the icon turns into a small progress mark.
        m_update->setIcon(
            updates.installing() ? makeIcon(Icon::hourglassEmpty, ink, 18) : makeIcon(HomeIcon::update, ink, 18));
        m_update->setIconSize(QSize(18, 18));
    }
    m_version->setText(txt.phienBanApp(display));
    m_check->setText(txt.kiemTraCapNhat());
}

QCoro::Task<void> VersionFooter::install()
{
    // The footer may be destroyed while the coroutine is suspended. After the wait only this
    // guarded pointer is used, and a null one ends the press silently.
    QPointer<VersionFooter> self(this);
    bool installed = false;
    try {
        auto task = AppUpdates::instance().install();
        installed = co_await std::move(task);
    } catch (...) {
        // An error of the installer itself ends the press without a message.
        co_return;
    }
    if (self && !installed)
        showSnackBar(self, l10n::texts().capNhatLoi());
}

// ---- HomeSideBar ----

HomeSideBar::HomeSideBar(FamilyStore &store, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("homeSideBar"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *brand = new QHBoxLayout;
    brand->setContentsMargins(20, 18, 16, 14);
    brand->setSpacing(12);
    brand->addWidget(new BrandMark(34));
    auto *title
        = new Label(QStringLiteral("Halvren Tavilo"), currentTheme().titleMedium.withWeight(700), role::onSurface);
    title->setElided(true);
    brand->addWidget(title, 1);
    column->addLayout(brand);

    m_tabRows = new QVBoxLayout;
    m_tabRows->setContentsMargins(10, 0, 10, 0);
    m_tabRows->setSpacing(2);
    column->addLayout(m_tabRows);

    m_header = new Label({}, currentTheme().labelMedium.withWeight(700), role::onSurfaceVariant);
    m_header->setElided(true);
    auto *headerRow = new QHBoxLayout;
    headerRow->setContentsMargins(22, 16, 16, 6);
    headerRow->addWidget(m_header, 1);
    column->addLayout(headerRow);

    // The list calls these at times of its own, also when scrolling brings a row into view, so
    // they look things up when called and capture no device.
    SideChildList::Hooks hooks;
    hooks.drawTile = [this](SideTile *tile, const QString &id) {
        // The list may still show a row for a device the store has dropped, while the pointer
        // holds the rows still. Such a row keeps its last content.
        if (const Device *device = m_store.device(id))
            drawTile(tile, *device);
    };
    hooks.select = [this](const QString &id) {
        // Calling an empty std::function throws, so each action is tested before use and a caller
        // may leave some out.
        if (m_actions.select)
            m_actions.select(id);
    };
    hooks.renameChild = [this](const QString &child) {
        if (m_actions.renameChild)
            m_actions.renameChild(child);
    };
    m_list = new SideChildList(std::move(hooks));
    m_list->setObjectName(QStringLiteral("homeSideList"));
    // The one stretch in this column: the list takes the height the other parts leave, and it
    // alone gives way when the window gets shorter.
    column->addWidget(m_list, 1);

    m_add = makeButton(ButtonKind::outlined, {});
    m_add->setObjectName(QStringLiteral("sideAddDevice"));
    setButtonIcon(m_add, Icon::add);
    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(16, 8, 16, 4);
    addRow->addWidget(m_add);
    column->addLayout(addRow);
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_actions.addDevice)
            m_actions.addDevice();
    });

    m_footer = new VersionFooter;
    column->addWidget(m_footer);
}

// The order counts. The two members are set before drawChildren(), which ends in drawTile()
// reading them, and setCurrent() comes after it, so that the list already knows a newly added
// device when it looks for its row.
void HomeSideBar::draw(
    const QList<Tab> &tabs, int position, const std::optional<QString> &selectedId, const Instant &now, bool canAdd)
{
    m_selectedId = selectedId;
    m_now = now;
    drawTabs(tabs, position);
    // The side bar handles no language change itself; a draw is what brings these texts into a new
    // language.
    m_header->setText(l10n::texts().conVaThietBi());
    drawChildren();
    m_list->setCurrent(selectedId);
    m_add->setText(l10n::texts().themThietBi());
    m_add->setVisible(canAdd && m_actions.addDevice);
}

// Evens out the number of tiles first, then writes each tab into the tile of the same index. Going
// from four tabs to two drops the last two tiles, and the first two take the new content.
void HomeSideBar::drawTabs(const QList<Tab> &tabs, int position)
{
    // The rows stay and take the new icons. A row made anew shows only on a
    // later turn: until then the list below would stand taller, and a list
    // scrolled to its end would lose its place to the taller view.
    while (m_tabTiles.size() > tabs.size()) {
        // Its own tap may have asked for the new tabs: deleted later.
        SideTile *tile = m_tabTiles.takeLast();
        // Hidden at once because deleteLater() waits for the event loop, and a layout gives a
        // hidden widget no room.
        tile->hide();
        tile->deleteLater();
    }
    while (m_tabTiles.size() < tabs.size()) {
        auto *tile = new SideTile(tabs.at(m_tabTiles.size()).icon, false);
        tile->setObjectName(QStringLiteral("sideTab_%1").arg(m_tabTiles.size()));
        m_tabRows->addWidget(tile);
        // A layout shows a widget added to a visible parent only through a queued call; this shows
        // it in the same turn.
        tile->show();
        m_tabTiles.append(tile);
    }
    // A lone destination is where the parent already is: it shows as the
    // current page and is no button that does nothing.
    const bool choice = tabs.size() > 1;
    for (int i = 0; i < tabs.size(); ++i) {
        SideTile *tile = m_tabTiles.at(i);
        // The tap is replaced only when the tile changes between button and plain label. An old
        // one stays right when the tabs change, as it holds just the index, and tiles are added
        // and removed at the end, so a tile's index never shifts.
        if (tile->isInteractive() != choice) {
            std::function<void()> tap;
            if (choice)
                tap = [this, i] {
                    if (m_actions.chooseTab)
                        m_actions.chooseTab(i);
                };
            tile->setOnTap(std::move(tap));
        }
        tile->setIcon(tabs.at(i).icon);
        tile->setLabel(tabs.at(i).label);
        tile->setBadge(tabs.at(i).badge);
        // A position outside the tabs, such as -1, leaves no tab selected.
        tile->setSelected(i == position);
    }
}

void HomeSideBar::drawChildren()
{
    // One pass over the family; widgets only for the rows in view.
    const QList<HomeChild> children = homeChildGroups(m_store);
    // canRenameChild of every name at once: a name is renameable when one of its devices is.
    QSet<QString> renameable;
    for (const Device &device : m_store.devices())
        if (canRename(m_store, device))
            renameable.insert(device.childName);
    m_list->setChildren(children, renameable);
    // setChildren() settles which rows there are; rows that stay need this to take over a new
    // name, state or selection.
    m_list->redrawTiles();
}

// A device out of view has no tile and needs nothing now: its row is filled from the store and the
// two members when it scrolls in. Only this one row is drawn, so a changed selection, which alters
// two rows, needs draw().
void HomeSideBar::drawDevice(const Device &device, const std::optional<QString> &selectedId, const Instant &now)
{
    m_selectedId = selectedId;
    m_now = now;
    if (SideTile *tile = m_list->tile(device.id))
        drawTile(tile, device);
}

void HomeSideBar::drawTile(SideTile *tile, const Device &device)
{
    const Theme &t = currentTheme();
    tile->setLabel(device.name);
    // With nothing selected the optional is empty and equals no id.
    tile->setSelected(m_selectedId == device.id);
    // While the service cannot be reached no device is known to be on now.
    const bool live = !m_store.offline();
    // A device row always has a dot: green when known to be on, otherwise the muted outline
    // colour. If the store is offline, a device last seen online turns muted too.
    tile->setDot(live && device.isOnline(m_now) ? onlineGreen(t) : t.scheme.outlineVariant);
    tile->setStatus(deviceStateText(device, m_now, live));
    const std::optional<Icon> icon = platformIcon(device.platform);
    tile->setIcon(icon.value_or(Icon::computer));
    // The action runs long after this call, when the device reference may no longer be valid, so
    // it captures a copy of the id.
    const QString id = device.id;
    // The tile outlives a change of rights, so the other branch clears the action; otherwise the
    // old one would still run.
    if (canRenameFromSideBar(m_store, device))
        tile->setOnSecondary([this, id] {
            if (m_actions.renameDevice)
                m_actions.renameDevice(id);
        });
    else
        tile->setOnSecondary({});
}

// The header only declares SideChildList, so the conversion to its base class has to happen here,
// where the full type is known.
QAbstractScrollArea *HomeSideBar::list() const
{
    return m_list;
}

SideTile *HomeSideBar::deviceTile(const QString &deviceId) const
{
    return m_list->tile(deviceId);
}

IconButton *HomeSideBar::childRenameButton(const QString &childName) const
{
    return m_list->renameButton(childName);
}

// One entry for each child listed, repeats kept. These are the children as shown, which can lag
// behind the last draw while the pointer is over the list.
QStringList HomeSideBar::childNames() const
{
    QStringList out;
    for (const HomeChild &child : m_list->children())
        out.append(child.name);
    return out;
}

} // namespace hvt
