// Input events replayed on the child: whatever the numbers and texts, each
// event is a JSON object whose positions and amounts are finite numbers (JSON
// has no NaN or infinity; a writer would put null there) and reads back.

#include "fuzz_support.h"

#include "remote_input.h"

#include <cmath>
#include <memory>

using namespace hvt;

namespace {

// Draws up to 64 input events from the bytes, writes each as JSON and checks its shape, its
// numbers and its round trip through text. The event kinds take their arguments from the modifier
// and number helpers, which also yield arbitrary modifier names and non-finite values. All draws
// share one provider, so changing their order changes what a saved input means.
TextSet mods(FuzzedDataProvider &in)
{
    TextSet out;
    for (const char *name : { "alt", "ctrl", "meta", "shift" })
        if (in.ConsumeBool())
            out.insert(QString::fromLatin1(name));
    if (in.ConsumeIntegralInRange(0, 7) == 0)
        out.insert(fuzz::text(in, 8));
    return out;
}

// Of the six choices, 0 gives NaN, 1 an infinity of either sign, 2 a value from 0 to 1, and 3 to 5
// any finite double.
double number(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0:
        return std::numeric_limits<double>::quiet_NaN();
    case 1:
        return in.ConsumeBool() ? HUGE_VAL : -HUGE_VAL;
    case 2:
        return in.ConsumeProbability<double>();
    default:
        return in.ConsumeFloatingPoint<double>();
    }
}

std::unique_ptr<RemoteInput> event(FuzzedDataProvider &in)
{
    switch (in.ConsumeIntegralInRange(0, 4)) {
    case 0:
        return std::make_unique<KeyPress>(fuzz::text(in, 16), mods(in));
    case 1:
        return std::make_unique<TypeText>(fuzz::text(in, 256));
    case 2:
        return std::make_unique<PointerMove>(number(in), number(in));
    case 3: {
        const int button = in.ConsumeIntegral<int>();
        const bool down = in.ConsumeBool();
        const double x = number(in);
        const double y = number(in);
        return std::make_unique<PointerButton>(button, down, x, y, mods(in));
    }
    default:
        return std::make_unique<Wheel>(number(in), number(in));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    // An event begun on the last bytes still completes, because an exhausted provider goes on
    // returning default values.
    for (int n = 0; n < 64 && in.remaining_bytes() > 0; ++n) {
        const Json j = event(in)->toJson();
        HVT_FUZZ_CHECK(j.is_object() && j.value("t", "").size() > 0);
        for (const char *key : { "x", "y", "dx", "dy" }) {
            if (!j.contains(key))
                continue;
            // A NaN x must therefore come out as a finite float; null or an integer fails.
            HVT_FUZZ_CHECK(j[key].is_number_float() && std::isfinite(j[key].get<double>()));
        }
        HVT_FUZZ_CHECK(json::parse(json::dump(j)) == j);
        (void)isRemoteKey(fuzz::text(in, 16));
    }
    return 0;
}
