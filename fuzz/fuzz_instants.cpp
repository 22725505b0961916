// Instants and times of day: whatever text parses writes out in the wire form
// and reads back as the same instant; any instant, however it was made (from
// milliseconds, by a step, in any zone), writes out readably; distances
// between instants and the texts of minute counts never overflow.

#include "fuzz_support.h"

#include "policy_parts.h"
#include "sites.h"
#include "usage_day.h"

using namespace hvt;

namespace {

void writesAndReadsBack(const Instant &t)
{
    const QString iso = t.toIso();
    const auto back = Instant::parse(iso);
    HVT_FUZZ_CHECK(back.has_value());
    HVT_FUZZ_CHECK(*back == t);
    HVT_FUZZ_CHECK(back->toIso() == iso);
    HVT_FUZZ_CHECK(t.msecsSinceEpoch() >= Instant::MinMsecs && t.msecsSinceEpoch() <= Instant::MaxMsecs);
}

void distances(const Instant &a, const Instant &b)
{
    const qint64 ab = a.minutesTo(b);
    HVT_FUZZ_CHECK(ab == -b.minutesTo(a));
    HVT_FUZZ_CHECK((ab > 0) <= (a < b) && (ab < 0) <= (b < a));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const qint64 ms = in.ConsumeIntegral<qint64>();
    const qint64 step = in.ConsumeIntegral<qint64>();
    const int minute = in.ConsumeIntegral<int>();
    const QString text = QString::fromStdString(in.ConsumeRemainingBytesAsString());

    const Instant made = Instant::fromMsecsSinceEpoch(ms);
    writesAndReadsBack(made);
    writesAndReadsBack(made.addMSecs(step));
    writesAndReadsBack(made.addSecs(step));
    writesAndReadsBack(made.toLocalInstant().addMSecs(step));
    distances(made, made.addMSecs(step));

    if (const auto parsed = Instant::parse(text)) {
        writesAndReadsBack(*parsed);
        writesAndReadsBack(parsed->toUtcInstant());
        writesAndReadsBack(parsed->addSecs(step));
        distances(*parsed, made);
        (void)dayKey(parsed->toLocal());
        (void)TimeOfDayMin::of(parsed->toLocal());
    }

    fuzz::readsOrRefuses([&] {
        const TimeOfDayMin t = TimeOfDayMin::parse(text);
        HVT_FUZZ_CHECK(t.minutes >= 0 && t.minutes < 24 * 60);
        HVT_FUZZ_CHECK(TimeOfDayMin::parse(t.toString()) == t);
    });
    HVT_FUZZ_CHECK(!hhmmOfMinute(minute).isEmpty());
    (void)formatMinutes(minute);
    return 0;
}
