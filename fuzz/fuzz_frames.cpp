// The two frame reassemblers: binary screen chunks of the frames channel and
// base64 chunks of lite messages. Whatever a peer sends, the frames waiting
// stay within their count and byte limits, and a completed screen frame is
// exactly its chunks' payloads in order.

#include "fuzz_support.h"

#include "lite_frames.h"
#include "screen_frames.h"

#include <QtEndian>

using namespace hvt;

namespace {

constexpr qsizetype PartHeader = 7;

// A binary chunk: a header from the input (ids and counts mostly small, so
// that frames do complete) and a payload that says where it belongs: frame id,
// index, length and that many filler bytes. Or a message too short to hold one.
QByteArray screenChunk(FuzzedDataProvider &in)
{
    if (in.ConsumeIntegralInRange(0, 7) == 0) {
        const auto raw = in.ConsumeBytes<char>(in.ConsumeIntegralInRange<size_t>(0, FrameChunk::HeaderSize));
        return QByteArray(raw.data(), qsizetype(raw.size()));
    }
    FrameChunk chunk;
    const bool wild = in.ConsumeIntegralInRange(0, 15) == 0;
    chunk.frameId = wild ? in.ConsumeIntegral<quint32>() : in.ConsumeIntegralInRange<quint32>(0, 12);
    chunk.count = wild ? in.ConsumeIntegral<quint16>() : in.ConsumeIntegralInRange<quint16>(0, 5);
    chunk.index = wild ? in.ConsumeIntegral<quint16>() : in.ConsumeIntegralInRange<quint16>(0, 5);
    chunk.width = in.ConsumeIntegral<quint16>();
    chunk.height = in.ConsumeIntegral<quint16>();
    const quint8 length = in.ConsumeIntegral<quint8>();
    QByteArray payload(PartHeader + length, char(length));
    qToLittleEndian<quint32>(chunk.frameId, payload.data());
    qToLittleEndian<quint16>(chunk.index, payload.data() + 4);
    payload[6] = char(length);
    return FrameChunk::encode(chunk, payload);
}

// The frame is its chunks' payloads, indexes 0 to count - 1 in order.
void checkFrame(const QByteArray &frame, const FrameChunk &last)
{
    qsizetype at = 0;
    for (quint16 index = 0; index < last.count; ++index) {
        HVT_FUZZ_CHECK(frame.size() - at >= PartHeader);
        const char *part = frame.constData() + at;
        HVT_FUZZ_CHECK(qFromLittleEndian<quint32>(part) == last.frameId);
        HVT_FUZZ_CHECK(qFromLittleEndian<quint16>(part + 4) == index);
        at += PartHeader + quint8(part[6]);
    }
    HVT_FUZZ_CHECK(at == frame.size());
}

Json liteMessage(FuzzedDataProvider &in)
{
    if (in.ConsumeBool()) {
        const std::string text = in.ConsumeRandomLengthString(200);
        try {
            return json::parse(QByteArray::fromStdString(text));
        } catch (const FormatError &) {
            return Json();
        }
    }
    Json j = Json::object();
    j["lite"] = 1;
    j["op"] = in.ConsumeBool() ? "f" : "err";
    j["id"] = in.ConsumeIntegralInRange<qint64>(-2, 12);
    j["i"] = in.ConsumeIntegralInRange<int>(-1, 5);
    j["n"] = in.ConsumeIntegralInRange<int>(0, 5);
    j["d"] = in.ConsumeRandomLengthString(64);
    j["w"] = in.ConsumeFloatingPoint<double>();
    j["h"] = in.ConsumeFloatingPoint<double>();
    return j;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider in(data, size);
    ScreenFrames screen;
    int acks = 0;
    LiteFrames lite([&](const Json &message) {
        HVT_FUZZ_CHECK(LiteFrames::isLite(message));
        ++acks;
    });
    while (in.remaining_bytes() > 0) {
        if (in.ConsumeBool()) {
            const QByteArray message = screenChunk(in);
            if (screen.add(message)) {
                FrameChunk chunk;
                HVT_FUZZ_CHECK(FrameChunk::read(message, chunk));
                HVT_FUZZ_CHECK(screen.hasFrame() && screen.width() == chunk.width && screen.height() == chunk.height);
                checkFrame(screen.frame(), chunk);
            }
            HVT_FUZZ_CHECK(screen.pendingCount() <= ScreenFrames::MaxPendingFrames);
            HVT_FUZZ_CHECK(screen.pendingBytes() >= 0 && screen.pendingBytes() <= ScreenFrames::MaxPendingBytes);
        } else {
            const Json message = liteMessage(in);
            if (lite.onData(message) && !lite.errorCode())
                HVT_FUZZ_CHECK(lite.lastFrame().has_value());
            if (lite.frameSize())
                HVT_FUZZ_CHECK(lite.frameSize()->width() > 0 && lite.frameSize()->height() > 0);
            HVT_FUZZ_CHECK(lite.pendingCount() <= LiteFrames::MaxPendingFrames);
            HVT_FUZZ_CHECK(lite.pendingBytes() >= 0 && lite.pendingBytes() <= LiteFrames::MaxPendingBytes);
        }
    }
    if (in.ConsumeBool())
        screen.clear();
    return 0;
}
