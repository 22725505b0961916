#pragma once

// What needs the parent's attention on a device (protection warnings, a
// child's request, offline, paused, limit reached), derived afresh from the
// store on every build, and the views that show it.

#include "kit/tappable.h"

#include "device.h"
#include "net/family_records.h"

#include <QWidget>

#include <functional>

namespace hvt {

class FamilyStore;

enum class AlertKind { protection, offline, limitReached, paused, request };

struct DeviceAlert {
    AlertKind kind = AlertKind::protection;
    QString title;
    QString body;

    bool operator==(const DeviceAlert &) const = default;
};

// The status warning codes that mean the child could remove the app.
const QStringList &protectionWarningCodes();

// The alerts of `device` at `now`, in order: protection (one per known warning
// code), the first pending request of the device, offline (never for a TV; an
// iPhone only after a day), paused, daily limit reached (unless the parent locked it).
QList<DeviceAlert> deviceAlerts(const QList<PendingRequest> &pendingRequests, const Device &device, const Instant &now);
QList<DeviceAlert> deviceAlerts(const FamilyStore &store, const Device &device, const Instant &now);

// A tinted card per alert; tappable (with a chevron) when `onTap` is set.
class AlertCard : public QWidget {
    Q_OBJECT
public:
    AlertCard(const DeviceAlert &alert, std::function<void()> onTap = {}, QWidget *parent = nullptr);

    const DeviceAlert &alert() const { return m_alert; }
    Tappable *surface() const { return m_surface; }
    static QColor accent(AlertKind kind);
    static Icon icon(AlertKind kind);

private:
    DeviceAlert m_alert;
    Tappable *m_surface;
};

// The red bar that sums up the protection alerts; a tap opens their details.
class ProtectionChip : public QWidget {
    Q_OBJECT
public:
    explicit ProtectionChip(const QList<DeviceAlert> &alerts, QWidget *parent = nullptr);

    QString labelText() const;
    Tappable *surface() const { return m_surface; }
    // Opens the details sheet (as a tap does).
    void openDetails();

private:
    QList<DeviceAlert> m_alerts;
    Tappable *m_surface;
};

// Green when the child cannot delete the app on an iPhone/iPad, red otherwise;
// a tap opens the check list and the steps to fix it.
class IosProtectionChip : public QWidget {
    Q_OBJECT
public:
    explicit IosProtectionChip(const IosProtection &protection, QWidget *parent = nullptr);

    bool isOk() const { return m_protection.isProtected(); }
    Tappable *surface() const { return m_surface; }
    void openDetails();

private:
    IosProtection m_protection;
    Tappable *m_surface;
};

} // namespace hvt
