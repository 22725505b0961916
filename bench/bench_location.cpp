// The location map's costs, on the offscreen platform.
//
// a. cleanTrack on 100,000 reports (a day's worth of a device that reports
//    every second, with GPS and network fixes mixed): the median of 5 runs,
//    with the reports' times in UTC and in local time (as the app reads them).
// b. Drawing a day of 10,000 track points as one path with their dots on a
//    1000 × 700 map (no tiles): the median of 20 full paints, at a zoom that
//    shows the whole track and at a close zoom that shows part of it.
// c. Tile requests per minute against a stand-in that answers every tile with
//    503: one 1000 × 700 map stays open while five minutes pass on the tile
//    state's clock (real HTTP to the stand-in on 127.0.0.1, every answer
//    awaited); the requests the stand-in saw in each minute. The fallback must
//    not storm: without a pause after every source failed, the map would go
//    round the sources as fast as the 503s come back.
//
// Talks only to 127.0.0.1. Not a test: run it by hand,
//   QT_QPA_PLATFORM=offscreen bench_location

#include "location/location_map.h"
#include "location/tile_cache.h"
#include "location/tile_loader.h"
#include "location/tile_sources.h"
#include "net/api.h"
#include "net/family_store.h"
#include "net/tile_fetcher.h"

#include "fake_service.h"
#include "ops_location.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace hvt;

namespace {

QTextStream out(stdout);

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QList<DeviceLocation> walk(int count)
{
    QRandomGenerator random(25);
    QList<DeviceLocation> points;
    points.reserve(count);
    double lat = 21.0287, lon = 105.8524;
    const Instant start = Instant::fromMsecsSinceEpoch(1767225600000);
    for (int i = 0; i < count; ++i) {
        // Mostly standing about, now and then a walk or a ride.
        const bool moving = (i / 600) % 3 == 0;
        lat += (random.bounded(200) - 100) * (moving ? 2e-6 : 2e-7);
        lon += (random.bounded(200) - 100) * (moving ? 2e-6 : 2e-7);
        DeviceLocation p;
        p.lat = lat;
        p.lon = lon;
        p.acc = 5 + random.bounded(60);
        p.src = i % 4 ? QStringLiteral("network") : QStringLiteral("gps");
        p.at = start.addMSecs(qint64(i) * 864);
        p.until = p.at;
        points.append(p);
    }
    return points;
}

QCoro::Task<std::optional<QString>> token()
{
    co_return QString::fromLatin1(fake::FakeService::demoToken);
}

void cleanTrackBench()
{
    // In UTC as made here, and in local time as the app reads reports from
    // the service (DeviceLocation::fromJson).
    for (const bool local : { false, true }) {
        QList<DeviceLocation> points = walk(100'000);
        if (local)
            for (DeviceLocation &p : points) {
                p.at = p.at.toLocalInstant();
                p.until = p.until.toLocalInstant();
            }
        std::vector<double> ms;
        qsizetype kept = 0;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            kept = cleanTrack(points).size();
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        out << "a. cleanTrack, 100,000 reports in " << (local ? "local time" : "UTC") << ": median " << median(ms)
            << " ms (kept " << kept << ")" << Qt::endl;
    }
}

void drawBench(FamilyStore &store)
{
    LocationMap map(store);
    map.resize(1000, 700);
    map.setTrack(walk(10'000));
    map.showEverything();
    QImage canvas(map.size(), QImage::Format_ARGB32_Premultiplied);
    for (const bool close : { false, true }) {
        if (close)
            map.moveTo(map.camera().center, map.camera().zoom + 2);
        std::vector<double> ms;
        for (int run = 0; run < 20; ++run) {
            QElapsedTimer t;
            t.start();
            map.render(&canvas);
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        out << "b. one paint of a 10,000-point day, " << (close ? "zoomed in 2 levels" : "whole day in view")
            << " (zoom " << map.camera().zoom << "): median " << median(ms) << " ms" << Qt::endl;
    }
}

void stormBench(FamilyStore &store, fake::FakeService &service)
{
    FakeClock clock(Clock::system().now());
    TileState::instance().setClock(&clock);
    TileState::instance().reset();
    TileLoader::instance().clearMemory();
    serveBuiltInTilesFrom(service.baseUrl().toString());
    service.tiles().setFailure(503);
    service.tiles().clearRequests();

    LocationMap map(store);
    map.resize(1000, 700);
    map.moveTo({ 21.0287, 105.8524 }, 15);
    map.show();
    TileFetcher &fetcher = TileFetcher::instance();
    auto idle = [&] {
        QElapsedTimer waited;
        waited.start();
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } while ((fetcher.inFlight() || fetcher.queued()) && waited.elapsed() < 10'000);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    idle();
    int before = 0;
    out << "c. tile requests per minute, every tile answered 503 (" << tileCandidates(std::nullopt).size()
        << " sources, about 24 tiles in view):" << Qt::endl;
    for (int minute = 1; minute <= 5; ++minute) {
        for (int step = 0; step < 600; ++step) {
            clock.advance(100);
            idle();
        }
        const int total = service.tiles().requests();
        out << "   minute " << minute << ": " << (total - before) << " requests" << Qt::endl;
        before = total;
    }
    service.tiles().setFailure(0);
    TileState::instance().setClock(nullptr);
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    fake::FakeService::Options options;
    options.simulate = false;
    fake::FakeService service(options);
    if (!service.listen())
        return 1;
    Api api(service.baseUrl(), [] { return token(); });
    FamilyStore store(api);
    // No disk cache: every tile is asked of the stand-in.
    setTileCache(std::make_unique<SafeTileCache>(nullptr));

    cleanTrackBench();
    drawBench(store);
    stormBench(store, service);
    return 0;
}
