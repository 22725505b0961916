/*
 * Shows the location state of one device by keeping three panes and making one visible at a time.
 * Store changes for the device pass through a coalescer to refresh(), which reads the device and
 * its latest position again, picks the pane and fills in its texts and map. A language change
 * replaces the panes through build(), and refresh() has to follow because the new labels start
 * blank. The buttons look the device up when pressed, so they use the store's present entry where
 * there is one.
 */
#include "location/location_card.h"

#include "location/locating.h"
#include "location/location_actions.h"
#include "location/location_format.h"
#include "location/location_icons.h"
#include "location/location_map.h"
#include "location/location_texts.h"

#include "kit/buttons.h"
#include "kit/card.h"
#include "kit/clear_layout.h"
#include "kit/error_boundary.h"
#include "kit/flow_layout.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace hvt {

namespace {

} // namespace

// The locator is made before the body runs because build() already asks it for two buttons. It is
// made once, outside build(), so new panes after a language change share the same locator and its
// busy state.
LocationCard::LocationCard(FamilyStore &store, const Device &device, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_device(device)
    , m_locator(new Locator(store, this))
{
    setObjectName(QStringLiteral("locationCard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_card = new Card;
    outer->addWidget(m_card);
    auto *stack = new QVBoxLayout(m_card);
    // No margins here, so the map can reach the card's edges; the panes bring their own padding.
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    build();

    // The dashboard redraws its cards' frames; the card follows its own device.
    auto *follow = new ChangeCoalescer(&store, this);
    // The clock is among the areas because the age text goes stale even when no new position comes
    // in.
    follow->follow(ChangeArea::policy | ChangeArea::position | ChangeArea::device | ChangeArea::members
            | ChangeArea::deviceList | ChangeArea::clock | ChangeArea::loading,
        device.id);
    connect(follow, &ChangeCoalescer::refresh, this, [this] { refresh(); });
    refresh();
}

void LocationCard::build()
{
    clearLayoutLater(m_card->layout());
    m_off = buildOff();
    m_none = buildNone();
    m_position = buildPosition(m_card->radius());
    m_card->layout()->addWidget(m_off);
    m_card->layout()->addWidget(m_none);
    m_card->layout()->addWidget(m_position);
    // The new map has no pins and no framing yet. Forgetting the shown position makes the next
    // refresh() frame the map again, even when the position itself is unchanged.
    m_shown.reset();
}

void LocationCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange) {
        // Its panes hold nothing the parent typed: they are made anew in the new language.
        build();
        refresh();
    }
}

// Searches the store by id on each call, since its entry may be newer than the copy taken at
// construction. That copy is the fallback when the id is no longer listed, so callers get a device
// in both cases.
Device LocationCard::current() const
{
    for (const Device &d : m_store.devices())
        if (d.id == m_device.id)
            return d;
    return m_device;
}

// An id without an entry gives a default LocationRef, which refresh() reads as "no position".
LocationRef LocationCard::latest() const
{
    return m_store.locations().value(m_device.id);
}

QWidget *LocationCard::buildOff()
{
    const Theme &t = currentTheme();
    auto *pane = new QWidget;
    auto *row = new QHBoxLayout(pane);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(12);
    row->addWidget(new IconView(LocationIcon::locationOff, 24, role::onSurfaceVariant), 0, Qt::AlignVCenter);
    auto *text = new Label(lk(QStringLiteral("off")), t.bodyMedium, role::onSurfaceVariant);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    // Kept as a member because refresh() shows it by edit right and disables it while a save of
    // the device is running.
    m_turnOn = makeButton(ButtonKind::text, lk(QStringLiteral("turnOn")));
    m_turnOn->setObjectName(QStringLiteral("turnOnLocation"));
    connect(m_turnOn, &QPushButton::clicked, this, [this] { turnOn(); });
    row->addWidget(m_turnOn, 0, Qt::AlignVCenter);
    return pane;
}

QWidget *LocationCard::buildNone()
{
    const Theme &t = currentTheme();
    auto *pane = new QWidget;
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);
    auto *row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(new IconView(LocationIcon::locationSearching, 24, role::onSurfaceVariant), 0, Qt::AlignTop);
    // Blank for now: the wording depends on the device's platform, which refresh() looks up.
    m_noneText = new Label(QString(), t.bodyMedium, role::onSurfaceVariant);
    m_noneText->setWordWrap(true);
    row->addWidget(m_noneText, 1);
    column->addLayout(row);
    auto *buttons = new FlowLayout(nullptr, 8, 8);
    buttons->addWidget(m_locator->makeButton([this] { return current(); }));
    QPushButton *open = makeButton(ButtonKind::outlined, lk(QStringLiteral("openMap")));
    open->setObjectName(QStringLiteral("openMap"));
    setButtonIcon(open, LocationIcon::map);
    connect(open, &QPushButton::clicked, this, [this] { openLocation(this, m_store, current()); });
    buttons->addWidget(open);
    column->addLayout(buttons);
    return pane;
}

// Builds the map with the texts and buttons below it. The card's corner radius is handed to the
// map because the map lies flush with the card's top edge.
QWidget *LocationCard::buildPosition(qreal cornerRadius)
{
    const Theme &t = currentTheme();
    auto *pane = new QWidget;
    auto *column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 14);
    column->setSpacing(0);
    m_map = new LocationMap(m_store);
    // The map takes no panning here; a tap on it opens the location page instead.
    m_map->setInteractive(false);
    m_map->setFixedHeight(180);
    m_map->setTopCornerRadius(cornerRadius);
    connect(m_map, &LocationMap::tapped, this, [this] { openLocation(this, m_store, current()); });
    column->addWidget(m_map);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(16, 12, 16, 0);
    body->setSpacing(4);
    m_updated = new Label(QString(), t.bodyLarge.withWeight(700), role::onSurface);
    m_updated->setWordWrap(true);
    m_updated->setObjectName(QStringLiteral("locationUpdated"));
    body->addWidget(m_updated);
    m_detail = new Label(QString(), t.bodyMedium, role::onSurfaceVariant);
    m_detail->setWordWrap(true);
    m_detail->setObjectName(QStringLiteral("locationDetail"));
    body->addWidget(m_detail);
    body->addSpacing(8);
    auto *buttons = new FlowLayout(nullptr, 8, 8);
    buttons->addWidget(m_locator->makeButton([this] { return current(); }));
    QPushButton *open = makeButton(ButtonKind::outlined, lk(QStringLiteral("openMap")));
    setButtonIcon(open, LocationIcon::map);
    connect(open, &QPushButton::clicked, this, [this] { openLocation(this, m_store, current()); });
    buttons->addWidget(open);
    const auto shareButtons = shareLocationButtons(
        this, [this] { return current(); },
        [this]() -> std::optional<DeviceLocation> {
            // Hands out a copy of the position, so the share code does not hold on to the store's
            // reference. With no position the result is empty and the press does nothing.
            if (const LocationRef at = latest())
                return *at;
            return std::nullopt;
        });
    for (QPushButton *b : shareButtons)
        buttons->addWidget(b);
    body->addLayout(buttons);
    column->addLayout(body);
    return pane;
}

void LocationCard::refresh()
{
    const Device device = current();
    const LocationRef at = latest();
    // The switch is tested before the position: with location off, the off pane shows even if the
    // store still holds an old position.
    m_shows = !device.policy.locationEnabled ? Shows::off : at ? Shows::position : Shows::none;
    m_off->setVisible(m_shows == Shows::off);
    m_none->setVisible(m_shows == Shows::none);
    m_position->setVisible(m_shows == Shows::position);
    // Set whichever pane is showing. Qt keeps a child's own visible flag while its parent is
    // hidden, so the button is right once the off pane appears.
    m_turnOn->setVisible(m_store.canEditDevice(device));
    m_turnOn->setEnabled(!m_store.isSaving(device.id));
    m_noneText->setText(lk(isDesktop(device.platform) ? QStringLiteral("nonePc") : QStringLiteral("none")));
    // Past this point the position is known to exist, which the dereferences below rely on.
    if (m_shows != Shows::position)
        return;
    const Instant now = m_store.clock().now();
    // The age runs from the end of the stay, not its start: a device that arrived at 08:00 and was
    // last reported there at 09:55 reads as 5 minutes old at 10:00.
    m_updated->setText(lk(QStringLiteral("updated"), { { QStringLiteral("ago"), ago(at->until, now) } }));
    m_detail->setText(locationDetail(*at));
    // The pin carries the device as well, so it is renewed even when the position is the same; the
    // framing below is redone just for a changed position.
    m_map->setPins({ MapPin { device, at } });
    if (at != m_shown) {
        // A still map has nothing the parent moved: it follows the position.
        m_shown = at;
        m_map->showEverything();
    }
}

// Saves the device's policy with location switched on, then lets refresh() show where things
// stand.
void LocationCard::turnOn()
{
    const Device device = current();
    ActionReport report = saveReport();
    report.success.clear(); // the card itself shows the switch took
    auto task = runAction(
        this,
        [store = &m_store, device] {
            // Starts from the whole policy as it was at the press, so the other settings are sent
            // along unchanged. The lambda holds the store's address and a device copy, not the
            // card.
            Policy policy = device.policy;
            policy.locationEnabled = true;
            return store->policyOps().savePolicy(device, policy);
        },
        report);
    Q_UNUSED(task);
    // Run at once, so the button is already disabled if the store counts the save as running,
    // without waiting for the coalesced refresh.
    refresh();
}

} // namespace hvt
