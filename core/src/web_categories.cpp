#include "web_categories.h"

#include "build_config.h"
#include "catalog.h"
#include "i18n.h"
#include "policy.h"

#include <algorithm>

namespace hvt {

namespace {

WebCategory category(const char *id, const char *fallbackName, QStringList domains)
{
    return { QString::fromLatin1(id), QString::fromUtf8(fallbackName), std::move(domains) };
}

const QString &ownDomain()
{
    static const QString domain = normalizeDomain(QString::fromUtf8(config::serviceDomain));
    return domain;
}

// Every rule a host matches is the host itself or a part of it after a dot, so
// a host is tested by walking its label suffixes against a hashed rule set.
bool matchesAny(const QString &normalizedHost, const QSet<QString> &normalizedRules)
{
    if (normalizedRules.isEmpty() || normalizedHost.isEmpty())
        return false;
    if (normalizedRules.contains(normalizedHost))
        return true;
    for (qsizetype dot = normalizedHost.indexOf(QLatin1Char('.')); dot >= 0;
         dot = normalizedHost.indexOf(QLatin1Char('.'), dot + 1)) {
        if (normalizedRules.contains(normalizedHost.mid(dot + 1)))
            return true;
    }
    return false;
}

bool matchesOwnDomain(const QString &normalizedHost)
{
    const QString &own = ownDomain();
    return !own.isEmpty() && (normalizedHost == own || normalizedHost.endsWith(QLatin1Char('.') + own));
}

// Rules are normalised again where they are compared, exactly as domainMatches does.
QSet<QString> ruleIndex(const auto &rules)
{
    QSet<QString> index;
    for (const QString &rule : rules) {
        QString n = normalizeDomain(rule);
        if (!n.isEmpty())
            index.insert(std::move(n));
    }
    return index;
}

void addAppDomains(const QList<KnownApp> &apps, const QSet<QString> &blockIndex, TextSet &out)
{
    for (const KnownApp &app : apps) {
        if (app.domains.isEmpty() || !matchesAny(normalizeDomain(app.domains.first()), blockIndex))
            continue;
        for (const QString &d : app.domains)
            out.insert(normalizeDomain(d));
    }
}

} // namespace

QString WebCategory::name() const
{
    const QString key = QStringLiteral("cat.") + id;
    const QString text = ct(key);
    return text == key ? fallbackName : text;
}

const QList<WebCategory> &builtInCategories()
{
    static const QList<WebCategory> categories = {
        category("adult", "Web người lớn",
            { "pornhub.com", "xvideos.com", "xnxx.com", "xhamster.com", "redtube.com", "youporn.com", "spankbang.com",
                "onlyfans.com", "chaturbate.com" }),
        category("gambling", "Cờ bạc, cá cược",
            { "bet365.com", "188bet.com", "w88.com", "fun88.com", "m88.com", "1xbet.com", "betway.com",
                "williamhill.com", "pokerstars.com" }),
        category("online_games", "Game online trên web",
            { "miniclip.com", "poki.com", "crazygames.com", "y8.com", "friv.com", "agar.io", "slither.io", "krunker.io",
                "shellshock.io", "now.gg" }),
        category("social", "Mạng xã hội",
            { "facebook.com", "instagram.com", "tiktok.com", "twitter.com", "x.com", "threads.net", "snapchat.com",
                "reddit.com" }),
        category("video", "Xem video", { "youtube.com", "youtu.be", "twitch.tv", "dailymotion.com", "netflix.com" }),
        category("proxy", "Vượt tường lửa / VPN",
            { "hidemyass.com", "kproxy.com", "proxysite.com", "croxyproxy.com", "hide.me", "psiphon.ca" }),
    };
    return categories;
}

const QStringList &dohHosts()
{
    static const QStringList hosts = { "dns.google", "dns64.dns.google", "cloudflare-dns.com", "one.one.one.one",
        "dns.quad9.net", "dns9.quad9.net", "doh.opendns.com", "dns.adguard-dns.com", "dns.nextdns.io",
        "doh.cleanbrowsing.org", "dns.controld.com", "doh.mullvad.net" };
    return hosts;
}

QString normalizeDomain(const QString &text)
{
    QString d = text.trimmed().toLower();
    // Runs for every visited domain a report shows, so no regular expression here.
    const qsizetype scheme = d.indexOf(QLatin1String("://"));
    if (scheme > 0 && std::all_of(d.cbegin(), d.cbegin() + scheme, [](QChar c) { return c >= u'a' && c <= u'z'; }))
        d.remove(0, scheme + 3);
    for (QChar stop : { QLatin1Char('/'), QLatin1Char('?'), QLatin1Char(':') }) {
        const qsizetype at = d.indexOf(stop);
        if (at >= 0)
            d.truncate(at);
    }
    // Each step can uncover what another removes ("example.com.." keeps a dot,
    // a cut or a dropped dot leaves a space), so they repeat until none applies:
    // a normalised rule then normalises to itself wherever it is compared.
    for (;;) {
        d = d.trimmed();
        if (d.startsWith(QLatin1String("www.")))
            d.remove(0, 4);
        else if (d.endsWith(QLatin1Char('.')))
            d.chop(1);
        else
            return d;
    }
}

bool domainMatches(const QString &host, const QString &rule)
{
    const QString r = normalizeDomain(rule);
    if (r.isEmpty())
        return false;
    const QString h = normalizeDomain(host);
    return h == r || h.endsWith(QLatin1Char('.') + r);
}

const TextSet &categoriesForLevel(const WebFilter &webFilter)
{
    static const TextSet light = { "adult", "proxy" };
    static const TextSet moderate = { "adult", "gambling", "online_games", "proxy" };
    static const TextSet strict = { "adult", "gambling", "online_games", "social", "video", "proxy" };
    switch (webFilter.level) {
    case WebFilterLevel::light:
        return light;
    case WebFilterLevel::moderate:
        return moderate;
    case WebFilterLevel::strict:
        return strict;
    case WebFilterLevel::custom:
        break;
    }
    return webFilter.customCategories;
}

BlockedDomains blockedDomainsFor(const Policy &policy)
{
    BlockedDomains result;
    const WebFilter &web = policy.web;
    result.m_allowIndex = ruleIndex(web.allowList);
    if (!web.enabled)
        return result;

    TextSet found;
    const TextSet &ids = categoriesForLevel(web);
    for (const WebCategory &c : builtInCategories())
        if (ids.count(c.id))
            found.insert(c.domains.cbegin(), c.domains.cend());
    QStringList blockList;
    for (const QString &entry : web.blockList)
        blockList.append(normalizeDomain(entry));
    found.insert(blockList.cbegin(), blockList.cend());
    found.insert(dohHosts().cbegin(), dohHosts().cend());

    const QSet<QString> blockIndex = ruleIndex(blockList);
    addAppDomains(policy.apps.customApps, blockIndex, found);
    addAppDomains(builtInApps(), blockIndex, found);

    for (const QString &entry : found) {
        const QString n = normalizeDomain(entry);
        if (entry.isEmpty() || matchesAny(n, result.m_allowIndex) || matchesOwnDomain(n))
            continue;
        result.m_domains.insert(entry);
        if (!n.isEmpty())
            result.m_blockedIndex.insert(n);
    }
    return result;
}

bool isDomainBlocked(const QString &domain, const BlockedDomains &blocked)
{
    const QString host = normalizeDomain(domain);
    if (matchesAny(host, blocked.m_allowIndex) || matchesOwnDomain(host))
        return false;
    return matchesAny(host, blocked.m_blockedIndex);
}

} // namespace hvt
