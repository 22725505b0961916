#pragma once

// The signed-in member's own records: the app-lock PIN record (/v1/me/pin),
// one per user, and the applications' update manifest, served without sign-in
// at the same path as the service's download host serves it.

#include "json_support.h"

#include <QHash>
#include <QObject>

#include <optional>

namespace hvt::fake {

class Router;

class AccountArea : public QObject {
    Q_OBJECT
public:
    // Where the manifest is served on the stand-in.
    static constexpr const char *manifestPath = "/tai-ve/kids/latest.json";
    // The user of the fixed demo token.
    static constexpr const char *demoUid = "demo";

    explicit AccountArea(QObject *parent = nullptr);
    ~AccountArea() override;

    void registerRoutes(Router &router);

    // The PIN record of `uid` as the server keeps it ({"hash", "salt", "at"}).
    std::optional<Json> pinRecord(const QString &uid) const;
    void setPinRecord(const QString &uid, std::optional<Json> record);

    // The manifest document served; a demo one at first.
    const QByteArray &manifest() const { return m_manifest; }
    void setManifest(const QByteArray &document) { m_manifest = document; }
    static QByteArray demoManifest();

private:
    QHash<QString, Json> m_pins;
    QByteArray m_manifest;
};

} // namespace hvt::fake
