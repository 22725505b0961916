/*
 * Gathers the store changes that pass the area and device filter and hands them on in one queued
 * call. The first wanted change queues the call; later ones join its set until it runs.
 */
#include "net/change_coalescer.h"

#include "net/family_store.h"

namespace hvt {

ChangeCoalescer::ChangeCoalescer(FamilyStore *store, QObject *parent)
    : QObject(parent)
{
    connect(store, &FamilyStore::updated, this, &ChangeCoalescer::onChanged);
}

void ChangeCoalescer::follow(ChangeAreas areas, std::optional<QString> deviceId)
{
    // Applies to later changes only: what m_changes already holds is still emitted.
    m_areas = areas;
    m_deviceId = std::move(deviceId);
}

bool ChangeCoalescer::wanted(const StoreChange &change) const
{
    if (!(change.areas & m_areas))
        return false;
    return !m_deviceId || !change.deviceId || *change.deviceId == *m_deviceId;
}

void ChangeCoalescer::onChanged(const StoreChange &change)
{
    if (!wanted(change))
        return;
    m_changes.add(change);
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Reset before the emit, so a change made by a listener queues another call.
            m_pending = false;
            // A listener may add changes of its own while it runs; they wait for the next turn.
            const StoreChanges changes = std::exchange(m_changes, {});
            Q_EMIT refresh(changes);
        },
        Qt::QueuedConnection);
}

} // namespace hvt
