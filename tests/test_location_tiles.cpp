// The map's geometry, its tile sources with their fallback on an injected
// clock, and the tile cache that switches itself off when it misbehaves.
#include "test_main.h"

#include "build_config.h"
#include "location/location_pages.h"
#include "location/tile_cache.h"
#include "location/tile_loader.h"
#include "location/tile_math.h"
#include "location/tile_sources.h"
#include "net/tile_fetcher.h"

#include "clock.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace hvt;
using namespace hvt::tiles;

namespace {

const QString origin = QStringLiteral("http://127.0.0.1:9");

// Reads the list anew at each call, so the answer follows whichever sources were set last. The
// index must lie within the current list, which is empty after a build without hosts.
QString builtIn(int i)
{
    return builtInTileSources().at(i).urlTemplate;
}

// A store the test answers by hand.
class ScriptedStore final : public TileStore {
public:
    // `never` drops the callback uncalled. `damaged` and `broken` report through the callback,
    // with different exception types, while `throwNow` throws out of the call itself. The cache
    // has to cope with each of these in its own way.
    enum class Mode { answer, never, damaged, broken, throwNow };
    Mode mode = Mode::answer;
    // Handed out as it stands in `answer` mode; left empty it is a plain miss, as no error goes
    // with it.
    std::optional<CachedTile> tile;
    int reads = 0;
    int writes = 0;

    void read(const QString &, ReadDone done) override
    {
        // Counted before the mode is looked at, so a read that throws or stays unanswered counts
        // too.
        ++reads;
        switch (mode) {
        case Mode::answer:
            done(tile, nullptr);
            break;
        case Mode::never:
            break;
        case Mode::damaged:
            done(std::nullopt, std::make_exception_ptr(DamagedTile("cut short")));
            break;
        case Mode::broken:
            done(std::nullopt, std::make_exception_ptr(std::runtime_error("disk gone")));
            break;
        case Mode::throwNow:
            throw std::runtime_error("disk gone");
        }
    }
    void write(const QString &, const CachedTile &, WriteDone done) override
    {
        ++writes;
        if (mode == Mode::throwNow)
            throw std::runtime_error("disk full");
        // A null exception pointer means success, so `answer`, `never` and `damaged` all let
        // writes through; those last two modes only disturb reads.
        done(mode == Mode::broken ? std::make_exception_ptr(std::runtime_error("disk full")) : nullptr);
    }
};

QByteArray png(int side)
{
    // A new QImage holds uninitialised pixels, so it is filled before it is encoded.
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Runs the location code against local tile sources and a fake clock, so delays of minutes pass at
// once and to the millisecond. The tile state is shared by the whole process: init() gives it this
// clock, clears it and restores the sources before each test and each data row. The clock itself
// is not set back, so tests work from m_clock.now() and not from a fixed time.
class TestLocationTiles : public QObject {
    Q_OBJECT

    FakeClock m_clock;

private Q_SLOTS:
    void initTestCase()
    {
        // The _data slots run before init() and some of them call builtIn(), so the sources must
        // already be local when the first table is built.
        serveBuiltInTilesFrom(origin);
    }
    void init()
    {
        // Repeated for each row because some tests install other sources, and a failed check may
        // leave a test before it puts them back.
        serveBuiltInTilesFrom(origin);
        TileState::instance().setClock(&m_clock);
        TileState::instance().reset();
    }
    void cleanupTestCase()
    {
        // The clock is a member of this object, so the shared state must let go of the pointer
        // before the object is destroyed.
        TileState::instance().setClock(nullptr);
        resetBuiltInTileSources();
    }

    // --- geometry -------------------------------------------------------------

    void projectsWebMercator()
    {
        // The origin of the projection is the world's centre at every zoom.
        QCOMPARE(project({ 0, 0 }, 0), QPointF(128, 128));
        // The world is 256 pixels wide at zoom 0 and doubles with each level: 2048 at zoom 3, so
        // its centre is at 1024.
        QCOMPARE(project({ 0, 0 }, 3), QPointF(1024, 1024));
        // The north-west limit of the projection is pixel (0, 0), so x grows eastward and y grows
        // southward.
        const QPointF corner = project({ maxLatitude, -180 }, 0);
        QVERIFY(qAbs(corner.x()) < 1e-9 && qAbs(corner.y()) < 1e-6);
        // Beyond the projection's edge a position is held at it.
        QCOMPARE(project({ 89.9, 0 }, 2).y(), project({ maxLatitude, 0 }, 2).y());
        // There and back at a fractional zoom, since the camera is not bound to whole levels. The
        // positions take in both signs of latitude and of longitude.
        for (const LatLon p : { LatLon { 21.0285, 105.8542 }, LatLon { -33.86, 151.21 }, LatLon { 64.1, -21.9 } }) {
            const LatLon back = unproject(project(p, 17.5), 17.5);
            QVERIFY(qAbs(back.lat - p.lat) < 1e-9 && qAbs(back.lon - p.lon) < 1e-9);
        }
    }

    void findsTheTileOfAPosition_data()
    {
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lon");
        QTest::addColumn<int>("z");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::newRow("world") << 21.0285 << 105.8542 << 0 << 0 << 0;
        // (105.8542 + 180) / 360 * 65536 is 52038.17, and the fraction is dropped to give the
        // column.
        QTest::newRow("hanoi z16") << 21.0285 << 105.8542 << 16 << 52038 << 28850;
        // Just west of Greenwich: 511.64 of 1024 columns, so 511 and not yet 512.
        QTest::newRow("london z10") << 51.5074 << -0.1278 << 10 << 511 << 340;
        // Longitude 180 comes out as column 16, one past the last at zoom 4, and wraps to column
        // 0. The equator is the top edge of row 8.
        QTest::newRow("date line wraps") << 0.0 << 180.0 << 4 << 0 << 8;
        // Latitude is held at the projection's edge, whose row would be 8. The rows do not wrap as
        // the columns do, so it is held at 7, the last one at zoom 3.
        QTest::newRow("south pole held") << -89.0 << 0.0 << 3 << 4 << 7;
    }
    void findsTheTileOfAPosition()
    {
        QFETCH(double, lat);
        QFETCH(double, lon);
        QFETCH(int, z);
        QFETCH(int, x);
        QFETCH(int, y);
        QCOMPARE(tileAt({ lat, lon }, z), (TileId { z, x, y }));
    }

    void fillsTemplatesInTheirOwnOrder()
    {
        // Column and row differ, so a template filled in the wrong order shows up in the address.
        const TileId tile { 16, 52038, 28842 };
        QCOMPARE(tileUrl(QStringLiteral("https://a.test/{z}/{x}/{y}.png"), tile),
            QStringLiteral("https://a.test/16/52038/28842.png"));
        // The Esri services put the row before the column.
        QCOMPARE(tileUrl(builtIn(1), tile),
            origin + QStringLiteral("/tiles/esri/ArcGIS/rest/services/World_Street_Map/MapServer/tile/16/28842/52038"));
        QCOMPARE(tileUrl(builtIn(3), tile),
            origin + QStringLiteral("/tiles/esri/ArcGIS/rest/services/World_Topo_Map/MapServer/tile/16/28842/52038"));
        // Zoom 2 has columns 0 to 3. A bare C++ remainder would leave -1 negative, so the wrap has
        // to bring it round to 3.
        QCOMPARE(wrapColumn(-1, 2), 3);
        QCOMPARE(wrapColumn(4, 2), 0);
    }

    void measuresGroundDistance()
    {
        // About 156 km per pixel at the equator at zoom 0, halved by each zoom level.
        QVERIFY(qAbs(metersPerPixel(0, 0) - 156543.03) < 0.01);
        QVERIFY(qAbs(metersPerPixel(0, 1) - 156543.03 / 2) < 0.01);
        // Mercator stretches with latitude, so the ground distance shrinks by its cosine, and cos
        // 60° is one half.
        QVERIFY(qAbs(metersPerPixel(60, 0) - 156543.03 / 2) < 0.01);
    }

    void fitsOneAndTwoPoints()
    {
        const QSizeF view(400, 300);
        // Nothing: the default camera; one point (or one spot twice): it, as close as allowed.
        QCOMPARE(fitCamera({}, view, 48, 17), Camera());
        const LatLon lake { 21.0287, 105.8524 };
        // A single point has no extent to fit, so the zoom comes from the limit of 17 alone.
        QCOMPARE(fitCamera({ lake }, view, 48, 17), (Camera { lake, 17 }));
        QCOMPARE(fitCamera({ lake, lake }, view, 48, 17).zoom, 17.0);
        // Two points 5 km apart: both inside the view less its margins, at the closest such zoom.
        const LatLon west { 21.0287, 105.80 }, east { 21.0287, 105.848 };
        const Camera c = fitCamera({ west, east }, view, 48, 17);
        QVERIFY(c.zoom < 17);
        // Both points share a latitude, so the width alone decides. 400 less two margins of 48
        // leaves 304 pixels for 0.048 degrees, which gives a zoom of about 13.12.
        const double span = project(east, c.zoom).x() - project(west, c.zoom).x();
        QVERIFY2(qAbs(span - (400 - 2 * 48)) < 0.01, qPrintable(QString::number(span)));
        QVERIFY(qAbs(c.center.lon - (105.80 + 105.848) / 2) < 1e-9);
        // Close together: the zoom limit holds.
        QCOMPARE(fitCamera({ lake, { 21.02871, 105.85241 } }, view, 48, 17).zoom, 17.0);
        // A view smaller than its margins still gives a camera.
        QVERIFY(fitCamera({ west, east }, QSizeF(50, 50), 48, 17).zoom >= minZoom);
    }

    // --- sources ----------------------------------------------------------------

    void listsCandidates_data()
    {
        // A null string stands for a server that sent no template and becomes nullopt in the test;
        // a blank one is passed on as a value that is present.
        QTest::addColumn<QString>("server");
        QTest::addColumn<QStringList>("expected");
        const QStringList four { builtIn(0), builtIn(1), builtIn(2), builtIn(3) };
        QTest::newRow("none") << QString() << four;
        QTest::newRow("blank") << QStringLiteral("   ") << four;
        QTest::newRow("without {z}") << QStringLiteral("https://tiles.test/{x}/{y}.png") << four;
        QTest::newRow("own, trimmed") << QStringLiteral("  https://tiles.test/{z}/{x}/{y}.png ")
                                      << (QStringList { QStringLiteral("https://tiles.test/{z}/{x}/{y}.png") } + four);
        // A server template that is also built in moves to the front and is not listed twice;
        // otherwise three failures of one source would use up two places.
        QTest::newRow("equal to the second") << builtIn(1)
                                             << QStringList { builtIn(1), builtIn(0), builtIn(2), builtIn(3) };
        // Only web addresses from the server: no files, no other schemes.
        QTest::newRow("file") << QStringLiteral("file:///etc/{z}/{x}/{y}") << four;
        QTest::newRow("custom scheme") << QStringLiteral("tiles://x/{z}/{x}/{y}") << four;
        QTest::newRow("no host") << QStringLiteral("https:///{z}/{x}/{y}") << four;
        // All three placeholders and an https address are in the text, but the address does not
        // start it, so looking for the parts is not enough.
        QTest::newRow("brace before the scheme") << QStringLiteral("}https://tiles.test/{z}{x}3{y}.png") << four;
        // Only z, x and y can be filled in, so any other placeholder would stay in the address;
        // the whole template is refused.
        QTest::newRow("other placeholder") << QStringLiteral("https://{s}.tiles.test/{z}/{x}/{y}.png") << four;
    }
    void listsCandidates()
    {
        QFETCH(QString, server);
        QFETCH(QStringList, expected);
        QCOMPARE(tileCandidates(server.isNull() ? std::nullopt : std::optional(server)), expected);
        // With no failures recorded since init(), the source in use is simply the first candidate.
        QCOMPARE(tilesFor(server.isNull() ? std::nullopt : std::optional(server)), expected.first());
    }

    // Out of the box the map falls back on the four public services, credited
    // to their owners.
    void defaultsAreThePublicServices()
    {
        // Built directly, so the local sources that init() installed play no part in this list.
        const QList<TileSource> defaults = buildTileSources();
        QCOMPARE(defaults.size(), 4);
        const QStringList templates { defaults[0].urlTemplate, defaults[1].urlTemplate, defaults[2].urlTemplate,
            defaults[3].urlTemplate };
        QCOMPARE(templates,
            QStringList({ "https://tile.openstreetmap.org/{z}/{x}/{y}.png",
                "https://server.arcgisonline.com/ArcGIS/rest/services/World_Street_Map/MapServer/tile/{z}/{y}/{x}",
                "https://tile.openstreetmap.fr/hot/{z}/{x}/{y}.png",
                "https://server.arcgisonline.com/ArcGIS/rest/services/World_Topo_Map/MapServer/tile/{z}/{y}/{x}" }));
        const QString esriTerms = QStringLiteral("https://www.esri.com/en-us/legal/terms/full-master-agreement");
        QCOMPARE(defaults[0].credit, "OpenStreetMap");
        QCOMPARE(defaults[0].terms, "https://www.openstreetmap.org/copyright");
        QCOMPARE(defaults[1].credit, "Esri");
        QCOMPARE(defaults[1].terms, esriTerms);
        QCOMPARE(defaults[2].credit, "OpenStreetMap France");
        QCOMPARE(defaults[2].terms, "https://www.openstreetmap.fr/");
        QCOMPARE(defaults[3].credit, "Esri");
        QCOMPARE(defaults[3].terms, esriTerms);
        // From here the process holds the real public templates. They are compared as text and
        // nothing is fetched, and the next init() puts the local ones back.
        setBuiltInTileSources(defaults);
        QCOMPARE(tileCandidates(std::nullopt), templates);
        QCOMPARE(creditFor(templates[2]), (TileCredit { "OpenStreetMap France", "https://www.openstreetmap.fr/" }));
    }

    // The run command and the tests name the stand-in in HVT_TILE_ORIGIN; only
    // an http or https origin counts.
    void environmentPointsTheMapElsewhere_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("first");
        const QString stand = QStringLiteral("http://127.0.0.1:8123/tiles/osm/{z}/{x}/{y}.png");
        const QString osm = QStringLiteral("https://tile.openstreetmap.org/{z}/{x}/{y}.png");
        QTest::newRow("the stand-in") << QByteArray("http://127.0.0.1:8123") << stand;
        QTest::newRow("with a slash") << QByteArray(" http://127.0.0.1:8123/ ") << stand;
        // A null value makes the test remove the variable instead of setting it to an empty one.
        QTest::newRow("unset") << QByteArray() << osm;
        QTest::newRow("a file") << QByteArray("file:///tmp") << osm;
        // The built-in paths are appended to the origin, so a value that brings its own path is
        // refused, while a lone trailing slash is dropped.
        QTest::newRow("a path, not an origin") << QByteArray("http://127.0.0.1:8123/x") << osm;
        QTest::newRow("another scheme") << QByteArray("ftp://127.0.0.1") << osm;
    }
    void environmentPointsTheMapElsewhere()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, first);
        const QByteArray before = qgetenv("HVT_TILE_ORIGIN");
        if (value.isNull())
            qunsetenv("HVT_TILE_ORIGIN");
        else
            qputenv("HVT_TILE_ORIGIN", value);
        // The environment is read when the sources are reset, so the variable has to be set before
        // this call.
        resetBuiltInTileSources();
        // Kept in a local so that the comparison can come last. QCOMPARE leaves the function when
        // it fails, and an earlier one would skip the line that sets the variable again.
        const QString chosen = builtIn(0);
        qputenv("HVT_TILE_ORIGIN", before);
        QCOMPARE(chosen, first);
    }

    void buildWithoutHostsAsksNoPublicServer()
    {
        // A build may pass "" for every public host.
        setBuiltInTileSources(tileSourcesAt(QString(), QString(), QString()));
        QVERIFY(tileCandidates(std::nullopt).isEmpty());
        QCOMPARE(tilesFor(std::nullopt), QString());
        const QString own = QStringLiteral("https://tiles.test/{z}/{x}/{y}.png");
        QCOMPARE(tileCandidates(own), QStringList { own });
        // Its only source going bad is forgiven at once, and retried after a pause.
        TileState &s = TileState::instance();
        // The third failure gives up the only candidate. With none left the list is cleared at
        // once, so the same template is chosen again. The retry started by the first failure still
        // waits, as the clock has not moved.
        for (int i = 0; i < 3; ++i)
            s.tileFailed(own);
        QCOMPARE(tilesFor(own), own);
        QVERIFY(s.retryPending());
        // Done here and not left to init(), because a _data slot that reads the built-in sources
        // runs before the next init().
        serveBuiltInTilesFrom(origin);
    }

    // How long a tile is kept, as the tile server's answer says.
    void keepsTilesAsLongAsTheServerSays_data()
    {
        QTest::addColumn<QByteArray>("cacheControl");
        QTest::addColumn<QByteArray>("expires");
        QTest::addColumn<QByteArray>("date");
        QTest::addColumn<qint64>("seconds"); // -1: the answer says nothing
        // The same instant as the test's fixed `now`, so a row may use it as the server's Date or
        // leave that out.
        const QByteArray midnight = "Thu, 01 Jan 2026 00:00:00 GMT";
        QTest::newRow("max-age") << QByteArray("public, max-age=86400") << QByteArray() << QByteArray()
                                 << qint64(86400);
        // Expires alone would give an hour; max-age wins with its 60 seconds.
        QTest::newRow("max-age before Expires")
            << QByteArray("max-age=60") << QByteArray("Thu, 01 Jan 2026 01:00:00 GMT") << midnight << qint64(60);
        // From 23:00 to 02:00 is three hours. Measured from our own clock it would be two, so the
        // row shows which of the two was used.
        QTest::newRow("Expires from the server's Date")
            << QByteArray() << QByteArray("Thu, 01 Jan 2026 02:00:00 GMT")
            << QByteArray("Wed, 31 Dec 2025 23:00:00 GMT") << qint64(3 * 3600);
        QTest::newRow("Expires from our clock")
            << QByteArray() << QByteArray("Thu, 01 Jan 2026 00:30:00 GMT") << QByteArray() << qint64(1800);
        // A past Expires gives zero and not a negative age: the server did speak, and the tile is
        // stale at once. That differs from the -1 rows, where there is no usable answer.
        QTest::newRow("expired already") << QByteArray() << QByteArray("Wed, 31 Dec 2025 00:00:00 GMT") << QByteArray()
                                         << qint64(0);
        QTest::newRow("an Expires that is no date") << QByteArray() << QByteArray("0") << QByteArray() << qint64(-1);
        QTest::newRow("neither") << QByteArray("no-transform") << QByteArray() << midnight << qint64(-1);
    }
    void keepsTilesAsLongAsTheServerSays()
    {
        QFETCH(QByteArray, cacheControl);
        QFETCH(QByteArray, expires);
        QFETCH(QByteArray, date);
        QFETCH(qint64, seconds);
        const QDateTime now(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC);
        const std::optional<qint64> fresh = TileFetcher::freshSeconds(cacheControl, expires, date, now);
        // No real age in the table is negative, so -1 can stand for an empty answer without hiding
        // a wrong one.
        QCOMPARE(fresh.value_or(-1), seconds);
    }

    // A tile server hears who asks (the map, then the application) and its
    // Expires reaches the cache.
    void asksWithItsNameAndKeepsWhatTheServerSays()
    {
        setUpLocation();
        QTcpServer server;
        // Port 0 lets the system pick a free port, so parallel runs do not collide; the address
        // below asks the server which one it got.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        auto request = std::make_shared<QByteArray>();
        connect(&server, &QTcpServer::newConnection, &server, [&server, request] {
            QTcpSocket *socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, request] {
                *request += socket->readAll();
                // TCP may deliver the request in pieces. A GET has no body, so the blank line
                // after the headers marks its end, and the answer waits for it.
                if (!request->contains("\r\n\r\n"))
                    return;
                // Date and Expires are six hours apart and both come from the server, so the
                // result does not depend on the day the test is run. The body is four bytes of
                // text, as the fetcher does not need a picture to succeed.
                socket->write(
                    "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nDate: Thu, 01 Jan 2026 00:00:00 GMT\r\n"
                    "Expires: Thu, 01 Jan 2026 06:00:00 GMT\r\nContent-Length: 4\r\nConnection: close\r\n\r\ntile");
                // Closes only after the pending bytes have been written, so the answer is not cut
                // off.
                socket->disconnectFromHost();
            });
        });
        // Shared with the callback because QTRY_VERIFY leaves the function on a timeout, and a
        // late answer would then write to a local that is gone. The optional tells an answer from
        // none yet.
        auto got = std::make_shared<std::optional<TileFetcher::Result>>();
        TileFetcher::instance().fetch(QUrl(QStringLiteral("http://127.0.0.1:%1/7/1/2.png").arg(server.serverPort())),
            [got](const TileFetcher::Result &r) { *got = r; });
        // The server's handlers run in this same thread, so the event loop has to turn while
        // waiting; a blocking wait would stall both ends.
        QTRY_VERIFY(got->has_value());
        QVERIFY((*got)->ok);
        QCOMPARE((*got)->maxAgeSeconds, std::optional<qint64>(6 * 3600));
        // The line breaks on both sides make this match a whole header line, with nothing before
        // the name or after the bracket.
        QVERIFY2(request->contains("\r\nUser-Agent: HalvrenTaviloMap (" + QByteArray(config::bundleId) + ")\r\n"),
            request->constData());
    }

    void creditsTheSource_data()
    {
        QTest::addColumn<QString>("urlTemplate");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("link");
        // The built-in templates point at the loopback origin here, yet keep their owners' credit,
        // so the credit comes from the list of sources and not from the host.
        QTest::newRow("osm") << builtIn(0) << "OpenStreetMap" << osmCopyrightLink();
        QTest::newRow("esri street") << builtIn(1) << "Esri"
                                     << "https://www.esri.com/en-us/legal/terms/full-master-agreement";
        QTest::newRow("osm france") << builtIn(2) << "OpenStreetMap France" << "https://www.openstreetmap.fr/";
        // An unknown source is credited by its host name, with a link to that host.
        QTest::newRow("other host") << "https://maps.example.org/t/{z}/{x}/{y}.png"
                                    << "maps.example.org" << "https://maps.example.org";
        // Not a built-in template, so it does not get the terms link. The host still earns the
        // owner's name, while the link goes to the host itself.
        QTest::newRow("arcgis host") << "https://services.arcgisonline.com/x/{z}/{y}/{x}" << "Esri"
                                     << "https://services.arcgisonline.com";
        // The unclosed bracket is no valid host, so the host is empty: the name is empty too and
        // the link is a bare scheme.
        QTest::newRow("not a URI") << "http://[::1/{z}" << "" << "https://";
    }
    void creditsTheSource()
    {
        QFETCH(QString, urlTemplate);
        QFETCH(QString, name);
        QFETCH(QString, link);
        QCOMPARE(creditFor(urlTemplate), (TileCredit { name, link }));
    }

    // --- the fallback state machine --------------------------------------------

    void threeFailuresMoveToTheNextSource()
    {
        TileState &s = TileState::instance();
        // The spy must exist before the failures, as it records only signals sent after it was
        // made.
        QSignalSpy bad(&s, &TileState::badTilesChanged);
        s.tileFailed(builtIn(0));
        s.tileFailed(builtIn(0));
        // Two failures are still forgiven; the third in the next step is the one that gives the
        // source up and tells the maps.
        QCOMPARE(tilesFor(std::nullopt), builtIn(0));
        QCOMPARE(bad.count(), 0);
        s.tileFailed(builtIn(0));
        QCOMPARE(bad.count(), 1);
        QCOMPARE(tilesFor(std::nullopt), builtIn(1));
        QCOMPARE(creditFor(tilesFor(std::nullopt)).name, QStringLiteral("Esri"));
        // More failures of a source given up on change nothing the maps see.
        s.tileFailed(builtIn(0));
        QCOMPARE(bad.count(), 1);
    }

    void retriesAfterAGrowingDelay()
    {
        TileState &s = TileState::instance();
        QSignalSpy retry(&s, &TileState::retryChanged);
        // The names need not be real candidates. Failures are counted per template, while the
        // retry delay is shared by all of them.
        s.tileFailed(QStringLiteral("a"));
        QCOMPARE(s.retryStep(), 1);
        // A second failure while the retry waits starts nothing and keeps the step.
        s.tileFailed(QStringLiteral("b"));
        QCOMPARE(s.retryStep(), 1);
        // Step 1 waits 3000 ms. Stopping one millisecond short shows that the second failure
        // neither hurried the retry nor put it off.
        m_clock.advance(2999);
        QCOMPARE(retry.count(), 0);
        m_clock.advance(1);
        QCOMPARE(retry.count(), 1);
        QCOMPARE(s.retry(), 1);
        // The key carries the retry count, so it changes with each retry although the template
        // stays the same.
        QCOMPARE(s.layerKey(QStringLiteral("t")), QStringLiteral("t#1"));
        // Within one burst: 6, 12, 24, 48, 60, 60 seconds.
        for (int seconds : { 6, 12, 24, 48, 60, 60 }) {
            // A new name for each delay keeps every template below three failures; c60 comes
            // twice, which is still one short.
            s.tileFailed(QStringLiteral("c%1").arg(seconds));
            m_clock.advance(seconds * 1000 - 1);
            QVERIFY2(s.retryPending(), qPrintable(QString::number(seconds)));
            m_clock.advance(1);
            QVERIFY(!s.retryPending());
        }
        // A quiet spell of more than two minutes starts again at 3 seconds,
        // while the failures still count toward giving up.
        s.tileFailed(QStringLiteral("slow"));
        // The first 60 seconds let the waiting retry fire. Another 70 make 130 seconds since the
        // last failure, which is past the two minutes.
        m_clock.advance(60'000);
        m_clock.advance(70'000);
        s.tileFailed(QStringLiteral("slow"));
        QCOMPARE(s.retryStep(), 1);
        QCOMPARE(s.errors(QStringLiteral("slow")), 2);
    }

    void everySourceGivenUpIsForgivenAfterAPause()
    {
        TileState &s = TileState::instance();
        const QString own = QStringLiteral("https://tiles.test/{z}/{x}/{y}.png");
        QSignalSpy bad(&s, &TileState::badTilesChanged);
        QSignalSpy retry(&s, &TileState::retryChanged);
        // Five candidates with three failures each. The fifth to go leaves none standing, so the
        // list is cleared and not extended.
        for (const QString &t : tileCandidates(own))
            for (int i = 0; i < 3; ++i)
                s.tileFailed(t);
        // The own template and the first three public ones were given up on, in turn.
        QCOMPARE(bad.count(), 4);
        // Forgiven: the counts start again and the first candidate is used again...
        QVERIFY(s.badTiles().isEmpty());
        QCOMPARE(s.errors(builtIn(3)), 0);
        QCOMPARE(tilesFor(own), own);
        // ...but the maps rest until the retry: going round all the sources
        // again at the speed the failures come back (tiles still on their way
        // keep failing) would storm servers that are down.
        QCOMPARE(bad.count(), 4);
        QVERIFY(s.resting());
        // Five failures would be enough to give the source up, but none is counted while the maps
        // rest.
        for (int i = 0; i < 5; ++i)
            s.tileFailed(builtIn(3));
        QCOMPARE(s.errors(builtIn(3)), 0);
        QCOMPARE(bad.count(), 4);
        QVERIFY(s.retryPending());
        // The clock has stood still since the first failure, so the one retry that failure started
        // is due after the first step of 3 seconds, however many failures followed.
        m_clock.advance(3000);
        QCOMPARE(retry.count(), 1);
        QVERIFY(!s.resting());
        s.tileFailed(builtIn(0));
        QCOMPARE(s.errors(builtIn(0)), 1);
    }

    void ownTemplateStaysGivenUpWhilePublicOnesWork()
    {
        TileState &s = TileState::instance();
        const QString own = QStringLiteral("https://tiles.test/{z}/{x}/{y}.png");
        for (int i = 0; i < 3; ++i)
            s.tileFailed(own);
        QCOMPARE(tilesFor(own), builtIn(0));
        for (int i = 0; i < 3; ++i)
            s.tileFailed(builtIn(0));
        QCOMPARE(tilesFor(own), builtIn(1));
        // Ten minutes let the waiting retry fire, but a retry does not forgive a source. That
        // takes every candidate being given up, and here builtIn(1) still stands.
        m_clock.advance(600'000);
        QCOMPARE(tilesFor(own), builtIn(1));
    }

    // --- the cache --------------------------------------------------------------

    void cacheAnswersAndSwitchesOffOnlyWhenItMisbehaves_data()
    {
        // Held as a plain int, since the enum is not registered as a type for test data; the test
        // casts it back.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("stillOn");
        QTest::newRow("hit") << int(ScriptedStore::Mode::answer) << true;
        QTest::newRow("damaged entry") << int(ScriptedStore::Mode::damaged) << true;
        QTest::newRow("other error") << int(ScriptedStore::Mode::broken) << false;
        QTest::newRow("throws at once") << int(ScriptedStore::Mode::throwNow) << false;
    }
    void cacheAnswersAndSwitchesOffOnlyWhenItMisbehaves()
    {
        QFETCH(int, mode);
        QFETCH(bool, stillOn);
        auto store = std::make_unique<ScriptedStore>();
        // The cache takes ownership of the store, so this pointer is good only while the cache
        // lives.
        ScriptedStore *raw = store.get();
        raw->mode = ScriptedStore::Mode(mode);
        raw->tile = CachedTile { QByteArrayLiteral("png"), m_clock.now(), m_clock.now().addSecs(60) };
        SafeTileCache cache(std::move(store), m_clock);
        // The outer optional says whether the callback ran, the inner one whether it brought a
        // tile. A single optional could not tell a miss from silence.
        std::optional<std::optional<CachedTile>> got;
        cache.getTile(QStringLiteral("u"), [&](std::optional<CachedTile> t) { got = t; });
        QVERIFY(got.has_value());
        QCOMPARE(got->has_value(), raw->mode == ScriptedStore::Mode::answer);
        QCOMPARE(cache.isSupported(), stillOn);
        // Once off, the cache asks its store nothing more.
        cache.getTile(QStringLiteral("u"), [](std::optional<CachedTile>) { });
        // A damaged entry concerns one tile, so the store is asked again. After any other error
        // the second call stops at the cache and the count stays at 1.
        QCOMPARE(raw->reads, stillOn ? 2 : 1);
    }

    void slowReadSwitchesTheCacheOff()
    {
        auto store = std::make_unique<ScriptedStore>();
        ScriptedStore *raw = store.get();
        raw->mode = ScriptedStore::Mode::never;
        SafeTileCache cache(std::move(store), m_clock);
        int answers = 0;
        // Starts filled, so finding it empty later proves that the callback passed an empty tile.
        std::optional<CachedTile> got { CachedTile {} };
        cache.getTile(QStringLiteral("u"), [&](std::optional<CachedTile> t) {
            ++answers;
            got = t;
        });
        // A read may take 2000 ms. One millisecond earlier the caller is still waiting and the
        // cache still on; at the limit the caller gets a miss, so the map is not held up by the
        // disk.
        m_clock.advance(1999);
        QCOMPARE(answers, 0);
        QVERIFY(cache.isSupported());
        m_clock.advance(1);
        QCOMPARE(answers, 1);
        QVERIFY(!got);
        QVERIFY(!cache.isSupported());
        // Once off, writes stop at the cache as well and do not reach the store.
        cache.putTile(QStringLiteral("u"), CachedTile {});
        QCOMPARE(raw->writes, 0);
    }

    void failedWriteSwitchesTheCacheOff()
    {
        auto store = std::make_unique<ScriptedStore>();
        ScriptedStore *raw = store.get();
        SafeTileCache cache(std::move(store), m_clock);
        // The store starts in `answer` mode, so this write succeeds and shows that writing alone
        // does not switch the cache off.
        cache.putTile(QStringLiteral("u"), CachedTile {});
        QVERIFY(cache.isSupported());
        raw->mode = ScriptedStore::Mode::broken;
        cache.putTile(QStringLiteral("u"), CachedTile {});
        QVERIFY(!cache.isSupported());
    }

    void diskStoreKeepsTilesWithinItsBound()
    {
        QTemporaryDir dir;
        // Each entry has 3000 bytes of picture, so at most three fit in 10,000; eight writes force
        // the store to drop older ones.
        DiskTileStore store(dir.path(), 10'000);
        const Instant now = m_clock.now();
        const QByteArray bytes(3000, 'x');
        std::exception_ptr failure;
        for (int i = 0; i < 8; ++i)
            store.write(QStringLiteral("https://t.test/%1").arg(i), { bytes, now, now.addSecs(60) },
                [&](std::exception_ptr e) { failure = e; });
        QVERIFY(!failure);
        QVERIFY2(store.totalBytes() <= 10'000, qPrintable(QString::number(store.totalBytes())));
        // The newest is kept, read back whole.
        std::optional<CachedTile> got;
        store.read(QStringLiteral("https://t.test/7"), [&](std::optional<CachedTile> t, std::exception_ptr) { got = t; });
        QVERIFY(got);
        QCOMPARE(got->bytes, bytes);
        // The time a tile goes stale is stored with it and survives the round trip.
        QCOMPARE(got->staleAt, now.addSecs(60));
        // A file named for another address, or cut short, is damaged and dropped.
        const QString file = store.fileOf(QStringLiteral("https://t.test/7"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // Cuts off the last five bytes and leaves the start of the entry intact, so the loss has
        // to be noticed from the length or content.
        f.resize(f.size() - 5);
        f.close();
        std::exception_ptr error;
        store.read(QStringLiteral("https://t.test/7"), [&](std::optional<CachedTile> t, std::exception_ptr e) {
            got = t;
            error = e;
        });
        QVERIFY(!got);
        // The type matters: SafeTileCache stays on after a DamagedTile and switches off after
        // other errors.
        QVERIFY_THROWS_EXCEPTION(DamagedTile, std::rethrow_exception(error));
        QVERIFY(!QFile::exists(file));
        // An entry carries the address it was written for, so decoding it under another one is
        // refused even though its bytes are whole.
        QVERIFY_THROWS_EXCEPTION(DamagedTile,
            DiskTileStore::decodeEntry(DiskTileStore::encodeEntry(QStringLiteral("a"), { bytes, now, now }),
                QStringLiteral("b")));
    }

    // The tiles show where the children are: whatever the folder was before,
    // the store keeps its tiles where only this user can read them.
    void diskStoreIsTheUsersAlone_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("usable");
        QTest::newRow("no folder yet") << QString() << true;
        QTest::newRow("a folder open to others") << QStringLiteral("open") << true;
        QTest::newRow("a link in its place") << QStringLiteral("link") << false;
    }

    void diskStoreIsTheUsersAlone()
    {
        QFETCH(QString, before);
        QFETCH(bool, usable);
        QTemporaryDir dir;
        // Two levels deep, so in the first row the store has to create the parent folder as well.
        const QString folder = dir.path() + QStringLiteral("/cache/map-tiles");
        const QString elsewhere = dir.path() + QStringLiteral("/elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        if (before == QLatin1String("open")) {
            QVERIFY(QDir().mkpath(folder));
            // Read and enter rights for everybody, which the store must take away from a folder
            // that exists already.
            QVERIFY(QFile::setPermissions(folder,
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                    | QFile::ReadOther | QFile::ExeOther));
        } else if (before == QLatin1String("link")) {
            // Only the parent is made, because the link itself has to take the name of the tile
            // folder.
            QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/cache")));
            QVERIFY(QFile::link(elsewhere, folder));
        }
        const Instant now = m_clock.now();
        const QString url = QStringLiteral("https://t.test/1/2/3.png");
        SafeTileCache cache(std::make_unique<DiskTileStore>(folder), m_clock);
        std::optional<CachedTile> got = CachedTile {};
        cache.getTile(url, [&](std::optional<CachedTile> t) { got = std::move(t); });
        QVERIFY(!got);
        cache.putTile(url, { QByteArray(300, 'x'), now, now.addSecs(60) });
        // Checked after both a read and a write, so it does not matter which of them finds the
        // folder unusable.
        QCOMPARE(cache.isSupported(), usable);
        if (!usable) {
            // Nothing may be written through the link into the folder it points at.
            QVERIFY(QDir(elsewhere).isEmpty());
            return;
        }
        const QFileInfo made(folder);
        // Qt keeps owner, user, group and other in one hex digit each. The mask drops the owner
        // digit, so 0x0700 is left and any right for group or others would show.
        QCOMPARE(made.permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        // A second store on the same folder serves only to work out the file name, since the first
        // one now belongs to the cache.
        const QFileInfo tile(DiskTileStore(folder).fileOf(url));
        QVERIFY(tile.isFile());
        QCOMPARE(tile.permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
        // Written again over the old file, it stays the user's alone.
        cache.putTile(url, { QByteArray(400, 'y'), now, now.addSecs(60) });
        // Asked through a new QFileInfo, because the earlier one may still hold the rights it read
        // before the second write.
        QCOMPARE(QFileInfo(tile.filePath()).permissions() & 0x0777, QFile::ReadUser | QFile::WriteUser);
    }

    void decodesOnlyTileSizedPictures()
    {
        QCOMPARE(TileLoader::decodeTile(png(256)).size(), QSize(256, 256));
        // A 512-pixel tile is accepted and scaled down, so callers get 256 by 256 from either
        // size.
        QCOMPARE(TileLoader::decodeTile(png(512)).size(), QSize(256, 256));
        // Far beyond a tile's size it is refused and not scaled, which keeps one answer from
        // taking up a large picture's memory.
        QVERIFY(TileLoader::decodeTile(png(2048)).isNull());
        // A busy server may send a page in place of a picture; it gives a null image, as empty
        // bytes do, and callers test for that.
        QVERIFY(TileLoader::decodeTile(QByteArrayLiteral("<html>busy</html>")).isNull());
        QVERIFY(TileLoader::decodeTile({}).isNull());
    }
};

// The test class is declared in a .cpp file, so its moc output is included below; without it the
// members that Q_OBJECT declares would have no definitions.
HVT_TEST_MAIN(TestLocationTiles)
#include "test_location_tiles.moc"
