/*
 * Turns a wish for a screenshot into a cached picture. A miss in image() passes through want(),
 * pump(), fetch(), fetched() and decode() and ends in the ready signal, after which the caller
 * asks again; bytes still cached skip the fetch. The pool task works on copies and touches no
 * member: its result is posted back to the application's thread, where the caches and sets are
 * updated.
 */
#include "reports/shot_images.h"

#include "net/family_store.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImageReader>
#include <QPointer>
#include <QThreadPool>

namespace hvt {

namespace {

constexpr int bytesBudgetKiB = 48 * 1024;
constexpr int imagesBudgetKiB = 96 * 1024;
constexpr int queueLimit = 400;

// In KiB, at least 1 so that a tiny picture still counts. At 4 bytes a pixel, 320x180 costs 225
// and 1920x1080 costs 8100, so twelve of the latter nearly fill the image budget.
int costOf(const QImage &image)
{
    return std::max<int>(1, int(image.sizeInBytes() / 1024));
}

// Arguments are taken by value because the coroutine outlives the call. `done` uses the owner's
// pointer unchecked, so the owner is tested after the await, during which it may have been
// destroyed.
QCoro::Task<void> fetchInto(FamilyStore *store, Device device, qint64 id, QPointer<ShotImages> owner,
    std::function<void(std::optional<QByteArray>)> done)
{
    std::optional<QByteArray> bytes;
    try {
        QCoro::Task<QByteArray> fetched = store->historyOps().screenshotImage(device, id);
        bytes = co_await std::move(fetched);
    } catch (...) {
        // A tile whose image fails stays empty; the viewer shows a broken image.
    }
    if (owner)
        done(std::move(bytes));
}

// Reads the picture fitted within `size` (all of it for an empty size). JPEG
// decodes straight at a fraction of its size, which is most of the saving.
QImage decodeFitted(const QByteArray &bytes, QSize size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize original = reader.size();
    // Only shrinks: 1920x1080 asked at 320x320 is read as 320x180, while a picture already within
    // the size keeps its own.
    if (size.isValid() && !size.isEmpty() && original.isValid()
        && (original.width() > size.width() || original.height() > size.height()))
        reader.setScaledSize(original.scaled(size, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (!image.isNull() && image.format() != QImage::Format_RGB32
        && image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(
            image.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    return image;
}

} // namespace

ShotImages::ShotImages(FamilyStore &store, Device device, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_device(std::move(device))
    , m_bytes(bytesBudgetKiB)
    , m_images(imagesBudgetKiB)
    , m_alive(std::make_shared<ShotImages *>(this))
{
}

// Decodes still under way find the pointer null or the token expired, and drop their result.
ShotImages::~ShotImages()
{
    *m_alive = nullptr;
}

QString ShotImages::key(qint64 id, QSize size)
{
    return QStringLiteral("%1@%2x%3").arg(id).arg(size.width()).arg(size.height());
}

std::optional<QImage> ShotImages::image(qint64 id, QSize size)
{
    if (QImage *kept = m_images.object(key(id, size)))
        return *kept;
    // Ids are never taken out of m_failed; without this test a caller that asks again on ready
    // would restart a failing load endlessly.
    if (!m_failed.contains(id))
        want(id, size);
    return std::nullopt;
}

std::optional<QImage> ShotImages::anyImage(qint64 id) const
{
    // Holds the asked size, from which the cache key is rebuilt. The picture itself may have been
    // evicted since, hence the second lookup.
    const auto it = m_largest.constFind(id);
    if (it == m_largest.cend())
        return std::nullopt;
    if (QImage *kept = m_images.object(key(id, it->first)))
        return *kept;
    return std::nullopt;
}

void ShotImages::preload(qint64 id)
{
    if (!m_bytes.contains(id) && !m_inFlight.contains(id) && !m_failed.contains(id)) {
        m_queue.removeAll(id);
        m_queue.prepend(id); // behind everything on screen
        pump();
    }
}

void ShotImages::want(qint64 id, QSize size)
{
    QList<QSize> &sizes = m_waiting[id];
    if (!sizes.contains(size))
        sizes.append(size);
    if (QByteArray *bytes = m_bytes.object(id)) {
        Q_UNUSED(bytes);
        decode(id, size);
        return;
    }
    if (m_inFlight.contains(id))
        return;
    m_queue.removeAll(id);
    m_queue.append(id);
    // The oldest wishes are dropped together with their sizes; a later image() call queues them
    // anew.
    while (m_queue.size() > queueLimit)
        m_waiting.remove(m_queue.takeFirst());
    pump();
}

void ShotImages::pump()
{
    while (m_running < parallelFetches && !m_queue.isEmpty())
        fetch(m_queue.takeLast());
}

void ShotImages::fetch(qint64 id)
{
    // Counted before the start, since a QCoro task runs at once up to its first suspension;
    // fetched() undoes both steps.
    ++m_running;
    m_inFlight.insert(id);
    QPointer<ShotImages> self(this);
    QCoro::Task<void> started = fetchInto(&m_store, m_device, id, self,
        [self, id](std::optional<QByteArray> bytes) { self->fetched(id, std::move(bytes)); });
    Q_UNUSED(started);
}

void ShotImages::fetched(qint64 id, std::optional<QByteArray> bytes)
{
    --m_running;
    m_inFlight.remove(id);
    if (!bytes || bytes->isEmpty()) {
        m_failed.insert(id);
        m_waiting.remove(id);
        Q_EMIT ready(id);
    } else {
        m_bytes.insert(id, new QByteArray(*bytes), std::max<int>(1, int(bytes->size() / 1024)));
        for (const QSize &size : m_waiting.value(id))
            decode(id, size);
    }
    pump();
}

void ShotImages::decode(qint64 id, QSize size)
{
    const QString k = key(id, size);
    QByteArray *bytes = m_bytes.object(id);
    if (!bytes || m_decodingKeys.contains(k))
        return;
    m_decodingKeys.insert(k);
    ++m_decoding;
    std::weak_ptr<ShotImages *> alive = m_alive;
    // Shares the data with the cache entry and keeps it alive if that is evicted during the
    // decode.
    const QByteArray data = *bytes;
    QThreadPool::globalInstance()->start([alive, data, id, size, k] {
        QImage image = decodeFitted(data, size);
        // Back on the UI thread, and only while the owner lives.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [alive, image = std::move(image), id, size, k]() mutable {
                const auto owner = alive.lock();
                if (!owner || !*owner)
                    return;
                ShotImages *self = *owner;
                --self->m_decoding;
                self->m_decodingKeys.remove(k);
                QList<QSize> &sizes = self->m_waiting[id];
                sizes.removeAll(size);
                if (sizes.isEmpty())
                    self->m_waiting.remove(id);
                if (image.isNull()) {
                    self->m_failed.insert(id);
                } else {
                    const int cost = costOf(image);
                    // A 320-wide record gives way to a 1920-wide picture, but not the reverse
                    // while the wide one is cached. Cost and width are read before the move below
                    // empties the image.
                    const auto kept = self->m_largest.constFind(id);
                    if (kept == self->m_largest.cend() || !self->m_images.contains(key(id, kept->first))
                        || image.width() >= kept->second)
                        self->m_largest.insert(id, { size, image.width() });
                    self->m_images.insert(k, new QImage(std::move(image)), cost);
                }
                Q_EMIT self->ready(id);
            },
            Qt::QueuedConnection);
    });
}

} // namespace hvt
