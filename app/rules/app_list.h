#pragma once

// The list of the app filter screen, without widgets: which apps a device's
// rules can name (what it reported as installed, the custom apps, the
// catalogue apps that carry a rule), each listed once, sorted by name, with
// runtimes and installers hidden unless a rule names them (or the parent
// changed their rule on this page: a row switched back stays). The list is built
// once per change of the rules and searched per keystroke, so a device with
// thousands of installed apps answers a key within a frame.

#include "device.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace hvt {

// What the screen edits: the app filter, per-app limits and windows.
struct AppRules {
    AppFilter filter;
    IntMap limits;
    WindowMap windows;

    static AppRules of(const Policy &policy);
    Policy appliedTo(const Policy &policy) const;

    // Blocked, limited or given windows.
    bool ruled(const QString &appId) const;
    // Whether these rules differ from the policy's: the filter and the windows
    // by their JSON text (so windows given again move to the end and count),
    // the limits as maps.
    bool differsFrom(const Policy &policy) const;

    // Adds the app as a custom app when no catalogue entry has its id, so the
    // child device learns its process or package.
    void remember(const KnownApp &app);
    // Blocks (and turns the filter on) or allows; allowing keeps the switch.
    void setBlocked(const KnownApp &app, bool blocked);
    void setTime(const KnownApp &app, std::optional<int> limitMin, const QList<AppWindow> &windows);
    // A new custom app is blocked at once.
    void addCustom(const KnownApp &app);
};

// The JSON text of a window map, member per app in the map's order.
QByteArray windowsJson(const WindowMap &windows);

struct AppListEntry {
    KnownApp app;
    QString name; // as displayed
    QString folded; // lower case, for search and order
    bool cataloged = false; // a custom or built-in entry has its id
    bool component = false; // a system component listed only when they are shown
};

// A device's report as the list reads it: each installed app, and whether it
// looks like a runtime, a driver or an installer. The name patterns take a
// few microseconds per app (a report near the live message's limit about a
// tenth of a second): the screen reads a long report on the thread pool, once.
struct InstalledApps {
    QList<RunningApp> apps;
    QList<bool> components;

    static InstalledApps read(const QList<RunningApp> &apps);
    // The characters the patterns would read.
    static qsizetype textSize(const QList<RunningApp> &apps);
};

// A reported app without a catalogue entry: a game, its process filed by platform.
KnownApp adHocApp(const RunningApp &reported, DevicePlatform platform);

// The custom app the add dialog makes from its two fields (trimmed by the caller).
KnownApp customApp(const QString &name, const QString &program, DevicePlatform platform, qint64 nowMs);
bool isBundleName(const QString &program, DevicePlatform platform);
QString bundleName(const QString &program);

class AppList {
public:
    AppList() = default;
    // `kept`: apps listed as though a rule named them.
    AppList(DevicePlatform platform, const InstalledApps &installed, const AppRules &rules, bool showSystem,
        const QSet<QString> &kept = {});
    AppList(DevicePlatform platform, const QList<RunningApp> &installed, const AppRules &rules, bool showSystem,
        const QSet<QString> &kept = {});

    // The entries shown under a search text, in order.
    QList<const AppListEntry *> search(const QString &text) const;
    // How many entries the search hides as system components.
    int hiddenCount(const QString &text) const;

private:
    QList<AppListEntry> m_entries; // sorted, the system components among them
    bool m_showSystem = false;
};

} // namespace hvt
