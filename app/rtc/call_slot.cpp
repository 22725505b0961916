#include "rtc/call_slot.h"

#include <QObject>

namespace hvt::rtc {

CallSlot &CallSlot::instance()
{
    static CallSlot slot;
    return slot;
}

void CallSlot::take(QObject *owner, QString label, std::function<void()> endIt)
{
    if (m_holder && m_holder != owner) {
        // Ending may release the slot: keep what ends it apart from the new holder.
        const std::function<void()> endRunning = std::exchange(m_end, nullptr);
        m_holder = nullptr;
        if (endRunning)
            endRunning();
    }
    m_holder = owner;
    m_label = std::move(label);
    m_end = std::move(endIt);
}

void CallSlot::release(const QObject *owner)
{
    if (!owner || m_holder != owner)
        return;
    m_holder = nullptr;
    m_label.clear();
    m_end = nullptr;
}

} // namespace hvt::rtc
