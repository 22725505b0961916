#include "usage_day.h"

#include "build_config.h"
#include "i18n.h"
#include "models.h"
#include "sites.h"

#include <QRegularExpression>

#include <algorithm>

namespace hvt {

namespace {

// Past this many visits in a day, the upload keeps only the sites opened in a browser.
constexpr qsizetype MaxUploadedVisits = 8000;

OrderedMap<QString, QList<int>> readVisits(const Json *value)
{
    OrderedMap<QString, QList<int>> out;
    if (!value)
        return out;
    if (!value->is_object())
        throw TypeError("\"visits\" is not an object");
    for (auto it = value->begin(); it != value->end(); ++it) {
        QList<int> minutes;
        if (!it.value().is_null()) {
            if (!it.value().is_array())
                throw TypeError("\"visits\" holds a value that is not a list");
            for (const auto &m : it.value())
                minutes.append(json::truncateToInt(m, "visits"));
        }
        out.insert(json::toQString(it.key()), minutes);
    }
    return out;
}

OrderedMap<QString, HourMinutes> readAppHours(const Json *value)
{
    OrderedMap<QString, HourMinutes> out;
    if (!value)
        return out;
    if (!value->is_object())
        throw TypeError("\"appHours\" is not an object");
    for (auto app = value->begin(); app != value->end(); ++app) {
        if (!app.value().is_object())
            continue;
        HourMinutes hours;
        for (auto it = app.value().begin(); it != app.value().end(); ++it) {
            const auto hour = wire::parseWhole(json::toQString(it.key()));
            if (!hour || *hour < 0 || *hour > 23 || !it.value().is_number())
                continue;
            hours.insert(*hour, json::truncateToInt(it.value(), "appHours"));
        }
        out.insert(json::toQString(app.key()), hours);
    }
    return out;
}

TextSet readBrowsed(const Json *value)
{
    if (value && !value->is_array())
        throw TypeError("\"browsed\" is not a list");
    return wire::textSet(value);
}

std::array<int, 24> readHourMin(const Json *value)
{
    std::array<int, 24> out {};
    if (!value || !value->is_array() || value->size() != out.size())
        return out;
    for (size_t i = 0; i < out.size(); ++i)
        if ((*value)[i].is_number())
            out[i] = json::truncateToInt((*value)[i], "hourMin");
    return out;
}

Json visitsForUpload(const OrderedMap<QString, QList<int>> &visits, const TextSet &browsed)
{
    qsizetype total = 0;
    for (const auto &[domain, minutes] : visits)
        total += minutes.size();
    const bool everything = total <= MaxUploadedVisits || browsed.empty();
    Json out = Json::object();
    for (const auto &[domain, minutes] : visits) {
        if (!everything && !browsed.contains(siteKey(domain)))
            continue;
        Json list = Json::array();
        for (int m : minutes)
            list.push_back(m);
        out[json::toStd(domain)] = std::move(list);
    }
    return out;
}

Json appHoursJson(const OrderedMap<QString, HourMinutes> &appHours)
{
    Json out = Json::object();
    for (const auto &[app, hours] : appHours) {
        Json inner = Json::object();
        for (const auto &[hour, minutes] : hours)
            inner[std::to_string(hour)] = minutes;
        out[json::toStd(app)] = std::move(inner);
    }
    return out;
}

bool anyAboveZero(const std::array<int, 24> &hourMin)
{
    return std::any_of(hourMin.begin(), hourMin.end(), [](int m) { return m > 0; });
}

} // namespace

UsageDay UsageDay::fromJson(const QString &day, const Json &value)
{
    UsageDay u;
    u.day = day;
    if (!value.is_object())
        return u;
    u.totalMin = json::whole(value, "totalMin", 0);
    u.apps = json::intMap(json::member(value, "apps"));
    u.domains = json::intMap(json::member(value, "domains"));
    u.visits = readVisits(json::member(value, "visits"));
    u.appHours = readAppHours(json::member(value, "appHours"));
    u.browsed = readBrowsed(json::member(value, "browsed"));
    u.hourMin = readHourMin(json::member(value, "hourMin"));
    return u;
}

Json UsageDay::toJson() const
{
    Json out = Json::object();
    out["totalMin"] = totalMin;
    out["apps"] = json::intMap(apps);
    out["domains"] = json::intMap(domains);
    if (!visits.isEmpty())
        out["visits"] = visitsForUpload(visits, browsed);
    if (!appHours.isEmpty())
        out["appHours"] = appHoursJson(appHours);
    if (anyAboveZero(hourMin)) {
        Json hours = Json::array();
        for (int m : hourMin)
            hours.push_back(m);
        out["hourMin"] = std::move(hours);
    }
    if (!browsed.empty())
        out["browsed"] = json::sortedStrings(browsed);
    return out;
}

bool UsageDay::hasHours() const
{
    return anyAboveZero(hourMin) || !appHours.isEmpty();
}

QString dayKey(const QDateTime &dateTime)
{
    const QDate d = dateTime.date();
    const QString year = QStringLiteral("%1").arg(std::abs(d.year()), 4, 10, QLatin1Char('0'));
    return (d.year() < 0 ? QStringLiteral("-") : QString()) + year
        + QStringLiteral("-%1-%2").arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString formatMinutes(int minutes)
{
    if (minutes < 60)
        return ct(QStringLiteral("min"), { { QStringLiteral("n"), minutes } });
    const int hours = minutes / 60;
    const int rest = minutes % 60;
    if (rest == 0)
        return ct(QStringLiteral("hour"), { { QStringLiteral("h"), hours } });
    return ct(QStringLiteral("hourMin"), { { QStringLiteral("h"), hours }, { QStringLiteral("m"), rest } });
}

std::optional<QString> normalizeYoutubeChannel(const QString &input)
{
    static const QRegularExpression link(QStringLiteral("^(?:https?://)?(?:www\\.|m\\.)?%1/(.+)$")
                                             .arg(QRegularExpression::escape(QString::fromUtf8(config::youtubeHost))),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression separators(QStringLiteral("[/?#]"));
    static const QRegularExpression channelId(QStringLiteral("^UC[A-Za-z0-9_-]{22}\\z"));
    static const QRegularExpression handle(QStringLiteral("^@[A-Za-z0-9._-]{2,100}\\z"));

    QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;

    if (const auto m = link.match(text); m.hasMatch()) {
        const QStringList pieces = m.captured(1).split(separators);
        const QString &first = pieces[0];
        if (first.startsWith(QLatin1Char('@'))) {
            text = first;
        } else if (first == QLatin1String("channel") || first == QLatin1String("c") || first == QLatin1String("user")) {
            if (pieces.size() < 2 || pieces[1].isEmpty())
                return std::nullopt;
            if (first == QLatin1String("channel"))
                return pieces[1];
            return first + QLatin1Char('/') + pieces[1].toLower();
        } else {
            return std::nullopt;
        }
    }

    if (channelId.match(text).hasMatch())
        return text;
    if (!text.startsWith(QLatin1Char('@')))
        text.prepend(QLatin1Char('@'));
    if (handle.match(text).hasMatch())
        return text.toLower();
    return std::nullopt;
}

bool looksLikeSystemComponent(const QString &name, const QString &process)
{
    static const QRegularExpression namePattern(
        QStringLiteral(R"(redistributable|\bruntime\b|\.net (core|framework|desktop)|asp\.net|windows server hosting|)"
                       R"(hosting bundle|\bsdk\b|targeting pack|shared framework|chipset|)"
                       R"((audio|graphics|display|usb|bluetooth|printer|network|wi-?fi|lan|realtek|intel|nvidia|amd|)"
                       R"(synaptics)\b.*\bdrivers?\b|drivers? (package|software|update)|update for|security update|)"
                       R"(hotfix|\(kb\d+\)|webview2|directx|vcredist|microsoft (edge )?update|java\(tm\) update|)"
                       R"(\bvisual c\+\+)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression processPattern(
        QStringLiteral(R"(^(vc_?redist.*|dotnet.*|windowsdesktop-runtime.*|aspnetcore.*|ndp\d+.*|msiexec|setup|)"
                       R"(unins\d*|uninstall.*|installer|install|dxsetup|microsoftedgeupdate|googleupdate|updater|)"
                       R"(update)\.exe$)"),
        QRegularExpression::CaseInsensitiveOption);
    return namePattern.match(name).hasMatch() || processPattern.match(process.trimmed()).hasMatch();
}

} // namespace hvt
