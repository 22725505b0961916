#include "dashboard/dashboard_actions.h"

#include "kit/adaptive.h"
#include "kit/error_boundary.h"
#include "kit/navigator.h"
#include "kit/snack_bar.h"
#include "l10n/catalogue.h"
#include "net/family_store.h"

namespace hvt {

std::optional<Device> currentDevice(const FamilyStore &store, const QString &id)
{
    for (const Device &d : store.devices())
        if (d.id == id)
            return d;
    return std::nullopt;
}

void showNotice(QWidget *context, const QString &text)
{
    if (context)
        showSnackBar(context, text);
}

void showViewOnly(QWidget *context)
{
    showNotice(context, l10n::texts().banChiCoQuyenXem());
}

void openRuleScreen(QWidget *context, FamilyStore &store, const Device &device, const DevicePage &maker)
{
    if (!store.canEditDevice(device)) {
        showViewOnly(context);
        return;
    }
    if (maker)
        openPage(context, maker(store, device));
}

DevicePage rulePage(const RulePages *rules, RuleScreen screen)
{
    if (!rules)
        return {};
    return [rules, screen](FamilyStore &store, const Device &device) { return (rules->*screen)(store, device); };
}

void openFullPage(QWidget *context, QWidget *page)
{
    Navigator *nav = Navigator::of(context);
    if (!nav) {
        delete page;
        return;
    }
    nav->pushPage(page);
}

void oneTapOnCurrent(QWidget *context, FamilyStore &store, const QString &deviceId,
    std::function<QCoro::Task<void>(FamilyStore &, const Device &)> save)
{
    const std::optional<Device> device = currentDevice(store, deviceId);
    if (!device)
        return;
    runAction(context, [save = std::move(save), store = &store, device = *device] { return save(*store, device); });
}

} // namespace hvt
