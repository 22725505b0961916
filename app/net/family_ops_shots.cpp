// Screenshot images: fetched one by one as the gallery and the viewer need them.
#include "net/ops_support.h"
#include "net/family_store.h"

#include <QPointer>

namespace hvt {

QCoro::Task<QByteArray> FamilyStore::screenshotImage(Device device, qint64 id)
{
    QPointer<FamilyStore> self(this);
    std::optional<Query> query;
    if (isShared(device))
        query = ops::query("d", device.id);
    const QString path = QStringLiteral("/v1/screenshots/") + pathSegment(QString::number(id));
    // Made before it is awaited (GCC 12); the request takes the token in force now.
    QCoro::Task<QByteArray> fetched = m_api.fetch(path, query);
    QByteArray bytes = co_await std::move(fetched);
    throwIfGone(self);
    co_return bytes;
}

} // namespace hvt
