#pragma once

// One remote-control session with one child device: the child's screen comes
// to the parent, the parent's mouse, keyboard, clipboard and files go to the
// child. The relay sets the session up (remote control sends no kind); then
// either a peer connection carries a receive-only video track, the parent's
// channels "input", "move" (unordered retransmits off) and "ctl" (with the file
// link), and the child's "frames" channel, or, for a lite child, everything
// travels as lite messages inside relay signals.
//
// A dropped start or link is retried a bounded number of times; a restart of
// the child computer reconnects on a schedule of its own. An observable state
// object: every change of the public state emits `changed`, never after
// dispose().

#include "clock.h"
#include "device.h"
#include "file_transfer.h"
#include "json_support.h"
#include "lite_frames.h"
#include "remote_input.h"
#include "screen_frames.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QSize>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace hvt {
class FamilyStore;
class DataChannel;
} // namespace hvt
namespace hvt::media {
class PeerConnection;
class RcRelay;
class VideoFrames;
} // namespace hvt::media

namespace hvt::remote {

enum class RcPhase { Starting, Waiting, Connected, Ended, Failed };

struct RcScreen {
    QString id;
    QString name;
    bool operator==(const RcScreen &) const = default;
};

// What the session needs of the computer it runs on; tests replace it.
struct RemoteEnvironment {
    // The parent's clipboard text; none when it cannot be read.
    std::function<std::optional<QString>()> readClipboard;
    std::function<void(const QString &)> writeClipboard;
    // Where a file from the child is written; none refuses it.
    std::function<std::unique_ptr<TransferSink>(const QString &name)> openSink;
    // The receive path tuned for a picture the parent acts on (benchmarks
    // compare it with the engine's default).
    bool lowLatencyVideo = true;

    // The system clipboard and the received-files folder.
    static RemoteEnvironment system();
};

// The shortcut remapping between a Mac's Command and a PC's Control: only the
// editing keys change, and only when the chord uses the other side's key.
KeyPress remoteShortcut(const KeyPress &press, bool childIsMac, bool parentIsMac);

class RemoteController : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 StartTimeoutMs = 45'000;
    static constexpr qint64 RestartFirstMs = 75'000;
    static constexpr qint64 RestartNextMs = 15'000;
    static constexpr qint64 RestartWindowMs = 360'000;
    static constexpr qint64 PermResetWaitMs = 10'000;
    static constexpr qint64 WheelBatchMs = 40;
    static constexpr double WheelStepLimit = 20;
    static constexpr qint64 PasteSettleMs = 250;
    static constexpr qint64 MoveBacklogBytes = 2048;
    static constexpr int ClipMaxChars = 100'000;
    static constexpr int LiteClipMaxChars = 5'000;
    static constexpr int LiteTypeChunk = 500;

    RemoteController(FamilyStore &store, Device device, QObject *parent = nullptr);
    RemoteController(FamilyStore &store, Device device, Clock &clock, RemoteEnvironment environment,
        QObject *parent = nullptr);
    ~RemoteController() override;

    // --- state
    RcPhase phase() const { return m_phase; }
    bool isActive() const { return m_phase == RcPhase::Starting || m_phase == RcPhase::Waiting || m_phase == RcPhase::Connected; }
    const std::optional<QString> &reason() const { return m_reason; }
    bool restarting() const { return m_restarting; }
    int retries() const { return m_retries; }
    bool p2pSeen() const { return m_p2pSeen; }
    const Device &device() const { return m_device; }
    Clock &clock() const { return m_clock; }
    bool lite() const;
    bool childIsMac() const { return m_device.platform == DevicePlatform::macos; }
    bool childIsAndroid() const { return m_device.platform == DevicePlatform::android; }

    const QList<TransferPtr> &transfers() const { return m_transfers; }
    media::VideoFrames *renderer() const;
    const std::optional<QSize> &videoSize() const { return m_videoSize; }
    const std::optional<QByteArray> &liteFrame() const { return m_liteFrame; }
    bool secureDesk() const;
    // The frame of the child's "frames" channel while it shows a secure desktop.
    std::optional<QByteArray> secureFrame() const;
    std::optional<QByteArray> stillFrame() const;
    bool screenOff() const { return m_screenOff; }
    bool screenLocked() const { return m_screenLocked; }
    const QList<RcScreen> &screens() const { return m_screens; }
    const std::optional<QString> &currentScreen() const { return m_currentScreen; }
    const QString &quality() const { return m_quality; }
    const std::optional<QString> &deskName() const { return m_deskName; }
    const TextSet &missingPerms() const { return m_missingPerms; }
    const std::optional<QString> &permReset() const { return m_permReset; }
    bool relaunchSent() const { return m_relaunchSent; }
    const std::optional<QString> &lastClip() const { return m_lastClip; }
    bool pasting() const { return m_pasting; }
    const TextSet &stickyMods() const { return m_stickyMods; }
    void setStickyMods(TextSet mods);

    // --- operations
    void start();
    QCoro::Task<void> end();
    void restart();
    void dispose();

    void input(std::shared_ptr<const RemoteInput> event);
    template <class E> void input(E event) { input(std::shared_ptr<const RemoteInput>(std::make_shared<E>(std::move(event)))); }
    void pasteShortcut(TextSet mods);
    void pasteToChild();
    void setQuality(const QString &level);
    void selectScreen(const QString &id);
    void sendSas();
    void requestChildFile();
    void sendFile(const QString &name, qint64 size, std::unique_ptr<ByteStream> bytes);
    void macPermReset();
    void macPermRelaunch();
    void dismissTransfer(const TransferPtr &transfer);
    void cancelTransfer(const TransferPtr &transfer);

    // For tests and benchmarks: speaks through these channels (with the file
    // link on `ctl`) as if a peer connection had opened them.
    void useChannels(DataChannel *input, DataChannel *move, DataChannel *ctl);
    // For tests and benchmarks: the channels of the current link.
    DataChannel *inputChannel() const;
    DataChannel *moveChannel() const;
    DataChannel *ctlChannel() const;
    media::PeerConnection *peer() const;
    media::RcRelay *relay() const { return m_relay.get(); }

Q_SIGNALS:
    void changed();
    void stickyModsChanged();

private:
    void notify();
    void mark(const char *what);
    void beginSession();
    QCoro::Task<void> sendStart();
    void newSession();
    void retry();
    void reconnect();
    void armReconnect(qint64 ms);
    void onStarted();
    void onRelayError(std::optional<int> code);
    void onReady(int count);
    void onRelayEnded(bool byParent);
    void onLite(const Json &data);
    QCoro::Task<void> makeOffer();
    void replacePeer(media::PeerConnection *peer);
    void linkChannels();
    void onPeerState(media::PeerConnection *peer, int state);
    void onVideo(media::PeerConnection *peer, media::VideoFrames *frames);
    void onChildChannel(DataChannel *channel);
    void onCtlText(const QString &text);
    void onCtl(const Json &message);
    void onTransfer(const TransferPtr &transfer);
    bool sendCtl(const Json &message);
    void sendNow(const std::shared_ptr<const RemoteInput> &event);
    void flushWheel();
    void finishPaste(TextSet mods);
    void fail(const QString &reason);
    void close(RcPhase phase);
    void connectedNow();
    int retryLimit() const { return m_p2pSeen ? 3 : 1; }

    FamilyStore &m_store;
    Device m_device;
    Clock &m_clock;
    RemoteEnvironment m_env;

    RcPhase m_phase = RcPhase::Starting;
    std::optional<QString> m_reason;
    bool m_restarting = false;
    std::optional<Instant> m_reconnectDeadline;
    int m_retries = 0;
    bool m_p2pSeen = false;
    bool m_dropped = false;
    bool m_offering = false;
    bool m_firstReadyWaits = false;
    bool m_disposed = false;
    bool m_started = false;

    std::unique_ptr<media::RcRelay> m_relay;
    QPointer<media::PeerConnection> m_peer;
    quint64 m_peerGeneration = 0;
    QPointer<DataChannel> m_input;
    QPointer<DataChannel> m_move;
    QPointer<DataChannel> m_ctl;
    QPointer<DataChannel> m_frames;
    std::shared_ptr<FileLink> m_link;
    QList<TransferPtr> m_transfers;

    QPointer<media::VideoFrames> m_video;
    std::optional<QSize> m_videoSize;
    std::unique_ptr<LiteFrames> m_liteFrames;
    std::optional<QByteArray> m_liteFrame;
    ScreenFrames m_screenFrames;
    bool m_screenOff = false;
    bool m_screenLocked = false;
    QList<RcScreen> m_screens;
    std::optional<QString> m_currentScreen;
    QString m_quality = QStringLiteral("auto");
    std::optional<QString> m_deskName;
    TextSet m_missingPerms;
    std::optional<QString> m_permReset;
    std::unique_ptr<Timer> m_permResetTimer;
    bool m_relaunchSent = false;
    std::optional<QString> m_lastClip;
    bool m_pasting = false;
    std::deque<std::shared_ptr<const RemoteInput>> m_waitingInput;
    std::unique_ptr<Timer> m_pasteTimer;
    double m_wheelDx = 0;
    double m_wheelDy = 0;
    std::unique_ptr<Timer> m_wheelTimer;
    QPointer<DataChannel> m_wheelChannel;
    std::unique_ptr<Timer> m_startTimer;
    std::unique_ptr<Timer> m_reconnectTimer;
    TextSet m_stickyMods;
    QElapsedTimer m_stopwatch;
};

} // namespace hvt::remote
