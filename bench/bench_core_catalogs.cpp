// Cost of one isDomainBlocked lookup as the rule set grows, beside the plain
// scan of every rule, and the cost of making one password record.

#include "blocking_by_scan.h"
#include "password.h"
#include "policy.h"
#include "web_categories.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

namespace {

constexpr int HostCount = 5000;

QString randomLabel(QRandomGenerator &rng)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz";
    QString label;
    const int length = 3 + int(rng.bounded(8));
    for (int i = 0; i < length; ++i)
        label.append(QLatin1Char(letters[rng.bounded(26)]));
    return label;
}

struct Table {
    hvt::Policy policy;
    hvt::BlockedDomains blocked;
    QStringList hosts;
};

// `rules` block-list entries under a handful of endings; hosts are a mix of
// rule domains, their subdomains and unrelated names, so hits and misses both occur.
Table makeTable(int rules)
{
    QRandomGenerator rng(20240611u + rules);
    static const char *endings[] = { "com", "net", "org", "vn", "com.vn", "io" };
    QStringList ruleDomains;
    for (int i = 0; i < rules; ++i)
        ruleDomains.append(randomLabel(rng) + QLatin1Char('.') + QLatin1String(endings[rng.bounded(6)]));

    Table t;
    t.policy.web.enabled = true;
    t.policy.web.level = hvt::WebFilterLevel::strict;
    t.policy.web.blockList = ruleDomains;
    t.policy.web.allowList = { ruleDomains.value(0), QStringLiteral("school.edu.vn") };
    t.blocked = hvt::blockedDomainsFor(t.policy);
    for (int i = 0; i < HostCount; ++i) {
        switch (rng.bounded(3)) {
        case 0:
            t.hosts.append(ruleDomains[rng.bounded(rules)]);
            break;
        case 1:
            t.hosts.append(randomLabel(rng) + QStringLiteral(".cdn.") + ruleDomains[rng.bounded(rules)]);
            break;
        default:
            t.hosts.append(QStringLiteral("www.") + randomLabel(rng) + QStringLiteral(".example.org"));
        }
    }
    return t;
}

const Table &table(int rules)
{
    static const Table small = makeTable(100);
    static const Table large = makeTable(2000);
    return rules == 100 ? small : large;
}

void BM_isDomainBlocked_indexed(benchmark::State &state)
{
    const Table &t = table(int(state.range(0)));
    for (auto _ : state) {
        int hits = 0;
        for (const QString &host : t.hosts)
            hits += hvt::isDomainBlocked(host, t.blocked);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * t.hosts.size());
    state.counters["rules"] = double(t.blocked.domains().size());
}

void BM_isDomainBlocked_scan(benchmark::State &state)
{
    const Table &t = table(int(state.range(0)));
    for (auto _ : state) {
        int hits = 0;
        for (const QString &host : t.hosts)
            hits += hvt::reference::isDomainBlockedByScan(host, t.blocked.domains(), t.policy);
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * t.hosts.size());
    state.counters["rules"] = double(t.blocked.domains().size());
}

void BM_blockedDomainsFor(benchmark::State &state)
{
    const Table &t = table(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(hvt::blockedDomainsFor(t.policy));
}

void BM_passwordHashCreate(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(hvt::PasswordHash::create(QStringLiteral("correct horse battery staple")));
}

} // namespace

BENCHMARK(BM_isDomainBlocked_indexed)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_isDomainBlocked_scan)->Arg(100)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_blockedDomainsFor)->Arg(100)->Arg(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_passwordHashCreate)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
