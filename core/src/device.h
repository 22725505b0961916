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
    // The key of the first part a whole device record must have ("name",
    // "childName", "platform" as texts, "policy" and "status" as objects) that
    // `value` lacks; none when it has them all. A record without one of them
    // would read as defaults (the default rules, above all) that are not the
    // server's: the live channel drops such a record.
    static const char *missingPart(const Json &value);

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
