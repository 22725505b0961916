#include "models.h"

#include "policy_parts.h"

#include <QDebug>
#include <QRegularExpression>

namespace hvt {

namespace {

constexpr EnumNames<DevicePlatform, 5> platformNames { {
    { DevicePlatform::windows, "windows" },
    { DevicePlatform::android, "android" },
    { DevicePlatform::ios, "ios" },
    { DevicePlatform::macos, "macos" },
    { DevicePlatform::samsungTv, "samsungTv" },
} };

constexpr EnumNames<DeviceCommandType, 5> commandNames { {
    { DeviceCommandType::shutdown, "shutdown" },
    { DeviceCommandType::restart, "restart" },
    { DeviceCommandType::signOut, "signOut" },
    { DeviceCommandType::closeApp, "closeApp" },
    { DeviceCommandType::powerOn, "powerOn" },
} };

constexpr EnumNames<ScheduleAction, 3> actionNames { {
    { ScheduleAction::lock, "lock" },
    { ScheduleAction::noInternet, "noInternet" },
    { ScheduleAction::noGames, "noGames" },
} };

constexpr EnumNames<WebFilterLevel, 4> levelNames { {
    { WebFilterLevel::light, "light" },
    { WebFilterLevel::moderate, "moderate" },
    { WebFilterLevel::strict, "strict" },
    { WebFilterLevel::custom, "custom" },
} };

QString dotted(const char *enumeration, const char *value)
{
    return QLatin1String(enumeration) + QLatin1Char('.') + QLatin1String(value);
}

} // namespace

const char *wireName(DevicePlatform value)
{
    return platformNames.name(value);
}
const char *wireName(DeviceCommandType value)
{
    return commandNames.name(value);
}
const char *wireName(ScheduleAction value)
{
    return actionNames.name(value);
}
const char *wireName(WebFilterLevel value)
{
    return levelNames.name(value);
}

QString debugText(DevicePlatform value)
{
    return dotted("DevicePlatform", wireName(value));
}
QString debugText(DeviceCommandType value)
{
    return dotted("DeviceCommandType", wireName(value));
}
QString debugText(ScheduleAction value)
{
    return dotted("ScheduleAction", wireName(value));
}
QString debugText(WebFilterLevel value)
{
    return dotted("WebFilterLevel", wireName(value));
}

QDebug operator<<(QDebug debug, DevicePlatform value)
{
    return debug << qUtf8Printable(debugText(value));
}
QDebug operator<<(QDebug debug, DeviceCommandType value)
{
    return debug << qUtf8Printable(debugText(value));
}
QDebug operator<<(QDebug debug, ScheduleAction value)
{
    return debug << qUtf8Printable(debugText(value));
}
QDebug operator<<(QDebug debug, WebFilterLevel value)
{
    return debug << qUtf8Printable(debugText(value));
}

template <> DevicePlatform enumFromJson(const Json *value)
{
    return platformNames.read(value, DevicePlatform::windows);
}
template <> DeviceCommandType enumFromJson(const Json *value)
{
    return commandNames.read(value, DeviceCommandType::signOut);
}
template <> ScheduleAction enumFromJson(const Json *value)
{
    return actionNames.read(value, ScheduleAction::lock);
}
template <> WebFilterLevel enumFromJson(const Json *value)
{
    return levelNames.read(value, WebFilterLevel::moderate);
}

template <class E> E enumFromName(const QString &name)
{
    const Json text = json::str(name);
    return enumFromJson<E>(&text);
}
template DevicePlatform enumFromName(const QString &);
template DeviceCommandType enumFromName(const QString &);
template ScheduleAction enumFromName(const QString &);
template WebFilterLevel enumFromName(const QString &);

DeviceCommand DeviceCommand::fromJson(const Json &value)
{
    DeviceCommand c;
    if (!value.is_object())
        return c;
    c.id = json::text(value, "id");
    c.type = enumFromJson<DeviceCommandType>(json::member(value, "type"));
    c.createdAt = wire::instantOr(value, "createdAt", Instant::epoch());
    c.target = json::optText(value, "target");
    return c;
}

Json DeviceCommand::toJson() const
{
    Json out = Json::object();
    out["id"] = json::str(id);
    out["type"] = wireName(type);
    out["createdAt"] = json::str(createdAt.toIso());
    if (target)
        out["target"] = json::str(*target);
    return out;
}

namespace wire {

const Json &field(const Json &object, const char *key)
{
    static const Json null;
    const Json *v = json::member(object, key);
    return v ? *v : null;
}

std::optional<Instant> optInstant(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        throw TypeError(std::string("\"") + key + "\" is not a text");
    return Instant::parse(json::toQString(v->get_ref<const std::string &>()));
}

Instant instantOr(const Json &object, const char *key, const Instant &fallback)
{
    return optInstant(object, key).value_or(fallback);
}

Json instantOrNull(const std::optional<Instant> &instant)
{
    return instant ? json::str(instant->toIso()) : Json(nullptr);
}

TextSet textSet(const Json *value)
{
    const QStringList texts = json::strings(value);
    return TextSet(texts.begin(), texts.end());
}

WindowMap readWindowMap(const Json *value)
{
    WindowMap out;
    if (!value || !value->is_object())
        return out;
    for (auto it = value->begin(); it != value->end(); ++it) {
        if (!it.value().is_array())
            continue;
        QList<AppWindow> windows;
        for (const auto &e : it.value()) {
            if (!e.is_object())
                continue;
            try {
                windows.append(AppWindow::fromJson(e));
            } catch (const FormatError &) {
                // One window a newer editor wrote differently must not cost the others.
            }
        }
        if (!windows.isEmpty())
            out.insert(json::toQString(it.key()), windows);
    }
    return out;
}

Json windowMapToJson(const WindowMap &map)
{
    Json out = Json::object();
    for (const auto &[key, windows] : map)
        out[json::toStd(key)] = recordsToJson(windows);
    return out;
}

std::optional<int> parseWhole(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const int n = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return n;
}

} // namespace wire

} // namespace hvt
