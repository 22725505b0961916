#pragma once

// The plain records the family store exchanges with the server beside the
// device models: members and their scope, shared families, invitations, the
// children's requests, chat, smart TVs, the remote-session log, and the small
// results of single operations. Their keys are required or optional with a
// stated default; a required key that is missing or a key of the wrong type
// fails the read with TypeError.

#include "instant.h"
#include "json_support.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace hvt {

enum class MemberRole { owner, full, view };

// The family's link to the TV cloud (SmartThings), as the family document says it.
struct SmartThingsLink {
    bool linked = false;
    bool lost = false;
    bool operator==(const SmartThingsLink &) const = default;
};

// A permission value: none grants every feature; a set grants exactly its keys.
using Perms = std::optional<TextSet>;

// A list gives the set of its entries in text form; anything else gives none.
Perms permsFrom(const Json *value);

// "view" gives view, "full" gives full, anything else (absent included) owner.
MemberRole memberRoleFrom(const Json *value);
// "view" gives view, anything else full: how shared families and invitations read it.
MemberRole sharedRoleFrom(const Json *value);
// What the invite and set-role operations send: "view" or "full".
const char *roleWireName(MemberRole role);

struct MemberScope {
    QStringList children; // child keys, insertion order, no repeats
    QStringList devices;

    // Not an object gives none (every child and device); "children" or
    // "devices" present but not a list fails the read.
    static std::optional<MemberScope> fromJson(const Json &value);
    Json toJson() const;
    bool isEmpty() const { return children.isEmpty() && devices.isEmpty(); }
    static QString childKey(const QString &name);

    bool operator==(const MemberScope &) const = default;
};

struct SharedFamily {
    QString familyId;
    MemberRole role = MemberRole::full;
    std::optional<QString> ownerEmail;
    std::optional<QString> ownerName;
    Perms perms;

    static SharedFamily fromJson(const Json &object);
    QString ownerLabel() const;

    bool operator==(const SharedFamily &) const = default;
};

struct FamilyMember {
    QString uid;
    std::optional<QString> email;
    std::optional<QString> name;
    MemberRole role = MemberRole::owner;
    bool me = false;
    std::optional<MemberScope> scope;
    Perms perms;

    static FamilyMember fromJson(const Json &object);
    std::optional<QString> label() const;

    bool operator==(const FamilyMember &) const = default;
};

struct FamilyInvitation {
    QString id;
    MemberRole role = MemberRole::full;
    std::optional<QString> email;
    std::optional<QString> name;
    std::optional<QString> fromEmail;
    std::optional<QString> fromName;
    std::optional<MemberScope> scope;
    bool partial = false;

    static FamilyInvitation fromJson(const Json &object);
    QString from() const;

    bool operator==(const FamilyInvitation &) const = default;
};

struct PendingRequest {
    QString id;
    QString deviceId;
    int minutes = 0;
    QString message;
    Instant createdAt;
    QString kind = QStringLiteral("time");

    // `now` stands in for an absent or unparsable "created_at".
    static PendingRequest fromJson(const Json &object, const Instant &now);
    static PendingRequest fromJson(const Json &object);
    bool isInternet() const { return kind == QLatin1String("internet"); }

    bool operator==(const PendingRequest &) const = default;
};

struct ChatMessage {
    qint64 id = 0;
    QString deviceId;
    bool fromChild = false;
    std::optional<QString> by;
    QString text;
    Instant at; // local

    static ChatMessage fromJson(const Json &object, const Instant &now);
    static ChatMessage fromJson(const Json &object);

    bool operator==(const ChatMessage &) const = default;
};

struct SmartTv {
    QString id;
    QString label = QStringLiteral("TV");
    std::optional<QString> model;
    std::optional<QString> deviceId;

    static SmartTv fromJson(const Json &object);

    bool operator==(const SmartTv &) const = default;
};

struct RemoteFileLog {
    bool upload = true; // false when the file came from the child
    QString name;
    qint64 size = 0;

    static RemoteFileLog fromJson(const Json &object);

    bool operator==(const RemoteFileLog &) const = default;
};

struct RemoteSessionLog {
    std::optional<QString> parent;
    Instant startedAt; // local
    std::optional<Instant> connectedAt; // none: never connected
    std::optional<Instant> endedAt; // none: still running
    QString kind = QStringLiteral("control");
    QList<RemoteFileLog> files;

    static RemoteSessionLog fromJson(const Json &object);

    bool operator==(const RemoteSessionLog &) const = default;
};

// Results of single operations, built by the operation from its reply.
struct ScreenshotRef {
    qint64 id = 0;
    Instant takenAt; // local
};

struct PairingCode {
    QString code;
    Instant expiresAt; // local
};

struct InviteCode {
    QString code;
    Instant expiresAt;
    bool hasAccount = false;
};

struct UninstallCode {
    QString code;
    Instant validUntil; // local
};

} // namespace hvt
