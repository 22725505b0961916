#pragma once

// One child device as the parent sees it. The server sends it inside the family
// document and in live device messages; the program changes a device only
// through its policy and the device operations, so it has no writer.

#include "device_status.h"
#include "policy.h"

namespace hvt {

struct Device {
    QString id;
    QString name;
    QString childName; // devices are grouped by child under this name
    DevicePlatform platform = DevicePlatform::windows;
    Policy policy;
    DeviceStatus status;
    std::optional<DeviceCommand> command;
    std::optional<QString> familyId; // set only for a device of a family shared with the user
    bool viewOnly = false; // "access" is exactly "view"
    std::optional<QString> sharedBy;

    // `id` comes from the same object; the caller reads it. Fails when the
    // status or policy read fails or a scalar has the wrong type.
    static Device fromJson(const QString &id, const Json &value);
    // Whether the record carries its rules ("policy") or its status as an
    // object. One that does not reads as the default, which is not the
    // server's copy: the store keeps what it holds of a known device, and
    // builds no change on rules it never read.
    static bool carries(const Json &value, const char *part);

    // id, platform and command are always kept, whatever the edit changed.
    template <class Edit> [[nodiscard]] Device copyWith(Edit &&edit) const
    {
        Device copy = *this;
        edit(copy);
        copy.id = id;
        copy.platform = platform;
        copy.command = command;
        return copy;
    }

    // An iPhone counts as online for an hour after its last report, live
    // connection or not; every other device follows its status.
    bool isOnline(const Instant &now) const;
    // Online by the hour rule only, without a live connection.
    bool isQuietOnline(const Instant &now) const;

    bool operator==(const Device &) const = default;
};

} // namespace hvt
