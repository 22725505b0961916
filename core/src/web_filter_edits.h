#pragma once

// The edits the web filter screen makes to its working copy, as pure
// functions of a WebFilter: typed addresses become bare domains, a domain sits
// on one list at a time when the parent types it, and a site with its own
// hours leaves both lists. An edit that does not apply gives no value, so the
// screen keeps the field's text for the parent to correct.

#include "models.h"
#include "policy_parts.h"

#include <optional>

namespace hvt {

// The five choices of the filter level: the four levels and the allow-only mode.
enum class WebMode { light, moderate, strict, custom, allowOnly };

WebMode webMode(const WebFilter &filter);
// Allow-only leaves the level as it was; a level ends allow-only. Neither
// touches whether the filter is on.
WebFilter withMode(const WebFilter &filter, WebMode mode);
WebFilter withCategory(const WebFilter &filter, const QString &categoryId, bool blocked);

// The bare host of a typed address when it has a dot; none for an empty or
// single-label name ("localhost", "youtube").
std::optional<QString> siteDomain(const QString &typed);

// Block: onto the block list once, off the allowed list, filter on.
// Allow: onto the allowed list once, off the block list.
std::optional<WebFilter> addDomain(const WebFilter &filter, const QString &typed, bool block);
// A quick-add chip: onto the block list once and the filter on; the allowed list stays.
WebFilter quickBlock(const WebFilter &filter, const QString &domain);
std::optional<WebFilter> addChannel(const WebFilter &filter, const QString &typed);

// Deleting a chip removes every equal entry of its list and nothing else.
WebFilter withoutBlocked(const WebFilter &filter, const QString &domain);
WebFilter withoutAllowed(const WebFilter &filter, const QString &domain);
WebFilter withoutChannel(const WebFilter &filter, const QString &channel);

// The hours of one site as the editor returned them. A site that keeps a limit
// or a window leaves both lists and turns the filter on; one left without
// either changes only the maps.
std::optional<WebFilter> withSiteRule(
    const WebFilter &filter, const QString &typed, std::optional<int> limitMin, const QList<AppWindow> &windows);
WebFilter withoutSiteRule(const WebFilter &filter, const QString &domain);

// The timed sites in code-unit order.
QStringList sortedTimedSites(const WebFilter &filter);

// The category ids a level other than allow-only blocks, in the screen's order.
QStringList blockedCategoryIds(const WebFilter &filter);

// The sites of the quick-add chips (YouTube, Facebook, TikTok, Zalo) and of
// the quick hours chips (the first three).
const QStringList &quickBlockSites();
const QStringList &quickTimedSites();

// The Android device cannot enforce Shorts or channel rules without
// Accessibility: warn while such a rule is on.
bool needsAccessibilityWarning(DevicePlatform platform, const WebFilter &filter, const QStringList &warnings);

} // namespace hvt
