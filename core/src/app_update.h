#pragma once

// Version arithmetic and the update manifest the service publishes for its apps.

#include "json_support.h"

#include <QDateTime>
#include <QList>
#include <QUrl>

namespace hvt {

// The dotted numbers of a version text, with build metadata ("+…") and a
// pre-release suffix ("-…") cut off; empty when the text is not a version or a
// group does not fit in 64 bits.
QList<qint64> versionParts(const QString &text);

// Some part is above 0: "0" and "0.0.0" are placeholders, not releases.
bool isReleaseVersion(const QString &text);

// Negative when a is older, 0 when equal, positive when a is newer; a text
// without parts is older than any version.
qint64 compareVersions(const QString &a, const QString &b);

// "1.2.3 (45)", or the version alone when the build adds nothing.
QString displayVersion(const QString &version, const QString &build);

// One accepted manifest entry; a parent only needs to know the version.
struct UpdateInfo {
    QString version;

    // An object with a release "version" and an https "url" on one of the
    // service's download hosts; anything else gives no value.
    static std::optional<UpdateInfo> tryParse(const Json &value);

    bool operator==(const UpdateInfo &) const = default;
};

struct UpdateManifest {
    OrderedMap<QString, UpdateInfo> entries; // document order; empty when nothing is known

    // Never fails: text that is not a JSON object gives the empty manifest.
    static UpdateManifest parse(const QString &text);

    // The entry for `key` when it is newer than a release `current`.
    std::optional<UpdateInfo> newerThan(const QString &key, const QString &current) const;
};

// The service's download hosts, lower case.
const QStringList &downloadHosts();

// The manifest address with "t" set to the whole minutes since the epoch, so a
// cache on the way serves a copy at most a minute old.
QUrl freshManifestUri(const QDateTime &now = QDateTime::currentDateTimeUtc());

} // namespace hvt
