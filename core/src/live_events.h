#pragma once

// The live channel's messages as typed events. A text from a socket is read
// here, within the service limits, into one event whose required parts are
// present and of the right kind; the family store then only applies it. The
// records a message carries stay JSON objects (their readers live with the
// store), but an event never holds a part that is missing or of another kind.

#include "json_support.h"

#include <QString>

#include <optional>
#include <variant>

namespace hvt::live_event {

// "pong", a message without a type or one of a type this app does not know:
// nothing to do.
struct Ignored { };
// "status": a device's live status; `status` is an object.
struct Status {
    QString deviceId;
    Json status;
};
// "device": a device record with its id; any other part may be missing.
struct Device {
    QString deviceId;
    Json record;
};
// "removed": the device is gone from the family.
struct Removed {
    QString deviceId;
};
// "location": a device's position; `location` is an object.
struct Location {
    QString deviceId;
    Json location;
};
// "smartThings": the TV link's state; none when the message carries none.
struct SmartThings {
    std::optional<Json> link;
};
// "rc" and "rcLog": a real-time session's relay message, whole.
struct Remote {
    Json message;
    std::optional<QString> op;
    std::optional<QString> sid;
};
// "shots": new screenshots of a device.
struct Shots {
    QString deviceId;
};
// "dial": a child's call, whole; it names its device.
struct Dial {
    Json message;
};
// "gchat", "groups" and "gcall": the family groups' messages, whole.
struct Group {
    Json message;
};
// "chat": one chat message; `message` is an object.
struct Chat {
    Json message;
};
// "members" and "scope": the members or a member's reach changed.
struct Members { };
// "invitation": the invitations addressed to the user changed.
struct Invitation { };
// "request": a child's new request; `request` is an object.
struct Request {
    Json request;
};

} // namespace hvt::live_event

namespace hvt {

using LiveEvent = std::variant<live_event::Ignored, live_event::Status, live_event::Device, live_event::Removed,
    live_event::Location, live_event::SmartThings, live_event::Remote, live_event::Shots, live_event::Dial,
    live_event::Group, live_event::Chat, live_event::Members, live_event::Invitation, live_event::Request>;

// Reads one live text. Throws TooLargeError past limits::liveMessageBytes or
// the service limits of a document, FormatError when it is no JSON, and
// TypeError when it is no object or a part its type requires is missing or of
// another kind. A type's optional part that is missing makes it Ignored (a
// "status" or "removed" without a device id, say).
LiveEvent decodeLiveEvent(const QString &text);

// What the head of a live text says before the text is read: the device a
// "status" is about, when that status lists the installed apps (so a newer
// one replaces all of an older one). Only the first `liveHeadChars`
// characters are looked at, and only plain members: a key or value with an
// escape, a repeated "t" or "deviceId", or a head that ends first gives
// nothing. Nothing here is trusted: the text is read whole all the same and
// must then read as its head said.
constexpr qsizetype liveHeadChars = 64 * 1024;
std::optional<QString> statusWithAppsHead(QStringView text);

} // namespace hvt
