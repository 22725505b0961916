#include "device.h"

namespace hvt {

namespace {

constexpr int IosOnlineMinutes = 60;

} // namespace

Device Device::fromJson(const QString &id, const Json &value)
{
    Device d;
    d.id = id;
    if (!value.is_object())
        return d;
    d.name = json::text(value, "name");
    d.childName = json::text(value, "childName");
    d.platform = enumFromJson<DevicePlatform>(json::member(value, "platform"));
    d.policy = Policy::fromJson(wire::field(value, "policy"));
    d.status = DeviceStatus::fromJson(wire::field(value, "status"));
    if (const Json *command = json::member(value, "command"); command && command->is_object())
        d.command = DeviceCommand::fromJson(*command);
    d.familyId = json::optText(value, "familyId");
    const Json *access = json::member(value, "access");
    d.viewOnly = access && access->is_string() && access->get_ref<const std::string &>() == "view";
    d.sharedBy = json::optText(value, "sharedBy");
    return d;
}

bool Device::carries(const Json &value, const char *part)
{
    const Json *v = json::member(value, part);
    return v && v->is_object();
}

bool Device::isOnline(const Instant &now) const
{
    if (platform != DevicePlatform::ios)
        return status.isOnline(now);
    return status.lastSeen && status.lastSeen->minutesTo(now) < IosOnlineMinutes;
}

bool Device::isQuietOnline(const Instant &now) const
{
    return isOnline(now) && !status.isOnline(now);
}

} // namespace hvt
