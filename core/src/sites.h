#pragma once

// Per-domain usage turned into registrable sites, without background traffic.

#include "json_support.h"

#include <QList>
#include <QSet>

#include <optional>
#include <utility>

namespace hvt {

// The registrable site of a host: trimmed, lower-cased, one trailing dot
// dropped, then the last two labels (three under a listed second-level suffix).
QString siteKey(const QString &host);

// The 148 registrable names whose traffic is never shown as a site.
const QSet<QString> &backgroundDomains();

bool isBackgroundDomain(const QString &domain);

struct SiteVisit {
    QString key;
    int minutes = 0;
    QList<int> visits; // minutes of the day; distinct and ascending after grouping
    QStringList domains; // first-seen order, no repeats

    std::optional<int> first() const;
    std::optional<int> last() const;
    QList<std::pair<int, int>> sessions() const;
};

QList<SiteVisit> groupSites(const IntMap &minutesByDomain, const OrderedMap<QString, QList<int>> &visitsByDomain);

QString hhmmOfMinute(int minute);

} // namespace hvt
