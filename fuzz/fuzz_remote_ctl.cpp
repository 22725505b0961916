// What a child sends the remote-control session on its "ctl" channel, one
// message per line: file-link messages, displays, permissions, the secure
// desktop and the clipboard. Nothing throws; the displays are the list's
// objects; only "screen" and "ax" can be missing; the parent's clipboard only
// takes texts of 1 to 100000 characters, never the one it already has.

#include "fuzz_support.h"

#include "media/rtc_engine.h"

#include "data_channel.h"
#include "net/api.h"
#include "net/family_store.h"
#include "remote/remote_controller.h"
#include "transfer_sink.h"

#include <QCoreApplication>

using namespace hvt;
using namespace hvt::remote;

namespace {

QCoro::Task<std::optional<QString>> noRemoteToken()
{
    co_return std::nullopt;
}

Api &remoteApi()
{
    static Api api(
        QUrl(QStringLiteral("http://127.0.0.1:9")), [] { return noRemoteToken(); },
        [](const QUrl &) -> LiveSocketPtr {
            HVT_FUZZ_CHECK(!"the session opened a socket");
            return nullptr;
        });
    return api;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FakeClock clock;
    FamilyStore store(remoteApi(), clock);
    Device device;
    device.id = QStringLiteral("d1");
    QStringList written;
    RemoteEnvironment env;
    env.readClipboard = [] { return std::optional<QString>(); };
    env.writeClipboard = [&written](const QString &text) { written << text; };
    env.openSink = [](const QString &) { return std::make_unique<MemorySink>(); };
    RemoteController rc(rtc::SessionContext { store, clock, media::RtcEngine::system() }, device, env);
    MemoryChannelPair input(MemoryChannelPair::Delivery::Manual);
    MemoryChannelPair move(MemoryChannelPair::Delivery::Manual);
    MemoryChannelPair ctl(MemoryChannelPair::Delivery::Manual);
    rc.useChannels(input.first(), move.first(), ctl.first());

    for (const QString &line : fuzz::text(data, size).split(QLatin1Char('\n'))) {
        const qsizetype before = written.size();
        const std::optional<QString> clipBefore = rc.lastClip();
        ctl.second()->sendText(line);
        ctl.deliverAll();
        clock.advance(50);
        for (const QString &perm : rc.missingPerms())
            HVT_FUZZ_CHECK(perm == QLatin1String("screen") || perm == QLatin1String("ax"));
        HVT_FUZZ_CHECK(written.size() <= before + 1);
        if (written.size() == before + 1) {
            const QString &text = written.last();
            HVT_FUZZ_CHECK(!text.isEmpty() && text.size() <= RemoteController::ClipMaxChars);
            HVT_FUZZ_CHECK(text != clipBefore);
        }
    }
    rc.dispose();
    QCoreApplication::processEvents();
    return 0;
}
