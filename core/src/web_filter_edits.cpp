/*
 * Each edit copies the filter through copyWith, changes the copy in a lambda and returns it, so
 * the filter passed in stays as it was. Typed text first goes through siteDomain or
 * normalizeYoutubeChannel, and refused text returns nullopt before a copy is made. Functions that
 * take a ready domain or channel compare it exactly as given, so callers must pass the stored
 * spelling. The functions at the end only read a filter or build the fixed chip lists.
 */
#include "web_filter_edits.h"

#include "catalog.h"
#include "usage_day.h"
#include "web_categories.h"

#include <algorithm>

namespace hvt {

namespace {

QStringList withAppended(QStringList list, const QString &entry)
{
    // An entry already present keeps its place, and the comparison is case-sensitive. The list is
    // a by-value parameter, so the caller's list is not touched.
    if (!list.contains(entry))
        list.append(entry);
    return list;
}

QStringList without(QStringList list, const QString &entry)
{
    list.removeAll(entry);
    return list;
}

} // namespace

WebMode webMode(const WebFilter &filter)
{
    // Tested before the level because allow-only leaves an older level underneath: allowOnly with
    // level strict must report allowOnly.
    if (filter.allowOnly)
        return WebMode::allowOnly;
    switch (filter.level) {
    case WebFilterLevel::light:
        return WebMode::light;
    case WebFilterLevel::moderate:
        return WebMode::moderate;
    case WebFilterLevel::strict:
        return WebMode::strict;
    case WebFilterLevel::custom:
        return WebMode::custom;
    }
    // Reached only when level holds none of the four values above.
    return WebMode::moderate;
}

WebFilter withMode(const WebFilter &filter, WebMode mode)
{
    return filter.copyWith([mode](WebFilter &f) {
        switch (mode) {
        case WebMode::allowOnly:
            f.allowOnly = true;
            // Returns instead of breaking, which skips the shared line below that clears
            // allowOnly.
            return;
        case WebMode::light:
            f.level = WebFilterLevel::light;
            break;
        case WebMode::moderate:
            f.level = WebFilterLevel::moderate;
            break;
        case WebMode::strict:
            f.level = WebFilterLevel::strict;
            break;
        case WebMode::custom:
            f.level = WebFilterLevel::custom;
            break;
        }
        f.allowOnly = false;
    });
}

WebFilter withCategory(const WebFilter &filter, const QString &categoryId, bool blocked)
{
    // The set changes whatever the current level is, and the id is not checked against the
    // built-in categories.
    return filter.copyWith([&](WebFilter &f) {
        if (blocked)
            f.customCategories.insert(categoryId);
        else
            f.customCategories.erase(categoryId);
    });
}

std::optional<QString> siteDomain(const QString &typed)
{
    const QString domain = normalizeDomain(typed);
    // The dot is looked for after normalising, so "youtube." loses its trailing dot and is
    // refused.
    if (domain.isEmpty() || !domain.contains(u'.'))
        return std::nullopt;
    return domain;
}

std::optional<WebFilter> addDomain(const WebFilter &filter, const QString &typed, bool block)
{
    const std::optional<QString> domain = siteDomain(typed);
    if (!domain)
        return std::nullopt;
    return filter.copyWith([&](WebFilter &f) {
        if (block) {
            f.blockList = withAppended(f.blockList, *domain);
            // The allow list wins over a block, so the domain must leave it for the block to work.
            // Only the equal entry goes: blocking "example.com" leaves "m.example.com" allowed.
            f.allowList = without(f.allowList, *domain);
            f.enabled = true;
        } else {
            f.allowList = withAppended(f.allowList, *domain);
            f.blockList = without(f.blockList, *domain);
        }
    });
}

WebFilter quickBlock(const WebFilter &filter, const QString &domain)
{
    return filter.copyWith([&](WebFilter &f) {
        f.blockList = withAppended(f.blockList, domain);
        f.enabled = true;
    });
}

std::optional<WebFilter> addChannel(const WebFilter &filter, const QString &typed)
{
    // Duplicates are detected on the normalised form, which is also the form stored.
    const std::optional<QString> channel = normalizeYoutubeChannel(typed);
    if (!channel)
        return std::nullopt;
    return filter.copyWith([&](WebFilter &f) {
        f.youtubeChannels = withAppended(f.youtubeChannels, *channel);
        f.enabled = true;
    });
}

WebFilter withoutBlocked(const WebFilter &filter, const QString &domain)
{
    return filter.copyWith([&](WebFilter &f) { f.blockList = without(f.blockList, domain); });
}

WebFilter withoutAllowed(const WebFilter &filter, const QString &domain)
{
    return filter.copyWith([&](WebFilter &f) { f.allowList = without(f.allowList, domain); });
}

WebFilter withoutChannel(const WebFilter &filter, const QString &channel)
{
    return filter.copyWith([&](WebFilter &f) { f.youtubeChannels = without(f.youtubeChannels, channel); });
}

std::optional<WebFilter> withSiteRule(
    const WebFilter &filter, const QString &typed, std::optional<int> limitMin, const QList<AppWindow> &windows)
{
    const std::optional<QString> domain = siteDomain(typed);
    if (!domain)
        return std::nullopt;
    return filter.copyWith([&](WebFilter &f) {
        // Both arguments describe the whole rule: no limit deletes a stored limit, and empty
        // windows delete stored windows. A limit of 0 is still a value and is stored.
        if (limitMin)
            f.siteLimits.insert(*domain, *limitMin);
        else
            f.siteLimits.remove(*domain);
        if (windows.isEmpty())
            f.siteWindows.remove(*domain);
        else
            f.siteWindows.insert(*domain, windows);
        // Asked after both maps are updated. With a limit of 30 and no windows the site leaves the
        // lists; with neither, the lists and enabled stay as they were.
        if (f.siteLimits.contains(*domain) || f.siteWindows.contains(*domain)) {
            f.blockList = without(f.blockList, *domain);
            f.allowList = without(f.allowList, *domain);
            f.enabled = true;
        }
    });
}

WebFilter withoutSiteRule(const WebFilter &filter, const QString &domain)
{
    // Nothing is put back: a site that left the block list when its rule was set does not return
    // to it, and enabled keeps its value.
    return filter.copyWith([&](WebFilter &f) {
        f.siteLimits.remove(domain);
        f.siteWindows.remove(domain);
    });
}

QStringList sortedTimedSites(const WebFilter &filter)
{
    QStringList sites = filter.timedSites();
    std::sort(sites.begin(), sites.end(), [](const QString &a, const QString &b) { return QString::compare(a, b) < 0; });
    return sites;
}

QStringList blockedCategoryIds(const WebFilter &filter)
{
    const TextSet &ids = categoriesForLevel(filter);
    QStringList out;
    // Walking the built-in list rather than the set gives the screen's order and drops ids that no
    // built-in category has. The allowOnly flag is not consulted, so the level's categories are
    // returned even then.
    for (const WebCategory &c : builtInCategories())
        if (ids.count(c.id))
            out.append(c.id);
    return out;
}

const QStringList &quickBlockSites()
{
    // The catalogue's main domain of each app.
    static const QStringList sites = [] {
        QStringList out;
        for (const char *id : { "youtube", "facebook", "tiktok", "zalo" }) {
            const std::optional<KnownApp> app = findApp(QString::fromLatin1(id));
            // An app that is not found or has no domains is skipped, so the list can be shorter
            // than the ids above.
            if (app && !app->domains.isEmpty())
                out.append(app->domains.first());
        }
        return out;
    }();
    return sites;
}

const QStringList &quickTimedSites()
{
    // Takes the first three sites that were found; mid copes with a shorter list.
    static const QStringList sites = quickBlockSites().mid(0, 3);
    return sites;
}

bool needsAccessibilityWarning(DevicePlatform platform, const WebFilter &filter, const QStringList &warnings)
{
    return platform == DevicePlatform::android && (filter.blockShorts || !filter.youtubeChannels.isEmpty())
        && (warnings.contains(QStringLiteral("accessibilityOff")) || warnings.contains(QStringLiteral("accessibilityLite")));
}

} // namespace hvt
