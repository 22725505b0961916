#include "net/family_document.h"

#include "service_limits.h"

namespace hvt {

namespace {

using json::fail;
using json::isTrue;

const Json &requiredDocumentList(const Json &document, const char *key)
{
    const Json *v = json::member(document, key);
    if (!v || !v->is_array())
        fail(key, "a list");
    return *v;
}

QString documentEntryId(const Json &entry)
{
    const Json *id = json::member(entry, "id");
    if (!id || !id->is_string())
        fail("id", "a text");
    return json::toQString(id->get_ref<const std::string &>());
}

void readDevices(const Json &list, const Instant &now, FamilyDocument &out)
{
    if (qint64(list.size()) > limits::familyDevices)
        throw TooLargeError("the family has more devices than accepted");
    for (const auto &entry : list) {
        if (!entry.is_object())
            fail("devices", "a list of objects");
        const Json *location = json::member(entry, "location");
        if (location && location->is_object())
            out.locations.emplace_back(documentEntryId(entry),
                std::make_shared<const DeviceLocation>(DeviceLocation::fromJson(*location, now)));
    }
    std::vector<FamilyDocument::Entry> devices;
    devices.reserve(list.size());
    for (const auto &entry : list) {
        const QString id = documentEntryId(entry);
        devices.push_back({ Device::fromJson(id, entry), Device::carries(entry, "policy") });
    }
    out.devices = std::move(devices);
}

} // namespace

FamilyDocument readFamilyDocument(const Json &document, const Instant &now)
{
    FamilyDocument out;
    try {
        if (!document.is_object())
            fail("family", "an object");
        const Json *role = json::member(document, "role");
        if (role && !role->is_string())
            fail("role", "a text");
        out.role = memberRoleFrom(role);
        out.perms = permsFrom(json::member(document, "perms"));
        out.familyId = json::optText(document, "familyId");

        QList<SharedFamily> shared;
        if (const Json *list = json::member(document, "shared")) {
            if (!list->is_array())
                fail("shared", "a list");
            for (const auto &entry : *list)
                shared.append(SharedFamily::fromJson(entry));
        }
        out.shared = std::move(shared);
        out.mapTiles = json::optText(document, "mapTiles");
        out.smartThings = readSmartThings(json::member(document, "smartThings"));
        out.clearLocations = true; // even when the list turns out missing
        readDevices(requiredDocumentList(document, "devices"), now, out);
        out.pendingRequests = readPendingRequests(document, now);
    } catch (...) {
        out.failure = std::current_exception();
    }
    return out;
}

std::pair<SmartThingsLink, bool> readSmartThings(const Json *value)
{
    if (!value || !value->is_object())
        return { SmartThingsLink {}, false };
    return { SmartThingsLink { isTrue(*value, "linked"), isTrue(*value, "lost") }, isTrue(*value, "available") };
}

QList<PendingRequest> readPendingRequests(const Json &document, const Instant &now)
{
    QList<PendingRequest> requests;
    for (const auto &entry : requiredDocumentList(document, "pendingRequests"))
        requests.append(PendingRequest::fromJson(entry, now));
    return requests;
}

} // namespace hvt
