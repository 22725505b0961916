#pragma once

// Downloaded tiles kept on disk between runs, bounded in size, behind a guard
// that switches the cache off for the rest of the run when it misbehaves
// (an error it cannot explain, or a read slower than two seconds) instead of
// letting a broken disk break every map.

#include "clock.h"

#include <QByteArray>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace hvt {

struct CachedTile {
    QByteArray bytes; // the image as the server sent it
    Instant storedAt;
    Instant staleAt; // after it, the tile is fetched again (and kept when that fails)
};

// The store's own error for an entry it cannot read (cut short, damaged): the
// entry is dropped and the cache carries on.
class DamagedTile : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A persistent store of tiles. Each call answers `done` once, at once or later;
// it may also throw at once.
class TileStore {
public:
    using ReadDone = std::function<void(std::optional<CachedTile> tile, std::exception_ptr error)>;
    using WriteDone = std::function<void(std::exception_ptr error)>;

    virtual ~TileStore() = default;
    virtual void read(const QString &url, ReadDone done) = 0;
    virtual void write(const QString &url, const CachedTile &tile, WriteDone done) = 0;
};

// One file per tile, named by a hash of its address (never by the address
// itself), in one folder that is trimmed to `maxBytes`, least recently used
// first. The folder is the user's alone (0700), each file too (0600).
class DiskTileStore final : public TileStore {
public:
    static constexpr qint64 defaultMaxBytes = 200LL << 20;
    static constexpr qint64 maxEntryBytes = 4LL << 20;

    DiskTileStore(QString folder, qint64 maxBytes = defaultMaxBytes);

    void read(const QString &url, ReadDone done) override;
    void write(const QString &url, const CachedTile &tile, WriteDone done) override;

    QString fileOf(const QString &url) const;
    qint64 totalBytes();
    // The entry's bytes as written; parsing them back is decodeEntry's.
    static QByteArray encodeEntry(const QString &url, const CachedTile &tile);
    // Throws DamagedTile for bytes that are not an entry of `url`.
    static CachedTile decodeEntry(const QByteArray &data, const QString &url);

private:
    // Throws when the folder cannot be made the user's alone.
    void ensureFolder();
    // Down to four fifths of the bound, oldest first, never the file just written.
    void trim(const QString &keep);

    QString m_folder;
    qint64 m_maxBytes;
    bool m_folderReady = false;
    std::optional<qint64> m_total; // counted on the first write
};

// The cache every map uses.
class SafeTileCache {
public:
    static constexpr qint64 readTimeoutMs = 2000;

    explicit SafeTileCache(std::unique_ptr<TileStore> store, Clock &clock = Clock::system());
    ~SafeTileCache();

    bool isSupported() const { return !*m_disabled; }
    // `done` runs once, with the tile or none (the cache off, a miss, a failure).
    void getTile(const QString &url, std::function<void(std::optional<CachedTile>)> done);
    // Stores a tile; a failure only switches the cache off.
    void putTile(const QString &url, const CachedTile &tile);

private:
    std::unique_ptr<TileStore> m_store;
    Clock &m_clock;
    // Shared with answers that may come after the cache is gone.
    std::shared_ptr<bool> m_disabled = std::make_shared<bool>(false);
};

// The cache of this run: on disk under the user's cache folder.
SafeTileCache &tileCache();
// Tests and benchmarks put their own in place (none: back to the disk cache).
void setTileCache(std::unique_ptr<SafeTileCache> cache);

} // namespace hvt
