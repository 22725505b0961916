#pragma once

// Shared vocabulary of the child-device records: the enumerations that travel
// as their value names, the last command sent to a device, and the readers
// that every record of the device document uses for instants and window maps.

#include "instant.h"
#include "json_support.h"

#include <QList>

#include <optional>

class QDebug;

namespace hvt {

struct AppWindow; // policy_parts.h

enum class DevicePlatform { windows, android, ios, macos, samsungTv };
// The computers: their rules, passwords and remote control differ from phones'.
constexpr bool isDesktop(DevicePlatform platform)
{
    return platform == DevicePlatform::windows || platform == DevicePlatform::macos;
}
enum class DeviceCommandType { shutdown, restart, signOut, closeApp, powerOn };
enum class ScheduleAction { lock, noInternet, noGames };
enum class WebFilterLevel { light, moderate, strict, custom };

// Wire names ("samsungTv"); the debug text adds the enumeration ("DevicePlatform.samsungTv").
const char *wireName(DevicePlatform value);
const char *wireName(DeviceCommandType value);
const char *wireName(ScheduleAction value);
const char *wireName(WebFilterLevel value);
QString debugText(DevicePlatform value);
QString debugText(DeviceCommandType value);
QString debugText(ScheduleAction value);
QString debugText(WebFilterLevel value);
QDebug operator<<(QDebug debug, DevicePlatform value);
QDebug operator<<(QDebug debug, DeviceCommandType value);
QDebug operator<<(QDebug debug, ScheduleAction value);
QDebug operator<<(QDebug debug, WebFilterLevel value);

// The value whose wire name equals the text exactly; the enumeration's fallback
// (windows, signOut, lock, moderate) for anything else, non-texts and null included.
template <class E> E enumFromJson(const Json *value);
template <class E> E enumFromName(const QString &name);
template <> DevicePlatform enumFromJson<DevicePlatform>(const Json *value);
template <> DeviceCommandType enumFromJson<DeviceCommandType>(const Json *value);
template <> ScheduleAction enumFromJson<ScheduleAction>(const Json *value);
template <> WebFilterLevel enumFromJson<WebFilterLevel>(const Json *value);

// Time-of-day windows by app or site; the key order is the peer's.
using WindowMap = OrderedMap<QString, QList<AppWindow>>;

// The last command sent to a device, as the server reports it.
struct DeviceCommand {
    QString id;
    DeviceCommandType type = DeviceCommandType::signOut;
    Instant createdAt; // the epoch when missing or unreadable
    std::optional<QString> target;

    static DeviceCommand fromJson(const Json &value);
    Json toJson() const;

    bool operator==(const DeviceCommand &) const = default;
};

// Readers and writers shared by the device records.
namespace wire {

// The member `key` of `object`, or a JSON null when it is missing: nested
// records read null as their default.
const Json &field(const Json &object, const char *key);

// An ISO 8601 text; missing, null or unparsable gives no value, a non-text is a TypeError.
std::optional<Instant> optInstant(const Json &object, const char *key);
Instant instantOr(const Json &object, const char *key, const Instant &fallback);
Json instantOrNull(const std::optional<Instant> &instant);

// Every element that is an object, read by `read`; others are skipped. A value
// that is present but not a list is a TypeError.
template <class T, class Read> QList<T> recordList(const Json &object, const char *key, Read read)
{
    QList<T> out;
    const Json *v = json::member(object, key);
    if (!v)
        return out;
    if (!v->is_array())
        throw TypeError(std::string("\"") + key + "\" is not a list");
    for (const auto &e : *v)
        if (e.is_object())
            out.append(read(e));
    return out;
}

template <class T> Json recordsToJson(const QList<T> &records)
{
    Json out = Json::array();
    for (const auto &r : records)
        out.push_back(r.toJson());
    return out;
}

// A list of texts in text form, as a sorted set.
TextSet textSet(const Json *value);

// Per entry: a non-list value is skipped; a window whose times do not parse is
// dropped alone; any other fault (a day that is not a number) fails the read.
// Entries left without windows are dropped.
WindowMap readWindowMap(const Json *value);
Json windowMapToJson(const WindowMap &map);

// "12", "+5", "-3": decimal digits with an optional sign, within int.
std::optional<int> parseWhole(const QString &text);

} // namespace wire

} // namespace hvt
