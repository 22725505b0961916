#pragma once

// The web filter's vocabulary: built-in categories, the resolver hosts an
// enabled filter always blocks, and which domains a policy blocks.

#include "json_support.h"

#include <QList>
#include <QSet>

namespace hvt {

struct Policy;
struct WebFilter;

struct WebCategory {
    QString id;
    QString fallbackName; // shown when the core texts have no name
    QStringList domains; // already normalised

    // The core text "cat.<id>" when there is one, else fallbackName.
    QString name() const;
};

// adult, gambling, online_games, social, video, proxy: the order the filter screen lists them in.
const QList<WebCategory> &builtInCategories();

// Public DNS-over-HTTPS resolvers; a child could otherwise resolve around the filter.
const QStringList &dohHosts();

// The bare, lower-case host of a typed address: no scheme, "www.", port, path,
// query, trailing dot or surrounding space. Its own result comes back unchanged.
QString normalizeDomain(const QString &text);

// True when the host equals the rule or lies below it, label by label; an empty rule matches nothing.
bool domainMatches(const QString &host, const QString &rule);

// The category ids the filter's level blocks; for custom, the filter's own set
// (a reference into webFilter, so keep the filter alive while using it).
const TextSet &categoriesForLevel(const WebFilter &webFilter);

// The domains one policy blocks, with lookup tables built once so that testing
// a domain costs a few hash probes however many rules the policy has.
class BlockedDomains {
public:
    const TextSet &domains() const { return m_domains; }
    bool isEmpty() const { return m_domains.empty(); }

private:
    friend BlockedDomains blockedDomainsFor(const Policy &policy);
    friend bool isDomainBlocked(const QString &domain, const BlockedDomains &blocked);

    TextSet m_domains;
    QSet<QString> m_blockedIndex; // normalised entries of m_domains
    QSet<QString> m_allowIndex; // normalised allow-list entries of the policy
};

BlockedDomains blockedDomainsFor(const Policy &policy);

// Whether the policy `blocked` was made from blocks `domain`: its allow list
// and the service's own domain win, and a subdomain of a blocked entry is blocked.
bool isDomainBlocked(const QString &domain, const BlockedDomains &blocked);

} // namespace hvt
