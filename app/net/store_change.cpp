/*
 * Merges changes by OR-ing their areas: status (1) and then chat (16) of one device leave one
 * entry holding 17.
 */
#include "net/store_change.h"

namespace hvt {

void StoreChanges::add(const StoreChange &change)
{
    m_areas |= change.areas;
    if (!change.deviceId) {
        m_family |= change.areas;
        return;
    }
    m_devices[*change.deviceId] |= change.areas;
    if (change.familyId)
        m_families.insert(*change.familyId, true);
}

void StoreChanges::clear()
{
    m_areas = {};
    m_family = {};
    m_devices.clear();
    m_families.clear();
}

} // namespace hvt
