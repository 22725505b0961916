#include "net/family_records.h"
#include "net/ops_support.h"

#include "clock.h"

#include <cmath>
#include <limits>

namespace hvt {

namespace {

using json::fail;
using json::isTrue;
using json::requiredText;
using json::requireObject;
using ops::lenientInstant;

// Whole numbers that may pass the int range (chat ids, file sizes).
qint64 truncateToLong(const Json &number, const char *key)
{
    if (number.is_number_integer())
        return number.get<qint64>();
    if (number.is_number_unsigned()) {
        const auto u = number.get<quint64>();
        if (u > quint64(std::numeric_limits<qint64>::max()))
            fail(key, "a number in range");
        return qint64(u);
    }
    if (number.is_number_float()) {
        const double t = std::trunc(number.get<double>());
        if (!(t >= -9.2e18 && t <= 9.2e18))
            fail(key, "a number in range");
        return qint64(t);
    }
    fail(key, "a number");
}

Instant localOr(const std::optional<Instant> &value, const Instant &fallback)
{
    return value.value_or(fallback).toLocalInstant();
}

bool textIs(const Json &object, const char *key, const char *expected)
{
    const Json *v = json::member(object, key);
    return v && v->is_string() && v->get_ref<const std::string &>() == expected;
}

QStringList uniqueTexts(const Json &object, const char *key)
{
    const Json *v = json::member(object, key);
    if (!v)
        return {};
    if (!v->is_array())
        fail(key, "a list");
    QStringList out;
    for (const auto &e : *v) {
        const QString t = json::textForm(e);
        if (!out.contains(t))
            out.append(t);
    }
    return out;
}

Instant readingTime()
{
    return Clock::system().now();
}

} // namespace

Perms permsFrom(const Json *value)
{
    if (!value || !value->is_array())
        return std::nullopt;
    TextSet out;
    for (const auto &e : *value)
        out.insert(json::textForm(e));
    return out;
}

MemberRole memberRoleFrom(const Json *value)
{
    if (value && value->is_string()) {
        const auto &s = value->get_ref<const std::string &>();
        if (s == "view")
            return MemberRole::view;
        if (s == "full")
            return MemberRole::full;
    }
    return MemberRole::owner;
}

MemberRole sharedRoleFrom(const Json *value)
{
    return value && value->is_string() && value->get_ref<const std::string &>() == "view" ? MemberRole::view
                                                                                          : MemberRole::full;
}

const char *roleWireName(MemberRole role)
{
    return role == MemberRole::view ? "view" : "full";
}

std::optional<MemberScope> MemberScope::fromJson(const Json &value)
{
    if (!value.is_object())
        return std::nullopt;
    return MemberScope { uniqueTexts(value, "children"), uniqueTexts(value, "devices") };
}

Json MemberScope::toJson() const
{
    return Json { { "children", json::strings(children) }, { "devices", json::strings(devices) } };
}

QString MemberScope::childKey(const QString &name)
{
    return name.trimmed().toLower();
}

SharedFamily SharedFamily::fromJson(const Json &object)
{
    requireObject(object, "shared family");
    SharedFamily f;
    f.familyId = requiredText(object, "familyId");
    f.role = sharedRoleFrom(json::member(object, "role"));
    f.ownerEmail = json::optText(object, "ownerEmail");
    f.ownerName = json::optText(object, "ownerName");
    f.perms = permsFrom(json::member(object, "perms"));
    if (const Json *scope = json::member(object, "scope"))
        MemberScope::fromJson(*scope); // read for its errors only; not kept
    return f;
}

QString SharedFamily::ownerLabel() const
{
    if (ownerName && !ownerName->isEmpty())
        return *ownerName;
    return ownerEmail.value_or(QString());
}

FamilyMember FamilyMember::fromJson(const Json &object)
{
    requireObject(object, "member");
    FamilyMember m;
    m.uid = requiredText(object, "uid");
    m.email = json::optText(object, "email");
    m.name = json::optText(object, "name");
    m.role = memberRoleFrom(json::member(object, "role"));
    m.me = isTrue(object, "me");
    if (const Json *scope = json::member(object, "scope"))
        m.scope = MemberScope::fromJson(*scope);
    m.perms = permsFrom(json::member(object, "perms"));
    return m;
}

std::optional<QString> FamilyMember::label() const
{
    if (name && !name->isEmpty())
        return name;
    return email;
}

FamilyInvitation FamilyInvitation::fromJson(const Json &object)
{
    requireObject(object, "invitation");
    FamilyInvitation i;
    i.id = requiredText(object, "id");
    i.role = sharedRoleFrom(json::member(object, "role"));
    i.email = json::optText(object, "email");
    i.name = json::optText(object, "name");
    i.fromEmail = json::optText(object, "fromEmail");
    i.fromName = json::optText(object, "fromName");
    if (const Json *scope = json::member(object, "scope"))
        i.scope = MemberScope::fromJson(*scope);
    i.partial = isTrue(object, "partial");
    return i;
}

QString FamilyInvitation::from() const
{
    if (fromName && !fromName->isEmpty())
        return fromEmail ? QStringLiteral("%1 (%2)").arg(*fromName, *fromEmail) : *fromName;
    return fromEmail.value_or(QStringLiteral("?"));
}

PendingRequest PendingRequest::fromJson(const Json &object, const Instant &now)
{
    requireObject(object, "request");
    PendingRequest r;
    r.id = requiredText(object, "id");
    r.deviceId = requiredText(object, "device_id");
    const Json *minutes = json::member(object, "minutes");
    if (!minutes)
        fail("minutes", "a number");
    r.minutes = json::truncateToInt(*minutes, "minutes");
    r.message = json::text(object, "message");
    r.createdAt = lenientInstant(object, "created_at").value_or(now);
    r.kind = json::text(object, "kind", QStringLiteral("time"));
    return r;
}

PendingRequest PendingRequest::fromJson(const Json &object)
{
    return fromJson(object, readingTime());
}

ChatMessage ChatMessage::fromJson(const Json &object, const Instant &now)
{
    requireObject(object, "chat message");
    ChatMessage m;
    const Json *id = json::member(object, "id");
    if (!id)
        fail("id", "a number");
    m.id = truncateToLong(*id, "id");
    m.deviceId = json::text(object, "deviceId");
    m.fromChild = textIs(object, "from", "child");
    m.by = json::optText(object, "by");
    m.text = json::text(object, "text");
    m.at = localOr(lenientInstant(object, "at"), now);
    return m;
}

ChatMessage ChatMessage::fromJson(const Json &object)
{
    return fromJson(object, readingTime());
}

SmartTv SmartTv::fromJson(const Json &object)
{
    requireObject(object, "smart TV");
    SmartTv tv;
    tv.id = requiredText(object, "id");
    tv.label = json::text(object, "label", QStringLiteral("TV"));
    tv.model = json::optText(object, "model");
    tv.deviceId = json::optText(object, "deviceId");
    return tv;
}

RemoteFileLog RemoteFileLog::fromJson(const Json &object)
{
    requireObject(object, "file log");
    RemoteFileLog f;
    f.upload = !textIs(object, "dir", "toParent");
    f.name = json::text(object, "name");
    if (const Json *size = json::member(object, "size"))
        f.size = truncateToLong(*size, "size");
    return f;
}

RemoteSessionLog RemoteSessionLog::fromJson(const Json &object)
{
    requireObject(object, "session log");
    requiredText(object, "id");
    RemoteSessionLog s;
    const auto parentName = json::optText(object, "parentName");
    const auto parentEmail = json::optText(object, "parentEmail");
    s.parent = parentName ? parentName : parentEmail;
    const auto started = Instant::parse(requiredText(object, "startedAt"));
    if (!started)
        throw FormatError("\"startedAt\" is not an instant");
    s.startedAt = started->toLocalInstant();
    if (const auto at = lenientInstant(object, "connectedAt"))
        s.connectedAt = at->toLocalInstant();
    if (const auto at = lenientInstant(object, "endedAt"))
        s.endedAt = at->toLocalInstant();
    s.kind = json::text(object, "kind", QStringLiteral("control"));
    if (const Json *files = json::member(object, "files")) {
        if (!files->is_array())
            fail("files", "a list");
        for (const auto &f : *files)
            s.files.append(RemoteFileLog::fromJson(f));
    }
    return s;
}

} // namespace hvt
