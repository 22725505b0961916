/*
 * Chooses the address template the maps load their tiles from, and moves on when a service keeps
 * failing. The built-in list comes from the environment or the build settings, and a usable
 * template from the server goes ahead of it. TileState counts failures per template; tilesFor()
 * passes over those it has marked bad. Once the built-in ones are all bad, the marks are cleared
 * and failures are ignored until a timer fires, with a delay that grows from one retry to the
 * next.
 */
#include "location/tile_sources.h"

#include "location/map_settings.h"
#include "location/tile_math.h"
#include "net/family_store.h"

#include <QUrl>

#include <algorithm>

namespace hvt {

namespace {

const QString osmPath = QStringLiteral("/{z}/{x}/{y}.png");
// Here the row stands before the column, unlike in the OpenStreetMap paths; the placeholders are
// filled by name, so the order is free.
const QString esriStreetPath = QStringLiteral("/ArcGIS/rest/services/World_Street_Map/MapServer/tile/{z}/{y}/{x}");
const QString osmFrancePath = QStringLiteral("/hot/{z}/{x}/{y}.png");
const QString esriTopoPath = QStringLiteral("/ArcGIS/rest/services/World_Topo_Map/MapServer/tile/{z}/{y}/{x}");

QString origin(const char *setting)
{
    QString text = QString::fromUtf8(setting).trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    return text;
}

// Without a host the template stays empty, which is how the rest of the code knows a source is not
// available.
QString under(const QString &host, const QString &path)
{
    return host.isEmpty() ? QString() : host + path;
}

QList<TileSource> startSources()
{
    const QString stand = tileOriginFromEnvironment();
    if (stand.isEmpty())
        return buildTileSources();
    return tileSourcesAt(stand + QStringLiteral("/tiles/osm"), stand + QStringLiteral("/tiles/esri"),
        stand + QStringLiteral("/tiles/osmfr"));
}

// The list is built on the first call, so a later change of the environment counts only after
// resetBuiltInTileSources().
QList<TileSource> &sources()
{
    static QList<TileSource> list = startSources();
    return list;
}

// The public services the build (or the run command) gives a host.
QStringList usableBuiltIns()
{
    QStringList out;
    for (const TileSource &s : sources())
        if (!s.urlTemplate.isEmpty())
            out.append(s.urlTemplate);
    return out;
}

// A template from the service is only ever a web address: anything else
// (a file, a custom scheme) would have the map read what the server chose.
bool isWebTemplate(const QString &urlTemplate)
{
    if (urlTemplate.isEmpty() || !urlTemplate.contains(QLatin1String("{z}")))
        return false;
    // Checked as the map will ask for it, with its numbers filled in: a brace
    // outside the placeholders stays in the address.
    const QUrl url(tiles::tileUrl(urlTemplate, { 0, 0, 0 }), QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty()
        && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

} // namespace

const QList<TileSource> &builtInTileSources()
{
    return sources();
}

// The order is the order of preference when a service fails. A missing host leaves its entry in
// the list with an empty template, to be skipped later.
QList<TileSource> tileSourcesAt(const QString &osm, const QString &esri, const QString &osmFrance)
{
    const QString esriTerms
        = origin(map_settings::esriSiteOrigin) + QStringLiteral("/en-us/legal/terms/full-master-agreement");
    return {
        { under(osm, osmPath), QStringLiteral("OpenStreetMap"), osmCopyrightLink() },
        { under(esri, esriStreetPath), QStringLiteral("Esri"), esriTerms },
        { under(osmFrance, osmFrancePath), QStringLiteral("OpenStreetMap France"),
            origin(map_settings::osmFranceSiteOrigin) + u'/' },
        { under(esri, esriTopoPath), QStringLiteral("Esri"), esriTerms },
    };
}

QList<TileSource> buildTileSources()
{
    return tileSourcesAt(origin(map_settings::osmTileOrigin), origin(map_settings::esriTileOrigin),
        origin(map_settings::osmFranceTileOrigin));
}

void setBuiltInTileSources(QList<TileSource> list)
{
    sources() = std::move(list);
}

void serveBuiltInTilesFrom(const QString &host)
{
    QString base = host;
    while (base.endsWith(u'/'))
        base.chop(1);
    setBuiltInTileSources(tileSourcesAt(base + QStringLiteral("/tiles/osm"), base + QStringLiteral("/tiles/esri"),
        base + QStringLiteral("/tiles/osmfr")));
}

QString tileOriginFromEnvironment()
{
    QString text = qEnvironmentVariable("HVT_TILE_ORIGIN").trimmed();
    while (text.endsWith(u'/'))
        text.chop(1);
    const QUrl url(text, QUrl::StrictMode);
    // Only a bare origin passes, since the tile paths are appended to this text; a path, query or
    // fragment would end up in the middle of the address. Trailing slashes are cut first because
    // even a single one counts as a path. Anything else gives an empty text, and startSources()
    // then uses the build's settings.
    const bool web = url.isValid() && !url.host().isEmpty() && url.path().isEmpty() && !url.hasQuery()
        && !url.hasFragment() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    return web ? text : QString();
}

void resetBuiltInTileSources()
{
    sources() = startSources();
}

QString osmCopyrightLink()
{
    return origin(map_settings::osmSiteOrigin) + QStringLiteral("/copyright");
}

// A server template equal to a built-in one is listed once, in front: with built-ins A, B, C and
// server template C, the result is C, A, B. One that isn't a web address is left out.
QStringList tileCandidates(const std::optional<QString> &serverTemplate)
{
    QStringList out;
    const QString server = serverTemplate ? serverTemplate->trimmed() : QString();
    if (isWebTemplate(server))
        out.append(server);
    for (const QString &t : usableBuiltIns())
        if (t != server)
            out.append(t);
    return out;
}

QStringList tileCandidates(const FamilyStore &store)
{
    return tileCandidates(store.mapTiles());
}

QString tilesFor(const std::optional<QString> &serverTemplate)
{
    const QStringList candidates = tileCandidates(serverTemplate);
    const QSet<QString> &bad = TileState::instance().badTiles();
    for (const QString &t : candidates)
        if (!bad.contains(t))
            return t;
    // With every candidate marked bad the first is used all the same; with no candidates the
    // result is empty.
    return candidates.value(0);
}

QString tilesFor(const FamilyStore &store)
{
    return tilesFor(store.mapTiles());
}

TileCredit creditFor(const QString &urlTemplate)
{
    // The match is on the whole template, so a server template gets a built-in credit only when it
    // is identical. Otherwise the credit is drawn from the host name.
    for (const TileSource &s : sources())
        if (!s.urlTemplate.isEmpty() && s.urlTemplate == urlTemplate)
            return { s.credit, s.terms };
    QString plain = urlTemplate;
    // Strict parsing refuses braces, so they go first; the host is all that is needed here.
    plain.remove(u'{').remove(u'}');
    const QUrl url(plain, QUrl::StrictMode);
    const QString host = url.isValid() ? url.host() : QString();
    const QString name = host.contains(QLatin1String("arcgis"), Qt::CaseInsensitive) ? QStringLiteral("Esri") : host;
    return { name, QStringLiteral("https://") + host };
}

// The early date makes the first failure count as coming after a long quiet spell.
TileState::TileState()
    : m_clock(&Clock::system())
    , m_lastError(QDateTime(QDate(2000, 1, 1), QTime(0, 0)))
{
}

TileState &TileState::instance()
{
    static TileState *state = new TileState; // lives as long as the process, like every map's tiles
    return *state;
}

// Each retry changes the key of an unchanged template, from "T#0" to "T#1", so the two rounds can
// be told apart.
QString TileState::layerKey(const QString &urlTemplate) const
{
    return urlTemplate + u'#' + QString::number(m_retry);
}

void TileState::setClock(Clock *clock)
{
    // A waiting retry runs on the old clock and is dropped with it.
    m_timer.reset();
    m_clock = clock ? clock : &Clock::system();
}

void TileState::reset()
{
    m_timer.reset();
    m_errors.clear();
    m_lastError = Instant(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    m_step = 0;
    m_retry = 0;
    m_bad.clear();
    m_resting = false;
}

void TileState::tileFailed(const QString &urlTemplate)
{
    if (m_resting)
        return;
    const Instant now = m_clock->now();
    // A quiet spell brings the delay back to its shortest but leaves the failure counts as they
    // are.
    if (now.msecsSinceEpoch() - m_lastError.msecsSinceEpoch() > quietResetMs)
        m_step = 0;
    m_lastError = now;
    const int n = ++m_errors[urlTemplate];
    if (n < giveUpAfter) {
        scheduleRetry();
        return;
    }
    // Work goes on in a copy, so that m_bad changes only once it is known whether any built-in
    // source is left.
    QSet<QString> bad = m_bad;
    bad.insert(urlTemplate);
    const QStringList builtIns = usableBuiltIns();
    // Only built-in templates are asked about. With none at all this is true, so a failing server
    // template leads straight to the rest.
    const bool allBad = std::all_of(builtIns.begin(), builtIns.end(), [&](const QString &t) { return bad.contains(t); });
    if (allBad) {
        // Every source is forgiven, but the maps rest until the retry fires:
        // told at once, or counting the failures of tiles still on their way,
        // they would go round all the sources with no pause at all, as fast as
        // the failures come back, while the servers (or the link) are down.
        m_bad.clear();
        m_errors.clear();
        m_resting = true;
        scheduleRetry();
        Q_EMIT restingStarted();
        return;
    }
    // A late failure of a template already marked bad adds nothing, and no signal is sent for it.
    const bool grew = bad.size() != m_bad.size();
    m_bad = std::move(bad);
    if (grew)
        Q_EMIT badTilesChanged();
}

void TileState::scheduleRetry()
{
    // Failures that arrive while a retry is waiting share it, so a burst of them neither adds
    // timers nor lengthens the delay.
    if (m_timer)
        return;
    // The delay doubles with each step: the first delay, then 2, 4 and 8 times as long, up to the
    // maximum. The limit on m_step also keeps the shift from growing without end.
    const int seconds = std::clamp(firstDelaySeconds << m_step, firstDelaySeconds, maxDelaySeconds);
    if (m_step < maxStep)
        ++m_step;
    m_timer = m_clock->singleShot(seconds * 1000LL, [this] {
        // The timer is cleared and the rest ended before the signal goes out, so a failure
        // reported during it is counted and can schedule the next retry.
        m_timer.reset();
        m_resting = false;
        ++m_retry;
        Q_EMIT retryChanged();
    });
}

} // namespace hvt
