#include "dashboard/dashboard.h"

#include "dashboard/child_update_card.h"
#include "dashboard/dashboard_actions.h"
#include "dashboard/dashboard_icons.h"
#include "dashboard/dashboard_sections.h"
#include "dashboard/device_alerts.h"
#include "dashboard/hero_card.h"
#include "dashboard/ios_info.h"
#include "dashboard/keyed_slot.h"
#include "dashboard/missing_perms.h"
#include "dashboard/most_used.h"
#include "dashboard/quick_modes.h"
#include "dashboard/rule_grid.h"
#include "dashboard/running_apps.h"
#include "kit/hold_still.h"
#include "kit/label.h"
#include "kit/theme.h"
#include "l10n/catalogue.h"
#include "location/location_pages.h"
#include "net/change_coalescer.h"
#include "net/family_store.h"
#include "tv/tv_pages.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace hvt {

namespace {

// The live timed values (the online pill, timed locks, the quick modes' times)
// follow the clock even while no status arrives.
constexpr qint64 tickMs = 60'000;

QString alertsKey(const QList<DeviceAlert> &alerts)
{
    QStringList parts;
    for (const DeviceAlert &a : alerts)
        parts.append(QString::number(int(a.kind)) + u'\t' + a.title + u'\t' + a.body);
    return parts.join(u'\n');
}

QList<DeviceAlert> alertsOf(const QList<DeviceAlert> &all, bool protection)
{
    QList<DeviceAlert> out;
    for (const DeviceAlert &a : all)
        if ((a.kind == AlertKind::protection) == protection)
            out.append(a);
    return out;
}

QWidget *alertColumn(const QList<DeviceAlert> &alerts, const std::function<void()> &onOpenRequests)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (const DeviceAlert &alert : alerts) {
        std::function<void()> onTap;
        if (alert.kind == AlertKind::request)
            onTap = [onOpenRequests] {
                if (onOpenRequests)
                    onOpenRequests();
            };
        auto *card = new AlertCard(alert, onTap);
        letShrink(card->surface());
        layout->addWidget(card);
    }
    return column;
}

// A card made once by another feature for this device; it follows the store itself.
QWidget *featureCard(const DevicePage &maker, FamilyStore &store, const Device &device)
{
    return maker ? maker(store, device) : new QWidget;
}

} // namespace

Dashboard::Dashboard(FamilyStore &store, const Device &device, std::function<void()> onOpenRequests,
    DashboardLinks links, QWidget *parent)
    : DeviceView(parent)
    , m_store(store)
    , m_links(links)
    , m_device(device)
    , m_onOpenRequests(std::move(onOpenRequests))
{
    setObjectName(QStringLiteral("dashboard"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_column = new QWidget;
    m_column->setObjectName(QStringLiteral("dashboardColumn"));
    m_column->setAutoFillBackground(false);
    m_layout = new QVBoxLayout(m_column);
    m_layout->setContentsMargins(16, 4, 16, 24);
    m_layout->setSpacing(12);
    m_layout->addStretch(1);
    m_scroll->setWidget(m_column);
    outer->addWidget(m_scroll);

    m_coalescer = new ChangeCoalescer(&m_store, this);
    connect(m_coalescer, &ChangeCoalescer::refresh, this, &Dashboard::followStore);
    m_tick = m_store.clock().createTimer();
    m_tick->setSingleShot(false);
    m_tick->setCallback([this] { refresh(); });
    m_tick->start(tickMs);
    refresh();
}

Dashboard::~Dashboard() = default;

void Dashboard::setDevice(const Device &device)
{
    if (device.id != m_device.id) {
        // Another device: nothing of the old one's cards carries over.
        dropAll();
        m_scroll->verticalScrollBar()->setValue(0);
    }
    m_device = device;
    refresh();
}

void Dashboard::followStore(const StoreChanges &changes)
{
    const std::optional<Device> current = currentDevice(m_store, m_device.id);
    if (changes.onlyDevices(change_area::ofDevice) && !concerns(changes, current))
        return;
    if (current)
        m_device = *current;
    refresh();
}

// Whether changes of single devices alone touch the cards: the device's own
// (unless the copy setDevice was handed already carries all of them), or the
// rules of another device of its child (the child row's "lock all").
bool Dashboard::concerns(const StoreChanges &changes, const std::optional<Device> &current) const
{
    constexpr ChangeAreas inRecord = ChangeArea::status | ChangeArea::device | ChangeArea::policy;
    const ChangeAreas own = changes.of(m_device.id);
    if (own && (!current || *current != m_device || (own & ~inRecord)))
        return true;
    for (const QString &id : changes.devices()) {
        if (id == m_device.id || !(changes.of(id) & (ChangeArea::device | ChangeArea::policy)))
            continue;
        const std::optional<Device> other = currentDevice(m_store, id);
        if (other && other->childName == m_device.childName)
            return true;
    }
    return false;
}

QWidget *Dashboard::card(DashCard kind) const
{
    const auto it = m_parts.find(kind);
    return it == m_parts.end() ? nullptr : it->second.widget;
}

void Dashboard::refresh()
{
    const Instant now = m_store.clock().now();
    const QList<DashCard> order = drawableCards(dashboardCards(m_store, m_device, now), m_links);
    for (auto it = m_parts.begin(); it != m_parts.end();) {
        if (!order.contains(it->first)) {
            m_layout->removeWidget(it->second.widget);
            retireWidget(it->second.widget);
            it = m_parts.erase(it);
        } else {
            ++it;
        }
    }
    for (DashCard kind : order) {
        auto it = m_parts.find(kind);
        if (it == m_parts.end())
            it = m_parts.emplace(kind, makePart(kind)).first;
        if (it->second.update)
            it->second.update(m_device, now);
    }
    place(order);
    orderTabsByLayout(m_column);
}

void Dashboard::place(const QList<DashCard> &order)
{
    if (order == m_order)
        return;
    for (DashCard kind : order)
        m_layout->removeWidget(m_parts.at(kind).widget);
    int index = 0;
    for (DashCard kind : order) {
        QWidget *widget = m_parts.at(kind).widget;
        m_layout->insertWidget(index++, widget);
        widget->show();
    }
    m_order = order;
}

void Dashboard::dropAll()
{
    for (auto &[kind, part] : m_parts) {
        m_layout->removeWidget(part.widget);
        retireWidget(part.widget);
    }
    m_parts.clear();
    m_order.clear();
}

Dashboard::Part Dashboard::makePart(DashCard kind)
{
    FamilyStore &store = m_store;
    switch (kind) {
    case DashCard::tvDashboard:
        return { m_links.tv ? m_links.tv->overview(store, m_device) : new QWidget, {} };
    case DashCard::iosProtectionChip:
    case DashCard::protectionChip: {
        auto *slot = new KeyedSlot;
        const bool ios = kind == DashCard::iosProtectionChip;
        return { slot, [slot, ios, &store](const Device &d, const Instant &now) {
                    if (ios) {
                        const IosProtection report = d.status.iosProtect.value_or(IosProtection {});
                        slot->setContent(QString::fromUtf8(json::dump(report.toJson())),
                            [&] { return new IosProtectionChip(report); });
                        return;
                    }
                    const QList<DeviceAlert> alerts = alertsOf(deviceAlerts(store, d, now), true);
                    slot->setContent(alertsKey(alerts), [&] { return new ProtectionChip(alerts); });
                } };
    }
    case DashCard::alerts: {
        auto *slot = new KeyedSlot;
        return { slot, [this, slot, &store](const Device &d, const Instant &now) {
                    const QList<DeviceAlert> alerts = alertsOf(deviceAlerts(store, d, now), false);
                    slot->setContent(alertsKey(alerts), [&] { return alertColumn(alerts, m_onOpenRequests); });
                } };
    }
    case DashCard::sharedNote: {
        auto *note = new NoteCard(new IconView(DashIcon::share, 20, role::onSurfaceVariant));
        note->setObjectName(QStringLiteral("sharedNote"));
        return { note, [note](const Device &d, const Instant &) {
                    const QString label = d.sharedBy.value_or(QString());
                    note->setText(l10n::texts().mayDuocChiaSe(label.isEmpty() ? QStringLiteral("?") : label));
                } };
    }
    case DashCard::viewOnlyNote: {
        auto *note = new NoteCard(new IconView(DashIcon::visibility, 20, role::onSurfaceVariant));
        note->setObjectName(QStringLiteral("viewOnlyNote"));
        return { note, [note](const Device &, const Instant &) { note->setText(l10n::texts().banDangXemVoiQuyen()); } };
    }
    case DashCard::hero: {
        auto *hero = new Hero(store, m_links.rules, m_links.sessions, m_links.location);
        return { hero, [hero](const Device &d, const Instant &now) { hero->setDevice(d, now); } };
    }
    case DashCard::iosLimits:
        return { new IosLimitsCard, {} };
    case DashCard::iosUsage:
        return { featureCard(rulePage(m_links.rules, &RulePages::iosUsageCard), store, m_device), {} };
    case DashCard::childUpdate: {
        auto *card = new ChildUpdateCard(store, m_device);
        return { card, [card](const Device &d, const Instant &) { card->setDevice(d); } };
    }
    case DashCard::missingPerms: {
        auto *card = new MissingPerms(store, m_device);
        return { card, [card](const Device &d, const Instant &) { card->setDevice(d); } };
    }
    case DashCard::addDevice: {
        auto *link = new AddDeviceLink(store, m_links.members);
        return { link, [link](const Device &d, const Instant &) { link->setDevice(d); } };
    }
    case DashCard::childRow: {
        auto *row = new ChildRow(store);
        return { row, [row](const Device &d, const Instant &) { row->setDevice(d); } };
    }
    case DashCard::location: {
        auto *section = new DashSection(m_links.location ? m_links.location->card(store, m_device) : new QWidget);
        return { section,
            [section](const Device &, const Instant &) { section->setTitle(l10n::texts().quyenViTri()); } };
    }
    case DashCard::runningApps: {
        auto *apps = new RunningApps(store, m_device, m_device.isOnline(store.clock().now()));
        auto *section = new DashSection(apps);
        return { section, [section, apps](const Device &d, const Instant &now) {
                    section->setTitle(l10n::texts().dangMoTrenMay());
                    apps->setDevice(d, d.isOnline(now));
                } };
    }
    case DashCard::quickModes: {
        auto *modes = new QuickModes(store, m_links.rules);
        auto *section = new DashSection(modes);
        return { section, [section, modes](const Device &d, const Instant &now) {
                    section->setTitle(l10n::texts().cheDoNhanh());
                    modes->setDevice(d, now);
                } };
    }
    case DashCard::rules: {
        auto *grid = new RuleGrid(store, m_links.rules, m_links.reports);
        auto *section = new DashSection(grid);
        return { section, [section, grid](const Device &d, const Instant &now) {
                    section->setTitle(l10n::texts().quyTac());
                    grid->setDevice(d, now);
                } };
    }
    case DashCard::mostUsed: {
        auto *card = new MostUsedCard(store, m_links.rules);
        auto *section = new DashSection(card);
        return { section, [section, card](const Device &d, const Instant &) {
                    section->setTitle(l10n::texts().homNayDungNhieuNhat());
                    card->setDevice(d);
                } };
    }
    }
    return { new QWidget, {} };
}

void Dashboard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        refresh();
}

namespace {

class DashboardScreens final : public DashboardPages {
public:
    explicit DashboardScreens(DashboardLinks links)
        : m_links(links)
    {
    }

    DeviceView *overview(FamilyStore &store, const Device &device, std::function<void()> onOpenRequests) const override
    {
        return new Dashboard(store, device, std::move(onOpenRequests), m_links);
    }

private:
    DashboardLinks m_links;
};

} // namespace

std::unique_ptr<DashboardPages> makeDashboardPages(DashboardLinks links)
{
    return std::make_unique<DashboardScreens>(links);
}

} // namespace hvt
