/*
 * Computes what the dashboard shows as plain values, without building a widget or keeping state
 * between calls. dashboardCards picks the cards in order, and drawableCards then drops those whose
 * pages were not supplied. ruleTiles turns the policy into tiles through the summary helpers, and
 * ruleGridColumns fits them to a width. The `with...` functions return a changed copy of a policy
 * and leave the one passed in as it was. The most-used functions all name apps through
 * appDisplayName with the device's custom apps, so a name drawn in the list can be matched back to
 * its id.
 */
#include "dashboard/dashboard_model.h"

#include "dashboard/dashboard_pages.h"
#include "dashboard/device_alerts.h"
#include "devices/ios_apps.h"
#include "kit/formatters.h"
#include "l10n/catalogue.h"
#include "net/device_location.h"
#include "net/family_store.h"

#include "catalog.h"
#include "i18n.h"

#include <algorithm>

namespace hvt {

namespace {

// Splits the alerts into two groups: `protection` true asks for a protection alert, false for one
// of another kind. An empty list answers false to both.
bool hasAlert(const QList<DeviceAlert> &alerts, bool protection)
{
    return std::any_of(alerts.begin(), alerts.end(),
        [protection](const DeviceAlert &a) { return (a.kind == AlertKind::protection) == protection; });
}

// Schedules that are switched off stay in the policy but are not counted, so they neither light
// the downtime tile nor raise its number.
int enabledSchedules(const Policy &policy)
{
    return int(
        std::count_if(policy.schedules.begin(), policy.schedules.end(), [](const Schedule &s) { return s.enabled; }));
}

RuleTile gamesAndAppsTile(const Device &device, bool canEdit)
{
    const S &txt = l10n::texts();
    // On iOS both the summary and the lit state come from the iOS helpers, not from `apps` and
    // `install` as below.
    if (device.platform == DevicePlatform::ios) {
        return { RuleTileKind::gamesAndApps, txt.gameVaUngDung(), iosGroupsSummary(device), iosAppsOn(device),
            canEdit };
    }
    const Policy &p = device.policy;
    // The install block alone is enough to light the tile, so it can be lit while its summary
    // starts with the "off" text.
    return { RuleTileKind::gamesAndApps, txt.gameVaUngDung(), appsSummary(p), p.apps.enabled || p.install.block,
        canEdit };
}

struct LanguageName {
    const char *code;
    const char *name;
};

// Searched by exact code, so "pt" matches and a longer code such as "pt-BR" does not. The names
// are UTF-8 bytes and must be decoded as such. The order here has no effect on the choices
// offered, which are sorted by name.
constexpr LanguageName languageNames[] = {
    { "vi", "Tiếng Việt" },
    { "en", "English" },
    { "zh", "中文" },
    { "ja", "日本語" },
    { "ko", "한국어" },
    { "th", "ไทย" },
    { "id", "Bahasa Indonesia" },
    { "es", "Español" },
    { "fr", "Français" },
    { "de", "Deutsch" },
    { "pt", "Português" },
    { "ru", "Русский" },
    { "ar", "العربية" },
};

} // namespace

QList<DashCard> dashboardCards(const FamilyStore &store, const Device &device, const Instant &now)
{
    // Returns before any other check, so a TV's alerts, sharing and missing permissions add no
    // card.
    if (device.platform == DevicePlatform::samsungTv)
        return { DashCard::tvDashboard };
    QList<DashCard> cards;
    const QList<DeviceAlert> alerts = deviceAlerts(store, device, now);
    const bool ios = device.platform == DevicePlatform::ios;
    // An iOS device that reports its protection gets this chip even when all is well. The `else`
    // keeps the two chips apart: the alert-based one serves iOS only when there is no such report.
    if (ios && device.status.iosProtect)
        cards.append(DashCard::iosProtectionChip);
    else if (hasAlert(alerts, true))
        cards.append(DashCard::protectionChip);
    // One entry stands for all the remaining alerts, however many there are. Protection alerts are
    // left out because a chip already covers them.
    if (hasAlert(alerts, false))
        cards.append(DashCard::alerts);
    const bool shared = store.isShared(device);
    if (shared)
        cards.append(DashCard::sharedNote);
    if (!store.canEditDevice(device))
        cards.append(DashCard::viewOnlyNote);
    cards.append(DashCard::hero);
    if (ios)
        cards << DashCard::iosLimits << DashCard::iosUsage;
    cards.append(DashCard::childUpdate);
    if (!device.status.missingPerms().isEmpty())
        cards.append(DashCard::missingPerms);
    // The link opens a page for a named child, so a blank name rules it out, as does a device
    // shared from another family.
    if (store.can(device, QStringLiteral("devices")) && !shared && !device.childName.trimmed().isEmpty())
        cards.append(DashCard::addDevice);
    const bool mayLock = store.can(device, QStringLiteral("lock"));
    // The count covers the child's devices in this device's family only, so a same-named child
    // elsewhere cannot bring the row up.
    if (mayLock && childDevices(store, device).size() >= 2)
        cards.append(DashCard::childRow);
    if (locationSupported(device) && store.has(device, QStringLiteral("location")))
        cards.append(DashCard::location);
    if (isDesktop(device.platform) || device.platform == DevicePlatform::android)
        cards.append(DashCard::runningApps);
    if (mayLock)
        cards.append(DashCard::quickModes);
    if (store.has(device, QStringLiteral("rules")))
        cards.append(DashCard::rules);
    if (!device.status.todayTopApps.isEmpty())
        cards.append(DashCard::mostUsed);
    return cards;
}

QList<DashCard> drawableCards(const QList<DashCard> &cards, const DashboardLinks &links)
{
    QList<DashCard> out;
    for (DashCard card : cards) {
        // Only these four cards depend on a link; the others pass through in their order. The iOS
        // usage card checks `rules` because its page belongs to the rule pages.
        const bool missing = (card == DashCard::tvDashboard && !links.tv)
            || (card == DashCard::iosUsage && !links.rules) || (card == DashCard::addDevice && !links.members)
            || (card == DashCard::location && !links.location);
        if (!missing)
            out.append(card);
    }
    return out;
}

std::optional<QString> lockFamilyOf(const FamilyStore &store, const Device &device)
{
    return store.isShared(device) ? device.familyId : std::nullopt;
}

// The store finds devices by name, then the family filter separates children who share it. With
// two own devices for "An" and one shared from another family, an own device yields the two. Two
// unset optionals compare equal, which is what groups the user's own devices.
QList<Device> childDevices(const FamilyStore &store, const Device &device)
{
    const std::optional<QString> family = lockFamilyOf(store, device);
    QList<Device> out;
    for (const Device &d : store.devicesOf(device.childName))
        if (lockFamilyOf(store, d) == family)
            out.append(d);
    return out;
}

// Gives true for an empty list, so a caller that may have no devices must allow for that. It looks
// at the lockedNow flag alone, not at limits or schedules.
bool allLocked(const QList<Device> &devices)
{
    return std::all_of(devices.begin(), devices.end(), [](const Device &d) { return d.policy.lockedNow; });
}

// ---- rule tiles ----

bool screenshotsTileShown(const Device &device)
{
    // Desktops answer through supports(), Android through its feature list, where either entry is
    // enough. Other platforms get no tile.
    const DeviceStatus &s = device.status;
    if (isDesktop(device.platform))
        return s.supports(QStringLiteral("screenshots"));
    return device.platform == DevicePlatform::android
        && (s.features.contains(QStringLiteral("shots")) || s.features.contains(QStringLiteral("remote")));
}

int limitedAppCount(const Policy &policy)
{
    // A set, so that an app with both a limit and a window counts once: limits on a and b with
    // windows on b and c give 3.
    std::set<QString> ids;
    for (const auto &[id, minutes] : policy.appLimits)
        ids.insert(id);
    for (const auto &[id, windows] : policy.appWindows)
        ids.insert(id);
    return int(ids.size());
}

QString appsSummary(const Policy &policy)
{
    const S &txt = l10n::texts();
    QString text = policy.apps.enabled
        ? txt.chanGioiHan(qint64(policy.apps.blockedApps.size()), limitedAppCount(policy))
        : txt.dangTat();
    // Added whether or not the filter is on, since installs can be blocked by themselves.
    if (policy.install.block)
        text += QStringLiteral(" · ") + txt.chanCaiTomTat();
    return text;
}

QString powerNotifySummary(const Policy &policy)
{
    const S &txt = l10n::texts();
    // Both flags must be tested together first, or the next test would match and report only
    // power-on.
    if (policy.notifyPowerOn && policy.notifyPowerOff)
        return txt.powerNotifyBoth();
    if (policy.notifyPowerOn)
        return txt.powerNotifyOnOnly();
    if (policy.notifyPowerOff)
        return txt.powerNotifyOffOnly();
    return txt.dangTat();
}

Policy withAppsFilter(const Policy &policy, bool on)
{
    return policy.copyWith([on](Policy &q) {
        q.apps.enabled = on;
        // Either rule lights the tile, so switching off has to clear both for it to go dark. The
        // blocked list is kept and applies again when the filter returns; switching on leaves the
        // install rule untouched.
        if (!on)
            q.install = InstallRule {};
    });
}

// Only the web filter and games-and-apps tiles can carry a switch, and they do so when canEdit
// holds. The others pass false for hasSwitch.
QList<RuleTile> ruleTiles(const FamilyStore &store, const Device &device, const Instant &now)
{
    const S &txt = l10n::texts();
    const Policy &p = device.policy;
    // Rules never read show their defaults: a switch on them would say
    // nothing true, so it comes once they have arrived.
    const bool canEdit = store.canEditDevice(device) && store.policyRead(device.id);
    const bool desktop = isDesktop(device.platform);
    const int schedules = enabledSchedules(p);
    QList<RuleTile> tiles;
    // A daily limit or any weekly entry lights the tile; the two need not both be set.
    tiles.append({ RuleTileKind::screenTime, txt.thoiGianDungMay(), limitSummary(p, now.toLocal()),
        p.dailyLimitMin.has_value() || !p.weeklyLimitsMin.isEmpty(), false });
    tiles.append({ RuleTileKind::webFilter, txt.locWeb2(), p.web.enabled ? webLevelShort(p.web.level) : txt.dangTat(),
        p.web.enabled, canEdit });
    tiles.append(gamesAndAppsTile(device, canEdit));
    tiles.append({ RuleTileKind::downtime, txt.lichNghi(), txt.khungGioNguHocAn(schedules), schedules > 0, false });
    // The interval is cut to whole minutes: 300 s reads as 5 and 90 s as 1.
    if (screenshotsTileShown(device))
        tiles.append({ RuleTileKind::screenshots, txt.chupManHinh(),
            p.screenshots.enabled ? txt.moiPhutConBiet(p.screenshots.intervalSec / 60) : txt.dangTat(),
            p.screenshots.enabled, false });
    // The tile learns only whether a password is set; the password itself never goes into its
    // text.
    tiles.append({ RuleTileKind::password, desktop ? txt.matKhauMayTinh() : txt.matKhauThietBi(),
        p.pcPassword ? txt.daDat() : txt.chuaDat(), p.pcPassword.has_value(), false });
    if (device.platform != DevicePlatform::ios)
        tiles.append({ RuleTileKind::powerAlerts, txt.powerNotifyTitle(), powerNotifySummary(p),
            p.notifyPowerOn || p.notifyPowerOff, false });
    tiles.append({ RuleTileKind::language, txt.ngonNguMayCon(),
        p.language ? childLanguageLabel(*p.language) : txt.ngonNguTheoMay(), p.language.has_value(), false });
    return tiles;
}

int ruleGridColumns(int width, int need)
{
    // Starts from the width alone, then drops columns until a tile is at least `need` wide. For a
    // width of 700 and a need of 240, 700 / 230 gives 3 columns of 228, too narrow, so it settles
    // on 2 of 346. The lower clamp keeps narrow widths from giving 0 columns, and one column is
    // accepted even if it is below `need`.
    int columns = std::clamp(width / 230, 1, 4);
    while (columns > 1 && ruleTileWidth(width, columns) < need)
        --columns;
    return columns;
}

// Takes the gaps between columns off before dividing, so `columns` must be at least 1. For 1000 px
// and 4 columns that is (1000 - 24) / 4 = 244; a remainder is dropped, so the tiles never exceed
// the width.
int ruleTileWidth(int width, int columns)
{
    return (width - (columns - 1) * ruleTileSpacing) / columns;
}

// ---- child-device language ----

std::optional<QString> childLanguageName(const QString &code)
{
    for (const LanguageName &entry : languageNames)
        if (code == QLatin1String(entry.code))
            return QString::fromUtf8(entry.name);
    return std::nullopt;
}

QString childLanguageLabel(const QString &code)
{
    // A code missing from the table is shown as it stands, so the tile is not left blank.
    return childLanguageName(code).value_or(code);
}

QStringList childLanguageChoices()
{
    QStringList codes = coreLanguages();
    // Compares the labels the user sees, not the codes. Code-unit order ignores the locale, so
    // "Deutsch" comes before "Русский". Equal labels keep their coreLanguages() order.
    std::stable_sort(codes.begin(), codes.end(), [](const QString &a, const QString &b) {
        return QString::compare(childLanguageLabel(a), childLanguageLabel(b)) < 0;
    });
    return codes;
}

Policy withChildLanguage(const Policy &policy, const QString &code)
{
    return policy.copyWith([&code](Policy &q) {
        // An empty code clears the optional instead of storing "", because ruleTiles takes any
        // stored value as a chosen language and would light the tile.
        if (code.isEmpty())
            q.language.reset();
        else
            q.language = code;
    });
}

// ---- most-used card ----

QList<std::pair<QString, int>> mostUsedEntries(const Device &device)
{
    QList<std::pair<QString, int>> entries;
    const QList<KnownApp> &custom = device.policy.apps.customApps;
    // Nothing is merged: two ids with the same display name give two entries.
    for (const auto &[id, minutes] : device.status.todayTopApps)
        entries.append({ appDisplayName(id, custom), minutes });
    return entries;
}

std::set<QString> mostUsedBlockedNames(const Device &device)
{
    std::set<QString> names;
    const AppFilter &apps = device.policy.apps;
    // The blocked list can still hold ids while the filter is off, for withAppsFilter does not
    // empty it, so the switch has to be checked first.
    if (!apps.enabled)
        return names;
    // Collects names, not ids, because the entries of mostUsedEntries are also known by name; both
    // must build it the same way to match.
    for (const QString &id : apps.blockedApps)
        names.insert(appDisplayName(id, apps.customApps));
    return names;
}

QString mostUsedAppId(const Device &device, const QString &name)
{
    const QList<KnownApp> &custom = device.policy.apps.customApps;
    // Undoes the naming of mostUsedEntries. If two ids share a name, the first in the map's order
    // wins.
    for (const auto &[id, minutes] : device.status.todayTopApps)
        if (appDisplayName(id, custom) == name)
            return id;
    return name;
}

bool appBlocked(const Policy &policy, const QString &appId)
{
    // A listed app counts as blocked only while the filter is on.
    return policy.apps.enabled && policy.apps.blockedApps.count(appId) > 0;
}

RunningApp blockTarget(const Policy &policy, const QString &appId, const QString &name)
{
    // An empty process makes `known` true; the id alone names the app.
    if (findApp(appId, policy.apps.customApps))
        return RunningApp { appId, name, QString() };
    // An id that findApp does not find is passed as the process too, so the record does not read
    // as known and blockApp can add a custom entry for it.
    return RunningApp { appId, name, appId };
}

} // namespace hvt
