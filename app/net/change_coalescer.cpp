#include "net/change_coalescer.h"

#include "net/family_store.h"

namespace hvt {

ChangeCoalescer::ChangeCoalescer(FamilyStore *store, QObject *parent)
    : QObject(parent)
{
    connect(store, &FamilyStore::changed, this, &ChangeCoalescer::onChanged);
}

void ChangeCoalescer::onChanged()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_pending = false;
            Q_EMIT refresh();
        },
        Qt::QueuedConnection);
}

} // namespace hvt
