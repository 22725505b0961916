/*
 * Stores map tiles as files in one folder and hands them out through a wrapper that turns trouble
 * into a plain miss. A lookup passes from SafeTileCache to the store, which checks a file's
 * marker, length and address before giving the tile back; a damaged file is deleted and counts as
 * a miss. Another kind of failure, or an answer that comes too late, sets a shared flag, and from
 * then on neither reads nor writes reach the store. Writes keep a running total of the folder's
 * size and trim it by modification time, which successful reads renew.
 */
#include "location/tile_cache.h"

#include "kit/private_folder.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>
#include <vector>

namespace hvt {

namespace {

// The array has nine bytes with its closing zero; magicSize leaves that zero out of the file and
// of the comparison.
constexpr char magic[] = "HVTTILE1";
constexpr int magicSize = 8;

struct ReadState {
    std::function<void(std::optional<CachedTile>)> done;
    std::unique_ptr<Timer> timer;
    bool finished = false;

    // The store's answer and the timeout both end here, and the first one wins. The flag is set
    // before the call, so a second finish() from inside the callback does nothing. Dropping the
    // timer also ends its hold on this state, which in turn owns the timer.
    void finish(std::optional<CachedTile> tile)
    {
        if (finished)
            return;
        finished = true;
        timer.reset();
        if (auto call = std::move(done))
            call(std::move(tile));
    }
};

} // namespace

DiskTileStore::DiskTileStore(QString folder, qint64 maxBytes)
    : m_folder(std::move(folder))
    , m_maxBytes(maxBytes)
{
}

// The hash gives a name of fixed length with no character a file system could refuse. It can't be
// turned back into the address, so the entry itself carries the address for decodeEntry to
// compare.
QString DiskTileStore::fileOf(const QString &url) const
{
    const QByteArray hash = QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex();
    return m_folder + u'/' + QString::fromLatin1(hash) + QStringLiteral(".tile");
}

QByteArray DiskTileStore::encodeEntry(const QString &url, const CachedTile &tile)
{
    // The marker goes in raw, while the address and the image each get a four-byte length in
    // front: a 60-byte address and a 20,000-byte image make 8 + 8 + 8 + 4 + 60 + 4 + 20,000 =
    // 20,092 bytes.
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream.writeRawData(magic, magicSize);
    stream << qint64(tile.storedAt.msecsSinceEpoch()) << qint64(tile.staleAt.msecsSinceEpoch()) << url.toUtf8()
           << tile.bytes;
    return out;
}

CachedTile DiskTileStore::decodeEntry(const QByteArray &data, const QString &url)
{
    if (data.size() < magicSize || std::memcmp(data.constData(), magic, magicSize) != 0)
        throw DamagedTile("not a tile entry");
    QDataStream stream(data);
    stream.skipRawData(magicSize);
    qint64 storedAt = 0, staleAt = 0;
    QByteArray storedUrl, bytes;
    stream >> storedAt >> staleAt >> storedUrl >> bytes;
    // A short entry sets the stream's status; bytes left over after the image are refused as well.
    if (stream.status() != QDataStream::Ok || !stream.atEnd())
        throw DamagedTile("tile entry cut short");
    if (storedUrl != url.toUtf8())
        throw DamagedTile("tile entry of another address");
    if (bytes.isEmpty())
        throw DamagedTile("empty tile entry");
    return { bytes, Instant::fromMsecsSinceEpoch(storedAt), Instant::fromMsecsSinceEpoch(staleAt) };
}

// The tiles show where the children are: the folder is the user's alone,
// also when an older run left it open to others.
void DiskTileStore::ensureFolder()
{
    if (m_folderReady)
        return;
    if (!privateFolder(m_folder))
        throw std::runtime_error("tile cache folder cannot be made private");
    m_folderReady = true;
}

void DiskTileStore::read(const QString &url, ReadDone done)
{
    ensureFolder();
    QFile file(fileOf(url));
    if (!file.exists()) {
        done(std::nullopt, nullptr);
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("tile cache unreadable");
    // The size is checked before readAll(), so an outsized file never gets loaded into memory.
    if (file.size() > maxEntryBytes) {
        file.remove();
        throw DamagedTile("oversized tile entry");
    }
    const QByteArray data = file.readAll();
    try {
        // Decoding comes before the new file time, so a damaged entry doesn't pass for a recently
        // used one.
        CachedTile tile = decodeEntry(data, url);
        // Least recently used goes first when the folder is trimmed.
        file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
        done(std::move(tile), nullptr);
    } catch (const DamagedTile &) {
        file.close();
        file.remove();
        // The error travels with the empty tile, which lets the wrapper tell damage from a plain
        // miss.
        done(std::nullopt, std::current_exception());
    }
}

void DiskTileStore::write(const QString &url, const CachedTile &tile, WriteDone done)
{
    ensureFolder();
    const QByteArray data = encodeEntry(url, tile);
    QSaveFile file(fileOf(url));
    // The old size must be taken before commit() puts the new file in its place; it is 0 for a new
    // tile.
    const qint64 before = QFileInfo(file.fileName()).size();
    // The order matters: permissions are narrowed before the first byte is written, and commit()
    // swaps in the finished file whole, so a failed write leaves an earlier entry as it was.
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(privateFileMode) || file.write(data) != data.size()
        || !file.commit()) {
        done(std::make_exception_ptr(std::runtime_error("tile cache write failed")));
        return;
    }
    // The first count runs after the commit and already includes this file; adding the difference
    // too would count it twice. Later, a 34 KB tile replacing one of 30 KB adds 4 KB.
    if (!m_total)
        m_total = totalBytes();
    else
        *m_total += data.size() - before;
    if (*m_total > m_maxBytes)
        trim(file.fileName());
    done(nullptr);
}

qint64 DiskTileStore::totalBytes()
{
    qint64 total = 0;
    QDirIterator it(m_folder, { QStringLiteral("*.tile") }, QDir::Files);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void DiskTileStore::trim(const QString &keep)
{
    std::vector<QFileInfo> files;
    QDirIterator it(m_folder, { QStringLiteral("*.tile") }, QDir::Files);
    while (it.hasNext()) {
        it.next();
        files.push_back(it.fileInfo());
    }
    std::sort(files.begin(), files.end(),
        [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    qint64 total = 0;
    for (const QFileInfo &f : files)
        total += f.size();
    // Down to four fifths, so that trimming does not run on every write.
    const qint64 goal = m_maxBytes / 5 * 4;
    // With the default bound of 200 MiB, removal stops at 160 MiB. A file that can't be removed
    // stays in the total.
    for (const QFileInfo &f : files) {
        if (total <= goal)
            break;
        if (f.filePath() == keep)
            continue;
        if (QFile::remove(f.filePath()))
            total -= f.size();
    }
    m_total = total;
}

SafeTileCache::SafeTileCache(std::unique_ptr<TileStore> store, Clock &clock)
    : m_store(std::move(store))
    , m_clock(clock)
{
}

SafeTileCache::~SafeTileCache() = default;

void SafeTileCache::getTile(const QString &url, std::function<void(std::optional<CachedTile>)> done)
{
    if (*m_disabled || !m_store) {
        done(std::nullopt);
        return;
    }
    auto state = std::make_shared<ReadState>();
    state->done = std::move(done);
    // The callbacks hold the flag rather than the cache, since they may run after the cache is
    // destroyed.
    std::shared_ptr<bool> disabled = m_disabled;
    // The timer holds the read until it ends one way or the other (a store
    // that never answers drops its callback, and with it its hold).
    state->timer = m_clock.singleShot(readTimeoutMs, [state, disabled] {
        if (!state->finished) {
            *disabled = true;
            state->finish(std::nullopt);
        }
    });
    // The timer must be in place before this call: the disk store answers inside it, and finish()
    // then has a timer to drop.
    try {
        m_store->read(url, [state, disabled](std::optional<CachedTile> tile, std::exception_ptr error) {
            if (state->finished)
                return;
            if (error) {
                // Rethrowing is how the type of a stored exception is found out.
                try {
                    std::rethrow_exception(error);
                } catch (const DamagedTile &) {
                    // A damaged tile is fetched again; the cache stays in use.
                } catch (...) {
                    *disabled = true;
                }
                state->finish(std::nullopt);
                return;
            }
            state->finish(std::move(tile));
        });
    } catch (const DamagedTile &) {
        state->finish(std::nullopt);
    } catch (...) {
        *disabled = true;
        state->finish(std::nullopt);
    }
}

void SafeTileCache::putTile(const QString &url, const CachedTile &tile)
{
    if (*m_disabled || !m_store)
        return;
    std::shared_ptr<bool> disabled = m_disabled;
    try {
        m_store->write(url, tile, [disabled](std::exception_ptr error) {
            if (error)
                *disabled = true;
        });
    } catch (...) {
        *disabled = true;
    }
}

namespace {

std::unique_ptr<SafeTileCache> &cacheSlot()
{
    static std::unique_ptr<SafeTileCache> slot;
    return slot;
}

} // namespace

// The cache is made on the first call. After setTileCache() with null, the next call makes a new
// one whose flag is clear again. A reference from here is valid only until the cache is replaced.
SafeTileCache &tileCache()
{
    auto &slot = cacheSlot();
    if (!slot) {
        const QString folder
            = QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/map-tiles");
        slot = std::make_unique<SafeTileCache>(std::make_unique<DiskTileStore>(folder));
    }
    return *slot;
}

void setTileCache(std::unique_ptr<SafeTileCache> cache)
{
    cacheSlot() = std::move(cache);
}

} // namespace hvt
