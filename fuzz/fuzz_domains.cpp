// Typed addresses, block rules and visited sites: normalising is final (its
// own result comes back unchanged), a block-list entry blocks exactly what
// the rule matches, and grouping hostile usage numbers stays in range.

#include "fuzz_support.h"

#include "build_config.h"
#include "policy.h"
#include "sites.h"
#include "web_categories.h"

using namespace hvt;

namespace {

const QString &ownDomain()
{
    static const QString own = normalizeDomain(QString::fromUtf8(config::serviceDomain));
    return own;
}

bool coversOwnDomain(const QString &host)
{
    const QString h = normalizeDomain(host);
    // The added dot keeps the match on a label boundary: for "a.example", "x.a.example" is covered
    // and "xa.example" is not. The block checks exempt these hosts because the service's own
    // domain is not blocked.
    return h == ownDomain() || h.endsWith(QLatin1Char('.') + ownDomain());
}

void rules(const QString &host, const QString &rule)
{
    const QString n = normalizeDomain(rule);
    // Also holds for a rule that normalises to nothing.
    HVT_FUZZ_CHECK(normalizeDomain(n) == n);
    HVT_FUZZ_CHECK(n == n.trimmed() && !n.endsWith(QLatin1Char('.')));
    const bool matches = domainMatches(host, rule);
    // The policy below gets the raw rule, so raw and normalised spellings must match the same
    // hosts.
    HVT_FUZZ_CHECK(matches == domainMatches(host, n));

    Policy p;
    p.web.enabled = true;
    // Custom takes its categories from the filter's own set instead of a preset level.
    p.web.level = WebFilterLevel::custom;
    p.web.blockList = { rule };
    const BlockedDomains blocked = blockedDomainsFor(p);
    const bool resolver = std::any_of(
        dohHosts().cbegin(), dohHosts().cend(), [&](const QString &doh) { return domainMatches(host, doh); });
    // Built-in apps pulled in by the rule can block more; never less.
    if (matches && !coversOwnDomain(host))
        HVT_FUZZ_CHECK(isDomainBlocked(host, blocked));
    // Independent of the rule: an enabled filter blocks resolver hosts even when the rule is
    // empty.
    if (resolver && !coversOwnDomain(host))
        HVT_FUZZ_CHECK(isDomainBlocked(host, blocked));

    // The rule now sits on both lists and the allow list must win. The tables are built again
    // because `blocked` was made before this change. The own domain needs no exemption here, since
    // it is not blocked either.
    p.web.allowList = { rule };
    if (matches)
        HVT_FUZZ_CHECK(!isDomainBlocked(host, blockedDomainsFor(p)));
}

void sites(FuzzedDataProvider &in)
{
    // The two maps are filled independently, so a domain may have minutes, visits, both or
    // neither. The numbers span the full int range, negatives included.
    IntMap minutes;
    OrderedMap<QString, QList<int>> visits;
    const int domains = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < domains; ++i) {
        const QString domain = fuzz::text(in, 24);
        if (in.ConsumeBool())
            minutes.insert(domain, in.ConsumeIntegral<int>());
        QList<int> list;
        for (int v = in.ConsumeIntegralInRange(0, 6); v > 0; --v)
            list.append(in.ConsumeIntegral<int>());
        if (in.ConsumeBool())
            visits.insert(domain, list);
    }
    for (const SiteVisit &site : groupSites(minutes, visits)) {
        HVT_FUZZ_CHECK(std::is_sorted(site.visits.cbegin(), site.visits.cend()));
        const auto ranges = site.sessions();
        for (const auto &[start, end] : ranges)
            HVT_FUZZ_CHECK(start <= end);
        // Visits must give at least one session, and no visits must give none.
        HVT_FUZZ_CHECK(ranges.isEmpty() == site.visits.isEmpty());
        // The result is dropped: the call only has to survive whatever minute the grouping let
        // through.
        for (int v : site.visits)
            (void)hhmmOfMinute(v);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const QString host = fuzz::text(in, 80);
    const QString rule = fuzz::text(in, 80);
    rules(host, rule);
    (void)siteKey(host);
    (void)isBackgroundDomain(host);
    // Runs on the bytes left after the two strings; with none left the domain count is 0 and both
    // maps stay empty.
    sites(in);
    return 0;
}
