/*
 * Turns the rule tiles of one device into a grid of cards and keeps them current. A new device
 * state first corrects the switches already on screen, then goes to the hold object, which decides
 * when the drawing runs. Drawing stores the device, works out the tiles, fills one keyed slot per
 * tile kind and lastly puts the slots in order, so the tap and switch actions can read the stored
 * device while cards are made. The layout measures and places with the same code, in equal columns
 * whose rows are as high as their tallest tile.
 */
#include "dashboard/rule_grid.h"

#include "dashboard/child_language.h"
#include "dashboard/dashboard_actions.h"
#include "dashboard/keyed_slot.h"
#include "dashboard/power_notify_sheet.h"
#include "devices/ios_apps.h"
#include "kit/hold_still.h"
#include "kit/label.h"
#include "kit/navigator.h"
#include "kit/switch.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"
#include "reports/report_pages.h"
#include "rules/rules_gate.h"

namespace hvt {

namespace {

struct TileLook {
    Icon icon;
    QRgb color;
};

// The kit's icon set is small: each tile takes the nearest shape it has.
TileLook lookOf(RuleTileKind kind)
{
    switch (kind) {
    case RuleTileKind::screenTime:
        return { Icon::hourglassEmpty, Hvt::amber };
    case RuleTileKind::webFilter:
        return { Icon::shieldVerified, Hvt::blue };
    case RuleTileKind::gamesAndApps:
        return { Icon::block, Hvt::purple };
    case RuleTileKind::downtime:
        return { Icon::schedule, Hvt::tealAccent };
    case RuleTileKind::screenshots:
        return { Icon::computer, Hvt::orange };
    case RuleTileKind::password:
        return { Icon::lock, Hvt::brandTeal };
    case RuleTileKind::powerAlerts:
        return { Icon::chatUnread, Hvt::red };
    case RuleTileKind::language:
        return { Icon::chat, Hvt::blue };
    }
    return { Icon::info, Hvt::brandTeal };
}

// The page a tile opens, by the device's platform.
DevicePage pageOf(RuleTileKind kind, const Device &device, const RulePages *rules, const ReportPages *reports)
{
    switch (kind) {
    case RuleTileKind::screenTime:
        return rulePage(rules, &RulePages::timeLimit);
    case RuleTileKind::webFilter:
        return rulePage(rules, &RulePages::webFilter);
    case RuleTileKind::gamesAndApps:
        // iPhones and iPads get their own controls page; every other platform shares the app
        // filter page.
        return rulePage(
            rules, device.platform == DevicePlatform::ios ? &RulePages::iosControls : &RulePages::appFilter);
    case RuleTileKind::downtime:
        return rulePage(rules, &RulePages::schedules);
    case RuleTileKind::screenshots:
        // An empty page makes tapAction return an empty function, so without reports the tile is
        // drawn as one that can't be tapped.
        if (!reports)
            return {};
        // Settings of rules never read wait for them, as the rule pages do,
        // and close with their device as the rule pages do.
        return [reports](FamilyStore &store, const Device &d) {
            QWidget *page = whenRulesRead(
                store, d, [] { return l10n::texts().chupAnhManHinh(); },
                [reports](FamilyStore &s, const Device &read) { return reports->screenshotSettings(s, read); });
            setRouteSubject(page, d.id);
            return page;
        };
    case RuleTileKind::password:
        return rulePage(rules, &RulePages::pcPassword);
    // These two open a sheet or a picker instead of a page; tapAction deals with them before it
    // asks here.
    case RuleTileKind::powerAlerts:
    case RuleTileKind::language:
        return {};
    }
    return {};
}

// The key under which a slot keeps its card, so it must name everything that is fixed when the
// card is built. A lit tile "A" with summary "B", a switch and a page gives "A", "B", "lit",
// "switch" and "tap", one per line. Anything new that a card shows has to be added here, or a
// change in it would not redraw the card.
QString tileKey(const RuleTile &tile, bool tappable)
{
    return QStringList { tile.title, tile.summary, tile.lit ? QStringLiteral("lit") : QStringLiteral("dim"),
        tile.hasSwitch ? QStringLiteral("switch") : QStringLiteral("badge"),
        tappable ? QStringLiteral("tap") : QStringLiteral("still") }
        .join(u'\n');
}

// A tile's width with its title on one line. The title is cut with an
// ellipsis and so asks for no width of its own; a long summary may be cut.
int titleNeed(const QLayoutItem *item)
{
    auto *slot = qobject_cast<KeyedSlot *>(item->widget());
    auto *card = slot ? qobject_cast<FeatureCard *>(slot->content()) : nullptr;
    // Anything that isn't a slot holding a card is measured by its plain size hint.
    if (!card)
        return item->sizeHint().width();
    int title = 0;
    // The title label is recognised by having the same text as the card's accessible name. With a
    // hint of 90 and a title of 120 the tile needs 210.
    for (const Label *label : card->findChildren<Label *>())
        if (label->text() == card->surface()->accessibleName())
            title = std::max(title, label->sizeHint().width());
    return item->sizeHint().width() + title;
}

} // namespace

// ---- RuleGridLayout ----

RuleGridLayout::RuleGridLayout(QWidget *parent)
    : PlacingLayout(parent)
{
}

QSize RuleGridLayout::minimumSize() const
{
    // The tallest tile: heightForWidth gives the real height. The height of
    // one column would hold the page that tall at any width, blank below.
    int height = 0;
    for (const QLayoutItem *item : m_items)
        if (!item->isEmpty())
            height = std::max(height, item->minimumSize().height());
    // The zero width lets a parent make the grid as narrow as it likes; the number of columns then
    // follows from the width given.
    return { 0, height };
}

QSize RuleGridLayout::sizeHint() const
{
    // A dry run of place at four columns' width, 920, gives the matching height. The rectangle's
    // own height of 0 is not read.
    return { 4 * 230, place(QRect(0, 0, 4 * 230, 0), false) };
}

// Measures and, when apply is set, also moves the tiles. Both uses share the arithmetic, so the
// height promised for a width is the height taken up. Returns that height.
int RuleGridLayout::place(const QRect &rect, bool apply) const
{
    QList<QLayoutItem *> items;
    for (QLayoutItem *item : m_items)
        if (!item->isEmpty())
            items.append(item);
    // Without this the last line would subtract a spacing that was never added and give a negative
    // height.
    if (items.isEmpty())
        return 0;
    // All columns are equally wide, so the neediest tile decides for the whole grid.
    int need = 0;
    for (QLayoutItem *item : std::as_const(items))
        need = std::max(need, titleNeed(item));
    // This is the step of the row loop below, so it has to be at least 1 for the loop to end.
    const int columns = ruleGridColumns(rect.width(), need);
    // Four columns in 920 leave (920 - 3 × 8) / 4 = 224 for each tile. The lower bound keeps the
    // width positive when the grid is squeezed to almost nothing.
    const int tileWidth = std::max(1, ruleTileWidth(rect.width(), columns));
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    int y = rect.y();
    for (int first = 0; first < items.size(); first += columns) {
        // The last row may be short: six tiles in four columns make rows of 4 and 2.
        const int count = std::min<int>(columns, int(items.size()) - first);
        int rowHeight = 0;
        // The row's height must be known before any of its tiles is placed, hence two passes over
        // the row.
        for (int i = 0; i < count; ++i) {
            QLayoutItem *item = items.at(first + i);
            rowHeight = std::max(
                rowHeight, item->hasHeightForWidth() ? item->heightForWidth(tileWidth) : item->sizeHint().height());
        }
        if (apply) {
            for (int i = 0; i < count; ++i) {
                const int offset = i * (tileWidth + ruleTileSpacing);
                // QRect::right() is the last pixel inside, one less than the edge, hence the + 1.
                // In a 920 wide grid starting at 0, with tiles of 224, the first right-to-left
                // tile begins at 696 and the second at 464.
                const int x = rtl ? rect.right() + 1 - offset - tileWidth : rect.x() + offset;
                items.at(first + i)->setGeometry(QRect(x, y, tileWidth, rowHeight));
            }
        }
        y += rowHeight + ruleTileSpacing;
    }
    // Takes off the spacing added after the last row: two rows of 100 bring y to 216, and the
    // height is 208.
    return y - ruleTileSpacing - rect.y();
}

// ---- RuleGrid ----

RuleGrid::RuleGrid(FamilyStore &store, const RulePages *rules, const ReportPages *reports, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_rules(rules)
    , m_reports(reports)
    , m_layout(new RuleGridLayout(this))
    , m_hold(new HoldStill(this))
{
    setObjectName(QStringLiteral("ruleGrid"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void RuleGrid::setDevice(const Device &device, const Instant &now)
{
    // A switch shows what the store holds at once, even under the pointer: a
    // refused save puts it back to the server's value while the tiles hold still.
    for (const RuleTile &next : ruleTiles(m_store, device, now)) {
        // Before the first drawing there are no cards, and tile gives null.
        FeatureCard *card = next.hasSwitch ? tile(next.kind) : nullptr;
        if (card && card->toggle() && card->toggle()->isChecked() != next.lit) {
            // Without the blocker, setting the switch from code would look like a tap and could
            // start another save.
            const QSignalBlocker quiet(card->toggle());
            card->toggle()->setChecked(next.lit);
        }
    }
    // A tile that changes its text, appears or goes moves the tiles after it.
    m_hold->run([this, device, now] { draw(device, now); });
}

void RuleGrid::draw(const Device &device, const Instant &now)
{
    // Comes first because tapAction and toggleAction below read m_device.
    m_device = device;
    m_tiles = ruleTiles(m_store, device, now);
    QList<RuleTileKind> order;
    for (const RuleTile &tile : std::as_const(m_tiles)) {
        order.append(tile.kind);
        // A reference into the map: a kind seen for the first time gets a null entry, which the
        // assignment below fills in place.
        KeyedSlot *&slot = m_slots[tile.kind];
        if (!slot)
            slot = new KeyedSlot(this);
        // Worked out before the content, since whether a tile can be tapped is part of its key.
        const std::function<void()> onTap = tapAction(tile.kind);
        // The builder borrows the loop's variables by reference, so it can only be run during this
        // call.
        slot->setContent(tileKey(tile, bool(onTap)), [&]() -> QWidget * {
            const TileLook look = lookOf(tile.kind);
            auto *card = new FeatureCard(look.icon, QColor::fromRgba(look.color), tile.title, tile.summary, tile.lit,
                onTap, tile.hasSwitch ? toggleAction(tile.kind) : std::function<void(bool)>());
            card->setObjectName(QStringLiteral("ruleTile"));
            return card;
        });
    }
    arrange(order);
}

// Brings the layout in line with the given order. Each kind in it must already have a slot,
// because the lookups by at() throw for a missing one.
void RuleGrid::arrange(const QList<RuleTileKind> &order)
{
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (!order.contains(it->first)) {
            // Taken out of the layout at once, so that the count compared below covers only the
            // slots that stay.
            m_layout->removeWidget(it->second);
            retireWidget(it->second);
            // Erasing invalidates this iterator, so the loop goes on from the one returned.
            it = m_slots.erase(it);
        } else {
            ++it;
        }
    }
    // Leaves the layout alone when nothing moved. With slots A, B, C and the order A, C, B the
    // counts agree but the second position differs, so all are put in again.
    bool same = m_layout->count() == order.size();
    for (int i = 0; same && i < order.size(); ++i)
        same = m_layout->itemAt(i)->widget() == m_slots.at(order.at(i));
    if (same)
        return;
    for (RuleTileKind kind : order)
        m_layout->removeWidget(m_slots.at(kind));
    for (RuleTileKind kind : order) {
        m_layout->addWidget(m_slots.at(kind));
        // The layout skips hidden items, so a new slot must be shown to be given a place.
        m_slots.at(kind)->show();
    }
}

FeatureCard *RuleGrid::tile(RuleTileKind kind) const
{
    const auto it = m_slots.find(kind);
    return it == m_slots.end() ? nullptr : qobject_cast<FeatureCard *>(it->second->content());
}

std::function<void()> RuleGrid::tapAction(RuleTileKind kind) const
{
    if (kind == RuleTileKind::powerAlerts)
        return [this] { showPowerNotifySheet(const_cast<RuleGrid *>(this), m_store, m_device); };
    if (kind == RuleTileKind::language)
        return [this] { pickChildLanguage(const_cast<RuleGrid *>(this), &m_store, m_device); };
    // The platform is looked at here, when the tile is drawn, not when it is tapped.
    const DevicePage page = pageOf(kind, m_device, m_rules, m_reports);
    if (!page)
        return {};
    return [this, page] {
        // The page opens on the device as the store has it at the tap; if the store no longer
        // lists it, the last one drawn serves.
        const std::optional<Device> current = currentDevice(m_store, m_device.id);
        openRuleScreen(const_cast<RuleGrid *>(this), m_store, current.value_or(m_device), page);
    };
}

// Any kind other than the web filter is switched as games and apps, so those two are the only
// kinds that can carry a switch here.
std::function<void(bool)> RuleGrid::toggleAction(RuleTileKind kind) const
{
    auto *self = const_cast<RuleGrid *>(this);
    const QString id = m_device.id;
    FamilyStore *store = &m_store;
    // A switch is made on the rules as the store holds them when it saves.
    if (kind == RuleTileKind::webFilter)
        return [self, store, id](bool on) {
            oneTapOnCurrent(self, *store, id, [on](FamilyStore &s, const Device &d) {
                // The edit is a function of whatever policy it is handed and sets one field of the
                // copy, so the other rules in that policy stay as they are.
                PolicyEdit edit = [on](const Policy &p) { return p.copyWith([on](Policy &q) { q.web.enabled = on; }); };
                return s.policyOps().changePolicy(d, std::move(edit));
            });
        };
    if (m_device.platform == DevicePlatform::ios)
        return [self, store, id](bool on) {
            oneTapOnCurrent(self, *store, id, [on](FamilyStore &s, const Device &d) { return setIosAppsOn(s, d, on); });
        };
    return [self, store, id](bool on) {
        oneTapOnCurrent(self, *store, id, [on](FamilyStore &s, const Device &d) {
            PolicyEdit edit = [on](const Policy &p) { return withAppsFilter(p, on); };
            return s.policyOps().changePolicy(d, std::move(edit));
        });
    };
}

} // namespace hvt
