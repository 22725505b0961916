#pragma once

// The family document (GET /v1/family) read into records, away from the
// store: a family of many devices is read off the UI thread, and the store
// then takes what was read in one short step.
//
// The fields are read in the document's order and a read that fails stops
// there, so the store takes exactly the fields read before the failure (a
// partly read document updates what it read, as it always did).

#include "device.h"
#include "net/device_location.h"
#include "net/family_records.h"

#include <QList>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace hvt {

struct FamilyDocument {
    struct Entry {
        Device device;
        // The entry carried its rules; without them the device shows the
        // default rules, which are not the server's and must never be sent.
        bool policyRead = false;
    };

    std::optional<MemberRole> role;
    std::optional<Perms> perms;
    std::optional<std::optional<QString>> familyId;
    std::optional<QList<SharedFamily>> shared;
    std::optional<std::optional<QString>> mapTiles;
    // The SmartThings link and whether the service offers it.
    std::optional<std::pair<SmartThingsLink, bool>> smartThings;
    // The positions are cleared once the document gets that far, and then
    // taken as they are read, even when the device list fails further on.
    bool clearLocations = false;
    std::vector<std::pair<QString, LocationRef>> locations;
    std::optional<std::vector<Entry>> devices;
    std::optional<QList<PendingRequest>> pendingRequests;
    // Why the read stopped; none when the whole document was read.
    std::exception_ptr failure;
};

// Reads everything the document holds, stopping at the first failure. A
// device list longer than limits::familyDevices fails as too large.
FamilyDocument readFamilyDocument(const Json &document, const Instant &now);

// The pending requests of a document alone (a re-read of the requests).
QList<PendingRequest> readPendingRequests(const Json &document, const Instant &now);

// The SmartThings link and whether the service offers it, from the family
// document's or a live message's "smartThings": only the JSON value true
// counts, and anything but an object gives false for all three.
std::pair<SmartThingsLink, bool> readSmartThings(const Json *value);

} // namespace hvt
