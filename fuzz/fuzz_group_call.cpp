// The group call's reading of its socket, one frame per line of the input,
// fed to a call that has joined (fake media and socket: nothing reaches a
// network or a device). No frame may throw out of the controller; peers stay
// unique by id; a call that closed keeps no peer; a frame after the end
// changes nothing.

#include "fuzz_support.h"

#include "groups/group_call.h"
#include "net/group_call_socket.h"

#include <QCoreApplication>
#include <QSet>

using namespace hvt;

namespace {

class QuietSocket final : public GroupCallSocket {
public:
    bool sendText(const QString &) override { return true; }
    void close() override { }
};

class QuietLocal final : public GroupLocalMedia {
public:
    bool hasAudio() const override { return true; }
    bool hasVideo() const override { return false; }
    void setAudioEnabled(bool) override { }
    void setVideoEnabled(bool) override { }
    QCoro::Task<bool> switchCamera() override { co_return false; }
    media::VideoFrames *preview() override { return nullptr; }
    void stop() override { }
};

class QuietLink final : public GroupPeerLink {
public:
    void addReceiveOnlyVideo() override { }
    QCoro::Task<media::SessionDescription> createOffer() override
    {
        co_return media::SessionDescription { QStringLiteral("offer"), QStringLiteral("v=0") };
    }
    QCoro::Task<media::SessionDescription> createAnswer() override
    {
        co_return media::SessionDescription { QStringLiteral("answer"), QStringLiteral("v=0") };
    }
    QCoro::Task<void> setLocalDescription(media::SessionDescription) override { co_return; }
    QCoro::Task<void> setRemoteDescription(media::SessionDescription) override { co_return; }
    void addIceCandidate(const media::IceCandidate &) override { }
    void close() override { }
};

class QuietMedia final : public GroupCallMedia {
public:
    QCoro::Task<std::unique_ptr<GroupLocalMedia>> capture(bool, bool) override
    {
        co_return std::unique_ptr<GroupLocalMedia>(std::make_unique<QuietLocal>());
    }
    std::unique_ptr<GroupPeerLink> createPeer(const Json &, GroupLocalMedia *, bool) override
    {
        return std::make_unique<QuietLink>();
    }
    void setSpeaker(bool) override { }
};

QCoro::Task<Json> joined()
{
    co_return Json { { "token", "t" }, { "joined", true } };
}

void checkPeers(const GroupCallController &call)
{
    QSet<QString> ids;
    for (const auto &p : call.peers()) {
        HVT_FUZZ_CHECK(!ids.contains(p->id));
        ids.insert(p->id);
    }
    if (!call.isActive() && call.phase() != GroupCallPhase::idle)
        HVT_FUZZ_CHECK(call.peers().isEmpty());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QuietMedia media;
    GroupCallConfig config;
    config.starting = false;
    config.media = &media;
    config.requestCall = [] { return joined(); };
    config.openSocket = [](const QString &) { return std::unique_ptr<GroupCallSocket>(std::make_unique<QuietSocket>()); };
    GroupCallController call(config);
    call.start();
    QCoreApplication::processEvents();
    HVT_FUZZ_CHECK(call.phase() == GroupCallPhase::calling);
    for (const QString &line : fuzz::text(data, size).split(QLatin1Char('\n'))) {
        const GroupCallPhase before = call.phase();
        const qsizetype peersBefore = call.peers().size();
        call.receive(line);
        QCoreApplication::processEvents();
        if (before == GroupCallPhase::ended || before == GroupCallPhase::failed) {
            HVT_FUZZ_CHECK(call.phase() == before);
            HVT_FUZZ_CHECK(call.peers().size() == peersBefore);
        }
        checkPeers(call);
    }
    return 0;
}
