/*
 * Shows a device's most-used apps as bars and lets a tap on one block the app or open its limit
 * screen. MostUsedCard::setDevice keeps a copy of the device and hands the slot a text key with a
 * builder for the bars. A tap carries the row's name through tapRow, which finds the app id, into
 * the coroutine appActions. That one shows the sheet, waits for the string a choice pops, and acts
 * on the device as the store has it by then.
 */
#include "dashboard/most_used.h"

#include "dashboard/dashboard_actions.h"
#include "dashboard/dashboard_icons.h"
#include "dashboard/dashboard_model.h"
#include "dashboard/keyed_slot.h"
#include "kit/bottom_sheet.h"
#include "kit/card.h"
#include "kit/dialog.h"
#include "kit/dialogs.h"
#include "kit/error_boundary.h"
#include "kit/label.h"
#include "kit/tappable.h"
#include "kit/theme.h"
#include "kit/widgets.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"

#include "usage_day.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace hvt {

namespace {

// One choice of the action sheet: an icon, a title and an optional second line.
QWidget *sheetChoice(QWidget *icon, const QString &title, const QString &detail, const QString &value)
{
    const Theme &t = currentTheme();
    auto *row = new Tappable;
    row->setObjectName(QStringLiteral("appAction:") + value);
    letShrink(row);
    row->setRadius(12);
    row->setAccessibleName(title);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(16);
    layout->addWidget(icon, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new Label(title, t.bodyLarge.withWeight(500), role::onSurface));
    if (!detail.isEmpty()) {
        auto *second = new Label(detail, t.bodyMedium, role::onSurfaceVariant);
        second->setWordWrap(true);
        texts->addWidget(second);
    }
    layout->addLayout(texts, 1);
    // The popped value is what appActions receives from its awaited push, so it has to match the
    // strings compared there, "limit" and "block".
    row->setOnTap([row, value] { popRoute(row, value); });
    return row;
}

// Either choice can be absent, and with both absent only the title would be left; appActions
// returns before building that sheet.
QWidget *actionSheet(const Device &device, const QString &appId, const QString &name, bool offerLimit)
{
    const S &txt = l10n::texts();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("appActions"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(12, 0, 12, 20);
    column->setSpacing(2);
    auto *title = new Label(name, currentTheme().titleMedium.withWeight(700), role::onSurface);
    title->setContentsMargins(12, 0, 12, 8);
    title->setWordWrap(true);
    column->addWidget(title);
    if (!appBlocked(device.policy, appId))
        column->addWidget(sheetChoice(new IconView(Icon::block, 24, role::error), txt.chan(),
            txt.seBiDongNgayVa(name, device.name), QStringLiteral("block")));
    if (offerLimit)
        column->addWidget(sheetChoice(new IconView(DashIcon::timer, 24, role::onSurfaceVariant), txt.appLimitAction(),
            QString(), QStringLiteral("limit")));
    return content;
}

// Joins what the bars depend on into one string, so equal keys mean equal bars. One used app A and
// one blocked app B give the lines "A", a tab and its time, then "blocked", "B", "tap" and a
// catalogue text.
QString barsKey(const Device &device, bool tappable)
{
    QStringList parts;
    for (const auto &[name, minutes] : mostUsedEntries(device))
        parts.append(name + u'\t' + formatMinutes(minutes));
    // Parts the two lists, so a name that moves from used to blocked changes the key.
    parts.append(QStringLiteral("blocked"));
    for (const QString &name : mostUsedBlockedNames(device))
        parts.append(name);
    parts.append(tappable ? QStringLiteral("tap") : QStringLiteral("still"));
    // A catalogue text in the key makes it differ when the wording changes though the usage has
    // not.
    parts.append(l10n::texts().duoi1Phut());
    return parts.join(u'\n');
}

} // namespace

MostUsedCard::MostUsedCard(FamilyStore &store, const RulePages *rules, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_rules(rules)
{
    setObjectName(QStringLiteral("mostUsed"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *card = new Card;
    auto *inner = new QVBoxLayout(card);
    inner->setContentsMargins(14, 10, 14, 10);
    m_slot = new KeyedSlot;
    inner->addWidget(m_slot);
    outer->addWidget(card);
}

UsageBars *MostUsedCard::bars() const
{
    return qobject_cast<UsageBars *>(m_slot->content());
}

void MostUsedCard::setDevice(const Device &device)
{
    // Stored even when the key stays the same, because tapRow reads the app id and policy from
    // this copy.
    m_device = device;
    const bool tappable = m_store.canEditDevice(device);
    // The builder borrows the arguments by reference and is valid only during this call; the tap
    // handler made inside captures just the card.
    m_slot->setContent(barsKey(device, tappable), [&]() -> QWidget * {
        std::function<void(const QString &)> onTap;
        if (tappable)
            onTap = [this](const QString &name) { tapRow(name); };
        return new UsageBars(mostUsedEntries(device), formatMinutes, 5, mostUsedBlockedNames(device), onTap);
    });
}

void MostUsedCard::tapRow(const QString &name)
{
    appActions(this, &m_store, m_rules, m_device, mostUsedAppId(m_device, name), name);
}

// Parameters are taken by value because the coroutine outlives its caller's variables; the store
// and rules are plain pointers and must stay alive until it ends.
QCoro::Task<void> appActions(
    QPointer<QWidget> context, FamilyStore *store, const RulePages *rules, Device device, QString appId, QString name)
{
    const DevicePage limitPage = rulePage(rules, &RulePages::appFilter);
    const bool offerLimit = bool(limitPage);
    if (appBlocked(device.policy, appId) && !offerLimit)
        co_return; // nothing to offer
    Navigator *nav = Navigator::of(context.data());
    if (!nav)
        co_return;
    auto *route = new BottomSheetRoute(actionSheet(device, appId, name, offerLimit));
    const QVariant chosen = co_await nav->push(route, context.data());
    // The widget may have been destroyed while the sheet was open, which empties the QPointer.
    if (!context)
        co_return;
    // Looked up again by id, since the policy may have changed or the device gone during the wait.
    const std::optional<Device> current = currentDevice(*store, device.id);
    if (!current)
        co_return;
    if (chosen.toString() == QLatin1String("limit")) {
        openRuleScreen(context, *store, *current, limitPage);
        co_return;
    }
    // A sheet closed without a choice ends here too: an empty QVariant reads as an empty string
    // and matches neither value.
    if (chosen.toString() != QLatin1String("block"))
        co_return;
    ActionReport report;
    report.success = l10n::texts().daChan(name);
    co_await runAction(
        context, store->policyOps().blockApp(*current, blockTarget(current->policy, appId, name)), report);
}

} // namespace hvt
