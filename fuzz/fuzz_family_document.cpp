// The family document as the store reads it: the service limits of the REST
// client, then the reader that runs off the UI thread. The reader never
// throws (a failure is kept, with the fields read before it); a field after
// the failure is absent; a whole read holds at most the family size in
// devices, each marked with whether its record carried its rules.

#include "fuzz_support.h"

#include "net/family_document.h"
#include "service_limits.h"

#include <QCoreApplication>

using namespace hvt;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Json document;
    try {
        document = json::parse(fuzz::bytes(data, size), json::serviceLimits());
    } catch (const FormatError &) {
        return 0;
    }
    const Instant now = Instant::fromMsecsSinceEpoch(1767225600000);
    const FamilyDocument read = readFamilyDocument(document, now);
    if (!read.failure) {
        HVT_FUZZ_CHECK(read.devices && read.pendingRequests && read.clearLocations);
        HVT_FUZZ_CHECK(qint64(read.devices->size()) <= limits::familyDevices);
    }
    // Read in order: nothing after the point where the read stopped.
    if (!read.devices)
        HVT_FUZZ_CHECK(!read.pendingRequests);
    if (!read.clearLocations)
        HVT_FUZZ_CHECK(read.locations.empty() && !read.devices);
    if (read.devices) {
        const Json &list = document.at("devices");
        HVT_FUZZ_CHECK(read.devices->size() == list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            const Json *policy = json::member(list[i], "policy");
            HVT_FUZZ_CHECK((*read.devices)[i].policyRead == (policy && policy->is_object()));
        }
    }
    return 0;
}
