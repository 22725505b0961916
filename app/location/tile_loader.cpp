/*
 * Turns tile addresses into decoded images held in memory, asking the disk cache first and the
 * tile server next. One pending entry per address gathers the callers, and the steps from load()
 * through onRead() and onFetched() end in complete(), which removes the entry and answers them. A
 * stale disk copy answers at once and leaves a new entry behind for the background fetch. load()
 * doesn't look for the image in memory before reading the disk, so a caller that wants to spare
 * the work asks image() first.
 */
#include "location/tile_loader.h"

#include "location/tile_cache.h"
#include "net/tile_fetcher.h"

#include <QBuffer>
#include <QImageReader>
#include <QUrl>

#include <algorithm>

namespace hvt {

TileLoader &TileLoader::instance()
{
    static TileLoader *loader = new TileLoader; // shared by every map for the whole run
    return *loader;
}

// The cache owns the image and may delete it on a later insert, so the pointer must not be kept
// across loads. Null when the tile isn't in memory.
const QImage *TileLoader::image(const QString &url) const
{
    return m_images.object(url);
}

QImage TileLoader::decodeTile(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the image's header, so an outsized picture is turned away before its
    // pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxSide || size.height() > maxSide)
        return {};
    QImage image = reader.read();
    if (image.isNull())
        return {};
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    if (image.width() != 256 || image.height() != 256)
        image = image.scaled(256, 256, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool TileLoader::keep(const QString &url, const QByteArray &bytes)
{
    QImage image = decodeTile(bytes);
    if (image.isNull())
        return false;
    // The cost is in KiB, like the cache's limit: 256 x 256 x 4 bytes make 256 KiB, so the 65,536
    // KiB hold 256 tiles.
    const int cost = std::max<qsizetype>(1, image.sizeInBytes() / 1024);
    m_images.insert(url, new QImage(std::move(image)), cost);
    return true;
}

quint64 TileLoader::load(const QString &url, QObject *owner, Done done)
{
    const quint64 id = m_nextId++;
    Load &load = m_pending[url];
    // A new entry has none of these three marks. An entry being refreshed whose image has since
    // left memory takes the caller as a waiter until the fetch ends.
    const bool started = !load.waiters.isEmpty() || load.fetchId != 0 || load.refreshing;
    if (load.refreshing && m_images.contains(url)) {
        // Shown from the stale copy while the fresh one comes.
        QMetaObject::invokeMethod(
            this, [guard = QPointer<QObject>(owner), done = std::move(done)] {
                if (guard && done)
                    done(true);
            },
            Qt::QueuedConnection);
        return id;
    }
    load.waiters.append(Waiter { id, owner, std::move(done) });
    m_urlOf.insert(id, url);
    if (started)
        return id;
    // The waiter must be registered by now, because a disk hit answers inside this call, even
    // before load() returns its id. The entry may be gone afterwards, so `load` must not be used
    // below.
    tileCache().getTile(url, [this, url](std::optional<CachedTile> tile) {
        if (!tile) {
            onRead(url, nullptr, false);
            return;
        }
        onRead(url, &tile->bytes, tile->staleAt > m_clock->now());
    });
    return id;
}

void TileLoader::onRead(const QString &url, const QByteArray *bytes, bool fresh)
{
    // The last waiter may have cancelled during the read. Bytes that don't decode are treated
    // below like a missing tile and fetched.
    if (!m_pending.contains(url))
        return;
    if (bytes && keep(url, *bytes)) {
        if (fresh) {
            complete(url, true);
            return;
        }
        complete(url, true);
        // complete() has erased the entry, so this makes a new one without waiters, just for the
        // refresh.
        m_pending[url].refreshing = true;
    }
    fetch(url);
}

void TileLoader::fetch(const QString &url)
{
    Load &load = m_pending[url];
    load.fetchId = TileFetcher::instance().fetch(QUrl(url), [this, url](const TileFetcher::Result &r) {
        onFetched(url, r.ok, r.bytes, r.maxAgeSeconds);
    });
}

void TileLoader::onFetched(const QString &url, bool ok, const QByteArray &bytes, std::optional<qint64> maxAge)
{
    const auto it = m_pending.find(url);
    if (it == m_pending.end())
        return;
    // Copied now, since complete() erases the entry before the value is used.
    const bool refreshing = it->refreshing;
    it->fetchId = 0;
    if (ok && keep(url, bytes)) {
        const Instant now = m_clock->now();
        // No age from the server means 7 days; an age of 60 seconds becomes an hour, a year
        // becomes 30 days.
        const qint64 fresh = std::clamp(maxAge.value_or(defaultFreshSeconds), minFreshSeconds, maxFreshSeconds);
        tileCache().putTile(url, CachedTile { bytes, now, now.addSecs(fresh) });
        complete(url, true);
        if (refreshing)
            Q_EMIT refreshed(url);
        return;
    }
    // A stale copy stays on show when the server fails.
    complete(url, refreshing);
}

void TileLoader::complete(const QString &url, bool ok)
{
    const auto it = m_pending.find(url);
    if (it == m_pending.end())
        return;
    // The waiters are taken out and the entry erased before any callback runs, because a callback
    // may call load() or cancel() and change the table.
    const QList<Waiter> waiters = std::move(it->waiters);
    m_pending.erase(it);
    for (const Waiter &w : waiters) {
        m_urlOf.remove(w.id);
        if (w.owner && w.done)
            w.done(ok);
    }
}

void TileLoader::cancel(quint64 id)
{
    const auto at = m_urlOf.constFind(id);
    if (at == m_urlOf.constEnd())
        return;
    const QString url = *at;
    m_urlOf.erase(at);
    const auto it = m_pending.find(url);
    if (it == m_pending.end())
        return;
    it->waiters.removeIf([id](const Waiter &w) { return w.id == id; });
    // Other waiters, or a refresh of a tile already shown, keep the load going.
    if (!it->waiters.isEmpty() || it->refreshing)
        return;
    // With no fetch id the disk read is still under way; erasing the entry makes onRead() ignore
    // its answer.
    if (it->fetchId)
        TileFetcher::instance().cancel(it->fetchId);
    m_pending.erase(it);
}

void TileLoader::clearMemory()
{
    m_images.clear();
}

} // namespace hvt
