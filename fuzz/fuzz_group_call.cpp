// The group call's reading of its socket, one frame per line of the input,
// fed to a call that has joined (a quiet engine and socket: nothing reaches a
// network or a device). No frame may throw out of the controller; peers stay
// unique by id; a call that closed keeps no peer; a frame after the end
// changes nothing.

#include "fuzz_support.h"

#include "groups/group_call.h"
#include "net/api.h"
#include "net/family_store.h"
#include "net/group_call_socket.h"

#include <QCoreApplication>
#include <QSet>

using namespace hvt;

namespace {

// Quiet implementations of the socket, the engine and what the engine hands out let a real
// GroupCallController go through its join and then take the input through receive, line by line.
// Each run builds its own clock, store, engine and controller, while the application object and
// the Api are static and carry over between runs. The join has to reach the calling phase before
// the first line is fed, and events are processed after every line so that the checks see its
// settled result.
class QuietSocket final : public GroupCallSocket {
public:
    bool sendText(const QString &) override { return true; }
    void close() override { }
};

class QuietTrack final : public media::MediaTrack {
public:
    media::MediaKind kind() const override { return media::MediaKind::Audio; }
    QString id() const override { return QStringLiteral("mic"); }
    bool isEnabled() const override { return true; }
    void setEnabled(bool) override { }
    void stop() override { }
    bool isStopped() const override { return false; }
};

class QuietSender final : public media::RtpSender {
public:
    QCoro::Task<void> setActive(bool) override { co_return; }
    bool isActive() const override { return false; }
    QCoro::Task<void> replaceTrack(media::TrackPtr) override { co_return; }
    media::TrackPtr track() const override { return nullptr; }
};

class QuietPeer final : public media::RtcPeer {
public:
    bool isValid() const override { return true; }
    media::PeerState state() const override { return media::PeerState::New; }
    // The sender returned here is a member of the peer, so the pointer is valid only as long as
    // the peer lives. Repeated calls, and addTransceiver as well, give the same object.
    media::RtpSender *addTrack(media::TrackPtr, const QString &, media::Direction) override { return &m_sender; }
    media::RtpSender *addTransceiver(media::MediaKind, media::Direction, const QList<media::Codec> &) override
    {
        return &m_sender;
    }
    DataChannel *createDataChannel(const QString &, const media::DataChannelOptions &) override { return nullptr; }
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
    quint64 framesDecoded() const override { return 0; }

private:
    QuietSender m_sender;
};

// A microphone that sends nothing and peers that connect nowhere.
class QuietEngine final : public media::RtcEngine {
public:
    // The constraints are ignored: every request completes at once with a new stream holding one
    // audio track, so no run waits for a device.
    QCoro::Task<media::StreamPtr> getUserMedia(media::MediaConstraints) override
    {
        auto stream = std::make_shared<media::MediaStream>();
        stream->tracks.append(std::make_shared<QuietTrack>());
        co_return stream;
    }
    std::unique_ptr<media::RtcPeer> createPeer(media::PeerConfig) override { return std::make_unique<QuietPeer>(); }
    QCoro::Task<bool> switchCamera(media::TrackPtr) override { co_return false; }
    void setSpeaker(bool) override { }
};

QCoro::Task<std::optional<QString>> groupCallNoToken()
{
    co_return std::nullopt;
}

QCoro::Task<Json> joined()
{
    co_return Json { { "token", "t" }, { "joined", true } };
}

// Ids must be unique: peers a, b, a fail on the third. The empty-list check leaves out idle, which
// is also inactive, and so covers only a call that has left idle and is no longer active.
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

// processEvents needs an application object, so it is made once before the first input and kept
// for all of them.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Api api(QUrl(QStringLiteral("http://127.0.0.1:9")), [] { return groupCallNoToken(); });
    // Locals are destroyed in reverse order, so the controller declared last goes before the
    // engine, store and clock it was given.
    FakeClock clock;
    FamilyStore store(api, clock);
    QuietEngine engine;
    GroupCallConfig config;
    config.starting = false;
    config.requestCall = [] { return joined(); };
    config.openSocket
        = [](const QString &) { return std::unique_ptr<GroupCallSocket>(std::make_unique<QuietSocket>()); };
    GroupCallController call(rtc::SessionContext { store, clock, engine }, config);
    call.start();
    // Runs what start left queued. The check below stops the run if the join did not get through,
    // since the lines would otherwise meet a call in the wrong phase.
    QCoreApplication::processEvents();
    HVT_FUZZ_CHECK(call.phase() == GroupCallPhase::calling);
    // Empty parts are kept, so "a\n\nb" gives three frames, the middle one empty.
    for (const QString &line : fuzz::text(data, size).split(QLatin1Char('\n'))) {
        const GroupCallPhase before = call.phase();
        const qsizetype peersBefore = call.peers().size();
        call.receive(line);
        QCoreApplication::processEvents();
        // The phase read before the frame decides: the frame that ends the call may still change
        // the peers, but a later one may not, nor turn ended into failed.
        if (before == GroupCallPhase::ended || before == GroupCallPhase::failed) {
            HVT_FUZZ_CHECK(call.phase() == before);
            HVT_FUZZ_CHECK(call.peers().size() == peersBefore);
        }
        checkPeers(call);
    }
    return 0;
}
