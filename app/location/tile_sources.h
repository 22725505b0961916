#pragma once

// Where the map's tiles come from. The service may name a tile template in the
// family document; after it come four public tile services in a fixed order.
// Public tile servers throttle and fail, so one process-wide state counts tile
// failures per template, retries failed tiles after a growing delay, gives up
// on a template after three failures and moves on to the next, and forgives
// them all once every public service was given up.

#include "clock.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace hvt {

class FamilyStore;

struct TileSource {
    QString urlTemplate; // empty when no host is given for the service
    QString credit;
    QString terms;
};

struct TileCredit {
    QString name;
    QString link;
    bool operator==(const TileCredit &) const = default;
};

// The four public services, always in this order: OpenStreetMap, Esri World
// Street Map, OpenStreetMap France (humanitarian), Esri World Topo Map.
const QList<TileSource> &builtInTileSources();
// The four at the given hosts (an empty host leaves its services out).
QList<TileSource> tileSourcesAt(const QString &osm, const QString &esri, const QString &osmFrance);
// The four at the build's hosts (cmake/Settings.cmake): the public services.
QList<TileSource> buildTileSources();
void setBuiltInTileSources(QList<TileSource> sources);
// Serves the four services' paths from one other origin, each under its own
// folder ("<origin>/tiles/osm/{z}/{x}/{y}.png" …): the stand-in's drawings.
void serveBuiltInTilesFrom(const QString &origin);
// The environment's HVT_TILE_ORIGIN, an http or https origin that the run
// command and the tests set to the stand-in; empty when unset or not one.
QString tileOriginFromEnvironment();
// Where the process started: the stand-in of HVT_TILE_ORIGIN when it is set,
// else the build's hosts.
void resetBuiltInTileSources();

// The templates to try, in order: the service's template when it is an http or
// https address with "{z}", then the public services the build names, without
// one equal to the service's.
QStringList tileCandidates(const std::optional<QString> &serverTemplate);
QStringList tileCandidates(const FamilyStore &store);
// The first candidate not given up on; the first candidate when all were; empty
// when there is none at all.
QString tilesFor(const std::optional<QString> &serverTemplate);
QString tilesFor(const FamilyStore &store);
// The name and link the map credits for the tiles of a template.
TileCredit creditFor(const QString &urlTemplate);
// OpenStreetMap's copyright page, credited on every map.
QString osmCopyrightLink();

class TileState : public QObject {
    Q_OBJECT
public:
    static constexpr int giveUpAfter = 3;
    static constexpr qint64 quietResetMs = 120'000;
    static constexpr int firstDelaySeconds = 3;
    static constexpr int maxDelaySeconds = 60;
    static constexpr int maxStep = 5;

    static TileState &instance();

    // One tile of the template failed to load.
    void tileFailed(const QString &urlTemplate);

    // Bumped by every retry: a tile layer built for an older value loads its
    // failed tiles again.
    int retry() const { return m_retry; }
    const QSet<QString> &badTiles() const { return m_bad; }
    // What a tile layer is: its template and the retry it was built for.
    QString layerKey(const QString &urlTemplate) const;

    // Between the moment every source was given up on and the retry: maps
    // ask nothing, and failures of tiles still on their way do not count.
    bool resting() const { return m_resting; }
    int errors(const QString &urlTemplate) const { return m_errors.value(urlTemplate); }
    int retryStep() const { return m_step; }
    bool retryPending() const { return bool(m_timer); }

    // Tests: time on their clock, and a fresh start.
    void setClock(Clock *clock);
    void reset();

Q_SIGNALS:
    void retryChanged();
    void badTilesChanged();
    // Every source was given up on: maps drop what they are loading.
    void restingStarted();

private:
    TileState();
    void scheduleRetry();

    Clock *m_clock;
    QHash<QString, int> m_errors;
    Instant m_lastError;
    int m_step = 0;
    std::unique_ptr<Timer> m_timer;
    int m_retry = 0;
    QSet<QString> m_bad;
    bool m_resting = false;
};

} // namespace hvt
