#pragma once

// The screenshots of one device as the gallery and the viewer draw them. The
// image bytes come from the family store, a few requests at a time, the most
// recently asked first (what is on screen now); each request takes the ID
// token in force when it is made. Images are decoded at the size they are
// drawn, off the UI thread, and kept by id and size within a memory budget.

#include "device.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>

namespace hvt {

class FamilyStore;

class ShotImages : public QObject {
    Q_OBJECT
public:
    ShotImages(FamilyStore &store, Device device, QObject *parent = nullptr);
    ~ShotImages() override;

    // The image of the shot fitted within `size` (device pixels; an empty size
    // is the full picture), or none yet: then it loads and `ready` follows.
    std::optional<QImage> image(qint64 id, QSize size);
    // The largest decoded image of the shot that is at hand, any size.
    std::optional<QImage> anyImage(qint64 id) const;
    // Fetches the bytes ahead of need; a failure is ignored.
    void preload(qint64 id);
    bool failed(qint64 id) const { return m_failed.contains(id); }

    static constexpr int parallelFetches = 6;
    int fetchesRunning() const { return m_running; }
    int decodesRunning() const { return m_decoding; }

Q_SIGNALS:
    void ready(qint64 id);

private:
    struct Want {
        qint64 id;
        QSize size;
    };
    static QString key(qint64 id, QSize size);
    void want(qint64 id, QSize size);
    void pump();
    void fetch(qint64 id);
    void decode(qint64 id, QSize size);
    void fetched(qint64 id, std::optional<QByteArray> bytes);

    FamilyStore &m_store;
    Device m_device;
    QCache<qint64, QByteArray> m_bytes; // cost in KiB
    QCache<QString, QImage> m_images; // cost in KiB
    QHash<qint64, std::pair<QSize, int>> m_largest; // per shot: the asked size and width of its largest image
    QList<qint64> m_queue; // the newest wish last
    QHash<qint64, QList<QSize>> m_waiting; // sizes to decode once the bytes are in
    QSet<qint64> m_inFlight;
    QSet<QString> m_decodingKeys;
    QSet<qint64> m_failed;
    int m_running = 0;
    int m_decoding = 0;
    // Decodes finish on a pool thread and come back through this token.
    std::shared_ptr<ShotImages *> m_alive;
};

} // namespace hvt
