#include "sites.h"

#include "build_config.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace hvt {

namespace {

// Public suffixes under which a registrable name has three labels.
const QSet<QString> &secondLevelSuffixes()
{
    static const QSet<QString> set = { "com.vn", "net.vn", "org.vn", "edu.vn", "gov.vn", "info.vn", "biz.vn", "name.vn",
        "pro.vn", "health.vn", "ac.vn", "co.uk", "org.uk", "ac.uk", "com.au", "net.au", "co.jp", "ne.jp", "or.jp",
        "co.kr", "or.kr", "com.cn", "net.cn", "com.sg", "com.my", "co.th", "in.th", "com.tw", "com.hk", "co.id",
        "com.br", "co.in", "com.tr", "com.ph" };
    return set;
}

} // namespace

// Registrable names whose traffic is the machine talking, not the child browsing.
const QSet<QString> &backgroundDomains()
{
    static const QSet<QString> set = {
        // operating-system makers: updates, connectivity checks, sign-in, cloud, telemetry
        "microsoft.com",
        "windows.com",
        "windowsupdate.com",
        "msftconnecttest.com",
        "msftncsi.com",
        "microsoftonline.com",
        "live.com",
        "live.net",
        "msn.com",
        "msedge.net",
        "windows.net",
        "azure.com",
        "azureedge.net",
        "azurefd.net",
        "trafficmanager.net",
        "microsoftstore.com",
        "xboxlive.com",
        "skype.net",
        "apple.com",
        "icloud.com",
        "icloud-content.com",
        "mzstatic.com",
        "apple-dns.net",
        "aaplimg.com",
        "apple-cloudkit.com",
        "cdn-apple.com",
        "gstatic.com",
        "googleapis.com",
        "gvt1.com",
        "gvt2.com",
        "gvt3.com",
        "googleusercontent.com",
        "android.com",
        "googletagservices.com",
        "samsungcloud.com",
        "samsungapps.com",
        "samsungosp.com",
        "samsungdm.com",
        "samsungqbe.com",
        "xiaomi.net",
        "miui.com",
        "mi.com",
        "hicloud.com",
        "dbankcloud.com",
        "heytapmobi.com",
        "coloros.com",
        "oppomobile.com",
        "vivoglobal.com",
        "lenovo.com",
        "dell.com",
        // certificate authorities and revocation
        "digicert.com",
        "letsencrypt.org",
        "lencr.org",
        "sectigo.com",
        "usertrust.com",
        "comodoca.com",
        "globalsign.com",
        "globalsign.net",
        "entrust.net",
        "pki.goog",
        "identrust.com",
        "amazontrust.com",
        "ssl.com",
        "verisign.com",
        "symcb.com",
        "symcd.com",
        "geotrust.com",
        "msocsp.com",
        // content delivery and public script libraries
        "akamai.net",
        "akamaiedge.net",
        "akamaihd.net",
        "akamaized.net",
        "edgekey.net",
        "edgesuite.net",
        "cloudfront.net",
        "fastly.net",
        "cloudflare.com",
        "cloudflare.net",
        "jsdelivr.net",
        "unpkg.com",
        "jquery.com",
        "llnwd.net",
        "amazonaws.com",
        // analytics, advertising, attribution, crash reporting
        "google-analytics.com",
        "googletagmanager.com",
        "doubleclick.net",
        "googlesyndication.com",
        "googleadservices.com",
        "app-measurement.com",
        "crashlytics.com",
        "firebaseio.com",
        "adnxs.com",
        "criteo.com",
        "criteo.net",
        "taboola.com",
        "outbrain.com",
        "scorecardresearch.com",
        "hotjar.com",
        "mixpanel.com",
        "segment.io",
        "amplitude.com",
        "appsflyer.com",
        "adjust.com",
        "branch.io",
        "sentry.io",
        "bugsnag.com",
        "newrelic.com",
        "nr-data.net",
        "clarity.ms",
        "moatads.com",
        "rubiconproject.com",
        "pubmatic.com",
        "adsrvr.org",
        "amazon-adsystem.com",
        "applovin.com",
        "onesignal.com",
        "demdex.net",
        "braze.com",
        "kochava.com",
        // image and media delivery of the large video, social and messaging services
        "fbcdn.net",
        "fbsbx.com",
        "cdninstagram.com",
        "ytimg.com",
        "googlevideo.com",
        "ggpht.com",
        "tiktokcdn.com",
        "ibyteimg.com",
        "byteoversea.com",
        "twimg.com",
        "pinimg.com",
        "redditmedia.com",
        "whatsapp.net",
        "zadn.vn",
        "zdn.vn",
        "nflxvideo.net",
        // antivirus
        "kaspersky.com",
        "eset.com",
        "avast.com",
        "avcdn.net",
        "bitdefender.net",
        "mcafee.com",
        "trendmicro.com",
        // office suite updates, browser makers
        "office.net",
        "mozilla.net",
        "mozilla.org",
        "mozaws.net",
        "operacdn.com",
        // public DNS-over-HTTPS resolver
        "cloudflare-dns.com",
    };
    return set;
}

namespace {

const QString &apiHost()
{
    static const QString host = QUrl(QString::fromUtf8(config::serverBaseUrl)).host().toLower();
    return host;
}

// Minutes from a peer can be anything an int holds: their sum stays at the ends.
int saturatedSum(int a, qint64 b)
{
    return int(std::clamp<qint64>(qint64(a) + b, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool isIpv4Literal(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+$"));
    return re.match(text).hasMatch();
}

} // namespace

QString siteKey(const QString &host)
{
    QString h = host.trimmed().toLower();
    if (h.endsWith(QLatin1Char('.')))
        h.chop(1);
    const QStringList labels = h.split(QLatin1Char('.'));
    const qsizetype n = labels.size();
    if (n < 3)
        return h;
    const QString pair = labels[n - 2] + QLatin1Char('.') + labels[n - 1];
    if (secondLevelSuffixes().contains(pair))
        return labels[n - 3] + QLatin1Char('.') + pair;
    return pair;
}

bool isBackgroundDomain(const QString &domain)
{
    const QString d = domain.toLower();
    for (const char *suffix : { ".arpa", ".local", ".lan", ".home" })
        if (d.endsWith(QLatin1String(suffix)))
            return true;
    if (!d.contains(QLatin1Char('.')) || isIpv4Literal(d))
        return true;
    const QString &api = apiHost();
    if (!api.isEmpty() && (d == api || d.endsWith(QLatin1Char('.') + api)))
        return true;
    const QString key = siteKey(d);
    if (key.section(QLatin1Char('.'), 0, 0).contains(QLatin1String("cdn")))
        return true;
    return backgroundDomains().contains(key);
}

std::optional<int> SiteVisit::first() const
{
    return visits.isEmpty() ? std::nullopt : std::optional<int>(visits.first());
}

std::optional<int> SiteVisit::last() const
{
    return visits.isEmpty() ? std::nullopt : std::optional<int>(visits.last());
}

QList<std::pair<int, int>> SiteVisit::sessions() const
{
    QList<std::pair<int, int>> ranges;
    for (int visit : visits) {
        // In 64 bits: a peer's minutes may lie anywhere in the int range.
        if (!ranges.isEmpty() && qint64(visit) - ranges.last().second <= 10)
            ranges.last().second = visit;
        else
            ranges.append({ visit, visit });
    }
    return ranges;
}

QList<SiteVisit> groupSites(const IntMap &minutesByDomain, const OrderedMap<QString, QList<int>> &visitsByDomain)
{
    QStringList domains;
    for (const auto &[domain, minutes] : minutesByDomain)
        domains.append(domain);
    for (const auto &[domain, visits] : visitsByDomain)
        if (!minutesByDomain.contains(domain))
            domains.append(domain);

    QList<SiteVisit> sites;
    QHash<QString, qsizetype> indexByKey;
    for (const QString &domain : domains) {
        if (isBackgroundDomain(domain))
            continue;
        const QString key = siteKey(domain);
        auto it = indexByKey.constFind(key);
        if (it == indexByKey.cend()) {
            it = indexByKey.insert(key, sites.size());
            sites.append(SiteVisit { key, 0, {}, {} });
        }
        SiteVisit &site = sites[*it];
        const QList<int> *visits = visitsByDomain.find(domain);
        const int *minutes = minutesByDomain.find(domain);
        const qint64 added = minutes ? *minutes : (visits ? visits->size() : 0);
        site.minutes = saturatedSum(site.minutes, added);
        if (!site.domains.contains(domain))
            site.domains.append(domain);
        if (visits)
            site.visits.append(*visits);
    }
    for (SiteVisit &site : sites) {
        std::sort(site.visits.begin(), site.visits.end());
        site.visits.erase(std::unique(site.visits.begin(), site.visits.end()), site.visits.end());
    }
    std::stable_sort(
        sites.begin(), sites.end(), [](const SiteVisit &a, const SiteVisit &b) { return a.minutes > b.minutes; });
    return sites;
}

QString hhmmOfMinute(int minute)
{
    // Floor division, so a negative minute still gives a remainder 0..59; in
    // 64 bits, where the lowest int has a negation.
    const qint64 m = minute;
    const qint64 hours = m >= 0 ? m / 60 : -((-m + 59) / 60);
    const qint64 rest = m - hours * 60;
    const auto two = [](qint64 v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    return two(hours) + QLatin1Char(':') + two(rest);
}

} // namespace hvt
