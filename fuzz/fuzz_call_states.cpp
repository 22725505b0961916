// What a child device sends during a call, a camera view or an incoming call,
// one message per line: the call's and the camera's state messages on their
// data channels, and the live "dial" messages. Whatever comes, the state stays
// within its range, nothing throws, and a dial without a navigator opens
// nothing.

#include "fuzz_support.h"

#include "call/call_controller.h"
#include "call/incoming_calls.h"
#include "camera/camera_controller.h"
#include "net/api.h"
#include "net/family_store.h"

#include <QCoreApplication>

using namespace hvt;

namespace {

QCoro::Task<std::optional<QString>> callStatesNoToken()
{
    co_return std::nullopt;
}

Api &callStatesApi()
{
    static Api api(
        QUrl(QStringLiteral("http://127.0.0.1:9")), [] { return callStatesNoToken(); },
        [](const QUrl &) -> LiveSocketPtr {
            HVT_FUZZ_CHECK(!"a state message opened a socket");
            return nullptr;
        });
    return api;
}

// Captures nothing, connects nothing: the state readers never reach it.
class CallStatesEngine final : public media::RtcEngine {
public:
    QCoro::Task<media::StreamPtr> getUserMedia(media::MediaConstraints) override
    {
        throw media::MediaError("no devices here");
        co_return media::StreamPtr();
    }
    std::unique_ptr<media::RtcPeer> createPeer(media::PeerConfig) override { return nullptr; }
    QCoro::Task<bool> switchCamera(media::TrackPtr) override { co_return false; }
    void setSpeaker(bool) override { }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FakeClock clock;
    CallStatesEngine engine;
    FamilyStore store(callStatesApi(), clock);
    Device device;
    device.id = QStringLiteral("d-1");
    const rtc::SessionContext context { store, clock, engine };
    call::CallController callSession(context, device, std::nullopt, false, true);
    camera::CameraController cameraSession(context, device);
    call::IncomingCalls incoming(context, [] { return static_cast<Navigator *>(nullptr); });
    for (const QString &line : fuzz::text(data, size).split(QLatin1Char('\n'))) {
        callSession.applyState(line);
        cameraSession.applyState(line);
        HVT_FUZZ_CHECK(cameraSession.cameras() >= 0 && cameraSession.cameras() <= 100);
        std::optional<Json> message;
        try {
            message = json::parse(line.toUtf8());
        } catch (const FormatError &) {
        }
        if (message)
            incoming.onDial(*message);
        HVT_FUZZ_CHECK(!incoming.shownId());
    }
    QCoreApplication::processEvents();
    return 0;
}
