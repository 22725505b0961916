#pragma once

// How the demo devices act on what parents send them: an app closed on
// command, a permission turned back on some time after the child was
// reminded, and an update request played out step by step in the device's
// status, each announced on the live channel as the device's next report.

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace hvt::fake {

class FamilyArea;
class LiveChannel;

class DeviceReactions : public QObject {
    Q_OBJECT
public:
    DeviceReactions(FamilyArea &family, LiveChannel &live, QObject *parent = nullptr);

    // The reactions of the operations area `area`, made with it.
    static DeviceReactions *of(QObject &area) { return area.findChild<DeviceReactions *>(); }

    // Pauses the demo devices take; tests shorten them.
    int closeAppMs = 1'500;
    int permissionMs = 10'000;
    int updateStepMs = 3'000; // an update takes five steps
    // The update manifest the devices read (the download host's demo one unless set).
    std::function<QByteArray()> manifest;

    void closeApp(const QString &deviceId, const QString &appId);
    void grantPermission(const QString &deviceId, const QString &key);
    // The device checks the manifest, downloads, installs and reports its new
    // version; a later request for the same device stops an earlier one.
    void playUpdate(const QString &deviceId, const QString &requestedAt);

private:
    void report(const QString &deviceId);
    void updateStep(const QString &deviceId, quint64 serial, const QString &state, const QString &requestedAt,
        const std::optional<QString> &version);

    FamilyArea &m_family;
    LiveChannel &m_live;
    QHash<QString, quint64> m_updateSerials; // device id → the request playing now
};

} // namespace hvt::fake
