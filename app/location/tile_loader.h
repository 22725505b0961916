#pragma once

// Tiles for every map of the run: decoded images in memory (bounded), then the
// disk cache, then the tile server. Many maps and many requests for one tile
// share one load.

#include "clock.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>

#include <functional>

namespace hvt {

class TileLoader : public QObject {
    Q_OBJECT
public:
    static constexpr int memoryKiB = 64 * 1024;
    static constexpr int maxSide = 1024; // a larger image is not a tile
    static constexpr qint64 defaultFreshSeconds = 7 * 24 * 3600;
    static constexpr qint64 minFreshSeconds = 3600;
    static constexpr qint64 maxFreshSeconds = 30 * 24 * 3600;

    static TileLoader &instance();

    // The decoded tile, while it is in memory.
    const QImage *image(const QString &url) const;
    // Loads a tile into memory and calls `done(true)`, or `done(false)` when
    // neither the cache nor the server gave an image; never while `owner` is
    // gone or after cancel().
    using Done = std::function<void(bool ok)>;
    quint64 load(const QString &url, QObject *owner, Done done);
    void cancel(quint64 id);
    bool isLoading(const QString &url) const { return m_pending.contains(url); }

    // Tests and benchmarks: a fresh start, and time on their clock.
    void clearMemory();
    void setClock(Clock *clock) { m_clock = clock ? clock : &Clock::system(); }

    // A tile's image as decoded from the bytes a server or the cache gave; a
    // null image for anything that is not a picture of tile size or less.
    static QImage decodeTile(const QByteArray &bytes);

Q_SIGNALS:
    // A tile shown from a stale copy was fetched again.
    void refreshed(const QString &url);

private:
    struct Waiter {
        quint64 id;
        QPointer<QObject> owner;
        Done done;
    };
    struct Load {
        QList<Waiter> waiters;
        quint64 fetchId = 0;
        bool refreshing = false; // fetched for a stale copy already shown
    };

    TileLoader() = default;
    void onRead(const QString &url, const QByteArray *bytes, bool fresh);
    void fetch(const QString &url);
    void onFetched(const QString &url, bool ok, const QByteArray &bytes, std::optional<qint64> maxAge);
    void complete(const QString &url, bool ok);
    bool keep(const QString &url, const QByteArray &bytes);

    QCache<QString, QImage> m_images { memoryKiB };
    QHash<QString, Load> m_pending;
    QHash<quint64, QString> m_urlOf;
    quint64 m_nextId = 1;
    Clock *m_clock = &Clock::system();
};

} // namespace hvt
