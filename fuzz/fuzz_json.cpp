// The JSON helpers every reader is built on: parsing with the nesting limit,
// the text form of any value, the lenient scalar and collection readers, and
// writing back what was read.

#include "fuzz_support.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto doc = fuzz::document(data, size);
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
