// What the relay and the other side of a session send, one message per line:
// "rc" messages of the live channel and the signal data of one-to-one
// sessions and group calls. Whatever comes, reading never throws, no text
// read is longer than its limit, and what the parent writes reads back as it
// was written.

#include "fuzz_support.h"

#include "relay_messages.h"

using namespace hvt;

namespace {

void checkSignal(const relay::SignalData &signal)
{
    if (signal.sdp)
        HVT_FUZZ_CHECK(signal.sdp->sdp.size() <= relay::MaxSdpLength && signal.sdp->type.size() <= relay::MaxIdLength);
    if (!signal.ice)
        return;
    HVT_FUZZ_CHECK(signal.ice->candidate.size() <= relay::MaxCandidateLength);
    HVT_FUZZ_CHECK(!signal.ice->sdpMid || signal.ice->sdpMid->size() <= relay::MaxIdLength);
    HVT_FUZZ_CHECK(!signal.ice->sdpMLineIndex || *signal.ice->sdpMLineIndex >= 0);
    // A candidate the parent passes on reads back unchanged.
    if (const std::optional<Json> written = relay::SignalData::candidate(*signal.ice)) {
        const relay::SignalData again = relay::SignalData::read(*written);
        HVT_FUZZ_CHECK(again.ice == signal.ice);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    for (const QByteArray &line : fuzz::bytes(data, size).split('\n')) {
        std::optional<Json> json;
        try {
            json = json::parse(line);
        } catch (const FormatError &) {
            continue;
        }
        const std::optional<relay::Message> message = relay::Message::read(*json);
        checkSignal(relay::SignalData::read(*json));
        if (!message)
            continue;
        HVT_FUZZ_CHECK(message->data.is_object());
        HVT_FUZZ_CHECK(!message->sid || message->sid->size() <= relay::MaxIdLength);
        HVT_FUZZ_CHECK(!message->code || (*message->code >= 0 && *message->code <= 999));
        checkSignal(relay::SignalData::read(message->data));
        if (message->sid && message->deviceId) {
            const Json start = relay::startMessage(*message->deviceId, message->kind, message->data);
            const std::optional<relay::Message> read = relay::Message::read(start);
            HVT_FUZZ_CHECK(read && read->op == relay::Op::start && read->deviceId == message->deviceId);
            const std::optional<relay::Message> end = relay::Message::read(relay::endMessage(*message->sid));
            HVT_FUZZ_CHECK(end && end->op == relay::Op::end && end->sid == message->sid);
        }
    }
    return 0;
}
