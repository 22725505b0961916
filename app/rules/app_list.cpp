/*
 * Works out, without widgets, which apps a device's rules page lists and how an edit changes the
 * rules. A report is first marked for system components, then build() merges it with the custom
 * and built-in apps into one sorted list, which search() and hiddenCount() filter by text.
 * AppRules is a working copy: of() takes it from a policy, the setters change it, differsFrom()
 * compares it and appliedTo() puts it into a copy of a policy. The list keeps no link to the
 * rules, so a changed rule shows up in it only after it is built again.
 */
#include "rules/app_list.h"

#include "catalog.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace hvt {

namespace {

bool cataloged(const QString &id, const QList<KnownApp> &customApps)
{
    return findApp(id, customApps).has_value();
}

AppListEntry entryOf(KnownApp app, bool cataloged)
{
    AppListEntry e;
    e.name = app.name();
    e.folded = e.name.toLower();
    e.cataloged = cataloged;
    e.app = std::move(app);
    return e;
}

// The custom apps and the catalogue by id; a custom app comes first, as a
// policy may redefine a built-in id.
QHash<QString, const KnownApp *> catalogueOf(const QList<KnownApp> &customApps)
{
    // The values point into customApps and the built-in list, so the map must not outlive either;
    // build() uses it only while both stand.
    QHash<QString, const KnownApp *> out;
    for (const auto *list : { &customApps, &builtInApps() })
        for (const KnownApp &app : *list)
            if (!out.contains(app.id))
                out.insert(app.id, &app);
    return out;
}

// Reported apps first, then the custom apps, then the catalogue apps with a
// rule; an id is listed once, under its first entry.
QList<AppListEntry> build(
    DevicePlatform platform, const InstalledApps &installed, const AppRules &rules, const QSet<QString> &kept)
{
    const QList<KnownApp> &custom = rules.filter.customApps;
    const QHash<QString, const KnownApp *> catalogue = catalogueOf(custom);
    QSet<QString> customIds;
    for (const KnownApp &app : custom)
        customIds.insert(app.id);
    // Kept ids count as ruled, so a row whose rule was just lifted does not drop out of the list.
    const auto listed = [&](const QString &id) { return rules.ruled(id) || kept.contains(id); };
    QList<AppListEntry> out;
    out.reserve(installed.apps.size() + custom.size());
    QSet<QString> ids;
    ids.reserve(installed.apps.size() + custom.size());
    auto add = [&](const KnownApp &app, bool component) {
        // The first entry with an id wins, which makes the order of the three loops below matter.
        if (ids.contains(app.id))
            return;
        ids.insert(app.id);
        out.append(entryOf(app, catalogue.contains(app.id)));
        out.last().component = component;
    };
    for (qsizetype i = 0; i < installed.apps.size(); ++i) {
        const RunningApp &r = installed.apps.at(i);
        // A component is hidden only while nothing names it: a rule, a kept id or a custom app
        // makes it an ordinary row. value(i) gives false when the flags are shorter than the apps.
        const bool component = installed.components.value(i) && !listed(r.id) && !customIds.contains(r.id);
        const KnownApp *known = catalogue.value(r.id);
        // A known id takes the catalogue's entry, and so its name, instead of the reported one.
        add(known ? *known : adHocApp(r, platform), component);
    }
    for (const KnownApp &app : custom)
        add(app, false);
    for (const KnownApp &app : builtInApps())
        if (listed(app.id))
            add(app, false);
    // Stable, so entries with the same lower-case name stay in the order they were added and do
    // not swap places between rebuilds.
    std::stable_sort(out.begin(), out.end(),
        [](const AppListEntry &a, const AppListEntry &b) { return QString::compare(a.folded, b.folded) < 0; });
    return out;
}

} // namespace

// ---- AppRules ----

AppRules AppRules::of(const Policy &policy)
{
    return { policy.apps, policy.appLimits, policy.appWindows };
}

Policy AppRules::appliedTo(const Policy &policy) const
{
    return policy.copyWith([this](Policy &p) {
        p.apps = filter;
        p.appLimits = limits;
        p.appWindows = windows;
    });
}

bool AppRules::ruled(const QString &appId) const
{
    return filter.blockedApps.count(appId) || limits.contains(appId) || windows.contains(appId);
}

bool AppRules::differsFrom(const Policy &policy) const
{
    if (json::dump(filter.toJson()) != json::dump(policy.apps.toJson()))
        return true;
    // Equal sizes make a walk in one direction enough: {a: 30} against {b: 30} already differs at
    // a, so ids that only the policy has need no second loop.
    if (limits.size() != policy.appLimits.size())
        return true;
    for (const auto &[id, minutes] : limits)
        if (policy.appLimits.value(id) != minutes)
            return true;
    return windowsJson(windows) != windowsJson(policy.appWindows);
}

void AppRules::remember(const KnownApp &app)
{
    if (!cataloged(app.id, filter.customApps))
        filter.customApps.append(app);
}

// Allowing an app also remembers it, and the custom entry stays once added. Blocking turns the
// filter on for the whole device, not just for this app.
void AppRules::setBlocked(const KnownApp &app, bool blocked)
{
    remember(app);
    if (blocked) {
        filter.blockedApps.insert(app.id);
        filter.enabled = true;
    } else {
        filter.blockedApps.erase(app.id);
    }
}

// Replaces both time rules at once: an absent limit or an empty window list removes the entry, so
// ruled() no longer counts it. A limit of 0 is present, and is stored.
void AppRules::setTime(const KnownApp &app, std::optional<int> limitMin, const QList<AppWindow> &windowList)
{
    remember(app);
    if (limitMin)
        limits.insert(app.id, *limitMin);
    else
        limits.remove(app.id);
    if (windowList.isEmpty())
        windows.remove(app.id);
    else
        windows.insert(app.id, windowList);
}

void AppRules::addCustom(const KnownApp &app)
{
    // Appends without looking the id up, unlike remember(), so the caller passes an app with a new
    // id.
    filter.customApps.append(app);
    filter.blockedApps.insert(app.id);
    filter.enabled = true;
}

QByteArray windowsJson(const WindowMap &windows)
{
    return json::dump(wire::windowMapToJson(windows));
}

// ---- entries ----

KnownApp adHocApp(const RunningApp &reported, DevicePlatform platform)
{
    // Without a reported process the app carries only its id and name. On a desktop the ending
    // decides, in any letter case: "Chess.app" goes to macApps, "chess.exe" to windowsProcesses.
    KnownApp app;
    app.id = reported.id;
    app.storedName = reported.name;
    app.isGame = true;
    app.isUnfilteredBrowser = false;
    if (!reported.process.isEmpty()) {
        if (!isDesktop(platform))
            app.androidPackages = { reported.process };
        else if (reported.process.toLower().endsWith(QLatin1String(".app")))
            app.macApps = { reported.process };
        else
            app.windowsProcesses = { reported.process };
    }
    return app;
}

// On macOS any program counts as a bundle, even without the ending; elsewhere the ending alone
// decides.
bool isBundleName(const QString &program, DevicePlatform platform)
{
    return platform == DevicePlatform::macos || program.toLower().endsWith(QLatin1String(".app"));
}

// "Chess" becomes "Chess.app", while "Chess.APP" is returned as typed.
QString bundleName(const QString &program)
{
    return program.toLower().endsWith(QLatin1String(".app")) ? program : program + QStringLiteral(".app");
}

KnownApp customApp(const QString &name, const QString &program, DevicePlatform platform, qint64 nowMs)
{
    KnownApp app;
    // The id comes from the clock alone: nowMs 5000 gives "custom_5000", so two apps need
    // different times.
    app.id = QStringLiteral("custom_") + QString::number(nowMs);
    app.storedName = name;
    app.isGame = true;
    app.isUnfilteredBrowser = false;
    if (!isDesktop(platform))
        app.androidPackages = { program };
    else if (isBundleName(program, platform))
        app.macApps = { bundleName(program) };
    else
        app.windowsProcesses = { program };
    return app;
}

// ---- InstalledApps ----

InstalledApps InstalledApps::read(const QList<RunningApp> &apps)
{
    // The flags run parallel to the apps by index, so neither list may be reordered or cut alone.
    InstalledApps out { apps, {} };
    out.components.reserve(apps.size());
    for (const RunningApp &app : apps)
        out.components.append(app.isSystemComponent());
    return out;
}

qsizetype InstalledApps::textSize(const QList<RunningApp> &apps)
{
    qsizetype size = 0;
    for (const RunningApp &app : apps)
        size += app.name.size() + app.process.size();
    return size;
}

// ---- AppList ----

AppList::AppList(DevicePlatform platform, const InstalledApps &installed, const AppRules &rules, bool showSystem,
    const QSet<QString> &kept)
    : m_entries(build(platform, installed, rules, kept))
    , m_showSystem(showSystem)
{
}

// Runs the name patterns on the calling thread at each construction; pass an InstalledApps to
// reuse flags already read.
AppList::AppList(DevicePlatform platform, const QList<RunningApp> &installed, const AppRules &rules, bool showSystem,
    const QSet<QString> &kept)
    : AppList(platform, InstalledApps::read(installed), rules, showSystem, kept)
{
}

// The pointers lead into this list's own entries and are valid only until it is assigned to or
// destroyed. An empty text matches every name.
QList<const AppListEntry *> AppList::search(const QString &text) const
{
    const QString folded = text.toLower();
    QList<const AppListEntry *> out;
    out.reserve(m_entries.size());
    for (const AppListEntry &e : m_entries)
        if ((m_showSystem || !e.component) && (folded.isEmpty() || e.folded.contains(folded)))
            out.append(&e);
    return out;
}

// Uses the same text match as search(), so with components hidden the two results add up to all
// the entries that match.
int AppList::hiddenCount(const QString &text) const
{
    if (m_showSystem)
        return 0;
    const QString folded = text.toLower();
    return int(std::count_if(m_entries.begin(), m_entries.end(),
        [&](const AppListEntry &e) { return e.component && (folded.isEmpty() || e.folded.contains(folded)); }));
}

} // namespace hvt
