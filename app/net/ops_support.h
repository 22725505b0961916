#pragma once

// Reading helpers shared by the family store's services: their replies have
// required keys, and a missing one or one of the wrong kind fails the read.

#include "instant.h"
#include "json_support.h"
#include "liveness.h"
#include "net/api.h"

#include <functional>

namespace hvt::ops {

using json::fail;
using json::isTrue;
using json::requiredText;
using json::requireList;
using json::requireObject;

// An instant that must parse; the result keeps the zone it was written in.
inline Instant strictInstant(const Json &object, const char *key)
{
    const auto parsed = Instant::parse(requiredText(object, key));
    if (!parsed)
        throw FormatError(std::string("\"") + key + "\" is not a time");
    return *parsed;
}

// An instant that may be missing or unreadable (then none).
inline std::optional<Instant> lenientInstant(const Json &object, const char *key)
{
    const auto text = json::optText(object, key);
    return text ? Instant::parse(*text) : std::nullopt;
}

inline QString devicePath(const QString &id, const char *tail = "")
{
    return QStringLiteral("/v1/devices/") + pathSegment(id) + QString::fromLatin1(tail);
}

// Every entry of a required list of objects, read in order.
template <class T> QList<T> readObjects(const Json &reply, const char *what, const std::function<T(const Json &)> &read)
{
    QList<T> out;
    for (const auto &entry : requireList(reply, what))
        out.append(read(requireObject(entry, what)));
    return out;
}

// JSON bodies and queries made outside the coroutines: GCC 12 cannot keep the
// array behind a braced list that appears in an awaited expression.
inline void addEntries(Json &) { }
template <class... Rest> void addEntries(Json &object, const char *key, Json value, Rest &&...rest)
{
    object[key] = std::move(value);
    addEntries(object, std::forward<Rest>(rest)...);
}
template <class... Entries> Json body(Entries &&...entries)
{
    Json object = Json::object();
    addEntries(object, std::forward<Entries>(entries)...);
    return object;
}

inline void addItems(Query &) { }
template <class... Rest> void addItems(Query &query, const char *key, QString value, Rest &&...rest)
{
    query.append({ QString::fromLatin1(key), std::move(value) });
    addItems(query, std::forward<Rest>(rest)...);
}
template <class... Items> Query query(Items &&...items)
{
    Query q;
    addItems(q, std::forward<Items>(items)...);
    return q;
}

} // namespace hvt::ops
