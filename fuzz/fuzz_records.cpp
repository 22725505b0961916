// The records of the device document (device, status, policy and its parts,
// command, usage day, known app, password record): no reader may fail but
// with a type or format error, the derived tests run on whatever was read,
// and what a writer writes reads back to the same text.

#include "fuzz_support.h"

#include "catalog.h"
#include "device.h"
#include "usage_day.h"

using namespace hvt;

namespace {

// Written, read again and written again: the same text.
template <class Record> void readsBack(const Record &record)
{
    const Json written = record.toJson();
    Json again;
    const bool read = fuzz::readsOrRefuses([&] { again = Record::fromJson(written).toJson(); });
    HVT_FUZZ_CHECK(read);
    HVT_FUZZ_CHECK(json::dump(again) == json::dump(written));
}

void status(const Json &value, const Instant &now)
{
    DeviceStatus s;
    if (!fuzz::readsOrRefuses([&] { s = DeviceStatus::fromJson(value); }))
        return;
    readsBack(s);
    (void)s.isOnline(now);
    (void)s.missingPerms();
    (void)s.canBrowseFiles();
    (void)s.supports(QStringLiteral("files"));
    (void)iosUsageSuspect(s.todayTopApps);
}

void policy(const Json &value, const Instant &now)
{
    Policy p;
    if (!fuzz::readsOrRefuses([&] { p = Policy::fromJson(value); }))
        return;
    readsBack(p);
    (void)p.parentLockAt(now);
    (void)p.unlockedAt(now);
    (void)p.limitFor(now.toLocal());
    for (const Schedule &s : p.schedules) {
        (void)s.isActiveAt(now.toLocal());
        const int left = s.minutesUntilEnd(now.toLocal());
        HVT_FUZZ_CHECK(left >= 1 && left <= 1440);
    }
    (void)p.web.timedSites();
    (void)p.install.allowedAt(now);
    (void)p.install.withBlock(true, now).allowFor(now).endAllow(now);
    if (p.quickBlock)
        (void)p.quickBlock->activeAt(now);
}

void usage(const Json &value)
{
    UsageDay day;
    if (!fuzz::readsOrRefuses([&] { day = UsageDay::fromJson(QStringLiteral("2026-03-01"), value); }))
        return;
    const Json written = day.toJson();
    Json again;
    HVT_FUZZ_CHECK(fuzz::readsOrRefuses([&] { again = UsageDay::fromJson(day.day, written).toJson(); }));
    HVT_FUZZ_CHECK(json::dump(again) == json::dump(written));
    (void)day.hasHours();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const auto doc = fuzz::document(data, size);
    if (!doc)
        return 0;
    const Instant now = Instant::fromMsecsSinceEpoch(1'772'353'800'000); // 2026-03-01T08:30:00Z

    Device device;
    if (fuzz::readsOrRefuses([&] { device = Device::fromJson(QStringLiteral("d1"), *doc); })) {
        (void)device.isOnline(now);
        (void)device.isQuietOnline(now);
        HVT_FUZZ_CHECK(device.copyWith([](Device &d) { d.id = QStringLiteral("other"); }).id == device.id);
    }
    status(*doc, now);
    policy(*doc, now);
    usage(*doc);
    DeviceCommand command;
    if (fuzz::readsOrRefuses([&] { command = DeviceCommand::fromJson(*doc); }))
        readsBack(command);
    if (doc->is_object()) {
        status(wire::field(*doc, "status"), now);
        policy(wire::field(*doc, "policy"), now);
        KnownApp app;
        if (fuzz::readsOrRefuses([&] { app = KnownApp::fromJson(*doc); }))
            readsBack(app);
        PasswordHash hash;
        if (fuzz::readsOrRefuses([&] { hash = PasswordHash::fromJson(*doc); }))
            readsBack(hash);
    }
    return 0;
}
