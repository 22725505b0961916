/*
 * Fills in the parts of the demo laptop and iPhone that the filter screens show. Each function
 * changes the status and the policy it is given, and FamilyArea calls it before building the
 * device, since demoDevice takes its own copies of both. The laptop's lists are appended to, so
 * its installedSig has to be computed again afterwards; the iPhone's features, groups and rules
 * are replaced.
 */
#include "demo_filters.h"

namespace hvt::fake {

namespace {

RunningApp installed(const char *id, const char *name, const char *process)
{
    return RunningApp { QString::fromLatin1(id), QString::fromUtf8(name), QString::fromLatin1(process) };
}

AppWindow window(std::set<int> days, int start, int end)
{
    AppWindow w;
    w.days = std::move(days);
    // Minutes from midnight: 9 * 60 and 11 * 60 give 540 to 660, nine to eleven o'clock.
    w.start = TimeOfDayMin { start };
    w.end = TimeOfDayMin { end };
    return w;
}

} // namespace

void addLaptopFilterDemo(DeviceStatus &status, Policy &policy, const Instant &now)
{
    // What a Windows laptop lists besides games: runtimes and drivers, hidden
    // until the parent asks for them.
    status.installedApps.append({ installed("vcredist2022", "Microsoft Visual C++ 2015-2022 Redistributable (x64)",
                                      "VC_redist.x64.exe"),
        installed("dotnet8", "Microsoft .NET Desktop Runtime - 8.0.6 (x64)", "windowsdesktop-runtime-8.0.6-win-x64.exe"),
        installed("nvidia", "NVIDIA Graphics Driver 552.22", "nvidia-setup.exe"),
        installed("steam", "Steam", "steam.exe"), installed("vlc", "VLC media player", "vlc.exe"),
        installed("audacity", "Audacity", "Audacity.exe") });
    // These follow the attempt of 50 minutes ago that FamilyArea has already put in the list, so
    // the list is not in order of time.
    status.installBlocked.append({ InstallAttempt { QStringLiteral("Epic Games Launcher"),
                                       QStringLiteral("epicgameslauncher"), now.addSecs(-26 * 3600) },
        InstallAttempt { QStringLiteral("uTorrent"), std::nullopt, now.addSecs(-3 * 3600) } });
    policy.web.siteLimits.insert(QStringLiteral("youtube.com"), 60);
    policy.web.siteWindows.insert(QStringLiteral("youtube.com"), { window({ 6, 7 }, 9 * 60, 11 * 60) });
    policy.web.youtubeChannels = { QStringLiteral("@khanacademy") };
}

void addIphoneFilterDemo(DeviceStatus &status, Policy &policy)
{
    status.features = { QStringLiteral("usage"), QStringLiteral("ring"), QStringLiteral("siteApps"),
        QStringLiteral("call") };
    // The ids have to match what screenTimeGroup in day_use.cpp returns, or the minutes in
    // iosUsage would count for a group not listed here.
    status.iosGroups = { IosGroup { QStringLiteral("social"), QStringLiteral("Mạng xã hội") },
        IosGroup { QStringLiteral("games"), QStringLiteral("Trò chơi") },
        IosGroup { QStringLiteral("study"), QStringLiteral("Học tập") } };
    status.iosDiagAllApps = 14;
    // The child app's own keys ("v", "note") ride along untouched.
    policy.ios = Json::parse(R"({"v":2,"groups":{"games":{"locked":true,"note":"weekends"},)"
                             R"("social":{"limitMin":60,"windows":[{"days":[1,2,3,4,5],"start":"19:00","end":"20:30"}]}},)"
                             R"("denyInstall":true})");
}

} // namespace hvt::fake
