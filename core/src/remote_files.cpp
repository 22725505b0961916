#include "remote_files.h"

#include "i18n.h"

#include <algorithm>
#include <cmath>

namespace hvt {

namespace {

qint64 truncateToInt64(const Json &number, const char *what)
{
    if (number.is_number_integer() && !number.is_number_unsigned())
        return number.get<qint64>();
    if (number.is_number_unsigned()) {
        if (number.get<quint64>() > quint64(std::numeric_limits<qint64>::max()))
            throw TypeError(std::string("\"") + what + "\" is not a number in range");
        return qint64(number.get<quint64>());
    }
    if (number.is_number_float()) {
        const double t = std::trunc(number.get<double>());
        // 2^63 itself is out of range; checked before converting, which would be undefined.
        if (!(t >= -9.2233720368547758e18 && t < 9.2233720368547758e18))
            throw TypeError(std::string("\"") + what + "\" is not a number in range");
        return qint64(t);
    }
    throw TypeError(std::string("\"") + what + "\" is not a number");
}

QString filesTextOf(const Json &map, const char *key)
{
    const Json *v = json::member(map, key);
    return v ? json::textForm(*v) : QString();
}

std::optional<Instant> modifiedOf(const Json &map)
{
    const Json *v = json::member(map, "m");
    if (!v || !v->is_number())
        return std::nullopt;
    const double ms = v->is_number_float() ? std::trunc(v->get<double>()) : double(truncateToInt64(*v, "m"));
    // Beyond the years an instant holds, a peer's number fails the read like a wrong type.
    if (!(ms >= double(Instant::MinMsecs) && ms <= double(Instant::MaxMsecs)))
        throw TypeError("\"m\" is not a number in range");
    return Instant::fromMsecsSinceEpoch(qint64(ms), Qt::UTC);
}

int compareNames(const FsEntry &a, const FsEntry &b)
{
    return QString::compare(a.name().toLower(), b.name().toLower());
}

bool before(const FsEntry &a, const FsEntry &b, FsSort sort)
{
    if (a.isDir() != b.isDir())
        return a.isDir();
    switch (sort) {
    case FsSort::Name:
        break;
    case FsSort::Newest: {
        const qint64 ta = a.modified() ? a.modified()->msecsSinceEpoch() : 0;
        const qint64 tb = b.modified() ? b.modified()->msecsSinceEpoch() : 0;
        if (ta != tb)
            return ta > tb;
        break;
    }
    case FsSort::Largest:
        if (!a.isDir() && a.size() != b.size())
            return a.size() > b.size();
        break;
    }
    return compareNames(a, b) < 0;
}

} // namespace

FsEntry FsEntry::fromJson(const Json &map)
{
    FsEntry e;
    e.m_name = filesTextOf(map, "n");
    e.m_path = filesTextOf(map, "p");
    const Json *d = json::member(map, "d");
    e.m_isDir = d && d->is_boolean() && d->get<bool>();
    if (const Json *s = json::member(map, "s"))
        e.m_size = truncateToInt64(*s, "s");
    e.m_modified = modifiedOf(map);
    return e;
}

Json FsEntry::toJson() const
{
    Json j = Json::object();
    j["n"] = json::str(m_name);
    j["p"] = json::str(m_path);
    if (m_isDir)
        j["d"] = true;
    else
        j["s"] = m_size;
    if (m_modified)
        j["m"] = m_modified->msecsSinceEpoch();
    return j;
}

FsListing FsListing::fromJson(const Json &map)
{
    FsListing l;
    l.m_path = filesTextOf(map, "path");
    l.m_parent = json::optText(map, "parent");
    l.m_error = json::optText(map, "error");
    if (const Json *entries = json::member(map, "entries")) {
        if (!entries->is_array())
            throw TypeError("\"entries\" is not a list");
        for (const Json &e : *entries)
            if (e.is_object())
                l.m_entries.push_back(FsEntry::fromJson(e));
    }
    const Json *more = json::member(map, "more");
    l.m_more = more && more->is_boolean() && more->get<bool>();
    return l;
}

std::vector<FsEntry> sortEntries(const std::vector<FsEntry> &entries, FsSort sort)
{
    std::vector<FsEntry> out = entries;
    std::stable_sort(out.begin(), out.end(), [sort](const FsEntry &a, const FsEntry &b) { return before(a, b, sort); });
    return out;
}

QString formatBytes(qint64 count)
{
    // The units are the core language's ("Mo" in French); the number keeps its
    // one form in every language.
    if (count < 1024)
        return QString::number(count) + QLatin1Char(' ') + ct(QStringLiteral("unit.B"));
    static const char *const units[] = { "unit.KB", "unit.MB", "unit.GB", "unit.TB" };
    double value = double(count) / 1024.0;
    int unit = 0;
    while (value >= 1024.0 && unit < 3) {
        value /= 1024.0;
        ++unit;
    }
    QString number;
    if (value >= 100.0 || unit == 0)
        number = QString::number(qint64(std::round(value)));
    else
        number = QString::number(value, 'f', 1).replace(QLatin1Char('.'), QLatin1Char(','));
    return number + QLatin1Char(' ') + ct(QLatin1String(units[unit]));
}

} // namespace hvt
