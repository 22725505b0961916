#pragma once

// The store notifies on every change, and live status arrives many times a
// second; a view that follows it redraws once per turn of the event loop and
// learns what changed meanwhile, so it can update only the rows or cards a
// change touches. A view that shows one device or one area can ask not to be
// woken for the rest.

#include "net/store_change.h"

#include <QObject>

#include <optional>

namespace hvt {

class FamilyStore;

class ChangeCoalescer : public QObject {
    Q_OBJECT
public:
    explicit ChangeCoalescer(FamilyStore *store, QObject *parent = nullptr);

    // Wakes only for changes of these areas; with a device, only for the
    // device's own changes and the family's (not those of other devices).
    void follow(ChangeAreas areas, std::optional<QString> deviceId = std::nullopt);

Q_SIGNALS:
    // At most once per loop turn, after one or more changes of the store,
    // with everything they touched.
    void refresh(const hvt::StoreChanges &changes);

private:
    void onChanged(const StoreChange &change);
    bool wanted(const StoreChange &change) const;

    ChangeAreas m_areas = change_area::all;
    std::optional<QString> m_deviceId;
    StoreChanges m_changes;
    bool m_pending = false;
};

} // namespace hvt
