/*
 * Builds one device's location page and keeps it in step with the store. The constructor makes the
 * panes, and placeBody sets their geometry by hand. A store change goes through onStore to
 * refresh, which reads the device and its position anew and redraws map, chips, status, buttons
 * and list. Stops come in through loadDay, a coroutine that writes m_track, m_error and
 * m_selected, from which refreshList draws; findMe does the same for m_me and m_finding. Both can
 * resume after the page is gone, so they test a QPointer before touching a member.
 */
#include "location/location_screen.h"

#include "location/locating.h"
#include "location/location_actions.h"
#include "location/location_format.h"
#include "location/location_icons.h"
#include "location/location_map.h"
#include "location/location_texts.h"
#include "location/own_position.h"

#include "local_time.h"

#include "kit/adaptive.h"
#include "kit/app_bar.h"
#include "kit/bottom_sheet.h"
#include "kit/buttons.h"
#include "kit/chip.h"
#include "kit/clear_layout.h"
#include "kit/error_boundary.h"
#include "kit/flow_layout.h"
#include "kit/formatters.h"
#include "kit/hold_still.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "kit/spinner.h"
#include "kit/switch.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace hvt {

namespace {

class Hairline : public QWidget {
public:
    Hairline() { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), currentTheme().scheme.outlineVariant); }
};

// A small white round button floating over the map.
class MapButton : public QAbstractButton {
public:
    MapButton(Glyph icon, const QString &tooltip, QWidget *parent = nullptr)
        : QAbstractButton(parent)
        , m_icon(icon)
    {
        setToolTip(tooltip);
        setAccessibleName(tooltip);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
        setFixedSize(40, 40);
    }
    void setIcon(Glyph icon)
    {
        m_icon = icon;
        update();
    }
    // The spinner is made only when there is none and deleted only when there is one, so repeating
    // a call changes nothing. m_spinner must go back to null, as paintEvent draws the icon only
    // then. The 20-pixel spinner sits at (40 - 20) / 2 = 10, just where the icon goes.
    void setSpinning(bool spinning)
    {
        if (spinning && !m_spinner) {
            m_spinner = new Spinner(20, 2, this);
            m_spinner->move(10, 10);
            m_spinner->show();
        } else if (!spinning && m_spinner) {
            delete m_spinner;
            m_spinner = nullptr;
        }
        setEnabled(!spinning);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The shadow is three translucent discs, large to small, each centred one pixel below the
        // face. With i = 3 the rectangle is inset by 1 and moved down 1, a 38-pixel disc; i = 2
        // gives 36 and i = 1 gives 34. The tint adds up where they overlap, so it fades outwards.
        // The 32-pixel face then covers the middle.
        for (int i = 3; i >= 1; --i) {
            p.setBrush(QColor(0, 0, 0, 16));
            p.drawEllipse(QRectF(rect()).adjusted(4 - i, 4 - i + 1, -4 + i, -4 + i + 1));
        }
        p.setBrush(underMouse() && isEnabled() ? QColor(0xF2, 0xF2, 0xF2) : QColor(Qt::white));
        p.drawEllipse(QRectF(rect()).adjusted(4, 4, -4, -4));
        if (hasFocus()) {
            p.setPen(QPen(QColor::fromRgb(Hvt::brandTeal), 2));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(rect()).adjusted(3, 3, -3, -3));
        }
        if (!m_spinner)
            paintIcon(p, m_icon, QRectF(10, 10, 20, 20), QColor::fromRgb(Hvt::brandTeal));
    }

private:
    Glyph m_icon;
    Spinner *m_spinner = nullptr;
};

// One stop of the day's list.
Tappable *stopRow(const DeviceLocation &stop, bool selected, std::function<void()> onTap)
{
    const Theme &t = currentTheme();
    auto *row = new Tappable;
    row->setObjectName(QStringLiteral("stopRow"));
    row->setRadius(12);
    if (selected)
        row->setFill([](const Theme &theme) { return theme.scheme.secondaryContainer; });
    row->setOnTap(std::move(onTap));
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    layout->addWidget(
        new IconView(stop.src == QLatin1String("gps") ? Glyph(LocationIcon::gpsFixed) : Glyph(LocationIcon::wifi), 22,
            role::onSurfaceVariant),
        0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto *title = new Label(stopTitle(stop), t.bodyLarge.withWeight(selected ? 700 : 600), role::onSurface);
    texts->addWidget(title);
    auto *subtitle = new Label(stopSubtitle(stop), t.bodySmall, role::onSurfaceVariant);
    subtitle->setWordWrap(true);
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    row->setAccessibleName(title->text() + QStringLiteral(", ") + subtitle->text());
    return row;
}

} // namespace

// m_lastLatest starts with the position the store already has, so the first onStore does not take
// it for a new one and move the map. refresh and loadDay come last because they use the widgets
// made above: loadDay runs at once as far as its co_await.
LocationScreen::LocationScreen(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_locator(new Locator(store, this))
    , m_lastLatest(store.locations().value(device.id))
{
    setObjectName(QStringLiteral("locationScreen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_appBar = new AppBar;
    outer->addWidget(m_appBar);
    m_settingsButton = new IconButton(LocationIcon::tune, lk(QStringLiteral("enabled")));
    m_settingsButton->setObjectName(QStringLiteral("locationSettings"));
    connect(m_settingsButton, &QAbstractButton::clicked, this, [this] { settings(); });
    m_appBar->addAction(m_settingsButton);

    m_off = buildOff();
    outer->addWidget(m_off, 1);
    m_body = new QWidget;
    outer->addWidget(m_body, 1);
    m_mapArea = buildMapArea();
    m_mapArea->setParent(m_body);
    m_divider = new Hairline;
    m_divider->setParent(m_body);
    m_panel = new QScrollArea;
    m_panel->setParent(m_body);
    m_panel->setObjectName(QStringLiteral("locationPanel"));
    m_panel->setFrameShape(QFrame::NoFrame);
    m_panel->setWidgetResizable(true);
    m_panel->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_panel->viewport()->setAutoFillBackground(false);
    m_panel->setWidget(buildPanel());
    m_body->installEventFilter(this);

    auto *follow = new ChangeCoalescer(&store, this);
    follow->follow(ChangeArea::policy | ChangeArea::position | ChangeArea::device | ChangeArea::members
            | ChangeArea::deviceList | ChangeArea::clock | ChangeArea::loading,
        device.id);
    connect(follow, &ChangeCoalescer::refresh, this, [this] { onStore(); });

    m_map->setPins(latest() ? QList<MapPin> { MapPin { this->device(), latest() } } : QList<MapPin> {});
    m_map->showEverything();
    refresh();
    loadDay();
}

LocationScreen::~LocationScreen() = default;

Device LocationScreen::device() const
{
    for (const Device &d : m_store.devices())
        if (d.id == m_device.id)
            return d;
    return m_device;
}

// Empty when the store has no position for this id, so callers test it before use. Click handlers
// fetch it again, since it may have changed after their button was made.
LocationRef LocationScreen::latest() const
{
    return m_store.locations().value(m_device.id);
}

QWidget *LocationScreen::buildOff()
{
    const Theme &t = currentTheme();
    auto *pane = new QWidget;
    pane->setObjectName(QStringLiteral("locationOff"));
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    column->addStretch(1);
    column->addWidget(new IconView(LocationIcon::locationOff, 48, role::onSurfaceVariant), 0, Qt::AlignHCenter);
    auto *text = new Label(lk(QStringLiteral("off")), t.bodyLarge, role::onSurface);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    m_turnOn = makeButton(ButtonKind::filled, lk(QStringLiteral("turnOn")));
    m_turnOn->setObjectName(QStringLiteral("turnOnLocation"));
    // Changes one field in a copy of the current policy, so the other settings are sent back as
    // they are. The refresh straight after lets the button take its enabled state from isSaving
    // without waiting for a store change.
    connect(m_turnOn, &QPushButton::clicked, this, [this] {
        const Device d = device();
        Policy policy = d.policy;
        policy.locationEnabled = true;
        ActionReport report = saveReport();
        report.success.clear();
        runAction(this, m_store.policyOps().savePolicy(d, policy), report);
        refresh();
    });
    column->addWidget(m_turnOn, 0, Qt::AlignHCenter);
    column->addStretch(2);
    return pane;
}

// The buttons are made after the map, so Qt stacks them above it. No layout holds them; placeBody
// puts all three in place.
QWidget *LocationScreen::buildMapArea()
{
    auto *area = new QWidget;
    area->setObjectName(QStringLiteral("locationMapArea"));
    m_map = new LocationMap(m_store, area);
    m_map->setInteractive(true);
    auto *centre = new MapButton(LocationIcon::myLocation, lk(QStringLiteral("locate")), area);
    centre->setObjectName(QStringLiteral("centreButton"));
    connect(centre, &QAbstractButton::clicked, this, [this] {
        if (const LocationRef at = latest())
            m_map->moveTo({ at->lat, at->lon }, 16);
    });
    m_centre = centre;
    auto *me = new MapButton(LocationIcon::personPin, lk(QStringLiteral("myLocation")), area);
    me->setObjectName(QStringLiteral("meButton"));
    connect(me, &QAbstractButton::clicked, this, [this] { findMe(); });
    m_meButton = me;
    return area;
}

// Makes the whole panel and points the members at the new widgets, which is how retranslate can
// call it again. It appends to m_chips, so that list has to be empty beforehand. The name, status,
// buttons and stops are left for refresh to fill.
QWidget *LocationScreen::buildPanel()
{
    const Theme &t = currentTheme();
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("locationPanelBody"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 12, 16, 24);
    column->setSpacing(10);

    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    head->addWidget(
        new IconView(platformIcon(m_device.platform).value_or(Icon::smartphone), 20, QColor::fromRgb(Hvt::brandTeal)),
        0, Qt::AlignVCenter);
    m_name = new Label(QString(), t.titleMedium.withWeight(700), role::onSurface);
    m_name->setElided(true);
    head->addWidget(m_name, 1);
    column->addLayout(head);

    m_status = new QWidget;
    m_statusLayout = new QVBoxLayout(m_status);
    m_statusLayout->setContentsMargins(0, 0, 0, 0);
    m_statusLayout->setSpacing(4);
    column->addWidget(m_status);

    m_buttons = new QWidget;
    new FlowLayout(m_buttons, 8, 8);
    m_buttons->layout()->setContentsMargins(0, 4, 0, 4);
    column->addWidget(m_buttons);

    column->addWidget(new SectionHeader(lk(QStringLiteral("history"))));
    auto *chipsArea = new QScrollArea;
    chipsArea->setObjectName(QStringLiteral("dayChips"));
    chipsArea->setFrameShape(QFrame::NoFrame);
    chipsArea->setWidgetResizable(true);
    chipsArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipsArea->viewport()->setAutoFillBackground(false);
    auto *chips = new QWidget;
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 2, 0, 2);
    chipRow->setSpacing(8);
    for (int i = 0; i < days; ++i) {
        auto *chip = new Chip(dayLabel(i, m_store.clock().now()));
        chip->setObjectName(QStringLiteral("dayChip%1").arg(i));
        chip->setCheckable(true);
        chip->setChecked(i == m_day);
        // A click on the chip already checked unchecks it, as with other checkable buttons; the
        // refresh inside chooseDay sets the marks from m_day again. Such a click also loads the
        // day afresh.
        connect(chip, &QAbstractButton::clicked, this, [this, i] { chooseDay(i); });
        chipRow->addWidget(chip);
        m_chips.append(chip);
    }
    chipRow->addStretch(1);
    chipsArea->setWidget(chips);
    chipsArea->setFixedHeight(chips->sizeHint().height() + 14);
    column->addWidget(chipsArea);

    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("stopList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(2);
    column->addWidget(m_list);
    m_hold = new HoldStill(m_list);

    auto *keep = new Label(lk(QStringLiteral("keep")), t.bodyMedium.withSize(12), role::onSurfaceVariant);
    keep->setWordWrap(true);
    column->addWidget(keep);
    column->addStretch(1);
    return panel;
}

void LocationScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBody();
}

void LocationScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        placeBody();
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

// The map and its camera stay; the panes of texts are made again in the new language.
void LocationScreen::retranslate()
{
    for (auto [button, key] : { std::pair<QWidget *, const char *> { m_settingsButton, "enabled" },
             std::pair<QWidget *, const char *> { m_centre, "locate" },
             std::pair<QWidget *, const char *> { m_meButton, "myLocation" } }) {
        button->setToolTip(lk(QString::fromLatin1(key)));
        button->setAccessibleName(button->toolTip());
    }
    // replaceWidget hands back the old layout item, which the caller has to delete; the widget is
    // not deleted with it. The old pane is hidden at once, so the two are not seen together, and
    // destroyed later from the event loop.
    QWidget *oldOff = m_off;
    m_off = buildOff();
    delete layout()->replaceWidget(oldOff, m_off);
    oldOff->hide();
    oldOff->deleteLater();
    if (QWidget *oldPanel = m_panel->takeWidget()) {
        oldPanel->hide();
        oldPanel->deleteLater();
    }
    // The old chips die with the old panel. If they stayed listed, buildPanel would append seven
    // more behind them and refresh would write to deleted widgets.
    m_chips.clear();
    m_panel->setWidget(buildPanel());
    refresh();
}

// Shares the body between map, one-pixel divider and panel. When wide, the panel takes 380 pixels
// or half the width, whichever is less: a body 1000 wide gives a map of 619, the divider at 619
// and the panel from 620; right to left, the panel starts at 0, the divider at 380 and the map at
// 381. Otherwise the map gets five ninths of the height: 901 gives a map of 500, the divider at
// 500 and a panel of 400.
void LocationScreen::placeBody()
{
    const QRect area = m_body->rect();
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    if (isWide(this)) {
        const int panel = std::min(panelWidth, area.width() / 2);
        const int mapWidth = area.width() - panel - 1;
        const int mapX = rtl ? panel + 1 : 0;
        m_mapArea->setGeometry(mapX, 0, mapWidth, area.height());
        m_divider->setGeometry(rtl ? panel : mapWidth, 0, 1, area.height());
        m_panel->setGeometry(rtl ? 0 : mapWidth + 1, 0, panel, area.height());
    } else {
        const int mapHeight = (area.height() - 1) * 5 / 9;
        m_mapArea->setGeometry(0, 0, area.width(), mapHeight);
        m_divider->setGeometry(0, mapHeight, area.width(), 1);
        m_panel->setGeometry(0, mapHeight + 1, area.width(), area.height() - mapHeight - 1);
    }
    m_map->setGeometry(m_mapArea->rect());
    // The 40-pixel buttons keep 12 pixels from the trailing edge, so a map 619 wide puts them at
    // 567. The second sits at 12 + 40 + 12 = 64, one gap below the first.
    const int x = rtl ? 12 : m_mapArea->width() - 12 - 40;
    m_centre->move(x, 12);
    m_meButton->move(x, 64);
}

// The outer layout sizes m_body, and this can happen without a resize of the page, for instance
// when the body is shown again in place of the off pane. Its children would then keep their old
// geometry.
bool LocationScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_body && event->type() == QEvent::Resize)
        placeBody();
    return QWidget::eventFilter(watched, event);
}

// Only a changed position moves the map; other store changes just redraw the page. The new value
// is noted first, or the next call would move the map again. The track is loaded again only while
// today is shown, and when the position has gone the camera stays where it is.
void LocationScreen::onStore()
{
    const LocationRef now = latest();
    if (now != m_lastLatest) {
        m_lastLatest = now;
        if (now) {
            if (m_day == 0)
                loadDay(true);
            // Below zoom 14 the map goes in to 16, otherwise the zoom in use is kept: 12 becomes
            // 16, 15 stays 15.
            const double zoom = m_map->camera().zoom < 14 ? 16 : m_map->camera().zoom;
            m_map->moveTo({ now->lat, now->lon }, zoom);
        }
    }
    refresh();
}

// Draws from the store and the members and changes neither, so an extra call costs only work. It
// loads no track: code that changes m_day has to call loadDay as well. Just one of m_off and
// m_body is shown, by the device's policy.
void LocationScreen::refresh()
{
    const Device d = device();
    const bool canEdit = m_store.canEditDevice(d);
    const QString child = childOf(d);
    m_appBar->setTitle(lk(QStringLiteral("titleOf"), { { QStringLiteral("child"), child } }));
    m_settingsButton->setVisible(canEdit);
    const bool on = d.policy.locationEnabled;
    m_off->setVisible(!on);
    m_body->setVisible(on);
    m_turnOn->setVisible(canEdit);
    m_turnOn->setEnabled(!m_store.isSaving(d.id));
    m_name->setText(d.name);
    const LocationRef at = latest();
    m_map->setPins(at ? QList<MapPin> { MapPin { d, at } } : QList<MapPin> {});
    m_map->setTrack(m_track.value_or(QList<DeviceLocation> {}));
    m_map->setSelected(m_selected);
    m_map->setMe(m_me);
    for (int i = 0; i < m_chips.size(); ++i) {
        m_chips[i]->setChecked(i == m_day);
        m_chips[i]->setText(dayLabel(i, m_store.clock().now()));
    }
    refreshStatus();
    refreshButtons();
    refreshMapButtons();
    refreshList();
}

void LocationScreen::refreshStatus()
{
    const Theme &t = currentTheme();
    clearLayoutLater(m_statusLayout);
    const Device d = device();
    const LocationRef at = latest();
    if (!at) {
        auto *none = new Label(lk(isDesktop(d.platform) ? QStringLiteral("nonePc") : QStringLiteral("none")),
            t.bodyMedium, role::onSurfaceVariant);
        none->setWordWrap(true);
        m_statusLayout->addWidget(none);
        return;
    }
    auto *updated
        = new Label(lk(QStringLiteral("updated"), { { QStringLiteral("ago"), ago(at->until, m_store.clock().now()) } }),
            t.bodyLarge.withWeight(600), role::onSurface);
    updated->setObjectName(QStringLiteral("locationUpdated"));
    updated->setWordWrap(true);
    m_statusLayout->addWidget(updated);
    auto *detail = new Label(locationDetail(*at), t.bodyMedium, role::onSurfaceVariant);
    detail->setObjectName(QStringLiteral("locationDetail"));
    detail->setWordWrap(true);
    m_statusLayout->addWidget(detail);
    if (m_me) {
        const double metres = geodesicMetres(*m_me, { at->lat, at->lon });
        auto *distance = new Label(
            lk(QStringLiteral("fromMe"), { { QStringLiteral("m"), meters(metres) } }), t.bodyMedium, role::primary);
        distance->setObjectName(QStringLiteral("fromMe"));
        m_statusLayout->addWidget(distance);
    }
}

void LocationScreen::refreshButtons()
{
    // The button being clicked can be among those replaced here: findMe runs this from the click
    // of its own button. Deleting it outright would destroy the sender in the middle of its
    // signal, hence the deferred clearing.
    clearLayoutLater(m_buttons->layout());
    QLayout *flow = m_buttons->layout();
    flow->addWidget(m_locator->makeButton([this] { return device(); }));
    if (!m_me) {
        QPushButton *mine = makeButton(ButtonKind::outlined, lk(QStringLiteral("myLocation")));
        mine->setObjectName(QStringLiteral("myLocation"));
        setButtonIcon(mine, LocationIcon::personPin);
        mine->setEnabled(!m_finding);
        connect(mine, &QPushButton::clicked, this, [this] { findMe(); });
        flow->addWidget(mine);
    }
    const LocationRef at = latest();
    if (at) {
        QPushButton *directions = makeButton(ButtonKind::outlined, lk(QStringLiteral("directions")));
        directions->setObjectName(QStringLiteral("directions"));
        setButtonIcon(directions, LocationIcon::directions);
        connect(directions, &QPushButton::clicked, this, [this] {
            if (const LocationRef now = latest())
                openDirections(*now, m_me);
        });
        flow->addWidget(directions);
    }
    if (at || m_selected) {
        // What to share is passed as a function, so it can be looked up at the time of use: the
        // chosen stop, else the latest position, else nothing. The index is checked against the
        // track because m_selected outlives m_track while another day loads.
        const auto share = shareLocationButtons(
            this, [this] { return device(); },
            [this]() -> std::optional<DeviceLocation> {
                if (m_selected && m_track && *m_selected < m_track->size())
                    return m_track->at(*m_selected);
                if (const LocationRef now = latest())
                    return *now;
                return std::nullopt;
            });
        for (QPushButton *b : share)
            flow->addWidget(b);
    }
    // Qt puts new widgets at the end of the tab order, so it is set again after the rebuild.
    orderTabsByLayout(m_panel->widget());
}

void LocationScreen::refreshMapButtons()
{
    // MapButton is local to this file, so the member is declared as a QAbstractButton. The cast
    // holds because buildMapArea makes this button as a MapButton.
    auto *me = static_cast<MapButton *>(m_meButton);
    me->setSpinning(m_finding);
    me->setIcon(m_me ? Glyph(LocationIcon::personPinFilled) : Glyph(LocationIcon::personPin));
}

void LocationScreen::refreshList()
{
    // Four states are tried in order: a failed load, a load under way, a day without stops, and
    // the rows. Failure comes first, so it is shown even when m_track still holds an earlier list.
    m_hold->run([this] {
        const Theme &t = currentTheme();
        clearLayoutLater(m_listLayout);
        if (m_error) {
            auto *error = new ErrorView([error = m_error] { return failureSentence(error); }, [this] { loadDay(); });
            error->setObjectName(QStringLiteral("historyError"));
            m_listLayout->addWidget(error);
            return;
        }
        if (!m_track) {
            auto *spinner = new Spinner(28, 3);
            spinner->setObjectName(QStringLiteral("historySpinner"));
            m_listLayout->addWidget(spinner, 0, Qt::AlignHCenter);
            return;
        }
        if (m_track->isEmpty()) {
            auto *empty = new Label(lk(QStringLiteral("noHistory")), t.bodyMedium, role::onSurfaceVariant);
            empty->setObjectName(QStringLiteral("noHistory"));
            empty->setWordWrap(true);
            m_listLayout->addWidget(empty);
            return;
        }
        // Rows run from the end of the track to its start but carry their track index: three stops
        // give rows 2, 1, 0, and a tap on the top one selects stop 2. An unset m_selected equals
        // no index, so then no row is marked.
        for (int i = int(m_track->size()) - 1; i >= 0; --i)
            m_listLayout->addWidget(stopRow(m_track->at(i), m_selected == i, [this, i] { selectStop(i); }));
        orderTabsByLayout(m_panel->widget());
    });
}

void LocationScreen::chooseDay(int day)
{
    if (day < 0 || day >= days)
        return;
    m_day = day;
    refresh();
    loadDay();
}

void LocationScreen::selectStop(int index)
{
    if (!m_track || index < 0 || index >= m_track->size())
        return;
    m_selected = index;
    const DeviceLocation &stop = m_track->at(index);
    m_map->setSelected(index);
    m_map->moveTo({ stop.lat, stop.lon }, 17);
    refreshList();
}

QCoro::Task<void> LocationScreen::loadDay(bool quiet)
{
    // Loads are numbered: only the newest answer is shown, whatever order
    // the answers come back in.
    const quint64 serial = ++m_loadSerial;
    const Instant now = m_store.clock().now();
    // Calendar days: a day with a change of summer time is 23 or 25 hours long.
    const QDate day = now.toLocal().date().addDays(-m_day);
    // The range goes from the start of the chosen day to the start of the next: on a Friday, m_day
    // 2 asks from the start of Wednesday to the start of Thursday.
    const Instant from(localStartOfDay(day));
    const Instant to(localStartOfDay(day.addDays(1)));
    // A load that is not quiet drops the old track before waiting, so neither the list nor the map
    // goes on showing another day's stops as if they belonged to the chosen one.
    if (!quiet) {
        m_track.reset();
        refreshList();
        m_map->setTrack({});
    }
    QPointer<LocationScreen> self(this);
    try {
        auto task = m_store.historyOps().locationHistory(device(), from, to);
        QList<DeviceLocation> track = co_await std::move(task);
        // The page may be gone, or a later load begun, while this one waited. With loads 4 and 5
        // under way m_loadSerial is 5, so the answer to 4 is dropped even if it comes last. self
        // is tested first, as m_loadSerial is itself a member.
        if (!self || serial != m_loadSerial)
            co_return;
        m_track = std::move(track);
        m_error = nullptr;
        // The selection is an index into the old track and could point at a different stop in the
        // new one.
        m_selected.reset();
        m_map->setTrack(*m_track);
        m_map->setSelected(std::nullopt);
        refreshList();
        refreshButtons();
        if (!quiet)
            QTimer::singleShot(0, this, [this] { fitAll(); });
    } catch (...) {
        // The exception is kept rather than its text, so refreshList can word it again after a
        // change of language. The same two tests as above come before a member is touched.
        const std::exception_ptr error = std::current_exception();
        if (!self || serial != m_loadSerial)
            co_return;
        if (failureKind(error) == FailureKind::cancelled)
            co_return;
        noteFailure(error);
        m_error = error;
        refreshList();
    }
}

// Frames the loaded stops together with the latest position, whichever day is chosen. Two or more
// points are fitted; a single one has no extent to fit, so the map centres on it at zoom 16; with
// none the camera stays.
void LocationScreen::fitAll()
{
    QList<LatLon> points;
    if (m_track)
        for (const DeviceLocation &p : *m_track)
            points.append({ p.lat, p.lon });
    if (const LocationRef at = latest())
        points.append({ at->lat, at->lon });
    if (points.size() >= 2)
        m_map->fitTo(points, LocationMap::fitMargin, LocationMap::fitMaxZoom);
    else if (points.size() == 1)
        m_map->moveTo(points.first(), 16);
}

// Both the map's button and the panel's lead here, and m_finding lets one search run at a time. It
// is set before the first refreshes, which disable the buttons from it, and cleared before the
// later ones, which free them again.
QCoro::Task<void> LocationScreen::findMe()
{
    if (m_finding)
        co_return;
    m_finding = true;
    refreshButtons();
    refreshMapButtons();
    QPointer<LocationScreen> self(this);
    auto ask = myPosition();
    const OwnPosition answer = co_await std::move(ask);
    if (!self)
        co_return;
    m_finding = false;
    const std::optional<LatLon> position = answer.position;
    // A failed search keeps the position found earlier, so its marker and distance stay.
    if (position)
        m_me = position;
    m_map->setMe(m_me);
    refreshStatus();
    refreshButtons();
    refreshMapButtons();
    if (!position) {
        // Said so that the parent knows what to do about it, or that nothing can be done.
        const S &txt = l10n::texts();
        const QString why = answer.failure == OwnPosition::Failure::noSource ? txt.viTriMayKhongCoNguon()
            : answer.failure == OwnPosition::Failure::denied                 ? lk(QStringLiteral("myLocationFailed"))
                                                                             : txt.viTriMayQuaLau();
        SnackBarOptions options;
        options.durationMs = 6000;
        showSnackBar(this, why, options);
        co_return;
    }
    if (const LocationRef at = latest())
        m_map->fitTo({ *position, { at->lat, at->lon } }, 64, LocationMap::fitMaxZoom);
    else
        m_map->moveTo(*position, 16);
}

void LocationScreen::settings()
{
    // Without a Navigator there is nowhere to push the sheet, so nothing is built.
    Navigator *navigator = Navigator::of(this);
    if (!navigator)
        return;
    const Theme &t = currentTheme();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("locationSettingsSheet"));
    auto *row = new QHBoxLayout(content);
    row->setContentsMargins(24, 8, 24, 24);
    row->setSpacing(16);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto *title = new Label(lk(QStringLiteral("enabled")), t.bodyLarge.withWeight(600), role::onSurface);
    title->setWordWrap(true);
    texts->addWidget(title);
    auto *sub = new Label(lk(QStringLiteral("enabledSub")), t.bodyMedium, role::onSurfaceVariant);
    sub->setWordWrap(true);
    texts->addWidget(sub);
    row->addLayout(texts, 1);
    auto *toggle = new Switch;
    toggle->setObjectName(QStringLiteral("locationSwitch"));
    toggle->setAccessibleName(lk(QStringLiteral("enabled")));
    // Set before the connection below, so the starting value is not taken for a change and saved.
    toggle->setChecked(device().policy.locationEnabled);
    row->addWidget(toggle, 0, Qt::AlignVCenter);
    // The sheet or the page can go away while a save is under way. These pointers then turn null,
    // and the follow-up tests both before using either.
    QPointer<Switch> guard(toggle);
    QPointer<LocationScreen> self(this);
    connect(toggle, &QAbstractButton::toggled, this, [this, guard, self](bool on) {
        const Device d = device();
        if (d.policy.locationEnabled == on)
            return;
        Policy policy = d.policy;
        policy.locationEnabled = on;
        ActionReport report = saveReport();
        report.success.clear();
        // The switch shows what the server holds once the save ends: a refused
        // change goes back, and the failure is said in a snack bar.
        auto saved = runAction(guard.data(), m_store.policyOps().savePolicy(d, policy), report);
        saved.then([guard, self](bool) {
            if (guard && self) {
                // With signals blocked, putting the switch back does not enter the toggled handler
                // again.
                const QSignalBlocker quiet(guard.data());
                guard->setChecked(self->device().policy.locationEnabled);
            }
        });
    });
    navigator->push(new BottomSheetRoute(content));
}

} // namespace hvt
