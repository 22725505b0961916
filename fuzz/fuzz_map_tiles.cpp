// What the map reads from outside: the tile template a server names, the
// caching headers and the bytes of a tile a tile server sends, and the entries
// of the tile cache on disk. A template is used only as a web address, a tile
// is kept for no negative time, a tile decodes to a tile-sized picture or to
// nothing, and a cache entry reads back whole or is refused as damaged.

#include "fuzz_support.h"

#include "location/tile_cache.h"
#include "location/tile_loader.h"
#include "location/tile_math.h"
#include "location/tile_sources.h"
#include "net/tile_fetcher.h"

#include <QGuiApplication>
#include <QUrl>

using namespace hvt;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_map_tiles";
    static char *argv[] = { name, nullptr };
    static QGuiApplication *app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;

    FuzzedDataProvider in(data, size);
    const QString serverTemplate = fuzz::text(in, 200);
    for (const QString &t : tileCandidates(serverTemplate)) {
        const QUrl url(tiles::tileUrl(t, { 3, 5, 2 }));
        HVT_FUZZ_CHECK(url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
    }
    const TileCredit credit = creditFor(serverTemplate);
    HVT_FUZZ_CHECK(credit.link.startsWith(QLatin1String("https://")));

    const QByteArray cacheControl = fuzz::text(in, 60).toLatin1();
    const QByteArray expires = fuzz::text(in, 40).toLatin1();
    const QByteArray date = fuzz::text(in, 40).toLatin1();
    const auto fresh = TileFetcher::freshSeconds(cacheControl, expires, date, QDateTime::currentDateTimeUtc());
    HVT_FUZZ_CHECK(!fresh || *fresh >= 0);

    const QString url = fuzz::text(in, 80);
    const std::vector<uint8_t> remaining = in.ConsumeRemainingBytes<uint8_t>();
    const QByteArray entry = fuzz::bytes(remaining.data(), remaining.size());
    try {
        const CachedTile tile = DiskTileStore::decodeEntry(entry, url);
        HVT_FUZZ_CHECK(!tile.bytes.isEmpty());
        const CachedTile again = DiskTileStore::decodeEntry(DiskTileStore::encodeEntry(url, tile), url);
        HVT_FUZZ_CHECK(again.bytes == tile.bytes);
    } catch (const DamagedTile &) {
    }

    const QImage image = TileLoader::decodeTile(entry);
    HVT_FUZZ_CHECK(image.isNull() || image.size() == QSize(256, 256));
    return 0;
}
