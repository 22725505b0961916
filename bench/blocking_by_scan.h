#pragma once

// The straightforward domain test: every rule against the host. The benchmark
// measures the indexed isDomainBlocked against it, and a test checks that both
// give the same answers.

#include "pinning.h"
#include "policy.h"
#include "web_categories.h"

namespace hvt::reference {

inline bool isDomainBlockedByScan(const QString &domain, const TextSet &blocked, const Policy &policy)
{
    for (const QString &allowed : policy.web.allowList)
        if (domainMatches(domain, allowed))
            return false;
    if (domainMatches(domain, serviceDomain()))
        return false;
    for (const QString &entry : blocked)
        if (domainMatches(domain, entry))
            return true;
    return false;
}

} // namespace hvt::reference
