#include "app_update.h"

#include "build_config.h"

#include <QRegularExpression>
#include <QUrlQuery>

#include <algorithm>

namespace hvt {

QList<qint64> versionParts(const QString &text)
{
    static const QRegularExpression dotted(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
    QString core = text.trimmed();
    // White space as trimmed() knows it, not ASCII alone: a no-break space after
    // the number cuts like a plain one.
    const auto stop = std::find_if(core.cbegin(), core.cend(),
        [](QChar c) { return c.isSpace() || c == QLatin1Char('+') || c == QLatin1Char('-'); });
    core.truncate(stop - core.cbegin());
    if (!dotted.match(core).hasMatch())
        return {};
    QList<qint64> parts;
    for (const QString &group : core.split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 n = group.toLongLong(&ok);
        if (!ok)
            return {}; // too large for 64 bits
        parts.append(n);
    }
    return parts;
}

bool isReleaseVersion(const QString &text)
{
    const auto parts = versionParts(text);
    return std::any_of(parts.cbegin(), parts.cend(), [](qint64 p) { return p > 0; });
}

qint64 compareVersions(const QString &a, const QString &b)
{
    const auto pa = versionParts(a);
    const auto pb = versionParts(b);
    for (qsizetype i = 0; i < std::max(pa.size(), pb.size()); ++i) {
        const qint64 x = i < pa.size() ? pa[i] : 0;
        const qint64 y = i < pb.size() ? pb[i] : 0;
        if (x != y)
            return x - y; // both non-negative, so this cannot overflow
    }
    if (pa.isEmpty() == pb.isEmpty())
        return 0;
    return pa.isEmpty() ? -1 : 1;
}

QString displayVersion(const QString &version, const QString &build)
{
    const QString b = build.trimmed();
    if (b.isEmpty() || b == QLatin1String("0") || b == version)
        return version;
    return version + QStringLiteral(" (") + b + QLatin1Char(')');
}

const QStringList &downloadHosts()
{
    static const QStringList hosts = [] {
        QStringList out;
        for (const char *h : config::downloadHosts)
            out.append(QString::fromUtf8(h).toLower());
        return out;
    }();
    return hosts;
}

std::optional<UpdateInfo> UpdateInfo::tryParse(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    const auto version = value.find("version");
    const auto url = value.find("url");
    if (version == value.end() || !version->is_string() || url == value.end() || !url->is_string())
        return std::nullopt;
    const QString v = json::toQString(version->get_ref<const std::string &>());
    if (!isReleaseVersion(v))
        return std::nullopt;
    const QUrl address(json::toQString(url->get_ref<const std::string &>()), QUrl::StrictMode);
    // Packages come only from the service's own hosts over https.
    if (!address.isValid() || address.scheme() != QLatin1String("https")
        || !downloadHosts().contains(address.host().toLower()))
        return std::nullopt;
    return UpdateInfo { v };
}

UpdateManifest UpdateManifest::parse(const QString &text)
{
    QString body = text;
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    UpdateManifest manifest;
    try {
        const Json doc = json::parse(body.toUtf8());
        if (!doc.is_object())
            return {};
        for (const auto &[key, value] : doc.items())
            if (auto info = UpdateInfo::tryParse(value))
                manifest.entries.insert(json::toQString(key), *info);
    } catch (const std::exception &) {
        return {};
    }
    return manifest;
}

std::optional<UpdateInfo> UpdateManifest::newerThan(const QString &key, const QString &current) const
{
    const UpdateInfo *entry = entries.find(key);
    if (!entry || !isReleaseVersion(current) || compareVersions(entry->version, current) <= 0)
        return std::nullopt;
    return *entry;
}

QUrl freshManifestUri(const QDateTime &now)
{
    QUrl url(QString::fromUtf8(config::updateManifestUrl));
    QUrlQuery query(url);
    query.removeAllQueryItems(QStringLiteral("t"));
    query.addQueryItem(QStringLiteral("t"), QString::number(now.toSecsSinceEpoch() / 60));
    url.setQuery(query);
    return url;
}

} // namespace hvt
