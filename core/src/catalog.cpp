#include "catalog.h"

#include "build_config.h"
#include "i18n.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace hvt {

namespace {

KnownApp app(const char *id, const char *name, bool isGame, bool unfilteredBrowser, QStringList windows,
    QStringList android, QStringList mac, QStringList domains)
{
    KnownApp a;
    a.id = QString::fromLatin1(id);
    a.storedName = QString::fromUtf8(name);
    a.isGame = isGame;
    a.isUnfilteredBrowser = unfilteredBrowser;
    a.windowsProcesses = std::move(windows);
    a.androidPackages = std::move(android);
    a.macApps = std::move(mac);
    a.domains = std::move(domains);
    return a;
}

QList<KnownApp> makeBuiltInApps()
{
    constexpr bool game = true, notGame = false, browser = true, filtered = false;
    return {
        app("roblox", "Roblox", game, filtered,
            { "RobloxPlayerBeta.exe", "RobloxPlayerLauncher.exe", "Windows10Universal.exe" }, { "com.roblox.client" },
            { "Roblox.app", "RobloxPlayer.app", "RobloxStudio.app" }, { "roblox.com", "rbxcdn.com" }),
        app("minecraft", "Minecraft", game, filtered,
            { "Minecraft.Windows.exe", "MinecraftLauncher.exe", "Minecraft.exe" }, { "com.mojang.minecraftpe" },
            { "Minecraft.app", "Minecraft Launcher.app" }, {}),
        app("discord", "Discord", notGame, filtered, { "Discord.exe" }, { "com.discord" }, { "Discord.app" },
            { "discord.com", "discord.gg", "discordapp.com" }),
        app("among_us", "Among Us", game, filtered, { "Among Us.exe" }, { "com.innersloth.spacemafia" },
            { "Among Us.app" }, {}),
        app("lien_quan", "Liên Quân Mobile", game, filtered, {}, { "com.garena.game.kgvn" }, {}, {}),
        app("free_fire", "Free Fire", game, filtered, {}, { "com.dts.freefireth", "com.dts.freefiremax" }, {}, {}),
        app("pubg", "PUBG", game, filtered, { "TslGame.exe", "PUBG.exe" }, { "com.tencent.ig", "com.vng.pubgmobile" },
            {}, {}),
        app("lol", "Liên Minh Huyền Thoại", game, filtered,
            { "LeagueClient.exe", "League of Legends.exe", "LeagueClientUx.exe" }, {},
            { "League of Legends.app", "Riot Client.app" }, {}),
        app("valorant", "Valorant", game, filtered, { "VALORANT.exe", "VALORANT-Win64-Shipping.exe" }, {}, {}, {}),
        app("fc_online", "FC Online", game, filtered, { "fczf.exe", "fifa4zf.exe" }, { "com.garena.game.fconline" }, {},
            {}),
        app("genshin", "Genshin Impact", game, filtered, { "GenshinImpact.exe", "YuanShen.exe" },
            { "com.miHoYo.GenshinImpact" }, { "Genshin Impact.app" }, {}),
        app("fortnite", "Fortnite", game, filtered, { "FortniteClient-Win64-Shipping.exe", "FortniteLauncher.exe" }, {},
            { "Fortnite.app" }, {}),
        app("cs2", "Counter-Strike 2", game, filtered, { "cs2.exe" }, {}, { "Counter-Strike 2.app" }, {}),
        app("dota2", "Dota 2", game, filtered, { "dota2.exe" }, {}, { "Dota 2.app" }, {}),
        app("steam", "Steam", game, filtered, { "steam.exe", "steamwebhelper.exe" }, {}, { "Steam.app" },
            { "steampowered.com", "steamcommunity.com" }),
        app("epic", "Epic Games Launcher", game, filtered, { "EpicGamesLauncher.exe" }, {},
            { "Epic Games Launcher.app" }, {}),
        app("tiktok", "TikTok", notGame, filtered, { "TikTok.exe" },
            { "com.zhiliaoapp.musically", "com.ss.android.ugc.trill" }, { "TikTok.app" },
            { "tiktok.com", "tiktokv.com" }),
        app("youtube", "YouTube", notGame, filtered, {},
            { "com.google.android.youtube", "com.google.android.apps.youtube.kids" }, {},
            { "youtube.com", "youtu.be", "youtube-nocookie.com", "youtubekids.com", "ytimg.com", "googlevideo.com" }),
        app("facebook", "Facebook", notGame, filtered, {}, { "com.facebook.katana", "com.facebook.lite" }, {},
            { "facebook.com", "fbcdn.net" }),
        app("zalo", "Zalo", notGame, filtered, { "Zalo.exe" }, { "com.zing.zalo" }, { "Zalo.app" },
            { "zalo.me", "zaloapp.com" }),
        app("tor", "Tor Browser", notGame, browser, { "tor.exe" }, { "org.torproject.torbrowser" },
            { "Tor Browser.app" }, { "torproject.org" }),
        app("opera", "Opera / Opera GX (có VPN dựng sẵn)", notGame, browser, { "opera.exe", "opera_gx.exe" },
            { "com.opera.browser", "com.opera.mini.native", "com.opera.gx" }, { "Opera.app", "Opera GX.app" }, {}),
        app("brave", "Brave", notGame, browser, { "brave.exe" }, { "com.brave.browser" }, { "Brave Browser.app" }, {}),
        app("uc_browser", "UC Browser", notGame, browser, { "UCBrowser.exe" },
            { "com.UCMobile.intl", "com.uc.browser.en" }, {}, {}),
        app("vpn_apps", "Ứng dụng VPN (Psiphon, WARP, Proton, Hotspot Shield...)", notGame, browser,
            { "psiphon3.exe", "ProtonVPN.exe", "windscribe.exe", "ultrasurf.exe", "Cloudflare WARP.exe", "hsscp.exe",
                "openvpn-gui.exe", "nordvpn.exe", "expressvpn.exe" },
            { "com.psiphon3", "com.cloudflare.onedotonedotonedotone", "ch.protonvpn.android",
                "hotspotshield.android.vpn", "com.windscribe.vpn", "com.nordvpn.android", "com.expressvpn.vpn" },
            { "Psiphon.app", "ProtonVPN.app", "Tunnelblick.app", "Cloudflare WARP.app", "Hotspot Shield.app",
                "Windscribe.app", "NordVPN.app", "ExpressVPN.app", "Surfshark.app", "TunnelBear.app" },
            { "psiphon.ca", "protonvpn.com", "windscribe.com", "hotspotshield.com" }),
    };
}

const QHash<QString, QString> &knownProcessNames()
{
    static const QHash<QString, QString> names = [] {
        static const char *const pairs[][2] = {
            { "chrome.exe", "Google Chrome" },
            { "msedge.exe", "Microsoft Edge" },
            { "firefox.exe", "Firefox" },
            { "iexplore.exe", "Internet Explorer" },
            { "coccoc.exe", "Cốc Cốc" },
            { "winword.exe", "Word" },
            { "excel.exe", "Excel" },
            { "powerpnt.exe", "PowerPoint" },
            { "onenote.exe", "OneNote" },
            { "outlook.exe", "Outlook" },
            { "olk.exe", "Outlook" },
            { "ms-teams.exe", "Microsoft Teams" },
            { "teams.exe", "Microsoft Teams" },
            { "zoom.exe", "Zoom" },
            { "code.exe", "Visual Studio Code" },
            { "notepad.exe", "Notepad" },
            { "mspaint.exe", "Paint" },
            { "calculatorapp.exe", "Calculator" },
            { "calc.exe", "Calculator" },
            { "acrord32.exe", "Adobe Acrobat Reader" },
            { "acrobat.exe", "Adobe Acrobat" },
            { "vlc.exe", "VLC" },
            { "spotify.exe", "Spotify" },
            { "telegram.exe", "Telegram" },
            { "messenger.exe", "Messenger" },
            { "whatsapp.exe", "WhatsApp" },
            { "skype.exe", "Skype" },
            { "claude.exe", "Claude" },
            { "chatgpt.exe", "ChatGPT" },
            { "ultraviewer_desktop.exe", "UltraViewer" },
            { "teamviewer.exe", "TeamViewer" },
            { "anydesk.exe", "AnyDesk" },
            { "taskmgr.exe", "Task Manager" },
            { "cmd.exe", "Command Prompt" },
            { "powershell.exe", "PowerShell" },
            { "windowsterminal.exe", "Windows Terminal" },
            { "photos.exe", "Photos" },
            { "microsoft.photos.exe", "Photos" },
            { "video.ui.exe", "Movies & TV" },
            { "winrar.exe", "WinRAR" },
            { "7zfm.exe", "7-Zip" },
            { "unikey.exe", "UniKey" },
            { "unikeynt.exe", "UniKey" },
            { "evkey.exe", "EVKey" },
            { "evkey64.exe", "EVKey" },
        };
        QHash<QString, QString> out;
        for (const auto &p : pairs)
            out.insert(QString::fromLatin1(p[0]), QString::fromUtf8(p[1]));
        return out;
    }();
    return names;
}

const QSet<QString> &shellProcesses()
{
    static const QSet<QString> set = { // Windows shell
        "explorer.exe", "textinputhost.exe", "applicationframehost.exe", "shellexperiencehost.exe",
        "startmenuexperiencehost.exe", "searchhost.exe", "searchapp.exe", "searchui.exe", "lockapp.exe", "logonui.exe",
        "dwm.exe", "shellhost.exe", "rundll32.exe", "consent.exe",
        // the child agent's own programs
        "hvt_child_ui.exe", "hvt_child_ui", "hvt-lite.exe", "hvt_agent.exe",
        // macOS shell
        "finder.app", "dock.app", "loginwindow.app", "systemuiserver.app"
    };
    return set;
}

const QRegularExpression &pathSeparators()
{
    static const QRegularExpression re(QStringLiteral("[/\\\\]"));
    return re;
}

} // namespace

QString KnownApp::name() const
{
    const QString key = QStringLiteral("app.") + id;
    const QString text = ct(key);
    return text == key ? storedName : text;
}

KnownApp KnownApp::fromJson(const Json &object)
{
    KnownApp a;
    a.id = json::text(object, "id");
    a.storedName = json::text(object, "name");
    a.isGame = json::flag(object, "isGame", true);
    a.isUnfilteredBrowser = json::flag(object, "isUnfilteredBrowser", false);
    a.windowsProcesses = json::strings(json::member(object, "windowsProcesses"));
    a.androidPackages = json::strings(json::member(object, "androidPackages"));
    a.macApps = json::strings(json::member(object, "macApps"));
    a.domains = json::strings(json::member(object, "domains"));
    return a;
}

Json KnownApp::toJson() const
{
    Json out = Json::object();
    out["id"] = json::str(id);
    out["name"] = json::str(storedName);
    out["isGame"] = isGame;
    out["isUnfilteredBrowser"] = isUnfilteredBrowser;
    out["windowsProcesses"] = json::strings(windowsProcesses);
    out["androidPackages"] = json::strings(androidPackages);
    out["macApps"] = json::strings(macApps);
    out["domains"] = json::strings(domains);
    return out;
}

const QList<KnownApp> &builtInApps()
{
    static const QList<KnownApp> apps = makeBuiltInApps();
    return apps;
}

std::optional<KnownApp> findApp(const QString &id, const QList<KnownApp> &customApps)
{
    // Custom apps first: a policy may redefine a built-in id.
    for (const auto *list : { &customApps, &builtInApps() })
        for (const auto &a : *list)
            if (a.id == id)
                return a;
    return std::nullopt;
}

QString appDisplayName(const QString &idOrProcess, const QList<KnownApp> &customApps)
{
    if (const auto found = findApp(idOrProcess, customApps))
        return found->name();
    const QString lower = idOrProcess.toLower();
    if (lower == QLatin1String("hvt_child_ui.exe") || lower == QLatin1String("hvt_child_ui")
        || lower == QLatin1String("halvren tavilo"))
        return QString::fromUtf8(config::appName);
    return prettyProcessName(idOrProcess);
}

QString prettyProcessName(const QString &process)
{
    static const QRegularExpression bundle(
        QStringLiteral("([^/]*\\.app)/?$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression extension(
        QStringLiteral("\\.(exe|app)$"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression separators(QStringLiteral("[_\\-\\s]+"));

    const auto match = bundle.match(process);
    const QString component = match.hasMatch() ? match.captured(1) : process;
    const QString piece = component.split(pathSeparators()).last();

    const auto known = knownProcessNames().constFind(piece.toLower());
    if (known != knownProcessNames().cend())
        return known.value();

    QString stem = piece;
    stem.remove(extension);
    QStringList words = stem.split(separators, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return process;
    for (QString &w : words)
        w[0] = w[0].toUpper();
    return words.join(QLatin1Char(' '));
}

bool isShellProcess(const QString &process)
{
    const QString lower = process.toLower();
    const QStringList pieces = lower.split(pathSeparators(), Qt::SkipEmptyParts);
    const QString last = pieces.isEmpty() ? lower : pieces.last();
    return shellProcesses().contains(last) || last.startsWith(QLatin1String("halvren tavilo"))
        || last == QLatin1String("orbinet.app");
}

} // namespace hvt
