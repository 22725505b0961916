#pragma once

// What one change of the family store touched: which area and, for the areas
// of one device, which device (and its family). A view follows the store
// through a ChangeCoalescer, which gathers the changes of one loop turn into
// StoreChanges, so that a status report of one device among five hundred
// costs the views one row, not five hundred.

#include <QFlags>
#include <QHash>
#include <QString>

#include <optional>

namespace hvt {

enum class ChangeArea : unsigned {
    // Of one device.
    status = 1u << 0, // its live status
    device = 1u << 1, // its record: name, child, tags (a "device" message)
    policy = 1u << 2, // its rules
    position = 1u << 3, // its latest position
    chat = 1u << 4, // its unread chat count
    // Of the family.
    deviceList = 1u << 5, // devices came or went
    selection = 1u << 6, // the selected device
    requests = 1u << 7, // the pending requests
    invitations = 1u << 8, // invitations addressed to the user
    members = 1u << 9, // role, permissions, shared families, members
    smartThings = 1u << 10, // the TV account link
    loading = 1u << 11, // loading state and load error
    clock = 1u << 12, // time moved on: online states age
    connection = 1u << 13, // the live channel went offline or came back
};
Q_DECLARE_FLAGS(ChangeAreas, ChangeArea)
Q_DECLARE_OPERATORS_FOR_FLAGS(ChangeAreas)

namespace change_area {
// Every area of one device.
inline constexpr ChangeAreas ofDevice { ChangeArea::status, ChangeArea::device, ChangeArea::policy,
    ChangeArea::position, ChangeArea::chat };
// Everything: a load or a reset replaced the whole family.
inline constexpr ChangeAreas all = ChangeAreas::fromInt(0x3FFF);
} // namespace change_area

// One change as the store reports it. Without a device, it concerns the
// whole family.
struct StoreChange {
    ChangeAreas areas;
    std::optional<QString> deviceId;
    std::optional<QString> familyId; // the device's family, when known

    static StoreChange family(ChangeAreas areas) { return { areas, std::nullopt, std::nullopt }; }
    static StoreChange of(const QString &deviceId, ChangeAreas areas,
        std::optional<QString> familyId = std::nullopt)
    {
        return { areas, deviceId, std::move(familyId) };
    }
};

// The changes of one loop turn, merged.
class StoreChanges {
public:
    void add(const StoreChange &change);
    void clear();
    bool isEmpty() const { return !m_family && m_devices.isEmpty(); }

    // The areas that changed, of the family and of any device.
    ChangeAreas areas() const { return m_areas; }
    // The areas changed for the whole family.
    ChangeAreas familyAreas() const { return m_family; }
    // The areas changed for one device, the family's own included.
    ChangeAreas of(const QString &deviceId) const { return m_family | m_devices.value(deviceId); }
    bool touches(ChangeAreas areas) const { return bool(m_areas & areas); }
    bool touches(const QString &deviceId, ChangeAreas areas) const { return bool(of(deviceId) & areas); }
    // Nothing but these areas of single devices changed: a view may then
    // update the devices of devices() alone.
    bool onlyDevices(ChangeAreas areas) const { return !m_family && !(m_areas & ~areas); }
    // The devices with a change of their own, in no particular order.
    QList<QString> devices() const { return m_devices.keys(); }
    // The families of the devices that changed, where known.
    QList<QString> families() const { return m_families.keys(); }

private:
    ChangeAreas m_areas;
    ChangeAreas m_family;
    QHash<QString, ChangeAreas> m_devices;
    QHash<QString, bool> m_families;
};

} // namespace hvt
