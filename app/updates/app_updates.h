#pragma once

// The application's own version and the service's update manifest: whether a
// child device runs an outdated child app, and the "Check for updates" dialog.
// This program never downloads or runs an installer: the desktop builds have
// no manifest entry of their own, so a check reports the latest version (or a
// failure to reach the manifest) and nothing is ever installed.

#include "app_update.h"
#include "clock.h"

#include <QCoroTask>
#include <QObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QWidget;

namespace hvt {

struct Device;

enum class UpdateCheck { available, upToDate, failed, store, web };

class AppUpdates : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 cacheMs = 6LL * 60 * 60 * 1000;
    static constexpr qint64 refreshThrottleMs = 60 * 1000;
    static constexpr qint64 fetchLimitMs = 20 * 1000;
    static constexpr qint64 refreshLimitMs = 10 * 1000;

    struct PackageInfo {
        QString version;
        QString build;
    };

    struct Options {
        Clock *clock = nullptr; // the system clock when none
        QUrl manifestUrl; // the build setting when empty
        // The running application's version; the build's own when none.
        std::function<std::optional<PackageInfo>()> packageInfo;
    };

    explicit AppUpdates(Options options, QObject *parent = nullptr);
    ~AppUpdates() override;

    static AppUpdates &instance();

    // Where the manifest is read (a stand-in service on this computer serves one).
    void setManifestUrl(const QUrl &url) { m_manifestUrl = url; }
    const QUrl &manifestUrl() const { return m_manifestUrl; }
    // The manifest address with "t" = whole minutes since the epoch of `now`.
    QUrl freshManifestUrl(const Instant &now) const;

    const QString &version() const { return m_version; }
    const QString &build() const { return m_build; }
    const UpdateManifest &manifest() const { return m_manifest; }
    bool installing() const { return m_installing; }
    const std::optional<Instant> &fetchedAt() const { return m_fetchedAt; }
    const std::optional<Instant> &freshAt() const { return m_freshAt; }
    QString display() const;

    // True when the manifest held is under 6 hours old or was just fetched.
    QCoro::Task<bool> init();
    // Past every cache, at most once a minute after a success.
    QCoro::Task<void> refreshManifest();
    // Under this application's own manifest key; desktop builds have none.
    std::optional<UpdateInfo> available() const;
    QCoro::Task<bool> install();
    QCoro::Task<UpdateCheck> checkNow();
    // Nothing is installed by this program.
    QCoro::Task<bool> installUpdate();

    static std::optional<QString> childKey(const Device &device);
    std::optional<QString> latestChildVersion(const Device &device) const;
    bool childOutdated(const Device &device) const;

Q_SIGNALS:
    void changed();

private:
    struct Fetched {
        int status = 0;
        QByteArray body;
    };
    QCoro::Task<std::optional<Fetched>> get(QUrl url, bool noCache, qint64 limitMs);
    void readPackageInfo();

    Clock *m_clock;
    QUrl m_manifestUrl;
    std::function<std::optional<PackageInfo>()> m_packageInfo;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QString m_version;
    QString m_build;
    UpdateManifest m_manifest;
    bool m_installing = false;
    std::optional<Instant> m_fetchedAt;
    std::optional<Instant> m_freshAt;
};

// The "Check for updates" dialog over `context`; completes when it closes.
QCoro::Task<void> showUpdateCheck(QWidget *context, AppUpdates *updates = nullptr);

} // namespace hvt
