#include "i18n.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <atomic>

namespace hvt {

namespace {

struct Entry {
    const char *key;
    const char *text;
};

struct Language {
    const char *code;
    std::array<Entry, 13> texts;
};

// Vietnamese is the source language; every language carries the same keys.
const std::array<Language, 13> &table()
{
    static const std::array<Language, 13> t = { {
        { "vi",
            { { { "min", "{n} phút" }, { "hour", "{h} giờ" }, { "hourMin", "{h} giờ {m} phút" },
                { "preset.bedtime", "Giờ ngủ" }, { "preset.homework", "Giờ học bài" }, { "cat.adult", "Web người lớn" },
                { "cat.gambling", "Cờ bạc, cá cược" }, { "cat.online_games", "Game online trên web" },
                { "cat.social", "Mạng xã hội" }, { "cat.proxy", "Vượt tường lửa / VPN" }, { "cat.video", "Xem video" },
                { "app.opera", "Opera / Opera GX (có VPN dựng sẵn)" },
                { "app.vpn_apps", "Ứng dụng VPN (Psiphon, WARP, Proton, Hotspot Shield...)" } } } },
        { "en",
            { { { "min", "{n} min" }, { "hour", "{h} h" }, { "hourMin", "{h} h {m} min" },
                { "preset.bedtime", "Bedtime" }, { "preset.homework", "Homework time" },
                { "cat.adult", "Adult websites" }, { "cat.gambling", "Gambling and betting" },
                { "cat.online_games", "Online games on the web" }, { "cat.social", "Social networks" },
                { "cat.proxy", "Proxies and VPNs" }, { "cat.video", "Video sites" },
                { "app.opera", "Opera / Opera GX (built-in VPN)" },
                { "app.vpn_apps", "VPN apps (Psiphon, WARP, Proton, Hotspot Shield...)" } } } },
        { "zh",
            { { { "min", "{n} 分钟" }, { "hour", "{h} 小时" }, { "hourMin", "{h} 小时 {m} 分钟" },
                { "preset.bedtime", "睡觉时间" }, { "preset.homework", "写作业时间" }, { "cat.adult", "成人网站" },
                { "cat.gambling", "赌博与博彩" }, { "cat.online_games", "网页游戏" }, { "cat.social", "社交网络" },
                { "cat.proxy", "翻墙 / VPN" }, { "cat.video", "视频网站" },
                { "app.opera", "Opera / Opera GX（内置 VPN）" },
                { "app.vpn_apps", "VPN 应用（Psiphon、WARP、Proton、Hotspot Shield 等）" } } } },
        { "ja",
            { { { "min", "{n}分" }, { "hour", "{h}時間" }, { "hourMin", "{h}時間{m}分" },
                { "preset.bedtime", "寝る時間" }, { "preset.homework", "宿題の時間" },
                { "cat.adult", "アダルトサイト" }, { "cat.gambling", "ギャンブル・賭け事" },
                { "cat.online_games", "ブラウザゲーム" }, { "cat.social", "SNS" }, { "cat.proxy", "プロキシ / VPN" },
                { "cat.video", "動画サイト" }, { "app.opera", "Opera / Opera GX（VPN 内蔵）" },
                { "app.vpn_apps", "VPN アプリ（Psiphon、WARP、Proton、Hotspot Shield など）" } } } },
        { "ko",
            { { { "min", "{n}분" }, { "hour", "{h}시간" }, { "hourMin", "{h}시간 {m}분" },
                { "preset.bedtime", "잠자는 시간" }, { "preset.homework", "숙제 시간" }, { "cat.adult", "성인 사이트" },
                { "cat.gambling", "도박 및 베팅" }, { "cat.online_games", "웹 게임" },
                { "cat.social", "소셜 네트워크" }, { "cat.proxy", "우회 / VPN" }, { "cat.video", "동영상 사이트" },
                { "app.opera", "Opera / Opera GX (VPN 내장)" },
                { "app.vpn_apps", "VPN 앱 (Psiphon, WARP, Proton, Hotspot Shield 등)" } } } },
        { "th",
            { { { "min", "{n} นาที" }, { "hour", "{h} ชั่วโมง" }, { "hourMin", "{h} ชั่วโมง {m} นาที" },
                { "preset.bedtime", "เวลานอน" }, { "preset.homework", "เวลาทำการบ้าน" }, { "cat.adult", "เว็บผู้ใหญ่" },
                { "cat.gambling", "การพนันและการเดิมพัน" }, { "cat.online_games", "เกมออนไลน์บนเว็บ" },
                { "cat.social", "โซเชียลเน็ตเวิร์ก" }, { "cat.proxy", "พร็อกซี / VPN" }, { "cat.video", "เว็บดูวิดีโอ" },
                { "app.opera", "Opera / Opera GX (มี VPN ในตัว)" },
                { "app.vpn_apps", "แอป VPN (Psiphon, WARP, Proton, Hotspot Shield ฯลฯ)" } } } },
        { "id",
            { { { "min", "{n} menit" }, { "hour", "{h} jam" }, { "hourMin", "{h} jam {m} menit" },
                { "preset.bedtime", "Waktu tidur" }, { "preset.homework", "Waktu belajar" },
                { "cat.adult", "Situs dewasa" }, { "cat.gambling", "Judi dan taruhan" },
                { "cat.online_games", "Game online di web" }, { "cat.social", "Media sosial" },
                { "cat.proxy", "Proxy / VPN" }, { "cat.video", "Situs video" },
                { "app.opera", "Opera / Opera GX (VPN bawaan)" },
                { "app.vpn_apps", "Aplikasi VPN (Psiphon, WARP, Proton, Hotspot Shield...)" } } } },
        { "es",
            { { { "min", "{n} min" }, { "hour", "{h} h" }, { "hourMin", "{h} h {m} min" },
                { "preset.bedtime", "Hora de dormir" }, { "preset.homework", "Hora de tareas" },
                { "cat.adult", "Sitios para adultos" }, { "cat.gambling", "Juegos de azar y apuestas" },
                { "cat.online_games", "Juegos en línea en la web" }, { "cat.social", "Redes sociales" },
                { "cat.proxy", "Proxies y VPN" }, { "cat.video", "Sitios de vídeo" },
                { "app.opera", "Opera / Opera GX (VPN integrada)" },
                { "app.vpn_apps", "Apps de VPN (Psiphon, WARP, Proton, Hotspot Shield...)" } } } },
        { "fr",
            { { { "min", "{n} min" }, { "hour", "{h} h" }, { "hourMin", "{h} h {m} min" },
                { "preset.bedtime", "Heure du coucher" }, { "preset.homework", "Heure des devoirs" },
                { "cat.adult", "Sites pour adultes" }, { "cat.gambling", "Jeux d'argent et paris" },
                { "cat.online_games", "Jeux en ligne sur le web" }, { "cat.social", "Réseaux sociaux" },
                { "cat.proxy", "Proxys et VPN" }, { "cat.video", "Sites de vidéos" },
                { "app.opera", "Opera / Opera GX (VPN intégré)" },
                { "app.vpn_apps", "Applications VPN (Psiphon, WARP, Proton, Hotspot Shield...)" } } } },
        { "de",
            { { { "min", "{n} Min." }, { "hour", "{h} Std." }, { "hourMin", "{h} Std. {m} Min." },
                { "preset.bedtime", "Schlafenszeit" }, { "preset.homework", "Hausaufgabenzeit" },
                { "cat.adult", "Websites für Erwachsene" }, { "cat.gambling", "Glücksspiel und Wetten" },
                { "cat.online_games", "Online-Spiele im Web" }, { "cat.social", "Soziale Netzwerke" },
                { "cat.proxy", "Proxys und VPNs" }, { "cat.video", "Videoseiten" },
                { "app.opera", "Opera / Opera GX (integriertes VPN)" },
                { "app.vpn_apps", "VPN-Apps (Psiphon, WARP, Proton, Hotspot Shield ...)" } } } },
        { "pt",
            { { { "min", "{n} min" }, { "hour", "{h} h" }, { "hourMin", "{h} h {m} min" },
                { "preset.bedtime", "Hora de dormir" }, { "preset.homework", "Hora da lição de casa" },
                { "cat.adult", "Sites adultos" }, { "cat.gambling", "Jogos de azar e apostas" },
                { "cat.online_games", "Jogos online na web" }, { "cat.social", "Redes sociais" },
                { "cat.proxy", "Proxies e VPN" }, { "cat.video", "Sites de vídeo" },
                { "app.opera", "Opera / Opera GX (VPN integrada)" },
                { "app.vpn_apps", "Apps de VPN (Psiphon, WARP, Proton, Hotspot Shield...)" } } } },
        { "ru",
            { { { "min", "{n} мин" }, { "hour", "{h} ч" }, { "hourMin", "{h} ч {m} мин" },
                { "preset.bedtime", "Время сна" }, { "preset.homework", "Время уроков" },
                { "cat.adult", "Сайты для взрослых" }, { "cat.gambling", "Азартные игры и ставки" },
                { "cat.online_games", "Онлайн-игры в браузере" }, { "cat.social", "Социальные сети" },
                { "cat.proxy", "Прокси и VPN" }, { "cat.video", "Видеосайты" },
                { "app.opera", "Opera / Opera GX (встроенный VPN)" },
                { "app.vpn_apps", "VPN-приложения (Psiphon, WARP, Proton, Hotspot Shield…)" } } } },
        { "ar",
            { { { "min", "{n} د" }, { "hour", "{h} س" }, { "hourMin", "{h} س {m} د" },
                { "preset.bedtime", "وقت النوم" }, { "preset.homework", "وقت الواجبات" },
                { "cat.adult", "مواقع للبالغين" }, { "cat.gambling", "القمار والمراهنات" },
                { "cat.online_games", "ألعاب الإنترنت على الويب" }, { "cat.social", "الشبكات الاجتماعية" },
                { "cat.proxy", "البروكسي وVPN" }, { "cat.video", "مواقع الفيديو" },
                { "app.opera", "Opera / Opera GX (مع VPN مدمج)" },
                { "app.vpn_apps", "تطبيقات VPN (Psiphon وWARP وProton وHotspot Shield...)" } } } },
    } };
    return t;
}

using Texts = QHash<QString, QString>;

// Decoded once: ct runs while views are built, so it must not decode UTF-8 on every call.
const QList<Texts> &decoded()
{
    static const QList<Texts> all = [] {
        QList<Texts> out;
        for (const auto &lang : table()) {
            Texts texts;
            for (const auto &e : lang.texts)
                if (e.key)
                    texts.insert(QString::fromLatin1(e.key), QString::fromUtf8(e.text));
            out.append(texts);
        }
        return out;
    }();
    return all;
}

constexpr int English = 1;
constexpr int Vietnamese = 0;

// An index rather than a QString: readers on any thread see a whole value.
std::atomic<int> current { English };

const QString *lookup(int language, const QString &key)
{
    const Texts &texts = decoded().at(language);
    auto it = texts.constFind(key);
    return it == texts.cend() ? nullptr : &it.value();
}

} // namespace

const QStringList &coreLanguages()
{
    static const QStringList codes = [] {
        QStringList out;
        for (const auto &lang : table())
            out.append(QString::fromLatin1(lang.code));
        return out;
    }();
    return codes;
}

QString coreLanguage()
{
    return coreLanguages().at(current.load());
}

void setCoreLanguage(const QString &localeName)
{
    const QString code = localeName.toLower().split(QRegularExpression(QStringLiteral("[_-]"))).first();
    const qsizetype index = coreLanguages().indexOf(code);
    current.store(index < 0 ? English : int(index));
}

QString ct(const QString &key, const TextParams &params)
{
    const QString *found = lookup(current.load(), key);
    if (!found)
        found = lookup(English, key);
    if (!found)
        found = lookup(Vietnamese, key);
    QString result = found ? *found : key;
    // One entry after another on the growing text: a value holding a later
    // entry's placeholder is filled by that later entry.
    for (const auto &[name, value] : params)
        result.replace(QLatin1Char('{') + name + QLatin1Char('}'), value.toString());
    return result;
}

} // namespace hvt
