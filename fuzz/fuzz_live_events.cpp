// Live texts read into typed events, one text per input. A text is read or
// refused with a type or format error; an event read never lacks a part its
// type requires, and a text over the limit is always refused. The device a
// text's head names is one it holds within its head.

#include "fuzz_support.h"

#include "live_events.h"
#include "service_limits.h"

using namespace hvt;

namespace {

void checkEvent(const LiveEvent &event)
{
    if (const auto *e = std::get_if<live_event::Status>(&event)) {
        HVT_FUZZ_CHECK(e->status.is_object());
    } else if (const auto *e = std::get_if<live_event::Device>(&event)) {
        HVT_FUZZ_CHECK(e->record.is_object());
        HVT_FUZZ_CHECK(json::member(e->record, "id") && json::member(e->record, "id")->is_string());
    } else if (const auto *e = std::get_if<live_event::Location>(&event)) {
        HVT_FUZZ_CHECK(e->location.is_object());
    } else if (const auto *e = std::get_if<live_event::Chat>(&event)) {
        HVT_FUZZ_CHECK(e->message.is_object());
    } else if (const auto *e = std::get_if<live_event::Request>(&event)) {
        HVT_FUZZ_CHECK(e->request.is_object());
    } else if (const auto *e = std::get_if<live_event::Remote>(&event)) {
        HVT_FUZZ_CHECK(e->message.is_object());
    } else if (const auto *e = std::get_if<live_event::Dial>(&event)) {
        const Json *id = json::member(e->message, "deviceId");
        HVT_FUZZ_CHECK(id && id->is_string());
    } else if (const auto *e = std::get_if<live_event::Group>(&event)) {
        HVT_FUZZ_CHECK(e->message.is_object());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = fuzz::text(data, size);
    std::optional<LiveEvent> event;
    fuzz::readsOrRefuses([&] { event = decodeLiveEvent(text); });
    if (event)
        checkEvent(*event);
    // The head read before a text waits its turn: bounded, whatever the text.
    if (const std::optional<QString> head = statusWithAppsHead(text))
        HVT_FUZZ_CHECK(text.indexOf(*head) >= 0 && text.indexOf(*head) < liveHeadChars);
    if (text.toUtf8().size() > limits::liveMessageBytes)
        HVT_FUZZ_CHECK(!event);
    return 0;
}
