#pragma once

// One remote-control session with one child device: the child's screen comes
// to the parent, the parent's mouse, keyboard, clipboard and files go to the
// child. A relay session on the session core (remote control sends no kind);
// then either a peer connection carries a receive-only video track, the parent's
// channels "input", "move" (unordered retransmits off) and "ctl" (with the file
// link), and the child's "frames" channel, or, for a lite child, everything
// travels as lite messages inside relay signals.
//
// A dropped start or link is retried a bounded number of times; a restart of
// the child computer reconnects on a schedule of its own. An observable state
// object: every change of the public state emits `changed`, never after
// dispose().

#include "rtc/relay_session.h"

#include "clock.h"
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
class DataChannel;
}
namespace hvt::media {
class VideoFrames;
}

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

class RemoteController : public rtc::RelaySession {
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

    RemoteController(rtc::SessionContext context, Device device,
        RemoteEnvironment environment = RemoteEnvironment::system(), QObject *parent = nullptr);
    ~RemoteController() override;

    // --- state
    RcPhase phase() const;
    // None while a restart is under way: the old session's end is not why.
    std::optional<rtc::EndReason> reason() const;
    bool restarting() const { return m_restarting; }
    int retries() const { return m_retries; }
    bool p2pSeen() const { return m_p2pSeen; }
    Clock &clock() const { return context().clock; }
    bool lite() const;
    bool childIsMac() const { return device().platform == DevicePlatform::macos; }
    bool childIsAndroid() const { return device().platform == DevicePlatform::android; }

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

    void input(std::shared_ptr<const RemoteInput> event);
    template <class E> void input(E event)
    {
        input(std::shared_ptr<const RemoteInput>(std::make_shared<E>(std::move(event))));
    }
    void pasteShortcut(TextSet mods);
    // The text that went to the child's clipboard (or is typed there), or
    // none when there was nothing to paste or the link could not take it.
    std::optional<QString> pasteToChild();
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

Q_SIGNALS:
    void stickyModsChanged();

private:
    // A relay session, started again by retries and the restart's reconnects.
    void mark(const char *what);
    void beginSession();
    void startFailed(std::exception_ptr failure) override;
    void onGuard() override;
    void newSession();
    void retry();
    void reconnect();
    void armReconnect(qint64 ms);
    void onStarted() override;
    void onRelayError(std::optional<int> code) override;
    void onReady(int count) override;
    void onRelayEnded(bool byParent) override;

    // The peer: the picture, the parent's channels and the child's.
    media::PeerConfig peerConfig() const override;
    QCoro::Task<bool> buildPeer(rtc::PeerLink &link) override;
    void offerFailed() override;
    void onAnswerFailed() override;
    void dropChannels();
    void linkChannels();
    void onLinkState(media::PeerState state) override;
    void onLost(const rtc::Loss &loss) override;
    void onVideo(media::VideoFrames *frames);
    void onChildChannel(const QString &label, DataChannel *channel);
    void onLite(const Json &data) override;
    void endOnDispose() override;
    void releaseKind() override;
    void onDisposed() override;

    void onCtlText(const QString &text);
    void onCtl(const Json &message);
    void onTransfer(const TransferPtr &transfer);
    bool sendCtl(const Json &message);
    void sendNow(const std::shared_ptr<const RemoteInput> &event);
    void flushWheel();
    void finishPaste(TextSet mods);
    void connectedNow();
    int retryLimit() const { return m_p2pSeen ? 3 : 1; }

    Clock &m_clock;
    RemoteEnvironment m_env;

    bool m_waiting = false;
    bool m_restarting = false;
    std::optional<Instant> m_reconnectDeadline;
    int m_retries = 0;
    bool m_p2pSeen = false;
    bool m_dropped = false;
    bool m_started = false;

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
    std::unique_ptr<Timer> m_reconnectTimer;
    TextSet m_stickyMods;
    QElapsedTimer m_stopwatch;
};

} // namespace hvt::remote
