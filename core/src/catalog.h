#pragma once

// The app catalogue: what identifies an app on each platform, the built-in
// list, and the names shown for app ids and raw process names.

#include "json_support.h"

#include <QList>

#include <optional>

namespace hvt {

struct KnownApp {
    QString id;
    QString storedName;
    bool isGame = true;
    bool isUnfilteredBrowser = false;
    QStringList windowsProcesses;
    QStringList androidPackages;
    QStringList macApps;
    QStringList domains; // the first is the app's main domain

    // The core text "app.<id>" when there is one, else storedName.
    QString name() const;

    // Throws TypeError for a wrong-typed "id", "name", "isGame" or "isUnfilteredBrowser".
    static KnownApp fromJson(const Json &object);
    Json toJson() const;

    bool operator==(const KnownApp &) const = default;
};

const QList<KnownApp> &builtInApps();
std::optional<KnownApp> findApp(const QString &id, const QList<KnownApp> &customApps = {});
QString appDisplayName(const QString &idOrProcess, const QList<KnownApp> &customApps = {});
QString prettyProcessName(const QString &process);
bool isShellProcess(const QString &process);

} // namespace hvt
