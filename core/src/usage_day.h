#pragma once

// One day of a child device's usage, as reported and as uploaded, and the small
// helpers the screens use around usage and rules.

#include "json_support.h"

#include <QDateTime>
#include <QList>

#include <array>
#include <optional>

namespace hvt {

using HourMinutes = OrderedMap<int, int>; // hour of the day (0–23) to minutes

struct UsageDay {
    QString day; // day key; the caller knows it, the JSON object does not hold it
    int totalMin = 0;
    IntMap apps;
    IntMap domains;
    OrderedMap<QString, QList<int>> visits; // domain to minutes of the day at which it was visited
    OrderedMap<QString, HourMinutes> appHours;
    TextSet browsed; // site keys of the sites opened in a browser
    std::array<int, 24> hourMin {}; // index 0 is midnight to one o'clock

    // Fails with TypeError on a wrong-typed total, a non-number minute in
    // "apps"/"domains"/"visits", or a non-object "visits"/"appHours" or non-list "browsed".
    static UsageDay fromJson(const QString &day, const Json &value);
    // Over 8000 visits in all, only the visits of browsed sites are uploaded.
    Json toJson() const;

    bool hasHours() const;

    bool operator==(const UsageDay &) const = default;
};

// "2026-03-05", from the date-time's own calendar fields (no zone conversion).
QString dayKey(const QDateTime &dateTime);

// "45 min", "1 h", "2 h 5 min" in the current core language.
QString formatMinutes(int minutes);

// The channel reference to store for what a parent typed or pasted: a channel
// id ("UC…", unchanged), "@handle", "c/name" or "user/name" (lower case), or
// no value when the input names no channel.
std::optional<QString> normalizeYoutubeChannel(const QString &input);

// Runtimes, drivers, updaters and installers, which a parent has no reason to rule.
bool looksLikeSystemComponent(const QString &name, const QString &process);

} // namespace hvt
