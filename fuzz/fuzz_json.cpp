// The JSON helpers every reader is built on: parsing with the nesting limit
// and with the limits on what the service may send, the text form of any
// value, the lenient scalar and collection readers, and writing back what was
// read.

#include "fuzz_support.h"

#include "service_limits.h"

using namespace hvt;

namespace {

void readEveryMember(const Json &object)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        const char *key = it.key().c_str();
        const Json *value = json::member(object, key);
        if (value)
            HVT_FUZZ_CHECK(!value->is_null());
        (void)json::textForm(it.value());
        (void)json::strings(value);
        (void)json::flagMap(value);
        fuzz::readsOrRefuses([&] { (void)json::optText(object, key); });
        fuzz::readsOrRefuses([&] { (void)json::optFlag(object, key); });
        fuzz::readsOrRefuses([&] {
            if (const auto n = json::optWhole(object, key); n && value->is_number_float())
                HVT_FUZZ_CHECK(double(*n) == std::trunc(value->get<double>()));
        });
        fuzz::readsOrRefuses([&] { (void)json::textsOnly(object, key); });
        fuzz::readsOrRefuses([&] { (void)json::wholeList(object, key); });
        fuzz::readsOrRefuses([&] { (void)json::intMap(value); });
    }
}

// What a document that passed the service limits may hold.
void checkWithinLimits(const Json &value, int depth, bool dataText)
{
    HVT_FUZZ_CHECK(depth <= json::MaxJsonDepth);
    if (value.is_string())
        HVT_FUZZ_CHECK(qint64(value.get_ref<const std::string &>().size())
            <= (dataText ? limits::dataTextBytes : limits::textBytes));
    if (value.is_array()) {
        HVT_FUZZ_CHECK(qint64(value.size()) <= limits::listEntries);
        for (const Json &element : value)
            checkWithinLimits(element, depth + 1, false);
    }
    if (value.is_object()) {
        HVT_FUZZ_CHECK(qint64(value.size()) <= limits::objectMembers);
        for (auto it = value.begin(); it != value.end(); ++it) {
            HVT_FUZZ_CHECK(qint64(it.key().size()) <= limits::textBytes);
            checkWithinLimits(it.value(), depth + 1, it.key() == "d" || it.key() == "sdp");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto doc = fuzz::document(data, size);
    // Within the limits the service's reader gives the same document; past
    // one it refuses as too large, never otherwise.
    std::optional<Json> limited;
    try {
        limited = json::parse(fuzz::bytes(data, size), json::serviceLimits());
    } catch (const TooLargeError &) {
        HVT_FUZZ_CHECK(doc.has_value());
    } catch (const FormatError &) {
    }
    if (limited) {
        HVT_FUZZ_CHECK(doc && *limited == *doc);
        checkWithinLimits(*limited, 1, false);
    }
    if (!doc)
        return 0;
    // What was read writes out as text that reads back as the same value.
    const QByteArray written = json::dump(*doc);
    const auto again = fuzz::document(reinterpret_cast<const uint8_t *>(written.constData()), size_t(written.size()));
    HVT_FUZZ_CHECK(again && *again == *doc);
    HVT_FUZZ_CHECK(json::dump(*again) == written);
    (void)json::textForm(*doc);
    if (doc->is_object())
        readEveryMember(*doc);
    if (doc->is_array())
        for (const Json &element : *doc)
            if (element.is_object())
                readEveryMember(element);
    return 0;
}
